// Values longer than their column's data area: SQLite does not enforce
// declared lengths, so a VARCHAR(20) (80 bytes of UTF-8) may hold 85
// characters and a DECIMAL(10,2) any text. Such a row browses like the others; reading the
// value raises an error naming the column and the lengths, and the value
// never reaches the application cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CursorFixture.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin::test {
namespace {

// Reads field `Field` of `Row` as text; returns the error's message when
// reading raises.
std::string ReadText(TODBC& C, const std::vector<unsigned char>& Row, int Field, std::string* Error) {
  std::vector<char> Value(C.Column(Field - 1).DataLength() + 1u, 0);
  bool Blank = true;
  try {
    EXPECT_EQ(C.GetFieldValue(static_cast<std::int16_t>(Field), Row.data(), bfCurrent, 0, Blank, Value.data()), 0);
  } catch (const EDatabaseError& E) {
    if (Error) *Error = E.Message();
    return {};
  }
  return Value.data();
}

struct LengthCase {
  std::size_t Length;  // characters of v, a VARCHAR(20) of up to 80 bytes
  const char* Error;   // what the error names, or null when it reads whole
};
const LengthCase Lengths[] = {
    {79, nullptr},
    {80, nullptr},
    {81, "column 'v' (of 81 bytes) is longer than the 80 bytes of its field"},
    {85, "column 'v' (of 85 bytes) is longer than the 80 bytes of its field"},
    {70000, "column 'v' (of 65535 bytes or more) is longer than the 80 bytes of its field"},
};

// Every row browses forward and backward across blocks of 2; only reading
// the over-long value of the over-long row fails, with the lengths.
TEST(CursorTooLong, OnlyTheOverLongValueIsRefused) {
  const DataSource Ds = FreshSqlite();
  ExecSql(Ds, {"CREATE TABLE t (id INTEGER, v VARCHAR(20), w VARCHAR(5), n DECIMAL(10,2))"});
  std::vector<std::string> Inserts;
  int Id = 0;
  for (const LengthCase& K : Lengths) {
    Inserts.push_back("INSERT INTO t VALUES (" + std::to_string(Id++) + ", 'ok', 'w', 1.25)");
    Inserts.push_back("INSERT INTO t VALUES (" + std::to_string(Id++) + ", '" + std::string(K.Length, 'x') +
                      "', 'after', 2.5)");
  }
  // Text in a decimal column, longer than its 14-byte text.
  Inserts.push_back("INSERT INTO t VALUES (" + std::to_string(Id++) + ", 'ok', 'w', 'not a number at all')");
  ExecSql(Ds, Inserts);
  const int Rows = Id;

  for (const bool UniDirectional : {false, true}) {
    SCOPED_TRACE(UniDirectional ? "unidirectional" : "scrollable");
    CursorConnection Conn(Ds);
    TODBC& C = Conn.Open("SELECT id, v, w, n FROM t ORDER BY id", 2, UniDirectional);
    std::vector<unsigned char> Row(static_cast<std::size_t>(C.RecordSize()));
    bool Blank = true;
    auto Check = [&](int Expected) {
      SCOPED_TRACE(Expected);
      std::int32_t Got = -1;
      EXPECT_EQ(C.GetFieldValue(1, Row.data(), bfCurrent, 0, Blank, &Got), 0);
      ASSERT_EQ(Got, Expected);
      const bool Odd = Expected % 2 == 1;
      const bool BadDecimal = Expected == Rows - 1;
      const LengthCase* K = Odd ? &Lengths[Expected / 2] : nullptr;
      std::string Error;
      const std::string V = ReadText(C, Row, 2, &Error);
      if (!Odd) {
        EXPECT_EQ(V, "ok");
      } else if (!K->Error) {
        EXPECT_EQ(V, std::string(K->Length, 'x'));
      } else {
        EXPECT_NE(Error.find(K->Error), std::string::npos) << Error;
        EXPECT_TRUE(C.ValueTooLong(2, Row.data()));
        bool NullTest = true;
        EXPECT_EQ(C.GetFieldValue(2, Row.data(), bfCurrent, 0, NullTest, nullptr), 0);
        EXPECT_FALSE(NullTest) << "an over-long value is not null";
      }
      if (!Odd || !K->Error) {
        EXPECT_FALSE(C.ValueTooLong(2, Row.data()));
      }
      EXPECT_EQ(ReadText(C, Row, 3, nullptr), Odd ? "after" : "w");
      double N = 0;
      if (BadDecimal) {
        EXPECT_TRUE(C.ValueTooLong(4, Row.data()));
        try {
          C.GetFieldValue(4, Row.data(), bfCurrent, 0, Blank, &N);
          ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& E) {
          EXPECT_NE(E.Message().find("column 'n' (of 19 bytes) is longer than the 13 bytes"), std::string::npos)
              << E.Message();
        }
      } else {
        EXPECT_EQ(C.GetFieldValue(4, Row.data(), bfCurrent, 0, Blank, &N), 0);
        EXPECT_EQ(N, Odd ? 2.5 : 1.25);
      }
    };
    for (int I = 0; I < Rows; ++I) {
      ASSERT_EQ(C.GetNextRow(Row.data()), rsRow) << I;
      Check(I);
    }
    EXPECT_EQ(C.GetNextRow(Row.data()), rsEnd);
    if (UniDirectional) continue;
    // Backward from the end: each block is fetched again.
    C.MoveLast();
    for (int I = Rows - 1; I >= 0; --I) {
      ASSERT_EQ(C.GetPriorRow(Row.data()), rsRow) << I;
      Check(I);
    }
    EXPECT_EQ(C.GetPriorRow(Row.data()), rsBeginning);
  }
}

// Writing the column replaces the over-long value: it reads, and is no
// longer marked as one that must not be written back.
TEST(CursorTooLong, WritingTheColumnReplacesTheValue) {
  const DataSource Ds = FreshSqlite();
  ExecSql(Ds, {"CREATE TABLE t (v VARCHAR(2))", "INSERT INTO t VALUES ('far too long')"});
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Open("SELECT v FROM t");
  std::vector<unsigned char> Row(static_cast<std::size_t>(C.RecordSize()));
  ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);
  ASSERT_TRUE(C.ValueTooLong(1, Row.data()));
  std::string Error;
  EXPECT_EQ(ReadText(C, Row, 1, &Error), "");
  EXPECT_NE(Error.find("(of 12 bytes)"), std::string::npos) << Error;
  C.SetFieldValue(1, Row.data(), "abcd");
  EXPECT_FALSE(C.ValueTooLong(1, Row.data()));
  EXPECT_EQ(ReadText(C, Row, 1, nullptr), "abcd");
  C.SetFieldValue(1, Row.data(), nullptr);
  EXPECT_FALSE(C.ValueTooLong(1, Row.data()));
}

}  // namespace
}  // namespace zephrin::test
