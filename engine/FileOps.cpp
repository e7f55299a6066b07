// Table file sets: definition file codec, layout rule, empty forms, creation and the
// operations on a closed set. See FileOps.h for the file formats' ground rules.
//
// A rename, delete, copy or re-creation of a set is all or nothing: its steps are
// renames that can be taken back (old files are moved aside under free names beside
// them, never removed before the whole new state is in place) and new files that can
// be removed again, so the first step that fails takes the others back.
#include "engine/FileOps.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineMessages.h"
#include "platform/core/LittleEndian.h"
#include "engine/Sndvldb.h"

namespace {

// Bytes of the table lock (far beyond the end of any definition file).
constexpr std::int64_t kReaderLockByte = std::int64_t{1} << 40;
constexpr std::int64_t kWriterLockByte = kReaderLockByte + 1;

// Offsets inside the 520-byte records.
constexpr int kHdrFieldCount = 320;
constexpr int kHdrIndexCount = 324;
constexpr int kHdrRecordSize = 328;
constexpr int kHdrBlobFlag = 332;
constexpr int kHdrVersion = 418;
constexpr int kFldName = 0;
constexpr int kFldLetter = 65;
constexpr int kFldDefault = 128;
constexpr int kFldMin = 192;
constexpr int kFldMax = 256;
constexpr int kFldSize = 320;
constexpr int kFldOffset = 324;
constexpr int kFldRequired = 328;
constexpr int kFldRequiredPresent = 332;
constexpr int kFldDefaultPresent = 336;
constexpr int kFldMinPresent = 340;
constexpr int kFldMaxPresent = 344;
constexpr int kIdxName = 0;
constexpr int kIdxKeyCount = 320;
constexpr int kIdxKeyFields = 324;
constexpr int kIdxKeyRoom = (kDefRecordSize - kIdxKeyFields) / 4;

// Empty-form geometry.
constexpr int kPageFileRecord = 1024;
constexpr int kPageFileRecords = 12;
constexpr int kSecondLevelBlock = 4096;
constexpr int kSecondLevelBlocks = 2;
constexpr int kSecondLevelEntries = 200;
constexpr int kSecondLevelEntrySize = 20;
constexpr int kBlobBlock = 512;

using LittleEndian::Get32;
using LittleEndian::Put32;

void PutText(std::uint8_t* at, const TDefText& text) { std::memcpy(at, &text, sizeof text); }

TDefText GetText(const std::uint8_t* at) {
  TDefText text;
  std::memcpy(&text, at, sizeof text);
  return text;
}

bool TextTooLong(const TDefText& text) { return text.len > kDefTextMax; }

std::string ValidateField(const TDefField& f, std::int32_t fieldCount, std::int32_t recordSize) {
  // "Unknown" (X) is a row of the type table but no type a field can have.
  if (SVFieldTypeToOrdinal(f.Letter) < 0 || f.Letter == 'X') return kInvalidDefinitionText;
  if (f.Size < 1) return kInvalidDefinitionText;
  if (f.Letter != 'S' && f.Size != GetFieldSize(f.Letter)) {
    return kInvalidDefinitionText;
  }
  if (f.Offset < Ceil4(fieldCount)) return kInvalidDefinitionText;
  if (std::int64_t{f.Offset} + f.Size > recordSize) return kInvalidDefinitionText;
  if (TextTooLong(f.Name) || TextTooLong(f.Default) || TextTooLong(f.Min) || TextTooLong(f.Max))
    return kInvalidDefinitionText;
  return {};
}

std::string ValidateIndex(const TDefIndex& x, const std::vector<TDefField>& fields) {
  if (TextTooLong(x.Name)) return kInvalidDefinitionText;
  if (x.KeyCount < 1 || x.KeyCount > kMaxIndexKeyFields) return kInvalidDefinitionText;
  if (x.KeyFields.size() != static_cast<std::size_t>(x.KeyCount)) return kInvalidDefinitionText;
  for (std::int32_t k : x.KeyFields) {
    if (k < 0 || k >= static_cast<std::int32_t>(fields.size())) return kInvalidDefinitionText;
    if (IsBlobFieldType(fields[static_cast<std::size_t>(k)].Letter)) return kInvalidDefinitionText;
  }
  return {};
}

// The files of a set in visiting order.
enum class TMember { Blob, Definition, Data, PageFile, SecondLevel };

std::string MemberExt(TMember member, int index) {
  switch (member) {
    case TMember::Blob: return kBlobExt;
    case TMember::Definition: return kDefinitionExt;
    case TMember::Data: return kDataExt;
    case TMember::PageFile: return IndexFileExt(index, 1);
    case TMember::SecondLevel: return IndexFileExt(index, 2);
  }
  return {};
}

std::vector<std::uint8_t> EmptyFormOf(TMember member) {
  switch (member) {
    case TMember::Blob: return EmptyBlobFileImage();
    case TMember::PageFile: return EmptyPageFileImage();
    case TMember::SecondLevel: return EmptySecondLevelFileImage();
    default: return {};
  }
}

// Writes `content` as the whole file `path` (created or replaced). Raises EInOutError.
void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& content) {
  auto file = FileSystem().Open(path, FileOpenMode::CreateAlways);
  if (!content.empty()) file->WriteAt(0, content.data(), content.size());
  file->Flush();
}

