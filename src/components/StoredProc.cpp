// The stored procedure component: the procedure's parameters, asked of the
// driver or made by the application, the value buffer they are bound from,
// the call in the form the driver takes, and the copying of output values.
#include "zephrin/components/StoredProc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "zephrin/components/Database.h"
#include "zephrin/components/Param.h"
#include "zephrin/components/UpdateObject.h"
#include "zephrin/db/Bcd.h"
#include "zephrin/engine/ByteLayout.h"
#include "zephrin/engine/Catalog.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/engine/Prepare.h"
#include "zephrin/engine/Results.h"
#include "zephrin/engine/Rewrite.h"
#include "zephrin/rtl/DateTime.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Format.h"
#include "zephrin/rtl/Published.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

namespace {

// The most parameters a call binds, and the most the driver is asked for.
constexpr int MaxParams = 1023;
constexpr int MaxDescribedParams = 256;
// The area of a string parameter, unless its value needs more.
constexpr std::uint16_t StringSlot = 255;
// Areas of the values sent as text: decimal digits, dates and times.
constexpr std::uint16_t DecimalSlot = 68;
constexpr std::uint16_t DateSlot = 16;
constexpr std::uint16_t TimeSlot = 16;
constexpr std::uint16_t TimeStampSlot = 32;
// Long values are bound from bytes of their own; their area stays unused.
constexpr std::uint16_t LongSlot = 16;

bool IsOutput(TODBCParamType T) { return T == ptOutput || T == ptInputOutput || T == ptResult; }
bool IsInput(TODBCParamType T) { return T == ptInput || T == ptInputOutput; }

// The class a parameter is bound as: words go as 32-bit integers.
TFieldClass BoundClass(TFieldType Type) {
  const TFieldClass Class = ODBCFldTypeMap[Type];
  return Class == fcUINT16 ? fcINT32 : Class;
}

bool IsMemoType(TFieldType T) { return T == ftMemo || T == ftFmtMemo; }

bool IsLongClass(TFieldClass Class) { return Class == fcBLOB || Class == fcBYTES || Class == fcVARBYTES; }

std::int16_t NullWord(const std::vector<unsigned char>& Buffer, int Index) {
  return LoadAt<std::int16_t>(Buffer.data(), Buffer.size() - 2 * static_cast<std::size_t>(Index + 1));
}
void SetNullWord(std::vector<unsigned char>& Buffer, int Index, std::int16_t Value) {
  StoreAt<std::int16_t>(Buffer.data(), Buffer.size() - 2 * static_cast<std::size_t>(Index + 1), Value);
}

// Writes `Text` zero-terminated into an area of `Length` bytes (the caller
// sized it for the text).
void PutText(unsigned char* Area, std::size_t Length, const std::string& Text) {
  std::memset(Area, 0, Length);
  std::memcpy(Area, Text.data(), std::min(Text.size(), Length - 1));
}

std::string DateText(TDateTime Value) {
  int Year = 0, Month = 0, Day = 0;
  DecodeDate(Value, Year, Month, Day);
  char Text[DateSlot] = {};
  std::snprintf(Text, sizeof Text, "%04d-%02d-%02d", Year, Month, Day);
  return Text;
}
std::string TimeText(TDateTime Value) {
  int Hour = 0, Min = 0, Sec = 0, MSec = 0;
  DecodeTime(Value, Hour, Min, Sec, MSec);
  char Text[TimeSlot] = {};
  std::snprintf(Text, sizeof Text, "%02d:%02d:%02d.%03d", Hour, Min, Sec, MSec);
  return Text;
}

// Reads "hh:mm:ss[.fff...]" (the fraction rounded to milliseconds).
bool ReadTime(const char* Text, TDateTime& Value) {
  int Hour = 0, Min = 0, Sec = 0, Used = 0;
  if (std::sscanf(Text, "%d:%d:%d%n", &Hour, &Min, &Sec, &Used) != 3) return false;
  double Fraction = 0;
  if (Text[Used] == '.') Fraction = std::atof(Text + Used);
  int MSec = static_cast<int>(Fraction * 1000 + 0.5);
  if (MSec > 999) MSec = 999;
  return TryEncodeTime(Hour, Min, Sec, MSec, Value);
}
bool ReadDate(const char* Text, TDateTime& Value, int& Used) {
  int Year = 0, Month = 0, Day = 0;
  if (std::sscanf(Text, "%d-%d-%d%n", &Year, &Month, &Day, &Used) != 3) return false;
  return TryEncodeDate(Year, Month, Day, Value);
}

}  // namespace

