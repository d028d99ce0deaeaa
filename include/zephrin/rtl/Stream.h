// Streams of bytes: the abstract TStream, memory streams and file streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zephrin/rtl/Object.h"

namespace zephrin {

/// Where `Seek` counts from.
enum TSeekOrigin : std::uint16_t { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

/// A sequence of bytes with a current position.
class TStream : public TObject {
 public:
  /// Reads up to `Count` bytes at the position into `Buffer`; returns the
  /// number read (0 at the end) and moves the position past them.
  virtual std::int64_t Read(void* Buffer, std::int64_t Count) = 0;
  /// Writes up to `Count` bytes at the position; returns the number written.
  virtual std::int64_t Write(const void* Buffer, std::int64_t Count) = 0;
  /// Moves the position; returns the new position.
  virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;

  /// The position, found through `Seek`.
  std::int64_t Position();
  void SetPosition(std::int64_t Pos) { Seek(Pos, soFromBeginning); }
  /// The size, found by seeking to the end and back.
  virtual std::int64_t Size();
  /// Changes the size; the base raises `EStreamError`.
  virtual void SetSize(std::int64_t NewSize);

  /// Reads exactly `Count` bytes; fewer raise `EReadError` "Stream read error".
  void ReadBuffer(void* Buffer, std::int64_t Count);
  /// Writes exactly `Count` bytes; fewer raise `EWriteError` "Stream write error".
  void WriteBuffer(const void* Buffer, std::int64_t Count);
  /// Copies `Count` bytes from `Source`'s position; 0 copies the whole of
  /// `Source` from its beginning. Returns the number of bytes copied.
  std::int64_t CopyFrom(TStream& Source, std::int64_t Count);
};

/// A stream held in memory; the position may lie beyond the end (reading
/// there gives nothing, writing fills the gap with zero bytes). Seeking
/// before the beginning raises `EStreamError`; so does growing beyond what
/// memory holds (at most 2^40 bytes): "Out of memory while expanding memory
/// stream".
class TMemoryStream : public TStream {
 public:
  std::int64_t Read(void* Buffer, std::int64_t Count) override;
  std::int64_t Write(const void* Buffer, std::int64_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
  void SetSize(std::int64_t NewSize) override;

  /// The bytes (valid until the next change of size).
  std::uint8_t* Memory() { return FData.data(); }
  const std::uint8_t* Memory() const { return FData.data(); }
  /// Empties the stream and sets the position to 0.
  void Clear();

  /// Replaces the content with the whole of `Stream` (from its beginning);
  /// the position becomes 0.
  void LoadFromStream(TStream& Stream);
  /// Writes the whole content to `Stream` at its position.
  void SaveToStream(TStream& Stream) const;
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;

 private:
  std::vector<std::uint8_t> FData;
  std::int64_t FPosition = 0;
};

/// File open modes of `TFileStream`. Share flags are accepted and ignored.
enum : std::uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  /// Creates the file, or empties an existing one; opened for reading and writing.
  fmCreate = 0xFFFF,
};

/// A stream over a file, which it holds open for its lifetime. A file that
/// cannot be created raises `EFCreateError` `Cannot create file "<name>".
/// <reason>`, one that cannot be opened `EFOpenError` `Cannot open file
/// "<name>". <reason>`.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& FileName, std::uint16_t Mode, unsigned Rights = 0644);
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  ~TFileStream() override;

  std::int64_t Read(void* Buffer, std::int64_t Count) override;
  std::int64_t Write(const void* Buffer, std::int64_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(std::int64_t NewSize) override;

  const std::string& FileName() const { return FFileName; }
  int Handle() const { return FHandle; }

 private:
  std::string FFileName;
  int FHandle = -1;
};

/// A memory stream over a string (bytes as characters), with the same rules.
class TStringStream : public TStream {
 public:
  explicit TStringStream(std::string Data = {}) : FData(std::move(Data)) {}
  std::int64_t Read(void* Buffer, std::int64_t Count) override;
  std::int64_t Write(const void* Buffer, std::int64_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
  void SetSize(std::int64_t NewSize) override;
  const std::string& DataString() const { return FData; }

 private:
  std::string FData;
  std::int64_t FPosition = 0;
};

}  // namespace zephrin
