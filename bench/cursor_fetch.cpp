// Rows per second delivered by the engine cursor's GetNextRow over a table,
// on SQLite, PostgreSQL and MariaDB, against raw ODBC loops on the same
// result:
//
//   cursor   TODBC with a row set of 20, GetNextRow until the end;
//   same     a raw loop issuing the fetch calls the cursor issues (blocks
//            into a row array: one absolute fetch, then next fetches) into
//            buffers laid out as the cursor lays them out;
//   literal  a raw loop issuing the block pattern of the design: an absolute
//            fetch for each block's first row, then next fetches
//            (cmSetPos) or an absolute fetch per row (cmPositionedSql);
//   forward  a raw SQLFetch loop on a forward-only statement.
//
// Only the fetching is timed (the statement is executed first); each way is
// run several times and the best run counts. The last line holds the ratios:
// cursor/same (the cursor's overhead), literal/cursor (what linear fetching
// gains) and cursor/forward, per engine.
//
//   cursor_fetch [--rows N] [--mariadb-rows N] [--repeat N] [--engines list]
//
// Servers: scripts/servers start (the tests' private configuration is used).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/TestSupport.h"
#include "zephrin/engine/Connect.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Handles.h"

using namespace zephrin;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
  long Rows = 100000;
  long MariaRows = 1000000;
  int Repeat = 5;
  std::vector<std::string> Engines{"sqlite", "postgres", "mariadb"};
};

[[noreturn]] void Die(const std::string& Text) {
  std::fprintf(stderr, "cursor_fetch: %s\n", Text.c_str());
  std::exit(1);
}

void Check(SQLRETURN Rc, SQLSMALLINT Type, SQLHANDLE Handle, const char* What) {
  if (Succeeded(Rc)) return;
  SQLCHAR State[6] = {0}, Message[512] = {0};
  SQLINTEGER Native = 0;
  SQLSMALLINT Length = 0;
  SQLGetDiagRec(Type, Handle, 1, State, &Native, Message, sizeof Message, &Length);
  Die(std::string(What) + ": " + reinterpret_cast<char*>(State) + " " + reinterpret_cast<char*>(Message));
}

// One connection through the engine.
struct Connection {
  SQLHENV Env = SQL_NULL_HENV;
  SQLHDBC Dbc = SQL_NULL_HDBC;
  TCursorMode Mode = cmNone;
  explicit Connection(const test::DataSource& Ds) {
    AllocEnvironment(Env);
    Connect(Dbc, Env, Ds.dsn, Ds.user, Ds.password, Mode);
  }
  ~Connection() {
    SQLDisconnect(Dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, Env);
  }
  // A statement prepared like a dataset's: static (or forward-only),
  // updatable by values, no bookmarks; then executed.
  SQLHSTMT Run(const std::string& Sql, bool ForwardOnly) const {
    SQLHSTMT S = AllocStatement(Dbc);
    SQLSetStmtAttr(S, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), SQL_IS_INTEGER);
    SQLSetStmtAttr(S, SQL_ATTR_CURSOR_TYPE,
                   reinterpret_cast<SQLPOINTER>(ForwardOnly ? SQL_CURSOR_FORWARD_ONLY : SQL_CURSOR_STATIC),
                   SQL_IS_UINTEGER);
    SQLSetStmtAttr(S, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_VALUES), SQL_IS_INTEGER);
    SQLSetStmtAttr(S, SQL_ATTR_USE_BOOKMARKS, reinterpret_cast<SQLPOINTER>(SQL_UB_OFF), SQL_IS_INTEGER);
    Check(SQLPrepare(S, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Sql.c_str())), SQL_NTS), SQL_HANDLE_STMT, S,
          "prepare");
    return S;
  }
};

std::string FillSql(const std::string& Kind, const std::string& T, long Rows) {
  const std::string Last = std::to_string(Rows - 1);
  if (Kind == "sqlite")
    return "INSERT INTO " + T + " WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n < " + Last +
           ") SELECT n, 'row ' || n, n * 0.5 FROM s";
  if (Kind == "postgres")
    return "INSERT INTO " + T + " SELECT n, 'row ' || n, n * 0.5 FROM generate_series(0, " + Last + ") n";
  return "INSERT INTO " + T + " SELECT seq, CONCAT('row ', seq), seq * 0.5 FROM seq_0_to_" + Last;
}

double Seconds(Clock::time_point From) { return std::chrono::duration<double>(Clock::now() - From).count(); }

// Best time of `Repeat` runs of `Once`, which returns the rows it saw and
// the time its fetching took.
double Best(int Repeat, long Rows, const std::function<long(double&)>& Once, const char* Name) {
  double BestTime = 1e100;
  for (int I = 0; I < Repeat; ++I) {
    double Time = 0;
    const long Seen = Once(Time);
    if (Seen != Rows) Die(std::string(Name) + " saw " + std::to_string(Seen) + " rows of " + std::to_string(Rows));
    BestTime = std::min(BestTime, Time);
  }
  return BestTime;
}

