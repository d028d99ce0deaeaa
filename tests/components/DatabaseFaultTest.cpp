// A database always ends closed: connections the server dropped (a killed
// session on MariaDB and PostgreSQL), and disconnects, releases and roll
// backs that fail (through the call recorder). Also the errors of a dataset
// on a database without data source name and of a capability query that
// fails while connecting.
#include <gtest/gtest.h>

#include <unistd.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "support/OdbcRecorder.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/Field.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {
namespace {

using test::DataSource;
using test::OdbcCall;
using test::OdbcDiagnostic;
using test::OdbcInjection;
using test::OdbcRecorder;
using test::OdbcRecording;

// Collects what the application is asked to report.
struct TReported {
  std::vector<std::string> Messages;
  TExceptionEvent Previous;
  TReported() {
    Previous = Application->OnException();
    Application->SetOnException([this](TObject*, std::exception_ptr E) { Messages.push_back(ExceptionMessage(E)); });
  }
  ~TReported() { Application->SetOnException(Previous); }
  TReported(const TReported&) = delete;
  TReported& operator=(const TReported&) = delete;
};

// Runs `F` and returns the EODBCError it raised; fails the test when it
// raised nothing or something else.
template <class F>
EODBCError OdbcErrorOf(F&& Call) {
  try {
    Call();
  } catch (const EODBCError& E) {
    return E;
  } catch (const std::exception& E) {
    ADD_FAILURE() << "not an EODBCError: " << E.what();
    return EODBCError("(other error)");
  }
  ADD_FAILURE() << "no error";
  return EODBCError("(no error)");
}

// What a closed database looks like, whatever its close answered.
void ExpectClosed(const TODBCDatabase& Db) {
  EXPECT_FALSE(Db.GetConnected());
  EXPECT_EQ(Db.Handle(), nullptr);
  EXPECT_FALSE(Db.HandleConnected());
  EXPECT_FALSE(Db.TransactionActive());
  EXPECT_EQ(Db.GetDataSetCount(), 0);
}

// --- Connections the server dropped ----------------------------------------

constexpr int RowCount = 100;

class ServerDropTest : public ::testing::TestWithParam<DataSource (*)()> {
 protected:
  void SetUp() override {
    Ds = GetParam()();
    ZEPHRIN_REQUIRE_SERVER(Ds);
    Maria = Ds.kind == "mariadb";
    Name = "zt_drop_" + std::to_string(getpid());
    std::string Insert = "INSERT INTO " + Name + " VALUES (1)";
    for (int I = 2; I <= RowCount; ++I) Insert += ", (" + std::to_string(I) + ")";
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS " + Name, "CREATE TABLE " + Name + " (id INTEGER)", Insert});
    Db = std::make_unique<TODBCDatabase>(nullptr);
    Db->SetName("Db1");
    test::UseDataSource(*Db, Ds);
    Table = std::make_unique<TODBCTable>(nullptr);
    Table->SetName("Table1");
    Table->SetDataBase(Db.get());
    Table->SetTableName(Name);
  }
  void TearDown() override {
    Table.reset();
    Db.reset();
    if (!Name.empty()) test::ExecSql(Ds, {"DROP TABLE IF EXISTS " + Name});
  }

  // Ends the database's connection from another connection, as an
  // administrator would, and waits until the server has let go of it.
  void KillConnection() {
    const std::string Id = test::QueryOn(*Db, Maria ? "SELECT CONNECTION_ID()" : "SELECT pg_backend_pid()");
    test::ExecSql(Ds, {Maria ? "KILL " + Id : "SELECT pg_terminate_backend(" + Id + ")"});
    const std::string Alive = Maria ? "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + Id
                                    : "SELECT COUNT(*) FROM pg_stat_activity WHERE pid = " + Id;
    for (int I = 0; I < 200 && test::QuerySql(Ds, Alive)[0][0] != "0"; ++I) usleep(25000);
  }

