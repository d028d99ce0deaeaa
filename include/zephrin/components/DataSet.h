// TODBCDataSet: the dataset on one engine cursor. It lays out the record
// buffers of the dataset framework on the engine's row images, fetches and
// positions through the engine's block cache, reads and writes field values,
// opens and closes its statement, keeps its database open through usage
// flags, and filters and orders its rows on the server.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zephrin/components/Types.h"
#include "zephrin/db/DataSet.h"
#include "zephrin/engine/ColumnDesc.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Odbc.h"
#include "zephrin/engine/Rewrite.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {

class TODBC;
class TODBCDatabase;
class TODBCDataSet;
class TODBCDataSetUpdateObject;
class TODBCSession;

/// Why a dataset holds its database (bit numbers of `UsageFlags`).
inline constexpr int dfOpen = 0;          ///< the dataset is open
inline constexpr int dfPrepared = 1;      ///< a query is prepared
inline constexpr int dfExecSQL = 2;       ///< a query was executed directly
inline constexpr int dfFieldList = 4;     ///< a table reads its field list
inline constexpr int dfProcPrepared = 6;  ///< a stored procedure is prepared
inline constexpr int dfExecProc = 7;      ///< a stored procedure runs
inline constexpr int dfProcDesc = 8;      ///< procedure parameters are read

/// A data provider for a dataset (an extension point: the library itself
/// makes none).
class IProvider {
 public:
  virtual ~IProvider() = default;
};

/// Makes a provider for a dataset; empty until an application assigns it.
using TCreateProviderProc = std::function<std::shared_ptr<IProvider>(TODBCDataSet* DataSet)>;
/// The hook `GetProvider` calls.
extern TCreateProviderProc CreateProviderProc;

/// The 8-byte record information block of a record buffer: record number
/// (always -1) [0], update status [4], bookmark flag [5].
inline constexpr int RecordInfoSize = 8;

/// The dataset base of tables, queries and stored procedures.
///
/// *Record buffer.* Every buffer of the framework's ring is laid out as:
/// the engine's row image (`RecordSize` bytes), the calculated-field area
/// (`CalcFieldsSize`), one blob cache slot per blob field (a pointer-sized
/// reference to a reference-counted byte string, null = nothing cached), the
/// record information block and the bookmark (`BookmarkSize` bytes, of which
/// the first 4 hold the row position). Offsets are 32-bit, so a layout
/// beyond 65535 bytes (a wide row and its equally wide bookmark) fits.
///
/// *Forward-only datasets.* A dataset is forward-only when `UniDirectional`
/// is set or its connection has cursor mode `cmNone`. It moves with `Next`
/// and `Last` (which reads forward to the last row and makes it current);
/// `First`, `Prior`, bookmarks and refreshing raise "Cannot scroll back with
/// an UniDirectional DataSet".
class TODBCDataSet : public TDataSet {
 public:
  explicit TODBCDataSet(TComponent* AOwner);

  /// Design-time placeholder that opens the about box; stores nothing.
  TODBCInfo About() const { return ZephrinInfo; }
  void SetAbout(TODBCInfo) {}
  ~TODBCDataSet() override;

  // --- Database link ---------------------------------------------------------

  /// The database whose connection the dataset uses (not owned); dropped
  /// when that database is destroyed.
  TODBCDatabase* GetDataBase() const { return FDatabase; }
  /// Raises "Cannot perform this operation on an open dataset" while open.
  void SetDataBase(TODBCDatabase* Value);
  /// The database's connection handle, or null without a database.
  SQLHDBC GetDBHandle() const;
  /// The database's effective session, or the default session.
  TODBCSession* GetDBSession() const;
  /// Hands a database back to its session, which closes it unless it keeps
  /// its connection.
  void CloseDatabase(TODBCDatabase* Database);

  /// Sets or clears a usage flag. The first flag set opens the database
  /// (a dataset without database raises "The database property of '<name>'
  /// must be linked to an ODBCDataBase") and registers the dataset in its
  /// `DataSets`; clearing the last one unregisters it. The database stays
  /// open. Flags above 15 are ignored.
  virtual void SetDBFlag(int Flag, bool Value);
  /// The usage flags, bit i for flag i.
  std::uint16_t UsageFlags() const { return FUsageFlags; }

  /// Lets go of the connection: closes the dataset. The database calls it on
  /// each open dataset when it closes.
  virtual void Disconnect();

  // --- Properties --------------------------------------------------------------