std::string Resolved(const std::string& path, TMember member, int index) {
  return FileSystem().ResolveCaseInsensitive(ChangeFileExt(path, MemberExt(member, index)));
}

// Check-only pass for one file: does it meet the operation's requirements?
bool CheckMember(int op, const std::string& first, const std::string& second, TMember member,
                 int index) {
  IFileSystem& fs = FileSystem();
  const bool firstExists = fs.Exists(Resolved(first, member, index));
  switch (op) {
    case fsRename:
    case fsCopy:
      return firstExists && !fs.Exists(Resolved(second, member, index));
    case fsDelete:
    case fsRecreate:
      return firstExists;
    case fsCreate:
      return !firstExists;
    default:
      return false;
  }
}

// One file of the set that takes part in an operation, under its first and second names.
struct TPartFile {
  TMember Member;
  int Index;           // index files: the index
  std::string First;   // as found (whatever the case of its name)
  std::string Second;  // as formed from the second path
};

// The files that take part, in visiting order: the blob file, the definition file, the
// data file, then each index's page file and second-level file.
std::vector<TPartFile> TakingPart(int op, int indexCount, bool blobFlag, bool includeIndexFiles,
                                  bool includeDefinitionFile, bool includeDataFile,
                                  const std::string& second, const std::string& first) {
  std::vector<TPartFile> files;
  auto add = [&](TMember member, int index) {
    files.push_back({member, index, Resolved(first, member, index),
                     ChangeFileExt(second, MemberExt(member, index))});
  };
  if (blobFlag && includeDataFile) add(TMember::Blob, 0);
  if (includeDefinitionFile && op < fsRecreate) add(TMember::Definition, 0);
  if (includeDataFile) add(TMember::Data, 0);
  if (includeIndexFiles) {
    for (int i = 0; i < indexCount; ++i) {
      add(TMember::PageFile, i);
      add(TMember::SecondLevel, i);
    }
  }
  return files;
}

// The steps of a working pass that can be taken back, in the order they were done: a
// failing pass takes them back in reverse order, so the set is left as it was.
class TUndoLog {
 public:
  explicit TUndoLog(IFileSystem& fs) : fs_(fs) {}
  TUndoLog(const TUndoLog&) = delete;
  TUndoLog& operator=(const TUndoLog&) = delete;

  // Renames `from` to `to` (never replacing a file).
  void Rename(const std::string& from, const std::string& to) {
    fs_.RenameNoReplace(from, to);
    steps_.push_back({from, to});
  }
  // Moves `path` aside to a free name beside it and returns that name.
  std::string MoveAside(const std::string& path) {
    for (int n = 1;; ++n) {
      const std::string aside = path + "~" + std::to_string(n);
      try {
        Rename(path, aside);
        return aside;
      } catch (const EInOutError& e) {
        if (e.ErrorNumber() != EEXIST || n >= kMaxAsideTries) throw;
      }
    }
  }
  // Notes a file that the pass made and that undoing removes.
  void Made(const std::string& path) { steps_.push_back({"", path}); }

