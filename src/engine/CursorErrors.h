// Private to the cursor sources: raising failures of ODBC calls and of the
// cursor's own checks.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Odbc.h"

namespace zephrin::cursor_detail {

/// Hands a failing return code to the diagnostics routine and makes sure the
/// operation ends with an exception, also where the routine stays silent.
[[noreturn]] inline void RaiseDiagnostics(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLRETURN Rc, const char* Call) {
  std::string SqlState;
  ReportDiagnostics(HandleType, Handle, Rc, SqlState, TAfterReport::KeepHandle, Call);
  throw EODBCError(NoDiagnosticText(Call, Rc), {}, Call != nullptr ? Call : "");
}

/// Raises `EODBCError` with a text of the engine's own, in the diagnostic
/// text's form, carrying `SqlState` and the text as its one record.
[[noreturn]] inline void RaiseEngineError(const char* SqlState, const std::string& Text) {
  std::vector<TDiagRecord> Records{{SqlState, 0, Text}};
  std::string Message = DiagnosticText(Records);
  throw EODBCError(std::move(Message), std::move(Records));
}

}  // namespace zephrin::cursor_detail
