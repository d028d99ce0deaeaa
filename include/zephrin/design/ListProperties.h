// Property editors with a drop-down list of names the data source knows:
// the data sources of the driver manager, the tables and views of a
// connection, its stored procedures.
#pragma once

#include <string>

#include "zephrin/design/PropertyEditor.h"

namespace zephrin {

/// `TODBCDatabase.DataSourceName`: a value list of the data sources the
/// driver manager knows. The text typed or chosen is stored as it stands.
class TDSNProperty : public TEnumProperty {
 public:
  using TEnumProperty::TEnumProperty;
  std::string GetValue() override;
  /// Starts the database's effective session and hands on the name of every
  /// data source, each whole, in the driver manager's order. Never raises
  /// for ODBC results; a component other than a `TODBCDatabase` raises
  /// `EInvalidCast`.
  void GetValues(const TGetStrProc& Proc) override;
  void SetValue(const std::string& Value) override;
};

/// `TODBCTable.TableName`: a value list of the tables and views of the
/// table's database, "schema.table" where the catalog gives a schema.
class TTblListProperty : public TEnumProperty {
 public:
  using TEnumProperty::TEnumProperty;
  std::string GetValue() override;
  /// Opens the table's database (it may ask for a login) and hands on the
  /// tables and views of its current catalog. A table without database
  /// gives no names and connects nothing. Connection and catalog failures
  /// raise `EODBCError`; a component other than a `TODBCTable` raises
  /// `EInvalidCast`.
  void GetValues(const TGetStrProc& Proc) override;
  void SetValue(const std::string& Value) override;
};

/// `TODBCStoredProc.StoredProcName`: a value list of the stored procedures
/// and functions of the procedure's database ("schema.name" where the
/// catalog gives a schema; the data source's own system functions left
/// out).
class TProcListProperty : public TEnumProperty {
 public:
  using TEnumProperty::TEnumProperty;
  std::string GetValue() override;
  /// As `TTblListProperty::GetValues`, for a `TODBCStoredProc`.
  void GetValues(const TGetStrProc& Proc) override;
  void SetValue(const std::string& Value) override;
};

}  // namespace zephrin
