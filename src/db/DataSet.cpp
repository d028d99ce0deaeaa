// TDataSet: buffer ring, navigation, states and the edit cycle.
#include "zephrin/db/DataSet.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "zephrin/db/BlobField.h"
#include "zephrin/db/DataSource.h"
#include "zephrin/db/DbMessages.h"
#include "zephrin/db/Field.h"
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/Published.h"
#include "zephrin/rtl/Stream.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {

using namespace DbMessages;

namespace {

// Restores a temporary state when the scope ends, also on an exception.
class TTempState {
 public:
  // The state is replaced directly and not through SetState, so no event goes out and FModified is
  // kept.
  TTempState(TDataSetState& State, TDataSetState Temp) : FState(State), FSaved(State) { FState = Temp; }
  ~TTempState() { FState = FSaved; }
  TTempState(const TTempState&) = delete;
  TTempState& operator=(const TTempState&) = delete;

 private:
  TDataSetState& FState;
  TDataSetState FSaved;
};

bool IsEditState(TDataSetState State) { return State == dsEdit || State == dsInsert; }

}  // namespace

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner), FFields(this), FFieldDefs(this) {}

TDataSet::~TDataSet() {
  // A descendant has closed the dataset in its destructor (CloseOnDestroy);
  // the ring can only be freed through its buffer operations. What is left
  // here must not call any virtual operation.
  for (TDataSource* Source : FDataSources) {
    Source->FDataSet = nullptr;
    // With its dataset pointer already null, the source reports the inactive state to its links.
    Source->UpdateState();
  }
  FDataSources.clear();
  BeginDestroy();
  // Fields owned by the dataset are destroyed now, while the dataset is
  // whole; persistent fields of other owners are only detached.
  std::vector<TField*> Fields(FFields.begin(), FFields.end());
  // The list is emptied and each field loses its dataset pointer before deletion, so the loop
  // walks a copy that field destructors cannot change.
  FFields.Clear();
  for (TField* Field : Fields) {
    Field->FDataSet = nullptr;
    if (Field->Owner() == this) delete Field;
  }
}

void TDataSet::CloseOnDestroy() noexcept {
  // This comes before closing, so that CloseDataSet finds the dataset being destroyed and leaves
  // out the close events.
  BeginDestroy();
  try {
    SetActive(false);
  } catch (...) {
    try {
      InternalHandleException();
    } catch (...) {
    }
  }
  // A close that failed early may have left buffers; they must go while the descendant's
  // FreeRecordBuffer can still be called.
  if (!FBuffers.empty()) FreeBuffers();
}

// --- Opening and closing ------------------------------------------------------

void TDataSet::SetActive(bool Value) {
  if (ComponentState().Contains(csReading)) {
    FStreamedActive = Value;
    return;
  }
  if (Value == GetActive()) return;
  if (Value)
    OpenDataSet();
  else
    CloseDataSet();
}

void TDataSet::OpenDataSet() {
  DoBeforeOpen();
  try {
    OpenCursor(false);
    ClearBuffers();
    // A descendant may open without the record cursor (a statement run for
    // its effect): the dataset is then active without records or buffers.
    if (FInternalOpenComplete) {
      UpdateBufferCount();
      GetNextRecords();
    }
    // ClearBuffers set both end flags, and the first fetched record cleared them. FBOF is set
    // again because the first record is active; with no record FEOF is still true.
    FBOF = true;
    // The state changes last, so that the links find the ring filled when they are told.
    SetState(dsBrowse);
  } catch (...) {
    // A failed open is cleaned up by the same path as a close.
    FState = dsInactive;
    // An error during the cleanup is swallowed, so the caller gets the one that stopped the
    // opening.
    try {
      CloseCursor();
    } catch (...) {
    }
    throw;
  }
  DoAfterOpen();
  if (!IsEmpty()) DoAfterScroll();
}

void TDataSet::CloseDataSet() {
  bool Destroying = ComponentState().Contains(csDestroying);
  if (!Destroying) DoBeforeClose();
  // The links hear of the closing while the buffers and the cursor still exist.
  SetState(dsInactive);
  CloseCursor();
  if (!Destroying) DoAfterClose();
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (!FStreamedActive) return;
  try {
    SetActive(true);
  } catch (...) {
    // At design time a failed opening is reported and loading goes on; at run time it is raised.
    if (!ComponentState().Contains(csDesigning)) throw;
    InternalHandleException();
  }
}

void TDataSet::OpenCursor(bool InfoQuery) {
  // An information query reads the field definitions without opening a record cursor.
  if (InfoQuery) {
    InternalInitFieldDefs();
    return;
  }
  // With no fields present before the opening, those made during it are temporary, and the cleanup
  // below may destroy them.
  FDefaultFields = FFields.Count() == 0;
  try {
    InternalOpen();
  } catch (...) {
    // Default fields made before the failure would pass for persistent
    // fields at the next open.
    if (FDefaultFields) {
      try {
        BindFields(false);
        DestroyFields();
      } catch (...) {
      }
    }
    throw;
  }
  // Set after InternalOpen has succeeded, so CloseCursor calls InternalClose just for an opening
  // that was completed.
  FInternalOpenComplete = true;
}

void TDataSet::CloseCursor() {
  // Buffers are released before InternalClose, while the descendant still has its cursor.
  FreeBuffers();
  if (FInternalOpenComplete) {
    // Cleared before the call, so a failing InternalClose is not run a second time by a later
    // CloseCursor.
    FInternalOpenComplete = false;
    InternalClose();
  }
  FDefaultFields = false;
  FBOF = FEOF = true;
}

void TDataSet::InitFieldDefs() {
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
    return;
  }
  try {
    OpenCursor(true);
  } catch (...) {
    // CloseCursor is tried after a failed query too, but its own error must not hide the first.
    try {
      CloseCursor();
    } catch (...) {
    }
    throw;
  }
  CloseCursor();
}

