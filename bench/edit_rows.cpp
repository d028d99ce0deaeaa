// Editing a table with TODBCTable against raw ODBC and pyodbc, on SQLite and
// PostgreSQL with updatable cursors (cursor mode cmSetPos), and PostgreSQL
// without them and MariaDB (cmPositionedSql). The table has the browse
// benchmark's columns (an integer, a VARCHAR(30), a DECIMAL(10,2), a DATE
// and a nullable VARCHAR(30)), the integer being its primary key. Three
// operations, each over every row and inside one transaction:
//
//   update    browse from the first row to the end, and on every row change
//             the VARCHAR and the DECIMAL column and post;
//   insert    into the empty table, append every row with all its columns;
//   delete    delete the first row until the table is empty.
//
// Each operation is done these ways:
//
//   dataset   TODBCTable: Edit/Post, Append/Post, Delete on an open table,
//             between TODBCDatabase::StartTransaction and Commit;
//   raw       plain ODBC doing the same work the same way: in cmSetPos a
//             static cursor (SQL_CONCUR_VALUES, every column bound, one row
//             per fetch) with SQLSetPos(SQL_UPDATE), SQLBulkOperations(SQL_ADD)
//             and SQLSetPos(SQL_DELETE); in cmPositionedSql a static cursor
//             browsing the rows and a prepared searched UPDATE or DELETE
//             finding each row by its key, or a prepared INSERT, executed
//             once per row; autocommit off, one commit at the end;
//   floor     the prepared searched statements alone, with no cursor: what
//             the driver and server themselves cost for the changes;
//   guarded   where the dataset changes rows by statements (PostgreSQL in
//             both modes: a failed change through psqlODBC's cursor loses the
//             transaction; MariaDB), the floor of the statements it runs: an
//             update setting every column and a delete, both finding the row
//             by its key and by the old values of its other columns (IS NULL
//             for a null), which keeps a change from overwriting another
//             connection's; n/a for inserts, which have no condition, and on
//             SQLite, whose rows change through the cursor;
//   pyodbc    Debian's python3-pyodbc executing the same prepared UPDATE,
//             INSERT or DELETE once per row and committing once (texts
//             sent as UTF-8 SQL_C_CHAR, which the ANSI psqlODBC driver
//             needs; amounts as floats, as the dataset sets them).
//
// The table is made again before every run of every way; a run is timed from
// its first change to its commit (opening the table is timed apart) and is
// checked against what the server holds afterwards. Each way runs several
// times (--repeat, 3 by default; pyodbc in a process of its own each time),
// the ways taking turns, and the best run counts. The machine's load
// (/proc/loadavg) is printed before and after. The last line holds the
// ratios: <op>/raw and <op>/floor set the dataset against raw ODBC and the
// floor, pyodbc/<op> sets pyodbc against the dataset.
//
//   edit_rows [--rows N] [--repeat N] [--engines sqlite,postgres,postgres-noupd,mariadb]
//             [--ops update,insert,delete] [--ways dataset,raw,floor,guarded,pyodbc]
//             (all by default; 10,000 rows)
//
// Servers: scripts/servers start (the tests' private configuration is used;
// every run works in a server database of its own).
#include <unistd.h>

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

#include "RawOdbc.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/Field.h"
#include "zephrin/rtl/DateTime.h"

using namespace zephrin;

