// Browsing a table with TODBCTable against raw ODBC and pyodbc, on SQLite,
// PostgreSQL and MariaDB. The table has an integer, a VARCHAR(30), a
// DECIMAL(10,2), a DATE and a nullable VARCHAR(30) column; every way reads
// every value of every row in its natural type:
//
//   table     TODBCTable: Open, First, Next to Eof, each field read as
//             integer, string, float, date and (null test, string);
//   raw       the same fetch calls on a static cursor with the same
//             attributes (blocks of 20 rows into a row array), values
//             bound and converted by hand;
//   uni       a unidirectional TODBCTable;
//   forward   a raw SQLFetch loop on a forward-only statement;
//   floor     the raw loop's calls with no value read: what the driver
//             itself costs, so pyodbc/floor is the most any reader of this
//             driver could gain over pyodbc;
//   pyodbc    Debian's python3-pyodbc iterating the same query;
//   qt        Qt's QSqlQuery (forward-only) over its ODBC driver.
//
// Each way runs several times (--repeat, 3 by default; pyodbc and Qt as
// many times, each run in a process of its own) and the best run counts.
// Then the peak memory of a unidirectional table browse and of a raw
// forward-only loop are measured in child processes over 10,000 and
// 1,000,000 rows: the drivers keep whole results in memory, so the table's
// growth is set against the raw loop's. Qt's QSqlQuery runs in the helper
// program qt_browse (built when Qt's SQL module is installed; n/a
// otherwise).
// The last line holds the ratios; pyodbc/uni sets pyodbc against the
// unidirectional table, both reading forward-only statements.
//
//   table_browse [--rows N] [--repeat N] [--engines sqlite,postgres,mariadb] [--no-memory]
//                [--ways table,raw,uni,forward,floor,pyodbc,qt]   (all by default)
//   table_browse --memory ENGINE table|raw ROWS   (child mode: prints rows and peak RSS)
//
// Servers: scripts/servers start (the tests' private configuration is used).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/Field.h"
#include "zephrin/rtl/DateTime.h"

using namespace zephrin;
using Clock = std::chrono::steady_clock;

