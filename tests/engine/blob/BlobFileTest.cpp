// The blob file: the block layout of written blobs, the free chain and its growth,
// updates in place, freeing, emptying, the checks on damaged files and the trim at
// close, checked on the bytes of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/blob/BlobTestSupport.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/ForwardingFile.h"
#include "tests/support/ForwardingFileSystem.h"
#include "tests/support/ScopedFileSystem.h"

using namespace blob_test;

namespace {

using BlobFileTest = BlobFixture;

TEST_F(BlobFileTest, OpeningTheCreatedFilePreparesFiveFreeBlocksOnlyWhenWritable) {
  {
    auto ro = Open(true);
    EXPECT_EQ(ro->BlockSize(), 512);
    EXPECT_EQ(ro->DataSize(), 488);
    EXPECT_TRUE(ro->FreeBlocks().empty());
  }
  EXPECT_EQ(BlobBytes(Path()).Blocks(), 1);
  {
    auto rw = Open();
    EXPECT_EQ(rw->FreeBlocks(), (std::vector<std::int32_t>{512, 1024, 1536, 2048, 2560}));
  }
  const BlobBytes f(Path());
  EXPECT_EQ(f.Blocks(), 6);
  EXPECT_EQ(f.FreeChain(), (std::vector<std::int32_t>{512, 1024, 1536, 2048, 2560}));
  EXPECT_TRUE(Sound(Path(), {}));
}

TEST_F(BlobFileTest, BlobsTakeWholeBlocksOf488Bytes) {
  struct Case {
    std::size_t size;
    std::size_t blocks;
  };
  for (const Case c :
       {Case{1, 1}, Case{488, 1}, Case{489, 2}, Case{976, 2}, Case{977, 3}, Case{5000, 11}}) {
    SCOPED_TRACE(c.size);
    table_test::WriteBytes(Path(), EmptyBlobFileImage());
    const std::vector<std::uint8_t> data = Pattern(c.size, 1);
    std::int32_t ref = 0;
    {
      auto file = Open();
      ref = Put(*file, data, 7, 3);
      EXPECT_EQ(ref, 512);
      std::vector<std::uint8_t> back;
      const TBlobHeader h = file->ReadBlob(ref, back);
      EXPECT_EQ(back, data);
      EXPECT_EQ(h.Owner, 7);
      EXPECT_EQ(h.Size, static_cast<std::int32_t>(c.size));
      EXPECT_EQ(h.Field, 3);
      // Writing never leaves fewer than 4 free blocks behind, never more than 9.
      EXPECT_GE(file->FreeBlocks().size(), 4u);
      EXPECT_LE(file->FreeBlocks().size(), 9u);
    }
    const BlobBytes f(Path());
    EXPECT_EQ(f.Chain(ref).size(), c.blocks);
    EXPECT_TRUE(Sound(Path(), {{ref, 7, 3, data}}));
  }
}

TEST_F(BlobFileTest, AnEmptyBlobWritesNothing) {
  auto file = Open();
  const std::vector<std::uint8_t> before = table_test::ReadBytes(Path());
  EXPECT_EQ(file->WriteBlob(nullptr, 0, 1, 0), -1);
  EXPECT_EQ(table_test::ReadBytes(Path()), before);
}

TEST_F(BlobFileTest, UpdateInPlaceKeepsTheReferenceAndFreesWhatItNoLongerNeeds) {
  auto file = Open();
  const std::int32_t other = Put(*file, Pattern(100, 9), 0, 1);
  const std::int32_t ref = Put(*file, Pattern(10, 1), 1, 1);
  struct Step {
    std::size_t size;
    std::size_t blocks;
  };
  // Grow across blocks, shrink back, grow by several blocks at once, keep the size.
  for (const Step s :
       {Step{489, 2}, Step{300, 1}, Step{2000, 5}, Step{2000, 5}, Step{977, 3}, Step{1, 1}}) {
    SCOPED_TRACE(s.size);
    const std::vector<std::uint8_t> data = Pattern(s.size, static_cast<int>(s.size));
    file->UpdateBlob(ref, data.data(), static_cast<std::int32_t>(s.size));
    std::vector<std::uint8_t> back;
    EXPECT_EQ(file->ReadBlob(ref, back).Owner, 1);
    EXPECT_EQ(back, data);
    EXPECT_EQ(BlobBytes(Path()).Chain(ref).size(), s.blocks);
    EXPECT_TRUE(Sound(Path(), {{other, 0, 1, Pattern(100, 9)}, {ref, 1, 1, data}}));
  }
}

TEST_F(BlobFileTest, UpdateRefusals) {
  auto file = Open();
  const std::int32_t ref = Put(*file, Pattern(600, 1), 1, 1);
  const std::uint8_t byte = 0;
  EXPECT_EQ(FailureText([&] { file->UpdateBlob(ref, &byte, 0); }),
            "Illlegal update operation (Size = 0)");
  EXPECT_EQ(FailureText([&] { file->UpdateBlob(512 * 40, &byte, 1); }), "File access error");
  // The chain's second block claims to be the last: the update refuses before writing.
  file.reset();
  Poke(ref, 0, -1);
  const std::vector<std::uint8_t> before = table_test::ReadBytes(Path());
  file = Open();
  EXPECT_EQ(FailureText([&] { file->UpdateBlob(ref, &byte, 1); }),
            "Unable to update binary data - file may be corrupt");
  EXPECT_EQ(table_test::ReadBytes(Path()), before);
}

TEST_F(BlobFileTest, FreedBlocksRejoinTheChainInAscendingOrder) {
  auto file = Open();
  const std::int32_t a = Put(*file, Pattern(1000, 1), 0);  // 3 blocks
  const std::int32_t b = Put(*file, Pattern(400, 2), 1);   // 1 block
  const std::int32_t c = Put(*file, Pattern(1500, 3), 2);  // 4 blocks
  file->FreeBlob(a);
  file->FreeBlob(c);
  const std::vector<std::int32_t> freeBlocks = file->FreeBlocks();
  EXPECT_TRUE(std::is_sorted(freeBlocks.begin(), freeBlocks.end()));
  EXPECT_EQ(BlobBytes(Path()).FreeChain(), freeBlocks);
  EXPECT_TRUE(Sound(Path(), {{b, 1, 1, Pattern(400, 2)}}));
  // A freed blob is gone: freeing or reading it again is refused, nothing changes.
  const std::vector<std::uint8_t> before = table_test::ReadBytes(Path());
  EXPECT_EQ(FailureText([&] { file->FreeBlob(a); }), "Blob file corrupted");
  std::vector<std::uint8_t> data;
  EXPECT_EQ(FailureText([&] { file->ReadBlob(c, data); }), "Blob file corrupted");
  EXPECT_EQ(table_test::ReadBytes(Path()), before);
  // The freed blocks are used again, lowest first.
  EXPECT_EQ(Put(*file, Pattern(10, 4), 3), a);
}

TEST_F(BlobFileTest, SetOwnerChangesOnlyTheOwnerWord) {
  auto file = Open();
  const std::int32_t ref = Put(*file, Pattern(700, 1), 4, 3);
  file->SetOwner(ref, 99);
  EXPECT_EQ(file->ReadHeader(ref).Owner, 99);
  EXPECT_TRUE(Sound(Path(), {{ref, 99, 3, Pattern(700, 1)}}));
}

// Blobs read one after another in the order they were written are served from long runs
// read ahead of the walk, and small blobs from the file's image; the last run and the
// image stay for the next walk. After every kind of change to a blob they hold, a walk
// back from the end must read what the file holds now, never what they held before the
// change.
TEST_F(BlobFileTest, BlobsReadInOrderReadTheirNewContentsAfterEveryChange) {
  constexpr std::int32_t kBlobs = 300;  // 3 blocks each: far more than one run holds
  using Expected = std::map<std::int32_t, std::pair<std::int32_t, std::vector<std::uint8_t>>>;
  struct Case {
    const char* name;
    // Changes the file; `blobs` maps each reference to (owner, contents) as they must read.
    std::function<void(TBlobFile&, Expected&)> change;
  };
  const auto nth = [](Expected& blobs, std::size_t k) { return std::next(blobs.begin(), k); };
  const std::vector<Case> cases = {
      {"updated in place, same size",
       [&](TBlobFile& f, Expected& blobs) {
         auto it = nth(blobs, 290);
         it->second.second = Pattern(1000, 7001);
         f.UpdateBlob(it->first, it->second.second.data(), 1000);
       }},
      {"updated in place, one block shorter",
       [&](TBlobFile& f, Expected& blobs) {
         auto it = nth(blobs, 260);
         it->second.second = Pattern(600, 7002);
         f.UpdateBlob(it->first, it->second.second.data(), 600);
       }},
      {"freed and its blocks written again",
       [&](TBlobFile& f, Expected& blobs) {
         auto it = nth(blobs, 280);
         f.FreeBlob(it->first);
         blobs.erase(it);
         const std::vector<std::uint8_t> data = Pattern(1000, 7003);
         blobs[f.WriteBlob(data.data(), 1000, 1, 9999)] = {9999, data};
       }},
      {"updated in place, two blocks longer",
       [&](TBlobFile& f, Expected& blobs) {
         auto it = nth(blobs, 150);
         it->second.second = Pattern(2000, 7004);
         f.UpdateBlob(it->first, it->second.second.data(), 2000);
       }},
      {"owner changed",
       [&](TBlobFile& f, Expected& blobs) {
         auto it = nth(blobs, 299);
         f.SetOwner(it->first, 4242);
         it->second.first = 4242;
       }},
      {"changed, read and taken back",
       [&](TBlobFile& f, Expected& blobs) {
         auto it = nth(blobs, 100);
         const TBlobFile::TRollback before = f.KeepForRollback({it->first});
         const std::vector<std::uint8_t> changed = Pattern(1000, 7005);
         f.UpdateBlob(it->first, changed.data(), 1000);
         std::vector<std::uint8_t> back;
         f.ReadBlob(it->first, back);
         ASSERT_EQ(back, changed);
         f.TakeBack(before);
       }},
      {"compacted: the blocks at the end moved into the holes of freed blobs",
       [&](TBlobFile& f, Expected& blobs) {
         std::map<std::int32_t, std::vector<std::uint8_t>> byOwner;
         for (const auto& [ref, blob] : blobs) byOwner[blob.first] = blob.second;
         for (int k = 0; k < 20; ++k) {
           const auto it = nth(blobs, 0);
           f.FreeBlob(it->first);
           records_.Refs.erase({it->second.first, 1});
           byOwner.erase(it->second.first);
           blobs.erase(it);
         }
         const std::int32_t blocksBefore = f.BlockCount();
         f.Trim();
         ASSERT_LT(f.BlockCount(), blocksBefore);
         blobs.clear();
         for (const auto& [key, ref] : records_.Refs) blobs[ref] = {key.first, byOwner.at(key.first)};
       }},
      {"file emptied and written again",
       [&](TBlobFile& f, Expected& blobs) {
         f.Empty();
         blobs.clear();
         for (std::int32_t i = 0; i < kBlobs; ++i) {
           const std::vector<std::uint8_t> data = Pattern(1000, 8000 + i);
           blobs[f.WriteBlob(data.data(), 1000, 1, i)] = {i, data};
         }
       }},
  };
  for (const int passes : {1, 3}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", read " + std::to_string(passes) + " times before");
      table_test::WriteBytes(Path(), EmptyBlobFileImage());
      records_.Refs.clear();
      auto file = Open();
      Expected blobs;
      for (std::int32_t i = 0; i < kBlobs; ++i) {
        const std::vector<std::uint8_t> data = Pattern(1000, i);
        blobs[Put(*file, data, i)] = {i, data};
      }
      // Read once (through runs) or three times (from the image, which the second pass
      // loaded) before the change.
      std::vector<std::uint8_t> back;
      for (int k = 0; k < passes; ++k) {
        for (const auto& [ref, blob] : blobs) file->ReadBlob(ref, back);
      }
      c.change(*file, blobs);
      for (auto it = blobs.rbegin(); it != blobs.rend(); ++it) {
        const auto& [ref, blob] = *it;
        const TBlobHeader h = file->ReadBlob(ref, back);
        ASSERT_EQ(h.Owner, blob.first) << "blob at " << ref;
        ASSERT_EQ(back, blob.second) << "blob at " << ref;
      }
    }
  }
}

