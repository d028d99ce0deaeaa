// Stored procedures in the catalog: their parameters, their result columns
// and the procedure listing, on MariaDB, PostgreSQL and SQLite, and the
// release of the catalog statement when the driver fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "LiveConnection.h"
#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/engine/Catalog.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {
namespace {

using test::LiveConnection;
using test::OdbcRecorder;
using test::OdbcRecording;

// One expected parameter description.
struct TParam {
  std::string Name;
  ODBCSTMTParamType Type;
  TFieldClass Class;
};

bool operator==(const TParam& A, const TParam& B) { return A.Name == B.Name && A.Type == B.Type && A.Class == B.Class; }

void PrintTo(const TParam& P, std::ostream* Os) {
  *Os << "{\"" << P.Name << "\", type " << int(P.Type) << ", class " << P.Class << "}";
}

// The parameters of `Name` as `DescribeProcParams` describes them, checking
// that description I carries index I.
std::vector<TParam> Params(SQLHDBC Dbc, const std::string& Name) {
  std::vector<TProcParamDesc> Descs(256);
  std::int32_t Count = -1;
  EXPECT_EQ(DescribeProcParams(Dbc, Descs.data(), 256, Name, Count), SQL_SUCCESS);
  std::vector<TParam> Out;
  for (std::int32_t I = 0; I < Count; ++I) {
    EXPECT_EQ(Descs[static_cast<std::size_t>(I)].Index(), I);
    Out.push_back({std::string(Descs[static_cast<std::size_t>(I)].Name()),
                   Descs[static_cast<std::size_t>(I)].ParamType(), Descs[static_cast<std::size_t>(I)].FieldClass()});
  }
  return Out;
}

struct TRoutine {
  std::string Create;
  std::string Name;
  std::vector<TParam> Expected;
};

struct TServerCase {
  const char* Kind;
  test::DataSource (*Source)();
  std::vector<std::string> Drop;
  std::vector<TRoutine> Routines;
};

test::DataSource Pg() { return test::Postgres(true); }

// What each server's catalog lists: a function's return value first, with an
// empty name; directions as declared. MariaDB lists VARCHAR parameters as
// Unicode types and a LONGTEXT with a size beyond 32 bits; PostgreSQL lists
// OUT parameters of functions and INOUT parameters of procedures, and the
// result columns of a set-returning function, which are no parameters.
const TServerCase ServerCases[] = {
    {"mariadb",
     &test::MariaDB,
     {"DROP FUNCTION IF EXISTS zc_twice", "DROP PROCEDURE IF EXISTS zc_io", "DROP PROCEDURE IF EXISTS zc_kinds"},
     {{"CREATE FUNCTION zc_twice(a INT) RETURNS VARCHAR(40) RETURN CONCAT(a, a)",
       "zc_twice",
       {{"", paramRET, fcZSTRING}, {"a", paramIN, fcINT32}}},
      {"CREATE PROCEDURE zc_io(IN a INT, OUT b VARCHAR(10), INOUT c INT) BEGIN SET b = a; SET c = c + a; END",
       "zc_io",
       {{"a", paramIN, fcINT32}, {"b", paramOUT, fcZSTRING}, {"c", paramINOUT, fcINT32}}},
      {"CREATE PROCEDURE zc_kinds(IN d DATE, IN s SMALLINT, OUT x DECIMAL(10,2), OUT t LONGTEXT, "
       "OUT a_parameter_name_longer_than_31_characters DOUBLE) BEGIN SELECT d, s; END",
       "zc_kinds",
       {{"d", paramIN, fcDATE},
        {"s", paramIN, fcINT16},
        {"x", paramOUT, fcFLOAT},
        {"t", paramOUT, fcBLOB},
        {"a_parameter_name_longer_than_31", paramOUT, fcFLOAT}}}}},
    {"postgres",
     &Pg,
     {"DROP FUNCTION IF EXISTS zc_twice(int)", "DROP PROCEDURE IF EXISTS zc_io(int, int)",
      "DROP FUNCTION IF EXISTS zc_outs(int)", "DROP FUNCTION IF EXISTS zc_rows(int)"},
     {{"CREATE FUNCTION zc_twice(a int) RETURNS varchar(40) LANGUAGE sql AS 'SELECT (a * 2)::varchar'",
       "zc_twice",
       {{"", paramRET, fcZSTRING}, {"a", paramIN, fcINT32}}},
      {"CREATE PROCEDURE zc_io(IN a int, INOUT b int) LANGUAGE plpgsql AS $$ BEGIN b := b + a; END $$",
       "zc_io",
       {{"a", paramIN, fcINT32}, {"b", paramINOUT, fcINT32}}},
      {"CREATE FUNCTION zc_outs(a int, OUT b bigint, OUT c text) LANGUAGE sql AS 'SELECT a + 1::bigint, ''t'''",
       "zc_outs",
       {{"a", paramIN, fcINT32}, {"b", paramOUT, fcZSTRING}, {"c", paramOUT, fcBLOB}}},
      {"CREATE FUNCTION zc_rows(n int) RETURNS TABLE(id int, name varchar(40)) LANGUAGE sql AS "
       "'SELECT g, ''n'' || g FROM generate_series(1, n) g'",
       "zc_rows",
       {{"n", paramIN, fcINT32}}}}},
};

TEST(ProcCatalogTest, ParametersInCatalogOrderWithDirectionAndFieldClass) {
  for (const TServerCase& S : ServerCases) {
    SCOPED_TRACE(S.Kind);
    const test::DataSource Ds = S.Source();
    ZEPHRIN_REQUIRE_SERVER(Ds);
    test::ExecSql(Ds, S.Drop);
    for (const TRoutine& R : S.Routines) test::ExecSql(Ds, {R.Create});
    LiveConnection C(Ds);
    for (const TRoutine& R : S.Routines) EXPECT_EQ(Params(C.Dbc(), R.Name), R.Expected) << R.Name;
    // A name that names no procedure has no parameters.
    EXPECT_TRUE(Params(C.Dbc(), "zc_no_such_procedure").empty());
  }
}

// The name is matched as written, not as a pattern ("_" is a wildcard of the
// catalog functions), with or without its qualifier and in either case.
TEST(ProcCatalogTest, NamesAreMatchedExactlyWithQualifierAndInAnyCase) {
  struct Case {
    const char* Kind;
    test::DataSource (*Source)();
    const char* Drop;
    const char* Create;
    const char* DropLookalike;
    const char* CreateLookalike;
  };
  const Case Cases[] = {
      {"mariadb", &test::MariaDB, "DROP PROCEDURE IF EXISTS zc_p", "CREATE PROCEDURE zc_p(IN a INT) BEGIN END",
       "DROP PROCEDURE IF EXISTS zcXp", "CREATE PROCEDURE zcXp(IN other DATE) BEGIN END"},
      {"postgres", &Pg, "DROP FUNCTION IF EXISTS zc_p(int)",
       "CREATE FUNCTION zc_p(a int) RETURNS int LANGUAGE sql AS 'SELECT a'", "DROP FUNCTION IF EXISTS zcXp(date)",
       "CREATE FUNCTION zcXp(other date) RETURNS int LANGUAGE sql AS 'SELECT 1'"},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Kind);
    const test::DataSource Ds = K.Source();
    ZEPHRIN_REQUIRE_SERVER(Ds);
    test::ExecSql(Ds, {K.Drop, K.DropLookalike, K.Create, K.CreateLookalike});
    LiveConnection C(Ds);
    const bool Pg = std::string(K.Kind) == "postgres";
    std::vector<TParam> Expected;
    if (Pg) Expected.push_back({"", paramRET, fcINT32});
    Expected.push_back({"a", paramIN, fcINT32});
    // MariaDB's qualifier is the database (its catalog), PostgreSQL's the
    // schema.
    const std::string Qualifier = Pg ? std::string("public") : test::DatabaseName(Ds);
    for (const std::string& Name : {std::string("zc_p"), Qualifier + ".zc_p", std::string("ZC_P")})
      EXPECT_EQ(Params(C.Dbc(), Name), Expected) << Name;
  }
}

