// Common controls of the form model.
#include "zephrin/rtl/ComControls.h"

#include <algorithm>

#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

// Detaches first, so the page control's list and active page keep no pointer to a destroyed sheet.
TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::SetPageControl(TPageControl* Value) {
  if (Value == FPageControl) return;
  if (FPageControl != nullptr) {
    auto& Pages = FPageControl->FPages;
    Pages.erase(std::remove(Pages.begin(), Pages.end(), this), Pages.end());
    // The sheet is already out of the list here: removing active B from A, B, C activates A, not
    // C.
    if (FPageControl->FActivePage == this) FPageControl->FActivePage = Pages.empty() ? nullptr : Pages.front();
  }
  FPageControl = Value;
  SetParent(Value);
  if (Value != nullptr) {
    Value->FPages.push_back(this);
    // Only a control with no active page takes the new sheet as active.
    if (Value->FActivePage == nullptr) Value->FActivePage = this;
  }
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 289, 193);
}

// Each call erases the sheet from FPages, which ends the loop; sheets are detached here, not
// deleted.
TPageControl::~TPageControl() {
  while (!FPages.empty()) FPages.back()->SetPageControl(nullptr);
}

TTabSheet* TPageControl::Pages(int Index) const {
  if (Index < 0 || Index >= PageCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FPages[static_cast<std::size_t>(Index)];
}

// Null clears the active page; a sheet of another page control is ignored without an error.
void TPageControl::SetActivePage(TTabSheet* Value) {
  if (Value == nullptr || Value->PageControl() == this) FActivePage = Value;
}

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 121, 97);
}

}  // namespace zephrin
