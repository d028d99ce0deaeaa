// Small engine services for the components that run statements of their
// own (queries, stored procedures): what the driver is, the shape of a
// result, reading a row's values, moving to the next result, and binding a
// long input value from bytes the caller keeps. Components reach ODBC only
// through the engine; each routine raises `EODBCError` with the driver's
// diagnostics where the call failed.
#pragma once

#include <string>

#include "zephrin/engine/Odbc.h"

namespace zephrin {

/// The driver's file name as `SQL_DRIVER_NAME` gives it ("libmaodbc.so",
/// "psqlodbca.so", ...); empty when the driver does not say.
std::string DriverName(SQLHDBC Connection);

/// Whether the data source has stored procedures (`SQL_PROCEDURES` is not
/// "N"); true when the driver does not say.
bool OffersProcedures(SQLHDBC Connection);

/// The number of columns of the statement's current result (0: none).
SQLSMALLINT ResultColumnCount(SQLHSTMT Statement);

/// The name of result column `Column` (1-based).
std::string ResultColumnName(SQLHSTMT Statement, SQLUSMALLINT Column);

/// The base table every result column reports (`SQL_DESC_BASE_TABLE_NAME`);
/// empty when there are no columns, a column reports none, or they differ.
/// Never raises: a column the driver cannot answer for counts as none.
std::string CommonBaseTable(SQLHSTMT Statement);

/// Fetches the next row of the current result; false at its end.
bool FetchResultRow(SQLHSTMT Statement);

/// Reads column `Column` of the fetched row as C type `CType` into the
/// `Length` bytes at `Area`; answers its length or `SQL_NULL_DATA`. A value
/// cut to the area answers its whole length (or `SQL_NO_TOTAL`).
SQLLEN ReadResultValue(SQLHSTMT Statement, SQLUSMALLINT Column, SQLSMALLINT CType, void* Area, SQLLEN Length);

/// Moves to the statement's next result; false when there is none.
bool NextResult(SQLHSTMT Statement);

/// Closes the statement's results, pending ones too; the statement stays
/// prepared with its parameters bound.
void CloseResults(SQLHSTMT Statement);

/// Binds input parameter `Number` to the `Length` bytes at `Data` (which
/// the caller keeps unchanged until the execution) as text (`SQL_C_CHAR`)
/// or bytes, with SQL type `SqlType`; `Indicator` is set to `Length` and
/// stays bound.
void BindInputBytes(SQLHSTMT Statement, SQLUSMALLINT Number, bool Text, SQLSMALLINT SqlType, void* Data, SQLLEN Length,
                    SQLLEN& Indicator);

}  // namespace zephrin
