// The blob file's block access on its own: the header encoding against the byte layout,
// reads with and without the image in front of the file (bytes as the file holds them,
// short reads and reads past the end failing with the file layer's text), the loading
// of blocks into the image up to the end of the file, and writes (image kept equal to
// the file, refused writes counted and reported).
//
// The fixture is a file of eight 64-byte blocks whose every byte tells its offset, so
// a read that takes bytes from the wrong place shows at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/BlobBlockIO.h"
#include "engine/EngineMessages.h"
#include "engine/Sndvldb.h"
#include "tests/engine/table/TableTestSupport.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/ScopedFileSystem.h"

namespace {

constexpr std::int32_t kBlock = 64;
constexpr std::int32_t kBlocks = 8;
constexpr std::int64_t kFileBytes = std::int64_t{kBlock} * kBlocks;

// The byte the fixture's file holds at `offset`.
std::uint8_t ByteAt(std::int64_t offset) { return static_cast<std::uint8_t>(offset * 7 + 3); }

// The text of the exception of type E that `action` raises; "<none>" when it raises none.
template <typename E>
std::string TextOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return "<none>";
}

class BlobBlockIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kFileBytes));
    for (std::int64_t i = 0; i < kFileBytes; ++i) bytes[static_cast<std::size_t>(i)] = ByteAt(i);
    table_test::WriteBytes(Path(), bytes);
  }

  std::string Path() const { return dir_ / "t.blb"; }

  // The file opened read-write, with an image of the whole file in front of it when
  // `withImage`.
  std::unique_ptr<TBlobBlockIO> Open(bool withImage) {
    auto io = std::make_unique<TBlobBlockIO>();
    io->Open(Path(), false);
    if (withImage) io->AttachImage(kBlock, kFileBytes * 4, 0);
    return io;
  }

  // What the file layer itself says when it reads `count` bytes at `offset` of the file.
  std::string FileLayerReadText(std::int64_t offset, std::size_t count) {
    auto file = FileSystem().Open(Path(), FileOpenMode::ReadOnly);
    std::vector<std::uint8_t> buffer(count);
    return TextOf<EInOutError>([&] { file->ReadAt(offset, buffer.data(), count); });
  }

  std::vector<std::uint8_t> FileBytes() const { return table_test::ReadBytes(Path()); }

  table_test::TempDir dir_;
};

TEST_F(BlobBlockIOTest, HeadersAreSixLittleEndianWordsAndReadBackAsWritten) {
  const TBlobBlockHeader headers[] = {
      {},                                                  // every word -1
      {0, 0, 0, 0, 0, 0},
      {128, 64, 40, 7, 1000, 3},
      {INT32_MAX, INT32_MIN, 1, -2, 0x01020304, -0x01020304},
  };
  for (const bool withImage : {false, true}) {
    for (const TBlobBlockHeader& h : headers) {
      SCOPED_TRACE(std::string(withImage ? "image, " : "no image, ") + "next " + std::to_string(h.Next));
      std::uint8_t raw[TBlobBlockIO::kHeaderSize];
      TBlobBlockIO::PutHeader(raw, h);
      const std::vector<std::uint8_t> put(raw, raw + sizeof raw);
      const std::int32_t words[] = {h.Next, h.Previous, h.Used, h.Owner, h.Total, h.Field};
      for (std::size_t w = 0; w < 6; ++w) EXPECT_EQ(table_test::Get32(put, 4 * w), words[w]) << "word " << w;

      SetUp();
      auto io = Open(withImage);
      const std::int32_t at = 3 * kBlock;
      if (withImage) {
        ASSERT_GT(io->LoadIntoImage(3, 1), 0);  // the header's block held
      }
      io->WriteHeader(at, h);
      const TBlobBlockHeader back = io->ReadHeader(at);
      EXPECT_EQ(back.Next, h.Next);
      EXPECT_EQ(back.Previous, h.Previous);
      EXPECT_EQ(back.Used, h.Used);
      EXPECT_EQ(back.Owner, h.Owner);
      EXPECT_EQ(back.Total, h.Total);
      EXPECT_EQ(back.Field, h.Field);
      io->Close();
      // The file holds the encoded header there and nothing else changed.
      const std::vector<std::uint8_t> file = FileBytes();
      for (std::int64_t i = 0; i < kFileBytes; ++i) {
        const bool inHeader = i >= at && i < at + TBlobBlockIO::kHeaderSize;
        const std::uint8_t want = inHeader ? raw[i - at] : ByteAt(i);
        ASSERT_EQ(file[static_cast<std::size_t>(i)], want) << "byte " << i;
      }
    }
  }
}

