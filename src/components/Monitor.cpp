// Registration of sessions with the SQL Monitor.
#include "zephrin/components/Monitor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>

#include "zephrin/components/Database.h"
#include "zephrin/components/Session.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/Format.h"

namespace zephrin {

namespace {

// Connects sessions to the SQL monitor and passes its trace flags down to their databases. A
// replaceable factory, guarded by this slot's mutex, makes the client. LoadSMClient obtains a
// client, registers the session under a readable name and hands over a callback, through which the
// monitor's signals reach SetTraceFlags.
struct TFactorySlot {
  std::mutex Mutex;
  TSMClientFactory Factory;
};

TFactorySlot& FactorySlot() {
  // Created on first use, so a factory can be installed even during static initialization
  // elsewhere.
  static TFactorySlot Slot;
  return Slot;
}

}  // namespace

TSMClientFactory SetSMClientFactory(TSMClientFactory Factory) {
  TFactorySlot& S = FactorySlot();
  std::lock_guard Lock(S.Mutex);
  TSMClientFactory Previous = std::move(S.Factory);
  S.Factory = std::move(Factory);
  return Previous;
}

std::shared_ptr<ISMClient> CreateSMClient() {
  TSMClientFactory Factory;
  {
    TFactorySlot& S = FactorySlot();
    std::lock_guard Lock(S.Mutex);
    // The factory is copied under the lock but called after its release, so a factory that calls
    // SetSMClientFactory cannot deadlock.
    Factory = S.Factory;
  }
  return Factory ? Factory() : nullptr;
}

bool SMBufferExists() {
  std::string Name = std::string("/") + SMBufferName;
  int Fd = shm_open(Name.c_str(), O_RDONLY, 0);
  if (Fd < 0) return false;
  close(Fd);
  return true;
}

std::string SMClientName(const std::string& Title, const std::string& SessionName, bool DefaultSession) {
  std::string Name = Title.empty() ? std::string(SUntitled) : Title;
  // Title "App" and session "S1" give "App.S1"; the default session is just "App".
  if (!DefaultSession) Name = Format("%s.%s", {Name, SessionName});
  return Name;
}

void TODBCSession::LoadSMClient(bool DesignTime) {
  // A failed registration or an exception is final for this session, while an absent monitor
  // leaves both fields unset, so a later call tries again.
  if (FSMClient || FSMLoadFailed) return;
  try {
    if (!DesignTime && !SMBufferExists()) return;  // the monitor is not running
    if (FIsDefault) {
      FSMClient.reset();
      FSMClient = CreateSMClient();
    } else {
      // Other sessions share the default session's client and get none until that one has loaded.
      FSMClient = Session != nullptr ? Session->SMClient() : nullptr;
    }
    if (!FSMClient) return;
    std::string ClientName = SMClientName(Application->Title(), Name(), FIsDefault);
    auto ClientId = reinterpret_cast<std::intptr_t>(FHandle.load());
    bool Registered = FSMClient->RegisterClient(
        ClientId, ClientName, this, [this](TObject* Sender, std::int32_t Data) { SMClientSignal(Sender, Data); });
    if (!Registered) FSMClient.reset();
    FSMLoadFailed = !FSMClient;
  } catch (...) {
    FSMClient.reset();
    FSMLoadFailed = true;
  }
}

void TODBCSession::SMClientSignal(TObject*, std::int32_t Data) {
  // The flags are the low 16 bits: 0x1000F gives 0x000F.
  SetTraceFlags(TODBCTraceFlags::FromBits(static_cast<std::uint16_t>(Data & 0xffff)));
}

void TODBCSession::SetTraceFlags(TODBCTraceFlags Value) {
  FTraceFlags.store(Value.Bits());
  TCriticalSection* Lock = Sessions != nullptr ? &Sessions->Lock() : nullptr;
  if (Lock != nullptr) Lock->Enter();
  // Releases the lock on scope exit, also when a database throws; does nothing if there is no
  // session list.
  struct TLeave {
    TCriticalSection* L;
    ~TLeave() {
      if (L != nullptr) L->Leave();
    }
  } Leave{Lock};
  for (int I = FDatabases.Count() - 1; I >= 0; --I) FDatabases.Get(I)->SetTraceFlags(Value);
}

}  // namespace zephrin
