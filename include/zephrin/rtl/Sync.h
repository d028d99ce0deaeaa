// A recursive critical section and the current thread's id.
#pragma once

#include <mutex>
#include <thread>

namespace zephrin {

/// A lock that the thread holding it may enter again; each `Enter` needs a
/// matching `Leave`. Also usable with `std::lock_guard`.
class TCriticalSection {
 public:
  TCriticalSection() = default;
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Enter() { FMutex.lock(); }
  void Leave() { FMutex.unlock(); }
  bool TryEnter() { return FMutex.try_lock(); }

  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::recursive_mutex FMutex;
};

/// Holds a critical section for its lifetime.
class TCriticalSectionGuard {
 public:
  explicit TCriticalSectionGuard(TCriticalSection& CS) : FCS(CS) { FCS.Enter(); }
  TCriticalSectionGuard(const TCriticalSectionGuard&) = delete;
  TCriticalSectionGuard& operator=(const TCriticalSectionGuard&) = delete;
  ~TCriticalSectionGuard() { FCS.Leave(); }

 private:
  TCriticalSection& FCS;
};

using TThreadId = std::thread::id;

/// The id of the calling thread.
inline TThreadId CurrentThreadId() { return std::this_thread::get_id(); }

}  // namespace zephrin
