// The engine cursor's creation: describing the result columns, the buffer
// and field-class maps, the row image layout, the cursor properties and the
// binding of columns to the row buffer.
#include "zephrin/engine/Cursor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "CursorErrors.h"
#include "zephrin/engine/Blob.h"

namespace zephrin {

using cursor_detail::RaiseDiagnostics;
using cursor_detail::RaiseEngineError;

namespace {

TODBC::TProcDescriber GProcedureDescriber = nullptr;

// SQL types that some drivers report for 64-bit integers: the SQL type, and
// the C type codes that the SQLite driver reports in its place.
constexpr SQLSMALLINT SqlCSBigInt = -25;  // SQL_C_SBIGINT
constexpr SQLSMALLINT SqlCUBigInt = -27;  // SQL_C_UBIGINT

bool IsBigInt(SQLSMALLINT Type) { return Type == SQL_BIGINT || Type == SqlCSBigInt || Type == SqlCUBigInt; }

// A declared type name in upper case without its size: "DECIMAL" of
// "decimal(10, 2)".
std::string BaseTypeName(std::string Name) {
  const std::size_t Paren = Name.find('(');
  if (Paren != std::string::npos) Name.resize(Paren);
  while (!Name.empty() && Name.back() == ' ') Name.pop_back();
  for (char& C : Name) C = static_cast<char>(C >= 'a' && C <= 'z' ? C - 'a' + 'A' : C);
  return Name;
}

// Whether a column that the driver calls character data is declared with a
// binary type name. The SQLite driver reports BLOB and LONGVARBINARY
// columns as SQL_CHAR and hands their values over as character data only
// as X'..' literals; read as bytes they arrive whole.
bool IsBinaryTypeName(const std::string& Base) {
  return Base == "BLOB" || Base == "LONGVARBINARY" || Base == "VARBINARY" || Base == "BINARY" ||
         Base == "IMAGE" || Base == "BYTEA" || Base == "LONGBLOB" || Base == "MEDIUMBLOB";
}

// Whether a column that the driver calls character data is declared as a
// decimal number. The SQLite driver reports DECIMAL(p,s) as SQL_CHAR of
// length p, with s in place of the precision (p itself when no scale is
// declared).
bool IsDecimalTypeName(const std::string& Base) { return Base == "DECIMAL" || Base == "NUMERIC" || Base == "DEC"; }

bool IsUnicodeChar(SQLSMALLINT Type) {
  return Type == SQL_WCHAR || Type == SQL_WVARCHAR || Type == SQL_WLONGVARCHAR;
}

// The character type a Unicode type is read as (bound as SQL_C_CHAR).
SQLSMALLINT CharCounterpart(SQLSMALLINT Type) {
  switch (Type) {
    case SQL_WCHAR: return SQL_CHAR;
    case SQL_WVARCHAR: return SQL_VARCHAR;
    case SQL_WLONGVARCHAR: return SQL_LONGVARCHAR;
    default: return Type;
  }
}

// Buffer-type map: the C type a column of SQL type `Type` is bound as.
SQLSMALLINT BufferTypeOf(SQLSMALLINT Type) {
  switch (Type) {
    case SQL_CHAR:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
      return SQL_C_CHAR;
    case SQL_INTEGER: return SQL_C_LONG;
    case SQL_SMALLINT:
    case SQL_TINYINT:
      return SQL_C_SHORT;
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
      return SQL_C_DOUBLE;
    case SQL_BIT: return SQL_C_BIT;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return SQL_C_BINARY;
    default: return SQL_C_DEFAULT;
  }
}

// Field-class map: the field class of SQL type `Type`; long types also get
// their sub-class.
TFieldClass FieldClassOf(SQLSMALLINT Type, TFieldSubClass& SubClass) {
  SubClass = 0;
  switch (Type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
      return fcZSTRING;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
      return fcFLOAT;
    case SQL_INTEGER: return fcINT32;
    case SQL_SMALLINT:
    case SQL_TINYINT:
      return fcINT16;
    case SQL_BIT: return fcBOOL;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return fcDATE;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      return fcTIME;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return fcTIMESTAMP;
    case SQL_BINARY: return fcBYTES;
    case SQL_VARBINARY: return fcVARBYTES;
    case SQL_LONGVARCHAR: SubClass = fscMEMO; return fcBLOB;
    case SQL_LONGVARBINARY: SubClass = fscBINARY; return fcBLOB;
    default: return fcUNKNOWN;
  }
}

// The attribute identifiers of one identifier set.
struct TAttributeIds {
  SQLUSMALLINT Name, Updatable, Type, Scale, TextSize, Precision, Length;
};
constexpr TAttributeIds Odbc2Ids{SQL_COLUMN_NAME,  SQL_COLUMN_UPDATABLE, SQL_COLUMN_TYPE,
                                 SQL_COLUMN_SCALE, SQL_COLUMN_PRECISION, SQL_COLUMN_PRECISION,
                                 SQL_COLUMN_LENGTH};
// Character and binary lengths are taken in octets, so that multi-byte text
// fits its buffer.
constexpr TAttributeIds Odbc3Ids{SQL_DESC_NAME,      SQL_DESC_UPDATABLE, SQL_DESC_CONCISE_TYPE,
                                 SQL_DESC_SCALE,     SQL_DESC_PRECISION, SQL_DESC_PRECISION,
                                 SQL_DESC_OCTET_LENGTH};

// Owns the auxiliary statement of the fallback description.
struct TStatementGuard {
  SQLHSTMT Handle = SQL_NULL_HSTMT;
  ~TStatementGuard() {
    if (Handle != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, Handle);
  }
};

// Narrows a described size into a 16-bit descriptor field.
std::int16_t Units16(SQLLEN Value) {
  return static_cast<std::int16_t>(std::clamp<SQLLEN>(Value, 0, 32767));
}

}  // namespace

// --- TColumnDesc, TCursorProps -------------------------------------------

std::string_view TColumnDesc::Name() const {
  const char* Text = reinterpret_cast<const char*>(FBytes.data() + 2);
  return std::string_view(Text, strnlen(Text, NameCapacity));
}

void TColumnDesc::SetName(std::string_view Value) {
  const std::size_t Length = std::min(Value.size(), NameCapacity);
  std::memset(FBytes.data() + 2, 0, NameCapacity + 1);
  std::memcpy(FBytes.data() + 2, Value.data(), Length);
}

bool TColumnDesc::IsNumericText() const { return FieldClass() == fcFLOAT && BufferType() == SQL_C_CHAR; }

std::size_t TColumnDesc::AreaLength() const {
  return IsNumericText() ? static_cast<std::uint16_t>(Units()) : DataLength();
}

std::string_view TCursorProps::Name() const {
  const char* Text = reinterpret_cast<const char*>(FBytes.data());
  return std::string_view(Text, strnlen(Text, NameCapacity));
}

void TCursorProps::SetName(std::string_view Value) {
  const std::size_t Length = std::min(Value.size(), NameCapacity);
  std::memset(FBytes.data(), 0, NameCapacity + 1);
  std::memcpy(FBytes.data(), Value.data(), Length);
  StoreAt<std::uint16_t>(FBytes.data(), 261, static_cast<std::uint16_t>(Length + 1));
}

std::string_view TCursorProps::ServerName() const {
  const char* Text = reinterpret_cast<const char*>(FBytes.data() + 263);
  return std::string_view(Text, strnlen(Text, ServerNameCapacity));
}

void TCursorProps::SetServerName(std::string_view Value) {
  const std::size_t Length = std::min(Value.size(), ServerNameCapacity);
  std::memset(FBytes.data() + 263, 0, ServerNameCapacity + 1);
  std::memcpy(FBytes.data() + 263, Value.data(), Length);
}

// --- Creation and destruction ----------------------------------------------

void TODBC::SetProcedureDescriber(TProcDescriber Describer) { GProcedureDescriber = Describer; }

TODBC::TODBC(SQLHDBC Connection, SQLHSTMT Statement, const std::string& Name, TCursorMode CursorMode,
             bool ProcFlag)
    : FCursorMode(CursorMode), FConnection(Connection), FStatement(Statement), FName(Name) {
  FProps.SetName(Name);
  Describe(Name, ProcFlag);
}

TODBC::~TODBC() {
  // Each entry removes itself from the list when destroyed.
  while (!FBlobs.empty()) delete FBlobs.back();
}

void TODBC::Describe(const std::string& Name, bool ProcFlag) {
  if (ProcFlag) {
    if (!GProcedureDescriber)
      RaiseEngineError("IM001", "Stored procedure '" + Name + "' cannot be described here");
    GProcedureDescriber(*this);
  } else {
    DescribeResult(Name);
  }
  FColumnCount = static_cast<std::int16_t>(FColumns.size());
  FIndicators.assign(FColumns.size(), 0);
  FProps.SetColumnCount(static_cast<std::uint16_t>(FColumnCount));
  LayoutColumns();
  FinishProps();
}

void TODBC::SetDescribedColumns(std::vector<TColumnDesc> Columns, std::vector<std::string> Names) {
  FColumns = std::move(Columns);
  FColumnNames = std::move(Names);
  FColumnNames.resize(FColumns.size());
}

// Describes the prepared statement's result column by column. A driver that
// cannot describe a statement before it runs is asked about "SELECT * FROM "
// + name on an auxiliary statement instead.
void TODBC::DescribeResult(const std::string& Name) {
  SQLSMALLINT Count = 0;
  SQLRETURN Rc = SQLNumResultCols(FStatement, &Count);
  if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, FStatement, Rc, "SQLNumResultCols");

