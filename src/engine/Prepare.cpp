// Statement preparation and parameter binding.
#include "zephrin/engine/Prepare.h"

#include <cstring>

#include "CursorName.h"
#include "FetchedLength.h"
#include "zephrin/engine/ByteLayout.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Format.h"

namespace zephrin {

namespace {

// Sets an integer statement attribute; the value travels in the pointer
// argument, as ODBC wants for integer attributes.
SQLRETURN SetIntegerAttr(SQLHSTMT Statement, SQLINTEGER Attribute, SQLULEN Value, SQLINTEGER Kind) {
  return SQLSetStmtAttr(Statement, Attribute, reinterpret_cast<SQLPOINTER>(Value), Kind);
}

// Steps that accept an information answer: a failure raises.
void Require(SQLRETURN Rc, SQLHSTMT Statement, const char* Call) {
  if (!Succeeded(Rc)) {
    std::string SqlState;
    ReportDiagnostics(SQL_HANDLE_STMT, Statement, Rc, SqlState, TAfterReport::KeepHandle, Call);
  }
}

SQLRETURN Prepare(SQLHSTMT Statement, const std::string& Text) {
  return SQLPrepare(Statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str())), SQL_NTS);
}

// Names the cursor for its positioned statements. A driver without cursor
// names answers IM001 ("driver does not support this function"); such a
// cursor simply has no name, and its connection changes rows another way.
void NameCursor(SQLHSTMT Statement) {
  ForgetCursorName(Statement);
  const std::string Name = NewCursorName();
  const SQLRETURN Rc =
      SQLSetCursorName(Statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Name.c_str())), SQL_NTS);
  if (Succeeded(Rc)) {
    RememberCursorName(Statement, Name);
    return;
  }
  std::string SqlState;
  int Count = 0;
  DiagnosticText(SQL_HANDLE_STMT, Statement, SqlState, Count);
  if (SqlState == "IM001") return;
  ReportDiagnostics(SQL_HANDLE_STMT, Statement, Rc, SqlState, TAfterReport::KeepHandle, "SQLSetCursorName");
}

// Prepares `Text`. A driver that does not offer the requested cursor type
// says HYC00; the statement is then prepared again with a keyset-driven
// cursor, and a failure of that second attempt raises whatever its state.
SQLRETURN PrepareWithKeysetRetry(SQLHSTMT Statement, const std::string& Text) {
  SQLRETURN Rc = Prepare(Statement, Text);
  if (Succeeded(Rc)) return Rc;
  std::string SqlState;
  ReportDiagnostics(SQL_HANDLE_STMT, Statement, Rc, SqlState, TAfterReport::KeepHandle, "SQLPrepare",
                    dsOptionalFeature);
  if (SqlState != "HYC00") return Rc;
  Rc = SetIntegerAttr(Statement, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_KEYSET_DRIVEN, SQL_IS_UINTEGER);
  Require(Rc, Statement, "SQLSetStmtAttr");
  Rc = Prepare(Statement, Text);
  Require(Rc, Statement, "SQLPrepare");
  return Rc;
}

}  // namespace

SQLRETURN PrepareCursorStatement(SQLHSTMT Statement, const std::string& Text, ODBCOpenMode OpenMode,
                                 TCursorDirection Direction, TCursorMode CursorMode) {
  SQLRETURN Rc = SetIntegerAttr(Statement, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN, SQL_IS_INTEGER);
  if (Rc != SQL_SUCCESS) {
    // Strict: an information answer is shown and ends the preparation.
    CheckResult(Rc, SQL_HANDLE_STMT, Statement, "SQLSetStmtAttr", TCheck::Strict);
    return Rc;
  }

  const bool ForwardOnly = Direction == TCursorDirection::ForwardOnly || CursorMode == cmNone;
  Rc = SetIntegerAttr(Statement, SQL_ATTR_CURSOR_TYPE, ForwardOnly ? SQL_CURSOR_FORWARD_ONLY : SQL_CURSOR_STATIC,
                      SQL_IS_UINTEGER);
  Require(Rc, Statement, "SQLSetStmtAttr");

  Rc = SetIntegerAttr(Statement, SQL_ATTR_CONCURRENCY,
                      OpenMode == ODBCREADONLY ? SQL_CONCUR_READ_ONLY : SQL_CONCUR_VALUES, SQL_IS_INTEGER);
  Require(Rc, Statement, "SQLSetStmtAttr");

  Rc = SetIntegerAttr(Statement, SQL_ATTR_USE_BOOKMARKS, SQL_UB_OFF, SQL_IS_INTEGER);
  Require(Rc, Statement, "SQLSetStmtAttr");

  NameCursor(Statement);

  return PrepareWithKeysetRetry(Statement, Text);
}

