// Preparing dataset cursors and laying out and binding query parameters,
// on the real drivers.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "LiveConnection.h"
#include "engine/CursorName.h"
#include "engine/FetchedLength.h"
#include "support/TestSupport.h"
#include "zephrin/engine/ByteLayout.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Prepare.h"

namespace zephrin {
namespace {

using test::DataSource;
using test::LiveConnection;

// Both Postgres set-ups and MariaDB. Loops over this list call ZEPHRIN_REQUIRE_SERVER for an entry
// before they touch it.
std::vector<DataSource> ServerSources() { return {test::Postgres(true), test::Postgres(false), test::MariaDB()}; }

// --- PrepareCursorStatement --------------------------------------------------

struct AttrCase {
  // Shown in the trace of a failing case.
  const char* Name;
  ODBCOpenMode OpenMode;
  // Direction and mode together choose the cursor type: ForwardOnly or cmNone alone is enough for
  // a forward-only cursor, otherwise it is static.
  TCursorDirection Direction;
  TCursorMode Mode;
  SQLULEN CursorType;
  SQLULEN Concurrency;
};

const AttrCase AttrCases[] = {
    {"read-only static", ODBCREADONLY, TCursorDirection::Scrollable, cmPositionedSql, SQL_CURSOR_STATIC,
     SQL_CONCUR_READ_ONLY},
    {"read-only forward", ODBCREADONLY, TCursorDirection::ForwardOnly, cmPositionedSql, SQL_CURSOR_FORWARD_ONLY,
     SQL_CONCUR_READ_ONLY},
    {"no cursor mode is forward", ODBCREADONLY, TCursorDirection::Scrollable, cmNone, SQL_CURSOR_FORWARD_ONLY,
     SQL_CONCUR_READ_ONLY},
    {"read-write static", ODBCREADWRITE, TCursorDirection::Scrollable, cmSetPos, SQL_CURSOR_STATIC, SQL_CONCUR_VALUES},
};

// Reads the attributes back from the driver after the preparation, so it checks what the driver
// kept and not just what was asked for. Each case then runs its statement to show that it is
// usable.
void CheckAttributes(const DataSource& Ds) {
  // A server keeps its tables between runs, so the table is dropped before it is created.
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS prep_t", "CREATE TABLE prep_t (id INTEGER, name VARCHAR(10))",
                     "INSERT INTO prep_t VALUES (1, 'a')", "INSERT INTO prep_t VALUES (2, 'b')"});
  LiveConnection C(Ds);
  for (const AttrCase& Case : AttrCases) {
    SCOPED_TRACE(Case.Name);
    // A new statement for each case, so that no attribute carries over from the case before.
    SQLHSTMT S = C.Statement();
    SQLRETURN Rc = PrepareCursorStatement(S, "SELECT * FROM prep_t", Case.OpenMode, Case.Direction, Case.Mode);
    EXPECT_TRUE(Succeeded(Rc));
    EXPECT_EQ(LiveConnection::Attr(S, SQL_ATTR_CURSOR_TYPE), Case.CursorType);
    EXPECT_EQ(LiveConnection::Attr(S, SQL_ATTR_ROW_BIND_TYPE), SQL_BIND_BY_COLUMN);
    EXPECT_EQ(LiveConnection::Attr(S, SQL_ATTR_USE_BOOKMARKS), SQL_UB_OFF);
    // Drivers answer "option value changed" and keep a concurrency of their
    // own for updatable cursors (SQLite locks, psqlODBC uses row versions);
    // the servers keep a read-only request.
    if (Case.Concurrency == SQL_CONCUR_READ_ONLY && Ds.kind != "sqlite") {
      EXPECT_EQ(LiveConnection::Attr(S, SQL_ATTR_CONCURRENCY), Case.Concurrency);
    }
    // The prepared statement runs and delivers its rows.
    ASSERT_TRUE(Succeeded(SQLExecute(S)));
    int Rows = 0;
    while (Succeeded(SQLFetch(S))) ++Rows;
    EXPECT_EQ(Rows, 2);
  }
}

TEST(PrepareCursorStatementTest, SetsCursorAttributesOnSqlite) { CheckAttributes(test::FreshSqlite()); }

TEST(PrepareCursorStatementTest, SetsCursorAttributesOnServers) {
  for (const DataSource& Ds : ServerSources()) {
    SCOPED_TRACE(Ds.kind);
    ZEPHRIN_REQUIRE_SERVER(Ds);
    CheckAttributes(Ds);
  }
}

// A driver without cursor names (SQLite answers IM001) is prepared all the
// same, and its statement has no name.
TEST(PrepareCursorStatementTest, SqliteStatementHasNoCursorName) {
  DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds, {"CREATE TABLE t (id INTEGER)"});
  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  EXPECT_NO_THROW(PrepareCursorStatement(S, "SELECT * FROM t", ODBCREADWRITE, TCursorDirection::Scrollable, C.Mode()));
  // The refused name must not be remembered, or a positioned statement would refer to a cursor
  // that the driver does not know.
  EXPECT_EQ(CursorNameOf(S), "");
  EXPECT_TRUE(Succeeded(SQLExecute(S)));
}

