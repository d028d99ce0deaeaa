// Catalog listings.
#include "zephrin/engine/Catalog.h"

#include <algorithm>
#include <cstdlib>
#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TypeMaps.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/RowLayout.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {

namespace {

constexpr std::size_t DataSourceBufferSize = 256;
constexpr SQLLEN CatalogNameBufferSize = 256;

// Grows `Buffer` to hold a text of `Length` bytes and its terminator, as far
// as a 16-bit buffer length allows; true when it grew.
bool GrowFor(std::vector<SQLCHAR>& Buffer, SQLSMALLINT Length) {
  const std::size_t Needed =
      std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(Length, 0)) + 1, 32767);
  if (Needed <= Buffer.size()) return false;
  Buffer.resize(Needed);
  return true;
}

// A catalog name as the catalog functions take it: quotes taken off.
std::string Unquoted(std::string Name) {
  if (Name.size() >= 2 && (Name.front() == '"' || Name.front() == '`' || Name.front() == '[')) {
    Name = Name.substr(1, Name.size() - 2);
  }
  return Name;
}

// The schema and the table of "schema.table" (no schema: empty).
void SplitTableName(const std::string& Qualified, std::string& Schema, std::string& Table) {
  const std::size_t Dot = Qualified.rfind('.');
  if (Dot == std::string::npos) {
    Schema.clear();
    Table = Unquoted(Qualified);
  } else {
    Schema = Unquoted(Qualified.substr(0, Dot));
    Table = Unquoted(Qualified.substr(Dot + 1));
  }
}

std::string Folded(std::string Text, bool Upper) {
  for (char& C : Text) {
    if (Upper && C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    if (!Upper && C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  }
  return Text;
}

SQLCHAR* Arg(const std::string& Text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str())); }

// The text answer of `SQLGetInfo(InfoType)`, read again with a buffer of
// the reported length when the first one was too small.
std::string InfoText(SQLHDBC Dbc, SQLUSMALLINT InfoType, const char* CallName) {
  std::vector<SQLCHAR> Buffer(16);
  for (;;) {
    SQLSMALLINT Length = 0;
    const SQLRETURN Rc = SQLGetInfo(Dbc, InfoType, Buffer.data(), static_cast<SQLSMALLINT>(Buffer.size()), &Length);
    CheckResult(Rc, SQL_HANDLE_DBC, Dbc, CallName);
    if (Length < 0) Length = 0;
    if (static_cast<std::size_t>(Length) < Buffer.size() || Buffer.size() >= 32767) {
      Buffer.back() = 0;
      return std::string(reinterpret_cast<const char*>(Buffer.data()));
    }
    Buffer.resize(static_cast<std::size_t>(Length) + 1);
  }
}

// Reads the text of column `Column` of the fetched row whole: a text longer
// than the buffer arrives in pieces (SQL_SUCCESS_WITH_INFO, 01004), each
// appended, so no name is cut. False for NULL.
bool ColumnText(SQLHSTMT Stmt, SQLUSMALLINT Column, std::string& Text) {
  Text.clear();
  std::array<char, CatalogNameBufferSize> Piece{};
  for (;;) {
    SQLLEN Ind = 0;
    const SQLRETURN Rc = SQLGetData(Stmt, Column, SQL_C_CHAR, Piece.data(), CatalogNameBufferSize, &Ind);
    // Every piece has been read.
    if (Rc == SQL_NO_DATA) return true;
    CheckResult(Rc, SQL_HANDLE_STMT, Stmt, "SQLGetData");
    if (Ind == SQL_NULL_DATA) return false;
    const bool Cut = Ind == SQL_NO_TOTAL || Ind >= CatalogNameBufferSize;
    const std::size_t Got = Cut ? static_cast<std::size_t>(CatalogNameBufferSize - 1) : static_cast<std::size_t>(Ind);
    Text.append(Piece.data(), Got);
    if (Rc == SQL_SUCCESS || !Cut) return true;
  }
}

// Reads the text of column `Column` of every row of the catalog result on
// `Stmt`; rows whose `Skip` column holds `SkipValue` are left out.
std::vector<std::string> ColumnTexts(SQLHSTMT Stmt, SQLUSMALLINT Column, SQLUSMALLINT Skip = 0,
                                     SQLSMALLINT SkipValue = 0) {
  std::vector<std::string> Texts;
  for (;;) {
    const SQLRETURN Rc = SQLFetch(Stmt);
    if (Rc == SQL_NO_DATA) break;
    CheckResult(Rc, SQL_HANDLE_STMT, Stmt, "SQLFetch");
    if (Skip != 0) {
      SQLSMALLINT Value = 0;
      SQLLEN Ind = 0;
      CheckResult(SQLGetData(Stmt, Skip, SQL_C_SSHORT, &Value, 0, &Ind), SQL_HANDLE_STMT, Stmt, "SQLGetData");
      if (Ind != SQL_NULL_DATA && Value == SkipValue) continue;
    }
    std::string Name;
    if (ColumnText(Stmt, Column, Name)) Texts.push_back(std::move(Name));
  }
  return Texts;
}

