// The engine cursor: describes a prepared statement's result columns, lays
// out the row image, fetches rows in cached blocks, reads long values on
// demand and converts column values to and from the framework's formats.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zephrin/db/DataSetTypes.h"
#include "zephrin/engine/BlockCache.h"
#include "zephrin/engine/ByteLayout.h"
#include "zephrin/engine/ColumnDesc.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Odbc.h"
#include "zephrin/engine/PendingLongValues.h"
#include "zephrin/engine/RowChanges.h"
#include "zephrin/engine/RowLayout.h"
#include "zephrin/engine/SqlTypes.h"

namespace zephrin {

namespace row_statements {
struct TRowIdentity;
struct TRowCondition;
class TBoundParams;
}  // namespace row_statements

/// Cursor properties handed to the dataset (417 bytes; unlisted bytes 0):
/// name [0, 261 bytes], name length + 1 [261], server name [263, 32 bytes],
/// column count [295], record size [299], bookmark size [309], open mode
/// [313], record numbering [316].
class TCursorProps {
 public:
  static constexpr std::size_t Size = 417;
  static constexpr std::size_t NameCapacity = 260;
  static constexpr std::size_t ServerNameCapacity = 31;

  std::string_view Name() const;
  /// Stores the name cut to 260 characters and its length + 1.
  void SetName(std::string_view Value);
  std::uint16_t NameLength() const { return LoadAt<std::uint16_t>(FBytes.data(), 261); }
  std::string_view ServerName() const;
  /// Stores the server name cut to 31 characters.
  void SetServerName(std::string_view Value);
  std::uint16_t ColumnCount() const { return LoadAt<std::uint16_t>(FBytes.data(), 295); }
  void SetColumnCount(std::uint16_t Value) { StoreAt(FBytes.data(), 295, Value); }
  std::uint16_t RecordSize() const { return LoadAt<std::uint16_t>(FBytes.data(), 299); }
  void SetRecordSize(std::uint16_t Value) { StoreAt(FBytes.data(), 299, Value); }
  /// Record size + 14; only the first 4 bytes of a bookmark carry data.
  std::uint16_t BookmarkSize() const { return LoadAt<std::uint16_t>(FBytes.data(), 309); }
  void SetBookmarkSize(std::uint16_t Value) { StoreAt(FBytes.data(), 309, Value); }
  /// Always 0: the dataset treats the cursor as modifiable.
  std::uint8_t OpenMode() const { return FBytes[313]; }
  /// -1: the cursor offers no record numbers.
  std::int16_t RecordNumbering() const { return LoadAt<std::int16_t>(FBytes.data(), 316); }
  void SetRecordNumbering(std::int16_t Value) { StoreAt(FBytes.data(), 316, Value); }

  const unsigned char* Bytes() const { return FBytes.data(); }

 private:
  std::array<unsigned char, Size> FBytes{};
};
static_assert(sizeof(TCursorProps) == TCursorProps::Size, "cursor properties are 417 bytes");

/// Row status answered by the row operations.
enum : int {
  /// A row was copied.
  rsRow = 0,
  /// There is no row before the current one.
  rsBeginning = 1,
  /// There is no row after the current one.
  rsEnd = 2,
};

/// Results of `GetFieldValue` besides 0 (converted).
enum : int {
  /// The stored text does not convert to the field's format.
  fvBadText = -1,
  /// An integer read wider than its field holds a value the field cannot
  /// hold (`OutOfRangeValue` tells which).
  fvOutOfRange = -2,
};

/// Where a cursor's columns are described from: the prepared statement's
/// result, or a stored procedure's catalog description.
enum class TDescribeFrom : std::uint8_t { Result, Procedure };
/// What setting up a row set does with the block cache: allocate it and
/// fetch the first block (a freshly executed statement), or keep the
/// buffers and only start the position over.
enum class TRowSetStart : std::uint8_t { AllocateAndFetch, KeepBuffers };
/// Which columns `BindColumns` binds.
enum class TBindColumns : std::uint8_t { All, OnlyUpdatable };
/// What counting the rows is for: answering the count with the cursor on
/// its row, or going to the end next (counting itself never moves the
/// cursor's row).
enum class TAfterCount : std::uint8_t { BackAtPosition, AtEnd };

/// The engine cursor of one open dataset. It does not own the connection or
/// the statement; it owns its row layout, its block cache and its pending
/// long values, each a part with invariants of its own (RowLayout.h,
/// BlockCache.h, PendingLongValues.h), and makes every ODBC call of its
/// statement.
///
/// A fetch that fails raises the driver's error and moves nothing: the
/// cursor stays on the row it was on, and the cached block is fetched again
/// before its rows are served (a forward-only cursor delivers no more rows).
///
/// Row positions are 0-based: block x `RowSetSize` + row in block. A result
/// without long columns is fetched a whole block per call, straight into
/// the cached block as a row array (when the driver takes the row array
/// attributes): with a next fetch when the block follows the rows fetched
/// last, else with one absolute fetch. Other results bind their columns to
/// `RowBuffer` and copy each fetched row into the cached block. Requests
/// inside the block make no ODBC call.
class TODBC {
 public:
  /// A character or binary column longer than this many bytes is a long
  /// column (memo or binary), read on demand instead of bound.
  static constexpr int MaxBoundLength = TRowLayout::MaxBoundLength;

