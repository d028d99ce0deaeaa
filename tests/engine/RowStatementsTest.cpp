// The texts of the engine's own INSERT, UPDATE and DELETE statements, piece
// by piece as the engine builds them, and the positioned clause the engine
// replaces by its condition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/RowStatements.h"

namespace zephrin {
namespace {

using namespace row_statements;

struct TTextCase {
  const char* Why;
  std::vector<std::string> Names;
  const char* Insert;
  const char* Update;
};

TEST(RowStatementsTest, TextsJoinTheWrittenColumnsOnly) {
  const TTextCase Cases[] = {
      // T (A read-only, B, D): A is left out.
      {"read-only first column",
       {"B", "D"},
       "INSERT INTO T (B, D)  VALUES  (?, ?) ",
       "UPDATE T SET B = ?, D = ? WHERE CURRENT OF S42"},
      // T (A, B, D read-only): no separator after B.
      {"read-only last column",
       {"A", "B"},
       "INSERT INTO T (A, B)  VALUES  (?, ?) ",
       "UPDATE T SET A = ?, B = ? WHERE CURRENT OF S42"},
      {"one column", {"A"}, "INSERT INTO T (A)  VALUES  (?) ", "UPDATE T SET A = ? WHERE CURRENT OF S42"},
  };
  for (const TTextCase& C : Cases) {
    SCOPED_TRACE(C.Why);
    EXPECT_EQ(InsertText("T", C.Names), C.Insert);
    EXPECT_EQ(UpdateText("T", C.Names, "S42"), C.Update);
  }
  EXPECT_EQ(DeleteText("T", "S42"), "DELETE FROM T WHERE CURRENT OF S42");
}

TEST(RowStatementsTest, PositionedClauseGivesWayToTheCondition) {
  EXPECT_EQ(WithCondition(UpdateText("T", {"B"}, "S7"), "S7", "ID = ?"), "UPDATE T SET B = ? WHERE ID = ?");
  EXPECT_EQ(WithCondition(DeleteText("T", "S7"), "S7", "ID = ? AND B IS NULL"),
            "DELETE FROM T WHERE ID = ? AND B IS NULL");
}

}  // namespace
}  // namespace zephrin
