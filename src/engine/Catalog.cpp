// Catalog listings.
#include "zephrin/engine/Catalog.h"

#include <array>
#include <string>

#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {

namespace {

constexpr SQLSMALLINT DataSourceBufferSize = 50;
constexpr SQLLEN CatalogNameBufferSize = 256;

}  // namespace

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
