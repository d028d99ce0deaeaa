// The exact ODBC calls of statement preparation, parameter binding and
// re-execution, and their answers to driver failures that the installed
// drivers do not give on their own (keyset retry, information answers,
// refused bindings). The recorder sits between the engine and the driver
// manager; the statements run on a real SQLite database.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LiveConnection.h"
#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/engine/ByteLayout.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Prepare.h"
#include "zephrin/engine/Rewrite.h"
#include "zephrin/rtl/Presenter.h"
#include "zephrin/rtl/RecordingPresenter.h"

namespace zephrin {
namespace {

using test::DataSource;
using test::LiveConnection;
using test::OdbcCall;
using test::OdbcRecorder;
using test::OdbcRecording;

// The argument lists (handle left out) of the recorded calls of `Name`.
std::vector<std::vector<std::string>> ArgsOf(const std::string& Name) {
  // Dropping argument 0 moves the indexes down by one: in an SQLSetStmtAttr entry, [0] is the
  // attribute and [1] its value, where the raw call has them at 1 and 2.
  std::vector<std::vector<std::string>> Result;
  for (const OdbcCall& C : OdbcRecorder::Calls(Name)) Result.emplace_back(C.args.begin() + 1, C.args.end());
  return Result;
}

// Joins the recorded lines into one text, streamed into the assertions so that a failure shows the
// whole call sequence.
std::string Log() {
  std::string Text;
  for (const std::string& L : OdbcRecorder::Lines()) Text += L + "\n";
  return Text;
}

// The rows have ids 1 to 3. The re-execution test relies on this: its filter id > 1 must leave two
// of them.
DataSource SqliteWithTable() {
  DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds, {"CREATE TABLE t (id INTEGER, name VARCHAR(10))", "INSERT INTO t VALUES (1, 'a')",
                     "INSERT INTO t VALUES (2, 'b')", "INSERT INTO t VALUES (3, 'c')"});
  return Ds;
}

// Fixes the call order of a plain preparation: four attributes, the cursor name, then the text.
// Other tests here inject an answer into call number 1 of a function and depend on this order to
// know which step they hit.
TEST(PrepareRecorderTest, SetsAttributesNamesAndPreparesInOrder) {
  DataSource Ds = SqliteWithTable();
  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  OdbcRecording R;
  PrepareCursorStatement(S, "SELECT * FROM t", ODBCREADONLY, TCursorDirection::Scrollable, cmPositionedSql);
  const std::vector<std::string> Names = OdbcRecorder::Names();
  // How many diagnostic reads occur depends on how the driver answers the main calls, so they are
  // filtered out before the order is compared.
  std::vector<std::string> Main;
  for (const std::string& N : Names)
    if (N != "SQLGetDiagField" && N != "SQLGetDiagRec") Main.push_back(N);
  // The cursor name is attempted before the text is prepared, although SQLite does not support
  // cursor names and the attempt fails there.
  EXPECT_EQ(Main, (std::vector<std::string>{"SQLSetStmtAttr", "SQLSetStmtAttr", "SQLSetStmtAttr", "SQLSetStmtAttr",
                                            "SQLSetCursorName", "SQLPrepare"}))
      << Log();
  // The list keeps call order, so the index below is the position in the sequence. Row binding
  // comes first, because an information answer to it ends the preparation.
  const auto Attrs = ArgsOf("SQLSetStmtAttr");
  ASSERT_EQ(Attrs.size(), 4u) << Log();
  EXPECT_EQ(Attrs[0][0], "SQL_ATTR_ROW_BIND_TYPE");
  EXPECT_EQ(Attrs[0][1], "0");
  EXPECT_EQ(Attrs[1][0], "SQL_ATTR_CURSOR_TYPE");
  EXPECT_EQ(Attrs[1][1], std::to_string(SQL_CURSOR_STATIC));
  EXPECT_EQ(Attrs[2][0], "SQL_ATTR_CONCURRENCY");
  EXPECT_EQ(Attrs[2][1], std::to_string(SQL_CONCUR_READ_ONLY));
  EXPECT_EQ(Attrs[3][0], "SQL_ATTR_USE_BOOKMARKS");
  EXPECT_EQ(Attrs[3][1], std::to_string(SQL_UB_OFF));
  EXPECT_EQ(ArgsOf("SQLPrepare")[0][0], "\"SELECT * FROM t\"");
}

// The state HYC00 from the driver leads to one more attempt with a keyset cursor. The caller sees
// just the result of that second attempt.
TEST(PrepareRecorderTest, RetriesAsKeysetWhenTheCursorTypeIsNotOffered) {
  DataSource Ds = SqliteWithTable();
  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  OdbcRecording R;
  // Number 1 limits the injected answer to the first SQLPrepare; the second one reaches SQLite and
  // succeeds.
  OdbcRecorder::Fail("SQLPrepare", 1, SQL_ERROR, {{"HYC00", "Optional feature not implemented"}});
  EXPECT_EQ(PrepareCursorStatement(S, "SELECT * FROM t", ODBCREADWRITE, TCursorDirection::Scrollable, cmSetPos),
            SQL_SUCCESS);
  const auto Attrs = ArgsOf("SQLSetStmtAttr");
  // Four attributes of the first attempt plus one for the retry: the cursor type alone is set
  // again, and the other three stay as they were.
  ASSERT_EQ(Attrs.size(), 5u) << Log();
  EXPECT_EQ(Attrs[4][0], "SQL_ATTR_CURSOR_TYPE");
  EXPECT_EQ(Attrs[4][1], std::to_string(SQL_CURSOR_KEYSET_DRIVEN));
  EXPECT_EQ(OdbcRecorder::Calls("SQLPrepare").size(), 2u) << Log();
  // The second preparation is the real one: the statement runs.
  EXPECT_TRUE(Succeeded(SQLExecute(S)));
}

// The retry happens once. When it fails too, its diagnostic is raised instead of a further cursor
// type being tried.
TEST(PrepareRecorderTest, FailingRetryRaises) {
  DataSource Ds = SqliteWithTable();
  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  OdbcRecording R;
  // With number 0 the retry gets the same HYC00 answer as the first attempt.
  OdbcRecorder::Fail("SQLPrepare", 0, SQL_ERROR, {{"HYC00", "Optional feature not implemented"}});
  try {
    PrepareCursorStatement(S, "SELECT * FROM t", ODBCREADWRITE, TCursorDirection::Scrollable, cmSetPos);
    FAIL() << "a failing keyset retry did not raise";
  } catch (const EODBCError& E) {
    // The message joins the state and the driver's text and ends with a line break, which is part
    // of the expected string.
    EXPECT_EQ(E.Message(), "ODBC32 error HYC00 : Optional feature not implemented\r\n");
  }
  EXPECT_EQ(OdbcRecorder::Calls("SQLPrepare").size(), 2u) << Log();
}

// The diagnostic state decides about the retry: 42000 says the text itself is at fault, and
// another cursor type would not help.
TEST(PrepareRecorderTest, OtherPreparationFailuresRaiseWithoutRetry) {
  DataSource Ds = SqliteWithTable();
  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  OdbcRecording R;
  // Just the first call is made to fail, so an unwanted retry would succeed and show up twice: as
  // a missing exception and as a second SQLPrepare.
  OdbcRecorder::Fail("SQLPrepare", 1, SQL_ERROR, {{"42000", "syntax error"}});
  EXPECT_THROW(PrepareCursorStatement(S, "SELECT * FROM t", ODBCREADWRITE, TCursorDirection::Scrollable, cmSetPos),
               EODBCError);
  EXPECT_EQ(OdbcRecorder::Calls("SQLPrepare").size(), 1u) << Log();
}

// Binding by column is strict: an information answer is shown and ends the
// preparation before anything else is set.
TEST(PrepareRecorderTest, InformationOnRowBindingIsShownAndEndsPreparation) {
  DataSource Ds = SqliteWithTable();
  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  // The recording presenter collects the messages that the engine shows, so the test can compare
  // their texts. The scope on the next line puts it in place before the preparation runs.
  auto Presenter = std::make_shared<TRecordingPresenter>();
  TPresenterScope Scope(Presenter);
  OdbcRecording R;
  // The first SQLSetStmtAttr is the one for SQL_ATTR_ROW_BIND_TYPE, so the information answer
  // lands on the row binding.
  OdbcRecorder::Fail("SQLSetStmtAttr", 1, SQL_SUCCESS_WITH_INFO, {{"01S02", "Option value changed"}});
  // The information code is returned and not raised, so a caller has to look at the result: here
  // it means that no text was prepared.
  EXPECT_EQ(PrepareCursorStatement(S, "SELECT * FROM t", ODBCREADWRITE, TCursorDirection::Scrollable, cmSetPos),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(Presenter->MessageTexts(), (std::vector<std::string>{"ODBC32 error 01S02 : Option value changed\r\n"}));
  EXPECT_TRUE(OdbcRecorder::Calls("SQLPrepare").empty()) << Log();
}

// The engine accepts a driver that has no cursor names, as SQLite shows by answering IM001.
// Another state, here 3C000, raises, and the text is not prepared.
TEST(PrepareRecorderTest, CursorNameFailureOtherThanUnsupportedRaises) {
  DataSource Ds = SqliteWithTable();
  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  OdbcRecording R;
  OdbcRecorder::Fail("SQLSetCursorName", 1, SQL_ERROR, {{"3C000", "Duplicate cursor name"}});
  EXPECT_THROW(PrepareCursorStatement(S, "SELECT * FROM t", ODBCREADWRITE, TCursorDirection::Scrollable, cmSetPos),
               EODBCError);
  EXPECT_TRUE(OdbcRecorder::Calls("SQLPrepare").empty()) << Log();
}

// The filter and order texts reach the driver exactly as built, line
// breaks included.
TEST(PrepareRecorderTest, BuiltTextReachesTheDriverUnchanged) {
  DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds, {"CREATE TABLE CUSTOMER (ID INTEGER, NAME VARCHAR(20))"});
  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  // Filter and order text each follow their own flag. The builder puts " WHERE " and " ORDER BY "
  // in front of them and keeps the line break that ends each text, so the break after "ID > 5"
  // stands before the space of " ORDER BY".
  const std::string Text = BuildStatementText({"SELECT * FROM CUSTOMER", true, "ID > 5\r\n", true, "NAME\r\n"});
  OdbcRecording R;
  PrepareCursorStatement(S, Text, ODBCREADWRITE, TCursorDirection::Scrollable, C.Mode());
  const auto Prepared = OdbcRecorder::Calls("SQLPrepare");
  ASSERT_EQ(Prepared.size(), 1u);
  // The outer quotes come from the recorder, not from the statement text.
  EXPECT_EQ(Prepared[0].args[1], "\"SELECT * FROM CUSTOMER WHERE ID > 5\r\n ORDER BY NAME\r\n\"") << Log();
}

// --- BindParams ----------------------------------------------------------

TColumnDesc Param(unsigned Class, int Units, bool Odbc3, TFieldSubClass Sub = 0) {
  // Both types come from the engine's maps by class alone. A memo therefore starts as binary here,
  // and LayoutParams turns it into text when it sees the subclass.
  TColumnDesc D;
  D.SetFieldClass(static_cast<TFieldClass>(Class));
  D.SetSubClass(Sub);
  D.SetBufferType(ParamBufferType(Class));
  D.SetSqlType(ParamSqlType(Class, Odbc3));
  D.SetUnits(static_cast<std::int16_t>(Units));
  return D;
}

// Writes the text with its terminator but stores the length without it: "abc" takes 4 bytes and
// puts 3 in the slot. Use it for texts of at least one character, because a slot of 0 means null.
void PutText(std::vector<unsigned char>& B, const TParamLayout& L, int I, const std::string& V) {
  std::memcpy(B.data() + L.DataOffset(I), V.c_str(), V.size() + 1);
  StoreAt(B.data(), L.IndicatorOffset(I), static_cast<std::uint16_t>(V.size()));
}

// Binds text, date, time stamp, integer and null in one go, once with ODBC 2 and once with ODBC 3
// type numbers, and checks the sizes and indicators that reach the driver.
TEST(BindParamsRecorderTest, BindsEachParameterWithItsSizes) {
  for (bool Odbc3 : {false, true}) {
    SCOPED_TRACE(Odbc3 ? "ODBC 3 types" : "ODBC 2 types");
    DataSource Ds = test::FreshSqlite();
    LiveConnection C(Ds);
    SQLHSTMT S = C.Statement();
    std::vector<TColumnDesc> D = {Param(fcZSTRING, 3, Odbc3), Param(fcDATE, 0, Odbc3), Param(fcTIMESTAMP, 0, Odbc3),
                                  Param(fcINT32, 0, Odbc3), Param(fcZSTRING, 2, Odbc3)};
    // The layout also completes the descriptors (units, lengths, offsets), so it has to run before
    // values are written and before binding.
    const TParamLayout L = LayoutParams(static_cast<int>(D.size()), D.data(), Odbc3);
    std::vector<unsigned char> B(L.BufferSize(), 0);
    PutText(B, L, 0, "abc");
    PutText(B, L, 1, "2024-01-05");
    PutText(B, L, 2, "2024-01-05 10:20:30");
    const std::int32_t I = 9;
    std::memcpy(B.data() + L.DataOffset(3), &I, 4);
    StoreAt(B.data(), L.IndicatorOffset(3), std::uint16_t{4});
    // D[4] keeps indicator slot 0: null.
    std::vector<SQLLEN> Ind(D.size(), 0);
    OdbcRecording R;
    EXPECT_EQ(BindParams(S, static_cast<int>(D.size()), D.data(), L, TBindParams::ResetAndBind, Ind.data(), B.data()),
              SQL_SUCCESS);
    const auto Calls = ArgsOf("SQLBindParameter");
    ASSERT_EQ(Calls.size(), 5u) << Log();
    // number, direction, ctype, sqltype, size, digits, length
    EXPECT_EQ(Calls[0][3], "SQL_CHAR");
    // Three characters become 4 units with the terminator, and the column size passed is one more
    // than that. The buffer length, checked next, stays at the 3 data bytes.
    EXPECT_EQ(Calls[0][4], "5");
    EXPECT_EQ(Calls[0][6], "3");
    EXPECT_EQ(Calls[1][2], "SQL_C_CHAR");
    // The ODBC 2 date type (9) shares its number with SQL_DATETIME.
    EXPECT_EQ(Calls[1][3], Odbc3 ? "SQL_TYPE_DATE" : "SQL_DATETIME");
    // Ten characters of yyyy-mm-dd and the terminator.
    EXPECT_EQ(Calls[1][4], "11");
    EXPECT_EQ(Calls[2][3], Odbc3 ? "SQL_TYPE_TIMESTAMP" : "SQL_TIMESTAMP");
    // The time stamp text with milliseconds, three fraction digits.
    EXPECT_EQ(Calls[2][4], "23");
    EXPECT_EQ(Calls[2][5], "3");
    EXPECT_EQ(Calls[3][2], "SQL_C_SLONG");
    EXPECT_EQ(Calls[3][3], "SQL_INTEGER");
    // Texts get SQL_NTS although their slots hold 3, 10 and 19; the integer keeps its length of 4;
    // the slot of 0 becomes SQL_NULL_DATA.
    EXPECT_EQ(Ind, (std::vector<SQLLEN>{SQL_NTS, SQL_NTS, SQL_NTS, 4, SQL_NULL_DATA}));
    // Parameters are reset before a full binding, not before indicators only.
    EXPECT_EQ(OdbcRecorder::Calls("SQLFreeStmt").size(), 1u) << Log();
    // Empties the record so that the checks below see the second call alone.
    OdbcRecorder::Clear();
    // Relies on the addresses bound by the first call: the same indicator array and value buffer
    // must be passed, since the driver is not told of new ones.
    BindParams(S, static_cast<int>(D.size()), D.data(), L, TBindParams::IndicatorsOnly, Ind.data(), B.data());
    EXPECT_TRUE(OdbcRecorder::Calls("SQLFreeStmt").empty());
    EXPECT_TRUE(OdbcRecorder::Calls("SQLBindParameter").empty());
  }
}

// The class fcBLOB alone would be bound as binary. The memo subclass changes it to character data
// during the layout.
TEST(BindParamsRecorderTest, MemoIsBoundAsLongText) {
  DataSource Ds = test::FreshSqlite();
  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  std::vector<TColumnDesc> D = {Param(fcBLOB, 0, false, fscMEMO)};
  const TParamLayout L = LayoutParams(1, D.data(), false);
  std::vector<unsigned char> B(L.BufferSize(), 0);
  PutText(B, L, 0, "long text");
  SQLLEN Ind = 0;
  OdbcRecording R;
  BindParams(S, 1, D.data(), L, TBindParams::ResetAndBind, &Ind, B.data());
  const auto Calls = ArgsOf("SQLBindParameter");
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0][2], "SQL_C_CHAR");
  EXPECT_EQ(Calls[0][3], "SQL_LONGVARCHAR");
  // One more than the 65534 bytes of the data area, by the same rule that gives 5 for a string of
  // 3.
  EXPECT_EQ(Calls[0][4], "65535");
  EXPECT_EQ(Calls[0][6], "65534");
  EXPECT_EQ(Ind, SQL_NTS);
}

