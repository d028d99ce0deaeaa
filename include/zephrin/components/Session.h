// Sessions: the owners of the ODBC environment, with the list of their
// databases, and the process-wide session list.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "zephrin/components/Types.h"
#include "zephrin/engine/Odbc.h"
#include "zephrin/rtl/Component.h"
#include "zephrin/rtl/List.h"
#include "zephrin/rtl/Strings.h"
#include "zephrin/rtl/Sync.h"

namespace zephrin {

class TODBCDatabase;
class TODBCSession;
class ISMClient;

/// The list of every session of the process, in order of registration, with
/// the session most recently made current and the session lock.
///
/// The session lock is one re-entrant lock for the whole process: it
/// serialises the start and stop of sessions and the opening of databases
/// (log-on included). The list, `CurrentSession` and every session's
/// `Databases` may be used from several threads; a session with its
/// databases and datasets is otherwise used by one thread at a time.
class TODBCSessionList : public TObject {
 public:
  TODBCSessionList();
  TODBCSessionList(const TODBCSessionList&) = delete;
  TODBCSessionList& operator=(const TODBCSessionList&) = delete;
  /// `CloseAll`, then the list goes.
  ~TODBCSessionList() override;

  /// Appends `Value`; the first session ever added becomes the default
  /// session and `CurrentSession`.
  void AddSession(TODBCSession* Value);
  /// Takes `Value` out of the list (a session does so while it is destroyed).
  void RemoveSession(TODBCSession* Value);
  /// Ends every session, from the last registered to the first, so the
  /// default session goes last. Sessions the library created and sessions
  /// with an owner are destroyed; a session without owner belongs to its
  /// creator and is only stopped and taken out of the list.
  void CloseAll();

  int GetCount() const;
  /// The session at `Index`; out of range raises `EListError`.
  TODBCSession* GetSession(int Index) const;

  /// The session most recently made current (kept for applications).
  TODBCSession* CurrentSession() const { return FCurrentSession.load(); }
  void SetCurrentSession(TODBCSession* Value) { FCurrentSession.store(Value); }

  /// The session lock.
  TCriticalSection& Lock() const { return FLock; }

 private:
  mutable TCriticalSection FLock;
  std::atomic<TODBCSession*> FCurrentSession{nullptr};
  TListOf<TODBCSession> FSessions;
};

/// A session: owns one ODBC environment while it is active and keeps the
/// list of the databases that belong to it (not owned).
///
/// `Active` is true exactly while the environment handle exists. Starting a
/// session other than the default one starts the default session first.
class TODBCSession : public TComponent {
 public:
  /// Creates the session and enters it in `Sessions`.
  explicit TODBCSession(TComponent* AOwner);
  /// Stops the session and takes it out of `Sessions`; its databases stay
  /// alive, closed. Never raises (a failure is reported).
  ~TODBCSession() override;

  void Open() { SetActive(true); }
  void Close() { SetActive(false); }

  bool GetActive() const { return FHandle.load() != nullptr; }
  /// While the component is being loaded only records the value; otherwise
  /// starts or stops the session when the value differs.
  void SetActive(bool Value);
  /// Applies an `Active` recorded while loading.
  void Loaded() override;

  /// Starts (true) or stops (false) the session under the session lock.
  /// Stopping closes every database and releases the environment even when
  /// a database's close fails, then raises the first failure.
  void StartSession(bool Value);
  /// Allocates the environment (with the hour-glass cursor on the main
  /// thread).
  void InitializeODBC();

  /// The environment handle: makes an active session current, starts an
  /// inactive one.
  SQLHENV GetHandle();
  /// Makes an active session current, starts an inactive one.
  void MakeCurrent();

  /// Enters the session lock (nesting counted in `LockCount`); the first
  /// level also makes the session current.
  void LockSession();
  /// Leaves one level of `LockSession`.
  void UnlockSession();
  int LockCount() const { return FLockCount; }

  /// Registers and unregisters a database (firing `dbAdd` / `dbRemove`).
  void AddDatabase(TODBCDatabase* Value);
  void RemoveDatabase(TODBCDatabase* Value);
  /// Registers a database without notification (moving it between
  /// sessions); nothing happens when it is already registered.
  void InsertDatabase(TODBCDatabase* Value);
  /// Unregisters a database without notification.
  void ExtractDatabase(TODBCDatabase* Value);
  TODBCDatabase* GetDatabase(int Index) const;
  int GetDatabaseCount() const;
  /// Whether `Value` is in `Databases`.
  bool HasDatabase(const TODBCDatabase* Value) const;