  /// Describes the result of `Statement` (prepared, not yet executed) and
  /// lays out the row image. `Name` is a table name for the fallback
  /// description and for positioned statements. `TDescribeFrom::Procedure`
  /// takes the columns from the procedure describer
  /// (`SetProcedureDescriber`). Raises `EODBCError` when describing fails.
  TODBC(SQLHDBC Connection, SQLHSTMT Statement, const std::string& Name, TCursorMode CursorMode,
        TDescribeFrom From = TDescribeFrom::Result);
  /// Frees the pending long values and every buffer; leaves the handles alone.
  ~TODBC();
  TODBC(const TODBC&) = delete;
  TODBC& operator=(const TODBC&) = delete;

  /// Fills `Columns` (descriptors completed by field class) and their full
  /// `Names` from the catalog description of stored procedure `Name`.
  using TProcDescriber = void (*)(SQLHDBC Connection, const std::string& Name, std::vector<TColumnDesc>& Columns,
                                  std::vector<std::string>& Names);
  /// Installs the routine that describes stored procedure results; the
  /// catalog's `DescribeProcColumns` (Catalog.h) until another is installed.
  static void SetProcedureDescriber(TProcDescriber Describer);

  // --- Description -------------------------------------------------------

  const TCursorProps& Props() const { return FProps; }
  /// The row layout of the described columns; it never changes.
  const TRowLayout& Layout() const { return FLayout; }
  std::int16_t ColumnCount() const { return static_cast<std::int16_t>(FLayout.Count()); }
  /// Descriptor of column `Index` (0-based).
  const TColumnDesc& Column(int Index) const { return FLayout.Column(Index); }
  const std::vector<TColumnDesc>& Columns() const { return FLayout.Columns(); }
  /// Full name of column `Index` (0-based), also when longer than the
  /// descriptor's 31 characters.
  const std::string& ColumnName(int Index) const { return FLayout.Name(Index); }
  /// The name given at creation, uncut.
  const std::string& Name() const { return FName; }
  /// Whether columns were described with the ODBC 3 identifiers.
  bool Odbc3Types() const { return FOdbc3Types; }
  TCursorMode CursorMode() const { return FCursorMode; }
  SQLHDBC Connection() const { return FConnection; }
  SQLHSTMT Statement() const { return FStatement; }

  /// Binds the columns (all, or only the updatable ones) to `RowBuffer`.
  /// Long and untyped columns are never bound. Raises on failure.
  SQLRETURN BindColumns(unsigned char* RowBuffer, TBindColumns Which);
  bool Bound() const { return FBound; }
  /// The 64-bit length/indicator variables bound with the columns.
  SQLLEN* Indicators() { return FIndicators.data(); }

  // --- Fetching and positioning --------------------------------------------

