// Private to the library: making the controls of a form in code.
#pragma once

#include <string>

#include "zephrin/rtl/Forms.h"

namespace zephrin::form_building {

/// A control of class `T` owned by `Form`, inside `Parent`, at the given
/// bounds.
template <class T>
T* Make(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
  auto* C = new T(Form);  // owned by the form
  C->SetName(Name);
  C->SetParent(Parent);
  C->SetBounds(Left, Top, Width, Height);
  return C;
}

/// A label sized to its caption, owned by `Form`, inside `Parent`; its
/// accelerator focuses `FocusControl` (null: none).
inline TLabel* MakeLabel(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top,
                         const std::string& Caption, TWinControl* FocusControl = nullptr) {
  auto* L = new TLabel(Form);
  L->SetName(Name);
  L->SetParent(Parent);
  L->SetLeft(Left);
  L->SetTop(Top);
  L->SetCaption(Caption);
  L->SetFocusControl(FocusControl);
  return L;
}

/// "<owner's name>.<component's name>" (an ownerless component: "." and
/// its name), the start of an editor form's caption.
inline std::string QualifiedName(const TComponent& Component) {
  const TComponent* Owner = Component.Owner();
  return (Owner != nullptr ? Owner->Name() : std::string()) + "." + Component.Name();
}

}  // namespace zephrin::form_building
