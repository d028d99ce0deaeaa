// The form model.
#include "zephrin/rtl/Forms.h"

#include <algorithm>
#include <cctype>

#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Presenter.h"

namespace zephrin {

// Models a form's controls without drawing them: their nesting, typing, focus order and modal
// result. SetParent changes a control's parent link and the parent's list together, and the other
// code walks these links, upward for visibility and the enclosing form, downward for tab order,
// accelerators and buttons. A button's click stores its result in the form, where ShowModal picks
// it up after the presenter returns. Text is measured with one fixed width per byte, not with a
// font.
int TextWidth(const std::string& Text, bool AccelChar) {
  const std::string Shown = AccelChar ? StripAccelChar(Text) : Text;
  return static_cast<int>(Shown.size()) * DefaultCharWidth;
}

// A single & is dropped and a pair becomes one &, so "&Save && Close" gives "Save & Close". A lone
// & at the end disappears too.
std::string StripAccelChar(const std::string& Caption) {
  std::string Result;
  Result.reserve(Caption.size());
  for (std::size_t I = 0; I < Caption.size(); ++I) {
    if (Caption[I] == '&') {
      if (I + 1 < Caption.size() && Caption[I + 1] == '&') {
        Result += '&';
        ++I;
      }
      continue;
    }
    Result += Caption[I];
  }
  return Result;
}

// Pairs are stepped over as a unit, so "A&&B&C" gives c and not b. The loop stops before the last
// character, so an & at the end marks nothing and the result is 0.
char AccelCharOf(const std::string& Caption) {
  for (std::size_t I = 0; I + 1 < Caption.size(); ++I) {
    if (Caption[I] != '&') continue;
    if (Caption[I + 1] == '&') {
      ++I;
      continue;
    }
    // The cast is needed because tolower is undefined for negative char values.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(Caption[I + 1])));
  }
  return 0;
}

// --- TControl ----------------------------------------------------------------

TControl::~TControl() { SetParent(nullptr); }

// Neither side owns the other; this only keeps both ends of the link in step. The control is
// appended to the new parent's list, which puts it last among siblings of equal tab order.
void TControl::SetParent(TWinControl* Value) {
  if (Value == FParent) return;
  if (Value == this) throw EInvalidOperation("A control cannot be its own parent");
  if (FParent != nullptr) {
    auto& L = FParent->FControls;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
  }
  FParent = Value;
  if (FParent != nullptr) FParent->FControls.push_back(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
}

// One hidden or disabled ancestor is enough to make the control unusable. Typing and clicking both
// ask this first.
bool TControl::IsShowingEnabled() const {
  for (const TControl* C = this; C != nullptr; C = C->FParent)
    if (!C->FVisible || !C->FEnabled) return false;
  return true;
}

// The search starts at the control itself, so a form returns itself; otherwise the nearest
// enclosing form is found.
TForm* TControl::ParentForm() const {
  for (const TControl* C = this; C != nullptr; C = C->FParent)
    if (auto* F = dynamic_cast<const TForm*>(C)) return const_cast<TForm*>(F);
  return nullptr;
}

// --- TWinControl ---------------------------------------------------------------

TWinControl::~TWinControl() {
  // Children that outlive their parent (owned elsewhere) lose it.
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
}

TControl* TWinControl::Controls(int Index) const {
  if (Index < 0 || Index >= ControlCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FControls[static_cast<std::size_t>(Index)];
}

std::vector<TWinControl*> TWinControl::TabList() const {
  std::vector<TWinControl*> Children;
  for (TControl* C : FControls)
    if (auto* W = dynamic_cast<TWinControl*>(C)) Children.push_back(W);
  // The sort is stable, so controls with equal TabOrder stay in the order in which they were
  // added.
  std::stable_sort(Children.begin(), Children.end(),
                   [](const TWinControl* A, const TWinControl* B) { return A->TabOrder() < B->TabOrder(); });
  std::vector<TWinControl*> Result;
  for (TWinControl* W : Children) {
    if (W->TabStop()) Result.push_back(W);
    // Children are visited even if the container is no tab stop. A panel at order 0 holding edits
    // A (1) and B (0), followed by a button at order 1, gives B, A, button.
    std::vector<TWinControl*> Inner = W->TabList();
    Result.insert(Result.end(), Inner.begin(), Inner.end());
  }
  return Result;
}

// --- Controls ------------------------------------------------------------------

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {}

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 3, DefaultLineHeight); }

void TLabel::SetCaption(const std::string& Value) {
  TControl::SetCaption(Value);
  AdjustBounds();
}

void TLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  // An empty caption keeps the size the label already has instead of shrinking it to nothing.
  if (!FAutoSize || Caption().empty()) return;
  SetWidth(TextWidth(Caption(), true));
  SetHeight(DefaultLineHeight);
}

