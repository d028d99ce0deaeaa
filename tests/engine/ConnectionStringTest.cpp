// Connection strings: reading their entries, quoting values, and adding or
// taking out the log-on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zephrin/engine/ConnectionString.h"

namespace zephrin {
namespace {

// Renders the parsed entries in order as [key|value], so one string comparison checks their
// number, order, keys and values at once. An entry without a value shows as [B|], and a text
// without entries gives "".
std::string Entries(const std::string& Text) {
  std::string Out;
  for (const TConnectionEntry& E : ParseConnectionString(Text)) Out += "[" + E.Key + "|" + E.Value + "]";
  return Out;
}

// Within braces a semicolon is part of the value and a doubled closing brace stands for one:
// {x}}y}}} reads as x}y}, its last brace closing the value. A brace left open takes in the rest of
// the text, further entries included. Only the first equals sign splits key from value, and empty
// segments give no entry.
TEST(ConnectionStringTest, ReadsEntriesPlainAndBraced) {
  const struct {
    const char* Text;
    const char* Entries;
  } Cases[] = {
      {"DRIVER=x;SERVER=db", "[DRIVER|x][SERVER|db]"},
      {" Driver = {My Driver} ;Port=1", "[Driver|My Driver][Port|1]"},
      {"PWD={a;b=c};UID=u", "[PWD|a;b=c][UID|u]"},
      {"PWD={x}}y}}};UID=u", "[PWD|x}y}][UID|u]"},
      {"PWD={open;UID=u", "[PWD|open;UID=u]"},
      {";;A=1;;B;", "[A|1][B|]"},
      {"A=x=y", "[A|x=y]"},
      {"", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(Entries(C.Text), C.Entries) << C.Text;
}

// Blanks at either end need braces because a plain value is trimmed when read. Inside the braces
// only closing braces are doubled, so {a becomes {{a}.
TEST(ConnectionStringTest, QuotesOnlyValuesThatNeedIt) {
  const struct {
    const char* Value;
    const char* Quoted;
  } Cases[] = {
      {"zephrin", "zephrin"}, {"with space", "with space"}, {"a=b", "a=b"},         {"a;b", "{a;b}"}, {"a}b", "{a}}b}"},
      {"{a", "{{a}"},         {" lead", "{ lead}"},         {"trail ", "{trail }"}, {"", ""},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(QuoteConnectionValue(C.Value), C.Quoted) << C.Value;
    // What is quoted reads back as the value.
    const auto Read = ConnectionStringValue("K=" + QuoteConnectionValue(C.Value), "k");
    // Must hold before Read is dereferenced; for the empty value it also requires that "K=" counts
    // as present.
    ASSERT_TRUE(Read.has_value());
    EXPECT_EQ(*Read, C.Value);
  }
}

TEST(ConnectionStringTest, LooksUpValuesIgnoringCase) {
  // The "-" fallback tells a missing entry from an empty one.
  EXPECT_EQ(ConnectionStringValue("dsn=Sales;Driver={X}", "DSN").value_or("-"), "Sales");
  EXPECT_EQ(ConnectionStringValue("dsn=Sales;Driver={X}", "driver").value_or("-"), "X");
  EXPECT_FALSE(ConnectionStringValue("dsn=Sales", "DRIVER").has_value());
}

TEST(ConnectionStringTest, PasswordEntriesAreTakenOutOthersKeptAsWritten) {
  EXPECT_EQ(ConnectionStringWithoutPassword("DRIVER={A;B};PWD=secret;Server=db;password={x;y};pwd=z"),
            "DRIVER={A;B};Server=db");
  // The open brace runs to the end of the text, so ";closed" belongs to the password and goes with
  // it.
  EXPECT_EQ(ConnectionStringWithoutPassword("PWD={never;closed"), "");
  EXPECT_EQ(ConnectionStringWithoutPassword("DSN=Sales"), "DSN=Sales");
  // A kept entry with an open brace gets its closing one.
  EXPECT_EQ(ConnectionStringWithoutPassword("PWD=x;DRIVER={open"), "DRIVER={open}");
}

// User and password are replaced independently: an empty one leaves the text's own entry, a given
// one removes it and is appended at the end, UID before PWD. In {a}} the doubled brace is a
// literal one, so the value is still open and one more brace closes it.
TEST(ConnectionStringTest, LogOnReplacesTheTextsOwnEntriesWhenGiven) {
  const struct {
    const char* Text;
    const char* User;
    const char* Password;
    const char* Result;
  } Cases[] = {
      {"DRIVER=x", "me", "pw", "DRIVER=x;UID=me;PWD=pw"},
      {"DRIVER=x;UID=old;User=old2;PWD=old", "me", "pw", "DRIVER=x;UID=me;PWD=pw"},
      {"DRIVER=x;UID=own;PWD=own", "", "", "DRIVER=x;UID=own;PWD=own"},
      {"DRIVER=x;UID=own;PWD=own", "me", "", "DRIVER=x;PWD=own;UID=me"},
      // A password that reads as further entries stays one value.
      {"DRIVER=x", "me", "p;UID=root", "DRIVER=x;UID=me;PWD={p;UID=root}"},
      {"DRIVER=x", "a}b", "c}", "DRIVER=x;UID={a}}b};PWD={c}}}"},
      {"", "me", "pw", "UID=me;PWD=pw"},
      // A brace the text leaves open is closed before the log-on, which
      // would otherwise be read as part of that value.
      {"DRIVER={never closed", "me", "pw", "DRIVER={never closed};UID=me;PWD=pw"},
      {"DRIVER={a}}", "me", "pw", "DRIVER={a}}};UID=me;PWD=pw"},
  };
  for (const auto& C : Cases) {
    const std::string Result = ConnectionStringWithLogOn(C.Text, C.User, C.Password);
    EXPECT_EQ(Result, C.Result) << C.Text;
    // With no password given, the result may still hold the text's own PWD, or none.
    if (*C.Password != '\0') {
      EXPECT_EQ(ConnectionStringValue(Result, "PWD").value_or("-"), C.Password);
    }
  }
}

}  // namespace
}  // namespace zephrin