  SQLHSTMT Described = FStatement;
  TStatementGuard Auxiliary;
  if (Count == 0 && !Name.empty()) {
    Rc = SQLAllocHandle(SQL_HANDLE_STMT, FConnection, &Auxiliary.Handle);
    if (!Succeeded(Rc)) {
      Auxiliary.Handle = SQL_NULL_HSTMT;
      RaiseDiagnostics(SQL_HANDLE_DBC, FConnection, Rc, "SQLAllocHandle");
    }
    // The name is a table name handed over by the application as SQL.
    const std::string Text = "SELECT * FROM " + Name;
    Rc = SQLExecDirect(Auxiliary.Handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str())), SQL_NTS);
    if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, Auxiliary.Handle, Rc, "SQLExecDirect");
    Rc = SQLNumResultCols(Auxiliary.Handle, &Count);
    if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, Auxiliary.Handle, Rc, "SQLNumResultCols");
    Described = Auxiliary.Handle;
  }
  if (Count <= 0) return;

  FColumns.assign(static_cast<std::size_t>(Count), TColumnDesc{});
  FColumnNames.assign(static_cast<std::size_t>(Count), std::string());

  SQLCHAR Text[129];
  SQLSMALLINT TextLength = 0;
  SQLLEN Number = 0;
  // Identifier probe: exactly SQL_SUCCESS selects the ODBC 2 identifiers.
  Rc = SQLColAttribute(Described, 1, SQL_COLUMN_NAME, Text, sizeof Text, &TextLength, &Number);
  FOdbc3Types = Rc != SQL_SUCCESS;
  const TAttributeIds& Id = FOdbc3Types ? Odbc3Ids : Odbc2Ids;

  auto Numeric = [&](SQLUSMALLINT Column, SQLUSMALLINT Attribute, bool Checked) -> SQLLEN {
    SQLLEN Value = 0;
    SQLSMALLINT Length = 0;
    const SQLRETURN R = SQLColAttribute(Described, Column, Attribute, Text, sizeof Text, &Length, &Value);
    if (Checked && !Succeeded(R)) RaiseDiagnostics(SQL_HANDLE_STMT, Described, R, "SQLColAttribute");
    return Succeeded(R) ? Value : 0;
  };

  for (SQLUSMALLINT N = 1; N <= static_cast<SQLUSMALLINT>(Count); ++N) {
    TColumnDesc& D = FColumns[N - 1u];
    std::string& FullName = FColumnNames[N - 1u];

    // The name, whole: a name longer than the text buffer is read again
    // into a buffer of its reported length.
    TextLength = 0;
    Rc = SQLColAttribute(Described, N, Id.Name, Text, sizeof Text, &TextLength, &Number);
    if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, Described, Rc, "SQLColAttribute");
    if (TextLength >= static_cast<SQLSMALLINT>(sizeof Text)) {
      std::vector<SQLCHAR> Long(static_cast<std::size_t>(TextLength) + 1);
      Rc = SQLColAttribute(Described, N, Id.Name, Long.data(), static_cast<SQLSMALLINT>(Long.size()),
                           &TextLength, &Number);
      if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, Described, Rc, "SQLColAttribute");
      FullName.assign(reinterpret_cast<const char*>(Long.data()));
    } else {
      FullName.assign(reinterpret_cast<const char*>(Text));
    }
    D.SetName(FullName);
    D.SetConverted(0);
    // The type is read before the updatable value: psqlODBC answers the
    // first updatable question of column 1 with 0 (read-only) until some
    // other attribute has made it look at the statement.
    SQLSMALLINT Type = static_cast<SQLSMALLINT>(Numeric(N, Id.Type, true));
    D.SetUpdatable(static_cast<std::int16_t>(Numeric(N, Id.Updatable, true)));
    // The SQLite driver reports 64-bit integers with a C type code; the
    // descriptor keeps the SQL type, which parameters are bound with.
    D.SetSqlType(IsBigInt(Type) ? static_cast<SQLSMALLINT>(SQL_BIGINT) : Type);
    const bool Unicode = IsUnicodeChar(Type);
    const bool BigInt = IsBigInt(Type);
    SQLSMALLINT MapType = CharCounterpart(Type);
    // A character column declared as a decimal number is described as the
    // decimal column it is.
    bool DeclaredDecimal = false;
    if (MapType == SQL_CHAR || MapType == SQL_VARCHAR || MapType == SQL_LONGVARCHAR) {
      SQLSMALLINT Length = 0;
      Text[0] = 0;
      if (Succeeded(SQLColAttribute(Described, N, SQL_DESC_TYPE_NAME, Text, sizeof Text, &Length, nullptr))) {
        Text[sizeof Text - 1] = 0;
        const std::string Base = BaseTypeName(reinterpret_cast<const char*>(Text));
        if (IsBinaryTypeName(Base)) {
          MapType = SQL_LONGVARBINARY;
        } else if (!Unicode && IsDecimalTypeName(Base)) {
          MapType = SQL_DECIMAL;
          DeclaredDecimal = true;
          D.SetSqlType(SQL_DECIMAL);
        }
      }
    }
    TFieldSubClass SubClass = 0;
    TFieldClass Class = FieldClassOf(MapType, SubClass);
    SQLSMALLINT Buffer = BufferTypeOf(MapType);
    if (BigInt) {
      // A 64-bit integer has no field class of its own: it is read and
      // written as its exact decimal text, up to 20 characters with sign.
      Class = fcZSTRING;
      Buffer = SQL_C_CHAR;
    }
    D.SetBufferType(Buffer);
    D.SetFieldClass(Class);
    D.SetSubClass(SubClass);

    switch (Class) {
      case fcDATE:
        D.SetConverted(1);
        D.SetBufferType(SQL_C_CHAR);
        D.SetUnits(11);
        D.SetDataLength(12);
        break;
      case fcTIME:
        D.SetConverted(1);
        D.SetBufferType(SQL_C_CHAR);
        D.SetUnits(FOdbc3Types ? 9 : 20);
        D.SetDataLength(FOdbc3Types ? 10 : 21);
        break;
      case fcTIMESTAMP:
        D.SetConverted(1);
        D.SetBufferType(SQL_C_CHAR);
        D.SetUnits(20);
        D.SetDataLength(21);
        break;
      case fcINT16:
        D.SetUnits(Type == SQL_TINYINT ? 3 : 5);
        D.SetDataLength(2);
        break;
      case fcINT32:
        D.SetUnits(Units16(Numeric(N, Id.Precision, true)));
        D.SetDataLength(4);
        break;
      case fcFLOAT:
        if (Buffer == SQL_C_CHAR) {
          // Decimal text: room for every digit of the precision, a sign, a
          // decimal point, a leading zero and the terminator. Drivers that do
          // not report a precision get room for 60 digits.
          D.SetConverted(1);
          SQLLEN Scale = Numeric(N, Id.Scale, false);
          SQLLEN Precision = 0;
          if (DeclaredDecimal) {
            // Reported as text: the digits are its length in characters;
            // a precision smaller than that is the declared scale.
            Precision = Numeric(N, FOdbc3Types ? SQL_DESC_LENGTH : SQL_COLUMN_LENGTH, false);
            const SQLLEN Reported = Numeric(N, Id.TextSize, false);
            if (Scale <= 0 && Reported > 0 && Reported < Precision) Scale = Reported;
          } else {
            Precision = Numeric(N, Id.TextSize, false);
          }
          if (Precision <= 0) Precision = 60;
          D.SetScale(static_cast<std::int16_t>(std::clamp<SQLLEN>(Scale, 0, Precision)));
          D.SetUnits(Units16(Precision + 4));
        } else {
          D.SetUnits(Units16(Numeric(N, Id.Precision, true)));
        }
        D.SetDataLength(8);
        break;
      case fcBLOB:
        D.SetUnits(0);
        D.SetDataLength(1);
        break;
      case fcUNKNOWN:
        // Never bound and never made a field.
        D.SetUnits(0);
        D.SetDataLength(1);
        break;
      default: {
        SQLLEN Length;
        if (BigInt) {
          Length = 20;
        } else if (Unicode) {
          // Unicode text read as 8-bit text: up to 4 bytes per character.
          Length = Numeric(N, SQL_DESC_LENGTH, true) * 4;
        } else {
          Length = Numeric(N, Id.Length, true);
        }
        if ((Class == fcZSTRING || Class == fcBYTES || Class == fcVARBYTES) &&
            (Length <= 0 || Length > MaxBoundLength)) {
          // Too long (or of unknown length) for the row image: a long
          // column, read on demand.
          D.SetSubClass(Class == fcZSTRING ? fscMEMO : fscBINARY);
          D.SetFieldClass(fcBLOB);
          D.SetUnits(0);
          D.SetDataLength(1);
        } else {
          D.SetUnits(Units16(Length));
          D.SetDataLength(static_cast<std::uint16_t>(Units16(Length) + 1));
        }
        break;
      }
    }
    D.SetIndex(static_cast<std::uint16_t>(N - 1u));
  }
}