  /// Rows fetched per block, 1 to 200 (default 20); other values are
  /// ignored. A change takes effect at the next open.
  std::int16_t RowSetSize() const { return FRowSetSize; }
  void SetRowSetSize(std::int16_t Value);
  /// Whether the dataset may only move forward.
  bool UniDirectional() const { return FUniDirectionalProp; }
  /// Raises "Cannot perform this operation on an open dataset" while open.
  void SetUniDirectional(bool Value);
  /// Stored only: changes are written to the data source when they are
  /// posted, whatever its value.
  bool CachedUpdates() const { return FCachedUpdates; }
  /// Changes only on a closed read-only dataset: on one that is not
  /// read-only raises "DataSet must be ReadOnly to use cached updates", on
  /// an open one "Cannot perform this operation on an open dataset".
  void SetCachedUpdates(bool Value);
  /// Open the cursor read-only: changes are refused.
  bool ReadOnly() const { return FReadOnly; }
  /// Raises "Cannot perform this operation on an open dataset" while open.
  void SetReadOnly(bool Value);
  /// The update object paired with the dataset (not owned), or null.
  TODBCDataSetUpdateObject* UpdateObject() const { return FUpdateObject; }
  /// Pairs `Value` with the dataset: the object paired before lets go of
  /// the dataset, and `Value` lets go of the dataset it was paired with.
  void SetUpdateObject(TODBCDataSetUpdateObject* Value);
  /// Raises "Cannot process the update because there is no TOBDCUpdateSQL
  /// attached to the Query" without an update object; otherwise nothing is
  /// left to do (changes were written when they were posted).
  void ApplyUpdates();
  /// Stored only; not called.
  const TUpdateErrorEvent& OnUpdateError() const { return FOnUpdateError; }
  void SetOnUpdateError(TUpdateErrorEvent Value) { FOnUpdateError = std::move(Value); }
  /// Stored only; not called.
  const TUpdateRecordEvent& OnUpdateRecord() const { return FOnUpdateRecord; }
  void SetOnUpdateRecord(TUpdateRecordEvent Value) { FOnUpdateRecord = std::move(Value); }
  /// The statement handle of the open cursor (null while closed).
  SQLHSTMT Handle() const { return FHandle.Handle(); }
  /// The engine cursor of the open statement (null while closed).
  TODBC* Cursor() const { return FCursor.get(); }
  /// The SQL text of the dataset's base statement.
  const std::string& StatementText() const { return FStatementText; }

  // --- Filter and index parameters ---------------------------------------------

  /// The filter condition: an SQL condition applied as WHERE while `Filtered`.
  TStringList& FilterParams() { return FFilterParams; }
  /// Replaces the lines when their text differs; nothing is re-executed.
  void SetFilterParams(const TStrings& Value);
  /// The ordering: an SQL column list applied as ORDER BY while `Indexed`.
  TStringList& IndexParams() { return FIndexParams; }
  void SetIndexParams(const TStrings& Value);
  bool Indexed() const { return FIndexed; }
  /// On an open dataset re-executes the statement with or without the
  /// ordering (after checking the new text) and moves to the first record;
  /// an ordering the server rejects raises "Invalid Expression in
  /// IndexParams" followed by the driver's lines, and changes nothing.
  void SetActiveIndex(bool Value);
  /// On an open dataset re-executes the statement with or without the
  /// condition (after checking the new text) and moves to the first record;
  /// a condition the server rejects raises "Invalid Expression in
  /// FilterParams" followed by the driver's lines, and changes nothing. A
  /// failure of the re-execution itself (the text passed its test) closes
  /// the dataset and raises the driver's error.
  void SetFiltered(bool Value) override;
  /// The statement record of the current settings.
  void GetStmtRecord(TStmt& Stmt) const;
  /// Applies (or drops) the condition on the open cursor; does nothing while
  /// `FilterParams` is empty.
  void ActivateFilter(bool Value);
  /// Applies (or drops) the ordering on the open cursor; does nothing while
  /// `IndexParams` is empty.
  void ActivateIndex(bool Value);

  // --- Buffers and navigation ----------------------------------------------------

