// Editing through an open table on every engine and cursor mode: SQLite and
// PostgreSQL with updatable cursors change rows through the cursor, PostgreSQL
// without them and MariaDB through the engine's own statements. What the
// server holds afterwards is read through a separate plain ODBC connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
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

// Kinds are compared as whole strings here. The two helpers name SQLite and MariaDB only, and a
// source that is neither is treated as PostgreSQL when column types are chosen.
bool IsSqlite(const DataSource& Ds) { return Ds.kind == "sqlite"; }
bool IsMaria(const DataSource& Ds) { return Ds.kind == "mariadb"; }

// A table of every kind of value the values issue reads, with a primary key.
void MakeEditTable(const DataSource& Ds, const std::string& Name, int Rows) {
  // The last branch of each choice is PostgreSQL's spelling. The precision of 3 matters on
  // MariaDB, where a plain DATETIME keeps no fraction of a second and the .678 of the inserted
  // rows would be dropped.
  const std::string Ts = IsMaria(Ds) ? "DATETIME(3)" : IsSqlite(Ds) ? "TIMESTAMP" : "TIMESTAMP(3)";
  const std::string Memo = IsMaria(Ds) ? "LONGTEXT" : "TEXT";
  const std::string Bin = IsMaria(Ds) ? "LONGBLOB" : IsSqlite(Ds) ? "BLOB" : "BYTEA";
  const std::string Float = IsMaria(Ds) || IsSqlite(Ds) ? "DOUBLE" : "DOUBLE PRECISION";
  // As with DATETIME, MariaDB's plain TIME has no fraction, while the tests post 23:59:58.123.
  const std::string Time = IsMaria(Ds) ? "TIME(3)" : "TIME";
  // The drop has to come first, so that a table left by an earlier run does not make the CREATE
  // fail or add its rows.
  std::vector<std::string> Sql = {"DROP TABLE IF EXISTS " + Name,
                                  "CREATE TABLE " + Name +
                                      " (id INTEGER PRIMARY KEY, name VARCHAR(40), empty VARCHAR(10), "
                                      "amount DECIMAL(12,2), big DECIMAL(30,10), f " +
                                      Float + ", d DATE, ts " + Ts + " NULL, memo " + Memo + ", bin " + Bin + ", t " +
                                      Time + ")"};
  // With Rows at 0 the table stays empty. Row 2 gets 'name2', amount 2.25, big ending in
  // .1234567892 and the date 2024-01-03, since 1 + 2 % 9 is 3. The modulo keeps the day between 1
  // and 9, so the fixed '0' before it makes two digits. bin and t are not in the list and start as
  // NULL.
  for (int I = 1; I <= Rows; ++I) {
    const std::string N = std::to_string(I);
    Sql.push_back("INSERT INTO " + Name + " (id, name, empty, amount, big, f, d, ts, memo) VALUES (" + N + ", 'name" +
                  N + "', '', " + N + ".25, 12345678901234567890.123456789" + N + ", 0.5, '2024-01-0" +
                  std::to_string(1 + I % 9) + "', '2024-01-02 03:04:05.678', 'memo" + N + "')");
  }
  test::ExecSql(Ds, Sql);
}

// Values come back as text, so the callers turn decimals into numbers and cut times to a fixed
// length before they compare.
Rows ServerRows(const DataSource& Ds, const std::string& Sql) { return test::QuerySql(Ds, Sql); }

// The ids the table shows from its first row to its last.
std::vector<int> BrowsedIds(TODBCTable& Table) {
  std::vector<int> Ids;
  // The walk moves the table and leaves it at Eof; a caller that needs a certain row afterwards
  // has to move there again.
  for (Table.First(); !Table.Eof(); Table.Next()) Ids.push_back(Table.FieldByName("id")->AsInteger());
  return Ids;
}

// Sorted by id, so the result can be compared with an ascending list whatever order the rows were
// inserted in.
std::vector<int> ServerIds(const DataSource& Ds, const std::string& Table) {
  std::vector<int> Ids;
  for (const auto& Row : ServerRows(Ds, "SELECT id FROM " + Table + " ORDER BY id")) Ids.push_back(std::stoi(Row[0]));
  return Ids;
}

// Scans from the first row and stops at the first match, so among equal values the earliest row
// shown is taken. FAIL leaves only this function, which must return void for it; the caller goes
// on with the table at Eof.
void MoveToId(TODBCTable& Table, int Id, const char* Field = "id") {
  for (Table.First(); !Table.Eof(); Table.Next())
    if (Table.FieldByName(Field)->AsInteger() == Id) return;
  FAIL() << "row " << Id << " not found";
}

// Runs `Action`, which must raise EODBCError; answers its SQLSTATE and text.
template <class F>
std::pair<std::string, std::string> Refusal(F&& Action) {
  // Only EODBCError is caught; an exception of an unrelated type passes through to the test.
  try {
    Action();
  } catch (const EODBCError& E) {
    return {E.SqlState(), E.Message()};
  }
  // This failure does not end the test. The empty pair then fails the caller's comparison as well,
  // and taking substr(0, 2) of an empty state is still valid.
  ADD_FAILURE() << "no EODBCError raised";
  return {};
}

using test::ForEachSource;