TODBCStoredProc::TODBCStoredProc(TComponent* AOwner) : TODBCDataSet(AOwner), FParams(std::make_unique<TODBCParams>()) {
  SetReadOnly(true);
}

TODBCStoredProc::~TODBCStoredProc() {
  try {
    Disconnect();
  } catch (...) {
  }
  try {
    FreeStatement();
  } catch (...) {
  }
}

// --- Properties -------------------------------------------------------------------

void TODBCStoredProc::SetStoredProcName(const std::string& Value) {
  if (ComponentState().Contains(csReading)) {
    FStoredProcName = Value;
    return;
  }
  CheckInactive();
  if (Value == FStoredProcName) return;
  FStoredProcName = Value;
  FreeStatement();
  FParams->Clear();
}

void TODBCStoredProc::SetOverload(std::uint16_t Value) {
  if (ComponentState().Contains(csReading)) {
    FOverload = Value;
    return;
  }
  CheckInactive();
  if (Value == FOverload) return;
  FOverload = Value;
  FreeStatement();
  FParams->Clear();
}

void TODBCStoredProc::SetParamsList(const TODBCParams& Value) {
  CheckInactive();
  auto* Source = const_cast<TODBCParams*>(&Value);
  if (FPrepared) {
    SetPrepared(false);
    FParams->Assign(Source);
    SetPrepared(true);
  } else {
    FParams->Assign(Source);
  }
}

// --- Preparing ------------------------------------------------------------------

void TODBCStoredProc::Prepare() {
  SetDBFlag(dfProcPrepared, true);
  SetPrepared(true);
}

void TODBCStoredProc::UnPrepare() {
  SetPrepared(false);
  SetDBFlag(dfProcPrepared, false);
}

void TODBCStoredProc::SetPrepare(bool Value) {
  if (Value)
    Prepare();
  else
    UnPrepare();
}

void TODBCStoredProc::SetPrepared(bool Value) {
  if (GetActive()) DatabaseError(SDataSetOpen);
  // A close that released the statement ended the preparation.
  if (FPrepared && !FDescribeOnly && Handle() == nullptr) FreeStatement();
  if (Value == FPrepared) return;
  if (!Value) {
    FreeStatement();
    return;
  }
  try {
    if (FParams->Count() == 0)
      CreateParamDesc();
    else
      SetServerParams();
    if (!FDescribeOnly) PrepareProc();
    FPrepared = true;
  } catch (...) {
    FreeStatement();
    throw;
  }
}

void TODBCStoredProc::CreateParamDesc() {
  CheckCatalogNameLength(FStoredProcName, "StoredProcName");
  std::vector<TProcParamDesc> Descs(MaxDescribedParams);
  std::int32_t Count = 0;
  // Names are taken whole: servers allow 63 or 64 characters.
  std::vector<std::string> Names;
  DescribeProcParams(GetDBHandle(), Descs.data(), MaxDescribedParams, FStoredProcName, Count, &Names);
  if (Count == 0) return;
  std::string Previous;
  for (int I = 0; I < Count; ++I) {
    const TProcParamDesc& D = Descs[static_cast<std::size_t>(I)];
    const auto Direction = static_cast<TODBCParamType>(D.ParamType());
    std::string Name = Names[static_cast<std::size_t>(I)];
    // The driver lists a function's return value first, without a name.
    if (Direction == ptResult && Previous.empty()) Name = SResultName;
    const TFieldClass Class = D.FieldClass();
    const TFieldType Type = Class < FieldClassCount ? ODBCDataTypeMap[Class] : ftUnknown;
    FParams->CreateParam(Type, Name, Direction);
    Previous = Name;
  }
  SetServerParams();
}

void TODBCStoredProc::SetServerParams() {
  FServerParams.clear();
  for (int I = 0; I < FParams->Count(); ++I) {
    const TODBCParam& P = *FParams->GetParam(static_cast<std::uint16_t>(I));
    FServerParams.push_back({P.Name(), P.DataType()});
  }
  FHasSnapshot = true;
}

