// The About box: the class it names, and "Go Online" with and without a
// desktop to open the support page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DesignFixture.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Query.h"
#include "zephrin/components/Session.h"
#include "zephrin/components/StoredProc.h"
#include "zephrin/components/Table.h"
#include "zephrin/components/UpdateSQL.h"
#include "zephrin/design/About.h"
#include "zephrin/rtl/Hyperlink.h"

namespace zephrin {
namespace {

namespace fs = std::filesystem;
using test::EditorOf;
using test::TScript;

// Sets (or, with nullopt, removes) an environment variable for the scope.
class TEnvScope {
 public:
  // Copies the present value into FOld before changing the variable, so the destructor can put it
  // back. FOld stays empty when the variable was not set, which keeps "not set" apart from "set to
  // an empty text".
  TEnvScope(const char* Name, std::optional<std::string> Value) : FName(Name) {
    // The text has to be copied here: the pointer from getenv may no longer be valid once setenv
    // or unsetenv has run.
    if (const char* Old = std::getenv(Name)) FOld = Old;
    if (Value)
      ::setenv(Name, Value->c_str(), 1);
    else
      ::unsetenv(Name);
  }
  // Puts back what the constructor found. Scopes for the same variable can nest, because the inner
  // one ends first and restores the value the outer one had set.
  ~TEnvScope() {
    if (FOld)
      ::setenv(FName.c_str(), FOld->c_str(), 1);
    else
      ::unsetenv(FName.c_str());
  }
  // A copy would restore the old value a second time, at the end of its own life, so copying is
  // ruled out.
  TEnvScope(const TEnvScope&) = delete;
  TEnvScope& operator=(const TEnvScope&) = delete;

