// Prepared calls of a stored routine with TODBCStoredProc against raw ODBC,
// on MariaDB and on PostgreSQL with and without updatable cursors. The
// routines add their two inputs:
//
//   mariadb   a procedure with two inputs and one output,
//             "bench_p(IN a INT, IN b INT, OUT c INT) SET c = a + b";
//   postgres  a function with a return value,
//             "bench_f(a int, b int) RETURNS int ... 'SELECT a + b'".
//
// Each is called --rows times with new inputs, its output read after every
// call. The ways:
//
//   dataset   TODBCStoredProc: SetStoredProcName, Prepare once (the
//             parameters asked of the driver); per call
//             ParamByName("a")->SetAsInteger and "b", ExecProc, then
//             ParamByName("c")->GetAsInteger (a function's "Result");
//   raw       plain ODBC doing the same work in the form the component uses
//             on the driver (its CallText), with the statement attributes
//             it prepares with (a static read-only cursor without bookmarks,
//             columns bound by column), prepared and bound once, and per
//             call: on MariaDB "{call bench_p(?,?,?)}" with the output bound
//             SQL_PARAM_OUTPUT, SQLExecute, SQLFetch of the one-row set of
//             output values the connector adds after the call, SQLGetData
//             and SQLFreeStmt(SQL_CLOSE), as the component reads its
//             outputs there; on psqlODBC "SELECT * FROM bench_f(?,?)",
//             SQLExecute, SQLFetch, SQLGetData and SQLFreeStmt(SQL_CLOSE);
//   floor     the driver's own floor: on MariaDB the output read straight
//             from its bound buffer, which the connector fills during
//             SQLExecute (SQLExecute and SQLFreeStmt(SQL_CLOSE) per call);
//             on psqlODBC, which hands the value back only as the row's
//             column, that column bound once (SQLBindCol) instead of
//             SQLGetData.
//
// Every way runs in autocommit mode, each call in a transaction of its own.
// A run is checked by the sum of the outputs it read against the sum of
// the inputs. Each way runs several times (--repeat, 3 by default), the ways
// taking turns, and the best run counts; the time of a run includes its
// preparation (the dataset's alone is shown too). The machine's load
// (/proc/loadavg) is printed before and after. The last line holds the
// ratios: proc/raw and proc/floor set the dataset against raw ODBC and the
// floor.
//
//   proc_exec [--rows N] [--repeat N] [--engines mariadb,postgres,postgres-noupd]
//             [--ways dataset,raw,floor]
//             (all by default; 10,000 calls)
//
// Servers: scripts/servers start (the tests' private configuration is used;
// every run works in a server database of its own).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RawOdbc.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Param.h"
#include "zephrin/components/StoredProc.h"

using namespace zephrin;