// Whether the parameters are still those the call was prepared for: the
// same count, and every name of the snapshot found (in order, exactly as
// written) with the same data type. Names are compared whole.
bool TODBCStoredProc::CheckServerParams() const {
  if (!FHasSnapshot) return false;
  if (static_cast<int>(FServerParams.size()) != FParams->Count()) return false;
  int J = 0;
  for (const TServerParam& Entry : FServerParams) {
    for (int K = J; K < FParams->Count(); ++K) {
      const TODBCParam& P = *FParams->GetParam(static_cast<std::uint16_t>(K));
      if (P.Name() != Entry.Name) continue;
      if (P.DataType() != Entry.DataType) return false;
      if (K == J) ++J;
      break;
    }
  }
  return true;
}

std::uint16_t TODBCStoredProc::SlotLength(const TODBCParam& P) const {
  switch (BoundClass(P.DataType())) {
    case fcZSTRING: {
      // An input longer than 254 characters gets an area of its length.
      if (!IsInput(P.ParamType()) || P.IsNull()) return StringSlot;
      const std::size_t Length = P.GetAsMemo().size() + 1;
      if (Length > 65535 - 2)
        DatabaseError("The value of parameter '" + P.Name() + "' is too long for a procedure call");
      return static_cast<std::uint16_t>(std::max<std::size_t>(Length, StringSlot));
    }
    case fcINT16: return 2;
    case fcINT32: return 4;
    case fcBOOL: return 2;
    case fcFLOAT: return 8;
    case fcBCD: return DecimalSlot;
    case fcDATE: return DateSlot;
    case fcTIME: return TimeSlot;
    case fcTIMESTAMP: return TimeStampSlot;
    default: return LongSlot;
  }
}

// The call as the driver takes it (measured on the drivers at hand):
// MariaDB's connector refuses the return-value escape and finds no
// procedure of a function's name, so a function is read as "SELECT f(...)".
// psqlODBC loses the input markers of a prepared return-value escape and
// hands back the rows of a set-returning function only forward through the
// call escape: functions are read as "SELECT * FROM f(...)", which scrolls.
// PostgreSQL procedures are refused by the escape ("is a procedure") and
// run as "CALL p(...)"; their input/output values come back as a row.
TODBCStoredProc::TCallForm TODBCStoredProc::ChooseCallForm(bool HasResult) const {
  const std::string Name = DriverName(GetDBHandle());
  if (Name.find("maodbc") != std::string::npos) return HasResult ? TCallForm::SelectFunction : TCallForm::Escape;
  if (Name.find("psqlodbc") == 0) {
    if (HasResult) return TCallForm::SelectFrom;
    // A function's outputs are listed as OUT, a procedure's as INOUT; a
    // set-returning function has result columns, a procedure none.
    bool Out = false, InOut = false;
    for (int I = 0; I < FParams->Count(); ++I) {
      const TODBCParamType T = FParams->GetParam(static_cast<std::uint16_t>(I))->ParamType();
      Out = Out || T == ptOutput;
      InOut = InOut || T == ptInputOutput;
    }
    if (Out && !InOut) return TCallForm::SelectFrom;
    std::vector<TColumnDesc> Columns;
    std::vector<std::string> Names;
    DescribeProcColumns(GetDBHandle(), FStoredProcName, Columns, Names);
    return Columns.empty() ? TCallForm::CallStatement : TCallForm::SelectFrom;
  }
  return TCallForm::Escape;
}

// Whether parameter `I` has a marker in the call of `FCallForm`.
bool TODBCStoredProc::HasMarker(int I) const {
  const TODBCParamType T = FParams->GetParam(static_cast<std::uint16_t>(I))->ParamType();
  switch (FCallForm) {
    case TCallForm::Escape: return true;
    case TCallForm::CallStatement: return T != ptResult;
    default: return T == ptInput || T == ptInputOutput;
  }
}

// The parameters whose values a row of the call's result carries, in the
// order of its columns.
std::vector<int> TODBCStoredProc::RowParams() const {
  std::vector<int> Outputs, Result;
  for (int I = 0; I < FParams->Count(); ++I) {
    const TODBCParamType T = FParams->GetParam(static_cast<std::uint16_t>(I))->ParamType();
    if (T == ptOutput || T == ptInputOutput) Outputs.push_back(I);
    if (T == ptResult) Result.push_back(I);
  }
  if (FCallForm == TCallForm::SelectFunction) return Result;
  if (FCallForm == TCallForm::SelectFrom && Outputs.empty()) return Result;
  return Outputs;
}

