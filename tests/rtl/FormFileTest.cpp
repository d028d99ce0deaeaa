// Form files: the registry, the writer and the reader over a small component
// class that has a property of every kind, a binary property, persistent
// children and a `Loaded` that records what it saw.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zephrin/rtl/FormFile.h"
#include "zephrin/rtl/Published.h"

using namespace zephrin;

namespace {

// Builds components from text and writes them back, using sample classes whose properties are
// published to a registry before the tests run. The reader creates each object by its registered
// class name, calls the setters, resolves references between components and then calls Loaded; the
// writer uses the getters and leaves out values at their defaults. A read that fails at any of
// these steps has to remove what it created and leave older components alone. The samples serve as
// probes: they record what they saw, or throw on certain values. The event log is the state shared
// between tests.
enum TShape : std::uint8_t { shCircle, shSquare, shTriangle };
// The registration below lists the names without values, so their order there has to match the
// order here.
enum TStyle : std::uint8_t { stBold, stItalic, stUnderline };
using TStyles = TSet<TStyle>;

// The list is created on first use and lives on across tests, so a test that compares it has to
// clear it first.
std::vector<std::string>& Events() {
  static std::vector<std::string> E;
  return E;
}

class TSampleFont : public TPersistent {
 public:
  int Size() const { return FSize; }
  void SetSize(int V) { FSize = V; }
  const std::string& Face() const { return FFace; }
  void SetFace(const std::string& V) { FFace = V; }

 private:
  // This has to equal the default given at registration. The writer skips a size of 10, and a
  // reader then relies on a new font having it.
  int FSize = 10;
  std::string FFace;
};

class TSampleItem : public TPersistent {
 public:
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& V) { FCaption = V; }
  std::int64_t Weight() const { return FWeight; }
  void SetWeight(std::int64_t V) { FWeight = V; }

 private:
  std::string FCaption;
  std::int64_t FWeight = 0;
};

// The main probe, with a property of each kind the registry knows. It owns its lines, font and
// items, but Buddy is a plain pointer to a component owned elsewhere.
class TSample : public TComponent {
 public:
  explicit TSample(TComponent* AOwner) : TComponent(AOwner) {}
  // The call is made here because the members and overrides of this class are already gone when
  // the base destructor runs.
  ~TSample() override { BeginDestroy(); }

  std::int16_t Count() const { return FCount; }
  void SetCount(std::int16_t V) { FCount = V; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool V) {
    // What the reader's state looks like to a setter.
    SeenLoading = ComponentState().Contains(csLoading);
    SeenReading = ComponentState().Contains(csReading);
    FEnabled = V;
  }
  TShape Shape() const { return FShape; }
  void SetShape(TShape V) { FShape = V; }
  TStyles Styles() const { return FStyles; }
  void SetStyles(TStyles V) { FStyles = V; }
  double Ratio() const { return FRatio; }
  void SetRatio(double V) { FRatio = V; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& V) {
    // Throws before the assignment, so the old caption stays. The error tests use this word to see
    // a setter's own message reach the caller.
    if (V == "refuse") throw EComponentError("Caption refused");
    FCaption = V;
  }
  TStrings* Lines() { return &FLines; }
  // The contents go into the list this object owns; the list passed in is not kept.
  void SetLines(TStrings* V) { FLines.Assign(V); }
  TSample* Buddy() const { return FBuddy; }
  void SetBuddy(TSample* V) {
    // The old registration has to go before the new one is made. In the other order, setting the
    // same buddy again would end with its registration removed, and FBuddy could be left dangling.
    if (FBuddy != nullptr) FBuddy->RemoveFreeNotification(this);
    FBuddy = V;
    if (V != nullptr) V->FreeNotification(this);
  }
  TSampleFont* Font() { return &FFont; }
  // Returned by reference because the registered collection functions count, clear and extend the
  // vector itself.
  std::vector<std::unique_ptr<TSampleItem>>& Items() { return FItems; }
  std::string& Blob() { return FBlob; }

  void Loaded() override {
    TComponent::Loaded();
    // The entry is made before the throw below, and it includes the buddy's name to show whether
    // references were resolved by then.
    Events().push_back("Loaded " + Name() + (FBuddy != nullptr ? " buddy " + FBuddy->Name() : ""));
    if (FCaption == "fail on load") throw EComponentError("Load refused");
  }

