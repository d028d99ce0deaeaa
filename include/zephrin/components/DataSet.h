// TODBCDataSet: the dataset on one engine cursor. This part holds its link
// to the database: the database reference and the usage flags that keep the
// dataset registered in the database's `DataSets` while it needs the
// connection.
#pragma once

#include <cstdint>

#include "zephrin/db/DataSet.h"
#include "zephrin/engine/Odbc.h"

namespace zephrin {

class TODBCDatabase;
class TODBCSession;

/// Why a dataset holds its database (bit numbers of `UsageFlags`).
inline constexpr int dfOpen = 0;          ///< the dataset is open
inline constexpr int dfPrepared = 1;      ///< a query is prepared
inline constexpr int dfExecSQL = 2;       ///< a query was executed directly
inline constexpr int dfFieldList = 4;     ///< a table reads its field list
inline constexpr int dfProcPrepared = 6;  ///< a stored procedure is prepared
inline constexpr int dfExecProc = 7;      ///< a stored procedure runs
inline constexpr int dfProcDesc = 8;      ///< procedure parameters are read

/// The dataset base of tables, queries and stored procedures.
class TODBCDataSet : public TDataSet {
 public:
  explicit TODBCDataSet(TComponent* AOwner);
  ~TODBCDataSet() override;

  /// The database whose connection the dataset uses (not owned); dropped
  /// when that database is destroyed.
  TODBCDatabase* GetDataBase() const { return FDatabase; }
  /// Raises "Cannot perform this operation on an open dataset" while open.
  void SetDataBase(TODBCDatabase* Value);
  /// The database's connection handle, or null without a database.
  SQLHDBC GetDBHandle() const;
  /// The database's effective session, or the default session.
  TODBCSession* GetDBSession() const;
  /// Hands a database back to its session, which closes it unless it keeps
  /// its connection.
  void CloseDatabase(TODBCDatabase* Database);

  /// Sets or clears a usage flag. The first flag set opens the database
  /// (a dataset without database raises "The database property of '<name>'
  /// must be linked to an ODBCDataBase") and registers the dataset in its
  /// `DataSets`; clearing the last one unregisters it. The database stays
  /// open. Flags above 15 are ignored.
  virtual void SetDBFlag(int Flag, bool Value);
  /// The usage flags, bit i for flag i.
  std::uint16_t UsageFlags() const { return FUsageFlags; }

  /// Lets go of the connection: closes the dataset. The database calls it on
  /// each open dataset when it closes.
  virtual void Disconnect();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TODBCDatabase* FDatabase = nullptr;
  std::uint16_t FUsageFlags = 0;
};

}  // namespace zephrin