TEST(BindParamsRecorderTest, RefusedBindingStopsSilently) {
  DataSource Ds = test::FreshSqlite();
  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  std::vector<TColumnDesc> D = {Param(fcINT32, 0, false), Param(fcINT32, 0, false), Param(fcINT32, 0, false)};
  const TParamLayout L = LayoutParams(3, D.data(), false);
  std::vector<unsigned char> B(L.BufferSize(), 0);
  std::vector<SQLLEN> Ind(3, 0);
  OdbcRecording R;
  // Fails the second of three bindings, so both going on to the third and stopping too early would
  // change the count below.
  OdbcRecorder::Fail("SQLBindParameter", 2, SQL_ERROR, {{"HY003", "Invalid application buffer type"}});
  // The refusal comes back as a return code. No exception is raised, so the caller must check it
  // before executing.
  EXPECT_EQ(BindParams(S, 3, D.data(), L, TBindParams::ResetAndBind, Ind.data(), B.data()), SQL_ERROR);
  EXPECT_EQ(OdbcRecorder::Calls("SQLBindParameter").size(), 2u) << Log();
}

// --- Reexecute -----------------------------------------------------------

// An information answer of the re-preparation is shown, and the new text is
// executed and fetched all the same.
TEST(ReexecuteRecorderTest, InformationFromPrepareIsShownAndTheTextRuns) {
  DataSource Ds = SqliteWithTable();
  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  PrepareCursorStatement(S, "SELECT * FROM t", ODBCREADONLY, TCursorDirection::Scrollable, C.Mode());
  // The cursor takes over a statement that is prepared but not yet executed. Execution follows,
  // and SetRowSet comes last because AllocateAndFetch already reads rows.
  TODBC Cursor(C.Dbc(), S, "t", C.Mode());
  ExecuteStatement(S);
  Cursor.SetRowSet(20, Cursor.Props().RecordSize(), TRowSetStart::AllocateAndFetch, TCursorDirection::Scrollable);

  auto Presenter = std::make_shared<TRecordingPresenter>();
  TPresenterScope Scope(Presenter);
  OdbcRecording R;
  // RealCall::Make still passes the call to the driver and replaces just the answer. Without the
  // real preparation the new text could not be executed below.
  OdbcRecorder::Inject(
      {"SQLPrepare", 1, nullptr, SQL_SUCCESS_WITH_INFO, {{"01000", "General warning"}}, test::RealCall::Make});
  Reexecute(Cursor, "SELECT * FROM t WHERE id > 1");
  EXPECT_EQ(Presenter->MessageTexts(), (std::vector<std::string>{"ODBC32 error 01000 : General warning\r\n"}));
  EXPECT_EQ(OdbcRecorder::Calls("SQLExecute").size(), 1u) << Log();

  std::vector<unsigned char> Rec(static_cast<std::size_t>(Cursor.RecordSize()) + 32);
  // The rows with ids 2 and 3 pass the new filter; a count of 3 would mean that the old text had
  // run again.
  int Rows = 0;
  while (Cursor.GetNextRow(Rec.data()) == rsRow) ++Rows;
  EXPECT_EQ(Rows, 2);
}