namespace {

using namespace bench;

const char* const Table = "bench_edit";

enum class TOp { Update, Insert, Delete };
const char* const OpNames[] = {"update", "insert", "delete"};

// The data source of an engine and cursor mode, and whether its cursors
// change rows themselves (cmSetPos) or through statements (cmPositionedSql).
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

// The table made again, with `Rows` rows (0: empty).
void MakeTable(const TEngine& E, long Rows) {
  std::vector<std::string> Sql{std::string("DROP TABLE IF EXISTS ") + Table,
                               std::string("CREATE TABLE ") + Table +
                                   " (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(30), amount DECIMAL(10,2), "
                                   "d DATE, opt VARCHAR(30) NULL)"};
  if (Rows > 0) Sql.push_back(FillSql(E, Rows));
  test::ExecSql(E.Ds, Sql);
}

// --- The values written -----------------------------------------------------------

// The new amount of row `Id` in an update, exact in binary and in two decimals.
double NewAmount(long Id) { return static_cast<double>(Id % 4000) * 0.25 + 1.0; }
// The amount of row `Id` in an insert (as the table's fill makes it).
double RowAmount(long Id) { return static_cast<double>(Id % 100000) * 0.25; }
// The date of row `Id`: 2020-01-01 plus Id % 3000 days.
std::chrono::year_month_day RowDate(long Id) {
  using namespace std::chrono;
  return year_month_day{sys_days{year{2020} / January / 1} + days{Id % 3000}};
}
bool RowOptNull(long Id) { return Id % 3 == 0; }

// What the server must hold after an operation over `Rows` rows.
void CheckServer(const TEngine& E, TOp Op, long Rows, const char* Way) {
  const std::string T = Table;
  auto Fail = [&](const std::string& What) {
    Die(std::string(Way) + " " + OpNames[static_cast<int>(Op)] + " on " + E.Kind + ": " + What);
  };
  if (Op == TOp::Delete) {
    const auto R = test::QuerySql(E.Ds, "SELECT COUNT(*) FROM " + T);
    if (R.at(0).at(0) != "0") Fail(R[0][0] + " rows left");
    return;
  }
  if (Op == TOp::Update) {
    double Expected = 0;
    for (long I = 0; I < Rows; ++I) Expected += NewAmount(I);
    // MariaDB's || is OR unless its SQL mode says otherwise.
    const std::string Expect = E.Ds.kind == "mariadb" ? "CONCAT('upd ', id)" : "'upd ' || CAST(id AS VARCHAR(12))";
    const auto R = test::QuerySql(E.Ds, "SELECT COUNT(*), SUM(amount) FROM " + T + " WHERE name = " + Expect);
    if (std::stol(R.at(0).at(0)) != Rows) Fail(R[0][0] + " rows updated");
    if (std::fabs(std::stod(R[0][1]) - Expected) > 0.001) Fail("sum of amounts " + R[0][1]);
    return;
  }
  long Opts = 0;
  double Amounts = 0;
  for (long I = 0; I < Rows; ++I) {
    Opts += RowOptNull(I) ? 0 : 1;
    Amounts += RowAmount(I);
  }
  const auto R = test::QuerySql(E.Ds, "SELECT COUNT(*), SUM(id), COUNT(opt), SUM(amount), MAX(d) FROM " + T);
  const auto& Row = R.at(0);
  if (std::stol(Row.at(0)) != Rows || std::stod(Row.at(1)) != double(Rows) * double(Rows - 1) / 2 ||
      std::stol(Row.at(2)) != Opts || std::fabs(std::stod(Row.at(3)) - Amounts) > 0.001)
    Fail("the server holds count " + Row[0] + ", sum of ids " + Row[1] + ", values of opt " + Row[2] +
         ", sum of amounts " + Row[3]);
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

// One run of `Op` through an open table; `Open` gets the time the table
// took to open.
double EditDataset(TODBCDatabase& Db, TOp Op, long Rows, double& Open) {
  TODBCTable T(nullptr);
  T.SetDataBase(&Db);
  T.SetTableName(Table);
  const auto Opening = Clock::now();
  T.Open();
  Open = Seconds(Opening);
  if (!T.CanModify()) Die("the table cannot be changed on this connection");
  TField* Id = T.FieldByName("id");
  TField* Name = T.FieldByName("name");
  TField* Amount = T.FieldByName("amount");
  TField* D = T.FieldByName("d");
  TField* Opt = T.FieldByName("opt");
  const TDateTime FirstDay = EncodeDate(2020, 1, 1);
  long Done = 0;
  const auto Start = Clock::now();
  Db.StartTransaction();
  switch (Op) {
    case TOp::Update:
      for (T.First(); !T.Eof(); T.Next()) {
        T.Edit();
        const int Key = Id->AsInteger();
        Name->SetAsString("upd " + std::to_string(Key));
        Amount->SetAsFloat(NewAmount(Key));
        T.Post();
        ++Done;
      }
      break;
    case TOp::Insert:
      for (long I = 0; I < Rows; ++I) {
        T.Append();
        Id->SetAsInteger(static_cast<int>(I));
        Name->SetAsString("name " + std::to_string(I));
        Amount->SetAsFloat(RowAmount(I));
        D->SetAsDateTime(FirstDay + static_cast<double>(I % 3000));
        if (RowOptNull(I))
          Opt->Clear();
        else
          Opt->SetAsString("opt " + std::to_string(I));
        T.Post();
        ++Done;
      }
      break;
    case TOp::Delete:
      for (; Done < Rows && !T.IsEmpty(); ++Done) T.Delete();
      if (!T.IsEmpty()) Die("the table still shows rows after every row was deleted");
      break;
  }
  Db.Commit();
  const double Time = Seconds(Start);
  if (Done != Rows) Die("the dataset changed " + std::to_string(Done) + " rows");
  T.Close();
  return Time;
}

// --- Raw ODBC ----------------------------------------------------------------------

// The values of one row, bound as the cursor's columns or as a statement's
// parameters.
struct RawRow {
  SQLINTEGER Id = 0;
  char Name[32] = {}, Amount[16] = {}, Date[16] = {}, Opt[32] = {};
  SQLLEN IdInd = 0, NameInd = 0, AmountInd = 0, DateInd = 0, OptInd = 0;

  void SetName(const char* Prefix, long Key) { NameInd = std::snprintf(Name, sizeof Name, "%s%ld", Prefix, Key); }
  void SetAmount(double Value) { AmountInd = std::snprintf(Amount, sizeof Amount, "%.2f", Value); }
  // Every column of row `Key` as an insert writes it.
  void SetRow(long Key) {
    Id = static_cast<SQLINTEGER>(Key);
    IdInd = 0;
    SetName("name ", Key);
    SetAmount(RowAmount(Key));
    const auto Day = RowDate(Key);
    DateInd = std::snprintf(Date, sizeof Date, "%04d-%02u-%02u", static_cast<int>(Day.year()),
                            static_cast<unsigned>(Day.month()), static_cast<unsigned>(Day.day()));
    if (RowOptNull(Key))
      OptInd = SQL_NULL_DATA;
    else
      OptInd = std::snprintf(Opt, sizeof Opt, "opt %ld", Key);
  }
};

// A static cursor over the table with every column bound to `Row`, one row
// per fetch.
void OpenCursor(const RawStatement& C, RawRow& Row) {
  const SQLHSTMT S = C.S;
  C.Check(SQLSetStmtAttr(S, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), SQL_IS_UINTEGER),
          "cursor type");
  // SQLite answers 01S02 (option value changed); psqlODBC without updatable
  // cursors and MariaDB make it read-only.
  SQLSetStmtAttr(S, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_VALUES), SQL_IS_INTEGER);
  const std::string Sql = std::string("SELECT id, name, amount, d, opt FROM ") + Table;
  C.Check(SQLExecDirect(S, Text(Sql), SQL_NTS), "execute");
  C.Check(SQLBindCol(S, 1, SQL_C_SLONG, &Row.Id, 0, &Row.IdInd), "bind");
  C.Check(SQLBindCol(S, 2, SQL_C_CHAR, Row.Name, sizeof Row.Name, &Row.NameInd), "bind");
  C.Check(SQLBindCol(S, 3, SQL_C_CHAR, Row.Amount, sizeof Row.Amount, &Row.AmountInd), "bind");
  C.Check(SQLBindCol(S, 4, SQL_C_CHAR, Row.Date, sizeof Row.Date, &Row.DateInd), "bind");
  C.Check(SQLBindCol(S, 5, SQL_C_CHAR, Row.Opt, sizeof Row.Opt, &Row.OptInd), "bind");
}

