// Filter and order settings switched on inside a transaction: a text the
// server rejects costs none of the transaction's work, and an accepted one
// sees the uncommitted rows without committing them.
#include <gtest/gtest.h>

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

// Rows 1 to 3, committed.
void MakeRows(const DataSource& Ds, const std::string& Name) {
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS " + Name, "CREATE TABLE " + Name + " (id INTEGER, name VARCHAR(10))",
                     "INSERT INTO " + Name + " VALUES (1, 'a'), (2, 'b'), (3, 'c')"});
}

// Inserts row `Id` on the database's own connection, inside its transaction.
void InsertOn(TableOn& T, const std::string& Name, int Id) {
  test::ExecOn(*T.Db, "INSERT INTO " + Name + " VALUES (" + std::to_string(Id) + ", 'new')");
}

// The ids of `Name` as committed, read on a connection of its own.
std::vector<std::string> CommittedIds(const DataSource& Ds, const std::string& Name) {
  std::vector<std::string> Ids;
  for (const auto& Row : test::QuerySql(Ds, "SELECT id FROM " + Name + " ORDER BY id")) Ids.push_back(Row[0]);
  return Ids;
}

struct TRejectedText {
  const char* What;
  bool Filter;  // FilterParams and Filtered, else IndexParams and the active index
  const char* Text;
  bool OnlyPostgres = false;  // SQLite and MariaDB accept the text
};

// Syntax errors on every engine, texts the server refuses once it has parsed
// them, and one that PostgreSQL refuses only while it runs.
const TRejectedText RejectedTexts[] = {
    {"filter, incomplete condition", true, "id >"},
    {"filter, no such operator", true, "id >>> 5"},
    {"filter, unknown column", true, "no_such_column = 1"},
    {"filter, division by zero", true, "1 / (id - 2) > 0", true},
    {"order, doubled direction", false, "name DESC DESC"},
    {"order, unknown column", false, "no_such_column"},
};

void SwitchOn(TODBCTable& Table, const TRejectedText& C) {
  if (C.Filter) {
    Table.FilterParams().SetText(C.Text);
    Table.SetFiltered(true);
  } else {
    Table.IndexParams().SetText(C.Text);
    Table.SetActiveIndex(true);
  }
}

// Work done before and after the rejected text is committed by Commit.
TEST(FilterTransactionTest, RejectedTextKeepsTheWorkOfTheTransaction) {
  ForEachSource([&](const DataSource& Ds) {
    for (const TRejectedText& C : RejectedTexts) {
      if (C.OnlyPostgres && Ds.kind.rfind("postgres", 0) != 0) continue;
      SCOPED_TRACE(C.What);
      const std::string Name = "ftx_rejected";
      MakeRows(Ds, Name);
      TableOn T(Ds, Name);
      T.Db->Open();
      T.Db->StartTransaction();
      InsertOn(T, Name, 10);
      T.Table->Open();
      try {
        SwitchOn(*T.Table, C);
        ADD_FAILURE() << "a broken text was applied";
      } catch (const EODBCError& E) {
        // The dataset's sentence, then the driver's lines.
        const std::string Start =
            C.Filter ? "Invalid Expression in FilterParams\r\n" : "Invalid Expression in IndexParams\r\n";
        EXPECT_EQ(E.Message().rfind(Start, 0), 0u) << E.Message();
      }
      EXPECT_FALSE(T.Table->Filtered());
      EXPECT_FALSE(T.Table->Indexed());
      EXPECT_EQ(T.Table->RecordCount(), 4);
      // The transaction goes on: later work joins the earlier.
      InsertOn(T, Name, 11);
      T.Db->Commit();
      EXPECT_EQ(CommittedIds(Ds, Name), (std::vector<std::string>{"1", "2", "3", "10", "11"}));
    }
  });
}

