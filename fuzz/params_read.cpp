// Fuzz target: the reader of a parameter collection's stored form.
//
// Any bytes may reach `ReadBinaryData` from a component stream. The reader
// may refuse them only with one of the library's own errors; anything else
// (a crash, a sanitizer report, a foreign exception) is a fault. A block that
// is read is written again, and that form must read back and write to the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zephrin/components/Params.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Stream.h"

using namespace zephrin;

namespace {

bool ReadForm(TODBCParams& List, const std::uint8_t* Data, std::size_t Size) {
  TMemoryStream Stream;
  if (Size > 0) Stream.WriteBuffer(Data, static_cast<std::int64_t>(Size));
  Stream.SetPosition(0);
  try {
    List.ReadBinaryData(Stream);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool WriteForm(const TODBCParams& List, TMemoryStream& Stream) {
  try {
    List.WriteBinaryData(Stream);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TODBCParams List;
  if (!ReadForm(List, Data, Size)) return 0;

  TMemoryStream First;
  if (!WriteForm(List, First)) return 0;
  TODBCParams Again;
  if (!ReadForm(Again, First.Memory(), static_cast<std::size_t>(First.Size()))) std::abort();
  TMemoryStream Second;
  if (!WriteForm(Again, Second)) std::abort();
  if (First.Size() != Second.Size() ||
      std::memcmp(First.Memory(), Second.Memory(), static_cast<std::size_t>(First.Size())) != 0)
    std::abort();
  return 0;
}
