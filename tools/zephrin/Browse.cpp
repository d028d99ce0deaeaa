// The table browser: a table component shown through a data link whose
// window is the screen's rows, so that the dataset's record ring holds
// exactly the rows on screen and scrolling moves through the block cache.
//
// Screen lines: the title (table, filter, order, state), the column names,
// the rows, two message lines (also where values are typed) and the keys.
#include "Browse.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

// ncurses' wide-character interface.
#include <ncurses.h>

#include "Errors.h"
#include "Output.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/DataLink.h"
#include "zephrin/db/DataSource.h"
#include "zephrin/db/Field.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin::tool {

namespace {

// Escape arrives as an ordinary character, not as a function key, so Key and Prompt look for it
// among the characters.
constexpr int KeyEscape = 27;
// TakeFields keeps column widths within these limits, so one long text column cannot fill the
// screen and a very short one stays readable.
constexpr int MaxColumnWidth = 32;
constexpr int MinColumnWidth = 4;
// Lines that are not rows: title, column names, two message lines, keys.
constexpr int FixedLines = 5;

constexpr const char* KeysText =
    "q quit  arrows move  PgUp/PgDn  Home/End first/last  Enter edit  n null  i insert  d delete  f filter  o order  "
    "r refresh";

// Takes the terminal over for the screen's lifetime, and gives it back on
// every way out (also when the browser raises).
class Terminal {
 public:
  Terminal() {
    // Only the character type follows the environment (for UTF-8 text on
    // screen); numbers and times never see the locale.
    std::setlocale(LC_CTYPE, "");
    // Fit and the conversions below work on UTF-8, so another character set is replaced. This has
    // to happen before initscr, because ncurses takes the character type from the locale.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    if (initscr() == nullptr) throw std::runtime_error("cannot take over the terminal");
    // Keys arrive one at a time without waiting for Enter, and are not echoed. With nonl Enter
    // comes in as a carriage return, which is why the key switches list both '\r' and '\n'.
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    // With keypad on, ncurses waits after an Escape to see whether a key sequence follows. 25
    // milliseconds keeps a lone Esc quick.
    set_escdelay(25);
    curs_set(0);
    if (has_colors()) {
      start_color();
      // Needed for the -1 below, which stands for the terminal's own background. The pair exists
      // only on terminals with colours, so DrawMessage makes the same test before using it.
      use_default_colors();
      init_pair(1, COLOR_RED, -1);
    }
  }
  ~Terminal() { endwin(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
};

// Turns the text into one wchar_t per character, so that Prompt can move and erase by character
// instead of by byte. It depends on the character type Terminal has set.
std::wstring Widen(const std::string& S) {
  std::wstring Out;
  std::mbstate_t State{};
  const char* P = S.data();
  std::size_t Left = S.size();
  while (Left > 0) {
    wchar_t W = 0;
    const std::size_t N = std::mbrtowc(&W, P, Left, &State);
    // The two values mean an invalid and an incomplete sequence. One byte is replaced by '?' and
    // skipped, which keeps the loop moving, and the state is reset because it cannot be relied on
    // after an error.
    if (N == static_cast<std::size_t>(-1) || N == static_cast<std::size_t>(-2)) {
      Out += L'?';
      State = {};
      ++P;
      --Left;
      continue;
    }
    Out += N == 0 ? L'\0' : W;
    // For a null character mbrtowc returns 0 although a byte was read. Without this the loop would
    // never get past it.
    const std::size_t Used = N == 0 ? 1 : N;
    P += Used;
    Left -= Used;
  }
  return Out;
}

// The way back from Widen, for handing the typed text to the table. A character the locale cannot
// express becomes '?'.
std::string Narrow(const std::wstring& W) {
  std::string Out;
  std::mbstate_t State{};
  char Buffer[MB_LEN_MAX];
  for (wchar_t C : W) {
    const std::size_t N = std::wcrtomb(Buffer, C, &State);
    if (N == static_cast<std::size_t>(-1)) {
      Out += '?';
      State = {};
    } else {
      Out.append(Buffer, N);
    }
  }
  return Out;
}

// The first `Width` characters of `Text`, padded with blanks to `Width`.
std::string Fit(const std::string& Text, int Width) {
  std::string Out;
  int Columns = 0;
  for (std::size_t I = 0; I < Text.size() && Columns < Width;) {
    std::size_t Length = 1;
    const auto C = static_cast<unsigned char>(Text[I]);
    // The first byte of a UTF-8 character tells its length: 0xC3 starts two bytes, 0xE2 three. A
    // character is therefore never split, and each counts as one column. Width must not be
    // negative.
    if (C >= 0xf0) Length = 4;
    else if (C >= 0xe0) Length = 3;
    else if (C >= 0xc0) Length = 2;
    Out.append(Text, I, Length);
    I += Length;
    ++Columns;
  }
  Out.append(static_cast<std::size_t>(Width - Columns), ' ');
  return Out;
}

// The lines of a filter or order as one text, without the line break the
// string list ends its text with.
std::string JoinedText(const TStrings& Lines) {
  std::string Text = Lines.Text();
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) Text.pop_back();
  return Text;
}

// Columns a field's values usually need.
int NaturalWidth(const TField* F) {
  switch (F->DataType()) {
    case ftString: return F->Size();
    // Widths of the longest values: -32768 takes 6 places, 65535 takes 5 and -2147483648 takes 11.
    // A date and time takes 10 for the date, 1 for the blank and 12 for the time.
    case ftSmallint: return 6;
    case ftWord: return 5;
    case ftInteger:
    case ftAutoInc: return 11;
    case ftBoolean: return 5;
    case ftFloat:
    case ftCurrency: return 15;
    case ftBCD:
    case ftFMTBcd: return 14;
    case ftDate: return 10;
    case ftTime: return 12;  // with milliseconds
    case ftDateTime: return 23;
    case ftBytes:
    case ftVarBytes: return 2 + 2 * F->Size();
    default: return 20;
  }
}

// Shows the table and carries out its keys. Run draws, waits for a key and lets Key act on the
// table; the next drawing reads the result back through the link, so no rows are kept here. The
// table must be open before a Browser is made and must outlive it.
class Browser {
 public:
  explicit Browser(TODBCTable& Table) : FTable(Table), FSource(nullptr) {
    // The link sees the table through the source, so both connections are needed before the link
    // has any records to give.
    FSource.SetDataSet(&FTable);
    FLink.SetDataSource(&FSource);
    TakeFields();
  }
  ~Browser() { FLink.SetDataSource(nullptr); }
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  void Run();

