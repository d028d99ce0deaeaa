// The record buffer of a dataset on SQLite: its layout with calculated and
// blob fields, record information, calculated values, and the rules of
// writing fields.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ConnectionFixture.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/BlobField.h"
#include "zephrin/db/Field.h"
#include "zephrin/db/NumericFields.h"
#include "zephrin/db/StringField.h"
#include "zephrin/engine/ByteLayout.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {
namespace {

// A table whose active buffer can be looked at.
class TProbeTable : public TODBCTable {
 public:
  using TODBCTable::TODBCTable;
  TRecordBuffer Active() const { return ActiveBuffer(); }
  std::int32_t RecordNumber() const {
    return LoadAt<std::int32_t>(Active(), static_cast<std::size_t>(RecordInfoOffset()));
  }
  int UpdateStatus() const { return LoadAt<std::uint8_t>(Active(), static_cast<std::size_t>(RecordInfoOffset() + 4)); }
  int Flag() const { return LoadAt<std::uint8_t>(Active(), static_cast<std::size_t>(RecordInfoOffset() + 5)); }
  std::int32_t BookmarkRow() const {
    return LoadAt<std::int32_t>(Active(), static_cast<std::size_t>(BookmarkOffset()));
  }
};

struct People {
  test::DataSource Ds = test::FreshSqlite();
  TODBCDatabase Db{nullptr};
  TComponent Form{nullptr};
  std::unique_ptr<TProbeTable> T = std::make_unique<TProbeTable>(nullptr);

  explicit People(const std::string& Create = "CREATE TABLE p (id INTEGER, name VARCHAR(10), memo TEXT)") {
    test::ExecSql(Ds, {Create});
    test::UseDataSource(Db, Ds);
    T->SetDataBase(&Db);
    T->SetTableName("p");
  }
  ~People() { T.reset(); }
};

TEST(DataSetBufferTest, LayoutFollowsTheRowImageAndTheBoundFields) {
  People P;
  test::ExecSql(P.Ds, {"INSERT INTO p VALUES (1, 'ann', 'long')"});
  // Default fields: one blob field (the memo), no calculated fields.
  P.T->Open();
  const int Row = P.T->Cursor()->Props().RecordSize();
  EXPECT_EQ(P.T->RecordSize(), Row);
  EXPECT_EQ(P.T->BookmarkSize(), Row + 14);
  EXPECT_EQ(P.T->BlobFieldCount(), 1);
  EXPECT_EQ(P.T->BlobCacheOffset(), Row);
  EXPECT_EQ(P.T->RecordInfoOffset(), Row + static_cast<int>(sizeof(void*)));
  EXPECT_EQ(P.T->BookmarkOffset(), P.T->RecordInfoOffset() + 8);
  EXPECT_EQ(P.T->RecordBufferSize(), P.T->BookmarkOffset() + Row + 14);
  P.T->Close();

  // Persistent fields: two data fields and a calculated one, no blob.
  auto* Id = new TIntegerField(&P.Form);
  Id->SetFieldName("id");
  auto* Upper = new TStringField(&P.Form);
  Upper->SetFieldName("upper");
  Upper->SetSize(10);
  Upper->SetFieldKind(fkCalculated);
  for (TField* F : {static_cast<TField*>(Id), static_cast<TField*>(Upper)}) F->SetDataSet(P.T.get());
  P.T->Open();
  EXPECT_EQ(P.T->BlobFieldCount(), 0);
  EXPECT_EQ(P.T->CalcFieldsSize(), 1 + 11);
  EXPECT_EQ(P.T->RecordInfoOffset(), P.T->RecordSize() + P.T->CalcFieldsSize());
  P.T->Close();
}

TEST(DataSetBufferTest, RecordInformationOfFetchedAndNewRecords) {
  People P;
  test::ExecSql(P.Ds, {"INSERT INTO p VALUES (1, 'ann', NULL)", "INSERT INTO p VALUES (2, 'bob', NULL)"});
  P.T->SetRowSetSize(1);
  P.T->Open();
  P.T->Next();
  EXPECT_EQ(P.T->RecordNumber(), -1);
  EXPECT_EQ(P.T->UpdateStatus(), usUnmodified);
  EXPECT_EQ(P.T->Flag(), bfCurrent);
  // Row 1 of block 1 with one row per block: position 1.
  EXPECT_EQ(P.T->BookmarkRow(), 1);
  EXPECT_EQ(P.T->RecNo(), -1);
  P.T->Insert();
  EXPECT_EQ(P.T->RecordNumber(), -1);
  EXPECT_EQ(P.T->UpdateStatus(), usInserted);
  EXPECT_EQ(P.T->Flag(), bfInserted);
  EXPECT_TRUE(P.T->FieldByName("name")->IsNull());
  P.T->Cancel();
  EXPECT_EQ(P.T->FieldByName("name")->AsString(), "bob");
}

TEST(DataSetBufferTest, CalculatedFieldsLiveInTheirOwnArea) {
  People P;
  test::ExecSql(P.Ds, {"INSERT INTO p VALUES (1, 'ann', NULL)", "INSERT INTO p VALUES (2, NULL, NULL)"});
  auto* Name = new TStringField(&P.Form);
  Name->SetFieldName("name");
  Name->SetSize(10);
  auto* Upper = new TStringField(&P.Form);
  Upper->SetFieldName("upper");
  Upper->SetSize(10);
  Upper->SetFieldKind(fkCalculated);
  for (TField* F : {static_cast<TField*>(Name), static_cast<TField*>(Upper)}) F->SetDataSet(P.T.get());
  P.T->SetOnCalcFields([&](TDataSet*) {
    if (Name->IsNull())
      Upper->Clear();  // written as null
    else
      Upper->SetAsString(UpperCase(Name->AsString()));
  });
  P.T->Open();
  EXPECT_EQ(Upper->AsString(), "ANN");
  P.T->Next();
  EXPECT_TRUE(Upper->IsNull());
  P.T->Prior();
  EXPECT_EQ(Upper->AsString(), "ANN");
}

TEST(DataSetBufferTest, WritingFieldsFollowsTheState) {
  People P;
  test::ExecSql(P.Ds, {"INSERT INTO p VALUES (1, 'ann', NULL)"});
  P.T->Open();
  TField* Name = P.T->FieldByName("name");
  try {
    Name->SetAsString("x");
    ADD_FAILURE() << "a field was written in browse state";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), SNotEditing);
  }
  EXPECT_EQ(Name->AsString(), "ann");

  P.T->Edit();
  int Changes = 0;
  Name->SetOnChange([&](TField*) { ++Changes; });
  Name->SetAsString("bea");
  EXPECT_EQ(Name->AsString(), "bea");
  EXPECT_EQ(Changes, 1);
  Name->SetReadOnly(true);
  try {
    Name->SetAsString("cid");
    ADD_FAILURE() << "a read-only field was written";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Field 'name' cannot be modified");
  }
  EXPECT_EQ(Name->AsString(), "bea");
  P.T->Cancel();
  EXPECT_EQ(Name->AsString(), "ann");
}

