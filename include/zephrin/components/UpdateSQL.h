// TODBCUpdateSQL: the statements that write one changed record of a dataset
// back to the data source.
#pragma once

#include <array>

#include "zephrin/components/Types.h"
#include "zephrin/components/UpdateObject.h"
#include "zephrin/db/DataSetTypes.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {

class TODBCQuery;

/// Holds an UPDATE (`ModifySQL`), an INSERT (`InsertSQL`) and a DELETE
/// (`DeleteSQL`) statement whose parameters are named after the dataset's
/// fields; a parameter named "OLD_" + field name (the prefix in any case)
/// takes the field's value from before the edit:
///
///     TODBCUpdateSQL U(nullptr);
///     U.ModifySQL().SetText("UPDATE CUSTOMER SET NAME = :NAME WHERE ID = :OLD_ID");
///     Query.SetUpdateObject(&U);    // a read-only query can now be edited
///     Query.Edit();
///     Query.FieldByName("NAME")->SetAsString("Zoe");
///     Query.Post();                 // runs ModifySQL
///
/// Paired with a dataset (its `UpdateObject`), the object writes the
/// dataset's posted, inserted and deleted records: `Post` in edit state runs
/// `ModifySQL`, in insert state `InsertSQL`, `Delete` runs `DeleteSQL`, each
/// on the dataset's database (inside its transaction), and the dataset
/// shows the record as written. `Apply` runs one of them for the current
/// record on demand. A statement that changes no row or more than one
/// raises "Update failed" (what it changed stays changed).
class TODBCUpdateSQL : public TODBCDataSetUpdateObject {
 public:
  explicit TODBCUpdateSQL(TComponent* AOwner);
  /// Leaves the paired dataset without update object.
  ~TODBCUpdateSQL() override;

  /// Design-time placeholder that opens the about box; stores nothing.
  TODBCInfo About() const { return ZephrinInfo; }
  void SetAbout(TODBCInfo) {}

  TStringList& ModifySQL() { return FSQLText[ukModify]; }
  TStringList& InsertSQL() { return FSQLText[ukInsert]; }
  TStringList& DeleteSQL() { return FSQLText[ukDelete]; }
  TStringList& GetSQL(TUpdateKind UpdateKind) { return FSQLText[UpdateKind]; }
  /// Assigns the statement of `UpdateKind`; its parameters are read anew
  /// and lose their values.
  void SetSQL(TUpdateKind UpdateKind, const TStrings& Value);

  TODBCDataSet* GetDataSet() override { return FDataSet; }
  /// Stores the paired dataset; the dataset calls it (`SetUpdateObject`).
  void SetDataSet(TODBCDataSet* Value) override { FDataSet = Value; }

  /// The private query running the statement of `UpdateKind`, made on the
  /// paired dataset's database at the first use. Without a paired dataset
  /// raises an error naming this object.
  TODBCQuery* GetQuery(TUpdateKind UpdateKind);
  /// Fills the parameters of `UpdateKind`'s statement from the dataset's
  /// fields: old values for "OLD_" parameters, else the new value (the old
  /// one where no new value was given). Parameters that name no field keep
  /// their values. Nothing happens without a paired dataset.
  void SetParams(TUpdateKind UpdateKind);
  /// Runs the statement of `UpdateKind`; raises "Update failed" unless it
  /// changed exactly one row.
  void ExecSQL(TUpdateKind UpdateKind);
  /// `SetParams`, then `ExecSQL`.
  void Apply(TUpdateKind UpdateKind) override;

 private:
  void SQLChanged(TUpdateKind UpdateKind);

  TODBCDataSet* FDataSet = nullptr;
  // One query per kind, made at the first use; owned as components of this
  // object.
  std::array<TODBCQuery*, 3> FQueries{};
  std::array<TStringList, 3> FSQLText;
};

}  // namespace zephrin
