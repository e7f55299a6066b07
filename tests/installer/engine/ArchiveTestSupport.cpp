// Test support of the archive tests; the parser reads the format from its byte layout.
#include "tests/installer/engine/ArchiveTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/core/FileStream.h"
#include "platform/core/Stream.h"

namespace fs = std::filesystem;

// ---- files -------------------------------------------------------------------------

std::string TempFolder::Path(const std::string& relative) const {
  // The argument must be relative, since joining an absolute path would replace the folder.
  // Nothing is created here.
  return relative.empty() ? dir_.Path() : (fs::path(dir_.Path()) / relative).string();
}

// The generator's output is fixed by the C++ standard, so a seed gives the same bytes on every
// platform. A longer buffer with the same seed begins with the shorter one's bytes, so changing
// the size only moves the end.
Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

Bytes TextBytes(std::size_t size, std::uint32_t seed) {
  static const char* const words[] = {"table ", "record ", "index ", "field ", "blob ",
                                      "install ", "archive ", "disk\r\n", "value ", "key "};
  std::mt19937 random(seed);
  Bytes bytes;
  bytes.reserve(size + 16);
  // Whole words are added until the size is reached, then the surplus is cut. The longest word has
  // 8 bytes, so the overshoot is at most 7 and the reserved space is never outgrown.
  while (bytes.size() < size) {
    const char* w = words[random() % 10];
    bytes.insert(bytes.end(), w, w + std::strlen(w));
  }
  bytes.resize(size);
  return bytes;
}

// Writes straight to the host, so folder capacities do not apply. Missing parent folders are
// created and an existing file is replaced.
void WriteBytes(const std::string& path, const Bytes& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A missing folder gives an empty list instead of an exception. Directory order is unspecified, so
// the sort is what lets tests compare whole lists.
std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ---- the fault file system --------------------------------------------------------

namespace {

std::string Host(const std::string& path) {
  std::string host = path;
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}

// Counts only regular files directly in the folder; a folder that cannot be listed counts as 0.
std::int64_t FolderUse(const fs::path& folder) {
  std::int64_t used = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error)) used += static_cast<std::int64_t>(entry.file_size(error));
  }
  return used;
}

// Writes no further than the capacity of the folder its file lies in.
class LimitedStream : public TStream {
 public:
  // Takes ownership of the inner stream and keeps its own copy of the capacity, so a later change
  // to the map affects only streams opened after it.
  LimitedStream(std::unique_ptr<TStream> inner, fs::path folder, std::int64_t capacity)
      : inner_(std::move(inner)), folder_(std::move(folder)), capacity_(capacity) {}
  std::int64_t Read(void* buffer, std::int64_t count) override { return inner_->Read(buffer, count); }
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    const std::int64_t position = inner_->Position();
    const std::int64_t size = inner_->Size();
    // Only bytes past the present end of the file need room, so rewriting existing bytes works
    // even on a full disk.
    const std::int64_t growth = std::max<std::int64_t>(0, position + count - size);
    const std::int64_t room = capacity_ - FolderUse(folder_);
    std::int64_t allowed = count;
    // With 1000 bytes of room, writing 2000 bytes at position 4500 of a 5000-byte file grows it by
    // 1500, so 2000 - (1500 - 1000) = 1500 bytes are passed on. A folder already over its capacity
    // counts as having no room. The outer limit of 0 covers a position beyond the end, where the
    // growth exceeds the count.
    if (growth > room) allowed = std::max<std::int64_t>(0, count - (growth - std::max<std::int64_t>(room, 0)));
    return inner_->Write(buffer, allowed);
  }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    return inner_->Seek(offset, origin);
  }
  void SetSize(std::int64_t size) override { inner_->SetSize(size); }

 private:
  std::unique_ptr<TStream> inner_;
  fs::path folder_;
  std::int64_t capacity_;
};