// The prepared statement the searched ways run per row, its parameters
// bound to `Row`.
void PrepareSearched(const RawStatement& C, TOp Op, RawRow& Row) {
  const SQLHSTMT S = C.S;
  const std::string T = Table;
  auto Param = [&](SQLUSMALLINT N, SQLSMALLINT CType, SQLSMALLINT SqlType, SQLULEN Size, SQLSMALLINT Digits, void* Data,
                   SQLLEN Length, SQLLEN* Ind) {
    C.Check(SQLBindParameter(S, N, SQL_PARAM_INPUT, CType, SqlType, Size, Digits, Data, Length, Ind), "bind");
  };
  switch (Op) {
    case TOp::Update:
      C.Check(SQLPrepare(S, Text("UPDATE " + T + " SET name = ?, amount = ? WHERE id = ?"), SQL_NTS), "prepare");
      Param(1, SQL_C_CHAR, SQL_VARCHAR, 30, 0, Row.Name, sizeof Row.Name, &Row.NameInd);
      Param(2, SQL_C_CHAR, SQL_DECIMAL, 10, 2, Row.Amount, sizeof Row.Amount, &Row.AmountInd);
      Param(3, SQL_C_SLONG, SQL_INTEGER, 0, 0, &Row.Id, 0, &Row.IdInd);
      break;
    case TOp::Insert:
      C.Check(SQLPrepare(S, Text("INSERT INTO " + T + " (id, name, amount, d, opt) VALUES (?, ?, ?, ?, ?)"), SQL_NTS),
              "prepare");
      Param(1, SQL_C_SLONG, SQL_INTEGER, 0, 0, &Row.Id, 0, &Row.IdInd);
      Param(2, SQL_C_CHAR, SQL_VARCHAR, 30, 0, Row.Name, sizeof Row.Name, &Row.NameInd);
      Param(3, SQL_C_CHAR, SQL_DECIMAL, 10, 2, Row.Amount, sizeof Row.Amount, &Row.AmountInd);
      Param(4, SQL_C_CHAR, SQL_TYPE_DATE, 10, 0, Row.Date, sizeof Row.Date, &Row.DateInd);
      Param(5, SQL_C_CHAR, SQL_VARCHAR, 30, 0, Row.Opt, sizeof Row.Opt, &Row.OptInd);
      break;
    case TOp::Delete:
      C.Check(SQLPrepare(S, Text("DELETE FROM " + T + " WHERE id = ?"), SQL_NTS), "prepare");
      Param(1, SQL_C_SLONG, SQL_INTEGER, 0, 0, &Row.Id, 0, &Row.IdInd);
      break;
  }
}

