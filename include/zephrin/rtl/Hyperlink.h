// Opening a web address or a document with the desktop's default handler.
#pragma once

#include <string>

namespace zephrin {

/// Opens `Address` with the desktop's default handler: runs `xdg-open`,
/// found on `PATH`, with the address as its one argument (an argument
/// vector, never a shell), its standard streams on /dev/null. Waits a few
/// seconds for the opener to finish; one still running then (a browser it
/// started in the foreground) counts as opened and is left to run.
///
/// Returns false, with a sentence saying why in `Why` (when given), when
/// there is no desktop (neither `DISPLAY` nor `WAYLAND_DISPLAY` is set),
/// `xdg-open` is not found or cannot be started, or it ends with a failure;
/// also for an empty address or one starting with "-", which the opener
/// would take for an option. Never raises.
bool OpenDocument(const std::string& Address, std::string* Why = nullptr);

}  // namespace zephrin
