// TODBCStoredProc: a dataset that calls one stored procedure or function of
// the data source by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zephrin/components/DataSet.h"
#include "zephrin/components/Params.h"
#include "zephrin/components/Types.h"
#include "zephrin/engine/ProcParamDesc.h"

namespace zephrin {

/// Calls the procedure `StoredProcName` with the parameters of `Params`.
///
///     TODBCStoredProc P(nullptr);
///     P.SetDataBase(&Db);
///     P.SetStoredProcName("add_tax");   // parameters asked of the driver
///     P.ParamByName("amount")->SetAsFloat(100);
///     P.ExecProc();
///     double Gross = P.ParamByName("gross")->AsFloat();
///
/// Without parameters of its own the component asks the driver for the
/// procedure's (`SQLProcedureColumns`) when it is first prepared: one per
/// input, output and input/output parameter, in call order, and for a
/// function its return value first, named "Result". An application may
/// create the parameters itself instead (`Params().CreateParam`), each with
/// a data type and a direction.
///
/// `ExecProc` runs the call and copies output, input/output and return
/// values back into `Params` (a null output becomes a null parameter).
/// Opening the component as a dataset runs the call and browses the rows it
/// returns (a MariaDB procedure that selects, a PostgreSQL set-returning
/// function); the output values of an opened call reach `Params` once the
/// driver delivers them, when the dataset is closed: until then they keep
/// the values they had.
///
/// How each driver is called: MariaDB takes "{call p(?,...)}" for
/// procedures (outputs are read from the row set it adds after the
/// procedure's own results, the only place where it reports a null
/// output); a function, whose return-value escape it refuses, is read as
/// "SELECT f(?,...)". With psqlODBC a function is read as "SELECT * FROM
/// f(?,...)" (the return value or the OUT values are the row's columns;
/// set-returning functions scroll both ways), and a procedure (`CREATE
/// PROCEDURE`), which the escape cannot call, runs as "CALL p(?,...)", its
/// input/output values coming back as the row. Other drivers get the call
/// escape of ODBC, "{?=call f(?,...)}" for a return value. SQLite has no
/// procedures: preparing raises an error naming the procedure.
///
/// Without `Prepare` every `ExecProc` and open prepares the call, runs it
/// and releases it; after `Prepare` the prepared call is kept until
/// `UnPrepare`. A parameter whose data type changes, or one added or
/// removed, makes the next run prepare again. Limits, each refused with an
/// error naming the procedure or the parameter before anything is bound:
/// at most 1023 parameters (256 asked of the driver), a value buffer of at
/// most 65535 bytes. Strings longer than 254 characters get an area of
/// their length; an output string longer than its area raises "Parameter
/// '<name>' truncated on output".
class TODBCStoredProc : public TODBCDataSet {
 public:
  explicit TODBCStoredProc(TComponent* AOwner);
  ~TODBCStoredProc() override;

  // --- Published properties ------------------------------------------------

  const std::string& StoredProcName() const { return FStoredProcName; }
  /// Only while closed. A different name (compared case-sensitively)
  /// releases the prepared call and clears `Params`; the same name keeps
  /// them. While the component is read from a stream the name is only kept.
  void SetStoredProcName(const std::string& Value);
  /// The overload number: kept and stored, not handed to the driver. Same
  /// rules as `StoredProcName`.
  std::uint16_t Overload() const { return FOverload; }
  void SetOverload(std::uint16_t Value);
  TODBCParams& Params() { return *FParams; }
  /// Only while closed: the parameters become copies of `Value`'s (a
  /// prepared call is prepared again for them).
  void SetParamsList(const TODBCParams& Value);
  /// Whether the descriptors number the parameters (`pbByNumber`) or leave
  /// the number 0 (`pbByName`); the driver binds by position either way.
  TODBCParamBindMode ParamBindMode() const { return FParamBindMode; }
  void SetParamBindMode(TODBCParamBindMode Value) { FParamBindMode = Value; }

  // --- Running ----------------------------------------------------------------

  /// Prepares the call and keeps its database open until `UnPrepare`.
  void Prepare();
  void UnPrepare();
  bool Prepared() const { return FPrepared; }
  /// `Prepare` when true, `UnPrepare` when false.
  void SetPrepare(bool Value);
  /// Builds (or releases) the parameter descriptions, the value buffer and
  /// the prepared call. Raises "Cannot perform this operation on an open
  /// dataset" while open; a parameter without data type raises "No value for
  /// parameter '<name>'", one without direction "No parameter type for
  /// parameter '<name>'", and the component stays unprepared.
  void SetPrepared(bool Value);
  /// Runs the procedure (the dataset must be closed) and copies the output
  /// values into `Params`. With an empty `StoredProcName` nothing runs.
  void ExecProc();
  /// Fills `Value` with the parameters: those of `Params`, or, while the
  /// component is unprepared and has none, the ones the driver describes
  /// (which `Params` then keeps).
  void CopyParams(TODBCParams& Value);
  /// Always true: every name can be asked for its parameters.
  bool DescriptionsAvailable();
  std::int32_t ParamsCount() const { return FParams->Count(); }
  /// The parameter `Name`; an unknown name raises "Parameter '<name>' not
  /// found".
  TODBCParam* ParamByName(const std::string& Name) const { return FParams->ParamByName(Name); }