// Row 2 is edited in the middle of 25 rows, then checked in three places: on the server, in its
// neighbours 1 and 3, and in the dataset itself after moving about. empty and memo are not
// assigned, so they must come through the Post unchanged.
TEST(EditTest, PostWritesExactlyTheNewValuesAndLeavesTheOthers) {
  ForEachSource([](const DataSource& Ds) {
    MakeEditTable(Ds, "edit_values", 25);
    TableOn T(Ds, "edit_values");
    T.Table->Open();
    // A fatal assertion inside the lambda returns from the lambda only, not from the whole test.
    ASSERT_TRUE(T.Table->CanModify());
    MoveToId(*T.Table, 2);
    // Taken before the edit, because the bookmark has to find the row again after its values have
    // changed.
    const TBookmark Second = T.Table->GetBookmark();
    T.Table->Edit();
    // The bytes above 0x7f make this a text that a wrong character conversion on the way to the
    // server would change.
    T.Table->FieldByName("name")->SetAsString("zwei \xc3\xa4\xe2\x82\xac");
    T.Table->FieldByName("amount")->SetAsFloat(99.99);
    // Twenty digits before the point and ten after fill DECIMAL(30,10) completely. A double holds
    // about 15 to 17 digits, so the value is given as text.
    T.Table->FieldByName("big")->SetAsString("98765432109876543210.0123456789");
    T.Table->FieldByName("f")->SetAsFloat(-1.0 / 3.0);
    T.Table->FieldByName("d")->SetAsDateTime(EncodeDate(2025, 6, 30));
    // Date and time are separate values that add up to one moment, with milliseconds as the
    // smallest part.
    T.Table->FieldByName("ts")->SetAsDateTime(EncodeDate(2025, 6, 30) + EncodeTime(12, 34, 56, 789));
    T.Table->FieldByName("t")->SetAsDateTime(EncodeTime(23, 59, 58, 123));
    // Until Post the old value is the one read from the row. After a successful Post it moves on
    // to the new value, which is checked further down.
    EXPECT_EQ(T.Table->FieldByName("name")->OldValue().AsString(), "name2");
    T.Table->Post();
    EXPECT_EQ(T.Table->State(), dsBrowse);

    const Rows Server = ServerRows(Ds, "SELECT name, empty, amount, d, ts, memo FROM edit_values WHERE id = 2");
    ASSERT_EQ(Server.size(), 1u);
    EXPECT_EQ(Server[0][0], "zwei \xc3\xa4\xe2\x82\xac");
    EXPECT_EQ(Server[0][1], "");
    // Compared as a number because engines may write the same decimal differently; both sides
    // convert to the same nearest double.
    EXPECT_EQ(std::stod(Server[0][2]), 99.99);
    EXPECT_EQ(Server[0][3], "2025-06-30");
    // The first 23 characters reach exactly to the milliseconds, so more fraction digits from an
    // engine do not matter. The time below is cut to 12 characters for the same reason.
    EXPECT_EQ(Server[0][4].substr(0, 23), "2025-06-30 12:34:56.789");
    EXPECT_EQ(Server[0][5], "memo2");
    EXPECT_EQ(ServerRows(Ds, "SELECT t FROM edit_values WHERE id = 2")[0][0].substr(0, 12), "23:59:58.123");
    // SQLite keeps decimals of more than 15 digits as REAL.
    if (!IsSqlite(Ds)) {
      EXPECT_EQ(ServerRows(Ds, "SELECT big FROM edit_values WHERE id = 2")[0][0], "98765432109876543210.0123456789");
    }
    // The other rows are as they were, milliseconds and empty texts too.
    const Rows Others =
        ServerRows(Ds, "SELECT name, empty, amount, ts FROM edit_values WHERE id IN (1, 3) ORDER BY id");
    ASSERT_EQ(Others.size(), 2u);
    EXPECT_EQ(Others[0][0], "name1");
    EXPECT_EQ(Others[1][1], "");
    // Rows are ordered by id, so index 1 is the row with id 3 and its amount is 3.25.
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
    // An empty text and NULL both read as an empty string, so this check is needed to tell that
    // the column did not turn into NULL.
    EXPECT_FALSE(T.Table->FieldByName("empty")->IsNull());
    EXPECT_EQ(T.Table->FieldByName("name")->OldValue().AsString(), "zwei \xc3\xa4\xe2\x82\xac");
    EXPECT_EQ(T.Table->RecordCount(), 25);
  });
}

// A key the server makes (serial, identity, auto-increment) is left to the
// server when the appended record has none, and taken when it has one.
TEST(EditTest, AppendedRowsWithoutAKeyGetTheServersKey) {
  ForEachSource([](const DataSource& Ds) {
    std::string Key = "id INTEGER PRIMARY KEY";
    // SQLite fills an INTEGER PRIMARY KEY by itself when no value is given; MariaDB and PostgreSQL
    // need the column declared for it.
    if (Ds.kind == "mariadb") Key = "id INTEGER AUTO_INCREMENT PRIMARY KEY";
    // Searching backwards from position 0 is a test for the prefix, so every PostgreSQL source
    // matches, whatever follows in its kind.
    if (Ds.kind.rfind("postgres", 0) == 0) Key = "id SERIAL PRIMARY KEY";
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS edit_serial", "CREATE TABLE edit_serial (" + Key + ", name VARCHAR(10))"});
    TableOn T(Ds, "edit_serial");
    T.Table->Open();
    for (const char* Name : {"one", "two"}) {
      T.Table->Append();
      T.Table->FieldByName("name")->SetAsString(Name);
      T.Table->Post();
    }
    // The record with its own key comes last: on PostgreSQL an explicit value does not advance the
    // sequence behind SERIAL, so the numbers 1 and 2 are made before it.
    T.Table->Append();
    T.Table->FieldByName("id")->SetAsInteger(10);
    T.Table->FieldByName("name")->SetAsString("ten");
    T.Table->Post();
    EXPECT_EQ(ServerRows(Ds, "SELECT id, name FROM edit_serial ORDER BY id"),
              (Rows{{"1", "one"}, {"2", "two"}, {"10", "ten"}}));
  });
}

