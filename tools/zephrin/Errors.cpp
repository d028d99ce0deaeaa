// Failure texts: the diagnostic records of an ODBC error as the server gave
// them, so that a user sees the SQLSTATE and the server's own message.
#include "Errors.h"

#include <cstdio>

#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Messages.h"

namespace zephrin::tool {

namespace {

// Drops the line break a driver may leave at the end of its message.
std::string Trimmed(std::string Text) {
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' ')) Text.pop_back();
  return Text;
}

}  // namespace

std::string ErrorText(const std::exception& E) {
  const auto* Odbc = dynamic_cast<const EODBCError*>(&E);
  if (Odbc == nullptr || Odbc->Records().empty()) return Trimmed(E.what());
  // A sentence of the library before the driver's lines ("Invalid Expression
  // in FilterParams") stays in front of them.
  std::string Text;
  const std::string Message = Odbc->Message();
  if (Message.rfind(SODBC32Error, 0) != 0) Text = Trimmed(Message.substr(0, Message.find_first_of("\r\n")));
  for (const TDiagRecord& R : Odbc->Records()) {
    if (!Text.empty()) Text += '\n';
    Text += "ERROR " + R.SqlState + ": " + Trimmed(R.Message);
  }
  return Text;
}

void ReportError(const std::exception& E) {
  std::fflush(stdout);
  std::fprintf(stderr, "zephrin: %s\n", ErrorText(E).c_str());
}

}  // namespace zephrin::tool