// Runs `List` (a catalog call on a fresh statement for a schema and a table)
// with the names as written, then folded to lower and to upper case, until
// one answers rows.
template <class F>
auto LookUp(SQLHDBC Dbc, const std::string& Qualified, F&& List) {
  using TFound = decltype(List(SQLHSTMT{}, std::string(), std::string()));
  std::string Schema, Table;
  SplitTableName(Qualified, Schema, Table);
  for (int Form = 0; Form < 3; ++Form) {
    const std::string S = Form == 0 ? Schema : Folded(Schema, Form == 2);
    const std::string T = Form == 0 ? Table : Folded(Table, Form == 2);
    if (Form > 0 && S == Schema && T == Table) continue;
    const TStatement Stmt(Dbc);
    TFound Found;
    try {
      Found = List(Stmt.Handle(), S, T);
    } catch (const EODBCError&) {
      // A folded name that names no table is refused by some drivers
      // (MariaDB: 07009); the name as written is the one that counts.
      if (Form == 0) throw;
    }
    if (!Found.empty()) return Found;
  }
  return TFound{};
}

// --- Stored procedures -------------------------------------------------------

// Decimal digits a double holds exactly: decimal columns of more digits are
// read as exact decimals.
constexpr SQLBIGINT DoubleDigits = 15;
// Room for the fraction of a second of a time stamp text: a point and up to
// nine digits.
constexpr std::int16_t FractionRoom = 10;

// The engine's own refusal, in the form of the driver's diagnostics.
[[noreturn]] void RaiseCatalogError(const std::string& Text) {
  std::vector<TDiagRecord> Records{{"HY000", 0, Text}};
  std::string Message = DiagnosticText(Records);
  throw EODBCError(std::move(Message), std::move(Records));
}

// One row of SQLProcedureColumns: a parameter, a return value or a result
// column of a procedure.
struct TProcColumnRow {
  std::string Name;  // COLUMN_NAME; empty when the catalog gives none
  SQLSMALLINT ColumnType = SQL_PARAM_TYPE_UNKNOWN;
  SQLSMALLINT DataType = 0;
  SQLBIGINT ColumnSize = 0;
  SQLINTEGER DecimalDigits = 0;
};

// The driver's escape for the wildcards of catalog search patterns; empty
// when it names none.
std::string SearchPatternEscape(SQLHDBC Dbc) {
  std::array<SQLCHAR, 8> Escape{};
  SQLSMALLINT Length = 0;
  if (!Succeeded(
          SQLGetInfo(Dbc, SQL_SEARCH_PATTERN_ESCAPE, Escape.data(), static_cast<SQLSMALLINT>(Escape.size()), &Length)))
    return std::string();
  Escape.back() = 0;
  return reinterpret_cast<const char*>(Escape.data());
}

// A name as a search pattern that matches only itself. The procedure and
// schema arguments of SQLProcedureColumns are LIKE patterns: unescaped,
// "get_order" would also bring the parameters of a procedure "getXorder".
std::string Pattern(const std::string& Name, const std::string& Escape) {
  if (Escape.size() != 1) return Name;
  std::string Out;
  for (char C : Name) {
    if (C == '_' || C == '%' || C == Escape.front()) Out += Escape;
    Out += C;
  }
  return Out;
}

// Whether the qualifier of a name is a catalog rather than a schema:
// drivers with catalogs but no schemas (MariaDB, whose catalogs are its
// databases) refuse a schema argument with HYC00. `Usage` is where the name
// is used (`SQL_CU_PROCEDURE_INVOCATION`, `SQL_CU_DML_STATEMENTS`).
bool QualifierIsCatalog(SQLHDBC Dbc, SQLUINTEGER Usage) {
  SQLUINTEGER SchemaUsage = 0;
  SQLUINTEGER CatalogUsage = 0;
  SQLSMALLINT Length = 0;
  if (!Succeeded(SQLGetInfo(Dbc, SQL_SCHEMA_USAGE, &SchemaUsage, sizeof SchemaUsage, &Length))) return false;
  if (!Succeeded(SQLGetInfo(Dbc, SQL_CATALOG_USAGE, &CatalogUsage, sizeof CatalogUsage, &Length))) return false;
  return SchemaUsage == 0 && (CatalogUsage & Usage) != 0;
}