TEST(ProcCatalogTest, MoreParametersThanRoomAreRefusedBeforeAnyIsWritten) {
  const test::DataSource Ds = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  test::ExecSql(Ds, {"DROP PROCEDURE IF EXISTS zc_three",
                     "CREATE PROCEDURE zc_three(IN a INT, IN b INT, OUT c INT) BEGIN SET c = a + b; END"});
  LiveConnection C(Ds);
  // Room for two; a third element shows that nothing is written past them.
  std::vector<TProcParamDesc> Descs(3);
  std::int32_t Count = -1;
  try {
    DescribeProcParams(C.Dbc(), Descs.data(), 2, "zc_three", Count);
    FAIL() << "no error";
  } catch (const EODBCError& E) {
    EXPECT_NE(E.Message().find("'zc_three' has 3 parameters; at most 2"), std::string::npos) << E.Message();
  }
  EXPECT_EQ(Count, 0);
  for (const TProcParamDesc& D : Descs)
    EXPECT_TRUE(std::all_of(D.Bytes(), D.Bytes() + TProcParamDesc::Size, [](unsigned char B) { return B == 0; }));
  std::vector<TProcParamDesc> Enough(3);
  EXPECT_EQ(DescribeProcParams(C.Dbc(), Enough.data(), 3, "zc_three", Count), SQL_SUCCESS);
  EXPECT_EQ(Count, 3);
}