  // The rows the table shows, read through the table.
  int RowsSeen() {
    int Seen = 0;
    for (Table->First(); !Table->Eof(); Table->Next()) ++Seen;
    return Seen;
  }

  // After the database was closed: a fresh open connects and works, with
  // the rows committed before the connection was dropped and nothing else.
  void ExpectFreshOpenWorks() {
    Table->Open();
    EXPECT_TRUE(Db->GetConnected());
    EXPECT_EQ(RowsSeen(), RowCount);
    Table->Close();
    Db->StartTransaction();
    test::ExecOn(*Db, "INSERT INTO " + Name + " VALUES (500)");
    Db->Commit();
    EXPECT_FALSE(Db->TransactionActive());
    EXPECT_EQ(test::QuerySql(Ds, "SELECT COUNT(*) FROM " + Name)[0][0], std::to_string(RowCount + 1));
  }

  // The SQLSTATE that the driver answers on the first call that meets the
  // dropped connection.
  std::string DroppedState() const { return Maria ? "08S01" : "57P01"; }

  DataSource Ds;
  bool Maria = false;
  std::string Name;
  std::unique_ptr<TODBCDatabase> Db;
  std::unique_ptr<TODBCTable> Table;
};

TEST_P(ServerDropTest, ATableBrowsingWhenTheConnectionDropsClosesAndOpensAfresh) {
  Table->Open();
  EXPECT_EQ(Table->FieldByName("id")->AsInteger(), 1);
  KillConnection();
  // The drivers keep the rows of a static cursor on the client: browsing
  // goes on over every row.
  EXPECT_EQ(RowsSeen(), RowCount);
  // The next statement meets the dropped connection and says so.
  Table->Close();
  EODBCError E = OdbcErrorOf([&] { Table->Open(); });
  EXPECT_FALSE(E.SqlState().empty()) << E.Message();
  EXPECT_FALSE(Table->GetActive());
  EXPECT_NO_THROW(Db->Close());
  ExpectClosed(*Db);
  ExpectFreshOpenWorks();
}

TEST_P(ServerDropTest, ATransactionWhoseConnectionDropsRaisesAtItsEndAndIsGone) {
  for (bool Commit : {true, false}) {
    SCOPED_TRACE(Commit ? "commit" : "rollback");
    Table->Open();
    Db->StartTransaction();
    test::ExecOn(*Db, "INSERT INTO " + Name + " VALUES (1000)");
    KillConnection();
    EODBCError E = OdbcErrorOf([&] {
      if (Commit)
        Db->Commit();
      else
        Db->Rollback();
    });
    EXPECT_EQ(E.SqlState(), DroppedState()) << E.Message();
    EXPECT_EQ(E.CallName(), "SQLEndTran");
    EXPECT_FALSE(Db->InTransaction());
    // Closing ends closed, whatever the roll back of the close answers.
    try {
      Db->Close();
    } catch (const EODBCError&) {
    }
    ExpectClosed(*Db);
    EXPECT_FALSE(Table->GetActive());
    ExpectFreshOpenWorks();
    Db->Close();
    test::ExecSql(Ds, {"DELETE FROM " + Name + " WHERE id = 500"});
  }
}

// A statement of the transaction meets the dropped connection first; the
// commit after it must not report the lost work as saved (psqlODBC answers
// the commit itself with success).
TEST_P(ServerDropTest, ACommitAfterAStatementMetTheDroppedConnectionRaises) {
  Db->Open();
  Db->StartTransaction();
  test::ExecOn(*Db, "INSERT INTO " + Name + " VALUES (1001)");
  KillConnection();
  EXPECT_THROW(test::ExecOn(*Db, "INSERT INTO " + Name + " VALUES (1002)"), std::exception);
  try {
    Db->Commit();
    ADD_FAILURE() << "the commit reported lost work as saved";
  } catch (const Exception& E) {
    const std::string Text = E.Message();
    const bool Said = Text.find(STransactionLost) != std::string::npos ||
                      Text.find(DroppedState()) != std::string::npos || Text.find("08S01") != std::string::npos;
    EXPECT_TRUE(Said) << Text;
  }
  try {
    Db->Close();
  } catch (const EODBCError&) {
  }
  ExpectClosed(*Db);
  const auto Rows = test::QuerySql(Ds, "SELECT id FROM " + Name + " WHERE id > 1000");
  EXPECT_TRUE(Rows.empty()) << Rows.size();
  ExpectFreshOpenWorks();
  Db->Close();
}

TEST_P(ServerDropTest, ADroppedConnectionClosesDirectlyOrOnDestruction) {
  struct Case {
    const char* Name;
    bool TableOpen;
    bool InTransaction;
    bool Destroy;
  };
  // Without an open table the roll back of the close is the first call to
  // meet the dropped connection, so its error is the one raised or
  // reported. With a table open inside a transaction, which call meets it
  // first differs by driver: the close reports one error at most.
  const Case Cases[] = {
      {"close with a table open", true, false, false},
      {"close inside a transaction", false, true, false},
      {"destroy inside a transaction", false, true, true},
      {"destroy with a table open inside a transaction", true, true, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Db->Open();
    if (C.TableOpen) Table->Open();
    if (C.InTransaction) {
      Db->StartTransaction();
      test::ExecOn(*Db, "INSERT INTO " + Name + " VALUES (1000)");
    }
    KillConnection();
    TReported Reported;
    if (C.Destroy) {
      EXPECT_NO_THROW(Db.reset());
      EXPECT_EQ(Table->GetDataBase(), nullptr);
      Db = std::make_unique<TODBCDatabase>(nullptr);
      test::UseDataSource(*Db, Ds);
      Table->SetDataBase(Db.get());
      if (C.TableOpen) {
        EXPECT_LE(Reported.Messages.size(), 1u);
      } else {
        ASSERT_EQ(Reported.Messages.size(), 1u);
        EXPECT_EQ(Reported.Messages[0].rfind("ODBC32 error " + DroppedState(), 0), 0u) << Reported.Messages[0];
      }
    } else {
      if (C.InTransaction) {
        EODBCError E = OdbcErrorOf([&] { Db->Close(); });
        EXPECT_EQ(E.SqlState(), DroppedState()) << E.Message();
        EXPECT_EQ(E.CallName(), "SQLEndTran");
      } else {
        EXPECT_NO_THROW(Db->Close());
      }
      EXPECT_TRUE(Reported.Messages.empty());
    }
    ExpectClosed(*Db);
    EXPECT_FALSE(Table->GetActive());
    EXPECT_EQ(test::QuerySql(Ds, "SELECT COUNT(*) FROM " + Name)[0][0], std::to_string(RowCount));
    ExpectFreshOpenWorks();
    Db->Close();
    test::ExecSql(Ds, {"DELETE FROM " + Name + " WHERE id = 500"});
  }
}

DataSource PostgresUpdatable() { return test::Postgres(true); }
DataSource PostgresNotUpdatable() { return test::Postgres(false); }

std::string ServerName(const ::testing::TestParamInfo<DataSource (*)()>& Info) {
  const char* Names[] = {"MariaDB", "PostgreSQL", "PostgreSQLNoUpdatableCursors"};
  return Names[Info.index];
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerDropTest,
                         ::testing::Values(&test::MariaDB, &PostgresUpdatable, &PostgresNotUpdatable), ServerName);

// --- Failing release steps, through the recorder ------------------------------

// A dataset whose close fails after it let go of the database.
class TFailingDataSet : public test::TUsageDataSet {
 public:
  using TUsageDataSet::TUsageDataSet;
  void Disconnect() override {
    TUsageDataSet::Disconnect();
    throw EDatabaseError("dataset could not close");
  }
};

// The calls that end and release a connection, in order.
std::vector<std::string> ReleaseCalls() {
  std::vector<std::string> Out;
  for (const OdbcCall& C : OdbcRecorder::Calls()) {
    if (C.name == "SQLEndTran") Out.push_back("rollback");
    if (C.name == "SQLDisconnect") Out.push_back("disconnect");
    if (C.name == "SQLFreeHandle" && C.args.at(0) == "SQL_HANDLE_DBC") Out.push_back("free");
  }
  return Out;
}

// A failure of the call `Function` (made all the same, so the driver
// manager's state moves on as after a real failure); SQLFreeHandle only
// for the connection's handle.
OdbcInjection Failure(const std::string& Function, const std::string& State, const std::string& Text) {
  OdbcInjection Rule;
  Rule.function = Function;
  Rule.rc = SQL_ERROR;
  Rule.diagnostics = {{State, Text}};
  Rule.real = test::RealCall::Make;
  if (Function == "SQLFreeHandle") Rule.when = [](const OdbcCall& C) { return C.args.at(0) == "SQL_HANDLE_DBC"; };
  return Rule;
}

TEST(DatabaseFaultCallsTest, EveryStepOfACloseRunsAndTheFirstFailureIsRaisedOnce) {
  struct Case {
    const char* Name;
    bool InTransaction;
    bool DataSetFails;
    std::vector<OdbcInjection> Failures;
    std::string Raised;
  };
  const std::string LinkFailure = "ODBC32 error 08S01 : Communication link failure\r\n";
  const Case Cases[] = {
      {"disconnect fails",
       false,
       false,
       {Failure("SQLDisconnect", "08S01", "Communication link failure")},
       LinkFailure},
      {"release fails",
       false,
       false,
       {Failure("SQLFreeHandle", "HY013", "Memory management error")},
       "ODBC32 error HY013 : Memory management error\r\n"},
      {"roll back fails", true, false, {Failure("SQLEndTran", "08S01", "Communication link failure")}, LinkFailure},
      {"roll back, disconnect and release fail",
       true,
       false,
       {Failure("SQLEndTran", "08S01", "Communication link failure"),
        Failure("SQLDisconnect", "08003", "Connection not open"), Failure("SQLFreeHandle", "HY013", "Memory")},
       LinkFailure},
      {"a dataset and the disconnect fail",
       false,
       true,
       {Failure("SQLDisconnect", "08S01", "Communication link failure")},
       "dataset could not close"},
  };
  for (bool Destroy : {false, true}) {
    for (const Case& C : Cases) {
      SCOPED_TRACE(std::string(C.Name) + (Destroy ? ", destroyed" : ", closed"));
      DataSource Ds = test::FreshSqlite();
      auto Db = std::make_unique<TODBCDatabase>(nullptr);
      test::UseDataSource(*Db, Ds);
      std::vector<std::string> Log;
      test::TUsageDataSet First(nullptr, &Log);
      First.SetName("First");
      First.SetDataBase(Db.get());
      First.SetDBFlag(dfOpen, true);
      TFailingDataSet Second(nullptr, &Log);
      test::TUsageDataSet Plain(nullptr, &Log);
      test::TUsageDataSet& Last = C.DataSetFails ? Second : Plain;
      Last.SetName("Last");
      Last.SetDataBase(Db.get());
      Last.SetDBFlag(dfOpen, true);
      if (C.InTransaction) Db->StartTransaction();
      TReported Reported;
      {
        OdbcRecording Rec;
        for (const OdbcInjection& F : C.Failures) OdbcRecorder::Inject(F);
        if (Destroy) {
          EXPECT_NO_THROW(Db.reset());
        } else {
          try {
            Db->Close();
            ADD_FAILURE() << "no error";
          } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), C.Raised);
          }
        }
        std::vector<std::string> Expected = {"disconnect", "free"};
        if (C.InTransaction) Expected.insert(Expected.begin(), "rollback");
        EXPECT_EQ(ReleaseCalls(), Expected);
      }
      EXPECT_EQ(Log, (std::vector<std::string>{"disconnect Last", "disconnect First"}));
      // A close raises the first failure; a destruction reports it, once.
      if (Destroy) {
        EXPECT_EQ(Reported.Messages, std::vector<std::string>{C.Raised});
        continue;
      }
      EXPECT_TRUE(Reported.Messages.empty());
      ExpectClosed(*Db);
      // Open connects afresh.
      OdbcRecording Rec;
      Db->Open();
      EXPECT_EQ(OdbcRecorder::Calls("SQLConnect").size(), 1u);
      EXPECT_NO_THROW(test::ExecOn(*Db, "CREATE TABLE t (a INTEGER)"));
      Db->Close();
    }
  }
}

