// The master data link between two tables on SQLite.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ConnectionFixture.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/MasterDataLink.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/DataSource.h"
#include "zephrin/db/Field.h"

namespace zephrin {
namespace {

// Both tables show the same table m; Detail serves as the link's owner and Master, through Source,
// as what it follows. Link is declared after the objects it refers to, so it is destroyed before
// them.
struct MasterDetail {
  test::DataSource Ds = test::FreshSqlite();
  TODBCDatabase Db{nullptr};
  TODBCTable Master{nullptr};
  TODBCTable Detail{nullptr};
  TDataSource Source{nullptr};
  TODBCMasterDataLink Link{&Detail};
  int Changes = 0;
  int Disables = 0;

  MasterDetail() {
    test::ExecSql(Ds, {"CREATE TABLE m (a INTEGER, b VARCHAR(5), c VARCHAR(5))", "INSERT INTO m VALUES (1, 'x', 'y')",
                       "INSERT INTO m VALUES (2, 'z', 'w')"});
    test::UseDataSource(Db, Ds);
    for (TODBCTable* T : {&Master, &Detail}) {
      T->SetDataBase(&Db);
      T->SetTableName("m");
    }
    Source.SetDataSet(&Master);
    Link.SetOnMasterChange([this](TObject* Sender) {
      EXPECT_EQ(Sender, &Link);
      ++Changes;
    });
    Link.SetOnMasterDisable([this](TObject* Sender) {
      EXPECT_EQ(Sender, &Link);
      ++Disables;
    });
  }
  // Detaches the link while all the members are still alive, before their own destructors run.
  ~MasterDetail() { Link.SetDataSource(nullptr); }
};

TEST(MasterDataLinkTest, TableHasNoMasterSource) {
  MasterDetail M;
  M.Master.Open();
  M.Detail.Open();
  EXPECT_EQ(M.Detail.GetDataSource(), nullptr);
  EXPECT_FALSE(M.Detail.MasterLink().Active());
  M.Master.Next();
  // Detail stays on its first row, a = 1, although Master has moved to the row with a = 2.
  EXPECT_EQ(M.Detail.FieldByName("a")->AsInteger(), 1);
}

TEST(MasterDataLinkTest, ReportsChangesOfTheNamedFieldsOnly) {
  MasterDetail M;
  // The owner is opened first, because a link whose owner is closed raises no events, as the last
  // test shows.
  M.Detail.Open();
  M.Link.SetFieldNames("a;b");
  M.Link.SetDataSource(&M.Source);
  M.Master.Open();
  ASSERT_TRUE(M.Link.Active());
  ASSERT_EQ(M.Link.Fields().size(), 2u);
  EXPECT_EQ(M.Link.Fields()[0], M.Master.FieldByName("a"));
  EXPECT_GE(M.Changes, 1);

  // Edit comes before the count is taken, so an event it might cause cannot blur the comparison.
  M.Master.Edit();
  const int AfterOpen = M.Changes;
  // Field c is not among the names "a;b", so changing it must not be reported.
  M.Master.FieldByName("c")->SetAsString("q");
  EXPECT_EQ(M.Changes, AfterOpen);
  M.Master.FieldByName("b")->SetAsString("q");
  EXPECT_EQ(M.Changes, AfterOpen + 1);
  M.Master.Cancel();
  const int AfterCancel = M.Changes;
  M.Master.Next();  // the whole record changes
  // Only growth is required here, not an exact number of events.
  EXPECT_GT(M.Changes, AfterCancel);

  // The same names again change nothing; a name the master lacks raises
  // and empties the list.
  const int Before = M.Changes;
  M.Link.SetFieldNames("a;b");
  EXPECT_EQ(M.Changes, Before);
  EXPECT_THROW(M.Link.SetFieldNames("a;nope"), EDatabaseError);
  EXPECT_TRUE(M.Link.Fields().empty());

  // The failed call left the list empty, so a valid name is set again before closing the master is
  // expected to report the disable.
  M.Link.SetFieldNames("a");
  M.Master.Close();
  EXPECT_GE(M.Disables, 1);
}

TEST(MasterDataLinkTest, ClosedOwnerHearsNothing) {
  MasterDetail M;
  M.Link.SetFieldNames("a");
  M.Link.SetDataSource(&M.Source);
  M.Master.Open();
  // The field list is filled even though Detail was never opened; only the two events are held
  // back.
  EXPECT_EQ(M.Link.Fields().size(), 1u);
  M.Master.Next();
  M.Master.Close();
  EXPECT_TRUE(M.Link.Fields().empty());
  EXPECT_EQ(M.Changes, 0);
  EXPECT_EQ(M.Disables, 0);
}

}  // namespace
}  // namespace zephrin
