// The check of a text that goes into a composed statement.
//
// The scanner keeps one state: SQL, a '...' or "..." quote, a `...` or
// [...] name, a -- comment or a /* */ comment. Every engine agrees on where
// a '...' or "..." ends as long as no backslash stands before its closing
// quote, so a `;` inside one is data on every engine. Everything the engines
// read differently is refused before it could make them disagree on where a
// quote begins or ends.
#include "StatementText.h"

namespace zephrin {

namespace {

// Characters PostgreSQL allows in a dollar quote's tag; SQLite allows the
// same in a parameter name, and "$" too.
bool IsTagStart(unsigned char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C >= 0x80; }
bool IsTagChar(unsigned char C) { return IsTagStart(C) || (C >= '0' && C <= '9'); }
bool IsParameterNameChar(unsigned char C) { return IsTagChar(C) || C == '$'; }

// The blanks after which MariaDB, like the others, reads -- as a comment.
bool IsCommentBlank(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f' || C == '\v'; }

char At(std::string_view T, std::size_t I) { return I < T.size() ? T[I] : '\0'; }

// Whether a PostgreSQL dollar quote ($$ or $tag$) begins at `I`.
bool DollarQuoteAt(std::string_view T, std::size_t I) {
  std::size_t J = I + 1;
  if (J < T.size() && IsTagStart(static_cast<unsigned char>(T[J]))) {
    while (J < T.size() && IsTagChar(static_cast<unsigned char>(T[J]))) ++J;
  }
  return J < T.size() && T[J] == '$';
}

// Whether `T[I]` begins a mark that the engines reading it as SQL would take
// for the start of a quote, a comment or the end of the statement. Inside a
// `...` or [...] name, and inside SQLite's parameter names, these are plain
// characters for one engine and SQL for another.
bool SqlMarkAt(std::string_view T, std::size_t I) {
  const char C = T[I];
  if (C == '\'' || C == '"' || C == '`' || C == ';' || C == '#') return true;
  if (C == '-' && At(T, I + 1) == '-') return true;
  if (C == '/' && At(T, I + 1) == '*') return true;
  return C == '$' && DollarQuoteAt(T, I);
}

// SQLite reads $name(...), @name(...) and :name(...) as one parameter name,
// the part in parentheses up to a blank or ")" included; the other engines,
// and this scanner, read that part as SQL. Answers the offset of the first
// mark in such a part that would begin a quote, a name or a comment for
// them, or `npos`.
std::size_t MarkInParameterAt(std::string_view T, std::size_t I) {
  std::size_t J = I + 1;
  bool Named = false;
  while (J < T.size()) {
    const char C = T[J];
    if (IsParameterNameChar(static_cast<unsigned char>(C))) {
      Named = true;
      ++J;
    } else if (C == ':' && At(T, J + 1) == ':') {
      J += 2;
    } else if (C == '(' && Named) {
      for (std::size_t K = J + 1; K < T.size() && T[K] != ')' && !IsCommentBlank(T[K]); ++K) {
        if (T[K] == '[' || SqlMarkAt(T, K)) return K;
      }
      return std::string_view::npos;
    } else {
      break;
    }
  }
  return std::string_view::npos;
}

enum class TState : std::uint8_t { Sql, Quote, Name, LineComment, BlockComment };

}  // namespace

TPartScan ScanStatementPart(std::string_view T) noexcept {
  TState State = TState::Sql;
  char Close = '\0';     // the character that ends the open quote or name
  std::size_t Open = 0;  // where the open quote, name or comment began
  std::size_t I = 0;
  while (I < T.size()) {
    const char C = T[I];
    const char Next = At(T, I + 1);
    if (C == '\0') return {TPartFault::NulCharacter, I};
    switch (State) {
      case TState::Sql:
        if (C == ';') return {TPartFault::Separator, I};
        if (C == '#') return {TPartFault::HashMark, I};
        if (C == '\'' || C == '"' || C == '`' || C == '[') {
          State = C == '\'' || C == '"' ? TState::Quote : TState::Name;
          Close = C == '[' ? ']' : C;
          Open = I;
        } else if (C == '-' && Next == '-') {
          if (I + 2 == T.size()) return {TPartFault::OpenComment, I};
          if (!IsCommentBlank(T[I + 2])) return {TPartFault::DashDash, I};
          State = TState::LineComment;
          Open = I;
          ++I;
        } else if (C == '/' && Next == '*') {
          if (At(T, I + 2) == '!' || (At(T, I + 2) == 'M' && At(T, I + 3) == '!'))
            return {TPartFault::ExecutableComment, I};
          State = TState::BlockComment;
          Open = I;
          ++I;
        } else if (C == '$' && DollarQuoteAt(T, I)) {
          return {TPartFault::DollarQuote, I};
        } else if (C == '$' || C == '@' || C == ':') {
          const std::size_t Mark = MarkInParameterAt(T, I);
          if (Mark != std::string_view::npos) return {TPartFault::MarkInParameter, Mark};
        }
        break;
      case TState::Quote:
        if (C == '\\' && Next == Close) return {TPartFault::EscapedQuote, I};
        if (C == Close) {
          if (Next == Close) {
            ++I;  // a doubled quote stands for one inside the text
          } else {
            State = TState::Sql;
          }
        }
        break;
      case TState::Name:
        if (C == Close) {
          if (Close == '`' && Next == '`') {
            ++I;
          } else {
            State = TState::Sql;
          }
        } else if (C == ';') {
          return {TPartFault::Separator, I};
        } else if (SqlMarkAt(T, I) && !(C == '#' && Close == '`')) {
          // Only MariaDB reads # as a comment, and it reads `...` as a name.
          return {TPartFault::MarkInName, I};
        }
        break;
      case TState::LineComment:
        if (C == '\n') {
          State = TState::Sql;
        } else if (C == '\r' && Next != '\n') {
          return {TPartFault::CarriageReturn, I};
        } else if (C == ';') {
          return {TPartFault::Separator, I};
        }
        break;
      case TState::BlockComment:
        if (C == '*' && Next == '/') {
          State = TState::Sql;
          ++I;
        } else if (C == '/' && Next == '*') {
          return {TPartFault::NestedComment, I};
        } else if (C == ';') {
          return {TPartFault::Separator, I};
        }
        break;
    }
    ++I;
  }
  switch (State) {
    case TState::Sql: return {};
    case TState::Quote: return {TPartFault::OpenQuote, Open};
    case TState::Name: return {TPartFault::OpenName, Open};
    case TState::LineComment:
    case TState::BlockComment: return {TPartFault::OpenComment, Open};
  }
  return {};
}

std::string PartFaultText(TPartFault Fault) {
  switch (Fault) {
    case TPartFault::None: return "no fault";
    case TPartFault::Separator: return "a statement separator (;) outside '...' and \"...\"";
    case TPartFault::NulCharacter: return "a NUL character";
    case TPartFault::OpenQuote: return "a quoted literal or name that is not closed";
    case TPartFault::OpenName: return "a name in `...` or [...] that is not closed";
    case TPartFault::OpenComment: return "a comment that is not closed (a -- comment ends with a line feed)";
    case TPartFault::EscapedQuote: return "a backslash before a closing quote, which MariaDB reads as a quote inside";
    case TPartFault::DollarQuote: return "a dollar quote ($$), which only PostgreSQL reads as a quote";
    case TPartFault::HashMark: return "a # outside quotes, which MariaDB reads as a comment";
    case TPartFault::DashDash: return "-- without a blank after it, which MariaDB does not read as a comment";
    case TPartFault::NestedComment: return "/* inside a comment, which PostgreSQL reads as a nested comment";
    case TPartFault::ExecutableComment: return "a /*! comment, whose text MariaDB runs";
    case TPartFault::CarriageReturn:
      return "a carriage return without a line feed in a -- comment, where only PostgreSQL ends the comment";
    case TPartFault::MarkInName:
      return "a quote or comment mark inside a name in `...` or [...], which another engine reads as SQL";
    case TPartFault::MarkInParameter:
      return "a quote or comment mark inside a parameter name in parentheses, which SQLite reads as part of the name";
  }
  return "an unknown fault";
}

}  // namespace zephrin
