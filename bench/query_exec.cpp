// Prepared statements run with TODBCQuery against raw ODBC and pyodbc, on
// SQLite, PostgreSQL with and without updatable cursors and MariaDB. The
// tables have the editing benchmark's columns (an integer primary key, a
// VARCHAR(30), a DECIMAL(10,2), a DATE and a nullable VARCHAR(30)). Two
// operations:
//
//   select    a prepared "SELECT id, name, amount, d, opt ... WHERE id = :ID"
//             on a table of --rows rows, opened once per row with a new key
//             each time (every row once, in a scattered order), every column
//             of the row read, then closed;
//   insert    a prepared "INSERT ... VALUES (:ID, :NAME, :AMOUNT, :D, :OPT)"
//             executed --rows times into an empty table, new values each
//             time, inside one transaction.
//
// Each operation is done these ways:
//
//   dataset   TODBCQuery: Prepare once; per row ParamByName(...)->SetAs...,
//             then Open, FieldByName(...)->As... and Close, or ExecSQL
//             (between TODBCDatabase::StartTransaction and Commit);
//   raw       plain ODBC doing the same work: SQLPrepare and SQLBindParameter
//             (and SQLBindCol) once, with the statement attributes and the C
//             and SQL types the query uses (a static read-only cursor;
//             decimals and dates read as text; an integer, texts, a double and
//             a date as text sent); per row SQLExecute, SQLFetch and
//             SQLCloseCursor, or SQLExecute and SQLRowCount; autocommit off
//             and one commit for the insert;
//   pyodbc    Debian's python3-pyodbc: cursor.execute with the parameters
//             and fetchone per row, or cursor.execute per row (not
//             executemany) and one commit (texts sent as UTF-8 SQL_C_CHAR,
//             which the ANSI psqlODBC driver needs).
//
// Every way runs its selects in autocommit mode, each in a transaction of
// its own (on SQLite that is a file lock taken and released per select),
// and its inserts in one transaction.
//
// A select run is checked by sums over what it read (keys, amounts, days,
// name lengths, non-null values); an insert run by what the server holds
// afterwards. The insert table is made again before every run. Each way runs
// several times (--repeat, 3 by default; pyodbc in a process of its own each
// time), the ways taking turns, and the best run counts. The machine's load
// (/proc/loadavg) is printed before and after. The last line holds the
// ratios: <op>/raw sets the dataset against raw ODBC, pyodbc/<op> sets
// pyodbc against the dataset.
//
//   query_exec [--rows N] [--repeat N] [--engines sqlite,postgres,postgres-noupd,mariadb]
//              [--ops select,insert] [--ways dataset,raw,pyodbc]
//              (all by default; 10,000 rows)
//
// Servers: scripts/servers start (the tests' private configuration is used;
// every run works in a server database of its own).
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RawOdbc.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Query.h"
#include "zephrin/db/Field.h"
#include "zephrin/rtl/DateTime.h"

using namespace zephrin;

