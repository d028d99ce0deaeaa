// Texts between the library (UTF-8 std::string) and Qt (QString).
#pragma once

#include <QString>

#include <string>

namespace zephrin::qt {

inline QString FromUtf8(const std::string& Text) {
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

inline std::string ToUtf8(const QString& Text) {
  const QByteArray Bytes = Text.toUtf8();
  return std::string(Bytes.constData(), static_cast<std::size_t>(Bytes.size()));
}

}  // namespace zephrin::qt
