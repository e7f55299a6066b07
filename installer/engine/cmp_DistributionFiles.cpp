// The self-extractor trailer and the remote file list: writers and checked readers.
#include "installer/engine/cmp_DistributionFiles.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/LittleEndian.h"

namespace {

// The trailer stores offsets as signed 32-bit numbers, so no position in the finished file may
// pass this.
constexpr std::int64_t MaxPosition = std::numeric_limits<std::int32_t>::max();

using LittleEndian::Get32;
using LittleEndian::GetDouble;
using LittleEndian::Put32;
using LittleEndian::PutDouble;

// Appends the whole of part to out; returns the offsets of its first and last byte.
void AppendArchive(TStream& out, const std::string& setupExe, const std::string& part,
                   TArchiveFileSystem& files, std::int32_t& first, std::int32_t& last) {
  const EDistributionFiles failed(
      "Cannot create the self-extracting exe because %s could not be loaded onto %s",
      {part, setupExe});
  std::unique_ptr<TStream> in = files.OpenRead(part);
  if (!in) throw failed;
  // Seeking to the end each time puts the second archive directly behind the first.
  const std::int64_t start = out.Seek(0, soFromEnd);
  const std::int64_t size = in->Size();
  // Checked before any byte is copied, with room for the trailer included, so the narrowing casts
  // at the end hold their values.
  if (start + size + TrailerSize > MaxPosition) throw failed;
  std::vector<std::uint8_t> buffer(65536);
  std::int64_t copied = 0;
  while (true) {
    const std::int64_t n = in->Read(buffer.data(), static_cast<std::int64_t>(buffer.size()));
    if (n <= 0) break;
    if (out.Write(buffer.data(), n) != n) throw failed;
    copied += n;
  }
  // The read loop also ends when a read fails, so the count is compared with the size to catch an
  // archive that was only partly read.
  if (copied < size) throw failed;
  first = static_cast<std::int32_t>(start);
  // The last offset is inclusive: 500 bytes appended at 1000 give 1000 and 1499.
  last = static_cast<std::int32_t>(start + copied - 1);
}

}  // namespace

std::int32_t TSelfExtractorTrailer::FilesOffset(const std::string& path) const {
  if (!HasFiles()) {
    throw EDistributionFiles("The self-extracting file %s holds no archive of install files",
                             {path});
  }
  return FilesStart;
}

// Appends in the order that ReadTrailer demands. With a 1000-byte program, a 500-byte setup1 and a
// 300-byte files1, the archives lie at 1000..1499 and 1500..1799, and the trailer starts at 1800.
// Without files1 both of its offsets stay 0, which HasFiles takes as absent.
TSelfExtractorTrailer MakeSelfExtractor(const std::string& setupExe, const std::string& setup1,
                                        const std::string& files1, TArchiveFileSystem& files) {
  std::unique_ptr<TStream> out = files.OpenReadWrite(setupExe);
  if (!out) {
    throw EDistributionFiles(
        "Cannot create the self-extracting exe because %s could not be loaded onto %s",
        {setup1, setupExe});
  }
  TSelfExtractorTrailer trailer;
  AppendArchive(*out, setupExe, setup1, files, trailer.SetupStart, trailer.SetupEnd);
  if (files.FileExists(files1)) {
    AppendArchive(*out, setupExe, files1, files, trailer.FilesStart, trailer.FilesEnd);
  }
  std::uint8_t bytes[TrailerSize] = {};
  // The marker is a length byte and then its 14 characters, filling bytes 0 to 14. The four
  // offsets start at 16, and the bytes from 32 on stay zero.
  bytes[0] = static_cast<std::uint8_t>(std::strlen(TrailerMarker));
  std::memcpy(bytes + 1, TrailerMarker, std::strlen(TrailerMarker));
  Put32(bytes + 16, trailer.SetupStart);
  Put32(bytes + 20, trailer.SetupEnd);
  Put32(bytes + 24, trailer.FilesStart);
  Put32(bytes + 28, trailer.FilesEnd);
  out->Seek(0, soFromEnd);
  if (out->Write(bytes, TrailerSize) != TrailerSize) {
    throw EDistributionFiles(
        "Cannot create the self-extracting exe because %s could not be loaded onto %s",
        {setup1, setupExe});
  }
  return trailer;
}