// Executes the prepared searched statement, which must change one row.
void RunSearched(const RawStatement& C) {
  C.Check(SQLExecute(C.S), "execute");
  SQLLEN Count = 0;
  C.Check(SQLRowCount(C.S, &Count), "row count");
  if (Count != 1) Die("a searched statement changed " + std::to_string(Count) + " rows");
}

// One run of `Op` in raw ODBC, the way the connection's cursor mode changes
// rows (`SetPos`); returns the time from the first change to the commit.
double EditRaw(RawConnection& Conn, bool SetPos, TOp Op, long Rows) {
  RawStatement Cursor(Conn.Dbc);
  RawStatement Searched(Conn.Dbc);
  RawRow Row, Values;
  long Done = 0;
  const auto Start = Clock::now();
  Conn.Begin();
  if (SetPos) {
    OpenCursor(Cursor, Row);
    if (Op == TOp::Insert) {
      for (long I = 0; I < Rows; ++I, ++Done) {
        Row.SetRow(I);
        Cursor.Check(SQLBulkOperations(Cursor.S, SQL_ADD), "SQLBulkOperations");
      }
    } else {
      for (SQLRETURN Rc = SQLFetchScroll(Cursor.S, SQL_FETCH_NEXT, 0); Rc != SQL_NO_DATA;
           Rc = SQLFetchScroll(Cursor.S, SQL_FETCH_NEXT, 0), ++Done) {
        Cursor.Check(Rc, "fetch");
        if (Op == TOp::Update) {
          Row.SetName("upd ", Row.Id);
          Row.SetAmount(NewAmount(Row.Id));
        }
        Cursor.Check(SQLSetPos(Cursor.S, 1, Op == TOp::Update ? SQL_UPDATE : SQL_DELETE, SQL_LOCK_NO_CHANGE),
                     "SQLSetPos");
      }
    }
  } else {
    PrepareSearched(Searched, Op, Values);
    if (Op == TOp::Insert) {
      for (long I = 0; I < Rows; ++I, ++Done) {
        Values.SetRow(I);
        RunSearched(Searched);
      }
    } else {
      OpenCursor(Cursor, Row);
      for (SQLRETURN Rc = SQLFetchScroll(Cursor.S, SQL_FETCH_NEXT, 0); Rc != SQL_NO_DATA;
           Rc = SQLFetchScroll(Cursor.S, SQL_FETCH_NEXT, 0), ++Done) {
        Cursor.Check(Rc, "fetch");
        Values.Id = Row.Id;
        if (Op == TOp::Update) {
          Values.SetName("upd ", Row.Id);
          Values.SetAmount(NewAmount(Row.Id));
        }
        RunSearched(Searched);
      }
    }
  }
  Conn.Commit();
  const double Time = Seconds(Start);
  if (Done != Rows) Die("raw ODBC changed " + std::to_string(Done) + " rows");
  return Time;
}

