// Row modification: inserting, updating and deleting rows of the cursor's
// result.
//
// Cursor mode cmSetPos changes rows through the cursor's own statement
// (SQLSetPos, SQLBulkOperations). Cursor mode cmPositionedSql, and rows the
// driver's cursor does not hold (inserted through the cursor), go through
// statements of the engine's own: the INSERT, UPDATE and DELETE texts are
// built with their positioned clause "WHERE CURRENT OF <cursor>", which is
// handed to the driver only when it says it carries such statements out;
// otherwise (no installed driver does) the clause becomes a condition that
// finds the row by its key and its old values.
//
// Static cursors go on delivering rows as they were fetched (the SQLite
// driver's even after changes made through it). What the driver does not
// show, the cursor keeps (TRowChanges): the new image of every updated row,
// the inserted rows after the driver's last one, and the deleted rows as
// holes, until the statement is executed again.
#include <algorithm>
#include <cstring>

#include "CursorErrors.h"
#include "CursorName.h"
#include "RowStatements.h"
#include "zephrin/engine/Catalog.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/engine/Transactions.h"

namespace zephrin {

using cursor_detail::RaiseDiagnostics;
using cursor_detail::RaiseEngineError;
using row_statements::TRowIdentity;

namespace {

// A step that must succeed: information is shown and the operation goes on,
// so that no change is left half done; a failure raises.
void Strict(SQLRETURN Rc, SQLSMALLINT HandleType, SQLHANDLE Handle, const char* Call) {
  if (Rc == SQL_SUCCESS) return;
  if (Rc == SQL_SUCCESS_WITH_INFO) {
    CheckResult(Rc, HandleType, Handle, Call, TCheck::Strict);
    return;
  }
  RaiseDiagnostics(HandleType, Handle, Rc, Call);
}

[[noreturn]] void RaiseNoRowsAffected() {
  throw EODBCError(SNoRowsAffected, {TDiagRecord{"02000", 0, SNoRowsAffected}});
}

// The result of a change through the cursor. A driver that found the row
// changed or removed since it was fetched answers with information 01001
// (cursor operation conflict: no row, or more than one, was affected), as
// psqlODBC does: the change did not happen.
void CheckCursorChange(SQLRETURN Rc, SQLHSTMT Statement, const char* Call) {
  if (Rc == SQL_SUCCESS_WITH_INFO)
    for (const TDiagRecord& Record : DiagnosticRecords(SQL_HANDLE_STMT, Statement))
      if (Record.SqlState == "01001") RaiseNoRowsAffected();
  Strict(Rc, SQL_HANDLE_STMT, Statement, Call);
}

// Runs `Action` when the scope ends, however it ends.
template <class F>
class TFinally {
 public:
  explicit TFinally(F Action) : FAction(std::move(Action)) {}
  ~TFinally() { FAction(); }
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

 private:
  F FAction;
};

SQLCHAR* TextArg(const std::string& Text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str())); }

bool IsMemo(const TColumnDesc& D) { return D.SubClass() != fscBINARY; }

// Binds a pending long value as input parameter `Number`.
void BindLongValue(SQLHSTMT Statement, SQLUSMALLINT Number, const TColumnDesc& D, const TODBCBlob& Entry,
                   SQLLEN& Indicator) {
  static unsigned char NoBytes[1] = {0};
  const bool Memo = IsMemo(D);
  Indicator = Entry.Size();
  auto* Data = const_cast<unsigned char*>(Entry.Data());
  const SQLRETURN Rc = SQLBindParameter(
      Statement, Number, SQL_PARAM_INPUT, Memo ? SQL_C_CHAR : SQL_C_BINARY, Memo ? SQL_LONGVARCHAR : SQL_LONGVARBINARY,
      static_cast<SQLULEN>(std::max(Entry.Size(), 1)), 0, Data != nullptr ? Data : NoBytes, Entry.Size(), &Indicator);
  if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, Statement, Rc, "SQLBindParameter");
}

}  // namespace

// --- What the cursor can do -------------------------------------------------------

bool TODBC::CanModify() const { return (FCursorMode == cmSetPos || FCursorMode == cmPositionedSql) && !ForwardOnly(); }

