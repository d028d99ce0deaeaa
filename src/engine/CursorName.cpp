// Cursor names of dataset statements: a process-wide counter and the names
// currently given, keyed by statement handle. Datasets on different threads
// prepare statements independently, so both are guarded.
#include "CursorName.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace zephrin {

namespace {

std::atomic<std::uint32_t> NameCounter{0};

struct NameTable {
  std::mutex Lock;
  std::unordered_map<SQLHSTMT, std::string> Names;
};

NameTable& Table() {
  static NameTable table;
  return table;
}

}  // namespace

std::string NewCursorName() {
  // The counter wraps only after four thousand million preparations; "S0"
  // is never given.
  std::uint32_t n = ++NameCounter;
  if (n == 0) n = ++NameCounter;
  std::string Name(1, 'S');
  Name += std::to_string(n);
  return Name;
}

void RememberCursorName(SQLHSTMT Statement, const std::string& Name) {
  NameTable& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  t.Names[Statement] = Name;
}

std::string CursorNameOf(SQLHSTMT Statement) {
  NameTable& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  auto it = t.Names.find(Statement);
  return it == t.Names.end() ? std::string() : it->second;
}

void ForgetCursorName(SQLHSTMT Statement) noexcept {
  NameTable& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  t.Names.erase(Statement);
}

}  // namespace zephrin
