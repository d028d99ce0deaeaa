// Streams: seeking, reading, writing, gaps and copying alike on every kind of
// stream, then the memory stream's errors and file streams that keep their
// content and name the file in their failures.
#include "zephrin/rtl/Stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "zephrin/rtl/Exceptions.h"

namespace zephrin {
namespace {

// Runs one set of read, write, seek and copy checks over memory, string and file streams through
// the TStream interface, then tests what is special to memory and to files. ReadAll rewinds, reads
// the whole content and leaves the position at the end, so a test that goes on afterwards must
// seek first. Each fixture makes its own temporary folder and removes it with its content,
// whichever stream kind is used.
std::string ReadAll(TStream& S) {
  S.SetPosition(0);
  std::string R(static_cast<std::size_t>(S.Size()), '\0');
  S.ReadBuffer(R.data(), static_cast<std::int64_t>(R.size()));
  return R;
}

// The same behaviour for every kind of stream.
class StreamKinds : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    char Template[] = "/tmp/zephrin-rtl-XXXXXX";
    // mkdtemp writes the folder's final name over the X characters, so it needs a writable array
    // and not a string literal.
    ASSERT_NE(mkdtemp(Template), nullptr);
    FDir = Template;
    std::string Kind = GetParam();
    if (Kind == "memory")
      FStream = std::make_unique<TMemoryStream>();
    else if (Kind == "string")
      FStream = std::make_unique<TStringStream>();
    else
      FStream = std::make_unique<TFileStream>(FDir + "/data.bin", fmCreate);
  }
  void TearDown() override {
    // The stream goes first so that a file stream is closed before its folder is deleted.
    FStream.reset();
    std::filesystem::remove_all(FDir);
  }
  std::string FDir;
  std::unique_ptr<TStream> FStream;
};

TEST_P(StreamKinds, SeekFromEachOriginReadWriteAndSize) {
  TStream& S = *FStream;
  S.WriteBuffer("0123456789", 10);
  EXPECT_EQ(S.Size(), 10);
  EXPECT_EQ(S.Position(), 10);
  EXPECT_EQ(S.Seek(2, soFromBeginning), 2);
  EXPECT_EQ(S.Seek(3, soFromCurrent), 5);
  EXPECT_EQ(S.Seek(-2, soFromEnd), 8);
  char Buf[8] = {};
  // Read may return fewer bytes than asked, and 0 at the end; ReadBuffer, tested next, raises
  // instead.
  EXPECT_EQ(S.Read(Buf, 8), 2);  // only two bytes left
  EXPECT_EQ(std::string(Buf, 2), "89");
  EXPECT_EQ(S.Read(Buf, 8), 0);
  S.SetPosition(4);
  // Writing inside the content overwrites it: the size stays 10 and the bytes 4 and 5 become "ab".
  S.WriteBuffer("ab", 2);
  EXPECT_EQ(ReadAll(S), "0123ab6789");
  S.SetSize(3);
  EXPECT_EQ(S.Size(), 3);
  EXPECT_EQ(ReadAll(S), "012");
}

TEST_P(StreamKinds, ReadingPastTheEndRaisesTheStreamReadError) {
  TStream& S = *FStream;
  S.WriteBuffer("abc", 3);
  S.SetPosition(1);
  char Buf[8];
  try {
    // Two bytes are left from position 1, so asking for three must raise even though part of the
    // data is there.
    S.ReadBuffer(Buf, 3);
    FAIL() << "read past the end";
  } catch (const EReadError& E) {
    EXPECT_EQ(E.Message(), "Stream read error");
  }
  S.SetPosition(0);
  EXPECT_NO_THROW(S.ReadBuffer(Buf, 3));
  EXPECT_NO_THROW(S.ReadBuffer(Buf, 0));
}

TEST_P(StreamKinds, WritingBeyondTheEndFillsTheGapWithZeros) {
  TStream& S = *FStream;
  S.WriteBuffer("ab", 2);
  // Seeking past the end is allowed and does not itself write anything. The next write lands at 2
  // + 3 = 5, so the bytes 2 to 4 become zeros.
  S.Seek(3, soFromEnd);
  S.WriteBuffer("z", 1);
  EXPECT_EQ(ReadAll(S), std::string("ab\0\0\0z", 6));
}

TEST_P(StreamKinds, CopyFromCopiesACountOrTheWholeSource) {
  TMemoryStream Source;
  Source.WriteBuffer("hello world", 11);
  Source.SetPosition(6);
  TStream& S = *FStream;
  EXPECT_EQ(S.CopyFrom(Source, 5), 5);
  EXPECT_EQ(ReadAll(S), "world");
  S.SetSize(0);
  S.SetPosition(0);
  EXPECT_EQ(S.CopyFrom(Source, 0), 11);  // 0: everything, from the start
  EXPECT_EQ(ReadAll(S), "hello world");
  Source.SetPosition(8);
  // From position 8 of 11 only three bytes remain, so an explicit count of 5 cannot be met and
  // raises rather than copying less.
  EXPECT_THROW(S.CopyFrom(Source, 5), EReadError);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StreamKinds, testing::Values("memory", "string", "file"));

