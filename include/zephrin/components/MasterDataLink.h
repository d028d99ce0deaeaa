// TODBCMasterDataLink: the link through which a detail dataset follows the
// current record of a master dataset.
#pragma once

#include <string>
#include <vector>

#include "zephrin/db/DataLink.h"
#include "zephrin/rtl/Object.h"

namespace zephrin {

class TDataSet;
class TField;

/// Watches a master dataset (the dataset of the link's data source) for its
/// owner, the detail dataset. `Fields` holds the master's fields named in
/// `FieldNames`; `OnMasterChange` runs when the master's record or layout
/// changes in a way the owner cares about, `OnMasterDisable` when the link
/// becomes inactive or names no field. Both are called with the link as
/// sender and only while the owner is active.
///
/// A table creates one for itself but connects it to nothing, so there it
/// stays inactive.
class TODBCMasterDataLink : public TDataLink {
 public:
  /// A link for the detail dataset `ADataSet` (not owned).
  explicit TODBCMasterDataLink(TDataSet* ADataSet);
  ~TODBCMasterDataLink() override;

  /// The detail dataset that owns the link.
  TDataSet* OwnerDataSet() const { return FOwnerDataSet; }
  /// Master field names, separated by semicolons.
  const std::string& FieldNames() const { return FFieldNames; }
  /// Stores a different value and rebuilds `Fields` (`ActiveChanged`); a
  /// name the master does not have raises the field-not-found error and
  /// leaves `Fields` empty.
  void SetFieldNames(const std::string& Value);
  /// The master fields found for `FieldNames` (not owned).
  const std::vector<TField*>& Fields() const { return FFields; }

  const TNotifyEvent& OnMasterChange() const { return FOnMasterChange; }
  void SetOnMasterChange(TNotifyEvent Value) { FOnMasterChange = std::move(Value); }
  const TNotifyEvent& OnMasterDisable() const { return FOnMasterDisable; }
  void SetOnMasterDisable(TNotifyEvent Value) { FOnMasterDisable = std::move(Value); }

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;

 private:
  TDataSet* FOwnerDataSet;
  std::string FFieldNames;
  std::vector<TField*> FFields;
  TNotifyEvent FOnMasterChange;
  TNotifyEvent FOnMasterDisable;
};

}  // namespace zephrin
