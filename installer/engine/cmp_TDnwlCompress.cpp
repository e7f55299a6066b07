// The archive component: header table, add, extract, span and copy on the system zlib.
#include "installer/engine/cmp_TDnwlCompress.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "installer/engine/routines_Strings.h"
#include "platform/core/Cp1252.h"
#include "platform/core/LittleEndian.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/SysUtils.h"

namespace {

// Sizes and positions are stored in the header as signed 32-bit numbers, so 64-bit values are
// checked against this limit or clamped to it before they are stored.
constexpr std::int64_t MaxPosition = std::numeric_limits<std::int32_t>::max();
constexpr int InflateInputSize = 65536;
// The most that one pass of the extraction loop produces, so it sets how often progress is
// reported and an abort is noticed. InflateMember also needs this much free room in its write
// block before each pass.
constexpr int InflateOutputSize = 4096;
constexpr int WriteBlockSize = 65536;
constexpr int DeflateBlockSize = 65536;
constexpr int ChunkSize = 8192;

const char* const CorruptHeaders =
    "Could not read the file headers for the compressed file. The Archive file could possible be "
    "corrupt";
const char* const AbortedByUser = "Operation aborted by user";

std::string FirstToken(const std::string& text, char delimiter) {
  return GetToken(text, 1, delimiter);
}

// Names are cut the same way when a header is made and when a name is looked up. A change on one
// side only would make long names impossible to find.
std::string CutName(const std::string& name, std::size_t capacity) {
  return name.substr(0, std::min(name.size(), capacity));
}

using LittleEndian::Get32;
using LittleEndian::GetDouble;
using LittleEndian::Put32;
using LittleEndian::PutDouble;
// Writes a length byte and then the text, cut to capacity, so the field needs capacity + 1 bytes.
// Bytes after the text are left as they were, which is why the encoder starts from a zeroed
// buffer.
void PutShortString(std::uint8_t* p, const std::string& text, std::size_t capacity) {
  const std::size_t n = std::min(text.size(), capacity);
  p[0] = static_cast<std::uint8_t>(n);
  std::memcpy(p + 1, text.data(), n);
}
// A length byte above capacity means a damaged field. It is refused before any copying, so the
// read cannot run into the next field, and text keeps its old value.
bool GetShortString(const std::uint8_t* p, std::size_t capacity, std::string& text) {
  if (p[0] > capacity) return false;
  text.assign(reinterpret_cast<const char*>(p + 1), p[0]);
  return true;
}

// Clamps into 0..2147483647: -1 becomes 0 and 3000000000 becomes 2147483647. Sums must be formed
// in 64 bits before they get here, or they would already have wrapped.
std::int32_t Saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, MaxPosition));
}

std::string DiskExtension(int disk) {
  std::string extension = std::to_string(disk);
  extension.insert(extension.begin(), '.');
  return extension;
}

// The reader is shared, so each call leaves it pointing at path for whoever uses it next.
std::string SharedFileVersion(const std::string& path) {
  TVersionResource& reader = SharedVersionResource();
  reader.SetFileName(path);
  return reader.VersionInfo().FileVersion;
}

// Ends a zlib stream however the member's work ends.
struct TDeflateGuard {
  // Not owned. The guard must be declared after the stream it points to, so that it is destroyed
  // first, and only once deflateInit has succeeded.
  z_stream* stream;
  ~TDeflateGuard() { deflateEnd(stream); }
};
struct TInflateGuard {
  z_stream* stream;
  ~TInflateGuard() { inflateEnd(stream); }
};

// Level 0 still yields a zlib stream, with the data stored uncompressed, so extraction needs no
// special case for it. The return after the switch covers enum values that match no named level.
int ZlibLevel(TCompressionLevel level) {
  switch (level) {
    case colNone: return 0;
    case colFastest: return 1;
    case colDefault: return Z_DEFAULT_COMPRESSION;
    case colMax: return 9;
  }
  return 9;
}

}  // namespace

// ---- header image -----------------------------------------------------------------

TFileHeaderBytes EncodeFileHeader(const TFileHeaderRecord& header) {
  // Starting from zeros fixes the gaps at 13 to 15 and 141 to 143 and the unused tails of the two
  // names, so equal records give equal bytes.
  TFileHeaderBytes b{};
  Put32(&b[0], header.Number);
  PutDouble(&b[4], header.FileDate);
  // Disk numbers get one byte each, which is why SpanMembers stops at disk 255.
  b[12] = header.EndDisk;
  Put32(&b[16], header.EndOffset);
  PutShortString(&b[20], header.FileName, MaxHeaderFileName);
  Put32(&b[124], header.NextHeader);
  Put32(&b[128], header.FileSize);
  Put32(&b[132], header.DataStart);
  Put32(&b[136], header.CompressedSize);
  b[140] = header.StartDisk;
  Put32(&b[144], header.UniqueID);
  PutShortString(&b[148], header.Version, MaxHeaderVersion);
  return b;
}

// Only the two string lengths are checked here; the numbers are taken as they come and HeaderFits
// judges them. On false the record is already partly filled and must not be used.
bool DecodeFileHeader(const TFileHeaderBytes& b, TFileHeaderRecord& header) {
  header.Number = Get32(&b[0]);
  header.FileDate = GetDouble(&b[4]);
  header.EndDisk = b[12];
  header.EndOffset = Get32(&b[16]);
  header.NextHeader = Get32(&b[124]);
  header.FileSize = Get32(&b[128]);
  header.DataStart = Get32(&b[132]);
  header.CompressedSize = Get32(&b[136]);
  header.StartDisk = b[140];
  header.UniqueID = Get32(&b[144]);
  return GetShortString(&b[20], MaxHeaderFileName, header.FileName) &&
         GetShortString(&b[148], MaxHeaderVersion, header.Version);
}

// Whole percent, with exact halves rounded to the even number: 1 of 8 is 12.5 and gives 12, 3 of 8
// is 37.5 and gives 38. A zero or negative argument gives 0. Data that grew in compression can
// pass 100, and the result is capped at 255 to fit the byte.
std::uint8_t ArchivePercent(std::int64_t part, std::int64_t whole) {
  if (whole <= 0 || part <= 0) return 0;
  const std::int64_t scaled = part * 100;
  std::int64_t q = scaled / whole;
  const std::int64_t r = scaled % whole;
  if (2 * r > whole || (2 * r == whole && (q & 1) != 0)) ++q;
  return static_cast<std::uint8_t>(std::min<std::int64_t>(q, 255));
}

// ---- TFileHeader ------------------------------------------------------------------

