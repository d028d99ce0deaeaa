// A small in-memory dataset for the framework's tests: rows held in a vector,
// the record-buffer interface implemented over them, and every call into the
// interface recorded.
//
// Record buffer layout: for each column one null byte (1 = has value) and
// the column's native bytes; then the calculated-field area; one flag byte;
// the 8-byte bookmark. Only the bookmark's first four bytes carry data (the
// row's id); the other four change with every fetch, so that comparisons
// that read them would notice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zephrin/db/BlobField.h"
#include "zephrin/db/DataSet.h"
#include "zephrin/db/DbMessages.h"
#include "zephrin/db/Field.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Stream.h"

namespace zephrin::test {

// Plays the storage driver under TDataSet, with Rows as the table and FCursor as the read
// position. GetRecord moves the cursor, copies a row's bytes into the caller's buffer and stamps
// it with a flag and the row's id. Field reads and writes then work on that buffer, and posting
// copies it back into Rows. Blob values stay outside the buffer: they are found through the
// bookmark's id, and edits wait in FBlobEdits until a post stores them or a cancel drops them.
// Columns are set up first, because opening derives the field definitions and the buffer size from
// them.
class TMemoryDataSet : public TDataSet {
 public:
  // Offsets run on from column to column. With ID as an integer and NAME as a string of size 20,
  // ID has Offset 0 and Native 4, NAME has Offset 5 and Native 21, and FDataSize ends at 27.
  struct TColumn {
    std::string Name;
    TFieldType Type;
    int Size;
    int Offset;  // of the null byte in the data part
    int Native;  // bytes of the native value
  };
  // Id is the row's identity for bookmarks and comes from FNextId. It is separate from the value
  // in a column called ID, so the two may differ.
  struct TRow {
    std::int32_t Id;
    std::vector<std::byte> Data;
    std::map<int, std::string> Blobs;  // by column index; absent = null
  };

  // The reserve means that recording does not reallocate Calls until more than 4096 entries are
  // held.
  explicit TMemoryDataSet(TComponent* AOwner = nullptr) : TDataSet(AOwner) { Calls.reserve(4096); }
  // Closing has to happen in this destructor: once it has finished, virtual calls no longer reach
  // the overrides here, and the members they use are gone.
  ~TMemoryDataSet() override { CloseOnDestroy(); }

  // --- Set-up and inspection -----------------------------------------------------

  void AddColumn(const std::string& Name, TFieldType Type, int Size = 0) {
    // Change columns while the dataset is closed. The flag and bookmark offsets follow FDataSize
    // at once, whereas FBufferSize is worked out only in InternalOpen.
    int Native = NativeSize(Type, Size);
    Columns.push_back({Name, Type, Size, FDataSize, Native});
    FDataSize += 1 + Native;
    // The bytes added by resize are zero, so the new column's null byte reads as null in the rows
    // that already exist.
    for (TRow& Row : Rows) Row.Data.resize(static_cast<std::size_t>(FDataSize));
  }
  void RemoveLastColumn() {
    // The last column's Offset is also the size of everything before it, so it becomes the new
    // data size: dropping NAME from the 27-byte layout leaves 5. At least one column must exist.
    FDataSize = Columns.back().Offset;
    Columns.pop_back();
    for (TRow& Row : Rows) Row.Data.resize(static_cast<std::size_t>(FDataSize));
  }
  /// Appends a row with every column null; returns its index.
  int AddEmptyRow() {
    Rows.push_back({FNextId++, std::vector<std::byte>(static_cast<std::size_t>(FDataSize)), {}});
    return static_cast<int>(Rows.size()) - 1;
  }
  // Bytes must point to at least Native bytes, since exactly that many are copied. A null pointer
  // clears just the null byte and leaves the old value bytes in place, so check IsRawNull before
  // relying on Raw.
  void SetRaw(int Row, int Column, const void* Bytes) {
    const TColumn& C = Columns[static_cast<std::size_t>(Column)];
    std::byte* P = Rows[static_cast<std::size_t>(Row)].Data.data() + C.Offset;
    P[0] = std::byte{Bytes != nullptr};
    if (Bytes != nullptr) std::memcpy(P + 1, Bytes, static_cast<std::size_t>(C.Native));
  }
  bool IsRawNull(int Row, int Column) const {
    const TColumn& C = Columns[static_cast<std::size_t>(Column)];
    return Rows[static_cast<std::size_t>(Row)].Data[static_cast<std::size_t>(C.Offset)] == std::byte{0};
  }
  std::string Raw(int Row, int Column) const {
    const TColumn& C = Columns[static_cast<std::size_t>(Column)];
    const std::byte* P = Rows[static_cast<std::size_t>(Row)].Data.data() + C.Offset + 1;
    return std::string(reinterpret_cast<const char*>(P), static_cast<std::size_t>(C.Native));
  }
  /// A row of the usual two columns ID (integer) and NAME (string).
  int AddRow(std::int32_t Id, const char* Name) {
    int Row = AddEmptyRow();
    SetRaw(Row, 0, &Id);
    if (Name != nullptr) {
      std::string Text(static_cast<std::size_t>(Columns[1].Native), '\0');
      // The copy stops one byte short of the zero-filled text, which keeps a terminator. With a
      // NAME of size 3, Native is 4 and "ABCDE" is stored as "ABC" and a zero.
      std::memcpy(Text.data(), Name, std::min(std::strlen(Name), Text.size() - 1));
      SetRaw(Row, 1, Text.data());
    }
    return Row;
  }
  // Reads the value of column 0, which must be at least four bytes wide, and not TRow::Id. A row
  // fresh from AddEmptyRow gives 0.
  std::int32_t RowId(int Row) const {
    std::int32_t Value = 0;
    std::string Bytes = Raw(Row, 0);
    std::memcpy(&Value, Bytes.data(), sizeof Value);
    return Value;
  }