  /// Computes the record buffer layout; with `ReadSizes` first takes the row
  /// image and bookmark sizes from the cursor.
  void InitBufferPointers(bool ReadSizes);
  /// Reads every row up to the end (unless already at the end).
  void FetchAll();
  /// Posts or cancels a pending edit.
  void FlushBuffers();
  /// The buffer that field access uses in the current state; false when
  /// there is none. Old values (`dsOldValue`) are read from the copy of the
  /// record taken when the edit began, while browsing from the current
  /// record; a record being inserted has none.
  bool GetActiveRecBuf(TRecordBuffer& Buffer);
  /// The record as it was when the edit began (in `dsEdit`), the current
  /// record while browsing, else null.
  TRecordBuffer GetOldRecord();
  /// Makes a field definition of a column descriptor, with a unique name
  /// ("ID", "ID_1", "ID_2" ...); columns without a usable type get none.
  /// `Name` replaces the descriptor's name (cut to 31 characters) when given.
  void AddFieldDesc(const TColumnDesc& Descriptor, bool Required, int FieldNo, const std::string& Name = {});
  /// Executes the prepared statement again (closing its cursor first).
  SQLRETURN ExecDirect();
  /// True when an engine status is 0 (a row).
  bool CheckOpen(int Status) const { return Status == 0; }
  /// The dataset's provider, made on first request by `CreateProviderProc`;
  /// raises "No provider available" while no hook is assigned.
  virtual std::shared_ptr<IProvider> GetProvider();

  /// Reads old values from the copy taken when the edit began.
  Variant GetStateFieldValue(TDataSetState State, TField* Field) override;
  bool GetFieldData(TField* Field, void* Buffer) override;
  void SetFieldData(TField* Field, const void* Buffer) override;
  bool GetCurrentRecord(TRecordBuffer Buffer) override;
  /// No character conversion: copies the zero-terminated `Src` to `Dest`
  /// when they differ and returns its length.
  int Translate(const char* Src, char* Dest, bool ToOem) override;
  /// Packed decimal to currency through `ODBCFMTBCDToCurr`.
  bool BCDToCurr(const void* BCD, Currency& Curr) override;
  /// Currency to packed decimal through `ODBCCurrToFMTBCD`; every record
  /// written has precision 32, whatever `Precision` asks.
  bool CurrToBCD(Currency Curr, void* BCD, int Precision, int Decimals) override;
  bool IsSequenced() override { return false; }
  /// A `TODBCBlobStream` on `Field`, which must be a blob field ("Invalid
  /// class typecast" otherwise); the caller owns it.
  std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  /// Nothing to do: a blob stream holds no engine resource.
  void CloseBlob(TField* /*Field*/) override {}
  /// Record numbers are not kept: assigning one does nothing.
  void SetRecNo(int /*Value*/) override {}

  // Layout, for the blob cache and for tests.
  int RecordBufferSize() const { return FRecordBufferSize; }
  int BlobCacheOffset() const { return FBlobCacheOffset; }
  int RecordInfoOffset() const { return FRecordInfoOffset; }
  int BookmarkOffset() const { return FBookmarkOffset; }
  /// Whether values read whole through a blob stream stay in the record
  /// buffer's blob cache (always true).
  bool BlobCaching() const { return FBlobCaching; }
  /// Empties the blob cache slots of a buffer (while `BlobCaching`).
  void ClearBlobCache(TRecordBuffer Buffer);
  /// The bytes cached for blob field `Field` in a buffer; an empty string
  /// when nothing is cached. The string is shared with the slot.
  std::shared_ptr<const std::string> GetBlobData(TField* Field, TRecordBuffer Buffer) const;
  /// Caches `Value` for blob field `Field` in the buffer, when the buffer is
  /// the `ActiveBuffer`; for any other buffer nothing happens. An empty (or
  /// null) value empties the slot.
  void SetBlobData(TField* Field, TRecordBuffer Buffer, std::shared_ptr<const std::string> Value);
  void SetBlobData(TField* Field, TRecordBuffer Buffer, const std::string& Value);
  /// The byte string cached in blob slot `Index` of a buffer (null: none).
  std::shared_ptr<const std::string> CachedBlob(TRecordBuffer Buffer, int Index) const;
  /// Caches `Value` in blob slot `Index` (null empties the slot).
  void SetCachedBlob(TRecordBuffer Buffer, int Index, std::shared_ptr<const std::string> Value);

 protected:
  friend class TODBCBlobStream;

  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Record buffers.
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  void InitRecord(TRecordBuffer Buffer) override;
  void InternalInitRecord(TRecordBuffer Buffer) override;
  void ClearCalcFields(TRecordBuffer Buffer) override;
  int GetRecordSize() override { return FRecordSize; }
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override;
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
  int BookmarkKeySize() override { return 4; }
  void InternalFirst() override;
  void InternalLast() override;
  void InternalGotoBookmark(const void* Bookmark) override;
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  int GetRecordCount() override;
  int GetRecNo() override;

  // Opening and closing.
  void OpenCursor(bool InfoQuery) override;
  void InternalOpen() override;
  void InternalInitFieldDefs() override;
  void InternalClose() override;
  void CloseCursor() override;
  bool IsCursorOpen() override { return static_cast<bool>(FHandle); }
  void InternalHandleException() override;

