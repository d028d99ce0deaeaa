// Tests that only need their server; test_infra runs them with the server's
// port pointing nowhere.
#include <gtest/gtest.h>

#include <iostream>

#include "support/TestSupport.h"

namespace zephrin::test {
namespace {

TEST(Probe, NeedsPostgres) {
  ZEPHRIN_REQUIRE_SERVER(Postgres());
  SUCCEED();
}

TEST(Probe, NeedsMariaDB) {
  ZEPHRIN_REQUIRE_SERVER(MariaDB());
  SUCCEED();
}

}  // namespace
}  // namespace zephrin::test

namespace zephrin::test {
namespace {

// Creates a table of a fixed name on each server and prints the databases it
// worked in, for test_infra to look for after this process has ended.
TEST(Probe, WorksInItsOwnDatabases) {
  for (const DataSource& ds : {Postgres(), MariaDB()}) {
    ZEPHRIN_REQUIRE_SERVER(ds);
    ExecSql(ds, {"CREATE TABLE infra_probe_table (id INTEGER)"});
    std::cout << ds.kind << "-database: " << DatabaseName(ds) << "\n";
  }
}

}  // namespace
}  // namespace zephrin::test
