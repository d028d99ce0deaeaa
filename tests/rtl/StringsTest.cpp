// String lists: text and line breaks, name=value access, searching, change
// notification and update brackets, index errors, assignment, sorting, comma
// text, streams, and the splitting of field name lists.
#include "zephrin/rtl/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/RecordingPresenter.h"
#include "zephrin/rtl/Stream.h"

namespace zephrin {
namespace {

// Drives TStringList through its text, name=value, sorted, comma text and stream views and
// compares the resulting lines, which Lines() copies out by index. The notification tests attach
// handlers that log the line count at the moment of each call, which shows whether a handler ran
// before or after the change. Update brackets nest by a counter, and the handlers run at the
// outermost opening and closing. Error tests finish by checking that the list is as it was.
std::vector<std::string> Lines(const TStrings& S) {
  std::vector<std::string> R;
  for (int I = 0; I < S.Count(); ++I) R.push_back(S[I]);
  return R;
}

TEST(StringListText, EachLineIsFollowedByCrLf) {
  TStringList L;
  EXPECT_EQ(L.Text(), "");
  L.Add("SELECT *");
  L.Add("");
  L.Add("FROM T");
  EXPECT_EQ(L.Text(), "SELECT *\r\n\r\nFROM T\r\n");
}

struct SplitCase {
  std::string Text;
  std::vector<std::string> Lines;
};

class StringListSetText : public testing::TestWithParam<SplitCase> {};

TEST_P(StringListSetText, SplitsAtEveryLineBreakForm) {
  TStringList L;
  // The old line shows that SetText replaces the content instead of adding to it.
  L.Add("old line");
  L.SetText(GetParam().Text);
  EXPECT_EQ(Lines(L), GetParam().Lines);
}

// A break ends a line rather than separating two, so "a\r\nb\r\n" has two lines and "\r\n" has one
// empty line, while empty text has none. CR LF counts as one break, but LF CR counts as two and
// leaves an empty line between. Blanks at the ends of a line are kept.
INSTANTIATE_TEST_SUITE_P(Cases, StringListSetText,
                         testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r\nb", {"a", "b"}},
                                         SplitCase{"a\r\nb\r\n", {"a", "b"}}, SplitCase{"a\nb\n", {"a", "b"}},
                                         SplitCase{"a\rb", {"a", "b"}}, SplitCase{"\r\n", {""}},
                                         SplitCase{"a\r\n\r\nb", {"a", "", "b"}}, SplitCase{"a\n\rb", {"a", "", "b"}},
                                         SplitCase{"x = 1 \r\n", {"x = 1 "}}));

TEST(StringListText, RoundTripsThroughText) {
  TStringList A, B;
  A.SetText("one\r\n\r\nthree");
  B.SetText(A.Text());
  EXPECT_TRUE(A.Equals(B));
  // The text gains a final CR LF that the input lacked, so it is the lines that survive the round
  // trip and not the exact text.
  EXPECT_EQ(B.Text(), "one\r\n\r\nthree\r\n");
}

TEST(StringListValues, NamesMatchIgnoringCaseAndValuesKeepTheRestOfTheLine) {
  TStringList L;
  L.Add("USER NAME=scott");
  L.Add("no equals sign");
  L.Add("PASSWORD=a=b");
  EXPECT_EQ(L.Values("user name"), "scott");
  // The first equals sign divides the line; later ones belong to the value.
  EXPECT_EQ(L.Values("Password"), "a=b");
  // Values gives "" both for a missing name and for a line without an equals sign. IndexOfName
  // tells whether a name is present.
  EXPECT_EQ(L.Values("no equals sign"), "");
  EXPECT_EQ(L.Values("missing"), "");
  EXPECT_EQ(L.IndexOfName("password"), 2);
  EXPECT_EQ(L.IndexOfName("no equals sign"), -1);
  EXPECT_EQ(L.Names(0), "USER NAME");
  EXPECT_EQ(L.Names(1), "");
  EXPECT_EQ(L.ValueFromIndex(2), "a=b");
}

TEST(StringListValues, SettingReplacesInPlaceAppendsOrRemoves) {
  TStringList L;
  L.Add("A=1");
  L.Add("USER NAME=scott");
  L.Add("C=3");

  L.SetValues("user name", "tiger");  // replaced where it was
  // The whole line is rewritten, so the name takes the spelling of the call: USER NAME becomes
  // user name.
  EXPECT_EQ(Lines(L), (std::vector<std::string>{"A=1", "user name=tiger", "C=3"}));

  L.SetValues("PASSWORD", "pw");  // appended
  EXPECT_EQ(L.Count(), 4);
  EXPECT_EQ(L[3], "PASSWORD=pw");

  L.SetValues("a", "");  // an empty value removes the line
  EXPECT_EQ(Lines(L), (std::vector<std::string>{"user name=tiger", "C=3", "PASSWORD=pw"}));

  L.SetValues("not there", "");  // removing what is missing changes nothing
  EXPECT_EQ(L.Count(), 3);
}

TEST(StringListIndexOf, IgnoresCaseUnlessAskedAndFindsTheFirst) {
  TStringList L;
  L.Add("Alpha");
  L.Add("beta");
  L.Add("ALPHA");
  EXPECT_EQ(L.IndexOf("alpha"), 0);
  EXPECT_EQ(L.IndexOf("BETA"), 1);
  EXPECT_EQ(L.IndexOf("gamma"), -1);
  L.SetCaseSensitive(true);
  // Index 0 holds "Alpha", which no longer matches once case counts, so the search goes on to
  // index 2.
  EXPECT_EQ(L.IndexOf("ALPHA"), 2);
  EXPECT_EQ(L.IndexOf("alpha"), -1);
}

// Records the notifications of a list, with the line count each handler saw.
struct Recorder {
  std::vector<std::string> Events;
  void Attach(TStringList& L) {
    // The handler keeps this and a reference to the list, so both must stay alive and in place for
    // as long as it can be called.
    L.SetOnChanging([this, &L](TObject* Sender) {
      EXPECT_EQ(Sender, &L);
      Events.push_back("changing:" + std::to_string(L.Count()));
    });
    L.SetOnChange([this, &L](TObject* Sender) {
      EXPECT_EQ(Sender, &L);
      Events.push_back("change:" + std::to_string(L.Count()));
    });
  }
};

TEST(StringListNotification, EachChangeOutsideABracketNotifiesBeforeAndAfter) {
  TStringList L;
  Recorder R;
  R.Attach(L);
  L.Add("a");
  L.Delete(0);
  L.Clear();  // already empty: nothing changes, nothing is told
  // Each number is the count at the time of the call: Add goes from 0 to 1 and Delete from 1 to 0.
  EXPECT_EQ(R.Events, (std::vector<std::string>{"changing:0", "change:1", "changing:1", "change:0"}));
}

TEST(StringListNotification, ABracketNotifiesOnceAtItsOpeningAndOnceAtItsClose) {
  TStringList L;
  L.Add("x");
  Recorder R;
  R.Attach(L);
  L.BeginUpdate();
  // The before-change handler runs on opening the bracket, before it is known whether anything
  // will change.
  EXPECT_EQ(R.Events, (std::vector<std::string>{"changing:1"}));
  L.BeginUpdate();  // nested
  L.Clear();
  L.Add("a");
  L.Add("b");
  L.SetValues("c", "3");
  L.EndUpdate();
  // The first EndUpdate closes the inner bracket and stays silent. The second reports three lines:
  // "a", "b" and "c=3".
  EXPECT_EQ(R.Events.size(), 1u);
  L.EndUpdate();
  EXPECT_EQ(R.Events, (std::vector<std::string>{"changing:1", "change:3"}));
  L.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(R.Events.size(), 2u);
  EXPECT_EQ(L.UpdateCount(), 0);
}

TEST(StringListNotification, SetTextAndAssignNotifyOnce) {
  TStringList Source;
  Source.SetText("a\r\nb\r\nc");
  TStringList L;
  L.Add("old");
  Recorder R;
  R.Attach(L);
  L.SetText("x\r\ny");
  // SetText clears and adds several lines, yet the handlers see the old count of 1 and the final
  // 2, with no call in between.
  EXPECT_EQ(R.Events, (std::vector<std::string>{"changing:1", "change:2"}));
  R.Events.clear();
  L.Assign(&Source);
  EXPECT_EQ(R.Events, (std::vector<std::string>{"changing:2", "change:3"}));
  EXPECT_TRUE(L.Equals(Source));
}

TEST(StringListNotification, ARefusingBeforeChangeHandlerStopsTheChangeBeforeAnythingMoves) {
  TStringList L;
  L.Add("USER NAME=scott");
  int Changes = 0;
  // A handler that raises acts as a veto. This works because it is called before the list is
  // touched, so each path below, including replacing, removing and assigning, must notify first.
  L.SetOnChanging([](TObject*) { throw EDatabaseError("Cannot perform this operation on an open database"); });
  L.SetOnChange([&](TObject*) { ++Changes; });

  EXPECT_THROW(L.Add("x"), EDatabaseError);
  EXPECT_THROW(L.SetValues("USER NAME", "tiger"), EDatabaseError);
  EXPECT_THROW(L.SetValues("USER NAME", ""), EDatabaseError);
  EXPECT_THROW(L.SetText("a\r\nb"), EDatabaseError);
  TStringList Other;
  Other.Add("PASSWORD=pw");
  EXPECT_THROW(L.Assign(&Other), EDatabaseError);
  EXPECT_THROW(L.BeginUpdate(), EDatabaseError);

  EXPECT_EQ(Lines(L), (std::vector<std::string>{"USER NAME=scott"}));
  EXPECT_EQ(Changes, 0);
  // The refused BeginUpdate left no bracket open: a later change notifies.
  EXPECT_EQ(L.UpdateCount(), 0);
  // Changes is still 0 here. If the refused BeginUpdate had raised the bracket counter, the Add
  // below would wait for a closing that does not come, and Changes would stay 0.
  L.SetOnChanging(nullptr);
  L.Add("y");
  EXPECT_EQ(Changes, 1);
}

TEST(StringListNotification, UpdateGuardClosesTheBracketOnEveryWayOut) {
  TStringList L;
  int Changes = 0;
  L.SetOnChange([&](TObject*) { ++Changes; });
  try {
    TStringsUpdate U(L);
    L.Add("a");
    // Leaves the block with the bracket open, so the guard's destructor has to close it. The one
    // notification counted below comes from there.
    throw EAbort();
  } catch (const EAbort&) {
  }
  EXPECT_EQ(L.UpdateCount(), 0);
  EXPECT_EQ(Changes, 1);

  // End() lets the after-change handler's error through ...
  L.SetOnChange([](TObject*) { throw EDatabaseError("refused"); });
  {
    TStringsUpdate U(L);
    L.Add("b");
    // The guard is destroyed right after this. End() must already have closed the bracket even
    // though the handler raised, or the destructor would close it again.
    EXPECT_THROW(U.End(), EDatabaseError);
  }
  // ... while the destructor reports it and goes on.
  auto Presenter = std::make_shared<TRecordingPresenter>();
  // The destructor cannot let the handler's error out, since an exception leaving it during
  // unwinding would end the program. The error goes to the presenter instead, and the recording
  // one keeps its text for the check.
  TPresenterScope Scope(Presenter);
  { TStringsUpdate U(L); }
  EXPECT_EQ(Presenter->MessageTexts(), (std::vector<std::string>{"refused"}));
  EXPECT_EQ(L.UpdateCount(), 0);
}

TEST(StringListErrors, AnIndexOutOfRangeNamesTheIndex) {
  TStringList L;
  L.Add("a");
  struct Case {
    const char* What;
    // Each case is a closure over the one list L, so the check after the loop covers the effect of
    // all the failed calls together.
    std::function<void()> Call;
    const char* Message;
  };
  const Case Cases[] = {
      {"Get(1)", [&] { (void)L[1]; }, "List index out of bounds (1)"},
      {"Get(-1)", [&] { (void)L.Strings(-1); }, "List index out of bounds (-1)"},
      {"Put(5)", [&] { L.Put(5, "x"); }, "List index out of bounds (5)"},
      {"Delete(1)", [&] { L.Delete(1); }, "List index out of bounds (1)"},
      {"Insert(2)", [&] { L.Insert(2, "x"); }, "List index out of bounds (2)"},
      {"Objects(3)", [&] { (void)L.Objects(3); }, "List index out of bounds (3)"},
      {"Names(7)", [&] { (void)L.Names(7); }, "List index out of bounds (7)"},
  };
  for (const Case& C : Cases) {
    try {
      C.Call();
      ADD_FAILURE() << C.What << " did not raise";
    } catch (const EListError& E) {
      EXPECT_EQ(E.Message(), C.Message) << C.What;
    }
  }
  EXPECT_EQ(Lines(L), (std::vector<std::string>{"a"}));
}

TEST(StringListAssign, CopiesLinesAndObjectsAndRefusesOtherClasses) {
  TStringList Source, Dest;
  TStringList Marker;
  // The list keeps the bare address next to the line, and Assign copies that address, not the
  // object behind it. Lines added without an object give nullptr.
  Source.AddObject("one", &Marker);
  Source.Add("two");
  Dest.Add("stale");
  Dest.Assign(&Source);
  EXPECT_EQ(Lines(Dest), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(Dest.Objects(0), &Marker);
  EXPECT_EQ(Dest.Objects(1), nullptr);
  // Assign clears the target before copying, or must at least behave so, which would empty a list
  // assigned to itself unless that case is handled.
  Dest.Assign(&Dest);  // assigning a list to itself keeps it
  EXPECT_EQ(Dest.Count(), 2);

  // A persistent class that overrides nothing, so neither side can do the copy and the error must
  // name both classes.
  class TOther : public TPersistent {};
  TOther Other;
  try {
    Dest.Assign(&Other);
    FAIL() << "no assignment error";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Cannot assign a TOther to a TStringList");
  }
  try {
    Dest.Assign(nullptr);
    FAIL() << "no assignment error";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Cannot assign a nil to a TStringList");
  }
  EXPECT_EQ(Dest.Count(), 2);
}

TEST(StringListSorted, KeepsOrderAndTreatsDuplicatesAsAsked) {
  TStringList L;
  L.SetSorted(true);
  for (const char* S : {"pear", "Apple", "fig", "apple"}) L.Add(S);
  // The sort ignores case, and "apple" counts as a duplicate of "Apple". Under dupIgnore the first
  // spelling stays and the later one is dropped without an error.
  EXPECT_EQ(Lines(L), (std::vector<std::string>{"Apple", "fig", "pear"}));  // dupIgnore
  EXPECT_EQ(L.IndexOf("PEAR"), 2);
  L.SetDuplicates(dupError);
  // "FIG" equals the stored "fig" apart from case, so dupError refuses it. Under dupAccept the
  // same call brings the count from 3 to 4.
  EXPECT_THROW(L.Add("FIG"), EStringListError);
  L.SetDuplicates(dupAccept);
  L.Add("FIG");
  EXPECT_EQ(L.Count(), 4);
  // A sorted list chooses the position itself, so inserting at a given index is refused even where
  // the index is valid.
  EXPECT_THROW(L.Insert(0, "zzz"), EStringListError);
}

TEST(StringListCommaText, QuotesWhatNeedsItAndReadsItBack) {
  TStringList L;
  L.Add("plain");
  L.Add("with blank");
  L.Add("say \"hi\"");
  L.Add("a,b");
  // An item is quoted when it contains a blank, a quote or a comma, and a quote inside it is
  // doubled. Otherwise the reader would split "a,b" into two items.
  EXPECT_EQ(L.CommaText(), "plain,\"with blank\",\"say \"\"hi\"\"\",\"a,b\"");
  TStringList Back;
  Back.SetCommaText(L.CommaText());
  EXPECT_TRUE(Back.Equals(L));
}

TEST(StringListStream, SavesTextAndLoadsTheRestOfTheStream) {
  TStringList L;
  L.SetText("a\r\nb");
  TMemoryStream S;
  L.SaveToStream(S);
  // Two lines of one character, each with CR LF, make 2 * 3 = 6 bytes. Position 3 is thus the
  // start of "b", and loading from there must not rewind.
  EXPECT_EQ(S.Size(), 6);
  S.SetPosition(3);
  TStringList Back;
  Back.LoadFromStream(S);
  EXPECT_EQ(Lines(Back), (std::vector<std::string>{"b"}));
}

struct FieldNamesCase {
  std::string Names;
  std::vector<std::string> Expected;
};

class ExtractFieldNameTest : public testing::TestWithParam<FieldNamesCase> {};

TEST_P(ExtractFieldNameTest, SplitsAtSemicolonsAndTrimsBlanks) {
  const std::string& Names = GetParam().Names;
  std::vector<std::string> Got;
  // ExtractFieldName moves Pos past the name and its semicolon, and the loop relies on that
  // progress to end.
  std::size_t Pos = 0;
  while (Pos < Names.size()) Got.push_back(ExtractFieldName(Names, Pos));
  EXPECT_EQ(Got, GetParam().Expected);
  EXPECT_EQ(Pos, Names.size());
}

// An empty name between two semicolons is kept, but a semicolon at the end adds none: after "A;"
// the position already equals the size and the loop stops. Blanks are trimmed at the ends of a
// name and kept inside it.
INSTANTIATE_TEST_SUITE_P(Cases, ExtractFieldNameTest,
                         testing::Values(FieldNamesCase{"", {}}, FieldNamesCase{"A", {"A"}},
                                         FieldNamesCase{"A;B", {"A", "B"}},
                                         FieldNamesCase{" A ; B ;C ", {"A", "B", "C"}},
                                         FieldNamesCase{"A;;B", {"A", "", "B"}}, FieldNamesCase{"A;", {"A"}},
                                         FieldNamesCase{"first name;Last", {"first name", "Last"}}));

}  // namespace
}  // namespace zephrin