// On servers every cursor gets its own short name, the one the driver
// reports and the one positioned statements read.
TEST(PrepareCursorStatementTest, ServerCursorsGetShortUniqueNames) {
  for (const DataSource& Ds : ServerSources()) {
    SCOPED_TRACE(Ds.kind);
    ZEPHRIN_REQUIRE_SERVER(Ds);
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS prep_n", "CREATE TABLE prep_n (id INTEGER)"});
    LiveConnection C(Ds);
    // Collects the names in a set, where a repeated name would leave fewer than three entries.
    std::set<std::string> Names;
    for (int i = 0; i < 3; ++i) {
      SQLHSTMT S = C.Statement();
      PrepareCursorStatement(S, "SELECT * FROM prep_n", ODBCREADWRITE, TCursorDirection::Scrollable, C.Mode());
      const std::string Name = CursorNameOf(S);
      ASSERT_FALSE(Name.empty());
      // The name is an S followed by digits, at most ten of them given the limit of 11 characters.
      // The digit search starts at position 1 to pass over the S.
      EXPECT_EQ(Name[0], 'S');
      EXPECT_LE(Name.size(), 11u);
      EXPECT_EQ(Name.find_first_not_of("0123456789", 1), std::string::npos) << Name;
      SQLCHAR Reported[64] = {};
      SQLSMALLINT Len = 0;
      ASSERT_TRUE(Succeeded(SQLGetCursorName(S, Reported, sizeof Reported, &Len)));
      // Ignores case, since a driver may report the name in another case than it was given.
      EXPECT_STRCASEEQ(reinterpret_cast<char*>(Reported), Name.c_str());
      Names.insert(Name);
    }
    EXPECT_EQ(Names.size(), 3u);
  }
}

// Exercises the remembered names without a driver. A name must go when its statement goes: a later
// statement could get the same handle value and would otherwise inherit it.
TEST(PrepareCursorStatementTest, ForgottenStatementHasNoName) {
  // Serves as a lookup key and is not passed to any ODBC call, so it need not be a real handle.
  SQLHSTMT Fake = reinterpret_cast<SQLHSTMT>(0x1234);
  RememberCursorName(Fake, "S77");
  EXPECT_EQ(CursorNameOf(Fake), "S77");
  ForgetCursorName(Fake);
  EXPECT_EQ(CursorNameOf(Fake), "");
}

TEST(PrepareCursorStatementTest, RejectedTextRaisesDriverDiagnostic) {
  DataSource Ds = test::FreshSqlite();
  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  try {
    PrepareCursorStatement(S, "SELECT * FROM no_such_table", ODBCREADONLY, TCursorDirection::Scrollable, C.Mode());
    FAIL() << "preparing a missing table did not raise";
  } catch (const EODBCError& E) {
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // The rest of the message is the driver's own wording, of which just the table name is
    // checked.
    EXPECT_EQ(E.Message().rfind("ODBC32 error ", 0), 0u) << E.Message();
    EXPECT_NE(E.Message().find("no_such_table"), std::string::npos) << E.Message();
  }
}

// --- Parameter type maps -----------------------------------------------------

struct MapCase {
  // Unsigned and not TFieldClass, because the maps also accept a subclass: fscMEMO is one of the
  // cases.
  unsigned Class;
  SQLSMALLINT Buffer;
  // The SQL types for ODBC 2 and ODBC 3. In the table they differ for date, time and time stamp
  // and agree elsewhere.
  SQLSMALLINT Sql2;
  SQLSMALLINT Sql3;
  int Size;  // with units 7, as text buffer where the class has a choice
};

