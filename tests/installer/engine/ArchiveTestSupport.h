// Shared pieces of the archive tests: a temporary folder, file contents, a file system
// with removable "drives" of a set capacity and files that cannot be opened, and an
// archive parser written from the format alone (it shares no code with the archive
// component, so the two check each other).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "installer/engine/ArchiveFileSystem.h"
#include "tests/support/TempDir.h"

using Bytes = std::vector<std::uint8_t>;

// A fresh folder removed with everything in it at the end.
class TempFolder {
 public:
  // The folder, or a path inside it ("a/b" → "<folder>/a/b").
  std::string Path(const std::string& relative = "") const;

 private:
  sv_test::TempDir dir_{"sv_archive"};
};

Bytes RandomBytes(std::size_t size, std::uint32_t seed);
// Readable text with repeated words, so it compresses well.
Bytes TextBytes(std::size_t size, std::uint32_t seed);
void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);
// The names of the files in a folder (not recursive), sorted.
std::vector<std::string> FolderFiles(const std::string& folder);

// Host files named by host paths (a "\\" counts as "/"), with faults: folders with a capacity (writes beyond it are
// short, as on a full disk), paths that cannot be opened, and paths that read as a
// file of a given (huge) size without the bytes existing.
class FaultFileSystem : public TArchiveFileSystem {
 public:
  std::map<std::string, std::int64_t> capacity;  // host folder -> bytes it holds
  std::set<std::string> unreadable;             // paths whose opening fails
  std::map<std::string, std::int64_t> phantom;  // path -> size of an all-zero file

  bool FileExists(const std::string& path) override;
  std::unique_ptr<TStream> OpenRead(const std::string& path) override;
  std::unique_ptr<TStream> OpenReadWrite(const std::string& path) override;
  std::unique_ptr<TStream> Create(const std::string& path) override;
  std::unique_ptr<TStream> CreateNew(const std::string& path) override;
  bool ForceDirectories(const std::string& folder) override;
  bool GetFileDate(const std::string& path, double& date) override;
  bool SetFileDate(const std::string& path, double date) override;
  bool RenameReplace(const std::string& from, const std::string& to) override;
  bool DeleteFile(const std::string& path) override;

 private:
  std::unique_ptr<TStream> Limit(const std::string& path, std::unique_ptr<TStream> stream);
};

// ---- the independent parser ----

struct ParsedHeader {
  std::int64_t position = 0;  // where the header starts (relative to the archive)
  std::int32_t number = 0;
  double fileDate = 0;
  int endDisk = 0;
  std::int32_t endOffset = 0;
  std::string fileName;
  std::int32_t nextHeader = 0;
  std::int32_t fileSize = 0;
  std::int32_t dataStart = 0;
  std::int32_t compressedSize = 0;
  int startDisk = 0;
  std::int32_t uniqueID = 0;
  std::string version;
  bool paddingZero = true;  // reserved bytes and the bytes behind both texts are 0
};

struct ParsedArchive {
  std::int32_t count = 0;
  int spanned = 0;
  std::vector<ParsedHeader> headers;
};

// Parses the archive that starts at offset of bytes (one-file archives follow the
// NextHeader links, spanned ones read the table). Fails the running test on a format
// violation it cannot step over.
ParsedArchive ParseArchive(const Bytes& bytes, std::size_t offset = 0);
// The zlib stream of a member of a one-file archive, or of a spanned one given its disks
// (disks[0] is disk 1); positions are relative to offset on the first disk only.
Bytes MemberStream(const std::vector<Bytes>& disks, const ParsedHeader& header,
                   std::size_t offset = 0);
// Inflates a complete zlib stream; `consumed` receives how many input bytes it used.
// Fails the running test when the stream is not complete.
Bytes InflateStream(const Bytes& stream, std::size_t& consumed);
