// The scanner of a query's ":Name" parameters.
//
// The rewritten text is built in a buffer of its own and replaces the text
// only once the scan is done, so a parameter that cannot be created leaves
// the text untouched. Every read goes through an offset below `End`, the
// first NUL or the length of the text: nothing is read past it.
#include "ParamScanner.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "zephrin/components/Params.h"
#include "zephrin/components/Types.h"
#include "zephrin/db/FieldType.h"

namespace zephrin {

namespace {

bool IsQuote(char C) { return C == '\'' || C == '"'; }

// The characters that end a parameter name outside a literal.
bool IsDelimiter(char C) { return C == '\n' || C == '\r' || C == ' ' || C == ')' || C == ',' || C == ';'; }

// A quoted name without its quotes: a leading and a trailing apostrophe,
// then a leading and a trailing double quote, each dropped when present.
std::string_view StripQuotes(std::string_view Name) {
  for (const char Q : {'\'', '"'}) {
    if (!Name.empty() && Name.front() == Q) Name.remove_prefix(1);
    if (!Name.empty() && Name.back() == Q) Name.remove_suffix(1);
  }
  return Name;
}

}  // namespace

void CreateParams(TODBCParams* List, std::string& Text) {
  const std::string_view In(Text);
  const std::size_t End = std::min(In.find('\0'), In.size());
  std::string Out;
  Out.reserve(In.size());
  bool InLiteral = false;
  std::size_t P = 0;
  while (P < End) {
    const char C = In[P];
    if (C == ':' && !InLiteral && P + 1 < End && In[P + 1] == ':') {
      // A doubled colon is a colon of the SQL itself.
      Out += ':';
      P += 2;
    } else if (C == ':' && !InLiteral) {
      // The name runs up to a delimiter outside a literal; quotes in it
      // toggle the flag for the rest of the text too.
      std::size_t Stop = P + 1;
      bool Quoted = false;
      for (; Stop < End; ++Stop) {
        const char D = In[Stop];
        if (IsQuote(D)) {
          InLiteral = !InLiteral;
          if (Stop == P + 1) Quoted = true;
        } else if (!InLiteral && IsDelimiter(D)) {
          break;
        }
      }
      std::string_view Name = In.substr(P + 1, Stop - P - 1);
      if (Quoted) Name = StripQuotes(Name);
      if (List != nullptr) List->CreateParam(ftUnknown, std::string(Name), ptUnknown);
      Out += '?';
      P = Stop;
      if (P == End) break;
      // The delimiter follows the marker unexamined: it is neither a colon
      // nor a quote.
      Out += In[P];
      ++P;
    } else {
      if (IsQuote(C)) InLiteral = !InLiteral;
      Out += C;
      ++P;
    }
  }
  Out.append(In.substr(P));
  Text = std::move(Out);
}

}  // namespace zephrin
