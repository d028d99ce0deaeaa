// The screen cursor: an observable value that long calls set while they run.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace zephrin {

/// A screen cursor shape.
using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crSQLWait = -17;

/// Holds the screen cursor. Every `SetCursor` is reported to the observers
/// (also when the value does not change), so tests can see the sequence.
class TScreen {
 public:
  using TCursorObserver = std::function<void(TCursor Cursor)>;

  TScreen() = default;
  TScreen(const TScreen&) = delete;
  TScreen& operator=(const TScreen&) = delete;

  TCursor Cursor() const { return FCursor.load(); }
  void SetCursor(TCursor Value);

  /// Adds an observer; returns a handle for `RemoveCursorObserver`.
  int AddCursorObserver(TCursorObserver Observer);
  void RemoveCursorObserver(int Handle);

 private:
  std::atomic<TCursor> FCursor{crDefault};
  std::mutex FMutex;
  std::vector<std::pair<int, TCursorObserver>> FObservers;
  int FNextHandle = 1;
};

/// The process's screen, created on first use and never destroyed (so it
/// serves code that runs during exit too).
TScreen& GetScreen();

/// The screen by the framework's name: `Screen->SetCursor(crSQLWait)`.
/// Valid at any time, also during static initialisation.
class TScreenRef {
 public:
  TScreen* operator->() const { return &GetScreen(); }
  TScreen& operator*() const { return GetScreen(); }
  operator TScreen*() const { return &GetScreen(); }
};
inline constexpr TScreenRef Screen{};

/// Sets the screen cursor for the lifetime of the guard and sets `crDefault`
/// on every way out.
class TCursorGuard {
 public:
  explicit TCursorGuard(TCursor Cursor) { GetScreen().SetCursor(Cursor); }
  TCursorGuard(const TCursorGuard&) = delete;
  TCursorGuard& operator=(const TCursorGuard&) = delete;
  ~TCursorGuard() { GetScreen().SetCursor(crDefault); }
};

}  // namespace zephrin
