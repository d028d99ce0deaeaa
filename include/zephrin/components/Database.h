// The database component: one ODBC connection, its log-on and transactions,
// and the list of datasets open on it.
#pragma once

#include <cstdint>
#include <string>

#include "zephrin/components/Types.h"
#include "zephrin/engine/Odbc.h"
#include "zephrin/engine/SqlTypes.h"
#include "zephrin/rtl/Component.h"
#include "zephrin/rtl/List.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {

class TODBCSession;
class TODBCDataSet;

/// Owns one connection to an ODBC data source: the data source named
/// `DataSourceName`, or the one a connection string describes.
///
/// A connection string connects without any data source entry in the ODBC
/// configuration ("DRIVER={PostgreSQL};SERVER=db;PORT=5432;DATABASE=sales").
/// It is `ConnectionString` when that is set; otherwise, when `Params` has a
/// "DRIVER" line, every line of `Params` but "USER NAME" and "PASSWORD"
/// becomes an entry of one (its value quoted where needed). Without either,
/// `DataSourceName` is connected to.
///
/// The user name and password come from `Params` ("USER NAME" and
/// "PASSWORD" lines) when `LoginPrompt` is false, else from `OnLogin` or
/// the login dialog. With a connection string they are added to it as
/// "UID=" and "PWD=" (in place of the string's own), each only when not
/// empty. The database belongs to a session (its owner when that
/// is a session, else the default session); when that session is destroyed
/// it falls back to the default session.
///
/// Transactions: outside a transaction every statement is committed at once.
/// `StartTransaction` commits what is pending and switches the connection to
/// manual commit; `Commit` and `Rollback` end the transaction and switch
/// back. Closing the database inside a transaction rolls it back.
class TODBCDatabase : public TComponent {
 public:
  explicit TODBCDatabase(TComponent* AOwner);
  /// Closes the database (a failure is reported, not raised), detaches the
  /// datasets of its owner and leaves its session.
  ~TODBCDatabase() override;

  /// Connects, unless connected already or there is nothing to connect to
  /// (no `DataSourceName`, no `ConnectionString`, no "DRIVER" line in
  /// `Params`).
  void Open();
  /// Closes the datasets (last opened first), rolls back a running
  /// transaction and disconnects and releases the connection. Every step
  /// runs even when an earlier one fails (a connection the server dropped):
  /// the database always ends closed, with no transaction and its handle
  /// released, and a later `Open` connects afresh. The first failure is
  /// raised afterwards.
  void Close();
  bool GetConnected() const { return FHandle != nullptr; }
  /// While loading only records the value; otherwise `Open` or `Close`.
  void SetConnected(bool Value);
  /// Applies a `Connected` recorded while loading.
  void Loaded() override;

  /// Raise "Cannot perform this operation on a closed database" / "... on
  /// an open database".
  void CheckActive() const;
  void CheckInactive() const;
  /// Starts the effective session if it is inactive.
  void CheckSession();
  /// Gathers the credentials for a connect (see the class comment).
  void CheckDatabaseAlias(std::string& Password, std::string& UserName);
  /// Asks `OnLogin` or the login dialog; cancelling the dialog raises
  /// "Cannot connect to database '<name>'".
  void Login(TStrings* LoginParams);

  /// Design-time placeholder that opens the about box; stores nothing.
  TODBCInfo About() const { return ZephrinInfo; }
  void SetAbout(TODBCInfo) {}

