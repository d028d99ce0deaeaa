// The database editor form: the data source, connection parameters and
// options of a `TODBCDatabase`.
#pragma once

#include "zephrin/design/FormDesigner.h"
#include "zephrin/rtl/Forms.h"
#include "zephrin/rtl/StdControls.h"

namespace zephrin {

class TODBCDatabase;

/// The designer to tell after the database editor changed a database: the
/// designer of the edited database's form, or null when the database is not
/// owned by a form being designed. Set by the database's component editor
/// while its form is open, null otherwise.
extern IFormDesigner* TheDesigner;

/// The form. The group box `GroupBox1` "TODBCDatabase Options" holds the
/// label "ODBC DataSource Name:", the editable combo box `DSNChoice` (its
/// list filled on drop-down by `DSNChoiceDropDown`), the label "Parameters
/// overrides", the memo `ParamsMemo` and the buttons `Button1` "Clear" and
/// `Button2` "Defaults"; the group box `GroupBox2` "Options " holds the
/// check boxes `LoginCheck` "Login Prompt" and `KeepConnected` "Keep
/// inactive connection". `BitBtn1` is OK, `BitBtn2` Cancel. The database
/// `MyDataBase` is there only to reach the default session.
class TDataBaseEditor : public TForm {
 public:
  explicit TDataBaseEditor(TComponent* AOwner);

  TGroupBox* GroupBox1() const { return FGroupBox1; }
  TComboBox* DSNChoice() const { return FDSNChoice; }
  TMemo* ParamsMemo() const { return FParamsMemo; }
  TButton* Button1() const { return FButton1; }
  TButton* Button2() const { return FButton2; }
  TGroupBox* GroupBox2() const { return FGroupBox2; }
  TCheckBox* LoginCheck() const { return FLoginCheck; }
  TCheckBox* KeepConnected() const { return FKeepConnected; }
  TBitBtn* BitBtn1() const { return FBitBtn1; }
  TBitBtn* BitBtn2() const { return FBitBtn2; }
  TODBCDatabase* MyDataBase() const { return FMyDataBase; }

  /// Fills the list of `DSNChoice` with the data sources the driver manager
  /// knows (after emptying it), starting the default session if needed.
  void DSNChoiceDropDown(TObject* Sender);
  /// Empties `ParamsMemo`.
  void Button1Click(TObject* Sender);
  /// Leaves `ParamsMemo` with the two lines "USER NAME=" and "PASSWORD=".
  void Button2Click(TObject* Sender);

 private:
  TGroupBox* FGroupBox1;
  TComboBox* FDSNChoice;
  TMemo* FParamsMemo;
  TButton* FButton1;
  TButton* FButton2;
  TGroupBox* FGroupBox2;
  TCheckBox* FLoginCheck;
  TCheckBox* FKeepConnected;
  TBitBtn* FBitBtn1;
  TBitBtn* FBitBtn2;
  TODBCDatabase* FMyDataBase;
};

}  // namespace zephrin