  /// Clearing the last usage flag releases the prepared call first.
  void SetDBFlag(int Flag, bool Value) override;
  /// Closes and unprepares; the database calls it when it closes.
  void Disconnect() override;

  /// The statement text of the prepared call (empty while unprepared).
  const std::string& CallText() const { return FCallText; }
  /// The descriptors of the prepared call (for inspection and tests).
  const std::vector<TProcParamDesc>& ParamDescs() const { return FParamDescs; }

 protected:
  /// Prepares (unless prepared), sets the parameter values and creates the
  /// engine cursor for the procedure's result; null without a name.
  SQLHSTMT CreateHandle() override;
  /// Once the call ran for an open: describes the result from the
  /// statement where the catalog listed no result columns (MariaDB lists
  /// none for procedures).
  void StatementExecuted() override;
  /// Copies the outputs the driver delivered after the result set before
  /// the cursor closes.
  void CloseCursor() override;
  /// A prepared call keeps its statement when the dataset closes.
  bool KeepsStatement() const override;

 private:
  // How the call is written for the driver at hand.
  enum class TCallForm : std::uint8_t {
    Escape,          // "{call p(?,...)}", "{?=call f(?,...)}"
    SelectFunction,  // "SELECT f(?,...)": the return value is the row's column
    SelectFrom,      // "SELECT * FROM f(?,...)": the row holds the outputs or the return value
    CallStatement,   // "CALL p(?,...)": the row holds the input/output values
  };
  // A parameter as it was when the call was prepared.
  struct TServerParam {
    std::string Name;
    TFieldType DataType;
  };

  void CreateParamDesc();
  void SetServerParams();
  bool CheckServerParams() const;
  void PrepareProc();
  void BindParams();
  void GetResults();
  void GetCursor();
  SQLHSTMT CreateCursor();
  void FreeStatement();
  TCallForm ChooseCallForm(bool HasResult) const;
  std::string CallTextOf(TCallForm Form) const;
  bool HasMarker(int I) const;
  std::vector<int> RowParams() const;
  bool ReadRow(const std::vector<int>& Which);
  void TakeOutputs();
  bool IsOutputRowSet(const std::vector<int>& Which) const;
  bool DriverIsMariaDB() const;
  void ReadIndicators();
  static std::int16_t OutputWord(const TProcParamDesc& D, SQLLEN Indicator);
  static void SetFromArea(TODBCParam& P, const TProcParamDesc& D, const unsigned char* Area);
  void RaiseBindFailure(SQLRETURN Rc);
  void BindLongValue(int Position, const TProcParamDesc& D, const TODBCParam& P);
  std::uint16_t SlotLength(const TODBCParam& P) const;

  std::string FStoredProcName;
  std::unique_ptr<TODBCParams> FParams;
  std::uint16_t FOverload = 0;
  TODBCParamBindMode FParamBindMode = pbByName;
  // Prepared: descriptors, buffer and snapshot are built and, unless only
  // describing, the call is prepared in `Handle`.
  bool FPrepared = false;
  bool FDescribeOnly = false;
  // One descriptor per parameter, in `Params` order; empty while unprepared.
  std::vector<TProcParamDesc> FParamDescs;
  // The value slots, then one signed 16-bit null word per parameter in
  // reverse order (parameter I's at size - 2 * (I + 1)): -1 null, -2
  // truncated, 0 a value.
  std::vector<unsigned char> FParamBuffer;
  // One length/indicator per bound parameter (the return value read from a
  // row has no marker), and the parameter each belongs to.
  std::vector<SQLLEN> FParamIndicators;
  std::vector<int> FBoundIndex;
  // Valid while `FParamsBound`: the indicators as the binding set them.
  bool FParamsBound = false;
  std::vector<SQLLEN> FBoundIndicators;
  // Bytes of long input values (memo, binary), bound from here.
  std::vector<std::string> FLongValues;
  // Names and types at preparation; the count too, so an added or removed
  // parameter is noticed.
  std::vector<TServerParam> FServerParams;
  bool FHasSnapshot = false;
  TCallForm FCallForm = TCallForm::Escape;
  // MariaDB: the outputs are read from the row set it adds after the
  // procedure's results.
  bool FOutputsInRowSet = false;
  std::string FCallText;
  // The call ran for an open whose outputs are still to be taken.
  bool FOutputsPending = false;
};

}  // namespace zephrin
