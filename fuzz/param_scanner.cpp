// Fuzz target: the scanner of a query's ":Name" parameters (CreateParams).
//
// The input bytes are the SQL text, NULs included. The scanner reads the
// text up to its first NUL ("the scanned text"; all of it when there is
// none). Properties, each exact:
//   - the result is never longer than the input;
//   - with and without a list the result is the same;
//   - from the first NUL on, the result is the input's rest unchanged, and
//     the rewritten text holds no NUL;
//   - markers: the "?" in the result's scanned text are those of the
//     input's scanned text, less those inside the names (a name loses only
//     quotes when it is stripped, so its "?" are those the text lost), plus
//     one per parameter created;
//   - colons: re-reading the result with the scanner's literal flag (one
//     flag toggled by both quotes), every colon outside a literal is what
//     is left of a doubled colon. A name that ends at a delimiter holds an
//     even number of quotes, so removing it leaves the flag as it was. Hence
//     the characters other than quotes that the text lost are exactly one
//     per such colon and those of the names;
//   - a text without colons comes out unchanged and makes no parameter.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "components/ParamScanner.h"
#include "zephrin/components/Params.h"

using namespace zephrin;

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

bool IsQuote(char C) { return C == '\'' || C == '"'; }

std::string_view ScannedText(std::string_view T) { return T.substr(0, std::min(T.find('\0'), T.size())); }

std::size_t CountOf(std::string_view T, char C) { return static_cast<std::size_t>(std::count(T.begin(), T.end(), C)); }

std::size_t NonQuotes(std::string_view T) {
  return static_cast<std::size_t>(std::count_if(T.begin(), T.end(), [](char C) { return !IsQuote(C); }));
}

// Colons outside a literal, read with the scanner's single flag.
std::size_t LooseColons(std::string_view T) {
  bool InLiteral = false;
  std::size_t N = 0;
  for (const char C : T) {
    if (IsQuote(C)) {
      InLiteral = !InLiteral;
    } else if (C == ':' && !InLiteral) {
      ++N;
    }
  }
  return N;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Input(reinterpret_cast<const char*>(Data), Size);

  std::string Bare = Input;
  CreateParams(nullptr, Bare);
  TODBCParams List;
  std::string Text = Input;
  CreateParams(&List, Text);

  Check(Text.size() <= Input.size());
  Check(Text == Bare);

  const std::string_view In = ScannedText(Input);
  const std::string_view Out = ScannedText(Text);
  Check(std::string_view(Text).substr(Out.size()) == std::string_view(Input).substr(In.size()));

  // Names equal ignoring case resolve to the first of them; they differ in
  // ASCII letters only, so the counts below are the same for both.
  std::size_t NameMarkers = 0;
  std::size_t NameNonQuotes = 0;
  for (int I = 0; I < List.Count(); ++I) {
    const std::string& Name = List.GetParam(static_cast<std::uint16_t>(I))->Name();
    NameMarkers += CountOf(Name, '?');
    NameNonQuotes += NonQuotes(Name);
  }
  const std::size_t Params = static_cast<std::size_t>(List.Count());
  Check(CountOf(Out, '?') + NameMarkers == CountOf(In, '?') + Params);
  Check(NonQuotes(In) == NonQuotes(Out) + LooseColons(Out) + NameNonQuotes);

  if (In.find(':') == std::string_view::npos) Check(Text == Input && Params == 0);
  return 0;
}
