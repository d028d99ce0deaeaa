// The About property editor.
#include "zephrin/design/AboutProperty.h"

#include <memory>

#include "zephrin/design/About.h"
#include "zephrin/rtl/Application.h"

namespace zephrin {

// Shows a fixed, read-only text in the property list and, on editing, opens the modal About box
// headed with the first selected component's class name.
void TAboutProperty::Edit() {
  auto Box = std::make_unique<TAbout>(Application);
  Box->SetComponentName(GetComponent(0)->ClassName());
  Box->ShowModal();
}

TPropertyAttributes TAboutProperty::GetAttributes() { return {paDialog, paReadOnly}; }

std::string TAboutProperty::GetValue() { return "(About...)"; }

}  // namespace zephrin
