// TODBCBlobStream: the stream through which a dataset's blob fields read and
// write their long values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "zephrin/db/DataSetTypes.h"
#include "zephrin/rtl/Stream.h"

namespace zephrin {

class TBlobField;
class TField;
class TODBCDataSet;

/// A stream over one blob field's value on one record buffer: the buffer
/// that field access uses when the stream is made (`GetActiveRecBuf`).
///
/// *Reading.* The first read that the blob cache cannot serve fetches the
/// whole value from the engine once; reads at any position are then served
/// from that copy. A value read in order from position 0 to its end on the
/// active buffer (mode `bmRead`, field not written during the edit) is
/// stored in the buffer's blob cache, and every later stream on that record
/// reads it from there without engine calls. A memo's size and bytes are its
/// characters, without the terminator the engine transfers; a binary value's
/// are its bytes. A record inserted and not yet posted has no stored value:
/// it reads as empty.
///
/// *Writing.* Each write is handed at once, with its position, to the
/// engine's pending long values, which send it when the record is posted;
/// it empties the field's cache slot. Writing needs the dataset in
/// `dsEdit` or `dsInsert` ("Dataset not in edit or insert mode") and a
/// writable field ("Field '%s' cannot be modified"): opening with `bmWrite`
/// or `bmReadWrite` checks it, a write on a `bmRead` stream checks it then.
///
/// *Closing.* A stream that wrote or truncated marks the field `Modified`
/// and notifies `deFieldChange`; an exception from that notification is
/// reported through the application object and goes no further.
///
/// Without a record buffer (an inactive or empty dataset) every read and
/// write is empty. Positions are not compared with the value's size.
class TODBCBlobStream : public TStream {
 public:
  /// Opens a stream on `Field` (which must be a blob field of a
  /// `TODBCDataSet`: another raises "Invalid class typecast"). Opening for
  /// writing empties the field's cache slot, then may raise as above;
  /// `bmWrite` truncates.
  TODBCBlobStream(TField* Field, TBlobStreamMode Mode);
  ~TODBCBlobStream() override;
  TODBCBlobStream(const TODBCBlobStream&) = delete;
  TODBCBlobStream& operator=(const TODBCBlobStream&) = delete;

  std::int64_t Read(void* Buffer, std::int64_t Count) override;
  std::int64_t Write(const void* Buffer, std::int64_t Count) override;
  /// From the beginning (0), the current position (1) or the end (2, which
  /// asks `GetBlobSize`); another origin leaves the position. Returns it.
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;

  /// Marks the stream modified and empties the field's cache slot: what is
  /// written afterwards replaces the value. No engine call is made.
  void Truncate();
  /// Size of the value in bytes: 0 without a record buffer; the cached
  /// value's length; else the stored value's size from the engine.
  std::int64_t GetBlobSize();

  TBlobField* BlobField() const { return FBlobField; }
  TODBCDataSet* DataSet() const { return FDataSet; }
  TRecordBuffer RecordBuffer() const { return FRecordBuffer; }
  TBlobStreamMode Mode() const { return FMode; }
  std::int32_t FieldNo() const { return FFieldNo; }
  /// A record buffer was found.
  bool Opened() const { return FOpened; }
  /// The stream has written or truncated.
  bool Modified() const { return FModified; }
  /// The whole value is in the buffer's blob cache.
  bool Cached() const { return FCached; }
  /// Bytes gathered so far by reads in order from position 0.
  std::int64_t CacheSize() const { return FCacheSize; }

 private:
  bool HasStoredValue() const;
  std::int32_t EngineSize();
  void LoadValue();
  void CheckWritable() const;

  TBlobField* FBlobField = nullptr;
  TODBCDataSet* FDataSet = nullptr;
  TRecordBuffer FRecordBuffer = nullptr;
  TBlobStreamMode FMode = bmRead;
  std::int32_t FFieldNo = 0;
  bool FOpened = false;
  bool FModified = false;
  std::int64_t FPosition = 0;
  /// The stored value, read whole from the engine on the first read the
  /// cache cannot serve (null until then).
  std::shared_ptr<std::string> FReadCache;
  bool FCached = false;
  std::int64_t FCacheSize = 0;

  /// The cached value while `Cached`.
  std::shared_ptr<const std::string> FCachedValue;
  /// The engine's size of the stored value once asked (-1: not yet).
  std::int32_t FEngineSize = -1;
  /// A memo: the engine's size counts a terminator that is not part of it.
  bool FMemo = false;
};

}  // namespace zephrin