TEST(ReexecuteRecorderTest, ClosesPreparesExecutesAndFetches) {
  DataSource Ds = SqliteWithTable();
  LiveConnection C(Ds);
  SQLHSTMT S = C.Statement();
  PrepareCursorStatement(S, "SELECT * FROM t", ODBCREADONLY, TCursorDirection::Scrollable, C.Mode());
  TODBC Cursor(C.Dbc(), S, "t", C.Mode());
  ExecuteStatement(S);
  Cursor.SetRowSet(20, Cursor.Props().RecordSize(), TRowSetStart::AllocateAndFetch, TCursorDirection::Scrollable);
  // Recording starts after the first execution and fetch, so the first name in the list belongs to
  // Reexecute.
  OdbcRecording R;
  Reexecute(Cursor, "SELECT * FROM t ORDER BY id DESC");
  std::vector<std::string> Names = OdbcRecorder::Names();
  // Guards the iterator range below and asks for at least one call after SQLExecute, which is
  // where the rows are fetched.
  ASSERT_GE(Names.size(), 4u) << Log();
  // The order is forced by ODBC: a statement whose cursor is still open may not be prepared again.
  EXPECT_EQ(std::vector<std::string>(Names.begin(), Names.begin() + 3),
            (std::vector<std::string>{"SQLCloseCursor", "SQLPrepare", "SQLExecute"}))
      << Log();
  EXPECT_EQ(ArgsOf("SQLPrepare")[0][0], "\"SELECT * FROM t ORDER BY id DESC\"");
}

}  // namespace
}  // namespace zephrin
