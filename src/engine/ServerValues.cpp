// Values the server makes, read back into the row image after a change, so
// that the dataset shows what the server holds and the row can be changed
// and deleted again before the table is opened anew:
//
// - generated columns (and PostgreSQL's identity columns GENERATED ALWAYS)
//   are never written by the engine's statements; after an insert or an
//   update their values are read by the row's key; so is every value of a
//   table with triggers on writes, and every value the server rounds;
// - after a row is inserted with no value for a key that the server numbers
//   (an auto-increment, serial or identity column, SQLite's rowid), the
//   value it made is read first. Each server tells it its own way:
//
//   SQLite      SELECT last_insert_rowid(), for an INTEGER PRIMARY KEY (the
//               rowid under another name);
//   MariaDB     SELECT LAST_INSERT_ID();
//   PostgreSQL  SELECT currval(pg_get_serial_sequence(table, column)), with
//               the table as the application named it (parsed by the
//               server's rules, as in the table's statements) and the column
//               as the driver reports it, both as parameters.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "RowStatements.h"
#include "zephrin/engine/ByteLayout.h"
#include "zephrin/engine/Catalog.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

namespace {

// Whether `Text` is whole a number of type T; its value in `Value`.
template <class T>
bool ParseWhole(const std::string& Text, T& Value) {
  const char* End = Text.data() + Text.size();
  const auto [Stop, Error] = std::from_chars(Text.data(), End, Value);
  return Error == std::errc() && Stop == End;
}

}  // namespace

TODBC::TMadeKeys TODBC::MadeKeysOf(const std::string& Dbms) {
  if (Dbms == "SQLite") return TMadeKeys::SqliteRowid;
  if (Dbms == "PostgreSQL") return TMadeKeys::PostgresSequence;
  if (Dbms == "MySQL" || Dbms == "MariaDB") return TMadeKeys::LastInsertId;
  return TMadeKeys::Unknown;
}

// The key column whose value the server made for the row just inserted from
// `Record`; -1 when the key is given, not a single column, or not one the
// server numbers.
int TODBC::MadeKeyColumn(const unsigned char* Record) {
  if (FMadeKeys == TMadeKeys::Unknown) return -1;
  const row_statements::TRowIdentity& Key = Identity();
  if (Key.Kind != row_statements::TRowIdentity::PrimaryKey || Key.Columns.size() != 1) return -1;
  const int Column = Key.Columns.front();
  const TColumnDesc& D = FLayout.Column(Column);
  if (LoadAt<std::uint16_t>(Record, D.IndicatorOffset()) != 0) return -1;  // not null: given
  if (FMadeKeys == TMadeKeys::SqliteRowid) {
    // Only a key declared INTEGER stands for the rowid; another one keeps
    // its null.
    return UpperCase(ColumnTypeName(Column)) == "INTEGER" ? Column : -1;
  }
  return ServerMakesValue(Column) ? Column : -1;
}

// The server's text of the key it made last, or nothing when it cannot
// tell. A failure here must not fail the insert, which is done.
std::optional<std::string> TODBC::ReadMadeKey(int Column) {
  const std::string Table = FName;
  const std::string Name = FLayout.Name(Column);
  SQLLEN TableLength = static_cast<SQLLEN>(Table.size());
  SQLLEN NameLength = static_cast<SQLLEN>(Name.size());
  try {
    SQLHSTMT Statement = nullptr;
    switch (FMadeKeys) {
      case TMadeKeys::SqliteRowid: Statement = Prepared(FMadeKeyStatement, "SELECT last_insert_rowid()"); break;
      case TMadeKeys::LastInsertId: Statement = Prepared(FMadeKeyStatement, "SELECT LAST_INSERT_ID()"); break;
      case TMadeKeys::PostgresSequence:
        Statement = Prepared(FMadeKeyStatement, "SELECT currval(pg_get_serial_sequence(?, ?))");
        if (!Succeeded(SQLBindParameter(Statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, Table.size(), 0,
                                        const_cast<char*>(Table.data()), TableLength, &TableLength)) ||
            !Succeeded(SQLBindParameter(Statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, Name.size(), 0,
                                        const_cast<char*>(Name.data()), NameLength, &NameLength)))
          return std::nullopt;
        break;
      case TMadeKeys::Unknown: return std::nullopt;
    }
    RunPrepared(FMadeKeyStatement);
    std::optional<std::string> Value;
    char Text[64] = {};
    SQLLEN Indicator = 0;
    if (Succeeded(SQLFetch(Statement)) &&
        Succeeded(SQLGetData(Statement, 1, SQL_C_CHAR, Text, sizeof Text, &Indicator)) && Indicator > 0 &&
        static_cast<std::size_t>(Indicator) < sizeof Text)
      Value = std::string(Text, static_cast<std::size_t>(Indicator));
    SQLCloseCursor(Statement);
    return Value;
  } catch (const Exception&) {
    return std::nullopt;
  }
}

