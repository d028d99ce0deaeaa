// TDataLink: what a control or a detail dataset uses to follow a data source.
#pragma once

#include "zephrin/db/DataSetTypes.h"
#include "zephrin/rtl/Object.h"

namespace zephrin {

class TDataSet;
class TDataSource;
class TField;

/// A data link. Override the notification operations to react; the base
/// versions chain as the framework does (`LayoutChanged` and
/// `DataSetScrolled` call `DataSetChanged`, which calls
/// `RecordChanged(nullptr)`).
///
/// A link sees a window of `BufferCount` records of the dataset's buffer
/// ring; `ActiveRecord` is the dataset's active record within that window.
class TDataLink : public TPersistent {
 public:
  TDataLink() = default;
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;
  ~TDataLink() override;

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  /// The data source's dataset, or null.
  TDataSet* DataSet() const;
  /// True while the data source is enabled and its dataset active.
  bool Active() const { return FActive; }
  /// True while the dataset is in an edit state and the link is not read-only.
  bool Editing() const { return FEditing; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

  /// Records the link wants to see at once; the dataset's ring grows to the
  /// largest count its links ask for.
  int BufferCount() const { return FBufferCount; }
  void SetBufferCount(int Value);
  /// Index of the dataset's active record in the link's window.
  int ActiveRecord() const;
  /// Makes the record at `Value` in the window the dataset's active record.
  void SetActiveRecord(int Value);
  /// Records of the window that hold data.
  int RecordCount() const;
  /// Puts the dataset into edit state (through the data source); returns
  /// `Editing`.
  bool Edit();
  /// Asks the link to write its pending value (`UpdateData`).
  void UpdateRecord();

 protected:
  /// The link became active or inactive.
  virtual void ActiveChanged() {}
  /// The dataset's fields changed.
  virtual void LayoutChanged() { DataSetChanged(); }
  /// The current record changed; `Field` is the field that changed, or null
  /// for the whole record.
  virtual void RecordChanged(TField* /*Field*/) {}
  /// The dataset is about to leave the current record.
  virtual void CheckBrowseMode() {}
  virtual void EditingChanged() {}
  /// The whole dataset view changed (open, first, last, refresh, post).
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  /// The dataset scrolled; `Distance` is how far the window moved.
  virtual void DataSetScrolled(int /*Distance*/) { DataSetChanged(); }
  /// Write the control's value into the field.
  virtual void UpdateData() {}
  virtual void FocusControl(TField* /*Field*/) {}

 private:
  friend class TDataSource;

  void DataEvent(TDataEvent Event, TDataEventInfo Info);
  void UpdateState();
  void SetActive(bool Value);
  void SetEditing(bool Value);
  /// Keeps the window around the active record; returns how far it moved.
  int UpdateRange(TDataEventInfo Shift);

  TDataSource* FDataSource = nullptr;
  int FFirstRecord = 0;
  int FBufferCount = 1;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
};

}  // namespace zephrin