std::string TODBCStoredProc::CallTextOf(TCallForm Form) const {
  const int Count = static_cast<int>(FParamDescs.size());
  if (Form == TCallForm::Escape) return ProcCallText(FStoredProcName, Count, FParamDescs.data());
  std::string Marks;
  for (int I = 0; I < Count; ++I) {
    if (!HasMarker(I)) continue;
    if (!Marks.empty()) Marks += ",";
    Marks += "?";
  }
  switch (Form) {
    case TCallForm::SelectFunction: return "SELECT " + FStoredProcName + "(" + Marks + ")";
    case TCallForm::SelectFrom: return "SELECT * FROM " + FStoredProcName + "(" + Marks + ")";
    case TCallForm::CallStatement: return "CALL " + FStoredProcName + "(" + Marks + ")";
    default: return {};
  }
}

void TODBCStoredProc::PrepareProc() {
  CheckCatalogNameLength(FStoredProcName, "StoredProcName");
  const int Count = FParams->Count();
  if (Count > MaxParams)
    DatabaseError("Stored procedure '" + FStoredProcName + "' has " + std::to_string(Count) + " parameters; at most " +
                  std::to_string(MaxParams) + " can be bound");
  // A data source without procedures (SQLite) says so.
  if (!OffersProcedures(GetDBHandle()))
    DatabaseError("Stored procedure '" + FStoredProcName + "' cannot be called: the data source has no procedures");

  std::vector<TProcParamDesc> Descs(static_cast<std::size_t>(Count));
  std::vector<std::uint16_t> Slots(static_cast<std::size_t>(Count));
  std::size_t Size = 0;
  bool HasResult = false;
  for (int I = 0; I < Count; ++I) {
    const TODBCParam& P = *FParams->GetParam(static_cast<std::uint16_t>(I));
    if (P.DataType() == ftUnknown) DatabaseErrorFmt(SNoParameterValue, {P.Name()});
    if (P.ParamType() == ptUnknown) DatabaseErrorFmt(SNoParameterType, {P.Name()});
    if (IsLongClass(BoundClass(P.DataType())) && IsOutput(P.ParamType()))
      DatabaseError("Parameter '" + P.Name() + "': long values are not returned by procedure calls");
    if (P.ParamType() == ptResult) HasResult = true;
    Slots[static_cast<std::size_t>(I)] = SlotLength(P);
    Size += Slots[static_cast<std::size_t>(I)] + 2u;
    if (Size > 65535)
      DatabaseError("The parameters of stored procedure '" + FStoredProcName +
                    "' need more than 65535 bytes (at parameter '" + P.Name() + "')");
  }
  FParamBuffer.assign(Size, 0);
  FLongValues.assign(static_cast<std::size_t>(Count), std::string());
  std::size_t Offset = 0;
  for (int I = 0; I < Count; ++I) {
    const TODBCParam& P = *FParams->GetParam(static_cast<std::uint16_t>(I));
    TProcParamDesc& D = Descs[static_cast<std::size_t>(I)];
    const std::uint16_t Slot = Slots[static_cast<std::size_t>(I)];
    D.SetIndex(FParamBindMode == pbByNumber ? static_cast<std::uint16_t>(I + 1) : 0);
    D.SetParamType(static_cast<ODBCSTMTParamType>(P.ParamType()));
    D.SetFieldClass(BoundClass(P.DataType()));
    D.SetSubClass(ODBCFldSubTypeMap[P.DataType()]);
    StoreAt<std::uint16_t>(D.ComponentData(), 0, D.FieldClass() == fcZSTRING ? Slot : 0);
    D.SetOffset(static_cast<std::uint16_t>(Offset));
    D.SetLength(Slot);
    StoreAt<std::uint16_t>(D.ComponentData2(), 0,
                           static_cast<std::uint16_t>(Size - 2 * static_cast<std::size_t>(I + 1)));
    Offset += Slot;
    if (IsInput(P.ParamType())) SetNullWord(FParamBuffer, I, -1);
  }
  FParamDescs = std::move(Descs);

  FCallForm = ChooseCallForm(HasResult);
  FCallText = CallTextOf(FCallForm);
  FOutputsInRowSet = FCallForm == TCallForm::Escape && DriverIsMariaDB();
  SQLHSTMT Statement = SQL_NULL_HSTMT;
  PrepareProcText(GetDBHandle(), FCallText, Statement, GetDataBase()->CursorMode());
  SetHandle(TStatement::Adopt(Statement));
}

