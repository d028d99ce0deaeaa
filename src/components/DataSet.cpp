// The dataset's life: construction, its link to the database and the usage
// flags, opening and closing its statement, and field definitions.
#include "zephrin/components/DataSet.h"

#include <algorithm>
#include <exception>

#include "zephrin/components/Database.h"
#include "zephrin/components/Session.h"
#include "zephrin/components/Types.h"
#include "zephrin/components/UpdateObject.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/engine/Results.h"
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Format.h"
#include "zephrin/rtl/Published.h"

namespace zephrin {

TCreateProviderProc CreateProviderProc;

TODBCDataSet::TODBCDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TODBCDataSet::~TODBCDataSet() {
  // The framework's buffer operations are this class's: close while they
  // are still reachable.
  CloseOnDestroy();
  SetUpdateObject(nullptr);
  if (FDatabase != nullptr) {
    FDatabase->RemoveDataSet(this);
    FDatabase->RemoveFreeNotification(this);
    FDatabase = nullptr;
  }
}

// --- Database link -------------------------------------------------------------

void TODBCDataSet::SetDataBase(TODBCDatabase* Value) {
  if (GetActive()) DatabaseError(SDataSetOpen);
  if (Value == FDatabase) return;
  if (FDatabase != nullptr) {
    FDatabase->RemoveDataSet(this);
    FDatabase->RemoveFreeNotification(this);
  }
  FUsageFlags = 0;
  FDatabase = Value;
  if (FDatabase != nullptr) FDatabase->FreeNotification(this);
}

SQLHDBC TODBCDataSet::GetDBHandle() const { return FDatabase != nullptr ? FDatabase->Handle() : nullptr; }

TODBCSession* TODBCDataSet::GetDBSession() const { return FDatabase != nullptr ? FDatabase->GetSession() : Session; }

void TODBCDataSet::CloseDatabase(TODBCDatabase* Database) {
  if (Database == nullptr) return;
  if (TODBCSession* S = Database->GetSession()) S->CloseDatabase(Database);
}

void TODBCDataSet::SetDBFlag(int Flag, bool Value) {
  if (Flag < 0 || Flag > 15) return;
  const auto Bit = static_cast<std::uint16_t>(1u << Flag);
  if (Value) {
    if ((FUsageFlags & Bit) != 0) return;
    if (FUsageFlags == 0) {
      if (FDatabase == nullptr) DatabaseErrorFmt(SNoDatabaseAssigned, {Name()});
      FDatabase->Open();
      FDatabase->AddDataSet(this);
    }
    FUsageFlags = static_cast<std::uint16_t>(FUsageFlags | Bit);
    return;
  }
  if ((FUsageFlags & Bit) == 0) return;
  FUsageFlags = static_cast<std::uint16_t>(FUsageFlags & ~Bit);
  if (FUsageFlags == 0 && FDatabase != nullptr) FDatabase->RemoveDataSet(this);
}

void TODBCDataSet::Disconnect() { Close(); }

void TODBCDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TDataSet::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent != nullptr && AComponent == FDatabase) {
    FDatabase = nullptr;
    FUsageFlags = 0;
  }
  if (Operation == opRemove && AComponent != nullptr && AComponent == FUpdateObject) FUpdateObject = nullptr;
}

// --- Properties ------------------------------------------------------------------

void TODBCDataSet::SetRowSetSize(std::int16_t Value) {
  if (Value >= 1 && Value <= 200) FRowSetSize = Value;
}

void TODBCDataSet::SetUniDirectional(bool Value) {
  if (GetActive()) DatabaseError(SDataSetOpen);
  FUniDirectionalProp = Value;
}

void TODBCDataSet::SetReadOnly(bool Value) {
  CheckInactive();
  FReadOnly = Value;
}

void TODBCDataSet::SetCursor(std::unique_ptr<TODBC> Value) { FCursor = std::move(Value); }

void TODBCDataSet::SetHandle(TStatement Value) { FHandle = std::move(Value); }

void TODBCDataSet::ReleaseHandle() {
  FCursor.reset();
  FHandle.Free();
}

std::shared_ptr<IProvider> TODBCDataSet::GetProvider() {
  if (!FProvider) {
    if (!CreateProviderProc) DatabaseError(SNoProvider);
    FProvider = CreateProviderProc(this);
  }
  return FProvider;
}

// --- Opening and closing --------------------------------------------------------

SQLHSTMT TODBCDataSet::CreateHandle() { return nullptr; }

void TODBCDataSet::DestroyHandle() {
  FCursor.reset();
  FHandle.Free();
}

SQLRETURN TODBCDataSet::ExecDirect() { return ExecuteStatement(FHandle.Handle(), TExecute::CloseCursorFirst); }

void TODBCDataSet::OpenCursor(bool InfoQuery) {
  if (FDatabase == nullptr) DatabaseErrorFmt(SNoDatabaseAssigned, {Name()});
  SetDBFlag(dfOpen, true);
  if (FExecPending) {
    FExecPending = false;
    ExecDirect();
    return;
  }
  // A descendant that prepared its statement before the open hands back the
  // one the dataset holds already.
  const SQLHSTMT Created = CreateHandle();
  if (Created != FHandle.Handle()) FHandle = TStatement::Adopt(Created);
  if (!FHandle) DatabaseError(SHandleError);
  // Statements of a connection that cannot scroll are forward-only (they
  // were prepared so); the dataset then keeps the unidirectional rules.
  FForwardOnly = FUniDirectionalProp || FDatabase->CursorMode() == cmNone;
  FLastPending = false;
  ExecuteStatement(FHandle.Handle(), TExecute::AsPrepared);
  StatementExecuted();
  FCursor->SetRowSet(FRowSetSize, FCursor->Props().RecordSize(), TRowSetStart::AllocateAndFetch,
                     FForwardOnly ? TCursorDirection::ForwardOnly : TCursorDirection::Scrollable);
  TDataSet::OpenCursor(InfoQuery);
}

