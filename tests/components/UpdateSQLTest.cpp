// Live queries and update objects on every engine: a live query changes the
// table it names or the one its driver reports; an update object writes the
// records of a read-only query with its own statements, old values included.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "TableFixture.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Query.h"
#include "zephrin/components/UpdateSQL.h"
#include "zephrin/db/Field.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {
namespace {

using test::DataSource;
using Rows = std::vector<std::vector<std::string>>;

using QueryOn = test::QueryFixture;

using test::ForEachSource;

void MakeCustomers(const DataSource& Ds, const std::string& Name) {
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS " + Name,
                     "CREATE TABLE " + Name + " (id INTEGER PRIMARY KEY, name VARCHAR(40), city VARCHAR(20))",
                     "INSERT INTO " + Name + " VALUES (1, 'one', 'Graz'), (2, 'two', 'Lyon'), (3, 'three', 'Lyon')"});
}

Rows Server(const DataSource& Ds, const std::string& Table) {
  return test::QuerySql(Ds, "SELECT id, name, city FROM " + Table + " ORDER BY id");
}

void MoveTo(TODBCQuery& Q, int Id) {
  for (Q.First(); !Q.Eof(); Q.Next())
    if (Q.FieldByName("id")->AsInteger() == Id) return;
  FAIL() << "row " << Id << " not found";
}

std::string ErrorOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "no error";
}

// Edit, insert and delete through a live query; `Table` is the table the
// query changes.
void ChangeThrough(TODBCQuery& Q, const DataSource& Ds, const std::string& Table) {
  MoveTo(Q, 2);
  Q.Edit();
  Q.FieldByName("name")->SetAsString("zwei");
  Q.Post();
  Q.Append();
  Q.FieldByName("id")->SetAsInteger(4);
  Q.FieldByName("name")->SetAsString("four");
  Q.Post();
  MoveTo(Q, 1);
  Q.Delete();
  EXPECT_EQ(Server(Ds, Table), (Rows{{"2", "zwei", "Lyon"}, {"3", "three", "Lyon"}, {"4", "four", "<null>"}}));
  EXPECT_EQ(Q.RecordCount(), 3);
}

TEST(LiveQueryTest, ChangesTheTableItNamesOrTheOneTheDriverReports) {
  ForEachSource([](const DataSource& Ds) {
    {
      MakeCustomers(Ds, "live_named");
      QueryOn Q(Ds);
      Q.Query->SQL().SetText("SELECT * FROM live_named WHERE id < :upto");
      Q.Query->ParamByName("upto")->SetAsInteger(100);
      Q.Query->SetRequestLive(true);
      Q.Query->SetUpdateTable("live_named");
      Q.Query->Open();
      ASSERT_TRUE(Q.Query->CanModify());
      ChangeThrough(*Q.Query, Ds, "live_named");
    }
    {
      MakeCustomers(Ds, "live_reported");
      QueryOn Q(Ds);
      Q.Query->SQL().SetText("SELECT id, name, city FROM live_reported");
      Q.Query->SetRequestLive(true);
      Q.Query->Open();
      if (Q.Query->CanModify()) {
        ChangeThrough(*Q.Query, Ds, "live_reported");
      } else {
        // The driver does not report the table: the query stays read-only.
        EXPECT_EQ(ErrorOf([&] { Q.Query->Edit(); }), std::string("Query1: ") + SDataSetReadOnly);
        ADD_FAILURE() << "the driver reports no base table";
      }
    }
    // A join has columns of two tables: it stays read-only.
    MakeCustomers(Ds, "live_join_a");
    MakeCustomers(Ds, "live_join_b");
    QueryOn J(Ds);
    J.Query->SQL().SetText("SELECT a.id, b.name FROM live_join_a a JOIN live_join_b b ON b.id = a.id");
    J.Query->SetRequestLive(true);
    J.Query->Open();
    EXPECT_FALSE(J.Query->CanModify());
  });
}