namespace {

const char* const Table = "bench_browse";

[[noreturn]] void Die(const std::string& Text) {
  std::fprintf(stderr, "table_browse: %s\n", Text.c_str());
  std::exit(1);
}

test::DataSource SourceOf(const std::string& Kind) {
  if (Kind == "sqlite") {
    // One database file per process, reused by every way of this engine.
    static test::DataSource Sqlite = test::FreshSqlite();
    return Sqlite;
  }
  if (Kind == "postgres") return test::Postgres(true);
  if (Kind == "mariadb") return test::MariaDB();
  Die("unknown engine " + Kind);
}

std::string FillSql(const std::string& Kind, long Rows) {
  const std::string Last = std::to_string(Rows - 1);
  const std::string T = Table;
  if (Kind == "sqlite")
    return "INSERT INTO " + T + " WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n < " + Last +
           ") SELECT n, 'name ' || n, (n % 100000) * 0.25, date('2020-01-01', '+' || (n % 3000) || ' days'), "
           "CASE WHEN n % 3 = 0 THEN NULL ELSE 'opt ' || n END FROM s";
  if (Kind == "postgres")
    return "INSERT INTO " + T +
           " SELECT n, 'name ' || n, (n % 100000) * 0.25, DATE '2020-01-01' + (n % 3000), "
           "CASE WHEN n % 3 = 0 THEN NULL ELSE 'opt ' || n END FROM generate_series(0, " +
           Last + ") n";
  return "INSERT INTO " + T +
         " SELECT seq, CONCAT('name ', seq), (seq % 100000) * 0.25, "
         "DATE_ADD('2020-01-01', INTERVAL (seq % 3000) DAY), IF(seq % 3 = 0, NULL, CONCAT('opt ', seq)) FROM "
         "seq_0_to_" +
         Last;
}

void MakeTable(const test::DataSource& Ds, const std::string& Kind, long Rows) {
  test::ExecSql(Ds, {std::string("DROP TABLE IF EXISTS ") + Table,
                     std::string("CREATE TABLE ") + Table +
                         " (id INTEGER, name VARCHAR(30), amount DECIMAL(10,2), d DATE, opt VARCHAR(30) NULL)",
                     FillSql(Kind, Rows)});
}

double Seconds(Clock::time_point From) { return std::chrono::duration<double>(Clock::now() - From).count(); }

// What a browse saw, so that no way can skip its work.
struct Tally {
  long Rows = 0;
  double Sum = 0;
  void Add(long Id, std::size_t NameLength, double Amount, double Date, bool OptNull, std::size_t OptLength) {
    ++Rows;
    Sum += static_cast<double>(Id) + static_cast<double>(NameLength) + Amount + Date +
           (OptNull ? 0.0 : static_cast<double>(OptLength));
  }
};

// Best time of `Repeat` runs; every run must see `Rows` rows and the same sum.
double Best(int Repeat, long Rows, const std::function<Tally()>& Once, const char* Name, double& Sum) {
  double BestTime = 1e100;
  for (int I = 0; I < Repeat; ++I) {
    const auto Start = Clock::now();
    const Tally T = Once();
    BestTime = std::min(BestTime, Seconds(Start));
    if (T.Rows != Rows) Die(std::string(Name) + " saw " + std::to_string(T.Rows) + " rows");
    if (Sum == 0)
      Sum = T.Sum;
    else if (std::fabs(T.Sum - Sum) > 1e-6 * std::fabs(Sum))
      Die(std::string(Name) + " read other values");
  }
  return BestTime;
}

// --- Zephrin ---------------------------------------------------------------------

// A database component connected to `Ds`.
std::unique_ptr<TODBCDatabase> OpenDatabase(const test::DataSource& Ds) {
  auto Db = std::make_unique<TODBCDatabase>(nullptr);
  Db->SetDataSourceName(Ds.dsn);
  Db->SetLoginPrompt(false);
  Db->Params()->SetValues("USER NAME", Ds.user);
  Db->Params()->SetValues("PASSWORD", Ds.password);
  Db->Open();
  return Db;
}

Tally BrowseTable(TODBCDatabase& Db, bool Uni) {
  TODBCTable T(nullptr);
  T.SetDataBase(&Db);
  T.SetTableName(Table);
  T.SetUniDirectional(Uni);
  T.Open();
  TField* Id = T.FieldByName("id");
  TField* Name = T.FieldByName("name");
  TField* Amount = T.FieldByName("amount");
  TField* D = T.FieldByName("d");
  TField* Opt = T.FieldByName("opt");
  Tally R;
  if (!Uni) T.First();
  for (; !T.Eof(); T.Next()) {
    const bool OptNull = Opt->IsNull();
    R.Add(Id->AsInteger(), Name->AsString().size(), Amount->AsFloat(), D->AsDateTime(), OptNull,
          OptNull ? 0 : Opt->AsString().size());
  }
  T.Close();
  return R;
}

// --- Raw ODBC ----------------------------------------------------------------------

void Check(SQLRETURN Rc, SQLSMALLINT Type, SQLHANDLE Handle, const char* What) {
  if (SQL_SUCCEEDED(Rc)) return;
  SQLCHAR State[6] = {0}, Message[512] = {0};
  SQLINTEGER Native = 0;
  SQLSMALLINT Length = 0;
  SQLGetDiagRec(Type, Handle, 1, State, &Native, Message, sizeof Message, &Length);
  Die(std::string(What) + ": " + reinterpret_cast<char*>(State) + " " + reinterpret_cast<char*>(Message));
}

// A date as text "yyyy-mm-dd" to the day number the table's date fields give.
double DateValue(const char* Text) {
  int Y = 0, M = 0, D = 0;
  std::sscanf(Text, "%d-%d-%d", &Y, &M, &D);
  return EncodeDate(Y, M, D);
}

// A raw ODBC connection with the driver's own cursors.
struct RawConnection {
  SQLHENV Env = SQL_NULL_HENV;
  SQLHDBC Dbc = SQL_NULL_HDBC;
  explicit RawConnection(const test::DataSource& Ds) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &Env);
    SQLSetEnvAttr(Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, Env, &Dbc);
    SQLSetConnectAttr(Dbc, SQL_ATTR_ODBC_CURSORS, reinterpret_cast<SQLPOINTER>(SQL_CUR_USE_DRIVER), 0);
    Check(SQLConnect(Dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Ds.dsn.c_str())), SQL_NTS,
                     reinterpret_cast<SQLCHAR*>(const_cast<char*>(Ds.user.c_str())), SQL_NTS,
                     reinterpret_cast<SQLCHAR*>(const_cast<char*>(Ds.password.c_str())), SQL_NTS),
          SQL_HANDLE_DBC, Dbc, "connect");
  }
  ~RawConnection() {
    SQLDisconnect(Dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, Env);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
};

