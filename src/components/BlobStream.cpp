// The blob stream of a dataset: long values read through the engine and the
// record buffer's blob cache, writes queued in the engine until the post.
#include "zephrin/components/BlobStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "zephrin/components/DataSet.h"
#include "zephrin/db/BlobField.h"
#include "zephrin/db/DbMessages.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

namespace {

constexpr std::int64_t MaxLongValue = std::numeric_limits<std::int32_t>::max();

}  // namespace

TODBCBlobStream::TODBCBlobStream(TField* Field, TBlobStreamMode Mode) : FMode(Mode) {
  FBlobField = ObjectAs<TBlobField>(Field);
  FDataSet = ObjectAs<TODBCDataSet>(Field != nullptr ? Field->DataSet() : nullptr);
  if (FBlobField == nullptr || FDataSet == nullptr) throw EInvalidCast("Invalid class typecast");
  FFieldNo = FBlobField->FieldNo();
  if (!FDataSet->GetActiveRecBuf(FRecordBuffer)) return;
  if (const TODBC* Cursor = FDataSet->Cursor(); Cursor != nullptr && FFieldNo >= 1 && FFieldNo <= Cursor->ColumnCount())
    FMemo = Cursor->Column(FFieldNo - 1).SubClass() != fscBINARY;

  if (!FBlobField->Modified()) {
    if (FMode == bmRead) {
      // A cached value serves the read; so does a null one, which is empty.
      if (FDataSet->BlobCaching() && FRecordBuffer == FDataSet->ActiveBuffer()) {
        auto Slot = FDataSet->GetBlobData(FBlobField, FRecordBuffer);
        // The null test asks the engine's size, which a read then reuses.
        if (!Slot->empty() || !HasStoredValue() || EngineSize() == 0) {
          FCachedValue = std::move(Slot);
          FCached = true;
        }
      }
    } else {
      FDataSet->SetBlobData(FBlobField, FRecordBuffer, std::string());
      CheckWritable();
    }
  }
  FOpened = true;
  if (FMode == bmWrite) Truncate();
}

TODBCBlobStream::~TODBCBlobStream() {
  if (FOpened && FModified) FBlobField->SetModified(true);
  if (FModified) {
    try {
      FDataSet->DataEvent(deFieldChange, reinterpret_cast<TDataEventInfo>(static_cast<TField*>(FBlobField)));
    } catch (...) {
      Application->HandleException(this);
    }
  }
}

// Writing needs an edit and a writable field; the value would otherwise wait
// in the engine for whichever record is posted next.
void TODBCBlobStream::CheckWritable() const {
  if (FBlobField->ReadOnly()) DatabaseErrorFmt(SFieldReadOnly, {FBlobField->DisplayName()});
  const TDataSetState State = FDataSet->State();
  if (State != dsEdit && State != dsInsert) DatabaseError(SNotEditing);
}

// A record inserted and not yet posted has no value in the data source.
bool TODBCBlobStream::HasStoredValue() const {
  return FDataSet->GetBookmarkFlag(FRecordBuffer) != bfInserted && FDataSet->Cursor() != nullptr;
}

// The engine's size of the stored value, asked once per stream.
std::int32_t TODBCBlobStream::EngineSize() {
  if (FEngineSize < 0) {
    std::int32_t Size = 0;
    if (HasStoredValue())
      FDataSet->Cursor()->GetBlobSize(FRecordBuffer + FDataSet->BookmarkOffset(), static_cast<std::int16_t>(FFieldNo),
                                      Size);
    FEngineSize = std::max<std::int32_t>(Size, 0);
  }
  return FEngineSize;
}

// Reads the stored value whole: the engine starts every read at the value's
// beginning, so reads at later positions are served from this copy.
void TODBCBlobStream::LoadValue() {
  if (FReadCache) return;
  auto Value = std::make_shared<std::string>();
  const std::int32_t Size = EngineSize();
  if (Size > 0) {
    Value->resize(static_cast<std::size_t>(Size));
    std::int32_t Read = 0;
    const int Status = FDataSet->Cursor()->ReadBlob(FRecordBuffer + FDataSet->BookmarkOffset(),
                                                    static_cast<std::int16_t>(FFieldNo), Size, Value->data(), Read);
    if (Status != 0 && Status != 7) Read = 0;
    // A memo arrives with its terminator, which is not part of the value.
    if (FMemo && Read > 0) --Read;
    Value->resize(static_cast<std::size_t>(std::clamp<std::int32_t>(Read, 0, Size)));
  }
  FReadCache = std::move(Value);
}