  /// Sets up a block cache of `Size` rows (at least 1) of `RecordSize`
  /// bytes for a cursor that moves in `Direction`, and starts at block 0:
  /// `AllocateAndFetch` allocates the cache and fetches block 0;
  /// `KeepBuffers` (after re-executing) only resets the position and the
  /// deleted-row list.
  void SetRowSet(std::int16_t Size, std::int32_t RecordSize, TRowSetStart Start, TCursorDirection Direction);
  /// Starts again at block 0 of the re-executed statement: forgets the
  /// position, the end, the row count, the holes and where the ODBC cursor
  /// stands, and fetches block 0.
  void Restart();
  /// Fetches the cached block again, keeping the row within it: after rows
  /// of it were changed or deleted through the cursor.
  SQLRETURN RefetchBlock() { return FetchBlockAt(FCache.Block(), FCache.CurRow()); }
  /// The direction the row set was set up for.
  TCursorDirection Direction() const { return FDirection; }
  bool ForwardOnly() const { return FDirection == TCursorDirection::ForwardOnly; }
  /// Fetches row `N` (1-based) of the current block into `Destination`;
  /// returns the fetch's return code, or `rsEnd` at the end.
  SQLRETURN FetchNextRow(unsigned char* Destination, std::int32_t N);
  /// Maps a 1-based position over the rows deleted through positioned
  /// statements (which stay as holes in the result) to the position in the
  /// result. The mapped position is never a hole.
  std::int32_t MapRow(std::int32_t Position) const { return FCache.MapRow(Position); }
  /// Records that the row at 1-based position `Position` (as the cursor
  /// counts now, before mapping) was deleted and left a hole.
  void RecordDeletedRow(std::int32_t Position) { FCache.RecordDeletedRow(Position); }
  /// Index of the last recorded deleted row, -1 when none.
  std::int32_t DeletedTop() const { return FCache.DeletedTop(); }

  int GetNextRow(unsigned char* Destination);
  int GetPriorRow(unsigned char* Destination);
  /// Copies the current row; 1 (beginning) when there is none.
  int GetCurrentRow(unsigned char* Destination);
  /// Writes the current position as 4 bytes.
  int GetBookmark(void* Destination) const;
  /// Makes the 4-byte position at `Source` current, fetching its block;
  /// answers `rsRow`, or `rsEnd` (the cursor staying where it stood) when
  /// the result has no row there.
  int GotoBookmark(const void* Source);
  void MoveFirst();
  void MoveLast();
  /// Counts the rows of the result once; the cursor stays on its row. A
  /// fetch that fails raises the driver's error and leaves the count
  /// unknown. A forward-only cursor answers -1 (unknown) until it has read
  /// to its end, then the number of rows; it never reads ahead.
  std::int32_t CountRows(TAfterCount After);

  /// Fetches the row at 1-based result position `Position` (already mapped)
  /// with an absolute fetch, keeping track of where the ODBC cursor stands.
  /// Row modification uses it for every fetch of its own.
  SQLRETURN FetchAbsolute(std::int32_t Position);
  /// Forgets where the ODBC cursor stands, after anything else moved it
  /// (re-execution, `SQLSetPos`, an unbind and fetch of another module).
  void ForgetOdbcPosition() { FOdbcRow = -1; }

  /// The row count once counted (`TBlockCache::NotCounted` before).
  std::int32_t RecordCount() const { return FCache.RecordCount(); }
  /// The number of rows once the end was reached (`TBlockCache::EndUnknown`
  /// before).
  std::int32_t EndPos() const { return FCache.EndPos(); }
  /// The current row in the cached block (`TBlockCache::BeforeFirstRow`,
  /// `TBlockCache::NotPositioned`, or a row).
  std::int16_t CurRow() const { return FCache.CurRow(); }
  /// The cached block (`TBlockCache::NoBlock` when none).
  std::int32_t Block() const { return FCache.Block(); }
  std::int16_t RowSetSize() const { return FCache.RowSetSize(); }
  /// Bytes of one row image: the row set's, else the described layout's.
  std::int32_t RecordSize() const { return FCache.Ready() ? FCache.RecordSize() : FLayout.RecordSize(); }
  std::int32_t CacheBytes() const { return FCache.CacheBytes(); }
  unsigned char* RowBuffer() { return FRowBuffer.data(); }