// One expected result column descriptor.
struct TResultCase {
  const char* Name;
  TFieldClass Class;
  TFieldSubClass SubClass;
  SQLSMALLINT SqlType;
  SQLSMALLINT Buffer;
  int Units;
  int DataLength;
  int Converted;
  int Scale;
};

void ExpectColumns(const std::vector<TColumnDesc>& Columns, const std::vector<std::string>& Names,
                   const std::vector<TResultCase>& Expected) {
  ASSERT_EQ(Columns.size(), Expected.size());
  ASSERT_EQ(Names.size(), Expected.size());
  std::uint16_t Offset = 0;
  for (std::size_t I = 0; I < Expected.size(); ++I) {
    const TResultCase& X = Expected[I];
    const TColumnDesc& D = Columns[I];
    SCOPED_TRACE(X.Name);
    EXPECT_EQ(Names[I], X.Name);
    EXPECT_EQ(D.Name(), X.Name);
    EXPECT_EQ(D.Index(), I);
    EXPECT_EQ(D.FieldClass(), X.Class);
    EXPECT_EQ(D.SubClass(), X.SubClass);
    EXPECT_EQ(D.SqlType(), X.SqlType);
    EXPECT_EQ(D.BufferType(), X.Buffer);
    EXPECT_EQ(D.Units(), X.Units);
    EXPECT_EQ(D.DataLength(), X.DataLength);
    EXPECT_EQ(D.Converted(), X.Converted);
    EXPECT_EQ(D.Scale(), X.Scale);
    // Procedure results are read-only, and the columns lie one after the
    // other, each data area followed by its indicator slot.
    EXPECT_EQ(D.Updatable(), 0);
    EXPECT_EQ(D.DataOffset(), Offset);
    EXPECT_EQ(D.IndicatorOffset(), Offset + D.AreaLength());
    Offset = static_cast<std::uint16_t>(D.IndicatorOffset() + 2);
  }
}