TEST(DatabaseFaultCallsTest, AFailedRollbackKeepsTheTransactionAndAutocommitOff) {
  DataSource Ds = test::FreshSqlite();
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  Db.Open();
  Db.StartTransaction();
  OdbcRecording Rec;
  OdbcRecorder::Fail("SQLEndTran", 1, SQL_ERROR, {{"HY000", "busy"}});
  EXPECT_EQ(OdbcErrorOf([&] { Db.Rollback(); }).Message(), "ODBC32 error HY000 : busy\r\n");
  // Switching autocommit on would commit what the roll back was to undo.
  for (const OdbcCall& C : OdbcRecorder::Calls("SQLSetConnectAttr")) EXPECT_NE(C.args.at(1), "SQL_ATTR_AUTOCOMMIT");
  EXPECT_TRUE(Db.TransactionActive());
  EXPECT_FALSE(Db.InTransaction());
  Db.Rollback();
  EXPECT_FALSE(Db.TransactionActive());
}

TEST(DatabaseFaultCallsTest, AFailingCapabilityQueryRaisesTheDriversErrorAndLeavesTheDatabaseClosed) {
  struct Case {
    const char* Word;
    std::vector<OdbcDiagnostic> Records;
    std::string Message;
  };
  const Case Cases[] = {
      {"SQL_KEYSET_CURSOR_ATTRIBUTES1",
       {{"HYT01", "Connection timeout expired"}},
       "ODBC32 error HYT01 : Connection timeout expired\r\n"},
      {"SQL_STATIC_CURSOR_ATTRIBUTES1", {{"HY000", "General error"}}, "ODBC32 error HY000 : General error\r\n"},
      {"SQL_STATIC_CURSOR_ATTRIBUTES1",
       {},
       "ODBC32 error SQLGetInfo failed with return code -1 (SQL_ERROR) and left no diagnostic record"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Word);
    DataSource Ds = test::FreshSqlite();
    TODBCDatabase Db(nullptr);
    test::UseDataSource(Db, Ds);
    {
      OdbcRecording Rec;
      OdbcInjection Rule;
      Rule.function = "SQLGetInfo";
      const std::string Word = C.Word;
      Rule.when = [Word](const OdbcCall& Call) { return Call.args.at(1) == Word; };
      Rule.diagnostics = C.Records;
      Rule.real = test::RealCall::Skip;
      OdbcRecorder::Inject(Rule);
      EODBCError E = OdbcErrorOf([&] { Db.Open(); });
      EXPECT_EQ(E.Message(), C.Message);
      EXPECT_EQ(E.CallName(), "SQLGetInfo");
      ExpectClosed(Db);
      EXPECT_EQ(ReleaseCalls(), (std::vector<std::string>{"disconnect", "free"}));
    }
    // Without the failure the connection scrolls and changes rows.
    Db.Open();
    EXPECT_EQ(Db.CursorMode(), cmSetPos);
    Db.Close();
  }
}