// One row of the raw loops' row array: the values, then their lengths.
struct RawRow {
  SQLINTEGER Id;
  char Name[32], Amount[16], Date[16], Opt[32];
  SQLLEN IdInd, NameInd, AmountInd, DateInd, OptInd;
};

// `ForwardOnly`: a forward-only statement read with SQLFetch, one row per
// call. Otherwise the table's calls: a static cursor fetching blocks of 20
// rows into a row array, one absolute fetch of row 1, then next fetches.
// Without `Read` the rows are only counted (the driver's own cost).
Tally BrowseRaw(SQLHDBC Dbc, bool ForwardOnly, bool Read = true) {
  SQLHSTMT S = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &S);
  SQLSetStmtAttr(S, SQL_ATTR_CURSOR_TYPE,
                 reinterpret_cast<SQLPOINTER>(ForwardOnly ? SQL_CURSOR_FORWARD_ONLY : SQL_CURSOR_STATIC),
                 SQL_IS_UINTEGER);
  SQLSetStmtAttr(S, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_VALUES), SQL_IS_INTEGER);
  SQLSetStmtAttr(S, SQL_ATTR_USE_BOOKMARKS, reinterpret_cast<SQLPOINTER>(SQL_UB_OFF), SQL_IS_INTEGER);
  const std::string Sql = std::string("SELECT * FROM ") + Table;
  Check(SQLPrepare(S, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Sql.c_str())), SQL_NTS), SQL_HANDLE_STMT, S,
        "prepare");
  Check(SQLExecute(S), SQL_HANDLE_STMT, S, "execute");
  const SQLULEN Block = ForwardOnly ? 1 : 20;
  std::vector<RawRow> Rows(Block);
  SQLULEN Fetched = 0;
  if (ForwardOnly) {
    SQLSetStmtAttr(S, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), SQL_IS_INTEGER);
  } else {
    SQLSetStmtAttr(S, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(RawRow)), SQL_IS_UINTEGER);
    SQLSetStmtAttr(S, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(Block), SQL_IS_UINTEGER);
    SQLSetStmtAttr(S, SQL_ATTR_ROWS_FETCHED_PTR, &Fetched, 0);
  }
  RawRow& R0 = Rows[0];
  SQLBindCol(S, 1, SQL_C_SLONG, &R0.Id, 0, &R0.IdInd);
  SQLBindCol(S, 2, SQL_C_CHAR, R0.Name, sizeof R0.Name, &R0.NameInd);
  SQLBindCol(S, 3, SQL_C_CHAR, R0.Amount, sizeof R0.Amount, &R0.AmountInd);
  SQLBindCol(S, 4, SQL_C_CHAR, R0.Date, sizeof R0.Date, &R0.DateInd);
  SQLBindCol(S, 5, SQL_C_CHAR, R0.Opt, sizeof R0.Opt, &R0.OptInd);
  Tally T;
  auto Take = [&](const RawRow& R) {
    if (!Read) {
      ++T.Rows;
      return;
    }
    const std::string N(R.Name, R.NameInd > 0 ? static_cast<std::size_t>(R.NameInd) : 0);
    const bool OptNull = R.OptInd == SQL_NULL_DATA;
    const std::string O = OptNull ? std::string() : std::string(R.Opt, static_cast<std::size_t>(R.OptInd));
    T.Add(R.Id, N.size(), std::strtod(R.Amount, nullptr), DateValue(R.Date), OptNull, O.size());
  };
  if (ForwardOnly) {
    while (SQL_SUCCEEDED(SQLFetch(S))) Take(R0);
  } else {
    for (SQLRETURN Rc = SQLFetchScroll(S, SQL_FETCH_ABSOLUTE, 1); SQL_SUCCEEDED(Rc);
         Rc = SQLFetchScroll(S, SQL_FETCH_NEXT, 0))
      for (SQLULEN I = 0; I < Fetched; ++I) Take(Rows[I]);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, S);
  return T;
}

