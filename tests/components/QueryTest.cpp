// The query component on every engine: parameterized SELECTs opened and
// browsed, every parameter type sent and read back exactly, statements run
// with ExecSQL and their row counts, errors, live queries and the rebinding
// of values longer than the ones bound first.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "TableFixture.h"
#include "support/LongValues.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Query.h"
#include "zephrin/db/Field.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/DateTime.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {
namespace {

using test::DataSource;
using Rows = std::vector<std::vector<std::string>>;

bool IsSqlite(const DataSource& Ds) { return Ds.kind == "sqlite"; }
// A source that is neither SQLite nor MariaDB takes the PostgreSQL branch in the type choices
// below, such as BYTEA.
bool IsMaria(const DataSource& Ds) { return Ds.kind == "mariadb"; }

using QueryOn = test::QueryFixture;

using test::ForEachSource;

// Builds the table anew, so rows left on a server by an earlier run do no harm. Ids run from 1 to
// Rows and the city cycles with the id modulo 3: row 1 gets c1, row 2 c2, row 3 c0. With 30 rows
// each city has ten.
void MakeCustomers(const DataSource& Ds, const std::string& Name, int Rows) {
  std::vector<std::string> Sql = {
      "DROP TABLE IF EXISTS " + Name,
      "CREATE TABLE " + Name + " (id INTEGER PRIMARY KEY, name VARCHAR(40), city VARCHAR(20))"};
  for (int I = 1; I <= Rows; ++I)
    Sql.push_back("INSERT INTO " + Name + " VALUES (" + std::to_string(I) + ", 'name" + std::to_string(I) + "', 'c" +
                  std::to_string(I % 3) + "')");
  test::ExecSql(Ds, Sql);
}

// Returns the message of the library exception Action raises, or "no error", so that a missing
// error shows up as a plain mismatch of strings.
std::string ErrorOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "no error";
}

TEST(QueryTest, ParameterizedSelectOpensBrowsesAndOpensAgainWithANewValue) {
  ForEachSource([](const DataSource& Ds) {
    MakeCustomers(Ds, "query_select", 30);
    QueryOn Q(Ds);
    Q.Sql("SELECT id, name FROM query_select WHERE id > :FROM AND city = :CITY ORDER BY id");
    ASSERT_EQ(Q.Query->ParamsCount(), 2);
    // Each name becomes a question mark in the order of the text. The line break at the end comes
    // from keeping the SQL as a list of lines.
    EXPECT_EQ(Q.Query->StatementText(), "SELECT id, name FROM query_select WHERE id > ? AND city = ? ORDER BY id\r\n");
    // The first pass leaves the preparation to Open, the second prepares beforehand; both must
    // give the same rows.
    for (const bool Prepared : {false, true}) {
      SCOPED_TRACE(Prepared ? "prepared" : "not prepared");
      if (Prepared) Q.Query->Prepare();
      // From 0 expects the ten ids 1, 4, 7 up to 28; from 20 expects 22, 25 and 28. The second
      // round shows that a reopened query uses the new value and not the one sent before.
      for (const int From : {0, 20}) {
        Q.Query->ParamByName("FROM")->SetAsInteger(From);
        Q.Query->ParamByName("CITY")->SetAsString("c1");
        Q.Query->Open();
        std::vector<int> Ids, Back;
        for (; !Q.Query->Eof(); Q.Query->Next()) Ids.push_back(Q.Query->FieldByName("id")->AsInteger());
        // Walks from the last row to the first. Inserting at the front turns the order round, so
        // Back can be compared with the same ascending list as Ids.
        for (Q.Query->Last(); !Q.Query->Bof(); Q.Query->Prior())
          Back.insert(Back.begin(), Q.Query->FieldByName("id")->AsInteger());
        std::vector<int> Expected;
        for (int I = From + 1; I <= 30; ++I)
          if (I % 3 == 1) Expected.push_back(I);
        EXPECT_EQ(Ids, Expected);
        EXPECT_EQ(Back, Expected);
        EXPECT_FALSE(Q.Query->CanModify());
        Q.Query->Close();
      }
      // A close ends no preparation made by `Prepare`.
      if (Prepared) {
        EXPECT_TRUE(Q.Query->Prepared());
      }
    }
    Q.Query->UnPrepare();
    EXPECT_FALSE(Q.Query->Prepared());
  });
}

