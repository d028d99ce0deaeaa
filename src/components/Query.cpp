// The query component: its SQL text and parameters, preparing and running
// the statement, and the binding of the parameter values.
#include "zephrin/components/Query.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "ParamScanner.h"
#include "zephrin/components/BinaryPropertyFiler.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Param.h"
#include "zephrin/components/Types.h"
#include "zephrin/components/UpdateObject.h"
#include "zephrin/db/Bcd.h"
#include "zephrin/engine/ByteLayout.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/engine/Results.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Format.h"
#include "zephrin/rtl/Published.h"
#include "zephrin/rtl/Stream.h"

namespace zephrin {

namespace {

// The most parameters a statement binds.
constexpr int MaxBoundParams = 1023;

// Strings longer than a parameter area holds are sent from their own bytes.
constexpr std::size_t LongestBufferedString = MaxParamArea - 1;

bool IsMemoType(TFieldType T) { return T == ftMemo || T == ftFmtMemo; }

// The text a parameter sent as text goes as: a string's characters, or a
// decimal's digits (the BCD types), exactly as held.
std::string ParamText(const TODBCParam& P) {
  if (P.IsNull()) return {};
  if (P.DataType() != ftBCD) return P.GetAsMemo();
  TBcd Bcd{};
  P.GetData(&Bcd);
  std::string Text;
  if (!TryBcdToStr(Bcd, Text)) DatabaseError("The value of parameter '" + P.Name() + "' is not a decimal number");
  return Text;
}

// Parameters whose value is sent from bytes of their own instead of the
// value buffer: memos, binary values, bytes, and very long strings.
bool SentByReference(const TODBCParam& P) {
  const TFieldClass Class = ODBCFldTypeMap[P.DataType()];
  if (Class == fcBLOB || Class == fcBYTES || Class == fcVARBYTES) return true;
  return Class == fcZSTRING && !P.IsNull() && P.GetAsMemo().size() > LongestBufferedString;
}

}  // namespace

TODBCQuery::TODBCQuery(TComponent* AOwner) : TODBCDataSet(AOwner), FParams(std::make_unique<TODBCParams>()) {
  FSQL.SetOnChange([this](TObject* /*Sender*/) { QueryChanged(); });
  SetReadOnly(true);
}

TODBCQuery::~TODBCQuery() {
  // The statement and the cursor go before the dataset's own close.
  try {
    Close();
  } catch (...) {
  }
  try {
    FreeStatement();
    FPrepared = false;
    SetDBFlag(dfPrepared, false);
  } catch (...) {
  }
  FSQL.SetOnChange(nullptr);
}

// --- Properties -------------------------------------------------------------------

void TODBCQuery::SetQuery(const TStrings& Value) {
  if (Value.Text() == FSQL.Text()) return;
  Disconnect();
  FSQL.BeginUpdate();
  try {
    FSQL.Assign(const_cast<TStrings*>(&Value));
  } catch (...) {
    FSQL.EndUpdate();
    throw;
  }
  FSQL.EndUpdate();
}

void TODBCQuery::SetParamsList(const TODBCParams& Value) { FParams->AssignValues(&Value); }

void TODBCQuery::SetRequestLive(bool Value) {
  if (Value != RequestLive()) SetReadOnly(!Value);
}

void TODBCQuery::SetUpdateTable(const std::string& Value) {
  CheckInactive();
  if (Value == FUpdateTable) return;
  // The cursor of a prepared statement names its table at creation.
  UnPrepare();
  FUpdateTable = Value;
}

void TODBCQuery::CreateParams(TODBCParams* List, std::string& Text) { zephrin::CreateParams(List, Text); }

// The text becomes the statement (its names turned into markers, unless
// `ParamCheck` is off at run time) and the parameters are scanned anew;
// while the component is loaded only the text is rewritten (the parameters
// come from the stream).
void TODBCQuery::QueryChanged() {
  SetStatementText(FSQL.Text());
  FParamsBound = false;
  if (ComponentState().Contains(csLoading)) {
    std::string Text = StatementText();
    CreateParams(nullptr, Text);
    SetStatementText(std::move(Text));
    return;
  }
  Disconnect();
  FBinaryData.reset();
  if (FParamCheck || ComponentState().Contains(csDesigning)) {
    auto List = std::make_unique<TODBCParams>();
    std::string Text = StatementText();
    try {
      CreateParams(List.get(), Text);
      List->AssignValues(FParams.get());
      FParams = std::move(List);
    } catch (const Exception&) {
      // The parameters stay as they were.
    }
    SetStatementText(std::move(Text));
  }
  DataEvent(dePropertyChange, 0);
}

// --- Preparing ------------------------------------------------------------------

void TODBCQuery::Prepare() {
  SetDBFlag(dfPrepared, true);
  SetPrepared(true);
}

void TODBCQuery::UnPrepare() {
  SetPrepared(false);
  SetDBFlag(dfPrepared, false);
}

void TODBCQuery::SetPrepared(bool Value) {
  // A close that released the statement ended the preparation.
  if (Handle() == nullptr) FPrepared = false;
  if (Value == FPrepared) return;
  if (Value) {
    FSavedRowsAffected = -1;
    FNoResultSet = true;
    if (StatementText().size() < 2) DatabaseError(SEmptySQLStatement);
    PrepareStatement(StatementText());
  } else {
    // The count is taken while the statement is there; the dataset closes
    // before its statement goes.
    if (FNoResultSet) FSavedRowsAffected = GetRowsAffected();
    if (GetActive()) Close();
    FreeStatement();
  }
  FPrepared = Value;
}

void TODBCQuery::PrepareStatement(const std::string& Text) {
  const ODBCOpenMode OpenMode = ReadOnly() ? ODBCREADONLY : ODBCREADWRITE;
  const TCursorDirection Direction = UniDirectional() ? TCursorDirection::ForwardOnly : TCursorDirection::Scrollable;
  // A statement that cannot be prepared or described is released on the
  // way out; the query stays unprepared.
  TStatement Statement(GetDBHandle());
  PrepareCursorStatement(Statement.Handle(), Text, OpenMode, Direction, GetDataBase()->CursorMode());
  const std::string Table = TableToChange(Statement.Handle());
  FHasTable = !Table.empty();
  SetCursor(std::make_unique<TODBC>(GetDBHandle(), Statement.Handle(), Table, GetDataBase()->CursorMode()));
  SetHandle(std::move(Statement));
  FParamsBound = false;
}

// The table the cursor names for its changes: `UpdateTable`, or for a live
// query the base table that every result column reports (none when they
// differ, as in a join, or when the driver does not say). A statement
// without result columns names none.
std::string TODBCQuery::TableToChange(SQLHSTMT Statement) const {
  if (ResultColumnCount(Statement) <= 0) return {};
  if (!FUpdateTable.empty() || ReadOnly()) return FUpdateTable;
  return CommonBaseTable(Statement);
}

void TODBCQuery::FreeStatement() {
  if (Handle() != nullptr || Cursor() != nullptr) ReleaseHandle();
  FParamsBound = false;
}

SQLHSTMT TODBCQuery::CreateHandle() {
  if (FSQL.Count() == 0) DatabaseError(SEmptySQLStatement);
  SetPrepared(true);
  if (FParams->Count() > 0) SetParams();
  FNoResultSet = Handle() == nullptr;
  return Handle();
}

void TODBCQuery::DestroyHandle() {
  TODBCDataSet::DestroyHandle();
  FParamsBound = false;
}

bool TODBCQuery::KeepsStatement() const { return (UsageFlags() & (1u << dfPrepared)) != 0; }

bool TODBCQuery::GetCanModify() { return TODBCDataSet::GetCanModify() && (UpdateObject() != nullptr || FHasTable); }

void TODBCQuery::Disconnect() {
  Close();
  UnPrepare();
}

// --- Running ------------------------------------------------------------------------

void TODBCQuery::ExecSQL() {
  SetDBFlag(dfExecSQL, true);
  try {
    SetPrepared(true);
    FNoResultSet = true;
    SetExecPending(true);
    if (FParams->Count() > 0) SetParams();
    Close();
    Open();
  } catch (...) {
    // A failed statement leaves the query usable: unprepared unless the
    // application keeps it prepared.
    SetExecPending(false);
    if (Handle() == nullptr) FPrepared = false;
    if (!GetActive()) {
      try {
        SetDBFlag(dfExecSQL, false);
      } catch (...) {
      }
    }
    throw;
  }
}

std::int32_t TODBCQuery::GetRowsAffected() const {
  if (!FPrepared) return FSavedRowsAffected;
  if (!FNoResultSet || Handle() == nullptr) return -1;
  std::int32_t Count = -1;
  zephrin::GetRowsAffected(Handle(), Count);
  return Count;
}

// --- Parameter binding ------------------------------------------------------------

// Describes every parameter, lays the value buffer out and binds it. A
// parameter's slot is sized for its current value; a longer value later
// binds them all again (`ParamsFitTheirSlots`). Floats go as doubles (exact),
// words as 32-bit integers, decimals of the BCD types as their digits.
void TODBCQuery::InitParams() {
  const int Count = FParams->Count();
  if (Count > MaxBoundParams)
    DatabaseError(Format("Query '%s' has %d parameters; at most %d can be bound", {Name(), Count, MaxBoundParams}));
  FParamsBound = false;
  FParamDescs.assign(static_cast<std::size_t>(Count), TColumnDesc{});
  FParamIndicators.assign(static_cast<std::size_t>(Count), 0);
  FLongValues.assign(static_cast<std::size_t>(Count), std::string());
  const bool Odbc3 = Cursor() != nullptr && Cursor()->Odbc3Types();
  for (int I = 0; I < Count; ++I) {
    const TODBCParam& P = *FParams->GetParam(static_cast<std::uint16_t>(I));
    if (P.Name().size() > TColumnDesc::NameCapacity)
      DatabaseError(Format("The name of parameter '%s' is longer than %d characters", {P.Name(), 31}));
    TFieldClass Class = ODBCFldTypeMap[P.DataType()];
    if (Class == fcUNKNOWN) DatabaseErrorFmt(SNoParameterValue, {P.Name()});
    TColumnDesc& D = FParamDescs[static_cast<std::size_t>(I)];
    D.SetIndex(static_cast<std::uint16_t>(I + 1));
    D.SetName(P.Name());
    if (SentByReference(P)) {
      // A place holder in the buffer; the value is bound from its own bytes.
      Class = fcBYTES;
    } else if (Class == fcUINT16) {
      Class = fcINT32;
    } else if (Class == fcBCD) {
      Class = fcZSTRING;
    }
    D.SetFieldClass(Class);
    D.SetSqlType(ParamSqlType(Class, Odbc3));
    D.SetBufferType(ParamBufferType(Class));
    if (Class == fcFLOAT) {
      D.SetBufferType(SQL_C_DOUBLE);
      D.SetSqlType(SQL_DOUBLE);
    }
    if (Class == fcZSTRING) {
      // Room for the current value, at least one character: an empty text
      // is a value, not null.
      const std::size_t Length = ParamText(P).size();
      D.SetUnits(static_cast<std::int16_t>(std::max<std::size_t>(Length, 1)));
    }
  }
  FParamLayout = LayoutParams(Count, FParamDescs.data(), Cursor(), Name());
  FParamBuffer.assign(std::max<std::size_t>(FParamLayout.BufferSize(), 2), 0);
  for (int I = 0; I < Count; ++I) {
    TColumnDesc& D = FParamDescs[static_cast<std::size_t>(I)];
    // The decimal digits go as the text of an exact number.
    if (ODBCFldTypeMap[FParams->GetParam(static_cast<std::uint16_t>(I))->DataType()] == fcBCD &&
        D.FieldClass() == fcZSTRING)
      D.SetSqlType(SQL_DECIMAL);
    // MariaDB's connector refuses a time with a fraction of a second as a
    // time (22008, datetime field overflow); as text every server takes it.
    if (D.FieldClass() == fcTIME) D.SetSqlType(SQL_VARCHAR);
  }
  // A failed binding is raised with its own diagnostics and leaves the
  // parameters unbound, so the next execution binds them again instead of
  // meeting the driver's "unbound parameters" for good.
  const SQLRETURN Rc = BindParams(Handle(), Count, FParamDescs.data(), FParamLayout, TBindParams::ResetAndBind,
                                  FParamIndicators.data(), FParamBuffer.data());
  if (!Succeeded(Rc)) {
    std::string SqlState;
    ReportDiagnostics(SQL_HANDLE_STMT, Handle(), Rc, SqlState, TAfterReport::KeepHandle, "SQLBindParameter");
  }
  FParamsBound = true;
}

// Whether every parameter's value still fits the slot it was bound with
// (and goes the same way, through the buffer or from its own bytes).
bool TODBCQuery::ParamsFitTheirSlots() {
  const int Count = FParams->Count();
  if (static_cast<std::size_t>(Count) != FParamDescs.size()) return false;
  for (int I = 0; I < Count; ++I) {
    const TODBCParam& P = *FParams->GetParam(static_cast<std::uint16_t>(I));
    const TColumnDesc& D = FParamDescs[static_cast<std::size_t>(I)];
    const bool ByReference = SentByReference(P);
    if (ByReference != (D.FieldClass() == fcBYTES)) return false;
    if (ByReference) continue;
    const TFieldClass Class = ODBCFldTypeMap[P.DataType()];
    const TFieldClass Bound = Class == fcUINT16 ? fcINT32 : Class == fcBCD ? fcZSTRING : Class;
    if (Bound != D.FieldClass()) return false;
    if (Bound == fcZSTRING && !P.IsNull() && ParamText(P).size() > D.DataLength()) return false;
  }
  return true;
}

// Copies the values into the buffer (or keeps the bytes of those sent by
// reference), then brings the indicators up to date.
void TODBCQuery::SetParams() {
  if (!FParamsBound || !ParamsFitTheirSlots()) InitParams();
  const int Count = FParams->Count();
  for (int I = 0; I < Count; ++I) {
    TODBCParam& P = *FParams->GetParam(static_cast<std::uint16_t>(I));
    const TColumnDesc& D = FParamDescs[static_cast<std::size_t>(I)];
    const std::uint32_t DataAt = FParamLayout.DataOffset(I);
    const std::uint32_t IndicatorAt = FParamLayout.IndicatorOffset(I);
    unsigned char* Area = FParamBuffer.data() + DataAt;
    const std::size_t AreaLength = IndicatorAt - DataAt;
    if (D.FieldClass() == fcBYTES) {
      FLongValues[static_cast<std::size_t>(I)] = P.IsNull() ? std::string() : P.GetAsMemo();
      continue;
    }
    if (P.IsNull()) {
      std::memset(Area, 0, AreaLength);
      StoreAt<std::uint16_t>(FParamBuffer.data(), IndicatorAt, 0);
      continue;
    }
    const TFieldClass Class = ODBCFldTypeMap[P.DataType()];
    if (D.FieldClass() == fcZSTRING) {
      // The slots were sized for these values (`ParamsFitTheirSlots`).
      const std::string Text = ParamText(P);
      std::memset(Area, 0, AreaLength);
      std::memcpy(Area, Text.data(), Text.size());
      StoreAt<std::uint16_t>(FParamBuffer.data(), IndicatorAt,
                             Text.empty() ? std::uint16_t{0xFFFE} : static_cast<std::uint16_t>(Text.size()));
      continue;
    }
    std::vector<unsigned char> Native(static_cast<std::size_t>(std::max(P.GetDataSize(), 8)) + 1, 0);
    P.GetData(Native.data());
    if (Class == fcUINT16) {
      const std::int32_t Wide = LoadAt<std::uint16_t>(Native.data(), 0);
      StoreAt<std::int32_t>(Native.data(), 0, Wide);
    }
    // The conversion of the cursor, on the parameter's own area.
    TColumnDesc Local = D;
    Local.SetDataOffset(0);
    Local.SetIndicatorOffset(static_cast<std::uint16_t>(IndicatorAt - DataAt));
    TODBC::WriteValue(Local, P.Name(), Area, Native.data());
  }
  BindParams(Handle(), Count, FParamDescs.data(), FParamLayout, TBindParams::IndicatorsOnly, FParamIndicators.data(),
             FParamBuffer.data());
  for (int I = 0; I < Count; ++I)
    if (FParamDescs[static_cast<std::size_t>(I)].FieldClass() == fcBYTES) BindLongParam(I);
}

// Binds a memo, binary, bytes or very long text value from its own bytes.
void TODBCQuery::BindLongParam(int Index) {
  const TODBCParam& P = *FParams->GetParam(static_cast<std::uint16_t>(Index));
  std::string& Value = FLongValues[static_cast<std::size_t>(Index)];
  const TFieldClass Class = ODBCFldTypeMap[P.DataType()];
  const bool Text = Class == fcZSTRING || IsMemoType(P.DataType());
  SQLSMALLINT SqlType = Text ? SQL_LONGVARCHAR : SQL_LONGVARBINARY;
  if (Class == fcBYTES) SqlType = SQL_BINARY;
  if (Class == fcVARBYTES) SqlType = SQL_VARBINARY;
  SQLLEN& Indicator = FParamIndicators[static_cast<std::size_t>(Index)];
  BindInputBytes(Handle(), static_cast<SQLUSMALLINT>(Index + 1), Text, SqlType, Value.data(),
                 static_cast<SQLLEN>(Value.size()), Indicator);
  if (P.IsNull()) Indicator = SQL_NULL_DATA;
}

// --- Stored form ------------------------------------------------------------------------

void TODBCQuery::DefineProperties(TBinaryPropertyFiler& Filer) {
  Filer.DefineBinaryProperty(
      "Data",
      [this](TStream& Stream) {
        auto Block = std::make_unique<std::vector<unsigned char>>(static_cast<std::size_t>(Stream.Size()));
        Stream.SetPosition(0);
        if (!Block->empty()) Stream.ReadBuffer(Block->data(), static_cast<std::int64_t>(Block->size()));
        FBinaryData = std::move(Block);
      },
      [this](TStream& Stream) {
        if (FBinaryData && !FBinaryData->empty())
          Stream.WriteBuffer(FBinaryData->data(), static_cast<std::int64_t>(FBinaryData->size()));
      },
      FBinaryData != nullptr);
}

namespace {

// Published properties, for form files (besides the dataset's). The
// parameters store themselves as "Params.Data"; the query's own block as
// "Data". `RequestLive` has no default: it is always stored.
[[maybe_unused]] const bool QueryPublished =
    TPublished<TODBCQuery>("TODBCQuery", "TODBCDataSet")
        .Prop("ParamCheck", &TODBCQuery::ParamCheck, &TODBCQuery::SetParamCheck, true)
        .Object("Params", &TODBCQuery::Params)
        .Prop("RequestLive", &TODBCQuery::RequestLive, &TODBCQuery::SetRequestLive)
        .Prop("CachedUpdates", &TODBCDataSet::CachedUpdates, &TODBCDataSet::SetCachedUpdates, false)
        .Prop("SQL", &TODBCQuery::SQL, &TODBCQuery::SetQuery)
        .Prop("UpdateTable", &TODBCQuery::UpdateTable, &TODBCQuery::SetUpdateTable)
        .Prop("UpdateObject", &TODBCQuery::UpdateObject, &TODBCQuery::SetUpdateObject)
        .DefineProperties([](TODBCQuery& Q, TBinaryPropertyFiler& Filer) { Q.DefineProperties(Filer); })
        .Done();

}  // namespace

}  // namespace zephrin
