// TDataLink: a follower of a data source.
#include "zephrin/db/DataLink.h"

#include <algorithm>

#include "zephrin/db/DataSet.h"
#include "zephrin/db/DataSource.h"
#include "zephrin/db/Field.h"

namespace zephrin {

namespace {

// Keeps a follower in step with a data source and gives it a window of records over the dataset's
// buffer ring. The window starts at FFirstRecord and spans FBufferCount records. State events go
// to UpdateState, which derives the active and editing flags; other events reach an active link
// through DataEvent, which fits the window before it calls the notification methods.
bool IsEditingState(TDataSetState State) { return State == dsEdit || State == dsInsert || State == dsSetKey; }

// Clears a flag when the scope ends, also on an exception.
class TFlagScope {
 public:
  // The scope's end sets the flag to false and not to its earlier value, so scopes on one flag
  // must not be nested.
  explicit TFlagScope(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
};

}  // namespace

TDataLink::~TDataLink() {
  if (FDataSource != nullptr) FDataSource->RemoveDataLink(this);
  FDataSource = nullptr;
}

void TDataLink::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  if (FDataSource != nullptr) FDataSource->RemoveDataLink(this);
  // The source is stored before AddDataLink, because the update that call brings reads it.
  FDataSource = Value;
  if (Value != nullptr)
    Value->AddDataLink(this);  // brings the link's state up to date
  else
    UpdateState();
}

TDataSet* TDataLink::DataSet() const { return FDataSource != nullptr ? FDataSource->DataSet() : nullptr; }

void TDataLink::SetReadOnly(bool Value) {
  FReadOnly = Value;
  UpdateState();
}

void TDataLink::SetBufferCount(int Value) {
  Value = std::max(Value, 1);
  if (Value == FBufferCount) return;
  FBufferCount = Value;
  if (FActive) {
    // Resizing the ring can move the active record, so the window is fitted afterwards.
    DataSet()->UpdateBufferCount();
    UpdateRange(0);
  }
}

int TDataLink::ActiveRecord() const {
  if (!FActive || FDataSource->State() == dsSetKey) return 0;
  return DataSet()->FActiveRecord - FFirstRecord;
}

void TDataLink::SetActiveRecord(int Value) {
  if (!FActive) return;
  TDataSet* Set = DataSet();
  // With an empty ring the index becomes 0. No event is sent and no record is fetched.
  int Index = std::clamp(Value + FFirstRecord, 0, std::max(Set->FRecordCount - 1, 0));
  Set->FActiveRecord = Index;
}

int TDataLink::RecordCount() const {
  if (!FActive) return 0;
  // With 10 records in the ring, a window starting at 8 and room for 5, the link sees 2.
  return std::clamp(DataSet()->FRecordCount - FFirstRecord, 0, FBufferCount);
}

bool TDataLink::Edit() {
  if (!FReadOnly && FDataSource != nullptr) FDataSource->Edit();
  // The source's state event has updated the flag by now, so a refused edit returns false.
  return FEditing;
}

void TDataLink::UpdateRecord() {
  // Field changes caused by UpdateData come back through DataEvent, which ignores them while the
  // flag is set.
  TFlagScope Scope(FUpdating);
  UpdateData();
}

void TDataLink::UpdateState() {
  bool Active = FDataSource != nullptr && FDataSource->State() != dsInactive;
  SetActive(Active);
  SetEditing(Active && IsEditingState(FDataSource->State()) && !FReadOnly);
}

void TDataLink::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  if (Value)
    UpdateRange(0);
  else
    FFirstRecord = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool Value) {
  if (Value == FEditing) return;
  FEditing = Value;
  EditingChanged();
}

// `Shift` is how far the records moved within the dataset's ring. The window
// follows its records, then moves as little as needed to hold the active
// record. Returns how many records the window moved over the data.
int TDataLink::UpdateRange(TDataEventInfo Shift) {
  TDataSet* Set = DataSet();
  // With 3 buffers, a first record of 4 and a shift of -1, the window follows to 3..5. An active
  // record at 6 then moves it to 4, and the result is 1.
  int Follow = FFirstRecord + static_cast<int>(Shift);
  int First = Follow;
  int Active = Set->FActiveRecord;
  int Last = First + FBufferCount - 1;
  if (Active > Last)
    First += Active - Last;
  else if (Active < First)
    First = Active;
  First = std::max(First, 0);
  FFirstRecord = First;
  return First - Follow;
}

void TDataLink::DataEvent(TDataEvent Event, TDataEventInfo Info) {
  // This comes before the activity test, since it is the event that makes an inactive link active.
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive) return;
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating) RecordChanged(InfoField(Info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      int Distance = 0;
      if (FDataSource->State() != dsSetKey) Distance = UpdateRange(Event == deDataSetScroll ? Info : 0);
      if (Event == deDataSetChange)
        DataSetChanged();
      else if (Event == deDataSetScroll)
        DataSetScrolled(Distance);
      else
        LayoutChanged();
      break;
    }
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: FocusControl(InfoField(Info)); break;
    default: break;
  }
}

}  // namespace zephrin
