// Exporting a table to CSV with `zephrin export` against a raw ODBC program
// writing the same file, unixODBC's isql (-b -d, -c -x0x2c) and, on
// PostgreSQL, psql --csv, on SQLite, PostgreSQL and MariaDB. The table holds
// integers and short texts that need no quoting, so that every way can
// produce the same file; each file is compared with the raw program's.
//
//   zephrin   the data tool, a process of its own (connect included);
//   raw       this program in child mode: a forward-only SQLExecDirect,
//             columns bound as text into a row array of 100 rows, each
//             row written as CSV into one output buffer;
//   isql      unixODBC's isql reading the query from its standard input;
//   psql      PostgreSQL's own client with --csv (PostgreSQL only).
//
// Every way runs as a child process under /usr/bin/time; the best of
// --repeat runs (3 by default) counts, with its peak memory.
// Peak memory of zephrin and raw is also reported for --small rows (10,000
// by default) beside --rows (1,000,000 by default), to show it flat.
// The last line holds the ratios against raw.
//
//   export_csv [--rows N] [--small N] [--repeat N] [--engines sqlite,postgres,postgres-stream,mariadb]
//   export_csv --raw DSN|CONNECTION-STRING USER LIMIT FILE   (child mode)
//
// The engine postgres-stream is PostgreSQL through a connection string with
// psqlODBC's UseDeclareFetch=1: the driver then reads the result in pieces
// instead of holding all of it, and the tool's own memory shows; isql would
// need the password on its command line there, so it does not run.
//
// isql reads the password from a data source entry in a private odbc.ini
// (mode 0600, removed at the end); psql from PGPASSWORD. No password is put
// on a command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "RawOdbc.h"

namespace {

namespace fs = std::filesystem;
using zephrin::test::DataSource;

const char* const Table = "bench_export";

DataSource SourceOf(const std::string& Kind) {
  if (Kind == "sqlite") {
    static DataSource Sqlite = zephrin::test::FreshSqlite();
    return Sqlite;
  }
  if (Kind == "postgres" || Kind == "postgres-stream") return zephrin::test::Postgres(true);
  if (Kind == "mariadb") return zephrin::test::MariaDB();
  bench::Die("unknown engine " + Kind);
}

std::string FillSql(const std::string& Kind, long Rows) {
  const std::string Last = std::to_string(Rows);
  const std::string T = Table;
  if (Kind == "sqlite")
    return "INSERT INTO " + T + " WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < " + Last +
           ") SELECT n, 'name ' || n, (n * 7) % 1000, 'c' || (n % 100) FROM s";
  if (Kind == "postgres" || Kind == "postgres-stream")
    return "INSERT INTO " + T + " SELECT n, 'name ' || n, (n * 7) % 1000, 'c' || (n % 100) FROM generate_series(1, " +
           Last + ") n";
  return "INSERT INTO " + T + " SELECT seq, CONCAT('name ', seq), (seq * 7) % 1000, CONCAT('c', seq % 100) FROM seq_1_to_" +
         Last;
}

std::string QueryText(long Limit) { return std::string("SELECT * FROM ") + Table + " WHERE id <= " + std::to_string(Limit); }

// --- raw ODBC (child mode) ------------------------------------------------------

void AppendField(std::string& Out, const char* Value, SQLLEN Length) {
  const std::string_view V(Value, static_cast<std::size_t>(Length));
  if (!V.empty() && V.find_first_of(",\"\r\n") == std::string_view::npos) {
    Out += V;
    return;
  }
  Out += '"';
  for (char C : V) {
    if (C == '"') Out += '"';
    Out += C;
  }
  Out += '"';
}

void WriteAll(int Fd, const std::string& Text) {
  std::size_t Done = 0;
  while (Done < Text.size()) {
    const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
    if (N < 0) bench::Die(std::string("write: ") + std::strerror(errno));
    Done += static_cast<std::size_t>(N);
  }
}

// The child reaches the data source of the parent: through the parent's
// ODBC configuration (named by EXPORT_CSV_ODBC_DIR; the test support has
// written one of the child's own), whose entries name the parent's
// databases. The password comes from ZEPHRIN_PASSWORD.
// A raw connection to a data source name, or through a connection string
// ("DRIVER=..."), with the driver's own cursors.
struct RawLink {
  SQLHENV Env = SQL_NULL_HENV;
  SQLHDBC Dbc = SQL_NULL_HDBC;
  RawLink(const std::string& Target, const std::string& User, std::string Password) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &Env);
    SQLSetEnvAttr(Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, Env, &Dbc);
    SQLSetConnectAttr(Dbc, SQL_ATTR_ODBC_CURSORS, reinterpret_cast<SQLPOINTER>(SQL_CUR_USE_DRIVER), 0);
    if (Target.rfind("DRIVER=", 0) == 0) {
      std::string Text = Target + ";UID=" + User + ";PWD=" + Password;
      SQLSMALLINT Length = 0;
      bench::Check(SQLDriverConnect(Dbc, nullptr, bench::Text(Text), SQL_NTS, nullptr, 0, &Length, SQL_DRIVER_NOPROMPT),
                   SQL_HANDLE_DBC, Dbc, "driver connect");
    } else {
      bench::Check(SQLConnect(Dbc, bench::Text(Target), SQL_NTS, bench::Text(User), SQL_NTS, bench::Text(Password),
                              SQL_NTS),
                   SQL_HANDLE_DBC, Dbc, "connect");
    }
  }
  ~RawLink() {
    SQLDisconnect(Dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, Env);
  }
  RawLink(const RawLink&) = delete;
  RawLink& operator=(const RawLink&) = delete;
};

