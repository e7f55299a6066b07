// The abstract byte stream of the class library and its error classes. Blob fields,
// string lists and file formats read and write through streams; the memory and file
// streams (MemoryStream.h, FileStream.h) are the two kinds kept here.
//
// Positions and counts are 64-bit. A stream never moves to a negative position: a seek
// that would do so raises EStreamError and leaves the position as it was. Reading at or
// beyond the end reads nothing.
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