  // --- Long values -----------------------------------------------------

  /// The pending long values, in the order they were started.
  const TPendingLongValues::TEntries& Blobs() const { return FPending.Entries(); }
  /// The number of pending long values the next insert or update sends.
  std::int32_t BlobCount() const { return FPending.Count(); }
  /// A blob stream write of `Count` bytes at stream `Position` for column
  /// `FieldNo`: position 0 starts a new pending value (replacing an older
  /// one of the column), later positions extend it. Returns 0.
  int AddPendingBlob(std::int16_t FieldNo, std::int32_t Position, std::int32_t Count, const void* Data);
  /// Releases one pending value.
  void DropPendingBlob(const TODBCBlob* Entry) { FPending.Drop(Entry); }
  /// Releases every pending value (a cancelled edit, a post).
  void ClearPendingBlobs() { FPending.Clear(); }
  /// Size of the long value of column `FieldNo` in the row whose 4-byte
  /// position is at `RowPos`: 0 for null; a memo's length + 1; a binary
  /// value's byte count (0 for an empty one). `IsNull`, when given, tells
  /// null from empty.
  SQLRETURN GetBlobSize(const void* RowPos, std::int16_t FieldNo, std::int32_t& Size, bool* IsNull = nullptr);
  /// Reads up to `Count` bytes of that value into `Destination` (a memo with
  /// its terminator); adds the bytes delivered to `BytesRead`. Returns 7.
  int ReadBlob(const void* RowPos, std::int16_t FieldNo, std::int32_t Count, void* Destination,
               std::int32_t& BytesRead);

  // --- Changing rows -----------------------------------------------------

  /// Whether rows can be changed through the cursor: its connection changes
  /// rows (cursor mode `cmSetPos` or `cmPositionedSql`) and it scrolls.
  ///
  /// The engine's own statements name the columns as the data source
  /// reports them, quoted where the server would read a bare name otherwise
  /// (a keyword, a blank, capitals on PostgreSQL). Columns the server
  /// computes (generated columns, PostgreSQL's identity columns GENERATED
  /// ALWAYS, as the server's catalog names them) are never written, and a
  /// column the server sets on every update (MariaDB's and MySQL's ON
  /// UPDATE CURRENT_TIMESTAMP) only when the record changed it. After a row
  /// is written, what the server made for it is read back into the record
  /// and shown:
  /// - the computed columns, and the columns the server set on update;
  /// - a key the server numbered for an inserted row that left it empty
  ///   (auto-increment, serial, identity, SQLite's INTEGER PRIMARY KEY);
  /// - the default of a column that takes no null when an inserted row
  ///   left it empty (such a column is left out of the INSERT);
  /// - a value the server keeps fewer digits of than written (milliseconds
  ///   in a column of whole seconds, decimals beyond the scale).
  /// - every value of the row, where the table has triggers on insert or
  ///   update, which may change what was written.
  /// A table without a key shows what was written.
  bool CanModify() const;
  /// Inserts the row whose row image starts `Record`, with the pending long
  /// values, which are released once the row is written. `cmSetPos` adds it
  /// through the cursor (`SQLBulkOperations`), the first row of an empty
  /// result with an INSERT statement; `cmPositionedSql` with an INSERT
  /// statement. The row is counted, shown after the result's last row until
  /// the statement is executed again, and becomes the current row. Raises `EODBCError` when the
  /// data source refuses it; nothing is then kept, and the pending long
  /// values stay for another attempt.
  SQLRETURN InsertRow(unsigned char* Record);
  /// Writes `Record` (with the pending long values) over the current row:
  /// through the cursor (`SQLSetPos`) in `cmSetPos`, with an UPDATE
  /// statement that finds the row by its key in `cmPositionedSql` and for
  /// rows inserted through the cursor. Fetching the row again serves the
  /// new values. A row that another connection changed or removed since it
  /// was fetched raises "No rows affected" (SQLSTATE 02000), a row that
  /// cannot be told apart from others (no key, equal values) SQLSTATE
  /// 21000; on any failure the cached row keeps its values and the pending
  /// long values stay.
  SQLRETURN UpdateRow(unsigned char* Record);
  /// Deletes the current row, the same ways, and fetches the cached block
  /// again; the rows after it move up by one.
  SQLRETURN DeleteRow(bool UniDirectional);
  /// The current row was changed to `Record` by another statement of the
  /// application (an update object's): the cursor shows the new values, as
  /// after `UpdateRow`, without writing anything.
  void ShowUpdatedRow(const unsigned char* Record);
  /// A row holding `Record` was inserted by another statement: the cursor
  /// counts it and shows it after its last row, as after `InsertRow`.
  void ShowInsertedRow(const unsigned char* Record);
  /// The current row was deleted by another statement: it leaves the
  /// result, as after `DeleteRow`.
  void ShowDeletedRow();
  /// The rows posted since the statement was last executed that the
  /// driver's cursor does not show itself.
  const TRowChanges& Changes() const { return FChanges; }

