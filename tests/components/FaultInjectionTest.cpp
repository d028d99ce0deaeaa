// Faults injected into every ODBC call of a scenario, one call at a time:
// opening and browsing both ways, filter and order switched on and off, the
// row count, Last and bookmarks, transactions, connecting and closing, a
// forward-only browse, changes through the table, queries with parameters
// (opened, executed, written back through an update object), and stored
// procedures (run and opened). Each call of a recording of the scenario fails in
// turn, once with a diagnostic record and once without one. The scenario
// goes on after an error as an application that catches it would (it tries
// the step once more); afterwards the error carried the injected text, the
// dataset showed only right rows in the right order, and it closes and
// opens again and then shows every row once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "TableFixture.h"
#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Query.h"
#include "zephrin/components/StoredProc.h"
#include "zephrin/components/Table.h"
#include "zephrin/components/UpdateSQL.h"
#include "zephrin/db/Field.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {
namespace {

using test::DataSource;
using test::OdbcCall;
using test::OdbcRecorder;

constexpr int Rows = 10;
constexpr char FaultTable[] = "faults";

// What a run of a scenario showed: the ids of the records it stood on, in
// order, and the errors it met.
struct TRun {
  std::vector<int> Ids;
  std::vector<std::string> Errors;
  // The scenario gave up: a step failed twice.
  bool Stopped = false;
};

// Runs one step; a failing step is tried once more, as an application that
// caught the error would. A second failure ends the scenario.
class TDriver {
 public:
  TDriver(test::TableOn& T, TRun& Run) : FT(T), FRun(Run) {}

  void Step(const std::function<void()>& Action) {
    if (FRun.Stopped) return;
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
      try {
        Action();
        return;
      } catch (const Exception& E) {
        FRun.Errors.push_back(E.Message());
      }
    }
    FRun.Stopped = true;
  }
  // Notes the record the table stands on.
  void See() {
    if (FRun.Stopped) return;
    Step([&] {
      TField* Name = FT.Table->FieldByName("name");
      const int Id = FT.Id();
      // A record shows the values of one row, never a mix.
      if (Name->AsString() != "n" + std::to_string(Id)) FRun.Ids.push_back(-Id);
      FRun.Ids.push_back(Id);
    });
  }
  void Forward() {
    Step([&] { FT.Table->First(); });
    for (int I = 0; I < Rows * 2 && !FRun.Stopped; ++I) {
      if (FT.Table->Eof()) return;
      See();
      Step([&] { FT.Table->Next(); });
    }
  }
  void Backward() {
    Step([&] { FT.Table->Last(); });
    for (int I = 0; I < Rows * 2 && !FRun.Stopped; ++I) {
      See();
      bool AtStart = false;
      Step([&] {
        FT.Table->Prior();
        AtStart = FT.Table->Bof();
      });
      if (AtStart) return;
    }
  }
  test::TableOn& T() { return FT; }

 private:
  test::TableOn& FT;
  TRun& FRun;
};

std::vector<int> Ascending(int From, int To) {
  std::vector<int> Ids;
  for (int I = From; I <= To; ++I) Ids.push_back(I);
  return Ids;
}
std::vector<int> Descending(int From, int To) {
  std::vector<int> Ids;
  for (int I = From; I >= To; --I) Ids.push_back(I);
  return Ids;
}
std::vector<int> Join(std::vector<std::vector<int>> Parts) {
  std::vector<int> All;
  for (const auto& P : Parts) All.insert(All.end(), P.begin(), P.end());
  return All;
}

// A scenario: what it does, and the ids it shows when nothing fails.
struct TScenario {
  const char* Name;
  bool UniDirectional;
  std::function<void(TDriver&)> Run;
  std::vector<int> Expected;
};

