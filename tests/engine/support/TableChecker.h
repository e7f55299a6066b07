// A consistency check of a closed table's whole file set, for tests.
//
// The hardening tests change tables through the exports, inject faults and kill writers,
// then need one answer to "are these files sound?". CheckTable reads every file of the
// set with plain reads (never through the file layer, so a fault-injecting double never
// disturbs the check) and reports every rule it finds broken:
//  - definition: the engine's own validation, the record layout recomputed from the
//    field letters, the blob flag agreeing with the fields;
//  - data file: whole records, presence bytes 0 or 1, and the empty-record chain of the
//    table header reaching exactly the empty records, each once;
//  - every index: its second-level list naming distinct data pages whose first record
//    and key agree with the page; free pages exactly the pages not in use, chained from
//    page 0; entries in strict index order, each key built from its record, and the
//    entries exactly the live records, each once;
//  - blob file: whole blocks, an ascending free chain of free blocks, each reference of a
//    live record a well-formed chain owned by that record, and every block either free or
//    in exactly one referenced blob.
// The record order is judged by the engine's key comparison (the one piece taken from the
// engine), since that comparison is what defines the order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/FileOps.h"
#include "engine/IndexHost.h"
#include "engine/Keys.h"
#include "platform/core/Exception.h"
#include "platform/io/File.h"

