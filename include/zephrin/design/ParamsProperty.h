// The property editor of the `Params` of queries and stored procedures: a
// dialog that edits a copy of the parameters.
#pragma once

#include <string>

#include "zephrin/design/PropertyEditor.h"

namespace zephrin {

/// Shows "(TODBCParams)"; `Edit` opens the parameter form of the first
/// selected component (`TParamsEdit` for a `TODBCQuery`, `TPParamsEdit` for
/// a `TODBCStoredProc`; nothing for another component) on a working copy of
/// its parameters, captioned "<owner>.<name> Parameters". Closing the form
/// with OK replaces the component's parameters with the edited copy and
/// tells the designer; any other way out changes nothing.
class TParamsEditProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  void Edit() override;
  /// `paDialog`.
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
};

}  // namespace zephrin
