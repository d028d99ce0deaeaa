// The database component.
#include "zephrin/components/Database.h"

#include <exception>
#include <memory>
#include <optional>

#include "zephrin/components/DataSet.h"
#include "zephrin/components/LoginDialog.h"
#include "zephrin/components/Session.h"
#include "zephrin/engine/Connect.h"
#include "zephrin/engine/ConnectionString.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/engine/Transactions.h"
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Published.h"
#include "zephrin/rtl/Screen.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

namespace {

constexpr char UserNameKey[] = "USER NAME";
constexpr char PasswordKey[] = "PASSWORD";
// The line of `Params` that makes them a connection string.
constexpr char DriverKey[] = "DRIVER";

// Overwrites a secret before its memory is given back.
void Wipe(std::string& S) noexcept {
  volatile char* P = S.data();
  for (std::size_t I = 0; I < S.size(); ++I) P[I] = 0;
  S.clear();
}

// Runs one step of a release that must go on whatever the step answers;
// the first failure is kept in `First` for the caller to raise at the end.
template <class TStep>
void RunStep(std::exception_ptr& First, TStep&& Step) noexcept {
  try {
    Step();
  } catch (...) {
    if (!First) First = std::current_exception();
  }
}

ODBCXType EngineIsolation(TODBCTransIsolation Value) {
  switch (Value) {
    case tiDirtyRead: return ODBCXType::tiDirtyRead;
    case tiReadCommitted: return ODBCXType::tiReadCommitted;
    case tiRepeatableRead: return ODBCXType::tiRepeatableRead;
  }
  return ODBCXType::tiReadCommitted;
}

}  // namespace

TODBCDatabase::TODBCDatabase(TComponent* AOwner) : TComponent(AOwner) {
  if (auto* OwnerSession = dynamic_cast<TODBCSession*>(AOwner); OwnerSession != nullptr && OwnerSession != Session)
    FSession = OwnerSession;
  WatchSession(FSession);
  if (TODBCSession* S = GetSession()) S->AddDatabase(this);
  FParams.SetOnChanging([this](TObject* Sender) { ParamsChanging(Sender); });
}

TODBCDatabase::~TODBCDatabase() {
  try {
    Destroying();
  } catch (...) {
    ReportException(this);
  }
  try {
    Close();
  } catch (...) {
    ReportException(this);
  }
  try {
    FreeDataSets();
  } catch (...) {
    ReportException(this);
  }
  // Datasets still registered (a close that failed) must not keep a pointer
  // to this database's list.
  FDataSets.Clear();
  if (TODBCSession* S = GetSession()) {
    try {
      S->RemoveDatabase(this);
    } catch (...) {
      ReportException(this);
    }
  }
  if (FSession != nullptr) FSession->RemoveFreeNotification(this);
  FSession = nullptr;
  FParams.SetOnChanging(nullptr);
  try {
    BeginDestroy();
  } catch (...) {
    ReportException(this);
  }
}

void TODBCDatabase::WatchSession(TODBCSession* Value) {
  if (Value != nullptr) Value->FreeNotification(this);
}

void TODBCDatabase::Open() {
  if (FHandle != nullptr) return;
  // The connection string may hold a password of its own.
  std::string ConnectionText = EffectiveConnectionString();
  struct TWipeText {
    std::string& T;
    ~TWipeText() { Wipe(T); }
  } WipeConnectionText{ConnectionText};
  if (ConnectionText.empty() && FDataSourceName.empty()) return;
  CheckSession();
  TODBCSession* S = GetSession();
  if (S == nullptr) DatabaseError(SSessionInactive);
  S->LockSession();
  // Every way out restores the cursor and leaves the session lock.
  struct TOpenBracket {
    TODBCSession* S;
    ~TOpenBracket() {
      Screen->SetCursor(crDefault);
      S->UnlockSession();
    }
  } Bracket{S};

  std::string Password;
  std::string UserName;
  struct TWipe {
    std::string& P;
    ~TWipe() { Wipe(P); }
  } WipePassword{Password};
  CheckDatabaseAlias(Password, UserName);

  try {
    Screen->SetCursor(crSQLWait);
    FHandleConnected = false;
    if (ConnectionText.empty())
      Connect(FHandle, S->GetHandle(), FDataSourceName, UserName, Password, FCursorMode);
    else
      DriverConnect(FHandle, S->GetHandle(), ConnectionText, UserName, Password, FCursorMode);
    FHandleConnected = true;
    S->LoadSMClient(ComponentState().Contains(csDesigning));
    SetTraceFlags(S->TraceFlags());
    S->DBNotification(dbOpen, this);
  } catch (...) {
    // Leave the database closed; a handle that a failed connect left behind
    // is released here. The first error is the one raised; a second one is
    // reported.
    try {
      SetConnected(false);
    } catch (...) {
      ReportException(this);
    }
    throw;
  }
}

