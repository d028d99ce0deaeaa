// TODBCQuery: the dataset of an SQL text written by the application, with
// parameters written ":Name".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zephrin/components/DataSet.h"
#include "zephrin/components/Params.h"
#include "zephrin/engine/ColumnDesc.h"
#include "zephrin/engine/Prepare.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {

class TBinaryPropertyFiler;

/// Runs the SQL text of `SQL`. A parameter is a colon and a name
/// (":CustNo", or ":'Order Date'" for a name with blanks): each becomes an
/// ODBC marker "?" in the statement handed to the driver, and a parameter
/// of `Params` in the order of the text (a name used twice makes two
/// parameters; both take the value of the first). A colon inside '...' or
/// "..." is text, and "::" stands for one colon.
///
///     TODBCQuery Q(nullptr);
///     Q.SetDataBase(&Db);
///     Q.SQL().SetText("SELECT NAME FROM CUSTOMER WHERE ID = :ID");
///     Q.ParamByName("ID")->SetAsInteger(7);
///     Q.Open();                 // a statement that returns rows
///     ...
///     Q.SQL().SetText("UPDATE CUSTOMER SET CITY = :CITY WHERE ID > :FROM");
///     Q.ParamByName("CITY")->SetAsString("Graz");
///     Q.ParamByName("FROM")->SetAsInteger(40);
///     Q.ExecSQL();              // a statement that returns none
///     int Changed = Q.RowsAffected();
///
/// A query is read-only unless `RequestLive` is set; a live query edits,
/// inserts and deletes through the dataset (`Edit`, `Post`, ...) on the
/// table `UpdateTable` names, or, without one, on the table the driver
/// reports for every result column; a result of several tables (a join)
/// stays read-only. A query with an update object (`SetUpdateObject`, a
/// `TODBCUpdateSQL`) is changed through the object's statements instead,
/// also when it is not live. `Prepare` keeps the statement prepared across `Close`
/// and `Open` (the parameters are sent again at each open); without it
/// every open prepares the text anew.
///
/// Parameter values of any length are sent whole: a string longer than the
/// one the parameters were bound with makes the query bind them again,
/// memo, binary and byte values are sent from the parameter's own bytes. A
/// parameter without a value raises "No value for parameter '<name>'"; at
/// most 1023 parameters of names up to 31 characters can be bound.
class TODBCQuery : public TODBCDataSet {
 public:
  explicit TODBCQuery(TComponent* AOwner);
  ~TODBCQuery() override;

  // --- Published properties ------------------------------------------------

  /// The SQL text. Changing it (to another text) closes and unprepares the
  /// query and, while `ParamCheck` is set, scans it for parameters anew;
  /// parameters whose names still occur keep their values.
  TStringList& SQL() { return FSQL; }
  /// Assigns the lines of `Value` when its text differs from `SQL`'s.
  void SetQuery(const TStrings& Value);
  /// Whether changing `SQL` rebuilds `Params` (default true). Without it the
  /// text is handed to the driver with its colons (at run time).
  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool Value) { FParamCheck = Value; }
  TODBCParams& Params() { return *FParams; }
  /// Copies the values of `Value`'s parameters to those of the same name.
  void SetParamsList(const TODBCParams& Value);
  /// Whether the query's rows can be changed (the negation of `ReadOnly`);
  /// changes only while closed.
  bool RequestLive() const { return !ReadOnly(); }
  void SetRequestLive(bool Value);
  /// The table a live query changes; empty: the one the driver reports for
  /// every result column. Changes only while closed.
  const std::string& UpdateTable() const { return FUpdateTable; }
  void SetUpdateTable(const std::string& Value);

  // --- Running ------------------------------------------------------------------

  /// Prepares the statement and keeps its database open until `UnPrepare`.
  void Prepare();
  void UnPrepare();
  bool Prepared() const { return FPrepared; }
  /// Prepares or releases the statement; releasing an open query closes it
  /// first. Preparing a text of fewer than two characters raises "No SQL
  /// statement available".
  void SetPrepared(bool Value);
  /// Runs a statement that returns no rows (DML, DDL). A failure raises
  /// `EODBCError` with the server's diagnostics and leaves the query
  /// unprepared and usable.
  void ExecSQL();
  /// Rows the statement run last by `ExecSQL` changed; -1 when no count is
  /// defined (a result set was opened, nothing ran, the driver does not
  /// tell).
  std::int32_t RowsAffected() const { return GetRowsAffected(); }
  std::int32_t GetRowsAffected() const;
  std::int32_t ParamsCount() const { return FParams->Count(); }
  /// The parameter `Name`; an unknown name raises "Parameter '<name>' not
  /// found".
  TODBCParam* ParamByName(const std::string& Name) const { return FParams->ParamByName(Name); }

  /// Closes and unprepares; the database calls it when it closes.
  void Disconnect() override;

  /// Scans `Text` for parameters and rewrites them as markers in place (see
  /// the class comment); `List`, when given, receives one parameter per
  /// occurrence.
  static void CreateParams(TODBCParams* List, std::string& Text);

  // --- Stored form -------------------------------------------------------------------

  /// Declares the binary property "Data", an opaque block kept as read and
  /// written back unchanged (dropped when the text changes at run time).
  virtual void DefineProperties(TBinaryPropertyFiler& Filer);
  const std::vector<unsigned char>* BinaryData() const { return FBinaryData.get(); }

 protected:
  /// The base's rule (open for changes, not read-only) and, for a live
  /// query, a table to change.
  bool GetCanModify() override;
  /// Prepares (unless prepared) and sets the parameter values; the dataset
  /// executes the statement.
  SQLHSTMT CreateHandle() override;
  void DestroyHandle() override;
  /// A query prepared with `Prepare` keeps its statement when it closes.
  bool KeepsStatement() const override;

 private:
  void QueryChanged();
  void FreeStatement();
  void PrepareStatement(const std::string& Text);
  std::string TableToChange(SQLHSTMT Statement) const;
  void InitParams();
  void SetParams();
  bool ParamsFitTheirSlots();
  void BindLongParam(int Index);

  TStringList FSQL;
  std::unique_ptr<TODBCParams> FParams;
  bool FParamCheck = true;
  // Prepared: a statement is (or was, until a close released it) prepared.
  bool FPrepared = false;
  // True from the preparation until a result set is obtained from it.
  bool FNoResultSet = false;
  // The count of a statement without result set released while prepared;
  // -1: none.
  std::int32_t FSavedRowsAffected = -1;
  std::string FUpdateTable;
  // A live query has a table to change (`UpdateTable`, or the one every
  // result column reports).
  bool FHasTable = false;
  std::unique_ptr<std::vector<unsigned char>> FBinaryData;

  // --- Parameter binding ------------------------------------------------------
  // Valid while `FParamsBound`: one descriptor per parameter, the layout of
  // the value buffer, the buffer, one length/indicator per parameter, and
  // the values sent from bytes of their own (memo, binary, bytes).
  bool FParamsBound = false;
  std::vector<TColumnDesc> FParamDescs;
  TParamLayout FParamLayout;
  std::vector<unsigned char> FParamBuffer;
  std::vector<SQLLEN> FParamIndicators;
  std::vector<std::string> FLongValues;
};

}  // namespace zephrin
