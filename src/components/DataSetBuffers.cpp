// Record buffers, fetching, positioning, bookmarks and field values of a
// dataset, on the engine cursor's block cache.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "zephrin/components/BlobStream.h"
#include "zephrin/components/DataSet.h"
#include "zephrin/db/DbMessages.h"
#include "zephrin/db/Field.h"
#include "zephrin/engine/BcdConvert.h"
#include "zephrin/engine/Blob.h"
#include "zephrin/engine/ByteLayout.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

namespace {

// Offsets inside the record information block.
constexpr int RecordNumberAt = 0;
constexpr int UpdateStatusAt = 4;
constexpr int BookmarkFlagAt = 5;

// A blob cache slot holds a pointer to a heap-held reference to the cached
// bytes; null means nothing is cached. Slots live in unaligned raw memory,
// so the pointer is moved with memcpy.
using TBlobRef = std::shared_ptr<const std::string>;
constexpr int BlobSlotSize = static_cast<int>(sizeof(TBlobRef*));

unsigned char* Bytes(TRecordBuffer Buffer) { return reinterpret_cast<unsigned char*>(Buffer); }

// Raises the error for a field whose stored text does not convert, or whose
// integer is too wide for it. Kept out of line: value reads run for every
// field of every row, and this never.
[[noreturn, gnu::cold, gnu::noinline]] void RefuseValue(const TField& Field, int Reason) {
  if (Reason == fvOutOfRange) {
    const TODBC* Cursor = static_cast<const TODBCDataSet*>(Field.DataSet())->Cursor();
    const bool Small = Field.DataType() == ftSmallint;
    DatabaseErrorFmt(DbMessages::SFieldRangeError,
                     {std::to_string(Cursor->OutOfRangeValue()), Field.DisplayName(),
                      std::to_string(Small ? INT16_MIN : INT32_MIN), std::to_string(Small ? INT16_MAX : INT32_MAX)});
  }
  switch (Field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: DatabaseErrorFmt(SInvalidIntegerField, {Field.DisplayName()});
    case ftFloat:
    case ftCurrency:
    case ftBCD: DatabaseErrorFmt(SInvalidFloatField, {Field.DisplayName()});
    default: DatabaseErrorFmt(DbMessages::SFieldValueError, {Field.DisplayName()});
  }
}

TBlobRef* LoadSlot(TRecordBuffer Buffer, int Offset) {
  return LoadAt<TBlobRef*>(Buffer, static_cast<std::size_t>(Offset));
}
void StoreSlot(TRecordBuffer Buffer, int Offset, TBlobRef* Ref) {
  StoreAt(Buffer, static_cast<std::size_t>(Offset), Ref);
}

}  // namespace

// --- Layout and buffer life cycle ---------------------------------------------

void TODBCDataSet::InitBufferPointers(bool ReadSizes) {
  if (ReadSizes && FCursor) {
    FRecordSize = FCursor->Props().RecordSize();
    // Row image size + 14, held in 16 bits by the properties.
    int Bookmark = FCursor->Props().BookmarkSize();
    if (Bookmark < FRecordSize) Bookmark += 65536;
    SetBookmarkSize(Bookmark);
  }
  // Offsets are kept in 32 bits: a wide row image with its equally wide
  // bookmark, calculated fields and blob slots may pass 65535 bytes, and is
  // laid out as it is instead of wrapping round to overlapping areas. (The
  // row image itself is at most 65535 bytes; the engine refuses more.)
  FBlobCacheOffset = FRecordSize + CalcFieldsSize();
  FRecordInfoOffset = FBlobCacheOffset + BlobSlotSize * BlobFieldCount();
  FBookmarkOffset = FRecordInfoOffset + RecordInfoSize;
  FRecordBufferSize = FBookmarkOffset + BookmarkSize();
}

TRecordBuffer TODBCDataSet::AllocRecordBuffer() {
  auto* Buffer = new std::byte[static_cast<std::size_t>(std::max(FRecordBufferSize, 1))]();
  for (int I = 0; I < BlobFieldCount(); ++I) StoreSlot(Buffer, FBlobCacheOffset + I * BlobSlotSize, nullptr);
  return Buffer;
}

void TODBCDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
  if (Buffer == nullptr) return;
  // The slots' strings are released whatever the caching setting.
  for (int I = 0; I < BlobFieldCount(); ++I) delete LoadSlot(Buffer, FBlobCacheOffset + I * BlobSlotSize);
  delete[] Buffer;
  Buffer = nullptr;
}

