// Engine codes: ordinals and widths that column descriptors, connections and
// stored values depend on.
#include "zephrin/engine/SqlTypes.h"

#include <gtest/gtest.h>

#include "zephrin/engine/Odbc.h"

namespace zephrin {
namespace {

// Pins engine codes to fixed numbers and one-byte widths, so that a reordered enumerator or a
// wider underlying type stops the build or fails a test instead of silently changing what stored
// values mean. The last test covers how ODBC return codes are sorted into success and failure.
TEST(SqlTypesTest, EnumerationsAreOneByteWithListedOrdinals) {
  static_assert(sizeof(ODBCXEnd) == 1 && sizeof(ODBCXType) == 1 && sizeof(ODBCSTMTParamType) == 1 &&
                sizeof(ODBCSTMTParamFormat) == 1 && sizeof(ODBCOpenMode) == 1 && sizeof(ODBCXLTMode) == 1 &&
                sizeof(ODBCFLDRights) == 1);
  EXPECT_EQ(int(xendABORT), 2);
  EXPECT_EQ(int(ODBCXType::tiReadCommitted), 1);
  EXPECT_EQ(int(paramOUT), 4);
  EXPECT_EQ(int(paramRET), 5);
  EXPECT_EQ(int(paramfmtNAME), 2);
  EXPECT_EQ(int(ODBCREADONLY), 1);
  EXPECT_EQ(int(xltFIELD), 2);
  EXPECT_EQ(int(fldrUNKNOWN), 3);
}

TEST(SqlTypesTest, ClassCodesAndCursorModes) {
  EXPECT_EQ(fcVARBYTES, 15);
  EXPECT_EQ(fcCURSOR, 17);
  EXPECT_EQ(fscMONEY, 21);
  EXPECT_EQ(fscAUTOINC, 29);
  EXPECT_EQ(cmNone, 0);
  EXPECT_EQ(cmSetPos, 1);
  EXPECT_EQ(cmPositionedSql, 2);
}

TEST(SqlTypesTest, SuccessMeansSuccessOrSuccessWithInfo) {
  // SQL_NO_DATA and SQL_NEED_DATA are not errors in ODBC, yet they count as not succeeded here, so
  // code that expects them has to test for them separately.
  const struct {
    SQLRETURN rc;
    bool ok;
  } cases[] = {{SQL_SUCCESS, true},    {SQL_SUCCESS_WITH_INFO, true}, {SQL_ERROR, false},          {SQL_NO_DATA, false},
               {SQL_NEED_DATA, false}, {SQL_INVALID_HANDLE, false},   {SQL_STILL_EXECUTING, false}};
  for (const auto& c : cases) EXPECT_EQ(Succeeded(c.rc), c.ok) << c.rc;
}

}  // namespace
}  // namespace zephrin
