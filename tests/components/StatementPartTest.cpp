// A table's statement is one SELECT joined from its table name, filter and
// order: a piece that would end it and start another is refused before
// anything reaches the driver, on every engine; a text the server rejects
// says why in the driver's words; a test of a text that fails for another
// reason (a lost connection) raises that failure as the driver gave it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "TableFixture.h"
#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Table.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {
namespace {

using test::AllSources;
using test::DataSource;
using test::OdbcRecorder;
using test::OdbcRecording;
using test::TableOn;

// Runs `Check` on every data source; a server that does not answer is
// skipped (or, with CI set, fails) without skipping the others.
template <class F>
void ForEachSource(F&& Check) {
  for (const DataSource& Ds : AllSources()) {
    SCOPED_TRACE(Ds.kind);
    [&] {
      ZEPHRIN_REQUIRE_SERVER(Ds);
      Check(Ds);
    }();
  }
}

// sp_rows holds the rows 1 to 3 the table browses; sp_victim the two rows
// an injected statement would delete or drop.
void MakeTables(const DataSource& Ds) {
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS sp_rows", "DROP TABLE IF EXISTS sp_victim",
                     "CREATE TABLE sp_rows (id INTEGER, name VARCHAR(10))",
                     "INSERT INTO sp_rows VALUES (1, 'a'), (2, 'b'), (3, 'c')", "CREATE TABLE sp_victim (id INTEGER)",
                     "INSERT INTO sp_victim VALUES (1), (2)"});
}

// The number of rows of `Name`, read on a connection of its own, or what
// the driver said when the table is gone.
std::string CountOf(const DataSource& Ds, const std::string& Name) {
  try {
    return test::QuerySql(Ds, "SELECT count(*) FROM " + Name)[0][0];
  } catch (const std::runtime_error& E) {
    return E.what();
  }
}

enum class TPiece { TableName, FilterAtOpen, Filter, Index };

struct TInjection {
  const char* What;
  TPiece Piece;
  std::string Text;
};

// PostgreSQL runs every one of these texts as two or three statements
// (the victim's rows gone) when it gets them; the last two hide their
// separator behind quoting that only some engines read.
const TInjection Injections[] = {
    {"table name", TPiece::TableName, "sp_rows; DROP TABLE sp_victim"},
    {"filter of an open table", TPiece::Filter, "id > 0; DELETE FROM sp_victim"},
    {"filter set before the table opens", TPiece::FilterAtOpen, "id > 0; DELETE FROM sp_victim"},
    {"order", TPiece::Index, "id; DELETE FROM sp_victim"},
    {"filter behind an E'...' quote", TPiece::Filter,
     "E'\\'' <> '' ; DELETE FROM sp_victim; SELECT 1 WHERE E'\\'' = ''"},
    {"filter behind a dollar quote", TPiece::Filter, "$$ ' $$ = 'x' ; DELETE FROM sp_victim; -- '"},
    // The catalog calls that look a table up take 16-bit lengths.
    {"table name too long for the catalog", TPiece::TableName, "sp_rows " + std::string(40000, 'x')},
};

const char* PropertyOf(TPiece Piece) {
  switch (Piece) {
    case TPiece::TableName: return "TableName";
    case TPiece::Index: return "IndexParams";
    default: return "FilterParams";
  }
}

TEST(StatementPartTest, InjectedStatementIsRefusedBeforeTheDriverSeesIt) {
  ForEachSource([&](const DataSource& Ds) {
    for (const TInjection& C : Injections) {
      SCOPED_TRACE(C.What);
      MakeTables(Ds);
      TableOn T(Ds, "sp_rows");
      T.Db->Open();
      if (C.Piece == TPiece::TableName) {
        T.Table->SetTableName(C.Text);
      } else if (C.Piece == TPiece::FilterAtOpen) {
        T.Table->FilterParams().SetText(C.Text);
        T.Table->SetFiltered(true);
      } else {
        T.Table->Open();
      }
      {
        OdbcRecording Recording;
        try {
          if (C.Piece == TPiece::TableName || C.Piece == TPiece::FilterAtOpen) {
            T.Table->Open();
          } else if (C.Piece == TPiece::Filter) {
            T.Table->FilterParams().SetText(C.Text);
            T.Table->SetFiltered(true);
          } else {
            T.Table->IndexParams().SetText(C.Text);
            T.Table->SetActiveIndex(true);
          }
          ADD_FAILURE() << "the text was used";
        } catch (const EODBCError& E) {
          EXPECT_NE(E.Message().find(std::string(PropertyOf(C.Piece)) + " is refused: "), std::string::npos)
              << E.Message();
        }
        // Nothing was prepared or run, not even the test of the text.
        for (const char* Call : {"SQLPrepare", "SQLExecDirect", "SQLExecute"})
          EXPECT_TRUE(OdbcRecorder::Calls(Call).empty()) << Call;
      }
      if (C.Piece == TPiece::Filter || C.Piece == TPiece::Index) {
        // The open table goes on as it was.
        EXPECT_TRUE(T.Table->GetActive());
        EXPECT_FALSE(T.Table->Filtered());
        EXPECT_FALSE(T.Table->Indexed());
        EXPECT_EQ(T.Table->RecordCount(), 3);
      } else {
        EXPECT_FALSE(T.Table->GetActive());
      }
      EXPECT_EQ(CountOf(Ds, "sp_victim"), "2");
      EXPECT_EQ(CountOf(Ds, "sp_rows"), "3");
    }
  });
}

