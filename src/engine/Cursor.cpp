// The engine cursor's creation: the row image layout of the described
// columns (Describe.cpp), the cursor properties and the binding of columns
// to the row buffer.
#include "zephrin/engine/Cursor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "CursorErrors.h"
#include "zephrin/engine/Blob.h"

namespace zephrin {

using cursor_detail::RaiseDiagnostics;
using cursor_detail::RaiseEngineError;

namespace {

TODBC::TProcDescriber GProcedureDescriber = nullptr;

}  // namespace

// --- TColumnDesc, TCursorProps -------------------------------------------

std::string_view TColumnDesc::Name() const {
  const char* Text = reinterpret_cast<const char*>(FBytes.data() + 2);
  return std::string_view(Text, strnlen(Text, NameCapacity));
}

void TColumnDesc::SetName(std::string_view Value) {
  const std::size_t Length = std::min(Value.size(), NameCapacity);
  std::memset(FBytes.data() + 2, 0, NameCapacity + 1);
  std::memcpy(FBytes.data() + 2, Value.data(), Length);
}

bool TColumnDesc::IsNumericText() const {
  return (FieldClass() == fcFLOAT || FieldClass() == fcBCD) && BufferType() == SQL_C_CHAR;
}

std::size_t TColumnDesc::AreaLength() const {
  return IsNumericText() ? static_cast<std::uint16_t>(Units()) : DataLength();
}

std::string_view TCursorProps::Name() const {
  const char* Text = reinterpret_cast<const char*>(FBytes.data());
  return std::string_view(Text, strnlen(Text, NameCapacity));
}

void TCursorProps::SetName(std::string_view Value) {
  const std::size_t Length = std::min(Value.size(), NameCapacity);
  std::memset(FBytes.data(), 0, NameCapacity + 1);
  std::memcpy(FBytes.data(), Value.data(), Length);
  StoreAt<std::uint16_t>(FBytes.data(), 261, static_cast<std::uint16_t>(Length + 1));
}

std::string_view TCursorProps::ServerName() const {
  const char* Text = reinterpret_cast<const char*>(FBytes.data() + 263);
  return std::string_view(Text, strnlen(Text, ServerNameCapacity));
}

void TCursorProps::SetServerName(std::string_view Value) {
  const std::size_t Length = std::min(Value.size(), ServerNameCapacity);
  std::memset(FBytes.data() + 263, 0, ServerNameCapacity + 1);
  std::memcpy(FBytes.data() + 263, Value.data(), Length);
}

// --- Creation and destruction ----------------------------------------------

void TODBC::SetProcedureDescriber(TProcDescriber Describer) { GProcedureDescriber = Describer; }

TODBC::TODBC(SQLHDBC Connection, SQLHSTMT Statement, const std::string& Name, TCursorMode CursorMode, bool ProcFlag)
    : FCursorMode(CursorMode), FConnection(Connection), FStatement(Statement), FName(Name) {
  FProps.SetName(Name);
  Describe(Name, ProcFlag);
}

TODBC::~TODBC() {
  // Each entry removes itself from the list when destroyed.
  while (!FBlobs.empty()) delete FBlobs.back();
}

void TODBC::Describe(const std::string& Name, bool ProcFlag) {
  if (ProcFlag) {
    if (!GProcedureDescriber) RaiseEngineError("IM001", "Stored procedure '" + Name + "' cannot be described here");
    GProcedureDescriber(*this);
  } else {
    DescribeResult(Name);
  }
  FColumnCount = static_cast<std::int16_t>(FColumns.size());
  FIndicators.assign(FColumns.size(), 0);
  FProps.SetColumnCount(static_cast<std::uint16_t>(FColumnCount));
  LayoutColumns();
  FinishProps();
}

void TODBC::SetDescribedColumns(std::vector<TColumnDesc> Columns, std::vector<std::string> Names) {
  FColumns = std::move(Columns);
  FColumnNames = std::move(Names);
  FColumnNames.resize(FColumns.size());
}

// Lays the columns out one after the other, each data area followed by its
// 2-byte indicator slot. Offsets are 16 bits wide: a row image they cannot
// address is refused.
void TODBC::LayoutColumns() {
  std::int64_t Offset = -2;
  for (TColumnDesc& D : FColumns) {
    Offset += 2;
    const std::int64_t DataOffset = Offset;
    Offset += static_cast<std::int64_t>(D.AreaLength());
    if (Offset > 65535 - 2) {
      RaiseEngineError("HY000", "The row of '" + (FName.empty() ? std::string("statement") : FName) +
                                    "' needs more than 65535 bytes; the row image cannot hold it");
    }
    D.SetDataOffset(static_cast<std::uint16_t>(DataOffset));
    D.SetIndicatorOffset(static_cast<std::uint16_t>(Offset));
  }
  FRecordSize = FColumns.empty() ? 0 : static_cast<std::int32_t>(Offset + 2);
  FLongColumns.clear();
  for (std::size_t I = 0; I < FColumns.size(); ++I)
    if (FColumns[I].FieldClass() == fcBLOB) FLongColumns.push_back(static_cast<int>(I));
  PrepareReadPlan();
}

void TODBC::FinishProps() {
  // The server name may be long (SQLite answers with the database file's
  // path): it is read into a buffer of its own and cut to 31 characters.
  std::vector<SQLCHAR> Server(1024, 0);
  SQLSMALLINT Length = 0;
  SQLRETURN Rc =
      SQLGetInfo(FConnection, SQL_SERVER_NAME, Server.data(), static_cast<SQLSMALLINT>(Server.size()), &Length);
  if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_DBC, FConnection, Rc, "SQLGetInfo");
  Server.back() = 0;
  FProps.SetServerName(reinterpret_cast<const char*>(Server.data()));
  FProps.SetRecordSize(static_cast<std::uint16_t>(FRecordSize));
  FProps.SetBookmarkSize(static_cast<std::uint16_t>(FRecordSize + 14));
  FProps.SetRecordNumbering(-1);
}

