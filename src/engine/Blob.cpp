// Long values: pending entries written by blob streams, and reading long
// columns on demand with SQLGetData after positioning on the record's row.
//
// Memo columns travel as character data (their size counts a terminator),
// binary columns as bytes (their size is the byte count). A driver that does
// not tell a value's length (SQL_NO_TOTAL) is read in chunks to the end.
//
// A forward-only cursor (unidirectional, or a connection without scrolling)
// cannot go back to a row: its driver reads unbound columns only of the row
// fetched last. Such cursors read every long value as the row is fetched and
// serve the rows of the cached block from those copies.
#include "zephrin/engine/Blob.h"

#include <algorithm>
#include <cstring>

#include "CursorErrors.h"
#include "zephrin/engine/Cursor.h"

namespace zephrin {

using cursor_detail::RaiseDiagnostics;
using cursor_detail::RaiseEngineError;

// --- TODBCBlob ---------------------------------------------------------

TODBCBlob::TODBCBlob(TODBC* Owner, std::int32_t Size, const void* Data, std::int32_t Column)
    : FColumn(Column), FOwner(Owner) {
  if (Size > 0 && Data) {
    const auto* Bytes = static_cast<const unsigned char*>(Data);
    FData.assign(Bytes, Bytes + Size);
  }
}

void TODBCBlob::WriteAt(std::size_t Position, const void* Bytes, std::size_t Count) {
  if (FData.size() < Position + Count) FData.resize(Position + Count, 0);
  if (Count > 0) std::memcpy(FData.data() + Position, Bytes, Count);
}

// --- Pending values ------------------------------------------------------

void TPendingLongValues::Write(TODBC* Owner, std::int32_t Column, std::int32_t Position, std::int32_t Count,
                               const void* Data) {
  if (Position < 0 || Count < 0 || (Count > 0 && !Data))
    RaiseEngineError("HY090", "Invalid position or length of a long value write");
  const auto Found = std::find_if(FEntries.begin(), FEntries.end(),
                                  [&](const std::unique_ptr<TODBCBlob>& E) { return E->Column() == Column; });
  if (Position == 0) {
    // A write at the start begins a new value for the column.
    if (Found != FEntries.end()) FEntries.erase(Found);
    FEntries.push_back(std::make_unique<TODBCBlob>(Owner, Count, Data, Column));
  } else if (Found != FEntries.end()) {
    (*Found)->WriteAt(static_cast<std::size_t>(Position), Data, static_cast<std::size_t>(Count));
  } else {
    FEntries.push_back(std::make_unique<TODBCBlob>(Owner, 0, nullptr, Column));
    FEntries.back()->WriteAt(static_cast<std::size_t>(Position), Data, static_cast<std::size_t>(Count));
  }
}

const TODBCBlob* TPendingLongValues::Find(std::int32_t Column) const {
  for (const auto& Entry : FEntries)
    if (Entry->Column() == Column) return Entry.get();
  return nullptr;
}

void TPendingLongValues::Drop(const TODBCBlob* Entry) {
  std::erase_if(FEntries, [&](const std::unique_ptr<TODBCBlob>& E) { return E.get() == Entry; });
}

int TODBC::AddPendingBlob(std::int16_t FieldNo, std::int32_t Position, std::int32_t Count, const void* Data) {
  FPending.Write(this, FieldNo, Position, Count, Data);
  return 0;
}

// --- Reading -------------------------------------------------------------

namespace {

bool IsBinary(const TColumnDesc& D) { return D.SubClass() == fscBINARY; }

SQLSMALLINT TransferType(const TColumnDesc& D) { return IsBinary(D) ? SQL_C_BINARY : SQL_C_CHAR; }

std::int32_t SizeOf(const TColumnDesc& D, std::size_t Length) {
  const std::size_t Size = IsBinary(D) ? Length : Length + 1;
  if (Size > 0x7fffffff) RaiseEngineError("HY000", "A long value of more than 2 GB cannot be read");
  return static_cast<std::int32_t>(Size);
}

}  // namespace

// Reads the rest of a long value (all of it when nothing was read yet) in
// chunks, until the driver says it is complete.
SQLRETURN TODBC::ReadWholeLongValue(int Column, std::string& Value, bool& IsNull) {
  return ReadWholeValue(Column, TransferType(FLayout.Column(Column)), Value, IsNull);
}

// Reads column `Column`'s value of the row the ODBC cursor stands on whole,
// as `Type` (character or binary data).
SQLRETURN TODBC::ReadWholeValue(int Column, SQLSMALLINT Type, std::string& Value, bool& IsNull) {
  const std::size_t Terminator = Type == SQL_C_CHAR ? 1 : 0;
  std::size_t Chunk = 4096;
  Value.clear();
  IsNull = false;
  SQLRETURN Rc = SQL_SUCCESS;
  for (;;) {
    const std::size_t Have = Value.size();
    Value.resize(Have + Chunk + Terminator);
    SQLLEN Indicator = 0;
    Rc = SQLGetData(FStatement, static_cast<SQLUSMALLINT>(Column + 1), Type, Value.data() + Have,
                    static_cast<SQLLEN>(Chunk + Terminator), &Indicator);
    if (Rc == SQL_NO_DATA) {
      Value.resize(Have);
      return SQL_SUCCESS;
    }
    if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, FStatement, Rc, "SQLGetData");
    if (Indicator == SQL_NULL_DATA) {
      Value.clear();
      IsNull = true;
      return Rc;
    }
    if (Rc == SQL_SUCCESS) {
      Value.resize(Have + static_cast<std::size_t>(Indicator));
      return Rc;
    }
    // More to come: the buffer was filled. A known remaining length sizes
    // the next chunk; otherwise the chunks grow.
    Value.resize(Have + Chunk);
    if (Indicator != SQL_NO_TOTAL && static_cast<std::size_t>(Indicator) > Chunk)
      Chunk = static_cast<std::size_t>(Indicator) - Chunk;
    else
      Chunk = std::min<std::size_t>(Chunk * 2, 1u << 24);
  }
}