  void DefineProperties(TBinaryPropertyFiler& Filer) {
    // Hands over a reader, a writer and a flag that says whether there is data, so an empty blob
    // is not written.
    Filer.DefineBinaryProperty(
        "Blob",
        [this](TStream& S) {
          // The string has to have its full size first, since ReadBuffer fills existing bytes. The
          // content "bad" is the hex text 626164 in the error table, and makes the reader fail
          // after the bytes are stored.
          FBlob.assign(static_cast<std::size_t>(S.Size()), '\0');
          S.ReadBuffer(FBlob.data(), S.Size());
          if (FBlob == "bad") throw EReadError("Stream read error");
        },
        [this](TStream& S) { S.WriteBuffer(FBlob.data(), static_cast<std::int64_t>(FBlob.size())); }, !FBlob.empty());
  }

  bool SeenLoading = false, SeenReading = false;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // Clears the pointer when the buddy is destroyed first, so that neither the writer nor a later
    // SetBuddy touches a dead object.
    if (Operation == opRemove && AComponent == FBuddy) FBuddy = nullptr;
  }

 private:
  // The initial values here repeat the defaults in the registration below. If the two differed, a
  // property left out of the text would come back with another value.
  std::int16_t FCount = 0;
  bool FEnabled = true;
  TShape FShape = shCircle;
  TStyles FStyles;
  double FRatio = 1.0;
  std::string FCaption;
  TStringList FLines;
  TSample* FBuddy = nullptr;
  TSampleFont FFont;
  std::vector<std::unique_ptr<TSampleItem>> FItems;
  std::string FBlob;
};

// A derived class: inherits every property and stores Count always.
class TBigSample : public TSample {
 public:
  explicit TBigSample(TComponent* AOwner) : TSample(AOwner) {}
  int Extra() const { return FExtra; }
  void SetExtra(int V) { FExtra = V; }

 private:
  int FExtra = 0;
};

// Written under the sample it belongs to.
class TSampleChild : public TComponent {
 public:
  explicit TSampleChild(TComponent* AOwner) : TComponent(AOwner) {}
  // Withdraws the notification request, so that the host does not keep a pointer to a destroyed
  // child.
  ~TSampleChild() override { SetHost(nullptr); }
  TSample* Host() const { return FHost; }
  void SetHost(TSample* V) {
    if (FHost != nullptr) FHost->RemoveFreeNotification(this);
    FHost = V;
    if (V != nullptr) V->FreeNotification(this);
  }
  int Tag() const { return FTag; }
  void SetTag(int V) { FTag = V; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // If the host goes first, this clears the pointer and the destructor's SetHost(nullptr) has
    // nothing left to call.
    if (Operation == opRemove && AComponent == FHost) FHost = nullptr;
  }

 private:
  TSample* FHost = nullptr;
  int FTag = 0;
};

// The constant is there for its initialiser, which registers the class before main runs the tests.
// Size has a default and is skipped at 10.
const bool FontRegistered = TPublished<TSampleFont>("TSampleFont")
                                .Prop("Size", &TSampleFont::Size, &TSampleFont::SetSize, 10)
                                .Prop("Face", &TSampleFont::Face, &TSampleFont::SetFace)
                                .Done();

// Caption has no default, yet an empty one is not written: the second item in the text below
// consists of "item" and "end" alone.
const bool ItemRegistered = TPublished<TSampleItem>("TSampleItem")
                                .Prop("Caption", &TSampleItem::Caption, &TSampleItem::SetCaption)
                                .Prop("Weight", &TSampleItem::Weight, &TSampleItem::SetWeight, 0)
                                .Done();