// Asks the driver once what its cursor shows of changes made through it
// (static cursors of cmSetPos connections: SQL_STATIC_SENSITIVITY; changes
// made by other statements, as in cmPositionedSql, are never shown), whether
// it carries out positioned statements, and whether prepared statements
// outlive the end of a transaction.
void TODBC::LearnChangeShape() {
  if (FShapeKnown) return;
  SQLUINTEGER Bits = 0;
  if (FCursorMode == cmSetPos &&
      Succeeded(SQLGetInfo(FConnection, SQL_STATIC_SENSITIVITY, &Bits, sizeof Bits, nullptr))) {
    FShowsOwnUpdates = (Bits & SQL_SS_UPDATES) != 0;
    FShowsOwnDeletions = (Bits & SQL_SS_DELETIONS) != 0;
    FShowsOwnAdditions = (Bits & SQL_SS_ADDITIONS) != 0;
  }
  Bits = 0;
  if (FCursorMode == cmPositionedSql &&
      Succeeded(SQLGetInfo(FConnection, SQL_POSITIONED_STATEMENTS, &Bits, sizeof Bits, nullptr))) {
    FPositionedUpdate = (Bits & SQL_PS_POSITIONED_UPDATE) != 0;
    FPositionedDelete = (Bits & SQL_PS_POSITIONED_DELETE) != 0;
  }
  SQLUSMALLINT Commit = SQL_CB_DELETE;
  SQLUSMALLINT Rollback = SQL_CB_DELETE;
  SQLGetInfo(FConnection, SQL_CURSOR_COMMIT_BEHAVIOR, &Commit, sizeof Commit, nullptr);
  SQLGetInfo(FConnection, SQL_CURSOR_ROLLBACK_BEHAVIOR, &Rollback, sizeof Rollback, nullptr);
  FKeepStatements = Commit != SQL_CB_DELETE && Rollback != SQL_CB_DELETE;
  const row_statements::TIdentifierRules Rules = row_statements::AskIdentifierRules(FConnection);
  const std::vector<std::string> Generated = GeneratedColumns(FConnection, FName);
  const std::vector<std::string> AutoUpdated = AutoUpdatedColumns(FConnection, FName);
  FHasWriteTriggers = HasWriteTriggers(FConnection, FName);
  FStatementNames.clear();
  FComparable.clear();
  FGenerated.clear();
  FAutoUpdated.clear();
  for (int I = 0; I < FLayout.Count(); ++I) {
    FStatementNames.push_back(row_statements::StatementName(FLayout.Name(I), Rules));
    FGenerated.push_back(std::find(Generated.begin(), Generated.end(), FLayout.Name(I)) != Generated.end());
    FAutoUpdated.push_back(std::find(AutoUpdated.begin(), AutoUpdated.end(), FLayout.Name(I)) != AutoUpdated.end());
    // A computed value may have changed since the row was fetched.
    FComparable.push_back(row_statements::HasEquality(ColumnTypeName(I)) && !FGenerated.back());
  }
  FHasGenerated = std::find(FGenerated.begin(), FGenerated.end(), true) != FGenerated.end();
  FFractionDigits.clear();
  for (int I = 0; I < FLayout.Count(); ++I) FFractionDigits.push_back(FractionDigits(I));
  const std::string Dbms = InfoTextOrEmpty(FConnection, SQL_DBMS_NAME);
  const bool Sqlite = Dbms == "SQLite";
  FMadeKeys = MadeKeysOf(Dbms);
  FStoresAsWritten = Sqlite;
  // The SQLite driver writes a column bound with SQL_COLUMN_IGNORE from its
  // buffer all the same; it changes rows through the cursor outside the
  // transaction unless one of its statements began it; and it updates or
  // deletes through the cursor only rows of a table with a key
  // ("incompatible rowset" otherwise).
  FWritesIgnoredColumns = Sqlite;
  FCursorChangesSkipBegin = Sqlite;
  FCursorChangesNeedKey = Sqlite;
  // psqlODBC rolls back the whole transaction when a change through an
  // updatable cursor fails (a duplicate key, a refused update): the work
  // before it is gone and the commit reports success. Its rows are changed
  // by the engine's statements, which it guards statement by statement.
  FCursorChangesLoseTransaction = InfoTextOrEmpty(FConnection, SQL_DRIVER_NAME).find("psqlodbc") == 0;
  FShapeKnown = true;
}

const TRowIdentity& TODBC::Identity() {
  if (!FIdentity)
    FIdentity = std::make_shared<const TRowIdentity>(row_statements::IdentifyRows(FConnection, FName, FLayout));
  return *FIdentity;
}

// Where the row at 0-based position `Position` comes from.
TODBC::TRowPlace TODBC::PlaceOf(std::int32_t Position) const {
  if (FChanges.AppendedCount() > 0 && Position >= FChanges.DriverRows())
    return TRowPlace{true, Position - FChanges.DriverRows()};
  return TRowPlace{false, FCache.MapRow(Position + 1)};
}

// The block row of the current row, which an update or delete is meant for.
std::int16_t TODBC::RowToChange() {
  if (!CanModify())
    RaiseEngineError("HY000", "The rows of '" + FName + "' cannot be changed through a cursor that does not scroll");
  if (!FCache.Ready()) RaiseEngineError("HY010", "The rows of '" + FName + "' are changed before they are fetched");
  FreshenBlock();
  const std::int16_t Row = FCache.CurRow();
  if (FCache.Block() < 0 || Row < 0 || (FCache.EndPos() >= 0 && FCache.Position() >= FCache.EndPos()))
    RaiseEngineError("HY109", "There is no current row of '" + FName + "' to change");
  return Row;
}

std::string TODBC::PositionedName() const {
  const std::string Name = CursorNameOf(FStatement);
  return Name.empty() ? "S" + std::to_string(reinterpret_cast<std::intptr_t>(FStatement)) : Name;
}

// The row as it will be after the change: the record's row image and, per
// long column, the pending value sent with it; a long column without one
// keeps the driver's value, or has none in an inserted row.
TRowChanges::TRow TODBC::PostedRow(const unsigned char* Record, bool Inserted) const {
  TRowChanges::TRow Row;
  Row.Image.assign(Record, Record + FCache.RecordSize());
  const std::vector<int>& Long = FLayout.LongColumns();
  Row.Long.resize(Long.size());
  for (std::size_t K = 0; K < Long.size(); ++K) {
    TRowChanges::TLongValue& Value = Row.Long[K];
    Value.State = Inserted ? TRowChanges::TLongValue::Null : TRowChanges::TLongValue::FromDriver;
    if (const TODBCBlob* Entry = FPending.Find(Long[K] + 1)) {
      Value.State = TRowChanges::TLongValue::Posted;
      Value.Bytes.assign(reinterpret_cast<const char*>(Entry->Data()), static_cast<std::size_t>(Entry->Size()));
    }
  }
  return Row;
}

