// Table file sets: the definition file codec, the record layout rule, the empty forms of
// the data, page, second-level and blob files, table creation and the operations on the
// file set of a closed table (rename, delete, copy, re-create empty).
//
// The definition file is read by other programs, so its 520-byte records are encoded
// and decoded field by field at fixed offsets (little-endian), never by copying a C++
// struct. Every number read from a definition file is checked before it is used
// (ValidateDefinition); creation checks the caller's lists the same way before it
// writes anything.
//
// The table lock: the definition file stays open while a table is open and carries
// open-file-description locks on two bytes far beyond its end: every opener holds the
// "reader" byte shared; a read-write opener also holds the "writer" byte exclusively;
// an exclusive user (rebuild, creation over an existing table, rename, delete,
// re-create) holds both exclusively. So one writer and any number of readers coexist,
// and the exclusive user is refused while anybody holds the table.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineMessages.h"
#include "engine/common/SVcomm.h"
#include "platform/core/ShortString.h"
#include "platform/io/File.h"

inline constexpr int kDefRecordSize = 520;
inline constexpr int kMaxTableFields = 76;
inline constexpr int kMaxTableIndexes = 13;
inline constexpr int kMaxIndexKeyFields = 10;
inline constexpr int kMaxRecordSize = 32767;
inline constexpr int kDefTextMax = 63;

// File name extensions of a table's file set (created in lower case).
inline constexpr const char* kDefinitionExt = ".svi";
inline constexpr const char* kDataExt = ".svd";
inline constexpr const char* kBlobExt = ".blb";
// ".m", the index letter (a for index 0) and the digit (1 page file, 2 second-level file).
std::string IndexFileExt(int index, int digit);

using TDefRecord = std::array<std::uint8_t, kDefRecordSize>;
using TDefText = ShortString<64>;

struct TDefHeader {
  std::int32_t FieldCount = 0;
  std::int32_t IndexCount = 0;
  std::int32_t RecordSize = 0;
  std::int32_t BlobFlag = 0;
  std::array<std::uint8_t, 6> Version{};  // six-byte real
};

// One field record. Texts keep the length byte as stored, so a bad one can be detected.
struct TDefField {
  TDefText Name;
  char Letter = 0;
  TDefText Default;
  TDefText Min;
  TDefText Max;
  std::int32_t Size = 0;
  std::int32_t Offset = 0;
  std::int32_t Required = 0;
  std::int32_t RequiredPresent = 0;
  std::int32_t DefaultPresent = 0;
  std::int32_t MinPresent = 0;
  std::int32_t MaxPresent = 0;
};

struct TDefIndex {
  TDefText Name;
  std::int32_t KeyCount = 0;          // as stored (checked by ValidateDefinition)
  std::vector<std::int32_t> KeyFields;  // the first min(KeyCount, 10) stored numbers
};

struct TTableDefinition {
  TDefHeader Header;
  std::vector<TDefField> Fields;
  std::vector<TDefIndex> Indexes;
};

// The version this engine writes (4.0: bytes 83 00 00 00 00 00).
std::array<std::uint8_t, 6> CurrentDefinitionVersion();
// Truncate(version × 10) of a stored version (40 for 4.0).
std::int32_t VersionTimesTen(const std::array<std::uint8_t, 6>& version);

TDefRecord EncodeHeader(const TDefHeader& header);
TDefHeader DecodeHeader(const TDefRecord& record);
TDefRecord EncodeField(const TDefField& field);
TDefField DecodeField(const TDefRecord& record);
// REQUIRES: index.KeyFields.size() <= 49 (what a record holds).
TDefRecord EncodeIndex(const TDefIndex& index);
TDefIndex DecodeIndex(const TDefRecord& record);

// Least multiple of 4 not below x.
constexpr std::int32_t Ceil4(std::int32_t x) { return (x + 3) / 4 * 4; }
// Size of a field in the record image: S the declared length + 1, others the type
// table's size; -1 for a letter outside the type table.
std::int32_t LayoutFieldSize(char letter, std::int32_t declaredLength);

