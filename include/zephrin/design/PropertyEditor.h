// Property editors: how the object inspector shows and changes one published
// property of the selected components.
//
// An editor works on the first selected component (`GetComponent(0)`). The
// inspector asks `GetAttributes` what the editor offers: a value list
// (`GetValues`), a dialog (`Edit`), a read-only text. `GetValue` is the text
// shown; `SetValue` takes the text the user typed or chose.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zephrin/design/FormDesigner.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Published.h"
#include "zephrin/rtl/Set.h"

namespace zephrin {

/// What a property editor offers the inspector.
enum TPropertyAttribute : std::uint8_t {
  paValueList,       ///< `GetValues` lists the values to choose from
  paSubProperties,   ///< the value has properties of its own
  paDialog,          ///< `Edit` opens a dialog
  paMultiSelect,     ///< works on several selected components
  paAutoUpdate,      ///< each change is applied at once
  paSortList,        ///< the value list is shown sorted
  paReadOnly,        ///< the text cannot be typed over
  paRevertable,      ///< the value can be reverted to the inherited one
};
using TPropertyAttributes = TSet<TPropertyAttribute>;

/// A value that a property editor cannot store.
class EPropertyError : public Exception {
 public:
  using Exception::Exception;
};

/// Receives the values of `GetValues`, one at a time.
using TGetStrProc = std::function<void(const std::string& Value)>;

/// The base of all property editors. Without an override it shows and takes
/// the property's value as text by the property's kind (integers, floats,
/// Booleans, strings, enumerations by name, component references by name).
class TPropertyEditor {
 public:
  /// An editor for `Prop` of `Components` (at least one) on the form that
  /// `Designer` designs (null: no designer).
  TPropertyEditor(IFormDesigner* Designer, std::vector<TPersistent*> Components, const TPropInfo& Prop);
  TPropertyEditor(const TPropertyEditor&) = delete;
  TPropertyEditor& operator=(const TPropertyEditor&) = delete;
  virtual ~TPropertyEditor() = default;

  /// Default: `paRevertable`.
  virtual TPropertyAttributes GetAttributes();
  virtual std::string GetValue();
  /// Stores `Value` into every selected component; a text the property
  /// cannot take raises `EPropertyError` "Invalid property value".
  virtual void SetValue(const std::string& Value);
  /// Default: no values.
  virtual void GetValues(const TGetStrProc& Proc);
  /// Default: nothing.
  virtual void Edit();

  /// The property's name.
  const std::string& GetName() const { return FProp.Name; }
  const TPropInfo& Prop() const { return FProp; }
  /// The selected component at `Index` (0: the first one).
  TPersistent* GetComponent(int Index) const;
  int PropCount() const { return static_cast<int>(FComponents.size()); }
  IFormDesigner* Designer() const { return FDesigner; }
  /// Tells the designer (if any) that the property changed.
  void Modified();

 protected:
  /// The property's text value of the first component / set on every one.
  std::string GetStrValue() const;
  void SetStrValue(const std::string& Value);
  std::int64_t GetOrdValue() const;
  void SetOrdValue(std::int64_t Value);

 private:
  IFormDesigner* FDesigner;
  std::vector<TPersistent*> FComponents;  // not empty
  const TPropInfo& FProp;
};

/// An editor for an enumeration: a value list of the type's names.
class TEnumProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  /// `paMultiSelect`, `paValueList`, `paSortList`, `paRevertable`.
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
  void GetValues(const TGetStrProc& Proc) override;
  void SetValue(const std::string& Value) override;
};

/// An editor for a Boolean: the values False and True.
class TBoolProperty : public TEnumProperty {
 public:
  using TEnumProperty::TEnumProperty;
  std::string GetValue() override;
  void GetValues(const TGetStrProc& Proc) override;
  void SetValue(const std::string& Value) override;
};

/// An editor for a reference to another component: the names of the form's
/// components of the class the property takes.
class TComponentProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  /// `paMultiSelect`, `paValueList`, `paSortList`, `paRevertable`.
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
  void GetValues(const TGetStrProc& Proc) override;
  /// The name of a component of the form (empty: none).
  void SetValue(const std::string& Value) override;
};

/// An editor for a string list: shows "(TStrings)"; `Edit` opens a form
/// with a memo of the lines.
class TStringListProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  /// `paDialog`, `paRevertable`.
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
  void Edit() override;
};

/// An editor for an owned object without an editor of its own: shows the
/// object's class name in parentheses, read only.
class TClassProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  /// `paSubProperties`, `paReadOnly`.
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
};

}  // namespace zephrin
