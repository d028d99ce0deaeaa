// A database and a table on it owned by a test, and the data sources that
// table tests run on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/Field.h"

namespace zephrin::test {

// A database connected to `Ds` and a table named "Table1" on `Name`
// (closed); the table goes before its database.
struct TableOn {
  std::unique_ptr<TODBCDatabase> Db;
  std::unique_ptr<TODBCTable> Table;
  TableOn(const DataSource& Ds, const std::string& Name) {
    Db = std::make_unique<TODBCDatabase>(nullptr);
    UseDataSource(*Db, Ds);
    Table = std::make_unique<TODBCTable>(nullptr);
    Table->SetName("Table1");
    Table->SetDataBase(Db.get());
    Table->SetTableName(Name);
  }
  ~TableOn() {
    Table.reset();
    Db.reset();
  }
  TableOn(const TableOn&) = delete;
  TableOn& operator=(const TableOn&) = delete;
  int Id() const { return Table->FieldByName("id")->AsInteger(); }
};

// SQLite, PostgreSQL in both cursor shapes, and MariaDB.
inline std::vector<DataSource> AllSources() { return {FreshSqlite(), Postgres(true), Postgres(false), MariaDB()}; }

}  // namespace zephrin::test