// --- Through the cursor (cmSetPos) ---------------------------------------------

// Whether the row at `Place` is changed through the cursor's own statement.
bool TODBC::ChangesThroughCursor(TRowPlace Place) {
  if (FCursorMode != cmSetPos || FCursorChangesLoseTransaction || Place.Appended) return false;
  // The SQLite driver writes every column, computed ones too, which the
  // server refuses.
  if (FWritesIgnoredColumns && FHasGenerated) return false;
  return !FCursorChangesNeedKey || Identity().Kind != TRowIdentity::AllValues;
}

// In manual-commit mode, makes sure the transaction has begun before the
// cursor changes a row, for a driver that otherwise makes the change outside
// it (SQLite): one of its statements begins it. Once begun, it stays open
// until a transaction boundary is crossed, so the statement runs once per
// transaction, not once per change.
void TODBC::BeginBeforeCursorChange() {
  if (!FCursorChangesSkipBegin) return;
  const std::uint64_t Boundaries = TransactionBoundaries();
  if (Boundaries == FTransactionBegunAt) return;
  SQLUINTEGER AutoCommit = SQL_AUTOCOMMIT_ON;
  const SQLRETURN Rc = SQLGetConnectAttr(FConnection, SQL_ATTR_AUTOCOMMIT, &AutoCommit, sizeof AutoCommit, nullptr);
  if (!Succeeded(Rc) || AutoCommit != SQL_AUTOCOMMIT_OFF) return;
  const SQLHSTMT Statement = Prepared(FBeginStatement, "SELECT 1");
  RunPrepared(FBeginStatement);
  SQLFreeStmt(Statement, SQL_CLOSE);
  FTransactionBegunAt = Boundaries;
}

// A failed change may have ended the transaction on the server's side (a
// busy or full database rolls it back): the next change begins one anew.
void TODBC::ForgetBegunTransactionOnFailure(SQLRETURN Rc) noexcept {
  if (!Succeeded(Rc)) FTransactionBegunAt = NoTransactionBegun;
}

// Makes the driver's row at 1-based result position `Position` the cursor's
// current row, with the columns unbound (the cached block is left alone).
void TODBC::PositionForChange(std::int32_t Position) {
  LeaveArrayMode();
  SQLFreeStmt(FStatement, SQL_UNBIND);
  FBound = false;
  const SQLRETURN Rc = SQLFetchScroll(FStatement, SQL_FETCH_ABSOLUTE, Position);
  FOdbcRow = Succeeded(Rc) ? Position : -1;
  if (Rc == SQL_NO_DATA)
    RaiseEngineError("HY109", "Row " + std::to_string(Position) + " of '" + FName + "' is no longer in the result");
  if (!Succeeded(Rc)) RaiseStatement(FStatement, Rc);
}

