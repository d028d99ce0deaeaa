// Cutting input into statements and commands: a ';' ends a statement only
// outside quotes and comments, and a backslash line is a command only
// between statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Script.h"

namespace zephrin::tool {
namespace {

std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> out;
  for (const ScriptItem& item : SplitScript(text))
    out.push_back((item.What == ScriptItem::Command ? "cmd:" : "sql:") + item.Text);
  return out;
}

TEST(ScriptSplitter, EndsStatementsOnlyOutsideQuotesAndComments) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"SELECT 1; SELECT 2;", {"sql:SELECT 1", "sql:SELECT 2"}},
      {"SELECT 1", {"sql:SELECT 1"}},
      {"SELECT 'a;b', \"c;d\", `e;f`;", {"sql:SELECT 'a;b', \"c;d\", `e;f`"}},
      {"SELECT 'it''s; here';", {"sql:SELECT 'it''s; here'"}},
      {"SELECT 1 -- not; the end\n, 2;", {"sql:SELECT 1 \n, 2"}},
      {"SELECT /* a; b */ 1;", {"sql:SELECT /* a; b */ 1"}},
      {"SELECT /* a\n; b */ 1;", {"sql:SELECT /* a\n; b */ 1"}},
      {"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql;",
       {"sql:CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql"}},
      {"SELECT $q$ ; $$ ; $q$;", {"sql:SELECT $q$ ; $$ ; $q$"}},
      // $1 is a positional parameter, not a quote.
      {"SELECT $1; SELECT 2;", {"sql:SELECT $1", "sql:SELECT 2"}},
      // Nothing but blanks and comments is no statement.
      {";;  ; -- only a comment\n/* and this */;", {}},
      {"\\tables\nSELECT 1;\n  \\describe t  \n", {"cmd:\\tables", "sql:SELECT 1", "cmd:\\describe t"}},
      // Inside a statement a backslash line is part of it.
      {"SELECT 'a\n\\b';", {"sql:SELECT 'a\n\\b'"}},
      {"SELECT 1,\n\\x\n;", {"sql:SELECT 1,\n\\x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Pieces(c.text), c.pieces);
  }
}

TEST(ScriptSplitter, KeepsDoubleColonsOutsideQuotes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"SELECT x::int, :p", "SELECT x::::int, :p"},
      {"SELECT '::', \"a::b\"", "SELECT '::', \"a::b\""},
      {"SELECT :::a", "SELECT :::::a"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeepDoubleColons(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zephrin::tool
