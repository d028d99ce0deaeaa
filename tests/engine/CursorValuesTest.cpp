// Field values on the real drivers: every field class read from fetched rows
// into the framework's formats, written back into a row image, and that row
// image accepted by the driver; nulls, empty strings, edge dates, times and
// time stamps, decimals under a decimal-comma setting, bytes with zeros, and
// values that do not fit.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

#include "CursorFixture.h"
#include "support/FormatSettingsScope.h"
#include "zephrin/db/Bcd.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Format.h"
#include "zephrin/rtl/FormatSettings.h"

namespace zephrin::test {
namespace {

// Milliseconds in a day. Time stamps are checked as day number times this plus the milliseconds of
// the day. The 64-bit type matters: 675334 * Day is about 5.8e13, far past 32 bits, yet still
// below 2^53 and so exact as a double.
constexpr std::int64_t Day = 86400000;

// Column types per driver for: s, d, t, ts, dc, f, i16, i32, b, big.
struct DriverTypes {
  // Passed to SourceOf to pick the data source, and also the source of the test's name suffix, so
  // each row needs a different one.
  const char* Kind;
  const char* Date;
  const char* Time;
  const char* Stamp;
  const char* Decimal;
  const char* Float;
  const char* Bool;
  // SQL literals for the boolean column, spliced unquoted into the INSERT statements.
  const char* True;
  const char* False;
};
const DriverTypes Types[] = {
    {"sqlite", "DATE", "TIME", "TIMESTAMP", "NUMERIC(10,2)", "DOUBLE", "BIT", "1", "0"},
    {"postgres", "DATE", "TIME", "TIMESTAMP", "DECIMAL(10,2)", "DOUBLE PRECISION", "BOOLEAN", "TRUE", "FALSE"},
    {"postgres-noupd", "DATE", "TIME", "TIMESTAMP", "DECIMAL(10,2)", "DOUBLE PRECISION", "BOOLEAN", "TRUE", "FALSE"},
    {"mariadb", "DATE", "TIME", "DATETIME", "DECIMAL(10,2)", "DOUBLE", "BIT", "1", "0"},
};

class CursorValues : public ::testing::TestWithParam<DriverTypes> {
 protected:
  // The test body replaces the format settings through SetFormatSettings. As a fixture member this
  // object is built before the body and destroyed after it, and googletest makes a new fixture for
  // each test, so its lifetime spans the whole change.
  FormatSettingsScope Settings;
};

// A fetched row with its record buffer.
struct Record {
  // Held by reference, so the cursor must outlive the record. The row size is read once, in the
  // constructor: build a record only after the cursor has been opened or described.
  TODBC& C;
  std::vector<unsigned char> Bytes;
  explicit Record(TODBC& Cursor) : C(Cursor), Bytes(static_cast<std::size_t>(Cursor.RecordSize()) + 16, 0) {}
  unsigned char* Data() { return Bytes.data(); }