// Checks the three maps class by class. Classes without a mapping, such as fcBCD and fcUINT16,
// give 0 in all of them.
TEST(ParamTypeMapTest, FollowsTheFieldClass) {
  const MapCase Cases[] = {
      {fcUNKNOWN, SQL_C_DEFAULT, 0, 0, 0},
      {fcZSTRING, SQL_C_CHAR, SQL_CHAR, SQL_CHAR, 7},
      {fcDATE, SQL_C_CHAR, SQL_DATE, SQL_TYPE_DATE, 11},
      {fcBLOB, SQL_C_BINARY, SQL_LONGVARBINARY, SQL_LONGVARBINARY, 65534},
      {fcBOOL, SQL_C_BIT, SQL_BIT, SQL_BIT, 2},
      {fcINT16, SQL_C_SSHORT, SQL_SMALLINT, SQL_SMALLINT, 2},
      {fcINT32, SQL_C_SLONG, SQL_INTEGER, SQL_INTEGER, 4},
      {fcFLOAT, SQL_C_CHAR, SQL_DOUBLE, SQL_DOUBLE, 22},
      {fcBYTES, SQL_C_BINARY, SQL_BINARY, SQL_BINARY, 7},
      // Times and time stamps with milliseconds and the terminator.
      {fcTIME, SQL_C_CHAR, SQL_TIME, SQL_TYPE_TIME, 13},
      {fcTIMESTAMP, SQL_C_CHAR, SQL_TIMESTAMP, SQL_TYPE_TIMESTAMP, 24},
      {fcVARBYTES, SQL_C_BINARY, SQL_VARBINARY, SQL_VARBINARY, 7},
      {fscMEMO, SQL_C_CHAR, SQL_LONGVARCHAR, SQL_LONGVARCHAR, 0},
      {fcBCD, 0, 0, 0, 0},
      {fcUINT16, 0, 0, 0, 0},
  };
  for (const MapCase& C : Cases) {
    SCOPED_TRACE(C.Class);
    EXPECT_EQ(ParamBufferType(C.Class), C.Buffer);
    EXPECT_EQ(ParamSqlType(C.Class, false), C.Sql2);
    EXPECT_EQ(ParamSqlType(C.Class, true), C.Sql3);
    // The 7 units show through for strings and bytes alone; the other classes have a fixed size or
    // 0. No terminator is added to the string here, that is left to LayoutParams.
    EXPECT_EQ(ParamSize(C.Class, ParamBufferType(C.Class), 7), C.Size);
  }
  // A float has two forms: 22 bytes as text, as in the table above, or the 8 bytes of a C double.
  EXPECT_EQ(ParamSize(fcFLOAT, SQL_C_DOUBLE, 0), 8);
}

// --- LayoutParams ------------------------------------------------------------

// A descriptor as a query fills it before the layout.
TColumnDesc QueryParam(unsigned Class, int Units = 0, TFieldSubClass Sub = 0, bool Odbc3 = false) {
  // The types are taken from the class alone, so a memo enters the layout as SQL_C_BINARY.
  // LayoutParams corrects it from the subclass.
  TColumnDesc D;
  D.SetFieldClass(static_cast<TFieldClass>(Class));
  D.SetSubClass(Sub);
  D.SetBufferType(ParamBufferType(Class));
  D.SetSqlType(ParamSqlType(Class, Odbc3));
  D.SetUnits(static_cast<std::int16_t>(Units));
  if (Class == fcFLOAT) D.SetScale(19);
  return D;
}

struct LayoutCase {
  const char* Name;
  TColumnDesc Desc;
  // Units after the layout. Strings and bytes get one more than was asked for: a string of 3 has 4
  // units, bytes of 5 have 6.
  unsigned Units;
  // Data bytes without that extra unit, so 3 for the string of 3 and 5 for the bytes of 5.
  unsigned DataLength;
  unsigned Area;  // indicator offset - data offset
  SQLSMALLINT Buffer;
  SQLSMALLINT Sql;
};

// Lays out each parameter alone, so its data starts at 0 and the indicator offset equals the size
// of its area. An empty string still gets one byte, for its terminator.
TEST(LayoutParamsTest, LaysOutEachClass) {
  const LayoutCase Cases[] = {
      {"string of 3", QueryParam(fcZSTRING, 3), 4, 3, 4, SQL_C_CHAR, SQL_CHAR},
      {"empty string", QueryParam(fcZSTRING, 0), 1, 0, 1, SQL_C_CHAR, SQL_CHAR},
      {"date", QueryParam(fcDATE), 11, 11, 11, SQL_C_CHAR, SQL_DATE},
      {"time", QueryParam(fcTIME), 13, 13, 13, SQL_C_CHAR, SQL_TIME},
      {"time stamp", QueryParam(fcTIMESTAMP), 24, 24, 24, SQL_C_CHAR, SQL_TIMESTAMP},
      {"integer", QueryParam(fcINT32), 4, 4, 4, SQL_C_SLONG, SQL_INTEGER},
      {"small integer", QueryParam(fcINT16), 2, 2, 2, SQL_C_SSHORT, SQL_SMALLINT},
      {"boolean", QueryParam(fcBOOL), 2, 2, 2, SQL_C_BIT, SQL_BIT},
      {"float as text", QueryParam(fcFLOAT), 22, 22, 22, SQL_C_CHAR, SQL_DOUBLE},
      {"bytes of 5", QueryParam(fcBYTES, 5), 6, 5, 5, SQL_C_BINARY, SQL_BINARY},
      {"memo", QueryParam(fcBLOB, 0, fscMEMO), 65534, 65534, 65534, SQL_C_CHAR, SQL_LONGVARCHAR},
      {"binary blob", QueryParam(fcBLOB, 0, fscBINARY), 65534, 65534, 65534, SQL_C_BINARY, SQL_LONGVARBINARY},
  };
  for (const LayoutCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // LayoutParams writes its results into the descriptor, so it works on a copy of the constant
    // case.
    TColumnDesc D = C.Desc;
    const TParamLayout L = LayoutParams(1, &D, false);
    // Units are kept in a signed 16-bit field, where 65534 reads as -2; the cast brings the value
    // back.
    EXPECT_EQ(static_cast<std::uint16_t>(D.Units()), C.Units);
    EXPECT_EQ(D.DataLength(), C.DataLength);
    EXPECT_EQ(D.DataOffset(), 0u);
    EXPECT_EQ(D.IndicatorOffset(), C.Area);
    EXPECT_EQ(L.DataOffset(0), 0u);
    EXPECT_EQ(L.IndicatorOffset(0), C.Area);
    EXPECT_EQ(L.LastIndicatorOffset(), static_cast<int>(C.Area));
    // The 2 bytes are the indicator slot behind the data: a string of 3 needs 4 + 2 = 6 bytes.
    EXPECT_EQ(L.BufferSize(), C.Area + 2);
    // For the memo this differs from what QueryParam set: the layout has changed binary to text.
    EXPECT_EQ(D.BufferType(), C.Buffer);
    EXPECT_EQ(D.SqlType(), C.Sql);
    EXPECT_EQ(D.Updatable(), 1);
  }
}