// Published names are the ones used in the text, and their order here is the order in which the
// writer puts them out. The collection is described by four functions: count, item by index, clear
// and append. They return plain pointers while the vector keeps ownership, and the pointers stay
// good when it grows because each item has its own allocation.
const bool SampleRegistered =
    TPublished<TSample>("TSample")
        .Prop("Count", &TSample::Count, &TSample::SetCount, 0)
        .Prop("Enabled", &TSample::Enabled, &TSample::SetEnabled, true)
        .Enum("Shape", &TSample::Shape, &TSample::SetShape, {"shCircle", "shSquare", "shTriangle"}, shCircle)
        .SetOf("Styles", &TSample::Styles, &TSample::SetStyles, {"stBold", "stItalic", "stUnderline"}, TStyles{})
        .Prop("Ratio", &TSample::Ratio, &TSample::SetRatio, 1.0)
        .Prop("Caption", &TSample::Caption, &TSample::SetCaption)
        .Prop("Lines", &TSample::Lines, &TSample::SetLines)
        .Prop("Buddy", &TSample::Buddy, &TSample::SetBuddy)
        .Object("Font", &TSample::Font)
        .Collection(
            "Items", [](TSample& S) { return static_cast<int>(S.Items().size()); },
            [](TSample& S, int I) -> TPersistent* { return S.Items()[static_cast<std::size_t>(I)].get(); },
            [](TSample& S) { S.Items().clear(); },
            [](TSample& S) -> TPersistent* { return S.Items().emplace_back(std::make_unique<TSampleItem>()).get(); })
        .DefineProperties([](TSample& S, TBinaryPropertyFiler& F) { S.DefineProperties(F); })
        .Done();

// Count is declared again without a default, which for a number means that it is always written,
// even at 0. Initialisers in one file run from top to bottom, so TSample is registered by the time
// it is named as the base.
const bool BigRegistered = TPublished<TBigSample>("TBigSample", "TSample")
                               .Prop("Count", &TSample::Count, &TSample::SetCount)
                               .Prop("Extra", &TBigSample::Extra, &TBigSample::SetExtra, 0)
                               .Done();

// The first function tells the writer under which component to nest the child, and the second
// attaches it when it is read. Nesting follows the host, not the owner.
const bool ChildRegistered =
    TPublished<TSampleChild>("TSampleChild")
        .Prop("Tag", &TSampleChild::Tag, &TSampleChild::SetTag, 0)
        .Parent([](TSampleChild& C) -> TComponent* { return C.Host(); },
                [](TSampleChild& C, TComponent& Parent) { C.SetHost(ObjectAs<TSample>(&Parent)); })
        .Done();

// Every kind with a value other than its default; Buddy names a component
// further down the file; the child is written under its host.
const char FullText[] =
    "object First: TSample\n"
    "  Count = -12\n"
    "  Enabled = False\n"
    "  Shape = shTriangle\n"
    "  Styles = [stBold, stUnderline]\n"
    "  Ratio = 0.1\n"
    "  Caption = 'It''s '#233't'#10'two'\n"
    "  Lines = (\n"
    "    'SELECT *'\n"
    "    ''\n"
    "    'FROM T')\n"
    "  Buddy = Second\n"
    "  Font.Size = 12\n"
    "  Font.Face = 'Mono'\n"
    "  Items = <\n"
    "    item\n"
    "      Caption = 'a'\n"
    "      Weight = 9007199254740993\n"
    "    end\n"
    "    item\n"
    "    end>\n"
    "  Blob = {\n"
    "    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\n"
    "    FF}\n"
    "  object Kid: TSampleChild\n"
    "    Tag = 3\n"
    "  end\n"
    "end\n"
    "object Second: TBigSample\n"
    "  Count = 0\n"
    "  Ratio = 1e+300\n"
    "  Buddy = First\n"
    "  Extra = 7\n"
    "end\n";

