// The form designer's notification and the names of a form's components.
#include "zephrin/design/FormDesigner.h"

namespace zephrin {

// Lists a form's named components, optionally filtered, and finds the designer behind a component.
std::vector<std::string> IFormDesigner::ComponentNames(const std::function<bool(TComponent*)>& Accepts) {
  std::vector<std::string> Names;
  TForm& F = Form();
  for (int I = 0; I < F.ComponentCount(); ++I) {
    TComponent* C = F.Components(I);
    // An empty `Accepts` lets each named component through; the name is tested first.
    if (!C->Name().empty() && (!Accepts || Accepts(C))) Names.push_back(C->Name());
  }
  return Names;
}

IFormDesigner* DesignerOf(const TComponent* Component) {
  if (Component == nullptr) return nullptr;
  // Only a component owned directly by a form has a designer, so callers must expect null.
  auto* Form = dynamic_cast<TForm*>(Component->Owner());
  if (Form == nullptr) return nullptr;
  return dynamic_cast<IFormDesigner*>(Form->Designer());
}

}  // namespace zephrin
