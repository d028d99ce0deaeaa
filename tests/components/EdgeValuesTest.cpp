// Edge values read through a table exactly as each engine stores them, value
// by value and null by null: empty texts and empty binary values are not
// null, dates from year 1 to 9999, time stamps and times with milliseconds,
// day 0 of the framework's date-time, 64-bit integers, decimals that a
// double holds and decimals it does not, multi-byte UTF-8, CR LF, quotes and
// semicolons, and 1 MB long values with every byte value.
//
// The expected texts are what each engine's own client (sqlite3, psql,
// mariadb) shows, written in one form: dates "yyyy-mm-dd", times with three
// fraction digits, float decimals as their number. SQLite keeps DECIMAL and
// NUMERIC values of more than 15 digits as REAL, as sqlite3 shows them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TableFixture.h"
#include "support/LongValues.h"
#include "support/TestSupport.h"
#include "zephrin/db/BlobField.h"
#include "zephrin/db/FMTBcdField.h"
#include "zephrin/rtl/DateTime.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {
namespace {

using test::DataSource;

enum TEngine { Sqlite, Postgres, MariaDB };

TEngine EngineOf(const DataSource& Ds) {
  if (Ds.kind == "sqlite") return Sqlite;
  return Ds.kind == "mariadb" ? MariaDB : Postgres;
}

// How a value is compared: as the field's text, as a date-time in a fixed
// form, or as a number.
enum TShown { AsText, AsDate, AsStamp, AsTime, AsNumber };

// One edge value: its column type and literal on SQLite, PostgreSQL and
// MariaDB, the field type it reads as, and what the client shows.
struct TEdgeValue {
  const char* Type[3];
  const char* Literal[3];
  TFieldType Field[3];
  TShown Shown;
  const char* Expected[3];
};

const std::string Euro = "\xe2\x82\xac", AUmlaut = "\xc3\xa4";
// 30 characters of 81 bytes: 21 of three bytes, 9 of two.
std::string MultiByte() {
  std::string Text;
  for (int I = 0; I < 21; ++I) Text += Euro;
  for (int I = 0; I < 9; ++I) Text += AUmlaut;
  return Text;
}
const std::string Utf8 = MultiByte();
const std::string Quoted = "'" + Utf8 + "'";

#define SAME3(X) \
  { X, X, X }
const TEdgeValue Values[] = {
    // Texts: empty is a value; line ends, quotes and semicolons unchanged.
    {SAME3("VARCHAR(10)"), SAME3("''"), SAME3(ftString), AsText, SAME3("")},
    {SAME3("VARCHAR(40)"), SAME3("'a\r\nb''c;d\"e'"), SAME3(ftString), AsText, SAME3("a\r\nb'c;d\"e")},
    {SAME3("VARCHAR(30)"), SAME3(Quoted.c_str()), SAME3(ftString), AsText, SAME3(Utf8.c_str())},
    // Dates across the whole range, the calendar change and day 0.
    {SAME3("DATE"), SAME3("'0001-01-01'"), SAME3(ftDate), AsDate, SAME3("0001-01-01")},
    {SAME3("DATE"), SAME3("'1582-10-15'"), SAME3(ftDate), AsDate, SAME3("1582-10-15")},
    {SAME3("DATE"), SAME3("'1899-12-30'"), SAME3(ftDate), AsDate, SAME3("1899-12-30")},
    {SAME3("DATE"), SAME3("'9999-12-31'"), SAME3(ftDate), AsDate, SAME3("9999-12-31")},
    // Time stamps and times keep their milliseconds; midnight of day 0 and
    // midnight itself are values.
    {{"TIMESTAMP", "TIMESTAMP(3)", "DATETIME(3)"},
     SAME3("'2024-02-29 23:59:59.999'"),
     SAME3(ftDateTime),
     AsStamp,
     SAME3("2024-02-29 23:59:59.999")},
    {{"TIMESTAMP", "TIMESTAMP(3)", "DATETIME(3)"},
     SAME3("'2001-01-01 03:14:08.500'"),
     SAME3(ftDateTime),
     AsStamp,
     SAME3("2001-01-01 03:14:08.500")},
    {{"TIMESTAMP", "TIMESTAMP(3)", "DATETIME(3)"},
     SAME3("'1899-12-30 00:00:00'"),
     SAME3(ftDateTime),
     AsStamp,
     SAME3("1899-12-30 00:00:00.000")},
    {{"TIME", "TIME(3)", "TIME(3)"}, SAME3("'23:59:59.999'"), SAME3(ftTime), AsTime, SAME3("23:59:59.999")},
    {{"TIME", "TIME(3)", "TIME(3)"}, SAME3("'03:14:08.500'"), SAME3(ftTime), AsTime, SAME3("03:14:08.500")},
    {{"TIME", "TIME(3)", "TIME(3)"}, SAME3("'00:00:00'"), SAME3(ftTime), AsTime, SAME3("00:00:00.000")},
    // 64-bit integers as their exact text.
    {SAME3("BIGINT"), SAME3("9223372036854775807"), SAME3(ftString), AsText, SAME3("9223372036854775807")},
    {SAME3("BIGINT"), SAME3("-9223372036854775808"), SAME3(ftString), AsText, SAME3("-9223372036854775808")},
    {SAME3("BIGINT"), SAME3("-9223372036854775807"), SAME3(ftString), AsText, SAME3("-9223372036854775807")},
    // Decimals a double holds: float fields, without a negative zero.
    {SAME3("DECIMAL(10,2)"), SAME3("-0.00"), SAME3(ftFloat), AsNumber, SAME3("0")},
    {SAME3("DECIMAL(10,2)"), SAME3("0.01"), SAME3(ftFloat), AsNumber, SAME3("0.01")},
    {SAME3("DECIMAL(10,2)"), SAME3("-99999999.99"), SAME3(ftFloat), AsNumber, SAME3("-99999999.99")},
    // Decimals it does not: exact, digit for digit (SQLite stores REAL).
    {SAME3("NUMERIC(18,4)"),
     SAME3("12345678901234.5678"),
     {ftFloat, ftFMTBcd, ftFMTBcd},
     AsText,
     {"12345678901234.6", "12345678901234.5678", "12345678901234.5678"}},
    {SAME3("DECIMAL(18,4)"),
     SAME3("-99999999999999.9999"),
     SAME3(ftFMTBcd),
     AsText,
     {"-100000000000000", "-99999999999999.9999", "-99999999999999.9999"}},
    {SAME3("DECIMAL(18,4)"), SAME3("0.01"), SAME3(ftFMTBcd), AsText, {"0.01", "0.0100", "0.0100"}},
    {SAME3("DECIMAL(30,10)"),
     SAME3("'12345678901234567890.0123456789'"),
     SAME3(ftFMTBcd),
     AsText,
     {"12345678901234600000", "12345678901234567890.0123456789", "12345678901234567890.0123456789"}},
};
#undef SAME3

// The value of `F` in the form its case compares.
std::string ShownText(TField* F, TShown Shown) {
  switch (Shown) {
    case AsDate: return FormatDateTime("yyyy-mm-dd", F->AsDateTime());
    case AsStamp: return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", F->AsDateTime());
    case AsTime: return FormatDateTime("hh:nn:ss.zzz", F->AsDateTime());
    default: return F->AsString();
  }
}

std::string LongColumns(TEngine E) {
  if (E == Postgres) return "m TEXT, b BYTEA";
  return E == MariaDB ? "m LONGTEXT, b LONGBLOB" : "m TEXT, b BLOB";
}

// A table of the edge values on `Ds`: row 1 holds them with 1 MB long
// values, row 2 nulls everywhere, row 3 empty long values.
void MakeEdgeTable(const DataSource& Ds, const std::string& Name) {
  const TEngine E = EngineOf(Ds);
  std::string Columns, Sets;
  for (std::size_t I = 0; I < std::size(Values); ++I) {
    const std::string C = "c" + std::to_string(I);
    Columns += ", " + C + " " + Values[I].Type[E];
    Sets += (I ? ", " : "") + C + " = " + Values[I].Literal[E];
  }
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS " + Name,
                     "CREATE TABLE " + Name + " (id INTEGER PRIMARY KEY, " + LongColumns(E) + Columns + ")"});
  const std::string Memo = test::BigMemo(), Binary = test::BigBinary(), Empty;
  test::InsertLongValues(Ds, Name, 1, &Memo, &Binary);
  test::InsertLongValues(Ds, Name, 2, nullptr, nullptr);
  test::InsertLongValues(Ds, Name, 3, &Empty, &Empty);
  test::ExecSql(Ds, {"UPDATE " + Name + " SET " + Sets + " WHERE id = 1"});
}