std::vector<TScenario> Scenarios() {
  return {
      {"open and browse both ways", false,
       [](TDriver& D) {
         D.Step([&] { D.T().Table->Open(); });
         D.Forward();
         D.Backward();
       },
       Join({Ascending(1, Rows), Descending(Rows, 1)})},
      {"filter and order on and off", false,
       [](TDriver& D) {
         D.Step([&] { D.T().Table->Open(); });
         D.T().Table->FilterParams().SetText("id > 4");
         D.T().Table->IndexParams().SetText("id DESC");
         D.Step([&] { D.T().Table->SetFiltered(true); });
         D.Forward();
         D.Step([&] { D.T().Table->SetActiveIndex(true); });
         D.Forward();
         D.Step([&] { D.T().Table->SetFiltered(false); });
         D.Forward();
         D.Step([&] { D.T().Table->SetActiveIndex(false); });
         D.Forward();
       },
       Join({Ascending(5, Rows), Descending(Rows, 5), Descending(Rows, 1), Ascending(1, Rows)})},
      {"count, last and bookmarks",
       false,
       [](TDriver& D) {
         TODBCTable& T = *D.T().Table;
         D.Step([&] { T.Open(); });
         D.Step([&] {
           if (T.RecordCount() != Rows) throw Exception("RecordCount answered " + std::to_string(T.RecordCount()));
         });
         D.Step([&] { T.Last(); });
         D.See();
         TBookmark Mark;
         D.Step([&] { Mark = T.GetBookmark(); });
         D.Step([&] { T.First(); });
         D.See();
         D.Step([&] { T.GotoBookmark(Mark); });
         D.See();
         D.Step([&] { T.Prior(); });
         D.See();
       },
       {Rows, 1, Rows, Rows - 1}},
      {"transactions", false,
       [](TDriver& D) {
         D.Step([&] { D.T().Db->Open(); });
         D.Step([&] { D.T().Db->StartTransaction(); });
         D.Step([&] { D.T().Table->Open(); });
         D.Forward();
         D.Step([&] { D.T().Db->Commit(); });
         D.Step([&] { D.T().Db->StartTransaction(); });
         D.Step([&] { D.T().Db->Rollback(); });
       },
       Ascending(1, Rows)},
      {"connect and close",
       false,
       [](TDriver& D) {
         D.Step([&] { D.T().Db->Open(); });
         D.Step([&] { D.T().Table->Open(); });
         D.See();
         D.Step([&] { D.T().Table->Close(); });
         D.Step([&] { D.T().Db->Close(); });
       },
       {1}},
      {"forward-only browse", true,
       [](TDriver& D) {
         D.Step([&] { D.T().Table->Open(); });
         for (int I = 0; I < Rows * 2; ++I) {
           bool End = false;
           D.Step([&] { End = D.T().Table->Eof(); });
           if (End) break;
           D.See();
           D.Step([&] { D.T().Table->Next(); });
         }
       },
       Ascending(1, Rows)},
  };
}

// A database and the table of the scenarios, in blocks of three rows.
struct TSubject : test::TableOn {
  TSubject(const DataSource& Ds, bool UniDirectional) : TableOn(Ds, FaultTable) {
    this->Table->SetRowSetSize(3);
    this->Table->SetUniDirectional(UniDirectional);
  }
};

// The diagnostic functions are only called after another call failed.
bool Injectable(const OdbcCall& Call) {
  return Call.name != "SQLGetDiagRec" && Call.name != "SQLGetDiagField" && Call.name != "SQLError";
}

// The injection points of `Calls`: every injectable call as (function,
// n-th call of it).
std::vector<std::pair<std::string, int>> PointsOf(const std::vector<OdbcCall>& Calls) {
  std::vector<std::pair<std::string, int>> Points;
  std::map<std::string, int> Seen;
  for (const OdbcCall& C : Calls)
    if (Injectable(C)) Points.emplace_back(C.name, ++Seen[C.name]);
  return Points;
}