void TODBCDataSet::ClearBlobCache(TRecordBuffer Buffer) {
  if (!FBlobCaching) return;
  for (int I = 0; I < BlobFieldCount(); ++I) {
    const int At = FBlobCacheOffset + I * BlobSlotSize;
    delete LoadSlot(Buffer, At);
    StoreSlot(Buffer, At, nullptr);
  }
}

std::shared_ptr<const std::string> TODBCDataSet::CachedBlob(TRecordBuffer Buffer, int Index) const {
  if (Index < 0 || Index >= BlobFieldCount()) return nullptr;
  TBlobRef* Ref = LoadSlot(Buffer, FBlobCacheOffset + Index * BlobSlotSize);
  return Ref != nullptr ? *Ref : nullptr;
}

void TODBCDataSet::SetCachedBlob(TRecordBuffer Buffer, int Index, std::shared_ptr<const std::string> Value) {
  if (Index < 0 || Index >= BlobFieldCount()) return;
  const int At = FBlobCacheOffset + Index * BlobSlotSize;
  TBlobRef* Fresh = Value ? new TBlobRef(std::move(Value)) : nullptr;
  delete LoadSlot(Buffer, At);
  StoreSlot(Buffer, At, Fresh);
}

std::shared_ptr<const std::string> TODBCDataSet::GetBlobData(TField* Field, TRecordBuffer Buffer) const {
  static const std::shared_ptr<const std::string> Empty = std::make_shared<const std::string>();
  auto Value = Buffer != nullptr ? CachedBlob(Buffer, Field->Offset()) : nullptr;
  return Value ? Value : Empty;
}

void TODBCDataSet::SetBlobData(TField* Field, TRecordBuffer Buffer, std::shared_ptr<const std::string> Value) {
  if (Buffer == nullptr || Buffer != ActiveBuffer()) return;
  if (Value && Value->empty()) Value.reset();
  SetCachedBlob(Buffer, Field->Offset(), std::move(Value));
}

void TODBCDataSet::SetBlobData(TField* Field, TRecordBuffer Buffer, const std::string& Value) {
  SetBlobData(Field, Buffer, Value.empty() ? nullptr : std::make_shared<const std::string>(Value));
}

std::unique_ptr<TStream> TODBCDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  return std::make_unique<TODBCBlobStream>(Field, Mode);
}

void TODBCDataSet::InitRecord(TRecordBuffer Buffer) {
  TDataSet::InitRecord(Buffer);
  ClearBlobCache(Buffer);
  StoreAt<std::uint8_t>(Buffer, static_cast<std::size_t>(FRecordInfoOffset + UpdateStatusAt), usInserted);
  StoreAt<std::uint8_t>(Buffer, static_cast<std::size_t>(FRecordInfoOffset + BookmarkFlagAt), bfInserted);
  StoreAt<std::int32_t>(Buffer, static_cast<std::size_t>(FRecordInfoOffset + RecordNumberAt), -1);
}

void TODBCDataSet::InternalInitRecord(TRecordBuffer Buffer) {
  if (FCursor) FCursor->InitRecord(Bytes(Buffer));
}

