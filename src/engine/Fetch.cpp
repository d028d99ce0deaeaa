// Row-set fetching and positioning: the cached block, the fetch calls that
// fill it, the deleted-row map and the row requests served from the block.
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
using cursor_detail::KeepsEmptyValues;
using cursor_detail::LengthSlot;
using cursor_detail::LongestValue;
using cursor_detail::RaiseDiagnostics;
using cursor_detail::RaiseEngineError;
using cursor_detail::TooLongSlot;

// Decides, once per open, which bound columns have their indicator stored
// after a fetch and when a fetched length means the value was cut.
void TODBC::PrepareFetchPlan() {
  FSlots.clear();
  for (std::size_t I = 0; I < FColumns.size(); ++I) {
    const TColumnDesc& D = FColumns[I];
    const TFieldClass Class = D.FieldClass();
    if (Class == fcBLOB || Class == fcUNKNOWN) continue;
    TBoundSlot Slot{static_cast<std::uint32_t>(I),
                    D.IndicatorOffset(),
                    SQL_NO_TOTAL,
                    0,
                    D.DataOffset(),
                    static_cast<std::uint16_t>(D.AreaLength()),
                    0,
                    KeepsEmptyValues(D)};
    const SQLLEN Bind = static_cast<SQLLEN>(D.BindLength());
    if (const std::size_t Longest = LongestValue(D); Longest > 0) {
      // Texts (with their terminator) and bytes that the area holds whole.
      Slot.Limit = static_cast<SQLLEN>(Longest) + 1;
    } else if (D.Converted()) {
      // Dates and times: a longer text (fractions of a second) is cut by
      // the driver; the slot then holds the length of what the area holds.
      Slot.Clamp = Bind - 1;
    } else if (D.BufferType() != SQL_C_CHAR) {
      // Fixed-size values: the slot holds the size of the type. MariaDB's
      // connector answers 0 as the length of a BIT value, which would read
      // as null.
      Slot.FixedSize = D.DataLength();
    }
    FSlots.push_back(Slot);
  }
}

