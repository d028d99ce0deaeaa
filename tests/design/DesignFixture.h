// Helpers for the design-time tests: a form being designed with its
// designer, the scripted presenter installed for one test, and the editors
// the registration gives a component's property.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zephrin/design/FormDesigner.h"
#include "zephrin/design/Register.h"
#include "zephrin/design/Registration.h"
#include "zephrin/rtl/Presenter.h"
#include "zephrin/rtl/ScriptedPresenter.h"

namespace zephrin::test {

// A form "Form1" in a designer that counts the modifications it is told of.
// Components created with `Form()` as owner are being designed.
class TTestDesigner : public IFormDesigner {
 public:
  TTestDesigner() : FForm(std::make_unique<TForm>(nullptr)) {
    FForm->SetName("Form1");
    FForm->SetDesigner(this);
  }
  ~TTestDesigner() override { FForm.reset(); }
  TTestDesigner(const TTestDesigner&) = delete;
  TTestDesigner& operator=(const TTestDesigner&) = delete;

  TForm& Form() override { return *FForm; }
  void Modified() override { ++FModified; }
  int ModifiedCount() const { return FModified; }

 private:
  std::unique_ptr<TForm> FForm;
  int FModified = 0;
};

// The scripted presenter, installed for the lifetime of the object.
struct TScript {
  std::shared_ptr<TScriptedPresenter> P = std::make_shared<TScriptedPresenter>();
  TPresenterScope Scope{P};
  TScriptedPresenter* operator->() const { return P.get(); }
};

// The editor the registration gives property `Name` of `Component`.
inline std::unique_ptr<TPropertyEditor> EditorOf(TComponent& Component, const std::string& Name,
                                                 IFormDesigner* Designer = nullptr) {
  Register();
  const TClassInfo* Class = FindClassInfo(typeid(Component));
  if (Class == nullptr) throw std::runtime_error("class not registered");
  const TPropInfo* Prop = FindPublishedProperty(*Class, Name);
  if (Prop == nullptr) throw std::runtime_error("no property " + Name);
  return CreatePropertyEditor(Designer, Component, *Prop);
}

// The names an editor's value list offers.
inline std::vector<std::string> ValuesOf(TPropertyEditor& Editor) {
  std::vector<std::string> Names;
  Editor.GetValues([&](const std::string& V) { Names.push_back(V); });
  return Names;
}

// The lines of a string list.
inline std::vector<std::string> LinesOf(const TStrings& S) {
  std::vector<std::string> Lines;
  for (int I = 0; I < S.Count(); ++I) Lines.push_back(S[I]);
  return Lines;
}

}  // namespace zephrin::test