// Reads as `size` zero bytes.
class PhantomStream : public TStream {
 public:
  explicit PhantomStream(std::int64_t size) : size_(size) {}
  std::int64_t Read(void* buffer, std::int64_t count) override {
    // With size 10 and position 8, a request for 4 bytes gives 2. A position past the end gives 0.
    // The count must not be negative, or the clamp bounds would cross.
    const std::int64_t n = std::clamp<std::int64_t>(size_ - position_, 0, count);
    std::memset(buffer, 0, static_cast<std::size_t>(n));
    position_ += n;
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    // The offset is added for every origin, so stepping back from the end takes a negative one.
    // The result is not bounded; Read copes with positions past the end.
    position_ = (origin == soFromBeginning ? 0 : origin == soFromEnd ? size_ : position_) + offset;
    return position_;
  }

 private:
  std::int64_t size_;
  std::int64_t position_ = 0;
};

}  // namespace

std::unique_ptr<TStream> FaultFileSystem::Limit(const std::string& path,
                                                std::unique_ptr<TStream> stream) {
  // A failed opening stays null, so callers can pass the result of HostStream without checking it.
  if (!stream) return stream;
  const fs::path folder = fs::path(Host(path)).parent_path();
  // The key must be spelled exactly as the parent folder with forward slashes and no trailing one:
  // "/t/A\files.2" looks up "/t/A". Only the direct parent counts, so files in subfolders of a
  // limited folder are unlimited.
  const auto found = capacity.find(folder.string());
  if (found == capacity.end()) return stream;
  return std::make_unique<LimitedStream>(std::move(stream), folder, found->second);
}

namespace {

// Turns a stream error into null, the failure result of the opening methods; other exceptions pass
// through.
std::unique_ptr<TStream> HostStream(const std::string& path, std::uint16_t mode) {
  try {
    return std::make_unique<TFileStream>(Host(path), mode);
  } catch (const EStreamError&) {
    return nullptr;
  }
}

}  // namespace

// A path in unreadable can still exist here, which lets a test have a file that is found but
// cannot be opened.
bool FaultFileSystem::FileExists(const std::string& path) {
  std::error_code error;
  return phantom.count(path) != 0 || fs::is_regular_file(Host(path), error);
}
std::unique_ptr<TStream> FaultFileSystem::OpenRead(const std::string& path) {
  // This test comes first, so unreadable wins over phantom. Both are searched with the path as
  // given, before backslashes are converted, so an entry must use the caller's spelling.
  if (unreadable.count(path) != 0) return nullptr;
  if (const auto found = phantom.find(path); found != phantom.end()) {
    return std::make_unique<PhantomStream>(found->second);
  }
  return FileExists(path) ? HostStream(path, fmOpenRead) : nullptr;
}
std::unique_ptr<TStream> FaultFileSystem::OpenReadWrite(const std::string& path) {
  if (unreadable.count(path) != 0 || !FileExists(path)) return nullptr;
  return Limit(path, HostStream(path, fmOpenReadWrite));
}
std::unique_ptr<TStream> FaultFileSystem::Create(const std::string& path) {
  if (unreadable.count(path) != 0) return nullptr;
  return Limit(path, HostStream(path, fmCreate));
}
std::unique_ptr<TStream> FaultFileSystem::CreateNew(const std::string& path) {
  // O_EXCL makes checking for the name and creating the file one step, so an existing file is
  // never opened or emptied. The descriptor is then closed and the new file reopened as a stream.
  // Unlike Create, this does not consult unreadable.
  const int fd = ::open(Host(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  ::close(fd);
  return Limit(path, HostStream(path, fmOpenReadWrite));
}
bool FaultFileSystem::ForceDirectories(const std::string& folder) {
  std::error_code error;
  fs::create_directories(Host(folder), error);
  // The answer is whether the folder exists now, because create_directories also returns false
  // when it was already there.
  return fs::is_directory(Host(folder), error);
}
bool FaultFileSystem::GetFileDate(const std::string& path, double& date) {
  if (phantom.count(path) != 0) {
    // No host file backs a phantom, so it gets a fixed date on the same day scale as below.
    date = 36526;
    return true;
  }
  std::error_code error;
  const auto time = fs::last_write_time(Host(path), error);
  if (error) return false;
  // Whole two-second steps in days since 30 Dec 1899 (the tests compare, never decode).
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::file_clock::to_sys(time).time_since_epoch())
                           .count();
  // 25569 is 1 Jan 1970 on this scale. The integer division drops an odd second: 86403 seconds
  // become 86402, which is just over 25570 days.
  date = 25569.0 + static_cast<double>(seconds / 2 * 2) / 86400.0;
  return true;
}
bool FaultFileSystem::SetFileDate(const std::string& path, double date) {
  // Rounding is needed because a fraction of a day is rarely exact in a double. Truncating
  // 86401.99999 would give 86401, which GetFileDate would then lower to 86400.
  const auto seconds = static_cast<std::int64_t>(std::llround((date - 25569.0) * 86400.0));
  std::error_code error;
  fs::last_write_time(Host(path),
                      std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds))),
                      error);
  return !error;
}
// An existing target is replaced in one step. The rename fails when the two paths lie on different
// file systems.
bool FaultFileSystem::RenameReplace(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::rename(Host(from), Host(to), error);
  return !error;
}
bool FaultFileSystem::DeleteFile(const std::string& path) {
  std::error_code error;
  // False also when there was nothing to delete, although that is no error.
  return fs::remove(Host(path), error);
}