  // Editing: every change is written to the data source when it is posted
  // or deleted, through the engine cursor.

  /// Whether the open cursor accepts changes: it was opened for changes,
  /// the dataset is not read-only (or has an update object, whose
  /// statements then write its changes), and its connection changes rows of
  /// a scrolling cursor (a connection in cursor mode `cmNone` does not).
  bool GetCanModify() override;
  /// Refreshes the record from the cursor's cached row, keeps a copy of it
  /// for the old values, and empties its blob cache.
  void InternalEdit() override;
  /// Discards the long values written through blob streams during the
  /// cancelled edit, so that they never reach another record.
  void InternalCancel() override;
  /// Updates the current row (`dsEdit`) or inserts the record, through the
  /// update object's statement when there is one; the data source's refusal
  /// raises and leaves the record in its state with the values entered.
  void InternalPost() override;
  void InternalDelete() override;
  /// Inserts the record; where it goes is the data source's affair.
  void InternalAddRecord(TRecordBuffer Buffer, bool Append) override;
  /// Closes and opens the dataset again: the statement runs anew.
  void InternalRefresh() override;

  /// Allocates and prepares the statement and creates `Cursor`; the base
  /// has no statement (null). The dataset owns the statement handed back.
  virtual SQLHSTMT CreateHandle();
  /// Frees `Cursor`, then releases the statement handle.
  virtual void DestroyHandle();
  /// Final preparation once the buffer layout is known; the base does nothing.
  virtual void PrepareCursor() {}
  /// Called at an open once the statement ran, before its rows are fetched;
  /// a descendant may describe the result anew (`SetCursor`). The base does
  /// nothing.
  virtual void StatementExecuted() {}

  void SetStatementText(std::string Value) { FStatementText = std::move(Value); }
  /// Hands the engine cursor to the dataset (from `CreateHandle`).
  void SetCursor(std::unique_ptr<TODBC> Value);
  /// Hands a statement prepared before the open to the dataset, which owns
  /// it from then on; `CreateHandle` answers it at the open.
  void SetHandle(TStatement Value);
  /// Releases the engine cursor, then the statement, while closed.
  void ReleaseHandle();
  /// Whether a close keeps the statement prepared (closing only its
  /// result) for the next open; the base keeps none.
  virtual bool KeepsStatement() const { return false; }
  bool Updatable() const { return FUpdatable; }
  /// Whether the open cursor only moves forward.
  bool ForwardOnly() const { return FForwardOnly; }
  /// Set by a query's direct execution: the next open only executes the
  /// prepared statement again, and the close keeps the statement.
  bool ExecPending() const { return FExecPending; }
  void SetExecPending(bool Value) { FExecPending = Value; }

 private:
  void CheckForward() const;
  void KeepOldRecord();
  void FreeOldRecord();
  void ApplyStatementText(const TStmt& Stmt, const char* InvalidMessage);

  TODBCDatabase* FDatabase = nullptr;
  std::uint16_t FUsageFlags = 0;

  // Layout of a record buffer (32-bit offsets).
  int FBlobCacheOffset = 0;
  int FBookmarkOffset = 0;
  int FRecordBufferSize = 0;
  int FRecordSize = 0;
  int FRecordInfoOffset = 0;

  bool FBlobCaching = true;
  bool FCachedUpdates = false;
  TODBCDataSetUpdateObject* FUpdateObject = nullptr;
  TUpdateErrorEvent FOnUpdateError;
  TUpdateRecordEvent FOnUpdateRecord;
  // The record as it was when the edit began: a buffer of the dataset's
  // layout whose blob cache slots stay empty; null when none was taken.
  TRecordBuffer FOldRecord = nullptr;
  // The state under the temporary `dsOldValue` while an old value is read.
  TDataSetState FStateUnderOldValue = dsBrowse;
  bool FUpdatable = false;
  TStatement FHandle;
  TStringList FFilterParams;
  bool FIndexed = false;
  TStringList FIndexParams;
  std::unique_ptr<TODBC> FCursor;
  std::shared_ptr<IProvider> FProvider;
  bool FReadOnly = false;
  std::int16_t FRowSetSize = 20;
  std::string FStatementText;
  bool FUniDirectionalProp = false;
  bool FExecPending = false;

  // The open cursor only moves forward (unidirectional, or a connection in
  // cursor mode cmNone); fixed when the cursor is opened.
  bool FForwardOnly = false;
  // After `Last` on a forward-only cursor: the last row, handed out once to
  // the framework's backward refill.
  bool FLastPending = false;
  std::vector<unsigned char> FLastRow;
  std::int32_t FLastRowPosition = -1;
};

}  // namespace zephrin
