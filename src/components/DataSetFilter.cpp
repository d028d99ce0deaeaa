// Filter and index parameters: the dataset's WHERE and ORDER BY texts,
// checked on scratch statements and applied by re-executing its cursor.
#include "zephrin/components/DataSet.h"

#include <exception>
#include <string>
#include <utility>

#include "zephrin/components/Database.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Rewrite.h"

namespace zephrin {

namespace {
constexpr char SInvalidFilterExpression[] = "Invalid Expression in FilterParams";
constexpr char SInvalidIndexExpression[] = "Invalid Expression in IndexParams";
}  // namespace

void TODBCDataSet::GetStmtRecord(TStmt& Stmt) const {
  Stmt.StatementText = FStatementText;
  Stmt.Filtered = Filtered();
  Stmt.FilterText = FFilterParams.Text();
  Stmt.Indexed = FIndexed;
  Stmt.IndexText = FIndexParams.Text();
}

void TODBCDataSet::SetFilterParams(const TStrings& Value) {
  if (FFilterParams.Text() == Value.Text()) return;
  FFilterParams.BeginUpdate();
  FFilterParams.Assign(const_cast<TStrings*>(&Value));
  FFilterParams.EndUpdate();
}

void TODBCDataSet::SetIndexParams(const TStrings& Value) {
  if (FIndexParams.Text() == Value.Text()) return;
  FIndexParams.BeginUpdate();
  FIndexParams.Assign(const_cast<TStrings*>(&Value));
  FIndexParams.EndUpdate();
}

// Tests the text on the connection before the open cursor is touched, so a
// text the server rejects changes nothing, neither the cursor nor the work
// of a running transaction; then runs it on the cursor's own statement. A
// filter or index text that would not stay a part of the one statement is
// refused before anything reaches the driver (`BuildStatementText`). A
// rejection carries the driver's lines after the dataset's sentence; any
// other failure of the test (a lost connection) comes as the driver gave it.
// A failure once the text has passed its test closes the dataset.
void TODBCDataSet::ApplyStatementText(const TStmt& Stmt, const char* InvalidMessage) {
  const std::string Text = BuildStatementText(Stmt);
  TTextTest Test;
  try {
    Test = TestStatementText(GetDBHandle(), Text);
  } catch (const ETransactionLost&) {
    // The database must not report a commit of the lost work as done.
    GetDataBase()->TransactionLost();
    throw;
  }
  if (!Test.Accepted) {
    std::string Message = std::string(InvalidMessage) + "\r\n" + DiagnosticText(Test.Records);
    throw EODBCError(std::move(Message), std::move(Test.Records), std::move(Test.CallName));
  }
  try {
    Reexecute(*FCursor, Text);
  } catch (...) {
    // The cursor's statement was closed for the new text and holds neither
    // it nor the rows shown before: an open dataset would go on browsing a
    // closed cursor, so it closes, and the error is raised.
    const std::exception_ptr Failure = std::current_exception();
    if (GetActive()) {
      try {
        Close();
      } catch (...) {
      }
    }
    std::rethrow_exception(Failure);
  }
  FLastPending = false;
}

void TODBCDataSet::ActivateFilter(bool Value) {
  if (FFilterParams.Text().empty()) return;
  TStmt Stmt;
  GetStmtRecord(Stmt);
  Stmt.Filtered = Value;
  ApplyStatementText(Stmt, SInvalidFilterExpression);
}

void TODBCDataSet::ActivateIndex(bool Value) {
  if (FIndexParams.Text().empty()) return;
  TStmt Stmt;
  GetStmtRecord(Stmt);
  Stmt.Indexed = Value;
  ApplyStatementText(Stmt, SInvalidIndexExpression);
}

void TODBCDataSet::SetFiltered(bool Value) {
  if (!GetActive()) {
    TDataSet::SetFiltered(Value);
    return;
  }
  CheckBrowseMode();
  if (Value != Filtered()) {
    ActivateFilter(Value);
    TDataSet::SetFiltered(Value);
  }
  First();
}

void TODBCDataSet::SetActiveIndex(bool Value) {
  if (GetActive()) {
    CheckBrowseMode();
    if (Value != FIndexed) ActivateIndex(Value);
    First();
  }
  FIndexed = Value;
}

}  // namespace zephrin