std::int64_t TODBCBlobStream::GetBlobSize() {
  if (!FOpened) return 0;
  if (FCached) return static_cast<std::int64_t>(FCachedValue->size());
  if (FReadCache) return static_cast<std::int64_t>(FReadCache->size());
  const std::int32_t Size = EngineSize();
  return FMemo && Size > 0 ? Size - 1 : Size;
}

std::int64_t TODBCBlobStream::Read(void* Buffer, std::int64_t Count) {
  if (!FOpened || Count <= 0 || FPosition < 0) return 0;
  if (FCached) {
    const std::int64_t Size = static_cast<std::int64_t>(FCachedValue->size());
    const std::int64_t N = std::min(Count, Size - FPosition);
    if (N <= 0) return 0;
    std::memcpy(Buffer, FCachedValue->data() + FPosition, static_cast<std::size_t>(N));
    FPosition += N;
    return N;
  }

  LoadValue();
  const std::int64_t Size = static_cast<std::int64_t>(FReadCache->size());
  const std::int64_t N = std::max<std::int64_t>(0, std::min(Count, Size - FPosition));
  if (N > 0) std::memcpy(Buffer, FReadCache->data() + FPosition, static_cast<std::size_t>(N));

  // Bytes read in order from the start gather towards the whole value, which
  // then stays in the active buffer's cache.
  if (FDataSet->BlobCaching() && FRecordBuffer == FDataSet->ActiveBuffer() && FMode == bmRead &&
      !FBlobField->Modified() && FPosition == FCacheSize) {
    FCacheSize = FPosition + N;
    if (FCacheSize == Size) {
      std::shared_ptr<const std::string> Whole = std::move(FReadCache);
      FDataSet->SetBlobData(FBlobField, FRecordBuffer, Whole);
      FCachedValue = std::move(Whole);
      FCached = true;
    }
  }
  FPosition += N;
  return N;
}

std::int64_t TODBCBlobStream::Write(const void* Buffer, std::int64_t Count) {
  if (!FOpened || Count <= 0) return 0;
  if (FMode == bmRead) CheckWritable();
  if (FDataSet->Cursor() == nullptr) return 0;
  if (FPosition < 0 || FPosition > MaxLongValue - Count)
    throw EWriteError("A long value cannot be written beyond 2 GB");
  const void* Bytes = Buffer;
  std::vector<unsigned char> Copy;
  if (FBlobField->Transliterate()) {
    // Text goes through a copy of its own (no characters are converted).
    const auto* First = static_cast<const unsigned char*>(Buffer);
    Copy.assign(First, First + Count);
    Bytes = Copy.data();
  }
  FDataSet->Cursor()->AddPendingBlob(static_cast<std::int16_t>(FFieldNo), static_cast<std::int32_t>(FPosition),
                                     static_cast<std::int32_t>(Count), Bytes);
  FPosition += Count;
  FModified = true;
  FDataSet->SetBlobData(FBlobField, FRecordBuffer, std::string());
  return Count;
}

std::int64_t TODBCBlobStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  std::int64_t Base = 0;
  switch (Origin) {
    case soFromBeginning: Base = 0; break;
    case soFromCurrent: Base = FPosition; break;
    case soFromEnd: Base = GetBlobSize(); break;
    default: return FPosition;
  }
  std::int64_t Target = 0;
  if (__builtin_add_overflow(Base, Offset, &Target)) throw EStreamError("Invalid stream position");
  FPosition = Target;
  return FPosition;
}

void TODBCBlobStream::Truncate() {
  if (!FOpened) return;
  FModified = true;
  FDataSet->SetBlobData(FBlobField, FRecordBuffer, std::string());
}

}  // namespace zephrin