TEST(EdgeValuesTest, ReadExactlyAsStoredOnEveryEngine) {
  const std::string Memo = test::BigMemo(), Binary = test::BigBinary();
  for (const DataSource& Ds : test::AllSources()) {
    SCOPED_TRACE(Ds.kind);
    std::string Why;
    if (!test::ServerAvailable(Ds, &Why)) {
      if (::getenv("CI")) ADD_FAILURE() << Why;
      continue;
    }
    const TEngine E = EngineOf(Ds);
    MakeEdgeTable(Ds, "edge_values");
    for (const bool UniDirectional : {false, true}) {
      SCOPED_TRACE(UniDirectional ? "unidirectional" : "scrollable");
      test::TableOn T(Ds, "edge_values");
      T.Table->SetUniDirectional(UniDirectional);
      T.Table->IndexParams().SetText("id");
      T.Table->SetActiveIndex(true);
      T.Table->Open();

      ASSERT_EQ(T.Id(), 1);
      auto* M = dynamic_cast<TBlobField*>(T.Table->FieldByName("m"));
      auto* B = dynamic_cast<TBlobField*>(T.Table->FieldByName("b"));
      ASSERT_NE(M, nullptr);
      ASSERT_NE(B, nullptr);
      EXPECT_EQ(M->AsString(), Memo);
      EXPECT_EQ(B->AsString(), Binary);
      for (std::size_t I = 0; I < std::size(Values); ++I) {
        const TEdgeValue& V = Values[I];
        SCOPED_TRACE(testing::Message() << "c" << I << " " << V.Type[E] << " " << V.Literal[E]);
        TField* F = T.Table->FieldByName("c" + std::to_string(I));
        EXPECT_EQ(F->DataType(), V.Field[E]);
        EXPECT_FALSE(F->IsNull());
        if (V.Shown == AsNumber) {
          const double Number = F->AsFloat();
          EXPECT_EQ(Number, std::stod(V.Expected[E]));
          EXPECT_FALSE(std::signbit(Number) && Number == 0) << "no negative zero";
        } else {
          EXPECT_EQ(ShownText(F, V.Shown), V.Expected[E]);
        }
      }

      T.Table->Next();
      ASSERT_EQ(T.Id(), 2);
      for (int I = 1; I < T.Table->FieldCount(); ++I) {
        TField* F = T.Table->Fields()[I];
        EXPECT_TRUE(F->IsNull()) << F->FieldName();
        EXPECT_EQ(F->AsString(), "") << F->FieldName();
      }

      // Empty long values are values, not null; only SQL NULL is.
      T.Table->Next();
      ASSERT_EQ(T.Id(), 3);
      for (TBlobField* F : {M, B}) {
        SCOPED_TRACE(F->FieldName());
        EXPECT_FALSE(F->IsNull());
        EXPECT_EQ(F->BlobSize(), 0);
        EXPECT_EQ(F->AsString(), "");
      }
      T.Table->Next();
      EXPECT_TRUE(T.Table->Eof());
    }
  }
}

