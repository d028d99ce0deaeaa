// A modal form worked on the terminal: drawn as lines of text, its controls
// visited in tab order and worked with the keyboard.
#pragma once

#include "rtl/TerminalIO.h"
#include "zephrin/rtl/Forms.h"

namespace zephrin::terminal {

/// Shows `Form` and lets the user work it until it closes; returns its modal
/// result. Events of the form's controls fire as when a user works them; an
/// exception from one is reported through the application object and the
/// form stays open.
TModalResult RunForm(const TTerminalIO& IO, TForm& Form);

}  // namespace zephrin::terminal
