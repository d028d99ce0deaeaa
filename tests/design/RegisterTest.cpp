// The palette page, and which editor serves which property and component.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "DesignFixture.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Query.h"
#include "zephrin/components/Session.h"
#include "zephrin/components/StoredProc.h"
#include "zephrin/components/Table.h"
#include "zephrin/components/UpdateSQL.h"
#include "zephrin/design/AboutProperty.h"
#include "zephrin/design/ComponentEditors.h"
#include "zephrin/design/ListProperties.h"
#include "zephrin/design/ParamsProperty.h"

namespace zephrin {
namespace {

using test::EditorOf;

// One component of each library class, owned by `Owner`.
std::vector<TComponent*> OneOfEach(TComponent* Owner) {
  // The tests below pick components by position, so the order matters: 0 session, 1 database, 2
  // table, 3 query, 4 update object, 5 stored procedure.
  return {new TODBCSession(Owner), new TODBCDatabase(Owner),  new TODBCTable(Owner),
          new TODBCQuery(Owner),   new TODBCUpdateSQL(Owner), new TODBCStoredProc(Owner)};
}

TEST(RegisterTest, PalettePageHoldsTheSixComponentsInOrderOnceAfterTwoCalls) {
  // Called twice on purpose: if the second call registered again, the list of names would hold
  // twelve entries instead of six.
  Register();
  Register();
  std::vector<std::string> Names;
  for (const TClassInfo* C : PaletteClasses("Zephrin Data")) Names.push_back(C->Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"TODBCSession", "TODBCDatabase", "TODBCTable", "TODBCQuery",
                                             "TODBCUpdateSQL", "TODBCStoredProc"}));
  const auto Pages = PalettePages();
  // The names alone would not show a page that is listed twice, so the page is counted too.
  EXPECT_EQ(std::count(Pages.begin(), Pages.end(), "Zephrin Data"), 1);
}

TEST(RegisterTest, EachPropertyIsServedByItsEditor) {
  TComponent Owner(nullptr);
  std::vector<TComponent*> All = OneOfEach(&Owner);
  // The editor's type is held by reference because std::type_info cannot be copied.
  struct Case {
    TComponent* Component;
    const char* Property;
    const std::type_info& Editor;
  };
  const Case Cases[] = {
      {All[1], "DataSourceName", typeid(TDSNProperty)},
      {All[2], "TableName", typeid(TTblListProperty)},
      {All[5], "StoredProcName", typeid(TProcListProperty)},
      {All[3], "Params", typeid(TParamsEditProperty)},
      {All[5], "Params", typeid(TParamsEditProperty)},
      // Neither the query's text nor the database's parameter lines (a
      // string list, not a parameter collection) are ours.
      {All[3], "SQL", typeid(TStringListProperty)},
      {All[1], "Params", typeid(TStringListProperty)},
      {All[1], "LoginPrompt", typeid(TBoolProperty)},
  };
  for (const Case& C : Cases) {
    // typeid on the object gives its exact class, so an editor merely derived from the expected
    // one would fail here.
    auto E = EditorOf(*C.Component, C.Property);
    EXPECT_EQ(typeid(*E), C.Editor) << C.Component->ClassName() << "." << C.Property;
  }
  // About on every class of the library, sessions, databases and datasets.
  for (TComponent* C : All) {
    auto E = EditorOf(*C, "About");
    EXPECT_EQ(typeid(*E), typeid(TAboutProperty)) << C->ClassName();
    EXPECT_EQ(E->GetValue(), "(About...)");
    EXPECT_TRUE(E->GetAttributes() == (TPropertyAttributes{paDialog, paReadOnly}));
  }
  // This compares the whole set of attributes: the parameter property opens a dialog but, unlike
  // About, is not read-only. For the table name below, only the value list is required and other
  // attributes may be present.
  auto P = EditorOf(*All[3], "Params");
  EXPECT_EQ(P->GetValue(), "(TODBCParams)");
  EXPECT_TRUE(P->GetAttributes() == TPropertyAttributes{paDialog});
  auto L = EditorOf(*All[2], "TableName");
  EXPECT_TRUE(L->GetAttributes().Contains(paValueList));
}

TEST(RegisterTest, ComponentEditorsAndTheirVerbs) {
  Register();
  TComponent Owner(nullptr);
  std::vector<TComponent*> All = OneOfEach(&Owner);
  struct Case {
    TComponent* Component;
    const std::type_info& Editor;
    int Verbs;
    const char* Verb;
  };
  // The table stands for the classes without an editor of their own: it gets the plain
  // TComponentEditor, which has no verbs.
  const Case Cases[] = {
      {All[1], typeid(TODBCDatabaseComponentEdit), 1, "Database Editor..."},
      {All[4], typeid(TODBCUpdateSQLComponentEdit), 1, "ODBCUpdateSQL Editor..."},
      {All[2], typeid(TComponentEditor), 0, ""},
  };
  for (const Case& C : Cases) {
    auto E = CreateComponentEditor(*C.Component, nullptr);
    EXPECT_EQ(typeid(*E), C.Editor) << C.Component->ClassName();
    EXPECT_EQ(E->GetVerbCount(), C.Verbs);
    // For the table even index 0 is out of range, which is why its row expects an empty text. The
    // lines below check the same past the end and for a negative index.
    EXPECT_EQ(E->GetVerb(0), C.Verb);
    EXPECT_EQ(E->GetVerb(1), "");
    EXPECT_EQ(E->GetVerb(-1), "");
  }
}

// A list editor or a component editor on a component of another class
// raises the invalid type cast error.
TEST(RegisterTest, EditorsOnAComponentOfAnotherClassRaiseInvalidCast) {
  TODBCTable Table(nullptr);
  TODBCDatabase Database(nullptr);
  // Both lookups return pointers that are dereferenced at once, so the class must be registered
  // and the property published under exactly this name.
  const TPropInfo& DsnProp = *FindPublishedProperty(*FindClassInfo(typeid(TODBCDatabase)), "DataSourceName");
  // The property record belongs to the database class while the edited component is a table.
  // Creating the editor must still succeed, since it happens outside EXPECT_THROW; the error is
  // due when the values are listed.
  TDSNProperty Dsn(nullptr, {&Table}, DsnProp);
  EXPECT_THROW(test::ValuesOf(Dsn), EInvalidCast);
  const TPropInfo& TableProp = *FindPublishedProperty(*FindClassInfo(typeid(TODBCTable)), "TableName");
  TTblListProperty Tables(nullptr, {&Database}, TableProp);
  EXPECT_THROW(test::ValuesOf(Tables), EInvalidCast);
  // The TableName record is reused here, as the point is the class of the component and not the
  // property.
  TProcListProperty Procs(nullptr, {&Database}, TableProp);
  EXPECT_THROW(test::ValuesOf(Procs), EInvalidCast);
  // The component editors follow the same pattern: creating one on a table works, and the error
  // comes with Edit() or, for the update object, with running its verb.
  TODBCDatabaseComponentEdit DbEdit(&Table, nullptr);
  EXPECT_THROW(DbEdit.Edit(), EInvalidCast);
  TODBCUpdateSQLComponentEdit UpdEdit(&Table, nullptr);
  EXPECT_THROW(UpdEdit.ExecuteVerb(0), EInvalidCast);
}

}  // namespace
}  // namespace zephrin
