// Enumerations of the dataset framework shared by the record-buffer
// interface, the engine and the dataset components.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

/// A record buffer: raw bytes allocated by the dataset's `AllocRecordBuffer`
/// and laid out by the dataset; read and written with `memcpy`.
using TRecordBuffer = std::byte*;

/// A bookmark: `BookmarkSize` bytes that a dataset writes for a record and
/// reads back to return to it. An empty bookmark stands for none.
using TBookmark = std::string;
/// The bookmark as the `Bookmark` value of a dataset (the same bytes).
using TBookmarkStr = std::string;

/// How a blob stream is opened.
enum TBlobStreamMode : std::uint8_t { bmRead, bmWrite, bmReadWrite };

/// Update status kept in a record buffer by datasets that track it.
enum TUpdateStatus : std::uint8_t { usUnmodified, usModified, usInserted, usDeleted };

/// Options of `Resync`: `rmExact` (the current record must still exist),
/// `rmCenter` (place it in the middle of the buffer ring).
enum TResyncFlag : std::uint8_t { rmExact = 1, rmCenter = 2 };
/// A combination of `TResyncFlag` values (0 = none).
using TResyncMode = std::uint8_t;

/// Extra value of a data event: a field pointer for `deFieldChange` and
/// `deRecordChange`, a scroll distance for `deDataSetScroll`, else 0.
using TDataEventInfo = std::intptr_t;

}  // namespace zephrin
