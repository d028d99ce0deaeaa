// TFields: the ordered field list of a dataset.
#include "zephrin/db/Fields.h"

#include <algorithm>

#include "zephrin/db/DataSet.h"
#include "zephrin/db/DbMessages.h"
#include "zephrin/db/Field.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/StrUtils.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {

using namespace DbMessages;

// Holds a dataset's fields in order as plain pointers and finds them by position, name or number.
// Add guards the list against null, repeated fields and clashing names, while Remove takes an
// entry out without deleting the field. Searches are linear and return the first match. Fields and
// FieldByName raise a database error on a miss, whereas FindField and FieldByNumber answer null.
TField* TFields::Fields(int Index) const {
  if (Index < 0 || Index >= Count()) DatabaseError(SFieldIndexError, FDataSet);
  return FList[static_cast<std::size_t>(Index)];
}

void TFields::Add(TField* Field) {
  // Adding a field that is already listed does nothing, so it keeps its position.
  if (Field == nullptr || IndexOf(Field) >= 0) return;
  // Unnamed fields skip the check, so several can be listed at once. Names that differ only in
  // case, such as "Id" and "ID", clash.
  if (!Field->FieldName().empty() && FindField(Field->FieldName()) != nullptr)
    DatabaseErrorFmt(SDuplicateFieldName, {Field->FieldName()}, FDataSet);
  FList.push_back(Field);
}

void TFields::Remove(TField* Field) {
  // A field that is not listed is ignored. The order of the others is kept, but those behind it
  // move down by one index.
  auto It = std::find(FList.begin(), FList.end(), Field);
  if (It != FList.end()) FList.erase(It);
}

int TFields::IndexOf(const TField* Field) const {
  auto It = std::find(FList.begin(), FList.end(), Field);
  return It == FList.end() ? -1 : static_cast<int>(It - FList.begin());
}

TField* TFields::FindField(const std::string& FieldName) const {
  for (TField* Field : FList)
    if (SameText(Field->FieldName(), FieldName)) return Field;
  return nullptr;
}

TField* TFields::FieldByName(const std::string& FieldName) const {
  TField* Field = FindField(FieldName);
  if (Field == nullptr) DatabaseErrorFmt(SFieldNotFound, {FieldName}, FDataSet);
  return Field;
}

TField* TFields::FieldByNumber(int FieldNo) const {
  for (TField* Field : FList)
    if (Field->FieldNo() == FieldNo) return Field;
  return nullptr;
}

void TFields::GetFieldNames(TStrings& List) const {
  // Clearing and refilling happen inside one update of the list, which End closes.
  TStringsUpdate Update(List);
  List.Clear();
  for (TField* Field : FList) List.Add(Field->FieldName());
  Update.End();
}

}  // namespace zephrin