void TODBCDatabase::Close() {
  if (FHandle == nullptr) return;
  // Every step runs whatever an earlier one answered (on a connection the
  // server dropped any of them may fail), so the database always ends
  // closed: datasets closed, no transaction, the handle released. The first
  // failure is raised once everything is let go.
  std::exception_ptr First;
  TODBCSession* S = GetSession();
  if (S != nullptr) RunStep(First, [&] { S->DBNotification(dbClose, this); });
  RunStep(First, [&] { CloseDataSets(); });
  if (FTransactionActive) {
    // A disconnect inside a transaction fails: roll it back first.
    RunStep(First, [&] {
      TCursorGuard Cursor(crSQLWait);
      EndTran(FHandle, xendABORT);
    });
    FTransactionActive = false;
    FTransactionLost = false;
  }
  if (S != nullptr) RunStep(First, [&] { S->CloseDatabaseHandle(this); });
  FHandle = nullptr;
  FHandleConnected = false;
  if (First) std::rethrow_exception(First);
}

void TODBCDatabase::SetConnected(bool Value) {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) {
    FStreamedConnected = Value;
    return;
  }
  if (Value)
    Open();
  else
    Close();
}

void TODBCDatabase::Loaded() {
  TComponent::Loaded();
  if (!FStreamedConnected) return;
  try {
    Open();
  } catch (...) {
    if (!ComponentState().Contains(csDesigning)) throw;
    Application->HandleException(this);
  }
}

void TODBCDatabase::CheckActive() const {
  if (FHandle == nullptr) DatabaseError(SDatabaseClosed);
}

void TODBCDatabase::CheckInactive() const {
  if (FHandle != nullptr) DatabaseError(SDatabaseOpen);
}

void TODBCDatabase::CheckSession() {
  if (TODBCSession* S = GetSession()) S->SetActive(true);
}

void TODBCDatabase::CheckDatabaseAlias(std::string& Password, std::string& UserName) {
  Wipe(Password);
  if (!FLoginPrompt) {
    Password = FParams.Values(PasswordKey);
    UserName = FParams.Values(UserNameKey);
    return;
  }
  TStringList LoginParams;
  LoginParams.SetValues(UserNameKey, FParams.Values(UserNameKey));
  Login(&LoginParams);
  Password = LoginParams.Values(PasswordKey);
  UserName = LoginParams.Values(UserNameKey);
  // The next log-on proposes this user name; the password is not kept.
  FParams.SetValues(UserNameKey, UserName);
}

void TODBCDatabase::Login(TStrings* LoginParams) {
  if (FOnLogin) {
    FOnLogin(this, LoginParams);
    return;
  }
  std::string UserName = LoginParams->Values(UserNameKey);
  std::string Password;
  struct TWipe {
    std::string& P;
    ~TWipe() { Wipe(P); }
  } WipePassword{Password};
  const std::string Target = ConnectionName();
  if (!LoginDialogEx(Target, UserName, Password, false)) DatabaseErrorFmt(SLoginError, {Target});
  LoginParams->SetValues(UserNameKey, UserName);
  LoginParams->SetValues(PasswordKey, Password);
}

void TODBCDatabase::SetDataSourceName(const std::string& Value) {
  CheckInactive();
  FDataSourceName = Value;
}

void TODBCDatabase::SetConnectionString(const std::string& Value) {
  CheckInactive();
  FConnectionString = Value;
}

std::string TODBCDatabase::EffectiveConnectionString() const {
  if (!FConnectionString.empty()) return FConnectionString;
  if (FParams.IndexOfName(DriverKey) < 0) return {};
  // Every line but the log-on ones is an entry; the log-on is added when
  // connecting, from wherever it came.
  std::string Text;
  for (int I = 0; I < FParams.Count(); ++I) {
    const std::string Name = Trim(FParams.Names(I));
    if (Name.empty() || SameText(Name, UserNameKey) || SameText(Name, PasswordKey)) continue;
    std::string Value = FParams.ValueFromIndex(I);
    if (!Text.empty()) Text.push_back(';');
    Text += Name;
    Text.push_back('=');
    Text += QuoteConnectionValue(Value);
    Wipe(Value);
  }
  return Text;
}

std::string TODBCDatabase::ConnectionName() const {
  if (!FDataSourceName.empty()) return FDataSourceName;
  std::string Text = EffectiveConnectionString();
  std::optional<std::string> Name = ConnectionStringValue(Text, "DSN");
  if (!Name || Name->empty()) Name = ConnectionStringValue(Text, DriverKey);
  Wipe(Text);
  return Name.value_or(std::string());
}

