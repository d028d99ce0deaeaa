// The engine's own INSERT, UPDATE and DELETE statements: texts, row
// identity and the binding of row image values as parameters.
#include "RowStatements.h"

#include <algorithm>
#include <cstring>

#include "CursorErrors.h"
#include "FetchedLength.h"
#include "zephrin/engine/ByteLayout.h"
#include "zephrin/engine/Catalog.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin::row_statements {

using cursor_detail::RaiseDiagnostics;
using cursor_detail::RaiseEngineError;
using cursor_detail::SlotIsCut;
using cursor_detail::SlotLength;

// --- Texts ---------------------------------------------------------------------

namespace {

// Puts ", " between items but not after the last, and adds Suffix to each one. Items A and B with
// the suffix " = ?" give "A = ?, B = ?"; an empty list gives an empty text.
std::string Joined(const std::vector<std::string>& Items, const char* Suffix) {
  std::string Text;
  for (std::size_t I = 0; I < Items.size(); ++I) {
    if (I > 0) Text += ", ";
    Text += Items[I];
    Text += Suffix;
  }
  return Text;
}

}  // namespace

// Writes one parameter mark per name, in the order of Names, so values must be bound in that same
// order. Table and Names go into the text as given, and a name that needs quoting must arrive
// already quoted.
std::string InsertText(const std::string& Table, const std::vector<std::string>& Names) {
  const std::vector<std::string> Marks(Names.size(), "?");
  return "INSERT INTO " + Table + " (" + Joined(Names, "") + ") " + " VALUES  (" + Joined(Marks, "") + ") ";
}

std::string PositionedClause(const std::string& CursorName) { return "WHERE CURRENT OF " + CursorName; }

// The marks in the SET list come first and are numbered from 1 in the order of Names; the
// positioned clause adds none. Names A and B on table T with cursor C give "UPDATE T SET A = ?, B
// = ? WHERE CURRENT OF C".
std::string UpdateText(const std::string& Table, const std::vector<std::string>& Names, const std::string& CursorName) {
  return "UPDATE " + Table + " SET " + Joined(Names, " = ?") + " " + PositionedClause(CursorName);
}

std::string DeleteText(const std::string& Table, const std::string& CursorName) {
  return "DELETE FROM " + Table + " " + PositionedClause(CursorName);
}

// Turns a positioned statement into a searched one by cutting the clause off the end by its length
// alone. Text must therefore end with the clause of this same CursorName, as the results of
// UpdateText and DeleteText do; nothing here compares the two. Marks in Condition are numbered
// after those already in the SET list.
std::string WithCondition(const std::string& Text, const std::string& CursorName, const std::string& Condition) {
  const std::string Clause = PositionedClause(CursorName);
  std::string Result = Text.substr(0, Text.size() - Clause.size());
  return Result + "WHERE " + Condition;
}

// --- Column names ---------------------------------------------------------------

namespace {

// Words PostgreSQL reserves that ODBC's list lacks.
constexpr const char* PostgresReserved[] = {
    "ANALYSE",   "ANALYZE", "ARRAY",  "ASYMMETRIC", "BINARY",    "CONCURRENTLY", "CURRENT_CATALOG", "CURRENT_ROLE",
    "CURRENT_SCHEMA", "DO", "FREEZE", "ILIKE",      "ISNULL",    "LATERAL",      "LIMIT",           "LOCALTIME",
    "LOCALTIMESTAMP", "NOTNULL", "OFFSET", "PLACING", "RETURNING", "SIMILAR",    "SYMMETRIC",       "SYSTEM_USER",
    "TABLESAMPLE",    "VARIADIC", "VERBOSE", "WINDOW"};

// Adds the comma-separated words of `List` to `Words`, in capitals.
void AddWords(const std::string& List, std::vector<std::string>& Words) {
  std::size_t Start = 0;
  // A list that is empty or ends in a comma takes one more pass with Start equal to the size,
  // which yields an empty word that is dropped. The step past End then ends the loop. "A, b,,C"
  // adds A, B and C.
  while (Start <= List.size()) {
    std::size_t End = List.find(',', Start);
    if (End == std::string::npos) End = List.size();
    const std::string Word = Trim(std::string_view(List).substr(Start, End - Start));
    if (!Word.empty()) Words.push_back(UpperCase(Word));
    Start = End + 1;
  }
}

// Spells out the ASCII ranges, so the answer does not depend on the locale. A name with a space, a
// dollar sign, a leading digit or a byte beyond ASCII is not regular, and StatementName then
// quotes it if the rules have a quote.
bool IsRegularIdentifier(const std::string& Name) {
  if (Name.empty()) return false;
  const auto Letter = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; };
  if (!Letter(Name[0])) return false;
  return std::all_of(Name.begin(), Name.end(), [&](char C) { return Letter(C) || (C >= '0' && C <= '9'); });
}

}  // namespace