namespace {

using namespace bench;

// The table the selects read and the one the inserts fill.
const char* const Table = "bench_query";
const char* const InsertTable = "bench_query_ins";

enum class TOp { Select, Insert };
const char* const OpNames[] = {"select", "insert"};

// The data source of an engine and cursor mode.
struct TEngine {
  std::string Kind;
  test::DataSource Ds;
  bool SetPos = false;
};

TEngine EngineOf(const std::string& Kind) {
  if (Kind == "sqlite") return {Kind, test::FreshSqlite(), true};
  if (Kind == "postgres") return {Kind, test::Postgres(true), true};
  if (Kind == "postgres-noupd") return {Kind, test::Postgres(false), false};
  if (Kind == "mariadb") return {Kind, test::MariaDB(), false};
  Die("unknown engine " + Kind + " (sqlite, postgres, postgres-noupd, mariadb)");
}

bool IsPostgres(const TEngine& E) { return E.Ds.kind.rfind("postgres", 0) == 0; }

std::string FillSql(const TEngine& E, long Rows) {
  const std::string Last = std::to_string(Rows - 1);
  const std::string T = Table;
  if (E.Ds.kind == "sqlite")
    return "INSERT INTO " + T + " WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n < " + Last +
           ") SELECT n, 'name ' || n, (n % 100000) * 0.25, date('2020-01-01', '+' || (n % 3000) || ' days'), "
           "CASE WHEN n % 3 = 0 THEN NULL ELSE 'opt ' || n END FROM s";
  if (IsPostgres(E))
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

// The table `Name` made again, empty, or for the selects' table filled with
// `Rows` rows.
void MakeTable(const TEngine& E, const char* Name, long Rows) {
  std::vector<std::string> Sql{std::string("DROP TABLE IF EXISTS ") + Name,
                               std::string("CREATE TABLE ") + Name +
                                   " (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(30), amount DECIMAL(10,2), "
                                   "d DATE, opt VARCHAR(30) NULL)"};
  if (Rows > 0) Sql.push_back(FillSql(E, Rows));
  test::ExecSql(E.Ds, Sql);
}

// --- The values ---------------------------------------------------------------------

// The amount of row `Id`, exact in binary and in two decimals.
double RowAmount(long Id) { return static_cast<double>(Id % 100000) * 0.25; }
// The date of row `Id`: 2020-01-01 plus RowDays(Id) days.
long RowDays(long Id) { return Id % 3000; }
std::chrono::year_month_day RowDate(long Id) {
  using namespace std::chrono;
  return year_month_day{sys_days{year{2020} / January / 1} + days{RowDays(Id)}};
}
bool RowOptNull(long Id) { return Id % 3 == 0; }
std::string DateText(const std::chrono::year_month_day& Day) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "%04d-%02u-%02u", static_cast<int>(Day.year()), static_cast<unsigned>(Day.month()),
                static_cast<unsigned>(Day.day()));
  return Text;
}

// The key the I-th select asks for: every key once, in an order that jumps
// around the table (the step and the row count have no common divisor).
long StepOf(long Rows) {
  for (long Step : {7919L, 7907L, 7901L})
    if (Rows % Step != 0) return Step % Rows == 0 ? 1 : Step % Rows;
  return 1;
}
long KeyOf(long I, long Rows, long Step) { return (I * Step) % Rows; }

// What a select run read: sums that every way must reach alike.
struct TSums {
  long long Ids = 0, Days = 0, NameChars = 0, Opts = 0;
  double Amounts = 0;
  void Add(long Id, double Amount, long DayCount, std::size_t NameLength, bool HasOpt) {
    Ids += Id;
    Amounts += Amount;
    Days += DayCount;
    NameChars += static_cast<long long>(NameLength);
    Opts += HasOpt ? 1 : 0;
  }
  std::string Text() const {
    char Line[200];
    std::snprintf(Line, sizeof Line, "ids %lld, amounts %.2f, days %lld, name characters %lld, values of opt %lld", Ids,
                  Amounts, Days, NameChars, Opts);
    return Line;
  }
};

TSums ExpectedSums(long Rows) {
  TSums S;
  for (long I = 0; I < Rows; ++I) S.Add(I, RowAmount(I), RowDays(I), 5 + std::to_string(I).size(), !RowOptNull(I));
  return S;
}

void CheckSums(const TEngine& E, const TSums& Got, long Rows, const char* Way) {
  const TSums Want = ExpectedSums(Rows);
  if (Got.Ids != Want.Ids || Got.Days != Want.Days || Got.NameChars != Want.NameChars || Got.Opts != Want.Opts ||
      std::fabs(Got.Amounts - Want.Amounts) > 0.001)
    Die(std::string(Way) + " select on " + E.Kind + " read " + Got.Text() + "; expected " + Want.Text());
}