void TODBCDatabase::SetKeepConnection(bool Value) {
  CheckInactive();
  FKeepConnection = Value;
}

void TODBCDatabase::SetParams(TStrings* Value) {
  CheckInactive();
  FParams.Assign(Value);
}

void TODBCDatabase::ParamsChanging(TObject*) { CheckInactive(); }

TODBCSession* TODBCDatabase::GetSession() const { return FSession != nullptr ? FSession : Session; }

void TODBCDatabase::SetSession(TODBCSession* Value) {
  if (GetConnected()) DatabaseError(SDatabaseOpen);
  if (Value == Session) Value = nullptr;
  if (TODBCSession* Old = GetSession()) Old->ExtractDatabase(this);
  if (FSession != nullptr) FSession->RemoveFreeNotification(this);
  FSession = Value;
  WatchSession(FSession);
  if (TODBCSession* New = GetSession()) New->InsertDatabase(this);
}

void TODBCDatabase::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent == nullptr || AComponent != FSession) return;
  // The session goes away: fall back to the default session and join its
  // list, so that later connections are released by `Close`.
  auto* Old = FSession;
  FSession = nullptr;
  Old->ExtractDatabase(this);
  if (Session != nullptr && Session != Old) Session->InsertDatabase(this);
}

void TODBCDatabase::SetHandle(SQLHDBC Value) {
  if (GetConnected()) Close();
  if (Value == nullptr) return;
  CheckSession();
  // Chosen before the handle is taken: when the driver cannot say, the
  // handle stays the caller's.
  FCursorMode = ConnectionCursorMode(Value);
  FHandle = Value;
  FHandleConnected = true;
  if (TODBCSession* S = GetSession()) S->DBNotification(dbOpen, this);
}

void TODBCDatabase::AddDataSet(TODBCDataSet* DataSet) {
  if (DataSet == nullptr) return;
  // A dataset needs the connection: say why there is none rather than let
  // its statement fail on a null handle.
  if (FHandle == nullptr) {
    if (FDataSourceName.empty() && FConnectionString.empty() && FParams.IndexOfName(DriverKey) < 0)
      DatabaseErrorFmt(SNoDataSourceName, {DataSet->Name(), Name()});
    DatabaseError(SDatabaseClosed);
  }
  if (FDataSets.IndexOf(DataSet) < 0) FDataSets.Add(DataSet);
}

void TODBCDatabase::RemoveDataSet(TODBCDataSet* DataSet) { FDataSets.Remove(DataSet); }

void TODBCDatabase::CloseDataSets() {
  // A dataset that fails to close does not keep the others open: the first
  // failure is raised after the last one.
  std::exception_ptr First;
  while (FDataSets.Count() > 0) {
    TODBCDataSet* Last = FDataSets.Last();
    RunStep(First, [&] { Last->Disconnect(); });
    if (FDataSets.Count() > 0 && FDataSets.Last() == Last) {
      // A dataset that stayed registered (its close failed) holds the
      // connection no longer, whatever its usage flags say: they are
      // cleared, so that its next open connects again. It is taken out
      // here in any case, so closing ends.
      RunStep(First, [&] {
        for (int Flag = 0; Flag < 16; ++Flag) Last->SetDBFlag(Flag, false);
      });
      if (FDataSets.Count() > 0 && FDataSets.Last() == Last) FDataSets.Remove(Last);
    }
  }
  if (First) std::rethrow_exception(First);
}

void TODBCDatabase::FreeDataSets() {
  TComponent* O = Owner();
  if (O == nullptr) return;
  for (int I = 0; I < O->ComponentCount(); ++I) {
    auto* DS = dynamic_cast<TODBCDataSet*>(O->Components(I));
    if (DS != nullptr && DS->GetDataBase() == this) DS->SetDataBase(nullptr);
  }
}

void TODBCDatabase::StartTransaction() {
  CheckActive();
  TCursorGuard Cursor(crSQLWait);
  StartTran(FHandle, EngineIsolation(FTransIsolation));
  FTransactionActive = true;
  FTransactionLost = false;
}

void TODBCDatabase::TransactionLost() {
  if (FTransactionActive) FTransactionLost = true;
}

void TODBCDatabase::Commit() {
  CheckActive();
  if (FInTransaction) return;
  FInTransaction = true;
  if (FTransactionLost) {
    // The work is gone already: a commit would report success for nothing.
    EndTransaction(xendABORT);
    DatabaseError(STransactionLost);
  }
  EndTransaction(xendCOMMIT);
}