// Whether one of `Errors` carries `Wanted`, the text the injected failure
// must reach the application with.
bool Reports(const std::vector<std::string>& Errors, const std::string& Wanted) {
  return std::any_of(Errors.begin(), Errors.end(),
                     [&](const std::string& E) { return E.find(Wanted) != std::string::npos; });
}

// What the failure of a call is reported as: its injected text, or the
// note that the driver left no record.
std::string Injected(bool WithRecord, const std::string& Text) {
  return WithRecord ? Text : std::string("left no diagnostic record");
}

// Every ODBC call a clean run of `S` makes, as (function, n-th call of it).
std::vector<std::pair<std::string, int>> CallsOf(const DataSource& Ds, const TScenario& S) {
  TSubject T(Ds, S.UniDirectional);
  TRun Run;
  TDriver D(T, Run);
  std::vector<OdbcCall> Calls;
  {
    test::OdbcRecording Recording;
    S.Run(D);
    T.Table->Close();
    T.Db->Close();
    Calls = OdbcRecorder::Calls();
  }
  EXPECT_EQ(Run.Ids, S.Expected) << "clean run of " << S.Name;
  EXPECT_TRUE(Run.Errors.empty()) << S.Name << ": " << (Run.Errors.empty() ? "" : Run.Errors.front());
  return PointsOf(Calls);
}

// The failure of the `Nth` call of `Function`, with one record carrying
// `Text` or with none. Releases really happen (a failed release still ends
// the handle's use); every other failed call has no effect.
test::OdbcInjection FailureOf(const std::string& Function, int Nth, bool WithRecord, const std::string& Text) {
  test::OdbcInjection Rule;
  Rule.function = Function;
  Rule.nth = Nth;
  Rule.rc = SQL_ERROR;
  if (WithRecord) Rule.diagnostics = {{"HY000", Text, 1}};
  const bool Releases = Function == "SQLFreeHandle" || Function == "SQLDisconnect" || Function == "SQLFreeStmt" ||
                        Function == "SQLCloseCursor";
  Rule.real = Releases ? test::RealCall::Make : test::RealCall::Skip;
  return Rule;
}

// `Ids` is what the scenario shows when nothing fails, or (when it gave up)
// a beginning of it.
bool ShowsRightRows(const std::vector<int>& Ids, const std::vector<int>& Expected, bool Stopped) {
  if (Stopped) return Ids.size() <= Expected.size() && std::equal(Ids.begin(), Ids.end(), Expected.begin());
  return Ids == Expected;
}

TEST(FaultInjectionTest, EveryFailedCallLeavesRightRowsAndAReopenableTable) {
  const DataSource Ds = test::FreshSqlite();
  std::vector<std::string> Insert;
  for (int I = 1; I <= Rows; ++I)
    Insert.push_back("INSERT INTO faults VALUES (" + std::to_string(I) + ", 'n" + std::to_string(I) + "')");
  Insert.insert(Insert.begin(), "CREATE TABLE faults (id INTEGER PRIMARY KEY, name VARCHAR(10))");
  test::ExecSql(Ds, Insert);

  for (const TScenario& S : Scenarios()) {
    SCOPED_TRACE(S.Name);
    const auto Points = CallsOf(Ds, S);
    ASSERT_FALSE(Points.empty());
    // How many calls the scenario fails, in the test's XML report.
    testing::Test::RecordProperty(std::string("points: ") + S.Name, static_cast<int>(Points.size()));
    for (const auto& [Function, Nth] : Points) {
      for (const bool WithRecord : {true, false}) {
        const std::string Text = "injected failure of " + Function + " #" + std::to_string(Nth);
        SCOPED_TRACE(testing::Message() << Function << " #" << Nth << (WithRecord ? " with a record" : " without"));
        TSubject T(Ds, S.UniDirectional);
        TRun Run;
        TDriver D(T, Run);
        {
          test::OdbcRecording Recording;
          OdbcRecorder::Inject(FailureOf(Function, Nth, WithRecord, Text));
          S.Run(D);
        }
        // The failure was reported with its text, or it was one the library
        // handles (an optional feature refused) and the scenario ran clean.
        if (!Reports(Run.Errors, Injected(WithRecord, Text))) {
          EXPECT_TRUE(Run.Errors.empty()) << Run.Errors.front();
        }
        EXPECT_TRUE(ShowsRightRows(Run.Ids, S.Expected, Run.Stopped))
            << testing::PrintToString(Run.Ids) << (Run.Errors.empty() ? "" : " after " + Run.Errors.front());

        // Closed and opened again, the table shows every row once.
        try {
          T.Table->Close();
        } catch (const Exception&) {
        }
        T.Table->SetFiltered(false);
        T.Table->SetActiveIndex(false);
        try {
          T.Db->Close();
        } catch (const Exception&) {
        }
        std::vector<int> Again;
        try {
          T.Table->Open();
          for (; !T.Table->Eof(); T.Table->Next()) Again.push_back(T.Id());
        } catch (const Exception& E) {
          ADD_FAILURE() << "opened again: " << E.Message();
        }
        EXPECT_EQ(Again, Ascending(1, Rows));
      }
    }
  }
}

