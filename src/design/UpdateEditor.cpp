// The update SQL editor form and its statement generator.
#include "zephrin/design/UpdateEditor.h"

#include <algorithm>

#include "rtl/FormBuilding.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Query.h"
#include "zephrin/components/Table.h"
#include "zephrin/components/UpdateSQL.h"
#include "zephrin/db/Field.h"
#include "zephrin/engine/Catalog.h"
#include "zephrin/rtl/Dialogs.h"

namespace zephrin {

using form_building::Make;
using form_building::MakeLabel;

namespace {

// A memo filling `Sheet`.
TMemo* SheetMemo(TForm* Form, TTabSheet* Sheet, const char* Name) {
  auto* M = Make<TMemo>(Form, Sheet, Name, 0, 0, 0, 0);
  // Takes the size from the sheet, so the sheet must have its bounds already; Page sets them
  // before returning it.
  M->SetBounds(0, 0, Sheet->Width(), Sheet->Height());
  return M;
}

TTabSheet* Page(TForm* Form, TPageControl* Control, const char* Name, const char* Caption) {
  auto* Sheet = new TTabSheet(Form);  // owned by the form
  Sheet->SetName(Name);
  Sheet->SetCaption(Caption);
  Sheet->SetPageControl(Control);
  // Leaves 4 at each side, 24 above and 4 below. The outer control of 404 by 268 gives sheets of
  // 396 by 240, the inner one of 388 by 228 gives 380 by 200.
  Sheet->SetBounds(4, 24, Control->Width() - 8, Control->Height() - 28);
  return Sheet;
}

}  // namespace

// The runtime type decides where the name comes from. A null dataset fails both casts and gives an
// empty name, as does any other kind of dataset.
std::string UpdateTableName(const TODBCDataSet* DataSet) {
  if (const auto* Query = dynamic_cast<const TODBCQuery*>(DataSet)) return Query->UpdateTable();
  if (const auto* Table = dynamic_cast<const TODBCTable*>(DataSet)) return Table->TableName();
  return {};
}

// Builds the whole form in code: an options sheet for choosing fields and an SQL sheet with one
// memo per statement. It holds no data until Open is called.
TUpdateEdit::TUpdateEdit(TComponent* AOwner) : TForm(AOwner) {
  SetName("UpdateEdit");
  SetCaption("UpdateEdit");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(420);
  SetClientHeight(320);

  FUpdatePage = Make<TPageControl>(this, this, "UpdatePage", 8, 8, 404, 268);
  FUpdatePage->SetTabOrder(0);
  FOptions = Page(this, FUpdatePage, "Options", "Options");
  FSQL = Page(this, FUpdatePage, "SQL", "SQL");

  FSQLGenGroup = Make<TGroupBox>(this, FOptions, "SQLGenGroup", 4, 4, 388, 228);
  FSQLGenGroup->SetCaption("SQL Generation ");
  MakeLabel(this, FSQLGenGroup, "TableNameLabel", 12, 20, "Table Name");
  FNameOfTable = MakeLabel(this, FSQLGenGroup, "NameOfTable", 80, 20, "");
  FNameOfTable->Font().Bold = true;
  FDataSetDef = Make<TSpeedButton>(this, FSQLGenGroup, "DataSetDef", 12, 44, 110, 22);
  FDataSetDef->SetCaption("DataSet Defaults");
  FDataSetDef->SetOnClick([this](TObject* Sender) { DataSetDefClick(Sender); });
  FGenerate = Make<TSpeedButton>(this, FSQLGenGroup, "Generate", 12, 72, 110, 22);
  FGenerate->SetCaption("Generate SQL");
  FGenerate->SetOnClick([this](TObject* Sender) { GenerateClick(Sender); });
  FQuoteIt = Make<TCheckBox>(this, FSQLGenGroup, "QuoteIt", 12, 102, 110, 17);
  FQuoteIt->SetCaption("Quote Field Names");
  FQuoteIt->SetTabOrder(0);
  // These stay disabled until Open finds a dataset with fields.
  for (TControl* C : std::initializer_list<TControl*>{FDataSetDef, FGenerate, FQuoteIt}) C->SetEnabled(false);
  MakeLabel(this, FSQLGenGroup, "KeyFieldsLabel", 134, 20, "Key Fields");
  FKeyFieldsList = Make<TListBox>(this, FSQLGenGroup, "KeyFieldsList", 134, 36, 118, 180);
  // Both lists need multiple selection, as DataSetDefClick selects every entry and GenerateClick
  // handles any number of them.
  FKeyFieldsList->SetMultiSelect(true);
  FKeyFieldsList->SetTabOrder(1);
  MakeLabel(this, FSQLGenGroup, "UpdateFieldsLabel", 260, 20, "Update Fields");
  FUpdateFieldsList = Make<TListBox>(this, FSQLGenGroup, "UpdateFieldsList", 260, 36, 118, 180);
  FUpdateFieldsList->SetMultiSelect(true);
  FUpdateFieldsList->SetTabOrder(2);

  FSQLPages = Make<TPageControl>(this, FSQL, "SQLPages", 4, 4, 388, 228);
  FModifySQL = SheetMemo(this, Page(this, FSQLPages, "ModifyPage", "Modify"), "ModifySQL");
  FInsertSQL = SheetMemo(this, Page(this, FSQLPages, "InsertPage", "Insert"), "InsertSQL");
  FDeleteSQL = SheetMemo(this, Page(this, FSQLPages, "DeletePage", "Delete"), "DeleteSQL");

  FbtnOK = Make<TButton>(this, this, "btnOK", 256, 288, 75, 25);
  FbtnOK->SetCaption("OK");
  FbtnOK->SetDefault(true);
  FbtnOK->SetModalResult(mrOk);
  FbtnOK->SetTabOrder(1);
  FbtnCancel = Make<TButton>(this, this, "btnCancel", 337, 288, 75, 25);
  FbtnCancel->SetCaption("Cancel");
  FbtnCancel->SetCancel(true);
  FbtnCancel->SetModalResult(mrCancel);
  FbtnCancel->SetTabOrder(2);
  SetActiveControl(FUpdatePage);
}

// Loads the form from Value, which must not be null. It returns false only when no dataset is
// linked; a dataset without fields gives a message but still true, with the three statements
// loaded and the generator disabled.
bool TUpdateEdit::Open(TODBCUpdateSQL* Value) {
  FUpdateSQL = Value;
  FDataSet = Value->GetDataSet();
  if (FDataSet == nullptr) {
    MessageDlg("The ODBCUpdateSQL must be linked to a TODBCQuery in order to work properly.", mtError, {mbOK});
    return false;
  }
  FNameOfTable->SetCaption(UpdateTableName(FDataSet));
  // Assign copies the lines, so typing in the memos does not touch the component's own statements.
  FModifySQL->Lines().Assign(&Value->ModifySQL());
  FInsertSQL->Lines().Assign(&Value->InsertSQL());
  FDeleteSQL->Lines().Assign(&Value->DeleteSQL());
  if (FDataSet->FieldCount() > 0) {
    for (TControl* C : std::initializer_list<TControl*>{FDataSetDef, FGenerate, FQuoteIt}) C->SetEnabled(true);
    // Fills both lists at once, so the generator can be used without pressing the defaults button
    // first.
    DataSetDefClick(this);
  } else {
    MessageDlg("Unable to determine field names for " + FDataSet->Name(), mtError, {mbOK});
  }
  return true;
}

// Refills both lists with all field names in field order and selects everything, dropping any
// earlier choice. GenerateClick relies on that order.
void TUpdateEdit::DataSetDefClick(TObject*) {
  for (TListBox* List : {FKeyFieldsList, FUpdateFieldsList}) {
    TStringsUpdate Update(List->Items());
    List->Items().Clear();
    if (FDataSet != nullptr)
      for (int I = 0; I < FDataSet->FieldCount(); ++I) List->Items().Add(FDataSet->Fields().Fields(I)->FieldName());
    // Ends the batch of changes before the selection is set, so the loop below works on the
    // finished list.
    Update.End();
    for (int I = 0; I < List->Items().Count(); ++I) List->SetSelected(I, true);
  }
}

// Asks the server for its quote only through an open handle; otherwise the double quote is used.
std::string TUpdateEdit::ColumnQuote() const {
  TODBCDatabase* Database = FDataSet != nullptr ? FDataSet->GetDataBase() : nullptr;
  if (Database != nullptr && Database->Handle() != nullptr) return IdentifierQuoteChar(Database->Handle());
  return "\"";
}

// The statements name the columns as the dataset's fields do. Quoted, a
// column stands alone where the servers take only a bare column (the SET
// targets and the INSERT column list: PostgreSQL and SQLite refuse a table
// there) and qualified with the table in the condition.
void TUpdateEdit::GenerateClick(TObject*) {
  const std::string NL = "\r\n";
  const std::string IND = NL + "  ";
  const std::string Q = "\"";
  const std::string T = FNameOfTable->Caption();
  const bool Quote = FQuoteIt->Checked();
  const std::string C = Quote ? ColumnQuote() : std::string();

  // A quote character inside a name is written twice.
  const auto Column = [&](const std::string& N) {
    // Doubling applies only to a quote of one character. Any other string is put around the name
    // as it is, and an empty one leaves the name bare. With the double quote, a"b becomes "a""b".
    if (C.size() != 1) return C + N + C;
    std::string Out = C;
    for (char Ch : N) {
      if (Ch == C.front()) Out += Ch;
      Out += Ch;
    }
    return Out + C;
  };
  // Only the column is quoted, not the table: table ORDERS and field ID give ORDERS."ID".
  const auto Reference = [&](const std::string& N) { return T.empty() ? Column(N) : T + "." + Column(N); };
  // Parameter names get the double quote whatever quote the server uses for columns.
  const auto Param = [&](const std::string& N) { return Quote ? Q + N + Q : N; };

  std::string U = "UPDATE " + T + NL + "SET" + IND;
  std::string W = NL + "WHERE" + IND;
  std::string K = "INSERT INTO " + T + IND + "(";
  std::string V = NL + "VALUES" + IND + "(";
  std::string D = "DELETE FROM " + T + NL + "WHERE" + IND;

  // The totals tell the loop whether another entry follows, so that no separator is left at the
  // end.
  const int KeyTotal = FKeyFieldsList->SelCount();
  const int UpdateTotal = FUpdateFieldsList->SelCount();
  int KeysDone = 0;
  int UpdatesDone = 0;
  const int FieldCount = FDataSet != nullptr ? FDataSet->FieldCount() : 0;
  // The field index serves as the index into both lists, which holds because they were filled in
  // field order. A field may be selected in both and then appears in the condition and among the
  // updated columns.
  for (int I = 0; I < FieldCount; ++I) {
    if (FKeyFieldsList->Selected(I)) {
      const std::string N = FKeyFieldsList->Items()[I];
      // The OLD_ prefix goes inside the quotes. Field ID of table ORDERS gives ORDERS."ID" =
      // :"OLD_ID" when quoted and ID = :OLD_ID when not.
      const std::string Condition = Quote ? Reference(N) + " = :" + Param("OLD_" + N) : N + " = :OLD_" + N;
      W += Condition;
      D += Condition;
      // With two keys, the first makes the test 2 > 1 and adds AND; the second makes it 2 > 2 and
      // adds nothing.
      if (KeyTotal > ++KeysDone) {
        W += " AND" + IND;
        D += " AND" + IND;
      }
    }
    if (FUpdateFieldsList->Selected(I)) {
      const std::string N = FUpdateFieldsList->Items()[I];
      const std::string Name = Quote ? Column(N) : N;
      // One selected field feeds three texts: the SET list, the INSERT columns and the VALUES.
      // Adding to K and V in the same step keeps each column in line with its parameter.
      U += Name + " = :" + Param(N);
      K += Name;
      V += ":" + Param(N);
      if (UpdateTotal > ++UpdatesDone) {
        U += "," + IND;
        K += ", ";
        V += ", ";
      }
    }
  }

  // For table T with key ID and update fields ID and NAME, unquoted, this gives UPDATE T SET ID =
  // :ID, NAME = :NAME WHERE ID = :OLD_ID, apart from the line breaks.
  FModifySQL->Lines().SetText(U + W);
  // Both brackets are closed here. The same example gives INSERT INTO T (ID, NAME) VALUES (:ID,
  // :NAME).
  FInsertSQL->Lines().SetText(K + ")" + V + ")");
  FDeleteSQL->Lines().SetText(D);
  // Brings the SQL sheet to the front so the new statements can be seen; they have replaced the
  // former text of all three memos.
  FUpdatePage->SetActivePage(FSQL);
}

}  // namespace zephrin