// PostgreSQL keeps no length for a function's character results: psqlODBC
// reports its largest varchar (255) and the text type's 8190, which is a
// long column; numeric results have its default 28 digits with 6 decimals.
TEST(ProcCatalogTest, ResultColumnsAreCompletedByFieldClassAndLaidOut) {
  const test::DataSource Ds = Pg();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  test::ExecSql(Ds, {"DROP FUNCTION IF EXISTS zc_kinds(int)",
                     "CREATE FUNCTION zc_kinds(n int) RETURNS TABLE(name varchar(40), amount numeric(10,2), d date, "
                     "ts timestamp, s smallint, b boolean, big bigint, f float8, t text, i int) LANGUAGE sql AS "
                     "'SELECT NULL::varchar, 1.5, current_date, now()::timestamp, 1::smallint, true, 1::bigint, "
                     "1.0::float8, ''x'', n'",
                     "DROP FUNCTION IF EXISTS zc_count(int)",
                     "CREATE FUNCTION zc_count(n int) RETURNS SETOF int LANGUAGE sql AS 'SELECT generate_series(1, n)'",
                     "DROP FUNCTION IF EXISTS zc_scalar(int)",
                     "CREATE FUNCTION zc_scalar(a int) RETURNS int LANGUAGE sql AS 'SELECT a'"});
  LiveConnection C(Ds);
  std::vector<TColumnDesc> Columns;
  std::vector<std::string> Names;
  DescribeProcColumns(C.Dbc(), "zc_kinds", Columns, Names);
  ExpectColumns(Columns, Names,
                {{"name", fcZSTRING, 0, SQL_VARCHAR, SQL_C_CHAR, 255, 256, 0, 0},
                 {"amount", fcBCD, 0, SQL_NUMERIC, SQL_C_CHAR, 32, 8, 1, 6},
                 {"d", fcDATE, 0, SQL_TYPE_DATE, SQL_C_CHAR, 11, 12, 1, 0},
                 {"ts", fcTIMESTAMP, 0, SQL_TYPE_TIMESTAMP, SQL_C_CHAR, 30, 31, 1, 0},
                 {"s", fcINT16, 0, SQL_SMALLINT, SQL_C_SHORT, 5, 2, 0, 0},
                 {"b", fcBOOL, 0, SQL_BIT, SQL_C_BIT, 1, 2, 0, 0},
                 {"big", fcZSTRING, 0, SQL_BIGINT, SQL_C_CHAR, 20, 21, 0, 0},
                 {"f", fcFLOAT, 0, SQL_FLOAT, SQL_C_DOUBLE, 17, 8, 0, 0},
                 {"t", fcBLOB, fscMEMO, SQL_LONGVARCHAR, SQL_C_CHAR, 0, 1, 0, 0},
                 {"i", fcINT32, 0, SQL_INTEGER, SQL_C_LONG, 10, 4, 0, 0}});
  // The one column of SETOF int has no name in the catalog; the server
  // names it after the function.
  DescribeProcColumns(C.Dbc(), "public.zc_count", Columns, Names);
  ExpectColumns(Columns, Names, {{"zc_count", fcINT32, 0, SQL_INTEGER, SQL_C_LONG, 10, 4, 0, 0}});
  // A function's return value and inputs are no result columns.
  DescribeProcColumns(C.Dbc(), "zc_scalar", Columns, Names);
  EXPECT_TRUE(Columns.empty());
  EXPECT_TRUE(Names.empty());
}

// With the driver's largest varchar set to 40 (a data source option of
// psqlODBC), the catalog reports the column as VARCHAR(40).
TEST(ProcCatalogTest, VarcharOfFortyHasUnitsFortyAndAreaFortyOne) {
  const test::DataSource Ds = Pg();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  test::ExecSql(Ds, {"DROP FUNCTION IF EXISTS zc_named(int)",
                     "CREATE FUNCTION zc_named(a int) RETURNS TABLE(label varchar(40)) LANGUAGE sql AS "
                     "'SELECT ''n'' || a'"});
  SQLHENV Env = SQL_NULL_HENV;
  AllocEnvironment(Env);
  SQLHDBC Dbc = SQL_NULL_HDBC;
  ASSERT_TRUE(Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, Env, &Dbc)));
  const std::string In = "DSN=" + Ds.dsn + ";UID=" + Ds.user + ";PWD=" + Ds.password + ";MaxVarcharSize=40";
  SQLCHAR Out[1024];
  SQLSMALLINT OutLength = 0;
  ASSERT_TRUE(Succeeded(SQLDriverConnect(Dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(In.c_str())),
                                         SQL_NTS, Out, sizeof Out, &OutLength, SQL_DRIVER_NOPROMPT)));
  std::vector<TColumnDesc> Columns;
  std::vector<std::string> Names;
  DescribeProcColumns(Dbc, "zc_named", Columns, Names);
  ExpectColumns(Columns, Names, {{"label", fcZSTRING, 0, SQL_VARCHAR, SQL_C_CHAR, 40, 41, 0, 0}});
  SQLDisconnect(Dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
  FreeEnvironment(Env);
}

TEST(ProcCatalogTest, MoreThanTheMostResultColumnsAreRefused) {
  const test::DataSource Ds = Pg();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  std::string Table = "CREATE TABLE zc_wide (c0 int";
  for (int I = 1; I <= MaxProcResultColumns; ++I) Table += ", c" + std::to_string(I) + " int";
  Table += ")";
  test::ExecSql(Ds, {"DROP FUNCTION IF EXISTS zc_wide_rows()", "DROP TABLE IF EXISTS zc_wide", Table,
                     "CREATE FUNCTION zc_wide_rows() RETURNS SETOF zc_wide LANGUAGE sql AS 'SELECT * FROM zc_wide'"});
  LiveConnection C(Ds);
  std::vector<TColumnDesc> Columns(1);
  std::vector<std::string> Names(1);
  try {
    DescribeProcColumns(C.Dbc(), "zc_wide_rows", Columns, Names);
    FAIL() << "no error";
  } catch (const EODBCError& E) {
    EXPECT_NE(E.Message().find("'zc_wide_rows' returns 1025 columns; at most 1024"), std::string::npos) << E.Message();
  }
  EXPECT_TRUE(Columns.empty());
  EXPECT_TRUE(Names.empty());
}

