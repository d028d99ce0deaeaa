// The form designer as the editors see it: what they tell after a change.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "zephrin/rtl/Component.h"
#include "zephrin/rtl/Forms.h"

namespace zephrin {

/// The designer of one form: the form's components are edited through it.
/// A program that designs forms (the designer, a test) derives from it; the
/// editors call `Modified` after they changed a component.
class IFormDesigner : public IDesignerNotify {
 public:
  /// The form being designed.
  virtual TForm& Form() = 0;
  /// The names of the form's components that a reference property of the
  /// C++ class `Accepts` can take, in the form's order.
  std::vector<std::string> ComponentNames(const std::function<bool(TComponent*)>& Accepts);
};

/// The designer of `Component`'s owner when that owner is a form being
/// designed, else null.
IFormDesigner* DesignerOf(const TComponent* Component);

}  // namespace zephrin