void TFileHeader::InitFromFile(const std::string& entry, TArchiveFileSystem& files,
                               const std::function<std::string(const std::string&)>& versionOf) {
  // An entry may carry more text after a semicolon; only the part before it is the path.
  SourcePath = FirstToken(entry, ';');
  // SourcePath keeps the full path because AddMembers opens the file again through it. The stored
  // name may be shorter.
  Header.FileName = CutName(SourcePath, MaxHeaderFileName);
  std::unique_ptr<TStream> source = files.OpenRead(SourcePath);
  if (!source) throw EDnwlCompress("Cannot open the file " + SourcePath);
  const std::int64_t size = source->Size();
  if (size > MaxPosition) {
    throw EDnwlCompress("The file " + SourcePath +
                        " is too large for an archive: files of 2 GB or more cannot be added");
  }
  TDateTime date = 0;
  // A date that cannot be read is stored as 0 and does not stop the add.
  Header.FileDate = files.GetFileDate(SourcePath, date) ? date : 0;
  Header.FileSize = static_cast<std::int32_t>(size);
  // Closed before versionOf runs, since that looks at the same file by its path.
  source.reset();
  Header.Version = versionOf ? CutName(versionOf(SourcePath), MaxHeaderVersion) : std::string();
}

// Reads one fixed-size header at the current position. True means only that the bytes were
// complete and the strings had valid lengths, not that the offsets make sense.
bool TFileHeader::ReadFrom(TStream& stream) {
  TFileHeaderBytes bytes{};
  if (stream.Read(bytes.data(), FileHeaderSize) != FileHeaderSize) return false;
  return DecodeFileHeader(bytes, Header);
}

// Writes at the current position and always the same number of bytes, so a header can be written
// early to hold its place and overwritten later with final values.
bool TFileHeader::WriteTo(TStream& stream) const {
  const TFileHeaderBytes bytes = EncodeFileHeader(Header);
  return stream.Write(bytes.data(), FileHeaderSize) == FileHeaderSize;
}

bool TFileHeader::IsValid() const { return !Trim(Header.FileName).empty(); }

// ---- TFileHeaders -----------------------------------------------------------------

TFileHeader& TFileHeaders::GetFileHeaders(int index) const {
  // The method is const, yet the header it returns can be changed; AddMembers and SpanMembers fill
  // in offsets that way. Each header is a separate heap object, so the reference survives growth
  // of the list but not a Clear.
  if (index < 0 || index >= Count()) {
    throw EDnwlCompress(std::to_string(index) +
                        " is an invalid TFileHeader index in TFileHeaders.GetFileHeaders");
  }
  return *headers_[static_cast<std::size_t>(index)];
}

// Takes ownership. A null header or one with a blank name is refused before the list or the name
// index changes.
void TFileHeaders::Add(std::unique_ptr<TFileHeader> header) {
  if (!header || !header->IsValid()) throw EDnwlCompress("Tried to add an invalid file header");
  // try_emplace keeps the existing entry, so with duplicate names the first member stays the one
  // found; CheckNewMembers relies on that. Count() must be read before push_back, as it is then
  // the index the new header will get.
  byName_.try_emplace(AnsiUpperCase(header->Header.FileName), Count());
  headers_.push_back(std::move(header));
}

void TFileHeaders::AddFiles(const TStringList& files, bool keep, TArchiveFileSystem& fileSystem,
                            const std::function<std::string(const std::string&)>& versionOf) {
  if (!keep) Clear();
  for (int i = 0; i < files.Count(); ++i) {
    auto header = std::make_unique<TFileHeader>();
    header->InitFromFile(files[i], fileSystem, versionOf);
    // Numbers start at 1 for each call, so files appended later start again at 1 and Number is not
    // an index into the list.
    header->Header.Number = i + 1;
    Add(std::move(header));
  }
}

// Returns -1 when nothing matches. The name goes through the same steps as a stored one: text
// before the semicolon, cut to the field size, then upper case. Long names that agree up to the
// cut therefore count as the same member.
int TFileHeaders::IndexOf(const std::string& name) const {
  const auto found = byName_.find(AnsiUpperCase(CutName(FirstToken(name, ';'), MaxHeaderFileName)));
  return found == byName_.end() ? -1 : found->second;
}

namespace {

// Checks one header read at relative position `at` of an archive of `count` headers;
// `available` is the number of bytes from the archive's start to the end of its file.
bool HeaderFits(const TFileHeaderRecord& h, bool spanned, std::int64_t at, std::int64_t count,
                std::int64_t available) {
  if (h.FileSize < 0 || h.CompressedSize < 0 || h.DataStart < 0) return false;
  // NextHeader must lie beyond this header and within the file, so the reading loop moves forward
  // with every header and cannot circle.
  if (h.NextHeader < at + FileHeaderSize || h.NextHeader > available) return false;
  // In a plain archive each header is followed by its own data. EndOffset is the last byte, not
  // one past it: data at 1000 with 500 bytes ends at 1499, and NextHeader must be at least 1500.
  // An empty member has EndOffset equal to DataStart - 1.
  if (!spanned) {
    return h.StartDisk == 0 && h.EndDisk == 0 && h.DataStart >= at + FileHeaderSize &&
           static_cast<std::int64_t>(h.EndOffset) ==
               static_cast<std::int64_t>(h.DataStart) + h.CompressedSize - 1 &&
           h.EndOffset < available && h.NextHeader > h.EndOffset;
  }
  // Spanned archives number their disks from 1. EndOffset counts within the end disk, so -1 says
  // that no byte of the member lies there.
  if (h.StartDisk < 1 || h.EndDisk < h.StartDisk || h.EndOffset < -1) return false;
  if (h.StartDisk == h.EndDisk && h.EndOffset < h.DataStart - 1) return false;
  // On the first disk the data can begin only after the five start bytes and the complete header
  // table, because a spanned archive keeps all its headers together at the front.
  if (h.StartDisk == 1 && (h.DataStart < 5 + FileHeaderSize * count || h.DataStart > available)) {
    return false;
  }
  // Only the first disk is open while headers are read, so an end position on a later disk cannot
  // be compared with a file size here.
  return h.EndDisk != 1 || h.EndOffset < available;
}

}  // namespace