int RawExport(const std::string& Target, const std::string& User, long Limit, const std::string& File) {
  const char* Config = std::getenv("EXPORT_CSV_ODBC_DIR");
  if (Config == nullptr) bench::Die("EXPORT_CSV_ODBC_DIR is not set");
  ::setenv("ODBCSYSINI", Config, 1);
  ::setenv("ODBCINI", (std::string(Config) + "/odbc.ini").c_str(), 1);
  const char* Password = std::getenv("ZEPHRIN_PASSWORD");
  RawLink Conn(Target, User, Password ? Password : "");
  bench::RawStatement St(Conn.Dbc);
  constexpr SQLULEN Block = 100;
  St.Check(SQLSetStmtAttr(St.S, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(Block), 0), "row array");
  SQLULEN Fetched = 0;
  St.Check(SQLSetStmtAttr(St.S, SQL_ATTR_ROWS_FETCHED_PTR, &Fetched, 0), "rows fetched");
  St.Check(SQLExecDirect(St.S, bench::Text(QueryText(Limit)), SQL_NTS), "execute");
  SQLSMALLINT Columns = 0;
  St.Check(SQLNumResultCols(St.S, &Columns), "columns");
  std::vector<std::vector<char>> Values(static_cast<std::size_t>(Columns));
  std::vector<std::vector<SQLLEN>> Lengths(static_cast<std::size_t>(Columns), std::vector<SQLLEN>(Block));
  std::vector<SQLLEN> Widths;
  std::string Out;
  for (SQLUSMALLINT C = 1; C <= static_cast<SQLUSMALLINT>(Columns); ++C) {
    SQLCHAR Name[256] = {};
    SQLSMALLINT NameLength = 0, Type = 0, Digits = 0, Nullable = 0;
    SQLULEN Size = 0;
    St.Check(SQLDescribeCol(St.S, C, Name, sizeof Name, &NameLength, &Type, &Size, &Digits, &Nullable), "describe");
    if (C > 1) Out += ',';
    AppendField(Out, reinterpret_cast<char*>(Name), NameLength);
    // Room for an integer's text or the column's characters (UTF-8).
    const SQLLEN Width = static_cast<SQLLEN>(std::min<SQLULEN>(std::max<SQLULEN>(Size, 20) * 4, 4000)) + 1;
    Widths.push_back(Width);
    Values[C - 1].resize(static_cast<std::size_t>(Width) * Block);
    St.Check(SQLBindCol(St.S, C, SQL_C_CHAR, Values[C - 1].data(), Width, Lengths[C - 1].data()), "bind");
  }
  Out += '\n';
  const int Fd = ::open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (Fd < 0) bench::Die("cannot create " + File);
  for (;;) {
    const SQLRETURN Rc = SQLFetch(St.S);
    if (Rc == SQL_NO_DATA) break;
    St.Check(Rc, "fetch");
    for (SQLULEN R = 0; R < Fetched; ++R) {
      for (std::size_t C = 0; C < Values.size(); ++C) {
        if (C > 0) Out += ',';
        const SQLLEN L = Lengths[C][R];
        if (L != SQL_NULL_DATA)
          AppendField(Out, Values[C].data() + static_cast<std::size_t>(Widths[C]) * R, std::min(L, Widths[C] - 1));
      }
      Out += '\n';
    }
    if (Out.size() >= (1u << 17)) {
      WriteAll(Fd, Out);
      Out.clear();
    }
  }
  WriteAll(Fd, Out);
  ::close(Fd);
  return 0;
}

