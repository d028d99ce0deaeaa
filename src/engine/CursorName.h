// Cursor names of dataset statements.
//
// A dataset's cursor statement is named when it is prepared, so that
// positioned UPDATE and DELETE statements can say "WHERE CURRENT OF <name>".
// The name is "S" followed by a number counted up once per preparation in
// this process ("S1", "S2", ...): short enough for every driver (at most 11
// characters), unique among the process's live statements, and the same for
// the cursor and its positioned statements because both read it here.
#pragma once

#include <string>

#include "zephrin/engine/Odbc.h"

namespace zephrin {

/// A new cursor name, never handed out before in this process.
std::string NewCursorName();

/// Records `Name` as the cursor name of `Statement`, replacing any earlier one.
void RememberCursorName(SQLHSTMT Statement, const std::string& Name);

/// The cursor name recorded for `Statement`; empty when it has none (it was
/// not prepared as a dataset cursor, or its driver offers no cursor names).
std::string CursorNameOf(SQLHSTMT Statement);

/// Drops what is recorded for `Statement`; called before the handle is
/// released, so that a later handle with the same value starts without a name.
void ForgetCursorName(SQLHSTMT Statement) noexcept;

}  // namespace zephrin
