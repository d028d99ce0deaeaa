// The login dialog.
#include "zephrin/components/LoginDialog.h"

#include <memory>

#include "rtl/FormBuilding.h"
#include "zephrin/rtl/Application.h"

namespace zephrin {

namespace {

// Builds the login form in code and runs it modally to ask for a user name and password.
// LoginDialogEx creates the form, fills in the known names, picks the control to focus and waits
// for a button. The constructor lays out the controls through the two helpers, and FormShow fits
// the database name into the panel once its caption is known. The caller's strings change only
// after OK.
constexpr int MaxCredentialLength = 31;

using form_building::Make;
using form_building::MakeLabel;

}  // namespace

TODBCLoginDialog::TODBCLoginDialog(TComponent* AOwner) : TForm(AOwner) {
  SetName("ODBCLoginDialog");
  SetCaption("Please enter your Login Information");
  SetBorderStyle(bsSingle);
  SetClientWidth(281);
  SetClientHeight(185);
  SetPosition(poScreenCenter);
  SetParentFont(true);
  SetIcon("key");

  FMainPanel = Make<TPanel>(this, this, "MainPanel", 12, 7, 257, 138);
  FMainPanel->SetBevelInner(bvRaised);
  FMainPanel->SetBevelOuter(bvLowered);
  FMainPanel->SetTabOrder(2);

  FDatabaseName = Make<TLabel>(this, FMainPanel, "DatabaseName", 91, 6, 3, 13);
  FSeparator = Make<TBevel>(this, FMainPanel, "Separator", 1, 24, 254, 9);
  FSeparator->SetShape(bsTopLine);
  FKeyImage = Make<TImage>(this, FMainPanel, "KeyImage", 8, 40, 69, 89);

  FUserName = Make<TEdit>(this, FMainPanel, "UserName", 88, 56, 153, 21);
  FUserName->SetMaxLength(MaxCredentialLength);
  FUserName->SetTabOrder(0);
  FPassword = Make<TEdit>(this, FMainPanel, "Password", 88, 104, 153, 21);
  FPassword->SetMaxLength(MaxCredentialLength);
  FPassword->SetPasswordChar('*');
  FPassword->SetTabOrder(1);

  MakeLabel(this, FMainPanel, "DatabaseLabel", 10, 6, "Database:", nullptr);
  MakeLabel(this, FMainPanel, "UserNameLabel", 90, 35, "&User Name:", FUserName);
  MakeLabel(this, FMainPanel, "PasswordLabel", 90, 87, "&Password:", FPassword);

  FOKButton = Make<TButton>(this, this, "OKButton", 109, 154, 75, 25);
  FOKButton->SetCaption("&OK");
  FOKButton->SetDefault(true);
  FOKButton->SetModalResult(mrOk);
  FOKButton->SetTabOrder(0);
  FCancelButton = Make<TButton>(this, this, "CancelButton", 190, 154, 75, 25);
  FCancelButton->SetCaption("Cancel");
  FCancelButton->SetCancel(true);
  FCancelButton->SetModalResult(mrCancel);
  FCancelButton->SetTabOrder(1);

  SetActiveControl(FPassword);
  SetOnShow([this](TObject* Sender) { FormShow(Sender); });
}

void TODBCLoginDialog::FormShow(TObject*) {
  int RightEdge = FDatabaseName->Left() + FDatabaseName->Width();
  // Runs at show time because the caption is set after construction. With a client width of 250, a
  // label at 91 that is 159 or wider is cut to 154, leaving a 5 pixel margin.
  if (FMainPanel->ClientWidth() <= RightEdge)
    FDatabaseName->SetWidth(FMainPanel->ClientWidth() - FDatabaseName->Left() - 5);
}

bool LoginDialogEx(const std::string& DatabaseName, std::string& UserName, std::string& Password, bool NameReadOnly) {
  auto Dialog = std::make_unique<TODBCLoginDialog>(Application);
  Dialog->DatabaseName()->SetCaption(DatabaseName);
  Dialog->UserName()->SetText(UserName);
  // A read-only name leaves the focus on the password, as the constructor set it, since a disabled
  // edit cannot take it.
  if (NameReadOnly)
    Dialog->UserName()->SetEnabled(false);
  else if (UserName.empty())
    Dialog->SetActiveControl(Dialog->UserName());
  if (Dialog->ShowModal() != mrOk) return false;
  UserName = Dialog->UserName()->Text();
  Password = Dialog->Password()->Text();
  return true;
}

}  // namespace zephrin
