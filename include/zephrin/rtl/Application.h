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
  /// With `OnException` assigned, hands it the exception; otherwise shows
  /// its message in an error message dialog, unless it is `EAbort`. Never
  /// raises; does nothing when no exception is being handled.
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

/// The process's application object (exists from start-up to exit).
TApplication& GetApplication();
/// The same object, by the framework's name.
extern TApplication* const Application;

/// Reports the exception being handled (call inside a `catch` block) through
/// the application object's `HandleException`; used by destructors, which
/// never raise. After the application object is gone (during exit), writes
/// the message to standard error instead. Never raises.
void ReportException(TObject* Sender) noexcept;

/// The message of an exception object (`what()`, or a fixed text for one
/// that is not a `std::exception`).
std::string ExceptionMessage(std::exception_ptr E);

}  // namespace zephrin
