// The blob stream and blob cache of a dataset on the real drivers: memo and
// binary values read through the fields, the cache serving the second read
// of a record, null values, positions, streams without a record, and writes
// queued in the engine with the change notified when the stream closes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "TableFixture.h"
#include "support/LongValues.h"
#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/components/BlobStream.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/BlobField.h"
#include "zephrin/db/DataSource.h"
#include "zephrin/engine/Blob.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Stream.h"

namespace zephrin {
namespace {

using test::AllSources;
using test::BigBinary;
using test::BigMemo;
using test::DataSource;
using test::OdbcRecorder;
using test::OdbcRecording;

std::string AllByteValues() {
  std::string Bytes(256, '\0');
  for (int I = 0; I < 256; ++I) Bytes[static_cast<std::size_t>(I)] = static_cast<char>(I);
  return Bytes;
}

// Rows: 1 with 1 MB values, 2 with nulls, 3 with short values.
void MakeLongTable(const DataSource& Ds, const std::string& Name) {
  const bool Maria = Ds.kind == "mariadb";
  const bool Pg = Ds.kind.rfind("postgres", 0) == 0;
  const std::string Memo = Maria ? "LONGTEXT" : "TEXT";
  const std::string Binary = Pg ? "BYTEA" : (Maria ? "LONGBLOB" : "BLOB");
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS " + Name,
                     "CREATE TABLE " + Name + " (id INTEGER PRIMARY KEY, m " + Memo + ", b " + Binary + ")"});
  const std::string M1 = BigMemo(), B1 = BigBinary(), M3 = "abc", B3 = AllByteValues();
  test::InsertLongValues(Ds, Name, 1, &M1, &B1);
  test::InsertLongValues(Ds, Name, 2, nullptr, nullptr);
  test::InsertLongValues(Ds, Name, 3, &M3, &B3);
}

// A table on a data source with its long fields and their streams.
struct BlobTable : test::TableOn {
  using TableOn::TableOn;
  TBlobField* Field(const char* Name) const { return dynamic_cast<TBlobField*>(Table->FieldByName(Name)); }
  std::unique_ptr<TODBCBlobStream> Stream(const char* Name, TBlobStreamMode Mode) const {
    return std::unique_ptr<TODBCBlobStream>(
        static_cast<TODBCBlobStream*>(Table->CreateBlobStream(Table->FieldByName(Name), Mode).release()));
  }
};

// Runs `Check` on every data source with the long-value table open;
// `Prepare` sets the table up before it opens.
template <class P, class F>
void ForEachSource(const std::string& Table, P&& Prepare, F&& Check) {
  for (const DataSource& Ds : AllSources()) {
    SCOPED_TRACE(Ds.kind);
    std::string Why;
    if (!test::ServerAvailable(Ds, &Why)) {
      if (::getenv("CI")) ADD_FAILURE() << Why;
      continue;
    }
    MakeLongTable(Ds, Table);
    BlobTable T(Ds, Table);
    Prepare(*T.Table);
    T.Table->Open();
    Check(T);
  }
}

template <class F>
void ForEachSource(const std::string& Table, F&& Check) {
  ForEachSource(
      Table, [](TODBCTable&) {}, Check);
}

std::string Saved(const TBlobField* Field) {
  TStringStream Out;
  Field->SaveToStream(Out);
  return Out.DataString();
}

