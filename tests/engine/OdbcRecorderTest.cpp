// The ODBC call recorder against the real SQLite driver: what it records,
// the answers it changes, and that it stays out of the way when disarmed.
#include "support/OdbcRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace zephrin::test {
namespace {

// Plain ODBC handles for the tests, released in reverse order.
class Connection {
 public:
  // Passing false for connect leaves the log-on to the test, which can then set attributes or arm
  // a rule first. The check is an EXPECT because gtest's fatal assertions cannot be used in a
  // constructor.
  explicit Connection(const DataSource& ds, bool connect = true) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &FEnv);
    // The ODBC version has to be declared before a connection handle is allocated; the driver
    // manager refuses the allocation otherwise.
    SQLSetEnvAttr(FEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, FEnv, &FDbc);
    if (connect) {
      EXPECT_EQ(Connect(ds), SQL_SUCCESS);
    }
  }
  ~Connection() {
    if (FStmt) SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
    // Disconnecting comes after the statement is freed and before the connection handle is, since
    // an open connection cannot be freed.
    if (FConnected) SQLDisconnect(FDbc);
    SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
    SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // FConnected follows the latest attempt, so a failed or injected log-on leaves the destructor
  // nothing to disconnect.
  SQLRETURN Connect(const DataSource& ds) {
    SQLRETURN rc = SQLConnect(FDbc, Text(ds.dsn), SQL_NTS, Text(ds.user), SQL_NTS, Text(ds.password), SQL_NTS);
    FConnected = SQL_SUCCEEDED(rc);
    return rc;
  }

  SQLHDBC dbc() const { return FDbc; }
  // The statement is allocated on first use, hence only after a log-on, and then shared by Exec
  // and Scalar. A test that opens a cursor on it must close the cursor before the next Exec.
  SQLHSTMT stmt() {
    if (!FStmt) {
      EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &FStmt), SQL_SUCCESS);
    }
    return FStmt;
  }
  SQLRETURN Exec(const std::string& sql) { return SQLExecDirect(stmt(), Text(sql), SQL_NTS); }

  // The first column of the first row of a query, as text.
  std::string Scalar(const std::string& sql) {
    EXPECT_TRUE(SQL_SUCCEEDED(Exec(sql))) << sql;
    char buf[256] = {};
    SQLLEN ind = 0;
    EXPECT_EQ(SQLFetch(stmt()), SQL_SUCCESS) << sql;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(stmt(), 1, SQL_C_CHAR, buf, sizeof buf, &ind)));
    // Closing the cursor drops any further rows and frees the shared statement for the next query.
    SQLCloseCursor(stmt());
    return buf;
  }

 private:
  // ODBC takes non-const text even for input. The pointer is valid only while the string lives, so
  // it is used within the call that receives it.
  static SQLCHAR* Text(const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); }

  SQLHENV FEnv = SQL_NULL_HENV;
  SQLHDBC FDbc = SQL_NULL_HDBC;
  SQLHSTMT FStmt = SQL_NULL_HSTMT;
  bool FConnected = false;
};

SQLINTEGER DiagCount(SQLSMALLINT type, SQLHANDLE h) {
  // No real count is -1, so a field that was never written cannot pass for "no records".
  SQLINTEGER n = -1;
  // Record number 0 addresses the diagnostic header, which holds the record count.
  EXPECT_EQ(SQLGetDiagField(type, h, 0, SQL_DIAG_NUMBER, &n, sizeof n, nullptr), SQL_SUCCESS);
  return n;
}

// "STATE text" of one record, or "no data".
std::string DiagRecord(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT record) {
  // Five characters of SQLSTATE and the closing null.
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR text[500] = {};
  SQLSMALLINT len = 0;
  const SQLRETURN rc = SQLGetDiagRec(type, h, record, state, &native, text, sizeof text, &len);
  if (rc == SQL_NO_DATA) return "no data";
  EXPECT_EQ(rc, SQL_SUCCESS);
  return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
}

// Fits only information types that answer with 32 bits; a 16-bit one such as
// SQL_CURSOR_COMMIT_BEHAVIOR needs a smaller variable.
SQLUINTEGER InfoWord(SQLHDBC dbc, SQLUSMALLINT type) {
  SQLUINTEGER v = 0;
  EXPECT_EQ(SQLGetInfo(dbc, type, &v, sizeof v, nullptr), SQL_SUCCESS);
  return v;
}