// After the inserts and again after the deletes, three views have to agree: the server's ids,
// RecordCount and the rows met while browsing.
TEST(EditTest, InsertAndDeleteKeepServerAndCountInStep) {
  ForEachSource([](const DataSource& Ds) {
    MakeEditTable(Ds, "edit_rows", 0);
    TableOn T(Ds, "edit_rows");
    // Nine rows in blocks of four need three blocks, so the changes happen in different blocks and
    // not all in one.
    T.Table->SetRowSetSize(4);
    T.Table->Open();
    EXPECT_EQ(T.Table->RecordCount(), 0);
    // The first row of an empty table, then more at the end and one inserted.
    for (int Id : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
      // Insert places the new record before the current one instead of at the end. The order shown
      // may therefore differ from the key order, which is why the browsed ids are sorted before
      // comparing.
      if (Id == 5)
        T.Table->Insert();
      else
        T.Table->Append();
      T.Table->FieldByName("id")->SetAsInteger(Id);
      T.Table->FieldByName("name")->SetAsString("row" + std::to_string(Id));
      T.Table->Post();
      // A posted record stays the current one.
      EXPECT_EQ(T.Id(), Id);
    }
    EXPECT_EQ(ServerIds(Ds, "edit_rows"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(T.Table->RecordCount(), 9);
    std::vector<int> Shown = BrowsedIds(*T.Table);
    std::sort(Shown.begin(), Shown.end());
    EXPECT_EQ(Shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Deleting the first, a middle and the last row.
    T.Table->First();
    // The ids at both ends are read from the table, since the order shown is not fixed. With 1 and
    // 9 at the ends, 2, 3, 4, 6, 7 and 8 remain.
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

// Without a key, a statement can find a row only by its values. The rows with a = 1 and a = 3 are
// unique and can be changed; the two (2, 'y') rows match the same condition.
TEST(EditTest, TableWithoutKeyChangesOnlyRowsItCanTellApart) {
  ForEachSource([](const DataSource& Ds) {
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS edit_nokey", "CREATE TABLE edit_nokey (a INTEGER, b VARCHAR(10))",
                       "INSERT INTO edit_nokey VALUES (1, 'x'), (2, 'y'), (2, 'y'), (3, 'z')"});
    TableOn T(Ds, "edit_nokey");
    T.Table->Open();
    MoveToId(*T.Table, 1, "a");
    T.Table->Edit();
    T.Table->FieldByName("b")->SetAsString("x1");
    T.Table->Post();
    MoveToId(*T.Table, 3, "a");
    T.Table->Delete();
    EXPECT_EQ(ServerRows(Ds, "SELECT a, b FROM edit_nokey ORDER BY a"), (Rows{{"1", "x1"}, {"2", "y"}, {"2", "y"}}));
    // Two equal rows cannot be told apart by a statement: neither is changed.
    MoveToId(*T.Table, 2, "a");
    T.Table->Edit();
    T.Table->FieldByName("b")->SetAsString("w");
    // 21000 is the SQLSTATE for a cardinality violation: the change would have met two rows where
    // one was meant.
    EXPECT_EQ(Refusal([&] { T.Table->Post(); }).first, "21000");
    // A refused Post does not end the edit. The Cancel after it returns the table to browsing, so
    // the Delete is tried from there and is refused for its own sake.
    EXPECT_EQ(T.Table->State(), dsEdit);
    T.Table->Cancel();
    EXPECT_EQ(Refusal([&] { T.Table->Delete(); }).first, "21000");
    EXPECT_EQ(ServerRows(Ds, "SELECT a, b FROM edit_nokey ORDER BY a"), (Rows{{"1", "x1"}, {"2", "y"}, {"2", "y"}}));
    // Of four rows only the one with a = 3 is gone; the refused Delete must not lower the count.
    EXPECT_EQ(T.Table->RecordCount(), 3);
  });
}

TEST(EditTest, RowChangedOrRemovedByAnotherConnectionIsNotOverwritten) {
  ForEachSource([](const DataSource& Ds) {
    MakeEditTable(Ds, "edit_changed", 6);
    TableOn T(Ds, "edit_changed");
    T.Table->Open();
    // The row is read before the other connection changes it, so the table still holds 'name3'
    // when editing starts.
    MoveToId(*T.Table, 3);
    test::ExecSql(Ds, {"UPDATE edit_changed SET name = 'other' WHERE id = 3", "DELETE FROM edit_changed WHERE id = 4"});
    T.Table->Edit();
    T.Table->FieldByName("name")->SetAsString("mine");
    if (IsSqlite(Ds)) {
      // The SQLite driver finds the row by its row id alone: the later
      // change wins.
      T.Table->Post();
      EXPECT_EQ(ServerRows(Ds, "SELECT name FROM edit_changed WHERE id = 3")[0][0], "mine");
      return;
    }
    const auto [State, Text] = Refusal([&] { T.Table->Post(); });
    // 02000 means no data: the row as the table read it no longer exists on the server, so nothing
    // was changed.
    EXPECT_EQ(State, "02000");
    EXPECT_EQ(Text, SNoRowsAffected);
    // The record stays in edit state with the value entered; the cursor
    // keeps the database's values.
    EXPECT_EQ(T.Table->State(), dsEdit);
    EXPECT_EQ(T.Table->FieldByName("name")->AsString(), "mine");
    T.Table->Cancel();
    // Cancel returns to the values the table read earlier, 'name3', and does not fetch the 'other'
    // the server now holds.
    EXPECT_EQ(T.Table->FieldByName("name")->AsString(), "name3");
    EXPECT_EQ(ServerRows(Ds, "SELECT name FROM edit_changed WHERE id = 3")[0][0], "other");
    // The table still shows row 4 although the server has lost it. The refused Delete leaves the
    // count at the six rows of the open table, while the server holds five.
    MoveToId(*T.Table, 4);
    EXPECT_EQ(Refusal([&] { T.Table->Delete(); }).second, SNoRowsAffected);
    EXPECT_EQ(T.Table->RecordCount(), 6);
  });
}

TEST(EditTest, LongValuesThroughBlobStreamsArriveByteForByte) {
  const std::string Memo = test::BigMemo(), Binary = test::BigBinary();
  // Reversed copies have the same length as the originals, so a mix-up of old and new values shows
  // only in the bytes, not in the size.
  const std::string Memo2(Memo.rbegin(), Memo.rend()), Binary2(Binary.rbegin(), Binary.rend());
  ForEachSource([&](const DataSource& Ds) {
    MakeEditTable(Ds, "edit_long", 3);
    TableOn T(Ds, "edit_long");
    T.Table->Open();
    T.Table->Append();
    T.Table->FieldByName("id")->SetAsInteger(10);
    T.Table->FieldByName("memo")->SetAsString(Memo);
    T.Table->FieldByName("bin")->SetAsString(Binary);
    T.Table->Post();
    MoveToId(*T.Table, 2);
    T.Table->Edit();
    T.Table->FieldByName("memo")->SetAsString(Memo2);
    T.Table->FieldByName("bin")->SetAsString(Binary2);
    T.Table->Post();
    // A cancelled edit's long value reaches no row, not even the next one
    // posted.
    MoveToId(*T.Table, 1);
    T.Table->Edit();
    T.Table->FieldByName("memo")->SetAsString("cancelled");
    T.Table->Cancel();
    MoveToId(*T.Table, 3);
    T.Table->Edit();
    // Only name is assigned here. If the cancelled text were still waiting to be sent, this Post
    // would carry it into row 3's memo.
    T.Table->FieldByName("name")->SetAsString("three");
    T.Table->Post();

    // EXPECT_TRUE on the comparison keeps a mismatch from printing both long values, as EXPECT_EQ
    // would. The last argument is true for the binary column and false for text.
    EXPECT_TRUE(test::QueryValue(Ds, "SELECT memo FROM edit_long WHERE id = 10", false) == Memo);
    EXPECT_TRUE(test::QueryValue(Ds, "SELECT bin FROM edit_long WHERE id = 10", true) == Binary);
    EXPECT_TRUE(test::QueryValue(Ds, "SELECT memo FROM edit_long WHERE id = 2", false) == Memo2);
    EXPECT_TRUE(test::QueryValue(Ds, "SELECT bin FROM edit_long WHERE id = 2", true) == Binary2);
    EXPECT_EQ(test::QueryValue(Ds, "SELECT memo FROM edit_long WHERE id = 1", false), "memo1");
    EXPECT_EQ(test::QueryValue(Ds, "SELECT memo FROM edit_long WHERE id = 3", false), "memo3");
    // The dataset reads back what was posted, also after scrolling away.
    T.Table->Last();
    T.Table->First();
    MoveToId(*T.Table, 10);
    EXPECT_TRUE(T.Table->FieldByName("memo")->AsString() == Memo);
    EXPECT_TRUE(T.Table->FieldByName("bin")->AsString() == Binary);
    MoveToId(*T.Table, 2);
    EXPECT_TRUE(T.Table->FieldByName("memo")->AsString() == Memo2);
    EXPECT_TRUE(T.Table->FieldByName("bin")->AsString() == Binary2);
    MoveToId(*T.Table, 1);
    EXPECT_EQ(T.Table->FieldByName("memo")->AsString(), "memo1");
  });
}

TEST(EditTest, RollbackUndoesAndCommitKeepsTheChanges) {
  ForEachSource([](const DataSource& Ds) {
    MakeEditTable(Ds, "edit_trans", 5);
    TableOn T(Ds, "edit_trans");
    // Used twice, and each run needs the table closed and the five rows in place: row 1 is
    // renamed, 20 added, 2 deleted. The transaction starts after Open, so all three changes fall
    // inside it.
    auto Change = [&] {
      T.Table->Open();
      T.Db->StartTransaction();
      MoveToId(*T.Table, 1);
      T.Table->Edit();
      T.Table->FieldByName("name")->SetAsString("changed");
      T.Table->Post();
      T.Table->Append();
      T.Table->FieldByName("id")->SetAsInteger(20);
      T.Table->Post();
      MoveToId(*T.Table, 2);
      T.Table->Delete();
    };
    Change();
    T.Db->Rollback();
    EXPECT_EQ(ServerIds(Ds, "edit_trans"), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ServerRows(Ds, "SELECT name FROM edit_trans WHERE id = 1")[0][0], "name1");
    // The open table has already taken in the changes that were rolled back. Closing it lets the
    // next Open read the rows afresh, row 2 among them.
    T.Table->Close();
    Change();
    T.Db->Commit();
    EXPECT_EQ(ServerIds(Ds, "edit_trans"), (std::vector<int>{1, 3, 4, 5, 20}));
    EXPECT_EQ(ServerRows(Ds, "SELECT name FROM edit_trans WHERE id = 1")[0][0], "changed");
  });
}

// One open table through several transactions: each begins anew, so the
// changes of the second are undone with it, those of the first and third
// are kept, and a change between transactions is kept at once.
TEST(EditTest, EachTransactionOfAnOpenTableHoldsItsOwnChanges) {
  ForEachSource([](const DataSource& Ds) {
    MakeEditTable(Ds, "edit_trans_seq", 5);
    TableOn T(Ds, "edit_trans_seq");
    T.Table->Open();
    auto Rename = [&](int Id, const char* Name) {
      MoveToId(*T.Table, Id);
      T.Table->Edit();
      T.Table->FieldByName("name")->SetAsString(Name);
      T.Table->Post();
    };
    T.Db->StartTransaction();
    Rename(1, "first");
    T.Db->Commit();
    T.Db->StartTransaction();
    Rename(2, "undone");
    Rename(3, "undone");
    MoveToId(*T.Table, 4);
    T.Table->Delete();
    T.Db->Rollback();
    Rename(5, "outside");
    T.Db->StartTransaction();
    Rename(1, "third");
    T.Db->Commit();
    EXPECT_EQ(ServerIds(Ds, "edit_trans_seq"), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ServerRows(Ds, "SELECT name FROM edit_trans_seq ORDER BY id"),
              (Rows{{"third"}, {"name2"}, {"name3"}, {"name4"}, {"outside"}}));
  });
}

// Column names the server would misread unquoted: a keyword, a blank, and
// capitals, which PostgreSQL folds to small letters.
TEST(EditTest, ColumnsNamedLikeKeywordsOrWithBlanksOrCapitalsAreWritten) {
  ForEachSource([](const DataSource& Ds) {
    const std::string Q = IsMaria(Ds) ? "`" : "\"";
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS edit_names",
                       "CREATE TABLE edit_names (id INTEGER PRIMARY KEY, " + Q + "CamelCase" + Q + " VARCHAR(20), " + Q +
                           "order" + Q + " VARCHAR(20), " + Q + "two words" + Q + " VARCHAR(20))",
                       "INSERT INTO edit_names VALUES (1, 'a', 'b', 'c')", "INSERT INTO edit_names VALUES (2, 'd', 'e', 'f')"});
    TableOn T(Ds, "edit_names");
    T.Table->Open();
    auto Fill = [&](const std::string& Suffix) {
      T.Table->FieldByName("CamelCase")->SetAsString("camel " + Suffix);
      T.Table->FieldByName("order")->SetAsString("order " + Suffix);
      T.Table->FieldByName("two words")->SetAsString("words " + Suffix);
    };
    MoveToId(*T.Table, 2);
    T.Table->Edit();
    Fill("2");
    T.Table->Post();
    T.Table->Append();
    T.Table->FieldByName("id")->SetAsInteger(3);
    Fill("3");
    T.Table->Post();
    MoveToId(*T.Table, 1);
    T.Table->Delete();
    EXPECT_EQ(ServerRows(Ds, "SELECT * FROM edit_names ORDER BY id"),
              (Rows{{"2", "camel 2", "order 2", "words 2"}, {"3", "camel 3", "order 3", "words 3"}}));
  });
}

// Columns of the servers' own types are written back as they were when
// another column changes, and the old-value condition leaves out the types
// the server cannot compare with "=" (PostgreSQL's json and xml).
TEST(EditTest, ServerTypesStayAsTheyWereWhenAnotherColumnChanges) {
  ForEachSource([](const DataSource& Ds) {
    std::string Columns, Values;
    if (IsMaria(Ds)) {
      Columns = "u INT UNSIGNED, j JSON, b TINYINT(1), bt BIT(1), e ENUM('x','y'), st SET('p','q'), y YEAR, "
                "big BIGINT, ch CHAR(5), ts TIMESTAMP NULL";
      Values = "4000000000, '{\"k\": 1}', 1, b'1', 'y', 'p,q', 2024, 9000000000, 'ab', '2024-01-02 03:04:05'";
    } else if (IsSqlite(Ds)) {
      Columns = "b BOOLEAN, n NUMERIC, untyped, big BIGINT, ch CHAR(5)";
      Values = "1, 3.5, 'x', 9000000000, 'ab'";
    } else {
      Columns = "u UUID, j JSONB, js JSON, ip INET, arr INTEGER[], b BOOLEAN, m MONEY, x XML, iv INTERVAL, "
                "n NUMERIC, tz TIMESTAMPTZ, bits BIT(3), ch CHAR(5)";
      Values = "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '{\"k\": 1}', '{\"k\": 2}', '10.0.0.1', '{1,2}', true, "
               "12.34, '<a/>', '1 day', 3.5, '2024-01-02 03:04:05+01', B'101', 'ab'";
    }
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS edit_types",
                       "CREATE TABLE edit_types (id INTEGER PRIMARY KEY, name VARCHAR(20), " + Columns + ")",
                       "INSERT INTO edit_types VALUES (1, 'a', " + Values + ")"});
    Rows Expected = ServerRows(Ds, "SELECT * FROM edit_types");
    TableOn T(Ds, "edit_types");
    T.Table->Open();
    T.Table->Edit();
    T.Table->FieldByName("name")->SetAsString("changed");
    T.Table->Post();
    Expected[0][1] = "changed";
    EXPECT_EQ(ServerRows(Ds, "SELECT * FROM edit_types"), Expected);
  });
}