// A file system whose reads are counted and whose k-th read (from the last Arm) fails,
// or comes up short: it returns only the first half of what the file gave.
class ReadTrouble final : public sv_test::ForwardingFileSystem {
 public:
  enum class Kind { None, Fail, Short };
  void Arm(int k, Kind kind) {
    reads_ = 0;
    k_ = k;
    kind_ = kind;
  }
  int Reads() const { return reads_; }
  std::unique_ptr<IFile> Open(const std::string& path, FileOpenMode mode) override {
    return std::make_unique<File>(*this, PosixFileSystem().Open(path, mode));
  }

 private:
  class File final : public sv_test::ForwardingFile {
   public:
    File(ReadTrouble& fs, std::unique_ptr<IFile> real) : ForwardingFile(std::move(real)), fs_(fs) {}
    void ReadAt(std::int64_t o, void* b, std::size_t n) override {
      if (ReadSomeAt(o, b, n) != n) throw EInOutError("read: only part of it", 0);
    }
    std::size_t ReadSomeAt(std::int64_t o, void* b, std::size_t n) override {
      const bool due = fs_.reads_++ == fs_.k_;
      if (due && fs_.kind_ == Kind::Fail) throw EInOutError("read: input/output error", EIO);
      const std::size_t got = Real().ReadSomeAt(o, b, n);
      return due && fs_.kind_ == Kind::Short ? got / 2 : got;
    }