// --- Procedure calls -----------------------------------------------------------

std::string ProcCallText(const std::string& Name, int Count, const TProcParamDesc* Descs) {
  bool HasReturn = false;
  std::string Marks;
  for (int I = 0; I < Count; ++I) {
    if (Descs[I].ParamType() == paramRET) {
      HasReturn = true;
      continue;
    }
    if (!Marks.empty()) Marks += ",";
    Marks += "?";
  }
  std::string Text = HasReturn ? "{?=call " : "{call ";
  Text += Name;
  if (Count > 0) Text += "(" + Marks + ")";
  Text += "}";
  return Text;
}

SQLRETURN PrepareProcCall(SQLHDBC Connection, const std::string& Name, int Count, const TProcParamDesc* Descs,
                          SQLHSTMT& Statement, TCursorMode CursorMode) {
  return PrepareProcText(Connection, ProcCallText(Name, Count, Descs), Statement, CursorMode);
}

SQLRETURN PrepareProcText(SQLHDBC Connection, const std::string& Text, SQLHSTMT& Statement, TCursorMode CursorMode) {
  // A statement that cannot be prepared is released at once, so that no
  // half-prepared handle is left with the caller.
  Statement = SQL_NULL_HSTMT;
  TStatement Owned(Connection);
  const SQLHSTMT S = Owned.Handle();

  SQLRETURN Rc = SetIntegerAttr(S, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN, SQL_IS_INTEGER);
  if (Rc != SQL_SUCCESS) {
    CheckResult(Rc, SQL_HANDLE_STMT, S, "SQLSetStmtAttr", TCheck::Strict);
    return Rc;
  }
  Rc = SetIntegerAttr(S, SQL_ATTR_CURSOR_TYPE, CursorMode == cmNone ? SQL_CURSOR_FORWARD_ONLY : SQL_CURSOR_STATIC,
                      SQL_IS_UINTEGER);
  Require(Rc, S, "SQLSetStmtAttr");
  Rc = SetIntegerAttr(S, SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY, SQL_IS_INTEGER);
  Require(Rc, S, "SQLSetStmtAttr");
  Rc = SetIntegerAttr(S, SQL_ATTR_USE_BOOKMARKS, SQL_UB_OFF, SQL_IS_INTEGER);
  Require(Rc, S, "SQLSetStmtAttr");
  Rc = PrepareWithKeysetRetry(S, Text);
  if (Succeeded(Rc)) Statement = Owned.Release();
  return Rc;
}

// --- Parameter type maps -----------------------------------------------------

SQLSMALLINT ParamBufferType(unsigned FieldClass) {
  switch (FieldClass) {
    case fcUNKNOWN: return SQL_C_DEFAULT;
    case fcZSTRING:
    case fcDATE:
    case fcFLOAT:
    case fcTIME:
    case fcTIMESTAMP:
    case fscMEMO: return SQL_C_CHAR;
    case fcBLOB:
    case fcBYTES:
    case fcVARBYTES: return SQL_C_BINARY;
    case fcBOOL: return SQL_C_BIT;
    case fcINT16: return SQL_C_SSHORT;
    case fcINT32: return SQL_C_SLONG;
    default: return 0;
  }
}

SQLSMALLINT ParamSqlType(unsigned FieldClass, bool Odbc3Types) {
  switch (FieldClass) {
    case fcUNKNOWN: return 0;
    case fcZSTRING: return SQL_CHAR;
    case fcDATE: return Odbc3Types ? SQL_TYPE_DATE : SQL_DATE;
    case fcBLOB: return SQL_LONGVARBINARY;
    case fcBOOL: return SQL_BIT;
    case fcINT16: return SQL_SMALLINT;
    case fcINT32: return SQL_INTEGER;
    case fcFLOAT: return SQL_DOUBLE;
    case fcBYTES: return SQL_BINARY;
    case fcTIME: return Odbc3Types ? SQL_TYPE_TIME : SQL_TIME;
    case fcTIMESTAMP: return Odbc3Types ? SQL_TYPE_TIMESTAMP : SQL_TIMESTAMP;
    case fcVARBYTES: return SQL_VARBINARY;
    case fscMEMO: return SQL_LONGVARCHAR;
    default: return 0;
  }
}