  // Takes every step back, latest first. Best effort: a step that cannot be taken back
  // leaves its file where it is and the rest still go back. Never raises.
  void Undo() noexcept {
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
      try {
        if (it->From.empty()) {
          fs_.Remove(it->To);
        } else {
          fs_.RenameNoReplace(it->To, it->From);
        }
      } catch (...) {
        // See above.
      }
    }
    steps_.clear();
  }

 private:
  static constexpr int kMaxAsideTries = 100;
  struct TStep {
    std::string From;  // empty: the file `To` was made by the pass
    std::string To;
  };
  IFileSystem& fs_;
  std::vector<TStep> steps_;
};

// Writes the empty form of `member` as the new file `path`; a file that cannot be
// written whole is removed again. Raises EInOutError.
void WriteEmptyForm(const std::string& path, TMember member) {
  const std::vector<std::uint8_t> content = EmptyFormOf(member);
  auto file = FileSystem().Open(path, FileOpenMode::CreateNew);
  try {
    if (!content.empty()) file->WriteAt(0, content.data(), content.size());
    file->Flush();
  } catch (...) {
    file.reset();
    try {
      FileSystem().Remove(path);
    } catch (...) {
      // The failure below is what the caller hears of.
    }
    throw;
  }
}

// Removes files that are no longer part of anything (the old files a deletion or a
// re-creation moved aside). A file that cannot be removed stays behind. Never raises.
void RemoveAll(const std::vector<std::string>& paths) noexcept {
  for (const std::string& path : paths) {
    try {
      FileSystem().Remove(path);
    } catch (...) {
      // See above.
    }
  }
}

// The working pass of a rename, delete, copy or re-create: all or nothing. Every step
// is logged, and the first that fails takes back the ones before it. The old files a
// deletion or re-creation replaces are only moved aside (renames, which need no space
// and can be taken back) and are removed once the whole set is done; one that cannot be
// removed then stays behind under its aside name, and the operation still succeeded.
// Raises EInOutError after taking the pass back.
void WorkAllOrNothing(int op, const std::vector<TPartFile>& files) {
  IFileSystem& fs = FileSystem();
  TUndoLog log(fs);
  std::vector<std::string> asides;
  try {
    for (const TPartFile& f : files) {
      switch (op) {
        case fsRename: log.Rename(f.First, f.Second); break;
        case fsCopy:
          fs.CopyNoReplace(f.First, f.Second);
          log.Made(f.Second);
          break;
        case fsDelete:
        case fsRecreate: asides.push_back(log.MoveAside(f.First)); break;
        default: break;
      }
    }
    if (op == fsRecreate) {
      for (const TPartFile& f : files) {
        WriteEmptyForm(f.First, f.Member);
        log.Made(f.First);
      }
    }
  } catch (...) {
    log.Undo();
    throw;
  }
  RemoveAll(asides);
}

// The working pass of a creation: every file is written in its empty form over whatever
// is there. The visit stops at the first file that fails, but the second-level file of
// an index whose page file failed is still written.
bool CreateMembers(const std::vector<TPartFile>& files) {
  auto write = [](const TPartFile& f) {
    try {
      WriteWholeFile(f.First, EmptyFormOf(f.Member));
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (write(files[i])) continue;
    if (files[i].Member == TMember::PageFile && i + 1 < files.size()) write(files[i + 1]);
    return false;
  }
  return true;
}

}  // namespace

std::string IndexFileExt(int index, int digit) {
  std::string ext = ".m";
  ext += static_cast<char>(97 + index);
  ext += static_cast<char>('0' + digit);
  return ext;
}

std::array<std::uint8_t, 6> CurrentDefinitionVersion() {
  std::array<std::uint8_t, 6> version{};
  DoubleToReal48(4.0, version.data());
  return version;
}

