// The engine cursor's creation from its description (Describe.cpp), the
// cursor properties, and the binding of columns to a row buffer.
#include "zephrin/engine/Cursor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "CursorErrors.h"
#include "zephrin/engine/Catalog.h"

namespace zephrin {

using cursor_detail::RaiseDiagnostics;
using cursor_detail::RaiseEngineError;

namespace {

// Stored procedure results are described from the catalog unless a
// describer of its own is installed.
TODBC::TProcDescriber GProcedureDescriber = &DescribeProcColumns;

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

TODBC::TODBC(SQLHDBC Connection, SQLHSTMT Statement, const std::string& Name, TCursorMode CursorMode,
             TDescribeFrom From)
    : TODBC(Connection, Statement, Name, CursorMode, Describe(Connection, Statement, Name, From)) {}

TODBC::TODBC(SQLHDBC Connection, SQLHSTMT Statement, const std::string& Name, TCursorMode CursorMode,
             TDescription Description)
    : FCursorMode(CursorMode),
      FConnection(Connection),
      FStatement(Statement),
      FName(Name),
      FOdbc3Types(Description.Odbc3Types),
      FLayout(std::move(Description.Layout)),
      FIndicators(static_cast<std::size_t>(FLayout.Count()), 0),
      FChangeIndicators(static_cast<std::size_t>(FLayout.Count()), 0) {
  FProps.SetName(Name);
  FProps.SetColumnCount(static_cast<std::uint16_t>(FLayout.Count()));
  FinishProps();
}

// The pending long values and the buffers go with their parts.
TODBC::~TODBC() = default;

TODBC::TDescription TODBC::Describe(SQLHDBC Connection, SQLHSTMT Statement, const std::string& Name,
                                    TDescribeFrom From) {
  if (From == TDescribeFrom::Result) return DescribeResult(Connection, Statement, Name);
  if (!GProcedureDescriber) RaiseEngineError("IM001", "Stored procedure '" + Name + "' cannot be described here");
  std::vector<TColumnDesc> Columns;
  std::vector<std::string> Names;
  GProcedureDescriber(Connection, Name, Columns, Names);
  return TDescription{TRowLayout(std::move(Columns), std::move(Names), Name), false};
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
  FProps.SetRecordSize(static_cast<std::uint16_t>(FLayout.RecordSize()));
  FProps.SetBookmarkSize(static_cast<std::uint16_t>(FLayout.RecordSize() + 14));
  FProps.SetRecordNumbering(-1);
}

// --- Binding -----------------------------------------------------------

SQLRETURN TODBC::BindColumns(unsigned char* RowBuffer, TBindColumns Which) {
  // Binding for single rows ends block fetching into the row array.
  LeaveArrayMode();
  return BindTo(RowBuffer, FIndicators.data(), Which);
}

// Binds the columns' data areas at their offsets in `Buffer` and their
// length/indicator variables to `Indicators` (one per column).
SQLRETURN TODBC::BindTo(unsigned char* Buffer, SQLLEN* Indicators, TBindColumns Which) {
  FBound = false;
  SQLRETURN Rc = SQL_SUCCESS;
  for (int I = 0; I < FLayout.Count(); ++I) {
    const TColumnDesc& D = FLayout.Column(I);
    if (D.FieldClass() == fcBLOB || D.FieldClass() == fcUNKNOWN) continue;
    if (Which == TBindColumns::OnlyUpdatable && D.Updatable() == 0) continue;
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
  if (FieldNo < 1 || FieldNo > FLayout.Count())
    RaiseEngineError("07009", "Field number " + std::to_string(FieldNo) + " is not a column of '" + FName + "'");
  return FLayout.Column(FieldNo - 1);
}

}  // namespace zephrin
