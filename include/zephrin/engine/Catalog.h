// Catalog listings: the data sources known to the driver manager and the
// tables and views of a connection.
#pragma once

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

}  // namespace zephrin
