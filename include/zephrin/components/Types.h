// Public enumerations, sets, event signatures and the four type maps of the
// components: what applications see of databases, sessions, datasets,
// parameters and update objects, and how the framework's field types
// translate to and from the engine's field class codes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zephrin/db/DataSetTypes.h"
#include "zephrin/db/FieldType.h"
#include "zephrin/engine/SqlTypes.h"
#include "zephrin/rtl/PackedSet.h"

namespace zephrin {

class TODBCDatabase;
class TDataSet;
class EDatabaseError;
class TStrings;

/// Type of the design-time `About` property of every component; it stores
/// nothing.
enum TODBCInfo : std::uint8_t { ZephrinInfo };

/// Notifications from databases to their session.
enum TODBCDatabaseEvent : std::uint8_t { dbOpen, dbClose, dbAdd, dbRemove };

/// Categories of traced activity.
enum TODBCTraceFlag : std::uint8_t {
  tfQPrepare,
  tfQExecute,
  tfError,
  tfStmt,
  tfConnect,
  tfTransact,
  tfBlob,
  tfMisc,
  tfVendor,
  tfDataIn,
  tfDataOut,
};

/// Trace filter of sessions and databases, stored in 16 bits.
using TODBCTraceFlags = TPackedSet<TODBCTraceFlag, std::uint16_t>;
static_assert(sizeof(TODBCTraceFlags) == 2);

/// Isolation level of `TODBCDatabase.TransIsolation` (default
/// `tiReadCommitted`). The engine's own levels are `ODBCXType::...`.
enum TODBCTransIsolation : std::uint8_t { tiDirtyRead, tiReadCommitted, tiRepeatableRead };

/// Direction of a parameter; same order as `ODBCSTMTParamType`.
enum TODBCParamType : std::uint8_t {
  ptUnknown,
  ptInput,
  ptInputOutput,
  ptCol,
  ptOutput,
  ptResult,
};

/// How a stored procedure binds its parameters.
enum TODBCParamBindMode : std::uint8_t { pbByName, pbByNumber };

/// Kind of SQL statement.
enum TStatementType : std::uint8_t { stDELETE, stINSERT, stSELECT, stUNKNOWN, stUPDATE };

/// Answer of the update events.
enum TUpdateAction : std::uint8_t { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };

/// Kinds of cached records.
enum TUpdateRecordType : std::uint8_t { rtModified, rtInserted, rtDeleted, rtUnmodified };

/// Which cached records are visible, stored in 8 bits.
using TUpdateRecordTypes = TPackedSet<TUpdateRecordType, std::uint8_t>;
static_assert(sizeof(TUpdateRecordTypes) == 1);

// Exported types that no component uses; kept for applications.
enum TUpdateMode : std::uint8_t { upWhereAll, upWhereChanged, upWhereKeyOnly };
enum TKeyIndex : std::uint8_t {
  kiLookup,
  kiRangeStart,
  kiRangeEnd,
  kiCurRangeStart,
  kiCurRangeEnd,
  kiSave,
};
enum TBatchMode : std::uint8_t { batAppend, batUpdate, batAppendUpdate, batDelete, batCopy };
enum TTableType : std::uint8_t { ttDefault, ttParadox, ttDBase, ttASCII };
enum TLockType : std::uint8_t { ltReadLock, ltWriteLock };
enum TRecNoStatus : std::uint8_t { rnDbase, rnParadox, rnNotSupported };

/// Name of an index.
using TIndexName = std::string;
/// Raw bytes of a blob value.
using TBlobData = std::string;
/// Blob values, indexed from 0.
using TBlobDataArray = std::vector<TBlobData>;

/// A database tells its session that it opened, closed, was added or
/// removed; `Param` is the database concerned.
using TODBCDatabaseNotifyEvent = std::function<void(TODBCDatabaseEvent DBEvent, TODBCDatabase* Param)>;
/// Asks for log-on data: the handler fills in the "USER NAME" and
/// "PASSWORD" entries of `LoginParams`.
using TODBCLoginEvent = std::function<void(TODBCDatabase* Database, TStrings* LoginParams)>;
/// A cached update failed with `E`; the handler sets `UpdateAction`.
using TUpdateErrorEvent =
    std::function<void(TDataSet* DataSet, EDatabaseError& E, TUpdateKind UpdateKind, TUpdateAction& UpdateAction)>;
/// A cached update is to be applied; the handler applies it or sets
/// `UpdateAction`.
using TUpdateRecordEvent = std::function<void(TDataSet* DataSet, TUpdateKind UpdateKind, TUpdateAction& UpdateAction)>;

/// Field class code of each field type (indexed by `TFieldType`).
inline constexpr std::array<std::uint8_t, FieldTypeCount> ODBCFldTypeMap = {
    fcUNKNOWN,    // ftUnknown
    fcZSTRING,    // ftString
    fcINT16,      // ftSmallint
    fcINT32,      // ftInteger
    fcUINT16,     // ftWord
    fcBOOL,       // ftBoolean
    fcFLOAT,      // ftFloat
    fcFLOAT,      // ftCurrency
    fcBCD,        // ftBCD
    fcDATE,       // ftDate
    fcTIME,       // ftTime
    fcTIMESTAMP,  // ftDateTime
    fcBYTES,      // ftBytes
    fcVARBYTES,   // ftVarBytes
    fcINT32,      // ftAutoInc
    fcBLOB,       // ftBlob
    fcBLOB,       // ftMemo
    fcBLOB,       // ftGraphic
    fcBLOB,       // ftFmtMemo
    fcBLOB,       // ftParadoxOle
    fcBLOB,       // ftDBaseOle
    fcBLOB,       // ftTypedBinary
    fcCURSOR,     // ftCursor
    fcBCD,        // ftFMTBcd
};

/// Sub-class code of each field type (indexed by `TFieldType`); 0 where the
/// type has none.
inline constexpr std::array<std::uint16_t, FieldTypeCount> ODBCFldSubTypeMap = {
    0,               // ftUnknown
    0,               // ftString
    0,               // ftSmallint
    0,               // ftInteger
    0,               // ftWord
    0,               // ftBoolean
    0,               // ftFloat
    fscMONEY,        // ftCurrency
    0,               // ftBCD
    0,               // ftDate
    0,               // ftTime
    0,               // ftDateTime
    0,               // ftBytes
    0,               // ftVarBytes
    fscAUTOINC,      // ftAutoInc
    fscBINARY,       // ftBlob
    fscMEMO,         // ftMemo
    fscGRAPHIC,      // ftGraphic
    fscFMTMEMO,      // ftFmtMemo
    fscOLEOBJ,       // ftParadoxOle
    fscDBSOLEOBJ,    // ftDBaseOle
    fscTYPEDBINARY,  // ftTypedBinary
    0,               // ftCursor
    0,               // ftFMTBcd
};

/// Field type of each field class code 0 to 17 (indexed by the code).
/// Currency and auto-increment columns read as `ftFloat` and `ftInteger`:
/// the sub-class does not take part.
inline constexpr std::array<TFieldType, FieldClassCount> ODBCDataTypeMap = {
    ftUnknown,   // 0 fcUNKNOWN
    ftString,    // 1 fcZSTRING
    ftDate,      // 2 fcDATE
    ftBlob,      // 3 fcBLOB
    ftBoolean,   // 4 fcBOOL
    ftSmallint,  // 5 fcINT16
    ftInteger,   // 6 fcINT32
    ftFloat,     // 7 fcFLOAT
    ftBCD,       // 8 fcBCD
    ftBytes,     // 9 fcBYTES
    ftTime,      // 10 fcTIME
    ftDateTime,  // 11 fcTIMESTAMP
    ftWord,      // 12 fcUINT16
    ftInteger,   // 13 fcINT32ALT
    ftUnknown,   // 14 reserved
    ftVarBytes,  // 15 fcVARBYTES
    ftUnknown,   // 16 reserved
    ftUnknown,   // 17 fcCURSOR
};

/// Lowest blob sub-class of `ODBCBlobTypeMap`.
inline constexpr TFieldSubClass ODBCBlobTypeMapLow = fscMEMO;
/// Highest blob sub-class of `ODBCBlobTypeMap`.
inline constexpr TFieldSubClass ODBCBlobTypeMapHigh = fscTYPEDBINARY;

/// Field type of each blob sub-class 22 to 28; entry i is sub-class
/// `ODBCBlobTypeMapLow` + i. Read it through `ODBCBlobType`.
inline constexpr std::array<TFieldType, ODBCBlobTypeMapHigh - ODBCBlobTypeMapLow + 1> ODBCBlobTypeMap = {
    ftMemo,         // 22 fscMEMO
    ftBlob,         // 23 fscBINARY
    ftFmtMemo,      // 24 fscFMTMEMO
    ftParadoxOle,   // 25 fscOLEOBJ
    ftGraphic,      // 26 fscGRAPHIC
    ftDBaseOle,     // 27 fscDBSOLEOBJ
    ftTypedBinary,  // 28 fscTYPEDBINARY
};

/// Whether `SubClass` is a blob sub-class that `ODBCBlobTypeMap` covers.
constexpr bool IsBlobSubClass(TFieldSubClass SubClass) {
  return SubClass >= ODBCBlobTypeMapLow && SubClass <= ODBCBlobTypeMapHigh;
}

/// Field type of blob sub-class `SubClass` (22 to 28); `ftUnknown` for any
/// other sub-class.
constexpr TFieldType ODBCBlobType(TFieldSubClass SubClass) {
  return IsBlobSubClass(SubClass) ? ODBCBlobTypeMap[SubClass - ODBCBlobTypeMapLow] : ftUnknown;
}

}  // namespace zephrin
