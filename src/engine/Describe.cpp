// Describing a prepared statement's result: each column's name, its type
// classification (field class, sub-class, buffer type) and its sizes in the
// row image. The layout of the row image follows in Cursor.cpp.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "CursorErrors.h"
#include "TypeMaps.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Rewrite.h"

namespace zephrin {

using cursor_detail::RaiseDiagnostics;
using type_maps::BufferTypeOf;
using type_maps::CharCounterpart;
using type_maps::FieldClassOf;
using type_maps::IsBigInt;
using type_maps::IsCharacter;
using type_maps::IsUnicodeChar;

namespace {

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
  return Base == "BLOB" || Base == "LONGVARBINARY" || Base == "VARBINARY" || Base == "BINARY" || Base == "IMAGE" ||
         Base == "BYTEA" || Base == "LONGBLOB" || Base == "MEDIUMBLOB";
}

// Whether a column that the driver calls character data is declared as a
// decimal number. The SQLite driver reports DECIMAL(p,s) as SQL_CHAR of
// length p, with s in place of the precision (p itself when no scale is
// declared).
bool IsDecimalTypeName(const std::string& Base) { return Base == "DECIMAL" || Base == "NUMERIC" || Base == "DEC"; }

// The attribute identifiers of one identifier set.
struct TAttributeIds {
  SQLUSMALLINT Name, Updatable, Type, Scale, TextSize, Precision, Length;
};
constexpr TAttributeIds Odbc2Ids{SQL_COLUMN_NAME,      SQL_COLUMN_UPDATABLE, SQL_COLUMN_TYPE,  SQL_COLUMN_SCALE,
                                 SQL_COLUMN_PRECISION, SQL_COLUMN_PRECISION, SQL_COLUMN_LENGTH};
// Character and binary lengths are taken in octets, so that multi-byte text
// fits its buffer.
constexpr TAttributeIds Odbc3Ids{SQL_DESC_NAME,      SQL_DESC_UPDATABLE, SQL_DESC_CONCISE_TYPE, SQL_DESC_SCALE,
                                 SQL_DESC_PRECISION, SQL_DESC_PRECISION, SQL_DESC_OCTET_LENGTH};

// Decimal digits a double holds exactly: decimal columns of more digits are
// read as exact decimals.
constexpr SQLLEN DoubleDigits = 15;
// Bytes one character of UTF-8 text can take.
constexpr SQLLEN BytesPerCharacter = 4;
// Room for the fraction of a second of a time or time stamp text: a point
// and up to nine digits.
constexpr std::int16_t FractionRoom = 10;

// Narrows a described size into a 16-bit descriptor field.
std::int16_t Units16(SQLLEN Value) { return static_cast<std::int16_t>(std::clamp<SQLLEN>(Value, 0, 32767)); }

// Reads column attributes of one statement with one identifier set.
class TAttributeReader {
 public:
  TAttributeReader(SQLHSTMT Statement, bool Odbc3) : FStatement(Statement), Id(Odbc3 ? Odbc3Ids : Odbc2Ids) {}

  // A numeric attribute; a failure raises when `Checked`, else reads as 0.
  SQLLEN Number(SQLUSMALLINT Column, SQLUSMALLINT Attribute, bool Checked) {
    SQLLEN Value = 0;
    SQLSMALLINT Length = 0;
    const SQLRETURN Rc = SQLColAttribute(FStatement, Column, Attribute, FText, sizeof FText, &Length, &Value);
    if (Checked && !Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, FStatement, Rc, "SQLColAttribute");
    return Succeeded(Rc) ? Value : 0;
  }

  // A text attribute, whole: a text longer than the buffer is read again
  // into a buffer of its reported length.
  std::string Text(SQLUSMALLINT Column, SQLUSMALLINT Attribute) {
    SQLSMALLINT Length = 0;
    SQLLEN Number = 0;
    SQLRETURN Rc = SQLColAttribute(FStatement, Column, Attribute, FText, sizeof FText, &Length, &Number);
    if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, FStatement, Rc, "SQLColAttribute");
    if (Length < static_cast<SQLSMALLINT>(sizeof FText)) return reinterpret_cast<const char*>(FText);
    std::vector<SQLCHAR> Long(static_cast<std::size_t>(Length) + 1);
    Rc = SQLColAttribute(FStatement, Column, Attribute, Long.data(), static_cast<SQLSMALLINT>(Long.size()), &Length,
                         &Number);
    if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, FStatement, Rc, "SQLColAttribute");
    return reinterpret_cast<const char*>(Long.data());
  }

  // The declared type name, or an empty text where the driver gives none.
  std::string TypeName(SQLUSMALLINT Column) {
    SQLSMALLINT Length = 0;
    FText[0] = 0;
    if (!Succeeded(SQLColAttribute(FStatement, Column, SQL_DESC_TYPE_NAME, FText, sizeof FText, &Length, nullptr)))
      return std::string();
    FText[sizeof FText - 1] = 0;
    return reinterpret_cast<const char*>(FText);
  }

 private:
  SQLHSTMT FStatement;
  SQLCHAR FText[129];

 public:
  const TAttributeIds& Id;
};