TEST(MemoryStream, SeekingBeforeTheBeginningRaisesAndKeepsThePosition) {
  TMemoryStream S;
  S.WriteBuffer("abc", 3);
  EXPECT_THROW(S.Seek(-4, soFromEnd), EStreamError);
  EXPECT_THROW(S.Seek(-1, soFromBeginning), EStreamError);
  EXPECT_EQ(S.Position(), 3);
  // The cast makes an origin outside the enumeration, which must be refused.
  EXPECT_THROW(S.Seek(1, static_cast<TSeekOrigin>(7)), EStreamError);
  S.Clear();
  EXPECT_EQ(S.Size(), 0);
  EXPECT_EQ(S.Position(), 0);
}

TEST(MemoryStream, ASizeMemoryCannotHoldRaisesTheStreamError) {
  TMemoryStream M;
  TStringStream S;
  for (TStream* Stream : {static_cast<TStream*>(&M), static_cast<TStream*>(&S)}) {
    Stream->WriteBuffer("ab", 2);
    try {
      Stream->SetSize(std::int64_t{1} << 62);
      ADD_FAILURE() << Stream->ClassName();
    } catch (const EStreamError& E) {
      EXPECT_EQ(E.Message(), "Out of memory while expanding memory stream");
    }
    // The seek itself succeeds; it is the write at this position that would need the impossible
    // size. Both failures must leave the two bytes in place.
    Stream->Seek(std::int64_t{1} << 62, soFromBeginning);
    EXPECT_THROW(Stream->WriteBuffer("x", 1), EStreamError);
    EXPECT_EQ(Stream->Size(), 2);  // unchanged
  }
}

class FileStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    char Template[] = "/tmp/zephrin-rtl-XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    FDir = Template;
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  std::string FDir;
};

TEST_F(FileStreamTest, ContentSurvivesReopeningAndMemoryStreamsLoadAndSave) {
  std::string Name = FDir + "/blob.bin";
  {
    TFileStream F(Name, fmCreate);
    // The length is passed explicitly because the text contains a zero byte, at which a C string
    // would end.
    F.WriteBuffer("abc\0def", 7);
  }
  {
    TFileStream F(Name, fmOpenRead);
    EXPECT_EQ(ReadAll(F), std::string("abc\0def", 7));
  }
  {
    // The share flag is combined with the access mode in one argument. This mode must keep the old
    // content, so that the appended byte makes 7 + 1 = 8.
    TFileStream F(Name, fmOpenReadWrite | fmShareDenyNone);
    F.Seek(0, soFromEnd);
    F.WriteBuffer("!", 1);
  }
  TMemoryStream M;
  M.LoadFromFile(Name);
  EXPECT_EQ(M.Size(), 8);
  EXPECT_EQ(M.Position(), 0);
  EXPECT_EQ(M.Memory()[7], '!');
  M.SaveToFile(FDir + "/copy.bin");
  TFileStream Copy(FDir + "/copy.bin", fmOpenRead);
  EXPECT_EQ(ReadAll(Copy), std::string("abc\0def!", 8));
}

TEST_F(FileStreamTest, FailuresNameTheFileAndTheReason) {
  std::string Missing = FDir + "/missing.bin";
  try {
    TFileStream F(Missing, fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& E) {
    EXPECT_EQ(E.Message(), "Cannot open file \"" + Missing + "\". No such file or directory");
  }
  std::string NoDir = FDir + "/no/such/dir/x.bin";
  try {
    TFileStream F(NoDir, fmCreate);
    FAIL() << "created a file in a missing folder";
  } catch (const EFCreateError& E) {
    EXPECT_EQ(E.Message(), "Cannot create file \"" + NoDir + "\". No such file or directory");
  }
  // Writing to a file opened for reading fails with the file's name.
  std::string Name = FDir + "/ro.bin";
  { TFileStream F(Name, fmCreate); }
  TFileStream ReadOnly(Name, fmOpenRead);
  try {
    // Opening for reading succeeds, so the refusal comes with the first write, as EWriteError.
    ReadOnly.WriteBuffer("x", 1);
    FAIL() << "wrote to a read-only stream";
  } catch (const EWriteError& E) {
    EXPECT_NE(E.Message().find(Name), std::string::npos) << E.Message();
  }
}

}  // namespace
}  // namespace zephrin