// Values read through the fields are the values inserted, and the second
// read of the record comes from the blob cache without a driver call.
TEST(BlobStreamTest, ReadsValuesAndServesTheSecondReadFromTheCache) {
  const std::string M1 = BigMemo(), B1 = BigBinary();
  ForEachSource("blob_read", [&](BlobTable& T) {
    TBlobField* Memo = T.Field("m");
    TBlobField* Binary = T.Field("b");
    ASSERT_NE(dynamic_cast<TMemoField*>(Memo), nullptr);
    ASSERT_NE(Binary, nullptr);
    ASSERT_EQ(T.Table->FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(Memo->AsString(), M1);
    EXPECT_EQ(Saved(Binary), B1);
    {
      OdbcRecording R;
      EXPECT_EQ(Saved(Memo), M1);
      EXPECT_EQ(Binary->AsString(), B1);
      EXPECT_EQ(Memo->BlobSize(), static_cast<std::int64_t>(M1.size()));
      EXPECT_TRUE(T.Stream("b", bmRead)->Cached());
      EXPECT_TRUE(OdbcRecorder::Calls().empty()) << OdbcRecorder::Lines().front();
    }

    // A null value opens cached with size 0 and reads nothing, without a
    // driver call once open.
    T.Table->Next();
    ASSERT_EQ(T.Table->FieldByName("id")->AsInteger(), 2);
    for (const char* Name : {"m", "b"}) {
      SCOPED_TRACE(Name);
      auto S = T.Stream(Name, bmRead);
      OdbcRecording R;
      EXPECT_TRUE(S->Cached());
      EXPECT_EQ(S->Size(), 0);
      char Byte = 0;
      EXPECT_EQ(S->Read(&Byte, 1), 0);
      EXPECT_TRUE(OdbcRecorder::Calls().empty());
      EXPECT_TRUE(T.Field(Name)->IsNull());
    }
    EXPECT_EQ(Memo->AsString(), "");

    T.Table->Next();
    EXPECT_EQ(Memo->AsString(), "abc");
    EXPECT_EQ(Saved(Binary), AllByteValues());

    // Leaving the record and coming back reads from the engine again.
    T.Table->First();
    EXPECT_FALSE(T.Stream("m", bmRead)->Cached());
    EXPECT_EQ(Memo->AsString(), M1);
  });
}

// A forward-only table reads each record's long values as well.
TEST(BlobStreamTest, ForwardOnlyTableReadsLongValues) {
  const std::string M1 = BigMemo(), B1 = BigBinary();
  const auto ForwardOnly = [](TODBCTable& Table) {
    Table.SetUniDirectional(true);
    Table.SetRowSetSize(2);
  };
  ForEachSource("blob_forward", ForwardOnly, [&](BlobTable& T) {
    const std::string Memos[] = {M1, "", "abc"};
    const std::string Binaries[] = {B1, "", AllByteValues()};
    int Row = 0;
    for (; !T.Table->Eof() && Row < 3; T.Table->Next(), ++Row) {
      SCOPED_TRACE(Row);
      EXPECT_EQ(T.Field("m")->AsString(), Memos[Row]);
      EXPECT_EQ(Saved(T.Field("b")), Binaries[Row]);
      EXPECT_EQ(T.Field("m")->IsNull(), Row == 1);
    }
    EXPECT_EQ(Row, 3);
  });
}

// Reads at any position deliver the value's bytes there; only a read in
// order from the start fills the cache; seeking past the end is allowed.
TEST(BlobStreamTest, PositionsAndPartialReads) {
  ForEachSource("blob_pos", [&](BlobTable& T) {
    T.Table->Last();
    ASSERT_EQ(T.Table->FieldByName("id")->AsInteger(), 3);
    const std::string Bytes = AllByteValues();
    {
      auto S = T.Stream("b", bmRead);
      EXPECT_FALSE(S->Cached());
      EXPECT_EQ(S->Size(), 256);
      EXPECT_EQ(S->Seek(200, soFromBeginning), 200);
      char Part[100] = {};
      EXPECT_EQ(S->Read(Part, 100), 56);
      EXPECT_EQ(std::string(Part, 56), Bytes.substr(200));
      EXPECT_EQ(S->Seek(-6, soFromEnd), 250);
      EXPECT_EQ(S->Read(Part, 2), 2);
      EXPECT_EQ(std::string(Part, 2), Bytes.substr(250, 2));
      EXPECT_EQ(S->Seek(1000, soFromCurrent), 1252);
      EXPECT_EQ(S->Read(Part, 10), 0);
      EXPECT_EQ(S->Position(), 1252);
      EXPECT_FALSE(S->Cached());
    }
    EXPECT_FALSE(T.Stream("b", bmRead)->Cached());  // the out-of-order read cached nothing
    {
      // In order from the start, in pieces: cached once the end is reached.
      auto S = T.Stream("m", bmRead);
      char Part[2] = {};
      EXPECT_EQ(S->Read(Part, 2), 2);
      EXPECT_FALSE(S->Cached());
      EXPECT_EQ(std::string(Part, 2), "ab");
      EXPECT_EQ(S->Read(Part, 2), 1);
      EXPECT_TRUE(S->Cached());
      EXPECT_EQ(Part[0], 'c');
    }
    OdbcRecording R;
    auto Again = T.Stream("m", bmRead);
    EXPECT_TRUE(Again->Cached());
    EXPECT_EQ(Again->Size(), 3);
    char Part[3] = {};
    EXPECT_EQ(Again->Seek(1, soFromBeginning), 1);
    EXPECT_EQ(Again->Read(Part, 3), 2);
    EXPECT_EQ(std::string(Part, 2), "bc");
    EXPECT_EQ(Again->Seek(5, static_cast<TSeekOrigin>(7)), 3);  // another origin keeps the position
    EXPECT_TRUE(OdbcRecorder::Calls().empty());
  });
}

// Writes need an edit: a write stream in browse state raises and leaves the
// slot empty; a read stream does not write outside an edit either.
TEST(BlobStreamTest, WritingOutsideAnEditIsRefused) {
  ForEachSource("blob_browse", [&](BlobTable& T) {
    T.Table->Last();
    TBlobField* Memo = T.Field("m");
    EXPECT_EQ(Memo->AsString(), "abc");
    TRecordBuffer Active = T.Table->ActiveBuffer();
    ASSERT_EQ(*T.Table->GetBlobData(Memo, Active), "abc");
    for (TBlobStreamMode Mode : {bmWrite, bmReadWrite}) {
      SCOPED_TRACE(static_cast<int>(Mode));
      EXPECT_EQ(*T.Table->GetBlobData(Memo, Active), "abc");
      try {
        T.Stream("m", Mode);
        ADD_FAILURE() << "opened for writing in browse state";
      } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), SNotEditing);
      }
      EXPECT_TRUE(T.Table->GetBlobData(Memo, Active)->empty());
      Memo->AsString();  // cached again
    }
    auto Reader = T.Stream("m", bmRead);
    try {
      Reader->Write("x", 1);
      ADD_FAILURE() << "wrote in browse state";
    } catch (const EDatabaseError& E) {
      EXPECT_EQ(E.Message(), SNotEditing);
    }
    EXPECT_TRUE(T.Table->Cursor()->Blobs().empty());
    try {
      Memo->SetAsString("new");
      ADD_FAILURE() << "assigned in browse state";
    } catch (const EDatabaseError& E) {
      EXPECT_EQ(E.Message(), SNotEditing);
    }

    // A read-only field refuses a write stream, also in an edit.
    T.Table->Edit();
    Memo->SetReadOnly(true);
    try {
      T.Stream("m", bmWrite);
      ADD_FAILURE() << "opened a read-only field for writing";
    } catch (const EDatabaseError& E) {
      EXPECT_EQ(E.Message(), "Field 'm' cannot be modified");
    }
    Memo->SetReadOnly(false);
    T.Table->Cancel();
  });
}