TEST(FormFileTest, RoundTripOfEveryKindIsByteForByte) {
  TComponent Form(nullptr);
  ComponentsFromText(FullText, Form);
  // Kid counts too: it is nested under First in the text, but the form owns it.
  ASSERT_EQ(Form.ComponentCount(), 3);
  auto* First = ObjectAs<TSample>(Form.FindComponent("First"));
  auto* Second = ObjectAs<TBigSample>(Form.FindComponent("Second"));
  auto* Kid = ObjectAs<TSampleChild>(Form.FindComponent("Kid"));
  EXPECT_EQ(First->Count(), -12);
  EXPECT_FALSE(First->Enabled());
  EXPECT_EQ(First->Shape(), shTriangle);
  EXPECT_EQ(First->Styles(), (TStyles{stBold, stUnderline}));
  // Exact equality is meant: the short text 0.1 has to give back the very same double.
  EXPECT_EQ(First->Ratio(), 0.1);
  // The codes outside the quotes are single bytes: #233 is 0xE9 and #10 is the line feed. The
  // doubled quote stands for one.
  EXPECT_EQ(First->Caption(), "It's \xE9t\ntwo");
  ASSERT_EQ(First->Lines()->Count(), 3);
  EXPECT_EQ(First->Lines()->Strings(1), "");
  EXPECT_EQ(First->Lines()->Strings(2), "FROM T");
  // First names Second before that object has been read, so the reference has to be kept and
  // resolved later.
  EXPECT_EQ(First->Buddy(), Second);
  EXPECT_EQ(Second->Buddy(), First);
  EXPECT_EQ(First->Font()->Size(), 12);
  EXPECT_EQ(First->Font()->Face(), "Mono");
  ASSERT_EQ(First->Items().size(), 2U);
  // This is 2^53 + 1, the first whole number a double cannot hold, so it shows that integers do
  // not pass through floating point.
  EXPECT_EQ(First->Items()[0]->Weight(), 9007199254740993LL);
  // The writer puts 32 bytes on a line, so 33 bytes force a second line holding FF alone.
  EXPECT_EQ(First->Blob().size(), 33U);
  EXPECT_EQ(static_cast<unsigned char>(First->Blob()[32]), 0xFF);
  EXPECT_EQ(Kid->Host(), First);
  EXPECT_EQ(Kid->Tag(), 3);
  EXPECT_EQ(Second->Ratio(), 1e300);
  EXPECT_EQ(Second->Extra(), 7);
  EXPECT_EQ(ComponentsToText(Form), FullText);

  // And through a file.
  const std::string Path = ::testing::TempDir() + "/formfile_roundtrip.txt";
  WriteComponentsFile(Path, Form);
  TComponent Again(nullptr);
  ReadComponentsFile(Path, Again);
  EXPECT_EQ(ComponentsToText(Again), FullText);
}

TEST(FormFileTest, DefaultsAreNotWrittenAndDerivedRedeclarationIsAlwaysStored) {
  TComponent Form(nullptr);
  (new TSample(&Form))->SetName("Plain");
  (new TBigSample(&Form))->SetName("Big");
  // Both objects are untouched since construction. Big differs by the one line for Count, because
  // its registration gives no default.
  EXPECT_EQ(ComponentsToText(Form),
            "object Plain: TSample\n"
            "end\n"
            "object Big: TBigSample\n"
            "  Count = 0\n"
            "end\n");
}

TEST(FormFileTest, LoadingStateAndLoadedOrder) {
  // The log is shared with the other tests, whose reads also call Loaded.
  Events().clear();
  TComponent Form(nullptr);
  ComponentsFromText(
      "object A: TSample\n  Enabled = False\n  Buddy = B\nend\n"
      "object B: TSample\n  Enabled = False\nend\n",
      Form);
  auto* A = ObjectAs<TSample>(Form.FindComponent("A"));
  EXPECT_TRUE(A->SeenLoading);
  EXPECT_TRUE(A->SeenReading);
  // The flags are set during the setter calls and have to be gone once the read returns.
  EXPECT_FALSE(A->ComponentState().Contains(csLoading));
  EXPECT_FALSE(A->ComponentState().Contains(csReading));
  // References are all resolved before the first Loaded.
  EXPECT_EQ(Events(), (std::vector<std::string>{"Loaded A buddy B", "Loaded B"}));
}

struct TBadCase {
  const char* Label;
  const char* Text;
  int Line;
  const char* Property;
  const char* Reason;
};

class FormFileErrorTest : public ::testing::TestWithParam<TBadCase> {};

