// Describing results on the real drivers: the field class, buffer type,
// units and data length of each kind of column, the row layout and the
// cursor properties, and the columns that the plain maps would lose.
#include <gtest/gtest.h>

#include <cstring>

#include "CursorFixture.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin::test {
namespace {

struct ColumnCase {
  const char* Kind;  // data source
  const char* Type;  // column type in CREATE TABLE
  TFieldClass Class;
  TFieldSubClass SubClass;
  SQLSMALLINT Buffer;
  int Units;
  int DataLength;
  int Converted;
  int Scale;
  int Area;  // bytes of the row image before the indicator slot
};

// What each driver reports (see the platform notes) and what the cursor
// makes of it. Character columns take four bytes per character of UTF-8:
// PostgreSQL and MariaDB report the octets so, SQLite reports the declared
// length and stores that many characters. SQLite integers of every
// declared width are read as 64 bits; its times and the servers' time
// stamps have room for a fraction of a second.
const ColumnCase Cases[] = {
    {"sqlite", "VARCHAR(30)", fcZSTRING, 0, SQL_C_CHAR, 120, 121, 0, 0, 121},
    {"sqlite", "CHAR(20)", fcZSTRING, 0, SQL_C_CHAR, 80, 81, 0, 0, 81},
    {"sqlite", "TINYINT", fcINT16, 0, SQL_C_SBIGINT, 3, 8, 0, 0, 8},
    {"sqlite", "SMALLINT", fcINT16, 0, SQL_C_SBIGINT, 5, 8, 0, 0, 8},
    {"sqlite", "INTEGER", fcINT32, 0, SQL_C_SBIGINT, 10, 8, 0, 0, 8},
    {"sqlite", "BIGINT", fcZSTRING, 0, SQL_C_CHAR, 20, 21, 0, 0, 21},
    {"sqlite", "DOUBLE", fcFLOAT, 0, SQL_C_DOUBLE, 15, 8, 0, 0, 8},
    {"sqlite", "TEXT", fcBLOB, fscMEMO, SQL_C_CHAR, 0, 1, 0, 0, 1},
    {"sqlite", "LONGVARCHAR", fcBLOB, fscMEMO, SQL_C_CHAR, 0, 1, 0, 0, 1},
    {"sqlite", "DATE", fcDATE, 0, SQL_C_CHAR, 11, 12, 1, 0, 12},
    {"sqlite", "TIME", fcTIME, 0, SQL_C_CHAR, 20, 21, 1, 0, 21},
    {"sqlite", "TIMESTAMP", fcTIMESTAMP, 0, SQL_C_CHAR, 30, 31, 1, 0, 31},
    {"sqlite", "BIT", fcBOOL, 0, SQL_C_BIT, 1, 2, 0, 0, 2},
    // Decimals that the SQLite driver reports as text (length p, the scale
    // as precision) are decimal text of p digits and scale s, as on the
    // servers; NUMERIC it reports as DOUBLE. More digits than a double
    // holds exactly make an exact decimal.
    {"sqlite", "DECIMAL(10,2)", fcFLOAT, 0, SQL_C_CHAR, 14, 8, 1, 2, 14},
    {"sqlite", "decimal(18, 4)", fcBCD, 0, SQL_C_CHAR, 22, 8, 1, 4, 22},
    {"sqlite", "DEC(8,2)", fcFLOAT, 0, SQL_C_CHAR, 12, 8, 1, 2, 12},
    {"sqlite", "DECIMAL(10)", fcFLOAT, 0, SQL_C_CHAR, 14, 8, 1, 0, 14},
    {"sqlite", "DECIMAL(5,0)", fcFLOAT, 0, SQL_C_CHAR, 9, 8, 1, 0, 9},
    {"sqlite", "DECIMAL", fcBCD, 0, SQL_C_CHAR, 259, 8, 1, 0, 259},
    {"sqlite", "NUMERIC(10,2)", fcFLOAT, 0, SQL_C_DOUBLE, 15, 8, 0, 0, 8},
    {"sqlite", "NUMERIC(5,2)", fcFLOAT, 0, SQL_C_DOUBLE, 15, 8, 0, 0, 8},
    {"postgres", "VARCHAR(30)", fcZSTRING, 0, SQL_C_CHAR, 120, 121, 0, 0, 121},
    {"postgres", "DECIMAL(10,2)", fcFLOAT, 0, SQL_C_CHAR, 14, 8, 1, 2, 14},
    {"postgres", "DECIMAL(15,2)", fcFLOAT, 0, SQL_C_CHAR, 19, 8, 1, 2, 19},
    {"postgres", "NUMERIC(18,4)", fcBCD, 0, SQL_C_CHAR, 22, 8, 1, 4, 22},
    {"postgres", "SMALLINT", fcINT16, 0, SQL_C_SHORT, 5, 2, 0, 0, 2},
    {"postgres", "BIGINT", fcZSTRING, 0, SQL_C_CHAR, 20, 21, 0, 0, 21},
    {"postgres", "TEXT", fcBLOB, fscMEMO, SQL_C_CHAR, 0, 1, 0, 0, 1},
    {"postgres", "BYTEA", fcBLOB, fscBINARY, SQL_C_BINARY, 0, 1, 0, 0, 1},
    {"postgres", "TIME", fcTIME, 0, SQL_C_CHAR, 19, 20, 1, 0, 20},
    {"postgres", "TIMESTAMP", fcTIMESTAMP, 0, SQL_C_CHAR, 30, 31, 1, 0, 31},
    {"postgres", "DOUBLE PRECISION", fcFLOAT, 0, SQL_C_DOUBLE, 0, 8, 0, 0, 8},
    {"mariadb", "VARCHAR(30)", fcZSTRING, 0, SQL_C_CHAR, 120, 121, 0, 0, 121},
    {"mariadb", "DECIMAL(10,2)", fcFLOAT, 0, SQL_C_CHAR, 14, 8, 1, 2, 14},
    {"mariadb", "DECIMAL(18,4)", fcBCD, 0, SQL_C_CHAR, 22, 8, 1, 4, 22},
    {"mariadb", "TINYINT", fcINT16, 0, SQL_C_SHORT, 3, 2, 0, 0, 2},
    {"mariadb", "SMALLINT", fcINT16, 0, SQL_C_SHORT, 5, 2, 0, 0, 2},
    // Unsigned integers get fields that hold every value.
    {"mariadb", "TINYINT UNSIGNED", fcINT16, 0, SQL_C_SHORT, 3, 2, 0, 0, 2},
    {"mariadb", "SMALLINT UNSIGNED", fcUINT16, 0, SQL_C_USHORT, 5, 2, 0, 0, 2},
    {"mariadb", "INT UNSIGNED", fcFLOAT, 0, SQL_C_DOUBLE, 10, 8, 0, 0, 8},
    {"mariadb", "BIGINT", fcZSTRING, 0, SQL_C_CHAR, 20, 21, 0, 0, 21},
    {"mariadb", "TEXT", fcBLOB, fscMEMO, SQL_C_CHAR, 0, 1, 0, 0, 1},
    {"mariadb", "LONGBLOB", fcBLOB, fscBINARY, SQL_C_BINARY, 0, 1, 0, 0, 1},
    {"mariadb", "VARBINARY(10)", fcVARBYTES, 0, SQL_C_BINARY, 10, 11, 0, 0, 11},
    {"mariadb", "BINARY(8)", fcBYTES, 0, SQL_C_BINARY, 8, 9, 0, 0, 9},
    {"mariadb", "TIME", fcTIME, 0, SQL_C_CHAR, 20, 21, 1, 0, 21},
    {"mariadb", "VARCHAR(9000)", fcBLOB, fscMEMO, SQL_C_CHAR, 0, 1, 0, 0, 1},
};

TEST(CursorDescribe, ColumnsOnEachDriver) {
  for (const char* Kind : {"sqlite", "postgres", "mariadb"}) {
    const DataSource Ds = SourceOf(Kind);
    std::string Why;
    if (!ServerAvailable(Ds, &Why)) {
      if (::getenv("CI")) ADD_FAILURE() << Why;
      continue;
    }
    std::string Ddl, Select;
    std::vector<const ColumnCase*> Mine;
    for (const ColumnCase& K : Cases) {
      if (std::string(K.Kind) != Kind) continue;
      const std::string Col = "c" + std::to_string(Mine.size());
      Ddl += (Mine.empty() ? "" : ", ") + Col + " " + K.Type;
      Select += (Mine.empty() ? "" : ", ") + Col;
      Mine.push_back(&K);
    }
    const std::string T = TableName("desc");
    ExecSql(Ds, {"DROP TABLE IF EXISTS " + T, "CREATE TABLE " + T + " (" + Ddl + ")"});
    TableDropper Drop{Ds, T};
    CursorConnection Conn(Ds);
    TODBC& C = Conn.Describe("SELECT " + Select + " FROM " + T);
    ASSERT_EQ(C.ColumnCount(), static_cast<int>(Mine.size()));
    EXPECT_EQ(C.Odbc3Types(), std::string(Kind) == "postgres");
    int Offset = 0;
    for (std::size_t I = 0; I < Mine.size(); ++I) {
      const ColumnCase& K = *Mine[I];
      const TColumnDesc& D = C.Column(static_cast<int>(I));
      SCOPED_TRACE(testing::Message() << Kind << " " << K.Type);
      EXPECT_EQ(D.Index(), I);
      EXPECT_EQ(D.Name(), "c" + std::to_string(I));
      EXPECT_EQ(D.FieldClass(), K.Class);
      EXPECT_EQ(D.SubClass(), K.SubClass);
      EXPECT_EQ(D.BufferType(), K.Buffer);
      EXPECT_EQ(D.Units(), K.Units);
      EXPECT_EQ(D.DataLength(), K.DataLength);
      EXPECT_EQ(D.Converted(), K.Converted);
      EXPECT_EQ(D.Scale(), K.Scale);
      EXPECT_EQ(D.DataOffset(), Offset);
      EXPECT_EQ(D.IndicatorOffset(), Offset + K.Area);
      EXPECT_EQ(D.Required(), 0);
      Offset += K.Area + 2;
    }
    EXPECT_EQ(C.RecordSize(), Offset);
    EXPECT_EQ(C.Props().RecordSize(), Offset);
    EXPECT_EQ(C.Props().BookmarkSize(), Offset + 14);
  }
}

TEST(CursorDescribe, LayoutAndPropertiesOfDateAndChar) {
  const DataSource Ds = FreshSqlite();
  ExecSql(Ds, {"CREATE TABLE t (d DATE, c CHAR(20))"});
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Describe("SELECT d, c FROM t", "t");
  EXPECT_EQ(C.Column(0).DataOffset(), 0);
  EXPECT_EQ(C.Column(0).IndicatorOffset(), 12);
  // CHAR(20) of UTF-8: up to 80 bytes and the terminator.
  EXPECT_EQ(C.Column(1).DataOffset(), 14);
  EXPECT_EQ(C.Column(1).IndicatorOffset(), 95);
  const TCursorProps& P = C.Props();
  EXPECT_EQ(P.RecordSize(), 97);
  EXPECT_EQ(P.BookmarkSize(), 111);
  EXPECT_EQ(P.Name(), "t");
  EXPECT_EQ(P.NameLength(), 2);
  EXPECT_EQ(P.ColumnCount(), 2);
  EXPECT_EQ(P.OpenMode(), 0);
  EXPECT_EQ(P.RecordNumbering(), -1);
  // SQLite names its server by the database file's full path: the field
  // keeps at most 31 characters and its neighbours stay intact.
  ASSERT_GT(Ds.file.size(), 31u);
  EXPECT_EQ(P.ServerName(), Ds.file.substr(0, 31));
  EXPECT_EQ(P.Bytes()[263 + 31], 0);
  EXPECT_EQ(LoadAt<std::uint16_t>(P.Bytes(), 295), 2);
  for (std::size_t I : {259u, 260u, 297u, 298u, 301u, 314u, 318u, 416u}) EXPECT_EQ(P.Bytes()[I], 0) << I;
}

TEST(CursorDescribe, LongColumnNamesAreKeptWhole) {
  const std::string Long = "abcdefghij_abcdefghij_abcdefghij_abcdefg";  // 40 characters
  for (const char* Kind : {"sqlite", "postgres", "mariadb"}) {
    const DataSource Ds = SourceOf(Kind);
    std::string Why;
    if (!ServerAvailable(Ds, &Why)) continue;
    const std::string T = TableName("names");
    ExecSql(Ds, {"DROP TABLE IF EXISTS " + T, "CREATE TABLE " + T + " (" + Long + " INTEGER, b INTEGER)"});
    TableDropper Drop{Ds, T};
    CursorConnection Conn(Ds);
    TODBC& C = Conn.Describe("SELECT * FROM " + T);
    EXPECT_EQ(C.ColumnName(0), Long) << Kind;
    EXPECT_EQ(C.Column(0).Name(), Long.substr(0, 31)) << Kind;
    EXPECT_EQ(C.Column(1).Name(), "b") << Kind;
  }
}

// A statement without a result of its own is described through
// "SELECT * FROM " + the name given.
TEST(CursorDescribe, FallbackDescriptionThroughTheName) {
  const DataSource Ds = FreshSqlite();
  ExecSql(Ds, {"CREATE TABLE t (a INTEGER, b VARCHAR(5))"});
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Describe("DELETE FROM t WHERE a = 0", "t");
  ASSERT_EQ(C.ColumnCount(), 2);
  EXPECT_EQ(C.ColumnName(1), "b");
  EXPECT_EQ(C.Column(1).Units(), 20);
  TODBC& None = Conn.Describe("DELETE FROM t WHERE a = 0");
  EXPECT_EQ(None.ColumnCount(), 0);
  EXPECT_EQ(None.Props().RecordSize(), 0);
  // The fallback's failure is the driver's.
  EXPECT_THROW(Conn.Describe("DELETE FROM t WHERE a = 0", "no_such_table"), EODBCError);
}

TEST(CursorDescribe, RowImageBeyondSixteenBitOffsetsIsRefused) {
  const DataSource Ds = FreshSqlite();
  std::string Ddl;
  // Ten columns of 1990 characters, up to 7960 bytes each.
  for (int I = 0; I < 10; ++I) Ddl += (I ? ", c" : "c") + std::to_string(I) + " VARCHAR(1990)";
  ExecSql(Ds, {"CREATE TABLE wide (" + Ddl + ")"});
  CursorConnection Conn(Ds);
  try {
    Conn.Describe("SELECT * FROM wide", "wide");
    ADD_FAILURE() << "no error";
  } catch (const EODBCError& E) {
    EXPECT_NE(E.Message().find("'wide'"), std::string::npos) << E.Message();
  }
}

TEST(CursorDescribe, OnlyUpdatableBindingSkipsReadOnlyColumns) {
  const DataSource Ds = Postgres(true);
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string T = TableName("upd");
  MakeNumberedTable(Ds, T, 2);
  TableDropper Drop{Ds, T};
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Describe("SELECT id, count(*) OVER () AS n, tag FROM " + T + " ORDER BY id", {}, false);
  ASSERT_EQ(C.Column(1).Updatable(), 0) << C.Column(0).Updatable() << C.Column(2).Updatable();
  ASSERT_NE(C.Column(0).Updatable(), 0);
  std::vector<unsigned char> Buffer(C.Props().RecordSize(), 0);
  C.Indicators()[1] = 12345;
  C.BindColumns(Buffer.data(), TBindColumns::OnlyUpdatable);
  EXPECT_TRUE(C.Bound());
  ASSERT_TRUE(Succeeded(C.FetchAbsolute(2)));
  EXPECT_EQ(LoadAt<std::int32_t>(Buffer.data(), C.Column(0).DataOffset()), 1);
  EXPECT_EQ(C.Indicators()[1], 12345);  // not bound: untouched
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer.data() + C.Column(2).DataOffset())), "r1");
}

