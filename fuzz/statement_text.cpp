// Fuzz target: the check of the table names, filters and orders that the
// library joins into one statement (ScanStatementPart).
//
// Beside the scanner, the target reads each text the way each engine does,
// with a plain reader per engine written here from the engine's quoting
// rules alone: SQLite ('...', "...", `...`, [...], its $name(...)
// parameters, -- and /* */ comments), PostgreSQL with psqlODBC ('...' and
// E'...', "...", dollar quotes, nested /* */ comments, -- comments ended by
// a line feed or a carriage return) and MariaDB ('...' and "..." with
// backslash escapes, `...`, # and "-- " comments, /*! comments whose text
// runs). Properties:
//   - the scanner answers for every input and never reads past it;
//   - a text it accepts holds no NUL, and every engine reads every `;` in it
//     inside a literal or a quoted name, and reads it to its end outside any
//     quote or comment;
//   - so does the statement joined from two accepted texts as a table's
//     statement is joined ("SELECT * FROM t WHERE " + filter + " ORDER BY "
//     + order);
//   - a text of plain characters only (letters, digits, blanks, operators
//     and parentheses) is accepted, so the scanner cannot pass by refusing
//     everything.
// The first byte of the input says where the filter ends and the order
// begins.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/StatementText.h"

using namespace zephrin;

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

char At(std::string_view T, std::size_t I) { return I < T.size() ? T[I] : '\0'; }
bool IsAlpha(unsigned char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C >= 0x80; }
bool IsDigit(unsigned char C) { return C >= '0' && C <= '9'; }
bool IsSpace(unsigned char C) { return C == ' ' || (C >= '\t' && C <= '\r'); }

// What a reader found: every `;` it met outside a literal or quoted name,
// and whether it ended outside any quote or comment.
struct TReading {
  bool LooseSeparator = false;
  bool EndsOutside = true;
  bool Safe() const { return !LooseSeparator && EndsOutside; }
};

// Reads a quote that began at `I` (the opening quote) and answers the offset
// after its end, or npos when the text ends first. `Doubled` reads a doubled
// quote as one quote inside; `Backslash` makes a backslash take the next
// character as it is.
std::size_t SkipQuote(std::string_view T, std::size_t I, char Q, bool Doubled, bool Backslash) {
  for (std::size_t J = I + 1; J < T.size(); ++J) {
    if (Backslash && T[J] == '\\') {
      ++J;
      continue;
    }
    if (T[J] == Q) {
      if (Doubled && At(T, J + 1) == Q) {
        ++J;
        continue;
      }
      return J + 1;
    }
  }
  return std::string_view::npos;
}

// Skips a line comment starting at `I`; `CrEnds` says whether a carriage
// return ends it too. npos when the text ends inside it.
std::size_t SkipLine(std::string_view T, std::size_t I, bool CrEnds) {
  for (std::size_t J = I; J < T.size(); ++J)
    if (T[J] == '\n' || (CrEnds && T[J] == '\r')) return J + 1;
  return std::string_view::npos;
}

TReading ReadSqlite(std::string_view T) {
  TReading R;
  std::size_t I = 0;
  while (I < T.size()) {
    const char C = T[I];
    std::size_t Next = I + 1;
    if (C == '\'' || C == '"' || C == '`') {
      Next = SkipQuote(T, I, C, true, false);
    } else if (C == '[') {
      const std::size_t E = T.find(']', I + 1);
      Next = E == std::string_view::npos ? E : E + 1;
    } else if (C == '-' && At(T, I + 1) == '-') {
      Next = SkipLine(T, I, false);
    } else if (C == '/' && At(T, I + 1) == '*') {
      const std::size_t E = T.find("*/", I + 2);
      Next = E == std::string_view::npos ? E : E + 2;
    } else if (C == '$' || C == '@' || C == ':' || C == '#') {
      // A parameter: name characters, "::", and one part in parentheses up
      // to a blank or ")".
      std::size_t J = I + 1;
      bool Named = false;
      while (J < T.size()) {
        const unsigned char D = static_cast<unsigned char>(T[J]);
        if (IsAlpha(D) || IsDigit(D) || D == '$') {
          Named = true;
          ++J;
        } else if (D == ':' && At(T, J + 1) == ':') {
          J += 2;
        } else if (D == '(' && Named) {
          ++J;
          while (J < T.size() && !IsSpace(static_cast<unsigned char>(T[J])) && T[J] != ')') ++J;
          if (J < T.size() && T[J] == ')') ++J;
          break;
        } else {
          break;
        }
      }
      Next = J;
    } else if (C == ';') {
      R.LooseSeparator = true;
    }
    if (Next == std::string_view::npos) {
      R.EndsOutside = false;
      break;
    }
    I = Next;
  }
  return R;
}

bool IsIdentChar(unsigned char C) { return IsAlpha(C) || IsDigit(C) || C == '$'; }

