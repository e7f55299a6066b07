// A stream in memory: a growable byte block. Writing beyond the end fills the gap with
// zero bytes; the size is limited to 2 GiB - 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Stream.h"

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
