// The file abstraction under every table file: exact positioned transfers with 64-bit
// offsets, names that are never replaced by a rename or a copy, the lookup of a set's
// members without regard to case, and the write-through image of a file, which must
// always read as the file does, also after a write or truncate that failed half-way.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>
#include <utility>

#include "platform/io/CachedFile.h"
#include "platform/io/File.h"
#include "tests/support/ForwardingFile.h"
#include "tests/engine/table/TableTestSupport.h"

using namespace table_test;

namespace {

TEST(EngineFile, TransfersAreExactAndReachBeyondFourGigabytes) {
  TempDir dir;
  auto file = FileSystem().Open(dir / "f", FileOpenMode::CreateNew);
  const std::int64_t far = (std::int64_t{1} << 32) + 12;
  const char out[4] = {'a', 'b', 'c', 'd'};
  file->WriteAt(far, out, 4);
  EXPECT_EQ(file->Size(), far + 4);
  char in[4] = {};
  file->ReadAt(far, in, 4);
  EXPECT_EQ(std::string(in, 4), "abcd");

  // Fewer bytes than asked is a failure, never a silent short read.
  try {
    file->ReadAt(far + 2, in, 4);
    ADD_FAILURE() << "short read passed";
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find("only 2 of 4 bytes"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(file->ReadSomeAt(far + 2, in, 4), 2u);

  file->Truncate(8);
  EXPECT_EQ(file->Size(), 8);
  EXPECT_THROW(FileSystem().Open(dir / "f", FileOpenMode::CreateNew), EInOutError);
  EXPECT_THROW(FileSystem().Open(dir / "missing", FileOpenMode::ReadOnly), EInOutError);
}

// A scattered read fills its pieces in turn as one read of consecutive bytes: pieces of
// any size (none too), more of them than one system call takes, and a read that reaches
// the end of the file fills only as far as the file goes.
TEST(EngineFile, AScatteredReadFillsItsPiecesInTurn) {
  TempDir dir;
  std::vector<std::uint8_t> bytes(5000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  WriteBytes(dir / "f", bytes);
  auto file = FileSystem().Open(dir / "f", FileOpenMode::ReadOnly);
  struct Case {
    const char* name;
    std::int64_t offset;
    std::vector<std::size_t> pieces;
  };
  const std::vector<std::size_t> ones(1500, 1);  // more pieces than one call may take
  const std::vector<Case> cases = {
      {"pieces of several sizes", 100, {512, 0, 1, 4000, 7}},
      {"one byte each", 3, ones},
      {"past the end", 4000, {600, 600, 10}},
      {"at the end", 5000, {16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<std::uint8_t>> memory;
    std::vector<TReadSlice> slices;
    std::size_t total = 0;
    for (const std::size_t n : c.pieces) memory.emplace_back(n, 0xEE), total += n;
    for (auto& m : memory) slices.push_back({m.data(), m.size()});
    const std::size_t expected =
        std::min<std::size_t>(total, bytes.size() - static_cast<std::size_t>(c.offset));
    ASSERT_EQ(file->ReadSomeScattered(c.offset, slices.data(), slices.size()), expected);
    std::size_t at = 0;
    for (const auto& m : memory) {
      for (const std::uint8_t b : m) {
        const std::uint8_t want = at < expected ? bytes[static_cast<std::size_t>(c.offset) + at] : 0xEE;
        ASSERT_EQ(b, want) << "byte " << at;
        ++at;
      }
    }
  }
}

TEST(EngineFile, RenameAndCopyNeverReplaceATarget) {
  TempDir dir;
  WriteBytes(dir / "a", {1});
  WriteBytes(dir / "b", {2});
  for (auto action : {&IFileSystem::RenameNoReplace, &IFileSystem::CopyNoReplace}) {
    try {
      (FileSystem().*action)(dir / "a", dir / "b");
      ADD_FAILURE() << "replaced";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorNumber(), EEXIST);
    }
    EXPECT_EQ(ReadBytes(dir / "a"), std::vector<std::uint8_t>{1});
    EXPECT_EQ(ReadBytes(dir / "b"), std::vector<std::uint8_t>{2});
  }
  FileSystem().CopyNoReplace(dir / "a", dir / "c");
  FileSystem().RenameNoReplace(dir / "a", dir / "d");
  EXPECT_FALSE(Exists(dir / "a"));
  EXPECT_EQ(ReadBytes(dir / "c"), std::vector<std::uint8_t>{1});
  EXPECT_EQ(ReadBytes(dir / "d"), std::vector<std::uint8_t>{1});
}

TEST(EngineFile, CaseInsensitiveLookupPrefersTheExactName) {
  TempDir dir;
  WriteBytes(dir / "t.SVD", {1});
  EXPECT_EQ(FileSystem().ResolveCaseInsensitive(dir / "t.svd"), dir / "t.SVD");
  WriteBytes(dir / "t.svd", {2});
  EXPECT_EQ(FileSystem().ResolveCaseInsensitive(dir / "t.svd"), dir / "t.svd");
  EXPECT_EQ(FileSystem().ResolveCaseInsensitive(dir / "u.svd"), dir / "u.svd");  // none
  std::filesystem::create_directory(dir / "x.svd");  // a folder is no member
  EXPECT_EQ(FileSystem().ResolveCaseInsensitive(dir / "X.SVD"), dir / "X.SVD");
}

TEST(EngineFile, LocksSeparateTwoOpensOfOneFileInOneProcess) {
  TempDir dir;
  WriteBytes(dir / "f", {0});
  auto a = FileSystem().Open(dir / "f", FileOpenMode::ReadWrite);
  auto b = FileSystem().Open(dir / "f", FileOpenMode::ReadWrite);
  EXPECT_TRUE(a->TryLock(100, 1, false));
  EXPECT_TRUE(b->TryLock(100, 1, false));
  EXPECT_FALSE(b->TryLock(100, 1, true));
  a->Unlock(100, 1);
  EXPECT_TRUE(b->TryLock(100, 1, true));
  EXPECT_FALSE(a->TryLock(100, 1, false));
  b.reset();  // closing releases
  EXPECT_TRUE(a->TryLock(100, 1, true));
}

// --- The write-through image ---

// A file whose writes and truncates can be made to fail: a failing write first puts the
// first half of its bytes into the file (a short write), a failing truncate does nothing.
class HalfFailingFile final : public sv_test::ForwardingFile {
 public:
  using ForwardingFile::ForwardingFile;
  bool failWrites = false;
  bool failTruncates = false;
  void WriteAt(std::int64_t o, const void* b, std::size_t n) override {
    if (!failWrites) return ForwardingFile::WriteAt(o, b, n);
    if (n / 2 > 0) ForwardingFile::WriteAt(o, b, n / 2);
    throw EInOutError("Write: no space left on device", ENOSPC);
  }
  void Truncate(std::int64_t s) override {
    if (failTruncates) throw EInOutError("Truncate: input/output error", EIO);
    ForwardingFile::Truncate(s);
  }
  // The next scattered read goes wrong: it scribbles over the memory it was to fill, from
  // half of what it read on, and then fails or returns only that half.
  enum class ReadFault { None, Fail, Short };
  ReadFault readFault = ReadFault::None;
  std::size_t ReadSomeScattered(std::int64_t o, const TReadSlice* slices, std::size_t n) override {
    const std::size_t got = ForwardingFile::ReadSomeScattered(o, slices, n);
    const ReadFault fault = std::exchange(readFault, ReadFault::None);  // strikes once
    if (fault == ReadFault::None) return got;
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t k = 0; k < slices[i].Count; ++k, ++at) {
        if (at >= got / 2) static_cast<std::uint8_t*>(slices[i].Bytes)[k] = 0xEE;
      }
    }
    if (fault == ReadFault::Fail) throw EInOutError("Read: input/output error", EIO);
    return got / 2;
  }
};

struct ImageCase {
  const char* name;
  std::size_t blockSize;
  std::int64_t maxBytes;
  std::size_t populatedChunkBytes = 0;
};

class CachedFileTest : public ::testing::TestWithParam<ImageCase> {
 protected:
  void SetUp() override {
    auto real = FileSystem().Open(dir / "f", FileOpenMode::CreateNew);
    raw_ = real.get();
    auto failing = std::make_unique<HalfFailingFile>(std::move(real));
    failing_ = failing.get();
    cached_ = std::make_unique<TCachedFile>(std::move(failing), GetParam().blockSize,
                                            GetParam().maxBytes, GetParam().populatedChunkBytes);
  }
  // Everything read through the image equals the file, byte for byte, and so does the size.
  void ExpectSameAsFile(std::mt19937& rng) {
    const std::int64_t size = raw_->Size();
    ASSERT_EQ(cached_->Size(), size);
    std::vector<std::uint8_t> whole(static_cast<std::size_t>(size)), seen(whole.size());
    if (size > 0) raw_->ReadAt(0, whole.data(), whole.size());
    ASSERT_EQ(cached_->ReadSomeAt(0, seen.data(), seen.size()), seen.size());
    ASSERT_EQ(seen, whole);
    for (int i = 0; i < 20; ++i) {
      const std::int64_t at = std::uniform_int_distribution<std::int64_t>(0, size + 100)(rng);
      const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 9000)(rng);
      std::vector<std::uint8_t> out(n, 0xEE);
      const std::size_t got = cached_->ReadSomeAt(at, out.data(), n);
      const std::int64_t expected = std::clamp<std::int64_t>(size - at, 0, static_cast<std::int64_t>(n));
      ASSERT_EQ(static_cast<std::int64_t>(got), expected) << "at " << at << " n " << n;
      for (std::size_t k = 0; k < got; ++k) {
        ASSERT_EQ(out[k], whole[static_cast<std::size_t>(at) + k]) << "byte " << at + static_cast<std::int64_t>(k);
      }
      if (got < n) {
        EXPECT_THROW(cached_->ReadAt(at, out.data(), n), EInOutError);
      }
      // What the image holds from `at` on reads as the file does, and never past its end.
      std::vector<std::uint8_t> held(n, 0xEE);
      const std::size_t heldBytes = cached_->ReadHeld(at, held.data(), n);
      ASSERT_LE(static_cast<std::int64_t>(heldBytes), expected) << "held at " << at;
      for (std::size_t k = 0; k < heldBytes; ++k) {
        ASSERT_EQ(held[k], whole[static_cast<std::size_t>(at) + k]) << "held byte " << at + static_cast<std::int64_t>(k);
      }
      if (const std::uint8_t* view = cached_->View(at, std::min<std::size_t>(n, 16))) {
        for (std::size_t k = 0; k < std::min<std::size_t>(n, 16); ++k) {
          ASSERT_EQ(view[k], whole.at(static_cast<std::size_t>(at) + k)) << "view at " << at;
        }
      }
      // A block the image says it holds is the file's block, whole.
      const std::int64_t block = at / static_cast<std::int64_t>(GetParam().blockSize);
      if (const std::uint8_t* held = cached_->HeldBlock(block)) {
        const auto from = static_cast<std::size_t>(block) * GetParam().blockSize;
        ASSERT_LE(from + GetParam().blockSize, whole.size()) << "held block " << block;
        ASSERT_TRUE(std::equal(held, held + GetParam().blockSize, whole.begin() + static_cast<std::ptrdiff_t>(from)))
            << "held block " << block;
      }
    }
  }

  table_test::TempDir dir;
  IFile* raw_ = nullptr;
  HalfFailingFile* failing_ = nullptr;
  std::unique_ptr<TCachedFile> cached_;

  // Random writes, reads, truncates and failures, checking the image after every step;
  // with `around`, every other write passes the image by.
  void RunRandomSteps(bool around);
};

// Random writes, reads, truncates and failures: after every step the image reads as the
// file does (blocks at the end held only partly, slabs past the image's limit, blocks a
// failed write touched, blocks behind a cut).
TEST_P(CachedFileTest, ReadsAlwaysShowWhatTheFileHolds) { RunRandomSteps(false); }

// The same with writes that pass the image by: the blocks they touched are read from the
// file again, whether the write went through or failed half-way.
TEST_P(CachedFileTest, WritesAroundTheImageLeaveNoStaleBlocks) { RunRandomSteps(true); }

void CachedFileTest::RunRandomSteps(bool around) {
  std::mt19937 rng(99);
  const auto bytes = [&](std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
  };
  for (int step = 0; step < 300; ++step) {
    const int what = std::uniform_int_distribution<int>(0, 9)(rng);
    const std::int64_t size = raw_->Size();
    const std::int64_t at = std::uniform_int_distribution<std::int64_t>(0, size + 5000)(rng);
    if (what <= 5) {
      const auto data = bytes(std::uniform_int_distribution<std::size_t>(1, 10000)(rng));
      failing_->failWrites = what == 5;
      try {
        if (around && step % 2 == 1) {
          cached_->WriteAround(at, data.data(), data.size());
        } else {
          cached_->WriteAt(at, data.data(), data.size());
        }
        EXPECT_FALSE(failing_->failWrites);
      } catch (const EInOutError&) {
        EXPECT_TRUE(failing_->failWrites);
      }
      failing_->failWrites = false;
    } else if (what <= 7) {
      failing_->failTruncates = what == 7;
      const std::int64_t to = std::uniform_int_distribution<std::int64_t>(0, size + 9000)(rng);
      try {
        cached_->Truncate(to);
        EXPECT_FALSE(failing_->failTruncates);
      } catch (const EInOutError&) {
        EXPECT_TRUE(failing_->failTruncates);
      }
      failing_->failTruncates = false;
    } else {
      // Blocks loaded in one read, which may fail or come up short after scribbling
      // over the image's memory: only whole blocks the file holds become held.
      using Fault = HalfFailingFile::ReadFault;
      const Fault fault = std::array{Fault::None, Fault::None, Fault::Fail, Fault::Short}[step % 4];
      failing_->readFault = fault;
      const std::int64_t first = at / static_cast<std::int64_t>(GetParam().blockSize);
      const std::size_t count = std::uniform_int_distribution<std::size_t>(1, 80)(rng);
      std::size_t held = 0;
      try {
        held = cached_->LoadBlocks(first, count);
        // An image without room reads nothing, so the failure was not met.
        EXPECT_TRUE(fault != Fault::Fail || failing_->readFault == Fault::Fail);
      } catch (const EInOutError&) {
        EXPECT_EQ(fault, Fault::Fail);
      }
      failing_->readFault = Fault::None;
      ASSERT_LE(held, count);
      for (std::size_t k = 0; k < held; ++k) {
        ASSERT_NE(cached_->HeldBlock(first + static_cast<std::int64_t>(k)), nullptr) << "block " << k;
      }
      // An image with room loads every block that lies whole in the file.
      const auto bs = static_cast<std::int64_t>(GetParam().blockSize);
      const std::int64_t inFile = std::clamp<std::int64_t>(size / bs - first, 0, static_cast<std::int64_t>(count));
      if (fault == Fault::None && GetParam().maxBytes >= (std::int64_t{4} << 20)) {
        EXPECT_EQ(static_cast<std::int64_t>(held), inFile) << "block " << first;
      }
    }
    ExpectSameAsFile(rng);
    if (HasFatalFailure()) {
      ADD_FAILURE() << "step " << step;
      return;
    }
  }
  // The image stays within its limit (rounded up to whole slabs).
  const std::size_t slabBytes = GetParam().blockSize * TCachedFile::kSlabBlocks;
  const auto limit = static_cast<std::size_t>(GetParam().maxBytes);
  EXPECT_LE(cached_->BlocksHeld() * GetParam().blockSize, (limit + slabBytes - 1) / slabBytes * slabBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Images, CachedFileTest,
    ::testing::Values(ImageCase{"PageBlocks", 4096, std::int64_t{64} << 20},
                      ImageCase{"SmallBlocks", 32, std::int64_t{64} << 20},
                      ImageCase{"OneSlab", 512, 512 * 32},
                      ImageCase{"NoImage", 4096, 0},
                      ImageCase{"InMappedChunks", 512, std::int64_t{4} << 20, std::size_t{64} << 10},
                      ImageCase{"InChunksOfOneAndAHalfSlabs", 512, std::int64_t{4} << 20, 512 * 48},
                      ImageCase{"InChunksOfTwoMegabytes", 512, std::int64_t{4} << 20, std::size_t{2} << 20}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