void TODBCStoredProc::FreeStatement() {
  if (Handle() != nullptr || Cursor() != nullptr) ReleaseHandle();
  FParamDescs.clear();
  FParamBuffer.clear();
  FParamIndicators.clear();
  FBoundIndicators.clear();
  FBoundIndex.clear();
  FParamsBound = false;
  FLongValues.clear();
  FServerParams.clear();
  FHasSnapshot = false;
  FCallText.clear();
  FOutputsPending = false;
  FPrepared = false;
}

// --- Binding and results ---------------------------------------------------------------

// Copies the input values into their areas and binds every parameter that
// has a marker (the return value read from a row has none). Changed
// parameters prepare the call again first.
void TODBCStoredProc::BindParams() {
  if (FParamBuffer.empty() && FParamDescs.empty()) return;
  if (!CheckServerParams()) {
    FreeStatement();
    SetPrepared(true);
  }
  // A string that outgrew its area needs a wider one.
  for (int I = 0; I < FParams->Count(); ++I) {
    const TODBCParam& P = *FParams->GetParam(static_cast<std::uint16_t>(I));
    if (BoundClass(P.DataType()) == fcZSTRING && SlotLength(P) > FParamDescs[static_cast<std::size_t>(I)].Length()) {
      FreeStatement();
      SetPrepared(true);
      break;
    }
  }
  const int Count = FParams->Count();
  std::vector<TProcParamDesc> Bound;
  std::vector<int> BoundIndex;
  for (int I = 0; I < Count; ++I) {
    TODBCParam& P = *FParams->GetParam(static_cast<std::uint16_t>(I));
    const TProcParamDesc& D = FParamDescs[static_cast<std::size_t>(I)];
    unsigned char* Area = FParamBuffer.data() + D.Offset();
    if (IsInput(P.ParamType())) {
      SetNullWord(FParamBuffer, I, P.IsNull() ? -1 : 0);
      std::memset(Area, 0, D.Length());
      if (!P.IsNull()) {
        switch (D.FieldClass()) {
          case fcZSTRING: PutText(Area, D.Length(), P.GetAsMemo()); break;
          case fcINT16: StoreAt<std::int16_t>(Area, 0, static_cast<std::int16_t>(P.GetAsInteger())); break;
          case fcINT32: StoreAt<std::int32_t>(Area, 0, P.GetAsInteger()); break;
          case fcBOOL: Area[0] = P.GetAsBoolean() ? 1 : 0; break;
          case fcFLOAT: StoreAt<double>(Area, 0, P.GetAsFloat()); break;
          case fcBCD: {
            std::string Text;
            if (P.DataType() == ftBCD || P.DataType() == ftFMTBcd) {
              TBcd Bcd{};
              P.GetData(&Bcd);
              if (!TryBcdToStr(Bcd, Text))
                DatabaseError("The value of parameter '" + P.Name() + "' is not a decimal number");
            } else {
              Text = P.GetAsMemo();
            }
            if (Text.size() >= D.Length())
              DatabaseError("The value of parameter '" + P.Name() + "' has too many digits");
            PutText(Area, D.Length(), Text);
            break;
          }
          case fcDATE: PutText(Area, D.Length(), DateText(P.GetAsDateTime())); break;
          case fcTIME: PutText(Area, D.Length(), TimeText(P.GetAsDateTime())); break;
          case fcTIMESTAMP:
            PutText(Area, D.Length(), DateText(P.GetAsDateTime()) + " " + TimeText(P.GetAsDateTime()));
            break;
          default: FLongValues[static_cast<std::size_t>(I)] = P.GetAsMemo(); break;
        }
      }
    }
    if (!HasMarker(I)) continue;
    Bound.push_back(D);
    BoundIndex.push_back(I);
  }
  // The parameters are bound once per preparation; the indicators stay
  // bound where they are kept, one per bound parameter, and start each run
  // from what the binding set.
  if (!FParamsBound) {
    FBoundIndex = std::move(BoundIndex);
    FParamIndicators.assign(Bound.size(), 0);
    const SQLRETURN Rc = BindProcParams(Handle(), static_cast<int>(Bound.size()), Bound.data(), FParamBuffer.data(),
                                        FParamIndicators.data());
    if (!Succeeded(Rc)) RaiseBindFailure(Rc);
    FBoundIndicators = FParamIndicators;
    FParamsBound = true;
  }
  std::copy(FBoundIndicators.begin(), FBoundIndicators.end(), FParamIndicators.begin());
  for (std::size_t B = 0; B < Bound.size(); ++B) {
    const int I = FBoundIndex[B];
    const TODBCParam& P = *FParams->GetParam(static_cast<std::uint16_t>(I));
    const bool NullInput = IsInput(P.ParamType()) && P.IsNull();
    if (IsLongClass(Bound[B].FieldClass())) BindLongValue(static_cast<int>(B), Bound[B], P);
    if (NullInput) FParamIndicators[B] = SQL_NULL_DATA;
  }
}

