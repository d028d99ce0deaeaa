// The installed format settings and the fixed settings of driver texts. Values
// are converted row by row, so each thread keeps its own copy of the installed
// settings and takes the lock only after a new installation.
#include "zephrin/rtl/FormatSettings.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zephrin {

namespace {

struct GlobalSettings {
  std::mutex Mutex;
  std::shared_ptr<const TFormatSettings> Current = std::make_shared<const TFormatSettings>();
  // Counts installations, so that each thread can keep its own copy of the
  // pointer and take the lock only after a change.
  std::atomic<std::uint64_t> Generation{1};
};

// Never destroyed: values may be formatted while the process exits.
GlobalSettings& Global() {
  static GlobalSettings& G = *new GlobalSettings;
  return G;
}

}  // namespace

std::shared_ptr<const TFormatSettings> GetFormatSettings() {
  // Numbers and dates are converted by the row; the common case reads a
  // thread's own copy without taking the lock.
  thread_local std::shared_ptr<const TFormatSettings> Cached;
  thread_local std::uint64_t CachedGeneration = 0;
  GlobalSettings& G = Global();
  if (G.Generation.load(std::memory_order_acquire) != CachedGeneration) {
    std::lock_guard Lock(G.Mutex);
    Cached = G.Current;
    CachedGeneration = G.Generation.load(std::memory_order_relaxed);
  }
  return Cached;
}

void SetFormatSettings(const TFormatSettings& Settings) {
  auto Fresh = std::make_shared<const TFormatSettings>(Settings);
  GlobalSettings& G = Global();
  std::lock_guard Lock(G.Mutex);
  G.Current = std::move(Fresh);
  G.Generation.fetch_add(1, std::memory_order_release);
}

const TFormatSettings& DriverFormatSettings() {
  // Never destroyed, like the application's settings.
  static const TFormatSettings& Driver = *[] {
    TFormatSettings S;
    S.DecimalSeparator = '.';
    S.ThousandSeparator = ',';
    S.DateSeparator = '-';
    S.TimeSeparator = ':';
    S.ShortDateFormat = "yyyy-mm-dd";
    S.LongDateFormat = "yyyy-mm-dd";
    S.ShortTimeFormat = "hh:nn";
    S.LongTimeFormat = "hh:nn:ss";
    return new TFormatSettings(S);
  }();
  return Driver;
}

}  // namespace zephrin