// offset is where the archive begins inside the stream, and stored positions are relative to it.
// After an exception the list may hold the headers read so far, so callers clear it.
void TFileHeaders::ReadFrom(TStream& stream, std::int64_t offset) {
  Clear();
  const std::int64_t fileSize = stream.Size();
  stream.Seek(offset, soFromBeginning);
  std::uint8_t start[5] = {};
  if (stream.Read(start, 4) != 4 || stream.Read(start + 4, 1) != 1) {
    throw EDnwlCompress("Could not read the file header count for the compressed file");
  }
  const std::int32_t count = Get32(start);
  const std::int64_t available = fileSize - offset;
  // Bounding the count by the room left in the file makes a damaged count fail at once instead of
  // after many reads. The fifth byte is the spanned flag and may only be 0 or 1.
  if (count < 0 || count > (available - 5) / FileHeaderSize || start[4] > 1) {
    throw EDnwlCompress(CorruptHeaders);
  }
  Spanned = start[4];
  std::int64_t p = stream.Position();
  for (std::int32_t i = 0; i < count; ++i) {
    stream.Seek(p, soFromBeginning);
    auto header = std::make_unique<TFileHeader>();
    if (!header->ReadFrom(stream) ||
        !HeaderFits(header->Header, Spanned != 0, p - offset, count, available)) {
      throw EDnwlCompress(CorruptHeaders);
    }
    header->Loaded = 1;
    // Following NextHeader serves both layouts: in a plain archive it jumps over the member's
    // data, in a spanned one it leads to the adjacent header.
    p = offset + header->Header.NextHeader;
    Add(std::move(header));
  }
}

// Rewrites the front of the stream. A plain archive gets only the count and the flag, as its
// headers sit before each member's data and AddMembers writes them. A spanned one gets the whole
// table, whose length depends only on the count, so it can be written again in place.
void TFileHeaders::WriteTo(TStream& stream) {
  stream.Seek(0, soFromBeginning);
  std::uint8_t start[5] = {};
  Put32(start, Count());
  start[4] = Spanned;
  const char* const failed = "Could not write the file headers for the compressed file";
  if (stream.Write(start, 5) != 5) throw EDnwlCompress(failed);
  if (Spanned == 0) return;
  for (auto& header : headers_) {
    // The headers are adjacent here, so each one's successor begins right after it. This replaces
    // the value that pointed past the member's data in the plain archive.
    header->Header.NextHeader = Saturate(stream.Position() + FileHeaderSize);
    if (!header->WriteTo(stream)) throw EDnwlCompress(failed);
  }
}

// Resets the progress totals and recomputes the sizes, leaving the fields about the current file
// alone.
void TFileHeaders::InitTotals(TlzhFileStats& stats) const {
  stats.TotalDone = 0;
  stats.TotalPercent = 0;
  stats.FileFinished = false;
  SumTotals(stats);
}

// Adds up in 64 bits and clamps only the stored results, so the percentage comes from the true
// sums even when they exceed the 32-bit fields.
void TFileHeaders::SumTotals(TlzhFileStats& stats) const {
  std::int64_t size = 0, compressed = 0;
  for (const auto& header : headers_) {
    size += header->Header.FileSize;
    compressed += header->Header.CompressedSize;
  }
  stats.TotalSize = Saturate(size);
  stats.TotalCompressed = Saturate(compressed);
  stats.TotalCompressionPercent = ArchivePercent(compressed, size);
}

// ---- TDnwlCompress: state and small operations ------------------------------------

TDnwlCompress::TDnwlCompress(TComponent* owner) : TComponent(owner) {
  // The table maps a unique id to a member's index, and -1 marks an id that is not in use.
  uniqueIDs_.fill(-1);
  FileVersionOf = SharedFileVersion;
  MemberDecision = [](const std::string& version, const std::string& target, TOverwriteType rule,
                      TDateTime fileDate) {
    return TVersionResource::IsFileNewerByInfo(version, target, rule, fileDate);
  };
  FileDecision = [](const std::string& source, const std::string& target, TOverwriteType rule) {
    return TVersionResource::IsFileNewerByName(source, target, rule);
  };
}

TDnwlCompress::~TDnwlCompress() = default;

void TDnwlCompress::SetCompressedFile(const std::string& path) {
  if (AnsiSameText(path, compressedFile_)) return;
  // Both paths are compared with the extension replaced by .1, so moving from set.1 to set.2 in
  // one folder keeps the loaded headers. A different folder or base name drops them and the next
  // use reads them again.
  if (headersLoaded_ && !AnsiSameText(ArchiveChangeExt(compressedFile_, ".1"),
                                      ArchiveChangeExt(path, ".1"))) {
    headersLoaded_ = false;
  }
  compressedFile_ = path;
}

void TDnwlCompress::SetFilesToProcess(const TStringList& files) {
  filesToProcess_.Clear();
  for (int i = 0; i < files.Count(); ++i) {
    // Blank entries are dropped; the others are kept exactly as given, including any text after a
    // semicolon.
    if (!Trim(files[i]).empty()) filesToProcess_.Add(files[i]);
  }
}

int TDnwlCompress::FileCount() {
  // After an Add the list in memory is counted as it stands, although the headers are marked as
  // not loaded.
  if (!headersLoaded_ && lastOperation_ != loAdd) ReadHeaders();
  return headers_.Count();
}

TlzhFileStats TDnwlCompress::GetFileStats(int index) {
  if (index < 0 || index >= FileCount()) {
    throw EDnwlCompress("Tried to access the " + std::to_string(index) +
                        "th file. This file is not defined");
  }
  // This fills the same record that running operations report from, so calling it from a progress
  // event sets their totals back to zero. The caller receives a copy.
  headers_.InitTotals(fileStats_);
  const TFileHeaderRecord& h = headers_.GetFileHeaders(index).Header;
  fileStats_.FileName = h.FileName;
  fileStats_.FileSize = h.FileSize;
  fileStats_.CompressedSize = h.CompressedSize;
  fileStats_.FileDone = 0;
  fileStats_.FilePercent = 0;
  fileStats_.FileFinished = false;
  fileStats_.CompressionPercent = ArchivePercent(h.CompressedSize, h.FileSize);
  fileStats_.Header = h;
  return fileStats_;
}

int TDnwlCompress::IndexOfUniqueID(int uniqueID) {
  // Loading comes before the range check, so a missing or damaged archive throws even for an id
  // that could never match.
  ReadHeadersUnlessLoaded();
  if (uniqueID < 0 || uniqueID >= UniqueIDCount) return -1;
  return uniqueIDs_[static_cast<std::size_t>(uniqueID)];
}