// --- pyodbc --------------------------------------------------------------------------

// Runs the same browse in /usr/bin/python3 with pyodbc; returns its time in
// seconds, or a negative value when pyodbc is not there. The time covers
// the statement from its execution to its release, as every other way's
// does (the drivers free the rows they hold when the statement goes). The
// password goes to the child in its environment, never on its command line.
double BrowsePyodbc(const test::DataSource& Ds, long Rows, int Repeat) {
  const std::string Script =
      "import os, sys, time, pyodbc\n"
      "c = pyodbc.connect('DSN=' + os.environ['ZB_DSN'] + ';UID=' + os.environ['ZB_USER'] + ';PWD=' + "
      "os.environ['ZB_PASSWORD'])\n"
      "c.setdecoding(pyodbc.SQL_WCHAR, encoding='utf-8', ctype=pyodbc.SQL_CHAR)\n"
      "c.setdecoding(pyodbc.SQL_CHAR, encoding='utf-8', ctype=pyodbc.SQL_CHAR)\n"
      "t = time.perf_counter()\n"
      "cur = c.cursor()\n"
      "cur.execute('SELECT * FROM " +
      std::string(Table) +
      "')\n"
      "n = 0\n"
      "for r in cur:\n"
      "    a, b, m, d, o = r[0], r[1], float(r[2]), r[3], r[4]\n"
      "    n += 1\n"
      "cur.close()\n"
      "print(time.perf_counter() - t, n)\n";
  ::setenv("ZB_DSN", Ds.dsn.c_str(), 1);
  ::setenv("ZB_USER", Ds.user.c_str(), 1);
  ::setenv("ZB_PASSWORD", Ds.password.c_str(), 1);
  const std::string Path = "/tmp/table_browse_" + std::to_string(::getpid()) + ".py";
  if (FILE* F = std::fopen(Path.c_str(), "w")) {
    std::fputs(Script.c_str(), F);
    std::fclose(F);
  } else {
    return -1;
  }
  double Best = -1;
  for (int I = 0; I < Repeat; ++I) {
    FILE* P = ::popen(("/usr/bin/python3 " + Path).c_str(), "r");
    if (P == nullptr) break;
    double Time = -1;
    long N = 0;
    if (std::fscanf(P, "%lf %ld", &Time, &N) != 2) Time = -1;
    ::pclose(P);
    if (Time < 0 || N != Rows) break;
    Best = Best < 0 ? Time : std::min(Best, Time);
  }
  ::unsetenv("ZB_PASSWORD");
  std::remove(Path.c_str());
  return Best;
}

// Runs the same browse with Qt's QSqlQuery over its ODBC driver (the helper
// program qt_browse, built when Qt is there); seconds, or negative.
double BrowseQt(const test::DataSource& Ds, long Rows, int Repeat) {
#ifdef ZEPHRIN_QT_BROWSE
  ::setenv("ZB_DSN", Ds.dsn.c_str(), 1);
  ::setenv("ZB_USER", Ds.user.c_str(), 1);
  ::setenv("ZB_PASSWORD", Ds.password.c_str(), 1);
  double Best = -1;
  for (int I = 0; I < Repeat; ++I) {
    FILE* P = ::popen(ZEPHRIN_QT_BROWSE, "r");
    if (P == nullptr) break;
    double Time = -1, Sum = 0;
    long N = 0;
    if (std::fscanf(P, "%lf %ld %lf", &Time, &N, &Sum) != 3) Time = -1;
    ::pclose(P);
    if (Time < 0 || N != Rows) break;
    Best = Best < 0 ? Time : std::min(Best, Time);
  }
  ::unsetenv("ZB_PASSWORD");
  return Best;
#else
  (void)Ds;
  (void)Rows;
  (void)Repeat;
  return -1;
#endif
}

// --- Peak memory of a unidirectional browse ---------------------------------------

long PeakKilobytes() {
  rusage U{};
  ::getrusage(RUSAGE_SELF, &U);
  return U.ru_maxrss;
}

