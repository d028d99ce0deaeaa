// TDataSet: the dataset base class. It owns a ring of record buffers and
// decides when to fetch, scroll, edit and post; descendants fill and read
// the buffers through the record-buffer interface (the protected virtual
// operations below).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zephrin/db/Bcd.h"
#include "zephrin/db/DataSetTypes.h"
#include "zephrin/db/FieldDefs.h"
#include "zephrin/db/Fields.h"
#include "zephrin/rtl/Component.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/List.h"
#include "zephrin/rtl/Variant.h"

namespace zephrin {

class TDataSet;
class TDataSource;
class TField;
class TStream;
class TStrings;

/// Event of a dataset (sender: the dataset).
using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
/// Error event of `Post`, `Edit` and `Delete`: the handler sets `Action` to
/// `daFail` (raise the error, the default), `daAbort` (stop silently) or
/// `daRetry` (run the operation again).
using TDataSetErrorEvent = std::function<void(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action)>;
/// Filter event (stored for descendants that filter records).
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;

/// The dataset base class.
///
/// *Buffer ring.* While open, the dataset holds `BufferCount` record buffers
/// (as many as its most demanding data link asks for, at least one) plus
/// one spare buffer that fetches go into. Buffers come from
/// `AllocRecordBuffer` and go back through `FreeRecordBuffer` on every close,
/// also after a failed open. Moving within the ring copies nothing; fetching
/// past its end fills the spare buffer and rotates the buffer pointers.
///
/// *Cursor.* The descendant's position (its "cursor") is independent of the
/// active record. Before any operation that works on the cursor's record
/// (edit, post, delete, cancel, refresh, fetching around the ring) the
/// dataset calls `UpdateCursorPos`, which repositions the cursor through
/// `InternalSetToRecord` (or `InternalFirst`/`InternalLast` for buffers
/// flagged `bfBOF`/`bfEOF`) when it is not already on that record.
///
/// *New records.* `Insert` and `Append` initialise a buffer with `InitRecord`
/// (flag `bfInserted`). An inserted record carries the bookmark of the record
/// it was inserted before; repositioning the cursor for it goes there (or to
/// the start of an empty dataset, or to the end for an appended record).
///
/// *Opening.* `Open` runs `OpenCursor(false)`, which calls `InternalOpen`;
/// then the ring is allocated and filled. A descendant whose `OpenCursor`
/// does not reach the base's (a statement run only for its effect) leaves
/// the dataset active without buffers or records. A failed open is cleaned
/// up by `CloseCursor`, the same path as a close.
///
/// *Forward-only.* After `SetUniDirectional(true)` `Last` only moves the
/// cursor past the end and reads nothing back; the descendant refuses the
/// backward moves itself.
///
/// *Destruction.* The record-buffer operations are virtual, so a descendant
/// must close the dataset in its own destructor (`CloseOnDestroy`); the base
/// destructor cannot reach the descendant's buffer operations any more.
class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* AOwner);
  ~TDataSet() override;

  // --- Opening and closing -------------------------------------------------

  bool GetActive() const { return FState != dsInactive; }
  /// Opens or closes. While the component is read from a stream the value
  /// is only recorded; `Loaded` applies it.
  void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  void Loaded() override;

  TDataSetState State() const { return FState; }
  /// True when the dataset made its fields itself at the last open (there
  /// were no persistent fields).
  bool DefaultFields() const { return FDefaultFields; }

  /// Raise the closed-dataset or open-dataset error, naming the dataset.
  void CheckActive() const;
  void CheckInactive() const;
  /// Posts or cancels a pending edit (post when modified) so that the
  /// dataset is in browse state; raises when closed.
  void CheckBrowseMode();

  // --- Navigation -----------------------------------------------------------

  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  /// Moves `Distance` records (negative: backwards); returns how far it got.
  int MoveBy(int Distance);
  /// True after a move hit the start (or after `First`/open) or the end.
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const { return FActiveRecord >= FRecordCount; }
  /// Re-reads the records around the cursor's record into the ring.
  void Resync(TResyncMode Mode);
  /// Re-reads the data (`InternalRefresh`), then the records around the
  /// current one.
  void Refresh();
  /// Puts the cursor on the active record.
  void UpdateCursorPos();
  /// Forgets where the cursor is; the next `UpdateCursorPos` repositions it.
  void CursorPosChanged() { FCurrentRecord = -1; }

  /// While disabled, data links hear nothing; `EnableControls` sends one
  /// state change (when the state differs) and one dataset or layout change.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount != 0; }

  // --- Bookmarks ------------------------------------------------------------

  /// The active record's bookmark, or empty when there is none (empty
  /// dataset, new record).
  TBookmark GetBookmark();
  /// Makes the bookmarked record active (the ring is centred on it); an
  /// empty bookmark does nothing.
  void GotoBookmark(const TBookmark& Bookmark);
  void FreeBookmark(TBookmark& Bookmark) { Bookmark.clear(); }
  /// True for a bookmark of this open dataset's size.
  virtual bool BookmarkValid(const TBookmark& Bookmark);
  /// Orders two bookmarks by the leading `BookmarkKeySize` bytes, read as a
  /// little-endian number; an empty bookmark comes first. -1, 0 or 1.
  virtual int CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2);
  TBookmarkStr Bookmark() { return GetBookmark(); }
  void SetBookmark(const TBookmarkStr& Value) { GotoBookmark(Value); }
  /// Whether the active record has a bookmark.
  bool BookmarkAvailable();
  int BookmarkSize() const { return FBookmarkSize; }

  // --- Counting -------------------------------------------------------------

  int RecordCount() { return GetRecordCount(); }
  int RecNo() { return GetRecNo(); }
  /// Makes record number `Value` active; the base does nothing.
  virtual void SetRecNo(int Value);
  virtual bool IsSequenced();

  // --- Editing --------------------------------------------------------------

  void Edit();
  void Insert();
  void Append();
  virtual void Post();
  virtual void Cancel();
  void Delete();
  /// Insert or append a complete record in one step (`InternalAddRecord`):
  /// field i takes `Values[i]`; an empty variant leaves a field as
  /// initialised, Null clears it.
  void InsertRecord(const std::vector<Variant>& Values);
  void AppendRecord(const std::vector<Variant>& Values);
  /// Sets every field of the record being edited to null.
  void ClearFields();
  /// Asks the data links to write pending control values (`deUpdateRecord`);
  /// outside the edit states raises the not-editing error.
  void UpdateRecord();
  bool Modified() const { return FModified; }
  bool CanModify() { return GetCanModify(); }

  // --- Fields ---------------------------------------------------------------

  TFields& Fields() { return FFields; }
  const TFields& Fields() const { return FFields; }
  int FieldCount() const { return FFields.Count(); }
  TFieldDefs& FieldDefs() { return FFieldDefs; }
  /// Fills `FieldDefs`: from the open cursor (`InternalInitFieldDefs`), or by
  /// opening an information-only cursor, which is closed again also on failure.
  virtual void InitFieldDefs();
  TField* FindField(const std::string& FieldName) const { return FFields.FindField(FieldName); }
  TField* FieldByName(const std::string& FieldName) const { return FFields.FieldByName(FieldName); }
  /// Adds to `List` the fields named in `FieldNames` (separated by ";");
  /// an unknown name raises the field-not-found error.
  void GetFieldList(std::vector<TField*>& List, const std::string& FieldNames) const;
  /// The same into a `TList` of `TField`; nothing is added when a name fails.
  void GetFieldList(TList& List, const std::string& FieldNames) const;
  void GetFieldNames(TStrings& List) const { FFields.GetFieldNames(List); }
  /// Creates a field for every field definition (owned by the dataset).
  void CreateFields();
  /// Binds (true) or unbinds the fields: field numbers from the definitions,
  /// offsets of calculated fields in the calculated-field area (each takes a
  /// has-value byte and `DataSize` bytes), blob fields numbered 0, 1, 2 ...
  void BindFields(bool Binding);
  /// Destroys the fields (those the dataset owns and the others alike).
  virtual void DestroyFields();
  /// The value of the field named `FieldName` (raises when there is none).
  Variant FieldValues(const std::string& FieldName) const;
  void SetFieldValues(const std::string& FieldName, const Variant& Value);

  // --- Field data (the field classes call these) ------------------------------

  /// Reads `Field`'s native value from the record buffer chosen by the state
  /// into `Buffer` (null: only ask); false when null. The base has no data.
  virtual bool GetFieldData(TField* Field, void* Buffer);
  /// Writes `Field`'s native value (null `Buffer` = null). The base stores
  /// nothing.
  virtual void SetFieldData(TField* Field, const void* Buffer);
  /// A stream over a blob field's value; the base has none (null).
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode);
  virtual void CloseBlob(TField* Field);
  /// Reads the cursor's current record into `Buffer`; the base cannot.
  virtual bool GetCurrentRecord(TRecordBuffer Buffer);
  /// Converts zero-terminated text for the data source (`ToOem`) or from it.
  /// `Src` and `Dest` may be the same buffer, and the fields always pass the
  /// same buffer. Returns the length. The base copies when they differ.
  virtual int Translate(const char* Src, char* Dest, bool ToOem);
  /// Packed decimal to currency and back, for BCD fields. False when the
  /// value does not convert (no precision, out of range).
  virtual bool BCDToCurr(const void* BCD, Currency& Curr);
  virtual bool CurrToBCD(Currency Curr, void* BCD, int Precision, int Decimals);
  /// The value of `Field` as the dataset sees it in state `State`
  /// (`dsOldValue`, `dsNewValue`, `dsCurValue`): the field is read with the
  /// state switched for the duration.
  virtual Variant GetStateFieldValue(TDataSetState State, TField* Field);
  virtual void SetStateFieldValue(TDataSetState State, TField* Field, const Variant& Value);

  /// Tells fields, data sources and data links about a change.
  virtual void DataEvent(TDataEvent Event, TDataEventInfo Info);
  /// The data source this dataset follows (master), or null.
  virtual TDataSource* GetDataSource();

  // --- Ring and layout --------------------------------------------------------

  int BufferCount() const { return FBufferCount; }
  /// The buffer of the active record (valid while open).
  TRecordBuffer ActiveBuffer() const;
  /// The buffer being calculated while `State` is `dsCalcFields`.
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
  /// Bytes of the calculated-field area (after binding).
  int CalcFieldsSize() const { return FCalcFieldsSize; }
  /// Number of blob fields (after binding).
  int BlobFieldCount() const { return FBlobFieldCount; }
  int RecordSize() { return GetRecordSize(); }

  // --- Properties and events ------------------------------------------------

  bool AutoCalcFields() const { return FAutoCalcFields; }
  void SetAutoCalcFields(bool Value) { FAutoCalcFields = Value; }
  bool Filtered() const { return FFiltered; }
  /// Stores the filter flag; descendants that filter override it.
  virtual void SetFiltered(bool Value);
  const std::string& Filter() const { return FFilter; }
  void SetFilter(const std::string& Value) { FFilter = Value; }
  /// Whether the dataset may only move forward.
  bool IsUniDirectional() const { return FUniDirectional; }

  const TDataSetNotifyEvent& BeforeOpen() const { return FBeforeOpen; }
  void SetBeforeOpen(TDataSetNotifyEvent V) { FBeforeOpen = std::move(V); }
  const TDataSetNotifyEvent& AfterOpen() const { return FAfterOpen; }
  void SetAfterOpen(TDataSetNotifyEvent V) { FAfterOpen = std::move(V); }
  const TDataSetNotifyEvent& BeforeClose() const { return FBeforeClose; }
  void SetBeforeClose(TDataSetNotifyEvent V) { FBeforeClose = std::move(V); }
  const TDataSetNotifyEvent& AfterClose() const { return FAfterClose; }
  void SetAfterClose(TDataSetNotifyEvent V) { FAfterClose = std::move(V); }
  const TDataSetNotifyEvent& BeforeInsert() const { return FBeforeInsert; }
  void SetBeforeInsert(TDataSetNotifyEvent V) { FBeforeInsert = std::move(V); }
  const TDataSetNotifyEvent& AfterInsert() const { return FAfterInsert; }
  void SetAfterInsert(TDataSetNotifyEvent V) { FAfterInsert = std::move(V); }
  const TDataSetNotifyEvent& BeforeEdit() const { return FBeforeEdit; }
  void SetBeforeEdit(TDataSetNotifyEvent V) { FBeforeEdit = std::move(V); }
  const TDataSetNotifyEvent& AfterEdit() const { return FAfterEdit; }
  void SetAfterEdit(TDataSetNotifyEvent V) { FAfterEdit = std::move(V); }
  const TDataSetNotifyEvent& BeforePost() const { return FBeforePost; }
  void SetBeforePost(TDataSetNotifyEvent V) { FBeforePost = std::move(V); }
  const TDataSetNotifyEvent& AfterPost() const { return FAfterPost; }
  void SetAfterPost(TDataSetNotifyEvent V) { FAfterPost = std::move(V); }
  const TDataSetNotifyEvent& BeforeCancel() const { return FBeforeCancel; }
  void SetBeforeCancel(TDataSetNotifyEvent V) { FBeforeCancel = std::move(V); }
  const TDataSetNotifyEvent& AfterCancel() const { return FAfterCancel; }
  void SetAfterCancel(TDataSetNotifyEvent V) { FAfterCancel = std::move(V); }
  const TDataSetNotifyEvent& BeforeDelete() const { return FBeforeDelete; }
  void SetBeforeDelete(TDataSetNotifyEvent V) { FBeforeDelete = std::move(V); }
  const TDataSetNotifyEvent& AfterDelete() const { return FAfterDelete; }
  void SetAfterDelete(TDataSetNotifyEvent V) { FAfterDelete = std::move(V); }
  const TDataSetNotifyEvent& BeforeScroll() const { return FBeforeScroll; }
  void SetBeforeScroll(TDataSetNotifyEvent V) { FBeforeScroll = std::move(V); }
  const TDataSetNotifyEvent& AfterScroll() const { return FAfterScroll; }
  void SetAfterScroll(TDataSetNotifyEvent V) { FAfterScroll = std::move(V); }
  const TDataSetNotifyEvent& OnNewRecord() const { return FOnNewRecord; }
  void SetOnNewRecord(TDataSetNotifyEvent V) { FOnNewRecord = std::move(V); }
  const TDataSetNotifyEvent& OnCalcFields() const { return FOnCalcFields; }
  void SetOnCalcFields(TDataSetNotifyEvent V) { FOnCalcFields = std::move(V); }
  const TDataSetErrorEvent& OnPostError() const { return FOnPostError; }
  void SetOnPostError(TDataSetErrorEvent V) { FOnPostError = std::move(V); }
  const TDataSetErrorEvent& OnEditError() const { return FOnEditError; }
  void SetOnEditError(TDataSetErrorEvent V) { FOnEditError = std::move(V); }
  const TDataSetErrorEvent& OnDeleteError() const { return FOnDeleteError; }
  void SetOnDeleteError(TDataSetErrorEvent V) { FOnDeleteError = std::move(V); }
  const TFilterRecordEvent& OnFilterRecord() const { return FOnFilterRecord; }
  void SetOnFilterRecord(TFilterRecordEvent V) { FOnFilterRecord = std::move(V); }

 protected:
  // --- The record-buffer interface --------------------------------------------
  // Descendants implement these; where the base has no behaviour of its own
  // it raises the abstract-method error (`IsCursorOpen` answers false).

  /// A new record buffer for the ring.
  virtual TRecordBuffer AllocRecordBuffer();
  /// Releases a buffer from `AllocRecordBuffer` and sets it to null.
  virtual void FreeRecordBuffer(TRecordBuffer& Buffer);
  /// Prepares `Buffer` for a new record: `InternalInitRecord`,
  /// `ClearCalcFields`, flag `bfInserted`.
  virtual void InitRecord(TRecordBuffer Buffer);
  /// Sets the data part of a buffer to the values of a new record.
  virtual void InternalInitRecord(TRecordBuffer Buffer);
  /// Fetches the record at (`gmCurrent`), after (`gmNext`) or before
  /// (`gmPrior`) the cursor into `Buffer` and moves the cursor onto it.
  /// `DoCheck`: raise on errors rather than answer `grError`.
  virtual TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck);
  /// Size of a record's data (the descendant's own layout).
  virtual int GetRecordSize();
  /// Copies the buffer's `BookmarkSize` bookmark bytes to `Data`, and back.
  virtual void GetBookmarkData(TRecordBuffer Buffer, void* Data);
  virtual void SetBookmarkData(TRecordBuffer Buffer, const void* Data);
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer);
  virtual void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value);
  /// Leading bookmark bytes that carry data; `CompareBookmarks` reads only
  /// these. The base: all `BookmarkSize` bytes.
  virtual int BookmarkKeySize();
  /// Cursor before the first record, and after the last.
  virtual void InternalFirst();
  virtual void InternalLast();
  /// Cursor on the bookmarked record (`BookmarkSize` bytes).
  virtual void InternalGotoBookmark(const void* Bookmark);
  /// Cursor on the record held in `Buffer`.
  virtual void InternalSetToRecord(TRecordBuffer Buffer);
  /// Opens the cursor: field definitions, fields (`CreateFields` when
  /// `DefaultFields`), `BindFields(true)`, the descendant's layout.
  virtual void InternalOpen();
  /// Closes the cursor: `BindFields(false)`, `DestroyFields` when
  /// `DefaultFields`, the descendant's own release.
  virtual void InternalClose();
  virtual void InternalInitFieldDefs();
  /// Reports a caught exception (call inside a `catch` block); the base hands
  /// it to the application object.
  virtual void InternalHandleException();
  virtual bool IsCursorOpen();
  /// Edit cycle steps; each runs after `UpdateCursorPos`.
  virtual void InternalEdit();
  virtual void InternalInsert();
  virtual void InternalPost();
  virtual void InternalCancel();
  virtual void InternalDelete();
  /// Writes a complete record held in `Buffer`.
  virtual void InternalAddRecord(TRecordBuffer Buffer, bool Append);
  /// Re-reads the data; the base does nothing.
  virtual void InternalRefresh();
  /// Opens the cursor: `InternalInitFieldDefs` only (`InfoQuery`), or the
  /// full `InternalOpen`. After a failure the dataset calls `CloseCursor`.
  virtual void OpenCursor(bool InfoQuery);
  /// Frees the ring and, when the open got as far, `InternalClose`.
  virtual void CloseCursor();
  virtual bool GetCanModify();
  virtual int GetRecordCount();
  virtual int GetRecNo();
  /// Sets the calculated-field area of `Buffer` to no values; the base
  /// knows no layout and does nothing.
  virtual void ClearCalcFields(TRecordBuffer Buffer);
  /// Runs `OnCalcFields` on `Buffer` in state `dsCalcFields` when the
  /// dataset has calculated fields; descendants call it from `GetRecord`.
  virtual void GetCalcFields(TRecordBuffer Buffer);
  /// Runs the calculation on `Buffer` (`ClearCalcFields`, `OnCalcFields`).
  virtual void CalculateFields(TRecordBuffer Buffer);

  // Events; overrides call the base.
  virtual void DoBeforeOpen();
  virtual void DoAfterOpen();
  virtual void DoBeforeClose();
  virtual void DoAfterClose();
  virtual void DoBeforeInsert();
  virtual void DoAfterInsert();
  virtual void DoBeforeEdit();
  virtual void DoAfterEdit();
  virtual void DoBeforePost();
  virtual void DoAfterPost();
  virtual void DoBeforeCancel();
  virtual void DoAfterCancel();
  virtual void DoBeforeDelete();
  virtual void DoAfterDelete();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  virtual void DoOnNewRecord();
  virtual void DoOnCalcFields();

  // --- Helpers for descendants ------------------------------------------------

  /// Closes the dataset during destruction; errors go to
  /// `InternalHandleException`. Descendants call it first in their destructor.
  void CloseOnDestroy() noexcept;
  void SetBookmarkSize(int Value) { FBookmarkSize = Value; }
  void SetUniDirectional(bool Value) { FUniDirectional = Value; }
  /// Changes the state and tells the data links (`deUpdateState`).
  void SetState(TDataSetState Value);
  /// Switches the state without telling anyone; returns the old state for
  /// `RestoreState`.
  TDataSetState SetTempState(TDataSetState Value);
  void RestoreState(TDataSetState Value) { FState = Value; }
  void SetModified(bool Value) { FModified = Value; }
  /// The ring's buffer at `Index` (0 to `BufferCount`; the last is spare).
  TRecordBuffer Buffers(int Index) const { return FBuffers.at(static_cast<std::size_t>(Index)); }
  /// Records held in the ring, and the active one's index.
  int BufferedRecordCount() const { return FRecordCount; }
  int ActiveRecord() const { return FActiveRecord; }
  /// Raises the read-only error unless `CanModify`.
  void CheckCanModify();
  /// Raises the required-field error for a required data field without value.
  void CheckRequiredFields();
  /// Runs `Operation` after `UpdateCursorPos`; on `EDatabaseError` asks
  /// `ErrorEvent` whether to fail, abort or retry.
  void CheckOperation(void (TDataSet::*Operation)(), const TDataSetErrorEvent& ErrorEvent);
  /// Resizes the ring to what the data links need.
  void UpdateBufferCount();
  /// Whether there are fields whose value the dataset computes itself.
  bool HasInternalCalcFields() const { return FInternalCalcFields; }

 private:
  friend class TDataLink;
  friend class TDataSource;
  friend class TField;
  enum class TInsertAnchor : std::uint8_t { Bookmark, First, Last };

  void OpenDataSet();
  void CloseDataSet();
  void SetBufferCount(int Value);
  void FreeBuffers() noexcept;
  void ClearBuffers();
  void ActivateBuffers();
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void SetCurrentRecord(int Index);
  /// Moves the buffer pointer at `From` to `To`, shifting those between.
  void MoveBuffer(int From, int To);
  void BeginInsertAppend();
  void EndInsertAppend();
  void PrepareInsertBuffer();
  void PrepareAppendBuffer();
  void AddRecord(const std::vector<Variant>& Values, bool Append);
  void SetFields(const std::vector<Variant>& Values);
  void FreeFieldBuffers();
  void UpdateCalcFields();
  void AddDataSource(TDataSource* Source);
  void RemoveDataSource(TDataSource* Source);
  void NotifyDataSources(TDataEvent Event, TDataEventInfo Info);
  void FireEvent(const TDataSetNotifyEvent& Event);

  TFields FFields;
  TFieldDefs FFieldDefs;
  std::vector<TDataSource*> FDataSources;
  std::vector<TRecordBuffer> FBuffers;
  int FBufferCount = 0;
  int FRecordCount = 0;
  int FActiveRecord = 0;
  int FCurrentRecord = -1;
  TRecordBuffer FCalcBuffer = nullptr;
  int FCalcFieldsSize = 0;
  int FBlobFieldCount = 0;
  int FBookmarkSize = 0;
  int FDisableCount = 0;
  TDataSetState FState = dsInactive;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  TInsertAnchor FInsertAnchor = TInsertAnchor::Bookmark;
  bool FBOF = true;
  bool FEOF = true;
  bool FModified = false;
  bool FStreamedActive = false;
  bool FDefaultFields = false;
  bool FInternalOpenComplete = false;
  bool FInternalCalcFields = false;
  bool FAutoCalcFields = true;
  bool FFiltered = false;
  bool FUniDirectional = false;
  std::string FFilter;

  TDataSetNotifyEvent FBeforeOpen, FAfterOpen, FBeforeClose, FAfterClose;
  TDataSetNotifyEvent FBeforeInsert, FAfterInsert, FBeforeEdit, FAfterEdit;
  TDataSetNotifyEvent FBeforePost, FAfterPost, FBeforeCancel, FAfterCancel;
  TDataSetNotifyEvent FBeforeDelete, FAfterDelete, FBeforeScroll, FAfterScroll;
  TDataSetNotifyEvent FOnNewRecord, FOnCalcFields;
  TDataSetErrorEvent FOnPostError, FOnEditError, FOnDeleteError;
  TFilterRecordEvent FOnFilterRecord;
};

}  // namespace zephrin