  // --- Field values ----------------------------------------------------

  /// Converts column `FieldNo` (1-based) of the record into the framework's
  /// format at `Destination` (may be null: only the null test). Returns 0,
  /// `fvBadText` when the stored text does not convert, `fvOutOfRange` when
  /// an integer is too wide for its field, or for long columns the result
  /// of the blob size routine. Only SQL NULL is blank: an empty text or
  /// byte value, the time stamp 1899-12-30 00:00:00 and the time 00:00:00
  /// are values; the zero date "0000-00-00" of some servers has none.
  /// Times and time stamps keep their milliseconds (finer fractions are
  /// rounded to the nearest). Exact decimal columns (`fcBCD`) are delivered
  /// as a `TBcd` record with the digits as stored. A fetched value longer
  /// than its column's data area (drivers that do not enforce declared
  /// lengths) is never delivered cut: reading it raises `EDatabaseError`
  /// naming the column and the lengths; the null test still answers "not
  /// null".
  int GetFieldValue(std::int16_t FieldNo, const unsigned char* Record, TBookmarkFlag BookmarkFlag,
                    std::size_t BookmarkOffset, bool& Blank, void* Destination);
  /// The value that made the last read answer `fvOutOfRange`.
  std::int64_t OutOfRangeValue() const { return FOutOfRange; }
  /// Writes `Value` (the framework's format; null = set null) into column
  /// `FieldNo` of the record's row image. Read-only columns keep their value.
  /// An empty text or byte value stays a value (sent as such, not as null);
  /// times keep their milliseconds; a float is written into a decimal
  /// column rounded half away from zero from its shortest decimal text;
  /// an exact decimal with its digits unchanged. A value that does not fit
  /// its column raises `EDatabaseError`.
  int SetFieldValue(std::int16_t FieldNo, unsigned char* Record, const void* Value);
  /// The same conversion into the area that descriptor `D` (of a column or
  /// a parameter, named `Name` in errors) gives in `Record`, whatever its
  /// updatable value.
  static int WriteValue(const TColumnDesc& D, const std::string& Name, unsigned char* Record, const void* Value);
  /// Whether column `FieldNo` of the record holds a fetched value that its
  /// data area holds only cut: such a value must not be written back.
  /// Writing the column (`SetFieldValue`) replaces it.
  bool ValueTooLong(std::int16_t FieldNo, const unsigned char* Record) const;
  /// Makes every column of the record's row image null.
  void InitRecord(unsigned char* Record) const;

 private:
  // What describing the statement found.
  struct TDescription {
    TRowLayout Layout;
    bool Odbc3Types = false;
  };
  TODBC(SQLHDBC Connection, SQLHSTMT Statement, const std::string& Name, TCursorMode CursorMode,
        TDescription Description);
  static TDescription Describe(SQLHDBC Connection, SQLHSTMT Statement, const std::string& Name, TDescribeFrom From);
  static TDescription DescribeResult(SQLHDBC Connection, SQLHSTMT Statement, const std::string& Name);
  void FinishProps();
  [[noreturn]] void RaiseStatement(SQLHSTMT Statement, SQLRETURN Rc) const;
  const TColumnDesc& FieldColumn(std::int16_t FieldNo) const;