  // T must be the type the field's class delivers, since GetFieldValue receives only an untyped
  // pointer: std::int32_t for dates, times and integers, double for time stamps, decimals and
  // floats, std::uint16_t for booleans. A null leaves the zero from Value{}, so callers have to
  // look at Blank. A call without Result expects success.
  template <class T>
  T Get(int Field, bool& Blank, int* Result = nullptr) {
    T Value{};
    const int R = C.GetFieldValue(static_cast<std::int16_t>(Field), Bytes.data(), bfCurrent, 0, Blank, &Value);
    if (Result)
      *Result = R;
    else
      EXPECT_EQ(R, 0) << "field " << Field;
    return Value;
  }
  // Fields count from 1 and columns from 0, hence Field - 1. The buffer is zeroed and one byte
  // longer than the data, so a value that fills the column still ends in a terminator.
  std::string Text(int Field, bool& Blank) {
    std::vector<char> Value(C.Column(Field - 1).DataLength() + 1, 0);
    EXPECT_EQ(C.GetFieldValue(static_cast<std::int16_t>(Field), Bytes.data(), bfCurrent, 0, Blank, Value.data()), 0);
    return Value.data();
  }
  // A null destination asks just for the null state, so this works for a field of each class
  // without a buffer of the matching type.
  bool IsNull(int Field) {
    bool Blank = false;
    C.GetFieldValue(static_cast<std::int16_t>(Field), Bytes.data(), bfCurrent, 0, Blank, nullptr);
    return Blank;
  }
};

// Reads four stored rows, then builds a fifth row image by hand, checks its bytes, binds it to an
// INSERT into the second table and reads back what the server stored. The image is laid out by the
// column descriptors of the cursor on the first table, which fit because both tables are created
// from the same column list.
TEST_P(CursorValues, ReadWriteAndSendEveryClass) {
  const DriverTypes& K = GetParam();
  const DataSource Ds = SourceOf(K.Kind);
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string T = TableName("vals"), Copy = TableName("valcopy");
  const std::string Ddl = std::string(" (id INTEGER, s VARCHAR(20), d ") + K.Date + ", t " + K.Time + ", ts " +
                          K.Stamp + ", dc " + K.Decimal + ", f " + K.Float + ", i16 SMALLINT, i32 INTEGER, b " +
                          K.Bool + ", big BIGINT)";
  // Row 1 holds ordinary values with a time stamp before 1899-12-30, row 2 only an id, row 3 the
  // values easily mistaken for null (empty string, midnight, 1899-12-30) and lower limits, row 4
  // upper limits of the dates and times.
  ExecSql(Ds, {"DROP TABLE IF EXISTS " + T, "DROP TABLE IF EXISTS " + Copy, "CREATE TABLE " + T + Ddl,
               "CREATE TABLE " + Copy + Ddl,
               "INSERT INTO " + T +
                   " VALUES (1, 'abc', '2000-02-29', '13:05:09', '1850-01-01 06:00:00', "
                   "-12345678.90, 1.5, -123, 123456, " +
                   K.True + ", 9223372036854775807)",
               "INSERT INTO " + T + " (id) VALUES (2)",
               "INSERT INTO " + T +
                   " VALUES (3, '', '0001-01-01', '00:00:00', '1899-12-30 00:00:00', "
                   "12.50, -0.25, 32767, -2147483648, " +
                   K.False + ", -9223372036854775808)",
               "INSERT INTO " + T +
                   " VALUES (4, 'z', '9999-12-31', '23:59:59', '9999-12-31 23:59:59', "
                   "0.01, 0, -32768, 0, " +
                   K.False + ", 0)"});
  // Declared before Conn, so C++ destroys them after it: the connection object is already gone
  // when these two end.
  TableDropper D1{Ds, T}, D2{Ds, Copy};
  // A decimal comma and a dot between time parts in the application's
  // settings must not reach the driver's text.
  TFormatSettings Comma = *GetFormatSettings();
  // Point and comma swap roles here. Code that parsed the driver's "12.50" with these settings
  // would meet a thousand separator where the decimal point stands.
  Comma.DecimalSeparator = ',';
  Comma.ThousandSeparator = '.';
  Comma.TimeSeparator = '.';
  SetFormatSettings(Comma);

  CursorConnection Conn(Ds);
  // The checks below address fields by position, id being 1 and big 11, and count on ORDER BY to
  // deliver ids 1 to 4 in turn.
  TODBC& C = Conn.Open("SELECT id, s, d, t, ts, dc, f, i16, i32, b, big FROM " + T + " ORDER BY id");
  // A BIGINT reaches the application as text while its SQL type stays SQL_BIGINT. A double could
  // not carry it: 9223372036854775807 needs 63 bits and a double has 53.
  EXPECT_EQ(C.Column(10).FieldClass(), fcZSTRING);
  EXPECT_EQ(C.Column(10).SqlType(), SQL_BIGINT);
  bool Blank = false;

  Record R1(C);
  ASSERT_EQ(C.GetNextRow(R1.Data()), rsRow);
  EXPECT_EQ(R1.Text(2, Blank), "abc");
  EXPECT_FALSE(Blank);
  // Dates are day numbers with 0001-01-01 as day 1. The 1999 full years before 2000 give 1999 *
  // 365 + 499 - 19 + 4 = 730119 days, and 29 February is day 60 of its year, which makes 730179.
  EXPECT_EQ(R1.Get<std::int32_t>(3, Blank), 730179);
  // Times are milliseconds since midnight: 13 * 3600000 + 5 * 60000 + 9 * 1000 = 47109000.
  EXPECT_EQ(R1.Get<std::int32_t>(4, Blank), 47109000);
  // 1850-01-01 is day 675334, before the framework's day 0 at 693594. The six hours are still
  // added forward from the start of that day, not counted back from it.
  EXPECT_EQ(R1.Get<double>(5, Blank), static_cast<double>(675334 * Day + 6 * 3600000));
  EXPECT_FALSE(Blank);
  // Compared without a tolerance: the text has to become the same double the compiler makes of the
  // literal, so a conversion off by one last bit fails.
  EXPECT_EQ(R1.Get<double>(6, Blank), -12345678.90);
  EXPECT_EQ(R1.Get<double>(7, Blank), 1.5);
  EXPECT_EQ(R1.Get<std::int32_t>(8, Blank), -123);
  EXPECT_EQ(R1.Get<std::int32_t>(9, Blank), 123456);
  EXPECT_EQ(R1.Get<std::uint16_t>(10, Blank), 1);
  EXPECT_EQ(R1.Text(11, Blank), "9223372036854775807");
  EXPECT_FALSE(R1.IsNull(2));

  Record R2(C);
  ASSERT_EQ(C.GetNextRow(R2.Data()), rsRow);
  // Starts at field 2 because the id is the one column this row was given.
  for (int F = 2; F <= 11; ++F) EXPECT_TRUE(R2.IsNull(F)) << F;
  // A null leaves the destination as it was, so an application that ignores Blank would go on with
  // its previous value. The 77 shows that nothing was written.
  std::int32_t Untouched = 77;
  EXPECT_EQ(C.GetFieldValue(3, R2.Data(), bfCurrent, 0, Blank, &Untouched), 0);
  EXPECT_TRUE(Blank);
  EXPECT_EQ(Untouched, 77);

  Record R3(C);
  ASSERT_EQ(C.GetNextRow(R3.Data()), rsRow);
  EXPECT_FALSE(R3.IsNull(2)) << "an empty string is a value";
  EXPECT_EQ(R3.Text(2, Blank), "");
  EXPECT_FALSE(Blank);
  EXPECT_EQ(R3.Get<std::int32_t>(3, Blank), 1);
  EXPECT_EQ(R3.Get<std::int32_t>(4, Blank), 0);
  EXPECT_FALSE(Blank) << "midnight is a value";
  EXPECT_EQ(R3.Get<double>(5, Blank), 693594.0 * Day);
  EXPECT_FALSE(Blank) << "1899-12-30 00:00:00 is a value";
  EXPECT_FALSE(R3.IsNull(5));
  EXPECT_EQ(R3.Get<double>(6, Blank), 12.5);
  EXPECT_EQ(R3.Get<double>(7, Blank), -0.25);
  EXPECT_EQ(R3.Get<std::int32_t>(8, Blank), 32767);
  // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would be
  // applied to an already wider literal.
  EXPECT_EQ(R3.Get<std::int32_t>(9, Blank), -2147483647 - 1);
  EXPECT_EQ(R3.Get<std::uint16_t>(10, Blank), 0);
  EXPECT_EQ(R3.Text(11, Blank), "-9223372036854775808");

  Record R4(C);
  ASSERT_EQ(C.GetNextRow(R4.Data()), rsRow);
  // The last day with a four-digit year: 9999 * 365 + 2499 - 99 + 24 = 3652059.
  EXPECT_EQ(R4.Get<std::int32_t>(3, Blank), 3652059);
  EXPECT_EQ(R4.Get<std::int32_t>(4, Blank), 86399000);
  EXPECT_EQ(R4.Get<double>(5, Blank), static_cast<double>(3652059 * Day + 86399000));
  EXPECT_EQ(R4.Get<std::int32_t>(8, Blank), -32768);

  // Write a record value by value, check the driver's text in the row
  // image, send the row image to the driver, and read what it stored.
  Record W(C);
  // After this each of the eleven fields must read as null, so a column that is never set goes to
  // the server as NULL and not as a zero.
  C.InitRecord(W.Data());
  for (int F = 1; F <= 11; ++F) EXPECT_TRUE(W.IsNull(F)) << F;
  // The widths matter, as SetFieldValue gets bare pointers: Small is 32 bits wide although its
  // column is a SMALLINT, and the boolean below is 16 bits.
  const std::int32_t Id = 9, Date = 675334, Time = 47109000, Small = -5, Int = 77;
  const double Stamp = static_cast<double>(675334 * Day + 6 * 3600000), Dec = -12345678.90, Flt = 2.25;
  const std::uint16_t Bool = 1;
  C.SetFieldValue(1, W.Data(), &Id);
  C.SetFieldValue(2, W.Data(), "hello");
  C.SetFieldValue(3, W.Data(), &Date);
  C.SetFieldValue(4, W.Data(), &Time);
  C.SetFieldValue(5, W.Data(), &Stamp);
  C.SetFieldValue(6, W.Data(), &Dec);
  C.SetFieldValue(7, W.Data(), &Flt);
  C.SetFieldValue(8, W.Data(), &Small);
  C.SetFieldValue(9, W.Data(), &Int);
  C.SetFieldValue(10, W.Data(), &Bool);
  // This is -(2^53 + 1). A detour through a double would turn it into -9007199254740992, so it
  // shows the digits are kept as text.
  C.SetFieldValue(11, W.Data(), "-9007199254740993");
  // Reads the column's area up to its first zero byte, which makes sense only for columns held as
  // text.
  auto AreaText = [&](int F) {
    return std::string(reinterpret_cast<const char*>(W.Data() + C.Column(F - 1).DataOffset()));
  };
  // The 16-bit indicator of a field in the row image. Zero stands for null; for other values its
  // meaning depends on the class, as the checks below show.
  auto Slot = [&](int F) { return LoadAt<std::uint16_t>(W.Data(), C.Column(F - 1).IndicatorOffset()); };
  EXPECT_EQ(AreaText(2), "hello");
  EXPECT_EQ(Slot(2), 5);
  EXPECT_EQ(AreaText(3), "1850-01-01");
  // Date, time and time stamp indicators are two more than the length of their text: 12 for 10
  // characters, 10 for 8 and 21 for 19. Strings and decimal text store the plain length, as with
  // "hello" and 5.
  EXPECT_EQ(Slot(3), 12);
  EXPECT_EQ(AreaText(4), "13:05:09");
  EXPECT_EQ(Slot(4), 10);
  EXPECT_EQ(AreaText(5), "1850-01-01 06:00:00");
  EXPECT_EQ(Slot(5), 21);
  // The text form is checked only where the driver's decimals are held as text; otherwise the area
  // cannot be read as a string. The value itself is compared further down in both cases.
  if (C.Column(5).IsNumericText()) {
    EXPECT_EQ(AreaText(6), "-12345678.90");
    EXPECT_EQ(Slot(6), 12);
  }
  // Every value reads back as written.
  EXPECT_EQ(W.Get<std::int32_t>(3, Blank), Date);
  EXPECT_EQ(W.Get<std::int32_t>(4, Blank), Time);
  EXPECT_EQ(W.Get<double>(5, Blank), Stamp);
  EXPECT_EQ(W.Get<double>(6, Blank), Dec);
  EXPECT_EQ(W.Get<std::int32_t>(8, Blank), Small);
  EXPECT_EQ(W.Get<std::uint16_t>(10, Blank), 1);

  // The driver takes the row image as parameters: text columns with their
  // terminator, the others by their indicator.
  SQLHSTMT Insert = AllocStatement(Conn.Dbc());
  // Sized once and never grown: SQLBindParameter keeps the address of each element and the driver
  // reads it at execution, so a reallocation in between would leave it with stale pointers.
  std::vector<SQLLEN> Ind(11);
  for (int F = 1; F <= 11; ++F) {
    const TColumnDesc& D = C.Column(F - 1);
    const std::uint16_t S = Slot(F);
    // Text cannot use its slot as a byte count, because a date's slot says 12 where the text has
    // 10 characters; SQL_NTS makes the driver stop at the terminator. Fixed binary values pass
    // their slot on, and slot 0 becomes SQL NULL.
    Ind[F - 1] = S == 0 ? SQL_NULL_DATA : D.BufferType() == SQL_C_CHAR ? SQL_NTS : static_cast<SQLLEN>(S);
    const SQLSMALLINT Sql = D.SqlType();
    const SQLULEN Size = D.BufferType() == SQL_C_CHAR ? D.AreaLength() : D.DataLength();
    // Binds straight into the row image without a copy. W must stay alive and unchanged until the
    // statement has run.
    ASSERT_TRUE(Succeeded(SQLBindParameter(Insert, static_cast<SQLUSMALLINT>(F), SQL_PARAM_INPUT, D.BufferType(), Sql,
                                           Size, D.Scale(), W.Data() + D.DataOffset(),
                                           static_cast<SQLLEN>(D.AreaLength()), &Ind[F - 1])))
        << F;
  }
  const std::string Sql = "INSERT INTO " + Copy + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  SQLRETURN Rc = SQLExecDirect(Insert, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Sql.c_str())), SQL_NTS);
  // The diagnostics belong to the statement handle, so they are read before the handle is freed.
  if (!Succeeded(Rc)) {
    std::string State;
    int Count = 0;
    ADD_FAILURE() << DiagnosticText(SQL_HANDLE_STMT, Insert, State, Count);
  }
  FreeStatement(Insert);
  const auto Rows = QuerySql(Ds, "SELECT s, d, t, ts, dc, f, i16, i32, big FROM " + Copy);
  ASSERT_EQ(Rows.size(), 1u);
  EXPECT_EQ(Rows[0][0], "hello");
  EXPECT_EQ(Rows[0][1], "1850-01-01");
  EXPECT_EQ(Rows[0][2], "13:05:09");
  // The first 19 characters are the date and time to the second; a fraction that a driver appends
  // is left out of the comparison.
  EXPECT_EQ(Rows[0][3].substr(0, 19), "1850-01-01 06:00:00");
  // Decimals and floats are compared as numbers, since drivers may differ in trailing zeros.
  EXPECT_EQ(std::stod(Rows[0][4]), -12345678.90);
  EXPECT_EQ(std::stod(Rows[0][5]), 2.25);
  EXPECT_EQ(Rows[0][6], "-5");
  EXPECT_EQ(Rows[0][7], "77");
  EXPECT_EQ(Rows[0][8], "-9007199254740993");