// Areas and slots are packed without padding. The string takes 0 to 3 and its slot 4 to 5, so the
// integer starts at 6, which is not a multiple of 4. The date starts at 12 and its slot at 12 + 11
// = 23.
TEST(LayoutParamsTest, PlacesParametersOneAfterTheOther) {
  std::vector<TColumnDesc> D = {QueryParam(fcZSTRING, 3), QueryParam(fcINT32), QueryParam(fcDATE)};
  const TParamLayout L = LayoutParams(3, D.data(), false);
  EXPECT_EQ(L.LastIndicatorOffset(), 23);
  EXPECT_EQ(L.Count(), 3);
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(L.DataOffset(I), D[static_cast<std::size_t>(I)].DataOffset());
    EXPECT_EQ(L.IndicatorOffset(I), D[static_cast<std::size_t>(I)].IndicatorOffset());
  }
  EXPECT_EQ(D[0].DataOffset(), 0u);
  EXPECT_EQ(D[0].IndicatorOffset(), 4u);
  EXPECT_EQ(D[1].DataOffset(), 6u);
  EXPECT_EQ(D[1].IndicatorOffset(), 10u);
  EXPECT_EQ(D[2].DataOffset(), 12u);
  EXPECT_EQ(D[2].IndicatorOffset(), 23u);
  const TParamLayout None = LayoutParams(0, nullptr, false);
  // With no parameters the last slot is placed at -2, so that adding the 2 slot bytes gives a
  // buffer size of 0.
  EXPECT_EQ(None.LastIndicatorOffset(), -2);
  EXPECT_EQ(None.BufferSize(), 0u);
}

// Layouts beyond 16 bits get 32-bit offsets: each parameter keeps its data
// area and 2-byte indicator slot, the descriptors show 65535 for offsets they
// cannot hold.
TEST(LayoutParamsTest, WideLayoutsGetThirtyTwoBitOffsets) {
  std::vector<TColumnDesc> D = {QueryParam(fcBLOB, 0, fscMEMO), QueryParam(fcBLOB, 0, fscMEMO), QueryParam(fcINT32)};
  const TParamLayout L = LayoutParams(3, D.data(), false, "Query1");
  // A memo takes 65534 + 2 = 65536 bytes, so the next data offsets are 65536 and 131072. The
  // integer's slot follows at 131072 + 4, and 2 more bytes give the buffer size of 131078.
  const std::uint32_t Data[] = {0, 65536, 131072};
  const std::uint32_t Indicator[] = {65534, 131070, 131076};
  for (int I = 0; I < 3; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(L.DataOffset(I), Data[I]);
    EXPECT_EQ(L.IndicatorOffset(I), Indicator[I]);
  }
  EXPECT_EQ(L.BufferSize(), 131078u);
  // The last offset that still fits is stored as it is. Below, 65536 and 131076 both appear as
  // 65535, so in a wide layout the offsets have to be read from the TParamLayout.
  EXPECT_EQ(D[0].IndicatorOffset(), 65534u);
  EXPECT_EQ(D[1].DataOffset(), 65535u);
  EXPECT_EQ(D[2].IndicatorOffset(), 65535u);
  EXPECT_EQ(static_cast<std::uint16_t>(D[1].Units()), 65534u);
  EXPECT_EQ(D[2].DataLength(), 4u);
}