void TODBCStoredProc::RaiseBindFailure(SQLRETURN Rc) {
  std::string SqlState;
  ReportDiagnostics(SQL_HANDLE_STMT, Handle(), Rc, SqlState, TAfterReport::KeepHandle, "SQLBindParameter");
}

// A memo or binary input is sent from its own bytes (its area holds none).
void TODBCStoredProc::BindLongValue(int Position, const TProcParamDesc& D, const TODBCParam& P) {
  std::string& Value = FLongValues[static_cast<std::size_t>(FBoundIndex[static_cast<std::size_t>(Position)])];
  const bool Text = D.SubClass() == fscMEMO || IsMemoType(P.DataType());
  SQLSMALLINT SqlType = Text ? SQL_LONGVARCHAR : SQL_LONGVARBINARY;
  if (D.FieldClass() == fcBYTES) SqlType = SQL_BINARY;
  if (D.FieldClass() == fcVARBYTES) SqlType = SQL_VARBINARY;
  BindInputBytes(Handle(), static_cast<SQLUSMALLINT>(Position + 1), Text, SqlType, Value.data(),
                 static_cast<SQLLEN>(Value.size()), FParamIndicators[static_cast<std::size_t>(Position)]);
}

// What the driver reported for each output reaches its null word: -1 null,
// -2 cut to its area, 0 a value.
void TODBCStoredProc::ReadIndicators() {
  for (std::size_t B = 0; B < FBoundIndex.size(); ++B) {
    const int I = FBoundIndex[B];
    const TProcParamDesc& D = FParamDescs[static_cast<std::size_t>(I)];
    if (!IsOutput(static_cast<TODBCParamType>(D.ParamType()))) continue;
    SetNullWord(FParamBuffer, I, OutputWord(D, FParamIndicators[B]));
  }
}

std::int16_t TODBCStoredProc::OutputWord(const TProcParamDesc& D, SQLLEN Indicator) {
  if (Indicator == SQL_NULL_DATA) return -1;
  const bool Text = D.FieldClass() == fcZSTRING || D.FieldClass() == fcBCD || D.FieldClass() == fcDATE ||
                    D.FieldClass() == fcTIME || D.FieldClass() == fcTIMESTAMP;
  if (Text && (Indicator == SQL_NO_TOTAL || Indicator >= static_cast<SQLLEN>(D.Length()))) return -2;
  return 0;
}

// Copies the output, input/output and return values from their areas into
// `Params`, each keeping its data type.
void TODBCStoredProc::GetResults() {
  if (FParamBuffer.empty()) return;
  for (int I = 0; I < FParams->Count(); ++I) {
    TODBCParam& P = *FParams->GetParam(static_cast<std::uint16_t>(I));
    if (!IsOutput(P.ParamType())) continue;
    const std::int16_t Word = NullWord(FParamBuffer, I);
    if (Word == -1) {
      P.Clear();
      P.SetIsNull(true);
      continue;
    }
    if (Word == -2) DatabaseErrorFmt(STruncationError, {P.Name()});
    const TProcParamDesc& D = FParamDescs[static_cast<std::size_t>(I)];
    SetFromArea(P, D, FParamBuffer.data() + D.Offset());
  }
}