// A key the server numbers (SQLite's INTEGER PRIMARY KEY, MariaDB's
// AUTO_INCREMENT, PostgreSQL's serial) shows its value once the row is
// posted, so the new rows can be changed and deleted at once; the first row
// of an empty table too.
TEST(EditTest, KeysTheServerMakesAreShownAndTheNewRowsStayChangeable) {
  ForEachSource([](const DataSource& Ds) {
    const std::string Key = IsMaria(Ds)    ? "id INTEGER AUTO_INCREMENT PRIMARY KEY"
                            : IsSqlite(Ds) ? "id INTEGER PRIMARY KEY"
                                           : "id SERIAL PRIMARY KEY";
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS edit_made_keys", "CREATE TABLE edit_made_keys (" + Key + ", name VARCHAR(20))"});
    TableOn T(Ds, "edit_made_keys");
    T.Table->Open();
    std::vector<int> Made;
    for (const char* Name : {"first", "second", "third"}) {
      T.Table->Append();
      T.Table->FieldByName("name")->SetAsString(Name);
      T.Table->Post();
      ASSERT_FALSE(T.Table->FieldByName("id")->IsNull()) << Name;
      Made.push_back(T.Table->FieldByName("id")->AsInteger());
    }
    EXPECT_EQ(Made, ServerIds(Ds, "edit_made_keys"));
    MoveToId(*T.Table, Made[0]);
    T.Table->Edit();
    T.Table->FieldByName("name")->SetAsString("first changed");
    T.Table->Post();
    MoveToId(*T.Table, Made[1]);
    T.Table->Delete();
    EXPECT_EQ(ServerRows(Ds, "SELECT id, name FROM edit_made_keys ORDER BY id"),
              (Rows{{std::to_string(Made[0]), "first changed"}, {std::to_string(Made[2]), "third"}}));
  });
}