// Lays the columns out one after the other, each data area followed by its
// 2-byte indicator slot. Offsets are 16 bits wide: a row image they cannot
// address is refused.
void TODBC::LayoutColumns() {
  std::int64_t Offset = -2;
  for (TColumnDesc& D : FColumns) {
    Offset += 2;
    const std::int64_t DataOffset = Offset;
    Offset += static_cast<std::int64_t>(D.AreaLength());
    if (Offset > 65535 - 2) {
      RaiseEngineError("HY000", "The row of '" + (FName.empty() ? std::string("statement") : FName) +
                                    "' needs more than 65535 bytes; the row image cannot hold it");
    }
    D.SetDataOffset(static_cast<std::uint16_t>(DataOffset));
    D.SetIndicatorOffset(static_cast<std::uint16_t>(Offset));
  }
  FRecordSize = FColumns.empty() ? 0 : static_cast<std::int32_t>(Offset + 2);
  FLongColumns.clear();
  for (std::size_t I = 0; I < FColumns.size(); ++I)
    if (FColumns[I].FieldClass() == fcBLOB) FLongColumns.push_back(static_cast<int>(I));
  PrepareReadPlan();
}

void TODBC::FinishProps() {
  // The server name may be long (SQLite answers with the database file's
  // path): it is read into a buffer of its own and cut to 31 characters.
  std::vector<SQLCHAR> Server(1024, 0);
  SQLSMALLINT Length = 0;
  SQLRETURN Rc = SQLGetInfo(FConnection, SQL_SERVER_NAME, Server.data(),
                            static_cast<SQLSMALLINT>(Server.size()), &Length);
  if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_DBC, FConnection, Rc, "SQLGetInfo");
  Server.back() = 0;
  FProps.SetServerName(reinterpret_cast<const char*>(Server.data()));
  FProps.SetRecordSize(static_cast<std::uint16_t>(FRecordSize));
  FProps.SetBookmarkSize(static_cast<std::uint16_t>(FRecordSize + 14));
  FProps.SetRecordNumbering(-1);
}

