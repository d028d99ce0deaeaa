// Design-time registration: palette pages and the editor registries.
#include "zephrin/design/Registration.h"

#include <algorithm>
#include <mutex>

#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

namespace {

// Keeps the palette pages and the editor registrations in one shared registry and picks the best
// editor for a component or property. The Register functions fill three lists, and the Create
// functions search them by distance in the class hierarchy, falling back to built-in editors when
// nothing matches. Each access to the lists takes the registry's mutex. Order of registration
// matters, because a later entry wins a tie.
struct TPropertyEditorEntry {
  std::type_index PropertyType;
  const TClassInfo* ComponentClass;  // null: any class
  std::string PropertyName;          // empty: any name
  TPropertyEditorClass Editor;
};

// Unlike in a property entry, a null class here matches nothing, as InheritanceDistance gives -1
// for it.
struct TComponentEditorEntry {
  const TClassInfo* ComponentClass;
  TComponentEditorClass Editor;
};

struct TRegistry {
  // Guards all three lists. It is not recursive, so a function holding it must not call another
  // one that locks; CreatePropertyEditor therefore calls FindPropertyEditor without holding it.
  std::mutex Mutex;
  std::vector<std::pair<std::string, std::vector<const TClassInfo*>>> Pages;  // in order of registration
  std::vector<TPropertyEditorEntry> PropertyEditors;                          // in order of registration
  std::vector<TComponentEditorEntry> ComponentEditors;
};

// Built on the first call, so registrations made while other static objects are being set up find
// it ready.
TRegistry& Registry() {
  static TRegistry R;
  return R;
}

// How many steps up from `Class` its base `Base` is; −1 when `Class` does not
// derive from `Base`.
int InheritanceDistance(const TClassInfo* Class, const TClassInfo* Base) {
  for (int Steps = 0; Class != nullptr; ++Steps) {
    if (Class == Base) return Steps;
    // Bases are found by name. A base without class information ends the walk, and anything above
    // it then counts as unrelated.
    Class = Class->BaseName.empty() ? nullptr : FindClassInfo(Class->BaseName);
  }
  return -1;
}

}  // namespace

// Adds to an existing page or appends a new one. Null classes and classes already on the page are
// skipped, so repeated calls keep the first order.
void RegisterComponents(const std::string& Page, const std::vector<const TClassInfo*>& Classes) {
  TRegistry& R = Registry();
  std::lock_guard Lock(R.Mutex);
  auto It = std::find_if(R.Pages.begin(), R.Pages.end(), [&](const auto& P) { return P.first == Page; });
  // The iterator is taken from insert because growing the vector can invalidate the old one.
  if (It == R.Pages.end()) It = R.Pages.insert(R.Pages.end(), {Page, {}});
  for (const TClassInfo* C : Classes)
    if (C != nullptr && std::find(It->second.begin(), It->second.end(), C) == It->second.end())
      It->second.push_back(C);
}

void RegisterPropertyEditor(std::type_index PropertyType, const TClassInfo* ComponentClass,
                            const std::string& PropertyName, TPropertyEditorClass Editor) {
  TRegistry& R = Registry();
  std::lock_guard Lock(R.Mutex);
  // The same registration made again moves to the end instead of being kept twice.
  std::erase_if(R.PropertyEditors, [&](const TPropertyEditorEntry& E) {
    // All four parts must match. A different editor for the same property stays beside the old
    // entry and wins the lookup by being later.
    return E.PropertyType == PropertyType && E.ComponentClass == ComponentClass && E.PropertyName == PropertyName &&
           E.Editor.Type == Editor.Type;
  });
  R.PropertyEditors.push_back({PropertyType, ComponentClass, PropertyName, std::move(Editor)});
}

void RegisterComponentEditor(const TClassInfo* ComponentClass, TComponentEditorClass Editor) {
  TRegistry& R = Registry();
  std::lock_guard Lock(R.Mutex);
  std::erase_if(R.ComponentEditors, [&](const TComponentEditorEntry& E) {
    return E.ComponentClass == ComponentClass && E.Editor.Type == Editor.Type;
  });
  R.ComponentEditors.push_back({ComponentClass, std::move(Editor)});
}

std::vector<std::string> PalettePages() {
  TRegistry& R = Registry();
  std::lock_guard Lock(R.Mutex);
  std::vector<std::string> Names;
  for (const auto& P : R.Pages) Names.push_back(P.first);
  return Names;
}