// UTF-8 text of 20 characters in a VARCHAR(20) reads whole on every driver:
// SQLite reports 20 as the octet length but stores 20 characters, so its
// columns get 4 bytes per character as the servers report them. SQLite
// does not enforce the declared length: a longer value browses, and reading
// it raises an error naming the column instead of delivering it cut.
TEST(CursorDescribe, MultiByteTextIsNeverCut) {
  std::string Text, TooLong;
  for (int I = 0; I < 20; ++I) Text += "\xc3\xa4";             // "a" with diaeresis, 2 bytes
  for (int I = 0; I < 21; ++I) TooLong += "\xf0\x9f\x98\x80";  // an emoji, 4 bytes
  for (const char* Kind : {"sqlite", "postgres", "mariadb"}) {
    SCOPED_TRACE(Kind);
    const DataSource Ds = SourceOf(Kind);
    std::string Why;
    if (!ServerAvailable(Ds, &Why)) continue;
    const bool Sqlite = std::string(Kind) == "sqlite";
    const std::string T = TableName("utf");
    ExecSql(Ds, {"DROP TABLE IF EXISTS " + T, "CREATE TABLE " + T + " (id INTEGER, v VARCHAR(20))",
                 "INSERT INTO " + T + " VALUES (1, '" + Text + "')"});
    if (Sqlite) ExecSql(Ds, {"INSERT INTO " + T + " VALUES (2, '" + TooLong + "')"});
    TableDropper Drop{Ds, T};
    const std::string Stored = QuerySql(Ds, "SELECT v FROM " + T + " WHERE id = 1")[0][0];
    CursorConnection Conn(Ds);
    EXPECT_EQ(Stored, Text);
    TODBC& C = Conn.Open("SELECT id, v FROM " + T + " ORDER BY id");
    EXPECT_EQ(C.Column(1).Units(), 80);
    std::vector<unsigned char> Row(static_cast<std::size_t>(C.RecordSize()));
    ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);
    std::vector<char> Value(C.Column(1).DataLength());
    bool Blank = true;
    EXPECT_FALSE(C.ValueTooLong(2, Row.data()));
    EXPECT_EQ(C.GetFieldValue(2, Row.data(), bfCurrent, 0, Blank, Value.data()), 0);
    EXPECT_EQ(std::string(Value.data()), Text);
    if (!Sqlite) continue;
    ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);
    EXPECT_TRUE(C.ValueTooLong(2, Row.data()));
    try {
      C.GetFieldValue(2, Row.data(), bfCurrent, 0, Blank, Value.data());
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& E) {
      EXPECT_NE(E.Message().find("column 'v' (of 84 bytes)"), std::string::npos) << E.Message();
      EXPECT_NE(E.Message().find("80 bytes of its field"), std::string::npos) << E.Message();
    }
    std::int32_t Id = 0;
    EXPECT_EQ(C.GetFieldValue(1, Row.data(), bfCurrent, 0, Blank, &Id), 0);
    EXPECT_EQ(Id, 2);
  }
}

}  // namespace
}  // namespace zephrin::test
