// Editing through an open table on every engine and cursor mode: SQLite and
// PostgreSQL with updatable cursors change rows through the cursor, PostgreSQL
// without them and MariaDB through the engine's own statements. What the
// server holds afterwards is read through a separate plain ODBC connection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TableFixture.h"
#include "support/LongValues.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/BlobField.h"
#include "zephrin/db/Field.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/DateTime.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {
namespace {

using test::AllSources;
using test::DataSource;
using test::TableOn;
using Rows = std::vector<std::vector<std::string>>;

bool IsSqlite(const DataSource& Ds) { return Ds.kind == "sqlite"; }
bool IsMaria(const DataSource& Ds) { return Ds.kind == "mariadb"; }

// A table of every kind of value the values issue reads, with a primary key.
void MakeEditTable(const DataSource& Ds, const std::string& Name, int Rows) {
  const std::string Ts = IsMaria(Ds) ? "DATETIME(3)" : IsSqlite(Ds) ? "TIMESTAMP" : "TIMESTAMP(3)";
  const std::string Memo = IsMaria(Ds) ? "LONGTEXT" : "TEXT";
  const std::string Bin = IsMaria(Ds) ? "LONGBLOB" : IsSqlite(Ds) ? "BLOB" : "BYTEA";
  const std::string Float = IsMaria(Ds) || IsSqlite(Ds) ? "DOUBLE" : "DOUBLE PRECISION";
  std::vector<std::string> Sql = {"DROP TABLE IF EXISTS " + Name,
                                  "CREATE TABLE " + Name +
                                      " (id INTEGER PRIMARY KEY, name VARCHAR(40), empty VARCHAR(10), "
                                      "amount DECIMAL(12,2), big DECIMAL(30,10), f " +
                                      Float + ", d DATE, ts " + Ts + " NULL, memo " + Memo + ", bin " + Bin + ")"};
  for (int I = 1; I <= Rows; ++I) {
    const std::string N = std::to_string(I);
    Sql.push_back("INSERT INTO " + Name + " (id, name, empty, amount, big, f, d, ts, memo) VALUES (" + N + ", 'name" +
                  N + "', '', " + N + ".25, 12345678901234567890.123456789" + N + ", 0.5, '2024-01-0" +
                  std::to_string(1 + I % 9) + "', '2024-01-02 03:04:05.678', 'memo" + N + "')");
  }
  test::ExecSql(Ds, Sql);
}

Rows ServerRows(const DataSource& Ds, const std::string& Sql) { return test::QuerySql(Ds, Sql); }

// The ids the table shows from its first row to its last.
std::vector<int> BrowsedIds(TODBCTable& Table) {
  std::vector<int> Ids;
  for (Table.First(); !Table.Eof(); Table.Next()) Ids.push_back(Table.FieldByName("id")->AsInteger());
  return Ids;
}

std::vector<int> ServerIds(const DataSource& Ds, const std::string& Table) {
  std::vector<int> Ids;
  for (const auto& Row : ServerRows(Ds, "SELECT id FROM " + Table + " ORDER BY id")) Ids.push_back(std::stoi(Row[0]));
  return Ids;
}

void MoveToId(TODBCTable& Table, int Id) {
  for (Table.First(); !Table.Eof(); Table.Next())
    if (Table.FieldByName("id")->AsInteger() == Id) return;
  FAIL() << "row " << Id << " not found";
}

template <class F>
void ForEachSource(F&& Check) {
  for (const DataSource& Ds : AllSources()) {
    SCOPED_TRACE(Ds.kind);
    Check(Ds);
  }
}

TEST(EditTest, PostWritesExactlyTheNewValuesAndLeavesTheOthers) {
  ForEachSource([](const DataSource& Ds) {
    MakeEditTable(Ds, "edit_values", 25);
    TableOn T(Ds, "edit_values");
    T.Table->Open();
    ASSERT_TRUE(T.Table->CanModify());
    MoveToId(*T.Table, 2);
    const TBookmark Second = T.Table->GetBookmark();
    T.Table->Edit();
    T.Table->FieldByName("name")->SetAsString("zwei \xc3\xa4\xe2\x82\xac");
    T.Table->FieldByName("amount")->SetAsFloat(99.99);
    T.Table->FieldByName("big")->SetAsString("98765432109876543210.0123456789");
    T.Table->FieldByName("f")->SetAsFloat(-1.0 / 3.0);
    T.Table->FieldByName("d")->SetAsDateTime(EncodeDate(2025, 6, 30));
    T.Table->FieldByName("ts")->SetAsDateTime(EncodeDate(2025, 6, 30) + EncodeTime(12, 34, 56, 789));
    EXPECT_EQ(T.Table->FieldByName("name")->OldValue().AsString(), "name2");
    T.Table->Post();
    EXPECT_EQ(T.Table->State(), dsBrowse);

    const Rows Server =
        ServerRows(Ds, "SELECT name, empty, amount, d, ts, memo FROM edit_values WHERE id = 2");
    ASSERT_EQ(Server.size(), 1u);
    EXPECT_EQ(Server[0][0], "zwei \xc3\xa4\xe2\x82\xac");
    EXPECT_EQ(Server[0][1], "");
    EXPECT_EQ(std::stod(Server[0][2]), 99.99);
    EXPECT_EQ(Server[0][3], "2025-06-30");
    EXPECT_EQ(Server[0][4].substr(0, 23), "2025-06-30 12:34:56.789");
    EXPECT_EQ(Server[0][5], "memo2") << ServerRows(Ds, "SELECT memo FROM edit_values WHERE id = 1")[0][0];
    // SQLite keeps decimals of more than 15 digits as REAL.
    if (!IsSqlite(Ds)) {
      EXPECT_EQ(ServerRows(Ds, "SELECT big FROM edit_values WHERE id = 2")[0][0], "98765432109876543210.0123456789");
    }
    // The other rows are as they were, milliseconds and empty texts too.
    const Rows Others = ServerRows(Ds, "SELECT name, empty, amount, ts FROM edit_values WHERE id IN (1, 3) ORDER BY id");
    ASSERT_EQ(Others.size(), 2u);
    EXPECT_EQ(Others[0][0], "name1");
    EXPECT_EQ(Others[1][1], "");
    EXPECT_EQ(std::stod(Others[1][2]), 3.25);
    EXPECT_EQ(Others[1][3].substr(0, 23), "2024-01-02 03:04:05.678");

    // The dataset shows the new values after scrolling away and back, and
    // the bookmark still finds the row.
    T.Table->Last();
    T.Table->First();
    T.Table->GotoBookmark(Second);
    EXPECT_EQ(T.Id(), 2);
    EXPECT_EQ(T.Table->FieldByName("name")->AsString(), "zwei \xc3\xa4\xe2\x82\xac");
    EXPECT_DOUBLE_EQ(T.Table->FieldByName("amount")->AsFloat(), 99.99);
    EXPECT_EQ(T.Table->FieldByName("empty")->AsString(), "");
    EXPECT_FALSE(T.Table->FieldByName("empty")->IsNull());
    EXPECT_EQ(T.Table->FieldByName("name")->OldValue().AsString(), "zwei \xc3\xa4\xe2\x82\xac");
    EXPECT_EQ(T.Table->RecordCount(), 25);
  });
}

TEST(EditTest, InsertAndDeleteKeepServerAndCountInStep) {
  ForEachSource([](const DataSource& Ds) {
    MakeEditTable(Ds, "edit_rows", 0);
    TableOn T(Ds, "edit_rows");
    T.Table->SetRowSetSize(4);
    T.Table->Open();
    EXPECT_EQ(T.Table->RecordCount(), 0);
    // The first row of an empty table, then more at the end and one inserted.
    for (int Id : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
      if (Id == 5)
        T.Table->Insert();
      else
        T.Table->Append();
      T.Table->FieldByName("id")->SetAsInteger(Id);
      T.Table->FieldByName("name")->SetAsString("row" + std::to_string(Id));
      T.Table->Post();
      EXPECT_EQ(T.Id(), Id);
    }
    EXPECT_EQ(ServerIds(Ds, "edit_rows"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(T.Table->RecordCount(), 9);
    std::vector<int> Shown = BrowsedIds(*T.Table);
    std::sort(Shown.begin(), Shown.end());
    EXPECT_EQ(Shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Deleting the first, a middle and the last row.
    T.Table->First();
    const int First = T.Id();
    T.Table->Delete();
    MoveToId(*T.Table, 5);
    T.Table->Delete();
    T.Table->Last();
    const int Last = T.Id();
    T.Table->Delete();
    std::vector<int> Expected;
    for (int Id = 1; Id <= 9; ++Id)
      if (Id != First && Id != 5 && Id != Last) Expected.push_back(Id);
    EXPECT_EQ(ServerIds(Ds, "edit_rows"), Expected);
    EXPECT_EQ(T.Table->RecordCount(), 6);
    Shown = BrowsedIds(*T.Table);
    std::sort(Shown.begin(), Shown.end());
    EXPECT_EQ(Shown, Expected);
    // Editing a row inserted through the cursor.
    MoveToId(*T.Table, 7);
    T.Table->Edit();
    T.Table->FieldByName("name")->SetAsString("seven");
    T.Table->Post();
    EXPECT_EQ(ServerRows(Ds, "SELECT name FROM edit_rows WHERE id = 7")[0][0], "seven");
    MoveToId(*T.Table, 7);
    EXPECT_EQ(T.Table->FieldByName("name")->AsString(), "seven");
  });
}

}  // namespace
}  // namespace zephrin