// --- Changes --------------------------------------------------------------------

using TServerRows = std::vector<std::vector<std::string>>;

void MakeFaultTable(const DataSource& Ds) {
  std::vector<std::string> Sql = {"DROP TABLE IF EXISTS faults",
                                  "CREATE TABLE faults (id INTEGER PRIMARY KEY, name VARCHAR(10))"};
  for (int I = 1; I <= Rows; ++I)
    Sql.push_back("INSERT INTO faults VALUES (" + std::to_string(I) + ", 'n" + std::to_string(I) + "')");
  test::ExecSql(Ds, Sql);
}

// The rows a table shows from its first to its last, sorted by id.
TServerRows Shown(TODBCTable& T) {
  TServerRows Seen;
  for (T.First(); !T.Eof(); T.Next())
    Seen.push_back({T.FieldByName("id")->AsString(), T.FieldByName("name")->AsString()});
  std::sort(Seen.begin(), Seen.end(), [](const auto& A, const auto& B) { return std::stoi(A[0]) < std::stoi(B[0]); });
  return Seen;
}

// Whether the server holds, for every change of the scenario, either the
// row as it was or the row as changed, and every other row untouched:
// nothing is written half, twice, or to another row.
bool NothingHalfWritten(const TServerRows& Server) {
  std::map<int, std::string> Names;
  for (const auto& Row : Server) Names[std::stoi(Row[0])] = Row[1];
  for (int Id = 1; Id <= Rows; ++Id) {
    const auto Found = Names.find(Id);
    const std::string Plain = "n" + std::to_string(Id);
    if (Id == 5 && Found == Names.end()) continue;  // deleted
    if (Found == Names.end()) return false;
    if (Found->second != Plain && !(Id == 2 && Found->second == "e2")) return false;
  }
  for (const auto& [Id, Name] : Names)
    if (Id > Rows && !(Id == 11 && (Name == "n11" || Name == "m11"))) return false;
  return true;
}