 private:
  void TakeFields();
  // On 24 lines this gives 19 rows. It never goes below 1, so that a very small window still has a
  // buffer and a page to move by.
  int Rows() const { return std::max(LINES - FixedLines, 1); }
  void Layout() {
    // Sets the size of the link's window only when the number of rows really changed. It runs
    // before the first drawing and at each resize, also while a prompt is open.
    if (FLink.BufferCount() != Rows()) FLink.SetBufferCount(Rows());
  }
  void Draw();
  void DrawTitle();
  void DrawRows();
  void DrawMessage();
  // Handles one key; false ends the browser.
  bool Key(int Code, bool Function);
  std::optional<std::string> Prompt(const std::string& Label, const std::string& Initial);
  bool Confirm(const std::string& Question);
  // The text stays until the next key, when Run clears it.
  void Say(const std::string& Text, bool Error = false) {
    FMessage = Text;
    FMessageIsError = Error;
  }
  // Null when there are no fields, so callers have to test it.
  TField* Current() const { return FFields.empty() ? nullptr : FFields[static_cast<std::size_t>(FCol)]; }

  void EditCell();
  void SetNull();
  void InsertRow();
  void DeleteRow();
  void ChangeFilter();
  void ChangeOrder();
  bool CheckCanModify();
  // Posts the record being edited or inserted; a refusal is shown and the
  // record stays in its state with the values entered.
  void PostShown();