TSelfExtractorTrailer ReadTrailer(const std::string& path, TArchiveFileSystem& files) {
  const EDistributionFiles failed(
      "Could not read the extraction info from the archive file %s when trying to find the "
      "correct offset into the self extracting file",
      {path});
  std::unique_ptr<TStream> in = files.OpenRead(path);
  if (!in) throw failed;
  const std::int64_t size = in->Size();
  if (size < TrailerSize) throw failed;
  std::uint8_t bytes[TrailerSize] = {};
  // The trailer is found by its distance from the end of the file, so it must remain the last
  // thing written.
  in->Seek(size - TrailerSize, soFromBeginning);
  if (in->Read(bytes, TrailerSize) != TrailerSize) throw failed;
  TSelfExtractorTrailer t;
  t.SetupStart = Get32(bytes + 16);
  t.SetupEnd = Get32(bytes + 20);
  t.FilesStart = Get32(bytes + 24);
  t.FilesEnd = Get32(bytes + 28);
  // The archives lie in order between the loading program and the trailer.
  const std::int64_t body = size - TrailerSize;
  // End offsets are inclusive, so each must be strictly below body. In a file of 1856 bytes body
  // is 1800, and an archive may end at 1799 at the latest.
  if (t.SetupStart < 0 || t.SetupEnd < t.SetupStart || t.SetupEnd >= body) throw failed;
  // The 0, 0 pair skips these checks. Otherwise the files part must start after the setup part
  // ends; a gap between them is accepted.
  if (t.HasFiles() &&
      (t.FilesStart <= t.SetupEnd || t.FilesEnd < t.FilesStart || t.FilesEnd >= body)) {
    throw failed;
  }
  return t;
}

namespace {

// Names are refused and not cut. This check is also what bounds the copy of the name in
// WriteFileList, whose 40-byte field needs its last byte for the NUL.
void CheckFileListNames(const std::vector<TFileListEntry>& entries) {
  for (const TFileListEntry& e : entries) {
    if (e.ComponentName.size() > static_cast<std::size_t>(MaxFileListName)) {
      throw EDistributionFiles(
          "The component name %s is longer than 39 characters and cannot be written to the list "
          "of files",
          {e.ComponentName});
    }
  }
}

}  // namespace

void WriteFileList(TStream& stream, const std::vector<TFileListEntry>& entries) {
  CheckFileListNames(entries);
  const EDistributionFiles failed("Cannot write the remote list of files");
  std::uint8_t count[4];
  Put32(count, static_cast<std::int32_t>(entries.size()));
  if (stream.Write(count, 4) != 4) throw failed;
  for (const TFileListEntry& e : entries) {
    // Starts as zeros, so the unused tail of both texts is zero and supplies the NUL that
    // FieldText looks for. The layout is size at 0, date at 4, name at 12 and version at 52,
    // ending at 72.
    std::uint8_t bytes[FileListEntrySize] = {};
    Put32(bytes, e.FileSize);
    PutDouble(bytes + 4, e.FileDate);
    std::memcpy(bytes + 12, e.ComponentName.data(), e.ComponentName.size());
    // Copies at most 19 of the field's 20 bytes, so the last stays zero and a longer version is
    // cut.
    std::memcpy(bytes + 52, e.Version.data(),
                std::min<std::size_t>(e.Version.size(), MaxFileListVersion));
    if (stream.Write(bytes, FileListEntrySize) != FileListEntrySize) {
      throw failed;
    }
  }
}

void WriteFileList(const std::string& path, const std::vector<TFileListEntry>& entries,
                   TArchiveFileSystem& files) {
  // Repeats the check of the stream version ahead of Create, so a name that is too long raises
  // before the file is touched.
  CheckFileListNames(entries);
  std::unique_ptr<TStream> out = files.Create(path);
  if (!out) throw EDistributionFiles("Cannot create the file %s", {path});
  WriteFileList(*out, entries);
}

namespace {

// A NUL-terminated text inside a field of `width` bytes.
bool FieldText(const std::uint8_t* p, std::size_t width, std::string& text) {
  // The search stops at the field's width, so a text without a NUL is refused and does not run on
  // into the next field.
  const void* end = std::memchr(p, 0, width);
  if (end == nullptr) return false;
  text.assign(reinterpret_cast<const char*>(p), static_cast<const std::uint8_t*>(end) - p);
  return true;
}

}  // namespace

std::vector<TFileListEntry> ReadFileList(TStream& stream, const std::string& name) {
  const EDistributionFiles failed("Cannot read the remote list of files: %s", {name});
  std::uint8_t count[4];
  if (stream.Read(count, 4) != 4) throw failed;
  const std::int32_t n = Get32(count);
  const std::int64_t room = stream.Size() - stream.Position();
  // Tested before the vector is allocated, so a damaged count cannot ask for a huge one. Dividing
  // also avoids an overflow in n times 72: with 150 bytes left, at most 2 entries are accepted.
  if (n < 0 || n > room / FileListEntrySize) throw failed;
  std::vector<TFileListEntry> entries(static_cast<std::size_t>(n));
  for (TFileListEntry& e : entries) {
    std::uint8_t bytes[FileListEntrySize];
    if (stream.Read(bytes, FileListEntrySize) != FileListEntrySize) throw failed;
    e.FileSize = Get32(bytes);
    e.FileDate = GetDouble(bytes + 4);
    if (!FieldText(bytes + 12, 40, e.ComponentName) || !FieldText(bytes + 52, 20, e.Version)) {
      throw failed;
    }
  }
  return entries;
}

std::vector<TFileListEntry> ReadFileList(const std::string& path, TArchiveFileSystem& files) {
  std::unique_ptr<TStream> in = files.OpenRead(path);
  if (!in) throw EDistributionFiles("Cannot read the remote list of files: %s", {path});
  return ReadFileList(*in, path);
}