// Computed columns are never written and show what the server computed;
// a column that refuses nulls takes its default when an appended row leaves
// it empty; the rows stay changeable with these values.
TEST(EditTest, ComputedColumnsAndDefaultsShowTheServersValues) {
  ForEachSource([](const DataSource& Ds) {
    std::string Computed;
    if (IsMaria(Ds))
      Computed = "g INTEGER AS (a * 2) VIRTUAL, s INTEGER AS (a + 1) PERSISTENT";
    else if (IsSqlite(Ds))
      Computed = "g INTEGER GENERATED ALWAYS AS (a * 2) VIRTUAL, s INTEGER GENERATED ALWAYS AS (a + 1) STORED";
    else
      Computed = "g INTEGER GENERATED ALWAYS AS IDENTITY, s INTEGER GENERATED ALWAYS AS (a + 1) STORED";
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS edit_computed",
                       "CREATE TABLE edit_computed (id INTEGER PRIMARY KEY, a INTEGER, "
                       "status VARCHAR(10) NOT NULL DEFAULT 'new', " +
                           Computed + ")",
                       "INSERT INTO edit_computed (id, a) VALUES (1, 10)"});
    const bool Identity = !IsMaria(Ds) && !IsSqlite(Ds);
    TableOn T(Ds, "edit_computed");
    auto Shown = [&] {
      std::vector<std::string> Values;
      for (const char* Name : {"id", "a", "status", "g", "s"}) Values.push_back(T.Table->FieldByName(Name)->AsString());
      return Values;
    };
    T.Table->Open();
    T.Table->Edit();
    T.Table->FieldByName("a")->SetAsInteger(20);
    T.Table->Post();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"1", "20", "new", Identity ? "1" : "40", "21"}));
    T.Table->Append();
    T.Table->FieldByName("id")->SetAsInteger(2);
    T.Table->FieldByName("a")->SetAsInteger(5);
    T.Table->Post();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"2", "5", "new", Identity ? "2" : "10", "6"}));
    T.Table->Edit();
    T.Table->FieldByName("status")->SetAsString("done");
    T.Table->Post();
    EXPECT_EQ(ServerRows(Ds, "SELECT id, a, status, g, s FROM edit_computed ORDER BY id"),
              (Rows{{"1", "20", "new", Identity ? "1" : "40", "21"}, {"2", "5", "done", Identity ? "2" : "10", "6"}}));
  });
}

// Tables named with their schema (on MariaDB: their database), in quotes
// with blanks and capitals, or with letters beyond ASCII are changed like
// any other.
TEST(EditTest, QualifiedQuotedAndAccentedTableNamesAreChanged) {
  ForEachSource([](const DataSource& Ds) {
    const std::string Q = IsMaria(Ds) ? "`" : "\"";
    const std::string Schema = IsSqlite(Ds) ? "main" : IsMaria(Ds) ? test::QuerySql(Ds, "SELECT DATABASE()")[0][0] : "public";
    for (const std::string& Table : {Schema + ".edit_qualified", Q + "Edit Quoted" + Q, Q + "edit_caf\xc3\xa9" + Q}) {
      SCOPED_TRACE(Table);
      test::ExecSql(Ds, {"DROP TABLE IF EXISTS " + Table,
                         "CREATE TABLE " + Table + " (id INTEGER PRIMARY KEY, name VARCHAR(20))",
                         "INSERT INTO " + Table + " VALUES (1, 'a'), (2, 'b')"});
      TableOn T(Ds, Table);
      T.Table->Open();
      T.Table->Edit();
      T.Table->FieldByName("name")->SetAsString("changed");
      T.Table->Post();
      T.Table->Append();
      T.Table->FieldByName("id")->SetAsInteger(3);
      T.Table->FieldByName("name")->SetAsString("new");
      T.Table->Post();
      MoveToId(*T.Table, 2);
      T.Table->Delete();
      EXPECT_EQ(ServerRows(Ds, "SELECT id, name FROM " + Table + " ORDER BY id"), (Rows{{"1", "changed"}, {"3", "new"}}));
    }
  });
}

