// The parameter list.
#include "zephrin/components/ParamList.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {

namespace {

// Packs "Name=Value" lines into one buffer of zero-terminated strings, with a descriptor for each
// giving its place. The constructor first splits the lines and adds up their sizes, then allocates
// once and fills buffer and descriptors in a second pass.
constexpr std::size_t MaxValueLength = 255;

}  // namespace

TODBCParamList::TODBCParamList(const TStrings* Params) {
  struct TLine {
    std::string Name;
    std::string Value;
  };
  std::vector<TLine> Lines;
  std::size_t Total = 0;
  if (Params != nullptr) {
    for (int I = 0; I < Params->Count(); ++I) {
      std::string Line = Params->Get(I);
      std::size_t Eq = Line.find('=');
      // Lines without "=" are dropped and not counted. "A=b=c" splits at the first one, giving the
      // value "b=c".
      if (Eq == std::string::npos) continue;
      Lines.push_back({Line.substr(0, Eq), Line.substr(Eq + 1)});
      Total += Lines.back().Value.size() + 1;
      // Offsets and lengths are stored in 16 bits, so the total must fit before the casts below.
      if (Total > 0xffff) IntOverflowError();
    }
  }
  FBufferSize = static_cast<std::uint16_t>(Total);
  FBuffer.assign(Total, 0);
  FFieldCount = static_cast<std::int32_t>(Lines.size());
  FFieldDescs.resize(Lines.size());
  std::size_t Offset = 0;
  for (std::size_t K = 0; K < Lines.size(); ++K) {
    TColumnDesc& D = FFieldDescs[K];
    const std::size_t Length = Lines[K].Value.size() + 1;
    // Numbered from 1, while FieldDesc takes an index from 0.
    D.SetIndex(static_cast<std::uint16_t>(K + 1));
    D.SetName(Lines[K].Name);
    D.SetFieldClass(fcZSTRING);
    D.SetDataOffset(static_cast<std::uint16_t>(Offset));
    D.SetDataLength(static_cast<std::uint16_t>(Length));
    // A 300-byte value keeps its 301-byte slot, but only 255 bytes are copied; the zero fill
    // terminates it.
    std::size_t Copy = std::min(Lines[K].Value.size(), MaxValueLength);
    std::memcpy(FBuffer.data() + Offset, Lines[K].Value.data(), Copy);
    Offset += Length;
  }
}

const TColumnDesc& TODBCParamList::FieldDesc(int Index) const {
  if (Index < 0 || Index >= FFieldCount) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FFieldDescs[static_cast<std::size_t>(Index)];
}

}  // namespace zephrin