// Child mode: browses the table already filled, unidirectionally with the
// table component (`Way` "table") or with a raw forward-only SQLFetch loop
// ("raw"), and prints the rows seen and the peak resident size.
int MemoryChild(const std::string& Kind, const std::string& Way, long Rows) {
  test::EnsureOdbcConfig();
  const test::DataSource Ds = SourceOf(Kind);
  // Each process has SQLite databases of its own: the child fills its table
  // itself (the driver holds no rows of an INSERT ... SELECT).
  if (Kind == "sqlite") MakeTable(Ds, Kind, Rows);
  Tally T;
  if (Way == "table") {
    auto Db = OpenDatabase(Ds);
    T = BrowseTable(*Db, true);
  } else {
    RawConnection C(Ds);
    T = BrowseRaw(C.Dbc, true);
  }
  std::printf("%ld %ld\n", T.Rows, PeakKilobytes());
  return 0;
}

// Peak kilobytes of a child browsing the table the `Way` way, or -1.
long PeakOfChild(const std::string& Self, const std::string& Kind, const std::string& Way, long Rows) {
  FILE* P = ::popen((Self + " --memory " + Kind + " " + Way + " " + std::to_string(Rows)).c_str(), "r");
  if (P == nullptr) return -1;
  long N = 0, Peak = 0;
  const int Got = std::fscanf(P, "%ld %ld", &N, &Peak);
  ::pclose(P);
  return Got == 2 && N == Rows ? Peak : -1;
}

struct Result {
  std::string Kind;
  long Rows = 0;
  double Table = 0, Raw = 0, Uni = 0, Forward = 0, Floor = 0, Pyodbc = -1, Qt = -1;
  // Peak KiB of a unidirectional table and of a raw forward-only loop,
  // over 10,000 and 1,000,000 rows.
  long Uni10k = -1, Uni1M = -1, Raw10k = -1, Raw1M = -1;
};

std::string Fixed(double Value, int Decimals) {
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.*f", Decimals, Value);
  return Text;
}

// `Of` / `To`, or "n/a" where a way did not run or is not there.
std::string Ratio(double Of, double To, int Decimals) { return Of > 0 && To > 0 ? Fixed(Of / To, Decimals) : "n/a"; }

}  // namespace

