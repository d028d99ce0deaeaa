// Shared pieces of the dataset framework tests: a people dataset and a data
// link that writes down what it is told.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MemoryDataSet.h"
#include "zephrin/db/DataLink.h"
#include "zephrin/db/DataSource.h"
#include "zephrin/db/Field.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin::test {

/// A dataset named People with columns ID (integer) and NAME (string of 10)
/// and `Count` rows: ID i, NAME "P<i>", for i = 1 ... Count.
inline std::unique_ptr<TMemoryDataSet> MakePeople(int Count) {
  auto DataSet = std::make_unique<TMemoryDataSet>();
  DataSet->SetName("People");
  DataSet->AddColumn("ID", ftInteger);
  DataSet->AddColumn("NAME", ftString, 10);
  for (int I = 1; I <= Count; ++I) DataSet->AddRow(I, ("P" + std::to_string(I)).c_str());
  return DataSet;
}

/// A data source and a data link that asks for `Count` buffers, so that
/// the dataset's buffer ring has that size.
struct TRing {
  TDataSource Source{nullptr};
  TDataLink Link;
  TRing(TDataSet& DataSet, int Count) {
    Source.SetDataSet(&DataSet);
    Link.SetBufferCount(Count);
    Link.SetDataSource(&Source);
  }
};

/// A data link that records its notifications as text.
class TRecordingLink : public TDataLink {
 public:
  std::vector<std::string> Events;
  std::function<void()> OnUpdateData;

  using TDataLink::UpdateRecord;

 protected:
  void ActiveChanged() override { Events.push_back(Active() ? "active" : "inactive"); }
  void LayoutChanged() override { Events.push_back("layout"); }
  void RecordChanged(TField* Field) override {
    Events.push_back(Field == nullptr ? "record" : "record:" + Field->FieldName());
  }
  void CheckBrowseMode() override { Events.push_back("checkbrowse"); }
  void EditingChanged() override { Events.push_back(Editing() ? "editing" : "not-editing"); }
  void DataSetChanged() override { Events.push_back("changed"); }
  void DataSetScrolled(int Distance) override { Events.push_back("scrolled:" + std::to_string(Distance)); }
  void FocusControl(TField* Field) override { Events.push_back("focus:" + Field->FieldName()); }
  void UpdateData() override {
    Events.push_back("updatedata");
    if (OnUpdateData) OnUpdateData();
  }
};

/// Runs `Action` and returns the message of the `EDatabaseError` it raises
/// (fails the test when it raises nothing).
inline std::string DatabaseErrorOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const EDatabaseError& E) {
    return E.Message();
  }
  ADD_FAILURE() << "no EDatabaseError raised";
  return {};
}

/// The IDs of all records, walking forward from the first.
inline std::vector<int> WalkForward(TDataSet& DataSet) {
  std::vector<int> Ids;
  DataSet.First();
  while (!DataSet.Eof()) {
    Ids.push_back(DataSet.FieldByName("ID")->AsInteger());
    DataSet.Next();
  }
  return Ids;
}

}  // namespace zephrin::test