  // Fetching (Fetch.cpp, RowArray.cpp).
  SQLRETURN FetchBlock();
  SQLRETURN FetchBlockAt(std::int32_t Block, std::int16_t Row);
  void FreshenBlock();
  void GotoPlace(TBlockCache::TPlace Place);
  [[noreturn]] void RaiseBroken() const;
  SQLRETURN NextBlock();
  SQLRETURN PriorBlock();
  SQLRETURN FetchRow(std::int32_t Position, bool Forward);
  SQLRETURN NoMoreRows();
  void StoreIndicators(unsigned char* Destination, SQLLEN* Indicators);
  // The same for one column's slot.
  static void StoreIndicator(unsigned char* Destination, const TRowLayout::TBoundSlot& Slot, SQLLEN& Indicator);
  SQLRETURN BindTo(unsigned char* Buffer, SQLLEN* Indicators, TBindColumns Which);
  void PrepareRowArray(std::int16_t RowSetSize, std::size_t RecordSize);
  bool EnterArrayMode();
  void LeaveArrayMode();
  void ResetArrayAttributes();
  SQLRETURN FetchArrayBlock(std::int32_t First, bool Following);

  // Long values (Blob.cpp).
  void ReadLongValuesOfRow(int CacheRowIndex);
  SQLRETURN PositionOnRow(const void* RowPos);
  const std::string* PreReadValue(const void* RowPos, int Column, bool& IsNull);
  SQLRETURN ReadWholeLongValue(int Column, std::string& Value, bool& IsNull);
  SQLRETURN ReadWholeValue(int Column, SQLSMALLINT Type, std::string& Value, bool& IsNull);

  // Row modification (Modify.cpp).
  struct TRowPlace {
    // A row inserted through the cursor after the driver's last row.
    bool Appended;
    // Its index among those rows, else the driver's 1-based result position.
    std::int32_t Index;
  };
  // Statements of the cursor's own on its connection for one kind of
  // change, prepared once per text: the last few texts are kept, most
  // recently used first (a row's nulls change the text of its condition).
  struct TOwnStatement {
    struct TPrepared {
      TStatement Handle;
      std::string Text;
      // The parameters, bound once and refilled at every run.
      std::shared_ptr<row_statements::TBoundParams> Params;
    };
    static constexpr std::size_t Kept = 4;
    std::vector<TPrepared> Texts;
  };
  void LearnChangeShape();
  const row_statements::TRowIdentity& Identity();
  TRowPlace PlaceOf(std::int32_t Position) const;
  std::int16_t RowToChange();
  TRowChanges::TRow PostedRow(const unsigned char* Record, bool Inserted) const;
  void KeepInsertedRow(const unsigned char* Record, bool Inserted);
  void KeepUpdatedRow(TRowPlace Place, std::int16_t Row, const unsigned char* Record, bool ShownByDriver);
  void ForgetDeletedRow(TRowPlace Place, std::int16_t Row, bool ShownByDriver);
  bool ChangesThroughCursor(TRowPlace Place);
  void BeginBeforeCursorChange();
  void ForgetBegunTransactionOnFailure(SQLRETURN Rc) noexcept;
  std::string ColumnTypeName(int Column) const;
  // How the server tells the key it made for an inserted row.
  enum class TMadeKeys : std::uint8_t { Unknown, SqliteRowid, LastInsertId, PostgresSequence };
  static TMadeKeys MadeKeysOf(const std::string& Dbms);
  int MadeKeyColumn(const unsigned char* Record);
  std::optional<std::string> ReadMadeKey(int Column);
  void FillMadeKey(unsigned char* Record);
  bool Writes(int Column) const;
  bool SameValue(int Column, const unsigned char* A, const unsigned char* B) const;
  bool LeftToServer(int Column, const unsigned char* Record);
  bool Defaulted(int Column);
  bool LeavesDefaults(const unsigned char* Record);
  void ReadBackServerValues(unsigned char* Record, const std::vector<int>& LeftOut);
  int FractionDigits(int Column) const;
  std::vector<int> ColumnsRoundedByServer(const unsigned char* Record, std::vector<int> Also) const;
  void PositionForChange(std::int32_t Position);
  enum class TChange : std::uint8_t { Insert, Update, Delete };
  // A column's value read from the driver's row to be sent back unchanged.
  struct TCurrentValue {
    bool Read = false;
    bool Null = false;
    std::string Bytes;
    unsigned char Spare[8] = {};
  };
  void BindRowForChange(unsigned char* Image, TChange Change, std::vector<TCurrentValue>& Current);
  void ReleaseChangeBindings() noexcept;
  SQLRETURN InsertThroughCursor(const unsigned char* Record);
  SQLRETURN UpdateThroughCursor(std::int32_t Position, const unsigned char* Record);
  SQLRETURN DeleteThroughCursor(std::int32_t Position);
  SQLRETURN InsertByStatement(const unsigned char* Record);
  bool ServerMakesValue(int Column);
  SQLRETURN UpdateByStatement(TRowPlace Place, const unsigned char* Old, const unsigned char* Record);
  SQLRETURN DeleteByStatement(TRowPlace Place, const unsigned char* Old);
  row_statements::TRowCondition AimAtRow(TRowPlace Place, bool DriverPositions, const unsigned char* Old,
                                         const std::string& CursorName, std::string& Text);
  void RequireSingleMatch(const std::string& Condition, const std::vector<int>& Bound, const unsigned char* Old);
  SQLHSTMT Prepared(TOwnStatement& Own, const std::string& Text);
  SQLLEN RunPrepared(TOwnStatement& Own);
  std::string PositionedName() const;
  void ReexecuteAfterFirstRow();

