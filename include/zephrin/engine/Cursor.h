// The engine cursor: describes a prepared statement's result columns, lays
// out the row image, fetches rows in cached blocks, reads long values on
// demand and converts column values to and from the framework's formats.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zephrin/db/DataSetTypes.h"
#include "zephrin/engine/ByteLayout.h"
#include "zephrin/engine/ColumnDesc.h"
#include "zephrin/engine/Odbc.h"
#include "zephrin/engine/SqlTypes.h"

namespace zephrin {

class TODBCBlob;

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

/// Results of `GetFieldValue` besides 0 (converted).
enum : int {
  /// The stored text does not convert to the field's format.
  fvBadText = -1,
  /// An integer read wider than its field holds a value the field cannot
  /// hold (`OutOfRangeValue` tells which).
  fvOutOfRange = -2,
};

/// Row status answered by the row operations.
enum : int {
  /// A row was copied.
  rsRow = 0,
  /// There is no row before the current one.
  rsBeginning = 1,
  /// There is no row after the current one.
  rsEnd = 2,
};

/// The engine cursor of one open dataset. It does not own the connection or
/// the statement; it owns its descriptors, buffers and pending long values.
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
  static constexpr int MaxBoundLength = 8000;

  /// Describes the result of `Statement` (prepared, not yet executed) and
  /// lays out the row image. `Name` is a table name for the fallback
  /// description and for positioned statements. With `ProcFlag` the columns
  /// come from the procedure describer (`SetProcedureDescriber`).
  /// Raises `EODBCError` when describing fails.
  TODBC(SQLHDBC Connection, SQLHSTMT Statement, const std::string& Name, TCursorMode CursorMode, bool ProcFlag);
  /// Frees the pending long values and every buffer; leaves the handles alone.
  ~TODBC();
  TODBC(const TODBC&) = delete;
  TODBC& operator=(const TODBC&) = delete;

  /// Fills a cursor's columns from a stored procedure's catalog description.
  using TProcDescriber = void (*)(TODBC& Cursor);
  /// Installs the routine that describes stored procedure results.
  static void SetProcedureDescriber(TProcDescriber Describer);
  /// Used by the procedure describer: the columns (descriptors completed by
  /// field class) and their full names; the cursor lays them out.
  void SetDescribedColumns(std::vector<TColumnDesc> Columns, std::vector<std::string> Names);

  // --- Description -------------------------------------------------------

  const TCursorProps& Props() const { return FProps; }
  std::int16_t ColumnCount() const { return FColumnCount; }
  /// Descriptor of column `Index` (0-based).
  const TColumnDesc& Column(int Index) const { return FColumns[static_cast<std::size_t>(Index)]; }
  TColumnDesc& Column(int Index) { return FColumns[static_cast<std::size_t>(Index)]; }
  const std::vector<TColumnDesc>& Columns() const { return FColumns; }
  /// Full name of column `Index` (0-based), also when longer than the
  /// descriptor's 31 characters.
  const std::string& ColumnName(int Index) const { return FColumnNames[static_cast<std::size_t>(Index)]; }
  /// The name given at creation, uncut.
  const std::string& Name() const { return FName; }
  /// Whether columns were described with the ODBC 3 identifiers.
  bool Odbc3Types() const { return FOdbc3Types; }
  TCursorMode CursorMode() const { return FCursorMode; }
  SQLHDBC Connection() const { return FConnection; }
  SQLHSTMT Statement() const { return FStatement; }

  /// Binds the columns (all, or only the updatable ones) to `RowBuffer`.
  /// Long and untyped columns are never bound. Raises on failure.
  SQLRETURN BindColumns(unsigned char* RowBuffer, bool OnlyUpdatable);
  bool Bound() const { return FBound; }
  void SetBound(bool Value) { FBound = Value; }
  /// The 64-bit length/indicator variables bound with the columns.
  SQLLEN* Indicators() { return FIndicators.data(); }

  // --- Fetching and positioning --------------------------------------------

  /// Sets up a block cache of `Size` rows of `RecordSize` bytes. With
  /// `Allocate` it allocates the cache and fetches block 0; without it (after
  /// re-executing) it only resets the position and the deleted-row list.
  void SetRowSet(std::int16_t Size, std::int32_t RecordSize, bool Allocate, bool UniDirectional);
  /// Starts again at block 0 of a re-executed statement.
  void ResetPosition(bool UniDirectional);
  /// Fetches block `Block`; returns 0, or `SQL_NO_DATA` when it is empty.
  SQLRETURN FetchBlock(bool UniDirectional);
  /// Fetches row `N` (1-based) of the block into `Destination`; returns the
  /// fetch's return code, or 2 at the end.
  SQLRETURN FetchNextRow(unsigned char* Destination, std::int32_t N, bool UniDirectional);
  SQLRETURN NextBlock(bool UniDirectional);
  SQLRETURN PriorBlock();
  /// Maps a 1-based position over the rows deleted through positioned
  /// statements (which stay as holes in the result) to the position in the
  /// result. The mapped position is never a hole.
  std::int32_t MapRow(std::int32_t Position) const;
  /// Records that the row at 1-based position `Position` (as the cursor
  /// counts now, before mapping) was deleted and left a hole.
  void RecordDeletedRow(std::int32_t Position);
  /// Index of the last recorded deleted row, -1 when none.
  std::int32_t DeletedTop() const { return static_cast<std::int32_t>(FDeletedRows.size()) - 1; }