  // Null clears a column; the empty string is a value.
  C.SetFieldValue(6, W.Data(), nullptr);
  EXPECT_TRUE(W.IsNull(6));
  // Setting null also wipes the area, so no digits of the former value stay behind in the row
  // image.
  for (std::size_t I = 0; I < C.Column(5).AreaLength(); ++I) EXPECT_EQ(W.Data()[C.Column(5).DataOffset() + I], 0);
  C.SetFieldValue(2, W.Data(), "");
  EXPECT_FALSE(W.IsNull(2));
  EXPECT_EQ(W.Text(2, Blank), "");
  C.SetFieldValue(2, W.Data(), nullptr);
  EXPECT_TRUE(W.IsNull(2));
}

// googletest allows only letters, digits and underscores in these names, so "postgres-noupd"
// becomes "postgres_noupd".
INSTANTIATE_TEST_SUITE_P(Drivers, CursorValues, ::testing::ValuesIn(Types), [](const auto& Info) {
  std::string Name = Info.param.Kind;
  for (char& Ch : Name)
    if (Ch == '-') Ch = '_';
  return Name;
});

// Texts as drivers hand them over, read through a column of each class.
TEST(CursorValueText, ConversionsOfStoredText) {
  const DataSource Ds = FreshSqlite();
  ExecSql(Ds, {"CREATE TABLE t (d DATE, t TIME, ts TIMESTAMP, s VARCHAR(4))"});
  CursorConnection Conn(Ds);
  // No row is fetched here. The cursor supplies just the column layout, and Put places each text
  // in the row image itself, which allows texts that a table might not accept.
  TODBC& C = Conn.Describe("SELECT d, t, ts, s FROM t");
  std::vector<unsigned char> Rec(C.Props().RecordSize(), 0);
  // Clears the whole area first so that a shorter text does not keep the tail of the one before,
  // and copies at most AreaLength() - 1 bytes so that a terminator remains. The indicator gets the
  // full length even when the copy is shortened.
  auto Put = [&](int F, const std::string& Text) {
    const TColumnDesc& D = C.Column(F - 1);
    std::memset(Rec.data() + D.DataOffset(), 0, D.AreaLength());
    std::memcpy(Rec.data() + D.DataOffset(), Text.data(), std::min(Text.size(), D.AreaLength() - 1));
    // Zero would mark the field as null, so an empty text is stored with indicator 1.
    StoreAt<std::uint16_t>(Rec.data(), D.IndicatorOffset(), static_cast<std::uint16_t>(Text.size() ? Text.size() : 1));
  };
  // Result is the return code, 0 for a conversion and -1 for text that is refused. Value counts
  // only when the result is 0 and Blank is false.
  struct Case {
    int Field;
    const char* Text;
    int Result;
    bool Blank;
    double Value;
  };
  // Rounding up may carry into the next day for a time stamp but not for a time: 23:59:59.9996
  // becomes day 739083 at midnight in field 3, yet stays 86399999 in field 2. The last day of year
  // 9999 has no successor, so there the time stamp stops at its final millisecond, 3652060 *
  // 86400000 - 1.
  const Case Cases[] = {
      {1, "2000-02-29", 0, false, 730179},
      {1, "0000-00-00", 0, true, 0},
      {1, "2001-02-29", -1, false, -1},  // no such day
      {1, "20x0-01-01", -1, false, -1},
      {1, "2000-02-2", -1, false, -1},  // its terminator inside the ten characters
      {1, "2000-2-29", -1, false, -1},
      {1, "2000-02-29 00:00", 0, false, 730179},  // a date read from the start of its text
      {2, "13:05:09", 0, false, 47109000},
      {2, "00:00:00", 0, false, 0},  // midnight is a value
      {2, "24:00:00", -1, false, -1},
      // Fractions of a second: milliseconds kept, finer ones rounded to the
      // nearest; a time never rounds up past the day.
      {2, "23:59:59.999", 0, false, 86399999},
      {2, "03:14:08.5", 0, false, 11648500},
      {2, "00:00:00.0005", 0, false, 1},
      {2, "00:00:00.0004999", 0, false, 0},
      {2, "23:59:59.9996", 0, false, 86399999},
      // Day 0 of the framework's date-time is a value; only the zero date
      // of some servers without a time has none.
      {3, "1899-12-30 00:00:00", 0, false, 693594.0 * 86400000},
      {3, "0000-00-00 00:00:00", 0, true, 0},
      {3, "1899-12-30 00:00:01", 0, false, 693594.0 * 86400000 + 1000},
      {3, "1850-01-01 06:00:00", 0, false, 675334.0 * 86400000 + 21600000},
      {3, "0000-00-00 12:00:00", 0, false, 693594.0 * 86400000 + 43200000},
      {3, "2024-07-15 23:59:59.123456", 0, false, 739082.0 * 86400000 + 86399123},
      {3, "2024-07-15 23:59:59.9996", 0, false, 739083.0 * 86400000},
      {3, "9999-12-31 23:59:59.9999", 0, false, 3652060.0 * 86400000 - 1},
      {3, "garbage", -1, false, -1},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Text);
    Put(K.Field, K.Text);
    // Starts as the opposite of what is expected, so a call that forgets to set it fails, for
    // refused texts too.
    bool Blank = !K.Blank;
    double AsDouble = -1;
    std::int32_t AsInt = -1;
    // Field 3 is the time stamp and delivers a double; the date and the time deliver 32-bit
    // integers. Both variables start at -1, which none of the accepted cases yields.
    void* Dest = K.Field == 3 ? static_cast<void*>(&AsDouble) : static_cast<void*>(&AsInt);
    EXPECT_EQ(C.GetFieldValue(static_cast<std::int16_t>(K.Field), Rec.data(), bfCurrent, 0, Blank, Dest), K.Result);
    EXPECT_EQ(Blank, K.Blank);
    const double Got = K.Field == 3 ? AsDouble : AsInt;
    if (K.Result == 0 && !K.Blank) {
      EXPECT_EQ(Got, K.Value);
    }
    if (K.Result != 0) {
      EXPECT_EQ(Got, -1) << "destination kept";
    }
  }
}

