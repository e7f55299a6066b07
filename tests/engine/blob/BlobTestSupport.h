// Helpers of the blob tests: a stand-in for the table's records, a reader of blob-file
// bytes written independently of the engine's code, a whole-file soundness check and a
// fixture holding one blob file in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/BlobFile.h"
#include "engine/FileOps.h"
#include "engine/Sndvldb.h"
#include "tests/engine/table/TableTestSupport.h"

namespace blob_test {

using table_test::Get32;
using table_test::Put32;

// The table's records as the trim sees them: (record, field) -> reference (0: no blob).
class FakeRecords : public TBlobRecords {
 public:
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> Refs;
  int Changes = 0;

  std::vector<TBlobReference> References() override {
    std::vector<TBlobReference> references;
    for (const auto& [key, reference] : Refs) {
      if (reference != 0) references.push_back({key.first, key.second, reference});
    }
    return references;
  }
  void ChangeReference(std::int32_t record, std::int32_t field, std::int32_t reference) override {
    Refs[{record, field}] = reference;
    ++Changes;
  }
};

// The message of the EBlobError `action` raises; "<no EBlobError>" when it raises none.
inline std::string FailureText(const std::function<void()>& action) {
  try {
    action();
  } catch (const EBlobError& e) {
    return e.Message();
  }
  return "<no EBlobError>";
}

// One block header as stored.
struct Block {
  std::int32_t Next, Previous, Used, Owner, Total, Field;
};

// The whole file in one read.
inline std::vector<std::uint8_t> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> bytes(
      static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The bytes of a blob file, read the way the format describes them.
class BlobBytes {
 public:
  explicit BlobBytes(const std::string& path) : b_(ReadWhole(path)) {
    blockSize_ = b_.size() >= 4 ? Get32(b_, 0) : 0;
  }
  const std::vector<std::uint8_t>& Bytes() const { return b_; }
  std::int32_t BlockSize() const { return blockSize_; }
  std::int32_t Blocks() const {
    return blockSize_ > 0 ? static_cast<std::int32_t>(b_.size() / blockSize_) : 0;
  }
  std::int32_t FreeHead() const { return Get32(b_, 4); }
  Block At(std::int32_t offset) const {
    const auto o = static_cast<std::size_t>(offset);
    return {Get32(b_, o),      Get32(b_, o + 4),  Get32(b_, o + 8),
            Get32(b_, o + 12), Get32(b_, o + 16), Get32(b_, o + 20)};
  }
  // The free chain from the head, at most Blocks() members.
  std::vector<std::int32_t> FreeChain() const {
    std::vector<std::int32_t> chain;
    for (std::int32_t at = FreeHead();
         at != -1 && static_cast<std::int32_t>(chain.size()) < Blocks(); at = At(at).Total) {
      chain.push_back(at);
    }
    return chain;
  }
  // The blocks of the blob at `reference`, at most Blocks() of them.
  std::vector<std::int32_t> Chain(std::int32_t reference) const {
    std::vector<std::int32_t> chain;
    for (std::int32_t at = reference;
         at != -1 && static_cast<std::int32_t>(chain.size()) < Blocks(); at = At(at).Next) {
      chain.push_back(at);
    }
    return chain;
  }
  std::vector<std::uint8_t> Data(std::int32_t reference) const {
    std::vector<std::uint8_t> data;
    for (const std::int32_t at : Chain(reference)) {
      const auto from = b_.begin() + at + 24;
      data.insert(data.end(), from, from + At(at).Used);
    }
    return data;
  }

 private:
  std::vector<std::uint8_t> b_;
  std::int32_t blockSize_ = 0;
};

// A blob expected in the file: where it starts and what it holds.
struct StoredBlob {
  std::int32_t Reference;
  std::int32_t Owner;
  std::int32_t Field;
  std::vector<std::uint8_t> Data;
};

// Checks the whole file: whole blocks; the free chain ascending with free headers; each
// expected blob's chain linked both ways with the right words, its data and a zeroed
// tail; and every block either free or in exactly one expected blob.
inline testing::AssertionResult Sound(const std::string& path,
                                      const std::vector<StoredBlob>& blobs) {
  const BlobBytes f(path);
  const std::int32_t bs = f.BlockSize();
  if (bs <= 0 || f.Bytes().size() % static_cast<std::size_t>(bs) != 0)
    return testing::AssertionFailure() << "file is not a whole number of blocks";
  std::map<std::int32_t, std::string> owner;  // block offset -> what holds it
  std::int32_t last = 0;
  for (const std::int32_t at : f.FreeChain()) {
    const Block b = f.At(at);
    if (at <= last) return testing::AssertionFailure() << "free chain not ascending at " << at;
    if (b.Next != -1 || b.Previous != -1 || b.Used != -1 || b.Owner != -1 || b.Field != -1)
      return testing::AssertionFailure() << "free block " << at << " has a data header";
    owner[at] = "free";
    last = at;
  }
  const std::int32_t d = bs - 24;
  for (const StoredBlob& s : blobs) {
    const std::vector<std::int32_t> chain = f.Chain(s.Reference);
    const auto k = static_cast<std::int32_t>((s.Data.size() + d - 1) / d);
    if (static_cast<std::int32_t>(chain.size()) != k)
      return testing::AssertionFailure()
             << "blob " << s.Reference << " has " << chain.size() << " blocks, expected " << k;
    for (std::int32_t i = 0; i < k; ++i) {
      const std::int32_t at = chain[static_cast<std::size_t>(i)];
      const Block b = f.At(at);
      const std::int32_t used = i + 1 < k ? d : static_cast<std::int32_t>(s.Data.size()) - i * d;
      const std::int32_t previous = i == 0 ? -1 : chain[static_cast<std::size_t>(i) - 1];
      if (b.Previous != previous || b.Used != used || b.Owner != (i == 0 ? s.Owner : -1) ||
          b.Total != static_cast<std::int32_t>(s.Data.size()) || b.Field != s.Field)
        return testing::AssertionFailure()
               << "blob " << s.Reference << " block " << at << " has wrong words";
      for (std::int32_t z = 24 + used; z < bs; ++z) {
        if (f.Bytes()[static_cast<std::size_t>(at + z)] != 0)
          return testing::AssertionFailure() << "blob " << s.Reference << " tail not zero";
      }
      if (!owner.emplace(at, "blob").second)
        return testing::AssertionFailure() << "block " << at << " used twice";
    }
    if (f.Data(s.Reference) != s.Data)
      return testing::AssertionFailure() << "blob " << s.Reference << " holds other data";
  }
  for (std::int32_t k = 1; k < f.Blocks(); ++k) {
    if (owner.count(k * bs) == 0)
      return testing::AssertionFailure() << "block " << k * bs << " is lost";
  }
  return testing::AssertionSuccess();
}

// `n` bytes of a pattern that differs per `seed`.
inline std::vector<std::uint8_t> Pattern(std::size_t n, int seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed) * 31 + 1) % 251);
  return v;
}

