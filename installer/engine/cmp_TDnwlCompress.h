// The installer's archive component. Every product file travels as one member of an
// archive: a fixed 172-byte member header and the file's zlib stream. An archive is one
// file (possibly sitting inside a larger file at Offset, as in the self-extracting
// setup) or a spanned set of numbered disk files ("files.1", "files.2", ...) whose first
// disk holds the count, the spanned flag and the whole header table.
//
// TDnwlCompress adds files to archives (at every compression level, new or appended),
// reads the header table, extracts members into folders, spans an archive over disks,
// and copies plain files under the same overwrite rule. Extraction and copying write a
// temporary file beside the target and rename it over the target only when the whole
// member arrived intact, so a damaged member, a full disk, a cancel or a missing disk
// leave the old target as it was and no temporary behind.
//
// All integers of the format are little-endian; every position is 32-bit and relative
// to the start of the archive (Offset inside its file). Headers read from a file are
// checked before use; any inconsistency is reported as a damaged archive.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "installer/engine/ArchiveFileSystem.h"
#include "installer/engine/cmp_TVersion.h"
#include "installer/engine/exceptions_Dornwell.h"
#include "platform/core/Component.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/core/Exception.h"
#include "platform/core/Stream.h"
#include "platform/core/StringList.h"


enum TCompressionLevel { colNone, colFastest, colDefault, colMax };
enum TlzhCommand { lzcOverwrite, lzcOnlyAdd };

inline constexpr int FileHeaderSize = 172;
inline constexpr int MaxHeaderFileName = 100;
inline constexpr int MaxHeaderVersion = 20;
inline constexpr int UniqueIDCount = 2000;

// One member header as stored (field by field; EncodeFileHeader gives the byte image).
struct TFileHeaderRecord {
  std::int32_t Number = 0;          // 1-based place in the list of its add operation
  double FileDate = 0;              // the source's date-time (days since 30 Dec 1899)
  std::uint8_t EndDisk = 0;         // disk of the last data byte (0 in one-file archives)
  std::int32_t EndOffset = 0;       // position of the last data byte on EndDisk
  std::string FileName;             // the source path, at most 100 characters
  std::int32_t NextHeader = 0;      // position of the next header
  std::int32_t FileSize = 0;        // uncompressed size
  std::int32_t DataStart = 0;       // position of the first stream byte on StartDisk
  std::int32_t CompressedSize = 0;  // length of the zlib stream
  std::uint8_t StartDisk = 0;       // disk of the first data byte (0 in one-file archives)
  std::int32_t UniqueID = 0;        // the install file's identifier
  std::string Version;              // the source's file version, at most 20 characters

  bool operator==(const TFileHeaderRecord&) const = default;
};

using TFileHeaderBytes = std::array<std::uint8_t, FileHeaderSize>;

// The 172-byte image of a header; names longer than their slots are cut, reserved
// bytes and the bytes behind each text are 0.
TFileHeaderBytes EncodeFileHeader(const TFileHeaderRecord& header);
// Reads a header image. False (and header unspecified) when a text's length byte
// exceeds its slot.
bool DecodeFileHeader(const TFileHeaderBytes& bytes, TFileHeaderRecord& header);

// Progress of an operation, passed to the events.
struct TlzhFileStats {
  std::uint8_t FilePercent = 0;
  std::int32_t FileDone = 0;
  std::string FileName;
  std::int32_t CompressedSize = 0;
  std::uint8_t CompressionPercent = 0;
  std::int32_t FileSize = 0;
  TFileHeaderRecord Header;
  bool FileFinished = false;
  std::uint8_t TotalPercent = 0;
  std::int32_t TotalDone = 0;
  std::int32_t TotalCompressed = 0;
  std::uint8_t TotalCompressionPercent = 0;
  std::int32_t TotalSize = 0;
};

// part × 100 / whole to the nearest integer (halves to the even neighbour); 0 when
// whole is 0; at most 255, the largest percent the progress record holds.
std::uint8_t ArchivePercent(std::int64_t part, std::int64_t whole);

// One member header with the mark whether it was read from an archive.
class TFileHeader : public TObject {
 public:
  std::uint8_t Loaded = 0;
  TFileHeaderRecord Header;
  // The whole source path of a header made from a file (FileName may be cut).
  std::string SourcePath;