bool Contains(const OdbcCall& c, std::size_t arg, const std::string& part) {
  // The size is tested first, so a call with fewer arguments simply does not match. Argument 0 is
  // the handle; for SQLExecDirect, argument 1 is the SQL text.
  return c.args.size() > arg && c.args[arg].find(part) != std::string::npos;
}

TEST(OdbcRecorderTest, RecordsARealCallSequenceWithItsArgumentsAndResults) {
  const DataSource ds = FreshSqlite();
  OdbcRecording recording;
  {
    // The connection lives in an inner block so that its destructor runs before the comparison and
    // its four release calls are among the recorded lines.
    Connection c(ds, /*connect=*/false);
    SQLSetConnectAttr(c.dbc(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(30), 0);
    ASSERT_EQ(c.Connect(ds), SQL_SUCCESS);
    InfoWord(c.dbc(), SQL_KEYSET_CURSOR_ATTRIBUTES1);
    SQLHSTMT s = c.stmt();
    // The absolute fetch below needs a scrollable cursor, and the type must be chosen before the
    // statement is executed.
    ASSERT_EQ(SQLSetStmtAttr(s, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0), SQL_SUCCESS);
    ASSERT_EQ(c.Exec("CREATE TABLE t (a INTEGER, b VARCHAR(10))"), SQL_SUCCESS);
    ASSERT_EQ(c.Exec("INSERT INTO t VALUES (7, 'seven')"), SQL_SUCCESS);
    ASSERT_EQ(SQLPrepare(s, (SQLCHAR*)"SELECT a, b FROM t", SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS);
    SQLSMALLINT cols = 0;
    SQLNumResultCols(s, &cols);
    SQLINTEGER a = 0;
    SQLLEN ind = 0;
    SQLBindCol(s, 1, SQL_C_LONG, &a, sizeof a, &ind);
    ASSERT_EQ(SQLFetchScroll(s, SQL_FETCH_ABSOLUTE, 1), SQL_SUCCESS);
    // Room for VARCHAR(10) and the closing null. The recorded 11 is this size, and the 5 after the
    // arrow is the length of "seven".
    char b[11];
    SQLGetData(s, 2, SQL_C_CHAR, b, sizeof b, &ind);
    EXPECT_EQ(SQLFetchScroll(s, SQL_FETCH_NEXT, 0), SQL_NO_DATA);
    SQLCloseCursor(s);
  }
  const std::vector<std::string> expected = {
      "SQLAllocHandle(SQL_HANDLE_ENV, null) -> env1 = SQL_SUCCESS",
      "SQLSetEnvAttr(env1, SQL_ATTR_ODBC_VERSION, 3) = SQL_SUCCESS",
      "SQLAllocHandle(SQL_HANDLE_DBC, env1) -> dbc1 = SQL_SUCCESS",
      "SQLSetConnectAttr(dbc1, SQL_ATTR_LOGIN_TIMEOUT, 30) = SQL_SUCCESS",
      "SQLConnect(dbc1, \"" + ds.dsn + "\", \"\", ***) = SQL_SUCCESS",
      "SQLGetInfo(dbc1, SQL_KEYSET_CURSOR_ATTRIBUTES1) -> 0 = SQL_SUCCESS",
      "SQLAllocHandle(SQL_HANDLE_STMT, dbc1) -> stmt1 = SQL_SUCCESS",
      "SQLSetStmtAttr(stmt1, SQL_ATTR_CURSOR_TYPE, 3) = SQL_SUCCESS",
      "SQLExecDirect(stmt1, \"CREATE TABLE t (a INTEGER, b VARCHAR(10))\") = SQL_SUCCESS",
      "SQLExecDirect(stmt1, \"INSERT INTO t VALUES (7, 'seven')\") = SQL_SUCCESS",
      "SQLPrepare(stmt1, \"SELECT a, b FROM t\") = SQL_SUCCESS",
      "SQLExecute(stmt1) = SQL_SUCCESS",
      "SQLNumResultCols(stmt1) -> 2 = SQL_SUCCESS",
      "SQLBindCol(stmt1, 1, SQL_C_LONG, 4) = SQL_SUCCESS",
      "SQLFetchScroll(stmt1, SQL_FETCH_ABSOLUTE, 1) = SQL_SUCCESS",
      "SQLGetData(stmt1, 2, SQL_C_CHAR, 11) -> 5 = SQL_SUCCESS",
      "SQLFetchScroll(stmt1, SQL_FETCH_NEXT, 0) = SQL_NO_DATA",
      "SQLCloseCursor(stmt1) = SQL_SUCCESS",
      "SQLFreeHandle(SQL_HANDLE_STMT, stmt1) = SQL_SUCCESS",
      "SQLDisconnect(dbc1) = SQL_SUCCESS",
      "SQLFreeHandle(SQL_HANDLE_DBC, dbc1) = SQL_SUCCESS",
      "SQLFreeHandle(SQL_HANDLE_ENV, env1) = SQL_SUCCESS",
  };
  // Comparing whole lists also catches additional, missing or reordered calls, not just wrong
  // lines.
  EXPECT_EQ(OdbcRecorder::Lines(), expected);
}

TEST(OdbcRecorderTest, PasswordsAreNeverRecorded) {
  const DataSource ds = FreshSqlite();
  OdbcRecording recording;
  Connection c(ds, /*connect=*/false);
  // The second password has a lower-case keyword, a blank before the equals sign and a semicolon
  // inside braces. Cutting the value at that semicolon would leave "cret2}" in the record, which
  // is why the loop below looks for that piece separately.
  const std::string in = "DSN=" + ds.dsn + ";UID=someone;PWD=secret1;password = {se;cret2}";
  SQLDriverConnect(c.dbc(), nullptr, (SQLCHAR*)in.c_str(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  // The outcome of this log-on does not matter; the call is made only to put a password argument
  // into the record.
  SQLConnect(c.dbc(), (SQLCHAR*)"nowhere", SQL_NTS, (SQLCHAR*)"u", SQL_NTS, (SQLCHAR*)"secret3", SQL_NTS);
  const auto driverConnect = OdbcRecorder::Calls("SQLDriverConnect");
  ASSERT_EQ(driverConnect.size(), 1u);
  EXPECT_EQ(driverConnect[0].args[1], "\"DSN=" + ds.dsn + ";UID=someone;PWD=***;password =***\"");
  for (const auto& line : OdbcRecorder::Lines()) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(line.find("cret2"), std::string::npos) << line;
  }
  // The log-on went through SQLDriverConnect directly, so FConnected is still false and the
  // destructor would not disconnect.
  SQLDisconnect(c.dbc());
}

TEST(OdbcRecorderTest, InjectedFailureHandsOutTwoRecordsUntilTheNextCallOnTheHandle) {
  const DataSource ds = FreshSqlite();
  Connection c(ds);
  ASSERT_EQ(c.Exec("CREATE TABLE t (a INTEGER)"), SQL_SUCCESS);
  OdbcRecording recording;
  OdbcInjection rule;
  rule.function = "SQLExecDirect";
  rule.when = [](const OdbcCall& call) { return Contains(call, 1, "INSERT"); };
  rule.rc = SQL_ERROR;
  rule.diagnostics = {{"23000", "first text", 19}, {"HY000", "second text", 0}};
  OdbcRecorder::Inject(rule);

  EXPECT_EQ(c.Exec("SELECT 1"), SQL_SUCCESS);  // does not match: reaches the driver
  SQLCloseCursor(c.stmt());
  EXPECT_EQ(c.Exec("INSERT INTO t VALUES (1)"), SQL_ERROR);
  EXPECT_EQ(DiagCount(SQL_HANDLE_STMT, c.stmt()), 2);
  EXPECT_EQ(DiagRecord(SQL_HANDLE_STMT, c.stmt(), 1), "23000 first text");
  EXPECT_EQ(DiagRecord(SQL_HANDLE_STMT, c.stmt(), 2), "HY000 second text");
  EXPECT_EQ(DiagRecord(SQL_HANDLE_STMT, c.stmt(), 3), "no data");

  // Field by field, and a message cut to a small buffer.
  SQLCHAR state[6] = {};
  SQLSMALLINT len = 0;
  EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, c.stmt(), 2, SQL_DIAG_SQLSTATE, state, sizeof state, &len), SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(state), "HY000");
  SQLINTEGER native = 0;
  SQLGetDiagField(SQL_HANDLE_STMT, c.stmt(), 1, SQL_DIAG_NATIVE, &native, 0, nullptr);
  EXPECT_EQ(native, 19);
  // Holds five characters and the null, so "first text" is cut to "first". The call then answers
  // SQL_SUCCESS_WITH_INFO, and len still reports the full 10 characters.
  SQLCHAR small[6] = {};
  EXPECT_EQ(SQLGetDiagRec(SQL_HANDLE_STMT, c.stmt(), 1, state, &native, small, sizeof small, &len),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_STREQ(reinterpret_cast<char*>(small), "first");
  EXPECT_EQ(len, 10);

  // The insert never reached the driver, and the next call on the handle
  // clears the records.
  EXPECT_EQ(c.Scalar("SELECT count(*) FROM t"), "0");
  EXPECT_EQ(DiagCount(SQL_HANDLE_STMT, c.stmt()), 0);
  // Other handles keep the driver manager's records.
  EXPECT_EQ(DiagCount(SQL_HANDLE_DBC, c.dbc()), 0);

  const auto inserts = OdbcRecorder::Calls("SQLExecDirect");
  // The three are SELECT 1, the refused INSERT and the count query; CREATE TABLE ran before the
  // recording began. The statement is also older than the recording, yet appears as stmt1.
  ASSERT_EQ(inserts.size(), 3u);
  EXPECT_EQ(inserts[1].Text(), "SQLExecDirect(stmt1, \"INSERT INTO t VALUES (1)\") = SQL_ERROR [injected]");
}

TEST(OdbcRecorderTest, NthMatchingCallOrEveryCallIsChanged) {
  const DataSource ds = FreshSqlite();
  Connection c(ds);
  ASSERT_EQ(c.Exec("CREATE TABLE t (a INTEGER)"), SQL_SUCCESS);
  OdbcRecording recording;
  OdbcInjection second;
  second.function = "SQLExecDirect";
  // Counts only calls that satisfy the condition. The second INSERT fails, so the value 2 is
  // missing from the table and 1, 3 and 4 remain.
  second.nth = 2;
  second.when = [](const OdbcCall& call) { return Contains(call, 1, "INSERT"); };
  second.diagnostics = {{"40001", "serialization failure"}};
  OdbcRecorder::Inject(second);

  const SQLRETURN expected[] = {SQL_SUCCESS, SQL_ERROR, SQL_SUCCESS, SQL_SUCCESS};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(c.Exec("INSERT INTO t VALUES (" + std::to_string(i) + ")"), expected[i - 1]) << i;
  }
  EXPECT_EQ(c.Scalar("SELECT group_concat(a) FROM t"), "1,3,4");

  // An nth of 0 applies the rule to each matching call, so all three rounds see an empty result
  // although the table has rows.
  OdbcRecorder::Fail("SQLFetch", /*nth=*/0, SQL_NO_DATA);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.Exec("SELECT a FROM t"), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(c.stmt()), SQL_NO_DATA);
    SQLCloseCursor(c.stmt());
  }
}