struct Result {
  std::string Kind;
  long Rows = 0;
  double Cursor = 0, Same = 0, Literal = 0, Forward = 0;
  long LiteralRows = 0;
};

Result Measure(const std::string& Kind, long Rows, long LiteralRows, int Repeat) {
  const test::DataSource Ds = Kind == "sqlite"     ? test::FreshSqlite()
                              : Kind == "postgres" ? test::Postgres(true)
                                                   : test::MariaDB();
  std::string Why;
  if (!test::ServerAvailable(Ds, &Why)) Die(Why);
  const std::string T = "zb_fetch_" + std::to_string(::getpid());
  const char* Double = Kind == "postgres" ? "DOUBLE PRECISION" : "DOUBLE";
  std::fprintf(stderr, "%s: filling %ld rows...\n", Kind.c_str(), Rows);
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS " + T,
                     "CREATE TABLE " + T + " (id INTEGER, tag VARCHAR(20), val " + std::string(Double) + ")",
                     FillSql(Kind, T, Rows)});
  const std::string Select = "SELECT id, tag, val FROM " + T;

  Connection Conn(Ds);
  Result R{Kind, Rows};
  const std::int16_t RowSet = 20;

  // The engine cursor.
  auto CursorRun = [&](double& Time) -> long {
    SQLHSTMT S = Conn.Run(Select, false);
    long Seen = 0;
    {
      TODBC C(Conn.Dbc, S, T, Conn.Mode);
      ExecuteStatement(S);
      std::vector<unsigned char> Record(C.Props().RecordSize());
      const Clock::time_point Start = Clock::now();
      C.SetRowSet(RowSet, C.Props().RecordSize(), TRowSetStart::AllocateAndFetch, TCursorDirection::Scrollable);
      while (C.GetNextRow(Record.data()) == rsRow) ++Seen;
      Time = Seconds(Start);
    }
    FreeStatement(S);
    return Seen;
  };

  // Raw loops into buffers bound exactly as the cursor binds them.
  auto Raw = [&](double& Time, bool ForwardOnly, const std::function<long(SQLHSTMT)>& Loop) {
    SQLHSTMT S = Conn.Run(Select, ForwardOnly);
    long Seen = 0;
    {
      TODBC Layout(Conn.Dbc, S, T, Conn.Mode);
      std::vector<unsigned char> Buffer(Layout.Props().RecordSize());
      Layout.BindColumns(Buffer.data(), TBindColumns::All);
      ExecuteStatement(S);
      const Clock::time_point Start = Clock::now();
      Seen = Loop(S);
      Time = Seconds(Start);
    }
    FreeStatement(S);
    return Seen;
  };
  // The cursor's calls: blocks of RowSet rows into a row array (each row the
  // row image, then one length/indicator per column), one absolute fetch of
  // row 1, then next fetches.
  auto SameRun = [&](double& Time) -> long {
    SQLHSTMT S = Conn.Run(Select, false);
    long Seen = 0;
    {
      TODBC Layout(Conn.Dbc, S, T, Conn.Mode);
      const std::size_t Row = Layout.Props().RecordSize();
      const std::size_t IndicatorOffset = (Row + sizeof(SQLLEN) - 1) / sizeof(SQLLEN) * sizeof(SQLLEN);
      const std::size_t Stride = IndicatorOffset + sizeof(SQLLEN) * Layout.Columns().size();
      std::vector<SQLLEN> Array(RowSet * Stride / sizeof(SQLLEN) + 1, 0);
      auto* Bytes = reinterpret_cast<unsigned char*>(Array.data());
      SQLULEN Fetched = 0;
      SQLSetStmtAttr(S, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(Stride), SQL_IS_UINTEGER);
      SQLSetStmtAttr(S, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(RowSet)),
                     SQL_IS_UINTEGER);
      SQLSetStmtAttr(S, SQL_ATTR_ROWS_FETCHED_PTR, &Fetched, 0);
      for (std::size_t I = 0; I < Layout.Columns().size(); ++I) {
        const TColumnDesc& D = Layout.Columns()[I];
        SQLBindCol(S, static_cast<SQLUSMALLINT>(I + 1), D.BufferType(), Bytes + D.DataOffset(),
                   static_cast<SQLLEN>(D.BindLength()), reinterpret_cast<SQLLEN*>(Bytes + IndicatorOffset) + I);
      }
      ExecuteStatement(S);
      const Clock::time_point Start = Clock::now();
      for (SQLRETURN Rc = SQLFetchScroll(S, SQL_FETCH_ABSOLUTE, 1); Succeeded(Rc);
           Rc = SQLFetchScroll(S, SQL_FETCH_NEXT, 0))
        Seen += static_cast<long>(Fetched);
      Time = Seconds(Start);
    }
    FreeStatement(S);
    return Seen;
  };
  auto ForwardRun = [&](double& Time) -> long {
    return Raw(Time, true, [&](SQLHSTMT S) {
      long Seen = 0;
      while (Succeeded(SQLFetch(S))) ++Seen;
      return Seen;
    });
  };
  // The three ways take turns, so that caches and the machine's load treat
  // them alike; the best run of each counts.
  R.Cursor = R.Same = R.Forward = 1e100;
  for (int I = 0; I < Repeat; ++I) {
    R.Cursor = std::min(R.Cursor, Best(1, Rows, CursorRun, "cursor"));
    R.Same = std::min(R.Same, Best(1, Rows, SameRun, "same"));
    R.Forward = std::min(R.Forward, Best(1, Rows, ForwardRun, "forward"));
  }

  // The design's literal block pattern, on a prefix of the rows where it is
  // slow (absolute fetches on MariaDB cost time proportional to the position).
  R.LiteralRows = std::min(Rows, LiteralRows);
  const bool PerRowAbsolute = Conn.Mode == cmPositionedSql;
  R.Literal = Best(
      1, R.LiteralRows,
      [&](double& Time) {
        return Raw(Time, false, [&](SQLHSTMT S) {
          long Seen = 0;
          for (long Block = 0;; ++Block) {
            if (!Succeeded(SQLFetchScroll(S, SQL_FETCH_ABSOLUTE, Block * RowSet + 1))) return Seen;
            if (++Seen == R.LiteralRows) return Seen;
            for (long J = 1; J < RowSet; ++J) {
              const SQLRETURN Rc = PerRowAbsolute ? SQLFetchScroll(S, SQL_FETCH_ABSOLUTE, Block * RowSet + J + 1)
                                                  : SQLFetchScroll(S, SQL_FETCH_NEXT, 0);
              if (!Succeeded(Rc)) return Seen;
              if (++Seen == R.LiteralRows) return Seen;
            }
          }
        });
      },
      "literal");

  test::ExecSql(Ds, {"DROP TABLE IF EXISTS " + T});
  return R;
}