TIdentifierRules AskIdentifierRules(SQLHDBC Connection) {
  TIdentifierRules Rules;
  Rules.Quote = IdentifierQuoteChar(Connection);
  SQLUSMALLINT Case = 0;
  // A driver that fails the call or leaves 0 keeps the default case rule of TIdentifierRules.
  if (Succeeded(SQLGetInfo(Connection, SQL_IDENTIFIER_CASE, &Case, sizeof Case, nullptr)) && Case != 0)
    Rules.Case = Case;
  AddWords(SQL_ODBC_KEYWORDS, Rules.Keywords);
  AddWords(InfoTextOrEmpty(Connection, SQL_KEYWORDS), Rules.Keywords);
  for (const char* Word : PostgresReserved) Rules.Keywords.emplace_back(Word);
  // StatementName looks words up with a binary search, so the list must stay sorted, and the words
  // must be in capitals. Words added later have to go in before this sort.
  std::sort(Rules.Keywords.begin(), Rules.Keywords.end());
  Rules.Keywords.erase(std::unique(Rules.Keywords.begin(), Rules.Keywords.end()), Rules.Keywords.end());
  return Rules;
}

// Quotes a name unless the server would read it unchanged without quotes. Where unquoted names are
// folded to lower case, "CustNo" is quoted because folding would make it "custno"; where they are
// folded to capitals, a name with a small letter is quoted. Reserved words are quoted in either
// case. Without a quote text, the name goes out as it is.
std::string StatementName(const std::string& Name, const TIdentifierRules& Rules) {
  if (Rules.Quote.empty()) return Name;
  const bool HasUpper = std::any_of(Name.begin(), Name.end(), [](char C) { return C >= 'A' && C <= 'Z'; });
  const bool HasLower = std::any_of(Name.begin(), Name.end(), [](char C) { return C >= 'a' && C <= 'z'; });
  const bool Plain = IsRegularIdentifier(Name) && !(Rules.Case == SQL_IC_LOWER && HasUpper) &&
                     !(Rules.Case == SQL_IC_UPPER && HasLower) &&
                     !std::binary_search(Rules.Keywords.begin(), Rules.Keywords.end(), UpperCase(Name));
  if (Plain) return Name;
  std::string Quoted = Rules.Quote;
  for (std::size_t At = 0; At < Name.size();) {
    // A quote inside the name is doubled so that it does not end the quoted name early: with the
    // quote ", the name a"b becomes "a""b". The quote may be longer than one character, so the
    // whole of it is compared and skipped.
    if (Name.compare(At, Rules.Quote.size(), Rules.Quote) == 0) {
      Quoted += Rules.Quote + Rules.Quote;
      At += Rules.Quote.size();
    } else {
      Quoted += Name[At++];
    }
  }
  return Quoted + Rules.Quote;
}

// Tells whether values of the type can be compared with "=" in a condition. The comparison ignores
// case but needs the whole name, so "json" is refused while "jsonb" passes under its own name.
bool HasEquality(const std::string& TypeName) {
  // psqlODBC calls every type it has no name for (json, jsonb, arrays, bit
  // strings) "unknown"; json is one of them.
  static constexpr const char* WithoutEquality[] = {"JSON", "JSONPATH", "XML", "POINT", "POLYGON", "UNKNOWN"};
  const std::string Name = UpperCase(TypeName);
  return std::none_of(std::begin(WithoutEquality), std::end(WithoutEquality),
                      [&](const char* Type) { return Name == Type; });
}

// --- Row identity ----------------------------------------------------------------

namespace {

// Folds ASCII letters alone; other bytes must match exactly. The sizes are compared first because
// std::equal reads as many characters of B as A has.
bool SameName(const std::string& A, const std::string& B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
           return Lower(X) == Lower(Y);
         });
}

