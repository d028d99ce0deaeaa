// The property editor of `About`, which every component of the library
// publishes: it opens the About box.
#pragma once

#include <string>

#include "zephrin/design/PropertyEditor.h"

namespace zephrin {

/// Shows "(About...)", read only; `Edit` shows the About box (`TAbout`)
/// owned by `Application`, naming the class of the first selected
/// component.
class TAboutProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  void Edit() override;
  /// `paDialog`, `paReadOnly`.
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
};

}  // namespace zephrin