   private:
    ReadTrouble& fs_;
  };

  int reads_ = 0;
  int k_ = -1;
  Kind kind_ = Kind::None;
};

// Blobs read again come from the file's image: a second pass over them loads their runs
// into it, and later passes read nothing from the file. A read that fails or comes up
// short while a run is loaded leaves nothing wrong held: the failure is reported for the
// blob being read, the other blobs read whole, and so does every blob afterwards, also
// after some were rewritten (whose new blocks are loaded and held in turn).
TEST_F(BlobFileTest, BlobsReadAgainComeFromMemoryAndAFailedLoadHoldsNothingWrong) {
  using Kind = ReadTrouble::Kind;
  struct Case {
    const char* name;
    int read;  // the read of the second pass that goes wrong
    Kind kind;
  };
  const std::vector<Case> cases = {
      {"no trouble", -1, Kind::None},           {"the first load fails", 0, Kind::Fail},
      {"a later load fails", 1, Kind::Fail},    {"the first load comes up short", 0, Kind::Short},
      {"a later load comes up short", 1, Kind::Short},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table_test::WriteBytes(Path(), EmptyBlobFileImage());
    records_.Refs.clear();
    ReadTrouble fs;
    sv_test::ScopedFileSystem installed(fs);
    auto file = Open();
    std::map<std::int32_t, std::vector<std::uint8_t>> blobs;
    for (std::int32_t i = 0; i < 300; ++i) blobs[Put(*file, Pattern(1000, i), i)] = Pattern(1000, i);
    file = Open();  // opened again: nothing of the blobs is in memory
    // Reads every blob in order; returns the failures, each with the file layer's text.
    const auto pass = [&] {
      int failures = 0;
      std::vector<std::uint8_t> back;
      for (const auto& [ref, data] : blobs) {
        const std::string text = FailureText([&] { file->ReadBlob(ref, back); });
        if (text == "<no EBlobError>") {
          EXPECT_EQ(back, data) << "blob at " << ref;
        } else {
          EXPECT_EQ(text, "read: input/output error") << "blob at " << ref;
          ++failures;
        }
      }
      return failures;
    };
    ASSERT_EQ(pass(), 0);
    fs.Arm(c.read, c.kind);
    EXPECT_EQ(pass(), c.kind == Kind::Fail ? 1 : 0) << "reads " << fs.Reads();
    EXPECT_EQ(file->FileFailures(), c.kind == Kind::Fail ? 1 : 0);
    fs.Arm(-1, Kind::None);
    EXPECT_EQ(pass(), 0);
    fs.Arm(-1, Kind::None);
    EXPECT_EQ(pass(), 0);
    EXPECT_EQ(fs.Reads(), 0) << "blobs read again went to the file";

    // Rewritten in place, and freed and written again into the blocks it left.
    auto it = std::next(blobs.begin(), 40);
    it->second = Pattern(1000, 5001);
    file->UpdateBlob(it->first, it->second.data(), 1000);
    it = std::next(blobs.begin(), 120);
    file->FreeBlob(it->first);
    blobs.erase(it);
    blobs[Put(*file, Pattern(1000, 5002), 777)] = Pattern(1000, 5002);
    EXPECT_EQ(pass(), 0);
    EXPECT_EQ(pass(), 0);
    fs.Arm(-1, Kind::None);
    EXPECT_EQ(pass(), 0);
    EXPECT_EQ(fs.Reads(), 0) << "rewritten blobs read again went to the file";
  }
}

// A small blob's new blocks stay in the image as they are written, so reading blobs just
// written reads nothing from the file; a large blob's pass the image by.
TEST_F(BlobFileTest, BlobsJustWrittenAreReadFromMemory) {
  ReadTrouble fs;
  sv_test::ScopedFileSystem installed(fs);
  auto file = Open();
  std::map<std::int32_t, std::vector<std::uint8_t>> small;
  for (std::int32_t i = 0; i < 100; ++i) small[Put(*file, Pattern(1000, i), i)] = Pattern(1000, i);
  const std::vector<std::uint8_t> large = Pattern(200000, 7);
  const std::int32_t largeRef = Put(*file, large, 500);
  fs.Arm(-1, ReadTrouble::Kind::None);
  std::vector<std::uint8_t> back;
  for (const auto& [ref, data] : small) {
    file->ReadBlob(ref, back);
    EXPECT_EQ(back, data) << "blob at " << ref;
  }
  EXPECT_EQ(fs.Reads(), 0);
  file->ReadBlob(largeRef, back);
  EXPECT_EQ(back, large);
  EXPECT_GT(fs.Reads(), 0);
}

// A write that fails part-way (with nothing or half of it in the file), whose blocks the
// image must not keep, leaves every blob reading through the open file as the file holds
// it; blobs rewritten after it read their new contents.
TEST_F(BlobFileTest, AWriteThatFailsKeepsNothingOfItInMemory) {
  sv_test::FailingWrites fs;
  sv_test::ScopedFileSystem installed(fs);
  auto file = Open();
  std::map<std::int32_t, std::vector<std::uint8_t>> blobs;
  for (std::int32_t i = 0; i < 100; ++i) blobs[Put(*file, Pattern(1000, i), i)] = Pattern(1000, i);
  const auto readAll = [&] {
    std::vector<std::uint8_t> back;
    for (const auto& [ref, data] : blobs) {
      file->ReadBlob(ref, back);
      ASSERT_EQ(back, data) << "blob at " << ref;
    }
  };
  for (const bool halfWritten : {false, true}) {
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(std::string(halfWritten ? "half of" : "nothing of") + " write " + std::to_string(k));
      fs.Arm({}, {k}, halfWritten);
      const std::vector<std::uint8_t> data = Pattern(3000, 100 + k);
      const std::string text = FailureText([&] { blobs[Put(*file, data, 200 + k)] = data; });
      fs.Arm({}, {});
      if (text != "<no EBlobError>") {
        EXPECT_EQ(text, sv_test::FailingWrites::kMessage);
      }
      readAll();
      auto it = std::next(blobs.begin(), k);
      it->second = Pattern(1000, 300 + k);
      file->UpdateBlob(it->first, it->second.data(), 1000);
      readAll();
    }
  }
}