// Every parameter type goes to the server and comes back as it was sent.
TEST(QueryTest, EveryParameterTypeIsSentExactly) {
  const std::string Memo = test::BigMemo(), Binary = test::BigBinary();
  ForEachSource([&](const DataSource& Ds) {
    // Without a precision MariaDB keeps no fractions of a second, and the milliseconds checked
    // below would be lost.
    const std::string Ts = IsMaria(Ds) ? "DATETIME(3)" : "TIMESTAMP";
    const std::string Time = IsMaria(Ds) ? "TIME(3)" : "TIME";
    const std::string Text = IsMaria(Ds) ? "LONGTEXT" : "TEXT";
    const std::string Blob = IsMaria(Ds) ? "LONGBLOB" : IsSqlite(Ds) ? "BLOB" : "BYTEA";
    const std::string Bytes = IsMaria(Ds) ? "VARBINARY(10)" : IsSqlite(Ds) ? "BLOB" : "BYTEA";
    const std::string Bool = IsSqlite(Ds) ? "INTEGER" : "BOOLEAN";
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS query_types",
                       "CREATE TABLE query_types (id INTEGER PRIMARY KEY, s VARCHAR(40), si SMALLINT, i INTEGER, "
                       "w INTEGER, b " +
                           Bool + ", f DOUBLE PRECISION, cur DECIMAL(19,4), bcd DECIMAL(20,4), d DATE, t " + Time +
                           ", ts " + Ts + ", bytes " + Bytes + ", m " + Text + ", bl " + Blob + ")"});
    QueryOn Q(Ds);
    Q.Sql("INSERT INTO query_types VALUES (:id, :s, :si, :i, :w, :b, :f, :cur, :bcd, :d, :t, :ts, :bytes, :m, :bl)");
    TODBCQuery& I = *Q.Query;
    I.ParamByName("id")->SetAsInteger(1);
    // A two-byte UTF-8 letter, a quote and a semicolon: characters that would upset the statement
    // if the value were pasted into its text.
    I.ParamByName("s")->SetAsString("\xc3\xa4 quote ' and ;");
    // The smallest 16-bit value; the next two are the largest signed 32-bit and the largest
    // unsigned 16-bit value. 65535 does not fit a signed SMALLINT, so column w is an INTEGER.
    I.ParamByName("si")->SetAsSmallInt(-32768);
    I.ParamByName("i")->SetAsInteger(2147483647);
    I.ParamByName("w")->SetAsWord(65535);
    I.ParamByName("b")->SetAsBoolean(true);
    // One third has no exact binary form, so any rounding on the way through text would show.
    I.ParamByName("f")->SetAsFloat(-1.0 / 3.0);
    I.ParamByName("cur")->SetAsCurrency(12345.6789);
    // The braces take the amount in ten-thousandths, so four decimals are held exactly as an
    // integer.
    I.ParamByName("bcd")->SetAsBCD(Currency{-987654321});  // -98765.4321
    I.ParamByName("d")->SetAsDate(EncodeDate(2024, 2, 29));
    I.ParamByName("t")->SetAsTime(EncodeTime(23, 59, 58, 123));
    // A date is a whole number of days and a time a fraction of one, so the two simply add up,
    // here to the last millisecond of the year 9999.
    I.ParamByName("ts")->SetAsDateTime(EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999));
    I.ParamByName("bytes")->SetDataType(ftBytes);
    // The explicit length 3 keeps the leading zero byte, at which a plain C string would already
    // end.
    I.ParamByName("bytes")->SetText(std::string("\0\x01\xff", 3));
    I.ParamByName("m")->SetAsMemo(Memo);
    I.ParamByName("bl")->SetAsBlob(Binary);
    I.ExecSQL();
    EXPECT_EQ(I.RowsAffected(), 1);

    // The row is read back through the test helper and not through a query component, so an error
    // in sending cannot be cancelled out by the same error in reading.
    const Rows Got = test::QuerySql(Ds, "SELECT s, si, i, w, b, cur, bcd, d FROM query_types WHERE id = 1");
    ASSERT_EQ(Got.size(), 1u);
    EXPECT_EQ(Got[0][0], "\xc3\xa4 quote ' and ;");
    EXPECT_EQ(Got[0][1], "-32768");
    EXPECT_EQ(Got[0][2], "2147483647");
    EXPECT_EQ(Got[0][3], "65535");
    // The engines write a true value differently, as 1, t or true.
    EXPECT_TRUE(Got[0][4] == "1" || Got[0][4] == "t" || Got[0][4] == "true") << Got[0][4];
    // Compared as numbers, so the count of trailing zeros in the driver's text does not matter.
    EXPECT_EQ(std::stod(Got[0][5]), 12345.6789);
    EXPECT_EQ(std::stod(Got[0][6]), -98765.4321);
    EXPECT_EQ(Got[0][7], "2024-02-29");
    // Twelve characters reach exactly to the milliseconds; further digits an engine may add are
    // cut off. The timestamp below needs 23 for the same reason.
    EXPECT_EQ(test::QueryValue(Ds, "SELECT t FROM query_types WHERE id = 1", false).substr(0, 12), "23:59:58.123");
    EXPECT_EQ(test::QueryValue(Ds, "SELECT ts FROM query_types WHERE id = 1", false).substr(0, 23),
              "9999-12-31 23:59:59.999");
    EXPECT_EQ(test::QueryValue(Ds, "SELECT bytes FROM query_types WHERE id = 1", true), std::string("\0\x01\xff", 3));
    // Compared inside EXPECT_TRUE, so a mismatch does not print the long value.
    EXPECT_TRUE(test::QueryValue(Ds, "SELECT m FROM query_types WHERE id = 1", false) == Memo);
    EXPECT_TRUE(test::QueryValue(Ds, "SELECT bl FROM query_types WHERE id = 1", true) == Binary);

    // The float back through a parameterized query: bit for bit.
    QueryOn R(Ds);
    // The condition compares for equality, so the row is found only if the parameter arrives as
    // the same double that was stored.
    R.Sql("SELECT f FROM query_types WHERE f = :f");
    R.Query->ParamByName("f")->SetAsFloat(-1.0 / 3.0);
    R.Query->Open();
    ASSERT_FALSE(R.Query->Eof());
    // The SQLite driver reads a REAL through its 15-digit text (as sqlite3
    // shows it); the servers hand the double over as it is.
    if (IsSqlite(Ds)) {
      EXPECT_NEAR(R.Query->FieldByName("f")->AsFloat(), -1.0 / 3.0, 1e-15);
    } else {
      EXPECT_EQ(R.Query->FieldByName("f")->AsFloat(), -1.0 / 3.0);
    }

    // Nulls go as SQL NULL, and a parameter without a value is refused.
    I.ParamByName("id")->SetAsInteger(2);
    // The id is left out of this list because it is the primary key: it gets 2, and the row of
    // nulls goes in beside the first one.
    for (const char* Name : {"s", "si", "i", "w", "b", "f", "cur", "bcd", "d", "t", "ts", "bytes", "m", "bl"})
      I.ParamByName(Name)->Clear();
    I.ExecSQL();
    EXPECT_EQ(test::QuerySql(Ds, "SELECT s, i, d, m, bl FROM query_types WHERE id = 2"),
              (Rows{{"<null>", "<null>", "<null>", "<null>", "<null>"}}));
    QueryOn Missing(Ds);
    // X was never given a value nor cleared. That is the difference from the nulls above: Clear
    // states a null, while an untouched parameter stops Open.
    Missing.Sql("SELECT * FROM query_types WHERE id = :X");
    EXPECT_EQ(ErrorOf([&] { Missing.Query->Open(); }), "No value for parameter 'X'");
  });
}

