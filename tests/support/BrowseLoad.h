// A load on one data source: threads that browse a table again and again,
// each with a session, a database and a table of its own, while other threads
// connect and disconnect databases. The load program (bench/load_browse) and
// its short form among the thread tests share it.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Session.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/Field.h"
#include "zephrin/rtl/Application.h"

namespace zephrin::test {

// How much load: threads, how long, how large a table.
struct LoadSettings {
  int Browsers = 16;   // threads browsing the table
  int Connectors = 4;  // threads connecting and disconnecting databases
  std::chrono::milliseconds Duration{30000};
  long Rows = 100000;            // rows of the table
  std::size_t KeptMessages = 5;  // failures whose message is kept
};

// What a load did. A failure is any exception, any error reported through
// the application object (destructors report there), and any browse that saw a wrong row or a wrong number of rows.
struct LoadFigures {
  double Seconds = 0;      // from the start of the first thread to the end of the last
  long long Rows = 0;      // rows read and found right
  long long Opens = 0;     // table opens tried
  long long Browses = 0;   // browses that read every row, each once, in order
  long long Connects = 0;  // connects of the connecting threads
  long long Failures = 0;
  std::vector<std::string> Messages;  // the first failures, in the order they came

  double PerSecond(long long Count) const { return Seconds > 0 ? static_cast<double>(Count) / Seconds : 0; }
};

// The values of row `Id` of a load table: "name <id>", (id % 1000) * 0.25,
// and "opt <id>" except for every third row, where it is NULL.
inline std::string LoadName(long Id) { return "name " + std::to_string(Id); }
inline double LoadAmount(long Id) { return static_cast<double>(Id % 1000) * 0.25; }
inline bool LoadOptNull(long Id) { return Id % 3 == 0; }
inline std::string LoadOpt(long Id) { return "opt " + std::to_string(Id); }

// Creates `Table` on `Ds` (dropping one of the same name) with `Rows` rows,
// ids 0 to Rows - 1, filled by the server itself.
inline void MakeLoadTable(const DataSource& Ds, const std::string& Table, long Rows) {
  const std::string Last = std::to_string(Rows - 1);
  std::string Fill;
  if (Ds.kind == "sqlite")
    Fill = "INSERT INTO " + Table + " WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n < " +
           Last +
           ") SELECT n, 'name ' || n, (n % 1000) * 0.25, CASE WHEN n % 3 = 0 THEN NULL ELSE 'opt ' || n END FROM s";
  else if (Ds.kind == "mariadb")
    Fill = "INSERT INTO " + Table +
           " SELECT seq, CONCAT('name ', seq), (seq % 1000) * 0.25, IF(seq % 3 = 0, NULL, CONCAT('opt ', seq)) FROM "
           "seq_0_to_" +
           Last;
  else
    Fill = "INSERT INTO " + Table +
           " SELECT n, 'name ' || n, (n % 1000) * 0.25, CASE WHEN n % 3 = 0 THEN NULL ELSE 'opt ' || n END "
           "FROM generate_series(0, " +
           Last + ") n";
  std::vector<std::string> Sql{
      "DROP TABLE IF EXISTS " + Table,
      "CREATE TABLE " + Table + " (id INTEGER PRIMARY KEY, name VARCHAR(30), amount DECIMAL(10,2), opt VARCHAR(30))"};
  if (Rows > 0) Sql.push_back(Fill);
  ExecSql(Ds, Sql);
}

// Runs the load on `Ds` over `Table` (made by MakeLoadTable with
// `Settings.Rows` rows) and returns what it did.
//
// Every browsing thread has a session, a database and a table of its own:
// it connects once, then opens the table (ordered by id), reads every field
// of every row to the end, checks each value, closes the table and opens it
// again until the time is up. After a failure it starts again from a new
// session. The connecting threads make a new database in each round,
// connect it and disconnect it; the even ones work in a session of their
// own, the odd ones in the default session, which they share. Every thread
// finishes the round it is in when the time is up, and does at least one.
//
// While the load runs, errors reported through the application object (as
// destructors report theirs) are counted as failures: the application's
// `OnException` is replaced for that time and put back afterwards.
class BrowseLoad {
 public:
  BrowseLoad(const DataSource& Ds, std::string Table, LoadSettings Settings)
      : FDs(Ds), FTable(std::move(Table)), FSettings(Settings) {}

  LoadFigures Run() {
    ReportsCounted Counting(*this);
    const auto Start = Clock::now();
    FDeadline = Start + FSettings.Duration;
    {
      std::vector<std::jthread> Threads;
      for (int I = 0; I < FSettings.Browsers; ++I) Threads.emplace_back([this, I] { Browse(I); });
      for (int I = 0; I < FSettings.Connectors; ++I) Threads.emplace_back([this, I] { Connect(I); });
    }
    std::lock_guard<std::mutex> Lock(FMutex);
    FFigures.Seconds = std::chrono::duration<double>(Clock::now() - Start).count();
    return FFigures;
  }

 private:
  using Clock = std::chrono::steady_clock;