// Judges the column, not one value: long and unknown columns have no bound slot in the row layout.
// A value of a column that passes can still have been cut in the fetch, which callers test with
// SlotIsCut.
bool HeldWhole(const TColumnDesc& D) { return D.FieldClass() != fcBLOB && D.FieldClass() != fcUNKNOWN; }

// The result columns of `Names`, or none when one of them is missing or
// not held whole in the row image.
std::vector<int> ColumnsOf(const std::vector<std::string>& Names, const TRowLayout& Layout) {
  std::vector<int> Columns;
  for (const std::string& Name : Names) {
    int Found = -1;
    for (int I = 0; I < Layout.Count(); ++I)
      if (SameName(Layout.Name(I), Name)) Found = I;
    // One unusable column discards the whole list, since part of a key may match several rows.
    if (Found < 0 || !HeldWhole(Layout.Column(Found))) return {};
    Columns.push_back(Found);
  }
  return Columns;
}

// Floating-point values may not compare equal after the trip through the driver, so RowCondition
// leaves them out unless they belong to the row's identity. Numbers fetched as text keep their
// digits and are not counted here by their field class.
bool IsApproximate(const TColumnDesc& D) {
  const SQLSMALLINT T = D.SqlType();
  if (T == SQL_REAL || T == SQL_FLOAT || T == SQL_DOUBLE) return true;
  return D.FieldClass() == fcFLOAT && !D.IsNumericText();
}

// Reads the 16-bit slot behind the column's data area; 0 stands for null. The layout packs areas
// without padding, so the slot can stand at an odd offset.
std::uint16_t SlotOf(const TColumnDesc& D, const unsigned char* Image) {
  return LoadAt<std::uint16_t>(Image, D.IndicatorOffset());
}

}  // namespace

// Tries the primary key first, then the row identifier columns from the catalog, each accepted
// only if the result holds every one of its columns. With neither, Columns stays empty and the
// kind is AllValues, so RowCondition works from the comparable columns alone.
TRowIdentity IdentifyRows(SQLHDBC Connection, const std::string& Table, const TRowLayout& Layout) {
  TRowIdentity Identity;
  Identity.Columns = ColumnsOf(PrimaryKeyColumns(Connection, Table), Layout);
  if (!Identity.Columns.empty()) {
    Identity.Kind = TRowIdentity::PrimaryKey;
    return Identity;
  }
  Identity.Columns = ColumnsOf(RowIdentifierColumns(Connection, Table), Layout);
  Identity.Kind = Identity.Columns.empty() ? TRowIdentity::AllValues : TRowIdentity::RowIdentifier;
  return Identity;
}

// Builds the condition that finds the row again by its old values: identity columns first, then
// the other columns that can be compared, so a row whose compared values have changed since no
// longer matches. Names and Comparable are indexed by result column. With key column 0 set, column
// 1 null and column 2 a float, the text is "ID = ? AND NAME IS NULL" and Bound holds just 0.
TRowCondition RowCondition(const TRowIdentity& Identity, const TRowLayout& Layout,
                           const std::vector<std::string>& Names, const std::vector<bool>& Comparable,
                           const unsigned char* Old, const std::string& Table) {
  TRowCondition Condition;
  auto Add = [&](int Column) {
    const TColumnDesc& D = Layout.Column(Column);
    if (!Condition.Text.empty()) Condition.Text += " AND ";
    Condition.Text += Names[static_cast<std::size_t>(Column)];
    // "= ?" with a null parameter is not true for any row, so a null is written into the text and
    // takes no mark. Bound lists the columns in the order of their marks, and parameters must be
    // bound in that order. The text thus depends on which old values are null.
    if (SlotOf(D, Old) == 0) {
      Condition.Text += " IS NULL";
    } else {
      Condition.Text += " = ?";
      Condition.Bound.push_back(Column);
    }
  };
  for (const int Column : Identity.Columns) {
    const TColumnDesc& D = Layout.Column(Column);
    // A cut key value would not match its own row, and leaving the key column out could match
    // other rows, so this is an error. A cut value in a column outside the identity is merely
    // skipped below.
    if (SlotIsCut(SlotOf(D, Old), Layout.Read(Column).Longest))
      RaiseEngineError("HY000", "The row of '" + Table + "' cannot be found again: its key column '" +
                                    Layout.Name(Column) + "' holds a value longer than the column was fetched with");
    Add(Column);
  }
  for (int Column = 0; Column < Layout.Count(); ++Column) {
    const TColumnDesc& D = Layout.Column(Column);
    if (std::find(Identity.Columns.begin(), Identity.Columns.end(), Column) != Identity.Columns.end()) continue;
    if (!HeldWhole(D) || IsApproximate(D) || !Comparable[static_cast<std::size_t>(Column)] ||
        SlotIsCut(SlotOf(D, Old), Layout.Read(Column).Longest))
      continue;
    Add(Column);
  }
  if (Condition.Text.empty()) Condition.Text = "1 = 1";
  return Condition;
}

