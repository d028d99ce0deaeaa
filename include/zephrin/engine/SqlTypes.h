// Engine-level enumerations and codes shared by the engine and the
// components: how transactions end, parameter directions and formats, open
// and translation modes, column rights, the field class and sub-class codes
// of column descriptions, and the connection's cursor mode.
//
// Naming: the engine's isolation levels (`ODBCXType`) are a scoped enum,
// written `ODBCXType::tiReadCommitted`, so that the public
// `TODBCTransIsolation` (components/Types.h) keeps the plain names
// `tiDirtyRead`, `tiReadCommitted`, `tiRepeatableRead`. Every other
// enumeration here is unscoped, one byte, ordinals from 0 in the listed order.
#pragma once

#include <cstdint>

namespace zephrin {

/// How a transaction ends: commit, commit keeping cursors, roll back.
enum ODBCXEnd : std::uint8_t { xendCOMMIT, xendCOMMITKEEP, xendABORT };

/// Transaction isolation level handed to the engine.
enum class ODBCXType : std::uint8_t { tiDirtyRead, tiReadCommitted, tiRepeatableRead };

/// Direction of a statement or procedure parameter.
enum ODBCSTMTParamType : std::uint8_t {
  paramUNKNOWN,
  paramIN,
  paramINOUT,
  paramCOL,
  paramOUT,
  paramRET,
};

/// Whether parameters are bound by position or by name.
enum ODBCSTMTParamFormat : std::uint8_t { paramfmtUNKNOWN, paramfmtNUMBER, paramfmtNAME };

/// Cursor opened for update or read only.
enum ODBCOpenMode : std::uint8_t { ODBCREADWRITE, ODBCREADONLY };

/// Translation mode.
enum ODBCXLTMode : std::uint8_t { xltNONE, xltRECORD, xltFIELD };

/// Access rights of a column.
enum ODBCFLDRights : std::uint8_t { fldrREADWRITE, fldrREADONLY, fldrNONE, fldrUNKNOWN };

/// Field class of a column (16 bits in the column descriptor).
using TFieldClass = std::uint16_t;

inline constexpr TFieldClass fcUNKNOWN = 0;     ///< no usable type
inline constexpr TFieldClass fcZSTRING = 1;     ///< zero-terminated character string
inline constexpr TFieldClass fcDATE = 2;        ///< date
inline constexpr TFieldClass fcBLOB = 3;        ///< long data; the sub-class tells which kind
inline constexpr TFieldClass fcBOOL = 4;        ///< Boolean
inline constexpr TFieldClass fcINT16 = 5;       ///< signed 16-bit integer
inline constexpr TFieldClass fcINT32 = 6;       ///< signed 32-bit integer
inline constexpr TFieldClass fcFLOAT = 7;       ///< 64-bit floating point
inline constexpr TFieldClass fcBCD = 8;         ///< binary-coded decimal
inline constexpr TFieldClass fcBYTES = 9;       ///< fixed-length bytes
inline constexpr TFieldClass fcTIME = 10;       ///< time of day
inline constexpr TFieldClass fcTIMESTAMP = 11;  ///< date and time
inline constexpr TFieldClass fcUINT16 = 12;     ///< unsigned 16-bit integer
inline constexpr TFieldClass fcINT32ALT = 13;   ///< a second 32-bit integer code
// 14 and 16 are reserved.
inline constexpr TFieldClass fcVARBYTES = 15;  ///< variable-length bytes
inline constexpr TFieldClass fcCURSOR = 17;    ///< nested cursor
/// Number of field class codes (0 to 17).
inline constexpr int FieldClassCount = 18;

/// Sub-class of a blob, currency or auto-increment column.
using TFieldSubClass = std::uint16_t;

inline constexpr TFieldSubClass fscMONEY = 21;
inline constexpr TFieldSubClass fscMEMO = 22;
inline constexpr TFieldSubClass fscBINARY = 23;
inline constexpr TFieldSubClass fscFMTMEMO = 24;
inline constexpr TFieldSubClass fscOLEOBJ = 25;
inline constexpr TFieldSubClass fscGRAPHIC = 26;
inline constexpr TFieldSubClass fscDBSOLEOBJ = 27;
inline constexpr TFieldSubClass fscTYPEDBINARY = 28;
inline constexpr TFieldSubClass fscAUTOINC = 29;

/// How a cursor moves: both ways, or only forward (a unidirectional dataset,
/// or a connection that cannot scroll).
enum class TCursorDirection : std::uint8_t { Scrollable, ForwardOnly };

/// How a connection changes rows; chosen when it connects and handed to
/// every statement and cursor of that connection.
using TCursorMode = std::uint8_t;

/// The driver offers no way to change rows through a cursor.
inline constexpr TCursorMode cmNone = 0;
/// Rows are changed with `SQLSetPos` and `SQLBulkOperations` on the cursor.
inline constexpr TCursorMode cmSetPos = 1;
/// Rows are changed with positioned UPDATE and DELETE statements on the
/// cursor name and separate INSERT statements.
inline constexpr TCursorMode cmPositionedSql = 2;

}  // namespace zephrin