// MariaDB's connector lists no result columns for a procedure that selects:
// such a procedure's rows can only be described once it has run.
TEST(ProcCatalogTest, MariaDbListsNoResultColumns) {
  const test::DataSource Ds = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  test::ExecSql(Ds, {"DROP PROCEDURE IF EXISTS zc_select",
                     "CREATE PROCEDURE zc_select(IN n INT) BEGIN SELECT n AS id, 'x' AS name; END"});
  LiveConnection C(Ds);
  std::vector<TColumnDesc> Columns;
  std::vector<std::string> Names;
  DescribeProcColumns(C.Dbc(), "zc_select", Columns, Names);
  EXPECT_TRUE(Columns.empty());
  EXPECT_EQ(Params(C.Dbc(), "zc_select"), (std::vector<TParam>{{"n", paramIN, fcINT32}}));
}

// The engine cursor of a procedure takes its columns from the catalog
// without the application installing anything.
TEST(ProcCatalogTest, ProcedureCursorIsDescribedFromTheCatalog) {
  const test::DataSource Ds = Pg();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  test::ExecSql(Ds, {"DROP FUNCTION IF EXISTS zc_pairs(int)",
                     "CREATE FUNCTION zc_pairs(n int) RETURNS TABLE(id int, label varchar(40)) LANGUAGE sql AS "
                     "'SELECT g, ''n'' || g FROM generate_series(1, n) g'"});
  LiveConnection C(Ds);
  const SQLHSTMT S = C.Statement();
  ASSERT_TRUE(Succeeded(SQLPrepare(S, reinterpret_cast<SQLCHAR*>(const_cast<char*>("{call zc_pairs(?)}")), SQL_NTS)));
  TODBC Cursor(C.Dbc(), S, "zc_pairs", C.Mode(), TDescribeFrom::Procedure);
  ASSERT_EQ(Cursor.ColumnCount(), 2);
  EXPECT_EQ(Cursor.ColumnName(0), "id");
  EXPECT_EQ(Cursor.ColumnName(1), "label");
  EXPECT_EQ(Cursor.Column(1).Updatable(), 0);
  EXPECT_EQ(Cursor.Props().RecordSize(), Cursor.Column(1).IndicatorOffset() + 2);
}

TEST(ProcCatalogTest, ProcedureListingFollowsTheTableNameRules) {
  struct Case {
    const char* Kind;
    test::DataSource (*Source)();
    std::vector<std::string> Setup;
    std::vector<std::string> Listed;  // each exactly once
  };
  const Case Cases[] = {
      // MariaDB has no schemas: plain names.
      {"mariadb",
       &test::MariaDB,
       {"DROP PROCEDURE IF EXISTS zc_listed", "CREATE PROCEDURE zc_listed() BEGIN END",
        "DROP FUNCTION IF EXISTS zc_listed_fn", "CREATE FUNCTION zc_listed_fn() RETURNS INT RETURN 1"},
       {"zc_listed", "zc_listed_fn"}},
      // PostgreSQL: schema and name; two overloads are one entry.
      {"postgres",
       &Pg,
       {"DROP FUNCTION IF EXISTS zc_listed(int)", "DROP FUNCTION IF EXISTS zc_listed(int, int)",
        "CREATE FUNCTION zc_listed(a int) RETURNS int LANGUAGE sql AS 'SELECT a'",
        "CREATE FUNCTION zc_listed(a int, b int) RETURNS int LANGUAGE sql AS 'SELECT a + b'"},
       {"public.zc_listed"}},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Kind);
    const test::DataSource Ds = K.Source();
    ZEPHRIN_REQUIRE_SERVER(Ds);
    test::ExecSql(Ds, K.Setup);
    LiveConnection C(Ds);
    TStringList List;
    List.Add("stale");
    GetProcedureNames(C.Dbc(), List);
    EXPECT_EQ(List.IndexOf("stale"), -1);
    for (const std::string& Name : K.Listed) {
      int Times = 0;
      for (int I = 0; I < List.Count(); ++I) Times += List[I] == Name ? 1 : 0;
      EXPECT_EQ(Times, 1) << Name;
    }
    for (int I = 0; I < List.Count(); ++I) {
      // PostgreSQL's own functions are not listed, and no entry keeps a
      // version suffix.
      EXPECT_NE(List[I].rfind("pg_catalog.", 0), 0u) << List[I];
      EXPECT_NE(List[I].rfind("information_schema.", 0), 0u) << List[I];
      EXPECT_EQ(List[I].find(';'), std::string::npos) << List[I];
      if (std::string(K.Kind) == "mariadb") {
        EXPECT_EQ(List[I].find('.'), std::string::npos) << List[I];
      }
    }
  }
}