// In an edit, writes reach the engine's pending values with their positions;
// closing the stream marks the field modified and notifies the change; a
// later stream of the same edit reads the stored value from the engine.
TEST(BlobStreamTest, WritesQueueInTheEngineAndNotifyTheChange) {
  ForEachSource("blob_write", [&](BlobTable& T) {
    T.Table->Last();
    TBlobField* Memo = T.Field("m");
    TDataSource Source(nullptr);
    Source.SetDataSet(T.Table.get());
    std::vector<TField*> Changed;
    Source.SetOnDataChange([&](TObject*, TField* Field) {
      if (Field) Changed.push_back(Field);
    });
    EXPECT_EQ(Memo->AsString(), "abc");
    T.Table->Edit();
    {
      auto S = T.Stream("m", bmWrite);
      EXPECT_TRUE(S->Modified());  // truncated at once
      EXPECT_TRUE(T.Table->GetBlobData(Memo, T.Table->ActiveBuffer())->empty());
      EXPECT_EQ(S->Write("hello ", 6), 6);
      EXPECT_EQ(S->Write("world", 5), 5);
      EXPECT_FALSE(Memo->Modified());
      EXPECT_TRUE(Changed.empty());
    }
    EXPECT_TRUE(Memo->Modified());
    ASSERT_EQ(Changed.size(), 1u);
    EXPECT_EQ(Changed[0], Memo);
    auto& Pending = T.Table->Cursor()->Blobs();
    ASSERT_EQ(Pending.size(), 1u);
    EXPECT_EQ(Pending[0]->Column(), Memo->FieldNo());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Pending[0]->Data()), 11), "hello world");

    {
      // The field was written in this edit: no checks, never cached, reads
      // from the data source.
      auto S = T.Stream("m", bmRead);
      EXPECT_FALSE(S->Cached());
      EXPECT_FALSE(S->Modified());
      EXPECT_EQ(S->Size(), 3);
      char Text[4] = {};
      EXPECT_EQ(S->Read(Text, 4), 3);
      EXPECT_EQ(std::string(Text), "abc");
      EXPECT_FALSE(S->Cached());
    }
    // Assigning through the field writes a new value in one write.
    Memo->SetAsString("again");
    ASSERT_EQ(Pending.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Pending[0]->Data()), 5), "again");
    EXPECT_EQ(Changed.size(), 2u);
    // Cancelling discards what was written, and the stored value is shown.
    T.Table->Cancel();
    EXPECT_FALSE(Memo->Modified());
    EXPECT_TRUE(Pending.empty());
    EXPECT_EQ(T.Table->Cursor()->BlobCount(), 0);
    EXPECT_EQ(Memo->AsString(), "abc");
  });
}