// A rejected text as the first statement of a transaction opens or ends
// nothing of its own: Rollback still undoes everything after
// StartTransaction.
TEST(FilterTransactionTest, RejectedTextFirstInTheTransactionLeavesRollbackWhole) {
  ForEachSource([&](const DataSource& Ds) {
    const std::string Name = "ftx_first";
    MakeRows(Ds, Name);
    TableOn T(Ds, Name);
    T.Table->Open();
    T.Db->StartTransaction();
    EXPECT_THROW(SwitchOn(*T.Table, RejectedTexts[0]), EODBCError);
    InsertOn(T, Name, 10);
    T.Db->Rollback();
    EXPECT_EQ(CommittedIds(Ds, Name), (std::vector<std::string>{"1", "2", "3"}));
  });
}

// An accepted filter and order inside a transaction see the row it inserted
// and commit nothing: Rollback removes the row, also when the test of the
// text was the transaction's first statement.
TEST(FilterTransactionTest, AcceptedTextSeesTheUncommittedRowAndCommitsNothing) {
  ForEachSource([&](const DataSource& Ds) {
    const std::string Name = "ftx_accepted";
    MakeRows(Ds, Name);
    TableOn T(Ds, Name);
    T.Table->Open();
    T.Db->StartTransaction();
    T.Table->FilterParams().SetText("id >= 2");
    T.Table->SetFiltered(true);
    EXPECT_EQ(T.Table->RecordCount(), 2);

    InsertOn(T, Name, 10);
    T.Table->SetFiltered(false);
    T.Table->FilterParams().SetText("id > 5");
    T.Table->SetFiltered(true);
    EXPECT_EQ(T.Table->RecordCount(), 1);
    EXPECT_EQ(T.Id(), 10);

    T.Table->SetFiltered(false);
    T.Table->IndexParams().SetText("id DESC");
    T.Table->SetActiveIndex(true);
    EXPECT_EQ(T.Id(), 10);
    EXPECT_EQ(T.Table->RecordCount(), 4);

    T.Db->Rollback();
    EXPECT_EQ(CommittedIds(Ds, Name), (std::vector<std::string>{"1", "2", "3"}));
  });
}

// When the data source has rolled the whole transaction back while a text
// was tested (a driver set to undo the transaction on any error; here the
// return to our savepoint fails), the test raises that loss and Commit
// refuses to report success for the lost work.
TEST(FilterTransactionTest, CommitAfterTheDataSourceDroppedTheTransactionRaises) {
  const DataSource Ds = test::FreshSqlite();
  const std::string Name = "ftx_lost";
  MakeRows(Ds, Name);
  TableOn T(Ds, Name);
  T.Table->Open();
  T.Db->StartTransaction();
  InsertOn(T, Name, 10);
  {
    test::OdbcRecording Recording;
    test::OdbcInjection Rule;
    Rule.function = "SQLExecDirect";
    Rule.nth = 2;  // the first returns to the new savepoint at once
    Rule.when = [](const test::OdbcCall& C) {
      return C.args.size() > 1 && C.args[1].find("ROLLBACK TO SAVEPOINT") != std::string::npos;
    };
    Rule.diagnostics = {{"3B001", "no such savepoint", 1}};
    test::OdbcRecorder::Inject(Rule);
    try {
      SwitchOn(*T.Table, RejectedTexts[0]);
      ADD_FAILURE() << "a broken text was applied";
    } catch (const ETransactionLost& E) {
      EXPECT_NE(E.Message().find("The transaction was rolled back"), std::string::npos) << E.Message();
      EXPECT_NE(E.Message().find("no such savepoint"), std::string::npos) << E.Message();
    }
  }
  try {
    T.Db->Commit();
    ADD_FAILURE() << "Commit reported success for lost work";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), STransactionLost);
  }
  EXPECT_FALSE(T.Db->TransactionActive());
  EXPECT_EQ(CommittedIds(Ds, Name), (std::vector<std::string>{"1", "2", "3"}));
  // The next transaction commits as usual.
  T.Db->StartTransaction();
  InsertOn(T, Name, 11);
  T.Db->Commit();
  EXPECT_EQ(CommittedIds(Ds, Name), (std::vector<std::string>{"1", "2", "3", "11"}));
}

}  // namespace
}  // namespace zephrin