std::int32_t VersionTimesTen(const std::array<std::uint8_t, 6>& version) {
  const double times10 = Real48ToDouble(version.data()) * 10.0;
  if (!(times10 > -1e9 && times10 < 1e9)) return -1;
  return static_cast<std::int32_t>(std::trunc(times10));
}

TDefRecord EncodeHeader(const TDefHeader& header) {
  TDefRecord r{};
  Put32(&r[kHdrFieldCount], header.FieldCount);
  Put32(&r[kHdrIndexCount], header.IndexCount);
  Put32(&r[kHdrRecordSize], header.RecordSize);
  Put32(&r[kHdrBlobFlag], header.BlobFlag);
  std::memcpy(&r[kHdrVersion], header.Version.data(), header.Version.size());
  return r;
}

TDefHeader DecodeHeader(const TDefRecord& r) {
  TDefHeader h;
  h.FieldCount = Get32(&r[kHdrFieldCount]);
  h.IndexCount = Get32(&r[kHdrIndexCount]);
  h.RecordSize = Get32(&r[kHdrRecordSize]);
  h.BlobFlag = Get32(&r[kHdrBlobFlag]);
  std::memcpy(h.Version.data(), &r[kHdrVersion], h.Version.size());
  return h;
}

TDefRecord EncodeField(const TDefField& f) {
  TDefRecord r{};
  PutText(&r[kFldName], f.Name);
  r[kFldLetter] = static_cast<std::uint8_t>(f.Letter);
  PutText(&r[kFldDefault], f.Default);
  PutText(&r[kFldMin], f.Min);
  PutText(&r[kFldMax], f.Max);
  Put32(&r[kFldSize], f.Size);
  Put32(&r[kFldOffset], f.Offset);
  Put32(&r[kFldRequired], f.Required);
  Put32(&r[kFldRequiredPresent], f.RequiredPresent);
  Put32(&r[kFldDefaultPresent], f.DefaultPresent);
  Put32(&r[kFldMinPresent], f.MinPresent);
  Put32(&r[kFldMaxPresent], f.MaxPresent);
  return r;
}

TDefField DecodeField(const TDefRecord& r) {
  TDefField f;
  f.Name = GetText(&r[kFldName]);
  f.Letter = static_cast<char>(r[kFldLetter]);
  f.Default = GetText(&r[kFldDefault]);
  f.Min = GetText(&r[kFldMin]);
  f.Max = GetText(&r[kFldMax]);
  f.Size = Get32(&r[kFldSize]);
  f.Offset = Get32(&r[kFldOffset]);
  f.Required = Get32(&r[kFldRequired]);
  f.RequiredPresent = Get32(&r[kFldRequiredPresent]);
  f.DefaultPresent = Get32(&r[kFldDefaultPresent]);
  f.MinPresent = Get32(&r[kFldMinPresent]);
  f.MaxPresent = Get32(&r[kFldMaxPresent]);
  return f;
}

TDefRecord EncodeIndex(const TDefIndex& x) {
  TDefRecord r{};
  PutText(&r[kIdxName], x.Name);
  Put32(&r[kIdxKeyCount], x.KeyCount);
  for (std::size_t k = 0; k < x.KeyFields.size() && k < static_cast<std::size_t>(kIdxKeyRoom); ++k)
    Put32(&r[kIdxKeyFields + 4 * k], x.KeyFields[k]);
  return r;
}

TDefIndex DecodeIndex(const TDefRecord& r) {
  TDefIndex x;
  x.Name = GetText(&r[kIdxName]);
  x.KeyCount = Get32(&r[kIdxKeyCount]);
  const std::int32_t n = std::clamp(x.KeyCount, 0, kMaxIndexKeyFields);
  for (std::int32_t k = 0; k < n; ++k) x.KeyFields.push_back(Get32(&r[kIdxKeyFields + 4 * k]));
  return x;
}

std::int32_t LayoutFieldSize(char letter, std::int32_t declaredLength) {
  if (letter == 'S') return declaredLength + 1;
  return GetFieldSize(letter);
}

