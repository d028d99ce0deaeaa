// Filter and order rewriting: a dataset's statement text with its WHERE and
// ORDER BY texts, the test of a text (under a savepoint inside a
// transaction), and the re-execution of an open cursor's statement with a
// new text.
#pragma once

#include <string>
#include <vector>

#include "zephrin/engine/Diagnostics.h"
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

/// Checks a text that goes into a statement the library joins (a table
/// name, a filter, an order) and raises `EODBCError` (SQLSTATE 42000, one
/// record of its own) when it cannot stay a part of that one statement on
/// every engine: "<Property> is refused: " + what was found + " at character
/// " + its position (from 1). `Property` names where the text came from
/// ("TableName", "FilterParams", "IndexParams"). Nothing is sent to a driver.
///
/// The text is read by the quoting the engines share: '...' literals and
/// "..." quoted names (doubled quotes inside), `...` and [...] names, -- and
/// /* */ comments. Refused are a `;` outside '...' and "..." (comments and
/// `...` names included: PostgreSQL reads the latter as SQL), a NUL
/// character, a quote, name or comment left open (a -- comment must end
/// with a line feed), since it would swallow what the statement adds after
/// the text, and quoting that one engine reads differently from the others:
/// a backslash before a closing quote, dollar quotes ($$, $tag$), # outside
/// quotes, -- without a blank after it, /* inside a comment, /*! comments, a
/// carriage return alone in a -- comment, quotes or comment marks inside a
/// `...` or [...] name or inside SQLite's $name(...) parameters.
void CheckStatementPart(const std::string& Text, const char* Property);

/// Refuses a name that also goes to the catalog functions (a table or a
/// procedure name) when it is longer than the 32,767 bytes their 16-bit
/// lengths can carry, with an error naming `Property`.
void CheckCatalogNameLength(const std::string& Name, const char* Property);

/// The statement text: `StatementText`, then " WHERE " + `FilterText` when
/// filtered, then " ORDER BY " + `IndexText` when indexed. The texts are SQL
/// handed over by the application and are used as written, but each must
/// stay a part of the one statement: a filter or index text that is used is
/// checked first (`CheckStatementPart`, as "FilterParams" and "IndexParams").
/// `StatementText` is the caller's: a table checks its name itself.
std::string BuildStatementText(const TStmt& Stmt);

/// Executes `Text` once on a statement of its own on `Connection`, released
/// at once, and returns the code of `SQLExecDirect`; no diagnostics are read
/// and no rows fetched. Raises only when no statement can be allocated.
SQLRETURN ExecuteDirect(SQLHDBC Connection, const std::string& Text);

/// The answer of `TestStatementText`.
struct TTextTest {
  /// Whether the server accepted the text.
  bool Accepted = false;
  /// The driver's records of the rejection, in record order; none when
  /// accepted.
  std::vector<TDiagRecord> Records;
  /// The ODBC call that rejected the text ("SQLExecDirect", "SQLPrepare",
  /// "SQLNumResultCols", "SQLExecute"); empty when accepted.
  std::string CallName;
};

/// Whether the records of a failed call say that the data source rejected
/// the text itself (its syntax, a name, a type, a value it computed), as
/// opposed to a failure of the connection, the transaction, the server or
/// the driver manager: SQLSTATE classes 08, 25, 40, 53, 57, 58, IM and XX,
/// and the time-outs, cancellations, sequence and memory failures of class
/// HY (HYT00, HYT01, HY008, HY010, HY001, HY013, HY014) are not about the
/// text. A record of any of them makes the failure not a rejection. Without
/// records nothing is known, and that is not a rejection either.
bool RejectsText(const std::vector<TDiagRecord>& Records);

/// Tests `Text` on scratch statements of `Connection` and answers whether
/// the server accepted it, and if not, the driver's records of the
/// rejection. A failure that is not a rejection of the text (`RejectsText`)
/// raises `EODBCError` with the driver's diagnostics, as the driver gave
/// them; inside a transaction a failure of the connection (class 08) raises
/// `ETransactionLost`, since the work of the transaction went with it.
///
/// Outside a transaction (autocommit on) the text is executed once on a
/// scratch statement. Inside one, a rejected text must not cost the work done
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
TTextTest TestStatementText(SQLHDBC Connection, const std::string& Text);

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
