// Byte streams of the class library: the abstract stream, a stream in memory and a
// stream on a file. Blob fields, string lists and file formats read and write
// through them.
//
// Positions and counts are 64-bit. A stream never moves to a negative position: a seek
// that would do so raises EStreamError and leaves the position as it was. Reading at or
// beyond the end reads nothing; writing beyond the end of a memory stream fills the
// gap with zero bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Exception.h"

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

enum TSeekOrigin { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to count bytes into buffer; returns how many were read (0 at the end).
  // REQUIRES buffer has room for count bytes; a count <= 0 reads nothing.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  // Writes up to count bytes; returns how many were written.
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Moves to offset from the origin; returns the new position.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  std::int64_t Position();
  void SetPosition(std::int64_t position) { Seek(position, soFromBeginning); }
  // The size; the default seeks to the end and back.
  virtual std::int64_t Size();
  // Sets the size; streams that cannot change their size raise EStreamError.
  virtual void SetSize(std::int64_t size);

  // Read or write exactly count bytes, else EReadError "Stream read error" /
  // EWriteError "Stream write error".
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);

  // Copies count bytes from source's position into this stream; count 0 copies the
  // whole source from its beginning. Returns the number of bytes copied.
  // REQUIRES count >= 0 (EReadError otherwise); a short source raises EReadError.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);

 protected:
  // The position origin + offset, checked: negative or overflowing results raise
  // EStreamError "Invalid stream position".
  static std::int64_t SeekTarget(std::int64_t base, std::int64_t offset);
};

class TMemoryStream : public TStream {
 public:
  // The largest size a memory stream may reach (2 GiB - 1).
  static constexpr std::int64_t MaxSize = 0x7FFFFFFF;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
  // REQUIRES 0 <= size <= MaxSize (EStreamError otherwise). The position stays unless
  // it lies beyond the new end, then it moves to the end.
  void SetSize(std::int64_t size) override;

  void Clear();
  const std::uint8_t* Memory() const { return data_.data(); }
  std::uint8_t* Memory() { return data_.data(); }

  // Replaces the contents with the whole of source (from its beginning) / the file.
  void LoadFromStream(TStream& source);
  void LoadFromFile(const std::string& fileName);
  // Writes the whole contents into dest / a new file.
  void SaveToStream(TStream& dest) const;
  void SaveToFile(const std::string& fileName) const;

 private:
  std::vector<std::uint8_t> data_;
  std::int64_t position_ = 0;
};

// Open modes: one access mode, optionally combined with a share mode (accepted and
// ignored: files are not locked against other processes here).
enum : std::uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFFFF,  // create or truncate, then read and write
};

class TFileStream : public TStream {
 public:
  // Opens fileName (bytes passed to the system as they stand) in mode. Failures raise
  // EFCreateError "Cannot create file <name>" or EFOpenError "Cannot open file <name>".
  TFileStream(const std::string& fileName, std::uint16_t mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t size) override;

  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  int fd_ = -1;
};