// The messages of a definition that cannot be used (EngineMessages.h).
inline constexpr const char* kTooManyFieldsText = EngineText::kTooManyFields;
inline constexpr const char* kTooManyIndexesText = EngineText::kTooManyIndexes;
inline constexpr const char* kInvalidDefinitionText = EngineText::kInvalidDefinition;

// Checks only the header's counts (what decides how many records follow): "" when they
// are usable, else the message.
std::string ValidateHeaderCounts(const TDefHeader& header);
// Checks the whole definition: counts, version, record size, every field (letter, size,
// offset, text lengths) and every index (name, key count, key fields in range and not
// blobs). Returns "" when usable, else the message.
std::string ValidateDefinition(const TTableDefinition& def);

// Reads a definition file whole, checking it on the way. Raises ESndvlDBError-free plain
// failures: returns the message in `error` (and an incomplete definition) when the file
// is not a usable definition; I/O failures raise EInOutError.
TTableDefinition ReadDefinition(IFile& file, std::string& error);

// The definition of a new table from the caller's lists, laid out by the record layout
// rule (names and texts cut to 63 characters, "$" stripped from currency texts).
// Returns "" in `error` when the lists make a usable table, else the message.
TTableDefinition BuildDefinition(const TSVFieldList& fields, const TSVIndexList& indexes,
                                 std::string& error);

// The field descriptor the table object keeps for a stored field (size and offset
// narrowed to 16 bits; REQUIRES a validated field).
TSVFieldDef ToFieldDef(const TDefField& field, bool withParameters);

// --- Empty forms of the set's files ---
std::vector<std::uint8_t> EmptyPageFileImage();         // 12 × 1024 bytes
std::vector<std::uint8_t> EmptySecondLevelFileImage();  // 2 × 4096 bytes
std::vector<std::uint8_t> EmptyBlobFileImage();         // 512 bytes

// --- The table lock on an open definition file ---
enum class TTableLockKind { Reader, Writer, Exclusive };
// Takes the lock; false when the table is held in a conflicting way.
// REQUIRES: Writer and Exclusive need a file opened for writing.
bool TryLockTable(IFile& definitionFile, TTableLockKind kind);
// Opens `definitionPath` for writing and takes the exclusive lock; null when the file
// cannot be opened or someone holds the table. (Used before replacing or moving a set.)
std::unique_ptr<IFile> OpenTableExclusive(const std::string& definitionPath);

// The file-set operations.
enum TFileSetOp : int {
  fsRename = 0,
  fsDelete = 1,
  fsCopy = 2,
  fsRecreate = 3,
  fsCreate = 4,
};

// Creation of a table's file set (DLL_SVIFileOps) and the operations on a closed set.
class TMiscFileOps {
 public:
  // Creates the table: the definition file (its extension replaced by ".svi") and the
  // empty data, page, second-level and (with blob fields) blob files. Returns the number
  // of definition records minus one (fields + indexes).
  // Failures: an unusable definition raises ESndvlDBError with its message (nothing is
  // written); a table held open elsewhere raises ESndvlDBError "Table is in use"; an
  // I/O failure (definition or companion file) raises EInOutError.
  static int CreateTable(const std::string& path, const TSVFieldList& fields,
                         const TSVIndexList& indexes);

  // The file-set operation on the set named by `firstPath` (and `secondPath` for rename
  // and copy). Returns 1 when every taking-part file passed (check-only) or was handled,
  // -1 otherwise. Never raises. The working pass of a rename, delete, copy or
  // re-creation is all or nothing: when it fails, every file is as it was before (only a
  // failure of that undo itself can leave a file moved); a creation writes what it can.
  static int FileSetOperation(int op, int indexCount, int recordSize, bool blobFlag,
                              bool checkOnly, bool includeIndexFiles,
                              bool includeDefinitionFile, bool includeDataFile,
                              const std::string& secondPath, const std::string& firstPath);

  // DLL_TableUtils: 0 rename the set to `secondPath`, 1 delete, 2 copy to `secondPath`,
  // 3 re-create the data, index and blob files empty. 1 on success, -1 on any failure,
  // after which the set is as it was (see FileSetOperation); never raises.
  static int TableUtils(const std::string& path, const std::string& secondPath, int op);
};