TEST_P(FormFileErrorTest, RefusesWithLineAndPropertyAndLeavesNothing) {
  const TBadCase& C = GetParam();
  // A component that was there before the read shows that the clean-up removes new ones alone. It
  // also serves as the name clash in the duplicate case.
  TComponent Form(nullptr);
  (new TSample(&Form))->SetName("Existing");
  try {
    ComponentsFromText(C.Text, Form);
    FAIL() << "no error for " << C.Label;
  } catch (const EFormError& E) {
    EXPECT_EQ(E.Line(), C.Line) << E.what();
    EXPECT_EQ(E.Property(), C.Property) << E.what();
    EXPECT_EQ(E.Reason(), C.Reason) << E.what();
    EXPECT_EQ(std::string(E.what()), "Line " + std::to_string(C.Line) + ": " +
                                         (*C.Property != 0 ? std::string(C.Property) + ": " : "") + C.Reason);
  }
  // Every component the read created is gone again; the existing one stays.
  ASSERT_EQ(Form.ComponentCount(), 1);
  EXPECT_EQ(Form.Components(0)->Name(), "Existing");
}

// Each text first builds a component (A) so that the clean-up is seen.
const TBadCase BadCases[] = {
    {"unknown class", "object A: TSample\nend\nobject B: TNoSuch\nend\n", 3, "B", "class TNoSuch not found"},
    {"class that is no component", "object A: TSampleFont\nend\n", 1, "A", "class TSampleFont is not a component"},
    {"unknown property", "object A: TSample\n  Count = 1\n  Bogus = 2\nend\n", 3, "A.Bogus", "property does not exist"},
    {"unknown sub-property", "object A: TSample\n  Font.Bogus = 2\nend\n", 2, "A.Font.Bogus",
     "property does not exist"},
    {"dotted name on a plain property", "object A: TSample\n  Count.X = 2\nend\n", 2, "A.Count.X",
     "property does not exist"},
    {"string for an integer", "object A: TSample\n  Count = '1'\nend\n", 2, "A.Count", "invalid property value"},
    {"integer beyond the property's type", "object A: TSample\n  Count = 40000\nend\n", 2, "A.Count",
     "value out of range"},
    {"integer beyond 64 bits", "object A: TSample\n  Count = 99999999999999999999\nend\n", 2, "A.Count",
     "integer value out of range"},
    {"not a Boolean", "object A: TSample\n  Enabled = Maybe\nend\n", 2, "A.Enabled", "invalid property value"},
    {"unknown enumeration name", "object A: TSample\n  Shape = shOval\nend\n", 2, "A.Shape",
     "invalid property value shOval"},
    {"unknown set element", "object A: TSample\n  Styles = [stBold, stWavy]\nend\n", 2, "A.Styles",
     "invalid property value stWavy"},
    {"list for a string", "object A: TSample\n  Caption = ('x')\nend\n", 2, "A.Caption", "invalid property value"},
    {"binary for an object", "object A: TSample\n  Font = {00}\nend\n", 2, "A.Font", "invalid property value"},
    {"setter refuses", "object A: TSample\n  Caption = 'refuse'\nend\n", 2, "A.Caption", "Caption refused"},
    {"missing component", "object A: TSample\n  Buddy = Nobody\nend\n", 2, "A.Buddy", "component Nobody not found"},
    {"component of another class",
     "object A: TSample\nend\nobject K: TSampleChild\nend\n"
     "object B: TSample\n  Buddy = K\nend\n",
     6, "B.Buddy", "K is not a TSample"},
    {"duplicate name", "object A: TSample\nend\nobject Existing: TSample\nend\n", 3, "Existing",
     "A component named Existing already exists"},
    {"child that cannot be nested", "object A: TSample\n  object B: TSample\n  end\nend\n", 2, "B",
     "a TSample cannot be written inside A"},
    {"truncated in an object", "object A: TSample\n  Count = 1\n", 3, "A", "unexpected end of file"},
    {"truncated in a list", "object A: TSample\n  Lines = (\n    'one'\n", 4, "A.Lines", "unexpected end of file"},
    {"truncated in a string", "object A: TSample\n  Caption = 'abc", 2, "A.Caption", "unexpected end of file"},
    {"truncated in a binary block", "object A: TSample\n  Blob = {\n    0011", 3, "A.Blob", "unexpected end of file"},
    {"truncated after the equals sign", "object A: TSample\n  Count =", 2, "A.Count", "unexpected end of file"},
    {"truncated in a collection", "object A: TSample\n  Items = <\n    item\n", 4, "A.Items", "unexpected end of file"},
    {"odd number of hex digits", "object A: TSample\n  Blob = {\n    001}\nend\n", 3, "A.Blob", "invalid binary value"},
    {"non-hex digit", "object A: TSample\n  Blob = {\n    00\n    0G}\nend\n", 4, "A.Blob", "invalid binary value"},
    {"binary reader refuses", "object A: TSample\n  Blob = {626164}\nend\n", 2, "A.Blob", "Stream read error"},
    {"string for a binary property", "object A: TSample\n  Blob = 'x'\nend\n", 2, "A.Blob", "invalid property value"},
    {"character code beyond a byte", "object A: TSample\n  Caption = #256\nend\n", 2, "A.Caption",
     "invalid character code"},
    {"string broken by a line end", "object A: TSample\n  Caption = 'ab\n'\nend\n", 2, "A.Caption",
     "unterminated string"},
    {"no object keyword", "object A: TSample\nend\nthing B: TSample\nend\n", 3, "", "'object' expected"},
    {"no colon", "object A TSample\nend\n", 1, "A", "':' expected"},
    {"no equals sign", "object A: TSample\n  Count 1\nend\n", 2, "A.Count", "'=' expected"},
};

