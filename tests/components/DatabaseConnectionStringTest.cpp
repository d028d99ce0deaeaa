// The database component on connection strings and on outside connection
// handles, against the real drivers: no data source entry needed, the same
// log-on and errors as a data source name, tables that scroll both ways.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "TableFixture.h"
#include "support/DriverConnectionString.h"
#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Session.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/Field.h"
#include "zephrin/engine/ConnectionString.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/FormFile.h"
#include "zephrin/rtl/ScriptedPresenter.h"

namespace zephrin {
namespace {

using test::DataSource;
using test::DriverConnectionString;
using test::ForEachSource;
using test::SessionLockFree;

using test::ErrorOf;

// The cursor mode each kind of data source connects in.
TCursorMode ExpectedMode(const DataSource& Ds) {
  // Only the mariadb kind used here falls to cmPositionedSql. The same expectation holds for
  // connections opened from a string and for handles taken over from outside.
  return Ds.kind == "sqlite" || Ds.kind == "postgres" ? cmSetPos : cmPositionedSql;
}

// A table `Name` with rows 1..Rows (id, name).
void MakeRows(const DataSource& Ds, const std::string& Name, int Rows) {
  // All rows go into one INSERT: with Rows = 2 the text ends in "(1, 'row 1'),(2, 'row 2')". Rows
  // must be at least 1, as otherwise nothing follows VALUES and the statement is invalid.
  std::string Insert = "INSERT INTO " + Name + " (id, name) VALUES ";
  for (int I = 1; I <= Rows; ++I)
    Insert += (I > 1 ? ",(" : "(") + std::to_string(I) + ", 'row " + std::to_string(I) + "')";
  // The drop comes first so that a table left on a server by an earlier run does not make the
  // CREATE fail.
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS " + Name,
                     "CREATE TABLE " + Name + " (id INTEGER PRIMARY KEY, name VARCHAR(20))", Insert});
}

// Opens `Name` on `Db` and walks it: first, last, back one, first again.
void CheckScrollsBothWays(TODBCDatabase& Db, const std::string& Name, int Rows) {
  // The walk expects rows in id order, numbered without gaps from 1, and at least two of them,
  // since it steps back from the last one.
  TODBCTable T(nullptr);
  T.SetName("Rows");
  T.SetDataBase(&Db);
  T.SetTableName(Name);
  // Four rows per set is fewer than any table checked here (9, 12 or 25 rows), so reaching the
  // last row and returning to the first cannot be served from a single row set.
  T.SetRowSetSize(4);
  T.Open();
  EXPECT_EQ(T.FieldByName("id")->AsInteger(), 1);
  T.Last();
  EXPECT_EQ(T.FieldByName("id")->AsInteger(), Rows);
  T.Prior();
  EXPECT_EQ(T.FieldByName("id")->AsInteger(), Rows - 1);
  EXPECT_EQ(T.FieldByName("name")->AsString(), "row " + std::to_string(Rows - 1));
  T.First();
  EXPECT_EQ(T.FieldByName("id")->AsInteger(), 1);
  // Counted after moving in both directions, so the count must not depend on where the cursor
  // stands.
  EXPECT_EQ(T.RecordCount(), Rows);
  T.Close();
}

TEST(DatabaseConnectionStringTest, ConnectsWithoutADataSourceEntryAndTablesScroll) {
  ForEachSource([&](const DataSource& Ds) {
    ZEPHRIN_REQUIRE_SERVER(Ds);
    MakeRows(Ds, "cs_rows", 25);
    TODBCDatabase Db(nullptr);
    Db.SetConnectionString(DriverConnectionString(Ds));
    Db.SetLoginPrompt(false);
    // The string carries no log-on in this first half; user and password come from Params alone.
    Db.Params()->SetValues("USER NAME", Ds.user);
    Db.Params()->SetValues("PASSWORD", Ds.password);
    Db.Open();
    ASSERT_TRUE(Db.GetConnected());
    EXPECT_EQ(Db.CursorMode(), ExpectedMode(Ds));
    CheckScrollsBothWays(Db, "cs_rows", 25);
    // The string's own log-on serves when Params give none.
    Db.Close();
    // Removes the log-on of the first half, so the second open can succeed only with the UID and
    // PWD in the string. The close before it matters too, because an open database refuses a new
    // connection string.
    Db.Params()->Clear();
    Db.SetConnectionString(DriverConnectionString(Ds, false) + ";UID=" + Ds.user + ";PWD=" + Ds.password);
    Db.Open();
    EXPECT_TRUE(Db.GetConnected());
    // Without a data source name, the connection is named after the driver in the string.
    EXPECT_EQ(Db.ConnectionName(), Ds.kind == "sqlite"    ? "Zephrin SQLite3"
                                   : Ds.kind == "mariadb" ? "Zephrin MariaDB"
                                                          : "Zephrin PostgreSQL");
  });
}

