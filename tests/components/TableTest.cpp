// The table component on the real drivers: opening by name, browsing both
// ways, bookmarks, counts, block sizes, forward-only tables, filter and
// order on the server, field definitions and the database link.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "TableFixture.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/DataLink.h"
#include "zephrin/db/DataSource.h"
#include "zephrin/db/Field.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/DateTime.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {
namespace {

using test::AllSources;
using test::DataSource;
using test::TableOn;

// A table of `Rows` rows with the column types the servers offer; values
// follow the row number so every row can be checked.
// Each test has tables of its own on the servers (test programs run side by
// side).
void MakeWideTable(const DataSource& Ds, int Rows, const std::string& Name) {
  const bool Sqlite = Ds.kind == "sqlite";
  const bool Maria = Ds.kind == "mariadb";
  const std::string LongText = Maria ? "LONGTEXT" : "TEXT";
  const std::string Bool = Ds.kind.rfind("postgres", 0) == 0 ? "BOOLEAN" : (Maria ? "BOOLEAN" : "BOOLEAN");
  std::vector<std::string> Sql = {"DROP TABLE IF EXISTS " + Name,
                                  "CREATE TABLE " + Name +
                                      " (id INTEGER PRIMARY KEY, big BIGINT, name VARCHAR(30), amount DECIMAL(10,2), "
                                      "d DATE, ts TIMESTAMP NULL, flag " +
                                      Bool + ", notes " + LongText + ")"};
  for (int From = 1; From <= Rows; From += 100) {
    std::string Insert = "INSERT INTO " + Name + " VALUES ";
    for (int I = From; I < From + 100 && I <= Rows; ++I) {
      if (I != From) Insert += ", ";
      char Date[16];
      std::snprintf(Date, sizeof Date, "2024-01-%02d", 1 + I % 28);
      const std::string Flag = Sqlite ? std::to_string(I % 2) : (I % 2 ? "TRUE" : "FALSE");
      Insert += "(" + std::to_string(I) + ", " + std::to_string(I) + "000000000, 'name" + std::to_string(I) + "', " +
                std::to_string(I) + ".25, '" + Date + "', '2024-02-03 04:05:06', " + Flag + ", 'note " +
                std::to_string(I) + "')";
    }
    Sql.push_back(Insert);
  }
  test::ExecSql(Ds, Sql);
}

// Runs `Check` on every data source; a server that does not answer is
// skipped (or, with CI set, fails).
using test::ForEachSource;

void CheckBrowse(const DataSource& Ds, std::int16_t RowSet) {
  const int Rows = 1000;
  TableOn T(Ds, "wide_browse");
  T.Table->SetRowSetSize(RowSet);
  T.Table->Open();
  TField* Big = T.Table->FieldByName("big");
  TField* Ts = T.Table->FieldByName("ts");
  TField* Flag = T.Table->FieldByName("flag");
  TField* Name = T.Table->FieldByName("name");
  TField* Amount = T.Table->FieldByName("amount");
  TField* D = T.Table->FieldByName("d");
  TField* Notes = T.Table->FindField("notes");
  ASSERT_NE(Notes, nullptr);
  EXPECT_TRUE(Notes->IsBlob());
  // The long text column is read on demand on every row, in both directions.
  int WrongNotes = 0;
  auto CheckNotes = [&](int Id) {
    const std::string Expected = "note " + std::to_string(Id);
    const std::string Got = Notes->AsString();
    if (Got != Expected && ++WrongNotes <= 3) ADD_FAILURE() << "row " << Id << ": notes '" << Got << "'";
  };

  std::vector<int> Forward;
  for (T.Table->First(); !T.Table->Eof(); T.Table->Next()) {
    const int Id = T.Id();
    Forward.push_back(Id);
    CheckNotes(Id);
    if (Id % 97 == 1) {
      EXPECT_EQ(Name->AsString(), "name" + std::to_string(Id));
      EXPECT_DOUBLE_EQ(Amount->AsFloat(), Id + 0.25);
      EXPECT_DOUBLE_EQ(Big->AsFloat(), Id * 1e9);
      EXPECT_DOUBLE_EQ(Ts->AsDateTime(), EncodeDate(2024, 2, 3) + EncodeTime(4, 5, 6, 0));
      // MariaDB's BOOLEAN is a TINYINT(1), a small integer field.
      if (Ds.kind == "mariadb")
        EXPECT_EQ(Flag->AsInteger(), Id % 2);
      else
        EXPECT_EQ(Flag->AsBoolean(), Id % 2 == 1);
      EXPECT_EQ(D->AsDateTime(), EncodeDate(2024, 1, 1 + Id % 28)) << Id;
    }
  }
  ASSERT_EQ(static_cast<int>(Forward.size()), Rows);
  for (int I = 0; I < Rows; ++I) ASSERT_EQ(Forward[static_cast<std::size_t>(I)], I + 1);

  std::vector<int> Backward;
  for (T.Table->Last(); !T.Table->Bof(); T.Table->Prior()) {
    Backward.push_back(T.Id());
    CheckNotes(T.Id());
  }
  EXPECT_EQ(WrongNotes, 0);
  ASSERT_EQ(static_cast<int>(Backward.size()), Rows);
  for (int I = 0; I < Rows; ++I) ASSERT_EQ(Backward[static_cast<std::size_t>(I)], Rows - I);
}

TEST(TableBrowseTest, VisitsEveryRowOnceEachWay) {
  ForEachSource([&](const DataSource& Ds) {
    ZEPHRIN_REQUIRE_SERVER(Ds);
    MakeWideTable(Ds, 1000, "wide_browse");
    for (std::int16_t RowSet : {std::int16_t{1}, std::int16_t{20}, std::int16_t{200}}) {
      SCOPED_TRACE(RowSet);
      CheckBrowse(Ds, RowSet);
    }
  });
}

// Bookmarks taken on one block lead back from another; counting leaves the
// current record where it is.
TEST(TableBrowseTest, BookmarksAndCountsKeepThePosition) {
  ForEachSource([&](const DataSource& Ds) {
    ZEPHRIN_REQUIRE_SERVER(Ds);
    MakeWideTable(Ds, 300, "wide_marks");
    TableOn T(Ds, "wide_marks");
    T.Table->SetRowSetSize(7);
    T.Table->Open();
    T.Table->MoveBy(11);  // row 12, block 1
    const TBookmark Mark = T.Table->GetBookmark();
    ASSERT_EQ(T.Id(), 12);
    EXPECT_EQ(T.Table->RecordCount(), 300);
    EXPECT_EQ(T.Id(), 12);
    T.Table->MoveBy(200);
    ASSERT_EQ(T.Id(), 212);
    T.Table->GotoBookmark(Mark);
    EXPECT_EQ(T.Id(), 12);
    T.Table->Last();
    T.Table->GotoBookmark(Mark);
    EXPECT_EQ(T.Id(), 12);
    T.Table->Next();
    EXPECT_EQ(T.Id(), 13);
    EXPECT_EQ(T.Table->RecNo(), -1);
    T.Table->SetRecNo(5);
    EXPECT_EQ(T.Id(), 13);
    EXPECT_FALSE(T.Table->IsSequenced());
  });
}

// A bookmark that is not one of the table's (of another size), or that names
// no row of the result (before the first, past the last, also when the end
// has not been read yet), raises "Record not found"; the table stays on its
// record.
TEST(TableBrowseTest, BookmarksNamingNoRowAreRefused) {
  const DataSource Ds = test::FreshSqlite();
  MakeWideTable(Ds, 30, "wide_badmarks");
  TableOn T(Ds, "wide_badmarks");
  T.Table->SetRowSetSize(7);
  T.Table->Open();
  T.Table->MoveBy(4);
  ASSERT_EQ(T.Id(), 5);
  const TBookmark Good = T.Table->GetBookmark();
  auto At = [&](std::int32_t Position) {
    TBookmark Mark = Good;
    std::memcpy(Mark.data(), &Position, sizeof Position);
    return Mark;
  };
  struct TCase {
    const char* What;
    TBookmark Mark;
  };
  const TCase Cases[] = {
      {"too short", Good.substr(0, 2)},    {"too long", Good + "x"},           {"before the first row", At(-1)},
      {"far past the last row", At(1000)}, {"just past the last row", At(30)},
  };
  for (const bool EndKnown : {false, true}) {
    if (EndKnown) {
      T.Table->Last();
      T.Table->GotoBookmark(Good);
    }
    for (const TCase& C : Cases) {
      SCOPED_TRACE(testing::Message() << C.What << (EndKnown ? ", end known" : ""));
      try {
        T.Table->GotoBookmark(C.Mark);
        ADD_FAILURE() << "moved to " << T.Id();
      } catch (const EDatabaseError& E) {
        EXPECT_NE(E.Message().find("Record not found"), std::string::npos) << E.Message();
      }
      EXPECT_EQ(T.Id(), 5);
      T.Table->Next();
      EXPECT_EQ(T.Id(), 6);
      T.Table->Prior();
    }
  }
  T.Table->GotoBookmark(At(29));
  EXPECT_EQ(T.Id(), 30);
}

TEST(TableBrowseTest, UniDirectionalTableMovesForwardOnly) {
  ForEachSource([&](const DataSource& Ds) {
    ZEPHRIN_REQUIRE_SERVER(Ds);
    MakeWideTable(Ds, 50, "wide_uni");
    TableOn T(Ds, "wide_uni");
    T.Table->SetUniDirectional(true);
    T.Table->SetRowSetSize(8);
    T.Table->Open();
    int Count = 0;
    int Expected = 1;
    while (!T.Table->Eof()) {
      ASSERT_EQ(T.Id(), Expected++);
      ++Count;
      T.Table->Next();
    }
    EXPECT_EQ(Count, 50);
    auto ExpectBackward = [&](const char* What, auto&& Step) {
      SCOPED_TRACE(What);
      try {
        Step();
        ADD_FAILURE() << "moved backwards";
      } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), SCurUniDirectional);
      }
    };
    ExpectBackward("First", [&] { T.Table->First(); });
    ExpectBackward("Prior", [&] { T.Table->Prior(); });
    ExpectBackward("Refresh", [&] { T.Table->Refresh(); });
    T.Table->Close();