  /// Closes a database handed back by a dataset unless it keeps its
  /// connection.
  void CloseDatabase(TODBCDatabase* Database);
  /// Disconnects and releases the connection of a database of this session;
  /// nothing for a database that is not in `Databases`. The release is
  /// tried also when the disconnect fails; the first failure is raised.
  void CloseDatabaseHandle(TODBCDatabase* Database);
  /// Takes no action.
  void DropConnections() {}
  /// Tells `OnDBNotify`, if assigned.
  void DBNotification(TODBCDatabaseEvent DBEvent, TODBCDatabase* Param);

  /// Fills `List` with the data source names (under the session lock); an
  /// inactive session raises "Cannot perform this operation on an inactive
  /// session".
  void GetDSNNames(TStrings& List);
  /// Fills `List` with the tables and views of a connected database; a
  /// closed one raises "Cannot perform this operation on a closed database".
  void GetTablesNames(TODBCDatabase* Database, TStrings& List);
  /// Fills `List` with the stored procedures and functions of a connected
  /// database ("schema.name" where the data source has schemas, else the
  /// name; a data source without procedures gives an empty list); a closed
  /// database raises "Cannot perform this operation on a closed database".
  void GetStoredProcNames(TODBCDatabase* Database, TStrings& List);

  /// Stores the trace filter and hands it to every database, last first.
  void SetTraceFlags(TODBCTraceFlags Value);
  TODBCTraceFlags TraceFlags() const { return TODBCTraceFlags::FromBits(FTraceFlags.load()); }
  /// Called by the monitor client: the low 16 bits of `Data` become the
  /// trace filter.
  void SMClientSignal(TObject* Sender, std::int32_t Data);
  /// Registers the session with the SQL Monitor once (see Monitor.h).
  void LoadSMClient(bool DesignTime);
  const std::shared_ptr<ISMClient>& SMClient() const { return FSMClient; }
  bool SMLoadFailed() const { return FSMLoadFailed; }

  bool IsDefault() const { return FIsDefault; }
  /// Set by the session list for the first session it receives.
  void SetIsDefault(bool Value) { FIsDefault = Value; }

  /// Design-time placeholder that opens the about box; stores nothing.
  TODBCInfo About() const { return ZephrinInfo; }
  void SetAbout(TODBCInfo) {}

  bool KeepConnections() const { return FKeepConnections; }
  void SetKeepConnections(bool Value) { FKeepConnections = Value; }
  bool SQLHourGlass() const { return FSQLHourGlass; }
  void SetSQLHourGlass(bool Value) { FSQLHourGlass = Value; }

  const TNotifyEvent& OnStartup() const { return FOnStartup; }
  void SetOnStartup(TNotifyEvent Value) { FOnStartup = std::move(Value); }
  const TODBCDatabaseNotifyEvent& OnDBNotify() const { return FOnDBNotify; }
  void SetOnDBNotify(TODBCDatabaseNotifyEvent Value) { FOnDBNotify = std::move(Value); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // Stops the session without raising (destruction).
  void StopQuietly() noexcept;

  TListOf<TODBCDatabase> FDatabases;  // guarded by the session lock
  bool FIsDefault = false;
  std::atomic<SQLHENV> FHandle{nullptr};
  bool FKeepConnections = true;
  int FLockCount = 0;  // touched only by the holder of the session lock
  TODBCDatabaseNotifyEvent FOnDBNotify;
  TNotifyEvent FOnStartup;
  std::shared_ptr<ISMClient> FSMClient;
  bool FSMLoadFailed = false;
  bool FSQLHourGlass = true;
  bool FStreamedActive = false;
  std::atomic<std::uint16_t> FTraceFlags{0};
};

/// The session list; exists from the library's start-up to its shutdown.
extern TODBCSessionList* Sessions;
/// The default session "SessionDefault"; created right after `Sessions`,
/// destroyed last.
extern TODBCSession* Session;

namespace session_detail {
// Creates `Sessions` and `Session` before the static objects of any source
// that includes this header, and frees them after the last of them is gone
// (the session list's start-up and shutdown).
struct TSessionsStartup {
  TSessionsStartup();
  ~TSessionsStartup();
  TSessionsStartup(const TSessionsStartup&) = delete;
  TSessionsStartup& operator=(const TSessionsStartup&) = delete;
};
static const TSessionsStartup SessionsStartup;
}  // namespace session_detail

}  // namespace zephrin