  const std::string& DataSourceName() const { return FDataSourceName; }
  void SetDataSourceName(const std::string& Value);
  /// The ODBC connection string to connect with instead of a data source
  /// name; refuses any change while connected. A form file stores it
  /// without its password entries ("PWD=", "PASSWORD=") unless
  /// `StorePassword` is set.
  const std::string& ConnectionString() const { return FConnectionString; }
  void SetConnectionString(const std::string& Value);
  /// What the database connects to, for messages and the login dialog:
  /// `DataSourceName`, else the "DSN" or else the "DRIVER" entry of the
  /// connection string in use; never a password.
  std::string ConnectionName() const;
  bool KeepConnection() const { return FKeepConnection; }
  void SetKeepConnection(bool Value);
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }
  const TODBCLoginEvent& OnLogin() const { return FOnLogin; }
  void SetOnLogin(TODBCLoginEvent Value) { FOnLogin = std::move(Value); }
  /// Connection parameters as name=value lines; refuses any change while
  /// connected.
  TStrings* Params() { return &FParams; }
  void SetParams(TStrings* Value);
  /// Whether a form file stores the password kept in `Params` and
  /// `ConnectionString`. By default it does not: the writer leaves the value
  /// of a "PASSWORD=" or "PWD=" line of `Params` empty and drops the password
  /// entries of the connection string, so that a saved form holds no secret;
  /// an application that keeps its forms safe may ask for it. Not itself
  /// stored.
  bool StorePassword() const { return FStorePassword; }
  void SetStorePassword(bool Value) { FStorePassword = Value; }
  TODBCTransIsolation TransIsolation() const { return FTransIsolation; }
  void SetTransIsolation(TODBCTransIsolation Value) { FTransIsolation = Value; }

  /// The effective session: the stored one, else the default session.
  TODBCSession* GetSession() const;
  /// Moves the closed database to `Value` (null: the default session).
  void SetSession(TODBCSession* Value);

  /// The connection handle; null while closed. End transactions with
  /// `Commit` and `Rollback`, not with `SQLEndTran` on the handle: on SQLite
  /// an open table begins a transaction once and counts on it until the
  /// library ends it.
  SQLHDBC Handle() const { return FHandle; }
  /// Adopts a connected handle (closing the present connection first); it is
  /// disconnected and released by the next `Close`. The cursor mode is
  /// chosen from the handle's driver, as for a connection of its own, so
  /// tables on it scroll both ways; when the driver does not answer, its
  /// error is raised and the handle stays the caller's.
  void SetHandle(SQLHDBC Value);
  /// Whether `Handle` completed its log-on (a handle left by a failed
  /// connect is only released, never disconnected).
  bool HandleConnected() const { return FHandleConnected; }
  void SetHandleConnected(bool Value) { FHandleConnected = Value; }
  /// How rows of this connection are changed (`cmNone`, `cmSetPos`,
  /// `cmPositionedSql`).
  TCursorMode CursorMode() const { return FCursorMode; }

  /// The datasets open on this database, in the order they were opened.
  TODBCDataSet* GetDataSet(int Index) const { return FDataSets.Get(Index); }
  int GetDataSetCount() const { return FDataSets.Count(); }
  /// Registers and unregisters a dataset that starts or stops using the
  /// connection (the datasets' usage flags call these). A dataset cannot
  /// start using a closed database: without a data source name `AddDataSet`
  /// raises "Cannot open '<dataset>': the database '<database>' has no data
  /// source name", otherwise "Cannot perform this operation on a closed
  /// database".
  void AddDataSet(TODBCDataSet* DataSet);
  void RemoveDataSet(TODBCDataSet* DataSet);
  /// Disconnects every open dataset, last opened first; one that fails does
  /// not keep the others open, and the first failure is raised after the
  /// last.
  void CloseDataSets();
  /// Detaches the datasets of this database's owner.
  void FreeDataSets();

  /// Commits pending work and starts a transaction at `TransIsolation` (or
  /// the driver's default level when the driver does not offer it).
  void StartTransaction();
  /// End the transaction; nothing while `InTransaction` is set. `Commit`
  /// of a transaction the data source has rolled back already
  /// (`TransactionLost`) rolls back what is left and raises "The data source
  /// rolled back the transaction; nothing was committed" instead of
  /// reporting success.
  void Commit();
  void Rollback();
  /// Records that the data source rolled back the running transaction on
  /// its own (a driver that undoes the whole transaction on an error).
  void TransactionLost();
  /// Commits or rolls back and switches the connection back to autocommit.
  /// When the driver closes its cursors at the end of a transaction
  /// (`SQL_CURSOR_COMMIT_BEHAVIOR` / `SQL_CURSOR_ROLLBACK_BEHAVIOR`), the
  /// open datasets are closed as well. `xendCOMMITKEEP` does nothing. A
  /// commit or roll back that fails raises and leaves the transaction
  /// running; once it succeeded, the steps after it all run and the first
  /// failure among them is raised.
  void EndTransaction(ODBCXEnd XEnd);
  /// Whether a transaction started by `StartTransaction` is running.
  bool TransactionActive() const { return FTransactionActive; }
  /// Set while `Commit` or `Rollback` ends a transaction.
  bool InTransaction() const { return FInTransaction; }
  void SetInTransaction(bool Value) { FInTransaction = Value; }

  /// The effective session's trace filter.
  TODBCTraceFlags GetTraceFlags() const;
  /// Has no effect.
  void SetTraceFlags(TODBCTraceFlags Value);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ParamsChanging(TObject* Sender);
  // The connection string to connect with: `ConnectionString`, else one
  // made of `Params` when it has a "DRIVER" line, else empty.
  std::string EffectiveConnectionString() const;
  // Registers with `Value` (null: the default session) for removal notices.
  void WatchSession(TODBCSession* Value);

  TCursorMode FCursorMode = cmNone;
  TListOf<TODBCDataSet> FDataSets;
  std::string FConnectionString;
  std::string FDataSourceName;
  SQLHDBC FHandle = nullptr;
  bool FHandleConnected = false;
  bool FInTransaction = false;
  bool FTransactionActive = false;
  // The data source rolled back the running transaction; only while
  // `FTransactionActive`.
  bool FTransactionLost = false;
  bool FKeepConnection = true;
  bool FLoginPrompt = true;
  TODBCLoginEvent FOnLogin;
  TStringList FParams;
  TODBCSession* FSession = nullptr;  // null: the default session
  bool FStreamedConnected = false;
  bool FStorePassword = false;
  TODBCTransIsolation FTransIsolation = tiReadCommitted;
};

}  // namespace zephrin
