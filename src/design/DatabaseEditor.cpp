// The database editor form.
#include "zephrin/design/DatabaseEditor.h"

#include "rtl/FormBuilding.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Session.h"

namespace zephrin {

using form_building::Make;
using form_building::MakeLabel;

// Builds the form for a database's source name, parameters and options, and handles its drop-down
// list and two memo buttons. The form never writes to the database being edited: the component
// editor fills the controls, shows the form and stores the values after OK. The form's own
// database object serves only to reach a session that can list the source names. `TheDesigner` is
// shared with the component editor, which sets it while the form is in use and resets it to null.
IFormDesigner* TheDesigner = nullptr;

TDataBaseEditor::TDataBaseEditor(TComponent* AOwner) : TForm(AOwner) {
  SetName("DataBaseEditor");
  SetCaption("DataBaseEditor");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(330);
  SetClientHeight(300);

  // Positions and tab orders are relative to the parent, so both start afresh inside each group
  // box.
  FGroupBox1 = Make<TGroupBox>(this, this, "GroupBox1", 8, 8, 314, 188);
  FGroupBox1->SetCaption("TODBCDatabase Options");
  FGroupBox1->SetTabOrder(0);
  MakeLabel(this, FGroupBox1, "Label1", 12, 20, "ODBC DataSource Name:");
  FDSNChoice = Make<TComboBox>(this, FGroupBox1, "DSNChoice", 12, 36, 290, 21);
  FDSNChoice->SetStyle(csDropDown);
  FDSNChoice->SetTabOrder(0);
  // The names are fetched when the list drops down, so merely opening the form activates no
  // session.
  FDSNChoice->SetOnDropDown([this](TObject* Sender) { DSNChoiceDropDown(Sender); });
  MakeLabel(this, FGroupBox1, "Label2", 12, 64, "Parameters overrides");
  FParamsMemo = Make<TMemo>(this, FGroupBox1, "ParamsMemo", 12, 80, 210, 96);
  FParamsMemo->SetTabOrder(1);
  FButton1 = Make<TButton>(this, FGroupBox1, "Button1", 230, 80, 72, 25);
  FButton1->SetCaption("Clear");
  FButton1->SetTabOrder(2);
  FButton1->SetOnClick([this](TObject* Sender) { Button1Click(Sender); });
  FButton2 = Make<TButton>(this, FGroupBox1, "Button2", 230, 112, 72, 25);
  FButton2->SetCaption("Defaults");
  FButton2->SetTabOrder(3);
  FButton2->SetOnClick([this](TObject* Sender) { Button2Click(Sender); });

  FGroupBox2 = Make<TGroupBox>(this, this, "GroupBox2", 8, 202, 314, 60);
  FGroupBox2->SetCaption("Options ");
  FGroupBox2->SetTabOrder(1);
  FLoginCheck = Make<TCheckBox>(this, FGroupBox2, "LoginCheck", 12, 18, 140, 17);
  FLoginCheck->SetCaption("Login Prompt");
  FLoginCheck->SetTabOrder(0);
  FKeepConnected = Make<TCheckBox>(this, FGroupBox2, "KeepConnected", 12, 38, 180, 17);
  FKeepConnected->SetCaption("Keep inactive connection");
  FKeepConnected->SetTabOrder(1);

  FBitBtn1 = Make<TBitBtn>(this, this, "BitBtn1", 166, 270, 75, 25);
  FBitBtn1->SetKind(bkOK);
  FBitBtn1->SetTabOrder(2);
  FBitBtn2 = Make<TBitBtn>(this, this, "BitBtn2", 247, 270, 75, 25);
  FBitBtn2->SetKind(bkCancel);
  FBitBtn2->SetTabOrder(3);

  FMyDataBase = new TODBCDatabase(this);  // owned by the form
  FMyDataBase->SetName("MyDataBase");
  SetActiveControl(FDSNChoice);
}

void TDataBaseEditor::DSNChoiceDropDown(TObject*) {
  // Emptied first, so that dropping the list down again does not add the names twice.
  FDSNChoice->Items().Clear();
  TODBCSession* Session = FMyDataBase->GetSession();
  // The session must be active before it is asked for names.
  Session->SetActive(true);
  TStringList Names;
  Session->GetDSNNames(Names);
  FDSNChoice->Items().AddStrings(Names);
}

// This removes the password line too, so pressing OK afterwards stores parameters without a
// password.
void TDataBaseEditor::Button1Click(TObject*) { FParamsMemo->Lines().Clear(); }

void TDataBaseEditor::Button2Click(TObject*) {
  TStringsUpdate Update(FParamsMemo->Lines());
  FParamsMemo->Lines().Clear();
  FParamsMemo->Lines().Add("USER NAME=");
  // An empty value is not the `UnchangedPassword` marker, so after OK the old password is not
  // restored.
  FParamsMemo->Lines().Add("PASSWORD=");
}

}  // namespace zephrin