TEST(DatabaseConnectionStringTest, DriverLineInParamsMakesTheConnectionString) {
  for (const DataSource& Ds : {test::FreshSqlite(), test::Postgres(false)}) {
    SCOPED_TRACE(Ds.kind);
    ZEPHRIN_REQUIRE_SERVER(Ds);
    MakeRows(Ds, "cs_params", 9);
    TODBCDatabase Db(nullptr);
    Db.SetLoginPrompt(false);
    // Each entry of the string becomes a line; the driver's name holds a
    // blank and goes unbraced.
    for (const TConnectionEntry& E : ParseConnectionString(DriverConnectionString(Ds, false)))
      Db.Params()->Add(E.Key + "=" + E.Value);
    Db.Params()->SetValues("USER NAME", Ds.user);
    Db.Params()->SetValues("PASSWORD", Ds.password);
    // No data source name came out of the added lines, so the open below has only the driver line
    // and its companions to work from.
    EXPECT_TRUE(Db.DataSourceName().empty());
    Db.Open();
    ASSERT_TRUE(Db.GetConnected());
    EXPECT_EQ(Db.CursorMode(), ExpectedMode(Ds));
    CheckScrollsBothWays(Db, "cs_params", 9);
  }
}

// Both halves fail at log-on but take the password by different routes: PostgreSQL gets it from
// Params, MariaDB from the string itself.
TEST(DatabaseConnectionStringTest, WrongPasswordFailsWithTheServersText) {
  const DataSource Pg = test::Postgres(true);
  ZEPHRIN_REQUIRE_SERVER(Pg);
  TODBCDatabase Db(nullptr);
  Db.SetConnectionString(DriverConnectionString(Pg));
  Db.SetLoginPrompt(false);
  Db.Params()->SetValues("USER NAME", Pg.user);
  // Read as further entries, this password would log on as another user.
  const std::string Wrong = "wrong};UID=postgres;PWD=x";
  // The value holds a closing brace and semicolons. ODBC quoting wraps such a value in braces and
  // doubles the inner brace, giving {wrong}};UID=postgres;PWD=x}, which keeps it one entry.
  Db.Params()->SetValues("PASSWORD", Wrong);
  std::string Message = ErrorOf([&] { Db.Open(); });
  // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
  // server's own wording after it free.
  EXPECT_EQ(Message.rfind("ODBC32 error 08001 : ", 0), 0u) << Message;
  // The user named by the server shows which log-on arrived: the one from Params, not the postgres
  // inside the password.
  EXPECT_NE(Message.find("password authentication failed for user \"" + Pg.user + "\""), std::string::npos) << Message;
  EXPECT_EQ(Message.find(Wrong), std::string::npos);
  EXPECT_FALSE(Db.GetConnected());
  // A failed open must also give back the session lock, not just leave the database closed.
  EXPECT_TRUE(SessionLockFree());

  const DataSource Ma = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ma);
  TODBCDatabase MaDb(nullptr);
  MaDb.SetConnectionString(DriverConnectionString(Ma) + ";UID=" + Ma.user + ";PWD=" + Ma.password + "-wrong");
  MaDb.SetLoginPrompt(false);
  // For state 28000 the message carries the component's own SUserLoginError, while the PostgreSQL
  // failure above keeps the server's text.
  EXPECT_EQ(ErrorOf([&] { MaDb.Open(); }), std::string("ODBC32 error 28000 : ") + SUserLoginError);
  EXPECT_FALSE(MaDb.GetConnected());
}