TEST(ProcCatalogTest, SqliteHasNoProcedures) {
  const test::DataSource Ds = test::FreshSqlite();
  LiveConnection C(Ds);
  TStringList List;
  List.Add("stale");
  GetProcedureNames(C.Dbc(), List);
  EXPECT_EQ(List.Count(), 0);
  EXPECT_TRUE(Params(C.Dbc(), "p").empty());
  std::vector<TColumnDesc> Columns;
  std::vector<std::string> Names;
  DescribeProcColumns(C.Dbc(), "p", Columns, Names);
  EXPECT_TRUE(Columns.empty());
}

// A failing catalog call raises the driver's error and releases the catalog
// statement, in each routine and at each step.
TEST(ProcCatalogTest, CatalogStatementIsReleasedWhenTheDriverFails) {
  const test::DataSource Ds = test::FreshSqlite();
  LiveConnection C(Ds);
  const SQLHDBC Dbc = C.Dbc();
  const auto Params = [Dbc] {
    std::vector<TProcParamDesc> Descs(4);
    std::int32_t Count = 0;
    DescribeProcParams(Dbc, Descs.data(), 4, "p", Count);
  };
  const auto Columns = [Dbc] {
    std::vector<TColumnDesc> Columns;
    std::vector<std::string> Names;
    DescribeProcColumns(Dbc, "p", Columns, Names);
  };
  const auto Listing = [Dbc] {
    TStringList List;
    GetProcedureNames(Dbc, List);
  };
  struct Case {
    const char* Routine;
    std::function<void()> Run;
    const char* Function;
    int Nth;
  };
  const Case Cases[] = {
      {"params", Params, "SQLProcedureColumns", 1},
      {"params", Params, "SQLBindCol", 1},
      {"params", Params, "SQLBindCol", 5},
      {"params", Params, "SQLFetch", 1},
      {"columns", Columns, "SQLProcedureColumns", 1},
      {"columns", Columns, "SQLBindCol", 4},
      {"columns", Columns, "SQLFetch", 1},
      {"listing", Listing, "SQLProcedures", 1},
      {"listing", Listing, "SQLFetch", 1},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(std::string(K.Routine) + " " + K.Function + " #" + std::to_string(K.Nth));
    OdbcRecording Rec;
    OdbcRecorder::Fail(K.Function, K.Nth, SQL_ERROR, {{"HY000", "disk I/O error"}});
    try {
      K.Run();
      ADD_FAILURE() << "no error";
    } catch (const EODBCError& E) {
      EXPECT_EQ(E.SqlState(), "HY000");
      EXPECT_NE(E.Message().find("disk I/O error"), std::string::npos) << E.Message();
    }
    std::vector<std::string> Allocated, Freed;
    for (const auto& Call : OdbcRecorder::Calls("SQLAllocHandle"))
      if (Call.args.at(0) == "SQL_HANDLE_STMT") Allocated.push_back(Call.result);
    for (const auto& Call : OdbcRecorder::Calls("SQLFreeHandle"))
      if (Call.args.at(0) == "SQL_HANDLE_STMT") Freed.push_back(Call.args.at(1));
    EXPECT_EQ(Allocated.size(), 1u);
    EXPECT_EQ(Freed, Allocated);
  }
}

}  // namespace
}  // namespace zephrin