TEST(FaultInjectionTest, EveryFailedCallOfAChangeLeavesNothingHalfWritten) {
  const DataSource Ds = test::FreshSqlite();
  const auto Scenario = [](TDriver& D) {
    TODBCTable& T = *D.T().Table;
    auto MoveTo = [&](int Id) {
      D.Step([&] {
        for (T.First(); !T.Eof() && D.T().Id() != Id; T.Next()) {
        }
      });
    };
    D.Step([&] { T.Open(); });
    MoveTo(2);
    D.Step([&] {
      if (T.State() != dsEdit) T.Edit();
      T.FieldByName("name")->SetAsString("e2");
      T.Post();
    });
    D.Step([&] {
      if (T.State() != dsInsert) T.Append();
      T.FieldByName("id")->SetAsInteger(11);
      T.FieldByName("name")->SetAsString("n11");
      T.Post();
    });
    // The row inserted through the cursor is changed by a statement.
    MoveTo(11);
    D.Step([&] {
      if (T.State() != dsEdit) T.Edit();
      T.FieldByName("name")->SetAsString("m11");
      T.Post();
    });
    MoveTo(5);
    D.Step([&] { T.Delete(); });
  };

  std::vector<std::pair<std::string, int>> Points;
  {
    MakeFaultTable(Ds);
    TSubject T(Ds, false);
    TRun Run;
    TDriver D(T, Run);
    test::OdbcRecording Recording;
    Scenario(D);
    EXPECT_TRUE(Run.Errors.empty()) << (Run.Errors.empty() ? "" : Run.Errors.front());
    Points = PointsOf(OdbcRecorder::Calls());
  }
  ASSERT_FALSE(Points.empty());
  testing::Test::RecordProperty("points", static_cast<int>(Points.size()));
  for (const auto& [Function, Nth] : Points) {
    for (const bool WithRecord : {true, false}) {
      const std::string Text = "injected failure of " + Function + " #" + std::to_string(Nth);
      SCOPED_TRACE(testing::Message() << Function << " #" << Nth << (WithRecord ? " with a record" : " without"));
      MakeFaultTable(Ds);
      TSubject T(Ds, false);
      TRun Run;
      TDriver D(T, Run);
      {
        test::OdbcRecording Recording;
        OdbcRecorder::Inject(FailureOf(Function, Nth, WithRecord, Text));
        Scenario(D);
      }
      const TServerRows Server = test::QuerySql(Ds, "SELECT id, name FROM faults ORDER BY id");
      EXPECT_TRUE(NothingHalfWritten(Server)) << testing::PrintToString(Server);
      // An open table shows what the server holds, every row once.
      if (T.Table->GetActive()) {
        try {
          T.Table->Cancel();
          EXPECT_EQ(Shown(*T.Table), Server);
        } catch (const Exception& E) {
          ADD_FAILURE() << "browsing after the failure: " << E.Message();
        }
      }
      try {
        T.Table->Close();
      } catch (const Exception&) {
      }
      try {
        T.Table->Open();
        EXPECT_EQ(Shown(*T.Table), Server);
      } catch (const Exception& E) {
        ADD_FAILURE() << "opened again: " << E.Message();
      }
    }
  }
}

// --- Queries ----------------------------------------------------------------------

// The queries of the scenario: one browsing rows above a bound, one running
// statements, one read-only query changed through an update object.
struct TQueries {
  std::unique_ptr<TODBCDatabase> Db;
  std::unique_ptr<TODBCQuery> Browse;
  std::unique_ptr<TODBCQuery> Exec;
  std::unique_ptr<TODBCQuery> Edited;
  std::unique_ptr<TODBCUpdateSQL> Update;
  explicit TQueries(const DataSource& Ds) {
    Db = std::make_unique<TODBCDatabase>(nullptr);
    test::UseDataSource(*Db, Ds);
    Browse = MakeQuery("Browse", "SELECT id, name FROM faults WHERE id > :Low ORDER BY id");
    Browse->SetRowSetSize(2);
    Exec = MakeQuery("Exec", "");
    Edited = MakeQuery("Edited", "SELECT id, name FROM faults WHERE id = :Id");
    Update = std::make_unique<TODBCUpdateSQL>(nullptr);
    Update->SetName("Update1");
    Update->ModifySQL().SetText("UPDATE faults SET name = :name WHERE id = :OLD_id");
    Edited->SetUpdateObject(Update.get());
  }
  ~TQueries() {
    Edited.reset();
    Update.reset();
    Browse.reset();
    Exec.reset();
    Db.reset();
  }
  TQueries(const TQueries&) = delete;
  TQueries& operator=(const TQueries&) = delete;

