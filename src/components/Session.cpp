// Sessions and the session list.
#include "zephrin/components/Session.h"

#include <exception>

#include "zephrin/components/Database.h"
#include "zephrin/components/Monitor.h"
#include "zephrin/engine/Catalog.h"
#include "zephrin/engine/Connect.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Published.h"
#include "zephrin/rtl/Screen.h"

namespace zephrin {

TODBCSessionList* Sessions = nullptr;
TODBCSession* Session = nullptr;

namespace {

// Number of live start-up objects (one per source that includes Session.h).
std::atomic<int> StartupCount{0};

TCriticalSection* SessionLock() { return Sessions != nullptr ? &Sessions->Lock() : nullptr; }

// Holds the session lock for a scope, when the session list exists.
class TSessionLockGuard {
 public:
  TSessionLockGuard() : FLock(SessionLock()) {
    if (FLock != nullptr) FLock->Enter();
  }
  TSessionLockGuard(const TSessionLockGuard&) = delete;
  TSessionLockGuard& operator=(const TSessionLockGuard&) = delete;
  ~TSessionLockGuard() {
    if (FLock != nullptr) FLock->Leave();
  }

 private:
  TCriticalSection* FLock;
};

}  // namespace

namespace session_detail {

TSessionsStartup::TSessionsStartup() {
  if (StartupCount.fetch_add(1) != 0) return;
  Sessions = new TODBCSessionList();
  Session = new TODBCSession(nullptr);
  Session->SetName("SessionDefault");
}

TSessionsStartup::~TSessionsStartup() {
  if (StartupCount.fetch_sub(1) != 1) return;
  TODBCSessionList* List = Sessions;
  delete List;  // destroys the default session last
  Session = nullptr;
  Sessions = nullptr;
}

}  // namespace session_detail

// ---------------------------------------------------------------------------
// TODBCSessionList

TODBCSessionList::TODBCSessionList() = default;

TODBCSessionList::~TODBCSessionList() {
  try {
    CloseAll();
  } catch (...) {
    ReportException(this);
  }
}

void TODBCSessionList::AddSession(TODBCSession* Value) {
  TCriticalSectionGuard Guard(FLock);
  if (FSessions.Count() == 0) {
    Value->SetIsDefault(true);
    SetCurrentSession(Value);
  }
  FSessions.Add(Value);
}

void TODBCSessionList::RemoveSession(TODBCSession* Value) {
  TCriticalSectionGuard Guard(FLock);
  FSessions.Remove(Value);
  if (CurrentSession() == Value) SetCurrentSession(Value->IsDefault() ? nullptr : Session);
}

void TODBCSessionList::CloseAll() {
  for (;;) {
    TODBCSession* Last;
    {
      TCriticalSectionGuard Guard(FLock);
      if (FSessions.Count() == 0) break;
      Last = FSessions.Last();
    }
    if (Last->IsDefault() || Last->Owner() != nullptr) {
      delete Last;
      // A session leaves `Sessions` itself; a list of its own forgets it here.
      TCriticalSectionGuard Guard(FLock);
      FSessions.Remove(Last);
    } else {
      try {
        Last->Close();
      } catch (...) {
        ReportException(Last);
      }
      RemoveSession(Last);
    }
  }
}

int TODBCSessionList::GetCount() const {
  TCriticalSectionGuard Guard(FLock);
  return FSessions.Count();
}

TODBCSession* TODBCSessionList::GetSession(int Index) const {
  TCriticalSectionGuard Guard(FLock);
  return FSessions.Get(Index);
}

// ---------------------------------------------------------------------------
// TODBCSession

TODBCSession::TODBCSession(TComponent* AOwner) : TComponent(AOwner) {
  if (Sessions != nullptr) Sessions->AddSession(this);
}

TODBCSession::~TODBCSession() {
  if (FSMClient) {
    try {
      FSMClient->UnregisterClient(this);
    } catch (...) {
      ReportException(this);
    }
    FSMClient.reset();
  }
  StopQuietly();
  if (Sessions != nullptr) Sessions->RemoveSession(this);
  // Tell the databases while this session is still whole: they fall back to
  // the default session.
  try {
    BeginDestroy();
  } catch (...) {
    ReportException(this);
  }
  if (this == Session) Session = nullptr;
}

void TODBCSession::StopQuietly() noexcept {
  try {
    SetActive(false);
  } catch (...) {
    ReportException(this);
  }
  // A session that could not stop cleanly still lets go of its environment.
  SQLHENV Env = FHandle.exchange(nullptr);
  if (Env != nullptr) {
    try {
      FreeEnvironment(Env);
    } catch (...) {
      ReportException(this);
    }
  }
}

void TODBCSession::SetActive(bool Value) {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) {
    FStreamedActive = Value;
    return;
  }
  if (Value != GetActive()) StartSession(Value);
}

