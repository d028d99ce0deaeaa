// Connecting to a data source and choosing the connection's cursor mode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "zephrin/engine/Odbc.h"
#include "zephrin/engine/SqlTypes.h"

namespace zephrin {

/// The eight capabilities that rows changed through `SQLSetPos` and
/// `SQLBulkOperations` need: next, absolute and relative scrolling, no-change
/// locking, positioning, positioned update and delete, bulk add.
inline constexpr std::array<SQLUINTEGER, 8> SetPosCapabilities = {
    SQL_CA1_NEXT,         SQL_CA1_ABSOLUTE,   SQL_CA1_RELATIVE,   SQL_CA1_LOCK_NO_CHANGE,
    SQL_CA1_POS_POSITION, SQL_CA1_POS_UPDATE, SQL_CA1_POS_DELETE, SQL_CA1_BULK_ADD,
};

/// What a static cursor needs to browse in both directions: next and
/// absolute fetches.
inline constexpr std::array<SQLUINTEGER, 2> ScrollCapabilities = {
    SQL_CA1_NEXT,
    SQL_CA1_ABSOLUTE,
};

/// Whether `Word` holds every mask of `Masks`.
template <std::size_t N>
constexpr bool HasCapabilities(SQLUINTEGER Word, const std::array<SQLUINTEGER, N>& Masks) {
  for (SQLUINTEGER Mask : Masks)
    if ((Word & Mask) == 0) return false;
  return true;
}

/// The cursor mode of a connection whose driver cursors report `Keyset`
/// (`SQL_KEYSET_CURSOR_ATTRIBUTES1`) and `Static`
/// (`SQL_STATIC_CURSOR_ATTRIBUTES1`):
/// - `cmSetPos` when either word holds all eight `SetPosCapabilities`;
/// - else `cmPositionedSql` when the static cursor scrolls (the engine then
///   carries out positioned UPDATE and DELETE itself);
/// - else `cmNone`.
constexpr TCursorMode ChooseCursorMode(SQLUINTEGER Keyset, SQLUINTEGER Static) {
  if (HasCapabilities(Keyset, SetPosCapabilities)) return cmSetPos;
  if (HasCapabilities(Static, SetPosCapabilities)) return cmSetPos;
  if (HasCapabilities(Static, ScrollCapabilities)) return cmPositionedSql;
  return cmNone;
}

/// The longest user name and password, in bytes, that `Connect` hands to a
/// driver.
inline constexpr std::size_t MaxLogOnCredentialLength = 4096;

/// Opens a connection to the data source `DataSourceName` with `UserName`
/// and `Password`:
///
/// 0. refuses, before any ODBC call, a text holding a NUL byte and a data
///    source name longer than the log-on call's SQLSMALLINT lengths (32767
///    bytes) or a user name or password longer than
///    `MaxLogOnCredentialLength`: `EODBCError` (SQLSTATE HY090) names the
///    text ("Cannot connect: the password holds a NUL byte"), never its
///    value, and `Dbc` is left as it was;
/// 1. allocates a connection handle from `Env` into `Dbc`;
/// 2. sets the log-on timeout (30 seconds), read-write access and the
///    driver's own cursors, in that order;
/// 3. connects; on failure `Dbc` becomes null and the handle is released;
///    a rejected log-on (SQLSTATE 28000) raises `EODBCError`
///    "ODBC32 error 28000 : Could not log on due to an invalid username or
///    password", any other failure the driver's diagnostic text;
/// 4. reads the driver cursors' keyset and static capabilities and sets
///    `CursorMode` with `ChooseCursorMode`. The connection always keeps the
///    driver's own cursors. When the driver does not answer a capability
///    word, the connection is ended, `Dbc` becomes null, the handle is
///    released and the driver's error is raised.
///
/// When step 2 fails, `Dbc` keeps the allocated, unconnected handle and
/// `EODBCError` is raised; the caller releases it with `FreeConnection`
/// alone (it was never connected). The password is used for the log-on only
/// and appears in no message.
SQLRETURN Connect(SQLHDBC& Dbc, SQLHENV Env, const std::string& DataSourceName, const std::string& UserName,
                  const std::string& Password, TCursorMode& CursorMode);

/// The size, in bytes, of the buffer that first receives the completed
/// connection string of `DriverConnect`.
inline constexpr std::size_t CompletedConnectionBufferSize = 1024;

/// Opens a connection described by the connection string `ConnectionString`
/// ("DRIVER=...;SERVER=..." or "DSN=...;..."), through `SQLDriverConnect`
/// without any prompt, with the same steps, checks and errors as `Connect`:
///
/// 0. refuses, before any ODBC call, a user name or password as `Connect`
///    does, and a connection string (with the log-on added) holding a NUL
///    byte or longer than 32767 bytes;
/// 1. adds the log-on to the text (`ConnectionStringWithLogOn`: a non-empty
///    `UserName` becomes "UID=", a non-empty `Password` "PWD=", each
///    quoted), so an empty one leaves the text's own entries to apply;
/// 2. allocates the handle and sets its attributes as `Connect` does;
/// 3. connects; on failure `Dbc` becomes null and the handle is released; a
///    rejected log-on (SQLSTATE 28000) raises the log-on text, any other
///    failure the driver's diagnostic text;
/// 4. chooses `CursorMode` as `Connect` does.
///
/// When `Completed` is given it receives the connection string the driver
/// completed, without its password entries. That text is read into a buffer
/// of `CompletedConnectionBufferSize` bytes; when the driver reports a
/// longer one, the connection is made again with a buffer of that size.
/// Every copy of the text that holds the password is overwritten before its
/// memory is given back, and the password appears in no message.
SQLRETURN DriverConnect(SQLHDBC& Dbc, SQLHENV Env, const std::string& ConnectionString, const std::string& UserName,
                        const std::string& Password, TCursorMode& CursorMode, std::string* Completed = nullptr);

/// The cursor mode of the connected handle `Dbc`, chosen from its driver
/// cursors' capabilities with `ChooseCursorMode` (the keyset word first,
/// the static word only when the keyset word does not decide). A capability
/// word the driver does not answer raises its error; the connection is left
/// as it was.
TCursorMode ConnectionCursorMode(SQLHDBC Dbc);

/// Ends a connection (`SQLDisconnect`); a failure raises `EODBCError`.
SQLRETURN Disconnect(SQLHDBC& Dbc);

/// Releases a connection handle; a failure raises `EODBCError`.
SQLRETURN FreeConnection(SQLHDBC Dbc);

}  // namespace zephrin
