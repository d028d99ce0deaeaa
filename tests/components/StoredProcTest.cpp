// The stored procedure component on MariaDB and PostgreSQL (both cursor
// shapes): procedures with input, output and input/output parameters,
// functions with a return value, procedures and functions that return rows
// browsed as a dataset, nulls and cut outputs, and the rules of preparing
// and describing; SQLite, which has none, refuses with the name.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Param.h"
#include "zephrin/components/StoredProc.h"
#include "zephrin/db/Field.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Format.h"

namespace zephrin {
namespace {

using test::DataSource;

// Ties one stored procedure component to one database component for the length of a test. The
// constructor sets the name but does not prepare, so a test can choose between Prepare,
// CopyParams, parameters made by hand and a plain run.
struct ProcOn {
  std::unique_ptr<TODBCDatabase> Db;
  std::unique_ptr<TODBCStoredProc> Proc;
  ProcOn(const DataSource& Ds, const std::string& Name) {
    Db = std::make_unique<TODBCDatabase>(nullptr);
    test::UseDataSource(*Db, Ds);
    Proc = std::make_unique<TODBCStoredProc>(nullptr);
    Proc->SetName("Proc1");
    Proc->SetDataBase(Db.get());
    Proc->SetStoredProcName(Name);
  }
  // The procedure holds the raw pointer from Db.get(), so it has to go before the database. The
  // explicit resets keep that order even if the two members are declared the other way round.
  ~ProcOn() {
    Proc.reset();
    Db.reset();
  }
  ProcOn(const ProcOn&) = delete;
  ProcOn& operator=(const ProcOn&) = delete;
  // Looks the name up afresh on each call. The parameter must exist by then: Prepare, a run,
  // CopyParams or CreateParam has to have filled the list first, and a change of procedure name
  // empties it.
  TODBCParam& P(const std::string& Name) const { return *Proc->ParamByName(Name); }
};

// The tests treat a server that is not MariaDB as PostgreSQL, so a third engine in Servers() would
// get PostgreSQL's routines and expectations.
bool IsMariaDB(const DataSource& Ds) { return Ds.kind == "mariadb"; }

// The routines of the tests, in each engine's dialect.
void MakeRoutines(const DataSource& Ds) {
  const std::string LongText = std::string(300, 'x');
  if (IsMariaDB(Ds)) {
    // Every object is dropped before it is created, so a rerun starts from the same state whatever
    // an earlier run left. Here zp_rows and zp_long are procedures with OUT parameters; in the
    // PostgreSQL branch the same names are functions, which is why the tests expect different
    // parameters from them.
    test::ExecSql(
        Ds,
        {
            "DROP PROCEDURE IF EXISTS zp_inout",
            "DROP PROCEDURE IF EXISTS zp_null",
            "DROP FUNCTION IF EXISTS zf_twice",
            "DROP PROCEDURE IF EXISTS zp_rows",
            "DROP PROCEDURE IF EXISTS zp_long",
            "DROP FUNCTION IF EXISTS zf_len",
            "DROP TABLE IF EXISTS zp_items",
            "CREATE TABLE zp_items (id INTEGER PRIMARY KEY, name VARCHAR(40))",
            "INSERT INTO zp_items VALUES (1, 'one'), (2, 'two'), (3, 'three'), (4, 'four')",
            "CREATE PROCEDURE zp_inout(IN a INT, OUT b INT, INOUT c VARCHAR(40)) BEGIN SET b = a * 2; "
            "SET c = CONCAT(c, '!'); END",
            "CREATE PROCEDURE zp_null(IN a INT, OUT b INT, OUT c VARCHAR(10)) BEGIN IF a IS NULL THEN SET b = NULL; "
            "SET c = NULL; ELSE SET b = a; SET c = 'x'; END IF; END",
            "CREATE FUNCTION zf_twice(a INT) RETURNS INT DETERMINISTIC RETURN a * 2",
            "CREATE FUNCTION zf_len(s TEXT) RETURNS INT DETERMINISTIC RETURN CHAR_LENGTH(s)",
            "CREATE PROCEDURE zp_rows(IN lo INT, OUT total INT) BEGIN SELECT id, name FROM zp_items WHERE id > lo "
            "ORDER BY id; SELECT COUNT(*) INTO total FROM zp_items WHERE id > lo; END",
            "CREATE PROCEDURE zp_long(OUT c VARCHAR(400)) SET c = REPEAT('x', 300)",
            "DROP PROCEDURE IF EXISTS zp_none",
            "CREATE PROCEDURE zp_none() SET @zp_none = 1",
            "DROP FUNCTION IF EXISTS zf_named",
            "CREATE FUNCTION zf_named(a_parameter_name_of_forty_characters_xx INT) RETURNS INT DETERMINISTIC "
            "RETURN a_parameter_name_of_forty_characters_xx + 1",
        });
    return;
  }
  // The drops give no argument lists, which PostgreSQL accepts only while one routine has that
  // name; an overload would make them ambiguous. The outputs of zp_inout and zp_null are INOUT
  // here, so they also travel to the server as inputs.
  test::ExecSql(
      Ds, {
              "DROP PROCEDURE IF EXISTS zp_inout",
              "DROP PROCEDURE IF EXISTS zp_null",
              "DROP FUNCTION IF EXISTS zf_twice",
              "DROP FUNCTION IF EXISTS zp_rows",
              "DROP FUNCTION IF EXISTS zp_long",
              "DROP FUNCTION IF EXISTS zf_len",
              "DROP TABLE IF EXISTS zp_items",
              "CREATE TABLE zp_items (id INTEGER PRIMARY KEY, name VARCHAR(40))",
              "INSERT INTO zp_items VALUES (1, 'one'), (2, 'two'), (3, 'three'), (4, 'four')",
              "CREATE PROCEDURE zp_inout(a int, INOUT b int, INOUT c varchar) LANGUAGE plpgsql AS $$ BEGIN b := a * 2; "
              "c := c || '!'; END $$",
              "CREATE PROCEDURE zp_null(a int, INOUT b int, INOUT c varchar) LANGUAGE plpgsql AS $$ BEGIN IF a IS NULL "
              "THEN b := NULL; c := NULL; ELSE b := a; c := 'x'; END IF; END $$",
              "CREATE FUNCTION zf_twice(a int) RETURNS int LANGUAGE sql AS 'SELECT a * 2'",
              "CREATE FUNCTION zf_len(s text) RETURNS int LANGUAGE sql AS 'SELECT char_length(s)'",
              "CREATE FUNCTION zp_rows(lo int) RETURNS TABLE(id int, name varchar(40)) LANGUAGE sql AS "
              "'SELECT id, name FROM zp_items WHERE id > lo ORDER BY id'",
              "CREATE FUNCTION zp_long() RETURNS varchar LANGUAGE sql AS 'SELECT repeat(''x'', 300)::varchar'",
              "DROP PROCEDURE IF EXISTS zp_none",
              "CREATE PROCEDURE zp_none() LANGUAGE sql AS 'SELECT 1'",
              "DROP FUNCTION IF EXISTS zf_named",
              "CREATE FUNCTION zf_named(a_parameter_name_of_forty_characters_xx int) RETURNS int LANGUAGE sql AS "
              "'SELECT a_parameter_name_of_forty_characters_xx + 1'",
          });
}

// PostgreSQL is listed twice with the flag reversed, so a check passed to ForEachServer has to
// hold for both settings.
std::vector<DataSource> Servers() { return {test::MariaDB(), test::Postgres(true), test::Postgres(false)}; }

// The routines are rebuilt before each check, so nothing carries over from one server to the next.
// A failed ASSERT inside the check returns from the check alone, and the loop goes on.
template <class F>
void ForEachServer(F&& Check) {
  for (const DataSource& Ds : Servers()) {
    SCOPED_TRACE(Ds.kind);
    if (!test::ServerAvailable(Ds)) {
      if (::getenv("CI")) ADD_FAILURE() << Ds.kind << " is not reachable";
      // A skip macro would return from the whole function and drop the servers still to come;
      // continue passes over just this one.
      continue;
    }
    MakeRoutines(Ds);
    Check(Ds);
  }
}

// What the driver describes, and what a run brings back.
TEST(StoredProcTest, ParametersAreDescribedAndOutputsComeBack) {
  ForEachServer([](const DataSource& Ds) {
    ProcOn T(Ds, "zp_inout");
    T.Proc->Prepare();
    // An ASSERT, because the loop below reads parameters 0 to 2 and must not run on a shorter
    // list.
    ASSERT_EQ(T.Proc->ParamsCount(), 3);
    // The second parameter is declared OUT on MariaDB and INOUT on PostgreSQL, so the described
    // direction differs although the routine does the same work.
    const std::vector<TODBCParamType> Directions = {ptInput, IsMariaDB(Ds) ? ptOutput : ptInputOutput, ptInputOutput};
    for (int I = 0; I < 3; ++I)
      EXPECT_EQ(T.Proc->Params().GetParam(static_cast<std::uint16_t>(I))->ParamType(), Directions[I]);
    T.P("a").SetAsInteger(7);
    // On PostgreSQL this 0 is sent as the input half of b; the procedure overwrites it with 7 * 2
    // = 14.
    T.P("b").SetAsInteger(0);
    T.P("c").SetAsString("ab");
    T.Proc->ExecProc();
    EXPECT_EQ(T.P("b").GetAsInteger(), 14);
    EXPECT_EQ(T.P("c").GetAsString(), "ab!");
    EXPECT_EQ(T.P("a").GetAsInteger(), 7);
    // A second run with other values, on the same prepared call.
    T.P("a").SetAsInteger(-3);
    // The first run left "ab!" in c, and as an in/out parameter it would go back in and return as
    // "ab!!". The empty text also has to arrive as a text, since NULL joined with '!' gives NULL
    // on both engines and not "!".
    T.P("c").SetAsString("");
    T.Proc->ExecProc();
    EXPECT_EQ(T.P("b").GetAsInteger(), -6);
    EXPECT_EQ(T.P("c").GetAsString(), "!");
  });
}

TEST(StoredProcTest, NullOutputsBecomeNullParametersAfterValuesDid) {
  ForEachServer([](const DataSource& Ds) {
    ProcOn T(Ds, "zp_null");
    T.Proc->Prepare();
    T.P("a").SetAsInteger(5);
    // Only PostgreSQL takes b and c as inputs too, so only there do they get a value before the
    // first run.
    if (!IsMariaDB(Ds)) {
      T.P("b").SetAsInteger(0);
      T.P("c").SetAsString("");
    }
    T.Proc->ExecProc();
    EXPECT_FALSE(T.P("b").IsNull());
    EXPECT_EQ(T.P("b").GetAsInteger(), 5);
    EXPECT_EQ(T.P("c").GetAsString(), "x");
    // A null input goes as SQL NULL; the null outputs are not the last
    // run's values left in the buffers.
    T.P("a").Clear();
    // On PostgreSQL the 5 and "x" of the first run go in again as the inputs of b and c, so a null
    // afterwards can only come from what the procedure set.
    T.Proc->ExecProc();
    EXPECT_TRUE(T.P("b").IsNull());
    EXPECT_TRUE(T.P("c").IsNull());
  });
}

TEST(StoredProcTest, FunctionsGiveTheirValueInResult) {
  ForEachServer([](const DataSource& Ds) {
    ProcOn T(Ds, "zf_twice");
    T.Proc->Prepare();
    // The return value counts as a parameter and stands first: zf_twice has one argument, so the
    // list holds Result at 0 and a at 1.
    ASSERT_EQ(T.Proc->ParamsCount(), 2);
    TODBCParam& Result = *T.Proc->Params().GetParam(0);
    EXPECT_EQ(Result.Name(), SResultName);
    EXPECT_EQ(Result.ParamType(), ptResult);
    // A null input goes as SQL NULL, and the null value comes back as such.
    T.P("a").Clear();
    T.Proc->ExecProc();
    EXPECT_TRUE(T.P("Result").IsNull());
    // A value after the null run shows that the null mark of Result is cleared again: 21 * 2 = 42.
    T.P("a").SetAsInteger(21);
    T.Proc->ExecProc();
    EXPECT_FALSE(T.P("Result").IsNull());
    EXPECT_EQ(T.P("Result").GetAsInteger(), 42);
  });
}

TEST(StoredProcTest, StringsLongerThanTheirAreaGoInAndCutOutputsRaise) {
  ForEachServer([](const DataSource& Ds) {
    ProcOn Len(Ds, "zf_len");
    Len.Proc->Prepare();
    for (const std::size_t Length : {3u, 254u, 1000u, 20000u}) {
      // Position 1 is the argument, as position 0 is the result. The function returns the length
      // it received, so a text cut on the way in shows up as a smaller number. All four lengths go
      // through the one call prepared above.
      Len.P(Len.Proc->Params().GetParam(1)->Name()).SetAsString(std::string(Length, 'y'));
      Len.Proc->ExecProc();
      EXPECT_EQ(Len.P("Result").GetAsInteger(), static_cast<int>(Length));
    }
    ProcOn Long(Ds, "zp_long");
    try {
      Long.Proc->ExecProc();
      ADD_FAILURE() << "a 300-character output fit its area";
    } catch (const EDatabaseError& E) {
      // The error names the parameter that was cut. On MariaDB the text comes back in the OUT
      // parameter c, on PostgreSQL as the function's return value.
      const std::string Name = IsMariaDB(Ds) ? "c" : SResultName;
      EXPECT_EQ(E.Message(), Format(STruncationError, {Name}));
    }
  });
}

// The call each driver is given, and names longer than a description holds.
TEST(StoredProcTest, CallsAreWrittenAsTheDriverTakesThem) {
  ForEachServer([](const DataSource& Ds) {
    const bool Maria = IsMariaDB(Ds);
    // A function's result gets no marker of its own: zf_twice has two parameters but one question
    // mark. A procedure without parameters loses its parentheses on MariaDB and keeps them on
    // PostgreSQL.
    const struct {
      const char* Name;
      std::string Expected;
    } Cases[] = {
        {"zp_none", Maria ? "{call zp_none}" : "CALL zp_none()"},
        {"zf_twice", Maria ? "SELECT zf_twice(?)" : "SELECT * FROM zf_twice(?)"},
        {"zp_inout", Maria ? "{call zp_inout(?,?,?)}" : "CALL zp_inout(?,?,?)"},
    };
    for (const auto& Case : Cases) {
      ProcOn T(Ds, Case.Name);
      T.Proc->Prepare();
      EXPECT_EQ(T.Proc->CallText(), Case.Expected);
      if (std::string(Case.Name) == "zp_none") {
        EXPECT_NO_THROW(T.Proc->ExecProc());
      }
    }
    ProcOn Named(Ds, "zf_named");
    Named.Proc->Prepare();
    // The lookup uses the whole name, so it relies on describing to keep the name uncut; 41 + 1
    // then comes back as 42.
    Named.P("a_parameter_name_of_forty_characters_xx").SetAsInteger(41);
    Named.Proc->ExecProc();
    EXPECT_EQ(Named.P("Result").GetAsInteger(), 42);
  });
}

// Rows a procedure returns, browsed as a dataset both ways, opened again
// with another value; MariaDB's output arrives when the dataset closes.
TEST(StoredProcTest, ReturnedRowsAreBrowsedBothWays) {
  ForEachServer([](const DataSource& Ds) {
    ProcOn T(Ds, "zp_rows");
    T.Proc->Prepare();
    // The call is prepared once, outside the loop, so the second pass reopens it with a new value.
    // A low of 1 gives the rows 2, 3, 4 and a low of 2 gives 3, 4.
    for (const int Low : {1, 2}) {
      SCOPED_TRACE(Low);
      T.P("lo").SetAsInteger(Low);
      // No row count can be -1, so finding it still there before the close proves that the output
      // has not arrived yet. PostgreSQL's zp_rows is a function without a total, hence the
      // condition.
      if (IsMariaDB(Ds)) T.P("total").SetAsInteger(-1);
      T.Proc->Open();
      std::vector<int> Forward, Backward;
      for (T.Proc->First(); !T.Proc->Eof(); T.Proc->Next()) Forward.push_back(T.Proc->FieldByName("id")->AsInteger());
      for (T.Proc->Last(); !T.Proc->Bof(); T.Proc->Prior()) Backward.push_back(T.Proc->FieldByName("id")->AsInteger());
      std::vector<int> Expected;
      for (int Id = Low + 1; Id <= 4; ++Id) Expected.push_back(Id);
      EXPECT_EQ(Forward, Expected);
      EXPECT_EQ(Backward, std::vector<int>(Expected.rbegin(), Expected.rend()));
      // The backward walk ended at Bof, so the cursor is put on the first row again before its
      // name is read.
      T.Proc->First();
      EXPECT_EQ(T.Proc->FieldByName("name")->AsString(), Low == 1 ? "two" : "three");
      if (IsMariaDB(Ds)) {
        EXPECT_EQ(T.P("total").GetAsInteger(), -1) << "before the close";
      }
      T.Proc->Close();
      if (IsMariaDB(Ds)) {
        // The ids run from 1 to 4, so 4 - Low of them are greater than Low: 3 on the first pass, 2
        // on the second.
        EXPECT_EQ(T.P("total").GetAsInteger(), 4 - Low) << "after the close";
      }
    }
  });
}

// --- Rules of preparing ---------------------------------------------------------

int Prepares(const std::vector<test::OdbcCall>& Calls) {
  int Count = 0;
  // Matches the exact call name, so a statement sent through SQLExecDirect does not add to the
  // count.
  for (const auto& C : Calls)
    if (C.name == "SQLPrepare") ++Count;
  return Count;
}

// One component runs through all the steps, and each step starts from the parameters and the
// prepared state the one before left. Moving or removing a step changes what the later counts and
// results should be.
TEST(StoredProcRulesTest, PreparingRunningAndNaming) {
  const DataSource Ds = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  MakeRoutines(Ds);
  ProcOn T(Ds, "zf_twice");

  // Without Prepare every run prepares and releases the call.
  {
    test::OdbcRecording R;
    T.Proc->ExecProc();
    T.Proc->ExecProc();
    EXPECT_EQ(Prepares(test::OdbcRecorder::Calls()), 2);
  }
  EXPECT_FALSE(T.Proc->Prepared());
  // The runs released the statement but kept the parameters they described.
  EXPECT_EQ(T.Proc->ParamsCount(), 2);
  // With Prepare both runs use one statement; a new value prepares nothing,
  // a new type prepares again.
  T.Proc->Prepare();
  EXPECT_EQ(T.Proc->CallText(), "SELECT zf_twice(?)");
  {
    test::OdbcRecording R;
    T.P("a").SetAsInteger(1);
    T.Proc->ExecProc();
    T.P("a").SetAsInteger(2);
    T.Proc->ExecProc();
    EXPECT_EQ(Prepares(test::OdbcRecorder::Calls()), 0);
    T.P("a").SetAsString("5");
    T.Proc->ExecProc();
    // The count covers the whole recording: 0 for the two integer runs, then 1 for the run after
    // the change to a string. The text "5" still reaches the function as a number and gives 10.
    EXPECT_EQ(Prepares(test::OdbcRecorder::Calls()), 1);
  }
  EXPECT_EQ(T.P("Result").GetAsInteger(), 10);
  EXPECT_TRUE(T.Proc->Prepared());
  // A parameter added, then removed again, prepares the call anew each time.
  {
    test::OdbcRecording R;
    TODBCParam* Extra = T.Proc->Params().CreateParam(ftInteger, "extra", ptInput);
    Extra->SetAsInteger(1);
    EXPECT_THROW(T.Proc->ExecProc(), EODBCError);  // zf_twice takes one argument
    // Removing the parameter does not free it, so the test deletes it, and only once it is out of
    // the list.
    T.Proc->Params().RemoveParam(Extra);
    delete Extra;
    T.Proc->Prepare();
    T.Proc->ExecProc();
    // One prepare belongs to the run with two arguments and one to the Prepare after the removal;
    // the last run reuses that statement and adds none.
    EXPECT_EQ(Prepares(test::OdbcRecorder::Calls()), 2);
  }
  EXPECT_EQ(T.P("Result").GetAsInteger(), 10);
  T.Proc->UnPrepare();
  EXPECT_FALSE(T.Proc->Prepared());

  // The same name keeps the parameters, another clears them.
  T.Proc->SetStoredProcName("zf_twice");
  EXPECT_EQ(T.Proc->ParamsCount(), 2);
  T.Proc->SetStoredProcName("zp_inout");
  EXPECT_EQ(T.Proc->ParamsCount(), 0);

  // CopyParams on an unprepared component describes and stays unprepared.
  TODBCParams Copy;
  T.Proc->CopyParams(Copy);
  // The change of name had emptied the list, so these three come from the description of zp_inout.
  // CopyParams fills the component's own list as well as the copy.
  EXPECT_EQ(Copy.Count(), 3);
  EXPECT_EQ(T.Proc->ParamsCount(), 3);
  EXPECT_FALSE(T.Proc->Prepared());
  EXPECT_TRUE(T.Proc->DescriptionsAvailable());

  // Numbered descriptors, same call.
  T.Proc->SetParamBindMode(pbByNumber);
  T.Proc->Prepare();
  ASSERT_EQ(T.Proc->ParamDescs().size(), 3u);
  // The descriptors' numbers start at 1 while the vector starts at 0, so element 0 carries number
  // 1.
  for (std::uint16_t I = 0; I < 3; ++I) EXPECT_EQ(T.Proc->ParamDescs()[I].Index(), I + 1);
  EXPECT_EQ(T.Proc->CallText(), "{call zp_inout(?,?,?)}");
  T.P("a").SetAsInteger(4);
  T.P("c").SetAsString("q");
  T.Proc->ExecProc();
  EXPECT_EQ(T.P("b").GetAsInteger(), 8);
  T.Proc->UnPrepare();
}

TEST(StoredProcRulesTest, Refusals) {
  const DataSource Ds = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  MakeRoutines(Ds);
  // Gives the text of the library's own exceptions. An action that raises nothing yields a text no
  // expected message matches, so a missing refusal fails the comparison; exceptions of other types
  // pass through and fail the test.
  const auto MessageOf = [](const std::function<void()>& Action) {
    try {
      Action();
    } catch (const Exception& E) {
      return E.Message();
    }
    return std::string("<no error>");
  };
  {
    ProcOn T(Ds, "zf_twice");
    T.Proc->Params().CreateParam(ftUnknown, "x", ptInput);
    // The argument of zf_twice is called a, so the x in the message shows that Prepare checks the
    // parameters made by hand. An unknown data type is reported as a missing value, an unknown
    // direction, in the next block, as a missing type.
    EXPECT_EQ(MessageOf([&] { T.Proc->Prepare(); }), Format(SNoParameterValue, {"x"}));
    EXPECT_FALSE(T.Proc->Prepared());
  }
  {
    ProcOn T(Ds, "zf_twice");
    T.Proc->Params().CreateParam(ftInteger, "x", ptUnknown);
    EXPECT_EQ(MessageOf([&] { T.Proc->Prepare(); }), Format(SNoParameterType, {"x"}));
  }
  {
    ProcOn T(Ds, "zf_twice");
    for (int I = 0; I < 1024; ++I) T.Proc->Params().CreateParam(ftInteger, "p" + std::to_string(I), ptInput);
    EXPECT_NE(MessageOf([&] { T.Proc->Prepare(); }).find("'zf_twice' has 1024 parameters"), std::string::npos);
  }
  {
    ProcOn T(Ds, "zf_twice");
    // 300 stays below the 1024 refused above, so the total size is what stops this one. Names
    // start at s0, which makes s255 the 256th: the message fits 256 bytes a string, as 255 of them
    // take 65280 and one more makes 65536.
    for (int I = 0; I < 300; ++I)
      T.Proc->Params().CreateParam(ftString, "s" + std::to_string(I), ptInput)->SetAsString("v");
    EXPECT_NE(MessageOf([&] { T.Proc->Prepare(); }).find("more than 65535 bytes (at parameter 's255')"),
              std::string::npos);
  }
  {
    ProcOn T(Ds, "");
    EXPECT_NO_THROW(T.Proc->ExecProc());
    EXPECT_EQ(MessageOf([&] { T.Proc->Open(); }), SHandleError);
  }
  {
    ProcOn T(Ds, "zp_rows");
    TODBCParams Described;
    // Called for its effect on the component: it fills the parameter list, without which lo could
    // not be looked up before the first Open. The copy itself is not used.
    T.Proc->CopyParams(Described);
    T.P("lo").SetAsInteger(0);
    T.Proc->Open();
    // The open dataset still reads from the statement, so releasing it is refused until Close.
    EXPECT_EQ(MessageOf([&] { T.Proc->SetPrepared(false); }), SDataSetOpen);
    T.Proc->Close();
  }
  {
    const DataSource Lite = test::FreshSqlite();
    ProcOn T(Lite, "zp_any");
    T.Proc->Params().CreateParam(ftInteger, "a", ptInput)->SetAsInteger(1);
    EXPECT_NE(MessageOf([&] { T.Proc->ExecProc(); }).find("'zp_any'"), std::string::npos);
    // The first component had a parameter made by hand; this one starts with an empty list. Both
    // ways must end in an error that names the procedure.
    ProcOn U(Lite, "zp_any");
    EXPECT_NE(MessageOf([&] { U.Proc->ExecProc(); }).find("'zp_any'"), std::string::npos);
  }
}

}  // namespace
}  // namespace zephrin
