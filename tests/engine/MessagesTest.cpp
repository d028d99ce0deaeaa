// The message table: every text exactly as applications and users see it.
#include "zephrin/engine/Messages.h"

#include <gtest/gtest.h>

#include <string>

#include "zephrin/rtl/Exceptions.h"

namespace zephrin {
namespace {

// Compares message constants with literal copies of their wording, so that a changed character, a
// lost blank or a different placeholder such as %s fails a test. One loop walks a read-only table
// whose rows pair a constant with its expected text. Two further tests use constants the way
// calling code does: one raises a text through DatabaseError and reads it back from the exception,
// the other joins the ODBC prefix with a state and a message. The tests share no changing state
// and can run in any order.
struct MessageCase {
  // Printed only when a row differs, to tell which constant is meant.
  const char* name;
  const char* text;
  // Written out again as a literal; taking it from the constant would make the comparison always
  // succeed.
  const char* expected;
};

// Each expected text is copied from the published message list.
const MessageCase kMessages[] = {
    {"STextFalse", STextFalse, "False"},
    {"STextTrue", STextTrue, "True"},
    {"SCurUniDirectional", SCurUniDirectional, "Cannot scroll back with an UniDirectional DataSet"},
    {"SDataSetMustReadOnly", SDataSetMustReadOnly, "DataSet must be ReadOnly to use cached updates"},
    {"SNoRowsAffected", SNoRowsAffected, "No rows affected"},
    {"SCannotScrollBack", SCannotScrollBack, "Cannot scroll back when cursor is unidirectional"},
    {"SUserLoginError", SUserLoginError, "Could not log on due to an invalid username or password"},
    {"SODBC32Error", SODBC32Error, "ODBC32 error "},
    {"SParamTooBig", SParamTooBig, "Parameter '%s', cannot save data larger than %d bytes"},
    {"SLoginError", SLoginError, "Cannot connect to database '%s'"},
    {"STruncationError", STruncationError, "Parameter '%s' truncated on output"},
    {"SInvalidVersion", SInvalidVersion, "Unable to load bind parameters"},
    {"SResultName", SResultName, "Result"},
    {"SNoTableName", SNoTableName, "Missing TableName property"},
    {"SNoFieldAccess", SNoFieldAccess, "Cannot access field '%s' in a filter"},
    {"SUntitled", SUntitled, "Untitled Application"},
    {"SUpdateFailed", SUpdateFailed, "Update failed"},
    {"SNoProvider", SNoProvider, "No provider available"},
    {"SDataSetOpen", SDataSetOpen, "Cannot perform this operation on an open dataset"},
    {"SNotEditing", SNotEditing, "Dataset not in edit or insert mode"},
    {"SDataSetClosed", SDataSetClosed, "Cannot perform this operation on a closed dataset"},
    {"SDataSetEmpty", SDataSetEmpty, "Cannot perform this operation on an empty dataset"},
    {"SDataSetReadOnly", SDataSetReadOnly, "Cannot modify a read-only dataset"},
    {"SFieldReadOnly", SFieldReadOnly, "Field '%s' cannot be modified"},
    {"SNoUpdateObject", SNoUpdateObject,
     "Cannot process the update because there is no TOBDCUpdateSQL attached to the Query"},
    {"SNoDatabaseAssigned", SNoDatabaseAssigned, "The database property of '%s' must be linked to an ODBCDataBase"},
    {"SDatabaseOpen", SDatabaseOpen, "Cannot perform this operation on an open database"},
    {"SDatabaseClosed", SDatabaseClosed, "Cannot perform this operation on a closed database"},
    {"SSessionActive", SSessionActive, "Cannot perform this operation on an active session"},
    {"SSessionInactive", SSessionInactive, "Cannot perform this operation on an inactive session"},
    {"SHandleError", SHandleError, "Error creating cursor handle"},
    {"SInvalidFloatField", SInvalidFloatField, "Cannot convert field '%s' to a floating point value"},
    {"SInvalidIntegerField", SInvalidIntegerField, "Cannot convert field '%s' to an integer value"},
    {"SFieldAssignError", SFieldAssignError, "Fields '%s' and '%s' are not assignment compatible"},
    {"SFieldUndefinedType", SFieldUndefinedType, "Field '%s' is of unknown type"},
    {"SFieldUnsupportedType", SFieldUnsupportedType, "Field '%s' is of an unsupported type"},
    {"SEmptySQLStatement", SEmptySQLStatement, "No SQL statement available"},
    {"SNoParameterValue", SNoParameterValue, "No value for parameter '%s'"},
    {"SNoParameterType", SNoParameterType, "No parameter type for parameter '%s'"},
    {"SParameterNotFound", SParameterNotFound, "Parameter '%s' not found"},
};

TEST(MessagesTest, EveryTextIsExact) {
  for (const auto& m : kMessages) {
    // Both sides become std::string because EXPECT_EQ on two char pointers would compare
    // addresses. A mismatch does not end the loop, so one run reports each differing row.
    EXPECT_EQ(std::string(m.text), std::string(m.expected)) << m.name;
  }
}

TEST(MessagesTest, NoUpdateObjectRaisesItsTextUnchanged) {
  try {
    DatabaseError(SNoUpdateObject);
    // Without this line the test would pass unnoticed if DatabaseError came back without throwing.
    FAIL() << "DatabaseError returned";
  } catch (const EDatabaseError& e) {
    // The literal is repeated here so that a prefix or suffix added on the way into the exception
    // would show.
    EXPECT_EQ(e.Message(), "Cannot process the update because there is no TOBDCUpdateSQL attached to the Query");
  }
}

TEST(MessagesTest, OdbcErrorPrefixKeepsItsTrailingBlank) {
  // sizeof counts the closing null too: 13 characters and the null make 14, and dropping the blank
  // would give 13. This works only while the constant is an array; for a pointer, sizeof would
  // give the pointer's size.
  EXPECT_EQ(sizeof(SODBC32Error), sizeof("ODBC32 error "));
  // Starting with a std::string makes each + a string concatenation; two bare literals cannot be
  // added.
  EXPECT_EQ(std::string(SODBC32Error) + "28000" + " : " + SUserLoginError,
            "ODBC32 error 28000 : Could not log on due to an invalid username or password");
}

}  // namespace
}  // namespace zephrin
