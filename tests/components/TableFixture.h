// A database and a table or a query on it owned by a test, and the data
// sources that table and query tests run on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Query.h"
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

// Runs `Check` on every data source of `AllSources`, naming it in failures.
template <class F>
void ForEachSource(F&& Check) {
  for (const DataSource& Ds : AllSources()) {
    SCOPED_TRACE(Ds.kind);
    Check(Ds);
  }
}

// A database on `Ds` and a query on it named "Query1"; the query goes first.
struct QueryFixture {
  std::unique_ptr<TODBCDatabase> Db;
  std::unique_ptr<TODBCQuery> Query;
  explicit QueryFixture(const DataSource& Ds) {
    Db = std::make_unique<TODBCDatabase>(nullptr);
    UseDataSource(*Db, Ds);
    Query = std::make_unique<TODBCQuery>(nullptr);
    Query->SetName("Query1");
    Query->SetDataBase(Db.get());
  }
  ~QueryFixture() {
    Query.reset();
    Db.reset();
  }
  QueryFixture(const QueryFixture&) = delete;
  QueryFixture& operator=(const QueryFixture&) = delete;
  void Sql(const std::string& Text) { Query->SQL().SetText(Text); }
};

}  // namespace zephrin::test