namespace {

using namespace bench;

// The data source of an engine, its cursor mode and the routine called.
struct TEngine {
  std::string Kind;
  test::DataSource Ds;
  bool SetPos = false;
};

TEngine EngineOf(const std::string& Kind) {
  if (Kind == "postgres") return {Kind, test::Postgres(true), true};
  if (Kind == "postgres-noupd") return {Kind, test::Postgres(false), false};
  if (Kind == "mariadb") return {Kind, test::MariaDB(), false};
  if (Kind == "sqlite") Die("SQLite has no stored procedures (mariadb, postgres, postgres-noupd)");
  Die("unknown engine " + Kind + " (mariadb, postgres, postgres-noupd)");
}

bool IsMariaDB(const TEngine& E) { return E.Ds.kind == "mariadb"; }

// MariaDB calls a procedure with an output, PostgreSQL a function whose
// return value comes back as the row of "SELECT * FROM f(...)".
const char* RoutineOf(const TEngine& E) { return IsMariaDB(E) ? "bench_p" : "bench_f"; }
const char* OutputOf(const TEngine& E) { return IsMariaDB(E) ? "c" : "Result"; }

// The call text the component must choose, which raw ODBC runs too.
std::string CallTextOf(const TEngine& E) {
  return IsMariaDB(E) ? "{call bench_p(?,?,?)}" : "SELECT * FROM bench_f(?,?)";
}

void MakeRoutine(const TEngine& E) {
  if (IsMariaDB(E))
    test::ExecSql(E.Ds, {"DROP PROCEDURE IF EXISTS bench_p",
                         "CREATE PROCEDURE bench_p(IN a INT, IN b INT, OUT c INT) SET c = a + b"});
  else
    test::ExecSql(E.Ds, {"DROP FUNCTION IF EXISTS bench_f(int, int)",
                         "CREATE FUNCTION bench_f(a int, b int) RETURNS int LANGUAGE sql AS 'SELECT a + b'"});
}

void DropRoutine(const TEngine& E) {
  test::ExecSql(E.Ds,
                {IsMariaDB(E) ? "DROP PROCEDURE IF EXISTS bench_p" : "DROP FUNCTION IF EXISTS bench_f(int, int)"});
}

// --- The values ---------------------------------------------------------------------

// The inputs of the I-th call: a new pair every time, the second one
// negative for half the calls.
int InputA(long I) { return static_cast<int>(I); }
int InputB(long I) { return static_cast<int>((I * 7919) % 1000) - 500; }

long long ExpectedSum(long Rows) {
  long long Sum = 0;
  for (long I = 0; I < Rows; ++I) Sum += InputA(I) + InputB(I);
  return Sum;
}

void CheckSum(const TEngine& E, long long Got, long Rows, const char* Way) {
  const long long Want = ExpectedSum(Rows);
  if (Got != Want)
    Die(std::string(Way) + " on " + E.Kind + " read outputs summing to " + std::to_string(Got) + "; expected " +
        std::to_string(Want));
}

// --- Zephrin ---------------------------------------------------------------------

std::unique_ptr<TODBCDatabase> OpenDatabase(const test::DataSource& Ds) {
  auto Db = std::make_unique<TODBCDatabase>(nullptr);
  Db->SetDataSourceName(Ds.dsn);
  Db->SetLoginPrompt(false);
  Db->Params()->SetValues("USER NAME", Ds.user);
  Db->Params()->SetValues("PASSWORD", Ds.password);
  Db->Open();
  return Db;
}

// One run of `Rows` calls; `Prepare` gets the time the preparation took.
double CallDataset(TODBCDatabase& Db, const TEngine& E, long Rows, double& Prepare) {
  TODBCStoredProc P(nullptr);
  P.SetDataBase(&Db);
  P.SetStoredProcName(RoutineOf(E));
  const char* Output = OutputOf(E);
  long long Sum = 0;
  const auto Start = Clock::now();
  P.Prepare();
  Prepare = Seconds(Start);
  if (P.CallText() != CallTextOf(E))
    Die("the component calls " + E.Kind + " as \"" + P.CallText() + "\", not \"" + CallTextOf(E) + "\"");
  for (long I = 0; I < Rows; ++I) {
    P.ParamByName("a")->SetAsInteger(InputA(I));
    P.ParamByName("b")->SetAsInteger(InputB(I));
    P.ExecProc();
    const TODBCParam* Out = P.ParamByName(Output);
    if (Out->IsNull()) Die("the dataset's call " + std::to_string(I) + " gave a null output");
    Sum += Out->GetAsInteger();
  }
  const double Time = Seconds(Start);
  P.UnPrepare();
  CheckSum(E, Sum, Rows, "dataset");
  return Time;
}

// --- Raw ODBC ----------------------------------------------------------------------

// The prepared call with its inputs (and on MariaDB its output) bound, as
// the component prepares and binds it: a static read-only cursor without
// bookmarks, 32-bit integers bound as SQL_C_SLONG / SQL_INTEGER of size 4.
struct RawCall {
  SQLINTEGER A = 0, B = 0, Out = 0;
  SQLLEN AInd = 0, BInd = 0, OutInd = 0;
};

void PrepareCall(const RawStatement& C, const TEngine& E, RawCall& Call) {
  C.SetAttr(SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN, SQL_IS_INTEGER, "row bind type");
  C.SetAttr(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC, SQL_IS_UINTEGER, "cursor type");
  C.SetAttr(SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY, SQL_IS_INTEGER, "concurrency");
  C.SetAttr(SQL_ATTR_USE_BOOKMARKS, SQL_UB_OFF, SQL_IS_INTEGER, "bookmarks");
  C.Check(SQLPrepare(C.S, Text(CallTextOf(E)), SQL_NTS), "prepare");
  C.Check(SQLBindParameter(C.S, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 4, 0, &Call.A, 4, &Call.AInd), "bind");
  C.Check(SQLBindParameter(C.S, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 4, 0, &Call.B, 4, &Call.BInd), "bind");
  if (IsMariaDB(E))
    C.Check(SQLBindParameter(C.S, 3, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 4, 0, &Call.Out, 4, &Call.OutInd),
            "bind");
}

// The call's result must be one column, the output or the return value.
void CheckOneColumn(const RawStatement& C, const TEngine& E) {
  SQLSMALLINT Columns = 0;
  C.Check(SQLNumResultCols(C.S, &Columns), "result columns");
  if (Columns != 1) Die("a call on " + E.Kind + " answered with " + std::to_string(Columns) + " columns, not 1");
}

double CallRaw(RawConnection& Conn, const TEngine& E, long Rows) {
  RawStatement C(Conn.Dbc);
  RawCall Call;
  long long Sum = 0;
  const auto Start = Clock::now();
  PrepareCall(C, E, Call);
  for (long I = 0; I < Rows; ++I) {
    Call.A = InputA(I);
    Call.B = InputB(I);
    C.Check(SQLExecute(C.S), "execute");
    if (I == 0) CheckOneColumn(C, E);
    const SQLRETURN Rc = SQLFetch(C.S);
    if (Rc == SQL_NO_DATA) Die("raw ODBC's call " + std::to_string(I) + " gave no row");
    C.Check(Rc, "fetch");
    SQLINTEGER Value = 0;
    SQLLEN Ind = 0;
    C.Check(SQLGetData(C.S, 1, SQL_C_SLONG, &Value, sizeof Value, &Ind), "get data");
    if (Ind == SQL_NULL_DATA) Die("raw ODBC's call " + std::to_string(I) + " gave a null output");
    Sum += Value;
    C.Check(SQLFreeStmt(C.S, SQL_CLOSE), "close");
  }
  const double Time = Seconds(Start);
  CheckSum(E, Sum, Rows, "raw");
  return Time;
}

double CallFloor(RawConnection& Conn, const TEngine& E, long Rows) {
  RawStatement C(Conn.Dbc);
  RawCall Call;
  const bool Bound = IsMariaDB(E);
  long long Sum = 0;
  const auto Start = Clock::now();
  PrepareCall(C, E, Call);
  if (!Bound) C.Check(SQLBindCol(C.S, 1, SQL_C_SLONG, &Call.Out, sizeof Call.Out, &Call.OutInd), "bind column");
  for (long I = 0; I < Rows; ++I) {
    Call.A = InputA(I);
    Call.B = InputB(I);
    C.Check(SQLExecute(C.S), "execute");
    if (!Bound) {
      const SQLRETURN Rc = SQLFetch(C.S);
      if (Rc == SQL_NO_DATA) Die("the floor's call " + std::to_string(I) + " gave no row");
      C.Check(Rc, "fetch");
    }
    if (Call.OutInd == SQL_NULL_DATA) Die("the floor's call " + std::to_string(I) + " gave a null output");
    Sum += Call.Out;
    C.Check(SQLFreeStmt(C.S, SQL_CLOSE), "close");
  }
  const double Time = Seconds(Start);
  CheckSum(E, Sum, Rows, "floor");
  return Time;
}

// --- Runs and results -----------------------------------------------------------

struct TTimes {
  double Dataset = -1, Prepare = -1, Raw = -1, Floor = -1;
};

// Keeps the smaller of a best time so far (negative: none yet) and `Time`.
void KeepBest(double& Best, double Time) {
  if (Time >= 0 && (Best < 0 || Time < Best)) Best = Time;
}

// The ways asked for (--ways), as ",dataset,raw,".
std::string Ways = ",dataset,raw,floor,";
bool Runs(const char* Way) { return Ways.find("," + std::string(Way) + ",") != std::string::npos; }

TTimes Measure(const TEngine& E, long Rows, int Repeat) {
  TTimes Best;
  const TCursorMode Wanted = E.SetPos ? cmSetPos : cmPositionedSql;
  MakeRoutine(E);
  // The ways take turns in every round, so that a change of the machine's
  // load (round trips to the servers vary severalfold over seconds here)
  // falls on all of them alike.
  for (int I = 0; I < Repeat; ++I) {
    // Connections are made before the clock starts.
    auto Db = OpenDatabase(E.Ds);
    if (Db->CursorMode() != Wanted)
      Die(E.Kind + " connects in cursor mode " + std::to_string(static_cast<int>(Db->CursorMode())) + ", not " +
          std::to_string(static_cast<int>(Wanted)));
    RawConnection Conn(E.Ds);
    if (Runs("dataset")) {
      double Prepare = 0;
      KeepBest(Best.Dataset, CallDataset(*Db, E, Rows, Prepare));
      KeepBest(Best.Prepare, Prepare);
    }
    if (Runs("raw")) KeepBest(Best.Raw, CallRaw(Conn, E, Rows));
    if (Runs("floor")) KeepBest(Best.Floor, CallFloor(Conn, E, Rows));
  }
  DropRoutine(E);
  return Best;
}

std::string Fixed(double Value, int Decimals) {
  if (Value < 0) return "n/a";
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.*f", Decimals, Value);
  return Text;
}

// `Of` / `To`, or "n/a" where a way did not run.
std::string Ratio(double Of, double To, int Decimals) { return Of > 0 && To > 0 ? Fixed(Of / To, Decimals) : "n/a"; }

// Microseconds per call, or "n/a".
std::string PerCall(double Time, long Rows) { return Fixed(Time < 0 ? -1 : Time * 1e6 / static_cast<double>(Rows), 1); }

std::string LoadAverage() {
  char Line[128] = {};
  if (FILE* F = std::fopen("/proc/loadavg", "r")) {
    if (std::fgets(Line, sizeof Line, F) == nullptr) Line[0] = 0;
    std::fclose(F);
  }
  std::string Text = Line;
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == ' ')) Text.pop_back();
  return Text.empty() ? "unknown" : Text;
}

