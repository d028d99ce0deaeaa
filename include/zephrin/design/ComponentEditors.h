// The component editors of the database and the update SQL object: one verb
// each, also run by a double click on the component.
#pragma once

#include <string>

#include "zephrin/design/ComponentEditor.h"

namespace zephrin {

/// "Database Editor...": edits a `TODBCDatabase` in a `TDataBaseEditor`
/// captioned "<owner>.<name> ODBCDataBase": data source name, login
/// prompt, connection parameters and keep-connection option. OK writes them
/// back (in that order: `SetDataSourceName`, `LoginPrompt`, `Params`,
/// `SetKeepConnection`) and tells `TheDesigner`.
///
/// A password among the parameters is not shown: its line reads
/// "PASSWORD=(unchanged)", and a line left so keeps the password.
class TODBCDatabaseComponentEdit : public TComponentEditor {
 public:
  using TComponentEditor::TComponentEditor;
  /// `ExecuteVerb(0)`.
  void Edit() override;
  /// Opens the database editor, whatever the index. A component other than a
  /// `TODBCDatabase` raises `EInvalidCast`.
  void ExecuteVerb(int Index) override;
  /// "Database Editor..." for 0, else empty.
  std::string GetVerb(int Index) override;
  /// 1.
  int GetVerbCount() override;
};

/// "ODBCUpdateSQL Editor...": edits the statements of a `TODBCUpdateSQL` in
/// a `TUpdateEdit` and generates them from the fields of its dataset. OK
/// assigns the three statements and tells the designer of the object's form.
/// Without a dataset only the message "The ODBCUpdateSQL must be linked to
/// a TODBCQuery in order to work properly." is shown; a dataset without
/// fields shows "Unable to determine field names for <dataset>" and the
/// editor opens with generation disabled.
class TODBCUpdateSQLComponentEdit : public TComponentEditor {
 public:
  using TComponentEditor::TComponentEditor;
  /// `ExecuteVerb(0)`.
  void Edit() override;
  /// Opens the update SQL editor, whatever the index. A component other
  /// than a `TODBCUpdateSQL` raises `EInvalidCast`.
  void ExecuteVerb(int Index) override;
  /// "ODBCUpdateSQL Editor..." for 0, else empty.
  std::string GetVerb(int Index) override;
  /// 1.
  int GetVerbCount() override;
};

/// Where a password stands in the lines the database editor shows.
inline constexpr const char* UnchangedPassword = "(unchanged)";

}  // namespace zephrin