// Doubles that need all 17 digits reach the server unchanged, inserted and
// updated, through the cursor (SQLite) and by statement, the first row of
// an empty table too; read back, they keep them where the driver hands
// them over whole (SQLite's driver reads 15 digits, through SQLite's text of
// the value).
TEST(EditTest, DoublesKeepEveryDigit) {
  ForEachSource([](const DataSource& Ds) {
    const std::string Double = IsMaria(Ds) || IsSqlite(Ds) ? "DOUBLE" : "DOUBLE PRECISION";
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS edit_doubles",
                       "CREATE TABLE edit_doubles (id INTEGER PRIMARY KEY, f " + Double + ")"});
    const double Values[] = {0.1 + 0.2, 123456789.12345679, -1.0 / 3.0, 1e300, 9007199254740993.0, 0.1};
    auto Digits = [](double Value) {
      char Text[32];
      std::snprintf(Text, sizeof Text, "%.17g", Value);
      return std::string(Text);
    };
    TableOn T(Ds, "edit_doubles");
    T.Table->Open();
    int Id = 0;
    for (const double Value : Values) {
      T.Table->Append();
      T.Table->FieldByName("id")->SetAsInteger(++Id);
      T.Table->FieldByName("f")->SetAsFloat(Value);
      T.Table->Post();
    }
    // Each row but the first is updated to the value of the row before it.
    std::vector<double> Expected{Values[0]};
    for (Id = 2; Id <= static_cast<int>(std::size(Values)); ++Id) {
      MoveToId(*T.Table, Id);
      T.Table->Edit();
      T.Table->FieldByName("f")->SetAsFloat(Values[Id - 2]);
      T.Table->Post();
      Expected.push_back(Values[Id - 2]);
    }
    for (std::size_t I = 0; I < Expected.size(); ++I)
      EXPECT_EQ(ServerRows(Ds, "SELECT COUNT(*) FROM edit_doubles WHERE id = " + std::to_string(I + 1) +
                                   " AND f = " + Digits(Expected[I]))[0][0],
                "1")
          << "row " << I + 1 << " should hold " << Digits(Expected[I]);
    if (IsSqlite(Ds)) return;
    T.Table->Close();
    T.Table->Open();
    std::vector<std::string> Read, Wanted;
    for (T.Table->First(); !T.Table->Eof(); T.Table->Next()) Read.push_back(Digits(T.Table->FieldByName("f")->AsFloat()));
    for (const double Value : Expected) Wanted.push_back(Digits(Value));
    EXPECT_EQ(Read, Wanted);
  });
}

// Values the server stores other than written (milliseconds in columns of
// whole seconds: PostgreSQL rounds them, MariaDB cuts them; an exact decimal
// with more decimals than the column keeps) show as stored once posted, and
// the row can be changed again.
TEST(EditTest, ValuesTheServerRoundsShowAsStored) {
  ForEachSource([](const DataSource& Ds) {
    const std::string Columns = IsMaria(Ds)    ? "ts DATETIME, t TIME"
                                : IsSqlite(Ds) ? "ts TIMESTAMP, t TIME"
                                               : "ts TIMESTAMP(0), t TIME(0)";
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS edit_rounded",
                       "CREATE TABLE edit_rounded (id INTEGER PRIMARY KEY, name VARCHAR(10), " + Columns +
                           ", big DECIMAL(30,10))",
                       "INSERT INTO edit_rounded (id, name) VALUES (1, 'a')"});
    TableOn T(Ds, "edit_rounded");
    T.Table->Open();
    auto Shown = [&] {
      return std::vector<std::string>{
          FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", T.Table->FieldByName("ts")->AsDateTime()),
          FormatDateTime("hh:nn:ss.zzz", T.Table->FieldByName("t")->AsDateTime()),
          T.Table->FieldByName("big")->AsString(), T.Table->FieldByName("name")->AsString()};
    };
    auto Fill = [&] {
      T.Table->FieldByName("ts")->SetAsDateTime(EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 700));
      T.Table->FieldByName("t")->SetAsDateTime(EncodeTime(10, 11, 12, 600));
      T.Table->FieldByName("big")->SetAsString("1.000000000055");
    };
    T.Table->Edit();
    Fill();
    T.Table->Post();
    T.Table->Append();
    T.Table->FieldByName("id")->SetAsInteger(2);
    Fill();
    T.Table->Post();
    const std::vector<std::string> Appended = Shown();
    T.Table->Edit();
    T.Table->FieldByName("name")->SetAsString("again");
    T.Table->Post();
    MoveToId(*T.Table, 1);
    const std::vector<std::string> Updated = Shown();
    T.Table->Edit();
    T.Table->FieldByName("name")->SetAsString("again");
    T.Table->Post();
    T.Table->Close();
    T.Table->Open();
    MoveToId(*T.Table, 1);
    std::vector<std::string> Stored = Shown();
    Stored.back() = "a";
    EXPECT_EQ(Updated, Stored);
    MoveToId(*T.Table, 2);
    Stored = Shown();
    EXPECT_EQ(Stored.back(), "again");
    Stored.back() = "";
    EXPECT_EQ(Appended, Stored);
  });
}

// MariaDB's ON UPDATE CURRENT_TIMESTAMP goes on working through the table:
// an update that leaves the column as it was lets the server set it, and
// the row shows the server's time; a value the user writes is kept.
TEST(EditTest, ColumnsTheServerSetsOnUpdateKeepDoingSo) {
  const DataSource Ds = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS edit_on_update",
                     "CREATE TABLE edit_on_update (id INTEGER PRIMARY KEY, name VARCHAR(10), modified TIMESTAMP(3) "
                     "NOT NULL DEFAULT '2000-01-01 00:00:00' ON UPDATE CURRENT_TIMESTAMP(3))",
                     "INSERT INTO edit_on_update (id, name) VALUES (1, 'a')"});
  TableOn T(Ds, "edit_on_update");
  T.Table->Open();
  auto Modified = [&] { return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", T.Table->FieldByName("modified")->AsDateTime()); };
  auto Server = [&] { return ServerRows(Ds, "SELECT modified FROM edit_on_update WHERE id = 1")[0][0].substr(0, 23); };
  EXPECT_EQ(Modified(), "2000-01-01 00:00:00.000");
  for (const char* Name : {"b", "c"}) {
    T.Table->Edit();
    T.Table->FieldByName("name")->SetAsString(Name);
    T.Table->Post();
    EXPECT_NE(Modified(), "2000-01-01 00:00:00.000");
    EXPECT_EQ(Modified(), Server());
  }
  T.Table->Edit();
  T.Table->FieldByName("modified")->SetAsDateTime(EncodeDate(2010, 5, 6) + EncodeTime(7, 8, 9, 10));
  T.Table->Post();
  EXPECT_EQ(Server(), "2010-05-06 07:08:09.010");
  EXPECT_EQ(ServerRows(Ds, "SELECT name FROM edit_on_update")[0][0], "c");
}

