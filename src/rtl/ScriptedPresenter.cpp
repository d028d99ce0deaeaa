// The scripted presenter.
#include "zephrin/rtl/ScriptedPresenter.h"

namespace zephrin {

namespace {

TWinControl* Find(TForm& Form, const std::string& Name) { return dynamic_cast<TWinControl*>(Form.FindComponent(Name)); }

}  // namespace

TScriptedPresenter& TScriptedPresenter::Type(const std::string& Text) {
  return Then([Text](TForm& F) {
    if (auto* E = dynamic_cast<TEdit*>(F.ActiveControl())) E->TypeText(Text);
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
    if (auto* B = dynamic_cast<TButton*>(F.FindComponent(ButtonName))) B->Click();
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
    FShown.push_back({Form.Name(), Form.Caption(), Focused != nullptr ? Focused->Name() : ""});
    Steps = FSteps;
  }
  for (const TStep& Step : Steps) {
    if (Form.ModalResult() != mrNone) break;
    Step(Form);
  }
  return Form.ModalResult() != mrNone ? Form.ModalResult() : mrCancel;
}

TModalResult TScriptedPresenter::MessageDlg(const std::string& Msg, TMsgDlgType, TMsgDlgButtons Buttons, int) {
  {
    std::lock_guard Lock(FMutex);
    FMessages.push_back(Msg);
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
  return FMessages;
}

}  // namespace zephrin