  int GetNextRow(unsigned char* Destination, bool UniDirectional);
  int GetPriorRow(unsigned char* Destination);
  /// Copies the current row; 1 (beginning) when there is none.
  int GetCurrentRow(unsigned char* Destination);
  /// Writes the current position as 4 bytes.
  int GetBookmark(void* Destination) const;
  /// Makes the 4-byte position at `Source` current, fetching its block.
  int GotoBookmark(const void* Source);
  void MoveFirst();
  void MoveLast();
  /// Counts the rows of the result once; keeps the position unless
  /// `NoRestore`. A forward-only cursor answers -1 (unknown) until it has
  /// read to its end, then the number of rows; it never reads ahead.
  std::int32_t CountRows(bool NoRestore);

  /// Fetches the row at 1-based result position `Position` (already mapped)
  /// with an absolute fetch, keeping track of where the ODBC cursor stands.
  /// Row modification uses it for every fetch of its own.
  SQLRETURN FetchAbsolute(std::int32_t Position);
  /// Forgets where the ODBC cursor stands, after anything else moved it
  /// (re-execution, `SQLSetPos`, an unbind and fetch of another module).
  void ForgetOdbcPosition() { FOdbcRow = -1; }

  std::int32_t RecordCount() const { return FRecordCount; }
  void SetRecordCount(std::int32_t Value) { FRecordCount = Value; }
  std::int32_t EndPos() const { return FEndPos; }
  void SetEndPos(std::int32_t Value) { FEndPos = Value; }
  std::int16_t CurRow() const { return FCurRow; }
  void SetCurRow(std::int16_t Value) { FCurRow = Value; }
  std::int32_t Block() const { return FBlock; }
  void SetBlock(std::int32_t Value) { FBlock = Value; }
  std::int16_t RowSetSize() const { return FRowSetSize; }
  std::int32_t RecordSize() const { return FRecordSize; }
  std::int32_t CacheBytes() const { return FCacheBytes; }
  unsigned char* RowBuffer() { return FRowBuffer.data(); }
  /// Cache row `Row` of the block (0 to `RowSetSize` - 1).
  unsigned char* CacheRow(int Row) { return FCache.data() + static_cast<std::size_t>(Row) * FCacheStride; }

  // --- Long values -----------------------------------------------------

  /// The pending long values, in the order they were created.
  std::vector<TODBCBlob*>& Blobs() { return FBlobs; }
  std::int32_t BlobCount() const { return FBlobCount; }
  void SetBlobCount(std::int32_t Value) { FBlobCount = Value; }
  /// A blob stream write of `Count` bytes at stream `Position` for column
  /// `FieldNo`: position 0 starts a new pending value (replacing an older
  /// one of the column), later positions extend it. Returns 0.
  int AddPendingBlob(std::int16_t FieldNo, std::int32_t Position, std::int32_t Count, const void* Data);
  /// Size of the long value of column `FieldNo` in the row whose 4-byte
  /// position is at `RowPos`: 0 for null; a memo's length + 1; a binary
  /// value's byte count (0 for an empty one). `IsNull`, when given, tells
  /// null from empty.
  SQLRETURN GetBlobSize(const void* RowPos, std::int16_t FieldNo, std::int32_t& Size, bool* IsNull = nullptr);
  /// Reads up to `Count` bytes of that value into `Destination` (a memo with
  /// its terminator); adds the bytes delivered to `BytesRead`. Returns 7.
  int ReadBlob(const void* RowPos, std::int16_t FieldNo, std::int32_t Count, void* Destination,
               std::int32_t& BytesRead);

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
  /// Whether column `FieldNo` of the record holds a fetched value that its
  /// data area holds only cut: such a value must not be written back.
  /// Writing the column (`SetFieldValue`) replaces it.
  bool ValueTooLong(std::int16_t FieldNo, const unsigned char* Record) const;
  /// Makes every column of the record's row image null.
  void InitRecord(unsigned char* Record) const;

 private:
  friend class TODBCBlob;