// How a column is read, as its type classification decided.
struct TColumnKind {
  SQLSMALLINT Reported = 0;  // the type the driver reported
  TFieldClass Class = fcUNKNOWN;
  TFieldSubClass SubClass = 0;
  SQLSMALLINT Buffer = SQL_C_DEFAULT;
  bool Unicode = false;
  bool BigInt = false;
  // A character column declared DECIMAL or NUMERIC (SQLite).
  bool DeclaredDecimal = false;
  // A type without a field of its own (a GUID, an interval), read as the
  // driver's text of it.
  bool ReadAsText = false;
};

// Types that have no field class but a text every driver can give.
bool IsTextReadable(SQLSMALLINT Type) {
  return Type == SQL_GUID || (Type >= SQL_INTERVAL_YEAR && Type <= SQL_INTERVAL_MINUTE_TO_SECOND);
}

// Whether the connection's data source stores any value in any column
// whatever its declared type, so that an integer column may hold 64-bit
// values while the driver reports the declared width (SQLite).
bool HasTypelessStorage(SQLHDBC Connection) {
  SQLCHAR Name[64] = {};
  SQLSMALLINT Length = 0;
  if (!Succeeded(SQLGetInfo(Connection, SQL_DBMS_NAME, Name, sizeof Name, &Length))) return false;
  Name[sizeof Name - 1] = 0;
  return std::string(reinterpret_cast<const char*>(Name)) == "SQLite";
}

// Reads the column's type (and with it its updatable value, its declared
// type name and its signedness) and decides field class, sub-class and
// buffer type.
TColumnKind ClassifyColumn(TAttributeReader& Reader, SQLUSMALLINT N, TColumnDesc& D, bool WideIntegers) {
  TColumnKind K;
  // The type is read before the updatable value: psqlODBC answers the
  // first updatable question of column 1 with 0 (read-only) until some
  // other attribute has made it look at the statement.
  K.Reported = static_cast<SQLSMALLINT>(Reader.Number(N, Reader.Id.Type, true));
  D.SetUpdatable(static_cast<std::int16_t>(Reader.Number(N, Reader.Id.Updatable, true)));
  // The SQLite driver reports 64-bit integers with a C type code; the
  // descriptor keeps the SQL type, which parameters are bound with.
  K.BigInt = IsBigInt(K.Reported);
  D.SetSqlType(K.BigInt ? static_cast<SQLSMALLINT>(SQL_BIGINT) : K.Reported);
  K.Unicode = IsUnicodeChar(K.Reported);
  SQLSMALLINT MapType = CharCounterpart(K.Reported);
  // A character column declared as a decimal number or as bytes is
  // described as the column it is.
  if (IsCharacter(MapType)) {
    const std::string Base = BaseTypeName(Reader.TypeName(N));
    if (IsBinaryTypeName(Base)) {
      MapType = SQL_LONGVARBINARY;
    } else if (!K.Unicode && IsDecimalTypeName(Base)) {
      MapType = SQL_DECIMAL;
      K.DeclaredDecimal = true;
      D.SetSqlType(SQL_DECIMAL);
    }
  }
  K.Class = FieldClassOf(MapType, K.SubClass);
  K.Buffer = BufferTypeOf(MapType);
  if (K.Class == fcUNKNOWN && IsTextReadable(MapType)) {
    // Without this the column would have no field and be left out of the
    // dataset (psqlODBC's uuid and interval columns).
    K.ReadAsText = true;
    K.Class = fcZSTRING;
    K.Buffer = SQL_C_CHAR;
  }
  if (K.BigInt) {
    // A 64-bit integer has no field class of its own: it is read and
    // written as its exact decimal text, up to 20 characters with sign.
    K.Class = fcZSTRING;
    K.Buffer = SQL_C_CHAR;
  } else if ((K.Class == fcINT16 || K.Class == fcINT32) && WideIntegers) {
    // Read as 64 bits, so that a value wider than the declared type is
    // refused when read instead of wrapping round.
    K.Buffer = SQL_C_SBIGINT;
  } else if (K.Class == fcINT16 || K.Class == fcINT32) {
    // Unsigned integers get a field that holds every value: 16 bits the
    // word field, 32 bits a float field (a double holds them exactly).
    // Unsigned bytes fit the signed 16-bit field as they are.
    if (Reader.Number(N, SQL_DESC_UNSIGNED, false) == SQL_TRUE) {
      if (MapType == SQL_SMALLINT) {
        K.Class = fcUINT16;
        K.Buffer = SQL_C_USHORT;
      } else if (K.Class == fcINT32) {
        K.Class = fcFLOAT;
        K.Buffer = SQL_C_DOUBLE;
      }
    }
  }
  D.SetBufferType(K.Buffer);
  D.SetFieldClass(K.Class);
  D.SetSubClass(K.SubClass);
  return K;
}