void TODBCDatabase::Rollback() {
  CheckActive();
  if (FInTransaction) return;
  FInTransaction = true;
  EndTransaction(xendABORT);
}

void TODBCDatabase::EndTransaction(ODBCXEnd XEnd) {
  struct TAfter {
    TODBCDatabase* D;
    ~TAfter() { D->FInTransaction = false; }
  } After{this};
  TCursorGuard Cursor(crSQLWait);
  // A commit or roll back that fails leaves the transaction running, in
  // manual commit: switching autocommit on now would commit what a failed
  // roll back was to undo.
  EndTran(FHandle, XEnd);
  if (XEnd == xendCOMMITKEEP) return;
  // psqlODBC answers a commit with success after an earlier statement of
  // the transaction met a dropped connection: the work is gone with the
  // connection, and the commit must not say it was saved.
  const bool Lost = XEnd == xendCOMMIT && ConnectionDead(FHandle);
  // The transaction has ended: the steps after it run whatever each
  // answers, and the first failure is raised at the end. The transaction
  // counts as running until autocommit is back on.
  std::exception_ptr First;
  if (FTransactionActive) {
    RunStep(First, [&] {
      SetAutoCommit(FHandle, true);
      FTransactionActive = false;
      FTransactionLost = false;
    });
  }
  // A driver that closes or deletes its cursors when a transaction ends
  // leaves the open datasets without a cursor: close them now, so that they
  // say so (closed) instead of failing at their next fetch.
  const SQLSMALLINT Behavior = CursorBehavior(FHandle, XEnd);
  if (Behavior == SQL_CB_DELETE || Behavior == SQL_CB_CLOSE) RunStep(First, [&] { CloseDataSets(); });
  if (Lost) DatabaseError(STransactionLost);
  if (First) std::rethrow_exception(First);
}

TODBCTraceFlags TODBCDatabase::GetTraceFlags() const {
  TODBCSession* S = GetSession();
  return S != nullptr ? S->TraceFlags() : TODBCTraceFlags{};
}

void TODBCDatabase::SetTraceFlags(TODBCTraceFlags) {}

namespace {

// The connection parameters as stored: the value of a "PASSWORD" line (or
// of a "PWD" line, the password of a connection string made of them) stays
// empty unless the application asked for passwords to be stored.
void StoredParams(TODBCDatabase& D, TStrings& Out) {
  const TStrings& Params = *D.Params();
  for (int I = 0; I < Params.Count(); ++I) {
    std::string Line = Params.Strings(I);
    const std::string::size_type Eq = Line.find('=');
    if (!D.StorePassword() && Eq != std::string::npos && IsPasswordKey(Trim(Line.substr(0, Eq)))) Line.erase(Eq + 1);
    Out.Add(Line);
  }
}

// The connection string as stored: without its password entries unless
// the application asked for passwords to be stored.
std::string StoredConnectionString(TODBCDatabase& D) {
  if (D.StorePassword()) return D.ConnectionString();
  return ConnectionStringWithoutPassword(D.ConnectionString());
}

// Published properties, for form files. `Connected` is only recorded while
// the database is read and applied by `Loaded`, and written last, because
// a change of `Params` read after it closes the database; the session is stored when
// it is not the default one.
[[maybe_unused]] const bool DatabasePublished =
    TPublished<TODBCDatabase>("TODBCDatabase")
        .Prop("Connected", &TODBCDatabase::GetConnected, &TODBCDatabase::SetConnected, false)
        .WrittenLast()
        .Prop("ConnectionString", StoredConnectionString, &TODBCDatabase::SetConnectionString)
        .Prop("DataSourceName", &TODBCDatabase::DataSourceName, &TODBCDatabase::SetDataSourceName)
        .Prop("KeepConnection", &TODBCDatabase::KeepConnection, &TODBCDatabase::SetKeepConnection, true)
        .Prop("LoginPrompt", &TODBCDatabase::LoginPrompt, &TODBCDatabase::SetLoginPrompt, true)
        .Lines("Params", StoredParams, &TODBCDatabase::SetParams)
        .Prop("Session", &TODBCDatabase::GetSession, &TODBCDatabase::SetSession)
        .Stored([](TODBCDatabase& D) { return D.GetSession() != nullptr && !D.GetSession()->IsDefault(); })
        .Enum("TransIsolation", &TODBCDatabase::TransIsolation, &TODBCDatabase::SetTransIsolation,
              {"tiDirtyRead", "tiReadCommitted", "tiRepeatableRead"}, tiReadCommitted)
        .Enum("About", &TODBCDatabase::About, &TODBCDatabase::SetAbout, {"ZephrinInfo"}, ZephrinInfo)
        .Done();

}  // namespace

}  // namespace zephrin