// Blob fields of the tests' table: fields 1 and 3.
inline const std::vector<std::int32_t> kBlobFields{1, 3};

// One blob file in a temporary folder, made as table creation makes it.
class BlobFixture : public testing::Test {
 protected:
  BlobFixture() { table_test::WriteBytes(path_, EmptyBlobFileImage()); }

  std::unique_ptr<TBlobFile> Open(bool readOnly = false, TBlobRecords* records = nullptr) {
    return std::make_unique<TBlobFile>(path_, readOnly, kBlobFields,
                                       records == nullptr ? &records_ : records);
  }
  // Writes a blob and remembers it in the records as (record, field).
  std::int32_t Put(TBlobFile& file, const std::vector<std::uint8_t>& data, std::int32_t record,
                   std::int32_t field = 1) {
    const std::int32_t ref =
        file.WriteBlob(data.data(), static_cast<std::int32_t>(data.size()), field, record);
    records_.Refs[{record, field}] = ref;
    return ref;
  }
  // Changes the stored file: word `word` of the block at `offset`.
  void Poke(std::int32_t offset, int word, std::int32_t value) {
    std::vector<std::uint8_t> bytes = table_test::ReadBytes(path_);
    Put32(bytes, static_cast<std::size_t>(offset + 4 * word), value);
    table_test::WriteBytes(path_, bytes);
  }
  const std::string& Path() const { return path_; }

  table_test::TempDir dir_;
  std::string path_ = dir_ / "t.blb";
  FakeRecords records_;
};

}  // namespace blob_test