std::string ValidateHeaderCounts(const TDefHeader& h) {
  if (h.FieldCount > kMaxTableFields) return kTooManyFieldsText;
  if (h.IndexCount > kMaxTableIndexes) return kTooManyIndexesText;
  if (h.FieldCount < 0 || h.IndexCount < 1) return kInvalidDefinitionText;
  return {};
}

std::string ValidateDefinition(const TTableDefinition& def) {
  const TDefHeader& h = def.Header;
  if (std::string counts = ValidateHeaderCounts(h); !counts.empty()) return counts;
  if (def.Fields.size() != static_cast<std::size_t>(h.FieldCount) ||
      def.Indexes.size() != static_cast<std::size_t>(h.IndexCount))
    return kInvalidDefinitionText;
  // Versions run from 1.0 to 4.0, the one this engine writes; anything else is not a
  // definition this engine knows how to read.
  const double version = Real48ToDouble(h.Version.data());
  if (!(version >= 1.0 && version <= 4.0)) return kInvalidDefinitionText;
  if (h.RecordSize < 1 || h.RecordSize > kMaxRecordSize) return kInvalidDefinitionText;
  bool anyBlobField = false;
  for (const TDefField& f : def.Fields) {
    if (std::string e = ValidateField(f, h.FieldCount, h.RecordSize); !e.empty()) return e;
    anyBlobField = anyBlobField || IsBlobFieldType(f.Letter);
  }
  // Blob fields keep their contents in the blob file, which the flag announces.
  if (anyBlobField && h.BlobFlag == 0) return kInvalidDefinitionText;
  for (const TDefIndex& x : def.Indexes) {
    if (std::string e = ValidateIndex(x, def.Fields); !e.empty()) return e;
  }
  return {};
}

TTableDefinition ReadDefinition(IFile& file, std::string& error) {
  TTableDefinition def;
  TDefRecord record{};
  const std::int64_t size = file.Size();
  if (size < kDefRecordSize) {
    error = kInvalidDefinitionText;
    return def;
  }
  file.ReadAt(0, record.data(), record.size());
  def.Header = DecodeHeader(record);
  error = ValidateHeaderCounts(def.Header);
  if (!error.empty()) return def;
  const std::int64_t records = 1 + std::int64_t{def.Header.FieldCount} + def.Header.IndexCount;
  if (size < records * kDefRecordSize) {
    error = kInvalidDefinitionText;
    return def;
  }
  std::int64_t at = kDefRecordSize;
  for (std::int32_t i = 0; i < def.Header.FieldCount; ++i, at += kDefRecordSize) {
    file.ReadAt(at, record.data(), record.size());
    def.Fields.push_back(DecodeField(record));
  }
  for (std::int32_t i = 0; i < def.Header.IndexCount; ++i, at += kDefRecordSize) {
    file.ReadAt(at, record.data(), record.size());
    def.Indexes.push_back(DecodeIndex(record));
  }
  error = ValidateDefinition(def);
  return def;
}

