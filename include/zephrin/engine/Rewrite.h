// Filter and order rewriting: a dataset's statement text with its WHERE and
// ORDER BY texts, the test execution of a text, and the re-execution of an
// open cursor's statement with a new text.
#pragma once

#include <string>

#include "zephrin/engine/Odbc.h"

namespace zephrin {

class TODBC;

/// The pieces of a dataset's statement text.
struct TStmt {
  /// The base statement ("SELECT * FROM " + table name, or a query's text).
  std::string StatementText;
  /// Whether `FilterText` is applied as a WHERE condition.
  bool Filtered = false;
  /// The filter text, an SQL condition.
  std::string FilterText;
  /// Whether `IndexText` is applied as an ORDER BY list.
  bool Indexed = false;
  /// The index text, an SQL column list.
  std::string IndexText;
};

/// The statement text: `StatementText`, then " WHERE " + `FilterText` when
/// filtered, then " ORDER BY " + `IndexText` when indexed. The texts are SQL
/// handed over by the application and are used exactly as written.
std::string BuildStatementText(const TStmt& Stmt);

/// Executes `Text` once on a statement of its own on `Connection`, released
/// at once, and returns the code of `SQLExecDirect`; no diagnostics are read
/// and no rows fetched. Raises only when no statement can be allocated.
SQLRETURN ExecuteDirect(SQLHDBC Connection, const std::string& Text);

/// Runs `Text` on the open cursor's own statement in place of its old text:
/// forgets the position and the row count, closes the ODBC cursor, prepares
/// and executes the text and fetches block 0, so that the cursor stands
/// before its first row. The statement keeps its attributes, cursor name and
/// column bindings, so the text must give the same result columns.
///
/// An information answer of the preparation is shown and the text is still
/// executed; a failure raises `EODBCError` with the statement's diagnostics.
void Reexecute(TODBC& Cursor, const std::string& Text, bool UniDirectional);

}  // namespace zephrin
