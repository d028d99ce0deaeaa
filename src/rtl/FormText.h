// The parsed form of a form file, shared by the reader and the fuzz target's
// checks: objects with their property lines and children, and the values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zephrin::formtext {

struct TItem;

struct TValue {
  enum TKind : std::uint8_t { vInteger, vFloat, vString, vIdent, vSet, vList, vBinary, vCollection };
  TKind Kind = vInteger;
  std::int64_t Int = 0;
  double Float = 0;
  std::string Text;                // vString, vIdent; vBinary: the bytes
  std::vector<std::string> Items;  // vSet: the names; vList: the lines
  std::vector<TItem> Collection;   // vCollection
};

struct TProperty {
  std::string Name;  // as written, possibly dotted ("Params.Data")
  int Line = 0;
  TValue Value;
};

struct TItem {
  int Line = 0;
  std::vector<TProperty> Props;
};

struct TObject {
  std::string Name;
  std::string ClassName;
  int Line = 0;
  std::vector<TProperty> Props;
  std::vector<TObject> Children;
};

/// Parses a whole form file; refuses it with `EFormError`.
std::vector<TObject> Parse(const std::string& Text);

/// Nesting of objects and collections the parser accepts.
inline constexpr int MaxDepth = 64;

}  // namespace zephrin::formtext