TReading ReadPostgres(std::string_view T) {
  TReading R;
  std::size_t I = 0;
  while (I < T.size()) {
    const char C = T[I];
    std::size_t Next = I + 1;
    if (IsAlpha(static_cast<unsigned char>(C))) {
      // A word; E'...' when it is the single letter E before a quote.
      std::size_t J = I;
      while (J < T.size() && IsIdentChar(static_cast<unsigned char>(T[J]))) ++J;
      if (J == I + 1 && (C == 'E' || C == 'e') && At(T, J) == '\'') {
        Next = SkipQuote(T, J, '\'', true, true);
      } else {
        Next = J;
      }
    } else if (C == '\'') {
      Next = SkipQuote(T, I, '\'', true, false);
    } else if (C == '"') {
      Next = SkipQuote(T, I, '"', true, false);
    } else if (C == '$' && (At(T, I + 1) == '$' || IsAlpha(static_cast<unsigned char>(At(T, I + 1))))) {
      std::size_t J = I + 1;
      while (J < T.size() && (IsAlpha(static_cast<unsigned char>(T[J])) || IsDigit(static_cast<unsigned char>(T[J]))))
        ++J;
      if (J < T.size() && T[J] == '$') {
        const std::string_view Tag = T.substr(I, J - I + 1);
        const std::size_t E = T.find(Tag, J + 1);
        Next = E == std::string_view::npos ? E : E + Tag.size();
      } else {
        Next = J;
      }
    } else if (C == '-' && At(T, I + 1) == '-') {
      Next = SkipLine(T, I, true);
    } else if (C == '/' && At(T, I + 1) == '*') {
      int Depth = 1;
      std::size_t J = I + 2;
      while (J < T.size() && Depth > 0) {
        if (T[J] == '/' && At(T, J + 1) == '*') {
          ++Depth;
          J += 2;
        } else if (T[J] == '*' && At(T, J + 1) == '/') {
          --Depth;
          J += 2;
        } else {
          ++J;
        }
      }
      Next = Depth == 0 ? J : std::string_view::npos;
    } else if (C == ';') {
      R.LooseSeparator = true;
    }
    if (Next == std::string_view::npos) {
      R.EndsOutside = false;
      break;
    }
    I = Next;
  }
  return R;
}

TReading ReadMariaDB(std::string_view T) {
  TReading R;
  std::size_t I = 0;
  while (I < T.size()) {
    const char C = T[I];
    std::size_t Next = I + 1;
    if (C == '\'' || C == '"') {
      Next = SkipQuote(T, I, C, true, true);
    } else if (C == '`') {
      Next = SkipQuote(T, I, '`', true, false);
    } else if (C == '#') {
      Next = SkipLine(T, I, false);
    } else if (C == '-' && At(T, I + 1) == '-' && I + 2 < T.size() &&
               (IsSpace(static_cast<unsigned char>(T[I + 2])) || static_cast<unsigned char>(T[I + 2]) < 0x20)) {
      Next = SkipLine(T, I, false);
    } else if (C == '/' && At(T, I + 1) == '*') {
      if (At(T, I + 2) == '!' || (At(T, I + 2) == 'M' && At(T, I + 3) == '!')) {
        // Its text is SQL: go on reading after the mark.
        Next = I + (At(T, I + 2) == '!' ? 3 : 4);
      } else {
        const std::size_t E = T.find("*/", I + 2);
        Next = E == std::string_view::npos ? E : E + 2;
      }
    } else if (C == ';') {
      R.LooseSeparator = true;
    }
    if (Next == std::string_view::npos) {
      R.EndsOutside = false;
      break;
    }
    I = Next;
  }
  return R;
}

// Whether every engine reads `T` as one statement, or one piece of one.
bool EveryEngineReadsOnePiece(std::string_view T) {
  return ReadSqlite(T).Safe() && ReadPostgres(T).Safe() && ReadMariaDB(T).Safe();
}

bool IsPlain(std::string_view T) {
  for (const char C : T) {
    const unsigned char U = static_cast<unsigned char>(C);
    if (!(IsAlpha(U) || IsDigit(U) || C == ' ' || C == '=' || C == '<' || C == '>' || C == '(' || C == ')' ||
          C == ',' || C == '.' || C == '+' || C == '*'))
      return false;
  }
  return true;
}

void CheckPiece(std::string_view T) {
  const TPartScan Scan = ScanStatementPart(T);
  Check(Scan.Accepted() || Scan.Position <= T.size());
  Check(!PartFaultText(Scan.Fault).empty());
  if (Scan.Accepted()) {
    Check(T.find('\0') == std::string_view::npos);
    Check(EveryEngineReadsOnePiece(T));
  }
  if (IsPlain(T)) Check(Scan.Accepted());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const std::string Input(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const std::size_t Split = Input.empty() ? 0 : Data[0] % (Input.size() + 1);
  const std::string_view Filter = std::string_view(Input).substr(0, Split);
  const std::string_view Order = std::string_view(Input).substr(Split);
  CheckPiece(Input);
  CheckPiece(Filter);
  CheckPiece(Order);
  if (ScanStatementPart(Filter).Accepted() && ScanStatementPart(Order).Accepted()) {
    const std::string Joined = "SELECT * FROM t WHERE " + std::string(Filter) + " ORDER BY " + std::string(Order);
    Check(EveryEngineReadsOnePiece(Joined));
  }
  return 0;
}
