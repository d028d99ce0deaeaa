// A load, not a timing: many threads browse one table on each engine at
// once, each with a session, a database and a table of its own (open, read
// and check every row to the end, close, open again), while more threads
// connect and disconnect databases in a loop (tests/support/BrowseLoad.h).
// Per engine it prints rows read per second, table opens per second,
// connects per second and the failures (any exception, any error reported by
// a destructor, any browse that saw a wrong row or a wrong number of rows),
// with the first failure messages. The last line holds the figures; the exit
// status is 1 when there was any failure.
//
//   load_browse [--seconds N] [--threads N] [--connectors N] [--rows N]
//               [--engines postgres,mariadb,sqlite]
//
// Defaults: 30 s per engine, 16 browsing threads, 4 connecting threads, a
// 100,000-row table, PostgreSQL and MariaDB. The table is made once per
// engine, before the clock starts, and dropped at the end.
// Servers: scripts/servers start (the tests' private configuration is used).
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/BrowseLoad.h"
#include "support/TestSupport.h"

using namespace zephrin;

namespace {

[[noreturn]] void Die(const std::string& Text) {
  std::fprintf(stderr, "load_browse: %s\n", Text.c_str());
  std::exit(2);
}

// The data source of an engine named on the command line (names are checked
// as the arguments are read).
test::DataSource SourceOf(const std::string& Kind) {
  if (Kind == "sqlite") return test::FreshSqlite();
  if (Kind == "postgres") return test::Postgres(true);
  return test::MariaDB();
}

// The machine's load averages over 1, 5 and 15 minutes: the figures are
// absolute, so they come with the load they were measured under.
std::string LoadAverage() {
  std::ifstream In("/proc/loadavg");
  std::string One, Five, Fifteen;
  if (!(In >> One >> Five >> Fifteen)) return "n/a";
  return One + " " + Five + " " + Fifteen;
}

// Drops the load table when the engine's run ends, however it ends.
struct TableGuard {
  const test::DataSource& Ds;
  const std::string& Table;
  ~TableGuard() {
    try {
      test::ExecSql(Ds, {"DROP TABLE IF EXISTS " + Table});
    } catch (const std::exception& E) {
      std::fprintf(stderr, "load_browse: %s\n", E.what());
    }
  }
};

struct Outcome {
  std::string Kind;
  test::LoadFigures Figures;
};

long Positive(const std::string& Option, const std::string& Text) {
  try {
    std::size_t End = 0;
    const long Value = std::stol(Text, &End);
    if (End == Text.size() && Value > 0) return Value;
  } catch (const std::exception&) {
  }
  Die(Option + " needs a positive number, not '" + Text + "'");
}

}  // namespace

int main(int Argc, char** Argv) {
  // The table lives in the servers' shared test database: a program that is
  // not a test has no end of tests at which its own database would be
  // dropped. The private ODBC configuration is written as the program
  // starts, so the setting takes effect through a fresh start.
  if (const char* Shared = std::getenv("ZEPHRIN_TEST_SHARED_DATABASE"); Shared == nullptr || *Shared == 0) {
    ::setenv("ZEPHRIN_TEST_SHARED_DATABASE", "1", 1);
    ::execv("/proc/self/exe", Argv);
    Die(std::string("cannot start again: ") + std::strerror(errno));
  }
  test::LoadSettings Settings;
  std::vector<std::string> Engines{"postgres", "mariadb"};
  for (int I = 1; I < Argc; ++I) {
    const std::string A = Argv[I];
    auto Next = [&]() -> std::string {
      if (I + 1 >= Argc) Die("missing value after " + A);
      return Argv[++I];
    };
    if (A == "--seconds")
      Settings.Duration = std::chrono::seconds(Positive(A, Next()));
    else if (A == "--threads")
      Settings.Browsers = static_cast<int>(Positive(A, Next()));
    else if (A == "--connectors")
      Settings.Connectors = static_cast<int>(std::stol(Next()));
    else if (A == "--rows")
      Settings.Rows = Positive(A, Next());
    else if (A == "--engines") {
      Engines.clear();
      std::stringstream List(Next());
      for (std::string E; std::getline(List, E, ',');) Engines.push_back(E);
    } else
      Die("unknown argument " + A + " (--seconds N, --threads N, --connectors N, --rows N, --engines a,b)");
  }
  if (Settings.Connectors < 0) Die("--connectors needs a number of 0 or more");
  for (const std::string& Kind : Engines)
    if (Kind != "postgres" && Kind != "mariadb" && Kind != "sqlite")
      Die("unknown engine " + Kind + " (postgres, mariadb, sqlite)");
  test::EnsureOdbcConfig();

  // One table per process, so that two runs side by side do not meet.
  const std::string Table = "bench_load_" + std::to_string(::getpid());
  std::printf("%d browsing threads, %d connecting threads, %ld rows, %lld s per engine\n", Settings.Browsers,
              Settings.Connectors, Settings.Rows,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(Settings.Duration).count()));
  std::vector<Outcome> Outcomes;
  for (const std::string& Kind : Engines) {
    const test::DataSource Ds = SourceOf(Kind);
    Outcome O{Kind, {}};
    std::string Why;
    if (!test::ServerAvailable(Ds, &Why)) {
      O.Figures.Failures = 1;
      O.Figures.Messages.push_back(Why);
    } else {
      try {
        TableGuard Drop{Ds, Table};
        test::MakeLoadTable(Ds, Table, Settings.Rows);
        std::printf("%s: load average before %s\n", Kind.c_str(), LoadAverage().c_str());
        std::fflush(stdout);
        O.Figures = test::BrowseLoad(Ds, Table, Settings).Run();
        std::printf("%s: load average after  %s\n", Kind.c_str(), LoadAverage().c_str());
      } catch (const std::exception& E) {
        ++O.Figures.Failures;
        O.Figures.Messages.push_back(E.what());
      }
    }
    for (const std::string& M : O.Figures.Messages) std::printf("%s: failure: %s\n", Kind.c_str(), M.c_str());
    if (O.Figures.Failures > static_cast<long long>(O.Figures.Messages.size()))
      std::printf("%s: ... and %lld more failures\n", Kind.c_str(),
                  O.Figures.Failures - static_cast<long long>(O.Figures.Messages.size()));
    std::fflush(stdout);
    Outcomes.push_back(O);
  }

  std::printf("%-9s %8s %12s %9s %10s %11s %9s\n", "engine", "seconds", "rows/s", "opens/s", "browses", "connects/s",
              "failures");
  std::string Last = "load:";
  long long Failures = 0;
  for (const Outcome& O : Outcomes) {
    const test::LoadFigures& F = O.Figures;
    std::printf("%-9s %8.1f %12.0f %9.1f %10lld %11.1f %9lld\n", O.Kind.c_str(), F.Seconds, F.PerSecond(F.Rows),
                F.PerSecond(F.Opens), F.Browses, F.PerSecond(F.Connects), F.Failures);
    char Figures[256];
    std::snprintf(Figures, sizeof Figures, " %s rows/s=%.0f opens/s=%.1f connects/s=%.1f failures=%lld", O.Kind.c_str(),
                  F.PerSecond(F.Rows), F.PerSecond(F.Opens), F.PerSecond(F.Connects), F.Failures);
    Last += Figures;
    Failures += F.Failures;
  }
  std::printf("%s\n", Last.c_str());
  return Failures == 0 ? 0 : 1;
}
