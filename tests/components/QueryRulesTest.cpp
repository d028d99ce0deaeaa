// The query's own rules on SQLite: what a change of its text does to its
// parameters and its preparation, live and read-only, row counts, the limits
// of parameter binding, its closing with the database, and its opaque
// stored block.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "support/TestSupport.h"
#include "zephrin/components/BinaryPropertyFiler.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Query.h"
#include "zephrin/db/Field.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Stream.h"

namespace zephrin {
namespace {

using test::DataSource;

struct Items {
  DataSource Ds = test::FreshSqlite();
  TODBCDatabase Db{nullptr};
  TODBCQuery Query{nullptr};
  Items() {
    test::ExecSql(Ds, {"CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20))",
                       "INSERT INTO items VALUES (1, 'one'), (2, 'two'), (3, 'three')"});
    test::UseDataSource(Db, Ds);
    Query.SetName("Query1");
    Query.SetDataBase(&Db);
  }
};

std::string ErrorOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "no error";
}

TEST(QueryRulesTest, ChangingTheTextRescansAndKeepsValuesOfNamesThatStay) {
  Items I;
  TODBCQuery& Q = I.Query;
  Q.SQL().SetText("SELECT * FROM items WHERE id = :id AND name <> :name");
  Q.ParamByName("id")->SetAsInteger(2);
  Q.ParamByName("name")->SetAsString("x");
  Q.Prepare();
  ASSERT_TRUE(Q.Prepared());
  // The same text through SetQuery changes nothing, not even the preparation.
  TStringList Same;
  Same.SetText(Q.SQL().Text());
  Q.SetQuery(Same);
  EXPECT_TRUE(Q.Prepared());
  // Another text: unprepared, scanned anew, values of the names that stay.
  Q.SQL().SetText("SELECT * FROM items WHERE id = :id");
  EXPECT_FALSE(Q.Prepared());
  ASSERT_EQ(Q.ParamsCount(), 1);
  EXPECT_EQ(Q.ParamByName("id")->GetAsInteger(), 2);
  Q.Open();
  EXPECT_EQ(Q.FieldByName("name")->AsString(), "two");
  Q.Close();
  // Without ParamCheck the text goes to the driver with its colons.
  Q.SetParamCheck(false);
  Q.SQL().SetText("SELECT 'a:b' AS t FROM items WHERE id = 1");
  EXPECT_EQ(Q.ParamsCount(), 1);
  EXPECT_EQ(Q.StatementText(), "SELECT 'a:b' AS t FROM items WHERE id = 1\r\n");
  Q.Open();
  EXPECT_EQ(Q.FieldByName("t")->AsString(), "a:b");
}

TEST(QueryRulesTest, LiveReadOnlyRowCountsAndEmptyText) {
  Items I;
  TODBCQuery& Q = I.Query;
  EXPECT_FALSE(Q.RequestLive());
  EXPECT_TRUE(Q.ReadOnly());
  EXPECT_EQ(Q.RowsAffected(), -1);
  Q.SetRequestLive(true);
  EXPECT_FALSE(Q.ReadOnly());
  Q.SetRequestLive(false);
  EXPECT_TRUE(Q.ReadOnly());
  EXPECT_EQ(ErrorOf([&] { Q.Open(); }), SEmptySQLStatement);
  Q.SQL().SetText("SELECT * FROM items");
  Q.Open();
  EXPECT_FALSE(Q.CanModify());
  EXPECT_EQ(Q.RowsAffected(), -1);  // a result set has no count
  EXPECT_EQ(ErrorOf([&] { Q.SetRequestLive(true); }), std::string("Query1: ") + SDataSetOpen);
  // Unpreparing an open query closes it first.
  Q.SetPrepared(false);
  EXPECT_FALSE(Q.GetActive());
  Q.SQL().SetText("UPDATE items SET name = name || '!' WHERE id >= 2");
  Q.ExecSQL();
  EXPECT_EQ(Q.RowsAffected(), 2);
  Q.UnPrepare();
  EXPECT_EQ(Q.RowsAffected(), 2);  // kept when the statement goes
}

TEST(QueryRulesTest, ParameterBindingLimitsAreClearErrors) {
  Items I;
  TODBCQuery& Q = I.Query;
  std::string Text = "SELECT * FROM items WHERE id IN (";
  for (int K = 0; K < 1024; ++K) Text += (K ? ",:p" : ":p") + std::to_string(K);
  Q.SQL().SetText(Text + ")");
  for (int K = 0; K < 1024; ++K) Q.Params().GetParam(static_cast<std::uint16_t>(K))->SetAsInteger(K);
  EXPECT_EQ(ErrorOf([&] { Q.Open(); }), "Query 'Query1' has 1024 parameters; at most 1023 can be bound");
  Q.SQL().SetText("SELECT * FROM items WHERE id = :a_parameter_name_of_more_than_31_chars");
  Q.Params().GetParam(0)->SetAsInteger(1);
  EXPECT_EQ(ErrorOf([&] { Q.Open(); }),
            "The name of parameter 'a_parameter_name_of_more_than_31_chars' is longer than 31 characters");
  EXPECT_FALSE(Q.GetActive());
}

TEST(QueryRulesTest, DatabaseCloseDisconnectsThePreparedQuery) {
  Items I;
  I.Query.SQL().SetText("SELECT * FROM items");
  I.Query.Prepare();
  I.Query.Open();
  I.Db.Close();
  EXPECT_FALSE(I.Query.GetActive());
  EXPECT_FALSE(I.Query.Prepared());
  I.Query.Open();
  EXPECT_EQ(I.Query.RecordCount(), 3);
}

// A filer that keeps the one binary property declared.
class KeepingFiler : public TBinaryPropertyFiler {
 public:
  TPersistent* Ancestor() const override { return nullptr; }
  void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override {
    Names.push_back(Name);
    Reader = std::move(ReadData);
    Writer = std::move(WriteData);
    Has = HasData;
  }
  std::vector<std::string> Names;
  TStreamProc Reader, Writer;
  bool Has = false;
};

TEST(QueryRulesTest, DataBlockIsKeptAsReadAndDroppedWhenTheTextChanges) {
  Items I;
  KeepingFiler Filer;
  I.Query.DefineProperties(Filer);
  ASSERT_EQ(Filer.Names, std::vector<std::string>{"Data"});
  EXPECT_FALSE(Filer.Has);
  TMemoryStream In;
  In.WriteBuffer("\x01\x00\xff", 3);
  Filer.Reader(In);
  ASSERT_NE(I.Query.BinaryData(), nullptr);
  KeepingFiler Again;
  I.Query.DefineProperties(Again);
  EXPECT_TRUE(Again.Has);
  TMemoryStream Out;
  Again.Writer(Out);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Out.Memory()), static_cast<std::size_t>(Out.Size())),
            std::string("\x01\x00\xff", 3));
  I.Query.SQL().SetText("SELECT 1");
  EXPECT_EQ(I.Query.BinaryData(), nullptr);
}

}  // namespace
}  // namespace zephrin