TEST_F(BlobBlockIOTest, OneWordAndTheFreeHeadChangeOnlyTheirFourBytes) {
  struct Case {
    const char* what;
    std::function<void(TBlobBlockIO&)> write;
    std::int64_t at;  // where the four bytes of `value` land
    std::int32_t value;
  };
  const Case cases[] = {
      {"owner word of block 2", [](TBlobBlockIO& io) { io.WriteWord(2 * kBlock, BlobBlockWord::wOwner, 99); },
       2 * kBlock + 12, 99},
      {"field word of the last block",
       [](TBlobBlockIO& io) { io.WriteWord((kBlocks - 1) * kBlock, BlobBlockWord::wField, -5); },
       (kBlocks - 1) * kBlock + 20, -5},
      {"free head", [](TBlobBlockIO& io) { io.WriteFreeHead(5 * kBlock); }, 4, 5 * kBlock},
      {"no free block", [](TBlobBlockIO& io) { io.WriteFreeHead(-1); }, 4, -1},
  };
  for (const bool withImage : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (withImage ? ", image" : ", no image"));
      SetUp();
      auto io = Open(withImage);
      if (withImage) {
        ASSERT_EQ(io->LoadIntoImage(0, kBlocks), kBlocks);
      }
      const std::uint64_t writes = io->Writes();
      c.write(*io);
      EXPECT_EQ(io->Writes(), writes + 1);
      // Read back through the object (the image must have taken the change) ...
      std::uint8_t word[4];
      io->ReadAt(c.at, word, 4);
      EXPECT_EQ(table_test::Get32(std::vector<std::uint8_t>(word, word + 4), 0), c.value);
      io->Close();
      // ... and from the file.
      const std::vector<std::uint8_t> file = FileBytes();
      EXPECT_EQ(table_test::Get32(file, static_cast<std::size_t>(c.at)), c.value);
      for (std::int64_t i = 0; i < kFileBytes; ++i) {
        if (i >= c.at && i < c.at + 4) continue;
        ASSERT_EQ(file[static_cast<std::size_t>(i)], ByteAt(i)) << "byte " << i;
      }
    }
  }
}

TEST_F(BlobBlockIOTest, ReadsDeliverTheFileBytesFromTheImageOrTheFile) {
  struct Case {
    std::int64_t offset;
    std::size_t count;
  };
  const Case cases[] = {
      {0, 24},                                          // the header block's header
      {kBlock + 10, 20},                                // inside one block
      {kBlock - 8, 16},                                 // across a block boundary
      {0, static_cast<std::size_t>(kFileBytes)},        // the whole file
      {kFileBytes - 4, 4},                              // the last bytes
      {5, 0},                                           // nothing
  };
  // Loaded: none, the first two blocks, every block.
  for (const std::int32_t loaded : {-1, 0, 2, kBlocks}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("loaded " + std::to_string(loaded) + ", offset " + std::to_string(c.offset) +
                   ", count " + std::to_string(c.count));
      auto io = Open(loaded >= 0);
      if (loaded > 0) {
        ASSERT_EQ(io->LoadIntoImage(0, loaded), loaded);
      }
      std::vector<std::uint8_t> got(c.count, 0xEE);
      io->ReadAt(c.offset, got.data(), c.count);
      for (std::size_t i = 0; i < c.count; ++i) {
        ASSERT_EQ(got[i], ByteAt(c.offset + static_cast<std::int64_t>(i))) << "byte " << i;
      }
      EXPECT_EQ(io->Failures(), 0);
    }
  }
}