// Binds every column for a change through the cursor (the SQLite driver
// refuses SQLSetPos and SQLBulkOperations while any column is unbound):
// the values of `Image` and the pending long values, bound as they are (the
// SQLite driver does not send data at execution). What the change does not
// write (read-only and untyped columns, long columns without a pending
// value, values fetched cut; for a delete, every column) is bound with
// SQL_COLUMN_IGNORE, except where the driver writes such columns anyway
// (SQLite): there an update sends them with the row's current values, read
// from the driver's row first (`Current`). The indicators are set once
// every column is bound: the SQLite driver clears a column's indicator when
// the column is bound.
void TODBC::BindRowForChange(unsigned char* Image, TChange Change, std::vector<TCurrentValue>& Current) {
  LeaveArrayMode();
  FBound = false;
  const bool Sends = Change == TChange::Update && FWritesIgnoredColumns;
  Current.assign(static_cast<std::size_t>(FLayout.Count()), TCurrentValue{});
  // The driver's row is read while no column is bound (SQLGetData).
  for (int I = 0; Sends && I < FLayout.Count(); ++I) {
    const TColumnDesc& D = FLayout.Column(I);
    TCurrentValue& Value = Current[static_cast<std::size_t>(I)];
    if (D.FieldClass() == fcUNKNOWN) continue;
    if (D.FieldClass() == fcBLOB) {
      if (FPending.Find(I + 1) != nullptr) continue;
      bool Null = false;
      const std::int32_t Position = FCache.Position();
      if (const std::string* Kept = KeptLongValue(&Position, I, Null)) {
        Value.Bytes = *Kept;
      } else {
        ReadWholeLongValue(I, Value.Bytes, Null);
      }
      Value.Read = true;
      Value.Null = Null;
    } else if (row_statements::ImageIndicator(FLayout, I, Image) == SQL_COLUMN_IGNORE) {
      bool Null = false;
      ReadWholeValue(I, D.BufferType() == SQL_C_BINARY ? SQL_C_BINARY : SQL_C_CHAR, Value.Bytes, Null);
      Value.Read = true;
      Value.Null = Null;
    }
  }
  for (int I = 0; I < FLayout.Count(); ++I) {
    const TColumnDesc& D = FLayout.Column(I);
    const auto Number = static_cast<SQLUSMALLINT>(I + 1);
    SQLLEN& Indicator = FIndicators[static_cast<std::size_t>(I)];
    TCurrentValue& Read = Current[static_cast<std::size_t>(I)];
    const bool Long = D.FieldClass() == fcBLOB || D.FieldClass() == fcUNKNOWN;
    const SQLSMALLINT Type = Long ? (D.FieldClass() == fcBLOB && !IsMemo(D) ? SQL_C_BINARY : SQL_C_CHAR)
                                  : (D.BufferType() == SQL_C_BINARY ? SQL_C_BINARY : SQL_C_CHAR);
    const TODBCBlob* Entry = Long && Change != TChange::Delete ? FPending.Find(I + 1) : nullptr;
    SQLRETURN Rc;
    SQLLEN Value;
    if (Entry != nullptr) {
      Value = Entry->Size();
      Rc = SQLBindCol(FStatement, Number, Type, const_cast<unsigned char*>(Entry->Data() ? Entry->Data() : Read.Spare),
                      std::max(Entry->Size(), 1), &Indicator);
    } else if (Read.Read) {
      Value = Read.Null ? SQL_NULL_DATA : static_cast<SQLLEN>(Read.Bytes.size());
      Read.Bytes.push_back('\0');
      Rc = SQLBindCol(FStatement, Number, Type, Read.Bytes.data(), static_cast<SQLLEN>(Read.Bytes.size()), &Indicator);
    } else if (Long) {
      // Nothing to send: left as it is, or null in an added row where the
      // driver would write the spare buffer.
      Value = Change == TChange::Insert && FWritesIgnoredColumns ? SQL_NULL_DATA : SQL_COLUMN_IGNORE;
      Rc = SQLBindCol(FStatement, Number, Type, Read.Spare, 1, &Indicator);
    } else {
      const bool Ignored = Change == TChange::Delete || (D.Updatable() == 0 && !FWritesIgnoredColumns);
      Value = Ignored ? SQL_COLUMN_IGNORE : row_statements::ImageIndicator(FLayout, I, Image);
      Rc = SQLBindCol(FStatement, Number, D.BufferType(), Image + D.DataOffset(), static_cast<SQLLEN>(D.BindLength()),
                      &Indicator);
    }
    if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, FStatement, Rc, "SQLBindCol");
    FChangeIndicators[static_cast<std::size_t>(I)] = Value;
  }
  std::copy(FChangeIndicators.begin(), FChangeIndicators.end(), FIndicators.begin());
}

// The columns go back to being bound for fetching (the next fetch binds
// them), and the ODBC cursor's position is not known any more.
void TODBC::ReleaseChangeBindings() noexcept {
  SQLFreeStmt(FStatement, SQL_UNBIND);
  FBound = false;
  FOdbcRow = -1;
}

SQLRETURN TODBC::InsertThroughCursor(const unsigned char* Record) {
  BeginBeforeCursorChange();
  LeaveArrayMode();
  SQLFreeStmt(FStatement, SQL_UNBIND);
  FBound = false;
  const SQLRETURN Last = SQLFetchScroll(FStatement, SQL_FETCH_LAST, 0);
  FOdbcRow = -1;
  if (!Succeeded(Last) && Last != SQL_NO_DATA) RaiseStatement(FStatement, Last);
  std::memcpy(FRowBuffer.data(), Record, static_cast<std::size_t>(FCache.RecordSize()));
  std::vector<TCurrentValue> Current;
  TFinally Release([this] { ReleaseChangeBindings(); });
  BindRowForChange(FRowBuffer.data(), TChange::Insert, Current);
  const SQLRETURN Rc = SQLBulkOperations(FStatement, SQL_ADD);
  ForgetBegunTransactionOnFailure(Rc);
  Strict(Rc, SQL_HANDLE_STMT, FStatement, "SQLBulkOperations");
  return Rc;
}

SQLRETURN TODBC::UpdateThroughCursor(std::int32_t Position, const unsigned char* Record) {
  BeginBeforeCursorChange();
  PositionForChange(Position);
  std::memcpy(FRowBuffer.data(), Record, static_cast<std::size_t>(FCache.RecordSize()));
  std::vector<TCurrentValue> Current;
  TFinally Release([this] { ReleaseChangeBindings(); });
  BindRowForChange(FRowBuffer.data(), TChange::Update, Current);
  const SQLRETURN Rc = SQLSetPos(FStatement, 1, SQL_UPDATE, SQL_LOCK_NO_CHANGE);
  ForgetBegunTransactionOnFailure(Rc);
  CheckCursorChange(Rc, FStatement, "SQLSetPos");
  return Rc;
}

SQLRETURN TODBC::DeleteThroughCursor(std::int32_t Position) {
  BeginBeforeCursorChange();
  PositionForChange(Position);
  std::vector<TCurrentValue> Current;
  TFinally Release([this] { ReleaseChangeBindings(); });
  BindRowForChange(FRowBuffer.data(), TChange::Delete, Current);
  const SQLRETURN Rc = SQLSetPos(FStatement, 1, SQL_DELETE, SQL_LOCK_NO_CHANGE);
  ForgetBegunTransactionOnFailure(Rc);
  CheckCursorChange(Rc, FStatement, "SQLSetPos");
  return Rc;
}