// --- Binding -----------------------------------------------------------

SQLRETURN TODBC::BindColumns(unsigned char* RowBuffer, bool OnlyUpdatable) {
  // Binding for single rows ends block fetching into the row array.
  LeaveArrayMode();
  return BindTo(RowBuffer, FIndicators.data(), OnlyUpdatable);
}

// Binds the columns' data areas at their offsets in `Buffer` and their
// length/indicator variables to `Indicators` (one per column).
SQLRETURN TODBC::BindTo(unsigned char* Buffer, SQLLEN* Indicators, bool OnlyUpdatable) {
  FBound = false;
  SQLRETURN Rc = SQL_SUCCESS;
  for (std::size_t I = 0; I < FColumns.size(); ++I) {
    const TColumnDesc& D = FColumns[I];
    if (D.FieldClass() == fcBLOB || D.FieldClass() == fcUNKNOWN) continue;
    if (OnlyUpdatable && D.Updatable() == 0) continue;
    Rc = SQLBindCol(FStatement, static_cast<SQLUSMALLINT>(I + 1), D.BufferType(), Buffer + D.DataOffset(),
                    static_cast<SQLLEN>(D.BindLength()), &Indicators[I]);
    if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, FStatement, Rc, "SQLBindCol");
  }
  FBound = true;
  return Rc;
}

void TODBC::RaiseStatement(SQLHSTMT Statement, SQLRETURN Rc) const {
  RaiseDiagnostics(SQL_HANDLE_STMT, Statement, Rc, "SQLFetchScroll");
}

const TColumnDesc& TODBC::FieldColumn(std::int16_t FieldNo) const {
  if (FieldNo < 1 || FieldNo > FColumnCount)
    RaiseEngineError("07009", "Field number " + std::to_string(FieldNo) + " is not a column of '" + FName + "'");
  return FColumns[static_cast<std::size_t>(FieldNo - 1)];
}

}  // namespace zephrin
