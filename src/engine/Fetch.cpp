// Row-set fetching and positioning: the fetch calls that fill the cached
// block and the row requests served from it.
//
// Results without long columns fetch a block with one call into a row array
// (RowArray.cpp); the others, and rows around positioned deletions, cost
// RowSetSize single-row fetches into the bound row buffer, each followed by
// one copy into the cache. The cursor remembers which row the ODBC cursor
// stands on, so a block that starts right after it is read with next fetches;
// absolute fetches are used only where the wanted row is elsewhere (some
// drivers need time proportional to the position for an absolute fetch,
// which would make a browse quadratic).
#include <algorithm>
#include <cstring>

#include "CursorErrors.h"
#include "FetchedLength.h"
#include "zephrin/engine/Cursor.h"

namespace zephrin {

using cursor_detail::EmptySlot;
using cursor_detail::LengthSlot;
using cursor_detail::RaiseDiagnostics;
using cursor_detail::RaiseEngineError;
using cursor_detail::TooLongSlot;

// Moves the indicators of the row just fetched into the destination's
// indicator slots: null becomes 0 (and its data area zero), an empty text or
// byte value `EmptySlot`, a length its low 16 bits. A character, decimal or
// byte value longer than its area (the driver delivered it cut) keeps a slot
// longer than the area, up to `TooLongSlot`: the row browses, and reading
// that value raises an error naming the column instead of delivering it cut.
void TODBC::StoreIndicators(unsigned char* Destination, SQLLEN* Indicators) {
  for (const TRowLayout::TBoundSlot& Slot : FLayout.BoundSlots())
    StoreIndicator(Destination, Slot, Indicators[Slot.Column]);
}

void TODBC::StoreIndicator(unsigned char* Destination, const TRowLayout::TBoundSlot& Slot, SQLLEN& Indicator) {
  std::uint16_t Stored;
  if (Indicator == SQL_NULL_DATA) {
    Indicator = 0;
    std::memset(Destination + Slot.DataOffset, 0, Slot.AreaLength);
    Stored = 0;
  } else if (Slot.FixedSize) {
    Stored = Slot.FixedSize;
  } else if (Slot.Limit != SQL_NO_TOTAL) {
    if (Indicator == SQL_NO_TOTAL || Indicator < 0)
      Stored = TooLongSlot;
    else if (Indicator == 0)
      Stored = Slot.KeepsEmpty ? EmptySlot : 0;
    else
      Stored = LengthSlot(static_cast<std::size_t>(Indicator));
  } else {
    if (Slot.Clamp && (Indicator > Slot.Clamp || Indicator == SQL_NO_TOTAL)) Indicator = Slot.Clamp;
    Stored = static_cast<std::uint16_t>(Indicator);
  }
  StoreAt<std::uint16_t>(Destination, Slot.IndicatorOffset, Stored);
}

// Fetches the row at 1-based result position `Position`: with a next fetch
// when the cursor only moves forward or the row follows the one fetched
// last, otherwise with an absolute fetch.
SQLRETURN TODBC::FetchRow(std::int32_t Position, bool Forward) {
  SQLRETURN Rc;
  if (Forward || (FOdbcRow >= 0 && Position == FOdbcRow + 1)) {
    Rc = SQLFetchScroll(FStatement, SQL_FETCH_NEXT, 0);
    FOdbcRow = Succeeded(Rc) && FOdbcRow >= 0 ? FOdbcRow + 1 : -1;
    if (Forward && Succeeded(Rc) && FOdbcRow < 0) FOdbcRow = Position;
  } else {
    Rc = SQLFetchScroll(FStatement, SQL_FETCH_ABSOLUTE, Position);
    FOdbcRow = Succeeded(Rc) ? Position : -1;
  }
  return Rc;
}

SQLRETURN TODBC::FetchAbsolute(std::int32_t Position) {
  if (FArrayActive) BindColumns(FRowBuffer.data(), TBindColumns::All);
  const SQLRETURN Rc = SQLFetchScroll(FStatement, SQL_FETCH_ABSOLUTE, Position);
  FOdbcRow = Succeeded(Rc) ? Position : -1;
  return Rc;
}

void TODBC::SetRowSet(std::int16_t Size, std::int32_t RecordSize, TRowSetStart Start, TCursorDirection Direction) {
  if (Size < 1) Size = 1;
  FBroken = false;
  FDirection = FCursorMode == cmNone ? TCursorDirection::ForwardOnly : Direction;
  FPreRead = ForwardOnly() && !FLayout.LongColumns().empty();
  // Rows hold at least the described row image, whatever size was asked.
  const std::size_t Row = std::max<std::size_t>(static_cast<std::size_t>(std::max<std::int32_t>(RecordSize, 0)),
                                                static_cast<std::size_t>(FLayout.RecordSize()));
  const bool Allocate = Start == TRowSetStart::AllocateAndFetch;
  // The statement was executed (again): it shows every change made so far.
  FChanges.Clear();
  PrepareRowArray(Size, Row);
  const bool Moved = FCache.Setup(Size, Row, FArrayFetch ? FArrayStride : 0, Allocate);
  FCache.KeepLongValues(FPreRead ? FLayout.LongColumns().size() : 0);
  // The statement has just been executed: the ODBC cursor stands before its
  // first row. Scrollable cursors still start with an absolute fetch.
  FOdbcRow = ForwardOnly() ? 0 : -1;
  if (Moved && FArrayActive) FBound = false;  // the array moved with the cache
  if (Allocate || FRowBuffer.size() < Row) {
    FRowBuffer.assign(std::max<std::size_t>(Row, 1), 0);
    FBound = false;  // the columns are bound to the new row buffer first
  }
  if (Allocate) NextBlock();
}

void TODBC::Restart() {
  FCache.Restart();
  FChanges.Clear();
  FBroken = false;
  FOdbcRow = ForwardOnly() ? 0 : -1;
  NextBlock();
}

// Moves to row `Row` of block `Block` and fetches that block. The position
// moves only when the fetch succeeds: on a failure the cursor stands where
// it stood, and the cached rows, which the fetch may have half overwritten,
// are fetched again before they are served. A forward-only cursor cannot
// fetch a block again: after a failed fetch it delivers no more rows.
SQLRETURN TODBC::FetchBlockAt(std::int32_t Block, std::int16_t Row) {
  if (FBroken) RaiseBroken();
  const TBlockCache::TPlace Before = FCache.Place();
  FCache.EnterBlock(Block, Row);
  try {
    const SQLRETURN Rc = FetchBlock();
    FCache.Fresh();
    return Rc;
  } catch (...) {
    FCache.FetchFailed(Before);
    FOdbcRow = -1;
    if (ForwardOnly()) FBroken = true;
    throw;
  }
}

// Fetches the cached block again when a failed fetch left it stale.
void TODBC::FreshenBlock() {
  if (FBroken) RaiseBroken();
  if (!FCache.Stale()) return;
  const TBlockCache::TPlace Here = FCache.Place();
  FetchBlockAt(Here.Block, Here.Row);
}

void TODBC::RaiseBroken() const {
  RaiseEngineError("HY000", "The rows of '" + FName +
                                "' can no longer be read: a fetch of the forward-only cursor failed; close and "
                                "open the dataset again");
}

SQLRETURN TODBC::NextBlock() { return FetchBlockAt(FCache.Block() + 1, TBlockCache::BeforeFirstRow); }

SQLRETURN TODBC::PriorBlock() {
  return FetchBlockAt(FCache.Block() - 1, static_cast<std::int16_t>(FCache.RowSetSize() - 1));
}

// The block that was to be fetched has no rows of the driver: the result
// ends before it, or goes on with rows inserted through the cursor.
SQLRETURN TODBC::NoMoreRows() {
  if (FChanges.AppendedCount() > 0) {
    FChanges.SetDriverRows(std::min(FChanges.DriverRows(), FCache.Block() * FCache.RowSetSize()));
    return ServeAppendedRows(0);
  }
  if (FCache.Block() == 0) {
    FCache.ReachEnd(0);
    FCache.SetRow(0);
  } else {
    FCache.ReachEnd(FCache.Block() * FCache.RowSetSize());
  }
  return SQL_NO_DATA;
}

SQLRETURN TODBC::FetchBlock() {
  if (!FCache.Ready())
    RaiseEngineError("HY010", "The rows of '" + FName + "' are fetched before their row set is set up");
  const std::int16_t RowSetSize = FCache.RowSetSize();
  const std::int32_t Base = FCache.Block() * RowSetSize;
  // A block wholly after the driver's rows holds rows inserted through the
  // cursor only.
  if (FChanges.AppendedCount() > 0 && Base >= FChanges.DriverRows()) return ServeAppendedRows(0);
  std::int32_t First = Base + 1;
  if (FCache.HasHoles()) First = FCache.MapRow(First);
  // A block comes in one call where the row array serves: forward-only
  // statements read on, scrollable ones read on when the block follows the
  // rows fetched last and fetch it absolutely otherwise. Holes left by
  // positioned deletions break a block's run of rows: such blocks are
  // fetched row by row.
  if (FArrayFetch && !FCache.HasHoles() && (FArrayActive || EnterArrayMode()))
    return FetchArrayBlock(First, ForwardOnly() || (FOdbcRow >= 0 && First == FOdbcRow + 1));
  if (!FBound || FArrayActive) BindColumns(FRowBuffer.data(), TBindColumns::All);
  const std::size_t Row = static_cast<std::size_t>(FCache.RecordSize());
  FCache.UseStride(Row);
  // The row buffer is not cleared between rows: the driver fills every
  // non-null value, and the areas of null values are cleared in the cache.
  SQLRETURN Rc = FetchRow(First, ForwardOnly());
  if (Rc == SQL_NO_DATA) return NoMoreRows();
  if (!Succeeded(Rc)) RaiseStatement(FStatement, Rc);
  std::memcpy(FCache.Row(0), FRowBuffer.data(), Row);
  StoreIndicators(FCache.Row(0), FIndicators.data());
  if (FPreRead) ReadLongValuesOfRow(0);
  if (FChanges.HasUpdated()) ServePostedImage(0, First);

  // The block's further rows, as FetchNextRow fetches them, copied into the
  // cache with their indicators.
  for (std::int32_t J = 1; J < RowSetSize; ++J) {
    if (!FBound) BindColumns(FRowBuffer.data(), TBindColumns::All);
    std::int32_t Position = Base + J + 1;
    if (FCache.HasHoles()) Position = FCache.MapRow(Position);
    Rc = FetchRow(Position, ForwardOnly());
    if (Rc == SQL_NO_DATA) {
      DriverRowsEnd(Base + J, static_cast<std::int16_t>(J));
      break;
    }
    if (!Succeeded(Rc)) RaiseStatement(FStatement, Rc);
    unsigned char* Target = FCache.Row(J);
    std::memcpy(Target, FRowBuffer.data(), Row);
    StoreIndicators(Target, FIndicators.data());
    if (FPreRead) ReadLongValuesOfRow(J);
    if (FChanges.HasUpdated()) ServePostedImage(J, Position);
  }
  return SQL_SUCCESS;
}

// The driver's result ends after `Rows` rows, inside the cached block at
// row `FirstFree`: the rows inserted through the cursor follow.
void TODBC::DriverRowsEnd(std::int32_t Rows, std::int16_t FirstFree) {
  if (FChanges.AppendedCount() == 0) {
    FCache.ReachEnd(Rows);
    return;
  }
  FChanges.SetDriverRows(Rows);
  ServeAppendedRows(FirstFree);
}

// Fills the cached block from row `FirstRow` on with the rows inserted
// through the cursor that fall into it; the end of the result is known.
// Answers SQL_NO_DATA when the block holds no row at all.
SQLRETURN TODBC::ServeAppendedRows(std::int16_t FirstRow) {
  const std::int16_t RowSetSize = FCache.RowSetSize();
  const std::int32_t Base = FCache.Block() * RowSetSize;
  const std::int32_t DriverRows = FChanges.DriverRows();
  const std::int32_t Appended = FChanges.AppendedCount();
  const auto Row = static_cast<std::size_t>(FCache.RecordSize());
  std::int16_t J = FirstRow;
  for (; J < RowSetSize; ++J) {
    const std::int32_t Index = Base + J - DriverRows;
    if (Index < 0 || Index >= Appended) break;
    std::memcpy(FCache.Row(J), FChanges.Appended(Index).Image.data(), Row);
  }
  FCache.ReachEnd(DriverRows + Appended);
  if (J > 0) return SQL_SUCCESS;
  if (FCache.Block() == 0) FCache.SetRow(0);
  return SQL_NO_DATA;
}

// Serves the image posted for the driver's row at `Position` in place of
// the one just fetched into block row `CacheRow`: the driver's static
// cursor goes on delivering the row as it was.
void TODBC::ServePostedImage(int CacheRow, std::int32_t Position) {
  if (const TRowChanges::TRow* Posted = FChanges.Updated(Position))
    std::memcpy(FCache.Row(CacheRow), Posted->Image.data(), static_cast<std::size_t>(FCache.RecordSize()));
}

SQLRETURN TODBC::FetchNextRow(unsigned char* Destination, std::int32_t N) {
  if (FArrayActive) BindColumns(FRowBuffer.data(), TBindColumns::All);
  std::int32_t Position = N + FCache.Block() * FCache.RowSetSize();
  if (FCache.HasHoles()) Position = FCache.MapRow(Position);
  const SQLRETURN Rc = FetchRow(Position, ForwardOnly());
  if (Rc == SQL_NO_DATA) return rsEnd;
  if (Succeeded(Rc)) StoreIndicators(Destination, FIndicators.data());
  return Rc;
}

int TODBC::GetNextRow(unsigned char* Destination) {
  if (!FCache.Ready()) return rsEnd;
  FreshenBlock();
  if (FCache.AtLastRow()) return rsEnd;
  const std::size_t Row = static_cast<std::size_t>(FCache.RecordSize());
  if (FCache.CurRow() < FCache.RowSetSize() - 1) {
    FCache.SetRow(static_cast<std::int16_t>(FCache.CurRow() + 1));
    std::memcpy(Destination, FCache.Row(FCache.CurRow()), Row);
    return rsRow;
  }
  if (NextBlock() == SQL_NO_DATA) return rsEnd;
  std::memcpy(Destination, FCache.Row(0), Row);
  FCache.SetRow(0);
  return rsRow;
}

int TODBC::GetPriorRow(unsigned char* Destination) {
  if (!FCache.Ready()) return rsBeginning;
  FreshenBlock();
  if (FCache.CurRow() >= 1) {
    FCache.SetRow(static_cast<std::int16_t>(FCache.CurRow() - 1));
  } else if (FCache.Block() <= 0) {
    return rsBeginning;
  } else {
    PriorBlock();
  }
  std::memcpy(Destination, FCache.Row(FCache.CurRow()), static_cast<std::size_t>(FCache.RecordSize()));
  return rsRow;
}

int TODBC::GetCurrentRow(unsigned char* Destination) {
  if (FCache.Ready()) FreshenBlock();
  std::int16_t Row = FCache.CurRow();
  if (Row + FCache.Block() * FCache.RowSetSize() == FCache.EndPos()) --Row;
  // Before the block's first row there is no current row to copy.
  if (Row < 0 || FCache.Block() < 0 || !FCache.Ready()) return rsBeginning;
  FCache.SetRow(Row);
  std::memcpy(Destination, FCache.Row(Row), static_cast<std::size_t>(FCache.RecordSize()));
  return rsRow;
}

int TODBC::GetBookmark(void* Destination) const {
  StoreAt<std::int32_t>(Destination, 0, FCache.Position());
  return 0;
}

int TODBC::GotoBookmark(const void* Source) {
  const std::int32_t Position = LoadAt<std::int32_t>(Source, 0);
  if (Position < 0 || (FCache.EndPos() >= 0 && Position >= FCache.EndPos())) return rsEnd;
  const std::int32_t Block = Position / FCache.RowSetSize();
  const auto Row = static_cast<std::int16_t>(Position % FCache.RowSetSize());
  if (Block != FCache.Block() || FCache.Stale()) {
    const TBlockCache::TPlace Before = FCache.Place();
    FetchBlockAt(Block, Row);
    // A row beyond the end of the result is not there: stay where it stood.
    if (FCache.EndPos() >= 0 && Position >= FCache.EndPos()) {
      GotoPlace(Before);
      return rsEnd;
    }
  } else {
    FCache.SetRow(Row);
  }
  return rsRow;
}

// Goes back to a place the cursor stood at, fetching its block when another
// one is cached now.
void TODBC::GotoPlace(TBlockCache::TPlace Place) {
  if (Place.Block < 0 || FCache.Block() == Place.Block) {
    FCache.EnterBlock(Place.Block, Place.Row);
    return;
  }
  FetchBlockAt(Place.Block, Place.Row);
}

void TODBC::MoveFirst() {
  if (FCache.Block() != 0 || FCache.Stale())
    FetchBlockAt(0, TBlockCache::BeforeFirstRow);
  else
    FCache.SetRow(TBlockCache::BeforeFirstRow);
}

void TODBC::MoveLast() {
  if (FCache.RecordCount() < 0) CountRows(TAfterCount::AtEnd);
  const std::int32_t Count = FCache.RecordCount();
  const std::int32_t Block = Count / FCache.RowSetSize();
  const auto Row = static_cast<std::int16_t>(Count % FCache.RowSetSize());
  if (Block != FCache.Block() || FCache.Stale())
    FetchBlockAt(Block, Row);
  else
    FCache.SetRow(Row);
}

// Counts the rows by visiting each once with the columns unbound, up to the
// fetch that answers no data. A fetch that fails raises the driver's error
// and leaves the count unknown. A forward-only cursor cannot come back to
// its rows: it counts nothing and answers -1 until it has read to its end.
std::int32_t TODBC::CountRows(TAfterCount After) {
  if (FCache.RecordCount() >= 0) return FCache.RecordCount();
  if (ForwardOnly()) return FCache.EndPos() >= 0 ? FCache.EndPos() : -1;
  // The fetches of the count write nothing into the cached block (the
  // columns are unbound): the cursor stays on its row, whatever `After`.
  (void)After;
  std::int32_t Count = 0;
  if (FCursorMode == cmSetPos || FCursorMode == cmPositionedSql) {
    LeaveArrayMode();
    if (Succeeded(SQLFreeStmt(FStatement, SQL_UNBIND))) FBound = false;
  }
  // The count's fetches move the ODBC cursor, also when one of them fails.
  FOdbcRow = -1;
  if (FCursorMode == cmSetPos) {
    SQLRETURN Rc = SQLFetchScroll(FStatement, SQL_FETCH_FIRST, 0);
    while (Succeeded(Rc)) {
      ++Count;
      Rc = SQLFetch(FStatement);
    }
    if (Rc != SQL_NO_DATA) RaiseDiagnostics(SQL_HANDLE_STMT, FStatement, Rc, "SQLFetch");
    // Rows deleted through the cursor that its driver still delivers.
    Count -= FCache.HoleCount();
  } else if (FCursorMode == cmPositionedSql) {
    for (std::int32_t K = 1;; ++K) {
      const SQLRETURN Rc = FetchRow(FCache.MapRow(K), false);
      if (Rc == SQL_NO_DATA) break;
      if (!Succeeded(Rc)) {
        FOdbcRow = -1;
        RaiseStatement(FStatement, Rc);
      }
      Count = K;
    }
  }
  FOdbcRow = -1;
  // The rows inserted through the cursor follow the driver's.
  if (FChanges.AppendedCount() > 0) {
    FChanges.SetDriverRows(Count);
    Count += FChanges.AppendedCount();
  }
  FCache.SetCounted(Count);
  return Count;
}

}  // namespace zephrin