void TDataSet::CheckActive() const {
  if (FState == dsInactive) DatabaseError(SDataSetClosed, const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const {
  if (FState != dsInactive) DatabaseError(SDataSetOpen, const_cast<TDataSet*>(this));
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  switch (FState) {
    case dsEdit:
    case dsInsert:
      // The links write their pending input first. That can set FModified, which decides below
      // between posting and cancelling.
      UpdateRecord();
      if (FModified)
        Post();
      else
        Cancel();
      break;
    case dsSetKey: Post(); break;
    default: break;
  }
}

void TDataSet::SetState(TDataSetState Value) {
  // Setting the current state again sends no event and leaves FModified alone.
  if (FState == Value) return;
  FState = Value;
  FModified = false;
  DataEvent(deUpdateState, 0);
}

// No event is sent, and the caller has to put the returned state back.
TDataSetState TDataSet::SetTempState(TDataSetState Value) {
  TDataSetState Old = FState;
  FState = Value;
  return Old;
}

// --- The buffer ring ------------------------------------------------------------

TRecordBuffer TDataSet::ActiveBuffer() const {
  // The result is non-null even when the ring holds no record, so FRecordCount has to be checked
  // for that.
  return FBuffers.empty() ? nullptr : FBuffers[static_cast<std::size_t>(FActiveRecord)];
}

void TDataSet::UpdateBufferCount() {
  if (!FInternalOpenComplete || !IsCursorOpen()) return;
  int Count = 1;
  // The widest window among the links decides, with one buffer as the minimum.
  for (TDataSource* Source : FDataSources) Count = std::max(Count, Source->MaxBufferCount());
  SetBufferCount(Count);
}

// Resizes the ring to `Value` record buffers (+ the spare). Shrinking keeps
// the active record; growing fetches records into the new room.
void TDataSet::SetBufferCount(int Value) {
  if (Value == FBufferCount && !FBuffers.empty()) return;
  if (Value < FBufferCount && FRecordCount > 0) {
    // Going from 10 buffers to 5 with record 7 active gives a drop of 3. The first three records
    // leave, the active one lands in slot 4 and the count falls from 10 to 7, then to 5.
    int Drop = FActiveRecord - (Value - 1);
    if (Drop > 0) {
      // The dropped records' buffers go to the back, where the loop below frees surplus ones.
      std::rotate(FBuffers.begin(), FBuffers.begin() + Drop, FBuffers.end());
      FActiveRecord -= Drop;
      FRecordCount -= Drop;
      FCurrentRecord = FCurrentRecord >= Drop ? FCurrentRecord - Drop : -1;
    }
    FRecordCount = std::min(FRecordCount, Value);
    if (FCurrentRecord >= FRecordCount) FCurrentRecord = -1;
  }
  // The spare takes the next fetch before it is known whether a record exists, so a failed fetch
  // leaves the held records intact.
  auto Wanted = static_cast<std::size_t>(Value + 1);
  while (FBuffers.size() > Wanted) {
    TRecordBuffer Buffer = FBuffers.back();
    // The pointer leaves the ring first, so an error while freeing cannot leave a dead buffer in
    // it.
    FBuffers.pop_back();
    FreeRecordBuffer(Buffer);
  }
  // With the room reserved, adding a freshly allocated buffer cannot fail and lose it.
  FBuffers.reserve(Wanted);
  while (FBuffers.size() < Wanted) FBuffers.push_back(AllocRecordBuffer());
  bool Grew = Value > FBufferCount;
  FBufferCount = Value;
  // An empty ring is not filled here; opening fetches its own first records after setting the
  // size.
  if (Grew && FRecordCount > 0) {
    GetNextRecords();
    GetPriorRecords();
  }
}

void TDataSet::FreeBuffers() noexcept {
  while (!FBuffers.empty()) {
    TRecordBuffer Buffer = FBuffers.back();
    FBuffers.pop_back();
    try {
      FreeRecordBuffer(Buffer);
    } catch (...) {
    }
  }
  FBufferCount = 0;
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  // The calculation buffer may point to one of the buffers just freed.
  FCalcBuffer = nullptr;
}

void TDataSet::ClearBuffers() {
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  // Both flags are true for an empty ring; ActivateBuffers clears them once a record arrives.
  FBOF = FEOF = true;
}

void TDataSet::ActivateBuffers() {
  FRecordCount = 1;
  FActiveRecord = 0;
  FBOF = FEOF = false;
}

// Moves one pointer and closes the gap; record data stays in place. From 3 to 0 turns [a b c d]
// into [d a b c], and from 0 to 3 gives [b c d a]. Adjusting the record indexes is left to the
// callers.
void TDataSet::MoveBuffer(int From, int To) {
  auto First = FBuffers.begin();
  // A step of one, as every scroll by a record makes, is a swap.
  if (From == To + 1 || To == From + 1)
    std::iter_swap(First + From, First + To);
  else if (From > To)
    std::rotate(First + To, First + From, First + From + 1);
  else if (From < To)
    std::rotate(First + From, First + From + 1, First + To + 1);
}

// Puts the cursor on the record of buffer `Index` unless it is there.
void TDataSet::SetCurrentRecord(int Index) {
  // FCurrentRecord remembers which slot the cursor stands on, and -1 stands for unknown. Skipping
  // the call saves a reposition on each sequential fetch.
  if (FCurrentRecord == Index) return;
  TRecordBuffer Buffer = FBuffers[static_cast<std::size_t>(Index)];
  switch (GetBookmarkFlag(Buffer)) {
    case bfCurrent: InternalSetToRecord(Buffer); break;
    case bfInserted:
      // A new record does not exist in the source yet, so the cursor goes to the place where it is
      // to be inserted: its neighbour's bookmark or one end.
      switch (FInsertAnchor) {
        case TInsertAnchor::Bookmark: InternalSetToRecord(Buffer); break;
        case TInsertAnchor::First: InternalFirst(); break;
        case TInsertAnchor::Last: InternalLast(); break;
      }
      break;
    case bfBOF: InternalFirst(); break;
    case bfEOF: InternalLast(); break;
  }
  // Recorded after the move has succeeded, so an error does not leave a false position.
  FCurrentRecord = Index;
}

// Fetches the record after the ring's last one into the spare buffer. A full
// ring drops its first record: the buffer pointers rotate by one.
bool TDataSet::GetNextRecord() {
  if (FBuffers.empty()) return false;
  // gmNext is relative to the cursor, which may stand on another record of the ring.
  if (FRecordCount > 0) SetCurrentRecord(FRecordCount - 1);
  // This slot lies just behind the held records. It is the spare when the ring is full and an
  // unused buffer otherwise.
  if (GetRecord(FBuffers[static_cast<std::size_t>(FRecordCount)], gmNext, true) != grOK) {
    // The failed fetch may have moved the cursor, so the remembered slot no longer holds.
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0)
    ActivateBuffers();
  else if (FRecordCount < FBufferCount)
    ++FRecordCount;
  else
    MoveBuffer(0, FRecordCount);
  // In a full ring of three, [a b c s] has become [b c s a]: the count stays 3 and a's buffer is
  // the new spare. FActiveRecord is not changed, so it then names the record one further on.
  FCurrentRecord = FRecordCount - 1;
  return true;
}

// Fetches the record before the ring's first one and puts it first. The
// records already held move up by one; a full ring drops its last record.
bool TDataSet::GetPriorRecord() {
  if (FBuffers.empty()) return false;
  if (FRecordCount > 0) SetCurrentRecord(0);
  if (GetRecord(FBuffers[static_cast<std::size_t>(FRecordCount)], gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0) {
    ActivateBuffers();
  } else {
    // In a full ring of three, [a b c s] becomes [s a b c], and c's buffer is the new spare. While
    // there is room the count and the active index grow together, so the same record stays active.
    MoveBuffer(FRecordCount, 0);
    if (FRecordCount < FBufferCount) {
      ++FRecordCount;
      ++FActiveRecord;
    }
  }
  FCurrentRecord = 0;
  return true;
}

int TDataSet::GetNextRecords() {
  // The loop ends when the ring is full or a fetch fails; the result is the number of records
  // gained.
  int Count = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) ++Count;
  return Count;
}

int TDataSet::GetPriorRecords() {
  int Count = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) ++Count;
  return Count;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

// Rebuilds the ring around the record at the source's cursor. Callers therefore position the
// cursor first, usually with UpdateCursorPos or an Internal operation.
void TDataSet::Resync(TResyncMode Mode) {
  if (FBuffers.empty()) return;
  TRecordBuffer Spare = FBuffers[static_cast<std::size_t>(FRecordCount)];
  if ((Mode & rmExact) != 0) {
    CursorPosChanged();
    // The fetch goes to the spare buffer, so if the exact record is missing the error leaves the
    // old ring in place.
    if (GetRecord(Spare, gmCurrent, true) != grOK) DatabaseError(SRecordNotFound, this);
  } else if (GetRecord(Spare, gmCurrent, false) != grOK && GetRecord(Spare, gmNext, false) != grOK &&
             GetRecord(Spare, gmPrior, false) != grOK) {
    // When the current record is gone, as after a deletion, the next and then the previous one are
    // tried. Reaching this point means that all three failed, so the dataset is shown as empty.
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // This is how many records should come before the current one. Centring with 11 buffers gives 5;
  // otherwise the active record keeps its old slot as far as the data allows.
  int Count = (Mode & rmCenter) != 0 ? (FBufferCount - 1) / 2 : FActiveRecord;
  // The fetched record becomes slot 0 and the ring starts again with it alone.
  MoveBuffer(FRecordCount, 0);
  ActivateBuffers();
  FCurrentRecord = 0;
  while (Count > 0 && GetPriorRecord()) --Count;
  // The rest is filled forwards and then backwards. With 10 buffers, 4 records before and just 2
  // after, the ring holds 7; three more are fetched in front if they exist, which moves the active
  // record to slot 7.
  GetNextRecords();
  GetPriorRecords();
  DataEvent(deDataSetChange, 0);
}

// --- Navigation -------------------------------------------------------------------

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  // The cursor moves first: a descendant that cannot go back raises here
  // and leaves the ring as it was.
  InternalFirst();
  ClearBuffers();
  try {
    GetNextRecords();
  } catch (...) {
    // The ring was already emptied, so the links must hear of it even though the fetch failed.
    FBOF = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  FBOF = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  InternalLast();
  ClearBuffers();
  try {
    // A forward-only dataset stays past its end with nothing in the ring.
    if (!FUniDirectional) GetPriorRecords();
    if (FRecordCount > 0) FActiveRecord = FRecordCount - 1;
  } catch (...) {
    FEOF = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  // Fetching a record cleared the flag, so it is set again now that the last record is active.
  FEOF = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

// Returns the signed number of steps made, which is smaller than asked for when an end is met:
// MoveBy(5) with 2 records left returns 2.
int TDataSet::MoveBy(int Distance) {
  CheckBrowseMode();
  int Result = 0;
  DoBeforeScroll();
  // The end flags are set by a failed fetch. Arriving on the last record does not set FEOF yet;
  // the next step forward does.
  if ((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF)) {
    FBOF = false;
    FEOF = false;
    // How far the records moved within the ring (the data links follow).
    TDataEventInfo Shift = 0;
    auto Finish = [&] {
      DataEvent(deDataSetScroll, Shift);
      DoAfterScroll();
    };
    try {
      while (Distance > 0) {
        // While the next record is already in the ring, just the index moves and nothing is
        // fetched.
        if (FActiveRecord < FRecordCount - 1) {
          ++FActiveRecord;
        } else {
          int Before = FRecordCount;
          if (!GetNextRecord()) {
            FEOF = true;
            break;
          }
          // A ring that grew has the new record in its last slot. A full ring has rotated instead:
          // the same index now names the next record, and every held record moved down by one, so
          // three such steps give a shift of -3.
          if (FRecordCount > Before)
            FActiveRecord = FRecordCount - 1;
          else
            --Shift;
        }
        --Distance;
        ++Result;
      }
      while (Distance < 0) {
        if (FActiveRecord > 0) {
          --FActiveRecord;
        } else {
          if (!GetPriorRecord()) {
            FBOF = true;
            break;
          }
          // GetPriorRecord raises the index when the ring grows, to keep the old record active.
          // Here the new record in slot 0 is wanted.
          FActiveRecord = 0;
          ++Shift;
        }
        ++Distance;
        --Result;
      }
    } catch (...) {
      // The steps made before the error stand, so the links are told of them.
      DataEvent(deDataSetScroll, Shift);
      throw;
    }
    Finish();
  }
  return Result;
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  UpdateCursorPos();
  InternalRefresh();
  // InternalRefresh may have closed the dataset, and then there is no ring to rebuild.
  if (!GetActive()) return;
  // A refresh that reopened the cursor left it after the records it read:
  // put it back on the active record, so that the ring is read around that.
  UpdateCursorPos();
  Resync(0);
}

void TDataSet::DisableControls() {
  // Calls nest. The outermost one notes the state, so that EnableControls can tell whether it
  // changed.
  if (FDisableCount++ == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
}

void TDataSet::EnableControls() {
  // A call without a matching DisableControls is ignored, and just the outermost call sends
  // events.
  if (FDisableCount == 0 || --FDisableCount != 0) return;
  // Changes in between collapse into one event. A state that went from dsBrowse to dsInsert and
  // back, as in AddRecord, sends no state event.
  if (FDisableState != FState) DataEvent(deUpdateState, 0);
  if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent, 0);
}

// --- Bookmarks -------------------------------------------------------------------

bool TDataSet::BookmarkAvailable() {
  // An inserted record that is not yet posted carries bfInserted and so has no bookmark of its
  // own.
  return FState != dsInactive && !IsEmpty() && GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
  // Without a bookmark the result is empty, which GotoBookmark ignores.
  if (!BookmarkAvailable() || FBookmarkSize <= 0) return {};
  TBookmark Result(static_cast<std::size_t>(FBookmarkSize), '\0');
  GetBookmarkData(ActiveBuffer(), Result.data());
  return Result;
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
  if (Bookmark.empty()) return;
  // A bookmark of another size is not one of this dataset's: its bytes
  // would be read past their end.
  if (Bookmark.size() != static_cast<std::size_t>(FBookmarkSize)) DatabaseError(SRecordNotFound, this);
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(Bookmark.data());
  // The exact mode raises an error if the record has gone, where the default mode would settle for
  // a neighbour.
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark& Bookmark) {
  // The test covers the size alone; whether the record still exists is not looked up.
  return FState != dsInactive && FBookmarkSize > 0 && Bookmark.size() == static_cast<std::size_t>(FBookmarkSize);
}

int TDataSet::BookmarkKeySize() { return FBookmarkSize; }

int TDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
  if (Bookmark1.empty() || Bookmark2.empty()) {
    // An empty bookmark sorts before a filled one, and two empty ones are equal.
    if (Bookmark1.empty() && Bookmark2.empty()) return 0;
    return Bookmark1.empty() ? -1 : 1;
  }
  auto Key = static_cast<std::size_t>(std::max(0, BookmarkKeySize()));
  // The comparison stays within the shorter bookmark. For the keys {01 02} and {FF 01} the last
  // bytes decide, so the first is the greater.
  Key = std::min({Key, Bookmark1.size(), Bookmark2.size()});
  // Most significant byte last: compare from the end of the key.
  for (std::size_t I = Key; I-- > 0;) {
    auto A = static_cast<unsigned char>(Bookmark1[I]);
    auto B = static_cast<unsigned char>(Bookmark2[I]);
    if (A != B) return A < B ? -1 : 1;
  }
  return 0;
}

// --- Counting ---------------------------------------------------------------------

bool TDataSet::IsSequenced() { return true; }
// The base class cannot count, so -1 stands for an unknown number.
int TDataSet::GetRecordCount() { return -1; }
int TDataSet::GetRecNo() { return -1; }
void TDataSet::SetRecNo(int /*Value*/) {}

// --- Editing --------------------------------------------------------------------

bool TDataSet::GetCanModify() { return true; }

void TDataSet::CheckCanModify() {
  if (!GetCanModify()) DatabaseError(SDataSetReadOnly, this);
}

// Runs a database operation with the cursor on the active record. The position is set again on
// every attempt, since the error handler may have moved it.
void TDataSet::CheckOperation(void (TDataSet::*Operation)(), const TDataSetErrorEvent& ErrorEvent) {
  for (;;) {
    try {
      UpdateCursorPos();
      (this->*Operation)();
      return;
    } catch (EDatabaseError& E) {
      // Without a handler, or with one that leaves the action alone, the original error is raised
      // again.
      TDataAction Action = daFail;
      if (ErrorEvent) ErrorEvent(this, E, Action);
      if (Action == daFail) throw;
      if (Action == daAbort) Abort();
      // daRetry: run the operation again.
    }
  }
}

void TDataSet::Edit() {
  if (IsEditState(FState)) return;
  CheckActive();
  // There is no record to edit in an empty ring, so editing begins a new one.
  if (FRecordCount == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  // This runs before the state changes, so a refused edit leaves the dataset browsing.
  CheckOperation(&TDataSet::InternalEdit, FOnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  if (FBuffers.empty()) DatabaseError(SDataSetClosed, this);  // no record cursor
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

// Takes the spare buffer into the ring at the active position for a new
// record that goes before the active one.
void TDataSet::PrepareInsertBuffer() {
  bool Empty = FRecordCount == 0;
  if (Empty) {
    ClearBuffers();
  } else {
    // With [a b c s] and slot 1 active, the ring becomes [a s b c]. If it was full, c drops out
    // and its buffer becomes the spare.
    MoveBuffer(FRecordCount, FActiveRecord);
    // The cursor's record moved up with the others, so its slot number follows.
    if (FCurrentRecord >= FActiveRecord) ++FCurrentRecord;
  }
  TRecordBuffer Buffer = ActiveBuffer();
  InitRecord(Buffer);
  if (Empty) {
    FInsertAnchor = TInsertAnchor::First;
    ActivateBuffers();
  } else {
    // The new record carries the bookmark of the record it goes before.
    FInsertAnchor = TInsertAnchor::Bookmark;
    TBookmark Neighbour(static_cast<std::size_t>(std::max(FBookmarkSize, 0)), '\0');
    if (!Neighbour.empty()) {
      GetBookmarkData(FBuffers[static_cast<std::size_t>(FActiveRecord + 1)], Neighbour.data());
      SetBookmarkData(Buffer, Neighbour.data());
    }
    if (FRecordCount < FBufferCount) ++FRecordCount;
    // The record under the cursor was the one pushed out of the full ring.
    if (FCurrentRecord >= FRecordCount) FCurrentRecord = -1;
  }
}

// Empties the ring and puts a new record at its end, after the last records.
void TDataSet::PrepareAppendBuffer() {
  ClearBuffers();
  TRecordBuffer Buffer = FBuffers[0];
  InitRecord(Buffer);
  FInsertAnchor = TInsertAnchor::Last;
  FRecordCount = 1;
  // FEOF stays true from ClearBuffers, because the new record stands at the end.
  FBOF = false;
  // The first fetch finds the slot marked bfInserted with the Last anchor and calls InternalLast.
  // The source's last records then come in before the new one, which stays active as its index
  // rises.
  GetPriorRecords();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // A failing OnNewRecord handler undoes the insertion: the cursor goes to the anchor, and the
    // resync rebuilds the ring from the source without the new record.
    UpdateCursorPos();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(0);
    throw;
  }
  // Values filled in by the OnNewRecord handler do not count as changes, so a record left
  // untouched is cancelled in CheckBrowseMode and not posted.
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  PrepareInsertBuffer();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  PrepareAppendBuffer();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::UpdateRecord() {
  if (!IsEditState(FState) && FState != dsSetKey) DatabaseError(SNotEditing, this);
  // The links answer by writing what is still in their controls into the fields.
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::Post() {
  CheckActive();
  UpdateRecord();
  // In dsSetKey there is no record to store, so posting just returns to browsing.
  if (FState == dsSetKey) {
    SetState(dsBrowse);
    return;
  }
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  // Required fields are checked after the BeforePost handler, which may still fill them in.
  CheckRequiredFields();
  // If posting fails, the state has not changed yet, so the user's input remains open for editing.
  CheckOperation(&TDataSet::InternalPost, FOnPostError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (FState == dsSetKey) {
    SetState(dsBrowse);
    return;
  }
  if (!IsEditState(FState)) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  // The cursor must be placed while the cancelled buffer is still active, since for a new record
  // its anchor is what tells the place. The resync below starts from there.
  UpdateCursorPos();
  InternalCancel();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
  DoAfterCancel();
}

void TDataSet::Delete() {
  CheckActive();
  // An unposted record is not in the source, so deleting it amounts to cancelling.
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  CheckCanModify();
  if (FRecordCount == 0) DatabaseError(SDataSetEmpty, this);
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  CheckOperation(&TDataSet::InternalDelete, FOnDeleteError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::InsertRecord(const std::vector<Variant>& Values) { AddRecord(Values, false); }
void TDataSet::AppendRecord(const std::vector<Variant>& Values) { AddRecord(Values, true); }

// Builds a complete record in a ring buffer and hands it to
// InternalAddRecord; controls see only the result.
void TDataSet::AddRecord(const std::vector<Variant>& Values, bool Append) {
  // This stays outside the error handling below: if it raises, the ring has not been changed and
  // the controls are not yet disabled.
  BeginInsertAppend();
  DisableControls();
  // Whether the record was added or not, the dataset returns to browsing on
  // the data source's records; the first failure is the one reported.
  std::exception_ptr Failure;
  try {
    if (Append)
      PrepareAppendBuffer();
    else
      PrepareInsertBuffer();
    SetState(dsInsert);
    SetFields(Values);
    DoBeforePost();
    CheckRequiredFields();
    // The cursor goes to the new record's anchor, so that InternalAddRecord starts from the
    // intended place.
    UpdateCursorPos();
    InternalAddRecord(ActiveBuffer(), Append);
  } catch (...) {
    Failure = std::current_exception();
  }
  FreeFieldBuffers();
  SetState(dsBrowse);
  try {
    Resync(0);
  } catch (...) {
    if (!Failure) Failure = std::current_exception();
  }
  // Enabled again before the error is passed on, so the disable count stays balanced.
  EnableControls();
  if (Failure) std::rethrow_exception(Failure);
  DoAfterPost();
  DoAfterScroll();
}

void TDataSet::SetFields(const std::vector<Variant>& Values) {
  // Surplus values are ignored, and fields beyond the list keep what they have.
  auto Count = std::min(Values.size(), static_cast<std::size_t>(FFields.Count()));
  for (std::size_t I = 0; I < Count; ++I) {
    const Variant& Value = Values[I];
    // An Empty variant skips its field, while Null is passed on as a value.
    if (Value.IsEmpty()) continue;
    FFields[static_cast<int>(I)]->SetValue(Value);
  }
}

void TDataSet::ClearFields() {
  if (!IsEditState(FState)) DatabaseError(SNotEditing, this);
  DataEvent(deCheckBrowseMode, 0);
  for (TField* Field : FFields)
    if (Field->FieldKind() == fkData && !Field->ReadOnly()) Field->Clear();
}

void TDataSet::CheckRequiredFields() {
  for (TField* Field : FFields)
    if (Field->Required() && !Field->ReadOnly() && Field->FieldKind() == fkData && Field->IsNull()) {
      // The focus moves first, so the user is at the field when the error appears.
      Field->FocusControl();
      DatabaseErrorFmt(SFieldRequired, {Field->DisplayName()}, this);
    }
}

// Resets the modified mark of the blob fields once an edit has ended, whether it was stored or
// dropped.
void TDataSet::FreeFieldBuffers() {
  for (TField* Field : FFields)
    if (auto* Blob = dynamic_cast<TBlobField*>(Field)) Blob->SetModified(false);
}

void TDataSet::InitRecord(TRecordBuffer Buffer) {
  InternalInitRecord(Buffer);
  ClearCalcFields(Buffer);
  // The flag tells SetCurrentRecord to use the insert anchor, since the record has no position of
  // its own yet.
  SetBookmarkFlag(Buffer, bfInserted);
}

// These steps are optional for a descendant and do nothing here, unlike the abstract operations
// below.
void TDataSet::InternalEdit() {}
void TDataSet::InternalInsert() {}
void TDataSet::InternalCancel() {}
void TDataSet::InternalRefresh() {}

void TDataSet::InternalHandleException() { GetApplication().HandleException(this); }

// --- Abstract operations of the record-buffer interface ----------------------------

TRecordBuffer TDataSet::AllocRecordBuffer() { AbstractError(); }
void TDataSet::FreeRecordBuffer(TRecordBuffer& /*Buffer*/) { AbstractError(); }
void TDataSet::InternalInitRecord(TRecordBuffer /*Buffer*/) { AbstractError(); }
TGetResult TDataSet::GetRecord(TRecordBuffer /*Buffer*/, TGetMode /*GetMode*/, bool /*DoCheck*/) { AbstractError(); }
int TDataSet::GetRecordSize() { AbstractError(); }
void TDataSet::GetBookmarkData(TRecordBuffer /*Buffer*/, void* /*Data*/) { AbstractError(); }
void TDataSet::SetBookmarkData(TRecordBuffer /*Buffer*/, const void* /*Data*/) { AbstractError(); }
TBookmarkFlag TDataSet::GetBookmarkFlag(TRecordBuffer /*Buffer*/) { AbstractError(); }
void TDataSet::SetBookmarkFlag(TRecordBuffer /*Buffer*/, TBookmarkFlag /*Value*/) { AbstractError(); }
void TDataSet::InternalFirst() { AbstractError(); }
void TDataSet::InternalLast() { AbstractError(); }
void TDataSet::InternalGotoBookmark(const void* /*Bookmark*/) { AbstractError(); }
void TDataSet::InternalSetToRecord(TRecordBuffer /*Buffer*/) { AbstractError(); }
void TDataSet::InternalOpen() { AbstractError(); }
void TDataSet::InternalClose() { AbstractError(); }
void TDataSet::InternalInitFieldDefs() { AbstractError(); }
// Answering false and not raising lets UpdateBufferCount and InitFieldDefs treat a plain dataset
// as closed.
bool TDataSet::IsCursorOpen() { return false; }
void TDataSet::InternalPost() { AbstractError(); }
void TDataSet::InternalDelete() { AbstractError(); }
void TDataSet::InternalAddRecord(TRecordBuffer /*Buffer*/, bool /*Append*/) { AbstractError(); }

// --- Fields -----------------------------------------------------------------------

void TDataSet::CreateFields() {
  for (int I = 0; I < FFieldDefs.Count(); ++I) FFieldDefs[I]->CreateField(this, this);
}

void TDataSet::BindFields(bool Binding) {
  FCalcFieldsSize = 0;
  FBlobFieldCount = 0;
  FInternalCalcFields = false;
  for (TField* Field : FFields) {
    if (!Binding) {
      Field->Bind(false);
      Field->FFieldNo = 0;
      continue;
    }
    if (Field->FFieldKind == fkCalculated || Field->FFieldKind == fkLookup) {
      Field->FFieldNo = -1;
      Field->FOffset = FCalcFieldsSize;
      // Each calculated field takes one byte more than its data. Fields of 4 and 8 bytes get the
      // offsets 0 and 5, and the total is 14.
      FCalcFieldsSize += Field->DataSize() + 1;
    } else {
      TFieldDef* Def = FFieldDefs.Find(Field->FieldName());
      // The types must agree, except that an integer field may stand for an auto-increment column.
      if (Def->DataType() != Field->DataType() && !(Def->DataType() == ftAutoInc && Field->DataType() == ftInteger))
        DatabaseErrorFmt(SFieldTypeMismatch,
                         {Field->DisplayName(), FieldTypeName(Field->DataType()), FieldTypeName(Def->DataType())},
                         this);
      Field->FFieldNo = Def->FieldNo();
      if (Def->InternalCalcField() || Field->FFieldKind == fkInternalCalc) FInternalCalcFields = true;
      if (Field->IsBlob()) {
        Field->FSize = Def->Size();
        // For a blob the offset is its running number among the blob fields and not a byte
        // position.
        Field->FOffset = FBlobFieldCount++;
      } else if (Field->DataType() == ftString || Field->DataType() == ftBytes || Field->DataType() == ftVarBytes) {
        // The value is copied into the field's buffer at the column's width:
        // a persistent field made (or read from a form file) with another
        // size takes the column's, so its buffer can hold every value.
        Field->FSize = Def->Size();
      }
    }
    // Binding follows the size and offset, because a field may allocate its buffers from them, as
    // TBinaryField does.
    Field->Bind(true);
  }
}

void TDataSet::DestroyFields() {
  // The loop works on a copy, and the fields lose their dataset pointer first, so deletion does
  // not disturb the list.
  std::vector<TField*> Fields(FFields.begin(), FFields.end());
  FFields.Clear();
  for (TField* Field : Fields) {
    Field->FDataSet = nullptr;
    delete Field;
  }
}

void TDataSet::GetFieldList(TList& List, const std::string& FieldNames) const {
  std::vector<TField*> Found;
  GetFieldList(Found, FieldNames);
  for (TField* Field : Found) List.Add(Field);
}

void TDataSet::GetFieldList(std::vector<TField*>& List, const std::string& FieldNames) const {
  std::size_t Pos = 0;
  while (Pos < FieldNames.size()) {
    std::string Name = ExtractFieldName(FieldNames, Pos);
    // Fields are added behind what the list already holds, in the order named and with repeats
    // kept.
    if (!Name.empty()) List.push_back(FieldByName(Name));
  }
}

Variant TDataSet::FieldValues(const std::string& FieldName) const { return FieldByName(FieldName)->Value(); }

void TDataSet::SetFieldValues(const std::string& FieldName, const Variant& Value) {
  FieldByName(FieldName)->SetValue(Value);
}

bool TDataSet::GetFieldData(TField* /*Field*/, void* /*Buffer*/) { return false; }
void TDataSet::SetFieldData(TField* /*Field*/, const void* /*Buffer*/) {}

// TBlobField::OpenStream turns this null into an error.
std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* /*Field*/, TBlobStreamMode /*Mode*/) { return nullptr; }

void TDataSet::CloseBlob(TField* /*Field*/) {}
bool TDataSet::GetCurrentRecord(TRecordBuffer /*Buffer*/) { return false; }

int TDataSet::Translate(const char* Src, char* Dest, bool /*ToOem*/) {
  if (Src == nullptr) return 0;
  // The base version copies without converting and stops at the first zero byte. The terminator is
  // copied too but not counted, and overlapping buffers are allowed.
  auto Length = std::strlen(Src);
  if (Dest != nullptr && Dest != Src) std::memmove(Dest, Src, Length + 1);
  return static_cast<int>(Length);
}

Variant TDataSet::GetStateFieldValue(TDataSetState State, TField* Field) {
  // Calculated and lookup fields have no value stored per state, so they give Null.
  if (Field->FieldKind() != fkData && Field->FieldKind() != fkInternalCalc) return Null();
  // The temporary state lets a descendant choose another record buffer by looking at FState while
  // the value is read.
  TTempState Temp(FState, State);
  return Field->AsVariant();
}

void TDataSet::SetStateFieldValue(TDataSetState State, TField* Field, const Variant& Value) {
  TTempState Temp(FState, State);
  Field->SetValue(Value);
}

// --- Calculated fields ------------------------------------------------------------

void TDataSet::ClearCalcFields(TRecordBuffer /*Buffer*/) {}

void TDataSet::GetCalcFields(TRecordBuffer Buffer) {
  if (FCalcFieldsSize > 0 || FInternalCalcFields) CalculateFields(Buffer);
}

void TDataSet::CalculateFields(TRecordBuffer Buffer) {
  // The former buffer is kept because a calculation may start while another is running.
  TRecordBuffer SavedCalc = FCalcBuffer;
  FCalcBuffer = Buffer;
  try {
    // Handlers run in dsCalcFields, and no event announces it. The old state returns when this
    // block ends, also after an error.
    TTempState Temp(FState, dsCalcFields);
    ClearCalcFields(Buffer);
    DoOnCalcFields();
  } catch (...) {
    FCalcBuffer = SavedCalc;
    throw;
  }
  FCalcBuffer = SavedCalc;
}

void TDataSet::UpdateCalcFields() {
  if (FState != dsSetKey && FAutoCalcFields && (FCalcFieldsSize > 0 || FInternalCalcFields))
    CalculateFields(ActiveBuffer());
}

void TDataSet::SetFiltered(bool Value) { FFiltered = Value; }

// --- Data events --------------------------------------------------------------------

TDataSource* TDataSet::GetDataSource() { return nullptr; }

void TDataSet::DataEvent(TDataEvent Event, TDataEventInfo Info) {
  switch (Event) {
    case deFieldChange: {
      TField* Field = InfoField(Info);
      if (Field == nullptr) break;
      // Changes to calculated and lookup fields are not stored, so they do not make the record
      // count as modified.
      if (Field->FieldKind() == fkData || Field->FieldKind() == fkInternalCalc) FModified = true;
      // Calculated values are renewed first, so the field's own change handler already sees them.
      UpdateCalcFields();
      Field->Change();
      break;
    }
    case dePropertyChange: FFieldDefs.SetUpdated(false); break;
    default: break;
  }
  if (FDisableCount == 0) {
    NotifyDataSources(Event, Info);
  } else if (Event == deLayoutChange) {
    // Other events are dropped while controls are disabled, but a layout change is remembered and
    // replaces the plain change event sent by EnableControls.
    FEnableEvent = deLayoutChange;
  }
}

void TDataSet::NotifyDataSources(TDataEvent Event, TDataEventInfo Info) {
  // By index: a handler may detach a source while the event goes round.
  for (std::size_t I = 0; I < FDataSources.size(); ++I) FDataSources[I]->DataEvent(Event, Info);
}

void TDataSet::AddDataSource(TDataSource* Source) {
  FDataSources.push_back(Source);
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* Source) {
  auto It = std::find(FDataSources.begin(), FDataSources.end(), Source);
  if (It == FDataSources.end()) return;
  FDataSources.erase(It);
  // Without this source a smaller ring may be enough.
  if (GetActive()) UpdateBufferCount();
}

// --- Packed decimals ----------------------------------------------------------------

bool TDataSet::BCDToCurr(const void* BCD, Currency& Curr) {
  TBcd Value;
  // Copying the bytes avoids any demand on the alignment of the caller's buffer.
  std::memcpy(&Value, BCD, sizeof Value);
  int Precision = Value.Precision;
  if (Precision == 0 || Precision > 64) return false;
  // The low six bits hold the number of decimals and the top bit the sign.
  int Places = Value.SignSpecialPlaces & 0x3F;
  bool Negative = (Value.SignSpecialPlaces & 0x80) != 0;
  // Digits as an integer of 1/10000 units; digits beyond the fourth decimal
  // are rounded half to even.
  constexpr std::uint64_t Limit = static_cast<std::uint64_t>(INT64_MAX);
  std::uint64_t Units = 0;
  int IntegerDigits = Precision - Places;
  // For 1.23456, with precision 6 and 5 places, five digits are kept: 12345, and the 6 rounds them
  // up to 12346. With more places than digits the number can be negative; then no digit is kept
  // and the result is 0.
  int Kept = IntegerDigits + std::min(Places, 4);
  int RoundDigit = -1;
  bool Sticky = false;
  for (int I = 0; I < Precision; ++I) {
    std::uint8_t Byte = Value.Fraction[I / 2];
    // Each byte holds two digits, the first in its high half.
    int Digit = (I % 2 == 0) ? Byte >> 4 : Byte & 0x0F;
    if (I < Kept) {
      // Tested before multiplying, so the sum never passes the limit.
      if (Units > (Limit - static_cast<std::uint64_t>(Digit)) / 10) return false;
      Units = Units * 10 + static_cast<std::uint64_t>(Digit);
    } else if (I == Kept) {
      RoundDigit = Digit;
    } else if (Digit != 0) {
      Sticky = true;
    }
  }
  // Fewer than four decimals are scaled up: 1.5 arrives as 15 and becomes 15000.
  for (int I = Places; I < 4; ++I) {
    if (Units > Limit / 10) return false;
    Units *= 10;
  }
  // Exactly half goes to the even neighbour: 1.00005 stays at 10000 units, while 1.00015 goes from
  // 10001 to 10002. A nonzero digit behind the 5 makes it more than half.
  if (RoundDigit > 5 || (RoundDigit == 5 && (Sticky || (Units & 1) != 0))) {
    if (Units == Limit) return false;
    ++Units;
  }
  Curr = Negative ? -static_cast<Currency>(Units) : static_cast<Currency>(Units);
  return true;
}

bool TDataSet::CurrToBCD(Currency Curr, void* BCD, int Precision, int Decimals) {
  if (Precision < 1 || Precision > 64 || Decimals < 0 || Decimals > Precision) return false;
  TBcd Value{};
  Value.Precision = static_cast<std::uint8_t>(Precision);
  Value.SignSpecialPlaces = static_cast<std::uint8_t>(Decimals);
  bool Negative = Curr < 0;
  // Magnitude in 1/10000 units, without overflow for the most negative value.
  std::uint64_t Units = Negative ? 0 - static_cast<std::uint64_t>(Curr) : static_cast<std::uint64_t>(Curr);
  int Zeros = 0;
  if (Decimals < 4) {
    std::uint64_t Divisor = 1;
    for (int I = Decimals; I < 4; ++I) Divisor *= 10;
    // For two decimals the divisor is 100. The 12345 units of 1.2345 give 123, and 12350 is a tie
    // that rounds the odd 123 to 124.
    std::uint64_t Quotient = Units / Divisor;
    std::uint64_t Rest = Units % Divisor;
    if (Rest * 2 > Divisor || (Rest * 2 == Divisor && (Quotient & 1) != 0)) ++Quotient;
    Units = Quotient;
  } else {
    // Currency has four decimals, so with six the last two digits stay zero.
    Zeros = Decimals - 4;
  }
  std::uint8_t Digits[64] = {};
  for (int I = Precision - 1 - Zeros; I >= 0; --I) {
    Digits[I] = static_cast<std::uint8_t>(Units % 10);
    Units /= 10;
  }
  // Units left over do not fit the precision: 12.34 with precision 3 and 2 decimals leaves a 1.
  // The caller's buffer is then untouched.
  if (Units != 0) return false;
  bool AnyDigit = false;
  for (int I = 0; I < Precision; ++I) AnyDigit = AnyDigit || Digits[I] != 0;
  // A negative amount that rounds to zero gets no sign: -0.0001 with two decimals is stored as
  // plain 0.
  if (Negative && AnyDigit) Value.SignSpecialPlaces |= 0x80;
  // An odd precision leaves the last low half zero: 12345 is packed as the bytes 12 34 50 in
  // hexadecimal.
  for (int I = 0; I < Precision; I += 2)
    Value.Fraction[I / 2] = static_cast<std::uint8_t>((Digits[I] << 4) | (I + 1 < Precision ? Digits[I + 1] : 0));
  std::memcpy(BCD, &Value, sizeof Value);
  return true;
}

// --- Events ---------------------------------------------------------------------------

void TDataSet::FireEvent(const TDataSetNotifyEvent& Event) {
  // An unset event is skipped. An error raised by a handler passes through, so a Before handler
  // can stop the operation that fired it.
  if (Event) Event(this);
}

void TDataSet::DoBeforeOpen() { FireEvent(FBeforeOpen); }
void TDataSet::DoAfterOpen() { FireEvent(FAfterOpen); }
void TDataSet::DoBeforeClose() { FireEvent(FBeforeClose); }
void TDataSet::DoAfterClose() { FireEvent(FAfterClose); }
void TDataSet::DoBeforeInsert() { FireEvent(FBeforeInsert); }
void TDataSet::DoAfterInsert() { FireEvent(FAfterInsert); }
void TDataSet::DoBeforeEdit() { FireEvent(FBeforeEdit); }
void TDataSet::DoAfterEdit() { FireEvent(FAfterEdit); }
void TDataSet::DoBeforePost() { FireEvent(FBeforePost); }
void TDataSet::DoAfterPost() { FireEvent(FAfterPost); }
void TDataSet::DoBeforeCancel() { FireEvent(FBeforeCancel); }
void TDataSet::DoAfterCancel() { FireEvent(FAfterCancel); }
void TDataSet::DoBeforeDelete() { FireEvent(FBeforeDelete); }
void TDataSet::DoAfterDelete() { FireEvent(FAfterDelete); }
void TDataSet::DoBeforeScroll() { FireEvent(FBeforeScroll); }
void TDataSet::DoAfterScroll() { FireEvent(FAfterScroll); }
void TDataSet::DoOnNewRecord() { FireEvent(FOnNewRecord); }
void TDataSet::DoOnCalcFields() { FireEvent(FOnCalcFields); }

namespace {

// Published properties, for form files. `Active` is only recorded while the
// dataset is read and applied by `Loaded`; it is written last, because
// setters read after it (a query's text) close the dataset.
[[maybe_unused]] const bool DataSetPublished =
    TPublished<TDataSet>("TDataSet")
        .Prop("Active", &TDataSet::GetActive, &TDataSet::SetActive, false)
        .WrittenLast()
        .Prop("AutoCalcFields", &TDataSet::AutoCalcFields, &TDataSet::SetAutoCalcFields, true)
        .Done();

}  // namespace

}  // namespace zephrin