TEST(DatabaseConnectionStringTest, LoginGoesThroughOnLoginOrTheDialog) {
  const DataSource Ma = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ma);
  // The scripted presenter stands in for the user at dialogs and records what was shown. The login
  // prompt is left on here, so an unanswered log-on would reach it.
  auto Presenter = std::make_shared<TScriptedPresenter>();
  TPresenterScope Scope(Presenter);
  TODBCDatabase Db(nullptr);
  Db.SetConnectionString(DriverConnectionString(Ma));
  Db.SetOnLogin([&](TODBCDatabase*, TStrings* Params) {
    Params->SetValues("USER NAME", Ma.user);
    Params->SetValues("PASSWORD", Ma.password);
  });
  Db.Open();
  EXPECT_TRUE(Db.GetConnected());
  // An empty record proves that the OnLogin handler replaced the dialog.
  EXPECT_TRUE(Presenter->Shown().empty());
  EXPECT_EQ(Db.Params()->Values("USER NAME"), Ma.user);
  // After connecting, the user name stays in Params but the password line is gone, and the check
  // below makes sure that it did not move into the connection string either.
  EXPECT_EQ(Db.Params()->IndexOfName("PASSWORD"), -1);
  EXPECT_EQ(Db.ConnectionString().find("PWD"), std::string::npos);
  Db.Close();

  // Cancelling the dialog names what the string connects to.
  Db.SetOnLogin(nullptr);
  // The string has a complete log-on, yet the dialog still appears because the prompt is on. The
  // error quotes only the DSN value, not the user or password.
  Db.SetConnectionString("DSN=zephrin_nowhere;UID=x;PWD=y");
  auto Cancel = std::make_shared<TScriptedPresenter>();
  // The Escape is queued before the open, since the dialog runs inside it.
  Cancel->Escape();
  TPresenterScope CancelScope(Cancel);
  EXPECT_EQ(ErrorOf([&] { Db.Open(); }), "Cannot connect to database 'zephrin_nowhere'");
  EXPECT_FALSE(Db.GetConnected());
}

TEST(DatabaseConnectionStringTest, OpensOnlyWithSomethingToConnectToAndRefusesChangesWhileOpen) {
  const DataSource Ds = test::FreshSqlite();
  MakeRows(Ds, "cs_open", 3);
  TODBCDatabase Db(nullptr);
  Db.SetName("Db");
  Db.SetLoginPrompt(false);
  // Nothing to connect to: opening does nothing.
  Db.Open();
  EXPECT_FALSE(Db.GetConnected());
  Db.SetConnectionString(DriverConnectionString(Ds));
  Db.Open();
  ASSERT_TRUE(Db.GetConnected());
  EXPECT_EQ(ErrorOf([&] { Db.SetConnectionString("DSN=other"); }), "Cannot perform this operation on an open database");
  // The refused assignment must leave the earlier string untouched.
  EXPECT_EQ(Db.ConnectionString(), DriverConnectionString(Ds));
}

TEST(DatabaseConnectionStringTest, FormFilesKeepTheStringWithoutItsPassword) {
  TComponent Form(nullptr);
  auto* Db = new TODBCDatabase(&Form);
  Db->SetName("Db");
  // The password is braced because it holds a semicolon. Cutting the entry at the first semicolon
  // would leave "cret}" behind, which the exact comparison below would catch.
  Db->SetConnectionString("DRIVER={Zephrin PostgreSQL};SERVER=db;PWD={s3;cret};Port=5432");
  Db->Params()->Add("PWD=hidden");
  const std::string Plain = ComponentsToText(Form);
  EXPECT_NE(Plain.find("  ConnectionString = 'DRIVER={Zephrin PostgreSQL};SERVER=db;Port=5432'\n"), std::string::npos)
      << Plain;
  // In Params the line keeps its key with an empty value, whereas the connection string loses the
  // whole PWD entry.
  EXPECT_NE(Plain.find("'PWD=')"), std::string::npos) << Plain;
  EXPECT_EQ(Plain.find("s3;cret"), std::string::npos) << Plain;
  EXPECT_EQ(Plain.find("hidden"), std::string::npos) << Plain;

  TComponent Again(nullptr);
  ComponentsFromText(Plain, Again);
  auto* Read = ObjectAs<TODBCDatabase>(Again.FindComponent("Db"));
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->ConnectionString(), "DRIVER={Zephrin PostgreSQL};SERVER=db;Port=5432");

  // Storing the password is an explicit choice; with it, the entry is written with its braces, so
  // it can be parsed again.
  Db->SetStorePassword(true);
  EXPECT_NE(ComponentsToText(Form).find("PWD={s3;cret}"), std::string::npos);
}

