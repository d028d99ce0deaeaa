// Text helpers: ASCII case changes, trimming of blanks and control characters,
// case-insensitive comparison, quoting, and integer conversion of decimal or
// hexadecimal ("$" or "0x") texts, the most negative value included.
#include "zephrin/rtl/StrUtils.h"

#include <charconv>
#include <limits>

#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

namespace {

// Works on single bytes without a locale: only ASCII letters change case, so the bytes of UTF-8
// sequences pass through unchanged. The integer functions are layered: TryStrToInt64 does the
// parsing, TryStrToInt narrows its range, and StrToInt and StrToInt64 turn a false result into
// EConvertError, so they share one syntax. A failed Try call leaves its output argument untouched.
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Without the unsigned cast, bytes from 0x80 up would be negative where char is signed, and
// trimming would eat UTF-8 text.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string UpperCase(std::string_view S) {
  std::string R(S);
  for (char& c : R) c = UpperChar(c);
  return R;
}

std::string LowerCase(std::string_view S) {
  std::string R(S);
  for (char& c : R) c = LowerChar(c);
  return R;
}

std::string TrimLeft(std::string_view S) {
  std::size_t I = 0;
  while (I < S.size() && IsBlank(S[I])) ++I;
  return std::string(S.substr(I));
}

std::string TrimRight(std::string_view S) {
  std::size_t N = S.size();
  while (N > 0 && IsBlank(S[N - 1])) --N;
  return std::string(S.substr(0, N));
}

std::string Trim(std::string_view S) {
  std::size_t I = 0, N = S.size();
  while (I < N && IsBlank(S[I])) ++I;
  while (N > I && IsBlank(S[N - 1])) --N;
  return std::string(S.substr(I, N - I));
}

int CompareText(std::string_view A, std::string_view B) {
  std::size_t N = std::min(A.size(), B.size());
  for (std::size_t I = 0; I < N; ++I) {
    // Compared as unsigned so that bytes from 0x80 up sort after ASCII whatever the sign of char.
    auto a = static_cast<unsigned char>(UpperChar(A[I]));
    auto b = static_cast<unsigned char>(UpperChar(B[I]));
    if (a != b) return a < b ? -1 : 1;
  }
  // With the common part equal, the shorter text sorts first: "ab" comes before "ABC".
  if (A.size() == B.size()) return 0;
  return A.size() < B.size() ? -1 : 1;
}

// Case folding keeps the length, so texts of different sizes are told apart without comparing
// characters.
bool SameText(std::string_view A, std::string_view B) { return A.size() == B.size() && CompareText(A, B) == 0; }

int CompareStr(std::string_view A, std::string_view B) {
  int R = A.compare(B);
  return R < 0 ? -1 : (R > 0 ? 1 : 0);
}

std::string IntToStr(std::int64_t Value) { return std::to_string(Value); }

bool TryStrToInt64(std::string_view Text, std::int64_t& Value) {
  std::string T = Trim(Text);
  std::string_view S = T;
  bool Negative = false;
  // The sign comes before the base prefix, so "-$10" gives -16. A second sign is refused by
  // from_chars, which reads an unsigned number here.
  if (!S.empty() && (S[0] == '+' || S[0] == '-')) {
    Negative = S[0] == '-';
    S.remove_prefix(1);
  }
  int Base = 10;
  if (!S.empty() && S[0] == '$') {
    Base = 16;
    S.remove_prefix(1);
  } else if (S.size() > 1 && S[0] == '0' && (S[1] == 'x' || S[1] == 'X')) {
    Base = 16;
    S.remove_prefix(2);
  }
  // Nothing is left after a lone sign, "$" or "0x". A plain "0" is too short for the prefix test
  // and stays decimal.
  if (S.empty()) return false;
  // Read the magnitude unsigned so that the most negative value fits.
  std::uint64_t Magnitude = 0;
  auto [Ptr, Ec] = std::from_chars(S.data(), S.data() + S.size(), Magnitude, Base);
  // Fails on overflow of 64 bits and also on leftover characters, as in "12a".
  if (Ec != std::errc() || Ptr != S.data() + S.size()) return false;
  constexpr auto Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (Negative) {
    if (Magnitude > Max + 1) return false;
    // Max + 1 is 2^63, whose negative fits although its positive does not; negating it as a signed
    // number would overflow, so the minimum is named directly.
    Value = Magnitude == Max + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(Magnitude);
  } else {
    // Hexadecimal is held to the same limit: "$FFFFFFFFFFFFFFFF" is refused, not read as -1.
    if (Magnitude > Max) return false;
    Value = static_cast<std::int64_t>(Magnitude);
  }
  return true;
}

bool TryStrToInt(std::string_view Text, int& Value) {
  std::int64_t V = 0;
  if (!TryStrToInt64(Text, V) || V < std::numeric_limits<int>::min() || V > std::numeric_limits<int>::max())
    return false;
  Value = static_cast<int>(V);
  return true;
}

int StrToInt(std::string_view Text) {
  int V = 0;
  if (!TryStrToInt(Text, V)) throw EConvertError("'" + std::string(Text) + "' is not a valid integer value");
  return V;
}

std::int64_t StrToInt64(std::string_view Text) {
  std::int64_t V = 0;
  if (!TryStrToInt64(Text, V)) throw EConvertError("'" + std::string(Text) + "' is not a valid integer value");
  return V;
}

std::string QuotedStr(std::string_view S) {
  std::string R = "'";
  for (char c : S) {
    R += c;
    // An inner quote is doubled: it's becomes 'it''s'.
    if (c == '\'') R += '\'';
  }
  R += '\'';
  return R;
}

}  // namespace zephrin
