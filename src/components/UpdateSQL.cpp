// The update SQL object: three statements run through private queries on
// the paired dataset's database.
#include "zephrin/components/UpdateSQL.h"

#include <cctype>
#include <string>

#include "zephrin/components/DataSet.h"
#include "zephrin/components/Param.h"
#include "zephrin/components/Query.h"
#include "zephrin/db/Field.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Published.h"

namespace zephrin {

namespace {

// Whether `Name` starts with "OLD_" in any case.
bool AsksForOldValue(const std::string& Name) {
  static constexpr char Prefix[] = "OLD_";
  // The length is tested first because the loop below reads four characters without looking at the
  // size again.
  if (Name.size() < 4) return false;
  for (std::size_t I = 0; I < 4; ++I)
    if (std::toupper(static_cast<unsigned char>(Name[I])) != Prefix[I]) return false;
  return true;
}

}  // namespace

TODBCUpdateSQL::TODBCUpdateSQL(TComponent* AOwner) : TODBCDataSetUpdateObject(AOwner) {
  // The kinds serve both as loop values and as array indexes, so they must stay consecutive from
  // `ukModify` to `ukDelete`. `K` is captured by value, so each list reports its own kind.
  for (int K = ukModify; K <= ukDelete; ++K)
    FSQLText[static_cast<std::size_t>(K)].SetOnChange(
        [this, K](TObject* /*Sender*/) { SQLChanged(static_cast<TUpdateKind>(K)); });
}

TODBCUpdateSQL::~TODBCUpdateSQL() {
  // The dataset is unlinked only while it still names this object; one that has since been given
  // another update object keeps it.
  if (FDataSet != nullptr && FDataSet->UpdateObject() == this) FDataSet->SetUpdateObject(nullptr);
  // The handlers capture `this`, so they are taken off before the lists and queries go away.
  for (TStringList& Text : FSQLText) Text.SetOnChange(nullptr);
}

void TODBCUpdateSQL::SetSQL(TUpdateKind UpdateKind, const TStrings& Value) {
  FSQLText[UpdateKind].Assign(const_cast<TStrings*>(&Value));
}

// A changed statement reaches its query at once, which reads its
// parameters anew: no value survives the change.
void TODBCUpdateSQL::SQLChanged(TUpdateKind UpdateKind) {
  TODBCQuery* Query = FQueries[UpdateKind];
  // Without a query there is nothing to refresh: `GetQuery` copies the current text when it
  // creates one.
  if (Query == nullptr) return;
  Query->Params().Clear();
  Query->SQL().Assign(&FSQLText[UpdateKind]);
}

TODBCQuery* TODBCUpdateSQL::GetQuery(TUpdateKind UpdateKind) {
  // A reference into the array, so the assignment below also stores the new query for later calls.
  // The query is created on first use and owned by this component.
  TODBCQuery*& Query = FQueries[UpdateKind];
  if (Query != nullptr) return Query;
  if (FDataSet == nullptr) DatabaseError("The update object '" + Name() + "' is not the update object of a dataset");
  Query = new TODBCQuery(this);
  Query->SQL().Assign(&FSQLText[UpdateKind]);
  Query->SetDataBase(FDataSet->GetDataBase());
  return Query;
}

// Fills the parameters by field name. `OLD_ID` takes the old value of field `ID`, while `ID` takes
// its new value.
void TODBCUpdateSQL::SetParams(TUpdateKind UpdateKind) {
  if (FDataSet == nullptr) return;
  TODBCQuery* Query = GetQuery(UpdateKind);
  TODBCParams& Params = Query->Params();
  for (int I = 0; I < Params.Count(); ++I) {
    TODBCParam* Param = Params.GetParam(static_cast<std::uint16_t>(I));
    std::string Name = Param->Name();
    const bool Old = AsksForOldValue(Name);
    if (Old) Name.erase(0, 4);
    TField* Field = FDataSet->FindField(Name);
    // A parameter that matches no field is left as it is, so a value set on it by other code is
    // still there at execution.
    if (Field == nullptr) continue;
    Variant Value = Old ? Field->OldValue() : Field->NewValue();
    // A field that was given no new value sends its old one, so an untouched column is written
    // back unchanged.
    if (!Old && Value.IsEmpty()) Value = Field->OldValue();
    Param->AssignFieldValue(Field, Value);
  }
}

void TODBCUpdateSQL::ExecSQL(TUpdateKind UpdateKind) {
  TODBCQuery* Query = GetQuery(UpdateKind);
  Query->Prepare();
  Query->ExecSQL();
  // One record must change exactly one row. A count of 0, when the WHERE clause finds nothing,
  // raises the error, and so does a count of 2.
  if (Query->RowsAffected() != 1) DatabaseError(SUpdateFailed);
}

void TODBCUpdateSQL::Apply(TUpdateKind UpdateKind) {
  SetParams(UpdateKind);
  ExecSQL(UpdateKind);
}

namespace {

// Published properties, for form files. The dataset is not stored: the
// dataset's `UpdateObject` makes the link.
[[maybe_unused]] const bool UpdateSQLPublished =
    TPublished<TODBCUpdateSQL>("TODBCUpdateSQL")
        .Prop("ModifySQL", &TODBCUpdateSQL::ModifySQL,
              [](TODBCUpdateSQL& U, const TStrings& V) { U.SetSQL(ukModify, V); })
        .Prop("InsertSQL", &TODBCUpdateSQL::InsertSQL,
              [](TODBCUpdateSQL& U, const TStrings& V) { U.SetSQL(ukInsert, V); })
        .Prop("DeleteSQL", &TODBCUpdateSQL::DeleteSQL,
              [](TODBCUpdateSQL& U, const TStrings& V) { U.SetSQL(ukDelete, V); })
        .Enum("About", &TODBCUpdateSQL::About, &TODBCUpdateSQL::SetAbout, {"ZephrinInfo"}, ZephrinInfo)
        .Done();

}  // namespace

}  // namespace zephrin