TEST(DatabaseFaultCallsTest, ATableWhoseCloseFailedOpensAgainOnceTheDatabaseClosed) {
  DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds, {"CREATE TABLE t (id INTEGER)", "INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)"});
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  TODBCTable Table(nullptr);
  Table.SetDataBase(&Db);
  Table.SetTableName("t");
  Table.Open();
  {
    OdbcRecording Rec;
    OdbcInjection Rule = Failure("SQLFreeHandle", "HY000", "statement release failed");
    Rule.when = [](const OdbcCall& C) { return C.args.at(0) == "SQL_HANDLE_STMT"; };
    OdbcRecorder::Inject(Rule);
    EXPECT_EQ(OdbcErrorOf([&] { Table.Close(); }).Message(), "ODBC32 error HY000 : statement release failed\r\n");
  }
  EXPECT_FALSE(Table.GetActive());
  Db.Close();
  ExpectClosed(Db);
  // The table no longer counts as using the closed database: its open
  // connects again.
  EXPECT_EQ(Table.UsageFlags(), 0);
  Table.Open();
  EXPECT_TRUE(Db.GetConnected());
  int Seen = 0;
  for (; !Table.Eof(); Table.Next()) ++Seen;
  EXPECT_EQ(Seen, 2);
}

// --- A dataset on a database that cannot connect --------------------------------

