// The check of the pieces the library joins into one statement (table name,
// filter, order): what it accepts, what it refuses and where, the error
// that names the piece, and which failures of a text's test count as the
// server rejecting the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/StatementText.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Rewrite.h"

namespace zephrin {
namespace {

TEST(ScanStatementPartTest, AcceptsSeparatorsInsideQuotesAndPlainSql) {
  const char* Accepted[] = {
      "",
      "name = 'a;b'",
      "\"odd;col\" > 1",
      "x = 'it''s'",
      "'a;b' || \"c;\"\"d\" = name",
      "id DESC, `n` ASC, `a``b`",
      "`a#b[c` = 1",
      "a[1] = 2 AND b::numeric(10,2) > 0 AND c = $1 AND d = :p AND e = @v",
      "id > 0 -- it's a note\r\nAND x = 1\r\n",
      "id /* it's */ > 0",
      "E'a\\nb' = 'x' AND n LIKE 'a\\_b'",
      "x - -1 > 0 AND y --\tnote\n",
      "x = 1\r\n",
  };
  for (const char* Text : Accepted) {
    const TPartScan Scan = ScanStatementPart(Text);
    EXPECT_TRUE(Scan.Accepted()) << Text << ": " << PartFaultText(Scan.Fault) << " at " << Scan.Position;
  }
}

TEST(ScanStatementPartTest, RefusesWhatCouldEndTheStatementOrSwallowTheRest) {
  struct {
    std::string Text;
    TPartFault Fault;
    std::size_t Position;
  } Cases[] = {
      // Separators in the SQL, in comments and in `...` names.
      {"id > 0; DELETE FROM t", TPartFault::Separator, 6},
      {"id; DELETE FROM t", TPartFault::Separator, 2},
      {"t; DROP TABLE u", TPartFault::Separator, 1},
      {"x = 1 -- ;\n", TPartFault::Separator, 9},
      {"x /* ; */", TPartFault::Separator, 5},
      {"`a;b`", TPartFault::Separator, 2},
      {std::string("id = 1\0 OR 1 = 1", 16), TPartFault::NulCharacter, 6},
      // Left open: the rest of the statement would be swallowed.
      {"name = 'abc", TPartFault::OpenQuote, 7},
      {"\"col", TPartFault::OpenQuote, 0},
      {"'it''s", TPartFault::OpenQuote, 0},
      {"`n", TPartFault::OpenName, 0},
      {"a[1", TPartFault::OpenName, 1},
      {"x /* c", TPartFault::OpenComment, 2},
      {"x -- c", TPartFault::OpenComment, 2},
      {"x --", TPartFault::OpenComment, 2},
      // Quoting that one engine reads differently from the others.
      {"x = 'a\\'", TPartFault::EscapedQuote, 6},
      {"E'\\'' <> '' ; DELETE FROM t; SELECT 1 WHERE E'\\'' = ''", TPartFault::EscapedQuote, 2},
      {"\"a\\\"\" = 1", TPartFault::EscapedQuote, 2},
      {"$$ ' $$ = 'x' ; DELETE FROM t; -- '", TPartFault::DollarQuote, 0},
      {"x = $tag$a$tag$", TPartFault::DollarQuote, 4},
      {"x = 1 # '\n' ; DELETE FROM t; -- '", TPartFault::HashMark, 6},
      {"x --'\n' ; DELETE FROM t; -- '", TPartFault::DashDash, 2},
      {"x /* /* */ */", TPartFault::NestedComment, 5},
      {"x /*! ' */ ' ; DELETE FROM t; ' */", TPartFault::ExecutableComment, 2},
      {"/*M!100000 1 */", TPartFault::ExecutableComment, 0},
      {"x -- c\r' ; DELETE FROM t; -- '\n", TPartFault::CarriageReturn, 6},
      {"`it's` = 1", TPartFault::MarkInName, 3},
      {"[a'b] ' ; DELETE FROM t; -- '", TPartFault::MarkInName, 2},
      {"[a`b] = 1", TPartFault::MarkInName, 2},
      {"[a#b] = 1", TPartFault::MarkInName, 2},
      {"`a--b` = 1", TPartFault::MarkInName, 2},
      {"@a(') ; DELETE FROM t; -- '", TPartFault::MarkInParameter, 3},
      {"x::t('a') = 1", TPartFault::MarkInParameter, 5},
      // SQLite's parameter swallows the [ that would open a name here.
      {"$_([\n$_(]'\n'", TPartFault::MarkInParameter, 3},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    const TPartScan Scan = ScanStatementPart(C.Text);
    EXPECT_EQ(Scan.Fault, C.Fault) << PartFaultText(Scan.Fault);
    EXPECT_EQ(Scan.Position, C.Position);
  }
}

// The error names the piece and says what was found where; it carries one
// record of its own.
TEST(CheckStatementPartTest, RaisesAnErrorNamingThePiece) {
  try {
    CheckStatementPart("id > 0; DELETE FROM t", "FilterParams");
    ADD_FAILURE() << "a separator was accepted";
  } catch (const EODBCError& E) {
    const std::string Sentence =
        "FilterParams is refused: a statement separator (;) outside '...' and \"...\" at character 7";
    EXPECT_EQ(E.Message(), "ODBC32 error 42000 : " + Sentence + "\r\n");
    EXPECT_EQ(E.SqlState(), "42000");
    ASSERT_EQ(E.Records().size(), 1u);
    EXPECT_EQ(E.Records()[0].Message, Sentence);
    EXPECT_EQ(E.CallName(), "");
  }
  EXPECT_NO_THROW(CheckStatementPart("name = 'a;b'", "TableName"));
}

// Only the texts that are used are checked, each under its own name.
TEST(BuildStatementTextTest, RefusesAFilterOrOrderThatWouldNotStayInTheStatement) {
  struct {
    TStmt Stmt;
    const char* Property;  // the one named in the error; none: accepted
  } Cases[] = {
      {{"SELECT * FROM t", true, "id > 0; DELETE FROM t", false, ""}, "FilterParams"},
      {{"SELECT * FROM t", false, "", true, "id; DELETE FROM t"}, "IndexParams"},
      {{"SELECT * FROM t", true, "name = 'x", true, "id"}, "FilterParams"},
      {{"SELECT * FROM t", true, "id > 0", true, "id -- c"}, "IndexParams"},
      // Not filtered, not indexed: the texts are not part of the statement.
      {{"SELECT * FROM t", false, "id > 0; DELETE FROM t", false, "id; DELETE FROM t"}, nullptr},
      {{"SELECT * FROM t", true, "name = 'a;b'", true, "\"odd;col\""}, nullptr},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Stmt.FilterText + " / " + C.Stmt.IndexText);
    if (C.Property == nullptr) {
      EXPECT_NO_THROW(BuildStatementText(C.Stmt));
      continue;
    }
    try {
      BuildStatementText(C.Stmt);
      ADD_FAILURE() << "the text was built";
    } catch (const EODBCError& E) {
      EXPECT_EQ(E.Records().at(0).Message.rfind(std::string(C.Property) + " is refused: ", 0), 0u) << E.Message();
    }
  }
}

TEST(RejectsTextTest, TellsARejectedTextFromAFailureOfTheConnectionOrSession) {
  struct {
    std::vector<const char*> States;
    bool Rejected;
  } Cases[] = {
      {{"42601"}, true},                                // PostgreSQL: syntax error
      {{"42S22"}, true},                                // MariaDB: unknown column
      {{"HY000"}, true},                                // SQLite: every error of the text
      {{"22012"}, true},                                // division by zero while the text ran
      {{"08S01"}, false},                               // communication link failure
      {{"HY000", "08S01"}, false},                      // any record about the connection
      {{"08001"}, false},          {{"40001"}, false},  // serialization failure
      {{"25P02"}, false},                               // the transaction is aborted
      {{"57014"}, false},                               // cancelled by the server
      {{"HYT00"}, false},          {{"HY008"}, false}, {{"IM001"}, false}, {{}, false},  // no record: nothing is known
  };
  for (const auto& C : Cases) {
    std::vector<TDiagRecord> Records;
    std::string Trace;
    for (const char* S : C.States) {
      Records.push_back({S, 0, "text"});
      Trace += std::string(S) + " ";
    }
    EXPECT_EQ(RejectsText(Records), C.Rejected) << Trace;
  }
}

}  // namespace
}  // namespace zephrin
