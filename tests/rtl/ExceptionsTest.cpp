// The exception classes and the raising routines: database errors named after
// their component, messages, help contexts, and the families the classes belong
// to.
#include "zephrin/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

#include "zephrin/rtl/Component.h"

namespace zephrin {
namespace {

// Raises errors through the library's routines and checks what a handler can see of them: the
// message, the help context and the base classes it may catch by. The database cases run from a
// table of callables, so that each raise happens inside the same try block and one handler
// compares them all.
TEST(DatabaseErrorTest, PrefixesTheNameOfANamedComponent) {
  TComponent Query(nullptr);
  TComponent Unnamed(nullptr);
  Query.SetName("Query1");
  struct Case {
    std::function<void()> Raise;
    const char* Message;
  };
  // The prefix needs both a component and a name: a component with an empty name gives the same
  // text as none at all. The format arguments are filled in as well, so '%s' with "ID" becomes
  // 'ID' after "Query1: ".
  const Case Cases[] = {
      {[] { DatabaseError("No SQL statement available"); }, "No SQL statement available"},
      {[&] { DatabaseError("No SQL statement available", &Query); }, "Query1: No SQL statement available"},
      {[&] { DatabaseError("No SQL statement available", &Unnamed); }, "No SQL statement available"},
      {[&] { DatabaseErrorFmt("Parameter '%s' not found", {"ID"}, &Query); }, "Query1: Parameter 'ID' not found"},
      {[] { DatabaseErrorFmt("Field '%s' is of unknown type", {"Price"}); }, "Field 'Price' is of unknown type"},
  };
  for (const Case& C : Cases) {
    try {
      C.Raise();
      ADD_FAILURE() << C.Message;
    } catch (const EDatabaseError& E) {
      EXPECT_EQ(E.Message(), C.Message);
      // The text has to be the same through the standard what(), for handlers that know
      // std::exception alone.
      EXPECT_STREQ(E.what(), C.Message);
    }
  }
}

TEST(ExceptionClasses, CarryMessageAndHelpContextAndKeepTheirFamilies) {
  EReadError R("Stream read error", 7);
  // Seen through the base, the casts below test the real class at run time.
  const Exception& AsBase = R;
  EXPECT_EQ(AsBase.Message(), "Stream read error");
  EXPECT_EQ(AsBase.HelpContext(), 7);
  EXPECT_NE(dynamic_cast<const EStreamError*>(&AsBase), nullptr);
  EXPECT_NE(dynamic_cast<const std::exception*>(&AsBase), nullptr);
  EStringListError L("String list does not allow duplicates");
  EXPECT_NE(dynamic_cast<const EListError*>(static_cast<const Exception*>(&L)), nullptr);

  try {
    AbstractError();
  } catch (const EAbstractError& E) {
    EXPECT_EQ(E.Message(), "Abstract Error");
  }
  try {
    IntOverflowError();
  } catch (const EIntOverflow& E) {
    EXPECT_EQ(E.Message(), "Integer overflow");
  }
  try {
    Abort();
  } catch (const EAbort& E) {
    EXPECT_EQ(E.Message(), "Operation aborted");
  }
}

}  // namespace
}  // namespace zephrin