void TODBCDataSet::ClearCalcFields(TRecordBuffer Buffer) {
  if (CalcFieldsSize() > 0) std::memset(Buffer + FRecordSize, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

// --- Fetching and positioning -----------------------------------------------------

void TODBCDataSet::CheckForward() const {
  if (FForwardOnly) DatabaseError(SCurUniDirectional);
}

TGetResult TODBCDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool /*DoCheck*/) {
  int Status = 0;
  bool FromLastRow = false;
  switch (GetMode) {
    case gmCurrent:
      CheckForward();
      Status = FCursor->GetCurrentRow(Bytes(Buffer));
      break;
    case gmNext:
      FLastPending = false;
      Status = FCursor->GetNextRow(Bytes(Buffer));
      break;
    case gmPrior:
      if (FLastPending) {
        // The backward refill after `Last` on a forward-only cursor gets the
        // last row once, then the beginning. The framework's refill asks
        // for a prior record until its ring is full: after the last row
        // only when the ring has room for more. Once it has its answers,
        // a move back raises like every other.
        if (FLastRow.empty()) {
          FLastPending = false;
          Status = rsBeginning;
        } else {
          std::memcpy(Buffer, FLastRow.data(), FLastRow.size());
          FLastRow.clear();
          FLastPending = BufferCount() > 1;
          FromLastRow = true;
          Status = rsRow;
        }
        break;
      }
      CheckForward();
      Status = FCursor->GetPriorRow(Bytes(Buffer));
      break;
  }
  switch (Status) {
    case rsRow:
      StoreAt<std::uint8_t>(Buffer, static_cast<std::size_t>(FRecordInfoOffset + UpdateStatusAt), usUnmodified);
      StoreAt<std::uint8_t>(Buffer, static_cast<std::size_t>(FRecordInfoOffset + BookmarkFlagAt), bfCurrent);
      StoreAt<std::int32_t>(Buffer, static_cast<std::size_t>(FRecordInfoOffset + RecordNumberAt), -1);
      ClearBlobCache(Buffer);
      GetCalcFields(Buffer);
      if (FromLastRow)
        StoreAt<std::int32_t>(Buffer, static_cast<std::size_t>(FBookmarkOffset), FLastRowPosition);
      else
        FCursor->GetBookmark(Buffer + FBookmarkOffset);
      return grOK;
    case rsBeginning: return grBOF;
    case rsEnd: return grEOF;
    default: return grError;
  }
}

void TODBCDataSet::InternalFirst() {
  CheckForward();
  FLastPending = false;
  FCursor->MoveFirst();
}

void TODBCDataSet::InternalLast() {
  if (!FForwardOnly) {
    FCursor->MoveLast();
    return;
  }
  // A forward-only cursor reads on to its end; the last row it delivers
  // (or, when it is already at the end, the last record the ring holds) is
  // handed to the framework's backward refill, which makes it current.
  const std::size_t Row = static_cast<std::size_t>(FRecordSize);
  FLastRow.clear();
  FLastRowPosition = -1;
  if (BufferedRecordCount() > 0) {
    TRecordBuffer Newest = Buffers(BufferedRecordCount() - 1);
    if (GetBookmarkFlag(Newest) == bfCurrent) {
      FLastRow.assign(Bytes(Newest), Bytes(Newest) + Row);
      FLastRowPosition = LoadAt<std::int32_t>(Newest, static_cast<std::size_t>(FBookmarkOffset));
    }
  }
  std::vector<unsigned char> Scratch(std::max<std::size_t>(Row, 1) + 64);
  while (FCursor->GetNextRow(Scratch.data()) == rsRow) {
    FLastRow.assign(Scratch.begin(), Scratch.begin() + static_cast<std::ptrdiff_t>(Row));
    FCursor->GetBookmark(&FLastRowPosition);
  }
  FLastPending = true;
}

void TODBCDataSet::InternalGotoBookmark(const void* Bookmark) {
  CheckForward();
  FLastPending = false;
  // A bookmark naming no row of the result is refused; the cursor stays.
  if (FCursor->GotoBookmark(Bookmark) != rsRow) DatabaseError(DbMessages::SRecordNotFound, this);
}

void TODBCDataSet::InternalSetToRecord(TRecordBuffer Buffer) { InternalGotoBookmark(Buffer + FBookmarkOffset); }

bool TODBCDataSet::GetCurrentRecord(TRecordBuffer Buffer) {
  if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  UpdateCursorPos();
  return FCursor->GetCurrentRow(Bytes(Buffer)) == rsRow;
}

// --- Bookmarks ------------------------------------------------------------------------

void TODBCDataSet::GetBookmarkData(TRecordBuffer Buffer, void* Data) {
  std::memcpy(Data, Buffer + FBookmarkOffset, static_cast<std::size_t>(BookmarkSize()));
}

void TODBCDataSet::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
  std::memcpy(Buffer + FBookmarkOffset, Data, static_cast<std::size_t>(BookmarkSize()));
}

TBookmarkFlag TODBCDataSet::GetBookmarkFlag(TRecordBuffer Buffer) {
  return static_cast<TBookmarkFlag>(
      LoadAt<std::uint8_t>(Buffer, static_cast<std::size_t>(FRecordInfoOffset + BookmarkFlagAt)));
}

void TODBCDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
  StoreAt<std::uint8_t>(Buffer, static_cast<std::size_t>(FRecordInfoOffset + BookmarkFlagAt), Value);
}

// --- Counting ---------------------------------------------------------------------------

// A forward-only cursor cannot count without consuming its rows: it answers
// -1 (unknown) until it has read to its end, then the number of rows.
int TODBCDataSet::GetRecordCount() {
  CheckActive();
  return FCursor->CountRows(TAfterCount::BackAtPosition);
}

int TODBCDataSet::GetRecNo() {
  CheckActive();
  TRecordBuffer Buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  if (Buffer == nullptr) return -1;
  return LoadAt<std::int32_t>(Buffer, static_cast<std::size_t>(FRecordInfoOffset + RecordNumberAt));
}

