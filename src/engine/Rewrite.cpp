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

namespace {

// Releases the scratch statement of a test execution on every path.
class TScratchStatement {
 public:
  explicit TScratchStatement(SQLHDBC Connection) : FHandle(AllocStatement(Connection)) {}
  ~TScratchStatement() { SQLFreeHandle(SQL_HANDLE_STMT, FHandle); }
  TScratchStatement(const TScratchStatement&) = delete;
  TScratchStatement& operator=(const TScratchStatement&) = delete;
  SQLHSTMT Handle() const { return FHandle; }

 private:
  SQLHSTMT FHandle;
};

}  // namespace

SQLRETURN ExecuteDirect(SQLHDBC Connection, const std::string& Text) {
  TScratchStatement Scratch(Connection);
  return SQLExecDirect(Scratch.Handle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str())), SQL_NTS);
}

void Reexecute(TODBC& Cursor, const std::string& Text, bool UniDirectional) {
  Cursor.SetCurRow(-2);
  Cursor.SetBlock(-1);
  Cursor.SetEndPos(-2);
  Cursor.SetRecordCount(-1);
  Cursor.ForgetOdbcPosition();

  const SQLHSTMT Statement = Cursor.Statement();
  SQLCloseCursor(Statement);

  const SQLRETURN Rc =
      SQLPrepare(Statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str())), SQL_NTS);
  // The preparation is strict: an information answer is shown. The text is
  // prepared all the same, so it is executed and fetched as well, instead of
  // leaving an open dataset on a closed cursor.
  if (Rc != SQL_SUCCESS) CheckResult(Rc, SQL_HANDLE_STMT, Statement, "SQLPrepare", true);

  ExecuteStatement(Statement, false);
  Cursor.ResetPosition(UniDirectional);
}

}  // namespace zephrin
