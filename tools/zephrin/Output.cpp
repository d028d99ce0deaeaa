// Result writers. Tables are read whole to size their columns; CSV and JSON
// rows go out as they are fetched, so that an export of any size needs no
// more memory than one row and one output buffer.
#include "Output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "zephrin/components/DataSet.h"
#include "zephrin/db/DataSet.h"
#include "zephrin/db/Field.h"
#include "zephrin/db/NumericFields.h"
#include "zephrin/db/StringField.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/rtl/DateTime.h"

namespace zephrin::tool {

namespace {

// Turns the rows of an open dataset into text and sends it to a file descriptor. `WriteResult`
// picks a writer by format; each one walks from the dataset's current row to `Eof`, appends to the
// buffer of a shared `FdWriter`, commits after each finished line or row, and leaves the final
// flush to `WriteResult`. Cell text comes from `FieldText`, or for CSV from a `FieldReader`, which
// takes a shorter way for string and integer fields and falls back to `FieldText`. NULL stays
// apart from the empty string all the way: the word NULL in a table, nothing between the commas in
// CSV, `null` in JSON.
bool IsByteField(TFieldType T) {
  switch (T) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: return true;
    default: return false;
  }
}

// Writes the prefix once, then two lower-case digits a byte, high half first: the bytes 0x41 0x0a
// give `\x410a`. The loop variable is unsigned because a negative `char` would index outside
// `Digits`.
std::string Hex(const std::string& Bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string Out = "\\x";
  Out.reserve(2 + Bytes.size() * 2);
  for (unsigned char C : Bytes) {
    Out += Digits[C >> 4];
    Out += Digits[C & 15];
  }
  return Out;
}

}  // namespace

// Keeps a cell on one screen line, since a line break or tab inside a value would upset the
// columns. Other control bytes become `\x` and two digits, so 0x1b gives `\x1b`. Bytes from 0x80
// up pass unchanged, which leaves UTF-8 sequences whole.
std::string OneLine(const std::string& S) {
  std::string Out;
  Out.reserve(S.size());
  for (unsigned char C : S) {
    switch (C) {
      case '\n': Out += "\\n"; break;
      case '\r': Out += "\\r"; break;
      case '\t': Out += "\\t"; break;
      default:
        if (C < 0x20 || C == 0x7f) {
          static constexpr char Digits[] = "0123456789abcdef";
          Out += "\\x";
          Out += Digits[C >> 4];
          Out += Digits[C & 15];
        } else {
          Out += static_cast<char>(C);
        }
    }
  }
  return Out;
}

// Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx), hence code points: "é" is the
// bytes 0xc3 0xa9 and counts as 1.
std::size_t DisplayWidth(const std::string& S) {
  return static_cast<std::size_t>(
      std::count_if(S.begin(), S.end(), [](char C) { return (static_cast<unsigned char>(C) & 0xc0) != 0x80; }));
}

