// Catalog listings.
#include "zephrin/engine/Catalog.h"

#include <array>
#include <string>
#include <vector>

#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {

namespace {

constexpr SQLSMALLINT DataSourceBufferSize = 50;
constexpr SQLLEN CatalogNameBufferSize = 256;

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
    std::array<SQLCHAR, CatalogNameBufferSize> Name{};
    SQLLEN Ind = 0;
    CheckResult(SQLGetData(Stmt, Column, SQL_C_CHAR, Name.data(), CatalogNameBufferSize, &Ind), SQL_HANDLE_STMT,
                Stmt, "SQLGetData");
    Name.back() = 0;
    if (Ind != SQL_NULL_DATA) Texts.emplace_back(reinterpret_cast<const char*>(Name.data()));
  }
  return Texts;
}

// Runs `List` (a catalog call on a fresh statement for a schema and a table)
// with the names as written, then folded to lower and to upper case, until
// one answers rows.
template <class F>
std::vector<std::string> LookUp(SQLHDBC Dbc, const std::string& Qualified, F&& List) {
  std::string Schema, Table;
  SplitTableName(Qualified, Schema, Table);
  for (int Form = 0; Form < 3; ++Form) {
    const std::string S = Form == 0 ? Schema : Folded(Schema, Form == 2);
    const std::string T = Form == 0 ? Table : Folded(Table, Form == 2);
    if (Form > 0 && S == Schema && T == Table) continue;
    const TStatement Stmt(Dbc);
    std::vector<std::string> Found;
    try {
      Found = List(Stmt.Handle(), S, T);
    } catch (const EODBCError&) {
      // A folded name that names no table is refused by some drivers
      // (MariaDB: 07009); the name as written is the one that counts.
      if (Form == 0) throw;
    }
    if (!Found.empty()) return Found;
  }
  return {};
}

}  // namespace

std::vector<std::string> PrimaryKeyColumns(SQLHDBC Dbc, const std::string& Table) {
  return LookUp(Dbc, Table, [](SQLHSTMT H, const std::string& S, const std::string& T) {
    const SQLRETURN Rc = SQLPrimaryKeys(H, nullptr, 0, S.empty() ? nullptr : Arg(S), S.empty() ? 0 : SQL_NTS,
                                        Arg(T), SQL_NTS);
    CheckResult(Rc, SQL_HANDLE_STMT, H, "SQLPrimaryKeys");
    // Column 4 is COLUMN_NAME; the rows come in key order (KEY_SEQ).
    return ColumnTexts(H, 4);
  });
}

std::vector<std::string> RowIdentifierColumns(SQLHDBC Dbc, const std::string& Table) {
  return LookUp(Dbc, Table, [](SQLHSTMT H, const std::string& S, const std::string& T) {
    const SQLRETURN Rc = SQLSpecialColumns(H, SQL_BEST_ROWID, nullptr, 0, S.empty() ? nullptr : Arg(S),
                                           S.empty() ? 0 : SQL_NTS, Arg(T), SQL_NTS, SQL_SCOPE_CURROW, SQL_NULLABLE);
    CheckResult(Rc, SQL_HANDLE_STMT, H, "SQLSpecialColumns");
    // Column 2 is COLUMN_NAME, column 8 PSEUDO_COLUMN.
    return ColumnTexts(H, 2, 8, SQL_PC_PSEUDO);
  });
}

SQLRETURN GetDataSourceNames(SQLHENV Env, TStrings& List) {
  TStringsUpdate Update(List);
  List.Clear();
  std::array<SQLCHAR, DataSourceBufferSize> Name{};
  std::array<SQLCHAR, DataSourceBufferSize> Description{};
  SQLSMALLINT NameLength = 0;
  SQLSMALLINT DescriptionLength = 0;
  SQLRETURN rc = SQLDataSources(Env, SQL_FETCH_FIRST, Name.data(), DataSourceBufferSize, &NameLength,
                                Description.data(), DataSourceBufferSize, &DescriptionLength);
  while (rc == SQL_SUCCESS) {
    Name.back() = 0;
    List.Add(reinterpret_cast<const char*>(Name.data()));
    rc = SQLDataSources(Env, SQL_FETCH_NEXT, Name.data(), DataSourceBufferSize, &NameLength, Description.data(),
                        DataSourceBufferSize, &DescriptionLength);
  }
  return rc;
}

void GetTableNames(SQLHDBC Dbc, TStrings& List) {
  TStringsUpdate Update(List);
  List.Clear();
  // The catalog statement is released on every way out.
  const TStatement Stmt(Dbc);
  const SQLHSTMT H = Stmt.Handle();

  // Quoted, so that every driver reads both types (the SQLite driver drops
  // "VIEW" from the unquoted "TABLE, VIEW" because of the blank).
  static const char TableTypes[] = "'TABLE','VIEW'";
  SQLRETURN rc = SQLTables(H, nullptr, SQL_NTS, nullptr, SQL_NTS, nullptr, SQL_NTS,
                           reinterpret_cast<SQLCHAR*>(const_cast<char*>(TableTypes)), SQL_NTS);
  if (rc != SQL_SUCCESS) {
    // Strict: an informational answer is shown and ends the listing.
    std::string State;
    ReportDiagnostics(SQL_HANDLE_STMT, H, rc, State, TAfterReport::KeepHandle, "SQLTables");
    return;
  }

  // Each column has its own indicator, so that a schema that is NULL in one
  // row is seen as missing even after rows that had one.
  std::array<SQLCHAR, CatalogNameBufferSize> Schema{};
  std::array<SQLCHAR, CatalogNameBufferSize> Table{};
  SQLLEN SchemaInd = 0;
  SQLLEN TableInd = 0;
  CheckResult(SQLBindCol(H, 2, SQL_C_CHAR, Schema.data(), CatalogNameBufferSize, &SchemaInd), SQL_HANDLE_STMT, H,
              "SQLBindCol");
  CheckResult(SQLBindCol(H, 3, SQL_C_CHAR, Table.data(), CatalogNameBufferSize, &TableInd), SQL_HANDLE_STMT, H,
              "SQLBindCol");

  for (;;) {
    Schema.front() = 0;
    Table.front() = 0;
    rc = SQLFetch(H);
    if (rc == SQL_NO_DATA) break;
    if (rc != SQL_SUCCESS) {
      std::string State;
      ReportDiagnostics(SQL_HANDLE_STMT, H, rc, State, TAfterReport::KeepHandle, "SQLFetch");
    }
    Schema.back() = 0;
    Table.back() = 0;
    std::string TableName = TableInd == SQL_NULL_DATA ? std::string() : reinterpret_cast<const char*>(Table.data());
    const char* SchemaName = reinterpret_cast<const char*>(Schema.data());
    if (SchemaInd != SQL_NULL_DATA && SchemaName[0] != 0)
      List.Add(std::string(SchemaName) + "." + TableName);
    else
      List.Add(TableName);
  }
}

}  // namespace zephrin
