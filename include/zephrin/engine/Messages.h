// The library's user-visible messages. Each text is used character for
// character; "%s" and "%d" are filled in by `Format` in the order of the
// placeholders. Raised texts go out as `EDatabaseError` (through
// `DatabaseError` / `DatabaseErrorFmt`) unless the raising code says
// otherwise; ODBC diagnostics go out as `EODBCError`.
#pragma once

namespace zephrin {

/// Texts of Boolean parameter values.
inline constexpr char STextFalse[] = "False";
inline constexpr char STextTrue[] = "True";

inline constexpr char SCurUniDirectional[] = "Cannot scroll back with an UniDirectional DataSet";
inline constexpr char SDataSetMustReadOnly[] = "DataSet must be ReadOnly to use cached updates";
inline constexpr char SNoRowsAffected[] = "No rows affected";
inline constexpr char SCannotScrollBack[] = "Cannot scroll back when cursor is unidirectional";
inline constexpr char SUserLoginError[] = "Could not log on due to an invalid username or password";
/// Prefix of every ODBC diagnostic line; the SQLSTATE follows the trailing
/// blank directly.
inline constexpr char SODBC32Error[] = "ODBC32 error ";
inline constexpr char SParamTooBig[] = "Parameter '%s', cannot save data larger than %d bytes";
inline constexpr char SLoginError[] = "Cannot connect to database '%s'";
inline constexpr char STruncationError[] = "Parameter '%s' truncated on output";
inline constexpr char SInvalidVersion[] = "Unable to load bind parameters";
/// Name of a stored procedure's return-value parameter.
inline constexpr char SResultName[] = "Result";
inline constexpr char SNoTableName[] = "Missing TableName property";
inline constexpr char SNoFieldAccess[] = "Cannot access field '%s' in a filter";
/// Fallback application title for tracing; not an error.
inline constexpr char SUntitled[] = "Untitled Application";
inline constexpr char SUpdateFailed[] = "Update failed";
inline constexpr char SNoProvider[] = "No provider available";
inline constexpr char SDataSetOpen[] = "Cannot perform this operation on an open dataset";
inline constexpr char SNotEditing[] = "Dataset not in edit or insert mode";
inline constexpr char SDataSetClosed[] = "Cannot perform this operation on a closed dataset";
inline constexpr char SDataSetEmpty[] = "Cannot perform this operation on an empty dataset";
inline constexpr char SDataSetReadOnly[] = "Cannot modify a read-only dataset";
inline constexpr char SFieldReadOnly[] = "Field '%s' cannot be modified";
/// The text names the update component exactly as it always has
/// ("TOBDCUpdateSQL"); applications may match it.
inline constexpr char SNoUpdateObject[] =
    "Cannot process the update because there is no TOBDCUpdateSQL attached to the Query";
inline constexpr char SNoDatabaseAssigned[] = "The database property of '%s' must be linked to an ODBCDataBase";
inline constexpr char SDatabaseOpen[] = "Cannot perform this operation on an open database";
inline constexpr char SDatabaseClosed[] = "Cannot perform this operation on a closed database";
inline constexpr char SSessionActive[] = "Cannot perform this operation on an active session";
inline constexpr char SSessionInactive[] = "Cannot perform this operation on an inactive session";
inline constexpr char SHandleError[] = "Error creating cursor handle";
inline constexpr char SInvalidFloatField[] = "Cannot convert field '%s' to a floating point value";
inline constexpr char SInvalidIntegerField[] = "Cannot convert field '%s' to an integer value";
inline constexpr char SFieldAssignError[] = "Fields '%s' and '%s' are not assignment compatible";
inline constexpr char SFieldUndefinedType[] = "Field '%s' is of unknown type";
inline constexpr char SFieldUnsupportedType[] = "Field '%s' is of an unsupported type";
inline constexpr char SEmptySQLStatement[] = "No SQL statement available";
inline constexpr char SNoParameterValue[] = "No value for parameter '%s'";
inline constexpr char SNoParameterType[] = "No parameter type for parameter '%s'";
inline constexpr char SParameterNotFound[] = "Parameter '%s' not found";
/// Raised by `Commit` when the data source has rolled the transaction back
/// on its own.
inline constexpr char STransactionLost[] = "The data source rolled back the transaction; nothing was committed";
/// Raised by `Connect` before the driver is called: a log-on text (the
/// "data source name", "user name" or "password") that is too long for the
/// log-on call or holds a NUL byte. The text itself is never shown.
inline constexpr char SLogOnTextTooLong[] = "Cannot connect: the %s is %d bytes long, more than the %d bytes allowed";
inline constexpr char SLogOnTextHasNul[] = "Cannot connect: the %s holds a NUL byte";
/// Raised when a dataset is opened on a database that cannot connect
/// because it has no data source name: the dataset, then the database.
inline constexpr char SNoDataSourceName[] = "Cannot open '%s': the database '%s' has no data source name";

}  // namespace zephrin
