#include "zephrin/rtl/FormatSettings.h"

#include <mutex>

namespace zephrin {

namespace {

struct GlobalSettings {
  std::mutex Mutex;
  std::shared_ptr<const TFormatSettings> Current = std::make_shared<const TFormatSettings>();
};

GlobalSettings& Global() {
  static GlobalSettings G;
  return G;
}

}  // namespace

std::shared_ptr<const TFormatSettings> GetFormatSettings() {
  GlobalSettings& G = Global();
  std::lock_guard Lock(G.Mutex);
  return G.Current;
}

void SetFormatSettings(const TFormatSettings& Settings) {
  auto Fresh = std::make_shared<const TFormatSettings>(Settings);
  GlobalSettings& G = Global();
  std::lock_guard Lock(G.Mutex);
  G.Current = std::move(Fresh);
}

const TFormatSettings& DriverFormatSettings() {
  static const TFormatSettings Driver = [] {
    TFormatSettings S;
    S.DecimalSeparator = '.';
    S.ThousandSeparator = ',';
    S.DateSeparator = '-';
    S.TimeSeparator = ':';
    S.ShortDateFormat = "yyyy-mm-dd";
    S.LongDateFormat = "yyyy-mm-dd";
    S.ShortTimeFormat = "hh:nn";
    S.LongTimeFormat = "hh:nn:ss";
    return S;
  }();
  return Driver;
}

}  // namespace zephrin