    // Last reads forward to the last row and makes it current.
    T.Table->Open();
    const TBookmark Mark = T.Table->GetBookmark();
    T.Table->Next();
    T.Table->Last();
    EXPECT_TRUE(T.Table->Eof());
    EXPECT_EQ(T.Id(), 50);
    EXPECT_EQ(T.Table->FieldByName("name")->AsString(), "name50");
    ExpectBackward("GotoBookmark", [&] { T.Table->GotoBookmark(Mark); });
    T.Table->Next();
    EXPECT_TRUE(T.Table->Eof());
  });
}

// A forward-only table cannot count without consuming its rows: RecordCount
// answers -1 until the end has been read, and asking never loses a row.
// After Last, Prior raises like every other move back, with a ring of one
// buffer and with the ring of a grid.
TEST(TableBrowseTest, UniDirectionalCountingAndPriorAfterLastLoseNoRow) {
  ForEachSource([&](const DataSource& Ds) {
    ZEPHRIN_REQUIRE_SERVER(Ds);
    MakeWideTable(Ds, 50, "wide_uni_count");
    for (const int Buffers : {1, 10}) {
      SCOPED_TRACE(testing::Message() << Buffers << " buffers");
      TableOn T(Ds, "wide_uni_count");
      T.Table->SetUniDirectional(true);
      T.Table->SetRowSetSize(8);
      TDataSource Source(nullptr);
      Source.SetDataSet(T.Table.get());
      TDataLink Grid;
      Grid.SetBufferCount(Buffers);
      Grid.SetDataSource(&Source);
      T.Table->Open();
      EXPECT_EQ(T.Table->RecordCount(), -1);
      int Expected = 1;
      for (; !T.Table->Eof(); T.Table->Next()) {
        ASSERT_EQ(T.Id(), Expected++);
        if (Expected == 13) {
          EXPECT_EQ(T.Table->RecordCount(), -1);
        }
      }
      EXPECT_EQ(Expected, 51);
      EXPECT_EQ(T.Table->RecordCount(), 50);

      T.Table->Close();
      T.Table->Open();
      T.Table->Last();
      EXPECT_EQ(T.Id(), 50);
      EXPECT_EQ(T.Table->RecordCount(), 50);
      try {
        T.Table->Prior();
        ADD_FAILURE() << "moved back after Last";
      } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), SCurUniDirectional);
      }
      EXPECT_FALSE(T.Table->Bof());
      EXPECT_EQ(T.Id(), 50);
      Grid.SetDataSource(nullptr);
    }
  });
}

