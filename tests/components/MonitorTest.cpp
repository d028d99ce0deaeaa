// Registration with the SQL Monitor through a client double.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "zephrin/components/Monitor.h"
#include "zephrin/components/Session.h"
#include "zephrin/rtl/Application.h"

namespace zephrin {
namespace {

// Records registrations and keeps the signal routines to call them later.
class TClientDouble : public ISMClient {
 public:
  explicit TClientDouble(bool Accept = true) : FAccept(Accept) {}
  bool RegisterClient(std::intptr_t ClientId, const std::string& ClientName, TObject* Instance,
                      TSMSignalEvent Signal) override {
    Names.push_back(ClientName);
    if (ClientName == RaiseFor) throw std::runtime_error("monitor gone");
    Ids.push_back(ClientId);
    Instances.push_back(Instance);
    Signals.push_back(std::move(Signal));
    return FAccept && ClientName != RefuseFor;
  }
  std::string RefuseFor;
  std::string RaiseFor;
  void UnregisterClient(TObject* Instance) override { Unregistered.push_back(Instance); }
  std::vector<std::string> Names;
  std::vector<std::intptr_t> Ids;
  std::vector<TObject*> Instances;
  std::vector<TSMSignalEvent> Signals;
  std::vector<TObject*> Unregistered;

 private:
  bool FAccept;
};

// Installs a factory for the test's lifetime and counts the clients made.
struct TFactoryScope {
  std::shared_ptr<TClientDouble> Client;
  int Made = 0;
  TSMClientFactory Previous;
  explicit TFactoryScope(std::shared_ptr<TClientDouble> C) : Client(std::move(C)) {
    Previous = SetSMClientFactory([this]() -> std::shared_ptr<ISMClient> {
      ++Made;
      return Client;
    });
  }
  ~TFactoryScope() { SetSMClientFactory(std::move(Previous)); }
};

// The monitor's shared memory object, present for the scope.
struct TMonitorRunning {
  TMonitorRunning() {
    int Fd = shm_open("/SMBuffer", O_CREAT | O_RDWR, 0600);
    if (Fd >= 0) close(Fd);
  }
  ~TMonitorRunning() { shm_unlink("/SMBuffer"); }
};

TEST(MonitorTest, ClientNames) {
  EXPECT_EQ(SMClientName("Orders", "SessionDefault", true), "Orders");
  EXPECT_EQ(SMClientName("Orders", "Reports", false), "Orders.Reports");
  EXPECT_EQ(SMClientName("", "SessionDefault", true), "Untitled Application");
  EXPECT_EQ(SMClientName("", "Reports", false), "Untitled Application.Reports");
}

TEST(MonitorTest, NoFactoryNoClient) {
  TODBCSession S(nullptr);
  S.Open();
  S.LoadSMClient(true);
  EXPECT_EQ(S.SMClient(), nullptr);
  EXPECT_FALSE(S.SMLoadFailed());
}

// The default session's registration happens once per process, so the whole
// story is told in one test: the monitor missing, then running, the default
// session registering once, and sessions sharing its client.
TEST(MonitorTest, SessionsRegisterOnceAndShareTheDefaultClient) {
  shm_unlink("/SMBuffer");
  auto Client = std::make_shared<TClientDouble>();
  TFactoryScope Factory(Client);
  Application->SetTitle("Orders");
  test::DataSource Ds = test::FreshSqlite();

  // A session whose default session has no client yet gets none, and may
  // try again later.
  TODBCSession Reports(nullptr);
  Reports.SetName("Reports");
  Reports.Open();
  Reports.LoadSMClient(true);
  EXPECT_EQ(Reports.SMClient(), nullptr);
  EXPECT_FALSE(Reports.SMLoadFailed());

  // At run time without the monitor's shared memory nothing is made.
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  Db.Open();
  EXPECT_EQ(Factory.Made, 0);
  EXPECT_EQ(Session->SMClient(), nullptr);
  EXPECT_FALSE(Session->SMLoadFailed());
  Db.Close();

  {
    TMonitorRunning Monitor;
    Db.Open();  // the default session registers now
    Db.Close();
    Db.Open();  // and not again
  }
  EXPECT_EQ(Factory.Made, 1);
  ASSERT_EQ(Client->Names, std::vector<std::string>{"Orders"});
  EXPECT_EQ(Client->Instances[0], Session);
  EXPECT_EQ(Client->Ids[0], reinterpret_cast<std::intptr_t>(Session->GetHandle()));
  EXPECT_EQ(Session->SMClient(), Client);

  // A second session takes the default session's client.
  Reports.LoadSMClient(true);
  EXPECT_EQ(Reports.SMClient(), Client);
  EXPECT_EQ(Factory.Made, 1);
  ASSERT_EQ(Client->Names.size(), 2u);
  EXPECT_EQ(Client->Names[1], "Orders.Reports");

  // The monitor's signal sets the filter of the session and its databases.
  TODBCDatabase OnReports(&Reports);
  Client->Signals[1](nullptr, 0x10005);
  EXPECT_TRUE(Reports.TraceFlags() == (TODBCTraceFlags{tfQPrepare, tfError}));
  EXPECT_TRUE(OnReports.GetTraceFlags() == (TODBCTraceFlags{tfQPrepare, tfError}));
  EXPECT_TRUE(Session->TraceFlags().Empty());

  // A refused registration, or one that raises, is not tried again.
  Client->RefuseFor = "Orders.Refused";
  Client->RaiseFor = "Orders.Raising";
  for (const char* Name : {"Refused", "Raising"}) {
    TODBCSession S(nullptr);
    S.SetName(Name);
    S.Open();
    std::size_t Before = Client->Names.size();
    S.LoadSMClient(true);
    S.LoadSMClient(true);
    EXPECT_EQ(Client->Names.size(), Before + 1) << Name;
    EXPECT_EQ(S.SMClient(), nullptr) << Name;
    EXPECT_TRUE(S.SMLoadFailed()) << Name;
  }

  // A session that goes away withdraws its registration.
  TObject* Gone = nullptr;
  {
    TODBCSession S(nullptr);
    S.SetName("Brief");
    S.Open();
    S.LoadSMClient(true);
    Gone = &S;
  }
  ASSERT_FALSE(Client->Unregistered.empty());
  EXPECT_EQ(Client->Unregistered.back(), Gone);
  Application->SetTitle("");
}

}  // namespace
}  // namespace zephrin