// Writes the key the server made for the row just inserted from `Record`
// into it; leaves the record as it is when the key was given or the server
// does not tell.
void TODBC::FillMadeKey(unsigned char* Record) {
  const int Column = MadeKeyColumn(Record);
  if (Column < 0) return;
  const std::optional<std::string> Text = ReadMadeKey(Column);
  if (!Text) return;
  const TColumnDesc& D = FLayout.Column(Column);
  const std::string& Name = FLayout.Name(Column);
  std::int64_t Whole = 0;
  switch (D.FieldClass()) {
    case fcINT16:
      if (std::int16_t Value = 0; ParseWhole(*Text, Value)) WriteValue(D, Name, Record, &Value);
      break;
    case fcUINT16:
      if (std::uint16_t Value = 0; ParseWhole(*Text, Value)) WriteValue(D, Name, Record, &Value);
      break;
    case fcINT32:
      if (std::int32_t Value = 0; ParseWhole(*Text, Value)) WriteValue(D, Name, Record, &Value);
      break;
    case fcFLOAT:
      // Unsigned 32-bit keys are float fields; a double holds them exactly.
      if (ParseWhole(*Text, Whole)) {
        const double Value = static_cast<double>(Whole);
        WriteValue(D, Name, Record, &Value);
      }
      break;
    case fcZSTRING:
      // 64-bit keys are read and written as their decimal text.
      if (ParseWhole(*Text, Whole) && Text->size() < D.DataLength()) WriteValue(D, Name, Record, Text->c_str());
      break;
    default: break;
  }
}

// The digits of a second that column `Column` keeps, for times and time
// stamps: the driver says it in SQL_DESC_PRECISION (psqlODBC, SQLite) or in
// SQL_DESC_SCALE (MariaDB); -1 for other columns and when neither tells.
int TODBC::FractionDigits(int Column) const {
  const TFieldClass Class = FLayout.Column(Column).FieldClass();
  if (Class != fcTIME && Class != fcTIMESTAMP) return -1;
  SQLLEN Precision = 0, Scale = 0;
  const auto N = static_cast<SQLUSMALLINT>(Column + 1);
  const bool HasPrecision =
      Succeeded(SQLColAttribute(FStatement, N, SQL_DESC_PRECISION, nullptr, 0, nullptr, &Precision));
  const bool HasScale = Succeeded(SQLColAttribute(FStatement, N, SQL_DESC_SCALE, nullptr, 0, nullptr, &Scale));
  if (!HasPrecision && !HasScale) return -1;
  return static_cast<int>(std::clamp<SQLLEN>(std::max(Precision, Scale), 0, 9));
}

// `Also` and the written columns of `Record` whose value the server stores
// other than written: a time or time stamp whose milliseconds the column
// keeps fewer digits of (PostgreSQL rounds them, MariaDB cuts them), an
// exact decimal written with more decimals than the column's scale. SQLite
// stores what it is given.
std::vector<int> TODBC::ColumnsRoundedByServer(const unsigned char* Record, std::vector<int> Also) const {
  if (FStoresAsWritten) return Also;
  for (int I = 0; I < FLayout.Count(); ++I) {
    const TColumnDesc& D = FLayout.Column(I);
    int Digits = FFractionDigits[static_cast<std::size_t>(I)];
    if (D.IsNumericText()) Digits = D.Scale();
    if (Digits < 0 || (!D.IsNumericText() && Digits >= 3) || !Writes(I)) continue;
    const std::uint16_t Slot = LoadAt<std::uint16_t>(Record, D.IndicatorOffset());
    if (Slot == 0) continue;
    // The value is held as its text: "hh:mm:ss.fff" at the end, or the
    // decimal number.
    const char* Text = reinterpret_cast<const char*>(Record + D.DataOffset());
    const std::size_t Length = strnlen(Text, D.BindLength());
    const char* Point = static_cast<const char*>(std::memchr(Text, '.', Length));
    if (Point == nullptr) continue;
    const char* Kept = Point + 1 + Digits;
    if (std::any_of(Kept, Text + Length, [](char C) { return C >= '1' && C <= '9'; })) Also.push_back(I);
  }
  return Also;
}

// Whether column `Column` holds the same value in the row images `A` and `B`.
bool TODBC::SameValue(int Column, const unsigned char* A, const unsigned char* B) const {
  const TColumnDesc& D = FLayout.Column(Column);
  return LoadAt<std::uint16_t>(A, D.IndicatorOffset()) == LoadAt<std::uint16_t>(B, D.IndicatorOffset()) &&
         std::memcmp(A + D.DataOffset(), B + D.DataOffset(), D.DataLength()) == 0;
}

