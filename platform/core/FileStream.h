// A stream on a file, opened through the system's file descriptors. File names are
// 8-bit bytes passed to the system as they stand.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Stream.h"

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