// Last on a forward-only table whose rows are all in the buffer ring
// already still shows the last row.
TEST(TableBrowseTest, UniDirectionalLastAfterEverythingIsFetched) {
  DataSource Ds = test::FreshSqlite();
  MakeWideTable(Ds, 3, "wide_last");
  TableOn T(Ds, "wide_last");
  T.Table->SetUniDirectional(true);
  T.Table->Open();
  T.Table->Next();
  T.Table->Next();
  T.Table->Next();
  ASSERT_TRUE(T.Table->Eof());
  T.Table->Last();
  EXPECT_EQ(T.Id(), 3);
}

TEST(TableFilterTest, FiltersAndOrdersOnTheServer) {
  ForEachSource([&](const DataSource& Ds) {
    ZEPHRIN_REQUIRE_SERVER(Ds);
    MakeWideTable(Ds, 20, "wide_filter");
    TableOn T(Ds, "wide_filter");
    T.Table->Open();
    T.Table->MoveBy(3);
    T.Table->FilterParams().SetText("id > 5");
    T.Table->SetFiltered(true);
    EXPECT_TRUE(T.Table->Filtered());
    EXPECT_EQ(T.Id(), 6);
    EXPECT_EQ(T.Table->RecordCount(), 15);

    T.Table->IndexParams().SetText("name DESC");
    T.Table->SetActiveIndex(true);
    EXPECT_TRUE(T.Table->Indexed());
    EXPECT_EQ(T.Table->FieldByName("name")->AsString(), "name9");  // text order, descending
    T.Table->Last();
    EXPECT_EQ(T.Table->FieldByName("name")->AsString(), "name10");

    // Switching the filter off keeps the ordering.
    T.Table->SetFiltered(false);
    EXPECT_EQ(T.Table->FieldByName("name")->AsString(), "name9");
    EXPECT_EQ(T.Table->RecordCount(), 20);

    // Switching a flag to the value it has still moves to the first record.
    T.Table->MoveBy(4);
    T.Table->SetActiveIndex(true);
    EXPECT_EQ(T.Table->FieldByName("name")->AsString(), "name9");
  });
}