// Loads the list from the current file, starting at Offset, and rebuilds the id table. The loaded
// flag goes up only at the very end, so a failed read leaves an empty list that the next use tries
// to load again.
void TDnwlCompress::ReadHeaders() {
  std::unique_ptr<TStream> archive;
  if (Files->FileExists(compressedFile_)) archive = Files->OpenRead(compressedFile_);
  if (!archive) throw EDnwlCompress("Cannot open the compressed file " + compressedFile_);
  uniqueIDs_.fill(-1);
  headersLoaded_ = false;
  try {
    headers_.ReadFrom(*archive, Offset);
  } catch (const std::exception&) {
    headers_.Clear();
    throw EDnwlCompress(CorruptHeaders);
  }
  for (int i = 0; i < headers_.Count(); ++i) {
    const std::int32_t id = headers_.GetFileHeaders(i).Header.UniqueID;
    // If several members carry the same id, the last one wins. Ids outside the table are kept in
    // the header but cannot be looked up.
    if (id >= 0 && id < UniqueIDCount) uniqueIDs_[static_cast<std::size_t>(id)] = i;
  }
  headersLoaded_ = true;
}

void TDnwlCompress::ReadHeadersUnlessLoaded() {
  if (!headersLoaded_) ReadHeaders();
}

void TDnwlCompress::Pump() {
  if (ProcessMessages) ProcessMessages();
}

// Work loops call this between blocks. Event handlers stop an operation by setting Abort, and the
// exception then unwinds through the cleanup code up to RunOperation.
void TDnwlCompress::CheckAbort() {
  if (Abort) throw EdcAborted(AbortedByUser);
}

// With a handler installed this returns normally and the caller carries on after an incomplete
// write. CopyPlainFile therefore remembers the short write, and ExtractMember compares the final
// size.
void TDnwlCompress::DiskFull() {
  if (OnFullDisk) {
    OnFullDisk(this);
    return;
  }
  throw EdcDiskFull("The disk is full");
}

// Common error handling for the public operations. EdcAborted ends in OnAborted and a normal
// return, so callers of Add or Extract see no exception after a cancel. EAbort is swallowed only
// with silentAbort; other exceptions pass on, with Abort set first if setAbortOnError asks for it.
void TDnwlCompress::RunOperation(bool silentAbort, bool setAbortOnError,
                                 const std::function<void()>& body) {
  try {
    body();
  } catch (const EdcAborted&) {
    if (OnAborted) OnAborted(this);
  } catch (const EAbort&) {
    if (silentAbort) return;
    if (setAbortOnError) Abort = true;
    throw;
  } catch (...) {
    if (setAbortOnError) Abort = true;
    throw;
  }
}

// Sets the fields for one member and starts its progress at zero. The totals are left alone
// because they run on across members.
void TDnwlCompress::FillStats(const TFileHeaderRecord& header) {
  fileStats_.FileName = header.FileName;
  fileStats_.FileSize = header.FileSize;
  fileStats_.CompressedSize = header.CompressedSize;
  fileStats_.FileDone = 0;
  fileStats_.FilePercent = 0;
  fileStats_.FileFinished = false;
  fileStats_.CompressionPercent = ArchivePercent(header.CompressedSize, header.FileSize);
  fileStats_.Header = header;
}

void TDnwlCompress::Status() {
  if (OnStatus) OnStatus(*this, fileStats_);
}

// Opens the given disk, asking for it through OnNewDisk up to four times. path is both input and
// result: the handler may name another folder, and the caller gets the path where the disk was
// found.
std::unique_ptr<TStream> TDnwlCompress::OpenDisk(int disk, bool readWrite, std::string& path) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    // In a spanned archive the extension is the disk number, so set.1 becomes set.2 for disk 2. A
    // plain archive keeps its name.
    if (headers_.Spanned != 0) path = ArchiveChangeExt(path, DiskExtension(disk));
    bool present = Files->FileExists(path);
    if (!present) {
      if (!OnNewDisk) {
        throw EDnwlCompress("Could not open the correct disk file " + std::to_string(disk));
      }
      std::string folder = RemoveBackslash(ArchiveFolderPart(path));
      const std::string file = ArchiveFilePart(path);
      OnNewDisk(*this, disk, folder);
      CheckAbort();  // a cancelled disk prompt is a cancel, not a missing file
      path = AddBackslash(folder) + file;
      present = Files->FileExists(path);
    }
    if (present) {
      std::unique_ptr<TStream> stream = readWrite ? Files->OpenReadWrite(path) : Files->OpenRead(path);
      if (!stream) throw EDnwlCompress("Cannot open the compressed file " + path);
      return stream;
    }
  }
  throw EDnwlCompress("Cannot open the compressed file " + path);
}

std::unique_ptr<TStream> TDnwlCompress::CreateTemporary(const std::string& target,
                                                        std::string& tempPath) {
  // Tries target.~0 to target.~99. The name extends the target's own path, so the file lies in the
  // same folder and the final rename does not cross volumes.
  for (int n = 0; n < 100; ++n) {
    tempPath = target + ".~" + std::to_string(n);
    // A file of that name is someone else's: it is neither recorded nor touched.
    if (Files->FileExists(tempPath)) continue;
    // Recorded before it is created, so a temporary file never exists without a record. If
    // creation fails, the record is withdrawn and the next number is tried.
    Files->RecordTemporary(tempPath);
    if (std::unique_ptr<TStream> stream = Files->CreateNew(tempPath)) return stream;
    Files->ForgetTemporary(tempPath);
  }
  throw EDnwlCompress("Cannot create the file " + target);
}

// After a successful rename the temporary name no longer exists, so only its record is removed.
// After a failure the file is deleted first and forgotten second.
void TDnwlCompress::DropTemporary(const std::string& tempPath, bool deleteFile) {
  if (deleteFile) Files->DeleteFile(tempPath);
  Files->ForgetTemporary(tempPath);
}

// Returns the name unchanged or throws. Callers strip the folder part first, so this only has to
// refuse names that are empty, mean a folder or contain control characters. The cast to unsigned
// char keeps bytes from 128 up from being taken for negative numbers below 32.
std::string TDnwlCompress::CheckedTargetName(const std::string& name) const {
  const bool control = std::any_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 32; });
  if (name.empty() || name == "." || name == ".." || control) {
    throw EDnwlCompress("The name <" + name + "> of a file in the archive <" + compressedFile_ +
                        "> is not a valid file name");
  }
  return name;
}

// ---- Add ---------------------------------------------------------------------------

void TDnwlCompress::Add(TlzhCommand command, int uniqueID) {
  Abort = false;
  lastOperation_ = loAdd;
  // Add writes plain archives that start at the first byte of the file, so settings left from a
  // spanned or embedded archive must go.
  headers_.Spanned = 0;
  Offset = 0;
  try {
    RunOperation(true, true, [&] { AddMembers(command, uniqueID); });
  } catch (...) {
    // The list is marked as not loaded on failure and on success alike, so the next operation that
    // needs headers reads what is really in the file.
    headersLoaded_ = false;
    filesToProcess_.Clear();
    throw;
  }
  headersLoaded_ = false;
  filesToProcess_.Clear();
}