  // Rows after the driver's last row, and posted rows served in place of
  // the fetched ones (Fetch.cpp).
  SQLRETURN ServeAppendedRows(std::int16_t FirstRow);
  void DriverRowsEnd(std::int32_t Rows, std::int16_t FirstFree);
  void ServePostedImage(int CacheRow, std::int32_t Position);
  const std::string* KeptLongValue(const void* RowPos, int Column, bool& IsNull);

  TCursorProps FProps;
  const TCursorMode FCursorMode;
  const SQLHDBC FConnection;
  const SQLHSTMT FStatement;
  // The name given at creation, uncut.
  const std::string FName;
  const bool FOdbc3Types;
  // The described columns; fixed for the cursor's life.
  const TRowLayout FLayout;
  // The cached block and the position in the result.
  TBlockCache FCache;
  // Long values waiting for the next insert or update.
  TPendingLongValues FPending;

  // Rows posted that the driver's cursor does not show itself; cleared when
  // the statement is executed again.
  TRowChanges FChanges;
  // What the driver's own cursor shows of changes made through it, asked
  // once at the first change (`LearnChangeShape`).
  bool FShapeKnown = false;
  bool FShowsOwnUpdates = false;
  bool FShowsOwnDeletions = false;
  bool FShowsOwnAdditions = false;
  // The driver carries out positioned UPDATE and DELETE statements itself.
  bool FPositionedUpdate = false;
  bool FPositionedDelete = false;
  // Prepared statements survive the end of a transaction.
  bool FKeepStatements = false;
  // Each column's name as the engine's statements write it (quoted where
  // the data source would not read it back unquoted); one per column.
  std::vector<std::string> FStatementNames;
  // Whether the server compares each column's values with "=" (the old-value
  // condition leaves the others out); one per column.
  std::vector<bool> FComparable;
  // Whether the server computes each column's value (a generated column, an
  // identity GENERATED ALWAYS): never written, read back after a change;
  // one per column. `FHasGenerated`: any of them.
  std::vector<bool> FGenerated;
  bool FHasGenerated = false;
  // Whether the server sets each column itself on an update that leaves it
  // out (ON UPDATE CURRENT_TIMESTAMP): written only when changed; one per
  // column.
  std::vector<bool> FAutoUpdated;
  // The table has triggers on insert or update: every value of a written
  // row is read back.
  bool FHasWriteTriggers = false;
  // The digits of a second each time or time stamp column keeps (-1: not
  // such a column, or not told); one per column.
  std::vector<int> FFractionDigits;
  // The data source stores values as they are written (SQLite): nothing it
  // rounds needs reading back.
  bool FStoresAsWritten = false;
  // Whether each column takes a value the server makes (SQL_DESC_AUTO_UNIQUE_VALUE:
  // serial, identity, auto-increment keys); asked at the first insert by
  // statement, empty until then.
  std::vector<bool> FServerValues;
  // Whether each column takes no null but has a default, which an insert
  // leaving it null gets instead (`SQLColumns`); asked at the first insert
  // by statement, empty until then.
  std::vector<bool> FDefaulted;
  // The columns the last insert or update by statement left to the server
  // (to their defaults, or to be set on update), read back after it.
  std::vector<int> FLeftToServer;
  // Quirks of the SQLite driver's changes through the cursor: it writes
  // columns bound with SQL_COLUMN_IGNORE, makes its changes outside a
  // transaction that none of its statements began, and refuses updates and
  // deletes of a table without a key.
  bool FWritesIgnoredColumns = false;
  bool FCursorChangesSkipBegin = false;
  bool FCursorChangesNeedKey = false;
  // psqlODBC loses the transaction when a change through its cursor fails.
  bool FCursorChangesLoseTransaction = false;
  // How the engine's statements find a row; asked of the catalog once.
  std::shared_ptr<const row_statements::TRowIdentity> FIdentity;
  TOwnStatement FInsertStatement;
  TOwnStatement FUpdateStatement;
  TOwnStatement FDeleteStatement;
  TOwnStatement FCountStatement;
  TOwnStatement FBeginStatement;
  TOwnStatement FMadeKeyStatement;
  TOwnStatement FReadBackStatement;
  TMadeKeys FMadeKeys = TMadeKeys::Unknown;
  // `TransactionBoundaries()` as it was when `FBeginStatement` began the
  // connection's transaction; `NoTransactionBegun` until then and after a
  // change through the cursor failed. Equal to the present count, the
  // transaction is still open and needs no new beginning.
  static constexpr std::uint64_t NoTransactionBegun = ~std::uint64_t{0};
  std::uint64_t FTransactionBegunAt = NoTransactionBegun;