// A parameter whose area its descriptor cannot describe, and a buffer of
// 2 GB or more, are refused naming the owner, before any descriptor changes.
TEST(LayoutParamsTest, RefusesAreasAndBuffersThatDoNotFit) {
  // The string of 65535 needs one more byte for its terminator, which a 16-bit length cannot hold.
  // The 33000 memos each fit, but together they need 33000 * 65536 = 2162688000 bytes, above the 2
  // GB limit of 2147483648.
  struct {
    const char* Name;
    std::vector<TColumnDesc> Params;
  } Cases[] = {
      {"string of 65535",
       {QueryParam(fcINT32), QueryParam(fcZSTRING, static_cast<std::int16_t>(static_cast<std::uint16_t>(65535)))}},
      {"33000 memos", std::vector<TColumnDesc>(33000, QueryParam(fcBLOB, 0, fscMEMO))},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Kept for the byte comparison below. In the first case a valid integer stands before the
    // refused string, so a layout that wrote as it went would be noticed.
    const std::vector<TColumnDesc> Before = C.Params;
    try {
      LayoutParams(static_cast<int>(C.Params.size()), C.Params.data(), false, "Query1");
      ADD_FAILURE() << "layout was not refused";
    } catch (const EDatabaseError& E) {
      EXPECT_NE(E.Message().find("'Query1'"), std::string::npos) << E.Message();
    }
    for (std::size_t I = 0; I < Before.size(); ++I)
      ASSERT_EQ(std::memcmp(C.Params[I].Bytes(), Before[I].Bytes(), TColumnDesc::Size), 0) << I;
  }
  // 32767 memos still fit below 2 GB.
  std::vector<TColumnDesc> Many(32767, QueryParam(fcBLOB, 0, fscMEMO));
  // That is 2147418112 bytes, 65536 short of 2 GB. One more memo would reach the limit exactly.
  EXPECT_EQ(LayoutParams(32767, Many.data(), false).BufferSize(), 32767u * 65536u);
}

// --- BindParams --------------------------------------------------------------

// A parameter buffer filled the way the query writes values: text with its
// terminator, numbers in their C types, the indicator slot holding the
// value's length, the empty-value mark for a value of no bytes, or 0 for
// null.
class ParamBuffer {
 public:
  // Creating the buffer also lays out the caller's descriptors. FDescs is a reference, so the
  // vector must outlive this object and keep its size.
  ParamBuffer(std::vector<TColumnDesc>& Descs, bool Odbc3)
      : FDescs(Descs), FLayout(LayoutParams(static_cast<int>(Descs.size()), Descs.data(), Odbc3)) {
    // Filled with a byte other than 0, so that an unwritten slot does not pass for null nor an
    // unwritten byte for a terminator. Each parameter needs a value or Null() before Bind.
    FBytes.assign(FLayout.BufferSize(), 0xAB);
    FIndicators.assign(Descs.size(), 0);
  }
  // The value and its terminator must fit the area: "hello" needs the 6 bytes that a descriptor of
  // 5 units gets.
  void Text(int I, const std::string& Value) {
    std::memcpy(FBytes.data() + FLayout.DataOffset(I), Value.c_str(), Value.size() + 1);
    // LengthSlot gives the empty-value mark for a size of 0, since a plain 0 in the slot would
    // mean null.
    Slot(I, cursor_detail::LengthSlot(Value.size()));
  }
  // Writes no terminator, for numbers and bytes and for texts that fill their area completely.
  void Raw(int I, const void* Value, std::size_t Size) {
    // An empty value may come with a null pointer, which must not reach memcpy.
    if (Size > 0) std::memcpy(FBytes.data() + FLayout.DataOffset(I), Value, Size);
    Slot(I, cursor_detail::LengthSlot(Size));
  }
  // Clears the slot and leaves the data bytes as they are; binding goes by the slot.
  void Null(int I) { Slot(I, 0); }
  // Stores the number as given, without the empty-value mark, so a test can combine any length
  // with data it wrote itself.
  void Slot(int I, std::uint16_t Length) { StoreAt(FBytes.data(), FLayout.IndicatorOffset(I), Length); }
  // ODBC keeps the addresses of the values and indicators and reads them at execution. This object
  // must therefore stay alive, with its vectors unchanged in size, until SQLExecute is done.
  SQLRETURN Bind(SQLHSTMT S, TBindParams How) {
    return BindParams(S, static_cast<int>(FDescs.size()), FDescs.data(), FLayout, How, FIndicators.data(),
                      FBytes.data());
  }
  unsigned char* Data(int I) { return FBytes.data() + FLayout.DataOffset(I); }
  unsigned char* Bytes() { return FBytes.data(); }
  SQLLEN Indicator(int I) const { return FIndicators[static_cast<std::size_t>(I)]; }

 private:
  std::vector<TColumnDesc>& FDescs;
  TParamLayout FLayout;
  std::vector<unsigned char> FBytes;
  // What the driver reads. BindParams computes these from the 2-byte slots inside FBytes, so
  // changing a slot has no effect until Bind runs again.
  std::vector<SQLLEN> FIndicators;
};

