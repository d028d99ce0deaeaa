// The four type maps between field types and the engine's field class codes,
// and the stored widths of the public enumerations and sets.
#include "zephrin/components/Types.h"

#include <gtest/gtest.h>

namespace zephrin {
namespace {

// One row per field type: the class and sub-class it is bound with, and the
// type a column of that class reads back as (through the blob map for blob
// sub-classes).
struct FieldTypeCase {
  TFieldType type;
  int classCode;
  int subClass;
  TFieldType readsBackAs;
};

const FieldTypeCase kFieldTypes[] = {
    {ftUnknown, 0, 0, ftUnknown},
    {ftString, 1, 0, ftString},
    {ftSmallint, 5, 0, ftSmallint},
    {ftInteger, 6, 0, ftInteger},
    {ftWord, 12, 0, ftWord},
    {ftBoolean, 4, 0, ftBoolean},
    {ftFloat, 7, 0, ftFloat},
    {ftCurrency, 7, 21, ftFloat},  // currency is bound as money, reads as float
    {ftBCD, 8, 0, ftBCD},
    {ftDate, 2, 0, ftDate},
    {ftTime, 10, 0, ftTime},
    {ftDateTime, 11, 0, ftDateTime},
    {ftBytes, 9, 0, ftBytes},
    {ftVarBytes, 15, 0, ftVarBytes},
    {ftAutoInc, 6, 29, ftInteger},  // auto-increment reads as a plain integer
    {ftBlob, 3, 23, ftBlob},
    {ftMemo, 3, 22, ftMemo},
    {ftGraphic, 3, 26, ftGraphic},
    {ftFmtMemo, 3, 24, ftFmtMemo},
    {ftParadoxOle, 3, 25, ftParadoxOle},
    {ftDBaseOle, 3, 27, ftDBaseOle},
    {ftTypedBinary, 3, 28, ftTypedBinary},
    {ftCursor, 17, 0, ftUnknown},
    // Exact decimals are bound as packed decimals; the class alone reads
    // back as the packed decimal type, datasets make exact decimal fields.
    {ftFMTBcd, 8, 0, ftBCD},
};
static_assert(std::size(kFieldTypes) == FieldTypeCount);

TEST(TypeMapsTest, FieldTypesMapToClassAndSubClassAndBack) {
  for (const auto& c : kFieldTypes) {
    SCOPED_TRACE(testing::Message() << "field type " << int(c.type));
    EXPECT_EQ(ODBCFldTypeMap[c.type], c.classCode);
    EXPECT_EQ(ODBCFldSubTypeMap[c.type], c.subClass);
    TFieldType back = ODBCDataTypeMap[ODBCFldTypeMap[c.type]];
    if (ODBCFldTypeMap[c.type] == fcBLOB && IsBlobSubClass(ODBCFldSubTypeMap[c.type])) {
      back = ODBCBlobType(ODBCFldSubTypeMap[c.type]);
    }
    EXPECT_EQ(back, c.readsBackAs);
  }
}

TEST(TypeMapsTest, EveryClassCodeHasAFieldType) {
  const TFieldType expected[FieldClassCount] = {ftUnknown, ftString,  ftDate,    ftBlob,     ftBoolean, ftSmallint,
                                                ftInteger, ftFloat,   ftBCD,     ftBytes,    ftTime,    ftDateTime,
                                                ftWord,    ftInteger, ftUnknown, ftVarBytes, ftUnknown, ftUnknown};
  for (int code = 0; code < FieldClassCount; ++code) {
    EXPECT_EQ(ODBCDataTypeMap[code], expected[code]) << "class " << code;
  }
}

TEST(TypeMapsTest, BlobMapCoversOnlyItsSubClasses) {
  const struct {
    TFieldSubClass subClass;
    TFieldType type;
  } cases[] = {
      {21, ftUnknown},  // money is not a blob
      {22, ftMemo},    {23, ftBlob},     {24, ftFmtMemo},     {25, ftParadoxOle},
      {26, ftGraphic}, {27, ftDBaseOle}, {28, ftTypedBinary}, {29, ftUnknown},  // auto-increment is not a blob
      {0, ftUnknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ODBCBlobType(c.subClass), c.type) << "sub-class " << c.subClass;
  }
  EXPECT_EQ(ODBCBlobTypeMap.size(), 7u);
}

TEST(TypeMapsTest, EnumerationsKeepTheirOrdinalsAndWidths) {
  static_assert(sizeof(TODBCTraceFlag) == 1 && sizeof(TUpdateAction) == 1);
  EXPECT_EQ(int(tfDataOut), 10);
  EXPECT_EQ(int(ptResult), 5);
  EXPECT_EQ(int(ptResult), int(paramRET));
  EXPECT_EQ(int(stUPDATE), 4);
  EXPECT_EQ(int(uaApplied), 4);
  EXPECT_EQ(int(rnNotSupported), 2);
  // The public and the engine's isolation levels share names and ordinals.
  EXPECT_EQ(int(tiRepeatableRead), int(ODBCXType::tiRepeatableRead));
  EXPECT_EQ(int(tiRepeatableRead), 2);

  TODBCTraceFlags flags{tfQPrepare, tfDataOut};
  EXPECT_EQ(flags.Bits(), 0x0401u);
  EXPECT_TRUE(flags.Contains(tfDataOut));
  EXPECT_FALSE(flags.Contains(tfError));
  flags.Exclude(tfQPrepare).Include(tfError);
  EXPECT_EQ(flags, (TODBCTraceFlags{tfError, tfDataOut}));

  TUpdateRecordTypes visible{rtModified, rtInserted, rtUnmodified};
  EXPECT_EQ(visible.Bits(), 0x0Bu);
  EXPECT_EQ((visible - TUpdateRecordTypes{rtInserted}).Bits(), 0x09u);
}

}  // namespace
}  // namespace zephrin