void TODBCSession::Loaded() {
  TComponent::Loaded();
  if (!FStreamedActive) return;
  try {
    SetActive(true);
  } catch (...) {
    if (!ComponentState().Contains(csDesigning)) throw;
    Application->HandleException(this);
  }
}

void TODBCSession::StartSession(bool Value) {
  TSessionLockGuard Guard;
  // Another thread may have done the work while this one waited.
  if (Value == GetActive()) return;
  if (Value) {
    if (FOnStartup) FOnStartup(this);
    if (this != Session && Session != nullptr) Session->SetActive(true);
    InitializeODBC();
    return;
  }
  if (Sessions != nullptr) Sessions->SetCurrentSession(this);
  // Every database is closed and the environment released, whatever an
  // earlier close answered (a database ends closed also when its close
  // fails); the first failure is raised at the end. An environment the
  // driver manager refuses to release stays, and the session active.
  std::exception_ptr First;
  for (int I = FDatabases.Count() - 1; I >= 0; --I) {
    if (I >= FDatabases.Count()) continue;  // a close may take several out
    try {
      FDatabases.Get(I)->Close();
    } catch (...) {
      if (!First) First = std::current_exception();
    }
  }
  try {
    FreeEnvironment(FHandle.load());
    FHandle.store(nullptr);
  } catch (...) {
    if (!First) First = std::current_exception();
  }
  if (Sessions != nullptr) Sessions->SetCurrentSession(Session);
  if (First) std::rethrow_exception(First);
}

void TODBCSession::InitializeODBC() {
  bool MainThread = CurrentThreadId() == Application->MainThreadId();
  if (MainThread) Screen->SetCursor(crHourGlass);
  struct TRestore {
    bool On;
    ~TRestore() {
      if (On) Screen->SetCursor(crDefault);
    }
  } Restore{MainThread};
  SQLHENV Env = nullptr;
  AllocEnvironment(Env);
  FHandle.store(Env);
}

SQLHENV TODBCSession::GetHandle() {
  if (GetActive()) {
    if (Sessions != nullptr) Sessions->SetCurrentSession(this);
  } else {
    SetActive(true);
  }
  return FHandle.load();
}

void TODBCSession::MakeCurrent() {
  if (GetActive()) {
    if (Sessions != nullptr) Sessions->SetCurrentSession(this);
  } else {
    SetActive(true);
  }
}

void TODBCSession::LockSession() {
  // Every level enters the (re-entrant) lock, so that a second thread using
  // the same session waits instead of reading a count it does not hold.
  TCriticalSection* Lock = SessionLock();
  if (Lock != nullptr) Lock->Enter();
  ++FLockCount;
  if (FLockCount == 1) {
    try {
      MakeCurrent();
    } catch (...) {
      --FLockCount;
      if (Lock != nullptr) Lock->Leave();
      throw;
    }
  }
}

void TODBCSession::UnlockSession() {
  if (FLockCount <= 0) return;
  --FLockCount;
  if (TCriticalSection* Lock = SessionLock()) Lock->Leave();
}

