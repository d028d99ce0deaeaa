// The scripted presenter.
#include "zephrin/rtl/ScriptedPresenter.h"

#include <stdexcept>

#include "zephrin/rtl/ComControls.h"
#include "zephrin/rtl/StdControls.h"

namespace zephrin {

namespace {

// Drives forms and message dialogs without a user. The building methods queue closures through
// Then and return the presenter for chaining; ShowModal later plays the queue against the form it
// is given. Controls are therefore looked up at play time, and a named control or button that is
// not found is passed over. Playing does not use up the queue, so the next form gets the same
// steps. FMutex guards the queue and the records.
TWinControl* Find(TForm& Form, const std::string& Name) { return dynamic_cast<TWinControl*>(Form.FindComponent(Name)); }

// The named control of class `T`; a script naming none raises.
template <class T>
T& Named(TForm& Form, const std::string& Name, const char* Kind) {
  auto* C = dynamic_cast<T*>(Form.FindComponent(Name));
  if (C == nullptr)
    throw std::invalid_argument("Scripted step: form '" + Form.Name() + "' has no " + Kind + " '" + Name + "'");
  return *C;
}

// Focuses `W` as a click into it does; false when it cannot be worked.
bool Reach(TForm& Form, TWinControl& W) {
  if (!W.CanFocus()) return false;
  Form.FocusControl(&W);
  return true;
}

int ItemOf(const TStrings& Items, const std::string& Item, const std::string& Name) {
  const int Index = Items.IndexOf(Item);
  if (Index < 0) throw std::invalid_argument("Scripted step: '" + Name + "' holds no item '" + Item + "'");
  return Index;
}

}  // namespace

TScriptedPresenter& TScriptedPresenter::Type(const std::string& Text) {
  return Then([Text](TForm& F) {
    if (auto* E = dynamic_cast<TEdit*>(F.ActiveControl())) {
      E->TypeText(Text);
    } else if (auto* C = dynamic_cast<TComboBox*>(F.ActiveControl()); C != nullptr && C->Style() != csDropDownList) {
      C->SetText(C->Text() + Text);
    }
  });
}

TScriptedPresenter& TScriptedPresenter::Focus(const std::string& ControlName) {
  return Then([ControlName](TForm& F) {
    if (TWinControl* W = Find(F, ControlName); W != nullptr && W->CanFocus()) F.FocusControl(W);
  });
}

TScriptedPresenter& TScriptedPresenter::Tab(bool Forward) {
  return Then([Forward](TForm& F) { F.SelectNext(Forward); });
}

TScriptedPresenter& TScriptedPresenter::Enter() {
  return Then([](TForm& F) {
    if (TButton* B = F.DefaultButton()) B->Click();
  });
}

TScriptedPresenter& TScriptedPresenter::Escape() {
  return Then([](TForm& F) {
    if (TButton* B = F.CancelButton()) B->Click();
  });
}

TScriptedPresenter& TScriptedPresenter::Click(const std::string& ButtonName) {
  return Then([ButtonName](TForm& F) {
    auto* B = dynamic_cast<TButton*>(F.FindComponent(ButtonName));
    if (B == nullptr) return;
    if (dynamic_cast<TSpeedButton*>(B) == nullptr && B->CanFocus()) F.FocusControl(B);
    B->Click();
  });
}

TScriptedPresenter& TScriptedPresenter::Check(const std::string& CheckBoxName, bool Checked) {
  return Then([CheckBoxName, Checked](TForm& F) {
    auto& Box = Named<TCheckBox>(F, CheckBoxName, "check box");
    if (Reach(F, Box) && Box.Checked() != Checked) Box.Toggle();
  });
}

TScriptedPresenter& TScriptedPresenter::DropDown(const std::string& ComboBoxName) {
  return Then([ComboBoxName](TForm& F) {
    auto& Combo = Named<TComboBox>(F, ComboBoxName, "combo box");
    if (Reach(F, Combo)) Combo.DropDown();
  });
}

TScriptedPresenter& TScriptedPresenter::Choose(const std::string& ComboBoxName, const std::string& Item) {
  return Then([ComboBoxName, Item](TForm& F) {
    auto& Combo = Named<TComboBox>(F, ComboBoxName, "combo box");
    if (!Reach(F, Combo)) return;
    Combo.DropDown();
    Combo.Select(ItemOf(Combo.Items(), Item, ComboBoxName));
  });
}

TScriptedPresenter& TScriptedPresenter::Fill(const std::string& ControlName, const std::string& Text) {
  return Then([ControlName, Text](TForm& F) {
    if (auto* E = dynamic_cast<TEdit*>(F.FindComponent(ControlName))) {
      if (!Reach(F, *E)) return;
      E->SetText("");
      E->TypeText(Text);
      return;
    }
    auto& Combo = Named<TComboBox>(F, ControlName, "edit or combo box");
    if (Reach(F, Combo) && Combo.Style() != csDropDownList) Combo.SetText(Text);
  });
}

TScriptedPresenter& TScriptedPresenter::ClickItem(const std::string& ListBoxName, int Index) {
  return Then([ListBoxName, Index](TForm& F) {
    auto& List = Named<TListBox>(F, ListBoxName, "list box");
    if (Index < 0 || Index >= List.Items().Count())
      throw std::invalid_argument("Scripted step: '" + ListBoxName + "' has no entry " + std::to_string(Index));
    if (Reach(F, List)) List.ClickItem(Index);
  });
}

TScriptedPresenter& TScriptedPresenter::ClickItem(const std::string& ListBoxName, const std::string& Item) {
  return Then([ListBoxName, Item](TForm& F) {
    auto& List = Named<TListBox>(F, ListBoxName, "list box");
    const int Index = ItemOf(List.Items(), Item, ListBoxName);
    if (Reach(F, List)) List.ClickItem(Index);
  });
}

TScriptedPresenter& TScriptedPresenter::SetLines(const std::string& MemoName, const std::string& Text) {
  return Then([MemoName, Text](TForm& F) {
    auto& Memo = Named<TMemo>(F, MemoName, "memo");
    if (Reach(F, Memo) && !Memo.ReadOnly()) Memo.Lines().SetText(Text);
  });
}

TScriptedPresenter& TScriptedPresenter::ShowPage(const std::string& PageName) {
  return Then([PageName](TForm& F) {
    auto& Sheet = Named<TTabSheet>(F, PageName, "page");
    if (Sheet.PageControl() != nullptr && Sheet.PageControl()->IsShowingEnabled())
      Sheet.PageControl()->SetActivePage(&Sheet);
  });
}

TScriptedPresenter& TScriptedPresenter::CloseWindow() {
  return Then([](TForm& F) { F.SetModalResult(mrCancel); });
}

TScriptedPresenter& TScriptedPresenter::Then(TStep Step) {
  std::lock_guard Lock(FMutex);
  FSteps.push_back(std::move(Step));
  return *this;
}

TModalResult TScriptedPresenter::ShowModal(TForm& Form) {
  std::vector<TStep> Steps;
  {
    std::lock_guard Lock(FMutex);
    TWinControl* Focused = Form.ActiveControl();
    // Recorded before the steps run, so the entry holds the focus the form opened with, or an
    // empty name when no control is active.
    FShown.push_back({Form.Name(), Form.Caption(), Focused != nullptr ? Focused->Name() : ""});
    // Running a copy lets the steps go unlocked: a step may call Then or show another form without
    // deadlock, and steps it adds wait for the next form.
    Steps = FSteps;
  }
  for (const TStep& Step : Steps) {
    // Once a step has set a result the form counts as closed, and the remaining steps are dropped.
    if (Form.ModalResult() != mrNone) break;
    Step(Form);
  }
  // A script that runs out without closing the form counts as a cancel, so mrNone is not returned.
  return Form.ModalResult() != mrNone ? Form.ModalResult() : mrCancel;
}

TModalResult TScriptedPresenter::MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
  {
    std::lock_guard Lock(FMutex);
    FMessages.push_back({Msg, DlgType, Buttons});
  }
  if (Buttons.Empty() || Buttons.Contains(mbOK)) return mrOk;
  for (int B = mbYes; B <= mbHelp; ++B)
    if (Buttons.Contains(static_cast<TMsgDlgBtn>(B))) return ModalResultOf(static_cast<TMsgDlgBtn>(B));
  return mrOk;
}

std::vector<TScriptedPresenter::TShown> TScriptedPresenter::Shown() const {
  std::lock_guard Lock(FMutex);
  return FShown;
}

std::vector<std::string> TScriptedPresenter::Messages() const {
  std::lock_guard Lock(FMutex);
  std::vector<std::string> Texts;
  for (const TMessage& M : FMessages) Texts.push_back(M.Msg);
  return Texts;
}

std::vector<TScriptedPresenter::TMessage> TScriptedPresenter::MessageDetails() const {
  std::lock_guard Lock(FMutex);
  return FMessages;
}

}  // namespace zephrin