// Supplies the driver's message for failing assertions; the state and count that DiagnosticText
// also returns are dropped.
std::string Diagnostics(SQLHSTMT S) {
  std::string State;
  int Count = 0;
  return DiagnosticText(SQL_HANDLE_STMT, S, State, Count);
}

// Tests for the prefix "postgres". The other sources are bound with ODBC 2 type numbers.
bool IsOdbc3(const DataSource& Ds) { return Ds.kind.rfind("postgres", 0) == 0; }

// Gives 28890 characters, which fit a memo area of 65534. Each piece has its own number, so a lost
// or repeated part would change the comparison.
std::string LongText() {
  std::string S;
  for (int i = 0; i < 3000; ++i) S += "line " + std::to_string(i) + ";";
  return S;
}

// Inserts one row through bound parameters, then a second one after only
// the indicators were recomputed for new values, and reads both back.
void CheckBindAndExecute(const DataSource& Ds) {
  const std::string Text = Ds.kind == "mariadb" ? "LONGTEXT" : "TEXT";
  const std::string Float = Ds.kind == "sqlite" ? "DOUBLE" : "DOUBLE PRECISION";
  // The time stamp column is declared NULL because MariaDB may otherwise make it not null and
  // store the current time when null is sent.
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS bind_t",
                     "CREATE TABLE bind_t (s VARCHAR(20), i INTEGER, d DATE, f " + Float + ", n VARCHAR(10)" +
                         ", ts TIMESTAMP NULL)",
                     "DROP TABLE IF EXISTS memo_t", "CREATE TABLE memo_t (m " + Text + ")"});
  const bool Odbc3 = IsOdbc3(Ds);
  // The units limit both executions: "hello" and later "abc" share the first area, and "four"
  // fills the 4 characters of the fifth.
  std::vector<TColumnDesc> D = {QueryParam(fcZSTRING, 5, 0, Odbc3), QueryParam(fcINT32, 0, 0, Odbc3),
                                QueryParam(fcDATE, 0, 0, Odbc3),    QueryParam(fcFLOAT, 0, 0, Odbc3),
                                QueryParam(fcZSTRING, 4, 0, Odbc3), QueryParam(fcTIMESTAMP, 0, 0, Odbc3)};
  ParamBuffer B(D, Odbc3);
  B.Text(0, "hello");
  const std::int32_t I = 42;
  B.Raw(1, &I, sizeof I);
  B.Text(2, "2024-01-05");
  B.Text(3, "1.5");
  B.Null(4);
  B.Text(5, "2024-01-05 10:20:30");

  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  // The cast is needed because SQLPrepare takes a pointer to non-const text, although the text is
  // an input.
  ASSERT_TRUE(Succeeded(SQLPrepare(
      S, reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO bind_t VALUES (?, ?, ?, ?, ?, ?)")), SQL_NTS)));
  ASSERT_EQ(B.Bind(S, TBindParams::ResetAndBind), SQL_SUCCESS);
  EXPECT_EQ(B.Indicator(0), SQL_NTS);
  EXPECT_EQ(B.Indicator(1), 4);
  EXPECT_EQ(B.Indicator(2), SQL_NTS);
  EXPECT_EQ(B.Indicator(3), SQL_NTS);
  EXPECT_EQ(B.Indicator(4), SQL_NULL_DATA);
  EXPECT_EQ(B.Indicator(5), SQL_NTS);
  ASSERT_TRUE(Succeeded(SQLExecute(S))) << Diagnostics(S);

  // Second execution: new values written in place, indicators only.
  B.Text(0, "abc");
  const std::int32_t J = -7;
  B.Raw(1, &J, sizeof J);
  B.Null(2);
  B.Null(3);
  B.Text(4, "four");
  B.Null(5);
  // The new values lie at the addresses already bound, so updating the indicators is enough.
  // Without this step the driver would still see the date as text and the fifth value as null.
  ASSERT_EQ(B.Bind(S, TBindParams::IndicatorsOnly), SQL_SUCCESS);
  EXPECT_EQ(B.Indicator(2), SQL_NULL_DATA);
  ASSERT_TRUE(Succeeded(SQLExecute(S))) << Diagnostics(S);

  // Descending order puts the first row, with 42, before the second, with -7.
  auto Rows = test::QuerySql(Ds, "SELECT s, i, d, f, n, ts FROM bind_t ORDER BY i DESC");
  ASSERT_EQ(Rows.size(), 2u);
  EXPECT_EQ(Rows[0][0], "hello");
  EXPECT_EQ(Rows[0][1], "42");
  EXPECT_EQ(Rows[0][2], "2024-01-05");
  // Compared as a number, because the drivers may write a float in different ways.
  EXPECT_DOUBLE_EQ(std::stod(Rows[0][3]), 1.5);
  EXPECT_EQ(Rows[0][4], "<null>");
  // Cut to 19 characters, the date and time to the second, since a driver may append a fraction.
  EXPECT_EQ(Rows[0][5].substr(0, 19), "2024-01-05 10:20:30");
  EXPECT_EQ(Rows[1][0], "abc");
  EXPECT_EQ(Rows[1][1], "-7");
  EXPECT_EQ(Rows[1][2], "<null>");
  EXPECT_EQ(Rows[1][3], "<null>");
  EXPECT_EQ(Rows[1][4], "four");
  EXPECT_EQ(Rows[1][5], "<null>");

  // A memo parameter, bound as text into a long column.
  std::vector<TColumnDesc> M = {QueryParam(fcBLOB, 0, fscMEMO, Odbc3)};
  ParamBuffer MB(M, Odbc3);
  const std::string Long = LongText();
  MB.Text(0, Long);
  SQLHSTMT MS = C.Statement();
  ASSERT_TRUE(Succeeded(
      SQLPrepare(MS, reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO memo_t VALUES (?)")), SQL_NTS)));
  ASSERT_EQ(MB.Bind(MS, TBindParams::ResetAndBind), SQL_SUCCESS);
  // The text leaves room for its terminator inside the area, so it goes out as SQL_NTS like the
  // short strings.
  EXPECT_EQ(MB.Indicator(0), SQL_NTS);
  ASSERT_TRUE(Succeeded(SQLExecute(MS)));
  auto Memo = test::QuerySql(Ds, "SELECT m FROM memo_t");
  ASSERT_EQ(Memo.size(), 1u);
  EXPECT_EQ(Memo[0][0], Long);
}

TEST(BindParamsTest, BindsAndRebindsValuesOnSqlite) { CheckBindAndExecute(test::FreshSqlite()); }

TEST(BindParamsTest, BindsAndRebindsValuesOnServers) {
  for (const DataSource& Ds : {test::Postgres(true), test::MariaDB()}) {
    SCOPED_TRACE(Ds.kind);
    ZEPHRIN_REQUIRE_SERVER(Ds);
    CheckBindAndExecute(Ds);
  }
}

// An empty text and an empty byte value are values: they are sent as '' and
// as zero bytes, never as null.
TEST(BindParamsTest, EmptyValuesAreSentAsEmptyNotNull) {
  for (const DataSource& Ds : {test::FreshSqlite(), test::Postgres(true), test::MariaDB()}) {
    SCOPED_TRACE(Ds.kind);
    ZEPHRIN_REQUIRE_SERVER(Ds);
    // Postgres has no VARBINARY type; BYTEA is its column type for bytes.
    const std::string Bytes = Ds.kind == "postgres" ? "BYTEA" : "VARBINARY(8)";
    test::ExecSql(Ds,
                  {"DROP TABLE IF EXISTS empty_params", "CREATE TABLE empty_params (s VARCHAR(8), b " + Bytes + ")"});
    const bool Odbc3 = IsOdbc3(Ds);
    std::vector<TColumnDesc> D = {QueryParam(fcZSTRING, 4, 0, Odbc3), QueryParam(fcVARBYTES, 4, 0, Odbc3)};
    ParamBuffer B(D, Odbc3);
    B.Text(0, "");
    B.Raw(1, nullptr, 0);
    LiveConnection C(Ds);
    SQLHSTMT S = C.Statement();
    ASSERT_TRUE(Succeeded(SQLPrepare(
        S, reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO empty_params VALUES (?, ?)")), SQL_NTS)));
    ASSERT_EQ(B.Bind(S, TBindParams::ResetAndBind), SQL_SUCCESS) << Diagnostics(S);
    // An empty text still has its terminator, so SQL_NTS describes it. The bytes have no
    // terminator and need an explicit length of 0, which ODBC keeps apart from SQL_NULL_DATA.
    EXPECT_EQ(B.Indicator(0), SQL_NTS);
    EXPECT_EQ(B.Indicator(1), 0);
    ASSERT_TRUE(Succeeded(SQLExecute(S))) << Diagnostics(S);
    const auto Rows = test::QuerySql(Ds, "SELECT s IS NULL, b IS NULL, length(s), length(b) FROM empty_params");
    ASSERT_EQ(Rows.size(), 1u);
    // The length of a null is null, so a length of 0 also proves that a value arrived.
    EXPECT_EQ(Rows[0][2], "0");
    EXPECT_EQ(Rows[0][3], "0");
  }
}

// Two memo parameters that fill their whole 65534-byte areas and an integer
// after them (offsets beyond 16 bits) bind, execute and arrive whole.
void CheckWideParameters(const DataSource& Ds) {
  const std::string Text = Ds.kind == "mariadb" ? "LONGTEXT" : "TEXT";
  test::ExecSql(
      Ds, {"DROP TABLE IF EXISTS wide_params", "CREATE TABLE wide_params (a " + Text + ", b " + Text + ", n INTEGER)"});
  const bool Odbc3 = IsOdbc3(Ds);
  std::vector<TColumnDesc> D = {QueryParam(fcBLOB, 0, fscMEMO, Odbc3), QueryParam(fcBLOB, 0, fscMEMO, Odbc3),
                                QueryParam(fcINT32, 0, 0, Odbc3)};
  ParamBuffer B(D, Odbc3);
  // Both strings are exactly as long as the data area and leave no room for a terminator.
  std::string A(65534, 'x'), Second(65534, 'y');
  // A changing letter at each hundredth byte reveals shifted data, and the different last byte of
  // the second text reveals a lost end.
  for (std::size_t I = 0; I < A.size(); I += 100) A[I] = static_cast<char>('a' + (I / 100) % 26);
  Second.back() = 'z';
  // Raw and not Text, which would write a terminator past the end of the area, into the indicator
  // slot.
  B.Raw(0, A.data(), A.size());
  B.Raw(1, Second.data(), Second.size());
  const std::int32_t N = 123456;
  B.Raw(2, &N, sizeof N);

  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  ASSERT_TRUE(Succeeded(SQLPrepare(
      S, reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO wide_params VALUES (?, ?, ?)")), SQL_NTS)));
  ASSERT_EQ(B.Bind(S, TBindParams::ResetAndBind), SQL_SUCCESS) << Diagnostics(S);
  // No terminator lies inside the area, so the length is passed explicitly. SQL_NTS would let the
  // driver read on into the slot.
  EXPECT_EQ(B.Indicator(0), 65534);
  EXPECT_EQ(B.Indicator(1), 65534);
  EXPECT_EQ(B.Indicator(2), 4);
  ASSERT_TRUE(Succeeded(SQLExecute(S))) << Diagnostics(S);

  auto Rows = test::QuerySql(Ds, "SELECT a, b, n FROM wide_params");
  ASSERT_EQ(Rows.size(), 1u);
  // Compared inside EXPECT_TRUE so that a failure prints the length and not two texts of 65534
  // characters.
  EXPECT_TRUE(Rows[0][0] == A) << Rows[0][0].size();
  EXPECT_TRUE(Rows[0][1] == Second) << Rows[0][1].size();
  EXPECT_EQ(Rows[0][2], "123456");
}

TEST(BindParamsTest, ParametersBeyondSixteenBitOffsetsOnSqlite) { CheckWideParameters(test::FreshSqlite()); }

TEST(BindParamsTest, ParametersBeyondSixteenBitOffsetsOnServers) {
  for (const DataSource& Ds : {test::Postgres(true), test::MariaDB()}) {
    SCOPED_TRACE(Ds.kind);
    ZEPHRIN_REQUIRE_SERVER(Ds);
    CheckWideParameters(Ds);
  }
}

// Bytes are sent with their own length, not with the terminator room of the
// units, and a text that fills its whole area is passed cut to it.
TEST(BindParamsTest, LengthsStayInsideTheDataArea) {
  DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds, {"CREATE TABLE bytes_t (b VARBINARY(10), f VARCHAR(30))"});
  std::vector<TColumnDesc> D = {QueryParam(fcVARBYTES, 3), QueryParam(fcFLOAT)};
  ParamBuffer B(D, false);
  const unsigned char Bytes[3] = {1, 2, 3};
  B.Raw(0, Bytes, 3);
  const std::string Full(22, '7');  // no terminator inside the 22-byte area
  std::memcpy(B.Data(1), Full.data(), Full.size());
  // Set by hand because the text was copied without a terminator; 22 is the full size of the
  // float's text area.
  B.Slot(1, 22);

  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  ASSERT_TRUE(Succeeded(
      SQLPrepare(S, reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO bytes_t VALUES (?, ?)")), SQL_NTS)));
  ASSERT_EQ(B.Bind(S, TBindParams::ResetAndBind), SQL_SUCCESS);
  // The layout gives these bytes 4 units, but just the 3 data bytes may be sent, or a fourth byte
  // would be stored.
  EXPECT_EQ(B.Indicator(0), 3);
  // A text with no terminator in its area gets its length instead of SQL_NTS, which keeps the
  // driver from reading beyond the 22 bytes.
  EXPECT_EQ(B.Indicator(1), 22);
  ASSERT_TRUE(Succeeded(SQLExecute(S)));
  auto Rows = test::QuerySql(Ds, "SELECT length(b), hex(b), length(f) FROM bytes_t");
  ASSERT_EQ(Rows.size(), 1u);
  EXPECT_EQ(Rows[0][0], "3");
  EXPECT_EQ(Rows[0][1], "010203");
  EXPECT_EQ(Rows[0][2], "22");
}

}  // namespace
}  // namespace zephrin