// Moves the indicators of the row just fetched into the destination's
// indicator slots: null becomes 0 (and its data area zero), an empty text or
// byte value `EmptySlot`, a length its low 16 bits. A character, decimal or
// byte value longer than its area (the driver delivered it cut) keeps a slot
// longer than the area, up to `TooLongSlot`: the row browses, and reading
// that value raises an error naming the column instead of delivering it cut.
void TODBC::StoreIndicators(unsigned char* Destination, SQLLEN* Indicators) {
  for (const TBoundSlot& Slot : FSlots) {
    SQLLEN& Indicator = Indicators[Slot.Column];
    std::uint16_t Stored;
    if (Indicator == SQL_NULL_DATA) {
      Indicator = 0;
      std::memset(Destination + Slot.DataOffset, 0, Slot.AreaLength);
      Stored = 0;
    } else if (Slot.FixedSize) {
      // A slot has a fixed size, a limit or a clamp, never two of them.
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
  if (FArrayActive) BindColumns(FRowBuffer.data(), false);
  const SQLRETURN Rc = SQLFetchScroll(FStatement, SQL_FETCH_ABSOLUTE, Position);
  FOdbcRow = Succeeded(Rc) ? Position : -1;
  return Rc;
}

void TODBC::SetRowSet(std::int16_t Size, std::int32_t RecordSize, bool Allocate, bool UniDirectional) {
  if (Size < 1) Size = 1;
  FCurRow = -2;
  FEndPos = -2;
  FRecordCount = -2;
  FBlock = -1;
  FRowSetSize = Size;
  FForwardOnly = UniDirectional || FCursorMode == cmNone;
  FPreRead = FForwardOnly && !FLongColumns.empty();
  FLongValues.assign(FPreRead ? static_cast<std::size_t>(Size) * FLongColumns.size() : 0, std::string());
  FLongNulls.assign(FLongValues.size(), 1);
  PrepareFetchPlan();
  // Rows hold at least the described row image, whatever size was asked.
  const std::size_t Row =
      std::max<std::size_t>(static_cast<std::size_t>(std::max<std::int32_t>(RecordSize, 0)), FProps.RecordSize());
  FRecordSize = static_cast<std::int32_t>(Row);
  FCacheBytes = static_cast<std::int32_t>(Size) * FRecordSize;
  FCacheStride = Row;
  PrepareRowArray();
  // The cache also serves as the row array: room for its wider rows.
  const std::size_t CacheSize =
      std::max<std::size_t>(static_cast<std::size_t>(Size) * std::max(Row, FArrayFetch ? FArrayStride : 0), 1);
  // The statement has just been executed: the ODBC cursor stands before its
  // first row. Scrollable cursors still start with an absolute fetch.
  FOdbcRow = FForwardOnly ? 0 : -1;
  if (Allocate) {
    FCache.assign(CacheSize, 0);
    FRowBuffer.assign(std::max<std::size_t>(Row, 1), 0);
    FBound = false;  // the columns are bound to the new row buffer first
    NextBlock(UniDirectional);
  } else {
    // Buffers keep their contents; they only grow when a larger row set is
    // asked for (and the columns are then bound again before fetching).
    if (FCache.size() < CacheSize) {
      FCache.resize(CacheSize, 0);
      if (FArrayActive) FBound = false;  // the array moved with the cache
    }
    if (FRowBuffer.size() < Row) {
      FRowBuffer.resize(std::max<std::size_t>(Row, 1), 0);
      FBound = false;
    }
    FDeletedRows.clear();
  }
}

void TODBC::ResetPosition(bool UniDirectional) {
  FCurRow = -2;
  FEndPos = -2;
  FBlock = -1;
  FRecordCount = -2;
  FDeletedRows.clear();
  FOdbcRow = FForwardOnly ? 0 : -1;
  NextBlock(UniDirectional);
}

SQLRETURN TODBC::NextBlock(bool UniDirectional) {
  ++FBlock;
  FCurRow = -1;
  return FetchBlock(UniDirectional);
}

SQLRETURN TODBC::PriorBlock() {
  --FBlock;
  FCurRow = static_cast<std::int16_t>(FRowSetSize - 1);
  return FetchBlock(false);
}

SQLRETURN TODBC::NoMoreRows() {
  if (FBlock == 0) {
    FEndPos = 0;
    FCurRow = 0;
    FRecordCount = 0;
  } else {
    FEndPos = FRecordCount = FBlock * FRowSetSize;
  }
  return SQL_NO_DATA;
}

SQLRETURN TODBC::FetchBlock(bool UniDirectional) {
  if (FCache.empty())
    RaiseEngineError("HY010", "The rows of '" + FName + "' are fetched before their row set is set up");
  std::int32_t First = FBlock * FRowSetSize + 1;
  if (FCursorMode == cmPositionedSql) First = MapRow(First);
  // A block comes in one call where the row array serves: forward-only
  // statements read on, scrollable ones read on when the block follows the
  // rows fetched last and fetch it absolutely otherwise. Holes left by
  // positioned deletions break a block's run of rows: such blocks are
  // fetched row by row.
  if (FArrayFetch && FDeletedRows.empty() && (FArrayActive || EnterArrayMode()))
    return FetchArrayBlock(First, UniDirectional || FForwardOnly || (FOdbcRow >= 0 && First == FOdbcRow + 1));
  if (!FBound || FArrayActive) BindColumns(FRowBuffer.data(), false);
  const std::size_t Row = static_cast<std::size_t>(FRecordSize);
  FCacheStride = Row;
  // The row buffer is not cleared between rows: the driver fills every
  // non-null value, and the areas of null values are cleared in the cache.
  SQLRETURN Rc = FetchRow(First, UniDirectional);
  if (Rc == SQL_NO_DATA) return NoMoreRows();
  if (!Succeeded(Rc)) RaiseStatement(FStatement, Rc);
  std::memcpy(CacheRow(0), FRowBuffer.data(), Row);
  StoreIndicators(CacheRow(0), FIndicators.data());
  if (FPreRead) ReadLongValuesOfRow(0);

  // The block's further rows, as FetchNextRow fetches them, copied into the
  // cache with their indicators.
  const std::int32_t Base = FBlock * FRowSetSize;
  for (std::int32_t J = 1; J < FRowSetSize; ++J) {
    if (!FBound) BindColumns(FRowBuffer.data(), false);
    std::int32_t Position = Base + J + 1;
    if (FCursorMode == cmPositionedSql && !FDeletedRows.empty()) Position = MapRow(Position);
    Rc = FetchRow(Position, UniDirectional);
    if (Rc == SQL_NO_DATA) {
      FEndPos = FRecordCount = Base + J;
      break;
    }
    if (!Succeeded(Rc)) RaiseStatement(FStatement, Rc);
    unsigned char* Target = CacheRow(J);
    std::memcpy(Target, FRowBuffer.data(), Row);
    StoreIndicators(Target, FIndicators.data());
    if (FPreRead) ReadLongValuesOfRow(J);
  }
  return SQL_SUCCESS;
}

SQLRETURN TODBC::FetchNextRow(unsigned char* Destination, std::int32_t N, bool UniDirectional) {
  if (FArrayActive) BindColumns(FRowBuffer.data(), false);
  std::int32_t Position = N + FBlock * FRowSetSize;
  if (FCursorMode == cmPositionedSql) Position = MapRow(Position);
  const SQLRETURN Rc = FetchRow(Position, UniDirectional);
  if (Rc == SQL_NO_DATA) return rsEnd;
  if (Succeeded(Rc)) StoreIndicators(Destination, FIndicators.data());
  return Rc;
}

// The deleted rows are kept as ascending result positions. A position counts
// the rows still there; each hole at or before the running result moves it
// one further, so the result never lands on a hole.
std::int32_t TODBC::MapRow(std::int32_t Position) const {
  std::int32_t Result = Position;
  for (const std::int32_t Hole : FDeletedRows) {
    if (Hole > Result) break;
    ++Result;
  }
  return Result;
}

void TODBC::RecordDeletedRow(std::int32_t Position) {
  const std::int32_t Hole = MapRow(Position);
  FDeletedRows.insert(std::upper_bound(FDeletedRows.begin(), FDeletedRows.end(), Hole), Hole);
}

int TODBC::GetNextRow(unsigned char* Destination, bool UniDirectional) {
  if (FCache.empty()) return rsEnd;
  if (FCurRow + FBlock * FRowSetSize + 1 == FEndPos || (FRecordCount == 0 && FCurRow == 0)) return rsEnd;
  if (FCurRow < FRowSetSize - 1) {
    ++FCurRow;
    std::memcpy(Destination, CacheRow(FCurRow), static_cast<std::size_t>(FRecordSize));
    return rsRow;
  }
  if (NextBlock(UniDirectional) == SQL_NO_DATA) return rsEnd;
  std::memcpy(Destination, CacheRow(0), static_cast<std::size_t>(FRecordSize));
  FCurRow = 0;
  return rsRow;
}

int TODBC::GetPriorRow(unsigned char* Destination) {
  if (FCache.empty()) return rsBeginning;
  if (FCurRow >= 1) {
    --FCurRow;
  } else if (FBlock <= 0) {
    return rsBeginning;
  } else {
    PriorBlock();
  }
  std::memcpy(Destination, CacheRow(FCurRow), static_cast<std::size_t>(FRecordSize));
  return rsRow;
}

int TODBC::GetCurrentRow(unsigned char* Destination) {
  std::int16_t Row = FCurRow;
  if (Row + FBlock * FRowSetSize == FEndPos) --Row;
  // Before the block's first row there is no current row to copy.
  if (Row < 0 || FBlock < 0 || FCache.empty()) return rsBeginning;
  FCurRow = Row;
  std::memcpy(Destination, CacheRow(Row), static_cast<std::size_t>(FRecordSize));
  return rsRow;
}

int TODBC::GetBookmark(void* Destination) const {
  StoreAt<std::int32_t>(Destination, 0, FBlock * FRowSetSize + FCurRow);
  return 0;
}

int TODBC::GotoBookmark(const void* Source) {
  const std::int32_t Position = LoadAt<std::int32_t>(Source, 0);
  FCurRow = static_cast<std::int16_t>(Position % FRowSetSize);
  if (Position / FRowSetSize != FBlock) {
    FBlock = Position / FRowSetSize;
    FetchBlock(false);
  }
  return 0;
}

void TODBC::MoveFirst() {
  FCurRow = -1;
  if (FBlock != 0) {
    FBlock = 0;
    FetchBlock(false);
  }
}

void TODBC::MoveLast() {
  if (FRecordCount < 0) CountRows(true);
  FCurRow = static_cast<std::int16_t>(FRecordCount % FRowSetSize);
  if (FRecordCount / FRowSetSize != FBlock) {
    FBlock = FRecordCount / FRowSetSize;
    FetchBlock(false);
  }
}

// Counts the rows by visiting each once with the columns unbound. None of
// the fetches reports a failure: the first one that fails ends the count.
// A forward-only cursor cannot come back to its rows: it counts nothing and
// answers -1 until it has read to its end.
std::int32_t TODBC::CountRows(bool NoRestore) {
  if (FRecordCount >= 0) return FRecordCount;
  if (FForwardOnly) return FEndPos >= 0 ? FEndPos : -1;
  std::int32_t Bookmark = 0;
  GetBookmark(&Bookmark);

  std::int32_t Count = 0;
  if (FCursorMode == cmSetPos || FCursorMode == cmPositionedSql) {
    LeaveArrayMode();
    if (Succeeded(SQLFreeStmt(FStatement, SQL_UNBIND))) FBound = false;
  }
  if (FCursorMode == cmSetPos) {
    SQLRETURN Rc = SQLFetchScroll(FStatement, SQL_FETCH_FIRST, 0);
    if (Succeeded(Rc)) {
      Count = 1;
      while (Succeeded(SQLFetch(FStatement))) ++Count;
    }
  } else if (FCursorMode == cmPositionedSql) {
    FOdbcRow = -1;
    for (std::int32_t K = 1;; ++K) {
      if (!Succeeded(FetchRow(MapRow(K), false))) break;
      Count = K;
    }
  }
  FOdbcRow = -1;
  if (!NoRestore) GotoBookmark(&Bookmark);
  FRecordCount = Count;
  return Count;
}

}  // namespace zephrin