// Reads the SQLProcedureColumns rows of one procedure on `Stmt`.
std::vector<TProcColumnRow> ReadProcedureColumns(SQLHSTMT Stmt, const std::string& Catalog, const std::string& Schema,
                                                 const std::string& Procedure) {
  const auto Opt = [](const std::string& Text) { return Text.empty() ? nullptr : Arg(Text); };
  const auto OptLength = [](const std::string& Text) -> SQLSMALLINT { return Text.empty() ? 0 : SQL_NTS; };
  CheckResult(SQLProcedureColumns(Stmt, Opt(Catalog), OptLength(Catalog), Opt(Schema), OptLength(Schema),
                                  Arg(Procedure), SQL_NTS, nullptr, 0),
              SQL_HANDLE_STMT, Stmt, "SQLProcedureColumns");

  // Columns 4 COLUMN_NAME, 5 COLUMN_TYPE, 6 DATA_TYPE, 8 COLUMN_SIZE, 10
  // DECIMAL_DIGITS. The size is read as 64 bits: MariaDB gives a LONGTEXT
  // parameter 4294967295, which a narrower buffer refuses as out of range.
  std::array<SQLCHAR, CatalogNameBufferSize> Name{};
  SQLSMALLINT ColumnType = 0;
  SQLSMALLINT DataType = 0;
  SQLBIGINT ColumnSize = 0;
  SQLINTEGER DecimalDigits = 0;
  SQLLEN NameInd = 0, TypeInd = 0, DataTypeInd = 0, SizeInd = 0, DigitsInd = 0;
  CheckResult(SQLBindCol(Stmt, 4, SQL_C_CHAR, Name.data(), CatalogNameBufferSize, &NameInd), SQL_HANDLE_STMT, Stmt,
              "SQLBindCol");
  CheckResult(SQLBindCol(Stmt, 5, SQL_C_SSHORT, &ColumnType, 0, &TypeInd), SQL_HANDLE_STMT, Stmt, "SQLBindCol");
  CheckResult(SQLBindCol(Stmt, 6, SQL_C_SSHORT, &DataType, 0, &DataTypeInd), SQL_HANDLE_STMT, Stmt, "SQLBindCol");
  CheckResult(SQLBindCol(Stmt, 8, SQL_C_SBIGINT, &ColumnSize, 0, &SizeInd), SQL_HANDLE_STMT, Stmt, "SQLBindCol");
  CheckResult(SQLBindCol(Stmt, 10, SQL_C_SLONG, &DecimalDigits, 0, &DigitsInd), SQL_HANDLE_STMT, Stmt, "SQLBindCol");

  std::vector<TProcColumnRow> Rows;
  for (;;) {
    Name.front() = 0;
    const SQLRETURN Rc = SQLFetch(Stmt);
    if (Rc == SQL_NO_DATA) break;
    CheckResult(Rc, SQL_HANDLE_STMT, Stmt, "SQLFetch");
    Name.back() = 0;
    TProcColumnRow Row;
    if (NameInd != SQL_NULL_DATA) Row.Name = reinterpret_cast<const char*>(Name.data());
    Row.ColumnType = TypeInd == SQL_NULL_DATA ? static_cast<SQLSMALLINT>(SQL_PARAM_TYPE_UNKNOWN) : ColumnType;
    Row.DataType = DataTypeInd == SQL_NULL_DATA ? static_cast<SQLSMALLINT>(0) : DataType;
    Row.ColumnSize = SizeInd == SQL_NULL_DATA ? 0 : ColumnSize;
    Row.DecimalDigits = DigitsInd == SQL_NULL_DATA ? 0 : DecimalDigits;
    Rows.push_back(std::move(Row));
  }
  return Rows;
}

// The catalog rows of procedure `Name`, looked up as `DescribeProcParams`
// says.
std::vector<TProcColumnRow> ProcedureColumnRows(SQLHDBC Dbc, const std::string& Name) {
  const std::string Escape = SearchPatternEscape(Dbc);
  const bool AsCatalog = Name.find('.') != std::string::npos && QualifierIsCatalog(Dbc, SQL_CU_PROCEDURE_INVOCATION);
  return LookUp(Dbc, Name, [&](SQLHSTMT H, const std::string& Qualifier, const std::string& Procedure) {
    return AsCatalog ? ReadProcedureColumns(H, Qualifier, std::string(), Pattern(Procedure, Escape))
                     : ReadProcedureColumns(H, std::string(), Pattern(Qualifier, Escape), Pattern(Procedure, Escape));
  });
}

// The procedure's own name, without qualifier and quotes.
std::string ProcedureOnly(const std::string& Name) {
  std::string Qualifier, Procedure;
  SplitTableName(Name, Qualifier, Procedure);
  return Procedure;
}

// Narrows a catalog size into a 16-bit descriptor field.
std::int16_t Units16(SQLBIGINT Value) { return static_cast<std::int16_t>(std::clamp<SQLBIGINT>(Value, 0, 32767)); }

