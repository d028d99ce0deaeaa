// Format settings installed for one test.
#pragma once

#include "zephrin/rtl/FormatSettings.h"

namespace zephrin::test {

/// Keeps the format settings in force when it is made and puts them back
/// when it goes, also when a failed assertion or an exception leaves the
/// test early; given settings, it installs them meanwhile.
class FormatSettingsScope {
 public:
  FormatSettingsScope() : FOld(*GetFormatSettings()) {}
  explicit FormatSettingsScope(const TFormatSettings& Settings) : FormatSettingsScope() { SetFormatSettings(Settings); }
  ~FormatSettingsScope() { SetFormatSettings(FOld); }
  FormatSettingsScope(const FormatSettingsScope&) = delete;
  FormatSettingsScope& operator=(const FormatSettingsScope&) = delete;

 private:
  TFormatSettings FOld;
};

}  // namespace zephrin::test