// Returns a copy made under the lock, so later registrations do not alter the caller's list. An
// unknown page gives an empty one.
std::vector<const TClassInfo*> PaletteClasses(const std::string& Page) {
  TRegistry& R = Registry();
  std::lock_guard Lock(R.Mutex);
  for (const auto& P : R.Pages)
    if (P.first == Page) return P.second;
  return {};
}

// Ranks the matching registrations: a nearer component class first (any
// class ranks after every real base), then one naming the property, then the
// later registration.
const TPropertyEditorClass* FindPropertyEditor(const TClassInfo& ComponentClass, const TPropInfo& Prop) {
  TRegistry& R = Registry();
  std::lock_guard Lock(R.Mutex);
  const TPropertyEditorEntry* Best = nullptr;
  int BestDistance = 0;
  bool BestNamed = false;
  for (const TPropertyEditorEntry& E : R.PropertyEditors) {
    if (E.PropertyType != Prop.ValueType) continue;
    if (!E.PropertyName.empty() && !SameText(E.PropertyName, Prop.Name)) continue;
    // 1 << 20 is 1048576, far more than any real depth of inheritance, so a match on any class
    // loses to every match on a real base.
    int Distance = E.ComponentClass == nullptr ? 1 << 20 : InheritanceDistance(&ComponentClass, E.ComponentClass);
    if (Distance < 0) continue;
    bool Named = !E.PropertyName.empty();
    // An unnamed entry at distance 1 beats a named one at distance 2. At equal distance an unnamed
    // entry cannot replace a named one (0 >= 1 is false), while two of the same sort let the later
    // one win.
    if (Best == nullptr || Distance < BestDistance || (Distance == BestDistance && Named >= BestNamed)) {
      Best = &E;
      BestDistance = Distance;
      BestNamed = Named;
    }
  }
  return Best != nullptr ? &Best->Editor : nullptr;
}

std::unique_ptr<TPropertyEditor> CreatePropertyEditor(IFormDesigner* Designer, TComponent& Component,
                                                      const TPropInfo& Prop) {
  // The lookup uses the runtime class. Without class information the registry is skipped and the
  // kind of property decides.
  const TClassInfo* Class = FindClassInfo(typeid(Component));
  if (Class != nullptr)
    if (const TPropertyEditorClass* E = FindPropertyEditor(*Class, Prop)) return E->Create(Designer, {&Component}, Prop);
  std::vector<TPersistent*> Selected{&Component};
  switch (Prop.Kind) {
    case TPropKind::Boolean:
      return std::make_unique<TBoolProperty>(Designer, Selected, Prop);
    case TPropKind::Enum:
      return std::make_unique<TEnumProperty>(Designer, Selected, Prop);
    case TPropKind::Component:
      return std::make_unique<TComponentProperty>(Designer, Selected, Prop);
    case TPropKind::Strings:
      return std::make_unique<TStringListProperty>(Designer, Selected, Prop);
    case TPropKind::Object:
    case TPropKind::Collection:
      return std::make_unique<TClassProperty>(Designer, Selected, Prop);
    // Integers, floats, strings and sets use the base editor, which shows a set but refuses text
    // for it.
    default:
      return std::make_unique<TPropertyEditor>(Designer, Selected, Prop);
  }
}

std::unique_ptr<TComponentEditor> CreateComponentEditor(TComponent& Component, IFormDesigner* Designer) {
  const TClassInfo* Class = FindClassInfo(typeid(Component));
  const TComponentEditorClass* Best = nullptr;
  {
    // The lock ends with this block, before Create runs, so an editor that calls the registry
    // while being built does not wait on a mutex its own thread holds.
    TRegistry& R = Registry();
    std::lock_guard Lock(R.Mutex);
    int BestDistance = 0;
    for (const TComponentEditorEntry& E : R.ComponentEditors) {
      // A null Class gives -1 for every entry, which leads to the default editor below.
      int Distance = InheritanceDistance(Class, E.ComponentClass);
      if (Distance < 0) continue;
      // Distances of 2, 1, 1 pick the third entry: <= lets the later of two equals win.
      if (Best == nullptr || Distance <= BestDistance) {
        Best = &E.Editor;
        BestDistance = Distance;
      }
    }
  }
  if (Best != nullptr) return Best->Create(&Component, Designer);
  return std::make_unique<TComponentEditor>(&Component, Designer);
}

// Empties the three lists together; until something registers again, lookups end in the built-in
// editors.
void ClearDesignRegistrations() {
  TRegistry& R = Registry();
  std::lock_guard Lock(R.Mutex);
  R.Pages.clear();
  R.PropertyEditors.clear();
  R.ComponentEditors.clear();
}

}  // namespace zephrin