int main(int Argc, char** Argv) {
  // The memory children browse the table this process made: parent and
  // children work in the servers' shared test database. The private ODBC
  // configuration is written as the program starts, so the setting takes
  // effect through a fresh start.
  if (const char* Shared = std::getenv("ZEPHRIN_TEST_SHARED_DATABASE"); Shared == nullptr || *Shared == 0) {
    ::setenv("ZEPHRIN_TEST_SHARED_DATABASE", "1", 1);
    ::execv("/proc/self/exe", Argv);
    Die(std::string("cannot start again: ") + std::strerror(errno));
  }
  if (Argc == 5 && std::string(Argv[1]) == "--memory") return MemoryChild(Argv[2], Argv[3], std::stol(Argv[4]));
  long Rows = 100000;
  int Repeat = 3;
  bool Memory = true;
  std::vector<std::string> Engines{"sqlite", "postgres", "mariadb"};
  std::string Ways = ",table,raw,uni,forward,floor,pyodbc,qt,";
  for (int I = 1; I < Argc; ++I) {
    const std::string A = Argv[I];
    auto Next = [&]() -> std::string {
      if (I + 1 >= Argc) Die("missing value after " + A);
      return Argv[++I];
    };
    if (A == "--rows")
      Rows = std::stol(Next());
    else if (A == "--repeat")
      Repeat = std::stoi(Next());
    else if (A == "--no-memory")
      Memory = false;
    else if (A == "--ways")
      Ways = "," + Next() + ",";
    else if (A == "--engines") {
      Engines.clear();
      std::stringstream List(Next());
      for (std::string E; std::getline(List, E, ',');) Engines.push_back(E);
    } else
      Die("unknown argument " + A + " (--rows N, --repeat N, --engines a,b, --no-memory, --ways a,b)");
  }
  const auto Runs = [&](const char* Way) { return Ways.find("," + std::string(Way) + ",") != std::string::npos; };
  test::EnsureOdbcConfig();
  std::vector<Result> Results;
  for (const std::string& Kind : Engines) {
    const test::DataSource Ds = SourceOf(Kind);
    std::string Why;
    if (!test::ServerAvailable(Ds, &Why)) Die(Why);
    MakeTable(Ds, Kind, Rows);
    Result R;
    R.Kind = Kind;
    R.Rows = Rows;
    // Connections are made before the clock starts: every way times its
    // statement, its fetching and its reading of the values.
    double Sum = 0;
    {
      RawConnection C(Ds);
      auto Db = OpenDatabase(Ds);
      if (Runs("raw"))
        R.Raw = Best(
            Repeat, Rows, [&] { return BrowseRaw(C.Dbc, false); }, "raw", Sum);
      if (Runs("table"))
        R.Table = Best(
            Repeat, Rows, [&] { return BrowseTable(*Db, false); }, "table", Sum);
      if (Runs("forward"))
        R.Forward = Best(
            Repeat, Rows, [&] { return BrowseRaw(C.Dbc, true); }, "forward", Sum);
      if (Runs("uni"))
        R.Uni = Best(
            Repeat, Rows, [&] { return BrowseTable(*Db, true); }, "uni", Sum);
      double Counted = 0;
      if (Runs("floor"))
        R.Floor = Best(
            Repeat, Rows, [&] { return BrowseRaw(C.Dbc, false, false); }, "floor", Counted);
    }
    if (Runs("pyodbc")) R.Pyodbc = BrowsePyodbc(Ds, Rows, Repeat);
    if (Runs("qt")) R.Qt = BrowseQt(Ds, Rows, Repeat);
    test::ExecSql(Ds, {std::string("DROP TABLE IF EXISTS ") + Table});
    if (Memory) {
      const std::string Self = "/proc/" + std::to_string(::getpid()) + "/exe";
      MakeTable(Ds, Kind, 10000);
      R.Uni10k = PeakOfChild(Self, Kind, "table", 10000);
      R.Raw10k = PeakOfChild(Self, Kind, "raw", 10000);
      MakeTable(Ds, Kind, 1000000);
      R.Uni1M = PeakOfChild(Self, Kind, "table", 1000000);
      R.Raw1M = PeakOfChild(Self, Kind, "raw", 1000000);
      test::ExecSql(Ds, {std::string("DROP TABLE IF EXISTS ") + Table});
    }
    Results.push_back(R);
  }
  std::printf(
      "%-9s %8s %9s %9s %9s %9s %9s %9s %9s   peak KiB, 10k / 1M rows: unidirectional table; raw forward loop\n",
      "engine", "rows", "table s", "raw s", "uni s", "forward s", "floor s", "pyodbc s", "qt s");
  std::string Last = "ratios:";
  for (const Result& R : Results) {
    std::printf("%-9s %8ld %9.3f %9.3f %9.3f %9.3f %9.3f %9s %9s   %ld / %ld; %ld / %ld\n", R.Kind.c_str(), R.Rows,
                R.Table, R.Raw, R.Uni, R.Forward, R.Floor, R.Pyodbc < 0 ? "n/a" : Fixed(R.Pyodbc, 3).c_str(),
                R.Qt < 0 ? "n/a" : Fixed(R.Qt, 3).c_str(), R.Uni10k, R.Uni1M, R.Raw10k, R.Raw1M);
    Last += " " + R.Kind + " table/raw=" + Ratio(R.Table, R.Raw, 3) + " uni/forward=" + Ratio(R.Uni, R.Forward, 3) +
            " pyodbc/table=" + Ratio(R.Pyodbc, R.Table, 2) + " pyodbc/uni=" + Ratio(R.Pyodbc, R.Uni, 2) +
            " qt/table=" + Ratio(R.Qt, R.Table, 2) + " pyodbc/floor=" + Ratio(R.Pyodbc, R.Floor, 2);
    // Growth of the peak from 10k to 1M rows beyond what the raw loop (the
    // driver itself) grows: 1.00 means the table keeps nothing per row.
    if (R.Uni10k > 0 && R.Uni1M > 0 && R.Raw10k > 0 && R.Raw1M > 0)
      Last += " uni-peak-1M-10k/raw=" + Fixed(double(R.Uni1M - R.Uni10k) / double(std::max(R.Raw1M - R.Raw10k, 1L)), 2);
  }
  std::printf("%s\n", Last.c_str());
  return 0;
}
