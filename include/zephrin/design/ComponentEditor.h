// Component editors: the verbs the designer offers for a component (its
// context menu) and what a double click on it does.
#pragma once

#include <string>

#include "zephrin/design/FormDesigner.h"
#include "zephrin/rtl/Component.h"

namespace zephrin {

/// The base of all component editors. Without overrides it has no verbs and
/// `Edit` does nothing.
class TComponentEditor {
 public:
  TComponentEditor(TComponent* Component, IFormDesigner* Designer) : FComponent(Component), FDesigner(Designer) {}
  TComponentEditor(const TComponentEditor&) = delete;
  TComponentEditor& operator=(const TComponentEditor&) = delete;
  virtual ~TComponentEditor() = default;

  /// What a double click on the component does.
  virtual void Edit() {}
  /// Runs verb `Index`.
  virtual void ExecuteVerb(int Index) { (void)Index; }
  /// The caption of verb `Index` (empty for an index without verb).
  virtual std::string GetVerb(int Index) {
    (void)Index;
    return {};
  }
  virtual int GetVerbCount() { return 0; }

  TComponent* Component() const { return FComponent; }
  IFormDesigner* Designer() const { return FDesigner; }

 private:
  TComponent* FComponent;
  IFormDesigner* FDesigner;
};

}  // namespace zephrin