 private:
  std::unique_ptr<TODBCQuery> MakeQuery(const char* Name, const std::string& Sql) {
    auto Q = std::make_unique<TODBCQuery>(nullptr);
    Q->SetName(Name);
    Q->SetDataBase(Db.get());
    Q->SQL().SetText(Sql);
    return Q;
  }
};

// Runs a step, trying it once more after an error as an application that
// caught it would; a second failure ends the scenario.
struct TQueryDriver {
  TRun& Run;
  void Step(const std::function<void()>& Action) {
    if (Run.Stopped) return;
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
      try {
        Action();
        return;
      } catch (const Exception& E) {
        Run.Errors.push_back(E.Message());
      }
    }
    Run.Stopped = true;
  }
  // Opens `Q` with `Low` as its bound and notes every row it shows.
  void BrowseAbove(TODBCQuery& Q, int Low) {
    Step([&] {
      Q.Close();
      Q.ParamByName("Low")->SetAsInteger(Low);
      Q.Open();
    });
    for (int I = 0; I < Rows * 2 && !Run.Stopped && Q.GetActive(); ++I) {
      bool End = false;
      Step([&] { End = Q.Eof(); });
      if (End) break;
      Step([&] {
        const int Id = Q.FieldByName("id")->AsInteger();
        if (Q.FieldByName("name")->AsString() != "n" + std::to_string(Id)) Run.Ids.push_back(-Id);
        Run.Ids.push_back(Id);
      });
      Step([&] { Q.Next(); });
    }
  }
  // Runs `Sql` with the values `Set` gives, expecting one row changed (or
  // no count, -1, when the driver's count failed). A statement retried after
  // a failure that came once it had run finds its work done and fails: the
  // scenario stops there.
  void Execute(TODBCQuery& Q, const std::string& Sql, const std::function<void(TODBCQuery&)>& Set) {
    Step([&] {
      Q.SQL().SetText(Sql);
      Set(Q);
      Q.ExecSQL();
      const int Count = Q.RowsAffected();
      if (Count != 1 && Count != -1) throw Exception("RowsAffected answered " + std::to_string(Count));
    });
  }
};

