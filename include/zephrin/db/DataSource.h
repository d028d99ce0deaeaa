// TDataSource: the connection between a dataset and the data links (controls,
// detail datasets) that show or follow it.
#pragma once

#include <functional>
#include <vector>

#include "zephrin/db/DataSetTypes.h"
#include "zephrin/rtl/Component.h"

namespace zephrin {

class TDataLink;
class TDataSet;
class TField;

/// Tells that the data changed: `Field` for a change of one field, null for
/// the whole record or dataset.
using TDataChangeEvent = std::function<void(TObject* Sender, TField* Field)>;

/// A data source. It passes the dataset's data events on to its data links
/// while it is `Enabled` and the dataset is active. The dataset reference is
/// dropped when the dataset is destroyed.
class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* AOwner);
  ~TDataSource() override;

  TDataSet* DataSet() const { return FDataSet; }
  /// Attaches to `Value` (null detaches); a dataset that follows this source
  /// itself (directly or through its masters) is refused as a circular link.
  void SetDataSet(TDataSet* Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  /// Whether `Edit` may put the dataset into edit state.
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool Value) { FAutoEdit = Value; }
  /// The dataset's state as the links see it (`dsInactive` while disabled).
  TDataSetState State() const { return FState; }
  /// Puts a browsing dataset into edit state when `AutoEdit` is set.
  void Edit();
  /// Whether `ADataSet` follows this source, directly or through the
  /// masters it follows.
  bool IsLinkedTo(TDataSet* ADataSet) const;

  int DataLinkCount() const { return static_cast<int>(FDataLinks.size()); }
  TDataLink* DataLinks(int Index) const { return FDataLinks.at(static_cast<std::size_t>(Index)); }

  const TNotifyEvent& OnStateChange() const { return FOnStateChange; }
  void SetOnStateChange(TNotifyEvent Value) { FOnStateChange = std::move(Value); }
  const TDataChangeEvent& OnDataChange() const { return FOnDataChange; }
  void SetOnDataChange(TDataChangeEvent Value) { FOnDataChange = std::move(Value); }
  const TNotifyEvent& OnUpdateData() const { return FOnUpdateData; }
  void SetOnUpdateData(TNotifyEvent Value) { FOnUpdateData = std::move(Value); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TDataSet;
  friend class TDataLink;

  void AddDataLink(TDataLink* Link);
  void RemoveDataLink(TDataLink* Link);
  /// The dataset's event, passed on to the links.
  void DataEvent(TDataEvent Event, TDataEventInfo Info);
  void NotifyDataLinks(TDataEvent Event, TDataEventInfo Info);
  void UpdateState();
  /// Buffers the links ask for (at least 1).
  int MaxBufferCount() const;

  TDataSet* FDataSet = nullptr;
  std::vector<TDataLink*> FDataLinks;
  TDataSetState FState = dsInactive;
  bool FEnabled = true;
  bool FAutoEdit = true;
  TNotifyEvent FOnStateChange;
  TDataChangeEvent FOnDataChange;
  TNotifyEvent FOnUpdateData;
};

}  // namespace zephrin
