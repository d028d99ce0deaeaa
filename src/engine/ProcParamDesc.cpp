// The procedure parameter description's name field.
#include "zephrin/engine/ProcParamDesc.h"

#include <cstring>

namespace zephrin {

// Keeps a name as zero-terminated text two bytes into the descriptor's raw bytes; SetName clears
// the whole field first, so Name finds a terminator even at full capacity.
std::string_view TProcParamDesc::Name() const {
  const char* Text = reinterpret_cast<const char*>(FBytes.data() + 2);
  return std::string_view(Text, strnlen(Text, NameCapacity + 1));
}

void TProcParamDesc::SetName(std::string_view Value) {
  const std::size_t Length = Value.size() < NameCapacity ? Value.size() : NameCapacity;
  std::memset(FBytes.data() + 2, 0, NameCapacity + 1);
  std::memcpy(FBytes.data() + 2, Value.data(), Length);
}

}  // namespace zephrin