bool TODBC::Writes(int Column) const {
  return row_statements::IsIncluded(FLayout, Column) && !FGenerated[static_cast<std::size_t>(Column)];
}

// Whether an insert leaves column `Column` out for the server to fill: the
// record holds no value and the column takes a value of the server's own
// (a numbered key) or a default in place of the null it refuses.
bool TODBC::LeftToServer(int Column, const unsigned char* Record) {
  if (!Writes(Column) || row_statements::ImageIndicator(FLayout, Column, Record) != SQL_NULL_DATA) return false;
  return ServerMakesValue(Column) || Defaulted(Column);
}

// Whether an insert of `Record` leaves a column to its default.
bool TODBC::LeavesDefaults(const unsigned char* Record) {
  for (int I = 0; I < FLayout.Count(); ++I)
    if (Writes(I) && row_statements::ImageIndicator(FLayout, I, Record) == SQL_NULL_DATA && Defaulted(I)) return true;
  return false;
}

bool TODBC::Defaulted(int Column) {
  if (FDefaulted.empty()) {
    FDefaulted.assign(static_cast<std::size_t>(FLayout.Count()), false);
    std::vector<std::string> Names;
    try {
      Names = DefaultedColumns(FConnection, FName);
    } catch (const EODBCError&) {
      // Without the catalog's word every column is sent.
    }
    for (int I = 0; I < FLayout.Count(); ++I)
      FDefaulted[static_cast<std::size_t>(I)] = std::find(Names.begin(), Names.end(), FLayout.Name(I)) != Names.end();
  }
  return FDefaulted[static_cast<std::size_t>(Column)];
}

// Reads back into `Record`, the row just written, the values the server
// made: the generated columns, every column of a table with triggers on
// writes, and the columns `LeftOut` (left to their defaults or to the
// server's update, or rounded by it), finding the row by its key as
// `Record` holds it. A table without a key, or a read that fails, leaves
// the record as it is: the change is done.
void TODBC::ReadBackServerValues(unsigned char* Record, const std::vector<int>& LeftOut) {
  if (!FHasGenerated && !FHasWriteTriggers && LeftOut.empty()) return;
  const row_statements::TRowIdentity& Key = Identity();
  if (Key.Kind == row_statements::TRowIdentity::AllValues) return;
  std::vector<const TRowLayout::TBoundSlot*> Slots;
  std::string Text;
  for (const TRowLayout::TBoundSlot& Slot : FLayout.BoundSlots()) {
    const auto Column = static_cast<int>(Slot.Column);
    const bool Asked = FHasWriteTriggers || FGenerated[Slot.Column] ||
                       std::find(LeftOut.begin(), LeftOut.end(), Column) != LeftOut.end();
    if (!Asked || std::find(Key.Columns.begin(), Key.Columns.end(), Column) != Key.Columns.end()) continue;
    Text += Slots.empty() ? "SELECT " : ", ";
    Text += FStatementNames[Slot.Column];
    Slots.push_back(&Slot);
  }
  if (Slots.empty()) return;
  try {
    // The key alone: no other column is compared.
    const std::vector<bool> Compared(static_cast<std::size_t>(FLayout.Count()), false);
    const row_statements::TRowCondition Condition =
        row_statements::RowCondition(Key, FLayout, FStatementNames, Compared, Record, FName);
    Text += " FROM " + FName + " WHERE " + Condition.Text;
    const SQLHSTMT Statement = Prepared(FReadBackStatement, Text);
    row_statements::TBoundParams& Params = *FReadBackStatement.Texts.front().Params;
    Params.Begin(Condition.Bound.size());
    for (std::size_t I = 0; I < Condition.Bound.size(); ++I)
      Params.BindImageValue(Statement, static_cast<SQLUSMALLINT>(I + 1), FLayout, Condition.Bound[I], Record);
    RunPrepared(FReadBackStatement);
    if (Succeeded(SQLFetch(Statement))) {
      for (std::size_t J = 0; J < Slots.size(); ++J) {
        const TColumnDesc& D = FLayout.Column(static_cast<int>(Slots[J]->Column));
        SQLLEN Indicator = 0;
        const SQLRETURN Rc = SQLGetData(Statement, static_cast<SQLUSMALLINT>(J + 1), D.BufferType(),
                                        Record + D.DataOffset(), static_cast<SQLLEN>(D.BindLength()), &Indicator);
        if (Succeeded(Rc)) StoreIndicator(Record, *Slots[J], Indicator);
      }
    }
    SQLCloseCursor(Statement);
  } catch (const Exception&) {
    // The change is done; the record keeps the values it was written with.
  }
}

}  // namespace zephrin