 private:
  std::string FName;
  std::optional<std::string> FOld;
};

// A folder for PATH holding a stand-in xdg-open (or none) that writes its
// arguments to a file and ends with `ExitCode`; a desktop to open on.
class TDesktop {
 public:
  // PATH is replaced by the new folder, not extended, so an xdg-open installed on the machine
  // cannot be found. Without an ExitCode the folder stays empty. WAYLAND_DISPLAY is removed in
  // both cases, which leaves `Display` alone to decide whether there is a desktop.
  explicit TDesktop(std::optional<int> ExitCode, bool Display = true)
      : FDir(MakeDir()),
        FPath("PATH", FDir.string()),
        FDisplay("DISPLAY", Display ? std::optional<std::string>(":99") : std::nullopt),
        FWayland("WAYLAND_DISPLAY", std::nullopt) {
    if (ExitCode) {
      const fs::path Script = FDir / "xdg-open";
      // The script names /bin/sh by its full path because PATH leads only to this folder. It
      // writes one argument per line, so an address split in two would show as two lines. The
      // temporary stream closes at the end of the statement, before the script can be run.
      std::ofstream(Script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << Opened().string() << "'\nexit " << *ExitCode
                            << "\n";
      // Adds the right to execute; a newly written file does not have it.
      fs::permissions(Script, fs::perms::owner_all);
    }
  }
  // The error code overload keeps a failed removal from throwing out of the destructor. The
  // environment scopes end after this body, so PATH is restored once the folder has been removed.
  ~TDesktop() {
    std::error_code Ec;
    fs::remove_all(FDir, Ec);
  }
  TDesktop(const TDesktop&) = delete;
  TDesktop& operator=(const TDesktop&) = delete;

  fs::path Opened() const { return FDir / "opened.txt"; }
  // The arguments the opener got; empty when it did not run.
  std::string OpenedWith() const {
    // A missing file is not an error here: the stream yields nothing and the result is the empty
    // text.
    std::ifstream In(Opened());
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }

 private:
  static fs::path MakeDir() {
    // mkdtemp replaces the six X in place, so it needs a writable string; afterwards Pattern holds
    // the name of the folder it made.
    std::string Pattern = (fs::temp_directory_path() / "zephrin-desktop-XXXXXX").string();
    if (::mkdtemp(Pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    return Pattern;
  }
  // Must stay the first member: members are initialised in the order of declaration, and FPath
  // takes its value from FDir.
  fs::path FDir;
  TEnvScope FPath;
  TEnvScope FDisplay;
  TEnvScope FWayland;
};

TEST(AboutTest, NamesTheClassOfTheComponentItWasOpenedFor) {
  TComponent Owner(nullptr);
  for (TComponent* C :
       std::vector<TComponent*>{new TODBCSession(&Owner), new TODBCDatabase(&Owner), new TODBCTable(&Owner),
                                new TODBCQuery(&Owner), new TODBCUpdateSQL(&Owner), new TODBCStoredProc(&Owner)}) {
    SCOPED_TRACE(C->ClassName());
    // A new folder for each component, so that the check for an opener that did not run cannot see
    // a file from an earlier pass.
    TDesktop Desktop(0);
    TScript S;
    std::string Shown;
    // The steps are queued before Edit() shows the box. The caption is copied out while the box is
    // open and compared afterwards.
    S->Then([&](TForm& F) { Shown = dynamic_cast<TAbout&>(F).CompType()->Caption(); }).Click("OKButton");
    EditorOf(*C, "About")->Edit();
    ASSERT_EQ(S->Shown().size(), 1u);
    EXPECT_EQ(S->Shown()[0].Caption, "About...");
    EXPECT_EQ(Shown, C->ClassName());
    // "&Ok" closes the box without opening anything.
    EXPECT_EQ(Desktop.OpenedWith(), "");
    EXPECT_TRUE(S->Messages().empty());
  }
}

// Looks at a box that is never shown. The caption of CompType is a placeholder until
// SetComponentName() replaces it, as the last two lines check.
TEST(AboutTest, FixedContents) {
  TAbout Box(nullptr);
  EXPECT_EQ(Box.CompType()->Caption(), "Component Type goes Here");
  EXPECT_TRUE(Box.CompType()->Font().Bold);
  EXPECT_EQ(Box.VersionLabel()->Caption(), "Ver. 0.77 Build 28");
  EXPECT_EQ(Box.TechSupport()->Caption(), "Zephrin Technical Support");
  EXPECT_TRUE(Box.NoticeLabel()->Font().Italic);
  EXPECT_EQ(Box.Font().Name, "Arial");
  EXPECT_EQ(Box.BorderStyle(), bsSingle);
  EXPECT_EQ(Box.Position(), poScreenCenter);
  EXPECT_EQ(Box.GetOnline()->Caption(), "Go Online");
  EXPECT_EQ(Box.GetOnline()->ModalResult(), mrNo);
  EXPECT_EQ(Box.OKButton()->Caption(), "&Ok");
  std::vector<std::string> Tree;
  // Flattens each top node and its direct children into one line, for example "Methods Close
  // Disconnect Open", so the whole tree is compared at once, order included.
  for (const TTreeNode& N : Box.ObjDesc()->Items()) {
    std::string Line = N.Text;
    for (const TTreeNode& Child : N.Children) Line += " " + Child.Text;
    Tree.push_back(Line);
  }
  EXPECT_EQ(Tree, (std::vector<std::string>{"Description", "Events OnLogin", "Methods Close Disconnect Open",
                                            "Properties Connected DataSourceName Session"}));
  Box.SetComponentName("TODBCQuery");
  EXPECT_EQ(Box.CompType()->Caption(), "TODBCQuery");
}

TEST(AboutTest, GoOnlineOpensTheSupportPageAndClosesTheBox) {
  TDesktop Desktop(0);
  // The "&" is there on purpose: a shell would end the command at it, and the opener would get
  // only the part up to "a=1".
  SetSupportPageAddress("https://support.example.test/zephrin?a=1&b=2");
  TODBCQuery Q(nullptr);
  TScript S;
  S->Click("GetOnline");
  EditorOf(Q, "About")->Edit();
  // The address set above outlives the box, so it is withdrawn here before it can reach other
  // tests.
  SetSupportPageAddress("");
  // The address reached the opener as one argument, untouched by a shell.
  EXPECT_EQ(Desktop.OpenedWith(), "https://support.example.test/zephrin?a=1&b=2\n");
  EXPECT_TRUE(S->Messages().empty());
  // The property editor does not hand out the modal result, so a second box is shown directly to
  // see that the button ends it with mrNo.
  TAbout Box(nullptr);
  TScript S2;
  S2->Click("GetOnline");
  EXPECT_EQ(Box.ShowModal(), mrNo);
}

// Without a desktop, an opener or with an opener that fails, a message says
// why and where the page is.
TEST(AboutTest, WithoutADesktopTheMessageSaysWhereThePageIs) {
  struct Case {
    std::optional<int> Opener;
    bool Display;
    const char* Why;
  };
  // Each case leaves one reason for failing. The first has an opener that would succeed but no
  // display, the second a display but an empty folder, the third an opener that runs and ends with
  // 3.
  const Case Cases[] = {
      {0, false, "there is no desktop to open it (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
      {std::nullopt, true, "xdg-open was not found on PATH"},
      {3, true, "xdg-open failed (exit status 3)"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Why);
    TDesktop Desktop(C.Opener, C.Display);
    TODBCSession Session(nullptr);
    TScript S;
    S->Click("GetOnline");
    EditorOf(Session, "About")->Edit();
    const auto M = S->MessageDetails();
    ASSERT_EQ(M.size(), 1u);
    EXPECT_EQ(M[0].Msg,
              std::string("The support page could not be opened: ") + C.Why + ".\nIt is at " + SupportPageAddress());
    EXPECT_EQ(M[0].DlgType, mtInformation);
    // Checked only without a display, where an opener exists and must not be run. The failing
    // opener writes its arguments before it exits with 3, so its file is not empty.
    if (!C.Display) {
      EXPECT_EQ(Desktop.OpenedWith(), "");
    }
  }
}

// Shows the order of precedence: an address that was set comes before the environment variable,
// and the variable before the default. An empty text counts as no address in both places.
TEST(AboutTest, SupportPageAddressSetting) {
  TEnvScope NoVariable("ZEPHRIN_SUPPORT_URL", std::nullopt);
  EXPECT_EQ(SupportPageAddress(), DefaultSupportPageAddress);
  {
    TEnvScope Variable("ZEPHRIN_SUPPORT_URL", "https://intranet.example.test/help");
    EXPECT_EQ(SupportPageAddress(), "https://intranet.example.test/help");
    SetSupportPageAddress("https://set.example.test/");
    EXPECT_EQ(SupportPageAddress(), "https://set.example.test/");
    SetSupportPageAddress("");
    EXPECT_EQ(SupportPageAddress(), "https://intranet.example.test/help");
  }
  {
    TEnvScope Empty("ZEPHRIN_SUPPORT_URL", "");
    EXPECT_EQ(SupportPageAddress(), DefaultSupportPageAddress);
  }
}

// Display and opener are both in working order here, so the refusal can come only from the address
// itself, and the opener must not have run for either call.
TEST(AboutTest, AnAddressTheOpenerWouldTakeForAnOptionIsRefused) {
  TDesktop Desktop(0);
  std::string Why;
  EXPECT_FALSE(OpenDocument("--help", &Why));
  EXPECT_EQ(Why, "the address \"--help\" starts with \"-\"");
  EXPECT_FALSE(OpenDocument("", &Why));
  EXPECT_EQ(Desktop.OpenedWith(), "");
}

}  // namespace
}  // namespace zephrin
