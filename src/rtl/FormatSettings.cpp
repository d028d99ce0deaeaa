#include "zephrin/rtl/FormatSettings.h"

#include <mutex>

namespace zephrin {

namespace {

struct GlobalSettings {
  std::mutex Mutex;
  std::shared_ptr<const TFormatSettings> Current = std::make_shared<const TFormatSettings>();
};

// Never destroyed: values may be formatted while the process exits.
GlobalSettings& Global() {
  static GlobalSettings& G = *new GlobalSettings;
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