  void Describe(const std::string& Name, bool ProcFlag);
  void DescribeResult(const std::string& Name);
  void LayoutColumns();
  void FinishProps();
  void PrepareFetchPlan();
  void PrepareReadPlan();
  [[noreturn]] void RaiseStatement(SQLHSTMT Statement, SQLRETURN Rc) const;
  SQLRETURN FetchRow(std::int32_t Position, bool Forward);
  void StoreIndicators(unsigned char* Destination, SQLLEN* Indicators);
  SQLRETURN BindTo(unsigned char* Buffer, SQLLEN* Indicators, bool OnlyUpdatable);
  void PrepareRowArray();
  bool EnterArrayMode();
  void LeaveArrayMode();
  void ResetArrayAttributes();
  SQLRETURN FetchArrayBlock(std::int32_t First, bool Following);
  SQLRETURN NoMoreRows();
  void ReadLongValuesOfRow(int CacheRowIndex);
  SQLRETURN PositionOnRow(const void* RowPos);
  const std::string* PreReadValue(const void* RowPos, int Column, bool& IsNull) const;
  SQLRETURN ReadWholeLongValue(int Column, std::string& Value, bool& IsNull);
  const TColumnDesc& FieldColumn(std::int16_t FieldNo) const;

  // Fields in the order of the engine's cursor record.
  std::vector<TODBCBlob*> FBlobs;
  std::int32_t FBlobCount = 0;
  TCursorProps FProps;
  TCursorMode FCursorMode;
  /// Result positions (1-based, ascending) of rows deleted through
  /// positioned statements; `DeletedTop` is its last index.
  std::vector<std::int32_t> FDeletedRows;
  std::vector<SQLLEN> FIndicators;
  std::vector<TColumnDesc> FColumns;
  std::int16_t FColumnCount = 0;
  SQLHDBC FConnection;
  std::int32_t FRecordCount = -1;
  bool FBound = false;
  bool FOdbc3Types = false;
  std::vector<unsigned char> FRowBuffer;
  std::int16_t FCurRow = -2;
  std::vector<unsigned char> FCache;
  std::int32_t FEndPos = -2;
  std::int16_t FRowSetSize = 0;
  std::int32_t FCacheBytes = -1;
  /// Bytes from one cache row to the next: `RecordSize`, or the row array's
  /// stride while the block in the cache was fetched into the array.
  std::size_t FCacheStride = 0;
  std::int32_t FBlock = -1;
  std::int32_t FRecordSize = -1;
  SQLHSTMT FStatement;

  // Beside the record: full names, and the fetch plan.
  std::string FName;
  std::vector<std::string> FColumnNames;
  /// Where the ODBC cursor stands: the 1-based result position of the row
  /// fetched last, 0 before the first row, -1 unknown.
  std::int64_t FOdbcRow = -1;
  /// Whether the statement only moves forward (unidirectional or `cmNone`).
  bool FForwardOnly = false;
  /// Bound columns whose indicators are stored after each fetch.
  struct TBoundSlot {
    std::uint32_t Column;
    std::uint16_t IndicatorOffset;
    /// A fetched length of this size or more means the value was cut.
    SQLLEN Limit;
    /// The size stored for a fixed-size value (0 for text and bytes).
    std::uint16_t FixedSize;
    /// The column's data area, cleared when the value is null.
    std::uint16_t DataOffset;
    std::uint16_t AreaLength;
    /// The largest length stored for a date or time text (0: no limit).
    SQLLEN Clamp;
    /// A fetched length of 0 is an empty value, not null (texts, bytes).
    bool KeepsEmpty;
  };
  std::vector<TBoundSlot> FSlots;
  /// What reading each column of a row image needs, taken from its
  /// descriptor (whose fields are unaligned bytes) when the row image is
  /// laid out; the descriptors do not change after that.
  struct TReadSlot {
    TFieldClass Class;
    bool NumericText;
    /// An integer column read as 64 bits (its data source may store values
    /// wider than the declared type).
    bool Wide;
    std::uint16_t DataOffset;
    std::uint16_t IndicatorOffset;
    std::uint16_t AreaLength;
    std::uint16_t DataLength;
    std::uint16_t Units;
    /// The longest value the data area holds whole (0: fixed-size values).
    std::size_t Longest;
  };
  std::vector<TReadSlot> FReads;
  std::int64_t FOutOfRange = 0;
  /// Long columns (0-based) of the result.
  std::vector<int> FLongColumns;
  /// Forward-only cursors with long columns read their long values as each
  /// row is fetched: value and null flag per cache row and long column.
  bool FPreRead = false;
  std::vector<std::string> FLongValues;
  std::vector<unsigned char> FLongNulls;
  /// Block fetching into a row array: whether this row set uses it, and
  /// whether the statement's row array attributes are set now.
  bool FArrayFetch = false;
  bool FArrayActive = false;
  /// The driver refused the row array attributes: single rows from then on.
  bool FArrayRefused = false;
  /// A block fetched into the row array fills the cache with rows of
  /// `FArrayStride` bytes: the row image, then (at `FArrayIndicators`,
  /// 8-byte aligned) one length/indicator variable per column.
  std::size_t FArrayStride = 0;
  std::size_t FArrayIndicators = 0;
  SQLULEN FRowsFetched = 0;
  std::vector<SQLUSMALLINT> FRowStatus;
};

}  // namespace zephrin
