// A table without long columns reads its rows a block per fetch call: every
// value of every row arrives exact (nulls, texts of every length, numbers)
// for tables around the row-set size, on every driver, unidirectional and
// scrollable (forward, backward and through bookmarks).
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/Field.h"

namespace zephrin {
namespace {

using test::DataSource;

// The period of 7 shares no factor with the row-set size of 20, so null names fall in different
// slots from block to block. Row 17 is the first row with both columns null, since 17 % 7 is 3 and
// 17 % 5 is 2.
bool NameIsNull(int I) { return I % 7 == 3; }
// As 13 and 40 share no factor, any 40 consecutive numbers give each length from 1 to 40 once,
// never an empty text and never more than the column's 40 characters. Row 2 gets 27 times 'c'.
std::string NameOf(int I) {
  return std::string(static_cast<std::size_t>(1 + (I * 13) % 40), static_cast<char>('a' + I % 26));
}
bool AmountIsNull(int I) { return I % 5 == 2; }
// Multiples of a quarter are exact in binary and print fully in the six decimals of
// std::to_string, so ExpectRow can compare with ==. Row 1 holds -99.75.
double AmountOf(int I) { return I * 0.25 - 100; }

// Table `Name` (id, name VARCHAR(40), amount) with rows 0 to `Rows` - 1.
void MakeValueTable(const DataSource& Ds, const std::string& Name, int Rows) {
  const std::string Double = Ds.kind.rfind("postgres", 0) == 0 ? "DOUBLE PRECISION" : "DOUBLE";
  std::vector<std::string> Sql = {
      "DROP TABLE IF EXISTS " + Name,
      "CREATE TABLE " + Name + " (id INTEGER PRIMARY KEY, name VARCHAR(40), amount " + Double + ")"};
  // Zero rows skip the loop, so no INSERT with an empty value list is sent; 1000 rows make four
  // statements.
  for (int First = 0; First < Rows; First += 250) {
    std::string Insert = "INSERT INTO " + Name + " (id, name, amount) VALUES ";
    for (int I = First; I < std::min(Rows, First + 250); ++I) {
      if (I > First) Insert += ", ";
      Insert += "(" + std::to_string(I) + ", " + (NameIsNull(I) ? std::string("NULL") : "'" + NameOf(I) + "'") + ", " +
                (AmountIsNull(I) ? std::string("NULL") : std::to_string(AmountOf(I))) + ")";
    }
    Sql.push_back(Insert);
  }
  test::ExecSql(Ds, Sql);
}

struct ArrayCase {
  std::string Kind;
  bool UniDirectional;
};

// Test names may hold only letters, digits and underscores, so "postgres-noupd" becomes
// "postgres_noupd_scrollable".
std::string ArrayCaseName(const ::testing::TestParamInfo<ArrayCase>& Info) {
  std::string Name = Info.param.Kind + (Info.param.UniDirectional ? "_unidirectional" : "_scrollable");
  for (char& C : Name)
    if (C == '-') C = '_';
  return Name;
}

class TableRowArray : public ::testing::TestWithParam<ArrayCase> {};

// The current row holds row `I`'s values; reports the first wrong rows.
void ExpectRow(TDataSet& T, int I, int& Wrong) {
  TField* Id = T.FieldByName("id");
  TField* NameField = T.FieldByName("name");
  TField* Amount = T.FieldByName("amount");
  // A value is compared only where the row should have one; for a null the flag alone decides.
  const bool Right = Id->AsInteger() == I && NameField->IsNull() == NameIsNull(I) &&
                     (NameIsNull(I) || NameField->AsString() == NameOf(I)) && Amount->IsNull() == AmountIsNull(I) &&
                     (AmountIsNull(I) || Amount->AsFloat() == AmountOf(I));
  if (!Right && ++Wrong <= 3)
    ADD_FAILURE() << "row " << I << ": id " << Id->AsInteger() << ", name '" << NameField->AsString() << "' (null "
                  << NameField->IsNull() << "), amount " << Amount->AsFloat() << " (null " << Amount->IsNull() << ")";
}

TEST_P(TableRowArray, TableDeliversEveryValueAroundTheRowSetSize) {
  const std::string& Kind = GetParam().Kind;
  const bool Uni = GetParam().UniDirectional;
  const DataSource Ds = Kind == "sqlite"           ? test::FreshSqlite()
                        : Kind == "postgres"       ? test::Postgres(true)
                        : Kind == "postgres-noupd" ? test::Postgres(false)
                                                   : test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  // No row, a single one, one short of a block, a full block, one row spilling into a second
  // block, and fifty full blocks.
  for (int Rows : {0, 1, 19, 20, 21, 1000}) {
    SCOPED_TRACE(testing::Message() << Rows << " rows");
    // The process id keeps test programs running at the same time off each other's tables.
    const std::string Name = "zt_rowarray_" + std::to_string(Rows) + "_" + std::to_string(::getpid());
    MakeValueTable(Ds, Name, Rows);
    {
      TODBCTable T(nullptr);
      T.SetDataBase(&Db);
      T.SetTableName(Name);
      T.SetUniDirectional(Uni);
      T.SetRowSetSize(20);
      T.Open();
      int Seen = 0;
      int Wrong = 0;
      // The rows are expected in id order, although the table sets no ordering.
      for (; !T.Eof(); T.Next()) ExpectRow(T, Seen++, Wrong);
      EXPECT_EQ(Seen, Rows);
      T.Next();
      EXPECT_TRUE(T.Eof());
      if (!Uni) {
        // Backward from the last row, every block fetched again.
        int Back = 0;
        // Row numbers count down from Rows - 1; an empty table is at Bof right after Last, so Back
        // stays 0.
        for (T.Last(); !T.Bof(); T.Prior()) ExpectRow(T, Rows - 1 - Back++, Wrong);
        EXPECT_EQ(Back, Rows);
        // Only the 1000-row table gets here, where row 5 and the last row, 999, lie in different
        // blocks.
        if (Rows > 40) {
          // A bookmark of the first block, used from the last one.
          T.First();
          T.MoveBy(5);
          const TBookmark Mark = T.GetBookmark();
          T.Last();
          T.GotoBookmark(Mark);
          ExpectRow(T, 5, Wrong);
          T.Next();
          ExpectRow(T, 6, Wrong);
        }
      }
      // Wrong also counts the rows past the three that ExpectRow reports, in all passes over this
      // table.
      EXPECT_EQ(Wrong, 0);
      T.Close();
    }
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS " + Name});
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, TableRowArray,
                         ::testing::Values(ArrayCase{"sqlite", true}, ArrayCase{"sqlite", false},
                                           ArrayCase{"postgres", true}, ArrayCase{"postgres", false},
                                           ArrayCase{"postgres-noupd", false}, ArrayCase{"mariadb", true},
                                           ArrayCase{"mariadb", false}),
                         ArrayCaseName);

}  // namespace
}  // namespace zephrin
