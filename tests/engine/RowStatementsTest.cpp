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

// Column names go into the engine's statements as the data source reads
// them back: plain where an unquoted name means the same column, quoted
// otherwise.
TEST(RowStatementsTest, ColumnNamesAreQuotedWhereTheServerWouldMisreadThem) {
  TIdentifierRules Postgres{"\"", SQL_IC_LOWER, {"ORDER", "SELECT", "USER"}};
  TIdentifierRules Maria{"`", SQL_IC_MIXED, {"ORDER"}};
  TIdentifierRules Upper{"\"", SQL_IC_UPPER, {}};
  TIdentifierRules NoQuotes{"", SQL_IC_LOWER, {"ORDER"}};
  struct TCase {
    const char* Name;
    const TIdentifierRules& Rules;
    const char* Written;
  };
  const TCase Cases[] = {
      {"name", Postgres, "name"},
      {"_x1", Postgres, "_x1"},
      {"CamelCase", Postgres, "\"CamelCase\""},  // folded to camelcase unquoted
      {"CamelCase", Maria, "CamelCase"},            // names are not folded
      {"order", Postgres, "\"order\""},
      {"Order", Maria, "`Order`"},  // a keyword in any case
      {"two words", Maria, "`two words`"},
      {"1st", Postgres, "\"1st\""},
      {"a\"b", Postgres, "\"a\"\"b\""},
      {"a`b", Maria, "`a``b`"},
      {"\xc3\xa4", Maria, "`\xc3\xa4`"},
      {"name", Upper, "\"name\""},
      {"NAME", Upper, "NAME"},
      {"two words", NoQuotes, "two words"},  // nothing to quote with
  };
  for (const TCase& C : Cases) EXPECT_EQ(StatementName(C.Name, C.Rules), C.Written) << C.Name;
}

}  // namespace
}  // namespace zephrin