// Integers never wrap round: SQLite stores 64-bit values in columns its
// driver reports with their declared width, so they are read wide and a
// value the field cannot hold is refused naming the field; MariaDB's
// unsigned columns get fields that hold every value.
TEST(EdgeValuesTest, IntegersNeverWrap) {
  {
    const DataSource Ds = test::FreshSqlite();
    test::ExecSql(
        Ds, {"CREATE TABLE ints (id INTEGER, i INTEGER, s SMALLINT)", "INSERT INTO ints VALUES (1, 2147483647, -32768)",
             "INSERT INTO ints VALUES (2, 3000000000, 70000)", "INSERT INTO ints VALUES (3, -2147483649, 5)"});
    test::TableOn T(Ds, "ints");
    T.Table->Open();
    TField* I = T.Table->FieldByName("i");
    TField* S = T.Table->FieldByName("s");
    EXPECT_EQ(I->DataType(), ftInteger);
    EXPECT_EQ(S->DataType(), ftSmallint);
    EXPECT_EQ(I->AsInteger(), 2147483647);
    EXPECT_EQ(S->AsInteger(), -32768);
    struct TRefused {
      int Id;
      TField* Field;
      const char* Message;
    };
    T.Table->Next();
    const TRefused Refused[] = {
        {2, I, "3000000000 is not a valid value for field 'i'. The allowed range is -2147483648 to 2147483647"},
        {2, S, "70000 is not a valid value for field 's'. The allowed range is -32768 to 32767"},
        {3, I, "-2147483649 is not a valid value for field 'i'. The allowed range is -2147483648 to 2147483647"},
    };
    for (const TRefused& R : Refused) {
      if (T.Id() != R.Id) T.Table->Next();
      ASSERT_EQ(T.Id(), R.Id);
      EXPECT_FALSE(R.Field->IsNull());
      try {
        R.Field->AsInteger();
        ADD_FAILURE() << "read " << R.Message;
      } catch (const EDatabaseError& E) {
        EXPECT_NE(E.Message().find(R.Message), std::string::npos) << E.Message();
      }
    }
    EXPECT_EQ(S->AsInteger(), 5);
  }
  const DataSource Ds = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS uints",
                     "CREATE TABLE uints (id INTEGER, t TINYINT UNSIGNED, s SMALLINT UNSIGNED, i INT UNSIGNED, "
                     "m MEDIUMINT UNSIGNED, b BIGINT UNSIGNED)",
                     "INSERT INTO uints VALUES (1, 255, 65535, 4294967295, 16777215, 18446744073709551615)",
                     "INSERT INTO uints VALUES (2, 0, 0, 0, 0, 0)"});
  test::TableOn T(Ds, "uints");
  T.Table->IndexParams().SetText("id");
  T.Table->SetActiveIndex(true);
  T.Table->Open();
  struct TUnsigned {
    const char* Name;
    TFieldType Type;
    const char* Largest;
  };
  const TUnsigned Columns[] = {{"t", ftSmallint, "255"},
                               {"s", ftWord, "65535"},
                               {"i", ftFloat, "4294967295"},
                               {"m", ftFloat, "16777215"},
                               {"b", ftString, "18446744073709551615"}};
  for (const TUnsigned& C : Columns) {
    SCOPED_TRACE(C.Name);
    TField* F = T.Table->FieldByName(C.Name);
    EXPECT_EQ(F->DataType(), C.Type);
    EXPECT_EQ(F->AsString(), C.Largest);
  }
  EXPECT_EQ(T.Table->FieldByName("s")->AsInteger(), 65535);
  EXPECT_EQ(T.Table->FieldByName("i")->AsFloat(), 4294967295.0);
  T.Table->Next();
  for (const TUnsigned& C : Columns) EXPECT_EQ(T.Table->FieldByName(C.Name)->AsString(), "0") << C.Name;
}

}  // namespace
}  // namespace zephrin