// --- Values as parameters -----------------------------------------------------------

bool IsIncluded(const TRowLayout& Layout, int Column) {
  const TColumnDesc& D = Layout.Column(Column);
  return D.Updatable() != 0 && HeldWhole(D);
}

// Gives the length or indicator ODBC expects for a value in the row image. Null is tested before
// cut, and a cut value answers SQL_COLUMN_IGNORE, which ImageBinding turns into an error.
SQLLEN ImageIndicator(const TRowLayout& Layout, int Column, const unsigned char* Image) {
  const TColumnDesc& D = Layout.Column(Column);
  const std::uint16_t Slot = SlotOf(D, Image);
  if (Slot == 0) return SQL_NULL_DATA;
  if (SlotIsCut(Slot, Layout.Read(Column).Longest)) return SQL_COLUMN_IGNORE;
  const unsigned char* Area = Image + D.DataOffset();
  switch (D.BufferType()) {
    // Text is measured up to its terminator, at most the bound length: "ABC" gives 3. Bytes may
    // contain zeros, so their length comes from the slot instead, capped at the buffer.
    case SQL_C_CHAR: return static_cast<SQLLEN>(strnlen(reinterpret_cast<const char*>(Area), D.BindLength()));
    case SQL_C_BINARY: return static_cast<SQLLEN>(std::min<std::size_t>(SlotLength(Slot), D.BindLength()));
    default: return static_cast<SQLLEN>(D.DataLength());
  }
}

namespace {

// The SQL type a value of the column is sent as. Some drivers describe a
// column with a C type code (SQLite's BIGINT answers -25); such columns are
// sent as the SQL type of that C type.
// MariaDB's connector refuses a time with a fraction of a second as a time
// (22008, datetime field overflow): times go as text, which every server
// takes.
SQLSMALLINT ParameterSqlType(const TColumnDesc& D) {
  switch (D.SqlType()) {
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT: return SQL_BIGINT;
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case 0: return SQL_VARCHAR;
    default: return D.SqlType();
  }
}

// Digits after the point of a time or time stamp text.
SQLSMALLINT FractionDigits(const unsigned char* Text, std::size_t Length) {
  // Counts from the point to the end of the text: "12:30:45.123" has 12 characters with the point
  // at index 8, so 12 - 8 - 1 = 3. A null value comes with length 0 and gives 0.
  const auto* Begin = reinterpret_cast<const char*>(Text);
  const char* Point = static_cast<const char*>(std::memchr(Begin, '.', Length));
  return Point == nullptr ? 0 : static_cast<SQLSMALLINT>(Begin + Length - Point - 1);
}

}  // namespace