  TODBCTable& FTable;
  TDataSource FSource;
  TDataLink FLink;
  // These three vectors run in parallel: one index gives a field, its width and whether it is
  // numeric. TakeFields fills them together.
  std::vector<TField*> FFields;
  std::vector<int> FWidths;
  std::vector<bool> FNumeric;
  // An index into FFields, 0 when that is empty. FFirstCol is the leftmost column on screen, which
  // DrawRows moves to keep this one visible.
  int FCol = 0;
  int FFirstCol = 0;
  std::string FMessage;
  bool FMessageIsError = false;
};

// Works out each width from the type and the column name, within the limits: an integer ID gets 11
// places, and a string of size 100 is held to 32.
void Browser::TakeFields() {
  FFields = FieldList(FTable);
  FWidths.clear();
  FNumeric.clear();
  for (TField* F : FFields) FNumeric.push_back(IsNumericField(F));
  for (TField* F : FFields)
    FWidths.push_back(std::clamp(std::max(NaturalWidth(F), static_cast<int>(DisplayWidth(F->FieldName()))),
                                 MinColumnWidth, MaxColumnWidth));
  FCol = std::min(FCol, std::max(static_cast<int>(FFields.size()) - 1, 0));
}

void Browser::Run() {
  Layout();
  Say("Browsing " + FTable.TableName() + ". ? or the last line lists the keys.");
  for (;;) {
    Draw();
    wint_t Ch = 0;
    const int Kind = get_wch(&Ch);
    if (Kind == ERR) continue;
    const bool Function = Kind == KEY_CODE_YES;
    // Cleared before the key is handled, not after, so that a message set by Key is still there
    // for the next drawing.
    FMessage.clear();
    try {
      if (!Key(static_cast<int>(Ch), Function)) return;
    } catch (const std::exception& E) {
      // A failed command ends as a message and the browser goes on. The table is left in whatever
      // state the command had reached, and the title shows a pending edit.
      Say(ErrorText(E), true);
    }
  }
}

bool Browser::Key(int Code, bool Function) {
  // The two kinds of code overlap in value: KEY_DOWN is 258, and so is the letter Ă. Only the flag
  // tells them apart, hence two switches.
  if (Function) {
    switch (Code) {
      case KEY_UP: FTable.Prior(); break;
      case KEY_DOWN: FTable.Next(); break;
      case KEY_PPAGE: FTable.MoveBy(-Rows()); break;
      case KEY_NPAGE: FTable.MoveBy(Rows()); break;
      case KEY_HOME: FTable.First(); break;
      case KEY_END: FTable.Last(); break;
      case KEY_LEFT: FCol = std::max(FCol - 1, 0); break;
      // The inner max keeps the limit from being -1 when there are no columns.
      case KEY_RIGHT: FCol = std::min(FCol + 1, std::max(static_cast<int>(FFields.size()) - 1, 0)); break;
      case KEY_ENTER: EditCell(); break;
      case KEY_DC: DeleteRow(); break;
      case KEY_IC: InsertRow(); break;
      case KEY_RESIZE: Layout(); break;
      default: break;
    }
    return true;
  }
  switch (Code) {
    case 'q':
      // Quitting drops a change that was not posted, instead of leaving the table with a record
      // still being edited.
      if (FTable.State() == dsEdit || FTable.State() == dsInsert) FTable.Cancel();
      return false;
    case 'k': FTable.Prior(); break;
    case 'j': FTable.Next(); break;
    case 'h': FCol = std::max(FCol - 1, 0); break;
    case 'l': FCol = std::min(FCol + 1, std::max(static_cast<int>(FFields.size()) - 1, 0)); break;
    case 'g': FTable.First(); break;
    case 'G': FTable.Last(); break;
    case '\r':
    case '\n':
    case 'e': EditCell(); break;
    case 'n': SetNull(); break;
    case 'i': InsertRow(); break;
    case 'd': DeleteRow(); break;
    case 'f': ChangeFilter(); break;
    case 'o': ChangeOrder(); break;
    case 'r':
      FTable.Refresh();
      Say("Refreshed.");
      break;
    case KeyEscape:
      // Outside an edit or insert Esc does nothing; in particular it does not end the browser.
      if (FTable.State() == dsEdit || FTable.State() == dsInsert) {
        FTable.Cancel();
        Say("Change cancelled.");
      }
      break;
    case '?': Say(KeysText); break;
    default: break;
  }
  return true;
}

void Browser::Draw() {
  // The whole screen is built anew each time. ncurses sends only the differences to the terminal
  // at refresh, so this does not flicker.
  erase();
  DrawTitle();
  DrawRows();
  DrawMessage();
  attron(A_DIM);
  mvaddstr(LINES - 1, 0, Fit(KeysText, COLS).c_str());
  attroff(A_DIM);
  refresh();
}

void Browser::DrawTitle() {
  std::string Title = "Table " + FTable.TableName();
  const std::string Filter = JoinedText(FTable.FilterParams());
  const std::string Order = JoinedText(FTable.IndexParams());
  // A condition can be stored without being in force, so it appears only while the table is really
  // filtered. The order below is treated the same way.
  if (FTable.Filtered() && !Filter.empty()) Title += "  filter: " + OneLine(Filter);
  if (FTable.Indexed() && !Order.empty()) Title += "  order: " + OneLine(Order);
  if (FTable.State() == dsEdit) Title += "  [editing, not posted: Enter edits, Esc cancels]";
  if (FTable.State() == dsInsert) Title += "  [new row, not posted: Enter edits, Esc cancels]";
  // Being at both ends at once means that there is no record between them.
  if (FTable.Eof() && FTable.Bof()) Title += "  (no rows)";
  attron(A_BOLD);
  mvaddstr(0, 0, Fit(Title, COLS).c_str());
  attroff(A_BOLD);
}

void Browser::DrawRows() {
  if (FFields.empty()) {
    mvaddstr(2, 2, "The table has no column this browser can show.");
    return;
  }
  // The first column shown keeps the current column on screen.
  if (FCol < FFirstCol) FFirstCol = FCol;
  // Drops columns on the left until the current one fits. With 80 columns and three fields of 32,
  // showing all three gives X = 107; without the first it is 72, which fits. The loop stops at the
  // current column even if that alone is too wide.
  for (;;) {
    int X = 2;
    for (int C = FFirstCol; C <= FCol; ++C) X += FWidths[static_cast<std::size_t>(C)] + 3;
    if (X <= COLS + 1 || FFirstCol >= FCol) break;
    ++FFirstCol;
  }
  // Column names.
  int X = 2;
  for (int C = FFirstCol; C < static_cast<int>(FFields.size()) && X < COLS; ++C) {
    // The last column is cut to the space that is left: at X = 72 on a screen of 80 it gets 8
    // places.
    const int W = std::min(FWidths[static_cast<std::size_t>(C)], COLS - X);
    const std::string Name = OneLine(FFields[static_cast<std::size_t>(C)]->FieldName());
    std::string Cell = Fit(Name, W);
    // Names of numeric columns are set to the right, like their values below.
    if (FNumeric[static_cast<std::size_t>(C)] && static_cast<int>(DisplayWidth(Name)) < W)
      Cell = std::string(static_cast<std::size_t>(W) - DisplayWidth(Name), ' ') + Name;
    if (C == FCol) attron(A_UNDERLINE | A_BOLD);
    mvaddstr(1, X, Cell.c_str());
    if (C == FCol) attroff(A_UNDERLINE | A_BOLD);
    // The 3 is the gap between columns: a blank, the bar and another blank. The loop above counts
    // with the same number, so both have to change together.
    X += W + 3;
  }
  // The rows of the link's window; the active record is read last so that
  // the dataset ends on it again.
  const int Active = FLink.ActiveRecord();
  // May be less than the number of screen rows, when the table is short.
  const int Count = FLink.RecordCount();
  for (int R = 0; R < Count; ++R) {
    // Makes the fields read from row R of the window, so the values below need no moving of the
    // table's cursor.
    FLink.SetActiveRecord(R);
    const int Y = 2 + R;
    const bool IsActive = R == Active;
    mvaddstr(Y, 0, IsActive ? ">" : " ");
    X = 2;
    for (int C = FFirstCol; C < static_cast<int>(FFields.size()) && X < COLS; ++C) {
      TField* F = FFields[static_cast<std::size_t>(C)];
      const int W = std::min(FWidths[static_cast<std::size_t>(C)], COLS - X);
      std::string Text;
      bool Null = false;
      // Caught for each cell, so that an unreadable value costs only its own cell and the active
      // record is still restored after the loop.
      try {
        std::optional<std::string> V = FieldText(F);
        Null = !V;
        Text = V ? OneLine(*V) : "NULL";
      } catch (const std::exception&) {
        Text = "#error";
      }
      std::string Cell = Fit(Text, W);
      // NULL stays on the left even in a numeric column, and is dimmed, which sets it apart from a
      // value.
      if (FNumeric[static_cast<std::size_t>(C)] && !Null && static_cast<int>(DisplayWidth(Text)) < W)
        Cell = std::string(static_cast<std::size_t>(W) - DisplayWidth(Text), ' ') + Text;
      attr_t A = Null ? A_DIM : A_NORMAL;
      if (IsActive) A |= A_REVERSE;
      if (IsActive && C == FCol) A |= A_BOLD | A_UNDERLINE;
      attron(A);
      mvaddstr(Y, X, Cell.c_str());
      attroff(A);
      if (X + W + 1 < COLS) mvaddstr(Y, X + W + 1, "|");
      X += W + 3;
    }
  }
  // Without this the fields would go on reading the last row drawn, and the next edit would start
  // from the wrong values.
  FLink.SetActiveRecord(Active);
}

void Browser::DrawMessage() {
  if (FMessage.empty()) return;
  // Two lines, the message's own lines kept apart where it has them.
  std::string Text = FMessage;
  std::replace(Text.begin(), Text.end(), '\r', ' ');
  std::vector<std::string> Lines;
  std::size_t From = 0;
  // The comparison includes the end of the text, so an empty last part is still taken. The search
  // then finds no further break and the loop ends.
  while (From <= Text.size()) {
    const std::size_t End = Text.find('\n', From);
    std::string Part = OneLine(Text.substr(From, End == std::string::npos ? std::string::npos : End - From));
    // A line longer than the screen goes on below.
    while (static_cast<int>(DisplayWidth(Part)) > COLS && COLS > 0) {
      const std::string Head = Fit(Part, COLS);
      Lines.push_back(Head);
      Part = Part.substr(Head.size());
    }
    Lines.push_back(Part);
    if (End == std::string::npos) break;
    From = End + 1;
  }
  if (FMessageIsError && has_colors()) attron(COLOR_PAIR(1));
  if (FMessageIsError) attron(A_BOLD);
  // Lines after the second are dropped, since the keys take the last line of the screen.
  for (std::size_t I = 0; I < Lines.size() && I < 2; ++I)
    mvaddstr(LINES - 3 + static_cast<int>(I), 0, Fit(Lines[I], COLS).c_str());
  if (FMessageIsError) attroff(A_BOLD);
  if (FMessageIsError && has_colors()) attroff(COLOR_PAIR(1));
}

// Runs its own key loop until Enter or Esc. Esc gives no value and Enter on an empty line gives an
// empty one; callers depend on that difference. Pos counts characters and lies between 0 and the
// length of the text.
std::optional<std::string> Browser::Prompt(const std::string& Label, const std::string& Initial) {
  std::wstring Text = Widen(Initial);
  std::size_t Pos = Text.size();
  const std::wstring Head = Widen(Label);
  curs_set(1);
  // Hides the cursor again on every way out, be it a return or an exception.
  struct HideCursor {
    ~HideCursor() { curs_set(0); }
  } Hide;
  for (;;) {
    // The prompt is drawn on the message lines, so an old message must not be painted there.
    FMessage.clear();
    Draw();
    const int Y = LINES - 3;
    move(Y, 0);
    clrtoeol();
    move(Y + 1, 0);
    clrtoeol();
    attron(A_BOLD);
    mvaddwstr(Y, 0, Head.c_str());
    attroff(A_BOLD);
    // The text scrolls sideways so that the cursor stays on screen.
    const int Room = std::max(COLS - static_cast<int>(Head.size()) - 1, 1);
    // With room for 60 characters and the cursor at 75, the text is shown from character 15. The
    // cursor then stands just after the last one shown, still on the screen.
    const std::size_t Start = Pos > static_cast<std::size_t>(Room) ? Pos - static_cast<std::size_t>(Room) : 0;
    const std::wstring Shown = Text.substr(Start, static_cast<std::size_t>(Room));
    mvaddwstr(Y, static_cast<int>(Head.size()), Shown.c_str());
    move(Y, static_cast<int>(Head.size() + Pos - Start));
    refresh();
    wint_t Ch = 0;
    const int Kind = get_wch(&Ch);
    if (Kind == ERR) continue;
    if (Kind == KEY_CODE_YES) {
      switch (Ch) {
        case KEY_ENTER: return Narrow(Text);
        case KEY_LEFT:
          if (Pos > 0) --Pos;
          break;
        case KEY_RIGHT:
          if (Pos < Text.size()) ++Pos;
          break;
        case KEY_HOME: Pos = 0; break;
        case KEY_END: Pos = Text.size(); break;
        case KEY_BACKSPACE:
          if (Pos > 0) Text.erase(--Pos, 1);
          break;
        case KEY_DC:
          if (Pos < Text.size()) Text.erase(Pos, 1);
          break;
        // The rows behind the prompt have to follow the new size too, since each pass draws them.
        case KEY_RESIZE: Layout(); break;
        default: break;
      }
      continue;
    }
    switch (Ch) {
      case L'\r':
      case L'\n': return Narrow(Text);
      case KeyEscape: return std::nullopt;
      // Terminals differ in which of these two codes the Backspace key sends.
      case 127:
      case 8:
        if (Pos > 0) Text.erase(--Pos, 1);
        break;
      case 1: Pos = 0; break;            // Ctrl-A
      case 5: Pos = Text.size(); break;  // Ctrl-E
      case 21:                           // Ctrl-U
        Text.erase(0, Pos);
        Pos = 0;
        break;
      default:
        // Control characters not handled above are ignored, so they cannot get into the text.
        if (Ch >= 32) Text.insert(Pos++, 1, static_cast<wchar_t>(Ch));
        break;
    }
  }
}

bool Browser::Confirm(const std::string& Question) {
  std::optional<std::string> Answer = Prompt(Question + " (y/n) ", "");
  // Esc, an empty answer and other words all count as no.
  return Answer && (*Answer == "y" || *Answer == "Y" || *Answer == "yes");
}

bool Browser::CheckCanModify() {
  // Asked before anything is typed, so that the user does not enter a value that could not be
  // stored.
  if (FTable.CanModify()) return true;
  Say("This table cannot be changed here (read-only, or the connection cannot change rows of a cursor).", true);
  return false;
}

void Browser::PostShown() {
  try {
    FTable.Post();
    Say("Posted.");
  } catch (const std::exception& E) {
    // Caught here and not left to Run, so that the message says it was the posting that failed.
    Say("Post failed: " + ErrorText(E), true);
  }
}

void Browser::EditCell() {
  TField* F = Current();
  if (F == nullptr || !CheckCanModify()) return;
  // A new row whose posting was refused can still be edited in an empty table, so the insert state
  // is let through.
  if (FTable.State() != dsInsert && FTable.IsEmpty()) {
    Say("There is no row to edit: i inserts one.", true);
    return;
  }
  if (F->ReadOnly()) {
    Say(F->FieldName() + " cannot be changed.", true);
    return;
  }
  std::optional<std::string> Initial = FieldText(F);
  // A NULL is offered as an empty text. Accepting it with Enter sets the empty text, as the n key
  // is what stores NULL.
  std::optional<std::string> Value = Prompt(F->FieldName() + ": ", Initial ? *Initial : std::string());
  if (!Value) return;
  // Editing starts only once a value was entered, so Esc at the prompt leaves the record
  // untouched.
  FTable.Edit();
  F->SetText(*Value);
  PostShown();
}

void Browser::SetNull() {
  TField* F = Current();
  if (F == nullptr || !CheckCanModify() || FTable.IsEmpty()) return;
  // Takes effect at once and without a question; the change is posted right below.
  FTable.Edit();
  F->Clear();
  PostShown();
}

void Browser::InsertRow() {
  if (!CheckCanModify()) return;
  FTable.Append();
  // One value after the other; an empty value leaves the column to the data
  // source (its default, or NULL). Esc cancels the new row.
  for (TField* F : FFields) {
    if (F->ReadOnly()) continue;
    std::optional<std::string> Value = Prompt("New row, " + F->FieldName() + " (empty: none): ", "");
    // Esc at any field gives up the whole row, including the values already entered.
    if (!Value) {
      FTable.Cancel();
      Say("New row cancelled.");
      return;
    }
    // If the field refuses the value, the exception goes up to Run and the row stays in the insert
    // state. The title then offers Enter to go on and Esc to cancel.
    if (!Value->empty()) F->SetText(*Value);
  }
  PostShown();
}

void Browser::DeleteRow() {
  if (!CheckCanModify() || FTable.IsEmpty()) return;
  if (!Confirm("Delete this row?")) return;
  FTable.Delete();
  Say("Deleted.");
}

void Browser::ChangeFilter() {
  std::optional<std::string> Text =
      Prompt("Filter (an SQL condition; empty: none): ", FTable.Filtered() ? JoinedText(FTable.FilterParams()) : "");
  if (!Text) return;
  while (!Text->empty() && (Text->back() == '\n' || Text->back() == '\r')) Text->pop_back();
  // Comes before the parameters are touched, so that an exception from it leaves the filter as it
  // was.
  FTable.CheckBrowseMode();
  TStringList Old;
  // A copy of the text, because the table's own lines are overwritten before it is known whether
  // the new condition works.
  Old.SetText(FTable.FilterParams().Text());
  TStringList New;
  New.SetText(*Text);
  if (Text->empty()) {
    // Switched off before the condition is emptied, so that the filter is not in force with an
    // empty text.
    FTable.SetFiltered(false);
    FTable.SetFilterParams(New);
    Say("Filter removed.");
    return;
  }
  // A condition the server refuses changes nothing: the old one stays.
  FTable.SetFilterParams(New);
  try {
    // When the table is already filtered its flag does not change, so the new condition is applied
    // explicitly and the table goes to its first row.
    if (FTable.Filtered()) {
      FTable.ActivateFilter(true);
      FTable.First();
    } else {
      FTable.SetFiltered(true);
    }
  } catch (...) {
    FTable.SetFilterParams(Old);
    // Passed on after the old lines are back, so that Run shows the reason and "Filtered." is not
    // reported.
    throw;
  }
  Say("Filtered.");
}

// Follows the steps of ChangeFilter with the index parameters: ask, copy the old lines, set the
// new ones, apply them and put the old ones back on failure.
void Browser::ChangeOrder() {
  std::optional<std::string> Text =
      Prompt("Order (SQL columns, e.g. NAME DESC; empty: none): ", FTable.Indexed() ? JoinedText(FTable.IndexParams()) : "");
  if (!Text) return;
  while (!Text->empty() && (Text->back() == '\n' || Text->back() == '\r')) Text->pop_back();
  FTable.CheckBrowseMode();
  TStringList Old;
  Old.SetText(FTable.IndexParams().Text());
  TStringList New;
  New.SetText(*Text);
  if (Text->empty()) {
    // As with the filter, the order is switched off first and its text emptied afterwards.
    FTable.SetActiveIndex(false);
    FTable.SetIndexParams(New);
    Say("Order removed.");
    return;
  }
  FTable.SetIndexParams(New);
  try {
    // An order already in force has to be applied again for its new columns; otherwise switching
    // it on is enough.
    if (FTable.Indexed()) {
      FTable.ActivateIndex(true);
      FTable.First();
    } else {
      FTable.SetActiveIndex(true);
    }
  } catch (...) {
    FTable.SetIndexParams(Old);
    throw;
  }
  Say("Ordered.");
}

}  // namespace

// The table is opened before the terminal is taken over, so a failure to open reaches the caller
// with the screen untouched. At the end the objects go in reverse order: the browser lets go of
// the table, the terminal is given back and the table is destroyed last.
void Browse(TODBCDatabase& Db, const std::string& TableName) {
  TODBCTable Table(nullptr);
  Table.SetName("Table");
  Table.SetDataBase(&Db);
  Table.SetTableName(TableName);
  Table.Open();
  Terminal Screen;
  Browser B(Table);
  B.Run();
}

}  // namespace zephrin::tool
