// The master data link.
#include "zephrin/components/MasterDataLink.h"

#include <algorithm>

#include "zephrin/db/DataSet.h"
#include "zephrin/db/DataSource.h"

namespace zephrin {

// Keeps a detail dataset in step with its master's current record. Changes of field names, layout
// or active state all end in ActiveChanged, which resolves the names into FFields and fires the
// change or disable handler. RecordChanged then uses that list to pass on only changes that touch
// a linked field.
TODBCMasterDataLink::TODBCMasterDataLink(TDataSet* ADataSet) : FOwnerDataSet(ADataSet) {}

TODBCMasterDataLink::~TODBCMasterDataLink() = default;

void TODBCMasterDataLink::SetFieldNames(const std::string& Value) {
  if (Value == FFieldNames) return;
  FFieldNames = Value;
  ActiveChanged();
}

void TODBCMasterDataLink::ActiveChanged() {
  FFields.clear();
  if (Active()) {
    try {
      std::vector<TField*> Found;
      DataSet()->GetFieldList(Found, FFieldNames);
      FFields = std::move(Found);
    } catch (...) {
      FFields.clear();
      throw;
    }
  }
  // A closed owner has no detail rows to refresh, and one being destroyed must not be called back.
  if (FOwnerDataSet != nullptr && FOwnerDataSet->GetActive() &&
      !FOwnerDataSet->ComponentState().Contains(csDestroying)) {
    if (Active() && !FFields.empty()) {
      if (FOnMasterChange) FOnMasterChange(this);
    } else if (FOnMasterDisable) {
      FOnMasterDisable(this);
    }
  }
}

void TODBCMasterDataLink::CheckBrowseMode() {
  if (FOwnerDataSet != nullptr && FOwnerDataSet->GetActive()) FOwnerDataSet->CheckBrowseMode();
}

void TODBCMasterDataLink::LayoutChanged() { ActiveChanged(); }

void TODBCMasterDataLink::RecordChanged(TField* Field) {
  // In dsSetKey the master's edits fill a search key, not its current record.
  if (DataSource() == nullptr || DataSource()->State() == dsSetKey) return;
  if (FOwnerDataSet == nullptr || !FOwnerDataSet->GetActive() || FFields.empty()) return;
  // A null Field stands for the whole record and passes.
  if (Field != nullptr && std::find(FFields.begin(), FFields.end(), Field) == FFields.end()) return;
  if (FOnMasterChange) FOnMasterChange(this);
}

}  // namespace zephrin