// A trigger that changes the row on insert and on update: the posted row
// shows what the trigger made, and can be changed again.
TEST(EditTest, ValuesTriggersMakeShowInThePostedRow) {
  ForEachSource([](const DataSource& Ds) {
    std::vector<std::string> Sql = {"DROP TABLE IF EXISTS edit_triggered",
                                    "CREATE TABLE edit_triggered (id INTEGER PRIMARY KEY, name VARCHAR(10), touched INTEGER)"};
    if (IsSqlite(Ds)) {
      Sql.push_back("CREATE TRIGGER edit_triggered_ai AFTER INSERT ON edit_triggered BEGIN UPDATE edit_triggered SET "
                    "touched = 100 WHERE id = NEW.id; END");
      Sql.push_back("CREATE TRIGGER edit_triggered_au AFTER UPDATE OF name ON edit_triggered BEGIN UPDATE "
                    "edit_triggered SET touched = OLD.touched + 1 WHERE id = NEW.id; END");
    } else if (IsMaria(Ds)) {
      Sql.push_back("CREATE TRIGGER edit_triggered_bi BEFORE INSERT ON edit_triggered FOR EACH ROW SET NEW.touched = 100");
      Sql.push_back(
          "CREATE TRIGGER edit_triggered_bu BEFORE UPDATE ON edit_triggered FOR EACH ROW SET NEW.touched = OLD.touched + 1");
    } else {
      Sql.push_back("CREATE OR REPLACE FUNCTION edit_touch() RETURNS trigger AS $$ BEGIN IF TG_OP = 'INSERT' THEN "
                    "NEW.touched := 100; ELSE NEW.touched := OLD.touched + 1; END IF; RETURN NEW; END $$ "
                    "LANGUAGE plpgsql");
      Sql.push_back("CREATE TRIGGER edit_triggered_biu BEFORE INSERT OR UPDATE ON edit_triggered FOR EACH ROW EXECUTE "
                    "FUNCTION edit_touch()");
    }
    Sql.push_back("INSERT INTO edit_triggered (id, name) VALUES (1, 'a')");
    test::ExecSql(Ds, Sql);
    TableOn T(Ds, "edit_triggered");
    T.Table->Open();
    EXPECT_EQ(T.Table->FieldByName("touched")->AsInteger(), 100);
    for (const int Expected : {101, 102}) {
      T.Table->Edit();
      T.Table->FieldByName("name")->SetAsString("n" + std::to_string(Expected));
      T.Table->Post();
      EXPECT_EQ(T.Table->FieldByName("touched")->AsInteger(), Expected);
    }
    T.Table->Append();
    T.Table->FieldByName("id")->SetAsInteger(2);
    T.Table->Post();
    EXPECT_EQ(T.Table->FieldByName("touched")->AsInteger(), 100);
    EXPECT_EQ(ServerRows(Ds, "SELECT id, name, touched FROM edit_triggered ORDER BY id"),
              (Rows{{"1", "n102", "102"}, {"2", "<null>", "100"}}));
  });
}

TEST(EditTest, RefusedPostLeavesRecordServerAndPendingValues) {
  ForEachSource([](const DataSource& Ds) {
    MakeEditTable(Ds, "edit_refused", 3);
    TableOn T(Ds, "edit_refused");
    T.Table->Open();
    // A duplicate key: the server's state and text; nothing is written, the
    // record keeps its values and its long value for the next attempt.
    T.Table->Append();
    T.Table->FieldByName("id")->SetAsInteger(2);
    T.Table->FieldByName("name")->SetAsString("dup");
    T.Table->FieldByName("memo")->SetAsString("pending memo");
    const auto [State, Text] = Refusal([&] { T.Table->Post(); });
    // Class 23 is an integrity constraint violation. The last three characters differ between
    // drivers, so only the class is compared.
    EXPECT_EQ(State.substr(0, 2), "23") << Text;
    EXPECT_EQ(T.Table->State(), dsInsert);
    EXPECT_EQ(T.Table->FieldByName("name")->AsString(), "dup");
    EXPECT_EQ(ServerIds(Ds, "edit_refused"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(T.Table->RecordCount(), 3);
    // Only the key is corrected. The memo is not assigned again, so finding it on the server shows
    // that the refused Post did not use up the long value.
    T.Table->FieldByName("id")->SetAsInteger(9);
    T.Table->Post();
    EXPECT_EQ(test::QueryValue(Ds, "SELECT memo FROM edit_refused WHERE id = 9", false), "pending memo");
    EXPECT_EQ(T.Table->RecordCount(), 4);

    // An update the server refuses (a key taken by another row).
    MoveToId(*T.Table, 3);
    T.Table->Edit();
    // The key itself is changed from 3 to 1, which row 1 already has. name changes in the same
    // Post and must not reach the server alone.
    T.Table->FieldByName("id")->SetAsInteger(1);
    T.Table->FieldByName("name")->SetAsString("clash");
    EXPECT_EQ(Refusal([&] { T.Table->Post(); }).first.substr(0, 2), "23");
    EXPECT_EQ(T.Table->State(), dsEdit);
    EXPECT_EQ(T.Table->FieldByName("name")->AsString(), "clash");
    T.Table->Cancel();
    EXPECT_EQ(T.Id(), 3);
    EXPECT_EQ(T.Table->FieldByName("name")->AsString(), "name3");
    EXPECT_EQ(ServerRows(Ds, "SELECT name FROM edit_refused WHERE id = 3")[0][0], "name3");
  });
}

// A change the server refuses inside a transaction: the work before it is
// committed, or the commit says the transaction was lost; it never reports
// success for work that is gone.
TEST(EditTest, RefusedPostInATransactionNeverLosesWorkSilently) {
  ForEachSource([](const DataSource& Ds) {
    MakeEditTable(Ds, "edit_refused_tx", 3);
    TableOn T(Ds, "edit_refused_tx");
    T.Table->Open();
    T.Db->StartTransaction();
    MoveToId(*T.Table, 1);
    T.Table->Edit();
    T.Table->FieldByName("name")->SetAsString("kept");
    T.Table->Post();
    T.Table->Append();
    T.Table->FieldByName("id")->SetAsInteger(2);
    // PostgreSQL marks the whole transaction as failed after an error in it, and a later COMMIT
    // then rolls back. That is how the first Post can be lost although it had succeeded.
    EXPECT_EQ(Refusal([&] { T.Table->Post(); }).first.substr(0, 2), "23");
    T.Table->Cancel();
    bool Lost = false;
    try {
      T.Db->Commit();
    } catch (const ETransactionLost&) {
      Lost = true;
    }
    const std::string Name = ServerRows(Ds, "SELECT name FROM edit_refused_tx WHERE id = 1")[0][0];
    // Both outcomes are accepted, but the report has to match the server: 'name1' if the loss was
    // raised, 'kept' if Commit returned normally.
    EXPECT_EQ(Name, Lost ? "name1" : "kept") << (Lost ? "lost" : "committed");
  });
}

TEST(EditTest, NotNullAndTooLongValuesAreRefusedByTheServer) {
  ForEachSource([](const DataSource& Ds) {
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS edit_strict",
                       "CREATE TABLE edit_strict (id INTEGER PRIMARY KEY, req VARCHAR(5) NOT NULL)"});
    TableOn T(Ds, "edit_strict");
    T.Table->Open();
    T.Table->Append();
    T.Table->FieldByName("id")->SetAsInteger(1);
    // req was never assigned, so the NOT NULL column has no value and the server answers with a
    // constraint violation.
    EXPECT_EQ(Refusal([&] { T.Table->Post(); }).first.substr(0, 2), "23");
    EXPECT_EQ(T.Table->State(), dsInsert);
    // SQLite keeps texts longer than declared.
    if (!IsSqlite(Ds)) {
      T.Table->FieldByName("req")->SetAsString("far too long");
      // 22001 is the SQLSTATE for text cut off on the right: twelve characters do not fit
      // VARCHAR(5).
      EXPECT_EQ(Refusal([&] { T.Table->Post(); }).first, "22001");
      EXPECT_EQ(T.Table->State(), dsInsert);
    }
    EXPECT_TRUE(ServerRows(Ds, "SELECT id FROM edit_strict").empty());
    // Still the same pending record, with the id assigned at the start; only req is replaced
    // before it is posted successfully.
    T.Table->FieldByName("req")->SetAsString("fine");
    T.Table->Post();
    EXPECT_EQ(ServerRows(Ds, "SELECT id, req FROM edit_strict"), (Rows{{"1", "fine"}}));
    EXPECT_EQ(T.Table->RecordCount(), 1);
  });
}