namespace {

void Pad(std::string& Out, std::size_t N) { Out.append(N, ' '); }

// A JSON number as JSON writes it: -?digits[.digits][e[+-]digits].
bool IsJsonNumber(std::string_view S) {
  std::size_t I = 0;
  auto Digits = [&] {
    const std::size_t From = I;
    while (I < S.size() && S[I] >= '0' && S[I] <= '9') ++I;
    return I > From;
  };
  if (I < S.size() && S[I] == '-') ++I;
  // A leading zero must stand alone. For "007" the scan stops after the first digit and the final
  // length test fails, while "0.5" goes on to its fraction.
  if (I < S.size() && S[I] == '0') {
    ++I;
  } else if (!Digits()) {
    return false;
  }
  if (I < S.size() && S[I] == '.') {
    ++I;
    if (!Digits()) return false;
  }
  if (I < S.size() && (S[I] == 'e' || S[I] == 'E')) {
    ++I;
    if (I < S.size() && (S[I] == '+' || S[I] == '-')) ++I;
    if (!Digits()) return false;
  }
  // Text left over means it is no number, so "12 " and "1.5x" are refused.
  return I == S.size();
}

// Two passes: the first stores each cell and widens its column, the second prints. A numeric
// column `id` holding 7 and 120 gets width 3, so 7 is printed as "   7 " and the rule below the
// header has 5 dashes.
std::int64_t WriteTable(TDataSet& D, FdWriter& W) {
  const int N = D.FieldCount();
  std::vector<std::string> Names;
  std::vector<bool> Right;
  std::vector<std::size_t> Widths;
  for (int I = 0; I < N; ++I) {
    Names.push_back(OneLine(D.Fields()[I]->FieldName()));
    Right.push_back(IsNumericField(D.Fields()[I]));
    Widths.push_back(DisplayWidth(Names.back()));
  }
  std::vector<std::vector<std::string>> Rows;
  for (; !D.Eof(); D.Next()) {
    std::vector<std::string>& Row = Rows.emplace_back();
    for (int I = 0; I < N; ++I) {
      std::optional<std::string> V = FieldText(D.Fields()[I]);
      Row.push_back(V ? OneLine(*V) : std::string("NULL"));
      Widths[I] = std::max(Widths[I], DisplayWidth(Row.back()));
    }
  }
  // One line: " a | b " with the last column's padding left off.
  auto Line = [&](const std::vector<std::string>& Cells, bool Header) {
    std::string& Out = W.Buffer();
    const std::size_t Start = Out.size();
    for (int I = 0; I < N; ++I) {
      if (I > 0) Out += '|';
      Out += ' ';
      // Cannot wrap below zero: `Widths` is the maximum over the name and every stored cell,
      // measured on the same escaped text.
      const std::size_t Fill = Widths[I] - DisplayWidth(Cells[I]);
      if (Right[I] && !Header) Pad(Out, Fill);
      Out += Cells[I];
      if (!Right[I] || Header) Pad(Out, Fill);
      Out += ' ';
    }
    while (Out.size() > Start && Out.back() == ' ') Out.pop_back();
    Out += '\n';
    W.Commit();
  };
  Line(Names, true);
  std::string Rule;
  for (int I = 0; I < N; ++I) {
    if (I > 0) Rule += '+';
    // The 2 covers the blank on either side of a cell, so each '+' falls under a '|'.
    Rule.append(Widths[I] + 2, '-');
  }
  W.Buffer() += Rule + "\n";
  for (const auto& Row : Rows) Line(Row, false);
  return static_cast<std::int64_t>(Rows.size());
}

std::int64_t WriteCsv(TDataSet& D, FdWriter& W) {
  CsvWriter Csv(FieldList(D), "\n");
  Csv.AppendHeader(W.Buffer());
  std::int64_t Count = 0;
  for (; !D.Eof(); D.Next()) {
    Csv.AppendRow(W.Buffer());
    ++Count;
    W.Commit();
  }
  return Count;
}

std::int64_t WriteJson(TDataSet& D, FdWriter& W) {
  const std::vector<TField*> Fields = FieldList(D);
  const int N = static_cast<int>(Fields.size());
  std::vector<std::string> Keys;
  std::vector<bool> Numeric;
  for (int I = 0; I < N; ++I) {
    Numeric.push_back(IsNumericField(Fields[I]));
    std::string Key;
    AppendJsonString(Key, Fields[I]->FieldName());
    Keys.push_back(Key + ":");
  }
  std::string& Out = W.Buffer();
  Out += '[';
  std::int64_t Count = 0;
  for (; !D.Eof(); D.Next()) {
    // The separator goes before a row, not after it, because the loop does not know which row is
    // the last. Two rows give `[`, `{...},`, `{...}`, `]` on four lines; an empty result gives
    // `[]`.
    Out += Count == 0 ? "\n{" : ",\n{";
    for (int I = 0; I < N; ++I) {
      if (I > 0) Out += ',';
      Out += Keys[I];
      std::optional<std::string> V = FieldText(Fields[I]);
      if (!V) {
        Out += "null";
      } else if (Fields[I]->DataType() == ftBoolean) {
        Out += Fields[I]->AsBoolean() ? "true" : "false";
      } else if (Numeric[I] && IsJsonNumber(*V)) {
        Out += *V;
      } else {
        AppendJsonString(Out, *V);
      }
    }
    Out += '}';
    ++Count;
    W.Commit();
  }
  Out += Count == 0 ? "]\n" : "\n]\n";
  return Count;
}

}  // namespace

