// Block fetching into a row array: a result without long columns fetches
// each block of RowSetSize rows with one call, bound row by row into the
// block cache itself, whose rows then hold the row image followed by the
// columns' length/indicator variables (the cache's stride is the array's;
// the stride is a multiple of 8 and the cache's storage comes from operator
// new, so the 8-byte indicators stay aligned). Each fetched row's
// indicators are then stored exactly as a single-row fetch stores them, so
// the block holds the same rows either way. A block that follows the rows
// fetched last comes with a next fetch; a scrollable cursor fetches any
// other block with one absolute fetch of its first row.
//
// The statement keeps the row array attributes while blocks are fetched
// this way; anything that fetches or binds single rows on it first sets
// them back (one row, bound by column) and binds the row buffer again. A
// driver that refuses an attribute, or answers with information (it may
// have chosen another value), is fetched row by row. Results with long
// columns keep single rows: their values are read with SQLGetData on the
// row the cursor stands on.
#include <algorithm>
#include <cstring>

#include "CursorErrors.h"
#include "zephrin/engine/Cursor.h"

namespace zephrin {

using cursor_detail::RaiseDiagnostics;

namespace {

SQLRETURN SetPointerAttr(SQLHSTMT Statement, SQLINTEGER Attribute, SQLPOINTER Value) {
  return SQLSetStmtAttr(Statement, Attribute, Value, 0);
}

SQLRETURN SetNumberAttr(SQLHSTMT Statement, SQLINTEGER Attribute, SQLULEN Value) {
  return SQLSetStmtAttr(Statement, Attribute, reinterpret_cast<SQLPOINTER>(Value), SQL_IS_UINTEGER);
}

}  // namespace

// Decides, once per row set, whether blocks are fetched into the row array,
// and lays the array out for the row size in use.
void TODBC::PrepareRowArray(std::int16_t RowSetSize, std::size_t Row) {
  const bool Wanted = FLayout.LongColumns().empty() && RowSetSize > 1 && FLayout.Count() > 0 && !FArrayRefused;
  const std::size_t IndicatorOffset = (Row + sizeof(SQLLEN) - 1) / sizeof(SQLLEN) * sizeof(SQLLEN);
  const std::size_t Stride = IndicatorOffset + sizeof(SQLLEN) * static_cast<std::size_t>(FLayout.Count());
  const std::size_t Rows = static_cast<std::size_t>(RowSetSize);
  if (FArrayActive && (!Wanted || Stride != FArrayStride || FRowStatus.size() != Rows)) LeaveArrayMode();
  FArrayFetch = Wanted;
  if (FArrayActive) return;  // the array in use already fits
  if (!Wanted) {
    FRowStatus.clear();
    FArrayStride = FArrayIndicators = 0;
    return;
  }
  FArrayIndicators = IndicatorOffset;
  FArrayStride = Stride;
  FRowStatus.assign(Rows, 0);
}

// Sets the row array attributes; on any answer but plain success sets them
// back and keeps to single rows.
bool TODBC::EnterArrayMode() {
  const bool Taken =
      SetNumberAttr(FStatement, SQL_ATTR_ROW_BIND_TYPE, FArrayStride) == SQL_SUCCESS &&
      SetNumberAttr(FStatement, SQL_ATTR_ROW_ARRAY_SIZE, static_cast<SQLULEN>(FCache.RowSetSize())) == SQL_SUCCESS &&
      SetPointerAttr(FStatement, SQL_ATTR_ROWS_FETCHED_PTR, &FRowsFetched) == SQL_SUCCESS &&
      SetPointerAttr(FStatement, SQL_ATTR_ROW_STATUS_PTR, FRowStatus.data()) == SQL_SUCCESS;
  if (!Taken) {
    ResetArrayAttributes();
    FArrayRefused = true;
    FArrayFetch = false;
    return false;
  }
  FArrayActive = true;
  FBound = false;  // the columns are bound to the array's first row next
  // Drivers differ in where a next fetch starts once the row set size has
  // changed: a scrollable cursor starts the array with an absolute fetch.
  if (!ForwardOnly()) FOdbcRow = -1;
  return true;
}

// The statement leaves the row array only once its attributes are set back:
// after a failure it is left again next time, instead of fetching (or
// changing) a whole row array where one row is meant.
void TODBC::LeaveArrayMode() {
  if (!FArrayActive) return;
  FBound = false;
  if (!ForwardOnly()) FOdbcRow = -1;
  ResetArrayAttributes();
  FArrayActive = false;
}

// One row per fetch, bound by column, no fetched-row count or status array.
void TODBC::ResetArrayAttributes() {
  const SQLRETURN Rc = SetNumberAttr(FStatement, SQL_ATTR_ROW_ARRAY_SIZE, 1);
  if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, FStatement, Rc, "SQLSetStmtAttr");
  SetNumberAttr(FStatement, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN);
  SetPointerAttr(FStatement, SQL_ATTR_ROWS_FETCHED_PTR, nullptr);
  SetPointerAttr(FStatement, SQL_ATTR_ROW_STATUS_PTR, nullptr);
}