std::string Fixed(double Value, int Decimals) {
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.*f", Decimals, Value);
  return Text;
}

}  // namespace

int main(int Argc, char** Argv) {
  Options O;
  for (int I = 1; I < Argc; ++I) {
    const std::string A = Argv[I];
    auto Next = [&]() -> std::string {
      if (I + 1 >= Argc) Die("missing value after " + A);
      return Argv[++I];
    };
    if (A == "--rows")
      O.Rows = std::stol(Next());
    else if (A == "--mariadb-rows")
      O.MariaRows = std::stol(Next());
    else if (A == "--repeat")
      O.Repeat = std::stoi(Next());
    else if (A == "--engines") {
      O.Engines.clear();
      std::stringstream List(Next());
      for (std::string E; std::getline(List, E, ',');) O.Engines.push_back(E);
    } else
      Die("unknown argument " + A + " (--rows N, --mariadb-rows N, --repeat N, --engines a,b)");
  }
  test::EnsureOdbcConfig();
  std::vector<Result> Results;
  for (const std::string& Kind : O.Engines) {
    Results.push_back(Measure(Kind, O.Rows, O.Rows, O.Repeat));
    if (Kind == "mariadb" && O.MariaRows > 0 && O.MariaRows != O.Rows)
      Results.push_back(Measure(Kind, O.MariaRows, 20000, std::min(O.Repeat, 3)));
  }
  std::printf("%-9s %9s %12s %12s %12s %12s  (rows/s; literal over its first rows)\n", "engine", "rows", "cursor",
              "same", "literal", "forward");
  std::string Last = "ratios:";
  for (const Result& R : Results) {
    std::printf("%-9s %9ld %12.0f %12.0f %12.0f %12.0f  cursor %.3f s, same %.3f s, forward %.3f s\n", R.Kind.c_str(),
                R.Rows, R.Rows / R.Cursor, R.Rows / R.Same, R.LiteralRows / R.Literal, R.Rows / R.Forward, R.Cursor,
                R.Same, R.Forward);
    const double LiteralPerRow = R.Literal / R.LiteralRows, CursorPerRow = R.Cursor / R.Rows;
    Last += " " + R.Kind + "(" + std::to_string(R.Rows) + ") cursor/same=" + Fixed(R.Cursor / R.Same, 3) +
            " literal/cursor=" + Fixed(LiteralPerRow / CursorPerRow, 2) +
            " cursor/forward=" + Fixed(R.Cursor / R.Forward, 3) + ";";
  }
  std::printf("%s\n", Last.c_str());
  return 0;
}
