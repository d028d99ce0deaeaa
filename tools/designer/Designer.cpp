// The designer's screens.
#include "Designer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iostream>

namespace designer {

using namespace zephrin;

namespace {

// The page sizes count list rows only, the rest of a screen being fixed text. A full component
// screen has a blank line, the title, 13 properties, the page note, the verbs, two command lines
// and the prompt, which makes 20 lines, so raising a size here breaks the height limit.
constexpr std::size_t ComponentsPerPage = 10;
constexpr std::size_t PropertiesPerPage = 13;
constexpr std::size_t ValuesPerPage = 14;
constexpr std::size_t RowsShown = 10;

// Runs `Action`; an exception is shown as an error message and the
// designer goes on.
bool Guard(const std::function<void()>& Action) {
  // Callers use the result to tell a finished action from a failed one. Whatever the action had
  // already written to captured variables stays written after a failure.
  try {
    Action();
    return true;
  } catch (...) {
    // The exception itself is not passed on, so this call has to stay inside the handler, where
    // the exception is still the current one.
    Application->HandleException(nullptr);
    return false;
  }
}

// Strips blanks and tabs at both ends; text of nothing else gives an empty string. For " e2 " B is
// 1 and E is 2, so two characters are copied.
std::string Trim(const std::string& S) {
  std::size_t B = S.find_first_not_of(" \t");
  if (B == std::string::npos) return {};
  std::size_t E = S.find_last_not_of(" \t");
  return S.substr(B, E - B + 1);
}

// A command of a letter and a number ("e2", "e 2"): the letter (0 for a bare
// number) and the number (0 for none or a text that is not one).
struct TCommand {
  char Letter = 0;
  int Number = 0;
  // Tells text that could not be read from a command whose number is 0: "q" is valid with Number
  // 0, while "e2x" keeps its letter but is not valid.
  bool Valid = false;
};

// Takes an optional letter, skips blanks and demands that the rest be digits. "E 12" gives 'e' and
// 12, "12" gives letter 0 and 12, and "save" fails because "ave" is left after the 's'.
TCommand Parse(const std::string& Text) {
  std::string T = Trim(Text);
  TCommand C;
  std::size_t I = 0;
  if (I < T.size() && std::isalpha(static_cast<unsigned char>(T[I])))
    C.Letter = static_cast<char>(std::tolower(T[I++]));
  while (I < T.size() && T[I] == ' ') ++I;
  std::string Digits = T.substr(I);
  // A letter alone is a complete command, but text with neither letter nor digits is not.
  if (Digits.empty()) {
    C.Valid = C.Letter != 0;
    return C;
  }
  // The limit of six digits keeps the value at 999999 or less, so the stoi below cannot overflow
  // an int and throw.
  if (Digits.size() > 6 || !std::all_of(Digits.begin(), Digits.end(), [](char D) { return D >= '0' && D <= '9'; }))
    return C;
  C.Number = std::stoi(Digits);
  C.Valid = true;
  return C;
}

// Uses the same six-digit limit as Parse, so that a caller may pass the text to stoi. A longer run
// of digits does not count as a number, and ChooseValue then handles it as other text.
bool IsNumber(const std::string& S) {
  return !S.empty() && S.size() <= 6 && std::all_of(S.begin(), S.end(), [](char D) { return D >= '0' && D <= '9'; });
}

// Rounds up, so 21 entries at 10 a page give 3 pages. An empty list still has one page: callers
// subtract 1 from the result, which would wrap round for an unsigned 0.
std::size_t PageCount(std::size_t Count, std::size_t PerPage) {
  return Count == 0 ? 1 : (Count + PerPage - 1) / PerPage;
}

// Moves `Page` for a "+" or "-" command; false for any other command.
bool Turn(const std::string& Command, std::size_t& Page, std::size_t Count, std::size_t PerPage) {
  std::string T = Trim(Command);
  if (T == "+") {
    // Stops at the last page. The result is true even when the page does not move, so that the
    // caller does not go on to report an unknown command.
    Page = std::min(Page + 1, PageCount(Count, PerPage) - 1);
    return true;
  }
  if (T == "-") {
    // Page is unsigned, so going back from page 0 has to be caught before the subtraction.
    Page = Page > 0 ? Page - 1 : 0;
    return true;
  }
  return false;
}

std::string PageNote(std::size_t Page, std::size_t Count, std::size_t PerPage, const std::string& What) {
  return "  page " + std::to_string(Page + 1) + " of " + std::to_string(PageCount(Count, PerPage)) + ": + more " +
         What + ", - back";
}

// Right-aligns the number in four places and adds a blank, so 7 becomes three blanks, the 7 and a
// blank. Longer numbers are not cut; the size test keeps the unsigned padding from wrapping.
std::string Number(std::size_t N) {
  std::string S = std::to_string(N);
  return std::string(S.size() < 4 ? 4 - S.size() : 0, ' ') + S + " ";
}

// A form's name from its file's name: an identifier ("customers.zfm":
// customers), Form1 when none can be made.
std::string FormNameOf(const std::string& FileName) {
  std::string Stem = std::filesystem::path(FileName).stem().string();
  for (char& C : Stem)
    if (!std::isalnum(static_cast<unsigned char>(C)) && C != '_') C = '_';
  // Tested after the replacement above: "my-form.zfm" gives my_form, while "2-orders.zfm" has
  // become 2_orders, starts with a digit and so gives Form1.
  if (Stem.empty() || std::isdigit(static_cast<unsigned char>(Stem[0]))) return "Form1";
  return Stem;
}

// Tests the attributes in the order EditProperty does, so the mark tells what choosing the
// property will do. A property with both a value list and paReadOnly is marked [list], because a
// value can still be picked there.
std::string Markers(TPropertyAttributes A) {
  if (A.Contains(paDialog)) return "[...]";
  if (A.Contains(paValueList)) return "[list]";
  if (A.Contains(paReadOnly) || A.Contains(paSubProperties)) return "[read only]";
  return {};
}

}  // namespace

TDesigner::TDesigner(std::string FileName) : FFileName(std::move(FileName)) {}

// FForm is destroyed after this body has run. Without the reset it would still point to a designer
// that is already being destroyed.
TDesigner::~TDesigner() { FForm.SetDesigner(nullptr); }

std::string TDesigner::Title() {
  return "Zephrin Designer: " + FFileName + (FModified || FSavedText != ComponentsText() ? " (changed)" : "");
}

std::string TDesigner::ComponentsText() {
  try {
    // Failures are caught because the title and the check for changes call this while a screen is
    // drawn, outside any Guard.
    return ComponentsToText(FForm);
  } catch (...) {
    return std::string(1, '\0');  // differs from any saved text
  }
}

// The flag is tested first, which spares writing the whole form to text. Once set, it stays set
// until a save, even if the user changes the value back.
bool TDesigner::IsModified() { return FModified || FSavedText != ComponentsText(); }

// Joins the palette pages into one list. MainScreen numbers its entries by walking the same pages
// in the same order, so a<n> means entry n - 1 here; the two walks must stay alike.
std::vector<const TClassInfo*> TDesigner::Palette() const {
  std::vector<const TClassInfo*> All;
  for (const std::string& Page : PalettePages())
    for (const TClassInfo* C : PaletteClasses(Page)) All.push_back(C);
  return All;
}

std::optional<std::string> TDesigner::Ask(const std::string& Prompt) {
  std::optional<std::string> Line = FConsole.ReadLine(Prompt);
  // The flag is not reset anywhere, so a nested screen that runs out of input makes the outer ones
  // end too. An empty line is a value, not the end.
  if (!Line) FEndOfInput = true;
  return Line;
}

bool TDesigner::Load() {
  FForm.SetName(FormNameOf(FFileName));
  FForm.SetDesigning(true);
  FForm.SetDesigner(this);
  std::error_code Ec;
  if (!std::filesystem::exists(FFileName, Ec)) {
    FConsole.Line("New form file " + FFileName);
    // Taken after the form got its name, so that a new form nobody has touched does not count as
    // changed.
    FSavedText = ComponentsText();
    return true;
  }
  try {
    ReadComponentsFile(FFileName, FForm);
  } catch (const std::exception& E) {
    std::cerr << "zephrin-designer: " << FFileName << ": " << E.what() << "\n";
    return false;
  }
  FSavedText = ComponentsText();
  // Drops a mark that a call of Modified may have left while the file was being read.
  FModified = false;
  return true;
}

int TDesigner::Run() {
  if (!Load()) return 1;
  for (;;) {
    TNext N = MainScreen();
    if (N != TNext::Quit) continue;
    // With the input at its end no question can be answered, so unsaved changes lead to a warning
    // and status 1 instead of the dialog in MayQuit.
    if (FEndOfInput) {
      if (!IsModified()) return 0;
      FConsole.Line("Warning: the changes to " + FFileName + " were not saved.");
      return 1;
    }
    // When the user cancels or the save fails, the loop goes on with the main screen.
    if (MayQuit()) return 0;
  }
}

// --- The main screen ------------------------------------------------------------

TDesigner::TNext TDesigner::MainScreen() {
  FConsole.Line();
  FConsole.Line(Title());
  std::vector<const TClassInfo*> Classes = Palette();
  std::size_t N = 0;
  for (const std::string& Page : PalettePages()) {
    std::string Line = "Palette \"" + Page + "\":";
    for (const TClassInfo* C : PaletteClasses(Page)) {
      // N runs on across the palette pages instead of starting again for each, because the user's
      // number indexes the joined list.
      std::string Entry = std::to_string(++N) + " " + C->Name;
      // The 2 stands for the blanks put before an entry. An entry that would pass LineWidth starts
      // a continuation line.
      if (Line.size() + 2 + Entry.size() > LineWidth) {
        FConsole.Line(Line);
        Line = " ";
      }
      Line += "  " + Entry;
    }
    FConsole.Line(Line);
  }
  if (Classes.empty()) FConsole.Line("Palette: (no components registered)");

  const std::size_t Count = static_cast<std::size_t>(FForm.ComponentCount());
  // Removing components can leave FPage past the end: with 11 components on the second page,
  // removing one leaves 10, a single page, and FPage returns to 0.
  FPage = std::min(FPage, PageCount(Count, ComponentsPerPage) - 1);
  FConsole.Line("Components of " + FForm.Name() + ":");
  if (Count == 0) FConsole.Line("  (none yet: add one from the palette)");
  for (std::size_t I = FPage * ComponentsPerPage; I < Count && I < (FPage + 1) * ComponentsPerPage; ++I) {
    TComponent* C = FForm.Components(static_cast<int>(I));
    FConsole.Line(Number(I + 1) + Column(C->Name(), 24) + " " + C->ClassName());
  }
  if (Count > ComponentsPerPage) FConsole.Line(PageNote(FPage, Count, ComponentsPerPage, "components"));
  FConsole.Line("Commands: a<n> add palette class n, e<n> edit component n, r<n> remove it,");
  FConsole.Line("  s save, q quit");
  std::optional<std::string> Command = Ask("Command> ");
  if (!Command) return TNext::Quit;
  return MainCommand(*Command);
}

TDesigner::TNext TDesigner::MainCommand(const std::string& Text) {
  const std::size_t Count = static_cast<std::size_t>(FForm.ComponentCount());
  // Page turns come first because Parse does not accept "+" or "-". A blank line only draws the
  // screen again.
  if (Turn(Text, FPage, Count, ComponentsPerPage) || Trim(Text).empty()) return TNext::Stay;
  TCommand C = Parse(Text);
  std::vector<const TClassInfo*> Classes = Palette();
  // The test for 0 keeps "q2" from quitting; it ends up as an unknown command. Save below follows
  // the same rule.
  if (C.Valid && C.Letter == 'q' && C.Number == 0) return TNext::Quit;
  if (C.Valid && C.Letter == 's' && C.Number == 0) {
    Save();
    return TNext::Stay;
  }
  if (C.Valid && C.Letter == 'a' && C.Number >= 1 && static_cast<std::size_t>(C.Number) <= Classes.size()) {
    Add(*Classes[static_cast<std::size_t>(C.Number - 1)]);
    // Add opens a component's screen, where the input may have ended. That has to be passed on
    // here, or the main screen would be drawn once more.
    return FEndOfInput ? TNext::Quit : TNext::Stay;
  }
  if (C.Valid && (C.Letter == 'e' || C.Letter == 'r') && C.Number >= 1 && static_cast<std::size_t>(C.Number) <= Count) {
    TComponent* Component = FForm.Components(C.Number - 1);
    if (C.Letter == 'e')
      ComponentScreen(*Component);
    else
      Remove(*Component);
    return FEndOfInput ? TNext::Quit : TNext::Stay;
  }
  FConsole.Line("Unknown command \"" + Trim(Text) + "\"; the commands are listed under the components.");
  return TNext::Stay;
}

// Drops "TODBC" or else a leading "T" and adds the lowest free number: TODBCTable gives Table1, or
// Table2 when Table1 is taken. The length tests keep the base from becoming empty. Numbers freed
// by a removal are used again.
std::string TDesigner::NewName(const TClassInfo& Class) const {
  std::string Base = Class.Name;
  if (Base.rfind("TODBC", 0) == 0 && Base.size() > 5)
    Base = Base.substr(5);
  else if (Base.size() > 1 && Base[0] == 'T')
    Base = Base.substr(1);
  for (int N = 1;; ++N)
    if (FForm.FindComponent(Base + std::to_string(N)) == nullptr) return Base + std::to_string(N);
}

void TDesigner::Add(const TClassInfo& Class) {
  if (!Class.Create) {
    FConsole.Line(Class.Name + " cannot be created here.");
    return;
  }
  // Declared outside the action so that a component that was created but could not be named is
  // still known afterwards.
  TComponent* Made = nullptr;
  bool Ok = Guard([&] {
    Made = Class.Create(&FForm);  // owned by the form
    Made->SetName(NewName(Class));
  });
  if (!Ok) {
    // Made is null when Create itself raised, and deleting null does nothing.
    delete Made;
    return;
  }
  Modified();
  ComponentScreen(*Made);
}

void TDesigner::Remove(TComponent& Component) {
  if (MessageDlg("Remove " + Component.Name() + "?", mtConfirmation, {mbYes, mbNo}) != mrYes) return;
  // The reference is dead after this. Neither the rest of this method nor MainCommand may touch
  // the component again.
  Guard([&Component] { delete &Component; });
  Modified();
}

bool TDesigner::Save() {
  // A failed write leaves both the flag and the saved text alone, so the form still counts as
  // changed and quitting asks again.
  if (!Guard([this] { WriteComponentsFile(FFileName, FForm); })) return false;
  FModified = false;
  FSavedText = ComponentsText();
  FConsole.Line("Saved " + FFileName + ".");
  return true;
}

bool TDesigner::MayQuit() {
  if (!IsModified()) return true;
  switch (MessageDlg("Save the changes to " + FFileName + "?", mtConfirmation, mbYesNoCancel)) {
    // A failed save returns false, which keeps the user in the designer with the changes.
    case mrYes: return Save();
    case mrNo: return true;
    default: return false;
  }
}

// --- A component's screen ---------------------------------------------------------

void TDesigner::ComponentScreen(TComponent& Component) {
  std::size_t Page = 0;
  for (;;) {
    // typeid on a reference gives the object's actual class, so the properties are those of the
    // derived component. A class without registered information gets an empty list and still one
    // page.
    const TClassInfo* Info = FindClassInfo(typeid(Component));
    std::vector<const TPropInfo*> Props;
    if (Info != nullptr) Props = PublishedProperties(*Info);
    Page = std::min(Page, PageCount(Props.size(), PropertiesPerPage) - 1);

    FConsole.Line();
    FConsole.Line(Component.Name() + ": " + Component.ClassName() + (IsModified() ? "  (changed)" : ""));
    for (std::size_t I = Page * PropertiesPerPage; I < Props.size() && I < (Page + 1) * PropertiesPerPage; ++I) {
      std::string Value;
      std::string Marks;
      // Each property has its own handler, so a failing one shows its error in its own row and the
      // rows after it still appear. Guard would raise a message for it at every redraw.
      try {
        std::unique_ptr<TPropertyEditor> E = CreatePropertyEditor(this, Component, *Props[I]);
        Value = E->GetValue();
        Marks = Markers(E->GetAttributes());
      } catch (const std::exception& Ex) {
        Value = std::string("(") + Ex.what() + ")";
      }
      // The number, the two columns and the blanks ask for 5 + 18 + 1 + 42 + 1 = 67 places, which
      // leaves room for the longest mark, the 11 characters of [read only].
      FConsole.Line(Number(I + 1) + Column(Props[I]->Name, 18) + " " + Column(Value, 42) + " " + Marks);
    }
    if (Props.empty()) FConsole.Line("  (no published properties)");
    if (Props.size() > PropertiesPerPage) FConsole.Line(PageNote(Page, Props.size(), PropertiesPerPage, "properties"));
    std::string Verbs;
    Guard([&] {
      std::unique_ptr<TComponentEditor> E = CreateComponentEditor(Component, this);
      for (int V = 0; V < E->GetVerbCount(); ++V) Verbs += "  v" + std::to_string(V + 1) + " " + E->GetVerb(V);
    });
    FConsole.Line("Verbs:" + (Verbs.empty() ? std::string(" (none)") : Verbs));
    const bool IsDataSet = dynamic_cast<TDataSet*>(&Component) != nullptr;
    FConsole.Line(std::string("Commands: <n> edit property n, v<n> run verb n") +
                  (IsDataSet ? ", o show the first rows," : ","));
    FConsole.Line("  b back to the form");
    std::optional<std::string> Command = Ask(Component.Name() + "> ");
    if (!Command) return;
    // FEndOfInput is tested as well, because a verb or property may have met the end of input and
    // still returned Stay.
    if (ComponentCommand(Component, *Command, Props, Page) == TNext::Back || FEndOfInput) return;
  }
}

TDesigner::TNext TDesigner::ComponentCommand(TComponent& Component, const std::string& Text,
                                             const std::vector<const TPropInfo*>& Props, std::size_t& Page) {
  if (Turn(Text, Page, Props.size(), PropertiesPerPage) || Trim(Text).empty()) return TNext::Stay;
  TCommand C = Parse(Text);
  if (C.Valid && C.Letter == 'b' && C.Number == 0) return TNext::Back;
  // Rows are numbered through all pages, so a property can be chosen while another page is shown.
  if (C.Valid && C.Letter == 0 && C.Number >= 1 && static_cast<std::size_t>(C.Number) <= Props.size())
    return EditProperty(Component, *Props[static_cast<std::size_t>(C.Number - 1)]);
  if (C.Valid && C.Letter == 'v' && C.Number >= 1) {
    Guard([&] {
      std::unique_ptr<TComponentEditor> E = CreateComponentEditor(Component, this);
      // The upper limit is tested here and not in the condition above, since it takes an editor to
      // know how many verbs there are.
      if (C.Number > E->GetVerbCount()) {
        FConsole.Line(Component.Name() + " has no verb " + std::to_string(C.Number) + ".");
        return;
      }
      E->ExecuteVerb(C.Number - 1);
    });
    return TNext::Stay;
  }
  // For a component that is not a dataset the inner test fails and control goes on to the unknown
  // command message.
  if (C.Valid && C.Letter == 'o' && C.Number == 0)
    if (auto* D = dynamic_cast<TDataSet*>(&Component)) return ShowRows(*D);
  FConsole.Line("Unknown command \"" + Trim(Text) + "\"; the commands are listed above.");
  return TNext::Stay;
}

// --- Editing a property ---------------------------------------------------------

TDesigner::TNext TDesigner::EditProperty(TComponent& Component, const TPropInfo& Prop) {
  std::unique_ptr<TPropertyEditor> Editor;
  if (!Guard([&] { Editor = CreatePropertyEditor(this, Component, Prop); })) return TNext::Stay;
  std::string Title = Component.Name() + "." + Prop.Name;
  TPropertyAttributes A;
  Guard([&] { A = Editor->GetAttributes(); });
  // A dialog comes before a list and a list before the read-only test. Moving the read-only test
  // up would block properties whose value must come from a list.
  if (A.Contains(paDialog)) {
    Guard([&] { Editor->Edit(); });
    return TNext::Stay;
  }
  if (A.Contains(paValueList)) return ChooseValue(*Editor, Title);
  std::string Value;
  Guard([&] { Value = Editor->GetValue(); });
  if (A.Contains(paReadOnly) || A.Contains(paSubProperties)) {
    FConsole.Line(Title + " = " + Value + " is read only.");
    return TNext::Stay;
  }
  FConsole.Line();
  FConsole.Line(Title + " = " + Value);
  FConsole.Line("Type the new value; Enter alone keeps it, a single blank empties it.");
  std::optional<std::string> Typed = Ask("Value> ");
  if (!Typed) return TNext::Back;
  if (Typed->empty()) return TNext::Stay;
  // Only one single blank means empty. Other text is passed on untrimmed, so leading blanks and a
  // value of two blanks are kept.
  const std::string NewValue = *Typed == " " ? std::string() : *Typed;
  Guard([&] { Editor->SetValue(NewValue); });
  return TNext::Stay;
}

TDesigner::TNext TDesigner::ChooseValue(TPropertyEditor& Editor, const std::string& Title) {
  std::vector<std::string> Values;
  // Asked once, before the loop, so turning pages does not fetch the list again. Listed tells an
  // empty list from a failure, which may leave the values received before it.
  bool Listed = Guard([&] { Editor.GetValues([&Values](const std::string& V) { Values.push_back(V); }); });
  TPropertyAttributes A;
  Guard([&] { A = Editor.GetAttributes(); });
  // Sorting must come before the first display, because the numbers the user types are positions
  // in this vector.
  if (A.Contains(paSortList)) std::sort(Values.begin(), Values.end());
  // On a property with a value list, paReadOnly forbids free text but not choosing.
  const bool Typing = !A.Contains(paReadOnly);
  std::size_t Page = 0;
  for (;;) {
    std::string Value;
    Guard([&] { Value = Editor.GetValue(); });
    FConsole.Line();
    FConsole.Line(Title + " = " + Value);
    if (Values.empty()) FConsole.Line(Listed ? "  (no values to choose from)" : "  (the values could not be listed)");
    for (std::size_t I = Page * ValuesPerPage; I < Values.size() && I < (Page + 1) * ValuesPerPage; ++I)
      FConsole.Line(Number(I + 1) + Values[I]);
    if (Values.size() > ValuesPerPage) FConsole.Line(PageNote(Page, Values.size(), ValuesPerPage, "values"));
    FConsole.Line(Typing ? "A number chooses its value, other text is taken as typed, Enter keeps it."
                         : "A number chooses its value, Enter keeps it.");
    std::optional<std::string> Typed = Ask("Value> ");
    if (!Typed) return TNext::Back;
    if (Typed->empty()) return TNext::Stay;
    if (Turn(*Typed, Page, Values.size(), ValuesPerPage)) continue;
    std::string Choice = Trim(*Typed);
    if (IsNumber(Choice)) {
      std::size_t N = static_cast<std::size_t>(std::stoi(Choice));
      // A number within the list means the position: "3" sets the third value, not the text 3.
      // With five values, "20" falls through and is set as text if typing is allowed, else it is
      // refused.
      if (N >= 1 && N <= Values.size()) {
        Guard([&] { Editor.SetValue(Values[N - 1]); });
        return TNext::Stay;
      }
      if (!Typing) {
        FConsole.Line("There is no value " + Choice + ".");
        continue;
      }
    } else if (!Typing) {
      FConsole.Line("Choose a value by its number.");
      continue;
    }
    Guard([&] { Editor.SetValue(*Typed == " " ? std::string() : *Typed); });
    return TNext::Stay;
  }
}

// --- Showing rows -------------------------------------------------------------------

// Opens the dataset when it is closed, shows its first rows and puts it (and
// a database that it connected) back as it was.
TDesigner::TNext TDesigner::ShowRows(TDataSet& DataSet) {
  // Both states are noted before anything is opened, since opening the dataset may also connect
  // its database.
  const bool WasActive = DataSet.GetActive();
  auto* ODBC = dynamic_cast<TODBCDataSet*>(&DataSet);
  TODBCDatabase* Database = ODBC != nullptr ? ODBC->GetDataBase() : nullptr;
  const bool WasConnected = Database != nullptr && Database->GetConnected();
  FConsole.Line();
  Guard([&] {
    if (!WasActive) DataSet.Open();
    TFields& Fields = DataSet.Fields();
    const std::size_t Count = static_cast<std::size_t>(Fields.Count());
    // Shares the line among the fields within 10 to 24 places. If LineWidth is 80, 5 fields get 16
    // each, 2 get 24, and 20 get 10, of which 8 are shown. No fields is handled apart to avoid
    // dividing by zero.
    const std::size_t Width = Count == 0 ? LineWidth : std::clamp<std::size_t>(LineWidth / Count, 10, 24);
    const std::size_t Shown = std::min(Count, LineWidth / Width);
    FConsole.Line(DataSet.Name() + ": the first rows" +
                  (Shown < Count ? " (" + std::to_string(Count - Shown) + " more columns not shown)" : ""));
    std::string Header;
    for (std::size_t I = 0; I < Shown; ++I)
      Header += Column(Fields[static_cast<int>(I)]->DisplayName(), Width - 1) + " ";
    FConsole.Line(Header);
    std::size_t Rows = 0;
    for (DataSet.First(); !DataSet.Eof() && Rows < RowsShown; DataSet.Next(), ++Rows) {
      std::string Line;
      for (std::size_t I = 0; I < Shown; ++I)
        Line += Column(Fields[static_cast<int>(I)]->DisplayText(), Width - 1) + " ";
      FConsole.Line(Line);
    }
    if (Rows == 0) FConsole.Line("  (no rows)");
    // The loop has already moved past the last row shown. With exactly ten rows Eof is true by
    // now, and with eleven it is not.
    if (!DataSet.Eof()) FConsole.Line("  ... more rows");
  });
  // A Guard of its own, so that the states are restored even if showing the rows failed halfway.
  // The current states are tested again because opening may not have succeeded, and the dataset is
  // closed before its database.
  Guard([&] {
    if (!WasActive && DataSet.GetActive()) DataSet.Close();
    if (Database != nullptr && !WasConnected && Database->GetConnected()) Database->Close();
  });
  return Ask("Enter: back> ") ? TNext::Stay : TNext::Back;
}

}  // namespace designer