// Sizes a decimal column bound as text: room for every digit of its
// precision, a sign, a decimal point, a leading zero and the terminator.
// Drivers that do not report a precision get room for 60 digits. Columns of
// more digits than a double holds exactly are exact decimals.
void SizeDecimalText(TAttributeReader& Reader, SQLUSMALLINT N, const TColumnKind& K, bool Odbc3, TColumnDesc& D) {
  D.SetConverted(1);
  SQLLEN Scale = Reader.Number(N, Reader.Id.Scale, false);
  SQLLEN Precision = 0;
  if (K.DeclaredDecimal) {
    // Reported as text: the digits are its length in characters; a
    // precision smaller than that is the declared scale.
    Precision = Reader.Number(N, Odbc3 ? SQL_DESC_LENGTH : SQL_COLUMN_LENGTH, false);
    const SQLLEN Reported = Reader.Number(N, Reader.Id.TextSize, false);
    if (Scale <= 0 && Reported > 0 && Reported < Precision) Scale = Reported;
  } else {
    Precision = Reader.Number(N, Reader.Id.TextSize, false);
  }
  if (Precision <= 0) Precision = 60;
  if (Precision > DoubleDigits) D.SetFieldClass(fcBCD);
  D.SetScale(static_cast<std::int16_t>(std::clamp<SQLLEN>(Scale, 0, Precision)));
  D.SetUnits(Units16(Precision + 4));
  D.SetDataLength(8);
}

// Sizes a character or byte column; one too long for the row image (or of
// unknown length) becomes a long column, read on demand.
void SizeTextOrBytes(TAttributeReader& Reader, SQLUSMALLINT N, const TColumnKind& K, TColumnDesc& D) {
  SQLLEN Length;
  if (K.BigInt) {
    Length = 20;
  } else if (K.ReadAsText) {
    // The length of such a type counts its fields, not its characters.
    Length = Reader.Number(N, SQL_DESC_DISPLAY_SIZE, false);
  } else if (K.Unicode || K.Class == fcZSTRING) {
    // Text read as 8-bit text takes up to 4 bytes per character. Drivers
    // that report the declared length in octets (SQLite) store that many
    // characters of UTF-8.
    Length = Reader.Number(N, SQL_DESC_LENGTH, true) * BytesPerCharacter;
    if (!K.Unicode) Length = std::max(Length, Reader.Number(N, Reader.Id.Length, true));
  } else {
    Length = Reader.Number(N, Reader.Id.Length, true);
  }
  if ((K.Class == fcZSTRING || K.Class == fcBYTES || K.Class == fcVARBYTES) &&
      (Length <= 0 || Length > TODBC::MaxBoundLength)) {
    D.SetSubClass(K.Class == fcZSTRING ? fscMEMO : fscBINARY);
    D.SetFieldClass(fcBLOB);
    D.SetUnits(0);
    D.SetDataLength(1);
  } else {
    D.SetUnits(Units16(Length));
    D.SetDataLength(static_cast<std::uint16_t>(Units16(Length) + 1));
  }
}

