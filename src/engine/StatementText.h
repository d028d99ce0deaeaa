// Private to the engine: the check of a text that goes into a statement the
// library composes (a table name, a filter condition, an order list): it
// must stay a part of that one statement on every engine. Callers outside
// the engine use `CheckStatementPart` (Rewrite.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zephrin {

/// Why a text cannot be a part of one statement; `None` when it can.
enum class TPartFault : std::uint8_t {
  None,
  /// A `;` outside a '...' literal and a "..." quoted name (in the SQL
  /// itself, in a comment or in a `...` or [...] name).
  Separator,
  /// A NUL character: the driver would read the statement only up to it.
  NulCharacter,
  /// A '...' literal or "..." quoted name that the text does not close.
  OpenQuote,
  /// A `...` or [...] name that the text does not close.
  OpenName,
  /// A /* comment without */, or a -- comment without a line end.
  OpenComment,
  /// A backslash right before the quote that closes a '...' or "...":
  /// MariaDB and PostgreSQL's E'...' take it for a quote inside the text.
  EscapedQuote,
  /// $$ or $tag$, a PostgreSQL dollar quote that the other engines do not
  /// know.
  DollarQuote,
  /// # outside quotes: MariaDB reads it as a comment to the line end.
  HashMark,
  /// -- followed by something other than a blank: MariaDB does not read it
  /// as a comment.
  DashDash,
  /// /* inside a block comment: PostgreSQL nests comments, the others do not.
  NestedComment,
  /// /*! or /*M!: MariaDB runs the text of such a comment.
  ExecutableComment,
  /// A carriage return without a line feed inside a -- comment: PostgreSQL
  /// ends the comment there, the others do not.
  CarriageReturn,
  /// A quote, a `;`, a comment mark, # or a dollar quote inside a `...` or
  /// [...] name: the engines that do not quote names that way read it as SQL.
  MarkInName,
  /// A quote or a mark like it inside a $name(...), @name(...) or
  /// :name(...) parameter, which SQLite reads as part of the name up to a
  /// blank or ")".
  MarkInParameter,
};

/// The answer of `ScanStatementPart`: the fault and the offset (from 0) of
/// the character that shows it; for a quote, name or comment left open, the
/// offset of its opening mark.
struct TPartScan {
  TPartFault Fault = TPartFault::None;
  std::size_t Position = 0;

  bool Accepted() const noexcept { return Fault == TPartFault::None; }
};

/// Reads `Text` as a part of one SQL statement and answers whether it can
/// stay one on every engine the library talks to (SQLite, PostgreSQL with
/// psqlODBC, MariaDB), and if not, the first fault.
///
/// The text is read by the quoting the engines share: '...' literals (''
/// inside), "..." quoted names ("" inside), `...` names (`` inside), [...]
/// names, -- comments to the line feed and /* */ comments. A `;` is accepted
/// only inside '...' and "...", the two quotings that every engine reads
/// alike; anywhere else, comments included, it is refused, and so is a NUL
/// character. A quote, name or comment the text leaves open is refused: it
/// would swallow what the statement adds after the text. A form that one
/// engine reads differently from the others is refused as well (see
/// `TPartFault`), since a quote would end in a different place there and a
/// `;` that looks quoted here could end the statement there.
///
/// A pure function: it reads nothing but `Text`.
TPartScan ScanStatementPart(std::string_view Text) noexcept;

/// A sentence saying what `Fault` is, for error messages ("a statement
/// separator (;) outside quotes").
std::string PartFaultText(TPartFault Fault);

}  // namespace zephrin