TEST(OdbcRecorderTest, InjectedInfoWordsReplaceTheDriversAnswer) {
  const DataSource ds = FreshSqlite();
  Connection c(ds);
  const SQLUINTEGER driverStatic = InfoWord(c.dbc(), SQL_STATIC_CURSOR_ATTRIBUTES1);
  const SQLUINTEGER driverIsolation = InfoWord(c.dbc(), SQL_DEFAULT_TXN_ISOLATION);
  // If the driver itself answered 0, the injected 0 below would prove nothing.
  ASSERT_NE(driverStatic, 0u);

  {
    OdbcRecording recording;
    OdbcRecorder::SetInfo(SQL_KEYSET_CURSOR_ATTRIBUTES1, 0xF1E4F);
    OdbcRecorder::SetInfo(SQL_STATIC_CURSOR_ATTRIBUTES1, 0);
    OdbcRecorder::SetInfoSmall(SQL_CURSOR_COMMIT_BEHAVIOR, SQL_CB_CLOSE);
    OdbcRecorder::SetInfoText(SQL_DBMS_NAME, "Elsewhere");

    EXPECT_EQ(InfoWord(c.dbc(), SQL_KEYSET_CURSOR_ATTRIBUTES1), 0xF1E4Fu);
    EXPECT_EQ(InfoWord(c.dbc(), SQL_STATIC_CURSOR_ATTRIBUTES1), 0u);
    // Starts at a value the injected answer does not have, so the comparison shows that the
    // variable was written.
    SQLUSMALLINT behaviour = 99;
    EXPECT_EQ(SQLGetInfo(c.dbc(), SQL_CURSOR_COMMIT_BEHAVIOR, &behaviour, sizeof behaviour, nullptr), SQL_SUCCESS);
    EXPECT_EQ(behaviour, SQL_CB_CLOSE);
    // Three characters and the null fit, giving "Els", while len reports all nine characters of
    // "Elsewhere".
    char name[4] = {};
    SQLSMALLINT len = 0;
    EXPECT_EQ(SQLGetInfo(c.dbc(), SQL_DBMS_NAME, name, sizeof name, &len), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(name, "Els");
    EXPECT_EQ(len, 9);
    // Types without an answer still reach the driver.
    EXPECT_EQ(InfoWord(c.dbc(), SQL_DEFAULT_TXN_ISOLATION), driverIsolation);

    const auto calls = OdbcRecorder::Calls("SQLGetInfo");
    ASSERT_EQ(calls.size(), 5u);
    // The record prints the word in decimal: 0xF1E4F is 990799.
    EXPECT_EQ(calls[0].Text(), "SQLGetInfo(dbc1, SQL_KEYSET_CURSOR_ATTRIBUTES1) -> 990799 = SQL_SUCCESS [injected]");
    // The fifth call asked for the isolation level, which has no injected answer and went to the
    // driver.
    EXPECT_FALSE(calls[4].injected);
  }
  EXPECT_EQ(InfoWord(c.dbc(), SQL_STATIC_CURSOR_ATTRIBUTES1), driverStatic);
}

TEST(OdbcRecorderTest, FailureWithoutRecordsHidesTheDriverManagersOlderRecords) {
  const DataSource ds = FreshSqlite();
  OdbcRecording recording;
  Connection c(ds, /*connect=*/false);

  OdbcRecorder::Fail("SQLConnect", 1, SQL_ERROR);
  EXPECT_EQ(c.Connect(ds), SQL_ERROR);
  EXPECT_EQ(DiagCount(SQL_HANDLE_DBC, c.dbc()), 0);
  EXPECT_EQ(DiagRecord(SQL_HANDLE_DBC, c.dbc(), 1), "no data");
  // The log-on never happened: the connection is still closed.
  SQLHSTMT s = SQL_NULL_HSTMT;
  // This call is not injected: the driver manager itself refuses a statement on a closed
  // connection, and its 08003 record becomes visible again.
  EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc(), &s), SQL_ERROR);
  EXPECT_EQ(DiagRecord(SQL_HANDLE_DBC, c.dbc(), 1).substr(0, 5), "08003");

  // A real failure leaves records; an injected one after it leaves none.
  ASSERT_EQ(c.Connect(ds), SQL_SUCCESS);
  EXPECT_EQ(c.Exec("SELEC nonsense"), SQL_ERROR);
  EXPECT_GE(DiagCount(SQL_HANDLE_STMT, c.stmt()), 1);
  // The statement still carries the records of the syntax error above, which the injected failure
  // has to hide.
  OdbcRecorder::Fail("SQLExecute", 1, SQL_ERROR);
  EXPECT_EQ(SQLExecute(c.stmt()), SQL_ERROR);
  EXPECT_EQ(DiagCount(SQL_HANDLE_STMT, c.stmt()), 0);
  // The return code sits in the header and can be read even when there are no records. Starting
  // from SQL_SUCCESS shows that it was really filled in.
  SQLRETURN posted = SQL_SUCCESS;
  SQLGetDiagField(SQL_HANDLE_STMT, c.stmt(), 0, SQL_DIAG_RETURNCODE, &posted, 0, nullptr);
  EXPECT_EQ(posted, SQL_ERROR);
}

