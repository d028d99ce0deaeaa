// The designer of one form file: its components, edited through the
// registered property and component editors.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Console.h"
#include "zephrin/zephrin.h"

namespace designer {

/// Runs the designer's screens on the terminal for the form file
/// `FileName`: a main screen with the palette and the form's components,
/// and a screen per component with its published properties and its
/// editor's verbs. Every screen takes at most 20 lines of 80 columns, so
/// that a message printed before it stays in sight on a 24-line terminal.
class TDesigner final : public zephrin::IFormDesigner {
 public:
  explicit TDesigner(std::string FileName);
  ~TDesigner() override;

  zephrin::TForm& Form() override { return FForm; }
  void Modified() override { FModified = true; }

  /// Loads the file (a file that does not exist starts a new form) and runs
  /// the screens until the user quits. Returns the program's exit status:
  /// 0, or 1 when the file cannot be read or unsaved changes were left at
  /// the end of input.
  int Run();

 private:
  enum class TNext { Stay, Back, Quit };

  bool Load();
  TNext MainScreen();
  TNext MainCommand(const std::string& Command);
  void ComponentScreen(zephrin::TComponent& Component);
  TNext ComponentCommand(zephrin::TComponent& Component, const std::string& Command,
                         const std::vector<const zephrin::TPropInfo*>& Props, std::size_t& Page);
  TNext EditProperty(zephrin::TComponent& Component, const zephrin::TPropInfo& Prop);
  TNext ChooseValue(zephrin::TPropertyEditor& Editor, const std::string& Title);
  TNext ShowRows(zephrin::TDataSet& DataSet);
  void Add(const zephrin::TClassInfo& Class);
  void Remove(zephrin::TComponent& Component);
  bool Save();
  /// Asks whether to save before quitting; false: the user stays.
  bool MayQuit();
  /// Whether the form differs from the file: an editor said so, or the
  /// form's text changed (not every editor tells its designer).
  bool IsModified();
  std::string ComponentsText();
  /// Reads a line; none at the end of input, which ends every screen.
  std::optional<std::string> Ask(const std::string& Prompt);
  std::string NewName(const zephrin::TClassInfo& Class) const;
  std::vector<const zephrin::TClassInfo*> Palette() const;
  std::string Title();

  TConsole FConsole;
  std::string FFileName;
  zephrin::TForm FForm{nullptr};
  bool FModified = false;
  std::string FSavedText;  // the form file's text when it was last read or saved
  bool FEndOfInput = false;
  std::size_t FPage = 0;  // page of the main screen's component list
};

}  // namespace designer
