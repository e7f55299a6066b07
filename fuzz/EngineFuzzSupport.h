// What the engine's fuzz targets share: a sample table built once per process (every
// field class the indexes and blobs use, three indexes of several pages each, live and
// deleted records, small and multi-block blobs), a fresh folder per input holding a copy of its files, the
// patches an input makes to those files, the walks that read the whole table through
// the exports, and the two runs (read only, or change and reopen) the file targets make.
//
// Most targets take their input as patches to the sample's files rather than as whole
// files: the sample is a valid table, so every patch reaches code behind the first
// format check instead of stopping there. A patch is
//   selector byte, offset (3 bytes, little-endian), length byte, that many data bytes;
// the selector's low bits choose one of the files the target lets it touch, its top bit
// turns the patch into a truncation of that file to the offset (no data follows). An
// offset beyond the end of a file is taken modulo the file's size plus one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/include/sandrovel.h"
#include "tests/support/ShortText.h"
#include "tests/support/TempDir.h"

namespace engine_fuzz {

using Bytes = std::vector<std::uint8_t>;

// Which sample a run works on: the current one, written as "t" plus its extensions, or
// the old-format one, written as "o" plus its extensions.
enum class Sample { Current, Old };

// Field numbers of the sample table.
enum SampleField { kId = 0, kName = 1, kCity = 2, kAmount = 3, kBorn = 4, kMemo = 5 };

// The files of the sample table by extension (".svi", ".svd", ".blb", ".mA1", ...), as
// they are after it was built and closed. Built on the first call.
const std::map<std::string, Bytes>& SampleFiles();

// The extensions of the sample's index files (page and second-level files).
std::vector<std::string> IndexExtensions(Sample sample = Sample::Current);

// A folder of its own in memory (where the machine offers it), removed with its contents
// at the end.
class Folder : public sv_test::TempDir {
 public:
  Folder() : TempDir("svfuzz", Place::Memory) {}
};

// The files of the old-format sample, a table of definition version 2.0 whose indexes are
// in the old layout (seven entries to a data page, a second level without keys): fields
// Id (I), Name (S 12), City (S 8) and Amount (F); index 0 on Id, "I1" on Name, "I2" on
// City and Id; a few hundred records with a chain of empty ones. Built on the first call.
const std::map<std::string, Bytes>& OldSampleFiles();

// Writes the files of `sample` into `folder`, with the patches of `data` applied to the
// files whose extensions `targets` lists; returns what it wrote.
// REQUIRES: every entry of `targets` is an extension of the sample's files.
std::map<std::string, Bytes> WriteSample(const Folder& folder, const std::vector<std::string>& targets,
                 const std::uint8_t* data, std::size_t size, Sample sample = Sample::Current);

// The files of `sample`'s table in `folder`, by extension.
std::map<std::string, Bytes> ReadSample(const Folder& folder, Sample sample = Sample::Current);

using sv_test::Text;
inline std::string LastError() { return sv_test::LastCallError(); }

// Aborts with `what` (a fault the engine must not have).
[[noreturn]] void Fail(const char* what, const std::string& detail = "");

// Reads what an open table offers: its fields and indexes, every index from first to
// last (at most `stepLimit` records each, after which it stops), a key search on every
// index with the keys of a record read, and every blob of every record read. Returns
// the number of records the walk of index 0 met.
// REQUIRES: `h` has a table open.
std::int32_t WalkTable(std::int32_t h, std::int32_t stepLimit);

// The handle every run of this process uses: connected once, so that a long run never
// uses up the engine's handle numbers.
std::int32_t SessionHandle();

// The oracle of every open that succeeded: walks each index of the table open on `h`
// from first to last and aborts unless the walk either fails with a reported failure or
// visits live records only, each once, in the index's key order; with `exact` (a
// read-write open, which has judged the indexes against the data file) it must visit
// every live record.
// REQUIRES: `h` has a table open.
void CheckWalks(std::int32_t h, bool exact);

// The run of a target that only reads: writes the sample with the patches of `data`
// applied to the files `targets` lists, then opens the table read-only (mode 64) and
// read-write (mode 34) in turn, walking and closing it each time it opens. Aborts if
// the read-only open changed any file.
// REQUIRES: every entry of `targets` is an extension of SampleFiles().
void OpenAndWalk(const std::vector<std::string>& targets, const std::uint8_t* data,
                 std::size_t size, Sample sample = Sample::Current);

// The run of a target that writes: writes the sample with the patches of `data` applied
// to the files `targets` lists, opens the table read-write, walks it, calls `change` on
// it and closes it; if it then opens in `reopenMode`, walks it and closes it again. When
// the input's last byte has its top bit set, write number (byte & 0x3F) of the change
// fails (half written when bit 0x40 is set too), as on a full disk.
// REQUIRES: every entry of `targets` is an extension of SampleFiles().
void ChangeAndReopen(const std::vector<std::string>& targets, const std::uint8_t* data,
                     std::size_t size, void (*change)(std::int32_t h), std::int32_t reopenMode,
                     Sample sample = Sample::Current);

// Fills a record image for the sample table: Id `id`, a name and a city made from it
// (and the fields the old-format sample lacks, where the table has them).
// REQUIRES: `image` holds DLL_RecordSize bytes of an open sample table of either kind.
void SampleRecord(std::int32_t h, std::int32_t id, Bytes& image);

}  // namespace engine_fuzz