// Drops the link when the target is removed, so that AccelTarget doesn't return a control that is
// gone.
void TLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 121, 21);
}

std::string TEdit::DisplayText() const {
  if (FPasswordChar == 0) return FText;
  // One mask character for each byte of the text.
  return std::string(FText.size(), FPasswordChar);
}

bool TEdit::TypeChar(char C) {
  if (!IsShowingEnabled()) return false;
  // A limit of 0 means no limit.
  if (FMaxLength > 0 && static_cast<int>(FText.size()) >= FMaxLength) return false;
  FText += C;
  return true;
}

// Returns how many characters were accepted. With a limit of 5 and 3 characters present, typing
// abcd adds ab and returns 2.
int TEdit::TypeText(const std::string& S) {
  int Taken = 0;
  for (char C : S)
    if (TypeChar(C)) ++Taken;
  return Taken;
}

void TEdit::Backspace() {
  if (!FText.empty() && IsShowingEnabled()) FText.pop_back();
}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
}

void TControl::Click() {
  if (FOnClick) FOnClick(this);
}

void TButton::Click() {
  if (!IsShowingEnabled()) return;
  if (FModalResult != mrNone)
    if (TForm* F = ParentForm()) F->SetModalResult(FModalResult);
  TControl::Click();
}

// --- TForm -----------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {}

void TForm::SelectNext(bool Forward) {
  std::vector<TWinControl*> List = TabList();
  List.erase(std::remove_if(List.begin(), List.end(), [](const TWinControl* W) { return !W->CanFocus(); }), List.end());
  if (List.empty()) return;
  auto It = std::find(List.begin(), List.end(), FActiveControl);
  std::ptrdiff_t N = static_cast<std::ptrdiff_t>(List.size());
  std::ptrdiff_t I = It == List.end() ? (Forward ? -1 : 0) : It - List.begin();
  I = ((I + (Forward ? 1 : -1)) % N + N) % N;
  FocusControl(List[static_cast<std::size_t>(I)]);
}

void TForm::FocusControl(TWinControl* Value) {
  TWinControl* Leaving = FActiveControl;
  if (Leaving == Value) return;
  FActiveControl = Value;
  if (Leaving != nullptr && Leaving->OnExit()) Leaving->OnExit()(Leaving);
}

namespace {

// Puts a container before its contents and follows the order in which controls were added, not
// TabOrder. The searches below return the first match in this order.
void CollectControls(const TWinControl* W, std::vector<TControl*>& Out) {
  for (int I = 0; I < W->ControlCount(); ++I) {
    TControl* C = W->Controls(I);
    Out.push_back(C);
    if (auto* Inner = dynamic_cast<TWinControl*>(C)) CollectControls(Inner, Out);
  }
}

}  // namespace

// The key belongs to a label, but the result is the control that label points to. Case is ignored,
// because both sides are in lower case.
TWinControl* TForm::AccelTarget(char Key) const {
  char K = static_cast<char>(std::tolower(static_cast<unsigned char>(Key)));
  std::vector<TControl*> All;
  CollectControls(this, All);
  for (TControl* C : All) {
    auto* L = dynamic_cast<TLabel*>(C);
    if (L != nullptr && L->FocusControl() != nullptr && AccelCharOf(L->Caption()) == K) return L->FocusControl();
  }
  return nullptr;
}

// If several buttons are marked, the first in tree order wins. Hidden or disabled ones are not
// skipped here; Click tests that itself.
TButton* TForm::DefaultButton() const {
  std::vector<TControl*> All;
  CollectControls(this, All);
  for (TControl* C : All)
    if (auto* B = dynamic_cast<TButton*>(C); B != nullptr && B->Default()) return B;
  return nullptr;
}

TButton* TForm::CancelButton() const {
  std::vector<TControl*> All;
  CollectControls(this, All);
  for (TControl* C : All)
    if (auto* B = dynamic_cast<TButton*>(C); B != nullptr && B->Cancel()) return B;
  return nullptr;
}

TModalResult TForm::ShowModal() {
  // Cleared before the handler runs, so that a result set in OnShow is kept and one from an
  // earlier showing is not.
  FModalResult = mrNone;
  if (FOnShow) FOnShow(this);
  TModalResult Result = GetPresenter()->ShowModal(*this);
  // A result stored in the form takes precedence over the one the presenter returns. If both are
  // mrNone the outcome is mrCancel, so the caller doesn't receive mrNone.
  if (FModalResult == mrNone) FModalResult = Result != mrNone ? Result : mrCancel;
  return FModalResult;
}

// Forgets a removed control; SelectNext then starts from an end of the list again.
void TForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FActiveControl) FActiveControl = nullptr;
}

}  // namespace zephrin