  // --- Binding and the ODBC cursor's own position -----------------------
  // One length/indicator variable per column, bound with the columns.
  std::vector<SQLLEN> FIndicators;
  // The indicators of a change through the cursor, set once its columns
  // are bound.
  std::vector<SQLLEN> FChangeIndicators;
  // The row image single rows are fetched into; at least `RecordSize` bytes.
  std::vector<unsigned char> FRowBuffer;
  // The columns are bound now (to the row buffer or to the row array).
  bool FBound = false;
  // Where the ODBC cursor stands: the 1-based result position of the row
  // fetched last, 0 before the first row, -1 unknown.
  std::int64_t FOdbcRow = -1;
  TCursorDirection FDirection = TCursorDirection::Scrollable;
  // Forward-only cursors with long columns read their long values as each
  // row is fetched, into the block cache.
  bool FPreRead = false;
  // A fetch of the forward-only cursor failed: the rows after it cannot be
  // read again, so none are delivered until the statement runs again.
  bool FBroken = false;
  // Block fetching into a row array: whether this row set uses it, and
  // whether the statement's row array attributes are set now.
  bool FArrayFetch = false;
  bool FArrayActive = false;
  // The driver refused the row array attributes: single rows from then on.
  bool FArrayRefused = false;
  // A block fetched into the row array fills the cache with rows of
  // `FArrayStride` bytes: the row image, then (at `FArrayIndicators`,
  // 8-byte aligned) one length/indicator variable per column.
  std::size_t FArrayStride = 0;
  std::size_t FArrayIndicators = 0;
  SQLULEN FRowsFetched = 0;
  std::vector<SQLUSMALLINT> FRowStatus;
  std::int64_t FOutOfRange = 0;
};

}  // namespace zephrin