TEST(FaultInjectionTest, EveryFailedCallOfAQueryLeavesRightRowsAndNothingHalfWritten) {
  const DataSource Ds = test::FreshSqlite();
  const std::vector<int> Expected = {8, 9, 10, 4, 5, 6, 7, 8, 9, 10};
  const auto Scenario = [](TQueries& Q, TQueryDriver& D) {
    D.Step([&] { Q.Browse->Prepare(); });
    D.BrowseAbove(*Q.Browse, 7);
    D.BrowseAbove(*Q.Browse, 3);
    D.Execute(*Q.Exec, "INSERT INTO faults VALUES (:Id, :Name)", [](TODBCQuery& E) {
      E.ParamByName("Id")->SetAsInteger(11);
      E.ParamByName("Name")->SetAsString("n11");
    });
    D.Step([&] {
      TODBCQuery& E = *Q.Edited;
      if (!E.GetActive()) {
        E.ParamByName("Id")->SetAsInteger(2);
        E.Open();
      }
      if (E.State() != dsEdit) E.Edit();
      E.FieldByName("name")->SetAsString("e2");
      E.Post();
    });
    D.Execute(*Q.Exec, "DELETE FROM faults WHERE id = :Id",
              [](TODBCQuery& E) { E.ParamByName("Id")->SetAsInteger(5); });
  };

  std::vector<std::pair<std::string, int>> Points;
  {
    MakeFaultTable(Ds);
    TQueries Q(Ds);
    TRun Run;
    TQueryDriver D{Run};
    test::OdbcRecording Recording;
    Scenario(Q, D);
    EXPECT_EQ(Run.Ids, Expected);
    EXPECT_TRUE(Run.Errors.empty()) << (Run.Errors.empty() ? "" : Run.Errors.front());
    Points = PointsOf(OdbcRecorder::Calls());
  }
  ASSERT_FALSE(Points.empty());
  testing::Test::RecordProperty("points", static_cast<int>(Points.size()));
  for (const auto& [Function, Nth] : Points) {
    for (const bool WithRecord : {true, false}) {
      const std::string Text = "injected failure of " + Function + " #" + std::to_string(Nth);
      SCOPED_TRACE(testing::Message() << Function << " #" << Nth << (WithRecord ? " with a record" : " without"));
      MakeFaultTable(Ds);
      TQueries Q(Ds);
      TRun Run;
      TQueryDriver D{Run};
      {
        test::OdbcRecording Recording;
        OdbcRecorder::Inject(FailureOf(Function, Nth, WithRecord, Text));
        Scenario(Q, D);
      }
      // A failed row count leaves the count unknown (-1), which the update
      // object, needing one row changed, reports as "Update failed".
      const std::string Wanted = Function == "SQLRowCount" ? std::string("Update failed") : Injected(WithRecord, Text);
      if (!Reports(Run.Errors, Wanted)) {
        EXPECT_TRUE(Run.Errors.empty()) << Run.Errors.front();
      }
      EXPECT_TRUE(ShowsRightRows(Run.Ids, Expected, Run.Stopped))
          << testing::PrintToString(Run.Ids) << (Run.Errors.empty() ? "" : " after " + Run.Errors.front());
      const TServerRows Server = test::QuerySql(Ds, "SELECT id, name FROM faults ORDER BY id");
      EXPECT_TRUE(NothingHalfWritten(Server)) << testing::PrintToString(Server);

      // Each query closes, and opens or runs again.
      for (TODBCQuery* Each : {Q.Browse.get(), Q.Edited.get()}) {
        try {
          Each->Cancel();
          Each->Close();
        } catch (const Exception&) {
        }
      }
      try {
        Q.Db->Close();
      } catch (const Exception&) {
      }
      std::vector<int> Again;
      try {
        Q.Browse->ParamByName("Low")->SetAsInteger(0);
        Q.Browse->Open();
        for (; !Q.Browse->Eof(); Q.Browse->Next()) Again.push_back(Q.Browse->FieldByName("id")->AsInteger());
        Q.Exec->SQL().SetText("UPDATE faults SET name = name WHERE id = :Id");
        Q.Exec->ParamByName("Id")->SetAsInteger(1);
        Q.Exec->ExecSQL();
        EXPECT_EQ(Q.Exec->RowsAffected(), 1);
      } catch (const Exception& E) {
        ADD_FAILURE() << "used again: " << E.Message();
      }
      std::vector<int> Ids;
      for (const auto& Row : Server) Ids.push_back(std::stoi(Row[0]));
      EXPECT_EQ(Again, Ids);
    }
  }
}

// --- Stored procedures -----------------------------------------------------------