// What the server must hold after an insert run of `Rows` rows.
void CheckInserted(const TEngine& E, long Rows, const char* Way) {
  long Opts = 0, LastDay = 0;
  double Amounts = 0;
  for (long I = 0; I < Rows; ++I) {
    Opts += RowOptNull(I) ? 0 : 1;
    Amounts += RowAmount(I);
    if (RowDays(I) > LastDay) LastDay = RowDays(I);
  }
  const auto R = test::QuerySql(E.Ds, std::string("SELECT COUNT(*), SUM(id), COUNT(opt), SUM(amount), COUNT(name), "
                                                  "MIN(d), MAX(d) FROM ") +
                                          InsertTable);
  const auto& Row = R.at(0);
  const std::string First = DateText(RowDate(0)), Last = DateText(RowDate(LastDay));
  if (std::stol(Row.at(0)) != Rows || std::stod(Row.at(1)) != double(Rows) * double(Rows - 1) / 2 ||
      std::stol(Row.at(2)) != Opts || std::fabs(std::stod(Row.at(3)) - Amounts) > 0.001 ||
      std::stol(Row.at(4)) != Rows || Row.at(5).substr(0, 10) != First || Row.at(6).substr(0, 10) != Last)
    Die(std::string(Way) + " insert on " + E.Kind + ": the server holds count " + Row[0] + ", sum of ids " + Row[1] +
        ", values of opt " + Row[2] + ", sum of amounts " + Row[3] + ", names " + Row[4] + ", dates " + Row[5] +
        " to " + Row[6]);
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

double SelectDataset(TODBCDatabase& Db, const TEngine& E, long Rows) {
  TODBCQuery Q(nullptr);
  Q.SetDataBase(&Db);
  Q.SQL().SetText(std::string("SELECT id, name, amount, d, opt FROM ") + Table + " WHERE id = :ID");
  const TDateTime FirstDay = EncodeDate(2020, 1, 1);
  const long Step = StepOf(Rows);
  TSums Sums;
  const auto Start = Clock::now();
  Q.Prepare();
  for (long I = 0; I < Rows; ++I) {
    const long Key = KeyOf(I, Rows, Step);
    Q.ParamByName("ID")->SetAsInteger(static_cast<int>(Key));
    Q.Open();
    if (Q.Eof()) Die("the dataset found no row " + std::to_string(Key));
    const TField* Opt = Q.FieldByName("opt");
    Sums.Add(Q.FieldByName("id")->AsInteger(), Q.FieldByName("amount")->AsFloat(),
             std::lround(Q.FieldByName("d")->AsDateTime() - FirstDay), Q.FieldByName("name")->AsString().size(),
             !Opt->IsNull() && !Opt->AsString().empty());
    Q.Close();
  }
  const double Time = Seconds(Start);
  Q.UnPrepare();
  CheckSums(E, Sums, Rows, "dataset");
  return Time;
}

double InsertDataset(TODBCDatabase& Db, long Rows) {
  TODBCQuery Q(nullptr);
  Q.SetDataBase(&Db);
  Q.SQL().SetText(std::string("INSERT INTO ") + InsertTable +
                  " (id, name, amount, d, opt) VALUES (:ID, :NAME, :AMOUNT, :D, :OPT)");
  // The first row's OPT is null: its type comes first.
  Q.ParamByName("OPT")->SetDataType(ftString);
  const TDateTime FirstDay = EncodeDate(2020, 1, 1);
  const auto Start = Clock::now();
  Q.Prepare();
  Db.StartTransaction();
  for (long I = 0; I < Rows; ++I) {
    Q.ParamByName("ID")->SetAsInteger(static_cast<int>(I));
    Q.ParamByName("NAME")->SetAsString("name " + std::to_string(I));
    Q.ParamByName("AMOUNT")->SetAsFloat(RowAmount(I));
    Q.ParamByName("D")->SetAsDate(FirstDay + static_cast<double>(RowDays(I)));
    if (RowOptNull(I))
      Q.ParamByName("OPT")->Clear();
    else
      Q.ParamByName("OPT")->SetAsString("opt " + std::to_string(I));
    Q.ExecSQL();
    if (Q.RowsAffected() != 1) Die("an insert changed " + std::to_string(Q.RowsAffected()) + " rows");
  }
  Db.Commit();
  const double Time = Seconds(Start);
  Q.UnPrepare();
  return Time;
}

// --- Raw ODBC ----------------------------------------------------------------------

// The days from 2020-01-01 to the date "yyyy-mm-dd" (a year of 2020 to
// 2099), counted by hand as the dataset turns the text into its value.
long DaysOf(const char* Text) {
  auto Number = [&](int From, int Count) {
    long N = 0;
    for (int K = From; K < From + Count; ++K) N = N * 10 + (Text[K] - '0');
    return N;
  };
  using namespace std::chrono;
  const year_month_day Day{year{static_cast<int>(Number(0, 4))}, month{static_cast<unsigned>(Number(5, 2))},
                           day{static_cast<unsigned>(Number(8, 2))}};
  return (sys_days{Day} - sys_days{year{2020} / January / 1}).count();
}

double SelectRaw(RawConnection& Conn, const TEngine& E, long Rows) {
  RawStatement C(Conn.Dbc);
  // The query's statement: a static read-only cursor without bookmarks,
  // one row per fetch here (the query asks for a block of rows, of which
  // one comes).
  C.SetAttr(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC, "cursor type");
  C.SetAttr(SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY, "concurrency");
  C.SetAttr(SQL_ATTR_USE_BOOKMARKS, SQL_UB_OFF, "bookmarks");
  SQLINTEGER Param = 0, Id = 0;
  char Name[128] = {}, Amount[32] = {}, Date[16] = {}, Opt[128] = {};
  SQLLEN ParamInd = 0, IdInd = 0, NameInd = 0, AmountInd = 0, DateInd = 0, OptInd = 0;
  const long Step = StepOf(Rows);
  TSums Sums;
  const auto Start = Clock::now();
  C.Check(
      SQLPrepare(C.S, Text(std::string("SELECT id, name, amount, d, opt FROM ") + Table + " WHERE id = ?"), SQL_NTS),
      "prepare");
  C.Check(SQLBindParameter(C.S, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &Param, 0, &ParamInd), "bind");
  C.Check(SQLBindCol(C.S, 1, SQL_C_SLONG, &Id, 0, &IdInd), "bind");
  C.Check(SQLBindCol(C.S, 2, SQL_C_CHAR, Name, sizeof Name, &NameInd), "bind");
  C.Check(SQLBindCol(C.S, 3, SQL_C_CHAR, Amount, sizeof Amount, &AmountInd), "bind");
  C.Check(SQLBindCol(C.S, 4, SQL_C_CHAR, Date, sizeof Date, &DateInd), "bind");
  C.Check(SQLBindCol(C.S, 5, SQL_C_CHAR, Opt, sizeof Opt, &OptInd), "bind");
  for (long I = 0; I < Rows; ++I) {
    const long Key = KeyOf(I, Rows, Step);
    Param = static_cast<SQLINTEGER>(Key);
    C.Check(SQLExecute(C.S), "execute");
    const SQLRETURN Rc = SQLFetch(C.S);
    if (Rc == SQL_NO_DATA) Die("raw ODBC found no row " + std::to_string(Key));
    C.Check(Rc, "fetch");
    Sums.Add(Id, std::strtod(Amount, nullptr), DaysOf(Date), static_cast<std::size_t>(NameInd),
             OptInd != SQL_NULL_DATA && OptInd > 0);
    C.Check(SQLCloseCursor(C.S), "close cursor");
  }
  const double Time = Seconds(Start);
  CheckSums(E, Sums, Rows, "raw");
  return Time;
}

double InsertRaw(RawConnection& Conn, long Rows) {
  RawStatement C(Conn.Dbc);
  SQLINTEGER Id = 0;
  double Amount = 0;
  char Name[32] = {}, Date[16] = {}, Opt[32] = {};
  SQLLEN IdInd = 0, NameInd = 0, AmountInd = 0, DateInd = 0, OptInd = 0;
  const auto Start = Clock::now();
  Conn.Begin();
  C.Check(
      SQLPrepare(C.S,
                 Text(std::string("INSERT INTO ") + InsertTable + " (id, name, amount, d, opt) VALUES (?, ?, ?, ?, ?)"),
                 SQL_NTS),
      "prepare");
  // The types the query binds its parameters with: texts as SQL_CHAR, a
  // float as a double, a date as its text.
  C.Check(SQLBindParameter(C.S, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &Id, 0, &IdInd), "bind");
  C.Check(SQLBindParameter(C.S, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 30, 0, Name, sizeof Name, &NameInd), "bind");
  C.Check(SQLBindParameter(C.S, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &Amount, 0, &AmountInd), "bind");
  C.Check(SQLBindParameter(C.S, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_TYPE_DATE, 10, 0, Date, sizeof Date, &DateInd),
          "bind");
  C.Check(SQLBindParameter(C.S, 5, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 30, 0, Opt, sizeof Opt, &OptInd), "bind");
  for (long I = 0; I < Rows; ++I) {
    Id = static_cast<SQLINTEGER>(I);
    NameInd = std::snprintf(Name, sizeof Name, "name %ld", I);
    Amount = RowAmount(I);
    const auto Day = RowDate(I);
    DateInd = std::snprintf(Date, sizeof Date, "%04d-%02u-%02u", static_cast<int>(Day.year()),
                            static_cast<unsigned>(Day.month()), static_cast<unsigned>(Day.day()));
    if (RowOptNull(I))
      OptInd = SQL_NULL_DATA;
    else
      OptInd = std::snprintf(Opt, sizeof Opt, "opt %ld", I);
    C.Check(SQLExecute(C.S), "execute");
    SQLLEN Count = 0;
    C.Check(SQLRowCount(C.S, &Count), "row count");
    if (Count != 1) Die("an insert changed " + std::to_string(Count) + " rows");
  }
  Conn.Commit();
  return Seconds(Start);
}

// --- pyodbc --------------------------------------------------------------------------

// Runs `Op` once in /usr/bin/python3 with pyodbc: cursor.execute per row,
// with fetchone for a select and one commit for the inserts. Returns its
// time in seconds, or a negative value when pyodbc is not there or the run
// failed; a select's sums go to `Sums`. The password goes to the child in
// its environment, never on its command line.
double RunPyodbc(const TEngine& E, TOp Op, long Rows, TSums& Sums) {
  const std::string Script =
      "import datetime, os, sys, time, pyodbc\n"
      "op, n, step = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
      "c = pyodbc.connect('DSN=' + os.environ['ZB_DSN'] + ';UID=' + os.environ['ZB_USER'] + ';PWD=' + "
      "os.environ['ZB_PASSWORD'], autocommit=(op == 'select'))\n"
      "c.setdecoding(pyodbc.SQL_WCHAR, encoding='utf-8', ctype=pyodbc.SQL_CHAR)\n"
      "c.setdecoding(pyodbc.SQL_CHAR, encoding='utf-8', ctype=pyodbc.SQL_CHAR)\n"
      "c.setencoding(encoding='utf-8', ctype=pyodbc.SQL_CHAR)\n"
      "cur = c.cursor()\n"
      "first = datetime.date(2020, 1, 1)\n"
      "ids = days = chars = opts = 0\n"
      "amounts = 0.0\n"
      "t = time.perf_counter()\n"
      "if op == 'select':\n"
      "    for i in range(n):\n"
      "        cur.execute('SELECT id, name, amount, d, opt FROM " +
      std::string(Table) +
      " WHERE id = ?', (i * step) % n)\n"
      "        r = cur.fetchone()\n"
      "        ids += r[0]; chars += len(r[1]); amounts += float(r[2]); days += (r[3] - first).days\n"
      "        opts += 1 if r[4] else 0\n"
      "else:\n"
      "    for i in range(n):\n"
      "        cur.execute('INSERT INTO " +
      std::string(InsertTable) +
      " (id, name, amount, d, opt) VALUES (?, ?, ?, ?, ?)', i,\n"
      "                    'name %d' % i, (i % 100000) * 0.25,\n"
      "                    first + datetime.timedelta(days=i % 3000), None if i % 3 == 0 else 'opt %d' % i)\n"
      "    c.commit()\n"
      "print(time.perf_counter() - t, n, ids, '%.2f' % amounts, days, chars, opts)\n";
  const std::string Path = "/tmp/query_exec_" + std::to_string(::getpid()) + ".py";
  if (FILE* F = std::fopen(Path.c_str(), "w")) {
    std::fputs(Script.c_str(), F);
    std::fclose(F);
  } else {
    return -1;
  }
  ::setenv("ZB_DSN", E.Ds.dsn.c_str(), 1);
  ::setenv("ZB_USER", E.Ds.user.c_str(), 1);
  ::setenv("ZB_PASSWORD", E.Ds.password.c_str(), 1);
  const std::string Command = "/usr/bin/python3 " + Path + " " + OpNames[static_cast<int>(Op)] + " " +
                              std::to_string(Rows) + " " + std::to_string(StepOf(Rows));
  double Time = -1;
  if (FILE* P = ::popen(Command.c_str(), "r")) {
    long N = 0;
    if (std::fscanf(P, "%lf %ld %lld %lf %lld %lld %lld", &Time, &N, &Sums.Ids, &Sums.Amounts, &Sums.Days,
                    &Sums.NameChars, &Sums.Opts) != 7 ||
        N != Rows)
      Time = -1;
    if (::pclose(P) != 0) Time = -1;
  }
  ::unsetenv("ZB_PASSWORD");
  std::remove(Path.c_str());
  return Time;
}

// --- Runs and results -----------------------------------------------------------

struct TTimes {
  double Dataset = -1, Raw = -1, Pyodbc = -1;
};

// Keeps the smaller of a best time so far (negative: none yet) and `Time`.
void KeepBest(double& Best, double Time) {
  if (Time >= 0 && (Best < 0 || Time < Best)) Best = Time;
}

// The ways asked for (--ways), as ",dataset,raw,".
std::string Ways = ",dataset,raw,pyodbc,";
bool Runs(const char* Way) { return Ways.find("," + std::string(Way) + ",") != std::string::npos; }

TTimes Measure(const TEngine& E, TOp Op, long Rows, int Repeat) {
  TTimes Best;
  const TCursorMode Wanted = E.SetPos ? cmSetPos : cmPositionedSql;
  if (Op == TOp::Select) MakeTable(E, Table, Rows);
  // The ways take turns in every round, so that a change of the machine's
  // load (round trips to the servers vary severalfold over seconds here)
  // falls on all of them alike.
  for (int I = 0; I < Repeat; ++I) {
    {
      // Connections are made before the clock starts.
      auto Db = OpenDatabase(E.Ds);
      if (Db->CursorMode() != Wanted)
        Die(E.Kind + " connects in cursor mode " + std::to_string(static_cast<int>(Db->CursorMode())) + ", not " +
            std::to_string(static_cast<int>(Wanted)));
      RawConnection Conn(E.Ds);
      if (Runs("dataset")) {
        if (Op == TOp::Select) {
          KeepBest(Best.Dataset, SelectDataset(*Db, E, Rows));
        } else {
          MakeTable(E, InsertTable, 0);
          KeepBest(Best.Dataset, InsertDataset(*Db, Rows));
          CheckInserted(E, Rows, "dataset");
        }
      }
      if (Runs("raw")) {
        if (Op == TOp::Select) {
          KeepBest(Best.Raw, SelectRaw(Conn, E, Rows));
        } else {
          MakeTable(E, InsertTable, 0);
          KeepBest(Best.Raw, InsertRaw(Conn, Rows));
          CheckInserted(E, Rows, "raw");
        }
      }
    }
    // pyodbc writes with no other connection of this process open (SQLite
    // locks the database file for a writer).
    if (Runs("pyodbc")) {
      if (Op == TOp::Insert) MakeTable(E, InsertTable, 0);
      TSums Sums;
      const double Time = RunPyodbc(E, Op, Rows, Sums);
      if (Time >= 0) {
        if (Op == TOp::Select)
          CheckSums(E, Sums, Rows, "pyodbc");
        else
          CheckInserted(E, Rows, "pyodbc");
      }
      KeepBest(Best.Pyodbc, Time);
    }
  }
  test::ExecSql(E.Ds, {std::string("DROP TABLE IF EXISTS ") + (Op == TOp::Select ? Table : InsertTable)});
  return Best;
}

std::string Fixed(double Value, int Decimals) {
  if (Value < 0) return "n/a";
  char Text[64];
  std::snprintf(Text, sizeof Text, "%.*f", Decimals, Value);
  return Text;
}

// `Of` / `To`, or "n/a" where a way did not run or is not there.
std::string Ratio(double Of, double To, int Decimals) { return Of > 0 && To > 0 ? Fixed(Of / To, Decimals) : "n/a"; }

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
  std::vector<std::string> Engines{"sqlite", "postgres", "postgres-noupd", "mariadb"};
  std::vector<TOp> Ops{TOp::Select, TOp::Insert};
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
    } else if (A == "--ops") {
      Ops.clear();
      for (const std::string& Name : ListOf(Next())) {
        int Found = -1;
        for (int K = 0; K < 2; ++K)
          if (Name == OpNames[K]) Found = K;
        if (Found < 0) Die("unknown operation " + Name + " (select, insert)");
        Ops.push_back(static_cast<TOp>(Found));
      }
    } else if (A == "--ways") {
      Ways = "," + Next() + ",";
    } else {
      Die("unknown argument " + A + " (--rows N, --repeat N, --engines a,b, --ops a,b, --ways a,b)");
    }
  }
  if (Rows < 1 || Repeat < 1) Die("--rows and --repeat need a positive number");
  test::EnsureOdbcConfig();
  const std::string LoadBefore = LoadAverage();
  std::string Last = "ratios:";
  std::vector<std::string> Report;
  for (const std::string& Kind : Engines) {
    const TEngine E = EngineOf(Kind);
    std::string Why;
    if (!test::ServerAvailable(E.Ds, &Why)) Die(Why);
    char Head[160];
    std::snprintf(Head, sizeof Head, "%s (%s), %ld rows, best of %d", Kind.c_str(),
                  E.SetPos ? "cmSetPos" : "cmPositionedSql", Rows, Repeat);
    Report.push_back(Head);
    std::snprintf(Head, sizeof Head, "  %-8s %10s %9s %9s %12s %15s %12s", "op", "dataset s", "raw s", "pyodbc s",
                  "dataset/raw", "pyodbc/dataset", "dataset us/row");
    Report.push_back(Head);
    for (const TOp Op : Ops) {
      const TTimes T = Measure(E, Op, Rows, Repeat);
      const char* Name = OpNames[static_cast<int>(Op)];
      char Line[200];
      std::snprintf(Line, sizeof Line, "  %-8s %10s %9s %9s %12s %15s %12s", Name, Fixed(T.Dataset, 3).c_str(),
                    Fixed(T.Raw, 3).c_str(), Fixed(T.Pyodbc, 3).c_str(), Ratio(T.Dataset, T.Raw, 3).c_str(),
                    Ratio(T.Pyodbc, T.Dataset, 2).c_str(),
                    Fixed(T.Dataset < 0 ? -1 : T.Dataset * 1e6 / static_cast<double>(Rows), 1).c_str());
      Report.push_back(Line);
      Last += " " + Kind + " " + Name + "/raw=" + Ratio(T.Dataset, T.Raw, 3) + " pyodbc/" + Name + "=" +
              Ratio(T.Pyodbc, T.Dataset, 2);
    }
  }
  std::printf("load (1, 5, 15 min; /proc/loadavg) before: %s, after: %s; %ld cores\n", LoadBefore.c_str(),
              LoadAverage().c_str(), ::sysconf(_SC_NPROCESSORS_ONLN));
  for (const std::string& Line : Report) std::printf("%s\n", Line.c_str());
  std::printf("%s\n", Last.c_str());
  return 0;
}