TEST(OdbcRecorderTest, SuccessWithInfoAtAChosenStepStillMakesTheCall) {
  const DataSource ds = FreshSqlite();
  Connection c(ds);
  OdbcRecording recording;
  OdbcInjection rule;
  rule.function = "SQLSetStmtAttr";
  rule.when = [](const OdbcCall& call) { return Contains(call, 1, "SQL_ATTR_MAX_ROWS"); };
  rule.rc = SQL_SUCCESS_WITH_INFO;
  rule.diagnostics = {{"01S02", "Option value changed"}};
  OdbcRecorder::Inject(rule);

  EXPECT_EQ(SQLSetStmtAttr(c.stmt(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0), SQL_SUCCESS);
  EXPECT_EQ(SQLSetStmtAttr(c.stmt(), SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(3), 0), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(DiagRecord(SQL_HANDLE_STMT, c.stmt(), 1), "01S02 Option value changed");
  SQLULEN maxRows = 0;
  EXPECT_EQ(SQLGetStmtAttr(c.stmt(), SQL_ATTR_MAX_ROWS, &maxRows, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(maxRows, 3u);  // the driver did get the value
  // Index 1 is the MAX_ROWS call, after the query timeout. Its line has no [injected] mark, unlike
  // a refused call, because the driver did carry it out.
  EXPECT_EQ(OdbcRecorder::Calls("SQLSetStmtAttr").at(1).Text(),
            "SQLSetStmtAttr(stmt1, SQL_ATTR_MAX_ROWS, 3) = SQL_SUCCESS_WITH_INFO");
}

TEST(OdbcRecorderTest, InjectedAllocationFailureLeavesANullHandle) {
  const DataSource ds = FreshSqlite();
  Connection c(ds);
  OdbcRecording recording;
  OdbcRecorder::Fail("SQLAllocHandle", 1, SQL_ERROR, {{"HY001", "Memory allocation error"}});
  // A non-null start value shows that the failed allocation overwrites the handle with null.
  SQLHSTMT s = reinterpret_cast<SQLHSTMT>(1);
  EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc(), &s), SQL_ERROR);
  EXPECT_TRUE(s == SQL_NULL_HSTMT);
  // No statement exists to hold the record, so it is read from the connection the allocation was
  // asked of.
  EXPECT_EQ(DiagRecord(SQL_HANDLE_DBC, c.dbc(), 1), "HY001 Memory allocation error");
  EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc(), &s), SQL_SUCCESS);  // the rule is spent
  SQLFreeHandle(SQL_HANDLE_STMT, s);
}