  // Makes the header of a source file: FileName := the first ";"-token of entry cut to
  // 100 characters; date, size and version (cut to 20) of that file. Raises
  // EDnwlCompress "Cannot open the file %s" when it cannot be read, and refuses files
  // of 2 GiB or more.
  void InitFromFile(const std::string& entry, TArchiveFileSystem& files,
                    const std::function<std::string(const std::string&)>& versionOf);
  // Reads and writes the 172 bytes; false on a short transfer or a bad text length.
  bool ReadFrom(TStream& stream);
  bool WriteTo(TStream& stream) const;
  // A header whose name is blank after trimming is invalid.
  bool IsValid() const;
};

// The ordered header table of an archive with its spanned flag.
class TFileHeaders : public TObject {
 public:
  std::uint8_t Spanned = 0;

  int Count() const { return static_cast<int>(headers_.size()); }
  // REQUIRES 0 <= index < Count(); EDnwlCompress "%d is an invalid TFileHeader index in
  // TFileHeaders.GetFileHeaders" otherwise.
  TFileHeader& GetFileHeaders(int index) const;
  // Takes the header; an invalid one raises EDnwlCompress "Tried to add an invalid file header".
  // A header's FileName names its member from then on: it is not changed.
  void Add(std::unique_ptr<TFileHeader> header);
  void Clear() {
    headers_.clear();
    byName_.clear();
  }
  // Clears the list unless keep, then makes a header for each entry of files, Number
  // being the entry's 1-based place.
  void AddFiles(const TStringList& files, bool keep, TArchiveFileSystem& fileSystem,
                const std::function<std::string(const std::string&)>& versionOf);
  // The first header whose FileName equals the first ";"-token of name, cut as the
  // header stores it, ignoring case; -1 when none. Found through an index of the names,
  // so extracting every member of a large archive takes time in proportion to its size.
  int IndexOf(const std::string& name) const;
  // Reads the table at offset of a stream of streamSize bytes, checking every header
  // against the stream's size. EDnwlCompress on a short or inconsistent table.
  void ReadFrom(TStream& stream, std::int64_t offset);
  // Writes count and flag at position 0, and for a spanned list every header behind
  // them with its NextHeader set. EDnwlCompress on a short write.
  void WriteTo(TStream& stream);
  // Resets the totals of stats from the whole list.
  void InitTotals(TlzhFileStats& stats) const;
  // Recomputes TotalSize, TotalCompressed and TotalCompressionPercent only.
  void SumTotals(TlzhFileStats& stats) const;

 private:
  std::vector<std::unique_ptr<TFileHeader>> headers_;
  std::unordered_map<std::string, int> byName_;  // FileName in capitals -> first index
};

class TDnwlCompress;
using TNotifyEvent = std::function<void(TObject* sender)>;
using TlzhFileStatsEvent = std::function<void(TDnwlCompress& compress, const TlzhFileStats& stats)>;
using TlzhNewDiskEvent =
    std::function<void(TDnwlCompress& compress, int diskNumber, std::string& path)>;
// The overwrite decision for an archive member against an existing target:
// 0 no comparison possible, 1 same, 2 install the member, 3 keep the target.
using TMemberDecision = std::function<std::uint8_t(const std::string& version,
                                                   const std::string& target, TOverwriteType rule,
                                                   TDateTime fileDate)>;
// The same decision between two files on disk.
using TFileDecision = std::function<std::uint8_t(const std::string& source,
                                                 const std::string& target, TOverwriteType rule)>;

class TDnwlCompress : public TComponent {
 public:
  explicit TDnwlCompress(TComponent* owner = nullptr);
  ~TDnwlCompress() override;

  // ---- properties ----
  bool Abort = false;
  TCompressionLevel CompressionLevel = colMax;
  std::string ExtractDirectory;
  std::int32_t Offset = 0;
  TOverwriteType Overwrite = TOverwriteType::owAlways;
  // The target's file name for the next member extracted (the member's own when blank).
  std::string DestFileName;

  const std::string& CompressedFile() const { return compressedFile_; }
  // Keeps the loaded headers when the new path is another disk of the same set.
  void SetCompressedFile(const std::string& path);
  const TStringList& FilesToProcess() const { return filesToProcess_; }
  TStringList& FilesToProcessList() { return filesToProcess_; }
  // Copies files, dropping every entry that is blank after trimming.
  void SetFilesToProcess(const TStringList& files);

  // ---- events ----
  TNotifyEvent OnAborted;
  TlzhFileStatsEvent OnAfterAdding;
  TlzhFileStatsEvent OnBeforeAdding;
  TlzhFileStatsEvent OnBeforeExtracting;
  TlzhFileStatsEvent OnAfterExtracting;
  TlzhFileStatsEvent OnListing;
  TNotifyEvent OnFullDisk;
  TlzhNewDiskEvent OnNewDisk;
  TlzhFileStatsEvent OnReplace;
  TlzhFileStatsEvent OnStatus;