int ParamSize(unsigned FieldClass, SQLSMALLINT BufferType, int Units) {
  switch (FieldClass) {
    case fcZSTRING:
    case fcBYTES:
    case fcVARBYTES: return Units;
    case fcDATE: return 11;
    case fcBLOB: return 65534;
    case fcBOOL:
    case fcINT16: return 2;
    case fcINT32: return 4;
    case fcFLOAT: return BufferType == SQL_C_CHAR ? 22 : 8;
    // Times and time stamps with milliseconds ("hh:mm:ss.zzz") and their
    // terminator.
    case fcTIME: return 13;
    case fcTIMESTAMP: return 24;
    default: return 0;
  }
}

// --- Parameter buffer layout -------------------------------------------------

namespace {

// The largest parameter buffer laid out: offsets and lengths stay in 31 bits.
constexpr long long MaxParamBuffer = 0x7fffffffLL;

// The 16-bit view of an offset in a descriptor: exact below 65535.
std::uint16_t NarrowOffset(long long Offset) { return static_cast<std::uint16_t>(Offset < 0xffff ? Offset : 0xffff); }

struct TPlannedParam {
  SQLSMALLINT BufferType;
  long long Units;
  long long DataLength;
  long long DataOffset;
  long long IndicatorOffset;
};

}  // namespace

TParamLayout LayoutParams(int Count, TColumnDesc* Descs, bool /*Odbc3Types*/, const std::string& Owner) {
  // The SQL types were chosen by the caller from the type maps, with the
  // cursor's flag; only memo parameters are retyped here.
  //
  // Everything is computed in 64 bits and checked first; the descriptors
  // are changed only once the whole layout is known to fit.
  std::vector<TPlannedParam> Plan(static_cast<std::size_t>(Count > 0 ? Count : 0));
  long long Offset = -2;
  for (int i = 0; i < Count; ++i) {
    const TColumnDesc& D = Descs[i];
    TPlannedParam& P = Plan[static_cast<std::size_t>(i)];
    const bool Memo = D.SubClass() == fscMEMO;
    P.BufferType = Memo ? ParamBufferType(fscMEMO) : D.BufferType();
    const unsigned Class = D.FieldClass();
    P.Units = ParamSize(Class, P.BufferType, static_cast<std::uint16_t>(D.Units()));
    P.DataLength = P.Units;
    if (Class == fcZSTRING || Class == fcBYTES || Class == fcVARBYTES) ++P.Units;
    if (P.Units > MaxParamArea)
      throw EDatabaseError(Format("Parameter %d of '%s' needs an area of %d bytes, more than a parameter holds",
                                  {i + 1, Owner, static_cast<int>(P.Units)}));
    P.DataOffset = Offset + 2;
    P.IndicatorOffset = P.DataOffset + (P.BufferType == SQL_C_CHAR ? P.Units : P.DataLength);
    if (P.IndicatorOffset + 2 > MaxParamBuffer)
      throw EDatabaseError("Parameters of '" + Owner + "' need a buffer of more than " +
                           std::to_string(MaxParamBuffer) + " bytes");
    Offset = P.IndicatorOffset;
  }

  TParamLayout Layout;
  Layout.FDataOffsets.reserve(Plan.size());
  Layout.FIndicatorOffsets.reserve(Plan.size());
  for (int i = 0; i < Count; ++i) {
    TColumnDesc& D = Descs[i];
    const TPlannedParam& P = Plan[static_cast<std::size_t>(i)];
    if (D.SubClass() == fscMEMO) {
      D.SetBufferType(P.BufferType);
      D.SetSqlType(ParamSqlType(fscMEMO, false));
    }
    // Parameter units are never negative; the memo's 65534 is kept as its
    // 16-bit pattern and read back unsigned by the binding.
    D.SetUnits(static_cast<std::int16_t>(static_cast<std::uint16_t>(P.Units)));
    D.SetDataLength(static_cast<std::uint16_t>(P.DataLength));
    D.SetUpdatable(1);
    D.SetDataOffset(NarrowOffset(P.DataOffset));
    D.SetIndicatorOffset(NarrowOffset(P.IndicatorOffset));
    Layout.FDataOffsets.push_back(static_cast<std::uint32_t>(P.DataOffset));
    Layout.FIndicatorOffsets.push_back(static_cast<std::uint32_t>(P.IndicatorOffset));
  }
  return Layout;
}