TTableDefinition BuildDefinition(const TSVFieldList& fields, const TSVIndexList& indexes,
                                 std::string& error) {
  TTableDefinition def;
  def.Header.FieldCount = fields.GetFieldCount();
  def.Header.IndexCount = indexes.GetIndexCount();
  def.Header.Version = CurrentDefinitionVersion();
  error = ValidateHeaderCounts(def.Header);
  if (!error.empty()) return def;

  std::int32_t running = Ceil4(def.Header.FieldCount);
  TSVFieldDef source{};
  for (int i = 0; i < def.Header.FieldCount; ++i) {
    fields.Field(i, source);
    TDefField f;
    f.Name = TDefText::Cut(source.Name.View());
    f.Letter = source.FieldType;
    f.Size = LayoutFieldSize(source.FieldType, source.FieldType == 'S' ? source.Size : 0);
    f.Offset = running;
    if (SVFieldTypeToOrdinal(f.Letter) < 0 || f.Size < 1) {
      error = kInvalidDefinitionText;
      return def;
    }
    running = Ceil4(running + f.Size);
    if (IsBlobFieldType(f.Letter)) def.Header.BlobFlag = 1;
    f.RequiredPresent = source.RequiredPresent;
    f.DefaultPresent = source.DefaultPresent;
    f.MinPresent = source.MinPresent;
    f.MaxPresent = source.MaxPresent;
    if (source.RequiredPresent != 0) f.Required = source.Required != 0 ? 1 : 0;
    auto text = [&](std::int32_t present, const ShortString255& value) {
      if (present == 0) return TDefText{};
      if (f.Letter == 'C') return TDefText::Cut(ValidateStrAsCurrency(value.View()));
      return TDefText::Cut(value.View());
    };
    f.Default = text(f.DefaultPresent, source.Default);
    f.Min = text(f.MinPresent, source.Min);
    f.Max = text(f.MaxPresent, source.Max);
    def.Fields.push_back(f);
  }
  def.Header.RecordSize = running;

  for (int i = 0; i < def.Header.IndexCount; ++i) {
    TDefIndex x;
    x.Name = TDefText::Cut(indexes.IndexName(i).View());
    const auto& keys = indexes.IndexFields(i);
    if (keys.size() > static_cast<std::size_t>(kMaxIndexKeyFields)) {
      error = kInvalidDefinitionText;
      return def;
    }
    x.KeyCount = static_cast<std::int32_t>(keys.size());
    x.KeyFields.assign(keys.begin(), keys.end());
    def.Indexes.push_back(x);
  }
  error = ValidateDefinition(def);
  return def;
}

TSVFieldDef ToFieldDef(const TDefField& f, bool withParameters) {
  TSVFieldDef d{};
  d.Name.AssignCut(f.Name.View());
  d.FieldType = f.Letter;
  d.Size = static_cast<std::int16_t>(f.Size);
  d.Offset = static_cast<std::int16_t>(f.Offset);
  if (withParameters) {
    d.RequiredPresent = f.RequiredPresent;
    d.DefaultPresent = f.DefaultPresent;
    d.MinPresent = f.MinPresent;
    d.MaxPresent = f.MaxPresent;
    d.Required = f.Required == 1 ? 1 : 0;
    d.Default.AssignCut(f.Default.View());
    d.Min.AssignCut(f.Min.View());
    d.Max.AssignCut(f.Max.View());
  }
  return d;
}

std::vector<std::uint8_t> EmptyPageFileImage() {
  std::vector<std::uint8_t> image(kPageFileRecord * kPageFileRecords, 0);
  for (int r = 0; r < kPageFileRecords; ++r) Put32(&image[r * kPageFileRecord + 4], -1);
  return image;
}

std::vector<std::uint8_t> EmptySecondLevelFileImage() {
  std::vector<std::uint8_t> image(kSecondLevelBlock * kSecondLevelBlocks, 0);
  for (int k = 1; k <= kSecondLevelBlocks; ++k) {
    std::uint8_t* block = &image[(k - 1) * kSecondLevelBlock];
    Put32(block, k);
    for (int e = 0; e < kSecondLevelEntries; ++e) Put32(block + 4 + e * kSecondLevelEntrySize, -1);
  }
  return image;
}

std::vector<std::uint8_t> EmptyBlobFileImage() {
  std::vector<std::uint8_t> image(kBlobBlock, 0);
  Put32(&image[0], kBlobBlock);
  Put32(&image[4], -1);
  return image;
}

bool TryLockTable(IFile& file, TTableLockKind kind) {
  const bool exclusiveReader = kind == TTableLockKind::Exclusive;
  if (!file.TryLock(kReaderLockByte, 1, exclusiveReader)) return false;
  if (kind == TTableLockKind::Reader) return true;
  if (file.TryLock(kWriterLockByte, 1, true)) return true;
  file.Unlock(kReaderLockByte, 1);
  return false;
}

std::unique_ptr<IFile> OpenTableExclusive(const std::string& definitionPath) {
  try {
    auto file = FileSystem().Open(definitionPath, FileOpenMode::ReadWrite);
    if (!TryLockTable(*file, TTableLockKind::Exclusive)) return nullptr;
    return file;
  } catch (const EInOutError&) {
    return nullptr;
  }
}