TEST(TableFilterTest, RejectedConditionChangesNothing) {
  ForEachSource([&](const DataSource& Ds) {
    ZEPHRIN_REQUIRE_SERVER(Ds);
    MakeWideTable(Ds, 10, "wide_reject");
    TableOn T(Ds, "wide_reject");
    T.Table->Open();
    T.Table->MoveBy(2);
    struct {
      const char* What;
      std::function<void()> Step;
      const char* Message;
    } Cases[] = {
        {"filter",
         [&] {
           T.Table->FilterParams().SetText("id >");
           T.Table->SetFiltered(true);
         },
         "Invalid Expression in FilterParams"},
        {"order",
         [&] {
           T.Table->IndexParams().SetText("no_such_column");
           T.Table->SetActiveIndex(true);
         },
         "Invalid Expression in IndexParams"},
    };
    for (auto& C : Cases) {
      SCOPED_TRACE(C.What);
      try {
        C.Step();
        ADD_FAILURE() << "a broken text was applied";
      } catch (const EODBCError& E) {
        // The dataset's sentence, then the driver's lines.
        EXPECT_EQ(E.Message().rfind(std::string(C.Message) + "\r\n", 0), 0u) << E.Message();
      }
      EXPECT_FALSE(T.Table->Filtered());
      EXPECT_FALSE(T.Table->Indexed());
      EXPECT_EQ(T.Id(), 3);
      T.Table->Next();
      EXPECT_EQ(T.Id(), 4);
      T.Table->Prior();
      EXPECT_EQ(T.Table->RecordCount(), 10);
    }
  });
}

// A table opened with the filter and ordering set builds them into its
// statement; an empty filter leaves a bare WHERE, which the driver refuses.
TEST(TableFilterTest, OpeningBuildsTheSettingsIntoTheStatement) {
  DataSource Ds = test::FreshSqlite();
  MakeWideTable(Ds, 10, "wide_open");
  TableOn T(Ds, "wide_open");
  T.Table->FilterParams().SetText("id > 5");
  T.Table->SetFiltered(true);
  T.Table->IndexParams().SetText("id DESC");
  T.Table->SetActiveIndex(true);
  T.Table->Open();
  EXPECT_EQ(T.Id(), 10);
  EXPECT_EQ(T.Table->RecordCount(), 5);
  T.Table->Close();

  T.Table->FilterParams().Clear();
  EXPECT_THROW(T.Table->Open(), EODBCError);
  EXPECT_FALSE(T.Table->GetActive());
  EXPECT_EQ(T.Table->Handle(), nullptr);
  EXPECT_EQ(T.Db->GetDataSetCount(), 0);
}