void TODBC::ReadLongValuesOfRow(int CacheRowIndex) {
  const std::vector<int>& Long = FLayout.LongColumns();
  for (std::size_t K = 0; K < Long.size(); ++K) {
    bool IsNull = false;
    ReadWholeLongValue(Long[K], FCache.LongValue(CacheRowIndex, K), IsNull);
    FCache.SetLongNull(CacheRowIndex, K, IsNull);
  }
}

// The copy read when the row was fetched, for a forward-only cursor; the
// row must still be in the cached block.
const std::string* TODBC::PreReadValue(const void* RowPos, int Column, bool& IsNull) {
  const std::int32_t Position = LoadAt<std::int32_t>(RowPos, 0);
  const std::vector<int>& Long = FLayout.LongColumns();
  const std::size_t K = static_cast<std::size_t>(std::find(Long.begin(), Long.end(), Column) - Long.begin());
  const std::int16_t RowSetSize = FCache.RowSetSize();
  const std::int64_t First = static_cast<std::int64_t>(FCache.Block()) * RowSetSize;
  const std::int64_t Last =
      FCache.EndPos() >= 0 ? std::min<std::int64_t>(First + RowSetSize, FCache.EndPos()) : First + RowSetSize;
  if (FCache.Block() < 0 || Position < First || Position >= Last || K >= Long.size()) {
    RaiseEngineError("HY109", "The long value of column '" + FLayout.Name(Column) + "' in row " +
                                  std::to_string(Position + 1) +
                                  " is no longer available: the cursor only moves forward");
  }
  const int Row = static_cast<int>(Position - First);
  IsNull = FCache.LongNull(Row, K);
  return &FCache.LongValue(Row, K);
}

// The long value of column `Column` kept for the record's row: read when
// the row was fetched (forward-only cursors), or posted through the cursor
// for a row whose driver goes on delivering the old value. Null when the
// driver's row is to be read.
const std::string* TODBC::KeptLongValue(const void* RowPos, int Column, bool& IsNull) {
  if (FPreRead) return PreReadValue(RowPos, Column, IsNull);
  if (FChanges.Empty()) return nullptr;
  const std::vector<int>& Long = FLayout.LongColumns();
  const auto K = static_cast<std::size_t>(std::find(Long.begin(), Long.end(), Column) - Long.begin());
  const TRowPlace Place = PlaceOf(LoadAt<std::int32_t>(RowPos, 0));
  const TRowChanges::TRow* Row = Place.Appended ? &FChanges.Appended(Place.Index) : FChanges.Updated(Place.Index);
  if (Row == nullptr || K >= Row->Long.size()) return nullptr;
  const TRowChanges::TLongValue& Value = Row->Long[K];
  if (Value.State == TRowChanges::TLongValue::FromDriver) return nullptr;
  IsNull = Value.State == TRowChanges::TLongValue::Null;
  return &Value.Bytes;
}

