// Long values shared by the tests of long-data reading.
#pragma once

#include <cstddef>
#include <string>

namespace zephrin::test {

/// 1 MB of text: lines of 63 letters, each ended by a line feed.
inline std::string BigMemo() {
  std::string Text(1 << 20, ' ');
  for (std::size_t I = 0; I < Text.size(); ++I) Text[I] = I % 64 == 63 ? '\n' : static_cast<char>('a' + I % 26);
  return Text;
}

/// 1 MB in which every byte value occurs, zero bytes included.
inline std::string BigBinary() {
  std::string Bytes(1 << 20, '\0');
  for (std::size_t I = 0; I < Bytes.size(); ++I) Bytes[I] = static_cast<char>((I * 7 + I / 256) % 256);
  return Bytes;
}

}  // namespace zephrin::test
