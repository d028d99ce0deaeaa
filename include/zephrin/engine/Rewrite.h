// Filter and order rewriting: a dataset's statement text with its WHERE and
// ORDER BY texts, the test of a text (under a savepoint inside a
// transaction), and the re-execution of an open cursor's statement with a
// new text.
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

/// Tests `Text` on scratch statements of `Connection` and answers whether
/// the server accepted it; the diagnostics of a rejection are not read.
///
/// Outside a transaction (autocommit on) the text is executed once with
/// `ExecuteDirect`. Inside one, a rejected text must not cost the work done
/// before it, so the text runs under a savepoint of its own
/// ("zephrin_text_check"): it is prepared, described and executed, a failure
/// of any step rolls back to the savepoint, and the savepoint is released.
/// Describing first and rolling back to the savepoint once before the text
/// keep psqlODBC's own undo of a failed statement working (see Rewrite.cpp);
/// a server that aborts the transaction on an error is undone by the
/// savepoint itself.
///
/// Raises `EODBCError` with the driver's diagnostics when a savepoint
/// statement fails, and with "The transaction was rolled back while a
/// statement text was tested" followed by them when the savepoint no longer
/// exists after a rejection (a driver set to roll back the whole transaction
/// on any error): the work before the text is lost.
bool TestStatementText(SQLHDBC Connection, const std::string& Text);

/// Runs `Text` on the open cursor's own statement in place of its old text:
/// closes the ODBC cursor, prepares and executes the text, and restarts the
/// cursor (`TODBC::Restart`: position, row count and holes forgotten, block 0
/// fetched), so that it stands before its first row in the direction it was
/// set up for. A failure before the restart leaves the cached block as it
/// was; the next fetch of another block then reports the closed cursor. The
/// statement keeps its attributes, cursor name and column bindings, so the
/// text must give the same result columns.
///
/// An information answer of the preparation is shown and the text is still
/// executed; a failure raises `EODBCError` with the statement's diagnostics.
void Reexecute(TODBC& Cursor, const std::string& Text);

}  // namespace zephrin
