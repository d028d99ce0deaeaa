// Private to the components layer: the scanner that finds the ":Name"
// parameters of a query's SQL text and turns them into the "?" markers the
// driver binds by position.
#pragma once

#include <string>

namespace zephrin {

class TODBCParams;

/// Scans an SQL text for parameters written ":Name" and rewrites it in place
/// for the driver: each parameter becomes "?", and "::" becomes ":". The text
/// only ever gets shorter. For every parameter found, in the order of the
/// text, `List` (when not null) gets `CreateParam(ftUnknown, Name,
/// ptUnknown)`; names are not checked for duplicates, so every occurrence
/// makes a parameter of its own, and the parameters already in `List` stay.
///
/// The rules:
/// - One in-literal flag, off at the start, is shared by the apostrophe and
///   the double quote: each of them toggles it, whichever opened the
///   literal. So an apostrophe between double quotes ("it's") closes the
///   literal for the scanner, and a colon after it counts as outside.
/// - A colon outside a literal that is not followed by a colon starts a
///   parameter. Its name runs from after the colon up to, not including,
///   the first delimiter met while the flag is off, or to the end of the
///   text. The delimiters are the line feed, the carriage return, the
///   blank, ")", "," and ";" only; a tab, an operator or another colon
///   belongs to the name (":A:B" is one parameter "A:B", ":A=1" one
///   parameter "A=1"). Quotes inside the name toggle the flag as anywhere
///   else, so a delimiter between quotes does not end it.
/// - A name whose first character is a quote is a quoted name: it loses a
///   leading apostrophe, then a trailing apostrophe, then a leading double
///   quote, then a trailing double quote, each if present, one after the
///   other (":'Order Date'" is "Order Date", ":'A'x" is "A'x"). Other names
///   are taken as they stand.
/// - The colon becomes "?" and the name is removed; the delimiter that
///   ended the name stays right after the "?" and is not looked at again.
/// - A colon outside a literal followed by a colon is a literal colon: the
///   pair becomes one ":" and the scan goes on after it (":::A" is ":?"
///   with parameter "A").
/// - Inside a literal a colon is text.
///
/// Edge cases, as the rules give them: a colon at the end of the text, or
/// followed directly by a delimiter, is a parameter with an empty name
/// ("a = :" is "a = ?"). A literal that a name opens and does not close
/// makes the name run to the end of the text. The text counts as ending at
/// its first NUL character, as a zero-terminated text would: the NUL and
/// everything after it are kept unchanged and not scanned.
///
/// When creating a parameter raises (only for want of memory), `Text` is
/// left as it was and `List` keeps the parameters created before.
void CreateParams(TODBCParams* List, std::string& Text);

}  // namespace zephrin