TEST(CursorValueText, ValuesThatDoNotFitAreRefused) {
  const DataSource Ds = Postgres(true);
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string T = TableName("fit");
  ExecSql(Ds, {"DROP TABLE IF EXISTS " + T, "CREATE TABLE " + T + " (s VARCHAR(3), n DECIMAL(4,2), ts TIMESTAMP)"});
  TableDropper Drop{Ds, T};
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Describe("SELECT s, n, ts FROM " + T);
  // Eight extra bytes of 0xEE follow the row image as a guard. They are compared at the end, after
  // both the accepted and the refused writes.
  std::vector<unsigned char> Rec(C.Props().RecordSize() + 8, 0xEE);
  C.InitRecord(Rec.data());
  const std::size_t End = C.Props().RecordSize();
  // The length comes from the column descriptor and not from the 3 in the table definition, so the
  // text is one past the limit that the engine itself applies.
  const std::string Long(C.Column(0).Units() + 1, 'x');
  try {
    C.SetFieldValue(1, Rec.data(), Long.c_str());
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& E) {
    EXPECT_NE(E.Message().find("'s'"), std::string::npos) << E.Message();
  }
  const std::string Fits(C.Column(0).Units(), 'y');
  C.SetFieldValue(1, Rec.data(), Fits.c_str());
  // A text of exactly the permitted length is accepted, which together with the refusal above pins
  // the limit to the character.
  EXPECT_EQ(LoadAt<std::uint16_t>(Rec.data(), C.Column(0).IndicatorOffset()), Fits.size());
  // 1e300 has far too many digits, NaN has no decimal text at all, and 99.99 is the largest value
  // of DECIMAL(4,2).
  const double Huge = 1e300, Ok = 99.99, Nan = std::nan("");
  EXPECT_THROW(C.SetFieldValue(2, Rec.data(), &Huge), EDatabaseError);
  EXPECT_THROW(C.SetFieldValue(2, Rec.data(), &Nan), EDatabaseError);
  C.SetFieldValue(2, Rec.data(), &Ok);
  EXPECT_STREQ(reinterpret_cast<const char*>(Rec.data() + C.Column(1).DataOffset()), "99.99");
  // Five milliseconds before the zero of the scale. Day 1 is 0001-01-01, so there is no calendar
  // date to write.
  const double BeforeYearOne = -5.0;
  EXPECT_THROW(C.SetFieldValue(3, Rec.data(), &BeforeYearOne), EDatabaseError);
  for (std::size_t I = End; I < Rec.size(); ++I) EXPECT_EQ(Rec[I], 0xEE) << "written past the row image";
}

