// Text helpers: case, blanks, comparison and integer conversion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zephrin {

/// Upper and lower case of the ASCII letters; other bytes unchanged.
std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);

/// The text without blanks and control characters (bytes up to 32) at
/// both ends, at the start, or at the end.
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);

/// Compares ignoring the case of ASCII letters: below 0, 0 or above 0.
/// `AnsiCompareText` and `AnsiSameText` are the names the framework uses for
/// the comparison that ignores case; with 8-bit text they are the same.
int CompareText(std::string_view A, std::string_view B);
bool SameText(std::string_view A, std::string_view B);
inline int AnsiCompareText(std::string_view A, std::string_view B) { return CompareText(A, B); }
inline bool AnsiSameText(std::string_view A, std::string_view B) { return SameText(A, B); }

/// Case-sensitive byte comparison: below 0, 0 or above 0.
int CompareStr(std::string_view A, std::string_view B);

/// The integer as decimal text.
std::string IntToStr(std::int64_t Value);

/// Decimal text (optional sign, blanks around, "$" or "0x" for hexadecimal)
/// to integer. `StrToInt` raises `EConvertError`
/// "'<text>' is not a valid integer value", also for a value outside 32 bits.
int StrToInt(std::string_view Text);
bool TryStrToInt(std::string_view Text, int& Value);
std::int64_t StrToInt64(std::string_view Text);
bool TryStrToInt64(std::string_view Text, std::int64_t& Value);

/// The text between single quotes, inner quotes doubled.
std::string QuotedStr(std::string_view S);

}  // namespace zephrin
