// Statement preparation and parameter binding: the statement attributes that
// a dataset's cursor needs, the parameter type maps, the layout of a query's
// parameter buffer and the binding of its parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zephrin/engine/ColumnDesc.h"
#include "zephrin/engine/Odbc.h"
#include "zephrin/engine/ProcParamDesc.h"
#include "zephrin/engine/SqlTypes.h"

namespace zephrin {

class TODBC;

/// Prepares `Text` on `Statement` as a dataset cursor:
///
/// 1. bind by column (strict: an information answer is shown and ends the
///    preparation);
/// 2. a forward-only cursor when `Direction` is `ForwardOnly` or the cursor
///    mode is `cmNone`, else a static one;
/// 3. read-only concurrency for `ODBCREADONLY`, else optimistic by values;
/// 4. no bookmarks;
/// 5. a fresh cursor name ("S" and a number), recorded for the positioned
///    statements; a driver that offers no cursor names (SQLSTATE "IM001")
///    leaves the statement without one;
/// 6. `SQLPrepare`; when the driver does not offer the requested cursor type
///    (SQLSTATE "HYC00") the cursor becomes keyset-driven and the text is
///    prepared again.
///
/// Returns the last return code; every failure raises `EODBCError` with the
/// statement's diagnostics.
SQLRETURN PrepareCursorStatement(SQLHSTMT Statement, const std::string& Text, ODBCOpenMode OpenMode,
                                 TCursorDirection Direction, TCursorMode CursorMode);

/// The call escape of procedure `Name` with `Count` parameters: "{call " (or
/// "{?=call " when one of them is the return value) + `Name` + "(" + one "?"
/// per other parameter, joined by "," + ")" (left out without parameters)
/// + "}". The name is used as written.
std::string ProcCallText(const std::string& Name, int Count, const TProcParamDesc* Descs);

/// Allocates a statement on `Connection` into `Statement` and prepares the
/// procedure's call escape on it: bind by column (strict), a static cursor
/// (forward-only for cursor mode `cmNone`), read-only, no bookmarks, no
/// cursor name; the keyset retry of `PrepareCursorStatement` applies.
/// Returns the last return code. A failure raises `EODBCError`; the
/// statement is then released and `Statement` is null.
SQLRETURN PrepareProcCall(SQLHDBC Connection, const std::string& Name, int Count, const TProcParamDesc* Descs,
                          SQLHSTMT& Statement, TCursorMode CursorMode);

/// Prepares `Text`, a call of a stored procedure written by the caller, on a
/// new statement as `PrepareProcCall` does.
SQLRETURN PrepareProcText(SQLHDBC Connection, const std::string& Text, SQLHSTMT& Statement, TCursorMode CursorMode);

/// Binds `Count` procedure parameters to their value areas in `Buffer`,
/// with their length indicators in `Indicators` (one per parameter):
/// input, input/output or output by the parameter type, the ODBC 2 SQL
/// type of the field class, except that floats are bound as doubles
/// (`SQL_C_DOUBLE`), exact decimals as their text (`SQL_DECIMAL`), times as
/// text (`SQL_VARCHAR`) and time stamps with milliseconds. A text or bytes parameter of length 0 is null;
/// a text is passed zero-terminated (or cut to its area when it fills it);
/// other types keep the indicator the caller stored. Parameters are not
/// reset first. A failing `SQLBindParameter` stops the binding without
/// raising and its code is returned.
SQLRETURN BindProcParams(SQLHSTMT Statement, int Count, const TProcParamDesc* Descs, unsigned char* Buffer,
                         SQLLEN* Indicators);

/// Parameter buffer type of a field class, or of the memo sub-class
/// `fscMEMO` (22): `SQL_C_CHAR`, `SQL_C_BINARY`, `SQL_C_BIT`,
/// `SQL_C_SSHORT`, `SQL_C_SLONG`, `SQL_C_DEFAULT` for `fcUNKNOWN`, and 0 for
/// classes without a parameter form.
SQLSMALLINT ParamBufferType(unsigned FieldClass);

/// Parameter SQL type of a field class (or of `fscMEMO`); with `Odbc3Types`
/// dates, times and time stamps take the ODBC 3 types. 0 for classes
/// without a parameter form.
SQLSMALLINT ParamSqlType(unsigned FieldClass, bool Odbc3Types);

/// Parameter size of a field class: the data area a parameter of that class
/// needs. `Units` is the current value's length for strings and bytes; a
/// float needs 22 bytes as text (`BufferType` `SQL_C_CHAR`), else 8.
int ParamSize(unsigned FieldClass, SQLSMALLINT BufferType, int Units);

/// Largest units value (and data area) of one parameter: the descriptor's
/// 16-bit units field.
inline constexpr int MaxParamArea = 65535;

/// Where a query's parameters lie in their parameter buffer. Each parameter
/// has a data area followed by a 2-byte indicator slot that holds the
/// value's length (0 = null), laid out one after the other like a row
/// image. Offsets are 32-bit, so any number of memo parameters (65534 bytes
/// each) fits; the buffer stays below 2 GB.
class TParamLayout {
 public:
  int Count() const { return static_cast<int>(FDataOffsets.size()); }
  /// Offset of parameter `Index`'s (0-based) data area.
  std::uint32_t DataOffset(int Index) const { return FDataOffsets.at(static_cast<std::size_t>(Index)); }
  /// Offset of parameter `Index`'s 2-byte indicator slot.
  std::uint32_t IndicatorOffset(int Index) const { return FIndicatorOffsets.at(static_cast<std::size_t>(Index)); }
  /// Offset of the last indicator slot; -2 without parameters.
  std::int64_t LastIndicatorOffset() const {
    return FIndicatorOffsets.empty() ? -2 : static_cast<std::int64_t>(FIndicatorOffsets.back());
  }
  /// Bytes the parameter buffer holds: the last indicator offset + 2.
  std::size_t BufferSize() const { return static_cast<std::size_t>(LastIndicatorOffset() + 2); }