void TODBCDataSet::InternalOpen() {
  const TCursorProps& Props = FCursor->Props();
  FRecordSize = Props.RecordSize();
  // The bookmark size is the row image size + 14, which the properties hold
  // in 16 bits; a wrapped value is taken back so the layout check sees it.
  int Bookmark = Props.BookmarkSize();
  if (Bookmark < FRecordSize) Bookmark += 65536;
  SetBookmarkSize(Bookmark);
  FUpdatable = Props.OpenMode() == 0;
  InternalInitFieldDefs();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  InitBufferPointers(false);
  PrepareCursor();
  if (Filtered()) ActivateFilter(true);
}

void TODBCDataSet::InternalInitFieldDefs() {
  FieldDefs().Clear();
  if (!FCursor) return;
  for (int I = 0; I < FCursor->ColumnCount(); ++I)
    AddFieldDesc(FCursor->Column(I), false, I + 1, FCursor->ColumnName(I));
}

namespace {
constexpr int SinglePrecisionDigits = 7;
}  // namespace

void TODBCDataSet::AddFieldDesc(const TColumnDesc& Descriptor, bool Required, int FieldNo,
                                const std::string& ColumnName) {
  const std::string Base = ColumnName.empty() ? std::string(Descriptor.Name()) : ColumnName;
  std::string FieldName = Base;
  for (int Counter = 1; FieldDefs().IndexOf(FieldName) >= 0; ++Counter) FieldName = Format("%s_%d", {Base, Counter});

  const TFieldClass Class = Descriptor.FieldClass();
  TFieldType Type = Class < FieldClassCount ? ODBCDataTypeMap[Class] : ftUnknown;
  int Size = 0;
  switch (Class) {
    case fcZSTRING:
      Size = Descriptor.Units();
      if (Size == 0) Type = ftUnknown;
      break;
    case fcBLOB:
      Size = Descriptor.Units();
      if (IsBlobSubClass(Descriptor.SubClass())) Type = ODBCBlobType(Descriptor.SubClass());
      break;
    case fcBCD:
      // Decimal columns too wide for a double are exact decimals.
      Size = Descriptor.Scale() < 0 ? -Descriptor.Scale() : Descriptor.Scale();
      if (Descriptor.IsNumericText()) Type = ftFMTBcd;
      break;
    case fcBYTES:
    case fcVARBYTES: Size = Descriptor.Units(); break;
    default: break;
  }
  if (Type == ftUnknown) return;
  TFieldDef* Def = FieldDefs().AddFieldDef(FieldName, Type, Size, Required, FieldNo);
  if (Type == ftBCD) Def->SetPrecision(Descriptor.Units());
  // A single-precision column holds about 7 significant digits: shown with
  // more, its value read as a double has digits the column never stored
  // (MariaDB's FLOAT 1.1 would read 1.10000002384186).
  if (Type == ftFloat && Descriptor.SqlType() == SQL_REAL) Def->SetPrecision(SinglePrecisionDigits);
  // The units of a decimal column bound as text are its precision and room
  // for a sign, a point, a leading zero and the terminator.
  if (Type == ftFMTBcd) Def->SetPrecision(std::max(Descriptor.Units() - 4, 1));
}

void TODBCDataSet::InternalClose() {
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FUpdatable = false;
}

void TODBCDataSet::CloseCursor() {
  TDataSet::CloseCursor();
  FreeOldRecord();
  FLastPending = false;
  FLastRow.clear();
  // The handle is gone whatever its release answers, and the usage flags
  // go with it: a failure of the release is raised after both.
  std::exception_ptr Failure;
  if (!FExecPending && FHandle && KeepsStatement()) {
    // The statement stays prepared for the next open: only its result goes.
    CloseResults(FHandle.Handle());
  } else if (!FExecPending && FHandle) {
    try {
      DestroyHandle();
    } catch (...) {
      Failure = std::current_exception();
    }
    // What a failing `DestroyHandle` left is released quietly, after the
    // cursor on it.
    FCursor.reset();
    FHandle = TStatement();
  }
  if (!FExecPending) SetDBFlag(dfExecSQL, false);
  SetDBFlag(dfOpen, false);
  if (Failure) std::rethrow_exception(Failure);
}

void TODBCDataSet::InternalHandleException() { GetApplication().HandleException(this); }

namespace {

// Published properties, for form files (besides those of `TDataSet`).
// `RowSetSize` has no default: it is always stored. `CachedUpdates` is
// declared by each dataset class after its read-only setting, which a
// closed dataset needs before it takes cached updates.
[[maybe_unused]] const bool ODBCDataSetPublished =
    TPublished<TODBCDataSet>("TODBCDataSet", "TDataSet")
        .Prop("Database", &TODBCDataSet::GetDataBase, &TODBCDataSet::SetDataBase)
        .Prop("RowSetSize", &TODBCDataSet::RowSetSize, &TODBCDataSet::SetRowSetSize)
        .Prop("UniDirectional", &TODBCDataSet::UniDirectional, &TODBCDataSet::SetUniDirectional, false)
        .Enum("About", &TODBCDataSet::About, &TODBCDataSet::SetAbout, {"ZephrinInfo"}, ZephrinInfo)
        .Done();

}  // namespace

}  // namespace zephrin