// An ODBC environment and a connection of the test's own, made with plain
// ODBC; the connection is handed to a database, which releases it.
struct OutsideConnection {
  SQLHENV Env = SQL_NULL_HENV;
  SQLHDBC Dbc = SQL_NULL_HDBC;
  explicit OutsideConnection(const DataSource& Ds) {
    test::EnsureOdbcConfig();
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &Env);
    // The ODBC version has to be set before a connection handle is allocated; the driver manager
    // rejects the allocation otherwise.
    SQLSetEnvAttr(Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, Env, &Dbc);
    // The cast drops const only to fit the ODBC signature; SQLConnect just reads these texts.
    auto Text = [](const std::string& S) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(S.c_str())); };
    if (!SQL_SUCCEEDED(SQLConnect(Dbc, Text(Ds.dsn), SQL_NTS, Text(Ds.user), SQL_NTS, Text(Ds.password), SQL_NTS)))
      ADD_FAILURE() << "cannot connect to " << Ds.dsn;
  }
  ~OutsideConnection() {
    // Frees the environment only. An environment cannot be freed while a connection handle on it
    // exists, so whoever holds Dbc must release it before this runs.
    if (Env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, Env);
  }
};

TEST(DatabaseConnectionStringTest, OutsideHandleGetsItsCursorModeAndTablesScroll) {
  ForEachSource([&](const DataSource& Ds) {
    ZEPHRIN_REQUIRE_SERVER(Ds);
    MakeRows(Ds, "cs_handle", 12);
    // Declared outside the block of the database, so the environment outlives the connection that
    // the database releases.
    OutsideConnection Outside(Ds);
    {
      TODBCDatabase Db(nullptr);
      // Taking over a connected handle makes the database connected at once, without a call to
      // Open.
      Db.SetHandle(Outside.Dbc);
      ASSERT_TRUE(Db.GetConnected());
      EXPECT_EQ(Db.CursorMode(), ExpectedMode(Ds));
      CheckScrollsBothWays(Db, "cs_handle", 12);
    }  // the database disconnects and releases the handle
  });
}

// The takeover succeeds or fails as a whole: when the cursor capabilities cannot be read, the
// database stays closed and does not touch the handle.
TEST(DatabaseConnectionStringTest, OutsideHandleWhoseDriverCannotSayStaysTheCallers) {
  const DataSource Ds = test::FreshSqlite();
  OutsideConnection Outside(Ds);
  TODBCDatabase Db(nullptr);
  {
    // The recording is confined to this block, so the injected failure is over before the handle
    // is ended below.
    test::OdbcRecording Rec;
    test::OdbcRecorder::Fail("SQLGetInfo", 1, SQL_ERROR, {{"HY096", "Information type out of range"}});
    EXPECT_EQ(ErrorOf([&] { Db.SetHandle(Outside.Dbc); }), "ODBC32 error HY096 : Information type out of range\r\n");
  }
  EXPECT_FALSE(Db.GetConnected());
  // The handle is still connected and the caller's to end.
  EXPECT_TRUE(SQL_SUCCEEDED(SQLDisconnect(Outside.Dbc)));
  // The disconnect must come first, as ODBC refuses to free a connected handle. Both calls
  // succeeding shows that the database neither disconnected nor freed it.
  EXPECT_TRUE(SQL_SUCCEEDED(SQLFreeHandle(SQL_HANDLE_DBC, Outside.Dbc)));
}

}  // namespace
}  // namespace zephrin
