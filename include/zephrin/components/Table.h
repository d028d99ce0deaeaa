// TODBCTable: the dataset over one table of the data source.
#pragma once

#include <memory>
#include <string>

#include "zephrin/components/DataSet.h"
#include "zephrin/components/MasterDataLink.h"

namespace zephrin {

/// Browses one table: "SELECT * FROM " + `TableName`, with the condition of
/// `FilterParams` while `Filtered` and the ordering of `IndexParams` while
/// `Indexed`, prepared on a new statement of its database's connection.
/// The name is used as written; quoting a name that needs it is up to the
/// application. The name, the filter and the order must each stay a part of
/// that one statement: a `;` outside '...' and "...", a NUL character, or a
/// quote or comment left open is refused when the table opens (see
/// `CheckStatementPart`), naming the property.
class TODBCTable : public TODBCDataSet {
 public:
  explicit TODBCTable(TComponent* AOwner);
  ~TODBCTable() override;

  const std::string& TableName() const { return FTableName; }
  /// Raises "Cannot perform this operation on an open dataset" while open.
  void SetTableName(const std::string& Value);

  /// Builds the statement text, allocates a statement and prepares the text
  /// on it, and creates the engine cursor describing its result. The
  /// statement handed back is the caller's (the dataset takes it over); a
  /// failure releases it again and raises. A table name, filter or order
  /// that would not stay a part of the one statement raises `EODBCError`
  /// naming the property before a statement is allocated.
  SQLHSTMT GetHandle();

  /// Fills `FieldDefs`, from the open cursor or by opening and closing the
  /// table; raises "Missing TableName property" without a table name.
  void InitFieldDefs() override;

  /// The data source of the master link (none: nothing connects it).
  TDataSource* GetDataSource() override;
  void DataEvent(TDataEvent Event, TDataEventInfo Info) override;
  TODBCMasterDataLink& MasterLink() { return *FMasterLink; }

 protected:
  /// Read/write cursor and not `ReadOnly` (or an update object).
  bool GetCanModify() override;
  /// Raises "Missing TableName property" without a table name; else
  /// `GetHandle`.
  SQLHSTMT CreateHandle() override;
  void DestroyHandle() override;

 private:
  std::unique_ptr<TODBCMasterDataLink> FMasterLink;
  std::string FTableName;
};

}  // namespace zephrin