// The driver's floor: the prepared searched statements alone, for the keys
// 0 to Rows - 1, with no cursor.
double EditFloor(RawConnection& Conn, TOp Op, long Rows) {
  RawStatement Searched(Conn.Dbc);
  RawRow Values;
  const auto Start = Clock::now();
  Conn.Begin();
  PrepareSearched(Searched, Op, Values);
  for (long I = 0; I < Rows; ++I) {
    if (Op == TOp::Insert) {
      Values.SetRow(I);
    } else {
      Values.Id = static_cast<SQLINTEGER>(I);
      if (Op == TOp::Update) {
        Values.SetName("upd ", I);
        Values.SetAmount(NewAmount(I));
      }
    }
    RunSearched(Searched);
  }
  Conn.Commit();
  return Seconds(Start);
}

// The guarded floor: for the keys 0 to Rows - 1, the update or delete the
// dataset runs in cmPositionedSql, as prepared statements (one for a null
// `opt`, one for a value), with no cursor.
double EditGuarded(RawConnection& Conn, TOp Op, long Rows) {
  const std::string T = Table;
  const std::string Head = Op == TOp::Update ? "UPDATE " + T + " SET id = ?, name = ?, amount = ?, d = ?, opt = ? WHERE "
                                             : "DELETE FROM " + T + " WHERE ";
  const std::string Condition = "id = ? AND name = ? AND amount = ? AND d = ? AND opt ";
  RawStatement WithOpt(Conn.Dbc), NullOpt(Conn.Dbc);
  RawRow New, Old;
  auto Prepare = [&](const RawStatement& C, bool OptNull) {
    C.Check(SQLPrepare(C.S, Text(Head + Condition + (OptNull ? "IS NULL" : "= ?")), SQL_NTS), "prepare");
    SQLUSMALLINT N = 0;
    auto Bind = [&](SQLSMALLINT CType, SQLSMALLINT SqlType, SQLULEN Size, SQLSMALLINT Digits, void* Data,
                    SQLLEN Length, SQLLEN* Ind) {
      C.Check(SQLBindParameter(C.S, ++N, SQL_PARAM_INPUT, CType, SqlType, Size, Digits, Data, Length, Ind), "bind");
    };
    auto BindRow = [&](RawRow& R, bool WithNullOpt) {
      Bind(SQL_C_SLONG, SQL_INTEGER, 0, 0, &R.Id, 0, &R.IdInd);
      Bind(SQL_C_CHAR, SQL_VARCHAR, 30, 0, R.Name, sizeof R.Name, &R.NameInd);
      Bind(SQL_C_CHAR, SQL_DECIMAL, 10, 2, R.Amount, sizeof R.Amount, &R.AmountInd);
      Bind(SQL_C_CHAR, SQL_TYPE_DATE, 10, 0, R.Date, sizeof R.Date, &R.DateInd);
      if (WithNullOpt) Bind(SQL_C_CHAR, SQL_VARCHAR, 30, 0, R.Opt, sizeof R.Opt, &R.OptInd);
    };
    if (Op == TOp::Update) BindRow(New, true);
    BindRow(Old, !OptNull);
  };
  const auto Start = Clock::now();
  Conn.Begin();
  Prepare(WithOpt, false);
  Prepare(NullOpt, true);
  for (long I = 0; I < Rows; ++I) {
    Old.SetRow(I);
    New = Old;
    New.SetName("upd ", I);
    New.SetAmount(NewAmount(I));
    RunSearched(RowOptNull(I) ? NullOpt : WithOpt);
  }
  Conn.Commit();
  return Seconds(Start);
}