// --- Statements of the engine's own --------------------------------------------

// The statement for `Text`, made the first of `Own`: one prepared before
// with the same text (where prepared statements outlive transactions), else
// a new one, which takes the place of the one used longest ago.
SQLHSTMT TODBC::Prepared(TOwnStatement& Own, const std::string& Text) {
  auto& Texts = Own.Texts;
  const auto Found = std::find_if(Texts.begin(), Texts.end(), [&](const auto& P) { return P.Text == Text; });
  if (Found != Texts.end() && FKeepStatements) {
    // Its parameters stay bound; the run fills their areas anew.
    std::rotate(Texts.begin(), Found, Found + 1);
    const SQLHSTMT Statement = Texts.front().Handle.Handle();
    SQLFreeStmt(Statement, SQL_CLOSE);
    return Statement;
  }
  if (Found != Texts.end()) Texts.erase(Found);
  TStatement Handle(FConnection);
  const SQLHSTMT Statement = Handle.Handle();
  Strict(SQLPrepare(Statement, TextArg(Text), SQL_NTS), SQL_HANDLE_STMT, Statement, "SQLPrepare");
  if (Texts.size() >= TOwnStatement::Kept) Texts.pop_back();
  Texts.insert(Texts.begin(),
               TOwnStatement::TPrepared{std::move(Handle), Text, std::make_shared<row_statements::TBoundParams>()});
  return Statement;
}

// Executes the first statement of `Own`, bound last; answers the number of
// rows it changed (-1 when the driver does not say). A statement that failed
// is released.
SQLLEN TODBC::RunPrepared(TOwnStatement& Own) {
  const SQLHSTMT Statement = Own.Texts.front().Handle.Handle();
  const SQLRETURN Rc = SQLExecute(Statement);
  if (Rc == SQL_NO_DATA) return 0;
  try {
    Strict(Rc, SQL_HANDLE_STMT, Statement, "SQLExecute");
  } catch (...) {
    Own.Texts.erase(Own.Texts.begin());
    throw;
  }
  SQLLEN Count = -1;
  if (!Succeeded(SQLRowCount(Statement, &Count))) Count = -1;
  return Count;
}

// A row found by its values alone is changed only when no other row holds
// the same values: counted first, so that nothing else is touched.
void TODBC::RequireSingleMatch(const std::string& Condition, const std::vector<int>& Bound, const unsigned char* Old) {
  const SQLHSTMT Statement = Prepared(FCountStatement, "SELECT COUNT(*) FROM " + FName + " WHERE " + Condition);
  row_statements::TBoundParams& Params = *FCountStatement.Texts.front().Params;
  Params.Begin(Bound.size());
  for (std::size_t I = 0; I < Bound.size(); ++I)
    Params.BindImageValue(Statement, static_cast<SQLUSMALLINT>(I + 1), FLayout, Bound[I], Old);
  RunPrepared(FCountStatement);
  SQLRETURN Rc = SQLFetch(Statement);
  if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, Statement, Rc, "SQLFetch");
  SQLBIGINT Count = 0;
  SQLLEN Indicator = 0;
  Rc = SQLGetData(Statement, 1, SQL_C_SBIGINT, &Count, 0, &Indicator);
  if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, Statement, Rc, "SQLGetData");
  SQLCloseCursor(Statement);
  if (Count == 0) RaiseNoRowsAffected();
  if (Count > 1)
    RaiseEngineError("21000", "The row of '" + FName + "' cannot be changed: " + std::to_string(Count) +
                                  " rows hold the same values, and the table has no primary key or row "
                                  "identifier that tells them apart; nothing was changed");
}

// Makes the positioned `Text` (an update or delete of cursor `CursorName`)
// find the row at `Place`: a driver that carries out such statements
// (`DriverPositions`) gets the text as it is, with the cursor on the row;
// otherwise the positioned clause becomes the row's condition on its key
// and old values `Old`, whose parameters are answered (none in the first
// case). A row found by its values alone is checked to be the only one.
row_statements::TRowCondition TODBC::AimAtRow(TRowPlace Place, bool DriverPositions, const unsigned char* Old,
                                              const std::string& CursorName, std::string& Text) {
  if (DriverPositions && !Place.Appended) {
    PositionForChange(Place.Index);
    Strict(SQLSetPos(FStatement, 1, SQL_POSITION, SQL_LOCK_NO_CHANGE), SQL_HANDLE_STMT, FStatement, "SQLSetPos");
    return {};
  }
  row_statements::TRowCondition Condition =
      row_statements::RowCondition(Identity(), FLayout, FStatementNames, FComparable, Old, FName);
  if (Identity().Kind == TRowIdentity::AllValues) RequireSingleMatch(Condition.Text, Condition.Bound, Old);
  Text = row_statements::WithCondition(Text, CursorName, Condition.Text);
  return Condition;
}

// The data source's name of column `Column`'s type; empty when the driver
// does not tell.
std::string TODBC::ColumnTypeName(int Column) const {
  char Name[128] = {};
  SQLSMALLINT Length = 0;
  if (!Succeeded(SQLColAttribute(FStatement, static_cast<SQLUSMALLINT>(Column + 1), SQL_DESC_TYPE_NAME, Name,
                                 sizeof Name, &Length, nullptr)))
    return {};
  Name[sizeof Name - 1] = 0;
  return Name;
}

