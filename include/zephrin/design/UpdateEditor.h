// The update SQL editor form: the modify, insert and delete statements of a
// `TODBCUpdateSQL`, and a generator that writes them from the fields of the
// object's dataset.
#pragma once

#include <string>

#include "zephrin/rtl/ComControls.h"
#include "zephrin/rtl/Forms.h"
#include "zephrin/rtl/StdControls.h"

namespace zephrin {

class TODBCDataSet;
class TODBCUpdateSQL;

/// The update table of `DataSet`: a query's `UpdateTable`, a table's
/// `TableName`, else empty.
std::string UpdateTableName(const TODBCDataSet* DataSet);

/// The form ("UpdateEdit"). The page control `UpdatePage` has the pages
/// `Options` and `SQL`. On Options, the group box `SQLGenGroup` "SQL
/// Generation " holds the label "Table Name", the bold label `NameOfTable`,
/// the speed buttons `DataSetDef` "DataSet Defaults" and `Generate`
/// "Generate SQL", the check box `QuoteIt` "Quote Field Names" (these three
/// disabled until the dataset's fields are known) and the multi-selection
/// lists `KeyFieldsList` ("Key Fields") and `UpdateFieldsList` ("Update
/// Fields"). On SQL, the page control `SQLPages` has the pages "Modify",
/// "Insert" and "Delete" with the memos `ModifySQL`, `InsertSQL` and
/// `DeleteSQL`. Buttons `btnOK` and `btnCancel`.
class TUpdateEdit : public TForm {
 public:
  explicit TUpdateEdit(TComponent* AOwner);

  /// Takes `Value` as the edited object and fills the form from it: the
  /// update table of its dataset, its three statements, and (when the
  /// dataset has fields) the field lists, enabling generation. Without a
  /// dataset shows "The ODBCUpdateSQL must be linked to a TODBCQuery in
  /// order to work properly." and returns false; a dataset without fields
  /// shows "Unable to determine field names for <dataset name>". Messages
  /// are error dialogs with an OK button.
  bool Open(TODBCUpdateSQL* Value);

  /// Refills both field lists with the name of every field of `DataSet`, in
  /// field order, every entry selected.
  void DataSetDefClick(TObject* Sender);
  /// Writes the three statements from the selected fields (key fields for
  /// the condition, update fields for the values) into the memos and shows
  /// the SQL page. With `QuoteIt` checked, column names are quoted with the
  /// data source's identifier quote character (a double quote while the
  /// database is closed) and qualified with the table in the condition;
  /// parameter names are written in double quotes, which the query reads
  /// back without them.
  void GenerateClick(TObject* Sender);

  TODBCUpdateSQL* UpdateSQL() const { return FUpdateSQL; }
  TODBCDataSet* DataSet() const { return FDataSet; }

  TPageControl* UpdatePage() const { return FUpdatePage; }
  TTabSheet* OptionsPage() const { return FOptions; }
  TTabSheet* SQLPage() const { return FSQL; }
  TGroupBox* SQLGenGroup() const { return FSQLGenGroup; }
  TLabel* NameOfTable() const { return FNameOfTable; }
  TSpeedButton* DataSetDef() const { return FDataSetDef; }
  TSpeedButton* Generate() const { return FGenerate; }
  TCheckBox* QuoteIt() const { return FQuoteIt; }
  TListBox* KeyFieldsList() const { return FKeyFieldsList; }
  TListBox* UpdateFieldsList() const { return FUpdateFieldsList; }
  TPageControl* SQLPages() const { return FSQLPages; }
  TMemo* ModifySQL() const { return FModifySQL; }
  TMemo* InsertSQL() const { return FInsertSQL; }
  TMemo* DeleteSQL() const { return FDeleteSQL; }
  TButton* btnOK() const { return FbtnOK; }
  TButton* btnCancel() const { return FbtnCancel; }

 private:
  // The quote character for column names (see `GenerateClick`).
  std::string ColumnQuote() const;

  TPageControl* FUpdatePage;
  TTabSheet* FOptions;
  TTabSheet* FSQL;
  TGroupBox* FSQLGenGroup;
  TLabel* FNameOfTable;
  TSpeedButton* FDataSetDef;
  TSpeedButton* FGenerate;
  TCheckBox* FQuoteIt;
  TListBox* FKeyFieldsList;
  TListBox* FUpdateFieldsList;
  TPageControl* FSQLPages;
  TMemo* FModifySQL;
  TMemo* FInsertSQL;
  TMemo* FDeleteSQL;
  TButton* FbtnOK;
  TButton* FbtnCancel;
  TODBCUpdateSQL* FUpdateSQL = nullptr;
  TODBCDataSet* FDataSet = nullptr;
};

}  // namespace zephrin