 private:
  friend TParamLayout LayoutParams(int Count, TColumnDesc* Descs, bool Odbc3Types, const std::string& Owner);
  std::vector<std::uint32_t> FDataOffsets;
  std::vector<std::uint32_t> FIndicatorOffsets;
};

/// Completes the descriptors of `Count` query parameters (field class,
/// sub-class, buffer type, SQL type, units and scale filled by the caller):
/// units and data length, updatable 1, and the data and indicator offsets,
/// and returns the layout of the parameter buffer.
///
/// The descriptors' 16-bit offset fields hold the offsets while they are
/// below 65535, and 65535 beyond: values are placed and bound by the layout.
/// `Odbc3Types` is the cursor's flag (false without a cursor). A parameter
/// whose data area exceeds `MaxParamArea`, or a buffer of 2 GB or more, is
/// refused with `EDatabaseError` naming `Owner` (the query) before any
/// descriptor is changed.
TParamLayout LayoutParams(int Count, TColumnDesc* Descs, bool Odbc3Types, const std::string& Owner = {});
/// The same, taking `Odbc3Types` from `Cursor` (null: false).
TParamLayout LayoutParams(int Count, TColumnDesc* Descs, const TODBC* Cursor, const std::string& Owner = {});

/// What `BindParams` does.
enum class TBindParams : std::uint8_t {
  /// The statement's earlier bindings are reset and every parameter is bound.
  ResetAndBind,
  /// Only the indicators are recomputed from the current values, for the
  /// next execution of a statement bound before.
  IndicatorsOnly,
};

/// Binds `Count` parameters laid out by `LayoutParams` as `Layout` to
/// `Buffer` (which holds `Layout.BufferSize()` bytes), with their length
/// indicators in `Indicators` (one entry per parameter), or only recomputes
/// the indicators, as `How` says. A parameter whose indicator slot
/// in the buffer is 0 is bound as null. A text value that fills its whole
/// data area without a terminator is passed with the area's length, so the
/// driver never reads past it. A layout of fewer parameters than `Count`
/// raises `EDatabaseError`.
///
/// A failing `SQLBindParameter` stops the binding without raising and its
/// code is returned; the next execution reports it.
SQLRETURN BindParams(SQLHSTMT Statement, int Count, TColumnDesc* Descs, const TParamLayout& Layout, TBindParams How,
                     SQLLEN* Indicators, unsigned char* Buffer);

}  // namespace zephrin