// --- child processes --------------------------------------------------------------

struct RunResult {
  double Seconds = 0;
  long PeakKb = 0;
};

// Runs `Argv` with `Env` added, standard input from `Input` (a file, or
// none) and standard output to `Output` (a file, or /dev/null), under
// /usr/bin/time for its peak memory: a child forked from this process would
// count this process's own pages in its peak. Stops the benchmark when the
// program fails.
RunResult Run(const std::vector<std::string>& Argv, const std::map<std::string, std::string>& Env,
              const std::string& Input, const std::string& Output) {
  static const std::string PeakFile = (fs::path(zephrin::test::OdbcConfigDir()) / "peak.txt").string();
  std::vector<std::string> Timed{"/usr/bin/time", "-f", "%M", "-o", PeakFile};
  Timed.insert(Timed.end(), Argv.begin(), Argv.end());
  const auto Start = bench::Clock::now();
  const pid_t Pid = ::fork();
  if (Pid < 0) bench::Die("fork failed");
  if (Pid == 0) {
    for (const auto& [K, V] : Env) ::setenv(K.c_str(), V.c_str(), 1);
    const int In = ::open(Input.empty() ? "/dev/null" : Input.c_str(), O_RDONLY);
    const int Out = ::open(Output.empty() ? "/dev/null" : Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (In < 0 || Out < 0) ::_exit(126);
    ::dup2(In, 0);
    ::dup2(Out, 1);
    std::vector<char*> Args;
    for (const auto& A : Timed) Args.push_back(const_cast<char*>(A.c_str()));
    Args.push_back(nullptr);
    ::execv(Args[0], Args.data());
    ::_exit(127);
  }
  int Status = 0;
  while (::waitpid(Pid, &Status, 0) < 0)
    if (errno != EINTR) bench::Die("waitpid failed");
  RunResult R;
  R.Seconds = bench::Seconds(Start);
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
    bench::Die(Argv[0] + " failed (status " + std::to_string(Status) + ")");
  std::ifstream(PeakFile) >> R.PeakKb;
  return R;
}

RunResult Best(int Repeat, const std::function<RunResult()>& Once) {
  RunResult BestRun{1e100, 0};
  for (int I = 0; I < Repeat; ++I) {
    const RunResult R = Once();
    if (R.Seconds < BestRun.Seconds) BestRun = R;
  }
  return BestRun;
}

std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// A server setting: ZEPHRIN_<NAME> from the environment, else from the
// settings file that scripts/servers writes.
std::string Setting(const std::string& Name) {
  if (const char* V = std::getenv(("ZEPHRIN_" + Name).c_str())) return V;
  const char* Dir = std::getenv("ZEPHRIN_SERVER_DIR");
  std::ifstream In(std::string(Dir ? Dir : "/tmp/zephrin-servers") + "/settings");
  for (std::string Line; std::getline(In, Line);)
    if (Line.rfind("ZEPHRIN_" + Name + "=", 0) == 0) return Line.substr(Name.size() + 9);
  bench::Die("server setting ZEPHRIN_" + Name + " not found");
}

// A copy of the private odbc.ini whose entry `Dsn` carries the log-on, for
// isql, which takes a password only on its command line otherwise. The file
// is its owner's alone and removed with this object.
class IsqlConfig {
 public:
  IsqlConfig(const DataSource& Ds, const fs::path& Dir) : FPath(Dir / "isql-odbc.ini") {
    std::ifstream In(fs::path(zephrin::test::OdbcConfigDir()) / "odbc.ini");
    std::string Text, Line;
    while (std::getline(In, Line)) {
      Text += Line + "\n";
      if (Line == "[" + Ds.dsn + "]" && !Ds.user.empty())
        Text += "User=" + Ds.user + "\nUsername=" + Ds.user + "\nPassword=" + Ds.password + "\n";
    }
    const int Fd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (Fd < 0) bench::Die("cannot write " + FPath.string());
    WriteAll(Fd, Text);
    ::close(Fd);
  }
  ~IsqlConfig() { fs::remove(FPath); }
  std::string Path() const { return FPath.string(); }

 private:
  fs::path FPath;
};

std::vector<std::string> Split(const std::string& S) {
  std::vector<std::string> Out;
  std::stringstream In(S);
  for (std::string Part; std::getline(In, Part, ',');) Out.push_back(Part);
  return Out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  if (Args.size() == 5 && Args[0] == "--raw") return RawExport(Args[1], Args[2], std::stol(Args[3]), Args[4]);
  long Rows = 1000000, Small = 10000;
  int Repeat = 3;
  std::vector<std::string> Engines{"sqlite", "postgres", "postgres-stream", "mariadb"};
  for (std::size_t I = 0; I + 1 < Args.size(); I += 2) {
    if (Args[I] == "--rows") Rows = std::stol(Args[I + 1]);
    else if (Args[I] == "--small") Small = std::stol(Args[I + 1]);
    else if (Args[I] == "--repeat") Repeat = std::stoi(Args[I + 1]);
    else if (Args[I] == "--engines") Engines = Split(Args[I + 1]);
    else bench::Die("unknown argument " + Args[I]);
  }
  zephrin::test::EnsureOdbcConfig();
  const fs::path Dir = fs::path(zephrin::test::OdbcConfigDir()) / "export";
  fs::create_directories(Dir);
  const std::string Self = fs::read_symlink("/proc/self/exe").string();
  std::string Summary;

  for (const std::string& Kind : Engines) {
    const DataSource Ds = SourceOf(Kind);
    std::string Why;
    if (!zephrin::test::ServerAvailable(Ds, &Why)) bench::Die(Why);
    zephrin::test::ExecSql(Ds, {std::string("DROP TABLE IF EXISTS ") + Table,
                                std::string("CREATE TABLE ") + Table +
                                    " (id INTEGER PRIMARY KEY, name VARCHAR(30), amount INTEGER, code VARCHAR(10))",
                                FillSql(Kind, Rows)});
    const std::map<std::string, std::string> Password{{"ZEPHRIN_PASSWORD", Ds.password},
                                                      {"EXPORT_CSV_ODBC_DIR", zephrin::test::OdbcConfigDir()}};
    const bool Stream = Kind == "postgres-stream";
    const std::string Target =
        Stream ? "DRIVER={Zephrin PostgreSQL};SERVER=" + Setting("PG_HOST") + ";PORT=" + Setting("PG_PORT") +
                     ";DATABASE=" + zephrin::test::DatabaseName(Ds) + ";UseDeclareFetch=1;Fetch=1000"
               : Ds.dsn;
    auto Zephrin = [&](long Limit, const std::string& File) {
      std::vector<std::string> A{ZEPHRIN_TOOL, "export", Stream ? "--connect" : "--dsn", Target};
      if (!Ds.user.empty()) A.insert(A.end(), {"--user", Ds.user});
      A.insert(A.end(), {"--query", QueryText(Limit), "--csv", File});
      return Run(A, Password, {}, {});
    };
    auto Raw = [&](long Limit, const std::string& File) {
      return Run({Self, "--raw", Target, Ds.user, std::to_string(Limit), File}, Password, {}, {});
    };
    const std::string RawFile = (Dir / (Kind + "-raw.csv")).string();
    const std::string ZFile = (Dir / (Kind + "-zephrin.csv")).string();
    const RunResult RawRun = Best(Repeat, [&] { return Raw(Rows, RawFile); });
    const RunResult ZRun = Best(Repeat, [&] { return Zephrin(Rows, ZFile); });
    const std::string Expected = ReadFile(RawFile);
    if (ReadFile(ZFile) != Expected) bench::Die(Kind + ": zephrin export wrote another file than raw ODBC");

    // isql, through a configuration that carries the log-on.
    std::optional<RunResult> IsqlRun;
    bool IsqlSame = false;
    if (!Stream) {
      const IsqlConfig Config(Ds, Dir);
      const std::string IsqlInput = (Dir / "isql.sql").string();
      std::ofstream(IsqlInput) << QueryText(Rows) << "\n";
      const std::string IsqlFile = (Dir / (Kind + "-isql.csv")).string();
      IsqlRun = Best(Repeat, [&] {
        return Run({"/usr/bin/isql", Ds.dsn, "-b", "-d,", "-c", "-x0x2c"}, {{"ODBCINI", Config.Path()}}, IsqlInput,
                   IsqlFile);
      });
      IsqlSame = ReadFile(IsqlFile) == Expected;
    }

    std::optional<RunResult> PsqlRun;
    bool PsqlSame = false;
    if (Kind == "postgres" || Stream) {
      const std::string PsqlFile = (Dir / (Kind + "-psql.csv")).string();
      PsqlRun = Best(Repeat, [&] {
        return Run({"/usr/bin/psql", "-X", "-q", "--csv", "-h", Setting("PG_HOST"), "-p", Setting("PG_PORT"), "-U", Ds.user, "-d",
                    zephrin::test::DatabaseName(Ds), "-c", QueryText(Rows)},
                   {{"PGPASSWORD", Ds.password}}, {}, PsqlFile);
      });
      PsqlSame = ReadFile(PsqlFile) == Expected;
    }

    // Peak memory at a small and the full row count.
    const RunResult ZSmall = Zephrin(Small, (Dir / (Kind + "-small.csv")).string());
    const RunResult RawSmall = Raw(Small, (Dir / (Kind + "-small-raw.csv")).string());

    std::printf("%s, %ld rows (%.1f MB of CSV):\n", Kind.c_str(), Rows, static_cast<double>(Expected.size()) / 1e6);
    std::printf("  zephrin %7.3f s  peak %6ld KB (%ld rows: %ld KB)\n", ZRun.Seconds, ZRun.PeakKb, Small, ZSmall.PeakKb);
    std::printf("  raw     %7.3f s  peak %6ld KB (%ld rows: %ld KB)\n", RawRun.Seconds, RawRun.PeakKb, Small,
                RawSmall.PeakKb);
    if (IsqlRun)
      std::printf("  isql    %7.3f s  peak %6ld KB  %s\n", IsqlRun->Seconds, IsqlRun->PeakKb,
                  IsqlSame ? "same file" : "another file");
    if (PsqlRun)
      std::printf("  psql    %7.3f s  peak %6ld KB  %s\n", PsqlRun->Seconds, PsqlRun->PeakKb,
                  PsqlSame ? "same file" : "another file");
    char Line[256];
    std::snprintf(Line, sizeof Line, "%s zephrin/raw %.2f", Kind.c_str(), ZRun.Seconds / RawRun.Seconds);
    std::string Part = Line;
    if (IsqlRun) {
      std::snprintf(Line, sizeof Line, " zephrin/isql %.2f%s", ZRun.Seconds / IsqlRun->Seconds,
                    IsqlSame ? "" : " (isql: other file)");
      Part += Line;
    }
    if (PsqlRun) {
      std::snprintf(Line, sizeof Line, " zephrin/psql %.2f%s", ZRun.Seconds / PsqlRun->Seconds,
                    PsqlSame ? "" : " (psql: other file)");
      Part += Line;
    }
    std::snprintf(Line, sizeof Line, " peak %ld/%ld KB", ZSmall.PeakKb, ZRun.PeakKb);
    Part += Line;
    Summary += (Summary.empty() ? "" : "; ") + Part;
    zephrin::test::ExecSql(Ds, {std::string("DROP TABLE ") + Table});
  }
  std::printf("%s\n", Summary.c_str());
  return 0;
}