// --- pyodbc --------------------------------------------------------------------------

// Runs `Op` once in /usr/bin/python3 with pyodbc: one prepared statement
// executed per row, one commit. Returns its time in seconds, or a negative
// value when pyodbc is not there or the run failed. The password goes to
// the child in its environment, never on its command line.
double EditPyodbc(const TEngine& E, TOp Op, long Rows) {
  const std::string T = Table;
  const std::string Script =
      "import datetime, os, sys, time, pyodbc\n"
      "op, n = sys.argv[1], int(sys.argv[2])\n"
      "c = pyodbc.connect('DSN=' + os.environ['ZB_DSN'] + ';UID=' + os.environ['ZB_USER'] + ';PWD=' + "
      "os.environ['ZB_PASSWORD'], autocommit=False)\n"
      "c.setdecoding(pyodbc.SQL_WCHAR, encoding='utf-8', ctype=pyodbc.SQL_CHAR)\n"
      "c.setdecoding(pyodbc.SQL_CHAR, encoding='utf-8', ctype=pyodbc.SQL_CHAR)\n"
      "c.setencoding(encoding='utf-8', ctype=pyodbc.SQL_CHAR)\n"
      "cur = c.cursor()\n"
      "first = datetime.date(2020, 1, 1)\n"
      "t = time.perf_counter()\n"
      "if op == 'update':\n"
      "    for i in range(n):\n"
      "        cur.execute('UPDATE " +
      T +
      " SET name = ?, amount = ? WHERE id = ?', 'upd %d' % i,\n"
      "                    (i % 4000) * 0.25 + 1.0, i)\n"
      "elif op == 'insert':\n"
      "    for i in range(n):\n"
      "        cur.execute('INSERT INTO " +
      T +
      " (id, name, amount, d, opt) VALUES (?, ?, ?, ?, ?)', i,\n"
      "                    'name %d' % i, (i % 100000) * 0.25,\n"
      "                    first + datetime.timedelta(days=i % 3000), None if i % 3 == 0 else 'opt %d' % i)\n"
      "else:\n"
      "    for i in range(n):\n"
      "        cur.execute('DELETE FROM " +
      T +
      " WHERE id = ?', i)\n"
      "c.commit()\n"
      "print(time.perf_counter() - t, n)\n";
  const std::string Path = "/tmp/edit_rows_" + std::to_string(::getpid()) + ".py";
  if (FILE* F = std::fopen(Path.c_str(), "w")) {
    std::fputs(Script.c_str(), F);
    std::fclose(F);
  } else {
    return -1;
  }
  ::setenv("ZB_DSN", E.Ds.dsn.c_str(), 1);
  ::setenv("ZB_USER", E.Ds.user.c_str(), 1);
  ::setenv("ZB_PASSWORD", E.Ds.password.c_str(), 1);
  const std::string Command =
      "/usr/bin/python3 " + Path + " " + OpNames[static_cast<int>(Op)] + " " + std::to_string(Rows);
  double Time = -1;
  if (FILE* P = ::popen(Command.c_str(), "r")) {
    long N = 0;
    if (std::fscanf(P, "%lf %ld", &Time, &N) != 2 || N != Rows) Time = -1;
    if (::pclose(P) != 0) Time = -1;
  }
  ::unsetenv("ZB_PASSWORD");
  std::remove(Path.c_str());
  return Time;
}

// --- Runs and results -----------------------------------------------------------

struct TTimes {
  double Dataset = -1, Open = -1, Raw = -1, Floor = -1, Guarded = -1, Pyodbc = -1;
};

// Keeps the smaller of a best time so far (negative: none yet) and `Time`.
void KeepBest(double& Best, double Time) {
  if (Time >= 0 && (Best < 0 || Time < Best)) Best = Time;
}

// The rows the table holds before an operation starts.
long RowsBefore(TOp Op, long Rows) { return Op == TOp::Insert ? 0 : Rows; }

// The ways asked for (--ways), as ",dataset,raw,".
std::string Ways = ",dataset,raw,floor,guarded,pyodbc,";
bool Runs(const char* Way) { return Ways.find("," + std::string(Way) + ",") != std::string::npos; }