// The test framework does not accept spaces in parameter names, so letters and digits alone are
// kept: "no colon" becomes "nocolon". Labels have to stay distinct after this.
INSTANTIATE_TEST_SUITE_P(BadInput, FormFileErrorTest, ::testing::ValuesIn(BadCases), [](const auto& Info) {
  std::string Name;
  // The cast matters because isalnum is undefined for negative char values.
  for (const char* P = Info.param.Label; *P != 0; ++P)
    if (std::isalnum(static_cast<unsigned char>(*P)) != 0) Name += *P;
  return Name;
});

TEST(FormFileTest, AFailingLoadedTakesTheWholeSetAway) {
  TComponent Form(nullptr);
  // The exception from Loaded arrives with its own type and is not turned into an EFormError. By
  // then all three objects exist, and A and C have to go along with B.
  EXPECT_THROW(ComponentsFromText("object A: TSample\nend\nobject B: TSample\n  Caption = 'fail on load'\nend\n"
                                  "object C: TSample\nend\n",
                                  Form),
               EComponentError);
  EXPECT_EQ(Form.ComponentCount(), 0);
}

TEST(FormFileTest, NestingIsBounded) {
  std::string Deep;
  // Opens A0 to A99 one inside the other without closing them.
  for (int I = 0; I < 100; ++I) Deep += "object A" + std::to_string(I) + ": TSample\n";
  TComponent Form(nullptr);
  EXPECT_THROW(ComponentsFromText(Deep, Form), EFormError);
  EXPECT_EQ(Form.ComponentCount(), 0);
}

TEST(FormFileTest, WriterRefusesWhatCannotBeReadBack) {
  // Local to the test and never published, so the registry has no class name to write for it.
  class TUnregistered : public TComponent {
   public:
    using TComponent::TComponent;
  };
  {
    TComponent Form(nullptr);
    (new TUnregistered(&Form))->SetName("U");
    EXPECT_THROW(ComponentsToText(Form), EWriteError);
  }
  {
    // Other is declared last and so destroyed first, together with Foreign. A still exists then,
    // and its Notification can drop the pointer.
    TComponent Form(nullptr), Other(nullptr);
    auto* A = new TSample(&Form);
    A->SetName("A");
    auto* Foreign = new TSample(&Other);
    Foreign->SetName("Foreign");
    // The text would name a component that the form does not own, which a later read could not
    // find.
    A->SetBuddy(Foreign);
    TStringStream Out;
    EXPECT_THROW(WriteComponents(Out, Form), EWriteError);
    // The refusal has to come before the first byte goes out, so that the caller is not left with
    // half a form.
    EXPECT_EQ(Out.DataString(), "");
  }
  {
    TComponent Form(nullptr);
    // With no name there is nothing to put between "object" and the colon. The form owns the
    // object and frees it.
    new TSample(&Form);
    EXPECT_THROW(ComponentsToText(Form), EWriteError);
  }
}

}  // namespace
