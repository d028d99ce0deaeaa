// The application object: title, exception reporting, main thread.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "zephrin/rtl/Component.h"
#include "zephrin/rtl/Sync.h"

namespace zephrin {

/// Handler of exceptions that the application reports.
using TExceptionEvent = std::function<void(TObject* Sender, std::exception_ptr E)>;

/// The application: the owner of forms created for it, its title, the
/// thread it started on, and the place where caught exceptions are reported.
class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* AOwner = nullptr);

  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }

  /// The thread that created the application object (the process's main
  /// thread for the global one).
  TThreadId MainThreadId() const { return FMainThreadId; }

  /// Reports the exception being handled (call inside a `catch` block).
  /// `EAbort` is silent. Otherwise, with `OnException` assigned, hands it the
  /// exception; without, shows its message (unchanged) in an error message
  /// dialog with an OK button. Never raises; does nothing when no exception
  /// is being handled.
  void HandleException(TObject* Sender) noexcept;
  /// Shows the message of `E` in an error message dialog.
  void ShowException(const std::exception& E) noexcept;

  const TExceptionEvent& OnException() const { return FOnException; }
  void SetOnException(TExceptionEvent Value) { FOnException = std::move(Value); }

 private:
  std::string FTitle;
  TThreadId FMainThreadId;
  TExceptionEvent FOnException;
};

/// The process's application object. It is created when the library is
/// loaded (on the loading thread, whose id becomes `MainThreadId`) or on
/// first use if that comes earlier, and is never destroyed, so it serves
/// code that runs during start-up and exit too.
TApplication& GetApplication();

/// The application object by the framework's name: `Application->Title()`,
/// and usable wherever a `TApplication*` or `TComponent*` is expected (as the
/// owner of forms). Valid at any time, also during static initialisation.
class TApplicationRef {
 public:
  TApplication* operator->() const { return &GetApplication(); }
  TApplication& operator*() const { return GetApplication(); }
  operator TApplication*() const { return &GetApplication(); }
};
inline constexpr TApplicationRef Application{};

/// Reports the exception being handled (call inside a `catch` block) through
/// the application object's `HandleException`; used by destructors, which
/// never raise. Never raises.
void ReportException(TObject* Sender) noexcept;

/// The message of an exception object (`what()`, or a fixed text for one
/// that is not a `std::exception`).
std::string ExceptionMessage(std::exception_ptr E);

}  // namespace zephrin
