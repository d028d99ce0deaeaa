// Preparing and binding stored procedure calls: the call escape, the
// statement attributes, and a real call on MariaDB with input, output and
// input/output parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LiveConnection.h"
#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/engine/ByteLayout.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Prepare.h"

namespace zephrin {
namespace {

using test::LiveConnection;
using test::OdbcRecorder;
using test::OdbcRecording;

// Fills in just the fields these tests use. Offset and length default to 0 because the escape text
// depends on neither; the live call passes both, since binding finds each value in the buffer
// through them.
TProcParamDesc Param(const char* Name, ODBCSTMTParamType Type, TFieldClass Class, std::uint16_t Offset = 0,
                     std::uint16_t Length = 0) {
  TProcParamDesc D;
  D.SetName(Name);
  D.SetParamType(Type);
  D.SetFieldClass(Class);
  D.SetOffset(Offset);
  D.SetLength(Length);
  return D;
}

// A return value turns into the leading "?=" and leaves the argument list, so three descriptors
// give two markers inside the parentheses. Output and input/output parameters count as ordinary
// markers.
TEST(ProcCallTextTest, BuildsTheCallEscape) {
  const std::vector<TProcParamDesc> RetAndTwo = {Param("", paramRET, fcINT32), Param("a", paramIN, fcINT32),
                                                 Param("b", paramIN, fcZSTRING)};
  const std::vector<TProcParamDesc> InOut = {Param("a", paramIN, fcINT32), Param("b", paramOUT, fcINT32),
                                             Param("c", paramINOUT, fcINT32)};
  EXPECT_EQ(ProcCallText("P", 3, RetAndTwo.data()), "{?=call P(?,?)}");
  EXPECT_EQ(ProcCallText("P", 3, InOut.data()), "{call P(?,?,?)}");
  // No parameters means no parentheses at all, and the descriptor pointer may then be null.
  EXPECT_EQ(ProcCallText("P", 0, nullptr), "{call P}");
  // A count of 1 takes just the return descriptor from the array. The parentheses then stay, but
  // empty, unlike the call with no parameters.
  EXPECT_EQ(ProcCallText("P", 1, RetAndTwo.data()), "{?=call P()}");
}

// Of the four attributes only the cursor type follows the mode: static for cmSetPos, forward-only
// for cmNone. Concurrency is read-only in both passes.
TEST(PrepareProcCallTest, PreparesReadOnlyWithoutCursorName) {
  test::DataSource Ds = test::FreshSqlite();
  LiveConnection C(Ds);
  for (TCursorMode Mode : {cmSetPos, cmNone}) {
    SCOPED_TRACE(static_cast<int>(Mode));
    OdbcRecording R;
    // SQLite has no procedures: the driver is told the text succeeds.
    OdbcRecorder::Fail("SQLPrepare", 1, SQL_SUCCESS);
    SQLHSTMT S = nullptr;
    EXPECT_EQ(PrepareProcCall(C.Dbc(), "P", 0, nullptr, S, Mode), SQL_SUCCESS);
    ASSERT_NE(S, nullptr);
    std::vector<std::string> Attrs;
    // Argument 0 is the statement handle, which differs from run to run, so the text is built from
    // arguments 1 (attribute) and 2 (value).
    for (const auto& Call : OdbcRecorder::Calls("SQLSetStmtAttr")) Attrs.push_back(Call.args[1] + "=" + Call.args[2]);
    // Comparing whole vectors also fixes the order and rules out a fifth attribute.
    EXPECT_EQ(Attrs, (std::vector<std::string>{
                         "SQL_ATTR_ROW_BIND_TYPE=0",
                         "SQL_ATTR_CURSOR_TYPE=" +
                             std::to_string(Mode == cmNone ? SQL_CURSOR_FORWARD_ONLY : SQL_CURSOR_STATIC),
                         "SQL_ATTR_CONCURRENCY=" + std::to_string(SQL_CONCUR_READ_ONLY),
                         "SQL_ATTR_USE_BOOKMARKS=" + std::to_string(SQL_UB_OFF)}));
    EXPECT_TRUE(OdbcRecorder::Calls("SQLSetCursorName").empty());
    EXPECT_EQ(OdbcRecorder::Calls("SQLPrepare")[0].args[1], "\"{call P}\"");
    // PrepareProcCall allocated this handle and passed it out through S, so the test frees it in
    // each pass.
    SQLFreeHandle(SQL_HANDLE_STMT, S);
  }
}

TEST(PrepareProcCallTest, FailureReleasesTheStatement) {
  test::DataSource Ds = test::FreshSqlite();
  LiveConnection C(Ds);
  OdbcRecording R;
  // Number 0 makes each SQLPrepare fail, while 1 would fail just the first.
  OdbcRecorder::Fail("SQLPrepare", 0, SQL_ERROR, {{"42000", "no such procedure"}});
  SQLHSTMT S = nullptr;
  EXPECT_THROW(PrepareProcCall(C.Dbc(), "P", 0, nullptr, S, cmSetPos), EODBCError);
  // After the throw the caller must not hold a handle that has already been released.
  EXPECT_EQ(S, nullptr);
  // Exactly one release: none would leak the statement, two would free it twice.
  EXPECT_EQ(OdbcRecorder::Calls("SQLFreeHandle").size(), 1u);
}

TEST(BindProcParamsTest, CallsAProcedureWithOutputParameters) {
  test::DataSource Ds = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  test::ExecSql(Ds, {"DROP PROCEDURE IF EXISTS zp_double",
                     "CREATE PROCEDURE zp_double(IN a INT, OUT b INT, INOUT c VARCHAR(20)) "
                     "BEGIN SET b = a * 2; SET c = CONCAT(c, '!'); END"});
  LiveConnection C(Ds);
  // Values: a at 0 (4 bytes), b at 4 (4 bytes), c at 8 (20 bytes + terminator).
  std::vector<TProcParamDesc> D = {Param("a", paramIN, fcINT32, 0, 4), Param("b", paramOUT, fcINT32, 4, 4),
                                   Param("c", paramINOUT, fcZSTRING, 8, 20)};
  // The last area ends at 8 + 20 + 1 = 29, so 32 bytes hold all three values.
  std::vector<unsigned char> Buffer(32, 0);
  const std::int32_t A = 21;
  std::memcpy(Buffer.data(), &A, 4);
  // Four bytes: three letters and the terminator that marks where the input text ends.
  std::memcpy(Buffer.data() + 8, "hey", 4);
  std::vector<SQLLEN> Ind = {4, 4, 0};
  SQLHSTMT S = nullptr;
  PrepareProcCall(C.Dbc(), "zp_double", 3, D.data(), S, C.Mode());
  ASSERT_NE(S, nullptr);
  OdbcRecording R;
  EXPECT_EQ(BindProcParams(S, 3, D.data(), Buffer.data(), Ind.data()), SQL_SUCCESS);
  const auto Binds = OdbcRecorder::Calls("SQLBindParameter");
  ASSERT_EQ(Binds.size(), 3u);
  EXPECT_EQ(Binds[0].args[2], "SQL_PARAM_INPUT");
  EXPECT_EQ(Binds[1].args[2], "SQL_PARAM_OUTPUT");
  EXPECT_EQ(Binds[2].args[2], "SQL_PARAM_INPUT_OUTPUT");
  EXPECT_EQ(Binds[2].args[5], "21");  // column size: length + 1
  // The indicator started at 0; binding replaced it, so the driver measures "hey" by its
  // terminator.
  EXPECT_EQ(Ind[2], SQL_NTS);
  ASSERT_TRUE(Succeeded(SQLExecute(S)));
  // Output parameters are guaranteed to be filled only once all results of the call have been
  // consumed, so the buffer is read after this loop.
  while (SQLMoreResults(S) == SQL_SUCCESS) {
  }
  EXPECT_EQ(LoadAt<std::int32_t>(Buffer.data(), 4), 42);
  EXPECT_STREQ(reinterpret_cast<const char*>(Buffer.data() + 8), "hey!");
  SQLFreeHandle(SQL_HANDLE_STMT, S);
}

}  // namespace
}  // namespace zephrin
