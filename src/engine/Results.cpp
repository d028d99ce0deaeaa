// Engine services for components that run statements of their own.
#include "zephrin/engine/Results.h"

#include <algorithm>
#include <array>

#include "zephrin/engine/Diagnostics.h"

namespace zephrin {

// Wraps the ODBC calls for binding input, walking result rows and reading values on a caller's
// statement. Failures there go to CheckResult, while the questions about driver, procedures and
// base table answer a default instead. A row must be fetched with FetchResultRow before
// ReadResultValue can read its columns, and NextResult moves on to the following result.
std::string DriverName(SQLHDBC Connection) {
  std::array<SQLCHAR, 256> Name{};
  SQLSMALLINT Length = 0;
  if (!Succeeded(SQLGetInfo(Connection, SQL_DRIVER_NAME, Name.data(), static_cast<SQLSMALLINT>(Name.size()), &Length)))
    return {};
  Name.back() = 0;
  return reinterpret_cast<const char*>(Name.data());
}

// A driver that fails to answer counts as offering procedures; only an answer beginning with 'N'
// denies them.
bool OffersProcedures(SQLHDBC Connection) {
  std::array<SQLCHAR, 4> Answer{};
  SQLSMALLINT Length = 0;
  if (!Succeeded(
          SQLGetInfo(Connection, SQL_PROCEDURES, Answer.data(), static_cast<SQLSMALLINT>(Answer.size()), &Length)))
    return true;
  return Answer[0] != 'N';
}

SQLSMALLINT ResultColumnCount(SQLHSTMT Statement) {
  SQLSMALLINT Count = 0;
  CheckResult(SQLNumResultCols(Statement, &Count), SQL_HANDLE_STMT, Statement, "SQLNumResultCols");
  return Count;
}

std::string ResultColumnName(SQLHSTMT Statement, SQLUSMALLINT Column) {
  std::array<SQLCHAR, 256> Name{};
  SQLSMALLINT Length = 0;
  CheckResult(SQLColAttribute(Statement, Column, SQL_DESC_NAME, Name.data(), static_cast<SQLSMALLINT>(Name.size()),
                              &Length, nullptr),
              SQL_HANDLE_STMT, Statement, "SQLColAttribute");
  // Ends the text even if the driver filled the whole array, so at most 255 bytes are read.
  Name.back() = 0;
  return reinterpret_cast<const char*>(Name.data());
}

std::string CommonBaseTable(SQLHSTMT Statement) {
  SQLSMALLINT Count = 0;
  if (!Succeeded(SQLNumResultCols(Statement, &Count)) || Count <= 0) return {};
  std::string Common;
  for (SQLUSMALLINT N = 1; N <= static_cast<SQLUSMALLINT>(Count); ++N) {
    std::array<SQLCHAR, 256> Name{};
    SQLSMALLINT Length = 0;
    if (!Succeeded(SQLColAttribute(Statement, N, SQL_DESC_BASE_TABLE_NAME, Name.data(),
                                   static_cast<SQLSMALLINT>(Name.size()), &Length, nullptr)))
      return {};
    Name.back() = 0;
    const std::string Table = reinterpret_cast<const char*>(Name.data());
    // One column without a base table, such as an expression, or one from a second table leaves no
    // common table: A, A, B ends empty at the third column.
    if (Table.empty() || (!Common.empty() && Table != Common)) return {};
    Common = Table;
  }
  return Common;
}

bool FetchResultRow(SQLHSTMT Statement) {
  const SQLRETURN Rc = SQLFetch(Statement);
  if (Rc == SQL_NO_DATA) return false;
  CheckResult(Rc, SQL_HANDLE_STMT, Statement, "SQLFetch");
  return true;
}

// For a null the answer is SQL_NULL_DATA. A 25-byte text read as SQL_C_CHAR into 10 bytes stores 9
// and a terminator, yet returns 25.
SQLLEN ReadResultValue(SQLHSTMT Statement, SQLUSMALLINT Column, SQLSMALLINT CType, void* Area, SQLLEN Length) {
  SQLLEN Indicator = 0;
  const SQLRETURN Rc = SQLGetData(Statement, Column, CType, Area, Length, &Indicator);
  // A value cut to its area answers 01004 with its whole length: the caller
  // tells the cut from the length, so the information is not shown.
  if (!Succeeded(Rc)) CheckResult(Rc, SQL_HANDLE_STMT, Statement, "SQLGetData");
  return Indicator;
}

bool NextResult(SQLHSTMT Statement) {
  const SQLRETURN Rc = SQLMoreResults(Statement);
  if (Rc == SQL_NO_DATA) return false;
  if (!Succeeded(Rc)) CheckResult(Rc, SQL_HANDLE_STMT, Statement, "SQLMoreResults");
  return true;
}

// SQL_CLOSE drops pending rows but keeps the prepared text and parameter bindings, and is no error
// when no cursor is open.
void CloseResults(SQLHSTMT Statement) { SQLFreeStmt(Statement, SQL_CLOSE); }

// The driver reads Data and Indicator at execution, not here, so both must stay alive and in place
// until then; NoBytes is static for the same reason. Length 0 sends an empty value, not a null.
void BindInputBytes(SQLHSTMT Statement, SQLUSMALLINT Number, bool Text, SQLSMALLINT SqlType, void* Data, SQLLEN Length,
                    SQLLEN& Indicator) {
  // An empty value still needs an address and a column size of at least 1.
  static unsigned char NoBytes[1] = {0};
  Indicator = Length;
  const SQLRETURN Rc = SQLBindParameter(Statement, Number, SQL_PARAM_INPUT, Text ? SQL_C_CHAR : SQL_C_BINARY, SqlType,
                                        std::max<SQLULEN>(static_cast<SQLULEN>(Length), 1), 0,
                                        Length == 0 ? NoBytes : Data, Length, &Indicator);
  CheckResult(Rc, SQL_HANDLE_STMT, Statement, "SQLBindParameter");
}

}  // namespace zephrin
