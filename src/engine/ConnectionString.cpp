// Reading and writing ODBC connection strings.
#include "zephrin/engine/ConnectionString.h"

#include <cstddef>

#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

namespace {

// One entry as read, with where it stands in the text, so that the entries
// a caller keeps are written back exactly as they were.
struct TSpan {
  TConnectionEntry Entry;
  std::size_t Begin = 0;  // first character of the entry
  std::size_t End = 0;    // one past its last character (the ";" or the end)
  bool Unclosed = false;  // a braced value that the text ends inside
};

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// Overwrites a text that may hold a password before its memory goes back.
void Wipe(std::string& S) noexcept {
  volatile char* P = S.data();
  for (std::size_t I = 0; I < S.size(); ++I) P[I] = 0;
  S.clear();
}

// Appends `Value` to `Out` as `QuoteConnectionValue` writes it, without a
// copy of its own (the value may be a password).
void AppendQuoted(std::string& Out, const std::string& Value) {
  const bool NeedsBraces = Value.find_first_of(";}") != std::string::npos || (!Value.empty() && Value.front() == '{') ||
                           (!Value.empty() && (IsBlank(Value.front()) || IsBlank(Value.back())));
  if (!NeedsBraces) {
    Out += Value;
    return;
  }
  Out.push_back('{');
  for (char C : Value) {
    Out.push_back(C);
    if (C == '}') Out.push_back('}');
  }
  Out.push_back('}');
}

std::vector<TSpan> ReadSpans(const std::string& Text) {
  std::vector<TSpan> Spans;
  std::size_t I = 0;
  const std::size_t N = Text.size();
  while (I < N) {
    TSpan S;
    S.Begin = I;
    std::size_t KeyEnd = I;
    while (KeyEnd < N && Text[KeyEnd] != '=' && Text[KeyEnd] != ';') ++KeyEnd;
    S.Entry.Key = Trim(Text.substr(I, KeyEnd - I));
    I = KeyEnd;
    if (I < N && Text[I] == '=') {
      ++I;
      std::size_t Open = I;
      while (Open < N && IsBlank(Text[Open])) ++Open;
      if (Open < N && Text[Open] == '{') {
        // A braced value: "}}" is one "}", a lone "}" closes it.
        I = Open + 1;
        S.Unclosed = true;
        while (I < N) {
          if (Text[I] == '}') {
            if (I + 1 < N && Text[I + 1] == '}') {
              S.Entry.Value.push_back('}');
              I += 2;
              continue;
            }
            ++I;
            S.Unclosed = false;
            break;
          }
          S.Entry.Value.push_back(Text[I++]);
        }
        // Whatever follows the closing brace up to the separator is not part
        // of the value.
        while (I < N && Text[I] != ';') ++I;
      } else {
        const std::size_t ValueEnd = Text.find(';', I);
        const std::size_t Stop = ValueEnd == std::string::npos ? N : ValueEnd;
        S.Entry.Value = Text.substr(I, Stop - I);
        I = Stop;
      }
    }
    S.End = I;
    if (I < N) ++I;  // the separator
    if (!S.Entry.Key.empty() || !S.Entry.Value.empty()) Spans.push_back(std::move(S));
  }
  return Spans;
}

// Appends to `Out` the entries of `Text` for which `Keep` holds, as
// written, joined by ";". A braced value that the text left open is closed,
// so that what the caller appends after it is not read as part of it. The
// values read on the way are wiped: one of them may be a password.
template <class TKeep>
void AppendKept(std::string& Out, const std::string& Text, TKeep&& Keep) {
  std::vector<TSpan> Spans = ReadSpans(Text);
  for (TSpan& S : Spans) {
    if (Keep(S.Entry.Key)) {
      if (!Out.empty()) Out.push_back(';');
      Out.append(Text, S.Begin, S.End - S.Begin);
      if (S.Unclosed) Out.push_back('}');
    }
    Wipe(S.Entry.Value);
  }
}

}  // namespace

std::vector<TConnectionEntry> ParseConnectionString(const std::string& Text) {
  std::vector<TConnectionEntry> Entries;
  for (TSpan& S : ReadSpans(Text)) Entries.push_back(std::move(S.Entry));
  return Entries;
}

std::string QuoteConnectionValue(const std::string& Value) {
  std::string Out;
  AppendQuoted(Out, Value);
  return Out;
}

std::optional<std::string> ConnectionStringValue(const std::string& Text, const std::string& Key) {
  for (TSpan& S : ReadSpans(Text))
    if (SameText(S.Entry.Key, Key)) return std::move(S.Entry.Value);
  return std::nullopt;
}

bool IsPasswordKey(const std::string& Key) { return SameText(Key, "PWD") || SameText(Key, "PASSWORD"); }

bool IsUserNameKey(const std::string& Key) {
  return SameText(Key, "UID") || SameText(Key, "USER") || SameText(Key, "USERNAME");
}

std::string ConnectionStringWithoutPassword(const std::string& Text) {
  std::string Out;
  AppendKept(Out, Text, [](const std::string& Key) { return !IsPasswordKey(Key); });
  return Out;
}

std::string ConnectionStringWithLogOn(const std::string& Text, const std::string& UserName,
                                      const std::string& Password) {
  // Room for everything up front: a buffer that grew would leave a copy of
  // the password behind in the memory it gave up.
  std::string Out;
  Out.reserve(Text.size() + 2 * (UserName.size() + Password.size()) + 16);
  AppendKept(Out, Text, [&](const std::string& Key) {
    if (!UserName.empty() && IsUserNameKey(Key)) return false;
    if (!Password.empty() && IsPasswordKey(Key)) return false;
    return true;
  });
  auto Add = [&Out](const char* Key, const std::string& Value) {
    if (!Out.empty()) Out.push_back(';');
    Out += Key;
    Out.push_back('=');
    AppendQuoted(Out, Value);
  };
  if (!UserName.empty()) Add("UID", UserName);
  if (!Password.empty()) Add("PWD", Password);
  return Out;
}

}  // namespace zephrin