TEST(DataSetBufferTest, EmptyTableReadsNull) {
  People P;
  P.T->Open();
  EXPECT_TRUE(P.T->IsEmpty());
  EXPECT_TRUE(P.T->FieldByName("id")->IsNull());
  EXPECT_EQ(P.T->FieldByName("name")->AsString(), "");
  EXPECT_EQ(P.T->RecordCount(), 0);
}

// A wide row with its equally wide bookmark passes 65535 bytes of buffer;
// it is laid out in full, and the last column still reads right.
TEST(DataSetBufferTest, WideRecordBuffersAreLaidOutWithoutWrapping) {
  // Five columns of 2000 characters: 8000 bytes of UTF-8 each.
  People P("CREATE TABLE p (a VARCHAR(2000), b VARCHAR(2000), c VARCHAR(2000), d VARCHAR(2000), e VARCHAR(2000))");
  test::ExecSql(P.Ds, {"INSERT INTO p VALUES ('a', 'b', 'c', 'd', 'last')",
                       "INSERT INTO p VALUES ('a2', 'b2', 'c2', 'd2', 'last2')"});
  P.T->Open();
  EXPECT_GT(P.T->RecordBufferSize(), 65535);
  EXPECT_EQ(P.T->FieldByName("e")->AsString(), "last");
  P.T->Next();
  EXPECT_EQ(P.T->FieldByName("e")->AsString(), "last2");
  P.T->Prior();
  EXPECT_EQ(P.T->FieldByName("e")->AsString(), "last");
}

// Blob cache slots hold shared byte strings; a fetched record starts with
// empty slots, and buffers release what their slots hold.
TEST(DataSetBufferTest, BlobCacheSlotsHoldSharedBytes) {
  People P;
  test::ExecSql(P.Ds, {"INSERT INTO p VALUES (1, 'ann', 'm1')", "INSERT INTO p VALUES (2, 'bob', 'm2')"});
  P.T->Open();
  ASSERT_EQ(P.T->BlobFieldCount(), 1);
  EXPECT_EQ(P.T->CachedBlob(P.T->Active(), 0), nullptr);
  auto Bytes = std::make_shared<const std::string>("cached");
  P.T->SetCachedBlob(P.T->Active(), 0, Bytes);
  EXPECT_EQ(P.T->CachedBlob(P.T->Active(), 0), Bytes);
  EXPECT_EQ(Bytes.use_count(), 2);              // ours and the slot's
  P.T->SetCachedBlob(P.T->Active(), 0, Bytes);  // replacing releases the old one
  EXPECT_EQ(Bytes.use_count(), 2);
  EXPECT_EQ(P.T->CachedBlob(P.T->Active(), 1), nullptr);  // no such slot
  P.T->Close();                                           // the ring's buffers release their slots
  EXPECT_EQ(Bytes.use_count(), 1);
}

TEST(DataSetBufferTest, TranslateCopiesNothing) {
  TODBCTable T(nullptr);
  char Same[] = "abc";
  EXPECT_EQ(T.Translate(Same, Same, true), 3);
  EXPECT_STREQ(Same, "abc");
  char Other[8] = "zzzzzzz";
  EXPECT_EQ(T.Translate("abc", Other, false), 3);
  EXPECT_EQ(Other[3], '\0');
}

}  // namespace
}  // namespace zephrin