  // Counts what is reported through the application object as failures of
  // the load while it lives, then puts the former handler back.
  class ReportsCounted {
   public:
    explicit ReportsCounted(BrowseLoad& Load) : FPrevious(Application->OnException()) {
      Application->SetOnException([&Load](TObject*, std::exception_ptr E) {
        Load.Fail("reported through the application: " + ExceptionMessage(E));
      });
    }
    ~ReportsCounted() { Application->SetOnException(FPrevious); }
    ReportsCounted(const ReportsCounted&) = delete;
    ReportsCounted& operator=(const ReportsCounted&) = delete;

   private:
    TExceptionEvent FPrevious;
  };

  bool Expired() const { return Clock::now() >= FDeadline; }

  void Fail(const std::string& Message) {
    std::lock_guard<std::mutex> Lock(FMutex);
    ++FFigures.Failures;
    if (FFigures.Messages.size() < FSettings.KeptMessages) FFigures.Messages.push_back(FDs.kind + ": " + Message);
  }

  // Reports the exception being handled; a short pause keeps a thread whose
  // every round fails (a server gone) from spinning.
  void FailCurrent(const std::string& Who) {
    try {
      throw;
    } catch (const std::exception& E) {
      Fail(Who + ": " + E.what());
    } catch (...) {
      Fail(Who + ": an exception that is not a std::exception");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  void UseDataSource(TODBCDatabase& Db) const {
    Db.SetDataSourceName(FDs.dsn);
    Db.SetLoginPrompt(false);
    Db.Params()->SetValues("USER NAME", FDs.user);
    Db.Params()->SetValues("PASSWORD", FDs.password);
  }

  // One browse of the open table from its first row to its end; raises on
  // the first row that is not the next one expected or holds another value.
  // Returns the rows read.
  long BrowseOnce(TODBCTable& T) {
    TField* Id = T.FieldByName("id");
    TField* Name = T.FieldByName("name");
    TField* Amount = T.FieldByName("amount");
    TField* Opt = T.FieldByName("opt");
    long Expected = 0;
    auto Wrong = [&](const std::string& What) {
      throw std::runtime_error("row " + std::to_string(Expected) + " " + What);
    };
    for (T.First(); !T.Eof(); T.Next()) {
      if (Expected >= FSettings.Rows) Wrong("is past the last row");
      const long Got = Id->AsInteger();
      if (Got != Expected) Wrong("has id " + std::to_string(Got));
      if (Name->AsString() != LoadName(Expected)) Wrong("has name '" + Name->AsString() + "'");
      if (std::fabs(Amount->AsFloat() - LoadAmount(Expected)) > 1e-9)
        Wrong("has amount " + std::to_string(Amount->AsFloat()));
      if (Opt->IsNull() != LoadOptNull(Expected) || (!Opt->IsNull() && Opt->AsString() != LoadOpt(Expected)))
        Wrong("has opt " + (Opt->IsNull() ? std::string("NULL") : "'" + Opt->AsString() + "'"));
      ++Expected;
    }
    if (Expected != FSettings.Rows)
      throw std::runtime_error("the browse ended after " + std::to_string(Expected) + " of " +
                               std::to_string(FSettings.Rows) + " rows");
    return Expected;
  }

  void Browse(int Index) {
    long long Rows = 0, Opens = 0, Browses = 0;
    bool First = true;
    while (First || !Expired()) {
      First = false;
      bool Connected = false;
      try {
        TODBCSession Own(nullptr);
        Own.SetName("LoadBrowser" + std::to_string(Index));
        TODBCDatabase Db(&Own);
        UseDataSource(Db);
        Db.Open();
        Connected = true;
        TODBCTable T(nullptr);
        T.SetDataBase(&Db);
        T.SetTableName(FTable);
        T.IndexParams().SetText("id");
        T.SetActiveIndex(true);
        do {
          ++Opens;
          T.Open();
          Rows += BrowseOnce(T);
          ++Browses;
          T.Close();
        } while (!Expired());
      } catch (...) {
        FailCurrent("browser " + std::to_string(Index) +
                    (Connected ? ", open " + std::to_string(Opens) : std::string(", connect")));
      }
    }
    std::lock_guard<std::mutex> Lock(FMutex);
    FFigures.Rows += Rows;
    FFigures.Opens += Opens;
    FFigures.Browses += Browses;
  }

  void Connect(int Index) {
    long long Connects = 0;
    bool First = true;
    while (First || !Expired()) {
      First = false;
      try {
        std::unique_ptr<TODBCSession> Own;
        if (Index % 2 == 0) {
          Own = std::make_unique<TODBCSession>(nullptr);
          Own->SetName("LoadConnector" + std::to_string(Index));
        }
        do {
          TODBCDatabase Db(Own.get());
          UseDataSource(Db);
          Db.Open();
          if (!Db.GetConnected()) throw std::runtime_error("the database is not connected after Open");
          ++Connects;
          Db.Close();
        } while (!Expired());
      } catch (...) {
        FailCurrent("connector " + std::to_string(Index) + ", connect " + std::to_string(Connects + 1));
      }
    }
    std::lock_guard<std::mutex> Lock(FMutex);
    FFigures.Connects += Connects;
  }

  const DataSource FDs;
  const std::string FTable;
  const LoadSettings FSettings;
  Clock::time_point FDeadline;
  std::mutex FMutex;
  LoadFigures FFigures;  // guarded by FMutex
};

}  // namespace zephrin::test
