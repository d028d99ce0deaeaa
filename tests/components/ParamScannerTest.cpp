// The scanner of a query's ":Name" parameters: the text the driver gets and
// the parameters, in order, that a query's list gets from it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "components/ParamScanner.h"
#include "zephrin/components/Params.h"

namespace zephrin {
namespace {

using namespace std::string_literals;

// Feeds query texts to CreateParams and checks both results of a call: the text, rewritten in
// place with "?" for each parameter, and the parameters added to the list. Scan carries both out
// in a TScan; a table of inputs goes through it and then again without a list. Two more tests
// cover the characters that end a name and a list that already holds a parameter.
struct TScan {
  std::string Text;
  std::vector<std::string> Names;
};

// Scans `Text` into a fresh list; the names are read back in list order.
TScan Scan(std::string Text) {
  TODBCParams List;
  CreateParams(&List, Text);
  TScan Result{Text, {}};
  // GetParam takes a 16-bit index, hence the cast; the names are copied out because the list ends
  // with this call.
  for (int I = 0; I < List.Count(); ++I) Result.Names.push_back(List.GetParam(static_cast<std::uint16_t>(I))->Name());
  return Result;
}

struct TCase {
  const char* What;
  // A std::string rather than a char pointer, so that inputs with a NUL inside keep the bytes
  // after it.
  std::string In;
  std::string Out;
  std::vector<std::string> Names;
};

// In "a:::b" the first two colons give one literal colon and the third starts the name, hence
// "a:?". In ":'A'x,1" the quote before x is followed by no delimiter, so the name runs on to the
// comma and loses only its opening quote. In "\"it's\" = :a" the apostrophe closes what the double
// quote opened, and the last double quote opens a literal again, so :a stays text.
const TCase Cases[] = {
    {"one parameter", "select * from t where a = :a", "select * from t where a = ?", {"a"}},
    {"names, a literal and a quoted name with a blank",
     "SELECT * FROM T WHERE A = :A AND B = ':X' AND D = :'My Name'",
     "SELECT * FROM T WHERE A = ? AND B = ':X' AND D = ?",
     {"A", "My Name"}},
    {"colon in an apostrophe literal", "select * from t where b = ':x'", "select * from t where b = ':x'", {}},
    {"colon in a double-quoted name", "select \"a:b\" from t", "select \"a:b\" from t", {}},
    {"literal closed before a parameter", "where 'a:b' = :c", "where 'a:b' = ?", {"c"}},
    {"doubled colon inside a literal stays doubled", "select '::' from t", "select '::' from t", {}},
    {"doubled colon is one literal colon", "select a::int from t", "select a:int from t", {}},
    {"two doubled colons", "a::::b", "a::b", {}},
    {"doubled colon then a parameter", "a:::b", "a:?", {"b"}},
    {"comma between two parameters", ":A,:B", "?,?", {"A", "B"}},
    {"colon inside a name", ":A:B", "?", {"A:B"}},
    {"operator inside a name", "where :A=1", "where ?", {"A=1"}},
    {"parameter at the very end", "where a = :last", "where a = ?", {"last"}},
    {"apostrophe-quoted name", "where d = :'Order Date'", "where d = ?", {"Order Date"}},
    {"double-quoted name", "where d = :\"Order Date\" and x = 1", "where d = ? and x = 1", {"Order Date"}},
    {"quoted name running on after its quote", ":'A'x,1", "?,1", {"A'x"}},
    {"quoted name never closed runs to the end", "where a = :'b, c", "where a = ?", {"b, c"}},
    {"quote inside an unquoted name is kept", ":a'b c'd e", "? e", {"a'b c'd"}},
    {"tab belongs to the name", "where a = :x\ty z", "where a = ? z", {"x\ty"}},
    {"same name twice", "where :a = :a", "where ? = ?", {"a", "a"}},
    {"empty text", "", "", {}},
    {"lone colon at the end", "where a = :", "where a = ?", {""}},
    {"colon before a blank", "a : b", "a ? b", {""}},
    {"CR LF after names", "where a = :a\r\nand b = :b\r\n", "where a = ?\r\nand b = ?\r\n", {"a", "b"}},
    {"one flag for both quotes: the apostrophe closes a double quote", "\"it's\" = :a", "\"it's\" = :a", {}},
    {"the scan ends at a NUL", "a = :x\0:y 'z"s, "a = ?\0:y 'z"s, {"x"}},
    {"a colon before a NUL", ":\0:b"s, "?\0:b"s, {""}},
    {"a literal open at a NUL", "'a\0':b"s, "'a\0':b"s, {}},
};

TEST(ParamScannerTest, RewritesTextAndCreatesParameters) {
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    const TScan Got = Scan(C.In);
    EXPECT_EQ(Got.Text, C.Out);
    EXPECT_EQ(Got.Names, C.Names);
    // The second pass has a null list: the rewriting must not depend on having somewhere to put
    // the parameters. C.In is still unchanged here because Scan took a copy.
    std::string Text = C.In;
    CreateParams(nullptr, Text);
    EXPECT_EQ(Text, C.Out) << "without a list";
  }
}

TEST(ParamScannerTest, EachDelimiterEndsAName) {
  for (const char D : {'\n', '\r', ' ', ')', ',', ';'}) {
    SCOPED_TRACE(static_cast<int>(D));
    // With ',' the input is "(:a,:b," and the result "(?,?,": the delimiter ends the name but
    // stays in the text.
    const TScan Got = Scan("(:a"s + D + ":b" + D);
    EXPECT_EQ(Got.Text, "(?"s + D + "?" + D);
    EXPECT_EQ(Got.Names, (std::vector<std::string>{"a", "b"}));
  }
  // Delimiters between quotes belong to a quoted name.
  const TScan Got = Scan(":'a\n\r ),;b'");
  EXPECT_EQ(Got.Text, "?");
  EXPECT_EQ(Got.Names, std::vector<std::string>{"a\n\r ),;b"});
}

// The parameters come without type and direction, after those the list
// already holds.
TEST(ParamScannerTest, ParametersAreAppendedUntyped) {
  TODBCParams List;
  List.CreateParam(ftInteger, "Old", ptInput);
  std::string Text = "select :x, :y";
  CreateParams(&List, Text);
  EXPECT_EQ(Text, "select ?, ?");
  ASSERT_EQ(List.Count(), 3);
  EXPECT_EQ(List.GetParam(0)->Name(), "Old");
  // Index 0 is the parameter made beforehand, so the scanned ones start at 1.
  for (std::uint16_t I = 1; I < 3; ++I) {
    EXPECT_EQ(List.GetParam(I)->Name(), I == 1 ? "x" : "y");
    EXPECT_EQ(List.GetParam(I)->DataType(), ftUnknown);
    EXPECT_EQ(List.GetParam(I)->ParamType(), ptUnknown);
  }
}

}  // namespace
}  // namespace zephrin