TEST(UpdateSQLTest, WritesTheRecordsOfAReadOnlyQueryWithOldValues) {
  ForEachSource([](const DataSource& Ds) {
    MakeCustomers(Ds, "upd_customer");
    QueryOn Q(Ds);
    Q.Query->SQL().SetText("SELECT * FROM upd_customer ORDER BY id");
    auto U = std::make_unique<TODBCUpdateSQL>(nullptr);
    U->SetName("Update1");
    U->ModifySQL().SetText("UPDATE upd_customer SET id = :id, name = :NAME WHERE id = :old_ID");
    U->InsertSQL().SetText("INSERT INTO upd_customer (id, name) VALUES (:ID, :NAME)");
    U->DeleteSQL().SetText("DELETE FROM upd_customer WHERE id = :OLD_ID");
    Q.Query->SetUpdateObject(U.get());
    Q.Query->Open();
    EXPECT_FALSE(Q.Query->RequestLive());
    ASSERT_TRUE(Q.Query->CanModify());

    // The key itself changes: the old value finds the row.
    MoveTo(*Q.Query, 2);
    Q.Query->Edit();
    Q.Query->FieldByName("id")->SetAsInteger(20);
    Q.Query->FieldByName("name")->SetAsString("twenty");
    Q.Query->Post();
    Q.Query->Append();
    Q.Query->FieldByName("id")->SetAsInteger(5);
    Q.Query->FieldByName("name")->SetAsString("five");
    Q.Query->Post();
    MoveTo(*Q.Query, 1);
    Q.Query->Delete();
    EXPECT_EQ(Server(Ds, "upd_customer"),
              (Rows{{"3", "three", "Lyon"}, {"5", "five", "<null>"}, {"20", "twenty", "Lyon"}}));
    // The query shows what was written.
    MoveTo(*Q.Query, 20);
    EXPECT_EQ(Q.Query->FieldByName("name")->AsString(), "twenty");
    EXPECT_EQ(Q.Query->RecordCount(), 3);

    // A statement that changes two rows fails the post.
    U->ModifySQL().SetText("UPDATE upd_customer SET name = :NAME WHERE city = :OLD_CITY");
    MoveTo(*Q.Query, 3);
    Q.Query->Edit();
    Q.Query->FieldByName("name")->SetAsString("both");
    EXPECT_EQ(ErrorOf([&] { Q.Query->Post(); }), SUpdateFailed);
    EXPECT_EQ(Q.Query->State(), dsEdit);
    Q.Query->Cancel();

    // Destroying the object leaves the query without one: read-only again.
    U.reset();
    EXPECT_EQ(Q.Query->UpdateObject(), nullptr);
    EXPECT_FALSE(Q.Query->CanModify());
  });
}

TEST(UpdateSQLTest, WithoutDatasetAndAfterAChangeOfItsStatement) {
  TODBCUpdateSQL U(nullptr);
  U.SetName("Update1");
  U.DeleteSQL().SetText("DELETE FROM t WHERE id = :OLD_ID");
  U.SetParams(ukDelete);  // nothing to fill from
  EXPECT_NE(ErrorOf([&] { U.Apply(ukDelete); }).find("'Update1'"), std::string::npos);
  const DataSource Ds = test::FreshSqlite();
  MakeCustomers(Ds, "upd_rescan");
  QueryOn Q(Ds);
  Q.Query->SQL().SetText("SELECT * FROM upd_rescan");
  Q.Query->SetUpdateObject(&U);
  Q.Query->Open();
  U.DeleteSQL().SetText("DELETE FROM upd_rescan WHERE id = :OLD_ID");
  U.SetParams(ukDelete);
  EXPECT_EQ(U.GetQuery(ukDelete)->ParamByName("OLD_ID")->GetAsInteger(), 1);
  // A new statement reads its parameters anew, without values.
  U.DeleteSQL().SetText("DELETE FROM upd_rescan WHERE name = :OLD_NAME");
  ASSERT_EQ(U.GetQuery(ukDelete)->ParamsCount(), 1);
  EXPECT_EQ(U.GetQuery(ukDelete)->ParamByName("OLD_NAME")->DataType(), ftUnknown);
  Q.Query->Delete();
  EXPECT_EQ(test::QuerySql(Ds, "SELECT id FROM upd_rescan ORDER BY id"), (Rows{{"2"}, {"3"}}));
  Q.Query->SetUpdateObject(nullptr);
}

}  // namespace
}  // namespace zephrin