void TODBCSession::AddDatabase(TODBCDatabase* Value) {
  InsertDatabase(Value);
  DBNotification(dbAdd, Value);
}

void TODBCSession::RemoveDatabase(TODBCDatabase* Value) {
  ExtractDatabase(Value);
  DBNotification(dbRemove, Value);
}

void TODBCSession::InsertDatabase(TODBCDatabase* Value) {
  TSessionLockGuard Guard;
  if (FDatabases.IndexOf(Value) < 0) FDatabases.Add(Value);
}

void TODBCSession::ExtractDatabase(TODBCDatabase* Value) {
  TSessionLockGuard Guard;
  FDatabases.Remove(Value);
}

TODBCDatabase* TODBCSession::GetDatabase(int Index) const {
  TSessionLockGuard Guard;
  return FDatabases.Get(Index);
}

int TODBCSession::GetDatabaseCount() const {
  TSessionLockGuard Guard;
  return FDatabases.Count();
}

bool TODBCSession::HasDatabase(const TODBCDatabase* Value) const {
  TSessionLockGuard Guard;
  return FDatabases.IndexOf(Value) >= 0;
}

void TODBCSession::CloseDatabase(TODBCDatabase* Database) {
  if (Database != nullptr && !Database->KeepConnection()) Database->Close();
}

void TODBCSession::CloseDatabaseHandle(TODBCDatabase* Database) {
  if (Database == nullptr || !HasDatabase(Database)) return;
  SQLHDBC Dbc = Database->Handle();
  if (Dbc == nullptr) return;
  // A handle whose log-on never happened is only released. The handle is
  // released also when the disconnect fails (a connection the server
  // dropped); the first failure is raised afterwards.
  std::exception_ptr First;
  if (Database->HandleConnected()) {
    try {
      Disconnect(Dbc);
    } catch (...) {
      First = std::current_exception();
    }
    Database->SetHandleConnected(false);
  }
  try {
    FreeConnection(Dbc);
  } catch (...) {
    if (!First) First = std::current_exception();
  }
  if (First) std::rethrow_exception(First);
}

void TODBCSession::DBNotification(TODBCDatabaseEvent DBEvent, TODBCDatabase* Param) {
  if (FOnDBNotify) FOnDBNotify(DBEvent, Param);
}

void TODBCSession::GetDSNNames(TStrings& List) {
  if (!GetActive()) DatabaseError(SSessionInactive);
  // The driver manager reads its configuration through a library that is
  // not safe on several threads at once; connects hold the session lock for
  // the same reason.
  TSessionLockGuard Guard;
  GetDataSourceNames(GetHandle(), List);
}

void TODBCSession::GetTablesNames(TODBCDatabase* Database, TStrings& List) {
  if (Database == nullptr || Database->Handle() == nullptr) DatabaseError(SDatabaseClosed);
  GetTableNames(Database->Handle(), List);
}

void TODBCSession::GetStoredProcNames(TODBCDatabase* Database, TStrings& List) {
  if (Database == nullptr || Database->Handle() == nullptr) DatabaseError(SDatabaseClosed);
  GetProcedureNames(Database->Handle(), List);
}

void TODBCSession::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
}

namespace {

// Published properties, for form files. `Active` is only recorded while the
// session is read and applied by `Loaded`, and written last like the
// database's `Connected`.
[[maybe_unused]] const bool SessionPublished =
    TPublished<TODBCSession>("TODBCSession")
        .Prop("Active", &TODBCSession::GetActive, &TODBCSession::SetActive, false)
        .WrittenLast()
        .Prop("KeepConnections", &TODBCSession::KeepConnections, &TODBCSession::SetKeepConnections, true)
        .Prop("SQLHourGlass", &TODBCSession::SQLHourGlass, &TODBCSession::SetSQLHourGlass, true)
        .Enum("About", &TODBCSession::About, &TODBCSession::SetAbout, {"ZephrinInfo"}, ZephrinInfo)
        .Done();

}  // namespace

}  // namespace zephrin