int TMiscFileOps::CreateTable(const std::string& path, const TSVFieldList& fields,
                              const TSVIndexList& indexes) {
  std::string error;
  const TTableDefinition def = BuildDefinition(fields, indexes, error);
  if (!error.empty()) throw ESndvlDBError(error);

  const std::string defPath =
      FileSystem().ResolveCaseInsensitive(ChangeFileExt(path, kDefinitionExt));
  auto file = FileSystem().Open(defPath, FileOpenMode::OpenOrCreate);
  if (!TryLockTable(*file, TTableLockKind::Exclusive)) throw ESndvlDBError(EngineText::kTableInUse);
  file->Truncate(0);

  std::int64_t at = 0;
  auto write = [&](const TDefRecord& record) {
    file->WriteAt(at, record.data(), record.size());
    at += kDefRecordSize;
  };
  write(EncodeHeader(def.Header));
  for (const TDefField& f : def.Fields) write(EncodeField(f));
  for (const TDefIndex& x : def.Indexes) write(EncodeIndex(x));
  file->Flush();
  const auto records = static_cast<int>(file->Size() / kDefRecordSize);

  // The companion files, written while the lock keeps other openers out.
  WriteWholeFile(Resolved(path, TMember::Data, 0), {});
  for (int i = 0; i < def.Header.IndexCount; ++i) {
    WriteWholeFile(Resolved(path, TMember::PageFile, i), EmptyPageFileImage());
    WriteWholeFile(Resolved(path, TMember::SecondLevel, i), EmptySecondLevelFileImage());
  }
  if (def.Header.BlobFlag != 0) WriteWholeFile(Resolved(path, TMember::Blob, 0), EmptyBlobFileImage());
  return records - 1;
}

int TMiscFileOps::FileSetOperation(int op, int indexCount, int /*recordSize*/, bool blobFlag,
                                   bool checkOnly, bool includeIndexFiles,
                                   bool includeDefinitionFile, bool includeDataFile,
                                   const std::string& secondPath, const std::string& firstPath) {
  if (op < fsRename || op > fsCreate) return -1;
  try {
    const std::vector<TPartFile> files =
        TakingPart(op, indexCount, blobFlag, includeIndexFiles, includeDefinitionFile,
                   includeDataFile, secondPath, firstPath);
    if (checkOnly) {
      for (const TPartFile& f : files) {
        if (!CheckMember(op, firstPath, secondPath, f.Member, f.Index)) return -1;
      }
      return 1;
    }
    if (op == fsCreate) return CreateMembers(files) ? 1 : -1;
    WorkAllOrNothing(op, files);
    return 1;
  } catch (const std::exception&) {
    return -1;
  }
}

int TMiscFileOps::TableUtils(const std::string& path, const std::string& secondPath, int op) {
  if (op == -1 || op == -2 || op == -3) return -1;
  try {
    ShortString255 tablePath;
    if (!tablePath.TryAssign(path)) return -1;
    int indexCount = 0;
    int recordSize = 0;
    bool blobFlag = false;
    {
      TSVSndvlDB table;
      if (table.Open(tablePath, op == fsCopy ? 64 : 34) <= 0) return -1;
      indexCount = table.Descriptors().IndexCount();
      recordSize = table.RecordSize();
      blobFlag = table.Descriptors().HasBlobFile();
      table.Close();
    }
    // Moving, deleting or replacing a set needs the table to itself; a copy reads only.
    std::unique_ptr<IFile> lock;
    if (op != fsCopy) {
      lock = OpenTableExclusive(Resolved(path, TMember::Definition, 0));
      if (!lock) return -1;
    }
    if (FileSetOperation(op, indexCount, recordSize, blobFlag, true, true, true, true,
                         secondPath, path) != 1)
      return -1;
    return FileSetOperation(op, indexCount, recordSize, blobFlag, false, true, true, true,
                            secondPath, path);
  } catch (...) {
    return -1;
  }
}