TTimes Measure(const TEngine& E, TOp Op, long Rows, int Repeat) {
  TTimes Best;
  const TCursorMode Wanted = E.SetPos ? cmSetPos : cmPositionedSql;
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
        double Open = 0;
        MakeTable(E, RowsBefore(Op, Rows));
        KeepBest(Best.Dataset, EditDataset(*Db, Op, Rows, Open));
        KeepBest(Best.Open, Open);
        CheckServer(E, Op, Rows, "dataset");
      }
      if (Runs("raw")) {
        MakeTable(E, RowsBefore(Op, Rows));
        KeepBest(Best.Raw, EditRaw(Conn, E.SetPos, Op, Rows));
        CheckServer(E, Op, Rows, "raw");
      }
      if (Runs("floor")) {
        MakeTable(E, RowsBefore(Op, Rows));
        KeepBest(Best.Floor, EditFloor(Conn, Op, Rows));
        CheckServer(E, Op, Rows, "floor");
      }
      if (Runs("guarded") && E.Kind != "sqlite" && Op != TOp::Insert) {
        MakeTable(E, RowsBefore(Op, Rows));
        KeepBest(Best.Guarded, EditGuarded(Conn, Op, Rows));
        CheckServer(E, Op, Rows, "guarded");
      }
    }
    // pyodbc writes with no other connection of this process open (SQLite
    // locks the database file for a writer).
    if (Runs("pyodbc")) {
      MakeTable(E, RowsBefore(Op, Rows));
      const double Time = EditPyodbc(E, Op, Rows);
      if (Time >= 0) CheckServer(E, Op, Rows, "pyodbc");
      KeepBest(Best.Pyodbc, Time);
    }
  }
  test::ExecSql(E.Ds, {std::string("DROP TABLE IF EXISTS ") + Table});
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
  std::vector<TOp> Ops{TOp::Update, TOp::Insert, TOp::Delete};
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
        for (int K = 0; K < 3; ++K)
          if (Name == OpNames[K]) Found = K;
        if (Found < 0) Die("unknown operation " + Name + " (update, insert, delete)");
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
    std::snprintf(Head, sizeof Head, "  %-8s %10s %8s %9s %9s %9s %9s %12s %13s %15s %15s", "op", "dataset s",
                  "open s", "raw s", "floor s", "guarded s", "pyodbc s", "dataset/raw", "dataset/floor",
                  "dataset/guarded", "pyodbc/dataset");
    Report.push_back(Head);
    for (const TOp Op : Ops) {
      const TTimes T = Measure(E, Op, Rows, Repeat);
      const char* Name = OpNames[static_cast<int>(Op)];
      char Line[240];
      std::snprintf(Line, sizeof Line, "  %-8s %10s %8s %9s %9s %9s %9s %12s %13s %15s %15s", Name,
                    Fixed(T.Dataset, 3).c_str(), Fixed(T.Open, 3).c_str(), Fixed(T.Raw, 3).c_str(),
                    Fixed(T.Floor, 3).c_str(), Fixed(T.Guarded, 3).c_str(), Fixed(T.Pyodbc, 3).c_str(),
                    Ratio(T.Dataset, T.Raw, 3).c_str(), Ratio(T.Dataset, T.Floor, 3).c_str(),
                    Ratio(T.Dataset, T.Guarded, 3).c_str(), Ratio(T.Pyodbc, T.Dataset, 2).c_str());
      Report.push_back(Line);
      Last += " " + Kind + " " + Name + "/raw=" + Ratio(T.Dataset, T.Raw, 3) + " " + Name +
              "/floor=" + Ratio(T.Dataset, T.Floor, 3) + " " + Name + "/guarded=" + Ratio(T.Dataset, T.Guarded, 3) +
              " pyodbc/" + Name + "=" + Ratio(T.Pyodbc, T.Dataset, 2);
    }
  }
  std::printf("load (1, 5, 15 min; /proc/loadavg) before: %s, after: %s; %ld cores\n", LoadBefore.c_str(),
              LoadAverage().c_str(), ::sysconf(_SC_NPROCESSORS_ONLN));
  for (const std::string& Line : Report) std::printf("%s\n", Line.c_str());
  std::printf("%s\n", Last.c_str());
  return 0;
}