// ---- the independent parser -------------------------------------------------------

namespace {

// Reads little-endian, so 2C 01 00 00 is 300. Each byte is widened to unsigned before the shift to
// keep a high top byte out of the sign bit of an int. The caller ensures that four bytes are
// there.
std::int32_t Int32At(const Bytes& b, std::size_t at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[at]) |
                                   static_cast<std::uint32_t>(b[at + 1]) << 8 |
                                   static_cast<std::uint32_t>(b[at + 2]) << 16 |
                                   static_cast<std::uint32_t>(b[at + 3]) << 24);
}

double DoubleAt(const Bytes& b, std::size_t at) {
  std::uint64_t bits = 0;
  // Starts at the last byte because it is the most significant.
  for (int i = 7; i >= 0; --i) bits = bits << 8 | b[at + static_cast<std::size_t>(i)];
  double value = 0;
  std::memcpy(&value, &bits, 8);
  return value;
}

// The end is exclusive and an empty range counts as zero, as happens when a text fills its slot
// completely.
bool AllZero(const Bytes& b, std::size_t from, std::size_t to) {
  return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from),
                     b.begin() + static_cast<std::ptrdiff_t>(to), [](std::uint8_t x) { return x == 0; });
}

// A short string in a slot of `slot` bytes at `at`; false when its padding is not zero.
std::string SlotText(const Bytes& b, std::size_t at, std::size_t slot, bool& zeroPadding) {
  const std::size_t length = b[at];
  EXPECT_LT(length, slot) << "text length beyond its slot at " << at;
  // The expectation above does not stop the function, so the length is cut to keep the read inside
  // the slot. A slot of 101 holds a length byte and up to 100 characters.
  const std::size_t n = std::min(length, slot - 1);
  // The flag is only ever cleared, so one flag can gather the result of several slots.
  if (!AllZero(b, at + 1 + n, at + slot)) zeroPadding = false;
  return std::string(reinterpret_cast<const char*>(&b[at + 1]), n);
}

ParsedHeader HeaderAt(const Bytes& b, std::size_t at, std::size_t offset) {
  ParsedHeader h;
  if (at + 172 > b.size()) {
    ADD_FAILURE() << "header at " << at << " runs past the end (" << b.size() << " bytes)";
    return h;
  }
  // Here `at` counts from the start of the bytes, while stored positions count from the start of
  // the archive.
  h.position = static_cast<std::int64_t>(at - offset);
  h.number = Int32At(b, at);
  h.fileDate = DoubleAt(b, at + 4);
  h.endDisk = b[at + 12];
  h.endOffset = Int32At(b, at + 16);
  h.fileName = SlotText(b, at + 20, 101, h.paddingZero);
  h.nextHeader = Int32At(b, at + 124);
  h.fileSize = Int32At(b, at + 128);
  h.dataStart = Int32At(b, at + 132);
  h.compressedSize = Int32At(b, at + 136);
  h.startDisk = b[at + 140];
  h.uniqueID = Int32At(b, at + 144);
  h.version = SlotText(b, at + 148, 21, h.paddingZero);
  // These are the gaps that bring the next field, or the end of the header, to a multiple of four:
  // the name slot ends at 20 + 101 = 121 and the next field starts at 124.
  if (!AllZero(b, at + 13, at + 16) || !AllZero(b, at + 121, at + 124) ||
      !AllZero(b, at + 141, at + 144) || !AllZero(b, at + 169, at + 172)) {
    h.paddingZero = false;
  }
  return h;
}

}  // namespace