// A large read past what the image holds goes around the image in one call; the file
// here is long enough for that (more than one slab of blocks).
TEST_F(BlobBlockIOTest, ALargeReadAroundTheImageDeliversTheFileBytes) {
  const auto blocks = static_cast<std::int64_t>(TCachedFile::kSlabBlocks) * 3;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(blocks * kBlock));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = ByteAt(static_cast<std::int64_t>(i));
  table_test::WriteBytes(Path(), bytes);
  auto io = Open(true);
  ASSERT_GT(io->LoadIntoImage(0, 1), 0);  // the image holds the first block only
  std::vector<std::uint8_t> got(bytes.size() - 10);
  io->ReadAt(10, got.data(), got.size());
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], bytes[i + 10]) << "byte " << i;
  EXPECT_EQ(io->HeldBlock(blocks - 1), nullptr) << "the read around the image fills nothing";
}

TEST_F(BlobBlockIOTest, ShortReadsAndReadsPastTheEndFailWithTheFileLayersText) {
  struct Case {
    const char* what;
    std::int64_t offset;
    std::size_t count;
  };
  const Case cases[] = {
      {"a header that runs past the end", kFileBytes - 8, TBlobBlockIO::kHeaderSize},
      {"the byte after the last", kFileBytes, 1},
      {"a block number past the end", std::int64_t{kBlock} * (kBlocks + 3), TBlobBlockIO::kHeaderSize},
      {"the whole file and one byte more", 0, static_cast<std::size_t>(kFileBytes) + 1},
  };
  for (const bool withImage : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (withImage ? ", image" : ", no image"));
      // With the whole file in the image, the image serves what it holds and the rest
      // goes to the file: the failure is the file's for that rest.
      const std::int64_t held =
          withImage ? std::clamp<std::int64_t>(kFileBytes - c.offset, 0, static_cast<std::int64_t>(c.count)) : 0;
      const std::string fileText =
          FileLayerReadText(c.offset + held, c.count - static_cast<std::size_t>(held));
      ASSERT_NE(fileText, "<none>");
      auto io = Open(withImage);
      if (withImage) {
        ASSERT_EQ(io->LoadIntoImage(0, kBlocks), kBlocks);
      }
      std::vector<std::uint8_t> buffer(c.count);
      EXPECT_EQ(TextOf<EBlobError>([&] { io->ReadAt(c.offset, buffer.data(), c.count); }), fileText);
      EXPECT_EQ(io->Failures(), 1);
      // A salvaging reader gets the file layer's own failure instead.
      io->SetSalvage();
      EXPECT_EQ(TextOf<EInOutError>([&] { io->ReadAt(c.offset, buffer.data(), c.count); }), fileText);
      EXPECT_EQ(io->Failures(), 2);
    }
  }
}

TEST_F(BlobBlockIOTest, ReadingAHeaderPastTheEndFails) {
  auto io = Open(false);
  EXPECT_NE(TextOf<EBlobError>([&] { io->ReadHeader(kBlocks * kBlock); }), "<none>");
  EXPECT_EQ(io->Failures(), 1);
}

TEST_F(BlobBlockIOTest, TheImageLoadsBlocksOnlyUpToTheEndOfTheFile) {
  struct Case {
    std::int64_t first;
    std::int32_t count;
    std::int32_t held;
  };
  const Case cases[] = {
      {0, kBlocks, kBlocks},
      {kBlocks - 2, 5, 2},   // two blocks left before the end
      {kBlocks, 1, 0},       // the first block number past the end
      {kBlocks + 7, 3, 0},   // far past it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("first " + std::to_string(c.first) + ", count " + std::to_string(c.count));
    auto io = Open(true);
    EXPECT_EQ(io->LoadIntoImage(c.first, c.count), c.held);
    for (std::int64_t b = c.first; b < c.first + c.count; ++b) {
      const std::uint8_t* block = io->HeldBlock(b);
      if (b >= c.first + c.held) {
        EXPECT_EQ(block, nullptr) << "block " << b;
        continue;
      }
      ASSERT_NE(block, nullptr) << "block " << b;
      for (std::int32_t i = 0; i < kBlock; ++i) ASSERT_EQ(block[i], ByteAt(b * kBlock + i)) << "block " << b;
    }
    EXPECT_EQ(io->Failures(), 0);
  }
}