void TODBCStoredProc::SetFromArea(TODBCParam& P, const TProcParamDesc& D, const unsigned char* Area) {
  const char* Text = reinterpret_cast<const char*>(Area);
  const std::string Value(Text, strnlen(Text, D.Length()));
  const auto BadValue = [&] { DatabaseError("Parameter '" + P.Name() + "' returned '" + Value + "'"); };
  const TFieldType Type = P.DataType();
  switch (D.FieldClass()) {
    case fcZSTRING: P.SetAsString(Value); break;
    case fcINT16: P.SetAsSmallInt(LoadAt<std::int16_t>(Area, 0)); break;
    case fcINT32:
      if (Type == ftWord)
        P.SetAsWord(LoadAt<std::int32_t>(Area, 0));
      else
        P.SetAsInteger(LoadAt<std::int32_t>(Area, 0));
      break;
    case fcBOOL: P.SetAsBoolean(Area[0] != 0); break;
    case fcFLOAT:
      if (Type == ftCurrency)
        P.SetAsCurrency(LoadAt<double>(Area, 0));
      else
        P.SetAsFloat(LoadAt<double>(Area, 0));
      break;
    case fcBCD: {
      TBcd Bcd{};
      if (!TryStrToBcd(Value, Bcd)) BadValue();
      P.SetData(&Bcd);
      break;
    }
    case fcDATE: {
      TDateTime Date = 0;
      int Used = 0;
      if (!ReadDate(Text, Date, Used)) BadValue();
      P.SetAsDate(Date);
      break;
    }
    case fcTIME: {
      TDateTime Time = 0;
      if (!ReadTime(Text, Time)) BadValue();
      P.SetAsTime(Time);
      break;
    }
    case fcTIMESTAMP: {
      TDateTime Date = 0, Time = 0;
      int Used = 0;
      if (!ReadDate(Text, Date, Used)) BadValue();
      while (Text[Used] == ' ' || Text[Used] == 'T') ++Used;
      if (Text[Used] != 0 && !ReadTime(Text + Used, Time)) BadValue();
      P.SetAsDateTime(CombineDateTime(Date, Time));
      break;
    }
    default: break;
  }
}

// Reads the current row of the call's result into the areas of the
// parameters `Which` stands for, column by column, as the driver would
// have written them, and sets their null words. False when there is no row.
bool TODBCStoredProc::ReadRow(const std::vector<int>& Which) {
  if (!FetchResultRow(Handle())) return false;
  SQLUSMALLINT Column = 0;
  for (const int I : Which) {
    const TProcParamDesc& D = FParamDescs[static_cast<std::size_t>(I)];
    ++Column;
    SQLSMALLINT CType = SQL_C_CHAR;
    switch (D.FieldClass()) {
      case fcINT16: CType = SQL_C_SSHORT; break;
      case fcINT32: CType = SQL_C_SLONG; break;
      case fcBOOL: CType = SQL_C_BIT; break;
      case fcFLOAT: CType = SQL_C_DOUBLE; break;
      default: break;
    }
    unsigned char* Area = FParamBuffer.data() + D.Offset();
    std::memset(Area, 0, D.Length());
    const SQLLEN Indicator = ReadResultValue(Handle(), Column, CType, Area, static_cast<SQLLEN>(D.Length()));
    SetNullWord(FParamBuffer, I, OutputWord(D, Indicator));
  }
  return true;
}

// Takes the outputs of a call that ran: from the row of the forms that
// answer with one, from the row set MariaDB adds after the procedure's own
// results (it leaves the bound buffers of null outputs untouched), or from
// the bound buffers. Then closes the statement's results.
void TODBCStoredProc::TakeOutputs() {
  FOutputsPending = false;
  const std::vector<int> Which = RowParams();
  if (Which.empty()) {
    if (FCallForm == TCallForm::Escape) {
      ReadIndicators();
      GetResults();
    }
    CloseResults(Handle());
    return;
  }
  bool Read = false;
  if (FCallForm != TCallForm::Escape) {
    Read = ReadRow(Which);
  } else if (FOutputsInRowSet) {
    for (int Guard = 0; Guard < 64 && !Read; ++Guard) {
      if (IsOutputRowSet(Which)) {
        Read = ReadRow(Which);
        break;
      }
      if (!NextResult(Handle())) break;
    }
  }
  if (!Read && FCallForm == TCallForm::Escape) ReadIndicators();
  CloseResults(Handle());
  if (Read || FCallForm == TCallForm::Escape) GetResults();
}

// Whether the current result is MariaDB's row set of output values: one
// column per output, named after it.
bool TODBCStoredProc::IsOutputRowSet(const std::vector<int>& Which) const {
  const SQLSMALLINT Columns = ResultColumnCount(Handle());
  if (Columns != static_cast<SQLSMALLINT>(Which.size())) return false;
  for (SQLUSMALLINT C = 1; C <= static_cast<SQLUSMALLINT>(Columns); ++C)
    if (CompareText(ResultColumnName(Handle(), C),
                    FParams->GetParam(static_cast<std::uint16_t>(Which[C - 1u]))->Name()) != 0)
      return false;
  return true;
}

bool TODBCStoredProc::DriverIsMariaDB() const { return DriverName(GetDBHandle()).find("maodbc") != std::string::npos; }

// --- Running ------------------------------------------------------------------------