// Runs before anything is written to the archive, so a refused add leaves the existing file as it
// was.
void TDnwlCompress::CheckNewMembers(int firstNew, int uniqueID) const {
  for (int i = firstNew; i < headers_.Count(); ++i) {
    const TFileHeaderRecord& h = headers_.GetFileHeaders(i).Header;
    // IndexOf returns the first member with a name, so any other index means that the name was
    // there before, either in the archive or earlier in this batch.
    if (headers_.IndexOf(h.FileName) != i) {
      throw EDnwlCompress("The file " + h.FileName + " is already in the archive " +
                          compressedFile_ + " under the same stored name");
    }
    if (uniqueID >= 0 && uniqueID < UniqueIDCount) {
      for (int j = 0; j < i; ++j) {
        // All new members would receive the same id, so a valid id allows only one new file. With
        // firstNew 3 and two files, i = 4 meets j = 3 and throws. Older members conflict only if
        // they already hold that id.
        if (j >= firstNew || headers_.GetFileHeaders(j).Header.UniqueID == uniqueID) {
          throw EDnwlCompress("The unique id " + std::to_string(uniqueID) +
                              " is already used in the archive " + compressedFile_);
        }
      }
    }
  }
}

void TDnwlCompress::AddMembers(TlzhCommand command, int uniqueID) {
  Files->ForceDirectories(RemoveBackslash(ArchiveFolderPart(compressedFile_)));
  // Members are kept only for lzcOnlyAdd on an existing file; every other case builds a new
  // archive.
  const bool append = command == lzcOnlyAdd && Files->FileExists(compressedFile_);
  std::unique_ptr<TStream> archive;
  int firstNew = 0;
  if (append) {
    archive = Files->OpenReadWrite(compressedFile_);
    if (!archive) throw EDnwlCompress("Cannot create the file " + compressedFile_);
    try {
      headers_.ReadFrom(*archive, 0);
    } catch (const std::exception&) {
      headers_.Clear();
      throw EDnwlCompress(CorruptHeaders);
    }
    if (headers_.Spanned != 0) {
      throw EDnwlCompress("Cannot add files to the archive " + compressedFile_ +
                          " because it is spanned over disks");
    }
    firstNew = headers_.Count();
  }
  // Passing append as the keep flag retains the members just read and puts the new ones behind
  // them, from index firstNew on.
  headers_.AddFiles(filesToProcess_, append, *Files, FileVersionOf);
  CheckNewMembers(firstNew, uniqueID);
  // A new archive replaces the old one only once its members are known to be acceptable.
  if (!append) {
    archive = Files->Create(compressedFile_);
    if (!archive) throw EDnwlCompress("Cannot create the file " + compressedFile_);
    uniqueIDs_.fill(-1);
  }

  // The count at the front already includes the new members before their data is written. Writing
  // it moves the position to the start of the file, hence the seek to the end that follows.
  headers_.WriteTo(*archive);
  archive->Seek(0, soFromEnd);
  headers_.InitTotals(fileStats_);
  // InitTotals has just summed the stored compressed sizes; during an add this total counts up
  // from zero as members are finished.
  fileStats_.TotalCompressed = 0;

  for (int i = firstNew; i < headers_.Count(); ++i) {
    TFileHeader& header = headers_.GetFileHeaders(i);
    TFileHeaderRecord& h = header.Header;
    currentHeader_ = i;
    std::unique_ptr<TStream> source = Files->OpenRead(header.SourcePath);
    if (!source) throw EDnwlCompress("Cannot open the file " + header.SourcePath);
    const std::int64_t at = archive->Position();
    if (at + FileHeaderSize > MaxPosition) {
      throw EDnwlCompress("The archive " + compressedFile_ + " cannot grow past 2 GB; the file " +
                          h.FileName + " does not fit");
    }
    // This first copy only holds the place, because the compressed size and end are not known
    // until the data has been written. The same bytes are overwritten below.
    if (!header.WriteTo(*archive)) throw EdcDiskFull("The disk is full");
    memberArchiveStart_ = archive->Position();
    h.DataStart = Saturate(memberArchiveStart_);
    CompressMember(source, *archive);
    const std::int64_t end = archive->Position();
    h.CompressedSize = static_cast<std::int32_t>(end - memberArchiveStart_);
    fileStats_.TotalCompressed = Saturate(fileStats_.TotalCompressed + std::int64_t{h.CompressedSize});
    // EndOffset is the last data byte and NextHeader the one after it: data written from 1000 up
    // to position 1500 gives a size of 500, an EndOffset of 1499 and a NextHeader of 1500.
    h.EndOffset = static_cast<std::int32_t>(end - 1);
    h.NextHeader = static_cast<std::int32_t>(end);
    h.UniqueID = uniqueID;
    if (uniqueID >= 0 && uniqueID < UniqueIDCount) uniqueIDs_[static_cast<std::size_t>(uniqueID)] = i;
    // Goes back to fill in the finished header, then returns to the end, where the next member's
    // header must start.
    archive->Seek(at, soFromBeginning);
    if (!header.WriteTo(*archive)) throw EdcDiskFull("The disk is full");
    archive->Seek(0, soFromEnd);
    fileStats_.Header = h;
    if (OnAfterAdding) OnAfterAdding(*this, fileStats_);
  }
}