ParsedArchive ParseArchive(const Bytes& b, std::size_t offset) {
  ParsedArchive a;
  if (b.size() < offset + 5) {
    ADD_FAILURE() << "archive shorter than its count and flag";
    return a;
  }
  a.count = Int32At(b, offset);
  a.spanned = b[offset + 4];
  std::size_t at = offset + 5;
  for (std::int32_t i = 0; i < a.count; ++i) {
    a.headers.push_back(HeaderAt(b, at, offset));
    // Stops before a bad link is followed. HasFailure covers the whole running test, so an earlier
    // failure also ends the loop after one header, and headers can hold fewer entries than count.
    if (::testing::Test::HasFailure()) break;
    // A spanned table is contiguous, with headers at 5, 177, 349 and so on. In a one-file archive
    // the link leads past the member's data and is relative to the archive's start.
    at = a.spanned != 0 ? at + 172 : offset + static_cast<std::size_t>(a.headers.back().nextHeader);
  }
  return a;
}

Bytes MemberStream(const std::vector<Bytes>& disks, const ParsedHeader& h, std::size_t offset) {
  Bytes stream;
  // Disk number 0 is taken as disk 1.
  const int first = std::max(1, h.startDisk);
  const int last = std::max(1, h.endDisk);
  for (int disk = first; disk <= last; ++disk) {
    const Bytes& d = disks.at(static_cast<std::size_t>(disk - 1));
    const std::size_t base = disk == 1 ? offset : 0;
    const std::size_t from = disk == first ? base + static_cast<std::size_t>(h.dataStart) : 0;
    // endOffset names the member's last byte, hence the + 1. A middle disk is taken whole. A
    // member whose dataStart equals the size of its full first disk takes nothing from it and
    // begins at byte 0 of the next.
    const std::size_t to = disk == last ? base + static_cast<std::size_t>(h.endOffset) + 1 : d.size();
    EXPECT_LE(from, to) << h.fileName << " on disk " << disk;
    EXPECT_LE(to, d.size()) << h.fileName << " runs past disk " << disk;
    if (from > to || to > d.size()) break;
    stream.insert(stream.end(), d.begin() + static_cast<std::ptrdiff_t>(from),
                  d.begin() + static_cast<std::ptrdiff_t>(to));
  }
  return stream;
}

Bytes InflateStream(const Bytes& stream, std::size_t& consumed) {
  z_stream zs{};
  EXPECT_EQ(inflateInit(&zs), Z_OK);
  Bytes out;
  std::uint8_t buffer[16384];
  // The cast only satisfies zlib's non-const pointer type; inflate does not write to its input.
  zs.next_in = const_cast<Bytef*>(stream.data());
  zs.avail_in = static_cast<uInt>(stream.size());
  int ret = Z_OK;
  while (ret == Z_OK) {
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    ret = inflate(&zs, Z_NO_FLUSH);
    // Appends only the part of the buffer that this call filled.
    out.insert(out.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
    if (ret == Z_BUF_ERROR && zs.avail_in == 0) break;
  }
  EXPECT_EQ(ret, Z_STREAM_END) << "the member's zlib stream is incomplete or damaged";
  // Input left after the end of the stream is not counted, so a caller can detect trailing bytes
  // by comparing this with the stream's size.
  consumed = stream.size() - zs.avail_in;
  inflateEnd(&zs);
  return out;
}