// Bytes travel by their length, zero bytes included.
TEST(CursorValueBytes, FixedAndVariableBytesOnMariaDB) {
  const DataSource Ds = MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string T = TableName("bytes");
  ExecSql(Ds, {"DROP TABLE IF EXISTS " + T, "CREATE TABLE " + T + " (id INTEGER, fb BINARY(4), vb VARBINARY(10))",
               "INSERT INTO " + T + " VALUES (1, x'00010002', x'00ff0000fe')"});
  TableDropper Drop{Ds, T};
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Open("SELECT id, fb, vb FROM " + T);
  ASSERT_EQ(C.Column(1).FieldClass(), fcBYTES);
  ASSERT_EQ(C.Column(2).FieldClass(), fcVARBYTES);
  std::vector<unsigned char> Rec(C.RecordSize(), 0);
  ASSERT_EQ(C.GetNextRow(Rec.data()), rsRow);
  bool Blank = true;
  // One byte more than the column holds. The fifth byte must keep its 9, which shows that exactly
  // four bytes are copied.
  unsigned char Fixed[5] = {9, 9, 9, 9, 9};
  EXPECT_EQ(C.GetFieldValue(2, Rec.data(), bfCurrent, 0, Blank, Fixed), 0);
  EXPECT_EQ(std::vector<unsigned char>(Fixed, Fixed + 5), (std::vector<unsigned char>{0, 1, 0, 2, 9}));
  // Variable bytes come with a 16-bit length in front, so the buffer is 2 + 10 bytes and the data
  // starts at index 2.
  unsigned char Var[12] = {};
  EXPECT_EQ(C.GetFieldValue(3, Rec.data(), bfCurrent, 0, Blank, Var), 0);
  EXPECT_FALSE(Blank);
  EXPECT_EQ(LoadAt<std::uint16_t>(Var, 0), 5);
  EXPECT_EQ(std::vector<unsigned char>(Var + 2, Var + 7), (std::vector<unsigned char>{0, 0xff, 0, 0, 0xfe}));

  // Written back by length.
  const unsigned char NewFixed[4] = {0, 0, 7, 0};
  // The length 3 in its first two bytes, low byte first, then the data 0, 0, 5. Stopping at a zero
  // byte would lose all of it.
  unsigned char NewVar[2 + 3] = {3, 0, 0, 0, 5};
  C.SetFieldValue(2, Rec.data(), NewFixed);
  C.SetFieldValue(3, Rec.data(), NewVar);
  // Both indicators count data bytes alone: 4 for the fixed column, whose length comes from the
  // column, and 3 for the variable one, without its two-byte prefix.
  EXPECT_EQ(LoadAt<std::uint16_t>(Rec.data(), C.Column(1).IndicatorOffset()), 4);
  EXPECT_EQ(LoadAt<std::uint16_t>(Rec.data(), C.Column(2).IndicatorOffset()), 3);
  EXPECT_EQ(C.GetFieldValue(3, Rec.data(), bfCurrent, 0, Blank, Var), 0);
  EXPECT_EQ(LoadAt<std::uint16_t>(Var, 0), 3);
  // Var still holds the bytes of the first read, where index 4 was 0. Finding 5 there shows that
  // the third data byte was really replaced.
  EXPECT_EQ(Var[4], 5);
  // Announces 11 bytes for a column of 10, and the buffer really has that many.
  unsigned char TooLong[2 + 11] = {11, 0};
  EXPECT_THROW(C.SetFieldValue(3, Rec.data(), TooLong), EDatabaseError);
}

}  // namespace
}  // namespace zephrin::test