std::vector<std::string> ListOf(const std::string& Text) {
  std::vector<std::string> Items;
  std::stringstream List(Text);
  for (std::string Item; std::getline(List, Item, ',');)
    if (!Item.empty()) Items.push_back(Item);
  return Items;
}

}  // namespace

int main(int Argc, char** Argv) {
  long Rows = 10000;
  int Repeat = 3;
  std::vector<std::string> Engines{"mariadb", "postgres", "postgres-noupd"};
  for (int I = 1; I < Argc; ++I) {
    const std::string A = Argv[I];
    auto Next = [&]() -> std::string {
      if (I + 1 >= Argc) Die("missing value after " + A);
      return Argv[++I];
    };
    if (A == "--rows") {
      Rows = std::stol(Next());
    } else if (A == "--repeat") {
      Repeat = std::stoi(Next());
    } else if (A == "--engines") {
      Engines = ListOf(Next());
    } else if (A == "--ways") {
      Ways = "," + Next() + ",";
    } else {
      Die("unknown argument " + A + " (--rows N, --repeat N, --engines a,b, --ways a,b)");
    }
  }
  // The inputs and their sums stay within 32-bit outputs.
  if (Rows < 1 || Repeat < 1) Die("--rows and --repeat need a positive number");
  if (Rows > 100000000) Die("--rows takes at most 100,000,000 calls");
  test::EnsureOdbcConfig();
  const std::string LoadBefore = LoadAverage();
  std::string Last = "ratios:";
  std::vector<std::string> Report;
  for (const std::string& Kind : Engines) {
    const TEngine E = EngineOf(Kind);
    std::string Why;
    if (!test::ServerAvailable(E.Ds, &Why)) Die(Why);
    char Head[200];
    std::snprintf(Head, sizeof Head, "%s (%s), %s as \"%s\", %ld calls, best of %d", Kind.c_str(),
                  E.SetPos ? "cmSetPos" : "cmPositionedSql", RoutineOf(E), CallTextOf(E).c_str(), Rows, Repeat);
    Report.push_back(Head);
    std::snprintf(Head, sizeof Head, "  %-6s %10s %10s %9s %9s %12s %14s %16s %12s %14s", "op", "dataset s",
                  "prepare s", "raw s", "floor s", "dataset/raw", "dataset/floor", "dataset us/call", "raw us/call",
                  "floor us/call");
    Report.push_back(Head);
    const TTimes T = Measure(E, Rows, Repeat);
    char Line[240];
    std::snprintf(Line, sizeof Line, "  %-6s %10s %10s %9s %9s %12s %14s %16s %12s %14s", "proc",
                  Fixed(T.Dataset, 3).c_str(), Fixed(T.Prepare, 4).c_str(), Fixed(T.Raw, 3).c_str(),
                  Fixed(T.Floor, 3).c_str(), Ratio(T.Dataset, T.Raw, 3).c_str(), Ratio(T.Dataset, T.Floor, 3).c_str(),
                  PerCall(T.Dataset, Rows).c_str(), PerCall(T.Raw, Rows).c_str(), PerCall(T.Floor, Rows).c_str());
    Report.push_back(Line);
    Last += " " + Kind + " proc/raw=" + Ratio(T.Dataset, T.Raw, 3) + " proc/floor=" + Ratio(T.Dataset, T.Floor, 3);
  }
  std::printf("load (1, 5, 15 min; /proc/loadavg) before: %s, after: %s; %ld cores\n", LoadBefore.c_str(),
              LoadAverage().c_str(), ::sysconf(_SC_NPROCESSORS_ONLN));
  for (const std::string& Line : Report) std::printf("%s\n", Line.c_str());
  std::printf("%s\n", Last.c_str());
  return 0;
}