// The state a trim killed between its writes can leave: block `moved` of a 3-block blob
// copied whole to a free block and the chain switched to the copy (the record's reference
// for the first block, the block before's next for the middle one), while the block after
// still points back at the old place; the free chain unlinked, as the trim does first.
// Returns the blob's blocks as a walk now meets them.
class StaleLinkTest : public BlobFixture {
 protected:
  std::vector<std::int32_t> MakeStale(std::size_t moved, const std::vector<std::uint8_t>& data) {
    {
      auto file = Open();
      Put(*file, data, 0);
    }
    const BlobBytes f(Path());
    std::vector<std::int32_t> chain = f.Chain(records_.Refs.at({0, 1}));
    EXPECT_EQ(chain.size(), 3u);
    const std::int32_t to = f.FreeChain().back();
    std::vector<std::uint8_t> bytes = f.Bytes();
    std::copy_n(bytes.begin() + chain[moved], 512, bytes.begin() + to);
    if (moved == 0) {
      records_.Refs[{0, 1}] = to;
    } else {
      Put32(bytes, static_cast<std::size_t>(chain[moved - 1]), to);
    }
    Put32(bytes, 4, -1);
    table_test::WriteBytes(Path(), bytes);
    chain[moved] = to;
    return chain;
  }
};

TEST_F(StaleLinkTest, ABackLinkToAnOldCopyOfTheBlockBeforeIsFollowedAndMendedByTheNextChange) {
  const std::vector<std::uint8_t> data = Pattern(1200, 1);
  const std::vector<std::uint8_t> longer = Pattern(1300, 2);
  struct Case {
    const char* what;
    std::size_t moved;
    std::function<void(TBlobFile&, std::int32_t)> change;
    std::int32_t owner;                         // afterwards
    const std::vector<std::uint8_t>* contents;  // afterwards
  };
  const Case cases[] = {
      {"first block moved, owner set", 0, [](TBlobFile& f, std::int32_t r) { f.SetOwner(r, 7); }, 7,
       &data},
      {"middle block moved, owner set", 1, [](TBlobFile& f, std::int32_t r) { f.SetOwner(r, 7); },
       7, &data},
      {"middle block moved, updated in place", 1,
       [&](TBlobFile& f, std::int32_t r) { f.UpdateBlob(r, longer.data(), 1300); }, 0, &longer},
      {"first block moved, trimmed", 0, [](TBlobFile& f, std::int32_t) { f.Trim(); }, 0, &data},
      {"middle block moved, trimmed", 1, [](TBlobFile& f, std::int32_t) { f.Trim(); }, 0, &data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table_test::WriteBytes(Path(), EmptyBlobFileImage());
    records_.Refs.clear();
    const std::vector<std::int32_t> chain = MakeStale(c.moved, data);
    {
      // A reader follows the chain and writes nothing.
      const std::vector<std::uint8_t> before = ReadWhole(Path());
      auto file = Open(true);
      std::vector<std::uint8_t> read;
      for (int pass = 0; pass < 2; ++pass) {  // from the file, then from memory
        EXPECT_EQ(file->ReadBlob(chain[0], read).Owner, 0);
        EXPECT_EQ(read, data);
      }
      file.reset();
      EXPECT_EQ(ReadWhole(Path()), before);
    }
    auto file = Open();
    EXPECT_TRUE(file->MayHaveLostBlocks());
    c.change(*file, chain[0]);
    const std::int32_t ref = records_.Refs.at({0, 1});
    if (c.owner != 0) {  // the record moved, as a compaction moves it
      records_.Refs.erase({0, 1});
      records_.Refs[{c.owner, 1}] = ref;
    }
    const std::vector<std::int32_t> now = BlobBytes(Path()).Chain(ref);
    ASSERT_EQ(now.size(), chain.size());
    const BlobBytes after(Path());
    for (std::size_t i = 1; i < now.size(); ++i) EXPECT_EQ(after.At(now[i]).Previous, now[i - 1]) << i;
    file->Close();
    EXPECT_TRUE(Sound(Path(), {{records_.Refs.at({c.owner, 1}), c.owner, 1, *c.contents}}));
  }
}

TEST_F(StaleLinkTest, ABackLinkToABlockThatDiffersFromTheBlockBeforeIsDamage) {
  const std::vector<std::uint8_t> data = Pattern(1200, 1);
  const std::vector<std::int32_t> chain = MakeStale(1, data);
  const std::int32_t old = BlobBytes(Path()).At(chain[2]).Previous;
  std::vector<std::uint8_t> bytes = ReadWhole(Path());
  bytes[static_cast<std::size_t>(old) + 100] ^= 0xFF;  // one byte of the data area
  table_test::WriteBytes(Path(), bytes);
  auto file = Open();
  std::vector<std::uint8_t> read;
  EXPECT_EQ(FailureText([&] { file->ReadBlob(chain[0], read); }), "Blob file corrupted");
  EXPECT_EQ(FailureText([&] { file->SetOwner(chain[0], 7); }), "Blob file corrupted");
  EXPECT_EQ(FailureText([&] { file->Trim(); }), "Blob file corrupted");
}

TEST_F(BlobFileTest, EmptyLeavesTheHeaderBlockAloneAndGrowsAgainOnTheNextWrite) {
  auto file = Open();
  Put(*file, Pattern(3000, 1), 0);
  file->Empty();
  EXPECT_EQ(table_test::ReadBytes(Path()), EmptyBlobFileImage());
  EXPECT_TRUE(file->FreeBlocks().empty());
  const std::int32_t ref = Put(*file, Pattern(20, 2), 0);
  EXPECT_EQ(ref, 512);
  file->Close();
  EXPECT_TRUE(Sound(Path(), {{ref, 0, 1, Pattern(20, 2)}}));
}

TEST_F(BlobFileTest, AReadOnlyFileRefusesEveryChange) {
  std::int32_t ref = 0;
  {
    auto file = Open();
    ref = Put(*file, Pattern(50, 1), 0);
  }
  const std::vector<std::uint8_t> before = table_test::ReadBytes(Path());
  auto file = Open(true);
  const std::uint8_t byte = 1;
  const std::vector<std::function<void()>> changes = {
      [&] { file->WriteBlob(&byte, 1, 1, 0); },
      [&] { file->UpdateBlob(ref, &byte, 1); },
      [&] { file->FreeBlob(ref); },
      [&] { file->SetOwner(ref, 3); },
      [&] { file->Empty(); },
      [&] { file->Trim(); },
  };
  for (const auto& change : changes) EXPECT_EQ(FailureText(change), "Blob file is read-only");
  std::vector<std::uint8_t> data;
  file->ReadBlob(ref, data);
  EXPECT_EQ(data, Pattern(50, 1));
  file->Close();
  EXPECT_EQ(table_test::ReadBytes(Path()), before);
}

// A file with a 3-block blob of field 1 at 512 (blocks 512, 1024, 1536) and a 1-block
// blob of field 3 at 2048, damaged in one word; reading a blob must fail without a hang.
TEST_F(BlobFileTest, DamagedChainsAreReportedNotFollowed) {
  struct Case {
    const char* what;
    std::int32_t block;  // offset of the block to damage
    int word;
    std::int32_t value;
    std::int32_t read;  // the reference read
    const char* text;
  };
  const Case cases[] = {
      {"reference inside the header block", 0, 0, 512, 0, "File access error"},
      {"misaligned reference", 0, 0, 512, 700, "File access error"},
      {"reference past the end", 0, 0, 512, 512 * 100, "File access error"},
      {"negative reference", 0, 0, 512, -512, "File access error"},
      {"loop back to the first block", 1024, 0, 512, 512, "Blob file corrupted"},
      {"loop onto itself", 1024, 0, 1024, 512, "Blob file corrupted"},
      {"next outside the file", 1024, 0, 512 * 100, 512, "Blob file corrupted"},
      {"next misaligned", 1024, 0, 1030, 512, "Blob file corrupted"},
      {"chain ends early", 1024, 0, -1, 512, "Blob file corrupted"},
      {"chain runs on", 1536, 0, 2048, 512, "Blob file corrupted"},
      {"used beyond the block", 1536, 2, 600, 512, "Blob file corrupted"},
      {"used of a middle block short", 1024, 2, 100, 512, "Blob file corrupted"},
      {"totals disagree", 1024, 4, 999, 512, "Blob file corrupted"},
      {"total claims more blocks than the file has", 512, 4, 0x7FFFFFFF, 512,
       "Blob file corrupted"},
      {"total zero", 2048, 4, 0, 2048, "Blob file corrupted"},
      {"field not a blob field", 2048, 5, 2, 2048, "Blob file corrupted"},
      {"fields disagree along the chain", 1024, 5, 3, 512, "Blob file corrupted"},
      {"reference to a middle block", 0, 0, 512, 1024, "Blob file corrupted"},
      {"first block with a previous", 512, 1, 2048, 512, "Blob file corrupted"},
      {"middle block names another previous", 1024, 1, 2048, 512, "Blob file corrupted"},
      {"chain runs into another blob", 512, 0, 2048, 512, "Blob file corrupted"},
      {"a free block", 0, 0, 512, 2560, "Blob file corrupted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table_test::WriteBytes(Path(), EmptyBlobFileImage());
    {
      auto file = Open();
      ASSERT_EQ(Put(*file, Pattern(1200, 1), 0, 1), 512);
      ASSERT_EQ(Put(*file, Pattern(20, 2), 1, 3), 2048);
    }
    Poke(c.block, c.word, c.value);
    auto file = Open(true);
    std::vector<std::uint8_t> data;
    EXPECT_EQ(FailureText([&] { file->ReadBlob(c.read, data); }), c.text);
    EXPECT_EQ(FailureText([&] { file->ReadHeader(c.read); }), c.text);
    // Read again, the damaged blocks come from memory now: the same failure.
    EXPECT_EQ(FailureText([&] { file->ReadBlob(c.read, data); }), c.text);
  }
}

TEST_F(BlobFileTest, OpenChecksTheHeaderAndTheFreeChain) {
  struct Case {
    const char* what;
    std::int32_t block;
    int word;
    std::int32_t value;
  };
  const Case cases[] = {
      {"block size too small", 0, 0, 16},
      {"block size too large", 0, 0, 65537},
      {"block size larger than the file", 0, 0, 8192},
      {"block size negative", 0, 0, -512},
      {"head misaligned", 0, 1, 700},
      {"head past the end", 0, 1, 512 * 50},
      {"head on the header block", 0, 1, 0},
      {"free chain loops", 2048, 4, 1024},
      {"free chain reaches a data block", 2048, 4, 512},
      {"free chain leaves the file", 2560, 4, 512 * 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table_test::WriteBytes(Path(), EmptyBlobFileImage());
    {
      auto file = Open();
      ASSERT_EQ(Put(*file, Pattern(10, 1), 0), 512);  // free: 1024 .. 2560
    }
    Poke(c.block, c.word, c.value);
    for (const bool readOnly : {true, false}) {
      EXPECT_EQ(FailureText([&] { Open(readOnly); }), "Blob file corrupted");
    }
  }
  table_test::WriteBytes(Path(), {0, 2, 0});
  EXPECT_EQ(FailureText([&] { Open(); }), "Blob file corrupted");
  std::filesystem::remove(Path());
  EXPECT_NE(FailureText([&] { Open(); }), "<no EBlobError>");
}

TEST_F(BlobFileTest, BlockSizesOtherThan512AreTakenFromTheFile) {
  std::vector<std::uint8_t> image(64, 0);
  Put32(image, 0, 64);
  Put32(image, 4, -1);
  table_test::WriteBytes(Path(), image);
  const std::vector<std::uint8_t> data = Pattern(100, 3);  // 40 bytes a block: 3 blocks
  std::int32_t ref = 0;
  {
    auto file = Open();
    EXPECT_EQ(file->DataSize(), 40);
    ref = Put(*file, data, 2);
    EXPECT_EQ(ref, 64);
  }
  EXPECT_EQ(BlobBytes(Path()).Chain(ref).size(), 3u);
  EXPECT_TRUE(Sound(Path(), {{ref, 2, 1, data}}));
}

TEST_F(BlobFileTest, ALongFreeChainOpensAndOneOutOfOrderIsRelinked) {
  std::vector<std::int32_t> refs;
  {
    auto file = Open();
    for (int r = 0; r < 20; ++r) refs.push_back(Put(*file, Pattern(10, r), r));
    for (int r = 0; r < 20; ++r) file->FreeBlob(refs[static_cast<std::size_t>(r)]);
    EXPECT_GT(file->FreeBlocks().size(), 20u);
  }
  const std::vector<std::int32_t> freeBlocks = BlobBytes(Path()).FreeChain();
  // Reverse the chain on disk: the head names the highest block.
  for (std::size_t i = 0; i < freeBlocks.size(); ++i) {
    Poke(freeBlocks[i], 4, i == 0 ? -1 : freeBlocks[i - 1]);
  }
  Poke(0, 1, freeBlocks.back());
  {
    auto ro = Open(true);
    EXPECT_EQ(ro->FreeBlocks(), freeBlocks);
  }
  auto file = Open();
  EXPECT_EQ(file->FreeBlocks(), freeBlocks);
  EXPECT_EQ(BlobBytes(Path()).FreeChain(), freeBlocks);
}

TEST_F(BlobFileTest, ASalvageReadsBlobsPastADamagedFreeChainAndChangesNothing) {
  std::int32_t ref = 0;
  {
    auto file = Open();
    ref = Put(*file, Pattern(1000, 1), 6, 3);
  }
  const std::vector<std::int32_t> freeBlocks = BlobBytes(Path()).FreeChain();
  Poke(freeBlocks[1], 4, freeBlocks[0]);  // the free chain loops
  const std::vector<std::uint8_t> before = table_test::ReadBytes(Path());
  EXPECT_EQ(FailureText([&] { Open(true); }), "Blob file corrupted");
  auto old = TBlobFile::OpenToSalvage(Path(), kBlobFields);
  std::vector<std::uint8_t> data;
  EXPECT_EQ(old->ReadBlob(ref, data).Owner, 6);
  EXPECT_EQ(data, Pattern(1000, 1));
  EXPECT_EQ(FailureText([&] { old->WriteBlob(data.data(), 1, 1, 0); }), "Blob file is read-only");
  old->Close();
  EXPECT_EQ(table_test::ReadBytes(Path()), before);
  Poke(0, 0, 20);
  EXPECT_EQ(FailureText([&] { TBlobFile::OpenToSalvage(Path(), kBlobFields); }),
            "Blob file corrupted");
}

using sv_test::FailingWrites;

// A write that fails once, part-way through a blob change, takes the change back: the
// blobs are as before and every block taken is free again, without waiting for a trim.
TEST_F(BlobFileTest, AChangeThatFailsPartWayIsTakenBack) {
  const struct {
    const char* name;
    std::function<void(TBlobFile&, std::int32_t)> change;
    bool releases = false;  // its caller no longer names the blob: a failure leaves it behind
  } changes[] = {
      {"new blob", [](TBlobFile& f, std::int32_t) {
         const std::vector<std::uint8_t> d = Pattern(4000, 9);
         f.WriteBlob(d.data(), 4000, 1, 9);
       }},
      {"grown in place", [](TBlobFile& f, std::int32_t ref) {
         const std::vector<std::uint8_t> d = Pattern(4000, 9);
         f.UpdateBlob(ref, d.data(), 4000);
       }},
      {"shrunk in place", [](TBlobFile& f, std::int32_t ref) {
         const std::vector<std::uint8_t> d = Pattern(10, 9);
         f.UpdateBlob(ref, d.data(), 10);
       }},
      {"replaced by fresh blocks", [](TBlobFile& f, std::int32_t ref) {
         const std::vector<std::uint8_t> d = Pattern(4000, 9);
         f.ReplaceBlob(ref, d.data(), 4000, 0, 1);
       }},
      {"freed", [](TBlobFile& f, std::int32_t ref) { f.FreeBlob(ref); }, true},
  };
  for (const auto& c : changes) {
    // Every write of the change fails in turn, until the change makes fewer writes.
    bool whole = false;
    for (int writesAllowed = 0; !whole && writesAllowed < 100; ++writesAllowed) {
      SCOPED_TRACE(std::string(c.name) + ", write " + std::to_string(writesAllowed) + " fails");
      table_test::WriteBytes(Path(), EmptyBlobFileImage());
      records_.Refs.clear();
      FailingWrites fs;
      SetFileSystem(&fs);
      {
        auto file = Open();
        std::vector<StoredBlob> before;
        for (int r = 0; r < 3; ++r) {
          const std::vector<std::uint8_t> data = Pattern(1200, r);
          before.push_back({Put(*file, data, r), r, 1, data});
        }
        fs.Arm({}, {writesAllowed});  // that one write fails, the later ones go through
        const std::string text = FailureText([&] { c.change(*file, before[0].Reference); });
        whole = text == "<no EBlobError>";
        if (whole) {
          EXPECT_GT(writesAllowed, 0) << "the change writes nothing";
        } else {
          EXPECT_EQ(text, FailingWrites::kMessage);
          EXPECT_TRUE(Sound(Path(), before));
          EXPECT_EQ(file->MayHaveLostBlocks(), c.releases) << "a change taken back loses nothing";
          // The open file reads them as the file holds them: its image kept nothing of
          // the change.
          for (const StoredBlob& b : before) {
            std::vector<std::uint8_t> back;
            file->ReadBlob(b.Reference, back);
            EXPECT_EQ(back, b.Data) << "blob at " << b.Reference;
          }
        }
      }
      SetFileSystem(nullptr);
    }
    EXPECT_TRUE(whole);
  }
}

// The 5 blocks an open adds to a file with fewer free ones: when a write of that growth
// fails, the open fails and the file is as it was, so the next open adds its 5 blocks
// without leaving any half-added ones unreached.
TEST_F(BlobFileTest, AGrowthThatFailsAtOpenLeavesNoBlockBehind) {
  for (const int failing : {0, 1}) {  // the new blocks, then the link to them
    SCOPED_TRACE(failing);
    table_test::WriteBytes(Path(), EmptyBlobFileImage());
    records_.Refs.clear();
    {
      auto file = Open();
      Put(*file, Pattern(1200, 1), 0);  // 3 blocks: 2 left free, then 5 added
      file->FreeBlob(file->WriteBlob(Pattern(2000, 2).data(), 2000, 1, 1));
    }
    // Only the last two free blocks left in the chain: the next open must add 5.
    const std::vector<std::int32_t> freeBlocks = BlobBytes(Path()).FreeChain();
    ASSERT_GE(freeBlocks.size(), 3u);
    Poke(0, 1, freeBlocks[freeBlocks.size() - 2]);
    const std::vector<std::uint8_t> before = table_test::ReadBytes(Path());
    FailingWrites fs;
    SetFileSystem(&fs);
    fs.Arm({}, {failing});
    EXPECT_EQ(FailureText([&] { Open(); }), FailingWrites::kMessage);
    SetFileSystem(nullptr);
    EXPECT_EQ(table_test::ReadBytes(Path()), before);
    {
      auto file = Open();
      file->NoteLostBlocks();  // the blocks unlinked above are lost on purpose
      file->Close();
    }
    EXPECT_TRUE(Sound(Path(), {{records_.Refs.at({0, 1}), 0, 1, Pattern(1200, 1)}}));
  }
}

// A disk that stops taking writes part-way through a blob write or a trim: the failure
// is a blob failure, close still ends, and the file opens again afterwards.
TEST_F(BlobFileTest, AFailingDiskIsABlobFailureAndLeavesAFileThatOpens) {
  for (const bool duringTrim : {false, true}) {
    for (const int writesAllowed : {0, 1, 2, 4, 7}) {
      SCOPED_TRACE(std::string(duringTrim ? "trim" : "write") + " fails after " +
                   std::to_string(writesAllowed));
      table_test::WriteBytes(Path(), EmptyBlobFileImage());
      records_.Refs.clear();
      FailingWrites fs;
      SetFileSystem(&fs);
      auto file = Open();
      for (int r = 0; r <= 14; ++r) Put(*file, Pattern(600, r), r);
      for (int r = 1; r <= 14; r += 2) {
        file->FreeBlob(records_.Refs.at({r, 1}));
        records_.Refs.erase({r, 1});
      }
      const std::vector<std::uint8_t> data = Pattern(3000, 99);
      if (duringTrim) {
        Put(*file, data, 20);
        ASSERT_GT(file->FreeBlocks().size(), 10u) << "close must trim";
        fs.ArmFrom({}, writesAllowed);
      } else {
        fs.ArmFrom({}, writesAllowed);
        std::int32_t ref = 0;
        const std::string text =
            FailureText([&] { ref = file->WriteBlob(data.data(), 3000, 1, 20); });
        if (text == "<no EBlobError>") {
          records_.Refs[{20, 1}] = ref;  // the write needed fewer writes than that
        } else {
          EXPECT_EQ(text, FailingWrites::kMessage);
        }
      }
      EXPECT_NO_THROW(file->Close());
      SetFileSystem(nullptr);
      std::unique_ptr<TBlobFile> again;
      EXPECT_NO_THROW(again = Open());
      if (!duringTrim && again) {
        // Blobs stored before the failure are untouched; the next trim reclaims the
        // blocks the failed write had taken.
        for (int r = 0; r <= 14; r += 2) {
          std::vector<std::uint8_t> back;
          again->ReadBlob(records_.Refs.at({r, 1}), back);
          EXPECT_EQ(back, Pattern(600, r));
        }
        again->Close();
        std::vector<StoredBlob> kept;
        for (int r = 0; r <= 14; r += 2)
          kept.push_back({records_.Refs.at({r, 1}), r, 1, Pattern(600, r)});
        if (records_.Refs.count({20, 1}) != 0) {
          kept.push_back({records_.Refs.at({20, 1}), 20, 1, data});
        }
        EXPECT_TRUE(Sound(Path(), kept));
      }
    }
  }
}

// --- Trim at close ---

class BlobTrimTest : public BlobFixture {
 protected:
  // Writes `count` blobs of the given sizes for records 0.., then frees every blob whose
  // record is in `freed`; returns the blobs that stay.
  std::vector<StoredBlob> Build(const std::vector<std::size_t>& sizes, const std::set<int>& freed) {
    auto file = Open();
    std::vector<StoredBlob> all;
    for (std::size_t r = 0; r < sizes.size(); ++r) {
      const auto record = static_cast<std::int32_t>(r);
      const std::int32_t field = r % 2 == 0 ? 1 : 3;
      const std::vector<std::uint8_t> data = Pattern(sizes[r], static_cast<int>(r));
      all.push_back({Put(*file, data, record, field), record, field, data});
    }
    std::vector<StoredBlob> kept;
    for (const StoredBlob& s : all) {
      if (freed.count(s.Owner) != 0) {
        file->FreeBlob(s.Reference);
        records_.Refs.erase({s.Owner, s.Field});
      } else {
        kept.push_back(s);
      }
    }
    file.reset();  // released without trimming
    return kept;
  }
  // The kept blobs with the references the records hold now.
  std::vector<StoredBlob> Current(std::vector<StoredBlob> kept) const {
    for (StoredBlob& s : kept) s.Reference = records_.Refs.at({s.Owner, s.Field});
    return kept;
  }
};

TEST_F(BlobTrimTest, CloseTrimsTwentyFreeBlocksToFiveAndFollowsEveryMovedBlob) {
  // Blobs of 1 to 4 blocks; freeing the early ones leaves holes below the later ones.
  const std::vector<std::size_t> sizes = {900, 100,  1500, 488, 489,  2000,
                                          50,  1200, 700,  300, 1900, 10};
  const std::vector<StoredBlob> kept = Build(sizes, {0, 2, 3, 5, 7});
  const std::int32_t blocksBefore = BlobBytes(Path()).Blocks();
  {
    auto file = Open();
    ASSERT_GT(file->FreeBlocks().size(), 10u);
    file->Close();
  }
  const BlobBytes f(Path());
  EXPECT_EQ(f.FreeChain().size(), 5u);
  EXPECT_LT(f.Blocks(), blocksBefore);
  EXPECT_GT(records_.Changes, 0);
  const std::vector<StoredBlob> now = Current(kept);
  EXPECT_TRUE(Sound(Path(), now));
  std::int32_t used = 0;
  for (const StoredBlob& s : now) used += static_cast<std::int32_t>(f.Chain(s.Reference).size());
  EXPECT_EQ(f.Blocks(), 1 + used + 5);
  // The trimmed file reads back through the engine with the new references.
  auto file = Open();
  for (const StoredBlob& s : now) {
    std::vector<std::uint8_t> data;
    EXPECT_EQ(file->ReadBlob(s.Reference, data).Owner, s.Owner);
    EXPECT_EQ(data, s.Data);
  }
}

TEST_F(BlobTrimTest, CloseLeavesTheFileAloneWhenTrimmingIsNotItsJob) {
  struct Case {
    const char* what;
    std::set<int> freed;  // of 12 one-block blobs
    bool readOnly;
    bool withRecords;
  };
  const Case cases[] = {
      {"ten free blocks", {0, 1}, false, true},  // 8 left free by the writes, 2 freed
      {"read-only", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true, true},
      {"no table to follow", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table_test::WriteBytes(Path(), EmptyBlobFileImage());
    records_.Refs.clear();
    Build(std::vector<std::size_t>(12, 100), c.freed);
    const std::vector<std::uint8_t> before = table_test::ReadBytes(Path());
    auto file = c.withRecords
                    ? Open(c.readOnly)
                    : std::make_unique<TBlobFile>(Path(), c.readOnly, kBlobFields, nullptr);
    file->Close();
    EXPECT_EQ(table_test::ReadBytes(Path()), before);
  }
}

TEST_F(BlobTrimTest, ChainsNoRecordReachesAreFreedNotMoved) {
  std::vector<StoredBlob> kept =
      Build({800, 800, 800, 800, 800, 800, 800, 800, 800}, {0, 1, 2, 3, 4});
  // Record 6 no longer points at its blob: the chain is an orphan.
  const StoredBlob orphan = kept[1];
  ASSERT_EQ(orphan.Owner, 6);
  records_.Refs[{6, orphan.Field}] = 0;
  kept.erase(kept.begin() + 1);
  {
    auto file = Open();
    file->Close();
  }
  EXPECT_EQ(records_.Refs.at({6, orphan.Field}), 0)
      << "an orphan must never be attached to a record";
  EXPECT_TRUE(Sound(Path(), Current(kept)));
  EXPECT_EQ(BlobBytes(Path()).FreeChain().size(), 5u);
}

TEST_F(BlobTrimTest, ALostFreeBlockIsReclaimed) {
  std::vector<StoredBlob> kept =
      Build(std::vector<std::size_t>(14, 100), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Unlink the first free block from the chain: it is lost, but still looks free.
  const std::vector<std::int32_t> freeBlocks = BlobBytes(Path()).FreeChain();
  Poke(0, 1, freeBlocks[1]);
  {
    auto file = Open();
    EXPECT_EQ(file->FreeBlocks().size(), freeBlocks.size() - 1);
    file->Close();
  }
  EXPECT_TRUE(Sound(Path(), Current(kept)));
}

// A chain a live record names is never freed or moved on a guess: when one fails its
// checks, belongs to another record or is named twice, the trim writes nothing.
TEST_F(BlobTrimTest, ADamagedLiveChainStopsTheTrimBeforeAnythingIsWritten) {
  const struct {
    const char* what;
    std::function<void(const std::vector<StoredBlob>&)> damage;
  } cases[] = {
      {"totals disagree",
       [this](const std::vector<StoredBlob>& kept) {
         Poke(BlobBytes(Path()).Chain(kept.back().Reference)[1], 4, 12345);
       }},
      {"its first block names another record",
       [this](const std::vector<StoredBlob>& kept) {
         Poke(kept.back().Reference, 3, 99);
       }},
      {"two records name one chain",
       [this](const std::vector<StoredBlob>& kept) {
         records_.Refs[{kept.front().Owner, kept.front().Field == 1 ? 3 : 1}] =
             kept.back().Reference;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    table_test::WriteBytes(Path(), EmptyBlobFileImage());
    records_.Refs.clear();
    records_.Changes = 0;
    const std::vector<StoredBlob> kept =
        Build(std::vector<std::size_t>(16, 600), {0, 1, 2, 3, 4, 5, 6, 7});
    c.damage(kept);
    const std::vector<std::uint8_t> before = table_test::ReadBytes(Path());
    auto file = Open();
    file->NoteLostBlocks();
    EXPECT_EQ(FailureText([&] { file->Trim(); }), "Blob file corrupted");
    EXPECT_EQ(table_test::ReadBytes(Path()), before);
    EXPECT_EQ(records_.Changes, 0);
    file->Close();  // swallows the same failure
    EXPECT_EQ(table_test::ReadBytes(Path()), before);
  }
}

// Blocks a failed change left unreached are given back by the close, however few blocks
// are free: chains no record names any more, and blocks taken off the free chain.
TEST_F(BlobTrimTest, ACloseAfterAChangeLeftBlocksBehindGivesThemBack) {
  const struct {
    const char* what;
    std::function<void(std::vector<StoredBlob>&)> leave;
  } cases[] = {
      {"a chain its record no longer names",
       [this](std::vector<StoredBlob>& kept) {
         records_.Refs.erase({kept[1].Owner, kept[1].Field});
         kept.erase(kept.begin() + 1);
       }},
      {"blocks taken off the free chain",
       [this](std::vector<StoredBlob>&) {
         const std::vector<std::int32_t> freeBlocks = BlobBytes(Path()).FreeChain();
         Poke(0, 1, freeBlocks[2]);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    table_test::WriteBytes(Path(), EmptyBlobFileImage());
    records_.Refs.clear();
    std::vector<StoredBlob> kept = Build({900, 1500, 300, 700}, {});
    c.leave(kept);
    {
      auto file = Open();
      ASSERT_LE(file->FreeBlocks().size(), 10u) << "the close would not trim for free blocks";
      file->Close();
    }
    EXPECT_FALSE(Sound(Path(), Current(kept))) << "unnoticed, the blocks stay lost";
    {
      auto file = Open();
      file->NoteLostBlocks();
      file->Close();
    }
    EXPECT_TRUE(Sound(Path(), Current(kept)));
    EXPECT_EQ(BlobBytes(Path()).FreeChain().size(), 5u);
  }
}

TEST_F(BlobTrimTest, AFileOfPartialBlocksIsNotTrimmed) {
  Build(std::vector<std::size_t>(16, 100), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  std::vector<std::uint8_t> bytes = table_test::ReadBytes(Path());
  bytes.resize(bytes.size() + 100, 0);
  table_test::WriteBytes(Path(), bytes);
  auto file = Open();
  EXPECT_EQ(FailureText([&] { file->Trim(); }), "Block parity error");
  EXPECT_EQ(table_test::ReadBytes(Path()), bytes);
}

}  // namespace

namespace {

// Random writes, updates, replacements, frees, owner moves and trimming closes against a
// model of which record holds what; the whole file is checked against the model after
// each step.
TEST_F(BlobTrimTest, RandomWorkKeepsTheFileSoundAndEveryBlobIntact) {
  std::mt19937 random(20261212);
  const std::vector<std::int32_t> sizes = {1, 100, 487, 488, 489, 976, 977, 1500, 3000};
  auto pickSize = [&] {
    return static_cast<std::size_t>(sizes[random() % sizes.size()] +
                                    static_cast<std::int32_t>(random() % 3));
  };
  std::map<std::int32_t, StoredBlob> model;  // by record
  std::int32_t nextRecord = 0;
  auto file = Open();
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    const unsigned op = model.empty() ? 0 : random() % 6;
    auto any = model.begin();
    std::advance(any, static_cast<long>(random() % std::max<std::size_t>(model.size(), 1)));
    if (op <= 1) {  // a new blob
      const std::int32_t record = nextRecord++;
      const std::int32_t field = random() % 2 == 0 ? 1 : 3;
      const std::vector<std::uint8_t> data = Pattern(pickSize(), step);
      model[record] = {Put(*file, data, record, field), record, field, data};
    } else if (op == 2 && random() % 2 == 0) {  // rewritten in place
      any->second.Data = Pattern(pickSize(), step);
      file->UpdateBlob(any->second.Reference, any->second.Data.data(),
                       static_cast<std::int32_t>(any->second.Data.size()));
    } else if (op == 2) {  // replaced by fresh blocks, the old ones freed after
      StoredBlob& b = any->second;
      b.Data = Pattern(pickSize(), step);
      const std::int32_t old = b.Reference;
      b.Reference = file->ReplaceBlob(old, b.Data.data(), static_cast<std::int32_t>(b.Data.size()),
                                      b.Owner, b.Field);
      records_.Refs[{b.Owner, b.Field}] = b.Reference;
      file->FreeBlob(old);
    } else if (op == 3) {  // freed with its record
      file->FreeBlob(any->second.Reference);
      records_.Refs.erase({any->first, any->second.Field});
      model.erase(any);
    } else if (op == 4) {  // its record moved
      StoredBlob moved = any->second;
      records_.Refs.erase({moved.Owner, moved.Field});
      moved.Owner = nextRecord++;
      file->SetOwner(moved.Reference, moved.Owner);
      records_.Refs[{moved.Owner, moved.Field}] = moved.Reference;
      model.erase(any);
      model[moved.Owner] = moved;
    } else {  // closed and opened again
      file->Close();
      EXPECT_LE(BlobBytes(Path()).FreeChain().size(), 10u);
      for (auto& [record, blob] : model) blob.Reference = records_.Refs.at({record, blob.Field});
      file = Open();
    }
    std::vector<StoredBlob> expected;
    for (const auto& entry : model) expected.push_back(entry.second);
    ASSERT_TRUE(Sound(Path(), expected));
  }
  EXPECT_GT(records_.Changes, 0) << "no close moved a blob";
}

}  // namespace
