// The streams: the operations every TStream shares, memory streams, file
// streams over POSIX descriptors and string streams. Memory and string streams
// share their seek, read and write rules and grow, filled with zeros, when
// written past their end.
#include "zephrin/rtl/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

// ---- TStream --------------------------------------------------------------

std::int64_t TStream::Position() { return Seek(0, soFromCurrent); }

// Finds the size by seeking to the end and back, so the stream must be seekable; the caller's
// position is restored.
std::int64_t TStream::Size() {
  std::int64_t Pos = Seek(0, soFromCurrent);
  std::int64_t Result = Seek(0, soFromEnd);
  Seek(Pos, soFromBeginning);
  return Result;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream size cannot be changed"); }

// Takes all or raises: a short read is an error, though the bytes that did arrive are already in
// Buffer and the position has moved. A zero count does not call Read at all.
void TStream::ReadBuffer(void* Buffer, std::int64_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, std::int64_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& Source, std::int64_t Count) {
  // A zero count means the whole source from its beginning, wherever it stood; any other count
  // copies from its current position.
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  constexpr std::int64_t ChunkSize = 64 * 1024;
  // The buffer is no larger than the copy needs. 150,000 bytes go in chunks of 65,536, 65,536 and
  // 18,928.
  std::vector<std::uint8_t> Chunk(static_cast<std::size_t>(std::min(Count, ChunkSize)));
  std::int64_t Left = Count;
  while (Left > 0) {
    std::int64_t N = std::min(Left, ChunkSize);
    // Raises if the source ends early; chunks copied before that stay in this stream.
    Source.ReadBuffer(Chunk.data(), N);
    WriteBuffer(Chunk.data(), N);
    Left -= N;
  }
  return Count;
}

namespace {

// New position for a seek in a stream held in memory.
std::int64_t SeekTarget(std::int64_t Offset, TSeekOrigin Origin, std::int64_t Current, std::int64_t Size) {
  std::int64_t Base = 0;
  switch (Origin) {
    case soFromBeginning: Base = 0; break;
    case soFromCurrent: Base = Current; break;
    case soFromEnd: Base = Size; break;
    default: throw EStreamError("Invalid seek origin");
  }
  std::int64_t Target = 0;
  // Only overflow and negative targets are refused. With a size of 10, an offset of 5 from the end
  // gives 15, which is allowed, while -11 gives -1 and raises.
  if (__builtin_add_overflow(Base, Offset, &Target) || Target < 0)
    throw EStreamError("Seek before the beginning of the stream");
  return Target;
}

// Largest memory stream: far beyond any real value, and small enough that
// asking for it is an ordinary allocation request.
constexpr std::int64_t MaxMemoryStreamSize = std::int64_t{1} << 40;

// Resizes a stream's buffer; a size the memory cannot hold raises the
// stream error instead of a bare allocation failure.
template <class Buffer>
void ResizeBuffer(Buffer& Data, std::int64_t NewSize) {
  // Tested before the cast below, which would turn a negative size into a huge one.
  if (NewSize < 0) throw EStreamError("Invalid stream size");
  try {
    // Thrown inside the try so that it ends in the same stream error as a failed allocation.
    if (NewSize > MaxMemoryStreamSize) throw std::length_error("size");
    Data.resize(static_cast<std::size_t>(NewSize), 0);
  } catch (const std::bad_alloc&) {
    throw EStreamError("Out of memory while expanding memory stream");
  } catch (const std::length_error&) {
    throw EStreamError("Out of memory while expanding memory stream");
  }
}

// Bytes that can be read at Pos of a stream of Size.
std::int64_t Available(std::int64_t Pos, std::int64_t Size, std::int64_t Count) {
  // A seek may have left Pos beyond the end; returning 0 keeps Size - Pos from going negative.
  if (Count <= 0 || Pos >= Size) return 0;
  return std::min(Count, Size - Pos);
}

// Reads up to `Count` bytes at `Position` of a buffer holding `Size` bytes
// and moves the position past them; returns the number read.
template <class Buffer>
std::int64_t ReadAt(const Buffer& Data, std::int64_t Size, std::int64_t& Position, void* Out, std::int64_t Count) {
  std::int64_t N = Available(Position, Size, Count);
  // Skipped when nothing is available, since Position may then lie outside the buffer.
  if (N > 0) std::memcpy(Out, Data.data() + Position, static_cast<std::size_t>(N));
  Position += N;
  return N;
}

// Writes `Count` bytes at `Position` of a buffer holding `Size` bytes,
// first growing it by `GrowTo(End)` when they pass its end, and moves the
// position past them.
template <class Buffer, class Grow>
std::int64_t WriteAt(Buffer& Data, std::int64_t Size, std::int64_t& Position, const void* In, std::int64_t Count,
                     const Grow& GrowTo) {
  if (Count <= 0) return 0;
  std::int64_t End = 0;
  // Seek puts no upper bound on the position, so this sum can overflow.
  if (__builtin_add_overflow(Position, Count, &End)) throw EWriteError("Stream write error");
  // Growing must come before data() is taken, as it may move the buffer. With size 4, position 6
  // and count 2, End is 8 and bytes 4 and 5 become zeros. If growing raises, Position is
  // unchanged.
  if (End > Size) GrowTo(End);
  std::memcpy(Data.data() + Position, In, static_cast<std::size_t>(Count));
  Position = End;
  return Count;
}

}  // namespace

// ---- TMemoryStream --------------------------------------------------------

std::int64_t TMemoryStream::Read(void* Buffer, std::int64_t Count) {
  return ReadAt(FData, Size(), FPosition, Buffer, Count);
}

std::int64_t TMemoryStream::Write(const void* Buffer, std::int64_t Count) {
  // End lies past FPosition, so the clamp in SetSize does not move the position during a write.
  return WriteAt(FData, Size(), FPosition, Buffer, Count, [this](std::int64_t End) { SetSize(End); });
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  FPosition = SeekTarget(Offset, Origin, FPosition, Size());
  return FPosition;
}

void TMemoryStream::SetSize(std::int64_t NewSize) {
  ResizeBuffer(FData, NewSize);
  // After shrinking, a position beyond the new end is pulled back to it.
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  // clear() alone keeps the capacity; this asks for the memory to be given back.
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  Stream.SetPosition(0);
  std::int64_t Count = Stream.Size();
  // Read into a local buffer first, so a failed read leaves the old contents in place. It also
  // lets a stream be loaded from itself.
  std::vector<std::uint8_t> Data;
  ResizeBuffer(Data, Count);
  if (Count != 0) Stream.ReadBuffer(Data.data(), Count);
  FData = std::move(Data);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& Stream) const {
  // Writes the whole buffer at the target's current position, whatever FPosition is, and leaves
  // FPosition alone.
  if (!FData.empty()) Stream.WriteBuffer(FData.data(), static_cast<std::int64_t>(FData.size()));
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(File);
}

void TMemoryStream::SaveToFile(const std::string& FileName) const {
  TFileStream File(FileName, fmCreate);
  SaveToStream(File);
}

// ---- TFileStream ----------------------------------------------------------

TFileStream::TFileStream(const std::string& FileName, std::uint16_t Mode, unsigned Rights) : FFileName(FileName) {
  // fmCreate is compared with the whole of Mode, before the mask below picks out the access bits.
  // An existing file is emptied.
  if (Mode == fmCreate) {
    // The process umask can take bits away from Rights. O_CLOEXEC keeps the descriptor from
    // passing to programs started with exec.
    FHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(Rights));
    if (FHandle < 0) throw EFCreateError("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
    return;
  }
  int Flags = O_CLOEXEC;
  // The low two bits choose the access; a value matching none of the three raises before open is
  // called.
  switch (Mode & 0x0003) {
    case fmOpenRead: Flags |= O_RDONLY; break;
    case fmOpenWrite: Flags |= O_WRONLY; break;
    case fmOpenReadWrite: Flags |= O_RDWR; break;
    default: throw EFOpenError("Cannot open file \"" + FileName + "\". Invalid file mode");
  }
  FHandle = ::open(FileName.c_str(), Flags);
  if (FHandle < 0) throw EFOpenError("Cannot open file \"" + FileName + "\". " + std::strerror(errno));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

std::int64_t TFileStream::Read(void* Buffer, std::int64_t Count) {
  std::int64_t Done = 0;
  auto* P = static_cast<std::uint8_t*>(Buffer);
  while (Done < Count) {
    // read may deliver less than asked, so the loop continues from P + Done until Count is met or
    // the file ends.
    ssize_t N = ::read(FHandle, P + Done, static_cast<std::size_t>(Count - Done));
    // A signal interrupted the call before any data moved; simply try again.
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) throw EReadError("Stream read error: " + FFileName + ": " + std::strerror(errno));
    // End of file: the short count is returned, and ReadBuffer is what turns it into an error.
    if (N == 0) break;
    Done += N;
  }
  return Done;
}

std::int64_t TFileStream::Write(const void* Buffer, std::int64_t Count) {
  std::int64_t Done = 0;
  const auto* P = static_cast<const std::uint8_t*>(Buffer);
  while (Done < Count) {
    // write may also accept only a part; the next round sends the rest.
    ssize_t N = ::write(FHandle, P + Done, static_cast<std::size_t>(Count - Done));
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) throw EWriteError("Stream write error: " + FFileName + ": " + std::strerror(errno));
    // Leaves the loop when no progress is made, instead of spinning; WriteBuffer reports the short
    // count.
    if (N == 0) break;
    Done += N;
  }
  return Done;
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  int Whence = SEEK_SET;
  switch (Origin) {
    case soFromBeginning: Whence = SEEK_SET; break;
    case soFromCurrent: Whence = SEEK_CUR; break;
    case soFromEnd: Whence = SEEK_END; break;
    default: throw EStreamError("Invalid seek origin");
  }
  // A position past the end is accepted and the file grows only on a later write. Pipes cannot
  // seek, so Size and Position raise for them too.
  off_t R = ::lseek(FHandle, static_cast<off_t>(Offset), Whence);
  if (R < 0) throw EStreamError("Cannot seek in file \"" + FFileName + "\". " + std::strerror(errno));
  return static_cast<std::int64_t>(R);
}