// Completes the descriptor's sizes by field class.
void SizeColumn(TAttributeReader& Reader, SQLUSMALLINT N, const TColumnKind& K, bool Odbc3, TColumnDesc& D) {
  const bool Wide = K.Buffer == SQL_C_SBIGINT;
  switch (K.Class) {
    case fcDATE:
      D.SetConverted(1);
      D.SetBufferType(SQL_C_CHAR);
      D.SetUnits(11);
      D.SetDataLength(12);
      break;
    case fcTIME: {
      // "hh:mm:ss" and a fraction of a second.
      const std::int16_t Units = Odbc3 ? 9 + FractionRoom : 20;
      D.SetConverted(1);
      D.SetBufferType(SQL_C_CHAR);
      D.SetUnits(Units);
      D.SetDataLength(static_cast<std::uint16_t>(Units + 1));
      break;
    }
    case fcTIMESTAMP:
      // "yyyy-mm-dd hh:mm:ss" and a fraction of a second.
      D.SetConverted(1);
      D.SetBufferType(SQL_C_CHAR);
      D.SetUnits(20 + FractionRoom);
      D.SetDataLength(21 + FractionRoom);
      break;
    case fcINT16:
      D.SetUnits(K.Reported == SQL_TINYINT ? 3 : 5);
      D.SetDataLength(Wide ? 8 : 2);
      break;
    case fcUINT16:
      D.SetUnits(5);
      D.SetDataLength(2);
      break;
    case fcINT32:
      D.SetUnits(Units16(Reader.Number(N, Reader.Id.Precision, true)));
      D.SetDataLength(Wide ? 8 : 4);
      break;
    case fcFLOAT:
      if (K.Buffer == SQL_C_CHAR) {
        SizeDecimalText(Reader, N, K, Odbc3, D);
      } else {
        // An unsigned 32-bit integer read as a float has ten digits.
        const bool UnsignedInteger = D.SqlType() == SQL_INTEGER;
        D.SetUnits(UnsignedInteger ? 10 : Units16(Reader.Number(N, Reader.Id.Precision, true)));
        D.SetDataLength(8);
      }
      break;
    case fcBLOB:
    case fcUNKNOWN:
      // Never bound; unknown columns are never made fields.
      D.SetUnits(0);
      D.SetDataLength(1);
      break;
    default: SizeTextOrBytes(Reader, N, K, D); break;
  }
}

}  // namespace

// Describes the prepared statement's result column by column. A driver that
// cannot describe a statement before it runs is asked about "SELECT * FROM "
// + name on an auxiliary statement instead.
TODBC::TDescription TODBC::DescribeResult(SQLHDBC Connection, SQLHSTMT Statement, const std::string& Name) {
  SQLSMALLINT Count = 0;
  SQLRETURN Rc = SQLNumResultCols(Statement, &Count);
  if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, Statement, Rc, "SQLNumResultCols");

  SQLHSTMT Described = Statement;
  TStatement Auxiliary;
  if (Count == 0 && !Name.empty()) {
    Auxiliary = TStatement(Connection);
    // The name is a table name handed over by the application as SQL.
    CheckStatementPart(Name, "TableName");
    const std::string Text = "SELECT * FROM " + Name;
    Rc = SQLExecDirect(Auxiliary.Handle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str())), SQL_NTS);
    if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, Auxiliary.Handle(), Rc, "SQLExecDirect");
    Rc = SQLNumResultCols(Auxiliary.Handle(), &Count);
    if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, Auxiliary.Handle(), Rc, "SQLNumResultCols");
    Described = Auxiliary.Handle();
  }
  if (Count <= 0) return TDescription{TRowLayout(), false};

  std::vector<TColumnDesc> Columns(static_cast<std::size_t>(Count));
  std::vector<std::string> Names(static_cast<std::size_t>(Count));

  // Identifier probe: exactly SQL_SUCCESS selects the ODBC 2 identifiers.
  SQLCHAR Probe[129];
  SQLSMALLINT ProbeLength = 0;
  SQLLEN ProbeNumber = 0;
  Rc = SQLColAttribute(Described, 1, SQL_COLUMN_NAME, Probe, sizeof Probe, &ProbeLength, &ProbeNumber);
  const bool Odbc3 = Rc != SQL_SUCCESS;
  TAttributeReader Reader(Described, Odbc3);
  const bool WideIntegers = HasTypelessStorage(Connection);

  for (SQLUSMALLINT N = 1; N <= static_cast<SQLUSMALLINT>(Count); ++N) {
    TColumnDesc& D = Columns[N - 1u];
    Names[N - 1u] = Reader.Text(N, Reader.Id.Name);
    D.SetName(Names[N - 1u]);
    D.SetConverted(0);
    const TColumnKind Kind = ClassifyColumn(Reader, N, D, WideIntegers);
    SizeColumn(Reader, N, Kind, Odbc3, D);
    D.SetIndex(static_cast<std::uint16_t>(N - 1u));
  }
  return TDescription{TRowLayout(std::move(Columns), std::move(Names), Name), Odbc3};
}

}  // namespace zephrin