void TODBCDataSet::FetchAll() {
  if (Eof()) return;
  CheckBrowseMode();
  // A forward-only cursor cannot come back from its end, so it is not read
  // ahead.
  if (FForwardOnly) return;
  FCursor->MoveLast();
  UpdateCursorPos();
}

void TODBCDataSet::FlushBuffers() { CheckBrowseMode(); }

// --- Field values ---------------------------------------------------------------------------

bool TODBCDataSet::GetActiveRecBuf(TRecordBuffer& Buffer) {
  Buffer = nullptr;
  switch (State()) {
    case dsBrowse:
      if (!IsEmpty()) Buffer = ActiveBuffer();
      break;
    case dsEdit:
    case dsInsert:
    case dsNewValue: Buffer = ActiveBuffer(); break;
    case dsCalcFields: Buffer = CalcBuffer(); break;
    case dsOldValue: Buffer = GetOldRecord(); break;
    default: break;
  }
  return Buffer != nullptr;
}

bool TODBCDataSet::GetFieldData(TField* Field, void* Data) {
  TRecordBuffer Buffer = nullptr;
  if (!GetActiveRecBuf(Buffer)) return false;
  if (Field->FieldNo() > 0) {
    bool Blank = true;
    // The record's own bookmark flag (read in place: this runs for every
    // value read).
    const auto Flag = static_cast<TBookmarkFlag>(
        LoadAt<std::uint8_t>(Buffer, static_cast<std::size_t>(FRecordInfoOffset + BookmarkFlagAt)));
    const int Rc = FCursor->GetFieldValue(static_cast<std::int16_t>(Field->FieldNo()), Bytes(Buffer), Flag,
                                          static_cast<std::size_t>(FBookmarkOffset), Blank, Data);
    // A column whose stored text does not convert, or an integer too wide
    // for its field, is an error, not whatever the field's buffer held.
    if (Rc < 0 && !Field->IsBlob()) RefuseValue(*Field, Rc);
    return !Blank;
  }
  const TDataSetState S = State();
  if (S != dsBrowse && S != dsEdit && S != dsInsert && S != dsCalcFields) return false;
  const std::byte* Slot = Buffer + FRecordSize + Field->Offset();
  const bool HasValue = static_cast<unsigned char>(*Slot) != 0;
  if (HasValue && Data != nullptr) std::memcpy(Data, Slot + 1, static_cast<std::size_t>(Field->DataSize()));
  return HasValue;
}

void TODBCDataSet::SetFieldData(TField* Field, const void* Data) {
  const TDataSetState S = State();
  if (S != dsEdit && S != dsInsert && S != dsSetKey && S != dsCalcFields && S != dsFilter && S != dsNewValue)
    DatabaseError(SNotEditing);
  TRecordBuffer Buffer = nullptr;
  GetActiveRecBuf(Buffer);
  if (Field->FieldNo() > 0) {
    if (S == dsCalcFields) DatabaseError(SNotEditing);
    if (Field->ReadOnly() && S != dsFilter) DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()});
    Field->Validate(Data);
    if (Field->FieldKind() != fkInternalCalc && Buffer != nullptr)
      FCursor->SetFieldValue(static_cast<std::int16_t>(Field->FieldNo()), Bytes(Buffer), Data);
  } else if (Buffer != nullptr) {
    std::byte* Slot = Buffer + FRecordSize + Field->Offset();
    *Slot = std::byte{Data != nullptr ? std::uint8_t{1} : std::uint8_t{0}};
    if (Data != nullptr) std::memcpy(Slot + 1, Data, static_cast<std::size_t>(Field->DataSize()));
  }
  if (S != dsCalcFields && S != dsFilter && S != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<TDataEventInfo>(Field));
}

// No conversion takes place. A destination other than the source receives
// the characters and their terminator, so that it never holds stale bytes.
int TODBCDataSet::Translate(const char* Src, char* Dest, bool /*ToOem*/) {
  const std::size_t Length = std::strlen(Src);
  if (Dest != Src) std::memmove(Dest, Src, Length + 1);
  return static_cast<int>(Length);
}

bool TODBCDataSet::BCDToCurr(const void* BCD, Currency& Curr) {
  TBcd Record;
  std::memcpy(&Record, BCD, sizeof Record);
  return ODBCFMTBCDToCurr(Record, Curr);
}

bool TODBCDataSet::CurrToBCD(Currency Curr, void* BCD, int /*Precision*/, int Decimals) {
  TBcd Record;
  std::memcpy(&Record, BCD, sizeof Record);
  const bool Done = ODBCCurrToFMTBCD(Curr, Record, 32, Decimals);
  std::memcpy(BCD, &Record, sizeof Record);
  return Done;
}

}  // namespace zephrin
