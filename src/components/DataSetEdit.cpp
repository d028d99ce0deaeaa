// The dataset's edit cycle: every posted or deleted record is written to the
// data source at once through the engine cursor; old values, the cached
// updates setting and the pairing with an update object.
#include <cstring>

#include "zephrin/components/DataSet.h"
#include "zephrin/components/UpdateObject.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

// --- Whether changes are allowed ------------------------------------------------

// A read-only dataset with an update object is changed by the object's
// statements.
bool TODBCDataSet::GetCanModify() {
  return FUpdatable && (FUpdateObject != nullptr || !FReadOnly) && FCursor && FCursor->CanModify();
}

void TODBCDataSet::SetCachedUpdates(bool Value) {
  if (State() == dsInactive && FReadOnly) {
    FCachedUpdates = Value;
    return;
  }
  if (!FReadOnly) DatabaseError(SDataSetMustReadOnly);
  DatabaseError(SDataSetOpen);
}

// --- The edit cycle ----------------------------------------------------------------

void TODBCDataSet::InternalEdit() {
  TRecordBuffer Buffer = ActiveBuffer();
  FCursor->GetCurrentRow(reinterpret_cast<unsigned char*>(Buffer));
  ClearBlobCache(Buffer);
  KeepOldRecord();
}

// With an update object the object's statement writes the record, and the
// cursor shows it as written; without one the cursor writes it.
void TODBCDataSet::InternalPost() {
  auto* Record = reinterpret_cast<unsigned char*>(ActiveBuffer());
  const bool Editing = State() == dsEdit;
  if (FUpdateObject != nullptr) {
    FUpdateObject->Apply(Editing ? ukModify : ukInsert);
    if (Editing)
      FCursor->ShowUpdatedRow(Record);
    else
      FCursor->ShowInsertedRow(Record);
  } else if (Editing) {
    FCursor->UpdateRow(Record);
  } else {
    FCursor->InsertRow(Record);
  }
}

void TODBCDataSet::InternalAddRecord(TRecordBuffer Buffer, bool /*Append*/) {
  if (FUpdateObject != nullptr) {
    FUpdateObject->Apply(ukInsert);
    FCursor->ShowInsertedRow(reinterpret_cast<unsigned char*>(Buffer));
    return;
  }
  FCursor->InsertRow(reinterpret_cast<unsigned char*>(Buffer));
}

void TODBCDataSet::InternalDelete() {
  if (FUpdateObject != nullptr) {
    FUpdateObject->Apply(ukDelete);
    FCursor->ShowDeletedRow();
    return;
  }
  FCursor->DeleteRow(UniDirectional());
}

void TODBCDataSet::InternalCancel() {
  if (FCursor) FCursor->ClearPendingBlobs();
}

void TODBCDataSet::InternalRefresh() {
  Close();
  Open();
}

// --- Old values -------------------------------------------------------------------------

// A copy of the active record without its blob cache (whose slots own their
// strings): the row image with the calculated fields, the record
// information and the bookmark.
void TODBCDataSet::KeepOldRecord() {
  if (FOldRecord == nullptr) FOldRecord = AllocRecordBuffer();
  const TRecordBuffer Active = ActiveBuffer();
  std::memcpy(FOldRecord, Active, static_cast<std::size_t>(FBlobCacheOffset));
  std::memcpy(FOldRecord + FRecordInfoOffset, Active + FRecordInfoOffset,
              static_cast<std::size_t>(FRecordBufferSize - FRecordInfoOffset));
}

void TODBCDataSet::FreeOldRecord() {
  if (FOldRecord != nullptr) FreeRecordBuffer(FOldRecord);
}

TRecordBuffer TODBCDataSet::GetOldRecord() {
  const TDataSetState Current = State() == dsOldValue ? FStateUnderOldValue : State();
  switch (Current) {
    case dsEdit: return FOldRecord != nullptr ? FOldRecord : ActiveBuffer();
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    default: return nullptr;
  }
}

Variant TODBCDataSet::GetStateFieldValue(TDataSetState Wanted, TField* Field) {
  if (Wanted != dsOldValue) return TDataSet::GetStateFieldValue(Wanted, Field);
  const TDataSetState Saved = FStateUnderOldValue;
  FStateUnderOldValue = State();
  try {
    Variant Value = TDataSet::GetStateFieldValue(Wanted, Field);
    FStateUnderOldValue = Saved;
    return Value;
  } catch (...) {
    FStateUnderOldValue = Saved;
    throw;
  }
}

// --- Update objects -----------------------------------------------------------------------

void TODBCDataSet::SetUpdateObject(TODBCDataSetUpdateObject* Value) {
  if (Value == FUpdateObject) return;
  if (FUpdateObject != nullptr) {
    FUpdateObject->RemoveFreeNotification(this);
    if (FUpdateObject->GetDataSet() == this) FUpdateObject->SetDataSet(nullptr);
  }
  FUpdateObject = Value;
  if (Value == nullptr) return;
  Value->FreeNotification(this);
  TODBCDataSet* Other = Value->GetDataSet();
  if (Other != nullptr && Other != this) Other->SetUpdateObject(nullptr);
  Value->SetDataSet(this);
}

void TODBCDataSet::ApplyUpdates() {
  if (FUpdateObject == nullptr) DatabaseError(SNoUpdateObject);
}

}  // namespace zephrin