TParamLayout LayoutParams(int Count, TColumnDesc* Descs, const TODBC* Cursor, const std::string& Owner) {
  return LayoutParams(Count, Descs, Cursor != nullptr && Cursor->Odbc3Types(), Owner);
}

// --- Parameter binding -------------------------------------------------------

namespace {

bool IsCharacterOrBinarySql(SQLSMALLINT T) {
  return T == SQL_CHAR || T == SQL_VARCHAR || T == SQL_LONGVARCHAR || T == SQL_BINARY || T == SQL_VARBINARY ||
         T == SQL_LONGVARBINARY;
}

bool IsApproximateOrDecimalSql(SQLSMALLINT T) {
  return T == SQL_DECIMAL || T == SQL_NUMERIC || T == SQL_FLOAT || T == SQL_REAL || T == SQL_DOUBLE;
}

// The indicator of a zero-terminated text: SQL_NTS when the terminator lies
// inside the data area, else the area's length, so that a value filling its
// whole area is passed cut to it instead of read beyond it.
SQLLEN TextIndicator(const unsigned char* Data, std::size_t AreaLength) {
  return std::memchr(Data, 0, AreaLength) != nullptr ? SQL_NTS : static_cast<SQLLEN>(AreaLength);
}

}  // namespace

SQLRETURN BindParams(SQLHSTMT Statement, int Count, TColumnDesc* Descs, const TParamLayout& Layout, TBindParams How,
                     SQLLEN* Indicators, unsigned char* Buffer) {
  const bool IndicatorsOnly = How == TBindParams::IndicatorsOnly;
  if (Count > Layout.Count())
    throw EDatabaseError("The parameter layout holds " + std::to_string(Layout.Count()) + " parameters, not " +
                         std::to_string(Count));
  if (!IndicatorsOnly) SQLFreeStmt(Statement, SQL_RESET_PARAMS);
  SQLRETURN Rc = SQL_SUCCESS;
  for (int i = 1; i <= Count; ++i) {
    TColumnDesc& D = Descs[i - 1];
    const unsigned Units = static_cast<std::uint16_t>(D.Units());
    const SQLSMALLINT SqlType = D.SqlType();
    const SQLSMALLINT BufferType = D.BufferType();
    const unsigned Class = D.FieldClass();
    unsigned char* Data = Buffer + Layout.DataOffset(i - 1);
    const std::size_t IndicatorAt = Layout.IndicatorOffset(i - 1);
    // The area the value occupies: the units for text, the data length else.
    const std::size_t Area = BufferType == SQL_C_CHAR ? Units : D.DataLength();

    SQLULEN ColumnSize = 0;
    SQLSMALLINT DecimalDigits = 0;
    if (IsCharacterOrBinarySql(SqlType))
      ColumnSize = Units;
    else if (IsApproximateOrDecimalSql(SqlType))
      ColumnSize = Units >= 2 ? Units - 2 : 0;

    SQLLEN Indicator = D.DataLength();
    if (BufferType == SQL_C_CHAR || BufferType == SQL_C_BINARY) {
      if (Class == fcDATE || Class == fcTIME || Class == fcTIMESTAMP) {
        // The area has room for the text and its terminator; passing the
        // whole area as the value's length would hand the terminator to
        // the driver as part of the date, which servers refuse. Times and
        // time stamps carry milliseconds: three fraction digits.
        ColumnSize = Units;
        if (Class != fcDATE) {
          ColumnSize = Units - 1;
          DecimalDigits = 3;
        }
        Indicator = TextIndicator(Data, Area);
      } else if (Class == fcFLOAT) {
        D.SetDataLength(static_cast<std::uint16_t>(Units));
        DecimalDigits = D.Scale();
        Indicator = TextIndicator(Data, Area);
      } else if (D.DataLength() == 0) {
        Indicator = SQL_NULL_DATA;
      } else if (BufferType == SQL_C_CHAR) {
        Indicator = TextIndicator(Data, Area);
        ++ColumnSize;
      } else {
        // Bytes: the value's own length from its indicator slot, at most the
        // area (an empty value's slot says so). The column size alone would
        // send the terminator room of fixed and variable bytes, and the
        // whole 65534-byte area of every binary long value, whatever its
        // length.
        const std::size_t Length = cursor_detail::SlotLength(LoadAt<std::uint16_t>(Buffer, IndicatorAt));
        Indicator = static_cast<SQLLEN>(Length < Area ? Length : Area);
      }
    }
    if (LoadAt<std::uint16_t>(Buffer, IndicatorAt) == 0) Indicator = SQL_NULL_DATA;
    Indicators[i - 1] = Indicator;

    if (!IndicatorsOnly) {
      Rc = SQLBindParameter(Statement, static_cast<SQLUSMALLINT>(i), SQL_PARAM_INPUT, BufferType, SqlType, ColumnSize,
                            DecimalDigits, Data, static_cast<SQLLEN>(D.DataLength()), &Indicators[i - 1]);
      // A failed binding stops here without a message: the statement keeps
      // the driver's diagnostics, and the next execution reports its own.
      if (!Succeeded(Rc)) return Rc;
    }
  }
  return Rc;
}