namespace {

// ISO 8601 as the engines' own clients write it: the date, the time with its
// fraction of a second when there is one, both for a timestamp (also at
// midnight), whatever the display format settings say.
std::string IsoDate(TDateTime Value) {
  int Year = 0, Month = 0, Day = 0;
  DecodeDate(Value, Year, Month, Day);
  char Text[32];
  std::snprintf(Text, sizeof Text, "%04d-%02d-%02d", Year, Month, Day);
  return Text;
}

std::string IsoTime(TDateTime Value) {
  int Hour = 0, Min = 0, Sec = 0, MSec = 0;
  DecodeTime(Value, Hour, Min, Sec, MSec);
  char Text[32];
  std::snprintf(Text, sizeof Text, "%02d:%02d:%02d.%03d", Hour, Min, Sec, MSec);
  // Trailing zeros go first, then a bare point: "12:30:05.250" becomes "12:30:05.25", and
  // "12:30:00.000" becomes "12:30:00". The point stops the loop before it can reach the zeros of
  // the seconds.
  std::string S = Text;
  while (S.back() == '0') S.pop_back();
  if (S.back() == '.') S.pop_back();
  return S;
}

}  // namespace

std::optional<std::string> FieldText(TField* Field) {
  if (Field->IsNull()) return std::nullopt;
  switch (Field->DataType()) {
    case ftDate: return IsoDate(Field->AsDateTime());
    case ftTime: return IsoTime(Field->AsDateTime());
    case ftDateTime: return IsoDate(Field->AsDateTime()) + " " + IsoTime(Field->AsDateTime());
    default: break;
  }
  if (IsByteField(Field->DataType())) return Hex(Field->AsString());
  return Field->AsString();
}

// A string field may stand for a numeric column of the server, so for those the column's SQL type
// decides. `FieldNo` counts from 1 and `Column` from 0, hence the bounds test and the subtraction.
// Without an open cursor a string field counts as text.
bool IsNumericField(const TField* Field) {
  if (Field->DataType() == ftString && Field->FieldNo() > 0) {
    if (const auto* D = dynamic_cast<const TODBCDataSet*>(Field->DataSet()); D != nullptr && D->Cursor() != nullptr &&
                                                                             Field->FieldNo() <= D->Cursor()->ColumnCount()) {
      switch (D->Cursor()->Column(Field->FieldNo() - 1).SqlType()) {
        case SQL_BIGINT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE: return true;
        default: return false;
      }
    }
  }
  switch (Field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftFMTBcd: return true;
    default: return false;
  }
}

void AppendCsvField(std::string& Out, std::string_view Value) {
  // An empty value is quoted as `""` so that it differs from NULL, for which `AppendRow` writes
  // nothing.
  bool Quote = Value.empty();
  for (char C : Value) {
    if (C == ',' || C == '"' || C == '\n' || C == '\r') {
      Quote = true;
      break;
    }
  }
  if (!Quote) {
    Out += Value;
    return;
  }
  Out += '"';
  for (char C : Value) {
    // A quote inside the value is doubled: `a"b` becomes `"a""b"`.
    if (C == '"') Out += '"';
    Out += C;
  }
  Out += '"';
}

// Settles the kind once per column, so that reading a row needs no `dynamic_cast`; the
// `static_cast`s in `Read` rely on this choice. String fields of a byte type stay `Other`, so that
// they reach `FieldText` and come out in hex.
FieldReader::FieldReader(TField* Field) : FField(Field), FKind(Kind::Other) {
  if (dynamic_cast<TStringField*>(Field) != nullptr && !IsByteField(Field->DataType()))
    FKind = Kind::String;
  else if (dynamic_cast<TIntegerField*>(Field) != nullptr)
    FKind = Kind::Integer;
}