TEST(QueryTest, ExecSqlRunsStatementsAndCountsTheirRows) {
  ForEachSource([](const DataSource& Ds) {
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS query_exec"});
    QueryOn Q(Ds);
    // Before any statement has run the count is -1, which keeps "unknown" apart from "no rows".
    EXPECT_EQ(Q.Query->RowsAffected(), -1);
    Q.Sql("CREATE TABLE query_exec (id INTEGER PRIMARY KEY, name VARCHAR(60))");
    Q.Query->ExecSQL();
    Q.Sql("INSERT INTO query_exec VALUES (:id, :name)");
    for (int Id = 1; Id <= 5; ++Id) {
      Q.Query->ParamByName("id")->SetAsInteger(Id);
      // The lengths are 7, 14, 21, 28 and 35, so each run needs more room than the one before and
      // a buffer kept from the first would be too short.
      Q.Query->ParamByName("name")->SetAsString(std::string(static_cast<std::size_t>(Id) * 7, 'x'));
      Q.Query->ExecSQL();
      EXPECT_EQ(Q.Query->RowsAffected(), 1);
    }
    // Each longer value arrived whole (the parameters were bound again).
    EXPECT_EQ(test::QuerySql(Ds, "SELECT name FROM query_exec WHERE id = 5")[0][0], std::string(35, 'x'));
    Q.Sql("UPDATE query_exec SET name = :name WHERE id <= :upto");
    Q.Query->ParamByName("name")->SetAsString("y");
    Q.Query->ParamByName("upto")->SetAsInteger(3);
    Q.Query->ExecSQL();
    EXPECT_EQ(Q.Query->RowsAffected(), 3);
    Q.Sql("DELETE FROM query_exec WHERE id > 4");
    Q.Query->ExecSQL();
    EXPECT_EQ(Q.Query->RowsAffected(), 1);
    // Five rows went in and only id 5 was above 4, so four remain.
    EXPECT_EQ(test::QuerySql(Ds, "SELECT COUNT(*) FROM query_exec")[0][0], "4");

    // An error carries the server's state and leaves the query usable.
    Q.Sql("INSERT INTO query_exec VALUES (1, 'dup')");
    try {
      Q.Query->ExecSQL();
      ADD_FAILURE() << "a duplicate key passed";
    } catch (const EODBCError& E) {
      // Class 23 of the SQLSTATE stands for a violated integrity constraint. Only the class is
      // compared, as the last three characters may differ between drivers.
      EXPECT_EQ(E.SqlState().substr(0, 2), "23") << E.Message();
    }
    // A preparation made by ExecSQL itself does not outlive the failed run.
    EXPECT_FALSE(Q.Query->Prepared());
    Q.Sql("DROP TABLE query_exec");
    Q.Query->ExecSQL();
    // The drop shows that the same query still works after the error. The exception here comes
    // from the test helper, hence std::runtime_error, and proves that the table is gone.
    EXPECT_THROW(test::QuerySql(Ds, "SELECT COUNT(*) FROM query_exec"), std::runtime_error);
  });
}

}  // namespace
}  // namespace zephrin
