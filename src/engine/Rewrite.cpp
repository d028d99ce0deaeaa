// Filter and order rewriting.
#include "zephrin/engine/Rewrite.h"

#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"

namespace zephrin {

std::string BuildStatementText(const TStmt& Stmt) {
  std::string Text = Stmt.StatementText;
  if (Stmt.Filtered) Text += " WHERE " + Stmt.FilterText;
  if (Stmt.Indexed) Text += " ORDER BY " + Stmt.IndexText;
  return Text;
}

// Every text runs on a scratch statement of its own, released on every path.
SQLRETURN ExecuteDirect(SQLHDBC Connection, const std::string& Text) {
  const TStatement Scratch(Connection);
  return SQLExecDirect(Scratch.Handle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str())), SQL_NTS);
}

namespace {

// The savepoint a text is tested under inside a transaction. The statements
// are fixed: nothing of the tested text goes into them.
constexpr char SSetCheckSavepoint[] = "SAVEPOINT zephrin_text_check";
constexpr char SRollBackToCheckSavepoint[] = "ROLLBACK TO SAVEPOINT zephrin_text_check";
constexpr char SReleaseCheckSavepoint[] = "RELEASE SAVEPOINT zephrin_text_check";
constexpr char STransactionDiscarded[] = "The transaction was rolled back while a statement text was tested";

// Whether the connection commits every statement at once, that is, no
// transaction is running. The buffer is cleared first because drivers write
// the value as 32 or as 64 bits.
bool AutoCommitOn(SQLHDBC Connection) {
  SQLULEN Value = 0;
  const SQLRETURN Rc = SQLGetConnectAttr(Connection, SQL_ATTR_AUTOCOMMIT, &Value, SQL_IS_UINTEGER, nullptr);
  CheckResult(Rc, SQL_HANDLE_DBC, Connection, "SQLGetConnectAttr");
  return Value == SQL_AUTOCOMMIT_ON;
}

// Runs one of the savepoint statements; a failure raises `EODBCError` with
// the driver's diagnostics.
void RunSavepointStatement(SQLHDBC Connection, const char* Sql) {
  const TStatement Scratch(Connection);
  const SQLRETURN Rc = SQLExecDirect(Scratch.Handle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(Sql)), SQL_NTS);
  CheckResult(Rc, SQL_HANDLE_STMT, Scratch.Handle(), "SQLExecDirect");
}

// Prepares, describes and executes `Text` on a scratch statement and says
// whether every step succeeded. psqlODBC sends its own savepoint in one
// message with the statement it guards when it runs a text itself (direct
// execution, or a statement it does not prepare on the server); a syntax
// error rejects the whole message, the savepoint never exists, and the
// driver rolls back the whole transaction instead. Describing the text
// first makes the driver send it for parsing alone, after its savepoint.
bool PrepareDescribeExecute(SQLHDBC Connection, const std::string& Text) {
  const TStatement Scratch(Connection);
  const SQLHSTMT Statement = Scratch.Handle();
  SQLSMALLINT Columns = 0;
  return Succeeded(SQLPrepare(Statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str())), SQL_NTS)) &&
         Succeeded(SQLNumResultCols(Statement, &Columns)) && Succeeded(SQLExecute(Statement));
}

// Undoes a rejected text's step. When the savepoint is gone, the driver has
// rolled back the whole transaction, and that is raised: the work before
// the text is lost and must not pass for committed later.
void RollBackToCheckSavepoint(SQLHDBC Connection) {
  try {
    RunSavepointStatement(Connection, SRollBackToCheckSavepoint);
  } catch (const EODBCError& E) {
    throw ETransactionLost(std::string(STransactionDiscarded) + "\r\n" + E.Message(), E.Records(), E.CallName());
  }
}

// Sets the savepoint the text is tested under. psqlODBC undoes a failed
// statement with a savepoint of its own, but loses track of it when the
// application sets a savepoint and after the queries that open an updatable
// cursor, and sets no new one before a statement that follows a read-only
// one: a failure then rolls back the whole transaction. Rolling back to the
// new savepoint at once changes nothing on any server and makes psqlODBC set
// its own savepoint again before the next statement.
void SetCheckSavepoint(SQLHDBC Connection) {
  RunSavepointStatement(Connection, SSetCheckSavepoint);
  RunSavepointStatement(Connection, SRollBackToCheckSavepoint);
}

}  // namespace

bool TestStatementText(SQLHDBC Connection, const std::string& Text) {
  if (AutoCommitOn(Connection)) return Succeeded(ExecuteDirect(Connection, Text));
  SetCheckSavepoint(Connection);
  const bool Accepted = PrepareDescribeExecute(Connection, Text);
  if (!Accepted) RollBackToCheckSavepoint(Connection);
  RunSavepointStatement(Connection, SReleaseCheckSavepoint);
  return Accepted;
}

void Reexecute(TODBC& Cursor, const std::string& Text) {
  const SQLHSTMT Statement = Cursor.Statement();
  SQLCloseCursor(Statement);

  const SQLRETURN Rc = SQLPrepare(Statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str())), SQL_NTS);
  // The preparation is strict: an information answer is shown. The text is
  // prepared all the same, so it is executed and fetched as well, instead of
  // leaving an open dataset on a closed cursor.
  if (Rc != SQL_SUCCESS) CheckResult(Rc, SQL_HANDLE_STMT, Statement, "SQLPrepare", TCheck::Strict);

  ExecuteStatement(Statement, TExecute::AsPrepared);
  Cursor.Restart();
}

}  // namespace zephrin