bool FieldReader::Read(std::string& Text) const {
  switch (FKind) {
    case Kind::String: return static_cast<const TStringField*>(FField)->GetValue(Text);
    case Kind::Integer: {
      int Value = 0;
      Text.clear();
      if (!static_cast<const TIntegerField*>(FField)->GetValue(Value)) return false;
      // The longest `int`, "-2147483648", takes 11 characters, so `to_chars` cannot run out of
      // room and its error code needs no check.
      char Digits[16];
      const auto R = std::to_chars(Digits, Digits + sizeof Digits, Value);
      Text.assign(Digits, R.ptr);
      return true;
    }
    case Kind::Other: break;
  }
  std::optional<std::string> V = FieldText(FField);
  if (!V) {
    Text.clear();
    return false;
  }
  Text = std::move(*V);
  return true;
}

CsvWriter::CsvWriter(const std::vector<TField*>& Fields, std::string_view LineEnd) : FLineEnd(LineEnd) {
  for (TField* F : Fields) FReaders.emplace_back(F);
}

void CsvWriter::AppendHeader(std::string& Out) const {
  for (std::size_t I = 0; I < FReaders.size(); ++I) {
    if (I > 0) Out += ',';
    AppendCsvField(Out, FReaders[I].Field()->FieldName());
  }
  Out += FLineEnd;
}

// `FValue` is one buffer reused for each cell, so its contents last only until the next `Read`.
void CsvWriter::AppendRow(std::string& Out) {
  for (std::size_t I = 0; I < FReaders.size(); ++I) {
    if (I > 0) Out += ',';
    if (FReaders[I].Read(FValue)) AppendCsvField(Out, FValue);
  }
  Out += FLineEnd;
}

std::vector<TField*> FieldList(TDataSet& DataSet) {
  std::vector<TField*> Fields;
  for (int I = 0; I < DataSet.FieldCount(); ++I) Fields.push_back(DataSet.Fields()[I]);
  return Fields;
}

void AppendJsonString(std::string& Out, std::string_view Value) {
  static constexpr char Digits[] = "0123456789abcdef";
  Out += '"';
  for (unsigned char C : Value) {
    switch (C) {
      case '"': Out += "\\\""; break;
      case '\\': Out += "\\\\"; break;
      case '\n': Out += "\\n"; break;
      case '\r': Out += "\\r"; break;
      case '\t': Out += "\\t"; break;
      default:
        if (C < 0x20) {
          Out += "\\u00";
          Out += Digits[C >> 4];
          Out += Digits[C & 15];
        } else {
          Out += static_cast<char>(C);
        }
    }
  }
  Out += '"';
}

std::int64_t WriteResult(TDataSet& DataSet, OutputFormat Format, int Fd) {
  FdWriter W(Fd);
  std::int64_t Count = 0;
  switch (Format) {
    case OutputFormat::Table: Count = WriteTable(DataSet, W); break;
    case OutputFormat::Csv: Count = WriteCsv(DataSet, W); break;
    case OutputFormat::Json: Count = WriteJson(DataSet, W); break;
  }
  // Must come before the return: the destructor of `W` swallows a write error, so only this call
  // lets the caller learn of one.
  W.Flush();
  return Count;
}

// Reserves 4096 bytes beyond `Capacity`, so that a row running past it by no more than that causes
// no reallocation.
FdWriter::FdWriter(int Fd, std::size_t Capacity) : FFd(Fd), FCapacity(Capacity) { FBuffer.reserve(Capacity + 4096); }

FdWriter::~FdWriter() {
  try {
    Flush();
  } catch (...) {
    // The owner flushes explicitly to see the failure; here only what is
    // left after another failure is dropped.
  }
}

void FdWriter::Flush() {
  if (FBuffer.empty()) return;
  WriteAll(FFd, FBuffer);
  FBuffer.clear();
}

// `write` may take only part of the text, as pipes and terminals do, so the loop drops what was
// accepted and offers the rest. A call interrupted by a signal before writing anything is
// repeated; any other error raises.
void WriteAll(int Fd, std::string_view Text) {
  while (!Text.empty()) {
    const ssize_t N = ::write(Fd, Text.data(), Text.size());
    if (N < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot write the output");
    }
    Text.remove_prefix(static_cast<std::size_t>(N));
  }
}

}  // namespace zephrin::tool
