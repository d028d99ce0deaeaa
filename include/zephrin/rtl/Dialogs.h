// The message dialog: a text with a type and buttons, answered by a modal
// result. Shown by the installed presenter; never raises.
#pragma once

#include <cstdint>
#include <string>

#include "zephrin/rtl/Set.h"

namespace zephrin {

enum TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : std::uint8_t {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

/// How a modal form or dialog was closed.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

/// The modal result a button stands for (mbOK: mrOk, ..., mbHelp: mrNone).
TModalResult ModalResultOf(TMsgDlgBtn Button);

/// Hands the dialog to the installed presenter and returns its answer.
/// Never raises: a presenter that fails is reported on standard error and
/// the answer is `mrCancel`.
TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx = 0);

/// A message with a single OK button (`mtCustom`).
void ShowMessage(const std::string& Msg);

}  // namespace zephrin