// Deletes at every place of a block (its first, inner and last row, the
// result's first and last), with rows posted before that move into the
// block afterwards: after each, the current row is the one that followed,
// reading on shows the rest, and the table shows what the server holds.
TEST(EditTest, DeletesAnywhereInABlockKeepTableAndServerInStep) {
  ForEachSource([](const DataSource& Ds) {
    // Against 30 rows, 1 makes every row a block of its own, 3 divides evenly, 4 leaves two rows
    // in the last block, and 20 leaves a half-filled second one.
    for (const std::int16_t RowSet : {1, 3, 4, 20}) {
      SCOPED_TRACE(testing::Message() << "rows per block " << RowSet);
      std::vector<std::string> Sql{"DROP TABLE IF EXISTS edit_close_up",
                                   "CREATE TABLE edit_close_up (id INTEGER PRIMARY KEY, name VARCHAR(20))"};
      for (int I = 1; I <= 30; ++I)
        Sql.push_back("INSERT INTO edit_close_up VALUES (" + std::to_string(I) + ", 'n" + std::to_string(I) + "')");
      test::ExecSql(Ds, Sql);
      TableOn T(Ds, "edit_close_up");
      T.Table->SetRowSetSize(RowSet);
      T.Table->Open();
      // Rows 6, 9 and 13 are never deleted one by one below, so their new names must still be
      // right after rows have moved between blocks. 5 and 30 are posted first and deleted later.
      for (const int Id : {5, 6, 9, 13, 30}) {
        MoveToId(*T.Table, Id);
        T.Table->Edit();
        T.Table->FieldByName("name")->SetAsString("u" + std::to_string(Id));
        T.Table->Post();
      }
      // Both columns are read as text to match what the server query returns. The walk ends at
      // Eof, so the next round has to find its row from the start again.
      auto Shown = [&] {
        Rows Seen;
        for (T.Table->First(); !T.Table->Eof(); T.Table->Next())
          Seen.push_back({T.Table->FieldByName("id")->AsString(), T.Table->FieldByName("name")->AsString()});
        return Seen;
      };
      // This list is the model of what should remain; each delete is made in the table and then in
      // the list.
      std::vector<int> Ids = ServerIds(Ds, "edit_close_up");
      for (const int Id : {1, 4, 8, 12, 7, 30, 29, 2, 3, 5}) {
        SCOPED_TRACE(testing::Message() << "deleting " << Id);
        MoveToId(*T.Table, Id);
        T.Table->Delete();
        const auto At = std::find(Ids.begin(), Ids.end(), Id);
        const bool WasLast = At + 1 == Ids.end();
        // The following id is read before the erase, which makes At invalid. After deleting 1,
        // deleting 4 makes 5 the current row. The -1 only fills the place when there is no
        // following row, and is not compared.
        const int Next = WasLast ? -1 : *(At + 1);
        Ids.erase(At);
        // When the last row goes, the new last one becomes current: 29 after deleting 30, then 28
        // after deleting 29.
        EXPECT_EQ(T.Id(), WasLast ? Ids.back() : Next);
        std::vector<int> Rest;
        // Reads on from where the delete left the table, without First. After deleting the last
        // row this must still give the new last row once, so Eof may not be set yet.
        for (; !T.Table->Eof(); T.Table->Next()) Rest.push_back(T.Id());
        EXPECT_EQ(Rest, std::vector<int>(std::find(Ids.begin(), Ids.end(), WasLast ? Ids.back() : Next), Ids.end()));
        EXPECT_EQ(Shown(), ServerRows(Ds, "SELECT id, name FROM edit_close_up ORDER BY id"));
        EXPECT_EQ(T.Table->RecordCount(), static_cast<int>(Ids.size()));
      }
      // Then from the first row until the table is empty.
      T.Table->First();
      // Twenty rows are left here. Each pass removes the first and expects the next to become
      // current; when the list is empty, front() has nothing to return, so the check is skipped.
      while (!T.Table->IsEmpty()) {
        T.Table->Delete();
        Ids.erase(Ids.begin());
        if (!Ids.empty()) {
          ASSERT_EQ(T.Id(), Ids.front());
        }
      }
      EXPECT_TRUE(ServerIds(Ds, "edit_close_up").empty());
    }
  });
}

}  // namespace
}  // namespace zephrin