// Whether the server makes column `Column`'s value when an insert leaves it
// out (a serial, identity or auto-increment key), as the driver describes it.
bool TODBC::ServerMakesValue(int Column) {
  if (FServerValues.empty()) {
    FServerValues.assign(static_cast<std::size_t>(FLayout.Count()), false);
    for (int I = 0; I < FLayout.Count(); ++I) {
      SQLLEN Auto = SQL_FALSE;
      if (Succeeded(SQLColAttribute(FStatement, static_cast<SQLUSMALLINT>(I + 1), SQL_DESC_AUTO_UNIQUE_VALUE, nullptr,
                                    0, nullptr, &Auto)))
        FServerValues[static_cast<std::size_t>(I)] = Auto == SQL_TRUE;
    }
  }
  return FServerValues[static_cast<std::size_t>(Column)];
}

SQLRETURN TODBC::InsertByStatement(const unsigned char* Record) {
  std::vector<int> Columns;
  std::vector<std::string> Names;
  FLeftToServer.clear();
  for (int I = 0; I < FLayout.Count(); ++I) {
    if (!Writes(I)) continue;
    // A key the server makes, or a column with a default that refuses
    // nulls, is left out while the record holds no value for it: sent as
    // NULL, PostgreSQL's serial and identity keys refuse it, and the others
    // would not get their default.
    if (LeftToServer(I, Record)) {
      if (!ServerMakesValue(I)) FLeftToServer.push_back(I);
      continue;
    }
    Columns.push_back(I);
    Names.push_back(FStatementNames[static_cast<std::size_t>(I)]);
  }
  for (const auto& Entry : FPending.Entries())
    Names.push_back(FStatementNames[static_cast<std::size_t>(Entry->Column() - 1)]);
  const SQLHSTMT Statement = Prepared(FInsertStatement, row_statements::InsertText(FName, Names));
  row_statements::TBoundParams& Params = *FInsertStatement.Texts.front().Params;
  Params.Begin(Names.size());
  SQLUSMALLINT Number = 1;
  for (const int Column : Columns) {
    Params.BindImageValue(Statement, Number, FLayout, Column, Record);
    ++Number;
  }
  for (const auto& Entry : FPending.Entries()) {
    BindLongValue(Statement, Number, FLayout.Column(Entry->Column() - 1), *Entry, Params.BindElsewhere(Number));
    ++Number;
  }
  RunPrepared(FInsertStatement);
  return SQL_SUCCESS;
}

SQLRETURN TODBC::UpdateByStatement(TRowPlace Place, const unsigned char* Old, const unsigned char* Record) {
  std::vector<int> Columns;
  std::vector<std::string> Names;
  FLeftToServer.clear();
  for (int I = 0; I < FLayout.Count(); ++I) {
    // A value fetched cut and not written since is left as the data source
    // holds it.
    if (!Writes(I) || row_statements::ImageIndicator(FLayout, I, Record) == SQL_COLUMN_IGNORE)
      continue;
    // A column the server sets on every update keeps doing so unless the
    // record changed it.
    if (FAutoUpdated[static_cast<std::size_t>(I)] && SameValue(I, Old, Record)) {
      FLeftToServer.push_back(I);
      continue;
    }
    Columns.push_back(I);
    Names.push_back(FStatementNames[static_cast<std::size_t>(I)]);
  }
  for (const auto& Entry : FPending.Entries())
    Names.push_back(FStatementNames[static_cast<std::size_t>(Entry->Column() - 1)]);
  if (Names.empty()) return SQL_SUCCESS;  // nothing the statement could write

  const std::string CursorName = PositionedName();
  std::string Text = row_statements::UpdateText(FName, Names, CursorName);
  const row_statements::TRowCondition Condition = AimAtRow(Place, FPositionedUpdate, Old, CursorName, Text);
  const SQLHSTMT Statement = Prepared(FUpdateStatement, Text);
  row_statements::TBoundParams& Params = *FUpdateStatement.Texts.front().Params;
  Params.Begin(Names.size() + Condition.Bound.size());
  SQLUSMALLINT Number = 1;
  for (const int Column : Columns) {
    Params.BindImageValue(Statement, Number, FLayout, Column, Record);
    ++Number;
  }
  for (const auto& Entry : FPending.Entries()) {
    BindLongValue(Statement, Number, FLayout.Column(Entry->Column() - 1), *Entry, Params.BindElsewhere(Number));
    ++Number;
  }
  for (const int Column : Condition.Bound) {
    Params.BindImageValue(Statement, Number, FLayout, Column, Old);
    ++Number;
  }
  if (RunPrepared(FUpdateStatement) == 0) RaiseNoRowsAffected();
  return SQL_SUCCESS;
}

