// The screen cursor: setting it tells every observer and ignores their
// failures, since the cursor is set on the way out of failing calls. The object
// is never destroyed, so it still works while the process exits.
#include "zephrin/rtl/Screen.h"

#include <algorithm>

namespace zephrin {

void TScreen::SetCursor(TCursor Value) {
  FCursor.store(Value);
  std::vector<TCursorObserver> Observers;
  {
    std::lock_guard Lock(FMutex);
    for (auto& [Handle, Observer] : FObservers) Observers.push_back(Observer);
  }
  // Setting the cursor never fails: it is done on the way out of failing
  // calls, in destructors. Observers only watch.
  for (auto& Observer : Observers) {
    try {
      Observer(Value);
    } catch (...) {
    }
  }
}

int TScreen::AddCursorObserver(TCursorObserver Observer) {
  std::lock_guard Lock(FMutex);
  int Handle = FNextHandle++;
  FObservers.emplace_back(Handle, std::move(Observer));
  return Handle;
}

void TScreen::RemoveCursorObserver(int Handle) {
  std::lock_guard Lock(FMutex);
  std::erase_if(FObservers, [Handle](const auto& Entry) { return Entry.first == Handle; });
}

TScreen& GetScreen() {
  // Never destroyed: components stopped during exit may still set the cursor.
  static TScreen& S = *new TScreen;
  return S;
}

}  // namespace zephrin