  // ---- the environment (seams) ----
  // The file system every file goes through.
  TArchiveFileSystem* Files = &DefaultArchiveFileSystem();
  // Called between chunks so the user interface can take a cancel.
  std::function<void()> ProcessMessages;
  // The version text of a source file (empty when it has none); the shared version
  // reader by default.
  std::function<std::string(const std::string& path)> FileVersionOf;
  // The overwrite decisions; TVersionResource's by default.
  TMemberDecision MemberDecision;
  TFileDecision FileDecision;

  // ---- operations ----
  // The number of members (reading the headers first unless loaded or just added).
  int FileCount();
  // The progress record of member index; EDnwlCompress "Tried to access the %dth file.
  // This file is not defined" for an index outside the archive.
  TlzhFileStats GetFileStats(int index);
  // The member carrying uniqueID (0..1999), or -1 when none does.
  int IndexOfUniqueID(int uniqueID);
  // Adds FilesToProcess to CompressedFile: lzcOverwrite starts a new archive,
  // lzcOnlyAdd appends (or starts one when there is none). Every member added carries
  // uniqueID; a name or an identifier already in the archive is refused.
  void Add(TlzhCommand command, int uniqueID);
  // Writes every member named in FilesToProcess into ExtractDirectory.
  void Extract();
  // Copies the archive into a spanned set of disk files in destDir, disk 1 named with
  // the file part of fileName; OnNewDisk asks for each further disk.
  void SpanDisks(const std::string& destDir, const std::string& fileName);
  // Copies one plain file under the Overwrite rule.
  void CopyFile(const std::string& source, const std::string& dest);
  // Loads the header table of CompressedFile at Offset.
  void ReadHeaders();
  // Opens disk `disk` of the archive (asking for it through OnNewDisk up to four
  // times); path receives the file opened.
  std::unique_ptr<TStream> OpenDisk(int disk, bool readWrite, std::string& path);
  // A full disk: OnFullDisk when assigned, else EdcDiskFull "The disk is full".
  virtual void DiskFull();

  const TFileHeaders& Headers() const { return headers_; }
  bool HeadersLoaded() const { return headersLoaded_; }
  const TlzhFileStats& FileStats() const { return fileStats_; }

 private:
  enum TLastOperation { loNone = 0, loAdd = 1, loExtract = 2 };
  void ReadHeadersUnlessLoaded();
  void Pump();
  void CheckAbort();
  // Runs body as an add, extract, span or copy: a cancel raises OnAborted and returns,
  // EAbort ends silently when silentAbort, anything else passes on (setting Abort when
  // setAbortOnError).
  void RunOperation(bool silentAbort, bool setAbortOnError, const std::function<void()>& body);
  void FillStats(const TFileHeaderRecord& header);
  void Status();
  void AddMembers(TlzhCommand command, int uniqueID);
  void CheckNewMembers(int firstNew, int uniqueID) const;
  void CompressMember(std::unique_ptr<TStream>& source, TStream& archive);
  void AddStatus(TStream& source, TStream& archive);
  void ExtractMember(const std::string& entry);
  void InflateMember(const TFileHeaderRecord& header, std::unique_ptr<TStream>& disk,
                     std::string& diskPath, TStream& target);
  void SpanMembers(const std::string& destDir, const std::string& fileName);
  void CopyPlainFile(const std::string& source, const std::string& dest);
  // Creates a new temporary file "<target>.~N" beside target, recorded by the file
  // system (Files->RecordTemporary) before it is made; raises "Cannot create the file
  // %s". DropTemporary deletes it (when asked) and forgets the record.
  std::unique_ptr<TStream> CreateTemporary(const std::string& target, std::string& tempPath);
  void DropTemporary(const std::string& tempPath, bool deleteFile);
  std::string CheckedTargetName(const std::string& name) const;

  std::string compressedFile_;
  TStringList filesToProcess_;
  TFileHeaders headers_;
  bool headersLoaded_ = false;
  TLastOperation lastOperation_ = loNone;
  int currentDisk_ = 0;
  int currentHeader_ = -1;
  TlzhFileStats fileStats_;
  std::int64_t memberArchiveStart_ = 0;
  std::array<std::int32_t, UniqueIDCount> uniqueIDs_{};
};
