// Catalog listings: the data sources known to the driver manager, the
// tables and views of a connection, and the columns that identify a row of
// a table.
#pragma once

#include <string>
#include <vector>

#include "zephrin/engine/Odbc.h"

namespace zephrin {

class TStrings;

/// Fills `List` with the names of the data sources the driver manager knows,
/// in its order. The listing ends at the first answer other than
/// `SQL_SUCCESS`: a name too long for its 50-byte buffer (the driver manager
/// cuts it and answers `SQL_SUCCESS_WITH_INFO`) ends the list there. Never
/// raises for ODBC results; returns the last code.
SQLRETURN GetDataSourceNames(SQLHENV Env, TStrings& List);

/// Fills `List` with the tables and views of the connection: "schema.table"
/// when the catalog gives a schema, the table name alone otherwise. Failures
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

}  // namespace zephrin