namespace zephrin::test {
namespace {

// Fractions of a second are kept to the millisecond: the text has room for
// a fraction of nine digits, and finer ones are rounded to the nearest.
TEST(CursorValueStamps, FractionsOfSecondsAreKept) {
  const DataSource Ds = Postgres(true);
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string T = TableName("frac");
  ExecSql(Ds, {"DROP TABLE IF EXISTS " + T, "CREATE TABLE " + T + " (ts TIMESTAMP, t TIME)",
               "INSERT INTO " + T + " VALUES ('2024-07-15 10:20:30.123556', '10:20:30.5')"});
  TableDropper Drop{Ds, T};
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Open("SELECT ts, t FROM " + T);
  std::vector<unsigned char> Rec(C.RecordSize());
  ASSERT_EQ(C.GetNextRow(Rec.data()), rsRow);
  // The six-digit fraction makes a text of 26 characters, which must fit the field without being
  // marked as too long.
  EXPECT_FALSE(C.ValueTooLong(1, Rec.data()));
  bool Blank = true;
  double Stamp = 0;
  std::int32_t Time = 0;
  EXPECT_EQ(C.GetFieldValue(1, Rec.data(), bfCurrent, 0, Blank, &Stamp), 0);
  // 10:20:30 is 37230 seconds. The fraction .123556 rounds to 124 milliseconds, where cutting it
  // off would give 123.
  EXPECT_EQ(Stamp, 739082.0 * 86400000 + (10 * 3600 + 20 * 60 + 30) * 1000.0 + 124);
  EXPECT_EQ(C.GetFieldValue(2, Rec.data(), bfCurrent, 0, Blank, &Time), 0);
  EXPECT_EQ(Time, (10 * 3600 + 20 * 60 + 30) * 1000 + 500);
}

}  // namespace
}  // namespace zephrin::test

namespace zephrin::test {
namespace {

// SQLite reports DECIMAL(p,s) as text of length p: its values read exactly,
// are written as text of the column's full precision and scale, and reach
// the driver and come back unchanged, under a decimal-comma setting too.
TEST(CursorDecimalText, SqliteDecimalsReadAndWriteExactly) {
  // Declared first, so it is destroyed last, after the cursor and the connection that work under
  // the changed settings.
  FormatSettingsScope Settings;
  TFormatSettings Comma = *GetFormatSettings();
  Comma.DecimalSeparator = ',';
  Comma.ThousandSeparator = '.';
  SetFormatSettings(Comma);
  const DataSource Ds = FreshSqlite();
  const std::string Ddl = " (id INTEGER, a DECIMAL(10,2), b DECIMAL(4,2), c DECIMAL(15), n NUMERIC(10,2))";
  // SQLite keeps 123.456 in the DECIMAL(15) column c as it is, so the value reads back with a
  // fraction that the column's scale of 0 does not allow for. 99999999.99 is the largest value of
  // DECIMAL(10,2).
  ExecSql(Ds,
          {"CREATE TABLE t" + Ddl, "CREATE TABLE copy" + Ddl,
           "INSERT INTO t VALUES (1, -12345678.90, -0.99, 123.456, -12345678.90)",
           "INSERT INTO t VALUES (2, 0.05, 0.05, -7, 0.05)",
           "INSERT INTO t VALUES (3, 99999999.99, 0, 123456789012345, 99999999.99)", "INSERT INTO t (id) VALUES (4)"});
  struct Values {
    std::int32_t Id;
    double A, B, C, N;
    // These differ from the doubles where the scale applies: 123.456 is written as "123" at scale
    // 0, and 0 as "0.00" at scale 2.
    const char *TextA, *TextB, *TextC;  // as written into the row image
  };
  const Values Rows[] = {
      {1, -12345678.90, -0.99, 123.456, -12345678.90, "-12345678.90", "-0.99", "123"},
      {2, 0.05, 0.05, -7, 0.05, "0.05", "0.05", "-7"},
      {3, 99999999.99, 0, 123456789012345.0, 99999999.99, "99999999.99", "0.00", "123456789012345"},
  };
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Open("SELECT id, a, b, c, n FROM t ORDER BY id");
  // Column() counts from 0, so 1 to 3 are a, b and c, whereas the same numbers passed to Get below
  // would mean id, a and b.
  for (int F = 1; F <= 3; ++F) EXPECT_EQ(C.Column(F).SqlType(), SQL_DECIMAL) << F;
  bool Blank = true;
  for (const Values& V : Rows) {
    SCOPED_TRACE(V.Id);
    Record R(C);
    ASSERT_EQ(C.GetNextRow(R.Data()), rsRow);
    EXPECT_EQ(R.Get<std::int32_t>(1, Blank), V.Id);
    EXPECT_EQ(R.Get<double>(2, Blank), V.A);
    EXPECT_FALSE(Blank);
    EXPECT_EQ(R.Get<double>(3, Blank), V.B);
    EXPECT_EQ(R.Get<double>(4, Blank), V.C);
    EXPECT_EQ(R.Get<double>(5, Blank), V.N);
  }
  Record Nulls(C);
  ASSERT_EQ(C.GetNextRow(Nulls.Data()), rsRow);
  for (int F = 2; F <= 5; ++F) EXPECT_TRUE(Nulls.IsNull(F)) << F;
  EXPECT_EQ(C.GetNextRow(Nulls.Data()), rsEnd);

  // Written with the column's scale and a point, then handed to the driver
  // as the engine binds decimal parameters (column size units - 2).
  SQLHSTMT Insert = AllocStatement(Conn.Dbc());
  for (const Values& V : Rows) {
    SCOPED_TRACE(V.Id);
    Record W(C);
    C.InitRecord(W.Data());
    C.SetFieldValue(1, W.Data(), &V.Id);
    C.SetFieldValue(2, W.Data(), &V.A);
    C.SetFieldValue(3, W.Data(), &V.B);
    C.SetFieldValue(4, W.Data(), &V.C);
    C.SetFieldValue(5, W.Data(), &V.N);
    auto AreaText = [&](int F) {
      return std::string(reinterpret_cast<const char*>(W.Data() + C.Column(F - 1).DataOffset()));
    };
    EXPECT_EQ(AreaText(2), V.TextA);
    EXPECT_EQ(AreaText(3), V.TextB);
    EXPECT_EQ(AreaText(4), V.TextC);
    // For decimals the indicator is the plain text length, 12 for "-12345678.90", without the two
    // that dates and times add.
    EXPECT_EQ(LoadAt<std::uint16_t>(W.Data(), C.Column(1).IndicatorOffset()), std::strlen(V.TextA));
    std::vector<SQLLEN> Ind(5);
    for (int F = 1; F <= 5; ++F) {
      const TColumnDesc& D = C.Column(F - 1);
      const bool Text = D.BufferType() == SQL_C_CHAR;
      // Each value here is set, so there is no null case as in the test over all classes.
      Ind[F - 1] = Text ? SQL_NTS : static_cast<SQLLEN>(D.DataLength());
      ASSERT_TRUE(
          Succeeded(SQLBindParameter(Insert, static_cast<SQLUSMALLINT>(F), SQL_PARAM_INPUT, D.BufferType(), D.SqlType(),
                                     Text ? D.Units() - 2u : D.DataLength(), D.Scale(), W.Data() + D.DataOffset(),
                                     static_cast<SQLLEN>(D.AreaLength()), &Ind[F - 1])))
          << F;
    }
    const char* Sql = "INSERT INTO copy VALUES (?, ?, ?, ?, ?)";
    EXPECT_TRUE(Succeeded(SQLExecDirect(Insert, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Sql)), SQL_NTS)));
    // W and Ind end with this pass of the loop while the statement is used again, so the bindings
    // that point into them are dropped first.
    SQLFreeStmt(Insert, SQL_RESET_PARAMS);
  }
  FreeStatement(Insert);
  TODBC& Back = Conn.Open("SELECT id, a, b, c, n FROM copy ORDER BY id");
  for (const Values& V : Rows) {
    SCOPED_TRACE(V.Id);
    Record R(Back);
    ASSERT_EQ(Back.GetNextRow(R.Data()), rsRow);
    EXPECT_EQ(R.Get<double>(2, Blank), V.A);
    EXPECT_EQ(R.Get<double>(3, Blank), V.B);
    // The copy was filled from the written text, so 123.456 comes back as 123, while the first
    // table returned it with its fraction.
    EXPECT_EQ(R.Get<double>(4, Blank), std::round(V.C)) << "scale 0 rounds";
    EXPECT_EQ(R.Get<double>(5, Blank), V.N);
  }