  std::vector<TColumn> Columns;
  std::vector<TRow> Rows;
  /// Names of the interface operations in call order (static texts, so that
  /// recording allocates nothing while within the reserved room).
  std::vector<const char*> Calls;
  bool ReadOnlyData = false;
  /// Deliver smallint and word values in 4 bytes, as a driver layer may.
  bool WideShorts = false;
  /// Open without the record cursor (`OpenCursor` skips the base's open).
  bool OpenWithoutRecords = false;
  /// The data source `GetDataSource` reports (a master).
  TDataSource* Master = nullptr;
  /// The next `InternalPost` calls raise this many times.
  int PostFailures = 0;

  std::vector<std::string> CallList() const { return {Calls.begin(), Calls.end()}; }
  /// The calls without the bookkeeping ones (flags, bookmark bytes, field
  /// data, buffer sizes, cursor-open checks).
  std::vector<std::string> MajorCalls() const {
    std::vector<std::string> Result;
    for (const char* C : Calls) {
      std::string S = C;
      // Names are compared whole, so entries with a suffix such as "GetRecord:next" stay in the
      // result.
      if (S == "GetBookmarkFlag" || S == "SetBookmarkFlag" || S == "GetBookmarkData" || S == "SetBookmarkData" ||
          S == "IsCursorOpen" || S == "GetRecordSize" || S == "GetFieldData" || S == "SetFieldData" ||
          S == "ClearCalcFields" || S == "InternalInitRecord" || S == "BookmarkKeySize")
        continue;
      Result.push_back(S);
    }
    return Result;
  }

  int CursorIndex() const { return FCursor; }
  using TDataSet::ActiveRecord;
  using TDataSet::BufferedRecordCount;
  using TDataSet::Buffers;
  using TDataSet::SetUniDirectional;

  /// The calculated-field area and flag of a buffer, for layout checks.
  int CalcAreaOffset() const { return FDataSize; }
  int BookmarkOffset() const { return FDataSize + CalcFieldsSize() + 1; }

 protected:
  // --- The record-buffer interface ----------------------------------------------------