// --- Binding -----------------------------------------------------------

SQLRETURN TODBC::BindColumns(unsigned char* RowBuffer, bool OnlyUpdatable) {
  // Binding for single rows ends block fetching into the row array.
  LeaveArrayMode();
  return BindTo(RowBuffer, FIndicators.data(), OnlyUpdatable);
}

// Binds the columns' data areas at their offsets in `Buffer` and their
// length/indicator variables to `Indicators` (one per column).
SQLRETURN TODBC::BindTo(unsigned char* Buffer, SQLLEN* Indicators, bool OnlyUpdatable) {
  FBound = false;
  SQLRETURN Rc = SQL_SUCCESS;
  for (std::size_t I = 0; I < FColumns.size(); ++I) {
    const TColumnDesc& D = FColumns[I];
    if (D.FieldClass() == fcBLOB || D.FieldClass() == fcUNKNOWN) continue;
    if (OnlyUpdatable && D.Updatable() == 0) continue;
    Rc = SQLBindCol(FStatement, static_cast<SQLUSMALLINT>(I + 1), D.BufferType(), Buffer + D.DataOffset(),
                    static_cast<SQLLEN>(D.BindLength()), &Indicators[I]);
    if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, FStatement, Rc, "SQLBindCol");
  }
  FBound = true;
  return Rc;
}

void TODBC::RaiseStatement(SQLHSTMT Statement, SQLRETURN Rc) const {
  RaiseDiagnostics(SQL_HANDLE_STMT, Statement, Rc, "SQLFetchScroll");
}

const TColumnDesc& TODBC::FieldColumn(std::int16_t FieldNo) const {
  if (FieldNo < 1 || FieldNo > FColumnCount)
    RaiseEngineError("07009", "Field number " + std::to_string(FieldNo) + " is not a column of '" + FName + "'");
  return FColumns[static_cast<std::size_t>(FieldNo - 1)];
}

}  // namespace zephrin