namespace {

// The scale of the decimal text in an area: its digits after the point.
// An output alone has no text yet; ten digits keep what servers return.
SQLSMALLINT DecimalScale(const unsigned char* Data, std::size_t Length, ODBCSTMTParamType Type) {
  if (Type == paramOUT || Type == paramRET) return 10;
  const char* Text = reinterpret_cast<const char*>(Data);
  const std::size_t End = strnlen(Text, Length);
  const char* Point = static_cast<const char*>(std::memchr(Text, '.', End));
  return Point == nullptr ? 0 : static_cast<SQLSMALLINT>(Text + End - Point - 1);
}

}  // namespace

SQLRETURN BindProcParams(SQLHSTMT Statement, int Count, const TProcParamDesc* Descs, unsigned char* Buffer,
                         SQLLEN* Indicators) {
  SQLRETURN Rc = SQL_SUCCESS;
  for (int I = 1; I <= Count; ++I) {
    const TProcParamDesc& D = Descs[I - 1];
    SQLSMALLINT BufferType = ParamBufferType(D.FieldClass());
    SQLSMALLINT SqlType = ParamSqlType(D.FieldClass(), false);
    SQLSMALLINT DecimalDigits = 0;
    switch (D.FieldClass()) {
      // A float's area holds the double itself, not its text.
      case fcFLOAT:
        BufferType = SQL_C_DOUBLE;
        SqlType = SQL_DOUBLE;
        break;
      // Exact decimals travel as the text of their digits.
      case fcBCD:
        BufferType = SQL_C_CHAR;
        SqlType = SQL_DECIMAL;
        break;
      // Times and time stamps go as text with milliseconds; MariaDB's
      // connector refuses a time with a fraction bound as a time (22008).
      case fcTIME: SqlType = SQL_VARCHAR; break;
      case fcTIMESTAMP: DecimalDigits = 3; break;
      default: break;
    }
    const std::size_t Length = D.Length();
    unsigned char* Data = Buffer + D.Offset();
    SQLULEN ColumnSize = Length;
    if (D.FieldClass() == fcBCD) DecimalDigits = DecimalScale(Data, Length, D.ParamType());
    if (BufferType == SQL_C_CHAR || BufferType == SQL_C_BINARY) {
      if (Length == 0) {
        Indicators[I - 1] = SQL_NULL_DATA;
      } else if (BufferType == SQL_C_CHAR) {
        Indicators[I - 1] = TextIndicator(Data, Length);
        ++ColumnSize;
      } else {
        Indicators[I - 1] = static_cast<SQLLEN>(Length);
      }
    }
    SQLSMALLINT Direction = SQL_PARAM_INPUT;
    switch (D.ParamType()) {
      case paramINOUT: Direction = SQL_PARAM_INPUT_OUTPUT; break;
      case paramOUT:
      case paramRET: Direction = SQL_PARAM_OUTPUT; break;
      default: break;
    }
    Rc = SQLBindParameter(Statement, static_cast<SQLUSMALLINT>(I), Direction, BufferType, SqlType, ColumnSize,
                          DecimalDigits, Data, static_cast<SQLLEN>(Length), &Indicators[I - 1]);
    if (!Succeeded(Rc)) return Rc;
  }
  return Rc;
}

}  // namespace zephrin