// Positions the ODBC cursor on the record's row with the columns unbound,
// so that SQLGetData reads that row's long values from their start.
SQLRETURN TODBC::PositionOnRow(const void* RowPos) {
  const std::int32_t Position = LoadAt<std::int32_t>(RowPos, 0);
  if (FCursorMode == cmNone) return SQL_SUCCESS;
  if (Succeeded(SQLFreeStmt(FStatement, SQL_UNBIND))) FBound = false;
  std::int32_t Target = Position + 1;
  if (FCache.HasHoles()) Target = FCache.MapRow(Target);
  // Always a fetch: it also starts every column's reading anew.
  const SQLRETURN Rc = FetchRow(Target, false);
  if (Rc == SQL_NO_DATA) RaiseEngineError("HY109", "Row " + std::to_string(Position + 1) + " is not in the result");
  if (!Succeeded(Rc)) RaiseStatement(FStatement, Rc);
  return Rc;
}

SQLRETURN TODBC::GetBlobSize(const void* RowPos, std::int16_t FieldNo, std::int32_t& Size, bool* IsNull) {
  const TColumnDesc& D = FieldColumn(FieldNo);
  const int Column = FieldNo - 1;
  if (D.FieldClass() != fcBLOB) RaiseEngineError("HY000", "Column '" + ColumnName(Column) + "' is not a long column");
  bool Null = false;
  SQLRETURN Rc = SQL_SUCCESS;
  if (const std::string* Value = KeptLongValue(RowPos, Column, Null)) {
    Size = Null ? 0 : SizeOf(D, Value->size());
  } else {
    PositionOnRow(RowPos);
    unsigned char Probe[1] = {0};
    SQLLEN Indicator = 0;
    // Character data: a one-byte buffer takes only the terminator and
    // reports the length. Binary data: a zero-length buffer takes nothing.
    // SQL_NULL_DATA tells null from the empty value, which is 0 bytes long.
    Rc = SQLGetData(FStatement, static_cast<SQLUSMALLINT>(FieldNo), TransferType(D), Probe, IsBinary(D) ? 0 : 1,
                    &Indicator);
    if (Rc == SQL_NO_DATA) {
      Size = IsBinary(D) ? 0 : 1;
    } else if (!Succeeded(Rc)) {
      RaiseDiagnostics(SQL_HANDLE_STMT, FStatement, Rc, "SQLGetData");
    } else if (Indicator == SQL_NULL_DATA) {
      Null = true;
      Size = 0;
    } else if (Indicator == SQL_NO_TOTAL) {
      std::string Value;
      ReadWholeLongValue(Column, Value, Null);
      Size = Null ? 0 : SizeOf(D, Value.size());
    } else {
      Size = SizeOf(D, static_cast<std::size_t>(Indicator));
    }
  }
  if (IsNull) *IsNull = Null;
  return Rc;
}

int TODBC::ReadBlob(const void* RowPos, std::int16_t FieldNo, std::int32_t Count, void* Destination,
                    std::int32_t& BytesRead) {
  const TColumnDesc& D = FieldColumn(FieldNo);
  const int Column = FieldNo - 1;
  if (D.FieldClass() != fcBLOB) RaiseEngineError("HY000", "Column '" + ColumnName(Column) + "' is not a long column");
  if (Count <= 0) return 7;
  auto* Out = static_cast<unsigned char*>(Destination);
  const bool Binary = IsBinary(D);
  const std::size_t Room = static_cast<std::size_t>(Count);

  bool IsNull = false;
  if (const std::string* Value = KeptLongValue(RowPos, Column, IsNull)) {
    if (IsNull) return 7;
    const std::size_t N = std::min(Value->size(), Binary ? Room : Room - 1);
    std::memcpy(Out, Value->data(), N);
    if (!Binary) Out[N] = 0;
    BytesRead += static_cast<std::int32_t>(Binary ? N : N + 1);
    return 7;
  }

  PositionOnRow(RowPos);
  const SQLSMALLINT Type = TransferType(D);
  std::size_t Done = 0;  // bytes of the value delivered (no terminator)
  bool Null = false;
  for (;;) {
    const std::size_t Avail = Room - Done;
    if (Binary ? Avail == 0 : Avail < 2) break;
    SQLLEN Indicator = 0;
    const SQLRETURN Rc = SQLGetData(FStatement, static_cast<SQLUSMALLINT>(FieldNo), Type, Out + Done,
                                    static_cast<SQLLEN>(Avail), &Indicator);
    if (Rc == SQL_NO_DATA) break;
    if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, FStatement, Rc, "SQLGetData");
    if (Indicator == SQL_NULL_DATA) {
      Null = true;
      break;
    }
    if (Rc == SQL_SUCCESS) {
      Done += static_cast<std::size_t>(Indicator);
      break;
    }
    Done += Binary ? Avail : Avail - 1;
  }
  if (Null) {
    if (!Binary) Out[0] = 0;
    return 7;
  }
  if (!Binary) Out[std::min(Done, Room - 1)] = 0;
  BytesRead += static_cast<std::int32_t>(Binary ? Done : Done + 1);
  return 7;
}

}  // namespace zephrin