namespace engine_support {

// What CheckTable may let pass.
struct CheckOptions {
  // Blob blocks that are neither free nor in a referenced blob: space lost after a change
  // failed half-way, which no record can reach (the chains themselves are still checked).
  bool AllowLostBlobBlocks = false;
};

// What CheckTable found, besides the problems.
struct TableFacts {
  std::int32_t RecordSize = 0;
  std::int32_t Records = 0;               // records in the data file
  std::vector<std::int32_t> LiveRecords;  // ascending
  std::vector<std::vector<std::uint8_t>> LiveImages;  // in LiveRecords order
  bool HasBlobs = false;
};

namespace checker_detail {

inline std::vector<std::uint8_t> ReadAll(const std::string& path, bool& exists) {
  std::ifstream in(path, std::ios::binary);
  exists = static_cast<bool>(in);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::int32_t Word(const std::vector<std::uint8_t>& b, std::size_t at) {
  if (at + 4 > b.size()) return INT32_MIN;
  std::int32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Failures of the key code raise; the checker turns them into problems.
class Failures final : public TEngineFailures {
 public:
  void TableFailure(const std::string& text) override { throw Exception(text); }
  void ProcessFailure(const std::string& text) override { throw Exception(text); }
};

class Checker {
 public:
  Checker(std::string definitionPath, CheckOptions options)
      : path_(std::move(definitionPath)), options_(options) {}

  std::string Run(TableFacts& facts) {
    if (!Definition()) return Text();
    if (!DataFile()) return Text();
    for (int i = 0; i < static_cast<int>(def_.Indexes.size()); ++i) Index(i);
    if (def_.Header.BlobFlag != 0) Blobs();
    facts.RecordSize = recordSize_;
    facts.Records = records_;
    facts.HasBlobs = def_.Header.BlobFlag != 0;
    for (std::int32_t r = 0; r < records_; ++r) {
      if (!IsEmpty(r)) {
        facts.LiveRecords.push_back(r);
        facts.LiveImages.emplace_back(Image(r), Image(r) + recordSize_);
      }
    }
    return Text();
  }

 private:
  template <typename... Parts>
  void Problem(const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    problems_.push_back(out.str());
  }
  std::string Text() const {
    std::string text;
    for (std::size_t i = 0; i < problems_.size() && i < 20; ++i) text += problems_[i] + "\n";
    if (problems_.size() > 20) text += "... and " + std::to_string(problems_.size() - 20) + " more\n";
    return text;
  }
  std::string Member(const std::string& ext) const { return ChangeFileExt(path_, ext); }
  const std::uint8_t* Image(std::int32_t r) const {
    return data_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(recordSize_);
  }
  bool IsEmpty(std::int32_t r) const { return Image(r)[0] == 255; }

  // --- Definition ---
  bool Definition() {
    std::string error;
    try {
      std::unique_ptr<IFile> file = PosixFileSystem().Open(path_, FileOpenMode::ReadOnly);
      def_ = ReadDefinition(*file, error);
    } catch (const std::exception& e) {
      Problem("definition file: ", e.what());
      return false;
    }
    if (error.empty()) error = ValidateDefinition(def_);
    if (!error.empty()) {
      Problem("definition file: ", error);
      return false;
    }
    std::int32_t offset = Ceil4(static_cast<std::int32_t>(def_.Fields.size()));
    bool blobs = false;
    for (std::size_t f = 0; f < def_.Fields.size(); ++f) {
      const TDefField& field = def_.Fields[f];
      blobs = blobs || IsBlobLetter(field.Letter);
      if (field.Offset != offset) Problem("field ", f, " at offset ", field.Offset, ", layout says ", offset);
      offset = Ceil4(offset + field.Size);
    }
    if (def_.Header.RecordSize != offset)
      Problem("record size ", def_.Header.RecordSize, ", layout says ", offset);
    if ((def_.Header.BlobFlag != 0) != blobs) Problem("blob flag ", def_.Header.BlobFlag, " disagrees with the fields");
    if (VersionTimesTen(def_.Header.Version) < 30) {
      Problem("old-format table: the checker reads the current format only");
      return false;
    }
    recordSize_ = def_.Header.RecordSize;
    std::vector<TSVFieldDef> descriptors;
    for (const TDefField& f : def_.Fields) descriptors.push_back(ToFieldDef(f, true));
    std::vector<std::vector<int>> keyFields;
    for (const TDefIndex& ix : def_.Indexes) keyFields.emplace_back(ix.KeyFields.begin(), ix.KeyFields.end());
    try {
      keys_ = std::make_unique<TTableKeys>(descriptors, keyFields, recordSize_, failures_);
    } catch (const std::exception& e) {
      Problem("key maps: ", e.what());
      return false;
    }
    return problems_.empty();
  }
  static bool IsBlobLetter(char c) { return c == 'E' || c == 'G' || c == 'L' || c == 'M'; }

  // --- Data file and empty-record chain ---
  bool DataFile() {
    bool exists = false;
    data_ = ReadAll(Member(".svd"), exists);
    if (!exists) {
      Problem("data file missing");
      return false;
    }
    if (data_.size() % static_cast<std::size_t>(recordSize_) != 0) {
      Problem("data file of ", data_.size(), " bytes is not whole records of ", recordSize_);
      return false;
    }
    records_ = static_cast<std::int32_t>(data_.size() / static_cast<std::size_t>(recordSize_));
    std::set<std::int32_t> empties;
    for (std::int32_t r = 0; r < records_; ++r) {
      if (IsEmpty(r)) {
        empties.insert(r);
        continue;
      }
      for (std::size_t f = 0; f < def_.Fields.size(); ++f) {
        if (Image(r)[f] > 1) Problem("record ", r, " has presence byte ", int{Image(r)[f]}, " for field ", f);
      }
    }
    bool exists0 = false;
    const std::vector<std::uint8_t> page0 = ReadAll(Member(IndexFileExt(0, 1)), exists0);
    const std::int32_t freeCount = Word(page0, 4096), firstFree = Word(page0, 4096 + 4);
    std::set<std::int32_t> chain;
    std::int32_t at = firstFree;
    while (at != -1 && chain.size() <= empties.size()) {
      if (at < 0 || at >= records_) {
        Problem("empty-record chain leaves the file at ", at);
        break;
      }
      if (!IsEmpty(at)) {
        Problem("empty-record chain reaches live record ", at);
        break;
      }
      if (!chain.insert(at).second) {
        Problem("empty-record chain loops at ", at);
        break;
      }
      at = Word(data_, static_cast<std::size_t>(at) * static_cast<std::size_t>(recordSize_) + 4);
    }
    if (chain != empties)
      Problem("empty-record chain holds ", chain.size(), " records, the data file ", empties.size());
    if (freeCount != static_cast<std::int32_t>(empties.size()))
      Problem("table header counts ", freeCount, " empty records, the data file holds ", empties.size());
    return true;
  }

  // --- One index: second level, pages, free pages, entries ---
  void Index(int i) {
    constexpr std::size_t kPage = 4096, kBlock = 4096;
    bool exists1 = false, exists2 = false;
    const std::vector<std::uint8_t> pages = ReadAll(Member(IndexFileExt(i, 1)), exists1);
    const std::vector<std::uint8_t> second = ReadAll(Member(IndexFileExt(i, 2)), exists2);
    if (!exists1 || !exists2) return Problem("index ", i, ": file missing");
    if (pages.size() % kPage != 0 || pages.size() < 3 * kPage)
      return Problem("index ", i, ": page file of ", pages.size(), " bytes");
    const auto pageCount = static_cast<std::int32_t>(pages.size() / kPage);
    const std::int32_t count = Word(second, 0);
    const std::size_t blocks = count <= 1 ? 1 : (static_cast<std::size_t>(count) + 199) / 200;
    if (count < 1 || second.size() != (blocks + 1) * kBlock)
      return Problem("index ", i, ": second level counts ", count, " in ", second.size(), " bytes");

    auto pageWord = [&](std::int32_t p, std::size_t at) { return Word(pages, static_cast<std::size_t>(p) * kPage + at); };
    std::set<std::int32_t> dataPages;
    std::vector<std::int32_t> entries;
    std::vector<TKey> entryKeys;
    for (std::int32_t j = 0; j < count; ++j) {
      const std::size_t at = (static_cast<std::size_t>(j) / 200 + 1) * kBlock + (static_cast<std::size_t>(j) % 200) * 20;
      const std::int32_t page = Word(second, at), first = Word(second, at + 4);
      if (page < 2 || page >= pageCount || !dataPages.insert(page).second) {
        Problem("index ", i, ": second-level entry ", j, " names page ", page);
        continue;
      }
      const std::int32_t n = pageWord(page, 0);
      const bool soleEmpty = count == 1 && n == 0;
      if (!soleEmpty && (n < 1 || n > 250)) {
        Problem("index ", i, ": data page ", page, " counts ", n);
        continue;
      }
      if (soleEmpty) {
        if (first != -1) Problem("index ", i, ": empty index's second level names record ", first);
        continue;
      }
      if (first != pageWord(page, 4))
        Problem("index ", i, ": second level gives page ", page, " first record ", first, ", the page ", pageWord(page, 4));
      if (std::memcmp(second.data() + at + 8, pages.data() + static_cast<std::size_t>(page) * kPage + 1024, kKeySize) != 0)
        Problem("index ", i, ": second level holds another first key for page ", page);
      for (std::int32_t e = 0; e < n; ++e) {
        entries.push_back(pageWord(page, 4 + 4 * static_cast<std::size_t>(e)));
        TKey key{};
        std::memcpy(key.data(), pages.data() + static_cast<std::size_t>(page) * kPage + 1024 + 12 * static_cast<std::size_t>(e), kKeySize);
        entryKeys.push_back(key);
      }
    }
    FreePages(i, pageCount, dataPages, pageWord);
    Entries(i, entries, entryKeys);
  }

  template <typename PageWord>
  void FreePages(int i, std::int32_t pageCount, const std::set<std::int32_t>& dataPages, PageWord pageWord) {
    std::set<std::int32_t> expected;
    for (std::int32_t p = 2; p < pageCount; ++p) {
      if (dataPages.count(p) == 0) expected.insert(p);
    }
    std::set<std::int32_t> chain;
    for (std::int32_t at = pageWord(0, 4); at != -1 && chain.size() <= expected.size(); at = pageWord(at, 4)) {
      if (at < 2 || at >= pageCount || dataPages.count(at) != 0 || pageWord(at, 0) != 0 || !chain.insert(at).second) {
        Problem("index ", i, ": free-page chain reaches page ", at);
        break;
      }
    }
    if (chain != expected)
      Problem("index ", i, ": free-page chain holds ", chain.size(), " pages, ", expected.size(), " are not in use");
    if (pageWord(0, 0) != static_cast<std::int32_t>(expected.size()))
      Problem("index ", i, ": page 0 counts ", pageWord(0, 0), " free pages, ", expected.size(), " are not in use");
  }

  void Entries(int i, const std::vector<std::int32_t>& entries, const std::vector<TKey>& keys) {
    std::set<std::int32_t> seen;
    const std::uint8_t* previous = nullptr;
    for (std::size_t e = 0; e < entries.size(); ++e) {
      const std::int32_t r = entries[e];
      if (r < 0 || r >= records_ || IsEmpty(r)) {
        Problem("index ", i, ": entry ", e, " names record ", r, ", which is not a live record");
        previous = nullptr;
        continue;
      }
      if (!seen.insert(r).second) Problem("index ", i, ": record ", r, " has two entries");
      try {
        if (keys_->BuildKey(i, Image(r)) != keys[e]) Problem("index ", i, ": entry of record ", r, " holds a stale key");
        if (previous != nullptr && keys_->CompareOnIndex(previous, Image(r), true, i) >= 0)
          Problem("index ", i, ": record ", r, " (entry ", e, ") is out of order");
      } catch (const std::exception& ex) {
        Problem("index ", i, ": record ", r, " cannot be compared: ", ex.what());
      }
      previous = Image(r);
    }
    std::int32_t live = 0;
    for (std::int32_t r = 0; r < records_; ++r) {
      if (IsEmpty(r)) continue;
      ++live;
      if (seen.count(r) == 0) Problem("index ", i, ": live record ", r, " has no entry");
    }
    (void)live;
  }

  // --- Blob file ---
  void Blobs() {
    bool exists = false;
    const std::vector<std::uint8_t> b = ReadAll(Member(".blb"), exists);
    if (!exists) return Problem("blob file missing");
    const std::int32_t bs = Word(b, 0);
    if (bs <= 24 || b.size() % static_cast<std::size_t>(bs) != 0)
      return Problem("blob file of ", b.size(), " bytes with block size ", bs);
    const auto blocks = static_cast<std::int32_t>(b.size() / static_cast<std::size_t>(bs));
    auto word = [&](std::int32_t at, int w) { return Word(b, static_cast<std::size_t>(at) + 4 * static_cast<std::size_t>(w)); };
    auto isBlock = [&](std::int32_t at) { return at >= bs && at < blocks * bs && at % bs == 0; };
    std::map<std::int32_t, std::string> use;  // block -> what holds it
    std::int32_t last = 0;
    for (std::int32_t at = word(0, 1); at != -1; at = word(at, 4)) {
      if (!isBlock(at) || at <= last) return Problem("blob free chain reaches ", at);
      if (word(at, 0) != -1 || word(at, 1) != -1 || word(at, 2) != -1 || word(at, 3) != -1 || word(at, 5) != -1)
        Problem("free blob block ", at, " has a data header");
      use[at] = "the free chain";
      last = at;
    }
    const std::int32_t d = bs - 24;
    for (std::int32_t r = 0; r < records_; ++r) {
      if (IsEmpty(r)) continue;
      for (std::size_t f = 0; f < def_.Fields.size(); ++f) {
        if (!IsBlobLetter(def_.Fields[f].Letter)) continue;
        const std::int32_t ref = Word(data_, static_cast<std::size_t>(r) * static_cast<std::size_t>(recordSize_) +
                                                  static_cast<std::size_t>(def_.Fields[f].Offset));
        if (Image(r)[f] == 0) {
          if (ref != 0) Problem("record ", r, " field ", f, ": no blob but reference ", ref);
          continue;
        }
        const std::string holder = "record " + std::to_string(r) + " field " + std::to_string(f);
        if (!isBlock(ref)) {
          Problem(holder, ": reference ", ref, " is no block");
          continue;
        }
        const std::int32_t total = word(ref, 4);
        std::int32_t previous = -1, seenBytes = 0;
        for (std::int32_t at = ref, k = 0; at != -1; previous = at, at = word(at, 0), ++k) {
          if (!isBlock(at) || k >= blocks) {
            Problem(holder, ": blob chain reaches ", at);
            break;
          }
          const auto [it, fresh] = use.emplace(at, holder);
          if (!fresh) {
            Problem(holder, ": block ", at, " is also in ", it->second);
            break;
          }
          const std::int32_t used = word(at, 2);
          const bool lastBlock = word(at, 0) == -1;
          if (word(at, 1) != previous || word(at, 3) != (k == 0 ? r : -1) || word(at, 4) != total ||
              word(at, 5) != static_cast<std::int32_t>(f) || used < 0 || used > d || (!lastBlock && used != d))
            Problem(holder, ": blob block ", at, " has wrong header words");
          for (std::int32_t z = 24 + std::clamp(used, 0, d); lastBlock && z < bs; ++z) {
            if (b[static_cast<std::size_t>(at + z)] != 0) {
              Problem(holder, ": tail of blob block ", at, " is not zero");
              break;
            }
          }
          seenBytes += std::clamp(used, 0, d);
        }
        if (seenBytes != total) Problem(holder, ": blob holds ", seenBytes, " bytes, its header says ", total);
      }
    }
    for (std::int32_t k = 1; k < blocks && !options_.AllowLostBlobBlocks; ++k) {
      if (use.count(k * bs) == 0) Problem("blob block ", k * bs, " is neither free nor referenced");
    }
  }

  std::string path_;
  CheckOptions options_;
  TTableDefinition def_;
  std::int32_t recordSize_ = 0;
  std::int32_t records_ = 0;
  std::vector<std::uint8_t> data_;
  Failures failures_;
  std::unique_ptr<TTableKeys> keys_;
  std::vector<std::string> problems_;
};

}  // namespace checker_detail

// Checks the closed table whose definition file is `definitionPath` (see the file
// comment); success, or a failure listing the first problems found. `facts` (optional)
// receives the live records. REQUIRES: no handle holds the table open for writing.
inline testing::AssertionResult CheckTable(const std::string& definitionPath, TableFacts* facts = nullptr,
                                           CheckOptions options = {}) {
  TableFacts local;
  const std::string problems =
      checker_detail::Checker(definitionPath, options).Run(facts != nullptr ? *facts : local);
  if (problems.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << definitionPath << ":\n" << problems;
}

}  // namespace engine_support