// Deflates source into the archive at its current position, just after the header that AddMembers
// has written. On return the position marks the end of the data, from which the caller works out
// the size.
void TDnwlCompress::CompressMember(std::unique_ptr<TStream>& source, TStream& archive) {
  TFileHeaderRecord& h = headers_.GetFileHeaders(currentHeader_).Header;
  FillStats(h);
  fileStats_.CompressedSize = 0;
  if (OnBeforeAdding) OnBeforeAdding(*this, fileStats_);

  z_stream zs{};
  if (deflateInit(&zs, ZlibLevel(CompressionLevel)) != Z_OK) {
    throw EDnwlCompress("Cannot compress the file " + h.FileName);
  }
  TDeflateGuard guard{&zs};
  std::vector<std::uint8_t> input(DeflateBlockSize), output(DeflateBlockSize);
  std::int64_t read = 0;
  auto writeBlock = [&](std::size_t n) {
    // Checked before writing, so the archive never grows beyond what the header fields can
    // express.
    if (archive.Position() + static_cast<std::int64_t>(n) > MaxPosition) {
      throw EDnwlCompress("The archive " + compressedFile_ +
                          " cannot grow past 2 GB; the file " + h.FileName + " does not fit");
    }
    if (archive.Write(output.data(), static_cast<std::int64_t>(n)) != static_cast<std::int64_t>(n)) {
      throw EdcDiskFull("The disk is full");
    }
    zs.next_out = output.data();
    zs.avail_out = DeflateBlockSize;
    // Progress is reported once per written block. This can throw on an abort, which leaves the
    // member half written.
    AddStatus(*source, archive);
  };
  zs.next_out = output.data();
  zs.avail_out = DeflateBlockSize;
  int flush = Z_NO_FLUSH;
  while (true) {
    // New input is read only when deflate has used up the last block, otherwise unread bytes would
    // be overwritten. Once finishing has begun nothing more is read.
    if (zs.avail_in == 0 && flush == Z_NO_FLUSH) {
      const std::int64_t n = source->Read(input.data(), DeflateBlockSize);
      if (read + n > MaxPosition) {
        throw EDnwlCompress("The file " + h.FileName + " grew past 2 GB while it was added");
      }
      read += n;
      zs.next_in = input.data();
      zs.avail_in = static_cast<uInt>(n);
      // An empty read means the end of the source and switches deflate to finishing. An empty file
      // arrives here on the first pass and still yields a complete zlib stream.
      if (n == 0) flush = Z_FINISH;
    }
    const int ret = deflate(&zs, flush);
    if (ret == Z_STREAM_ERROR) throw EDnwlCompress("Cannot compress the file " + h.FileName);
    // Must come before the end test. If the stream ends just as the buffer fills, the block is
    // written here and the counter reset, so the remainder below is not written twice.
    if (zs.avail_out == 0) writeBlock(DeflateBlockSize);
    if (ret == Z_STREAM_END) break;
  }
  // Writes the partly filled last block: with 65000 bytes still free, that is 536 bytes.
  if (zs.avail_out < DeflateBlockSize) writeBlock(DeflateBlockSize - zs.avail_out);
  // The size stored is what was read, should the file have changed since its header was made.
  h.FileSize = static_cast<std::int32_t>(read);
  fileStats_.FileSize = h.FileSize;
  fileStats_.CompressionPercent = ArchivePercent(fileStats_.CompressedSize, h.FileSize);
  fileStats_.FileFinished = true;
  AddStatus(*source, archive);
  fileStats_.FileFinished = false;
}

void TDnwlCompress::AddStatus(TStream& source, TStream& archive) {
  CheckAbort();
  Pump();
  const std::int64_t p = source.Position();
  // FileDone still holds the position from the previous report, so the difference is what was read
  // since: from 65536 to 131072 adds 65536. FileDone must be updated only after this.
  fileStats_.TotalDone = Saturate(fileStats_.TotalDone + (p - fileStats_.FileDone));
  fileStats_.FileDone = Saturate(p);
  fileStats_.CompressedSize = Saturate(archive.Position() - memberArchiveStart_);
  fileStats_.FilePercent = ArchivePercent(fileStats_.FileDone, fileStats_.FileSize);
  fileStats_.TotalPercent = ArchivePercent(fileStats_.TotalDone, fileStats_.TotalSize);
  Status();
}

// ---- Extract -----------------------------------------------------------------------

void TDnwlCompress::Extract() {
  Abort = false;
  lastOperation_ = loExtract;
  // Runs on every way out, including exceptions, so neither the list nor a target name carries
  // over into the next operation.
  const TScopeExit finish([&] {
    filesToProcess_.Clear();
    DestFileName.clear();
  });
  RunOperation(true, true, [&] {
    ReadHeadersUnlessLoaded();
    currentDisk_ = 0;
    headers_.InitTotals(fileStats_);
    headers_.SumTotals(fileStats_);
    for (int i = 0; i < filesToProcess_.Count(); ++i) {
      ExtractMember(filesToProcess_[i]);
      // A target name set before Extract therefore applies to the first entry only; later ones use
      // their stored names unless an event handler supplies another.
      DestFileName.clear();
    }
  });
}

void TDnwlCompress::ExtractMember(const std::string& entry) {
  const int index = headers_.IndexOf(entry);
  if (index < 0) {
    throw EDnwlCompress("The file <" + entry + "> was not found in the archive <" +
                        compressedFile_ + ">");
  }
  currentHeader_ = index;
  // A copy, so the event handlers called below cannot change the values this extraction works
  // with.
  const TFileHeaderRecord h = headers_.GetFileHeaders(index).Header;
  FillStats(h);

  if (Trim(DestFileName).empty()) DestFileName = ArchiveFilePart(h.FileName);
  if (OnBeforeExtracting) OnBeforeExtracting(*this, fileStats_);
  // The handler may have changed the name. It is cut back to its file part so that
  // ExtractDirectory alone decides the folder.
  DestFileName = ArchiveFilePart(DestFileName);
  std::string target = AddBackslash(ExtractDirectory) + CheckedTargetName(DestFileName);

  const bool replacing = Files->FileExists(target);
  if (replacing) {
    // Without a decision callback the result is 0, which is treated as an error. 1 and 3 keep the
    // existing file and report the member as finished; other values go on to replace it.
    const std::uint8_t decision =
        MemberDecision ? MemberDecision(h.Version, target, Overwrite, h.FileDate) : 0;
    if (decision == 0) throw EDnwlCompress("Error comparing file versions in TDnwlCompress");
    if (decision == 1 || decision == 3) {
      fileStats_.FileFinished = true;
      Status();
      return;
    }
    if (OnReplace) {
      OnReplace(*this, fileStats_);
      DestFileName = ArchiveFilePart(DestFileName);
      target = AddBackslash(ExtractDirectory) + CheckedTargetName(DestFileName);
    }
  }

  std::string diskPath = compressedFile_;
  // Plain archives store disk 0, and the lower bound of 1 gives OpenDisk a usable number for its
  // prompt and messages.
  std::unique_ptr<TStream> disk = OpenDisk(std::max<int>(1, h.StartDisk), false, diskPath);
  // Assigned directly, not through SetCompressedFile, so the loaded headers stay valid while the
  // path follows the disk in use.
  compressedFile_ = diskPath;
  currentDisk_ = h.StartDisk;
  Files->ForceDirectories(RemoveBackslash(ArchiveFolderPart(target)));
  std::string tempPath;
  // The data goes to a temporary file next to the target. An existing target stays untouched until
  // the member has been unpacked, measured and dated.
  std::unique_ptr<TStream> temp = CreateTemporary(target, tempPath);
  try {
    disk->Seek(std::int64_t{Offset} + h.DataStart, soFromBeginning);
    InflateMember(h, disk, diskPath, *temp);
    fileStats_.FileFinished = true;
    Status();
    const std::int64_t written = temp->Size();
    temp.reset();
    // Catches output that came up short, including the case where OnFullDisk returned and a block
    // was lost.
    if (written != h.FileSize) {
      throw EDnwlCompress(
          "The decompressed file's size does not match with the actual size of the file.  The "
          "file is " + h.FileName);
    }
    if (!Files->SetFileDate(tempPath, h.FileDate)) {
      throw EDnwlCompress("Cannot set the date of the file just extracted.");
    }
    Files->MarkProgramRunnable(tempPath);
    const bool renamed = replacing ? Files->RenameReplace(tempPath, target)
                                   : Files->RenameToNew(tempPath, target);
    if (!renamed) throw EDnwlCompress("Cannot create the file " + target);
  } catch (...) {
    // The stream is closed before the file is deleted, since an open file may not be removable on
    // Windows.
    temp.reset();
    DropTemporary(tempPath, true);
    throw;
  }
  DropTemporary(tempPath, false);
}

