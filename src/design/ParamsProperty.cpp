// The parameter property editor.
#include "zephrin/design/ParamsProperty.h"

#include <memory>

#include "rtl/FormBuilding.h"
#include "zephrin/components/Params.h"
#include "zephrin/components/Query.h"
#include "zephrin/components/StoredProc.h"
#include "zephrin/design/ParamsEditor.h"

namespace zephrin {

namespace {

// Shows `Form` on the working parameters `Work` and, on OK, copies them back
// into `Target`; true when it did.
bool EditCopy(TParamsEditForm& Form, const TComponent& Component, TODBCParams& Work, TODBCParams& Target) {
  // Component supplies only the caption; the data shown and edited comes from Work.
  Form.SetCaption(form_building::QualifiedName(Component) + " Parameters");
  // With no parameters this block is skipped, so the list stays empty and the dialog still opens.
  if (Work.Count() > 0) {
    Form.ParamsList()->SetEnabled(true);
    Form.TypeChoice()->SetEnabled(true);
    Form.ValueEdit()->SetEnabled(true);
    for (int I = 0; I < Work.Count(); ++I)
      Form.ParamsList()->Items().Add(Work.GetParam(static_cast<std::uint16_t>(I))->Name());
    Form.ParamsList()->SetItemIndex(0);
    // Runs the click handler by hand for item 0, since nobody has clicked yet when the dialog
    // opens.
    Form.ParamsListClick(Form.ParamsList());
    Form.SetActiveControl(Form.ParamsList());
  }
  // Target is written only past this point, so cancelling drops whatever was done to Work.
  if (Form.ShowModal() != mrOk) return false;
  Target.Assign(&Work);
  return true;
}

}  // namespace

// Edits component 0 only, through a scratch component of the same kind without an owner. Any other
// kind of component opens no dialog and reports no change.
void TParamsEditProperty::Edit() {
  auto* Component = ObjectAs<TComponent>(GetComponent(0));
  bool Changed = false;
  if (auto* Query = dynamic_cast<TODBCQuery*>(Component)) {
    // Declared before Form, so the form that was given its raw pointer is destroyed first.
    auto Work = std::make_unique<TODBCQuery>(nullptr);
    Work->Params().Assign(&Query->Params());
    auto Form = std::make_unique<TParamsEdit>(nullptr);
    Form->SetWorkQuery(Work.get());
    Changed = EditCopy(*Form, *Query, Work->Params(), Query->Params());
  } else if (auto* Proc = dynamic_cast<TODBCStoredProc*>(Component)) {
    auto Work = std::make_unique<TODBCStoredProc>(nullptr);
    Work->Params().Assign(&Proc->Params());
    auto Form = std::make_unique<TPParamsEdit>(nullptr);
    Form->SetWorkProc(Work.get());
    Changed = EditCopy(*Form, *Proc, Work->Params(), Proc->Params());
  }
  // OK counts as a change even when every value stayed the same.
  if (Changed) Modified();
}

TPropertyAttributes TParamsEditProperty::GetAttributes() { return {paDialog}; }

std::string TParamsEditProperty::GetValue() { return "(TODBCParams)"; }

}  // namespace zephrin