TEST(TableTest, ReadOnlyTableCannotBeModified) {
  DataSource Ds = test::FreshSqlite();
  MakeWideTable(Ds, 2, "wide_ro");
  TableOn T(Ds, "wide_ro");
  T.Table->Open();
  EXPECT_TRUE(T.Table->CanModify());
  T.Table->Close();
  T.Table->SetReadOnly(true);
  T.Table->Open();
  EXPECT_FALSE(T.Table->CanModify());
}

TEST(TableTest, OpeningNeedsADatabaseAndATableName) {
  DataSource Ds = test::FreshSqlite();
  MakeWideTable(Ds, 2, "wide_name");
  TODBCTable Table(nullptr);
  Table.SetName("Table1");
  Table.SetTableName("wide_name");
  const std::string NoDb = "The database property of 'Table1' must be linked to an ODBCDataBase";
  for (auto Step : {+[](TODBCTable& X) { X.Open(); }, +[](TODBCTable& X) { X.InitFieldDefs(); }}) {
    try {
      Step(Table);
      ADD_FAILURE() << "no database raised nothing";
    } catch (const EDatabaseError& E) {
      EXPECT_EQ(E.Message(), NoDb);
    }
  }
  TableOn T(Ds, "");
  try {
    T.Table->Open();
    ADD_FAILURE() << "opened without a table name";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), SNoTableName);
  }
  EXPECT_EQ(T.Db->GetDataSetCount(), 0);
  // A missing table: the statement is released and the table stays closed.
  T.Table->SetTableName("no_such_table");
  EXPECT_THROW(T.Table->Open(), EODBCError);
  EXPECT_EQ(T.Table->Handle(), nullptr);
  EXPECT_EQ(T.Db->GetDataSetCount(), 0);
  // The name cannot change while open.
  T.Table->SetTableName("wide_name");
  T.Table->Open();
  EXPECT_THROW(T.Table->SetTableName("other"), EDatabaseError);
  EXPECT_EQ(T.Table->TableName(), "wide_name");
}

TEST(TableTest, FieldDefsOfAClosedTable) {
  DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds, {"CREATE TABLE dup_t (id INTEGER, name VARCHAR(10), memo TEXT)"});
  TableOn T(Ds, "dup_t");
  T.Table->InitFieldDefs();
  EXPECT_FALSE(T.Table->GetActive());
  EXPECT_EQ(T.Db->GetDataSetCount(), 0);
  TFieldDefs& Defs = T.Table->FieldDefs();
  ASSERT_EQ(Defs.Count(), 3);
  EXPECT_EQ(Defs[0]->Name(), "id");
  EXPECT_EQ(Defs[0]->DataType(), ftInteger);
  EXPECT_EQ(Defs[0]->FieldNo(), 1);
  EXPECT_EQ(Defs[1]->DataType(), ftString);
  EXPECT_EQ(Defs[1]->Size(), 40);  // ten characters of UTF-8
  EXPECT_EQ(Defs[2]->Name(), "memo");
  EXPECT_EQ(Defs[2]->FieldNo(), 3);
  EXPECT_EQ(Defs[2]->DataType(), ftMemo);
}

