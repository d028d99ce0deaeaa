// The load of bench/load_browse in a short form: threads browse a table, each
// with a session, a database and a table of its own, while others connect
// and disconnect databases, on every engine. CI runs it under
// ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>

#include "support/BrowseLoad.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Session.h"

namespace zephrin {
namespace {

struct LoadEngine {
  const char* Name;
  test::DataSource (*Source)();
};
void PrintTo(const LoadEngine& E, std::ostream* Os) { *Os << E.Name; }

class ThreadLoad : public ::testing::TestWithParam<LoadEngine> {};

TEST_P(ThreadLoad, SessionsBrowseWhileOthersConnect) {
  const test::DataSource Ds = GetParam().Source();
  if (Ds.kind != "sqlite") ZEPHRIN_REQUIRE_SERVER(Ds);
  test::LoadSettings Settings;
  Settings.Browsers = 4;
  Settings.Connectors = 2;
  Settings.Duration = std::chrono::milliseconds(1500);
  Settings.Rows = 2000;
  test::MakeLoadTable(Ds, "thread_load", Settings.Rows);

  const test::LoadFigures F = test::BrowseLoad(Ds, "thread_load", Settings).Run();

  EXPECT_EQ(F.Failures, 0);
  for (const std::string& M : F.Messages) ADD_FAILURE() << M;
  // Every thread did at least one round.
  EXPECT_GE(F.Browses, Settings.Browsers);
  EXPECT_GE(F.Connects, Settings.Connectors);
  // The threads' sessions are gone again, and so are the databases that
  // joined the default session.
  EXPECT_EQ(Sessions->GetCount(), 1);
  for (int I = 0; I < Session->GetDatabaseCount(); ++I) EXPECT_NE(Session->GetDatabase(I)->DataSourceName(), Ds.dsn);
}

INSTANTIATE_TEST_SUITE_P(Engines, ThreadLoad,
                         ::testing::Values(LoadEngine{"SQLite", [] { return test::FreshSqlite(); }},
                                           LoadEngine{"PostgreSQL", [] { return test::Postgres(true); }},
                                           LoadEngine{"PostgreSQLReadOnlyCursors",
                                                      [] { return test::Postgres(false); }},
                                           LoadEngine{"MariaDB", [] { return test::MariaDB(); }}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace zephrin
