// Design-time registration: the component palette and which property and
// component editors serve which components.
//
// A package's `Register` procedure calls these once when the designer loads
// it. Lookups answer with the most specific registration: for a property,
// one for the component's class (or its nearest base) beats one for any
// class, one naming the property beats one for every property of its type,
// and among equals the later one wins.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "zephrin/design/ComponentEditor.h"
#include "zephrin/design/PropertyEditor.h"
#include "zephrin/rtl/Published.h"

namespace zephrin {

/// A class of property editors: its C++ type and how to make one.
struct TPropertyEditorClass {
  std::type_index Type = typeid(void);
  std::function<std::unique_ptr<TPropertyEditor>(IFormDesigner*, std::vector<TPersistent*>, const TPropInfo&)> Create;
};
/// The property editor class `E`.
template <class E>
TPropertyEditorClass PropertyEditorClass() {
  return {typeid(E), [](IFormDesigner* D, std::vector<TPersistent*> C, const TPropInfo& P) {
            return std::unique_ptr<TPropertyEditor>(new E(D, std::move(C), P));
          }};
}

/// A class of component editors.
struct TComponentEditorClass {
  std::type_index Type = typeid(void);
  std::function<std::unique_ptr<TComponentEditor>(TComponent*, IFormDesigner*)> Create;
};
template <class E>
TComponentEditorClass ComponentEditorClass() {
  return {typeid(E), [](TComponent* C, IFormDesigner* D) { return std::unique_ptr<TComponentEditor>(new E(C, D)); }};
}

/// The registered class of the C++ type `C` (raises `EComponentError` when
/// `C` is not registered).
template <class C>
const TClassInfo* ClassOf() {
  const TClassInfo* Info = FindClassInfo(typeid(C));
  if (Info == nullptr) throw EComponentError(std::string("Class not registered: ") + typeid(C).name());
  return Info;
}

/// Puts `Classes` on the palette page `Page`, after the ones already there
/// (a class already on the page stays where it is).
void RegisterComponents(const std::string& Page, const std::vector<const TClassInfo*>& Classes);
/// `Editor` serves properties whose value is of `PropertyType`, on
/// components of `ComponentClass` and classes derived from it (null: any
/// class), named `PropertyName` (empty: any name). The same registration
/// made again replaces the earlier one and counts as the later.
void RegisterPropertyEditor(std::type_index PropertyType, const TClassInfo* ComponentClass,
                            const std::string& PropertyName, TPropertyEditorClass Editor);
/// `Editor` serves components of `ComponentClass` and classes derived from it
/// (made again: as for property editors).
void RegisterComponentEditor(const TClassInfo* ComponentClass, TComponentEditorClass Editor);

/// The palette pages in order of registration, and the classes of a page.
std::vector<std::string> PalettePages();
std::vector<const TClassInfo*> PaletteClasses(const std::string& Page);

/// The editor class registered for `Prop` of a component of `ComponentClass`,
/// or null when none is.
const TPropertyEditorClass* FindPropertyEditor(const TClassInfo& ComponentClass, const TPropInfo& Prop);
/// An editor for property `Prop` of `Component`: the registered one, or the
/// default one for the property's kind.
std::unique_ptr<TPropertyEditor> CreatePropertyEditor(IFormDesigner* Designer, TComponent& Component,
                                                      const TPropInfo& Prop);
/// The editor for `Component`: the registered one for its class or nearest
/// base, else a `TComponentEditor` without verbs.
std::unique_ptr<TComponentEditor> CreateComponentEditor(TComponent& Component, IFormDesigner* Designer);

/// Forgets every registration (for a designer that reloads its packages).
void ClearDesignRegistrations();

}  // namespace zephrin