// A ; inside a literal, and a quote inside a comment, are SQL like any other.
TEST(StatementPartTest, SeparatorInsideALiteralIsPartOfTheCondition) {
  ForEachSource([&](const DataSource& Ds) {
    MakeTables(Ds);
    test::ExecSql(Ds, {"INSERT INTO sp_rows VALUES (4, 'x;y')"});
    TableOn T(Ds, "sp_rows");
    T.Table->Open();
    T.Table->FilterParams().SetText("name <> 'x;y' -- it's the odd row\r\nAND id >= 2");
    T.Table->SetFiltered(true);
    EXPECT_EQ(T.Table->RecordCount(), 2);
    T.Table->SetFiltered(false);
    T.Table->FilterParams().SetText("name = 'x;y'");
    T.Table->SetFiltered(true);
    EXPECT_EQ(T.Table->RecordCount(), 1);
    EXPECT_EQ(T.Id(), 4);
  });
}

// The dataset's sentence comes first, then the driver's lines; the error
// carries the driver's records and the call that failed. Outside a
// transaction the text is run once, inside one it is prepared under a
// savepoint: both say why.
TEST(StatementPartTest, RejectedTextCarriesTheDriversDiagnostic) {
  ForEachSource([&](const DataSource& Ds) {
    for (const bool InTransaction : {false, true}) {
      for (const bool Filter : {true, false}) {
        SCOPED_TRACE(std::string(InTransaction ? "in a transaction, " : "") + (Filter ? "filter" : "order"));
        MakeTables(Ds);
        TableOn T(Ds, "sp_rows");
        T.Table->Open();
        if (InTransaction) T.Db->StartTransaction();
        try {
          if (Filter) {
            T.Table->FilterParams().SetText("no_such_column = 1");
            T.Table->SetFiltered(true);
          } else {
            T.Table->IndexParams().SetText("no_such_column");
            T.Table->SetActiveIndex(true);
          }
          ADD_FAILURE() << "the text was applied";
        } catch (const EODBCError& E) {
          const std::string Start =
              Filter ? "Invalid Expression in FilterParams\r\n" : "Invalid Expression in IndexParams\r\n";
          ASSERT_FALSE(E.Records().empty()) << E.Message();
          EXPECT_EQ(E.Message(), Start + DiagnosticText(E.Records()));
          EXPECT_NE(E.Records()[0].Message.find("no_such_column"), std::string::npos) << E.Message();
          EXPECT_NE(E.SqlState().substr(0, 2), "08");
          EXPECT_FALSE(E.CallName().empty());
        }
        EXPECT_EQ(T.Table->RecordCount(), 3);
        if (InTransaction) T.Db->Rollback();
      }
    }
  });
}

// Where a real driver cannot lose the connection on cue, the recorder makes
// the test's own execution fail: the failure is raised as the driver gave
// it, not as an invalid expression, and the table goes on unfiltered.
TEST(StatementPartTest, FailureOfTheTestThatIsNotAboutTheTextIsRaisedAsItIs) {
  struct {
    const char* SqlState;
    const char* Message;
  } Cases[] = {{"08S01", "Communication link failure"}, {"HYT00", "Timeout expired"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.SqlState);
    const DataSource Ds = test::FreshSqlite();
    MakeTables(Ds);
    TableOn T(Ds, "sp_rows");
    T.Table->Open();
    OdbcRecording Recording;
    test::OdbcInjection Rule;
    Rule.function = "SQLExecDirect";
    Rule.when = [](const test::OdbcCall& Call) {
      return Call.args.size() > 1 && Call.args[1].find("WHERE id > 1") != std::string::npos;
    };
    Rule.diagnostics = {{C.SqlState, C.Message, 0}};
    OdbcRecorder::Inject(Rule);
    try {
      T.Table->FilterParams().SetText("id > 1");
      T.Table->SetFiltered(true);
      ADD_FAILURE() << "the failure was not raised";
    } catch (const EODBCError& E) {
      EXPECT_EQ(E.Message(), std::string("ODBC32 error ") + C.SqlState + " : " + C.Message + "\r\n");
      EXPECT_EQ(E.SqlState(), C.SqlState);
      EXPECT_EQ(E.CallName(), "SQLExecDirect");
    }
    EXPECT_FALSE(T.Table->Filtered());
    EXPECT_EQ(T.Table->RecordCount(), 3);
  }
}

// Inside a transaction a lost connection takes the transaction's work with
// it: the failure is a lost transaction, and Commit does not report the
// work as committed.
TEST(StatementPartTest, ConnectionLostWhileATextIsTestedInATransactionLosesTheTransaction) {
  const DataSource Ds = test::FreshSqlite();
  MakeTables(Ds);
  TableOn T(Ds, "sp_rows");
  T.Table->Open();
  T.Db->StartTransaction();
  test::ExecOn(*T.Db, "INSERT INTO sp_rows VALUES (10, 'new')");
  {
    OdbcRecording Recording;
    test::OdbcInjection Rule;
    Rule.function = "SQLPrepare";
    Rule.when = [](const test::OdbcCall& Call) {
      return Call.args.size() > 1 && Call.args[1].find("WHERE id > 1") != std::string::npos;
    };
    Rule.diagnostics = {{"08S01", "Communication link failure", 0}};
    OdbcRecorder::Inject(Rule);
    try {
      T.Table->FilterParams().SetText("id > 1");
      T.Table->SetFiltered(true);
      ADD_FAILURE() << "the failure was not raised";
    } catch (const ETransactionLost& E) {
      EXPECT_EQ(E.Message(), "ODBC32 error 08S01 : Communication link failure\r\n");
      EXPECT_EQ(E.CallName(), "SQLPrepare");
    }
  }
  try {
    T.Db->Commit();
    ADD_FAILURE() << "Commit reported success for lost work";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), STransactionLost);
  }
  EXPECT_EQ(CountOf(Ds, "sp_rows"), "3");
}

}  // namespace
}  // namespace zephrin
