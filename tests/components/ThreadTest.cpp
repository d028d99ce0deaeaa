// Sessions and databases used from several threads at once. CI runs the
// tests of this file under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ConnectionFixture.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Session.h"

namespace zephrin {
namespace {

constexpr int Rounds = 15;

TEST(ThreadTest, ConnectingFromSeveralThreadsWhileSessionsComeAndGo) {
  std::vector<test::DataSource> Sources;
  for (int I = 0; I < 5; ++I) {
    Sources.push_back(test::FreshSqlite());
    test::ExecSql(Sources.back(), {"CREATE TABLE items (id INTEGER)"});
  }
  std::atomic<int> Failures{0};
  std::atomic<bool> Done{false};
  auto Guarded = [&](auto Body) {
    return [&Failures, Body] {
      try {
        Body();
      } catch (const std::exception& E) {
        ++Failures;
        ADD_FAILURE() << E.what();
      }
    };
  };

  std::vector<std::thread> Threads;
  // Threads with sessions of their own.
  for (int I = 0; I < 2; ++I) {
    Threads.emplace_back(Guarded([&, I] {
      TODBCSession Own(nullptr);
      Own.SetName("Worker" + std::to_string(I));
      TODBCDatabase Db(&Own);
      test::UseDataSource(Db, Sources[static_cast<std::size_t>(I)]);
      for (int R = 0; R < Rounds; ++R) {
        Db.Open();
        test::ExecOn(Db, "INSERT INTO items VALUES (" + std::to_string(R) + ")");
        Db.Close();
      }
      Own.Close();
    }));
  }
  // Threads whose databases all join the default session.
  for (int I = 2; I < 5; ++I) {
    Threads.emplace_back(Guarded([&, I] {
      for (int R = 0; R < Rounds; ++R) {
        TODBCDatabase Db(nullptr);
        test::UseDataSource(Db, Sources[static_cast<std::size_t>(I)]);
        Db.Open();
        Db.StartTransaction();
        test::ExecOn(Db, "INSERT INTO items VALUES (" + std::to_string(R) + ")");
        Db.Commit();
        Db.Close();
      }
    }));
  }
  // A thread that opens and closes sessions meanwhile.
  std::thread Churn(Guarded([&] {
    while (!Done.load()) {
      auto S = std::make_unique<TODBCSession>(nullptr);
      S->Open();
      TStringList Names;
      S->GetDSNNames(Names);
      S->Close();
      // The session lock is not fair: a loop that takes it again at once
      // can keep the other threads waiting for as long as it runs.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }));
  for (std::thread& T : Threads) T.join();
  Done = true;
  Churn.join();

  EXPECT_EQ(Failures.load(), 0);
  for (const test::DataSource& Ds : Sources)
    EXPECT_EQ(test::QuerySql(Ds, "SELECT COUNT(*) FROM items")[0][0], std::to_string(Rounds));
  // Every database of the default session has left it again.
  for (int I = 0; I < Session->GetDatabaseCount(); ++I)
    EXPECT_NE(Session->GetDatabase(I)->DataSourceName().rfind("zephrin_sqlite", 0), 0u);
  EXPECT_EQ(Sessions->GetCount(), 1);
}

}  // namespace
}  // namespace zephrin