SQLRETURN TODBC::DeleteByStatement(TRowPlace Place, const unsigned char* Old) {
  const std::string CursorName = PositionedName();
  std::string Text = row_statements::DeleteText(FName, CursorName);
  const row_statements::TRowCondition Condition = AimAtRow(Place, FPositionedDelete, Old, CursorName, Text);
  const SQLHSTMT Statement = Prepared(FDeleteStatement, Text);
  row_statements::TBoundParams& Params = *FDeleteStatement.Texts.front().Params;
  Params.Begin(Condition.Bound.size());
  for (std::size_t I = 0; I < Condition.Bound.size(); ++I)
    Params.BindImageValue(Statement, static_cast<SQLUSMALLINT>(I + 1), FLayout, Condition.Bound[I], Old);
  if (RunPrepared(FDeleteStatement) == 0) RaiseNoRowsAffected();
  return SQL_SUCCESS;
}

// --- The three operations -------------------------------------------------------

// The first row of an empty result of a cursor whose driver shows rows
// added through it: the statement is executed again and shows the row.
void TODBC::ReexecuteAfterFirstRow() {
  SQLCloseCursor(FStatement);
  const SQLRETURN Rc = SQLExecute(FStatement);
  if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, FStatement, Rc, "SQLExecute");
  Restart();
}

// Counts and shows the row just inserted at the end of the result: the
// cursor keeps it when its driver does not show it (`Kept`).
void TODBC::KeepInsertedRow(const unsigned char* Record, bool Kept) {
  const std::int32_t Position = FCache.RecordCount();
  if (Kept) {
    if (FChanges.AppendedCount() == 0) FChanges.SetDriverRows(Position);
    FChanges.Append(PostedRow(Record, true));
  }
  FCache.RowAdded();
  // The new row becomes the current one. The row is written: a fetch of its
  // block that fails must not report the insert as failed (it would be made
  // again); the block is fetched again before its rows are served.
  const std::int32_t Block = Position / FCache.RowSetSize();
  const auto InBlock = static_cast<std::int16_t>(Position % FCache.RowSetSize());
  if (Block == FCache.Block() && !FCache.Stale()) {
    std::memcpy(FCache.Row(InBlock), Record, static_cast<std::size_t>(FCache.RecordSize()));
    FCache.SetRow(InBlock);
    return;
  }
  try {
    FetchBlockAt(Block, InBlock);
  } catch (const Exception&) {
    FCache.FetchFailed(TBlockCache::TPlace{Block, InBlock});
  }
}

SQLRETURN TODBC::InsertRow(unsigned char* Record) {
  if (!CanModify())
    RaiseEngineError("HY000", "Rows cannot be inserted into '" + FName + "' through a cursor that does not scroll");
  if (!FCache.Ready()) RaiseEngineError("HY010", "Rows are inserted into '" + FName + "' before its rows are fetched");
  LearnChangeShape();
  FreshenBlock();
  // The new row goes after the last one: the rows are counted first.
  if (FCache.RecordCount() < 0) CountRows(TAfterCount::BackAtPosition);
  FLeftToServer.clear();
  // The SQLite driver writes every column, nulls in place of defaults and
  // computed columns too: such rows go by statement.
  const bool ThroughCursor = FCursorMode == cmSetPos && !FCursorChangesLoseTransaction &&
                             !(FWritesIgnoredColumns && (FHasGenerated || LeavesDefaults(Record)));
  bool Kept = !(ThroughCursor && FShowsOwnAdditions);
  SQLRETURN Rc;
  if (ThroughCursor && FCache.RecordCount() == 0) {
    // An empty result has no row set to add to.
    Rc = InsertByStatement(Record);
    FillMadeKey(Record);
    ReadBackServerValues(Record, ColumnsRoundedByServer(Record, FLeftToServer));
    if (!Kept) {
      try {
        ReexecuteAfterFirstRow();
        FPending.Clear();
        FCache.SetRow(0);
        return Rc;
      } catch (const Exception&) {
        // The row is written, but the statement did not run again: the
        // cursor shows the row itself, in a result without driver rows.
        FChanges.Clear();
        FCache.ReachEnd(0);
        FCache.EnterBlock(0, 0);
        FCache.Fresh();
        Kept = true;
      }
    }
  } else {
    Rc = ThroughCursor ? InsertThroughCursor(Record) : InsertByStatement(Record);
    FillMadeKey(Record);
    ReadBackServerValues(Record, ColumnsRoundedByServer(Record, FLeftToServer));
  }
  KeepInsertedRow(Record, Kept);
  FPending.Clear();
  return Rc;
}

SQLRETURN TODBC::UpdateRow(unsigned char* Record) {
  const std::int16_t Row = RowToChange();
  LearnChangeShape();
  const TRowPlace Place = PlaceOf(FCache.Position());
  const auto Size = static_cast<std::size_t>(FCache.RecordSize());
  const std::vector<unsigned char> Old(FCache.Row(Row), FCache.Row(Row) + Size);
  const bool ThroughCursor = ChangesThroughCursor(Place);
  const SQLRETURN Rc =
      ThroughCursor ? UpdateThroughCursor(Place.Index, Record) : UpdateByStatement(Place, Old.data(), Record);
  ReadBackServerValues(Record, ColumnsRoundedByServer(Record, ThroughCursor ? std::vector<int>{} : FLeftToServer));
  KeepUpdatedRow(Place, Row, Record, ThroughCursor && FShowsOwnUpdates);
  return Rc;
}