void TDnwlCompress::InflateMember(const TFileHeaderRecord& h, std::unique_ptr<TStream>& disk,
                                  std::string& diskPath, TStream& target) {
  const std::string damaged = "The compressed data of the file " + h.FileName +
                              " in the archive " + compressedFile_ + " is damaged";
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw EDnwlCompress(damaged);
  TInflateGuard guard{&zs};
  // Each inflate step produces at most 4096 bytes straight into the 64 KiB block that is
  // written to the target when full.
  std::vector<std::uint8_t> input(InflateInputSize), block(WriteBlockSize);
  std::size_t filled = 0;
  // Position of the member's last byte in the file that holds its end, counted from the start of
  // that file and not from the archive's start.
  const std::int64_t lastByte = std::int64_t{Offset} + h.EndOffset;
  std::int64_t done = 0;
  bool ended = false;

  auto flush = [&] {
    if (filled == 0) return;
    const auto n = static_cast<std::int64_t>(filled);
    if (target.Write(block.data(), n) < n) DiskFull();
    filled = 0;
  };

  while (true) {
    // Inflates straight into the write block. This stays within bounds only because the block is
    // flushed as soon as less than one output step is free.
    zs.next_out = block.data() + filled;
    zs.avail_out = InflateOutputSize;
    while (zs.avail_out > 0 && !ended) {
      if (zs.avail_in == 0) {
        std::int64_t want = InflateInputSize;
        // Only the end disk has a known last byte: at position 900 with lastByte 999 the read is
        // limited to 100 bytes. On earlier disks the member runs to the end of the file, so full
        // blocks are requested until a read returns nothing.
        if (currentDisk_ == h.EndDisk) {
          want = std::clamp<std::int64_t>(lastByte - disk->Position() + 1, 0, want);
        }
        const std::int64_t n = want > 0 ? disk->Read(input.data(), want) : 0;
        if (n <= 0) break;
        zs.next_in = input.data();
        zs.avail_in = static_cast<uInt>(n);
      }
      const int ret = inflate(&zs, Z_NO_FLUSH);
      if (ret == Z_STREAM_END) {
        ended = true;
      } else if (ret != Z_OK) {
        throw EDnwlCompress(damaged);
      }
    }
    const std::int64_t produced = InflateOutputSize - zs.avail_out;
    CheckAbort();
    Pump();
    if (produced > 0) {
      // Tested before the bytes are counted or flushed, so damaged data cannot write more than the
      // header's size to the target.
      if (done + produced > h.FileSize) {
        throw EDnwlCompress(
            "The decompressed file's size does not match with the actual size of the file.  The "
            "file is " + h.FileName);
      }
      filled += static_cast<std::size_t>(produced);
      // With 61440 bytes filled, another 4096 just fit and nothing is written; at 61441 the block
      // must go out first.
      if (filled + InflateOutputSize > block.size()) flush();
      done += produced;
      fileStats_.FileDone = static_cast<std::int32_t>(done);
      fileStats_.TotalDone = Saturate(fileStats_.TotalDone + produced);
      fileStats_.FilePercent = ArchivePercent(fileStats_.FileDone, fileStats_.FileSize);
      fileStats_.TotalPercent = ArchivePercent(fileStats_.TotalDone, fileStats_.TotalSize);
      Status();
      continue;
    }
    // Reached only when a pass produced nothing, so all output from the current disk has been
    // taken. The zlib state lives on across the change, which lets a stream be split at any byte.
    if (ended || currentDisk_ >= h.EndDisk) break;
    ++currentDisk_;
    // The old disk is closed before the next one is requested, as the user may have to take the
    // medium out.
    disk.reset();
    disk = OpenDisk(currentDisk_, false, diskPath);
    compressedFile_ = diskPath;
    disk->Seek(0, soFromBeginning);
  }
  flush();
  // Input that runs out before zlib reports its end mark is damaged, even if the number of bytes
  // produced looks right.
  if (!ended) throw EDnwlCompress(damaged);
}

// ---- SpanDisks ---------------------------------------------------------------------

void TDnwlCompress::SpanDisks(const std::string& destDir, const std::string& fileName) {
  Abort = false;
  // Unlike the other operations, an EAbort is passed on to the caller here; a cancel through Abort
  // still ends quietly in OnAborted.
  RunOperation(false, true, [&] { SpanMembers(destDir, fileName); });
}