TEST(OdbcRecorderTest, DisarmedRecorderPassesEverythingThroughOnAnyThread) {
  const DataSource ds = FreshSqlite();
  {
    OdbcRecording recording;
    // Both rules would upset the threads below if they outlived this block: each SQLExecDirect
    // would fail and the cursor word would read 0.
    OdbcRecorder::Fail("SQLExecDirect", 0, SQL_ERROR);
    OdbcRecorder::SetInfo(SQL_STATIC_CURSOR_ATTRIBUTES1, 0);
  }
  ASSERT_FALSE(OdbcRecorder::Armed());
  // The lines stay readable after the recording has ended, which gives the final comparison its
  // reference.
  const auto before = OdbcRecorder::Lines();

  std::vector<DataSource> sources;
  // Each thread gets its own data source, so four tables named t can be created without a clash.
  for (int t = 0; t < 4; ++t) sources.push_back(FreshSqlite());
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The index is copied because the loop changes t while threads start. The rest is captured by
    // reference and must stay in place until the joins.
    threads.emplace_back([&, t] {
      Connection c(sources[static_cast<std::size_t>(t)]);
      bool ok =
          InfoWord(c.dbc(), SQL_STATIC_CURSOR_ATTRIBUTES1) != 0 && c.Exec("CREATE TABLE t (a INTEGER)") == SQL_SUCCESS;
      // Inserts 0 to 24, whose sum is 300, and stops at the first failure.
      for (int i = 0; i < 25 && ok; ++i) ok = c.Exec("INSERT INTO t VALUES (" + std::to_string(i) + ")") == SQL_SUCCESS;
      if (ok && c.Scalar("SELECT sum(a) FROM t") == "300") ++good;
    });
  }
  // Joining comes first, so that the counter is final and no thread still uses the captured
  // locals.
  for (auto& th : threads) th.join();
  EXPECT_EQ(good.load(), 4);
  EXPECT_EQ(OdbcRecorder::Lines(), before);  // nothing recorded while disarmed
}

}  // namespace
}  // namespace zephrin::test