  // A value with more digits than the text holds is refused, not cut.
  Record W(C);
  // Eleven digits before the point, where DECIMAL(10,2) leaves room for eight.
  const double TooBig = 1e10;
  EXPECT_THROW(C.SetFieldValue(2, W.Data(), &TooBig), EDatabaseError);
}

// A float written into a decimal column is rounded half away from zero from
// its shortest decimal text, as the framework's own fixed formatting and
// the servers' casts of the typed number give it (the binary value of 1.005
// lies just below it); an exact decimal is written digit for digit.
TEST(CursorDecimalText, WrittenAsTheUserTypedThem) {
  // Typed is the number as a user would enter it and goes unquoted into the server's CAST. It has
  // to denote the same decimal as Value, or the two roundings would not be comparable.
  struct TFloatCase {
    int Field;  // 1: DECIMAL(10,2), 2: DECIMAL(5,0)
    double Value;
    const char* Typed;
    const char* Written;
  };
  // 0.125 is an exact tie in binary, and "0.13" rules out rounding half to even, which would give
  // 0.12. -0.001 loses its sign along with its digits, and 9999.5 grows to "10000", the five
  // digits that DECIMAL(5,0) just holds.
  const TFloatCase Floats[] = {
      {1, 1.005, "1.005", "1.01"},    {1, 0.125, "0.125", "0.13"},    {1, 19.995, "19.995", "20.00"},
      {1, -1.005, "-1.005", "-1.01"}, {1, -0.001, "-0.001", "0.00"},  {1, 123.4, "123.4", "123.40"},
      {1, 0.0, "0", "0.00"},          {2, 2.5, "2.5", "3"},           {2, -2.5, "-2.5", "-3"},
      {2, 0.49, "0.49", "0"},         {2, 9999.5, "9999.5", "10000"},
  };
  // Up to 18 significant digits, more than a double keeps, so these travel as TBcd. "0.0100" and
  // "0" show that the digits are written as given, neither trimmed nor padded to the scale.
  const char* Exact[] = {"12345678901234.5678", "-99999999999999.9999", "0.0100", "0"};
  for (const char* Kind : {"sqlite", "postgres", "mariadb"}) {
    SCOPED_TRACE(Kind);
    const DataSource Ds = SourceOf(Kind);
    std::string Why;
    // An unreachable server passes over its own kind and the loop goes on with the next. With CI
    // set in the environment it counts as a failure, so a missing server does not go unnoticed
    // there.
    if (!ServerAvailable(Ds, &Why)) {
      if (::getenv("CI")) ADD_FAILURE() << Why;
      continue;
    }
    const std::string T = TableName("dec_write");
    ExecSql(Ds,
            {"DROP TABLE IF EXISTS " + T, "CREATE TABLE " + T + " (a DECIMAL(10,2), z DECIMAL(5,0), x DECIMAL(18,4))"});
    TableDropper Drop{Ds, T};
    CursorConnection Conn(Ds);
    TODBC& C = Conn.Describe("SELECT a, z, x FROM " + T);
    // Column x takes and delivers a TBcd, unlike a and z, which take doubles. The calls on field 3
    // below pass a TBcd pointer and depend on this.
    ASSERT_EQ(C.Column(2).FieldClass(), fcBCD);
    Record W(C);
    C.InitRecord(W.Data());
    auto AreaText = [&](int F) {
      return std::string(reinterpret_cast<const char*>(W.Data() + C.Column(F - 1).DataOffset()));
    };
    for (const TFloatCase& K : Floats) {
      SCOPED_TRACE(K.Typed);
      // The same row image serves all cases, so a shorter text such as "0.00" after "-1.01" also
      // shows that the old text is properly ended.
      C.SetFieldValue(static_cast<std::int16_t>(K.Field), W.Data(), &K.Value);
      EXPECT_EQ(AreaText(K.Field), K.Written);
      // The engine's text, the framework's fixed formatting and, below, the server's own cast are
      // all held against the same expected string.
      EXPECT_EQ(FloatToStrF(K.Value, ffFixed, 15, K.Field == 1 ? 2 : 0, DriverFormatSettings()), K.Written);
      // SQLite is left out because its CAST to DECIMAL only converts to a number and does not
      // round to the scale.
      if (std::string(Kind) != "sqlite") {
        const std::string Cast =
            std::string("SELECT CAST(") + K.Typed + " AS DECIMAL(" + (K.Field == 1 ? "10,2" : "5,0") + "))";
        EXPECT_EQ(QuerySql(Ds, Cast)[0][0], K.Written);
      }
    }
    for (const char* Text : Exact) {
      SCOPED_TRACE(Text);
      TBcd Value{};
      ASSERT_TRUE(TryStrToBcd(Text, Value));
      C.SetFieldValue(3, W.Data(), &Value);
      EXPECT_EQ(AreaText(3), Text);
      // Reads the value back as TBcd and turns it into text again, so the digits never pass
      // through a double.
      TBcd Back{};
      bool Blank = true;
      ASSERT_EQ(C.GetFieldValue(3, W.Data(), bfCurrent, 0, Blank, &Back), 0);
      std::string Read;
      ASSERT_TRUE(TryBcdToStr(Back, Read));
      EXPECT_EQ(Read, Text);
    }
  }
}