// An exception from the change notification goes to the application object
// and does not leave the stream's destructor.
TEST(BlobStreamTest, NotificationFailureIsReportedNotRaised) {
  DataSource Ds = test::FreshSqlite();
  MakeLongTable(Ds, "blob_notify");
  BlobTable T(Ds, "blob_notify");
  T.Table->Open();
  TDataSource Source(nullptr);
  Source.SetDataSet(T.Table.get());
  Source.SetOnDataChange([](TObject*, TField* Field) {
    if (Field) throw EDatabaseError("display failed");
  });
  std::vector<std::string> Reported;
  const TExceptionEvent Old = Application->OnException();
  Application->SetOnException([&](TObject*, std::exception_ptr E) { Reported.push_back(ExceptionMessage(E)); });
  T.Table->Edit();
  EXPECT_NO_THROW({
    auto S = T.Stream("b", bmWrite);
    S->Write("\0\1", 2);
  });
  Application->SetOnException(Old);
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_EQ(Reported[0], "display failed");
  EXPECT_TRUE(T.Field("b")->Modified());
  T.Table->Cancel();
}

// Without a record buffer (a closed dataset, an empty one) a stream reads
// and writes nothing.
TEST(BlobStreamTest, StreamWithoutARecordIsEmpty) {
  DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds, {"CREATE TABLE blob_none (id INTEGER, m TEXT)"});
  BlobTable T(Ds, "blob_none");
  TMemoField Memo(nullptr);
  Memo.SetFieldName("m");
  Memo.SetDataSet(T.Table.get());
  auto Check = [&](const char* When) {
    SCOPED_TRACE(When);
    auto Stream = T.Table->CreateBlobStream(&Memo, bmRead);
    auto* S = static_cast<TODBCBlobStream*>(Stream.get());
    char Byte = 0;
    EXPECT_FALSE(S->Opened());
    EXPECT_EQ(S->Read(&Byte, 1), 0);
    EXPECT_EQ(S->Write("x", 1), 0);
    EXPECT_EQ(S->Size(), 0);
  };
  Check("inactive");
  T.Table->Open();
  ASSERT_TRUE(T.Table->IsEmpty());
  Check("empty");
  T.Table->Close();
  Memo.SetDataSet(nullptr);
}

// A field that is not a blob field gets no blob stream.
TEST(BlobStreamTest, NonBlobFieldIsAnInvalidCast) {
  DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds, {"CREATE TABLE blob_cast (id INTEGER)", "INSERT INTO blob_cast VALUES (1)"});
  BlobTable T(Ds, "blob_cast");
  T.Table->Open();
  EXPECT_THROW(T.Table->CreateBlobStream(T.Table->FieldByName("id"), bmRead), EInvalidCast);
}

}  // namespace
}  // namespace zephrin