void TFileStream::SetSize(std::int64_t NewSize) {
  if (NewSize < 0 || ::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
    throw EStreamError("Cannot change the size of file \"" + FFileName + "\". " + std::strerror(errno));
  // ftruncate leaves the file offset where it was; without this step a write after shrinking would
  // leave a gap of zeros. The memory streams clamp in the same way.
  if (Position() > NewSize) Seek(NewSize, soFromBeginning);
}

// ---- TStringStream --------------------------------------------------------

std::int64_t TStringStream::Read(void* Buffer, std::int64_t Count) {
  return ReadAt(FData, Size(), FPosition, Buffer, Count);
}

std::int64_t TStringStream::Write(const void* Buffer, std::int64_t Count) {
  // Grows the string directly; the position needs no clamp, as WriteAt sets it to the new end.
  return WriteAt(FData, Size(), FPosition, Buffer, Count, [this](std::int64_t End) { ResizeBuffer(FData, End); });
}

std::int64_t TStringStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  FPosition = SeekTarget(Offset, Origin, FPosition, Size());
  return FPosition;
}

void TStringStream::SetSize(std::int64_t NewSize) {
  ResizeBuffer(FData, NewSize);
  // Keeps the position within the text after shrinking: at position 8, a new size of 5 moves it to
  // 5.
  if (FPosition > NewSize) FPosition = NewSize;
}

}  // namespace zephrin