  TRecordBuffer AllocRecordBuffer() override {
    Calls.push_back("AllocRecordBuffer");
    // FBufferSize is set by InternalOpen, so that has to run before buffers are allocated.
    // FreeRecordBuffer must release the memory with delete[] to match.
    auto* Buffer = new std::byte[static_cast<std::size_t>(FBufferSize)];
    std::memset(Buffer, 0, static_cast<std::size_t>(FBufferSize));
    return Buffer;
  }
  void FreeRecordBuffer(TRecordBuffer& Buffer) override {
    Calls.push_back("FreeRecordBuffer");
    delete[] Buffer;
    Buffer = nullptr;
  }
  void InitRecord(TRecordBuffer Buffer) override {
    Calls.push_back("InitRecord");
    TDataSet::InitRecord(Buffer);
  }
  void InternalInitRecord(TRecordBuffer Buffer) override {
    Calls.push_back("InternalInitRecord");
    // Clears the data part alone, which makes every column null. The calculated area is cleared by
    // ClearCalcFields, and the flag and bookmark are left as they are.
    std::memset(Buffer, 0, static_cast<std::size_t>(FDataSize));
  }
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool /*DoCheck*/) override {
    // The cursor ranges from -1 (before the first row) to Count (after the last). With two rows,
    // successive gmNext calls from -1 give row 0, row 1, then grEOF with the cursor at 2. A
    // further gmNext leaves it at 2, so one gmPrior comes back to row 1.
    int Count = static_cast<int>(Rows.size());
    switch (GetMode) {
      case gmCurrent:
        Calls.push_back("GetRecord:current");
        if (IsUniDirectional()) DatabaseError("Cannot scroll back", this);
        break;
      case gmNext:
        Calls.push_back("GetRecord:next");
        if (FCursor < Count) ++FCursor;
        break;
      case gmPrior:
        Calls.push_back("GetRecord:prior");
        if (IsUniDirectional()) DatabaseError("Cannot scroll back", this);
        if (FCursor >= 0) --FCursor;
        break;
    }
    if (FCursor < 0) return grBOF;
    if (FCursor >= Count) return grEOF;
    const TRow& Row = Rows[static_cast<std::size_t>(FCursor)];
    std::memcpy(Buffer, Row.Data.data(), static_cast<std::size_t>(FDataSize));
    // The flag and bookmark go in before GetCalcFields, because BlobValue and GetRecNo identify a
    // record by what its buffer holds there.
    Buffer[FlagOffset()] = static_cast<std::byte>(bfCurrent);
    WriteBookmark(Buffer, Row.Id);
    GetCalcFields(Buffer);
    return grOK;
  }
  int GetRecordSize() override {
    Calls.push_back("GetRecordSize");
    return FDataSize;
  }
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override {
    Calls.push_back("GetBookmarkData");
    std::memcpy(Data, Buffer + BookmarkOffset(), 8);
  }
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override {
    Calls.push_back("SetBookmarkData");
    std::memcpy(Buffer + BookmarkOffset(), Data, 8);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override {
    Calls.push_back("GetBookmarkFlag");
    return static_cast<TBookmarkFlag>(Buffer[FlagOffset()]);
  }
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override {
    Calls.push_back("SetBookmarkFlag");
    Buffer[FlagOffset()] = static_cast<std::byte>(Value);
  }
  // Of the 8 bookmark bytes, these 4 identify the row. WriteBookmark, InternalGotoBookmark,
  // GetRecNo and BlobValue use the same four, so a change to the key must reach all of them.
  int BookmarkKeySize() override {
    Calls.push_back("BookmarkKeySize");
    return 4;
  }
  void InternalFirst() override {
    Calls.push_back("InternalFirst");
    if (IsUniDirectional()) DatabaseError("Cannot scroll back", this);
    // The cursor goes before the first row, not onto it, so that the following gmNext delivers row
    // 0. InternalLast mirrors this by stopping at the row count, from where gmPrior delivers the
    // last row.
    FCursor = -1;
  }
  void InternalLast() override {
    Calls.push_back("InternalLast");
    FCursor = static_cast<int>(Rows.size());
  }
  void InternalGotoBookmark(const void* Bookmark) override {
    Calls.push_back("InternalGotoBookmark");
    if (IsUniDirectional()) DatabaseError("Cannot scroll back", this);
    std::int32_t Id = 0;
    std::memcpy(&Id, Bookmark, sizeof Id);
    // The lookup is by id, so a bookmark still finds its row after inserts or deletes have shifted
    // the index. The cursor moves only once the row is found; a failed lookup leaves it where it
    // was.
    int Index = FindRow(Id);
    if (Index < 0) DatabaseError(DbMessages::SRecordNotFound, this);
    FCursor = Index;
  }
  void InternalSetToRecord(TRecordBuffer Buffer) override {
    Calls.push_back("InternalSetToRecord");
    InternalGotoBookmark(Buffer + BookmarkOffset());
  }
  void InternalOpen() override {
    Calls.push_back("InternalOpen");
    SetBookmarkSize(8);
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    // Computed after the fields are created and bound, since it includes CalcFieldsSize. For 27
    // data bytes and no calculated fields it is 27 + 0 + 1 + 8 = 36, with the flag at 27 and the
    // bookmark at 28.
    FBufferSize = FDataSize + CalcFieldsSize() + 1 + 8;
    FOldBuffer.assign(static_cast<std::size_t>(FBufferSize), std::byte{0});
    FCursor = -1;
    FOpen = true;
  }
  void InternalClose() override {
    Calls.push_back("InternalClose");
    // Fields are unbound before the default ones are destroyed, the reverse of the order in
    // InternalOpen.
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    FOpen = false;
  }
  void InternalInitFieldDefs() override {
    Calls.push_back("InternalInitFieldDefs");
    FieldDefs().Clear();
    for (std::size_t I = 0; I < Columns.size(); ++I)
      FieldDefs().AddFieldDef(Columns[I].Name, Columns[I].Type, Columns[I].Size, false, static_cast<int>(I) + 1);
  }
  bool IsCursorOpen() override {
    Calls.push_back("IsCursorOpen");
    return FOpen;
  }
  void OpenCursor(bool InfoQuery) override {
    Calls.push_back(InfoQuery ? "OpenCursor:info" : "OpenCursor");
    if (!InfoQuery && OpenWithoutRecords) return;  // as a statement run for its effect
    TDataSet::OpenCursor(InfoQuery);
  }
  void CloseCursor() override {
    Calls.push_back("CloseCursor");
    TDataSet::CloseCursor();
  }
  void InternalEdit() override {
    Calls.push_back("InternalEdit");
    // Keeps the whole record as it was before the edit; FieldBuffer hands out this copy in state
    // dsOldValue. The active buffer must hold FBufferSize bytes.
    std::memcpy(FOldBuffer.data(), ActiveBuffer(), FOldBuffer.size());
    FBlobEdits.clear();
  }
  void InternalInsert() override { Calls.push_back("InternalInsert"); }
  void InternalPost() override {
    Calls.push_back("InternalPost");
    // The refusal comes before anything is stored, so the row and the pending blobs survive for
    // another attempt. With PostFailures at 2, two posts raise and the third goes through.
    if (PostFailures > 0) {
      --PostFailures;
      DatabaseError("Post refused", this);
    }
    if (State() == dsEdit) {
      // The edited row is taken from FCursor, not looked up by bookmark, so the cursor must stand
      // on the record being edited.
      TRow& Row = Rows[static_cast<std::size_t>(FCursor)];
      std::memcpy(Row.Data.data(), ActiveBuffer(), static_cast<std::size_t>(FDataSize));
      StoreBlobs(Row);
    } else {
      InsertRowAtCursor(ActiveBuffer(), false);
    }
    FBlobEdits.clear();
  }
  void InternalCancel() override {
    Calls.push_back("InternalCancel");
    FBlobEdits.clear();
  }
  void InternalDelete() override {
    Calls.push_back("InternalDelete");
    // FCursor must be on a row. It keeps its value, so it now denotes the row that followed, or
    // the end position if the last row went: deleting index 4 of 5 leaves the cursor at 4 with 4
    // rows.
    Rows.erase(Rows.begin() + FCursor);
  }
  void InternalAddRecord(TRecordBuffer Buffer, bool Append) override {
    Calls.push_back(Append ? "InternalAddRecord:append" : "InternalAddRecord:insert");
    InsertRowAtCursor(Buffer, Append);
    FBlobEdits.clear();
  }
  void InternalRefresh() override {
    Calls.push_back("InternalRefresh");
    Close();
    Open();
  }
  void InternalHandleException() override {
    Calls.push_back("InternalHandleException");
    TDataSet::InternalHandleException();
  }
  bool GetCanModify() override {
    Calls.push_back("GetCanModify");
    return !ReadOnlyData;
  }
  int GetRecordCount() override {
    Calls.push_back("GetRecordCount");
    CheckActive();
    return static_cast<int>(Rows.size());
  }
  int GetRecNo() override {
    Calls.push_back("GetRecNo");
    CheckActive();
    // The position comes from the bookmark in the buffer, because the cursor may stand on another
    // row than the active record. The result counts from 1, and -1 means no such row.
    TRecordBuffer Buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
    if (IsEmpty() || Buffer == nullptr) return -1;
    std::int32_t Id = 0;
    std::memcpy(&Id, Buffer + BookmarkOffset(), sizeof Id);
    int Index = FindRow(Id);
    return Index < 0 ? -1 : Index + 1;
  }
  void ClearCalcFields(TRecordBuffer Buffer) override {
    Calls.push_back("ClearCalcFields");
    std::memset(Buffer + FDataSize, 0, static_cast<std::size_t>(CalcFieldsSize()));
  }

 public:
  // --- Field data -------------------------------------------------------------------

  bool GetFieldData(TField* Field, void* Buffer) override {
    Calls.push_back("GetFieldData");
    TRecordBuffer Record = FieldBuffer();
    if (Record == nullptr) return false;
    // Positive field numbers are column indexes plus one, as InternalInitFieldDefs assigns them.
    // Other fields live in the calculated area, where each slot is also a null byte followed by
    // the value.
    if (Field->FieldNo() > 0) {
      const TColumn& C = Columns[static_cast<std::size_t>(Field->FieldNo() - 1)];
      // For a blob this reports only whether there is a value and leaves Buffer unfilled; the
      // content is read through CreateBlobStream. An empty blob counts as null.
      if (Field->IsBlob()) return !BlobValue(Field->FieldNo() - 1, Record).empty();
      if (Record[C.Offset] == std::byte{0}) return false;
      if (Buffer != nullptr && WideShorts && (C.Type == ftSmallint || C.Type == ftWord)) {
        std::int16_t Short = 0;
        std::memcpy(&Short, Record + C.Offset + 1, sizeof Short);
        // Smallint is sign-extended and word zero-extended: the bytes FF FF become -1 for the
        // first and 65535 for the second. The caller's buffer needs room for 4 bytes here, not 2.
        std::int32_t Wide = C.Type == ftSmallint ? Short : static_cast<std::uint16_t>(Short);
        std::memcpy(Buffer, &Wide, sizeof Wide);
        return true;
      }
      if (Buffer != nullptr) std::memcpy(Buffer, Record + C.Offset + 1, static_cast<std::size_t>(C.Native));
      return true;
    }
    if (State() != dsBrowse && State() != dsEdit && State() != dsInsert && State() != dsCalcFields) return false;
    const std::byte* Slot = Record + FDataSize + Field->Offset();
    if (Slot[0] == std::byte{0}) return false;
    if (Buffer != nullptr) std::memcpy(Buffer, Slot + 1, static_cast<std::size_t>(Field->DataSize()));
    return true;
  }

  void SetFieldData(TField* Field, const void* Buffer) override {
    Calls.push_back("SetFieldData");
    TDataSetState S = State();
    if (S != dsEdit && S != dsInsert && S != dsSetKey && S != dsCalcFields && S != dsFilter && S != dsNewValue)
      DatabaseError(DbMessages::SNotEditing, this);
    TRecordBuffer Record = FieldBuffer();
    if (Field->FieldNo() > 0) {
      if (S == dsCalcFields) DatabaseError(DbMessages::SNotEditing, this);
      if (Field->ReadOnly() && S != dsFilter)
        DatabaseErrorFmt(DbMessages::SFieldReadOnly, {Field->DisplayName()}, this);
      // Validation precedes the copy, so an exception from it leaves the record unchanged.
      Field->Validate(Buffer);
      if (Record != nullptr && Field->FieldKind() != fkInternalCalc) {
        const TColumn& C = Columns[static_cast<std::size_t>(Field->FieldNo() - 1)];
        Record[C.Offset] = std::byte{Buffer != nullptr};
        if (Buffer != nullptr) std::memcpy(Record + C.Offset + 1, Buffer, static_cast<std::size_t>(C.Native));
      }
    } else if (Record != nullptr) {
      std::byte* Slot = Record + FDataSize + Field->Offset();
      Slot[0] = std::byte{Buffer != nullptr};
      if (Buffer != nullptr) std::memcpy(Slot + 1, Buffer, static_cast<std::size_t>(Field->DataSize()));
    }
    // Calculating, filtering and new-value writes raise no change event; the editing states and
    // dsSetKey do.
    if (S != dsCalcFields && S != dsFilter && S != dsNewValue) DataEvent(deFieldChange, FieldInfo(Field));
  }

  int Translate(const char* Src, char* Dest, bool ToOem) override {
    Calls.push_back(Src == Dest ? (ToOem ? "Translate:same:oem" : "Translate:same") : "Translate:different");
    return TDataSet::Translate(Src, Dest, ToOem);
  }

  TDataSource* GetDataSource() override { return Master; }

  std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override {
    Calls.push_back("CreateBlobStream");
    return std::make_unique<TBlobStream>(*this, *ObjectAs<TBlobField>(Field), Mode);
  }

 private:
  // A stream over one blob value of the record in the field's buffer.
  // Writes are kept until the stream goes; then they become the pending
  // value of the edit, the field is marked modified and the change notified.
  class TBlobStream : public TStream {
   public:
    // The value is copied into FData, so later reads and writes touch this copy alone. The dataset
    // and the field must outlive the stream, because its destructor uses both.
    TBlobStream(TMemoryDataSet& DataSet, TBlobField& Field, TBlobStreamMode Mode)
        : FDataSet(DataSet), FField(Field), FMode(Mode) {
      TRecordBuffer Record = DataSet.FieldBuffer();
      FColumn = Field.FieldNo() - 1;
      if (Mode != bmRead) {
        if (DataSet.State() != dsEdit && DataSet.State() != dsInsert) DatabaseError(DbMessages::SNotEditing, &DataSet);
      }
      if (Record != nullptr) FData = DataSet.BlobValue(FColumn, Record);
      if (Mode == bmWrite) {
        // Write mode starts from nothing and counts as modified at once, so opening and dropping
        // such a stream without writing still empties the blob.
        FData.clear();
        FModified = true;
      }
    }
    ~TBlobStream() override {
      if (!FModified) return;
      FDataSet.FBlobEdits[FColumn] = FData;
      FField.SetModified(true);
      // Destructors are noexcept by default, so an exception leaving this one would end the
      // program. The pending value is already recorded by the time the event is sent.
      try {
        FDataSet.DataEvent(deFieldChange, FieldInfo(&FField));
      } catch (...) {
      }
    }
    std::int64_t Read(void* Buffer, std::int64_t Count) override {
      auto Size = static_cast<std::int64_t>(FData.size());
      // Limits the read to what is left: with 5 bytes, position 3 and Count 10, N is 2. At or past
      // the end N is zero or negative, and 0 is returned.
      std::int64_t N = std::min(Count, Size - FPosition);
      if (N <= 0) return 0;
      std::memcpy(Buffer, FData.data() + FPosition, static_cast<std::size_t>(N));
      FPosition += N;
      return N;
    }
    std::int64_t Write(const void* Buffer, std::int64_t Count) override {
      if (FMode == bmRead) return 0;
      auto End = static_cast<std::size_t>(FPosition + Count);
      // Growth fills with zeros, so writing past the end leaves a zeroed gap: 2 bytes written at
      // position 7 of a 5-byte value make it 9 long, with bytes 5 and 6 zero.
      if (FData.size() < End) FData.resize(End);
      std::memcpy(FData.data() + FPosition, Buffer, static_cast<std::size_t>(Count));
      FPosition += Count;
      FModified = true;
      return Count;
    }
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override {
      if (Origin == soFromBeginning) FPosition = Offset;
      if (Origin == soFromCurrent) FPosition += Offset;
      if (Origin == soFromEnd) FPosition = static_cast<std::int64_t>(FData.size()) + Offset;
      return FPosition;
    }

   private:
    TMemoryDataSet& FDataSet;
    TBlobField& FField;
    TBlobStreamMode FMode;
    int FColumn = 0;
    std::string FData;
    std::int64_t FPosition = 0;
    bool FModified = false;
  };

  // These sizes fix the column offsets and the number of bytes copied to and from field buffers. A
  // string gets one byte beyond its Size for the terminator. A result of 0 leaves the column with
  // just its null byte in the row.
  static int NativeSize(TFieldType Type, int Size) {
    switch (Type) {
      case ftString: return Size + 1;
      case ftSmallint:
      case ftWord:
      case ftBoolean: return 2;
      case ftInteger:
      case ftAutoInc:
      case ftDate:
      case ftTime: return 4;
      case ftFloat:
      case ftCurrency:
      case ftDateTime: return 8;
      case ftBCD:
      case ftFMTBcd: return 34;
      case ftBytes: return Size;
      case ftVarBytes: return Size + 2;
      default: return 0;  // blobs live beside the row
    }
  }

  int FlagOffset() const { return FDataSize + CalcFieldsSize(); }

  void WriteBookmark(TRecordBuffer Buffer, std::int32_t Id) {
    std::byte* P = Buffer + BookmarkOffset();
    std::memcpy(P, &Id, sizeof Id);
    // The counter makes two fetches of the same row differ in their last four bytes, for example
    // A5A50000 and then A5A50001, while the id in front stays equal.
    std::uint32_t Filler = 0xA5A50000u + FFiller++;
    std::memcpy(P + 4, &Filler, sizeof Filler);
  }

  int FindRow(std::int32_t Id) const {
    for (std::size_t I = 0; I < Rows.size(); ++I)
      if (Rows[I].Id == Id) return static_cast<int>(I);
    return -1;
  }

  // The buffer field access works on, by state (none for an empty dataset).
  TRecordBuffer FieldBuffer() {
    switch (State()) {
      case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
      case dsEdit:
      case dsInsert:
      case dsNewValue: return ActiveBuffer();
      case dsCalcFields: return CalcBuffer();
      case dsOldValue: return State() == dsOldValue && !IsEmpty() ? FOldBuffer.data() : nullptr;
      default: return nullptr;
    }
  }

  std::string BlobValue(int Column, TRecordBuffer Record) {
    // Pending values are visible only while editing and only for the active buffer. Other buffers,
    // and reads of the old value, get what is stored in the row.
    if ((State() == dsEdit || State() == dsInsert) && Record == ActiveBuffer()) {
      auto It = FBlobEdits.find(Column);
      if (It != FBlobEdits.end()) return It->second;
    }
    // An inserted record has no row in Rows yet, so its bookmark must not be used to look one up.
    if (static_cast<TBookmarkFlag>(Record[FlagOffset()]) == bfInserted) return {};
    std::int32_t Id = 0;
    std::memcpy(&Id, Record + BookmarkOffset(), sizeof Id);
    int Index = FindRow(Id);
    if (Index < 0) return {};
    auto& Blobs = Rows[static_cast<std::size_t>(Index)].Blobs;
    auto It = Blobs.find(Column);
    return It == Blobs.end() ? std::string() : It->second;
  }

  void StoreBlobs(TRow& Row) {
    for (auto& [Column, Value] : FBlobEdits) {
      // An empty value removes the entry, which keeps the rule that an absent entry means null.
      if (Value.empty())
        Row.Blobs.erase(Column);
      else
        Row.Blobs[Column] = Value;
    }
  }

  // A new row from `Buffer` before the cursor's row (at the end when
  // appending or past the end); the cursor goes onto it.
  void InsertRowAtCursor(TRecordBuffer Buffer, bool Append) {
    int Count = static_cast<int>(Rows.size());
    // A cursor before the first row is clamped to 0, so the row goes to the front; with 3 rows and
    // the cursor at 3 it goes to the end.
    int Index = Append ? Count : std::clamp(FCursor, 0, Count);
    // Only the data part is copied; the calculated area, flag and bookmark belong to the buffer.
    // The row takes a fresh id, so it never shares one handed out earlier by FNextId.
    TRow Row{FNextId++, std::vector<std::byte>(Buffer, Buffer + FDataSize), {}};
    StoreBlobs(Row);
    Rows.insert(Rows.begin() + Index, std::move(Row));
    FCursor = Index;
  }

  int FDataSize = 0;
  int FBufferSize = 0;
  int FCursor = -1;
  bool FOpen = false;
  // Starts at 1, so a zeroed bookmark matches no row that was numbered from here.
  std::int32_t FNextId = 1;
  unsigned FFiller = 0;
  std::vector<std::byte> FOldBuffer;
  // Keyed by column index from 0, as TRow::Blobs is, and holds the pending values of one record at
  // a time.
  std::map<int, std::string> FBlobEdits;
};

}  // namespace zephrin::test
