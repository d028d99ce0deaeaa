// Enumerations of the dataset framework shared by the record-buffer
// interface, the engine and the dataset components.
#pragma once

#include <cstdint>

namespace zephrin {

/// State of a dataset.
enum TDataSetState : std::uint8_t {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
};

/// Which record `GetRecord` is asked for.
enum TGetMode : std::uint8_t { gmCurrent, gmNext, gmPrior };

/// Answer of `GetRecord`.
enum TGetResult : std::uint8_t { grOK, grBOF, grEOF, grError };

/// Where a record buffer stands relative to the data.
enum TBookmarkFlag : std::uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };

/// How a field gets its value.
enum TFieldKind : std::uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc };

/// Events a dataset sends to its data links and fields.
enum TDataEvent : std::uint8_t {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
};

/// Answer of the post, edit and delete error events.
enum TDataAction : std::uint8_t { daFail, daAbort, daRetry };

/// Kind of change handed to the cached-update events.
enum TUpdateKind : std::uint8_t { ukModify, ukInsert, ukDelete };

}  // namespace zephrin