namespace {

// How column `Column`'s value in `Image` goes as a parameter.
struct TImageBinding {
  SQLSMALLINT CType = 0;
  SQLSMALLINT SqlType = 0;
  SQLULEN ColumnSize = 0;
  SQLSMALLINT Digits = 0;
  SQLLEN BufferLength = 0;
  SQLLEN Indicator = 0;
  // Points into the row image, which the binding does not own; BindImageValue copies from it at
  // once.
  unsigned char* Data = nullptr;
};

TImageBinding ImageBinding(const TRowLayout& Layout, int Column, const unsigned char* Image) {
  const TColumnDesc& D = Layout.Column(Column);
  TImageBinding B;
  B.Indicator = ImageIndicator(Layout, Column, Image);
  if (B.Indicator == SQL_COLUMN_IGNORE)
    RaiseEngineError("HY000",
                     "The value of column '" + Layout.Name(Column) + "' was fetched cut and cannot be sent back");
  B.SqlType = ParameterSqlType(D);
  B.CType = D.BufferType();
  B.BufferLength = static_cast<SQLLEN>(D.BindLength());
  // SQL_NULL_DATA is negative, so a null counts as length 0 in the sizes below.
  const std::size_t Length = B.Indicator > 0 ? static_cast<std::size_t>(B.Indicator) : 0;
  B.Data = const_cast<unsigned char*>(Image + D.DataOffset());
  switch (B.SqlType) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      // The precision of a number held as text is taken from Units, at least 1: Units of 14 give
      // 10, Units of 3 give 1.
      B.ColumnSize = D.IsNumericText() ? static_cast<SQLULEN>(std::max(D.Units() - 4, 1)) : 15;
      B.Digits = D.Scale();
      break;
    case SQL_TYPE_DATE:
    case SQL_DATE: B.ColumnSize = 10; break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      // The size follows the text itself: "2024-01-02 03:04:05.250" gives size 23 and 3 digits,
      // while a null gives 8 and 0.
      B.ColumnSize = std::max<std::size_t>(Length, 8);
      B.Digits = FractionDigits(B.Data, Length);
      break;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      // Taking the larger of the value's length and Units keeps the size the same from row to row,
      // so the parameter need not be bound again: with Units of 20, values of 5 and 12 bytes both
      // give 20. The 1 keeps an empty value from giving size 0.
      B.ColumnSize = std::max<std::size_t>({Length, static_cast<std::size_t>(std::max<int>(D.Units(), 0)), 1});
      break;
    default: break;
  }
  return B;
}

}  // namespace

// With an unchanged count the buffers and bindings are kept for the next execution. Any other
// count replaces both vectors, so addresses given to the driver earlier no longer hold and every
// slot starts unbound.
void TBoundParams::Begin(std::size_t Count) {
  if (Count == FSlots.size()) return;
  FSlots.assign(Count, TSlot{});
  FIndicators.assign(Count, 0);
}

// Copies the value into a buffer the slot owns and binds that buffer, so later rows often need
// just the copy. Number is 1-based and must lie within the count given to Begin. A slot does not
// record its statement, so the kept bindings hold for the one statement they were made on.
void TBoundParams::BindImageValue(SQLHSTMT Statement, SQLUSMALLINT Number, const TRowLayout& Layout, int Column,
                                  const unsigned char* Image) {
  const TImageBinding B = ImageBinding(Layout, Column, Image);
  TSlot& Slot = FSlots[Number - 1u];
  const auto Length = static_cast<std::size_t>(B.BufferLength);
  // The buffer is replaced only when too small, because the driver keeps its address; a replaced
  // one must be bound again. At least one byte is held, so there is an address to bind even for a
  // length of 0.
  if (Slot.Value.size() < std::max<std::size_t>(Length, 1)) {
    Slot.Value.assign(std::max<std::size_t>(Length, 1), 0);
    Slot.Bound = false;
  }
  std::memcpy(Slot.Value.data(), B.Data, Length);
  FIndicators[Number - 1u] = B.Indicator;
  // The driver reads value and indicator through the bound addresses at execution, so with the
  // same description the copy above is enough. A time stamp of 19 characters after one of 23
  // changes size and digits and is bound again.
  if (Slot.Bound && Slot.CType == B.CType && Slot.SqlType == B.SqlType && Slot.ColumnSize == B.ColumnSize &&
      Slot.Digits == B.Digits && Slot.BufferLength == B.BufferLength)
    return;
  // Cleared before the call and set after success, so a failed bind is not taken for a usable one
  // next time.
  Slot.Bound = false;
  const SQLRETURN Rc = SQLBindParameter(Statement, Number, SQL_PARAM_INPUT, B.CType, B.SqlType, B.ColumnSize, B.Digits,
                                        Slot.Value.data(), B.BufferLength, &FIndicators[Number - 1u]);
  if (!Succeeded(Rc)) RaiseDiagnostics(SQL_HANDLE_STMT, Statement, Rc, "SQLBindParameter");
  Slot.CType = B.CType;
  Slot.SqlType = B.SqlType;
  Slot.ColumnSize = B.ColumnSize;
  Slot.Digits = B.Digits;
  Slot.BufferLength = B.BufferLength;
  Slot.Bound = true;
}

// For a caller that binds parameter Number to a buffer of its own: the slot is marked unbound, so
// a later BindImageValue binds its own buffer again. The returned indicator stays in place until
// Begin is called with another count.
SQLLEN& TBoundParams::BindElsewhere(SQLUSMALLINT Number) {
  FSlots[Number - 1u].Bound = false;
  return FIndicators[Number - 1u];
}

}  // namespace zephrin::row_statements
