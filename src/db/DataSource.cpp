// TDataSource: passes a dataset's data events to its data links.
#include "zephrin/db/DataSource.h"

#include <algorithm>

#include "zephrin/db/DataLink.h"
#include "zephrin/db/DataSet.h"
#include "zephrin/db/DbMessages.h"
#include "zephrin/db/Field.h"
#include "zephrin/rtl/Published.h"

namespace zephrin {

using namespace DbMessages;

// Relays events between one dataset and the data links attached to it, keeping in FState the
// dataset's state, or dsInactive when disabled or without a dataset. Changes of dataset, of the
// enabled flag or of the dataset's own state lead to UpdateState, which tells the links only when
// the result differs from FState. Other events are dropped while FState is dsInactive; otherwise
// they reach the links first and then the handlers.
TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  BeginDestroy();
  if (FDataSet != nullptr) {
    FDataSet->RemoveDataSource(this);
    FDataSet = nullptr;
  }
  // FDataSet is null by now, so the state works out as dsInactive and the links hear of it while
  // still attached. Their back pointers are cleared only afterwards, so that none points at a
  // destroyed source.
  UpdateState();
  for (TDataLink* Link : FDataLinks) Link->FDataSource = nullptr;
  FDataLinks.clear();
}

void TDataSource::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  // Tested before the old dataset is released, so a raise leaves the present connection as it was.
  if (Value != nullptr && IsLinkedTo(Value)) DatabaseError(SCircularDataLink, this);
  if (FDataSet != nullptr) {
    FDataSet->RemoveDataSource(this);
    RemoveFreeNotification(FDataSet);
  }
  FDataSet = Value;
  if (Value != nullptr) {
    Value->AddDataSource(this);
    FreeNotification(Value);
  }
  UpdateState();
}

bool TDataSource::IsLinkedTo(TDataSet* ADataSet) const {
  // Follow the masters of ADataSet; a long chain is taken as circular.
  TDataSet* DataSet = ADataSet;
  for (int Steps = 0; DataSet != nullptr && Steps < 1000; ++Steps) {
    TDataSource* Source = DataSet->GetDataSource();
    if (Source == this) return true;
    DataSet = Source != nullptr ? Source->DataSet() : nullptr;
  }
  // Null means the chain ended without meeting this source. A dataset left over means 1000 steps
  // ran out, as in a loop that bypasses this source.
  return DataSet != nullptr;
}

void TDataSource::SetEnabled(bool Value) {
  FEnabled = Value;
  UpdateState();
}

void TDataSource::Edit() {
  // Tests FState and not the dataset's state, so a disabled source never starts an edit.
  if (FAutoEdit && FState == dsBrowse && FDataSet != nullptr) FDataSet->Edit();
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent != nullptr && AComponent == static_cast<TComponent*>(FDataSet)) {
    // The dataset is going away; it takes itself out of our way.
    FDataSet = nullptr;
    UpdateState();
  }
}

void TDataSource::AddDataLink(TDataLink* Link) {
  FDataLinks.push_back(Link);
  if (FDataSet != nullptr && FDataSet->GetActive()) FDataSet->UpdateBufferCount();
  // UpdateState of the source broadcasts changes only, so a link that joins later must be brought
  // up to date here.
  Link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* Link) {
  auto It = std::find(FDataLinks.begin(), FDataLinks.end(), Link);
  if (It == FDataLinks.end()) return;
  FDataLinks.erase(It);
  if (FDataSet != nullptr && FDataSet->GetActive()) FDataSet->UpdateBufferCount();
}

// Starts at 1, the result without links; links asking for 5 and 12 give 12.
int TDataSource::MaxBufferCount() const {
  int Count = 1;
  for (TDataLink* Link : FDataLinks) Count = std::max(Count, Link->BufferCount());
  return Count;
}

void TDataSource::UpdateState() {
  TDataSetState State = (FEnabled && FDataSet != nullptr) ? FDataSet->State() : dsInactive;
  if (State == FState) return;
  // Stored before the links are told, so a nested UpdateState finds nothing new and returns.
  FState = State;
  NotifyDataLinks(deUpdateState, 0);
  if (FOnStateChange && !ComponentState().Contains(csDestroying)) FOnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent Event, TDataEventInfo Info) {
  // Must come before the dsInactive test, or an inactive source could not learn that its dataset
  // has opened.
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (FState == dsInactive) return;
  NotifyDataLinks(Event, Info);
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      if (FOnDataChange) FOnDataChange(this, InfoField(Info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      // The null field says that the change is not tied to a single field.
      if (FOnDataChange) FOnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (FOnUpdateData) FOnUpdateData(this);
      break;
    default: break;
  }
}

void TDataSource::NotifyDataLinks(TDataEvent Event, TDataEventInfo Info) {
  // By index: a link may leave while the event goes round.
  for (std::size_t I = 0; I < FDataLinks.size(); ++I) FDataLinks[I]->DataEvent(Event, Info);
}

namespace {

// Published properties, for form files.
[[maybe_unused]] const bool DataSourcePublished =
    TPublished<TDataSource>("TDataSource")
        .Prop("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet)
        .Prop("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled, true)
        .Prop("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit, true)
        .Done();

}  // namespace

}  // namespace zephrin
