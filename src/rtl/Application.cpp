// The application object and exception reporting: an exception goes to the
// OnException handler or else to an error dialog, EAbort shows nothing, and
// what the handler or dialog fails to show goes to standard error. The object
// is created as the library loads, making the loading thread its main thread.
#include "zephrin/rtl/Application.h"

#include <cstdio>

#include "zephrin/rtl/Dialogs.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

namespace {

void WriteToStandardError(const std::string& Msg) noexcept {
  std::fprintf(stderr, "Error: %s\n", Msg.c_str());
  std::fflush(stderr);
}

}  // namespace

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), FMainThreadId(CurrentThreadId()) {}

void TApplication::HandleException(TObject* Sender) noexcept {
  std::exception_ptr E = std::current_exception();
  if (!E) return;
  try {
    try {
      std::rethrow_exception(E);
    } catch (const EAbort&) {
      return;  // the silent exception shows nothing and reaches no handler
    } catch (...) {
    }
    if (FOnException) {
      FOnException(Sender, E);
      return;
    }
    try {
      std::rethrow_exception(E);
    } catch (const std::exception& Ex) {
      ShowException(Ex);
    } catch (...) {
      MessageDlg(ExceptionMessage(E), mtError, {mbOK}, 0);
    }
  } catch (...) {
    // The handler itself failed: the report must still reach someone.
    try {
      WriteToStandardError(ExceptionMessage(E));
    } catch (...) {
    }
  }
}

void TApplication::ShowException(const std::exception& E) noexcept {
  try {
    const auto* Ex = dynamic_cast<const Exception*>(&E);
    MessageDlg(E.what(), mtError, {mbOK}, Ex != nullptr ? Ex->HelpContext() : 0);
  } catch (...) {
    WriteToStandardError(E.what());
  }
}

TApplication& GetApplication() {
  // Never destroyed: components torn down during exit still report through
  // it, and forms it owns may outlive every other static object.
  static TApplication& App = *new TApplication(nullptr);
  return App;
}

namespace {
// Creates the application object while the library loads, so that its main
// thread is the loading thread.
[[maybe_unused]] const bool GApplicationCreated = (GetApplication(), true);
}  // namespace

void ReportException(TObject* Sender) noexcept { GetApplication().HandleException(Sender); }

std::string ExceptionMessage(std::exception_ptr E) {
  if (!E) return std::string();
  try {
    std::rethrow_exception(E);
  } catch (const std::exception& Ex) {
    return Ex.what();
  } catch (...) {
    return "Unknown exception";
  }
}

}  // namespace zephrin
