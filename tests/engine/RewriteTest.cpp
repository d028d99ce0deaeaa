// Statement texts with filter and order, the test execution, and the
// re-execution of an open cursor with a new text, on the real drivers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LiveConnection.h"
#include "support/TestSupport.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Prepare.h"
#include "zephrin/engine/Rewrite.h"

namespace zephrin {
namespace {

using test::DataSource;
using test::LiveConnection;

// Takes filter and order texts from plain string joining to execution by real ODBC drivers, and
// finally to a cursor that is already open. MakeNumbers has to run before an OpenCursor, because
// the cursor's select needs the table rw_t. CheckReexecute then replaces the text twice and
// compares the ids that RemainingIds drains, so the SQLite and the server runs are held to the
// same rows.
TEST(BuildStatementTextTest, AppendsWhereAndOrderByAsWritten) {
  struct {
    TStmt Stmt;
    const char* Text;
  } Cases[] = {
      {{"SELECT * FROM T", true, "X = 1", true, "Y"}, "SELECT * FROM T WHERE X = 1 ORDER BY Y"},
      {{"SELECT * FROM T", false, "X = 1", true, "Y"}, "SELECT * FROM T ORDER BY Y"},
      {{"SELECT * FROM T", true, "X = 1", false, "Y"}, "SELECT * FROM T WHERE X = 1"},
      {{"SELECT * FROM T", false, "X = 1", false, "Y"}, "SELECT * FROM T"},
      {{"SELECT * FROM T", true, "", false, ""}, "SELECT * FROM T WHERE "},
      // Lines of a string list's text each end with CR LF, kept as they are.
      {{"SELECT * FROM CUSTOMER", true, "ID > 5\r\n", true, "NAME\r\n"},
       "SELECT * FROM CUSTOMER WHERE ID > 5\r\n ORDER BY NAME\r\n"},
  };
  for (const auto& C : Cases) EXPECT_EQ(BuildStatementText(C.Stmt), C.Text);
}

// Dropping the table first lets this run again on a server database that still holds rw_t. The ids
// run from 1 to Count, and a Count of 0 leaves the table empty.
void MakeNumbers(const DataSource& Ds, int Count) {
  std::vector<std::string> Sql = {"DROP TABLE IF EXISTS rw_t", "CREATE TABLE rw_t (id INTEGER, name VARCHAR(10))"};
  for (int i = 1; i <= Count; ++i)
    Sql.push_back("INSERT INTO rw_t VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) + "')");
  test::ExecSql(Ds, Sql);
}

TEST(ExecuteDirectTest, AnswersTheDriversCodeWithoutRaising) {
  DataSource Ds = test::FreshSqlite();
  MakeNumbers(Ds, 3);
  LiveConnection C(Ds);
  // With ids 1 to 3 this matches two rows. The two statements after it fail differently, one on
  // syntax and one on an unknown column, yet both must come back as a return code, since an
  // exception would fail the test.
  EXPECT_EQ(ExecuteDirect(C.Dbc(), "SELECT * FROM rw_t WHERE id > 1"), SQL_SUCCESS);
  EXPECT_EQ(ExecuteDirect(C.Dbc(), "SELECT * FROM rw_t WHERE id >"), SQL_ERROR);
  EXPECT_EQ(ExecuteDirect(C.Dbc(), "SELECT * FROM rw_t ORDER BY nosuchcolumn"), SQL_ERROR);
  // Nothing was changed by the tests: the rows are all there.
  EXPECT_EQ(test::QuerySql(Ds, "SELECT count(*) FROM rw_t")[0][0], "3");
}

// An open cursor over rw_t, positioned before its first row.
struct OpenCursor {
  // Declared first because Stmt is initialised from it, and because members are destroyed in
  // reverse order, so Cursor goes while the connection still exists.
  LiveConnection Conn;
  SQLHSTMT Stmt;
  std::unique_ptr<TODBC> Cursor;
  bool Uni;

  OpenCursor(const DataSource& Ds, const std::string& Text, bool UniDirectional, std::int16_t RowSet = 3)
      : Conn(Ds), Stmt(Conn.Statement()), Uni(UniDirectional) {
    PrepareCursorStatement(Stmt, Text, ODBCREADONLY, Uni ? TCursorDirection::ForwardOnly : TCursorDirection::Scrollable,
                           Conn.Mode());
    // The cursor is built on the prepared statement before it is executed, and the row set comes
    // last because its record size is taken from the cursor's Props.
    Cursor = std::make_unique<TODBC>(Conn.Dbc(), Stmt, "rw_t", Conn.Mode());
    ExecuteStatement(Stmt);
    Cursor->SetRowSet(RowSet, Cursor->Props().RecordSize(), TRowSetStart::AllocateAndFetch,
                      Uni ? TCursorDirection::ForwardOnly : TCursorDirection::Scrollable);
  }

  // The ids of the rows from the current position to the end.
  std::vector<int> RemainingIds() {
    std::vector<unsigned char> Rec(static_cast<std::size_t>(Cursor->RecordSize()) + 64);
    std::vector<int> Ids;
    // Anything other than rsRow ends the loop, so a failed fetch shows up as a list that is too
    // short in the caller's comparison.
    while (Cursor->GetNextRow(Rec.data()) == rsRow) {
      std::int32_t Id = 0;
      bool Blank = true;
      Cursor->GetFieldValue(1, Rec.data(), bfCurrent, static_cast<std::size_t>(Cursor->RecordSize()), Blank, &Id);
      Ids.push_back(Id);
    }
    return Ids;
  }
};

void CheckReexecute(const DataSource& Ds, bool Uni) {
  MakeNumbers(Ds, 10);
  OpenCursor O(Ds, "SELECT * FROM rw_t ORDER BY id", Uni);
  std::vector<unsigned char> Rec(static_cast<std::size_t>(O.Cursor->RecordSize()) + 64);
  ASSERT_EQ(O.Cursor->GetNextRow(Rec.data()), rsRow);  // somewhere inside block 0

  // This builds "SELECT * FROM rw_t WHERE id > 5 ORDER BY id DESC". One row of the old result has
  // been read by now, so leftovers from it would put low ids in front of the expected 10.
  TStmt S{"SELECT * FROM rw_t", true, "id > 5", true, "id DESC"};
  Reexecute(*O.Cursor, BuildStatementText(S));
  EXPECT_EQ(O.Cursor->RecordCount() < 0, true);
  EXPECT_EQ(O.RemainingIds(), (std::vector<int>{10, 9, 8, 7, 6}));

  // A second re-execution starts again before the first row.
  S.Filtered = false;
  // FilterText still holds "id > 5", but with Filtered false it is left out, so all ten ids return
  // in ascending order.
  S.IndexText = "id";
  Reexecute(*O.Cursor, BuildStatementText(S));
  EXPECT_EQ(O.RemainingIds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(ReexecuteTest, RunsTheNewTextOnTheOpenCursor) {
  for (bool Uni : {false, true}) {
    SCOPED_TRACE(Uni ? "unidirectional" : "scrollable");
    CheckReexecute(test::FreshSqlite(), Uni);
  }
}

TEST(ReexecuteTest, RunsTheNewTextOnServers) {
  for (const DataSource& Ds : {test::Postgres(true), test::Postgres(false), test::MariaDB()}) {
    SCOPED_TRACE(Ds.kind);
    ZEPHRIN_REQUIRE_SERVER(Ds);
    CheckReexecute(Ds, false);
  }
}

TEST(ReexecuteTest, RejectedTextRaisesTheDriversDiagnostic) {
  DataSource Ds = test::FreshSqlite();
  MakeNumbers(Ds, 3);
  OpenCursor O(Ds, "SELECT * FROM rw_t", false);
  try {
    Reexecute(*O.Cursor, "SELECT * FROM rw_t WHERE id >");
    FAIL() << "a broken text was re-executed";
  } catch (const EODBCError& E) {
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test and leaves the driver's own wording open.
    EXPECT_EQ(E.Message().rfind("ODBC32 error ", 0), 0u) << E.Message();
  }
}

}  // namespace
}  // namespace zephrin