TEST_F(BlobBlockIOTest, WritesKeepTheImageEqualToTheFile) {
  struct Case {
    const char* what;
    std::int64_t offset;
    std::size_t count;
    bool keep;
  };
  const Case cases[] = {
      {"part of a block", kBlock + 30, 10, false},
      {"two whole blocks, passing the image by", 2 * kBlock, 2 * kBlock, false},
      {"two whole blocks, kept in the image", 2 * kBlock, 2 * kBlock, true},
      {"across a boundary", 5 * kBlock - 3, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    auto io = Open(true);
    ASSERT_EQ(io->LoadIntoImage(0, kBlocks), kBlocks);
    const std::vector<std::uint8_t> data(c.count, 0x5A);
    io->WriteAt(c.offset, data.data(), c.count, c.keep);
    std::vector<std::uint8_t> got(static_cast<std::size_t>(kFileBytes));
    io->ReadAt(0, got.data(), got.size());
    io->Close();
    const std::vector<std::uint8_t> file = FileBytes();
    EXPECT_EQ(got, file);
    for (std::int64_t i = 0; i < kFileBytes; ++i) {
      const bool written = i >= c.offset && i < c.offset + static_cast<std::int64_t>(c.count);
      ASSERT_EQ(file[static_cast<std::size_t>(i)], written ? 0x5A : ByteAt(i)) << "byte " << i;
    }
  }
}

TEST_F(BlobBlockIOTest, ARefusedWriteFailsWithItsTextAndIsCounted) {
  sv_test::FailingWrites fs;
  const sv_test::ScopedFileSystem installed(fs);
  for (const bool withImage : {false, true}) {
    SCOPED_TRACE(withImage ? "image" : "no image");
    auto io = Open(withImage);
    fs.Arm({".blb"}, {0});
    const std::uint64_t writes = io->Writes();
    EXPECT_EQ(TextOf<EBlobError>([&] { io->WriteWord(kBlock, BlobBlockWord::wNext, 7); }),
              sv_test::FailingWrites::kMessage);
    EXPECT_EQ(io->Failures(), 1);
    EXPECT_EQ(io->Writes(), writes + 1) << "a write that fails may have changed bytes";
    // The next write goes through.
    io->WriteWord(kBlock, BlobBlockWord::wNext, 7);
    EXPECT_EQ(io->ReadHeader(kBlock).Next, 7);
    fs.Disarm();
    io->Close();
    SetUp();
  }
}

TEST_F(BlobBlockIOTest, AClosedOrMissingFileFails) {
  TBlobBlockIO io;
  std::uint8_t buffer[4];
  EXPECT_EQ(TextOf<EBlobError>([&] { io.ReadAt(0, buffer, 4); }), EngineText::kBlobNotOpen);
  EXPECT_NE(TextOf<EBlobError>([&] { io.Open(dir_ / "missing.blb", true); }), "<none>");
  EXPECT_FALSE(io.IsOpen());

  io.Open(Path(), true);
  EXPECT_TRUE(io.IsOpen());
  io.Close();
  EXPECT_FALSE(io.IsOpen());
  EXPECT_EQ(TextOf<EBlobError>([&] { io.ReadAt(0, buffer, 4); }), EngineText::kBlobNotOpen);
}

TEST_F(BlobBlockIOTest, TruncateCutsTheFileAndCountsAsAWrite) {
  auto io = Open(true);
  ASSERT_EQ(io->LoadIntoImage(0, kBlocks), kBlocks);
  const std::uint64_t writes = io->Writes();
  io->Truncate(3 * kBlock);
  EXPECT_EQ(io->Writes(), writes + 1);
  EXPECT_EQ(io->Size(), 3 * kBlock);
  std::uint8_t buffer[4];
  EXPECT_NE(TextOf<EBlobError>([&] { io->ReadAt(3 * kBlock, buffer, 4); }), "<none>")
      << "the image must not serve bytes cut from the file";
}

}  // namespace