// The field class of a parameter of SQL type `DataType`. Unicode types are
// classed as the character types they are read as (MariaDB's connector
// lists VARCHAR parameters as SQL_WVARCHAR); 64-bit integers, which have no
// field class of their own, are exchanged as their decimal text, as in a
// statement's result.
TFieldClass ParamFieldClass(SQLSMALLINT DataType) {
  const SQLSMALLINT T = type_maps::CharCounterpart(DataType);
  if (type_maps::IsBigInt(T)) return fcZSTRING;
  TFieldSubClass SubClass = 0;
  return type_maps::FieldClassOf(T, SubClass);
}

// Completes the descriptor of a procedure result column by field class, as
// the result columns of a prepared statement are completed, with the
// catalog's COLUMN_SIZE as length and precision and DECIMAL_DIGITS as
// scale.
void CompleteResultColumn(const TProcColumnRow& Row, TColumnDesc& D) {
  D.SetConverted(0);
  // Procedure results cannot be changed.
  D.SetUpdatable(0);
  const bool BigInt = type_maps::IsBigInt(Row.DataType);
  D.SetSqlType(BigInt ? static_cast<SQLSMALLINT>(SQL_BIGINT) : Row.DataType);
  const SQLSMALLINT MapType = type_maps::CharCounterpart(Row.DataType);
  TFieldSubClass SubClass = 0;
  TFieldClass Class = type_maps::FieldClassOf(MapType, SubClass);
  SQLSMALLINT Buffer = type_maps::BufferTypeOf(MapType);
  if (BigInt) {
    Class = fcZSTRING;
    Buffer = SQL_C_CHAR;
  }
  D.SetFieldClass(Class);
  D.SetSubClass(SubClass);
  D.SetBufferType(Buffer);

  const SQLBIGINT Size = Row.ColumnSize;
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
      D.SetUnits(20);
      D.SetDataLength(21);
      break;
    case fcTIMESTAMP:
      // "yyyy-mm-dd hh:mm:ss" and a fraction of a second.
      D.SetConverted(1);
      D.SetBufferType(SQL_C_CHAR);
      D.SetUnits(20 + FractionRoom);
      D.SetDataLength(21 + FractionRoom);
      break;
    case fcINT16:
      D.SetUnits(MapType == SQL_TINYINT ? 3 : 5);
      D.SetDataLength(2);
      break;
    case fcINT32:
      D.SetUnits(Units16(Size));
      D.SetDataLength(4);
      break;
    case fcFLOAT:
      if (Buffer == SQL_C_CHAR) {
        // A decimal read as text: room for every digit, a sign, a decimal
        // point, a leading zero and the terminator; a catalog without a
        // precision gets room for 60 digits. More digits than a double
        // holds exactly make an exact decimal.
        const SQLBIGINT Precision = Size > 0 ? Size : 60;
        if (Precision > DoubleDigits) D.SetFieldClass(fcBCD);
        D.SetConverted(1);
        D.SetScale(static_cast<std::int16_t>(std::clamp<SQLBIGINT>(Row.DecimalDigits, 0, Precision)));
        D.SetUnits(Units16(Precision + 4));
        D.SetDataLength(8);
      } else {
        D.SetUnits(Units16(Size));
        D.SetDataLength(8);
      }
      break;
    case fcBLOB:
    case fcUNKNOWN:
      // Never bound; unknown columns are never made fields.
      D.SetUnits(0);
      D.SetDataLength(1);
      break;
    default: {
      const SQLBIGINT Length = BigInt ? 20 : Size;
      if ((Class == fcZSTRING || Class == fcBYTES || Class == fcVARBYTES) &&
          (Length <= 0 || Length > TRowLayout::MaxBoundLength)) {
        // Too long for the row image (PostgreSQL's text: 8190), or of
        // unknown length: a long column, read on demand.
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
}

// Whether `Schema` holds PostgreSQL's own functions.
bool IsSystemSchema(const std::string& Schema) { return Schema == "pg_catalog" || Schema == "information_schema"; }

// A procedure name without the version suffix (";1") that some drivers
// append.
std::string WithoutVersion(std::string Name) {
  const std::size_t Semicolon = Name.rfind(';');
  if (Semicolon != std::string::npos && Semicolon + 1 < Name.size() &&
      std::all_of(Name.begin() + static_cast<std::ptrdiff_t>(Semicolon) + 1, Name.end(),
                  [](char C) { return C >= '0' && C <= '9'; }))
    Name.resize(Semicolon);
  return Name;
}

}  // namespace

namespace {

// The catalog and schema arguments of a catalog call for the qualifier
// `Qualifier` of a table name: the catalog on drivers without schemas.
struct TQualifier {
  const std::string* Catalog = nullptr;
  const std::string* Schema = nullptr;
  TQualifier(const std::string& Qualifier, bool AsCatalog) {
    if (Qualifier.empty()) return;
    (AsCatalog ? Catalog : Schema) = &Qualifier;
  }
  SQLCHAR* CatalogArg() const { return Catalog ? Arg(*Catalog) : nullptr; }
  SQLSMALLINT CatalogLength() const { return Catalog ? SQL_NTS : 0; }
  SQLCHAR* SchemaArg() const { return Schema ? Arg(*Schema) : nullptr; }
  SQLSMALLINT SchemaLength() const { return Schema ? SQL_NTS : 0; }
};

bool TableQualifierIsCatalog(SQLHDBC Dbc, const std::string& Table) {
  return Table.find('.') != std::string::npos && QualifierIsCatalog(Dbc, SQL_CU_DML_STATEMENTS);
}

}  // namespace

std::vector<std::string> PrimaryKeyColumns(SQLHDBC Dbc, const std::string& Table) {
  const bool AsCatalog = TableQualifierIsCatalog(Dbc, Table);
  return LookUp(Dbc, Table, [&](SQLHSTMT H, const std::string& S, const std::string& T) {
    const TQualifier Q(S, AsCatalog);
    const SQLRETURN Rc = SQLPrimaryKeys(H, Q.CatalogArg(), Q.CatalogLength(), Q.SchemaArg(), Q.SchemaLength(),
                                        Arg(T), SQL_NTS);
    CheckResult(Rc, SQL_HANDLE_STMT, H, "SQLPrimaryKeys");
    // Column 4 is COLUMN_NAME; the rows come in key order (KEY_SEQ).
    return ColumnTexts(H, 4);
  });
}

std::vector<std::string> RowIdentifierColumns(SQLHDBC Dbc, const std::string& Table) {
  const bool AsCatalog = TableQualifierIsCatalog(Dbc, Table);
  return LookUp(Dbc, Table, [&](SQLHSTMT H, const std::string& S, const std::string& T) {
    const TQualifier Q(S, AsCatalog);
    const SQLRETURN Rc = SQLSpecialColumns(H, SQL_BEST_ROWID, Q.CatalogArg(), Q.CatalogLength(), Q.SchemaArg(),
                                           Q.SchemaLength(), Arg(T), SQL_NTS, SQL_SCOPE_CURROW, SQL_NULLABLE);
    CheckResult(Rc, SQL_HANDLE_STMT, H, "SQLSpecialColumns");
    // Column 2 is COLUMN_NAME, column 8 PSEUDO_COLUMN.
    return ColumnTexts(H, 2, 8, SQL_PC_PSEUDO);
  });
}

std::vector<std::string> DefaultedColumns(SQLHDBC Dbc, const std::string& Table) {
  const bool AsCatalog = TableQualifierIsCatalog(Dbc, Table);
  return LookUp(Dbc, Table, [&](SQLHSTMT H, const std::string& S, const std::string& T) {
    const TQualifier Q(S, AsCatalog);
    const SQLRETURN Rc = SQLColumns(H, Q.CatalogArg(), Q.CatalogLength(), Q.SchemaArg(), Q.SchemaLength(), Arg(T),
                                    SQL_NTS, nullptr, 0);
    CheckResult(Rc, SQL_HANDLE_STMT, H, "SQLColumns");
    std::vector<std::string> Names;
    for (;;) {
      const SQLRETURN Fetched = SQLFetch(H);
      if (Fetched == SQL_NO_DATA) break;
      CheckResult(Fetched, SQL_HANDLE_STMT, H, "SQLFetch");
      // Column 4 is COLUMN_NAME, 11 NULLABLE, 13 COLUMN_DEF, read in that
      // order (drivers need not go back).
      std::string Name, Default;
      SQLSMALLINT Nullable = SQL_NULLABLE_UNKNOWN;
      SQLLEN Ind = 0;
      if (!ColumnText(H, 4, Name)) continue;
      CheckResult(SQLGetData(H, 11, SQL_C_SSHORT, &Nullable, 0, &Ind), SQL_HANDLE_STMT, H, "SQLGetData");
      if (Ind == SQL_NULL_DATA || Nullable != SQL_NO_NULLS) continue;
      if (!ColumnText(H, 13, Default) || Folded(Default, true) == "NULL") continue;
      Names.push_back(std::move(Name));
    }
    return Names;
  });
}

namespace {

// The first column of every row that `Text`, a question to the server's own
// catalog, answers for the text parameters `Params` (an empty one is sent as
// NULL); empty when the server does not answer.
std::vector<std::string> AskServerCatalog(SQLHDBC Dbc, const std::string& Text,
                                          const std::vector<const std::string*>& Params) {
  try {
    const TStatement Stmt(Dbc);
    const SQLHSTMT H = Stmt.Handle();
    CheckResult(SQLPrepare(H, Arg(Text), SQL_NTS), SQL_HANDLE_STMT, H, "SQLPrepare");
    std::vector<SQLLEN> Lengths(Params.size());
    for (std::size_t I = 0; I < Params.size(); ++I) {
      const std::string& Value = *Params[I];
      Lengths[I] = Value.empty() ? SQL_NULL_DATA : static_cast<SQLLEN>(Value.size());
      CheckResult(SQLBindParameter(H, static_cast<SQLUSMALLINT>(I + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                   std::max<std::size_t>(Value.size(), 1), 0, Arg(Value),
                                   static_cast<SQLLEN>(Value.size()), &Lengths[I]),
                  SQL_HANDLE_STMT, H, "SQLBindParameter");
    }
    CheckResult(SQLExecute(H), SQL_HANDLE_STMT, H, "SQLExecute");
    return ColumnTexts(H, 1);
  } catch (const EODBCError&) {
    return {};
  }
}

bool IsMySqlFamily(const std::string& Dbms) { return Dbms == "MySQL" || Dbms == "MariaDB"; }

// MySQL's and MariaDB's question for the columns of a table whose EXTRA is
// like `Extra`; an empty schema is the current database.
constexpr char SColumnsByExtra[] =
    "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = COALESCE(?, DATABASE()) "
    "AND TABLE_NAME = ? AND ";

}  // namespace

std::vector<std::string> GeneratedColumns(SQLHDBC Dbc, const std::string& Table) {
  const std::string Dbms = InfoTextOrEmpty(Dbc, SQL_DBMS_NAME);
  std::string Schema, Name;
  SplitTableName(Table, Schema, Name);
  if (Dbms == "SQLite") {
    if (Schema.empty())
      return AskServerCatalog(Dbc, "SELECT name FROM pragma_table_xinfo(?) WHERE hidden IN (2, 3)", {&Name});
    return AskServerCatalog(Dbc, "SELECT name FROM pragma_table_xinfo(?, ?) WHERE hidden IN (2, 3)",
                            {&Name, &Schema});
  }
  if (IsMySqlFamily(Dbms)) {
    // EXTRA names generated columns on MySQL and on MariaDB ("VIRTUAL
    // GENERATED", "STORED GENERATED"; before 10.2 "VIRTUAL", "PERSISTENT").
    return AskServerCatalog(
        Dbc, std::string(SColumnsByExtra) + "(EXTRA LIKE '%GENERATED' OR EXTRA IN ('VIRTUAL', 'PERSISTENT'))",
        {&Schema, &Name});
  }
  if (Dbms == "PostgreSQL") {
    // Identity columns came with version 10, generated ones with 12: a
    // question naming a column the server lacks would fail, and with it a
    // transaction that psqlODBC does not guard statement by statement.
    int Major = 0;
    try {
      Major = std::atoi(InfoText(Dbc, SQL_DBMS_VER, "SQLGetInfo").c_str());
    } catch (const EODBCError&) {
      return {};
    }
    if (Major < 10) return {};
    return AskServerCatalog(Dbc,
                            Major >= 12 ? "SELECT attname FROM pg_attribute WHERE attrelid = to_regclass(?) AND "
                                          "attnum > 0 AND NOT attisdropped AND (attgenerated <> '' OR attidentity = 'a')"
                                        : "SELECT attname FROM pg_attribute WHERE attrelid = to_regclass(?) AND "
                                          "attnum > 0 AND NOT attisdropped AND attidentity = 'a'",
                            {&Table});
  }
  return {};
}

bool HasWriteTriggers(SQLHDBC Dbc, const std::string& Table) {
  const std::string Dbms = InfoTextOrEmpty(Dbc, SQL_DBMS_NAME);
  std::string Schema, Name;
  SplitTableName(Table, Schema, Name);
  if (Dbms == "SQLite") {
    // The main database's catalog; an attached one would have to be named
    // in the text.
    if (!Schema.empty() && Schema != "main") return false;
    return !AskServerCatalog(Dbc, "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE",
                             {&Name})
                .empty();
  }
  if (IsMySqlFamily(Dbms))
    return !AskServerCatalog(Dbc,
                             "SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = "
                             "COALESCE(?, DATABASE()) AND EVENT_OBJECT_TABLE = ? AND EVENT_MANIPULATION IN "
                             "('INSERT', 'UPDATE')",
                             {&Schema, &Name})
                .empty();
  if (Dbms == "PostgreSQL")
    return !AskServerCatalog(Dbc, "SELECT tgname FROM pg_trigger WHERE tgrelid = to_regclass(?) AND NOT tgisinternal",
                             {&Table})
                .empty();
  return false;
}

std::vector<std::string> AutoUpdatedColumns(SQLHDBC Dbc, const std::string& Table) {
  if (!IsMySqlFamily(InfoTextOrEmpty(Dbc, SQL_DBMS_NAME))) return {};
  std::string Schema, Name;
  SplitTableName(Table, Schema, Name);
  return AskServerCatalog(Dbc, std::string(SColumnsByExtra) + "EXTRA LIKE '%on update%'", {&Schema, &Name});
}

std::string InfoTextOrEmpty(SQLHDBC Dbc, SQLUSMALLINT InfoType) {
  try {
    return InfoText(Dbc, InfoType, "SQLGetInfo");
  } catch (const EODBCError&) {
    return {};
  }
}

std::string IdentifierQuoteChar(SQLHDBC Dbc) {
  std::string Quote = InfoText(Dbc, SQL_IDENTIFIER_QUOTE_CHAR, "SQLGetInfo");
  // A blank says that the data source does not quote identifiers.
  if (Quote == " ") Quote.clear();
  return Quote;
}

std::string CurrentCatalog(SQLHDBC Dbc) {
  std::vector<SQLCHAR> Buffer(256);
  for (;;) {
    SQLINTEGER Length = 0;
    const SQLRETURN Rc = SQLGetConnectAttr(Dbc, SQL_ATTR_CURRENT_CATALOG, Buffer.data(),
                                           static_cast<SQLINTEGER>(Buffer.size()), &Length);
    if (!Succeeded(Rc)) return std::string();
    if (Length < 0) Length = 0;
    if (static_cast<std::size_t>(Length) < Buffer.size() || Buffer.size() >= (1U << 20)) {
      Buffer.back() = 0;
      return std::string(reinterpret_cast<const char*>(Buffer.data()));
    }
    Buffer.resize(static_cast<std::size_t>(Length) + 1);
  }
}

// Names and descriptions are read into buffers that grow to the lengths the
// driver manager reports. An entry that did not fit is read again: the
// listing starts over with the larger buffers and passes over the entries
// already listed, so a long name or description neither ends the list nor
// is cut.
SQLRETURN GetDataSourceNames(SQLHENV Env, TStrings& List) {
  TStringsUpdate Update(List);
  List.Clear();
  std::vector<SQLCHAR> Name(DataSourceBufferSize);
  std::vector<SQLCHAR> Description(DataSourceBufferSize);
  int Listed = 0;    // entries in List
  int Position = 0;  // entries fetched since the listing last started
  SQLUSMALLINT Direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLSMALLINT NameLength = 0;
    SQLSMALLINT DescriptionLength = 0;
    const SQLRETURN rc =
        SQLDataSources(Env, Direction, Name.data(), static_cast<SQLSMALLINT>(Name.size()), &NameLength,
                       Description.data(), static_cast<SQLSMALLINT>(Description.size()), &DescriptionLength);
    Direction = SQL_FETCH_NEXT;
    if (rc == SQL_SUCCESS_WITH_INFO) {
      const bool Grown = GrowFor(Name, NameLength) | GrowFor(Description, DescriptionLength);
      if (Grown) {
        Direction = SQL_FETCH_FIRST;
        Position = 0;
        continue;
      }
    } else if (rc != SQL_SUCCESS) {
      return rc;
    }
    if (++Position <= Listed) continue;
    Name.back() = 0;
    List.Add(reinterpret_cast<const char*>(Name.data()));
    ++Listed;
  }
}

void GetTableNames(SQLHDBC Dbc, TStrings& List) {
  TStringsUpdate Update(List);
  List.Clear();
  // A driver with catalogs lists every catalog's tables when none is named
  // (MariaDB: the system tables of other databases, without a qualifier);
  // the user works in the connection's own catalog.
  const std::string Catalog = CurrentCatalog(Dbc);
  // The catalog statement is released on every way out.
  const TStatement Stmt(Dbc);
  const SQLHSTMT H = Stmt.Handle();

  // Quoted, so that every driver reads both types (the SQLite driver drops
  // "VIEW" from the unquoted "TABLE, VIEW" because of the blank).
  static const char TableTypes[] = "'TABLE','VIEW'";
  SQLRETURN rc = SQLTables(H, Catalog.empty() ? nullptr : Arg(Catalog), SQL_NTS, nullptr, SQL_NTS, nullptr, SQL_NTS,
                           reinterpret_cast<SQLCHAR*>(const_cast<char*>(TableTypes)), SQL_NTS);
  if (rc != SQL_SUCCESS) {
    // Strict: an informational answer is shown and ends the listing.
    std::string State;
    ReportDiagnostics(SQL_HANDLE_STMT, H, rc, State, TAfterReport::KeepHandle, "SQLTables");
    return;
  }

  // Column 2 is TABLE_SCHEM, column 3 TABLE_NAME, each read whole.
  for (;;) {
    rc = SQLFetch(H);
    if (rc == SQL_NO_DATA) break;
    if (rc != SQL_SUCCESS) {
      std::string State;
      ReportDiagnostics(SQL_HANDLE_STMT, H, rc, State, TAfterReport::KeepHandle, "SQLFetch");
    }
    std::string SchemaName, TableName;
    const bool HasSchema = ColumnText(H, 2, SchemaName) && !SchemaName.empty();
    ColumnText(H, 3, TableName);
    List.Add(HasSchema ? SchemaName + "." + TableName : TableName);
  }
}

SQLRETURN DescribeProcParams(SQLHDBC Dbc, TProcParamDesc* Descs, int Room, const std::string& Name, std::int32_t& Count,
                             std::vector<std::string>* FullNames) {
  Count = 0;
  if (FullNames != nullptr) FullNames->clear();
  const std::vector<TProcColumnRow> Rows = ProcedureColumnRows(Dbc, Name);
  const auto Params = std::count_if(Rows.begin(), Rows.end(),
                                    [](const TProcColumnRow& Row) { return Row.ColumnType != SQL_RESULT_COL; });
  if (Params > Room) {
    RaiseCatalogError("Stored procedure '" + Name + "' has " + std::to_string(Params) + " parameters; at most " +
                      std::to_string(Room) + " can be described");
  }
  for (const TProcColumnRow& Row : Rows) {
    if (Row.ColumnType == SQL_RESULT_COL) continue;
    TProcParamDesc& D = Descs[Count];
    D.SetIndex(static_cast<std::uint16_t>(Count));
    D.SetName(Row.Name);
    if (FullNames != nullptr) FullNames->push_back(Row.Name);
    // The catalog's column types are the parameter types' ordinals.
    const bool Known = Row.ColumnType >= SQL_PARAM_TYPE_UNKNOWN && Row.ColumnType <= SQL_RETURN_VALUE;
    D.SetParamType(static_cast<ODBCSTMTParamType>(Known ? Row.ColumnType : SQL_PARAM_TYPE_UNKNOWN));
    D.SetFieldClass(ParamFieldClass(Row.DataType));
    ++Count;
  }
  return SQL_SUCCESS;
}

void DescribeProcColumns(SQLHDBC Dbc, const std::string& Name, std::vector<TColumnDesc>& Columns,
                         std::vector<std::string>& Names) {
  Columns.clear();
  Names.clear();
  const std::vector<TProcColumnRow> Rows = ProcedureColumnRows(Dbc, Name);
  const auto Results = std::count_if(Rows.begin(), Rows.end(),
                                     [](const TProcColumnRow& Row) { return Row.ColumnType == SQL_RESULT_COL; });
  if (Results > MaxProcResultColumns) {
    RaiseCatalogError("Stored procedure '" + Name + "' returns " + std::to_string(Results) + " columns; at most " +
                      std::to_string(MaxProcResultColumns) + " can be described");
  }
  std::vector<TColumnDesc> Described;
  std::vector<std::string> Full;
  for (const TProcColumnRow& Row : Rows) {
    if (Row.ColumnType != SQL_RESULT_COL) continue;
    TColumnDesc D;
    // PostgreSQL lists the one column of a function returning SETOF a
    // plain type without a name; the server names it after the function.
    Full.push_back(Row.Name.empty() ? ProcedureOnly(Name) : Row.Name);
    D.SetName(Full.back());
    CompleteResultColumn(Row, D);
    D.SetIndex(static_cast<std::uint16_t>(Described.size()));
    Described.push_back(D);
  }
  // The row image: each data area right after the previous column's
  // indicator slot.
  const TRowLayout Layout(std::move(Described), Full, Name);
  Columns = Layout.Columns();
  Names = std::move(Full);
}

void GetProcedureNames(SQLHDBC Dbc, TStrings& List) {
  TStringsUpdate Update(List);
  List.Clear();
  // The catalog statement is released on every way out.
  const TStatement Stmt(Dbc);
  const SQLHSTMT H = Stmt.Handle();
  SQLRETURN rc = SQLProcedures(H, nullptr, 0, nullptr, 0, nullptr, 0);
  if (rc != SQL_SUCCESS) {
    // Strict: an informational answer is shown and ends the listing.
    std::string State;
    ReportDiagnostics(SQL_HANDLE_STMT, H, rc, State, TAfterReport::KeepHandle, "SQLProcedures");
    return;
  }

  // Column 2 is PROCEDURE_SCHEM, column 3 PROCEDURE_NAME, each read whole.
  // Overloads of one name (PostgreSQL) are listed once.
  std::set<std::string> Listed;
  for (;;) {
    rc = SQLFetch(H);
    if (rc == SQL_NO_DATA) break;
    if (rc != SQL_SUCCESS) {
      std::string State;
      ReportDiagnostics(SQL_HANDLE_STMT, H, rc, State, TAfterReport::KeepHandle, "SQLFetch");
    }
    std::string SchemaName, Name;
    if (!ColumnText(H, 2, SchemaName)) SchemaName.clear();
    if (!ColumnText(H, 3, Name)) continue;
    if (IsSystemSchema(SchemaName)) continue;
    const std::string ProcedureName = WithoutVersion(Name);
    std::string Entry = SchemaName.empty() ? ProcedureName : SchemaName + "." + ProcedureName;
    if (Listed.insert(Entry).second) List.Add(Entry);
  }
}

}  // namespace zephrin