// A procedure with an output and one returning rows, run and opened on
// MariaDB (SQLite has none); afterwards the component runs again and gives
// the right output.
TEST(FaultInjectionTest, EveryFailedCallOfAProcedureLeavesItUsable) {
  const DataSource Ds = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  MakeFaultTable(Ds);
  test::ExecSql(Ds, {"DROP PROCEDURE IF EXISTS fault_twice", "DROP PROCEDURE IF EXISTS fault_rows",
                     "CREATE PROCEDURE fault_twice(IN a INT, OUT b INT) SET b = a * 2",
                     "CREATE PROCEDURE fault_rows(IN lo INT) SELECT id, name FROM faults WHERE id > lo ORDER BY id"});
  struct TProcs {
    std::unique_ptr<TODBCDatabase> Db = std::make_unique<TODBCDatabase>(nullptr);
    std::unique_ptr<TODBCStoredProc> Twice = std::make_unique<TODBCStoredProc>(nullptr);
    std::unique_ptr<TODBCStoredProc> Rows = std::make_unique<TODBCStoredProc>(nullptr);
    explicit TProcs(const DataSource& Ds) {
      test::UseDataSource(*Db, Ds);
      Twice->SetDataBase(Db.get());
      Twice->SetStoredProcName("fault_twice");
      Rows->SetDataBase(Db.get());
      Rows->SetStoredProcName("fault_rows");
    }
    ~TProcs() {
      Twice.reset();
      Rows.reset();
      Db.reset();
    }
  };
  const std::vector<int> Expected = {6, 8, 9, 10, 14};
  const auto Scenario = [](TProcs& P, TQueryDriver& D) {
    D.Step([&] { P.Twice->Prepare(); });
    D.Step([&] {
      P.Twice->ParamByName("a")->SetAsInteger(3);
      P.Twice->ExecProc();
      D.Run.Ids.push_back(P.Twice->ParamByName("b")->GetAsInteger());
    });
    D.Step([&] {
      TODBCParams Described;
      P.Rows->CopyParams(Described);
      P.Rows->ParamByName("lo")->SetAsInteger(7);
      P.Rows->Open();
    });
    for (int I = 0; I < Rows && !D.Run.Stopped && P.Rows->GetActive(); ++I) {
      bool End = false;
      D.Step([&] { End = P.Rows->Eof(); });
      if (End) break;
      D.Step([&] { D.Run.Ids.push_back(P.Rows->FieldByName("id")->AsInteger()); });
      D.Step([&] { P.Rows->Next(); });
    }
    D.Step([&] { P.Rows->Close(); });
    D.Step([&] { P.Twice->UnPrepare(); });
    D.Step([&] {
      P.Twice->ParamByName("a")->SetAsInteger(7);
      P.Twice->ExecProc();
      D.Run.Ids.push_back(P.Twice->ParamByName("b")->GetAsInteger());
    });
  };

  std::vector<std::pair<std::string, int>> Points;
  {
    TProcs P(Ds);
    TRun Run;
    TQueryDriver D{Run};
    test::OdbcRecording Recording;
    Scenario(P, D);
    EXPECT_EQ(Run.Ids, Expected);
    EXPECT_TRUE(Run.Errors.empty()) << (Run.Errors.empty() ? "" : Run.Errors.front());
    Points = PointsOf(OdbcRecorder::Calls());
  }
  ASSERT_FALSE(Points.empty());
  testing::Test::RecordProperty("points", static_cast<int>(Points.size()));
  for (const auto& [Function, Nth] : Points) {
    for (const bool WithRecord : {true, false}) {
      const std::string Text = "injected failure of " + Function + " #" + std::to_string(Nth);
      SCOPED_TRACE(testing::Message() << Function << " #" << Nth << (WithRecord ? " with a record" : " without"));
      TProcs P(Ds);
      TRun Run;
      TQueryDriver D{Run};
      {
        test::OdbcRecording Recording;
        OdbcRecorder::Inject(FailureOf(Function, Nth, WithRecord, Text));
        Scenario(P, D);
      }
      if (!Reports(Run.Errors, Injected(WithRecord, Text))) {
        EXPECT_TRUE(Run.Errors.empty()) << Run.Errors.front();
      }
      // Every output and row shown is a right one: a step that failed twice
      // ends the scenario, one that was retried shows what a clean run does.
      EXPECT_TRUE(ShowsRightRows(Run.Ids, Expected, Run.Stopped))
          << testing::PrintToString(Run.Ids) << (Run.Errors.empty() ? "" : " after " + Run.Errors.front());
      try {
        P.Rows->Close();
      } catch (const Exception&) {
      }
      try {
        P.Db->Close();
      } catch (const Exception&) {
      }
      try {
        P.Twice->ParamByName("a")->SetAsInteger(21);
        P.Twice->ExecProc();
        EXPECT_EQ(P.Twice->ParamByName("b")->GetAsInteger(), 42);
      } catch (const Exception& E) {
        ADD_FAILURE() << "run again: " << E.Message();
      }
    }
  }
}

}  // namespace
}  // namespace zephrin