// Fetches the block whose first row is at 1-based result position `First`:
// with a next fetch when it follows the row fetched last (`Following`),
// else with an absolute fetch. A block shorter than the row set is the last
// one: the end of the result is known without another call.
SQLRETURN TODBC::FetchArrayBlock(std::int32_t First, bool Following) {
  unsigned char* Rows = FCache.Storage();
  const std::int16_t RowSetSize = FCache.RowSetSize();
  if (!FBound) BindTo(Rows, reinterpret_cast<SQLLEN*>(Rows + FArrayIndicators), TBindColumns::All);
  FRowsFetched = 0;
  const SQLRETURN Rc = !Following      ? SQLFetchScroll(FStatement, SQL_FETCH_ABSOLUTE, First)
                       : ForwardOnly() ? SQLFetch(FStatement)
                                       : SQLFetchScroll(FStatement, SQL_FETCH_NEXT, 0);
  const std::int32_t Fetched =
      Succeeded(Rc) ? static_cast<std::int32_t>(std::min<SQLULEN>(FRowsFetched, static_cast<SQLULEN>(RowSetSize))) : 0;
  if (Rc == SQL_NO_DATA || (Succeeded(Rc) && Fetched == 0)) {
    FOdbcRow = -1;
    return NoMoreRows();
  }
  // The cached rows now stand at the array's stride.
  FCache.UseStride(FArrayStride);
  if (!Succeeded(Rc)) {
    FOdbcRow = -1;
    RaiseStatement(FStatement, Rc);
  }

  const std::size_t Row = static_cast<std::size_t>(FCache.RecordSize());
  for (std::int32_t J = 0; J < Fetched; ++J) {
    unsigned char* Target = FCache.Row(J);
    if (FRowStatus[static_cast<std::size_t>(J)] == SQL_ROW_ERROR) {
      FOdbcRow = -1;
      RaiseStatement(FStatement, SQL_ERROR);
    }
    auto* Indicators = reinterpret_cast<SQLLEN*>(Target + FArrayIndicators);
    // The row buffer and the indicators hold the last row, as after a
    // single-row fetch: the row as fetched, the indicators as stored.
    const bool Last = J == Fetched - 1;
    if (Last) std::memcpy(FRowBuffer.data(), Target, Row);
    StoreIndicators(Target, Indicators);
    if (Last)
      for (const TRowLayout::TBoundSlot& Slot : FLayout.BoundSlots())
        FIndicators[Slot.Column] = Indicators[Slot.Column];
  }

  if (FChanges.HasUpdated())
    for (std::int32_t J = 0; J < Fetched; ++J) ServePostedImage(J, First + J);

  if (Fetched < RowSetSize) {
    DriverRowsEnd(FCache.Block() * RowSetSize + Fetched, static_cast<std::int16_t>(Fetched));
    FOdbcRow = -1;
  } else {
    FOdbcRow = (Following && FOdbcRow >= 0 ? FOdbcRow : First - 1) + Fetched;
  }
  return SQL_SUCCESS;
}

}  // namespace zephrin