// Field definitions from column descriptors: unique names, types from the
// maps, no definition for columns without a usable type.
TEST(DataSetTest, AddFieldDescMakesUniqueTypedDefinitions) {
  auto Desc = [](const char* Name, TFieldClass Class, std::int16_t Units, TFieldSubClass Sub = 0) {
    TColumnDesc D;
    D.SetName(Name);
    D.SetFieldClass(Class);
    D.SetSubClass(Sub);
    D.SetUnits(Units);
    return D;
  };
  TODBCTable T(nullptr);
  const TColumnDesc Columns[] = {
      Desc("ID", fcINT32, 10),     Desc("ID", fcINT32, 10),       Desc("ID", fcZSTRING, 5),
      Desc("EMPTY", fcZSTRING, 0), Desc("M", fcBLOB, 0, fscMEMO), Desc("B", fcBLOB, 0, fscBINARY),
      Desc("X", fcBLOB, 0, 40),    Desc("V", fcVARBYTES, 7),      Desc("U", fcUNKNOWN, 4),
  };
  for (int I = 0; I < 9; ++I) T.AddFieldDesc(Columns[I], false, I + 1);
  TFieldDefs& Defs = T.FieldDefs();
  struct {
    const char* Name;
    TFieldType Type;
    int Size;
    int FieldNo;
  } Expected[] = {{"ID", ftInteger, 0, 1}, {"ID_1", ftInteger, 0, 2}, {"ID_2", ftString, 5, 3}, {"M", ftMemo, 0, 5},
                  {"B", ftBlob, 0, 6},     {"X", ftBlob, 0, 7},       {"V", ftVarBytes, 7, 8}};
  ASSERT_EQ(Defs.Count(), 7);
  for (int I = 0; I < 7; ++I) {
    SCOPED_TRACE(Expected[I].Name);
    EXPECT_EQ(Defs[I]->Name(), Expected[I].Name);
    EXPECT_EQ(Defs[I]->DataType(), Expected[I].Type);
    EXPECT_EQ(Defs[I]->Size(), Expected[I].Size);
    EXPECT_EQ(Defs[I]->FieldNo(), Expected[I].FieldNo);
  }
}

TEST(TableTest, ClosingTheDatabaseClosesItsTables) {
  DataSource Ds = test::FreshSqlite();
  MakeWideTable(Ds, 5, "wide_close");
  TableOn T(Ds, "wide_close");
  TODBCTable Second(nullptr);
  Second.SetDataBase(T.Db.get());
  Second.SetTableName("wide_close");
  T.Table->Open();
  Second.Open();
  EXPECT_EQ(T.Db->GetDataSetCount(), 2);
  T.Db->Close();
  EXPECT_FALSE(T.Table->GetActive());
  EXPECT_FALSE(Second.GetActive());
  EXPECT_EQ(T.Db->GetDataSetCount(), 0);
}

TEST(TableTest, DatasetForgetsADestroyedDatabase) {
  DataSource Ds = test::FreshSqlite();
  MakeWideTable(Ds, 5, "wide_gone");
  TableOn T(Ds, "wide_gone");
  T.Table->Open();
  T.Db.reset();
  EXPECT_FALSE(T.Table->GetActive());
  EXPECT_EQ(T.Table->GetDataBase(), nullptr);
}

TEST(DataSetTest, PropertiesAndBareDataSet) {
  TODBCTable Table(nullptr);
  EXPECT_EQ(Table.RowSetSize(), 20);
  for (std::int16_t Bad : {std::int16_t{0}, std::int16_t{-5}, std::int16_t{201}}) {
    Table.SetRowSetSize(Bad);
    EXPECT_EQ(Table.RowSetSize(), 20);
  }
  Table.SetRowSetSize(1);
  EXPECT_EQ(Table.RowSetSize(), 1);
  Table.SetRowSetSize(200);
  EXPECT_EQ(Table.RowSetSize(), 200);
  EXPECT_THROW(Table.GetProvider(), EDatabaseError);
  EXPECT_EQ(Table.GetDataSource(), nullptr);

  DataSource Ds = test::FreshSqlite();
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  TODBCDataSet Bare(nullptr);
  Bare.SetDataBase(&Db);
  try {
    Bare.Open();
    ADD_FAILURE() << "a bare dataset opened";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), SHandleError);
  }
  EXPECT_EQ(Db.GetDataSetCount(), 0);
}

}  // namespace
}  // namespace zephrin

namespace zephrin {
namespace {

// A stored text that does not convert is an error naming the field, not
// whatever the field's buffer held before.
TEST(TableTest, UnconvertibleColumnTextRaisesNamingTheField) {
  test::DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds, {"CREATE TABLE bad_t (id INTEGER, d DATE)", "INSERT INTO bad_t VALUES (1, '2024-01-05')",
                     "INSERT INTO bad_t VALUES (2, 'not a date')"});
  TableOn T(Ds, "bad_t");
  T.Table->Open();
  EXPECT_EQ(T.Table->FieldByName("d")->AsDateTime(), EncodeDate(2024, 1, 5));
  T.Table->Next();
  try {
    T.Table->FieldByName("d")->AsDateTime();
    ADD_FAILURE() << "an unconvertible date was read";
  } catch (const EDatabaseError& E) {
    EXPECT_NE(E.Message().find("'d'"), std::string::npos) << E.Message();
  }
}

}  // namespace
}  // namespace zephrin
