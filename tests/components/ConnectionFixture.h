// Helpers for the session, database and login tests: a dataset that only
// registers with its database, raw statements and one-value queries on a
// database's connection, an observer of component removal, and a look at
// the session lock.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "zephrin/components/DataSet.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Session.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin::test {

// The message of the library's exception that `F` raises, or "(no error)".
inline std::string ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "(no error)";
}

// A dataset that holds its database through the usage flags only; its
// `Disconnect` records the order in which the database lets go of it.
class TUsageDataSet : public TODBCDataSet {
 public:
  TUsageDataSet(TComponent* AOwner, std::vector<std::string>* Log) : TODBCDataSet(AOwner), FLog(Log) {}
  void Disconnect() override {
    if (FLog != nullptr) FLog->push_back("disconnect " + Name());
    SetDBFlag(dfOpen, false);
  }

 protected:
  TRecordBuffer AllocRecordBuffer() override { return nullptr; }
  void FreeRecordBuffer(TRecordBuffer& Buffer) override { Buffer = nullptr; }
  void InternalInitRecord(TRecordBuffer) override {}
  TGetResult GetRecord(TRecordBuffer, TGetMode, bool) override { return grEOF; }
  int GetRecordSize() override { return 0; }
  void GetBookmarkData(TRecordBuffer, void*) override {}
  void SetBookmarkData(TRecordBuffer, const void*) override {}
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer) override { return bfCurrent; }
  void SetBookmarkFlag(TRecordBuffer, TBookmarkFlag) override {}
  void InternalFirst() override {}
  void InternalLast() override {}
  void InternalGotoBookmark(const void*) override {}
  void InternalSetToRecord(TRecordBuffer) override {}
  void InternalOpen() override {}
  void InternalClose() override {}
  void InternalInitFieldDefs() override {}
  bool IsCursorOpen() override { return false; }
  void InternalPost() override {}
  void InternalDelete() override {}
  void InternalAddRecord(TRecordBuffer, bool) override {}

 private:
  std::vector<std::string>* FLog;
};

// Records the removal notices it is sent.
class TRemovalObserver : public TComponent {
 public:
  TRemovalObserver() : TComponent(nullptr) {}
  void Watch(TComponent* C) { C->FreeNotification(this); }
  std::vector<TComponent*> Removed;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) Removed.push_back(AComponent);
  }
};

// Runs `Sql` on the database's own connection (raw ODBC, for fixtures).
inline void ExecOn(TODBCDatabase& Db, const std::string& Sql) {
  SQLHSTMT Stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, Db.Handle(), &Stmt)))
    throw std::runtime_error("cannot allocate a statement");
  SQLRETURN rc = SQLExecDirect(Stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Sql.c_str())), SQL_NTS);
  std::string Error;
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    SQLCHAR State[6] = {};
    SQLCHAR Msg[512] = {};
    SQLINTEGER Native = 0;
    SQLSMALLINT Len = 0;
    SQLGetDiagRec(SQL_HANDLE_STMT, Stmt, 1, State, &Native, Msg, sizeof(Msg), &Len);
    Error = Sql + ": " + reinterpret_cast<char*>(State) + " " + reinterpret_cast<char*>(Msg);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, Stmt);
  if (!Error.empty()) throw std::runtime_error(Error);
}

// The first value of the first row of `Sql`, run on the database's own
// connection (raw ODBC, for fixtures such as the connection's id on the
// server).
inline std::string QueryOn(TODBCDatabase& Db, const std::string& Sql) {
  SQLHSTMT Stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, Db.Handle(), &Stmt)))
    throw std::runtime_error("cannot allocate a statement");
  std::string Error;
  std::string Value;
  SQLRETURN rc = SQLExecDirect(Stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Sql.c_str())), SQL_NTS);
  if (SQL_SUCCEEDED(rc)) rc = SQLFetch(Stmt);
  if (SQL_SUCCEEDED(rc)) {
    char Buffer[256] = {};
    SQLLEN Indicator = 0;
    rc = SQLGetData(Stmt, 1, SQL_C_CHAR, Buffer, sizeof(Buffer), &Indicator);
    if (SQL_SUCCEEDED(rc)) Value = Indicator == SQL_NULL_DATA ? "<null>" : Buffer;
  }
  if (!SQL_SUCCEEDED(rc)) {
    SQLCHAR State[6] = {};
    SQLCHAR Msg[512] = {};
    SQLINTEGER Native = 0;
    SQLSMALLINT Len = 0;
    SQLGetDiagRec(SQL_HANDLE_STMT, Stmt, 1, State, &Native, Msg, sizeof(Msg), &Len);
    Error = Sql + ": " + reinterpret_cast<char*>(State) + " " + reinterpret_cast<char*>(Msg);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, Stmt);
  if (!Error.empty()) throw std::runtime_error(Error);
  return Value;
}

// A database on `Ds` that logs on with the data source's credentials.
inline void UseDataSource(TODBCDatabase& Db, const DataSource& Ds) {
  Db.SetDataSourceName(Ds.dsn);
  Db.SetLoginPrompt(false);
  Db.Params()->SetValues("USER NAME", Ds.user);
  Db.Params()->SetValues("PASSWORD", Ds.password);
}

// Whether another thread can take the session list's lock now (the lock is
// reentrant, so the test's own thread cannot tell).
inline bool SessionLockFree() {
  bool Took = false;
  std::thread T([&] {
    if (Sessions->Lock().TryEnter()) {
      Took = true;
      Sessions->Lock().Leave();
    }
  });
  T.join();
  return Took;
}

}  // namespace zephrin::test
