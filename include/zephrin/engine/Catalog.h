// Catalog listings: the data sources known to the driver manager, the
// tables and views of a connection, the columns that identify a row of a
// table, and the stored procedures of a connection with their parameters
// and result columns; and what the driver tells about names: the catalog
// the connection works in and the character identifiers are quoted with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zephrin/engine/ColumnDesc.h"
#include "zephrin/engine/Odbc.h"
#include "zephrin/engine/ProcParamDesc.h"

namespace zephrin {

class TStrings;

/// The text answer of `SQLGetInfo(InfoType)`, read whole (`SQL_DBMS_NAME`,
/// `SQL_KEYWORDS`, ...); empty when the driver gives none. Never raises.
std::string InfoTextOrEmpty(SQLHDBC Dbc, SQLUSMALLINT InfoType);

/// The character the data source quotes identifiers with
/// (`SQL_IDENTIFIER_QUOTE_CHAR`): a backtick on MariaDB, a double quote on
/// PostgreSQL and SQLite. Empty when the driver answers a blank (it does
/// not quote identifiers). A driver that refuses the question raises
/// `EODBCError` with its diagnostics.
std::string IdentifierQuoteChar(SQLHDBC Dbc);

/// The catalog the connection works in (`SQL_ATTR_CURRENT_CATALOG`: the
/// database on MariaDB and PostgreSQL); empty when the driver has no
/// catalogs or does not tell. Never raises for the driver's answer.
std::string CurrentCatalog(SQLHDBC Dbc);

/// Fills `List` with the names of the data sources the driver manager knows,
/// in its order, each whole: a name or description longer than the buffers
/// (the driver manager cuts it and answers `SQL_SUCCESS_WITH_INFO` with its
/// length) is read again with buffers of that length. The listing ends at
/// `SQL_NO_DATA` or an error. Never raises for ODBC results; returns the
/// last code.
SQLRETURN GetDataSourceNames(SQLHENV Env, TStrings& List);

/// Fills `List` with the tables and views of the connection's current
/// catalog (all of them where the driver has no catalogs): "schema.table"
/// when the catalog gives a schema, the table name alone otherwise; names
/// of any length are read whole. Failures
/// raise `EODBCError`; informational answers are shown and the listing goes
/// on. The list is cleared first and filled inside one update bracket.
void GetTableNames(SQLHDBC Dbc, TStrings& List);

/// The columns of the primary key of `Table` ("schema.table" or a table
/// name alone, each part possibly quoted), in key order; empty when the
/// table has no primary key or the driver lists none. A name the catalog
/// does not know as written is looked up in lower and in upper case too
/// (servers fold unquoted names). Failures raise `EODBCError`.
std::vector<std::string> PrimaryKeyColumns(SQLHDBC Dbc, const std::string& Table);

/// The columns that best identify a row of `Table` (`SQLSpecialColumns`,
/// `SQL_BEST_ROWID`), leaving out pseudo columns, which a query of the
/// table's columns does not return; empty when there are none.
std::vector<std::string> RowIdentifierColumns(SQLHDBC Dbc, const std::string& Table);

/// The columns of `Table` whose values the server computes and which take
/// none from a statement: generated (computed) columns, and on PostgreSQL
/// identity columns GENERATED ALWAYS. ODBC's catalog does not tell them
/// apart, so the server's own catalog is asked, with the names as
/// parameters: SQLite's `pragma_table_xinfo`, MariaDB's and MySQL's
/// `information_schema.COLUMNS` (`EXTRA`), PostgreSQL's `pg_attribute` (the
/// table named as in the table's statements; identity columns from version
/// 10, generated ones from 12). Empty for other servers and when the
/// server's catalog does not answer (an older server); never raises.
std::vector<std::string> GeneratedColumns(SQLHDBC Dbc, const std::string& Table);

/// The columns of `Table` that take no null but have a default
/// (`SQLColumns`: `NULLABLE` is `SQL_NO_NULLS`, `COLUMN_DEF` is given and is
/// not the text "NULL", which SQLite's and MariaDB's drivers answer for
/// none). A name the catalog does not know as written is looked up in lower
/// and in upper case too. Failures raise `EODBCError`.
std::vector<std::string> DefaultedColumns(SQLHDBC Dbc, const std::string& Table);

/// The columns of `Table` that the server sets itself whenever the row is
/// updated without a new value for them: MySQL's and MariaDB's
/// `ON UPDATE CURRENT_TIMESTAMP` (`information_schema.COLUMNS.EXTRA`). Empty
/// for other servers and when the catalog does not answer; never raises.
std::vector<std::string> AutoUpdatedColumns(SQLHDBC Dbc, const std::string& Table);

/// Whether `Table` has triggers that run when rows are inserted or updated
/// (and may change the values written): SQLite's `sqlite_master` (the main
/// database), MySQL's and MariaDB's `information_schema.TRIGGERS`,
/// PostgreSQL's `pg_trigger`. False for other servers and when the catalog
/// does not answer; never raises.
bool HasWriteTriggers(SQLHDBC Dbc, const std::string& Table);

/// Fills `List` with the stored procedures and functions of the connection
/// (`SQLProcedures`): "schema.name" when the catalog gives a schema, the
/// name alone otherwise, each once. A version suffix that a driver appends
/// (";1") is taken off. PostgreSQL's own functions (schemas "pg_catalog" and
/// "information_schema") are left out. A data source without procedures
/// (SQLite) gives an empty list. Failures raise `EODBCError`; informational
/// answers are shown and the listing goes on. The list is cleared first and
/// filled inside one update bracket.
void GetProcedureNames(SQLHDBC Dbc, TStrings& List);

/// The largest number of result columns `DescribeProcColumns` describes.
inline constexpr int MaxProcResultColumns = 1024;

/// Describes the parameters of stored procedure `Name` ("name" or
/// "qualifier.name", each part possibly quoted) from `SQLProcedureColumns`,
/// in the order the catalog lists them (a function's return value first):
/// description number I gets index I, the name (at most 31 characters), the
/// parameter type (the catalog's COLUMN_TYPE: `paramIN`, `paramINOUT`,
/// `paramOUT`, `paramRET`) and the field class of its SQL type; nothing
/// else is written. Result columns are left out. `Count` receives the number
/// of descriptions.
///
/// `Descs` has room for `Room` descriptions; a procedure with more
/// parameters is refused with `EODBCError` naming it, and nothing is
/// written. The name is matched exactly (wildcards in it are escaped), in
/// the case written and, if the catalog does not know it so, in lower and
/// in upper case. The qualifier is a schema, or a catalog where the driver
/// has catalogs but no schemas (MariaDB: the database). Driver failures
/// raise `EODBCError`; the catalog statement is released on every way out.
/// Returns `SQL_SUCCESS`. `FullNames`, when given, receives every
/// description's name whole (names of more than 31 characters are cut in
/// the description).
SQLRETURN DescribeProcParams(SQLHDBC Dbc, TProcParamDesc* Descs, int Room, const std::string& Name, std::int32_t& Count,
                             std::vector<std::string>* FullNames = nullptr);

/// Describes the result columns of stored procedure `Name` from
/// `SQLProcedureColumns` (the rows of COLUMN_TYPE `SQL_RESULT_COL`), for the
/// engine cursor of the procedure: one descriptor per column, completed by
/// field class as a statement's result columns are (a `VARCHAR(40)` column
/// gets units 40 and a data area of 41), read-only (updatable 0), indexed
/// and laid out one after the other in a row image. `Names` receives the
/// full column names; a column the catalog leaves unnamed is named after
/// the procedure, as the server names it in the result. Drivers that list
/// no result columns (MariaDB) give none. More than
/// `MaxProcResultColumns` columns are refused with `EODBCError` naming the
/// procedure. Names are looked up as by `DescribeProcParams`. This is the
/// cursor's procedure describer (`TODBC::SetProcedureDescriber`).
void DescribeProcColumns(SQLHDBC Dbc, const std::string& Name, std::vector<TColumnDesc>& Columns,
                         std::vector<std::string>& Names);

}  // namespace zephrin
