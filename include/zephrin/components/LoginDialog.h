// The login dialog: asks for a user name and a password for a data source.
#pragma once

#include <string>

#include "zephrin/rtl/Forms.h"

namespace zephrin {

/// The login form. Its controls: `MainPanel` holding the `DatabaseName`
/// label (the data source), `Separator`, `KeyImage`, the `UserName` and
/// `Password` edits (31 characters at most; the password shows "*"), and
/// the `OKButton` (default, OK) and `CancelButton` (cancel, Cancel).
class TODBCLoginDialog : public TForm {
 public:
  explicit TODBCLoginDialog(TComponent* AOwner);

  TPanel* MainPanel() const { return FMainPanel; }
  TLabel* DatabaseName() const { return FDatabaseName; }
  TBevel* Separator() const { return FSeparator; }
  TImage* KeyImage() const { return FKeyImage; }
  TEdit* UserName() const { return FUserName; }
  TEdit* Password() const { return FPassword; }
  TButton* OKButton() const { return FOKButton; }
  TButton* CancelButton() const { return FCancelButton; }

  /// Handler of the form's show event: a data source name wider than the
  /// panel is cut to end 5 pixels inside the panel.
  void FormShow(TObject* Sender);

 private:
  TPanel* FMainPanel;
  TLabel* FDatabaseName;
  TBevel* FSeparator;
  TImage* FKeyImage;
  TEdit* FUserName;
  TEdit* FPassword;
  TButton* FOKButton;
  TButton* FCancelButton;
};

/// Shows the login dialog for `DatabaseName`, proposing `UserName`. When the
/// user confirms with OK, `UserName` and `Password` receive the typed texts
/// and the result is true; otherwise both are left as they were. With
/// `NameReadOnly` the user name cannot be changed. The focus starts in the
/// user name when none is proposed, else in the password.
bool LoginDialogEx(const std::string& DatabaseName, std::string& UserName, std::string& Password, bool NameReadOnly);

}  // namespace zephrin
