// Tests that only need their server; test_infra runs them with the server's
// port pointing nowhere.
#include <gtest/gtest.h>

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