void TDnwlCompress::SpanMembers(const std::string& destDirectory, const std::string& fileName) {
  ReadHeadersUnlessLoaded();
  if (headers_.Spanned != 0) {
    throw EDnwlCompress("The archive " + compressedFile_ + " is already spanned over disks");
  }
  // The list now describes the disks being written, no longer CompressedFile.
  headersLoaded_ = false;
  currentDisk_ = 1;
  headers_.Spanned = 1;
  headers_.InitTotals(fileStats_);

  std::unique_ptr<TStream> source = Files->OpenRead(compressedFile_);
  if (!source) throw EDnwlCompress("Cannot open the compressed file " + compressedFile_);
  std::string destDir = destDirectory;
  // The first file is created under this name but reopened at the end through OpenDisk, which sets
  // the extension to .1, so fileName should already end in .1.
  const std::string diskName = ArchiveFilePart(fileName);
  const std::string firstDisk = AddBackslash(destDir) + diskName;
  std::unique_ptr<TStream> dest = Files->Create(firstDisk);
  if (!dest) throw EDnwlCompress("Cannot create the file " + firstDisk);
  // Reserves the table at the front of the first disk. The positions in it are not final until it
  // is written again after the last member.
  headers_.WriteTo(*dest);

  std::vector<std::uint8_t> buffer(ChunkSize);
  for (int i = 0; i < headers_.Count(); ++i) {
    currentHeader_ = i;
    TFileHeaderRecord& h = headers_.GetFileHeaders(i).Header;
    FillStats(h);
    // Uses the member's old position in the plain archive, so it must come before DataStart is
    // replaced by the new one. lastByte is likewise taken before EndOffset changes.
    source->Seek(std::int64_t{Offset} + h.DataStart, soFromBeginning);
    h.DataStart = Saturate(dest->Position());
    h.StartDisk = static_cast<std::uint8_t>(currentDisk_);
    const std::int64_t lastByte = std::int64_t{Offset} + h.EndOffset;
    while (true) {
      CheckAbort();
      const std::int64_t position = source->Position();
      if (position > lastByte) break;
      const std::int64_t want = std::min<std::int64_t>(ChunkSize, lastByte - position + 1);
      const std::int64_t got = source->Read(buffer.data(), want);
      if (got != want) {
        throw EDnwlCompress("The compressed data of the file " + h.FileName + " in the archive " +
                            compressedFile_ + " is damaged");
      }
      Pump();
      const std::int64_t written = dest->Write(buffer.data(), got);
      // A short write is taken as a full disk. Of 8192 bytes with 3000 written, the other 5192
      // open the next disk, so the member continues at its first byte.
      if (written < got) {
        dest.reset();
        ++currentDisk_;
        if (currentDisk_ > 255) throw EDnwlCompress("An archive cannot span more than 255 disks");
        if (!OnNewDisk) {
          throw EDnwlCompress(
              "There was no event handler for the OnNewDisk event, therefore no new disk could "
              "be inserted");
        }
        OnNewDisk(*this, currentDisk_, destDir);
        CheckAbort();
        const std::string next =
            AddBackslash(destDir) + ArchiveChangeExt(diskName, DiskExtension(currentDisk_));
        dest = Files->Create(next);
        if (!dest) throw EDnwlCompress("Cannot create the file " + next);
        const std::int64_t rest = got - written;
        if (dest->Write(buffer.data() + written, rest) < rest) {
          throw EDnwlCompress("There is too little space on this disk to operate");
        }
      }
      fileStats_.FileDone = Saturate(fileStats_.FileDone + got);
      // Compressed bytes are copied as they are, so progress is measured against the compressed
      // sizes and not the unpacked ones.
      fileStats_.FilePercent = ArchivePercent(fileStats_.FileDone, fileStats_.CompressedSize);
      fileStats_.TotalDone = Saturate(fileStats_.TotalDone + got);
      fileStats_.TotalPercent = ArchivePercent(fileStats_.TotalDone, fileStats_.TotalCompressed);
      Status();
    }
    h.EndOffset = Saturate(dest->Position() - 1);
    h.EndDisk = static_cast<std::uint8_t>(currentDisk_);
  }
  dest.reset();
  source.reset();
  std::string path = AddBackslash(destDir) + diskName;
  // The table belongs on disk 1, while destDir may by now be the folder of a later disk. OpenDisk
  // prompts for the first disk if it is not found there.
  std::unique_ptr<TStream> first = OpenDisk(1, true, path);
  headers_.WriteTo(*first);
}

// ---- CopyFile ----------------------------------------------------------------------

void TDnwlCompress::CopyFile(const std::string& source, const std::string& dest) {
  Abort = false;
  Offset = 0;
  // The target name serves this copy only; left behind it would name the next member
  // extracted.
  const TScopeExit forget([&] { DestFileName.clear(); });
  // The second flag is false, so a failed copy does not set Abort as a failed Add or Extract does.
  RunOperation(true, false, [&] { CopyPlainFile(source, dest); });
}

void TDnwlCompress::CopyPlainFile(const std::string& source, const std::string& destination) {
  // The target is split into these two fields so that an OnReplace handler can see and change it.
  // Only DestFileName is cleared afterwards; ExtractDirectory keeps the folder of this copy.
  ExtractDirectory = ArchiveFolderPart(destination);
  DestFileName = ArchiveFilePart(destination);
  std::string dest = destination;
  // A local record, so copying a file leaves the archive's own progress figures alone.
  TlzhFileStats stats;
  if (Files->FileExists(dest)) {
    const std::uint8_t decision = FileDecision ? FileDecision(source, dest, Overwrite) : 0;
    if (decision == 0) throw EDnwlCompress("Error comparing file versions in TDnwlCompress");
    if (decision == 1 || decision == 3) return;
    if (OnReplace) {
      OnReplace(*this, stats);
      dest = AddBackslash(ExtractDirectory) + CheckedTargetName(ArchiveFilePart(DestFileName));
    }
  }
  stats.FileName = source;
  TDateTime date = 0;
  const bool dated = Files->GetFileDate(source, date);
  std::unique_ptr<TStream> input = Files->OpenRead(source);
  if (!input) throw EDnwlCompress("Cannot open the file " + source);
  const std::int64_t size = input->Size();
  if (size > MaxPosition) {
    throw EDnwlCompress("The file " + source +
                        " is too large to copy: files of 2 GB or more are not supported");
  }
  stats.FileSize = static_cast<std::int32_t>(size);
  std::string tempPath;
  std::unique_ptr<TStream> output = CreateTemporary(dest, tempPath);
  try {
    std::vector<std::uint8_t> buffer(ChunkSize);
    bool shortWrite = false;
    while (true) {
      CheckAbort();
      const std::int64_t n = input->Read(buffer.data(), ChunkSize);
      if (output->Write(buffer.data(), n) < n) {
        // If the OnFullDisk handler returns, the loop runs on to the end of the input, but this
        // flag then fails the copy before the rename.
        shortWrite = true;
        DiskFull();
      }
      stats.FileDone = Saturate(stats.FileDone + n);
      stats.TotalDone = stats.FileDone;
      stats.FilePercent = ArchivePercent(stats.FileDone, stats.FileSize);
      stats.TotalPercent = stats.FilePercent;
      if (OnStatus) OnStatus(*this, stats);
      Pump();
      // A read below a full chunk marks the end. A file of 16384 bytes takes three reads, the last
      // of them empty.
      if (n < ChunkSize) break;
    }
    output.reset();
    if (shortWrite) throw EdcDiskFull("The disk is full");
    // The date is carried over where possible; unlike in ExtractMember, a failure here does not
    // stop the copy.
    if (dated) Files->SetFileDate(tempPath, date);
    if (!Files->RenameReplace(tempPath, dest)) throw EDnwlCompress("Cannot create the file " + dest);
  } catch (...) {
    output.reset();
    DropTemporary(tempPath, true);
    throw;
  }
  DropTemporary(tempPath, false);
  // The final report comes after the rename, so a handler that sees FileFinished finds the target
  // in place.
  stats.FileFinished = true;
  if (OnStatus) OnStatus(*this, stats);
}