// The row at `Place` (block row `Row`) holds `Record` now: the cursor serves
// the new values from now on, keeping them itself unless the driver shows
// them (`ShownByDriver`).
void TODBC::KeepUpdatedRow(TRowPlace Place, std::int16_t Row, const unsigned char* Record, bool ShownByDriver) {
  if (Place.Appended) {
    TRowChanges::TRow& Kept = FChanges.Appended(Place.Index);
    TRowChanges::TRow Posted = PostedRow(Record, false);
    for (std::size_t K = 0; K < Posted.Long.size(); ++K)
      if (Posted.Long[K].State == TRowChanges::TLongValue::FromDriver) Posted.Long[K] = Kept.Long[K];
    Kept = std::move(Posted);
  } else if (!ShownByDriver) {
    FChanges.SetUpdated(Place.Index, PostedRow(Record, false));
  }
  std::memcpy(FCache.Row(Row), Record, static_cast<std::size_t>(FCache.RecordSize()));
  FPending.Clear();
}

SQLRETURN TODBC::DeleteRow(bool /*UniDirectional*/) {
  const std::int16_t Row = RowToChange();
  LearnChangeShape();
  const TRowPlace Place = PlaceOf(FCache.Position());
  const auto Size = static_cast<std::size_t>(FCache.RecordSize());
  const std::vector<unsigned char> Old(FCache.Row(Row), FCache.Row(Row) + Size);
  const bool ThroughCursor = ChangesThroughCursor(Place);
  const SQLRETURN Rc = ThroughCursor ? DeleteThroughCursor(Place.Index) : DeleteByStatement(Place, Old.data());
  ForgetDeletedRow(Place, Row, ThroughCursor && FShowsOwnDeletions);
  return Rc;
}

// The row at `Place` (block row `Row`, the current one) is deleted: it leaves
// the result (a hole where the driver goes on delivering it, unless
// `ShownByDriver`), and the cached block closes up.
void TODBC::ForgetDeletedRow(TRowPlace Place, std::int16_t Row, bool ShownByDriver) {
  const std::int32_t Position = FCache.Position();
  const auto Size = static_cast<std::size_t>(FCache.RecordSize());
  if (Place.Appended) {
    FChanges.RemoveAppended(Place.Index);
  } else if (!ShownByDriver) {
    // The driver goes on delivering the row: it becomes a hole.
    FChanges.ForgetUpdated(Place.Index);
    FCache.RecordDeletedRow(Position + 1);
    if (FChanges.AppendedCount() > 0) FChanges.SetDriverRows(FChanges.DriverRows() - 1);
  }
  FCache.RowRemoved();
  // The row is deleted: a failed fetch of its block must not report the
  // delete as failed (another row would be deleted next); the block is
  // fetched again before its rows are served.
  //
  // The rows after it in the cached block move up one place, and only the
  // row that comes into the block's last place is fetched: fetching the
  // whole block again would cost a block of rows per deleted row (fetched
  // row by row once holes are left). The block is fetched again whole where
  // rows inserted through the cursor may fall into it, and where the result
  // ends inside it.
  const std::int16_t RowSetSize = FCache.RowSetSize();
  const std::int32_t Base = FCache.Block() * RowSetSize;
  const std::int32_t End = FCache.EndPos();
  const bool CloseUp = RowSetSize > 1 && FChanges.AppendedCount() == 0 && !FCache.Stale() &&
                       (End == TBlockCache::EndUnknown || End >= Base + RowSetSize);
  try {
    if (!CloseUp) {
      RefetchBlock();
      return;
    }
    for (std::int16_t J = Row; J < RowSetSize - 1; ++J) std::memcpy(FCache.Row(J), FCache.Row(J + 1), Size);
    std::int32_t Next = Base + RowSetSize;
    if (FCache.HasHoles()) Next = FCache.MapRow(Next);
    if (!FBound || FArrayActive) BindColumns(FRowBuffer.data(), TBindColumns::All);
    const SQLRETURN Fetched = FetchRow(Next, false);
    if (Fetched == SQL_NO_DATA) {
      RefetchBlock();
      return;
    }
    if (!Succeeded(Fetched)) RaiseStatement(FStatement, Fetched);
    unsigned char* Last = FCache.Row(RowSetSize - 1);
    std::memcpy(Last, FRowBuffer.data(), Size);
    StoreIndicators(Last, FIndicators.data());
    if (FChanges.HasUpdated()) ServePostedImage(RowSetSize - 1, Next);
  } catch (const Exception&) {
    FCache.FetchFailed(FCache.Place());
    FOdbcRow = -1;
  }
}

// --- Rows changed by other statements -------------------------------------------

void TODBC::ShowUpdatedRow(const unsigned char* Record) {
  const std::int16_t Row = RowToChange();
  KeepUpdatedRow(PlaceOf(FCache.Position()), Row, Record, false);
}

void TODBC::ShowInsertedRow(const unsigned char* Record) {
  if (!FCache.Ready()) RaiseEngineError("HY010", "Rows are inserted into '" + FName + "' before its rows are fetched");
  FreshenBlock();
  if (FCache.RecordCount() < 0) CountRows(TAfterCount::BackAtPosition);
  KeepInsertedRow(Record, true);
  FPending.Clear();
}

void TODBC::ShowDeletedRow() {
  const std::int16_t Row = RowToChange();
  ForgetDeletedRow(PlaceOf(FCache.Position()), Row, false);
}

}  // namespace zephrin
