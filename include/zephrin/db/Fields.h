// TFields: the ordered list of a dataset's field objects.
#pragma once

#include <string>
#include <vector>

#include "zephrin/rtl/Object.h"

namespace zephrin {

class TDataSet;
class TField;
class TStrings;

/// The fields of a dataset in order. The list does not own its fields (they
/// are components, owned by their owner); it keeps itself in step with them.
/// Names are matched ignoring case.
class TFields : public TObject {
 public:
  explicit TFields(TDataSet* ADataSet) : FDataSet(ADataSet) {}
  TFields(const TFields&) = delete;
  TFields& operator=(const TFields&) = delete;

  TDataSet* DataSet() const { return FDataSet; }
  int Count() const { return static_cast<int>(FList.size()); }
  /// The field at `Index`; out of range raises the field-index error.
  TField* Fields(int Index) const;
  TField* operator[](int Index) const { return Fields(Index); }

  /// Appends `Field`; a name already in the list raises the duplicate-name
  /// error, naming the dataset.
  void Add(TField* Field);
  void Remove(TField* Field);
  /// Empties the list (the fields are not destroyed).
  void Clear() { FList.clear(); }
  int IndexOf(const TField* Field) const;

  /// The field named `FieldName`, or null.
  TField* FindField(const std::string& FieldName) const;
  /// The field named `FieldName`; raises "Field '<name>' not found" with the
  /// dataset's name when there is none.
  TField* FieldByName(const std::string& FieldName) const;
  /// The field whose `FieldNo` is `FieldNo`, or null.
  TField* FieldByNumber(int FieldNo) const;
  /// Fills `List` with the field names, in order.
  void GetFieldNames(TStrings& List) const;

  auto begin() const { return FList.begin(); }
  auto end() const { return FList.end(); }

 private:
  TDataSet* FDataSet;
  std::vector<TField*> FList;
};

}  // namespace zephrin