SQLHSTMT TODBCStoredProc::CreateCursor() {
  if (FStoredProcName.empty()) return nullptr;
  SetPrepared(true);
  GetCursor();
  SetCursor(std::make_unique<TODBC>(GetDBHandle(), Handle(), FStoredProcName, GetDataBase()->CursorMode(),
                                    TDescribeFrom::Procedure));
  return Handle();
}

// The values go in; the outputs are taken once the call ran.
void TODBCStoredProc::GetCursor() { BindParams(); }

SQLHSTMT TODBCStoredProc::CreateHandle() {
  const SQLHSTMT Statement = CreateCursor();
  FOutputsPending = Statement != nullptr;
  return Statement;
}

void TODBCStoredProc::StatementExecuted() {
  // The catalog lists no result columns of MariaDB procedures, nor of a
  // function read as a row: the executed statement describes them.
  const SQLSMALLINT Columns = ResultColumnCount(Handle());
  if (Cursor() != nullptr && Cursor()->ColumnCount() == Columns) return;
  SetCursor(std::make_unique<TODBC>(GetDBHandle(), Handle(), FStoredProcName, GetDataBase()->CursorMode(),
                                    TDescribeFrom::Result));
}

void TODBCStoredProc::CloseCursor() {
  std::exception_ptr Failure;
  if (FOutputsPending && FCallForm == TCallForm::Escape && Handle() != nullptr) {
    try {
      TakeOutputs();
    } catch (...) {
      Failure = std::current_exception();
    }
  }
  TODBCDataSet::CloseCursor();
  if (Failure) std::rethrow_exception(Failure);
}

bool TODBCStoredProc::KeepsStatement() const { return (UsageFlags() & (1u << dfProcPrepared)) != 0; }

void TODBCStoredProc::ExecProc() {
  CheckInactive();
  SetDBFlag(dfExecProc, true);
  try {
    if (!FStoredProcName.empty()) {
      SetPrepared(true);
      BindParams();
      ExecuteStatement(Handle(), TExecute::CloseCursorFirst);
      TakeOutputs();
    }
  } catch (...) {
    try {
      SetDBFlag(dfExecProc, false);
    } catch (...) {
    }
    throw;
  }
  SetDBFlag(dfExecProc, false);
}

void TODBCStoredProc::CopyParams(TODBCParams& Value) {
  if (!FPrepared && FParams->Count() == 0) {
    FDescribeOnly = true;
    try {
      Prepare();
      Value.Assign(FParams.get());
    } catch (...) {
      FDescribeOnly = false;
      try {
        UnPrepare();
      } catch (...) {
      }
      throw;
    }
    UnPrepare();
    FDescribeOnly = false;
    return;
  }
  Value.Assign(FParams.get());
}

bool TODBCStoredProc::DescriptionsAvailable() {
  SetDBFlag(dfProcDesc, true);
  SetDBFlag(dfProcDesc, false);
  return true;
}

void TODBCStoredProc::SetDBFlag(int Flag, bool Value) {
  // Clearing the last flag releases the call; the dataset may be closing.
  if (!Value && Flag >= 0 && Flag <= 15 && (UsageFlags() & ~(1u << Flag)) == 0 && FPrepared) FreeStatement();
  TODBCDataSet::SetDBFlag(Flag, Value);
}

void TODBCStoredProc::Disconnect() {
  Close();
  UnPrepare();
}

namespace {

// Published properties, for form files (besides the dataset's). The
// parameters store themselves as "Params.Data".
[[maybe_unused]] const bool StoredProcPublished =
    TPublished<TODBCStoredProc>("TODBCStoredProc", "TODBCDataSet")
        .Prop("StoredProcName", &TODBCStoredProc::StoredProcName, &TODBCStoredProc::SetStoredProcName)
        .Prop("CachedUpdates", &TODBCDataSet::CachedUpdates, &TODBCDataSet::SetCachedUpdates, false)
        .Prop("Overload", &TODBCStoredProc::Overload, &TODBCStoredProc::SetOverload, 0)
        .Object("Params", &TODBCStoredProc::Params)
        .Enum("ParamBindMode", &TODBCStoredProc::ParamBindMode, &TODBCStoredProc::SetParamBindMode,
              {"pbByName", "pbByNumber"}, pbByName)
        .Prop("UpdateObject", &TODBCStoredProc::UpdateObject, &TODBCStoredProc::SetUpdateObject)
        .Done();

}  // namespace

}  // namespace zephrin
