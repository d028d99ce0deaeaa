// Filter and order rewriting.
#include "zephrin/engine/Rewrite.h"

#include <utility>

#include "StatementText.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"

namespace zephrin {

void CheckStatementPart(const std::string& Text, const char* Property) {
  const TPartScan Scan = ScanStatementPart(Text);
  if (Scan.Accepted()) return;
  std::vector<TDiagRecord> Records{{"42000", 0,
                                    std::string(Property) + " is refused: " + PartFaultText(Scan.Fault) +
                                        " at character " + std::to_string(Scan.Position + 1)}};
  std::string Message = DiagnosticText(Records);
  throw EODBCError(std::move(Message), std::move(Records));
}

void CheckCatalogNameLength(const std::string& Name, const char* Property) {
  constexpr std::size_t Longest = 32767;
  if (Name.size() <= Longest) return;
  std::vector<TDiagRecord> Records{{"HY090", 0,
                                    std::string(Property) + " is refused: " + std::to_string(Name.size()) +
                                        " bytes, more than the " + std::to_string(Longest) +
                                        " an ODBC catalog call takes"}};
  std::string Message = DiagnosticText(Records);
  throw EODBCError(std::move(Message), std::move(Records));
}

// The pieces are checked before they are joined: each must begin and end
// outside any quote or comment, so that the joined text reads as the pieces
// do, one statement.
std::string BuildStatementText(const TStmt& Stmt) {
  if (Stmt.Filtered) CheckStatementPart(Stmt.FilterText, "FilterParams");
  if (Stmt.Indexed) CheckStatementPart(Stmt.IndexText, "IndexParams");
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

// The outcome of running a text under test: success, or the return code,
// the diagnostic records and the name of the call that failed.
struct TRun {
  SQLRETURN Rc = SQL_SUCCESS;
  const char* CallName = nullptr;
  std::vector<TDiagRecord> Records;

  bool Ok() const { return CallName == nullptr; }
};

// Takes the answer of one step of `Run`; a failure keeps the statement's
// records, read before the scratch statement goes. Answers whether the step
// succeeded.
bool Step(TRun& Run, SQLRETURN Rc, SQLHSTMT Statement, const char* CallName) {
  if (Succeeded(Rc)) return true;
  Run.Rc = Rc;
  Run.CallName = CallName;
  Run.Records = DiagnosticRecords(SQL_HANDLE_STMT, Statement);
  return false;
}

// Executes `Text` once on a scratch statement.
TRun ExecuteOnce(SQLHDBC Connection, const std::string& Text) {
  TRun Run;
  const TStatement Scratch(Connection);
  const SQLHSTMT Statement = Scratch.Handle();
  Step(Run, SQLExecDirect(Statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str())), SQL_NTS), Statement,
       "SQLExecDirect");
  return Run;
}

// Prepares, describes and executes `Text` on a scratch statement, stopping
// at the first step that fails. psqlODBC sends its own savepoint in one
// message with the statement it guards when it runs a text itself (direct
// execution, or a statement it does not prepare on the server); a syntax
// error rejects the whole message, the savepoint never exists, and the
// driver rolls back the whole transaction instead. Describing the text
// first makes the driver send it for parsing alone, after its savepoint.
TRun PrepareDescribeExecute(SQLHDBC Connection, const std::string& Text) {
  TRun Run;
  const TStatement Scratch(Connection);
  const SQLHSTMT Statement = Scratch.Handle();
  SQLSMALLINT Columns = 0;
  if (!Step(Run, SQLPrepare(Statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str())), SQL_NTS), Statement,
            "SQLPrepare"))
    return Run;
  if (!Step(Run, SQLNumResultCols(Statement, &Columns), Statement, "SQLNumResultCols")) return Run;
  Step(Run, SQLExecute(Statement), Statement, "SQLExecute");
  return Run;
}

// Whether a record says that the connection failed (SQLSTATE class 08).
bool ConnectionFailed(const std::vector<TDiagRecord>& Records) {
  for (const TDiagRecord& R : Records)
    if (R.SqlState.compare(0, 2, "08") == 0) return true;
  return false;
}

// Raises the failure of `Run` as the driver gave it: its diagnostic text and
// records, or the engine's sentence for a call that left no record.
[[noreturn]] void RaiseRun(TRun& Run, bool TransactionLost) {
  std::string Message = Run.Records.empty() ? NoDiagnosticText(Run.CallName, Run.Rc) : DiagnosticText(Run.Records);
  if (TransactionLost) throw ETransactionLost(std::move(Message), std::move(Run.Records), Run.CallName);
  throw EODBCError(std::move(Message), std::move(Run.Records), Run.CallName);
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

bool RejectsText(const std::vector<TDiagRecord>& Records) {
  static constexpr const char* NotTheText[] = {"HYT00", "HYT01", "HY008", "HY001", "HY010", "HY013", "HY014"};
  static constexpr const char* NotTheTextClasses[] = {"08", "25", "40", "53", "57", "58", "IM", "XX"};
  if (Records.empty()) return false;
  for (const TDiagRecord& R : Records) {
    for (const char* State : NotTheText)
      if (R.SqlState == State) return false;
    for (const char* Class : NotTheTextClasses)
      if (R.SqlState.compare(0, 2, Class) == 0) return false;
  }
  return true;
}

TTextTest TestStatementText(SQLHDBC Connection, const std::string& Text) {
  TRun Run;
  if (AutoCommitOn(Connection)) {
    Run = ExecuteOnce(Connection, Text);
  } else {
    SetCheckSavepoint(Connection);
    Run = PrepareDescribeExecute(Connection, Text);
    if (!Run.Ok()) {
      // With the connection gone, the transaction is gone too, and no
      // savepoint statement can reach the server.
      if (ConnectionFailed(Run.Records)) RaiseRun(Run, true);
      RollBackToCheckSavepoint(Connection);
    }
    RunSavepointStatement(Connection, SReleaseCheckSavepoint);
  }
  if (Run.Ok()) return {true, {}, {}};
  if (!RejectsText(Run.Records)) RaiseRun(Run, false);
  return {false, std::move(Run.Records), Run.CallName};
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