TEST(DatabaseFaultTest, ADataSetOnADatabaseWithoutDataSourceNameSaysSo) {
  TODBCDatabase Db(nullptr);
  Db.SetName("Orders");
  TODBCTable Table(nullptr);
  Table.SetName("Lines");
  Table.SetDataBase(&Db);
  Table.SetTableName("lines");
  try {
    Table.Open();
    FAIL() << "no error";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Cannot open 'Lines': the database 'Orders' has no data source name");
  }
  EXPECT_FALSE(Table.GetActive());
  EXPECT_EQ(Table.UsageFlags(), 0);
  EXPECT_EQ(Db.GetDataSetCount(), 0);
  // With a data source the same table opens.
  DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds, {"CREATE TABLE lines (id INTEGER)", "INSERT INTO lines VALUES (7)"});
  test::UseDataSource(Db, Ds);
  Table.Open();
  EXPECT_EQ(Table.FieldByName("id")->AsInteger(), 7);
}

// --- Log-on texts the driver cannot take as they are -------------------------------

TEST(DatabaseFaultTest, LogOnTextsThatTheDriverCannotTakeAreRefusedBeforeConnecting) {
  for (DataSource Ds : {test::FreshSqlite(), test::MariaDB()}) {
    SCOPED_TRACE(Ds.kind);
    if (Ds.kind != "sqlite") {
      ZEPHRIN_REQUIRE_SERVER(Ds);
    }
    struct Case {
      std::string Key, Value, Message;
    };
    const Case Cases[] = {
        {"PASSWORD", Ds.password + std::string("\0junk", 5), "Cannot connect: the password holds a NUL byte"},
        {"PASSWORD", std::string(40000, 'p'),
         "Cannot connect: the password is 40000 bytes long, more than the 4096 bytes allowed"},
        {"USER NAME", Ds.user + std::string("\0x", 2), "Cannot connect: the user name holds a NUL byte"},
    };
    for (const Case& C : Cases) {
      TODBCDatabase Db(nullptr);
      test::UseDataSource(Db, Ds);
      Db.Params()->SetValues(C.Key, C.Value);
      ASSERT_EQ(Db.Params()->Values(C.Key), C.Value);
      OdbcRecording Rec;
      EODBCError E = OdbcErrorOf([&] { Db.Open(); });
      EXPECT_EQ(E.Message(), "ODBC32 error HY090 : " + C.Message + "\r\n");
      EXPECT_EQ(E.SqlState(), "HY090");
      EXPECT_FALSE(Db.GetConnected());
      EXPECT_TRUE(OdbcRecorder::Calls("SQLConnect").empty());
    }
  }
}

}  // namespace
}  // namespace zephrin