// Decimal text of a float column reads exactly as the general parser
// (std::from_chars) reads it, whatever its form: short plain texts, long
// ones, exponents, signs, leading zeros, a bare point; decimals have no
// negative zero; text that is no number is refused (-1). The column holds
// 15 digits, so texts of up to 18 characters fit its area.
TEST(CursorDecimalText, TextsReadAsTheGeneralParserReadsThem) {
  const DataSource Ds = FreshSqlite();
  ExecSql(Ds, {"CREATE TABLE t (a DECIMAL(15,10))", "INSERT INTO t VALUES (1)"});
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Open("SELECT a FROM t");
  const TColumnDesc& D = C.Column(0);
  // Asserted because Read writes characters straight into the area, which would mean nothing in a
  // binary one.
  ASSERT_TRUE(D.IsNumericText());
  Record R(C);
  ASSERT_EQ(C.GetNextRow(R.Data()), rsRow);
  // Puts `Text` into the row image as the driver would have fetched it.
  auto Read = [&](const std::string& Text, int& Result) {
    unsigned char* Area = R.Data() + D.DataOffset();
    std::memset(Area, 0, D.AreaLength());
    // Copies without a limit, so the text must be shorter than the area. The loop over Texts skips
    // longer ones, and the refused texts have at most five characters.
    std::memcpy(Area, Text.data(), Text.size());
    StoreAt<std::uint16_t>(R.Data(), D.IndicatorOffset(), static_cast<std::uint16_t>(Text.size()));
    bool Blank = true;
    double Value = -1;
    Result = C.GetFieldValue(1, R.Data(), bfCurrent, 0, Blank, &Value);
    return Value;
  };
  // The reference result. std::from_chars accepts neither leading blanks nor a plus sign, so both
  // are removed first. The text must contain a character other than a blank, otherwise Begin is no
  // valid index.
  auto Parsed = [](const std::string& Text) {
    std::size_t Begin = Text.find_first_not_of(' ');
    const std::size_t End = Text.find_last_not_of(' ') + 1;
    if (Text[Begin] == '+') ++Begin;
    double Value = 0;
    std::from_chars(Text.data() + Begin, Text.data() + End, Value);
    // Minus zero compares equal to 0, so this turns it into plus zero, as expected of a decimal.
    return Value == 0 ? 0.0 : Value;
  };
  // Compares the bits, because == would treat 0.0 and -0.0 as equal and hide a wrong sign.
  auto Same = [](double A, double B) { return std::memcmp(&A, &B, sizeof A) == 0; };

  // Includes both sides of 2^53 = 9007199254740992, where doubles stop holding each integer, and
  // texts of many digits or zeros. Entries too long for the column's area are passed over in the
  // loop below.
  std::vector<std::string> Texts = {"0",
                                    "-0",
                                    "0.05",
                                    "-12345678.90",
                                    "123456789012345",
                                    "1234567890123456",
                                    "9007199254740993",
                                    "0.1234567890123456789012",
                                    "0.0000000000000000000001",
                                    "0.00000000000000000000001",
                                    "1e5",
                                    "1.5E-3",
                                    "  7.25 ",
                                    "+3.5",
                                    "00012.50",
                                    "1.",
                                    ".5",
                                    "-.5",
                                    "999999999999999.9",
                                    "0.30000000000000004",
                                    "9007199254740991",
                                    "9007199254740992",
                                    "900719925474099.3",
                                    "12345678901234567890",
                                    "0000000000000000000012.5"};
  // Random plain texts of 1 to 16 digits with the point anywhere.
  std::uint64_t Seed = 12345;
  // A linear congruential generator with a fixed seed, so each run tests the same texts. The
  // callers shift the result right because the low bits of such a generator repeat after short
  // periods.
  auto Next = [&] { return Seed = Seed * 6364136223846793005ULL + 1442695040888963407ULL; };
  for (int I = 0; I < 5000; ++I) {
    // The shift by 33 leaves 31 bits, so the int cannot be negative and the remainder stays within
    // 0 to 15.
    const int Digits = 1 + static_cast<int>(Next() >> 33) % 16;
    std::string Text = (Next() >> 40) % 2 ? "-" : "";
    std::string Number;
    for (int K = 0; K < Digits; ++K) Number += static_cast<char>('0' + (Next() >> 35) % 10);
    // Ranges from 0 to the number of digits. For "5", 0 gives ".5" and 1, the full length, leaves
    // "5" without a point.
    const std::size_t Point = (Next() >> 37) % (Number.size() + 1);
    if (Point < Number.size()) Number.insert(Point, ".");
    Texts.push_back(Text + Number);
  }
  int Wrong = 0;
  for (const std::string& Text : Texts) {
    if (Text.size() >= D.AreaLength()) continue;
    int Result = 0;
    const double Value = Read(Text, Result);
    // The count goes up for each mismatch, but only the first five are printed, so a broken parser
    // does not flood the log with thousands of lines. The check after the loop reports the total.
    if ((Result != 0 || !Same(Value, Parsed(Text))) && ++Wrong <= 5)
      ADD_FAILURE() << "'" << Text << "' read " << Value << " (result " << Result << "), expected " << Parsed(Text);
  }
  EXPECT_EQ(Wrong, 0);
  // Each has a usable start or no digit at all: "12a" and "1-2" must not be read as 12 and 1, so
  // the whole text has to be a number.
  for (const std::string Bad : {"1.2.3", "abc", "-", ".", "1-2", "12a"}) {
    int Result = 0;
    Read(Bad, Result);
    EXPECT_EQ(Result, -1) << Bad;
  }
}

}  // namespace
}  // namespace zephrin::test
