// Files whose writes wait in memory for a flush: they must always read as the file will
// be once flushed (overlapping and block-straddling writes, gaps, truncates that cut and
// grow again), write nothing before the flush, flush in their fixed order (lower ranks
// first, every header last), flush on their own at the memory limit, and never drop a
// held byte when a flush fails.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/io/DeferredFile.h"
#include "platform/io/File.h"
#include "tests/engine/table/TableTestSupport.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/ForwardingFile.h"
#include "tests/support/ForwardingFileSystem.h"
#include "tests/support/ScopedFileSystem.h"

using namespace table_test;

namespace {

constexpr std::int64_t kBlock = TDeferredWriteSet::kBlockSize;

std::vector<std::uint8_t> Pattern(std::size_t n, int seed) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed * 31 + i * 7 + 1);
  return bytes;
}

std::vector<std::uint8_t> ReadAll(IFile& file) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
  if (!bytes.empty()) file.ReadAt(0, bytes.data(), bytes.size());
  return bytes;
}

// The same changes made to a deferred file and to a model of its bytes: after each one
// the file reads as the model (whole, and in pieces that start and end anywhere), the
// file beneath is untouched, and after the flush the file beneath holds the model.
TEST(DeferredFile, ReadsSeeEveryWriteAndTheFlushLeavesTheSameBytes) {
  struct Step {
    const char* what;
    char op;  // 'w' write, 't' truncate
    std::int64_t offset;  // of a write; the size of a truncate
    std::size_t count;
  };
  const std::vector<Step> steps = {
      {"inside the first block", 'w', 100, 50},
      {"overlapping the first write", 'w', 120, 200},
      {"straddling two blocks", 'w', kBlock - 10, 30},
      {"a whole block", 'w', 2 * kBlock, kBlock},
      {"beyond the end, leaving a gap", 'w', 6 * kBlock + 5, 40},
      {"covering several blocks at once", 'w', kBlock / 2, 3 * kBlock},
      {"cut inside a held block", 't', 3 * kBlock + 17, 0},
      {"grown again by truncate", 't', 5 * kBlock, 0},
      {"written after the cut", 'w', 4 * kBlock - 3, 9},
      {"cut below the file's own end", 't', 700, 0},
      {"grown by a write", 'w', 2 * kBlock + 1, 12},
  };
  for (bool fileHasBytes : {false, true}) {
    SCOPED_TRACE(fileHasBytes ? "over an existing file" : "over a new file");
    TempDir dir;
    const std::vector<std::uint8_t> original = fileHasBytes ? Pattern(5 * kBlock + 123, 9) : std::vector<std::uint8_t>{};
    WriteBytes(dir / "f", original);
    std::vector<std::uint8_t> model = original;
    auto set = TDeferredWriteSet::Make();
    auto file = set->Wrap(FileSystem().Open(dir / "f", FileOpenMode::ReadWrite), 0, 0);
    int seed = 0;
    const auto apply = [&](const Step& s) {
      if (s.op == 'w') {
        const auto bytes = Pattern(s.count, ++seed);
        file->WriteAt(s.offset, bytes.data(), bytes.size());
        const auto end = static_cast<std::size_t>(s.offset) + s.count;
        if (model.size() < end) model.resize(end, 0);
        std::copy(bytes.begin(), bytes.end(), model.begin() + s.offset);
      } else {
        file->Truncate(s.offset);
        model.resize(static_cast<std::size_t>(s.offset), 0);
      }
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      apply(s);
      ASSERT_EQ(file->Size(), static_cast<std::int64_t>(model.size()));
      ASSERT_EQ(ReadAll(*file), model);
      for (std::int64_t at : {std::int64_t{0}, std::int64_t{99}, kBlock - 1, kBlock + 7}) {
        std::vector<std::uint8_t> piece(kBlock + 50, 0xEE);
        const std::size_t got = file->ReadSomeAt(at, piece.data(), piece.size());
        const std::size_t expected =
            at >= static_cast<std::int64_t>(model.size()) ? 0 : std::min(piece.size(), model.size() - at);
        ASSERT_EQ(got, expected) << at;
        ASSERT_TRUE(std::equal(piece.begin(), piece.begin() + got, model.begin() + at)) << at;
      }
      ASSERT_EQ(ReadBytes(dir / "f"), original);  // nothing reached the file yet
    }
    set->Flush();
    EXPECT_EQ(set->HeldBytes(), 0);
    EXPECT_EQ(ReadBytes(dir / "f"), model);
    EXPECT_EQ(ReadAll(*file), model);

    // The blocks the flush gave up are used again: short writes into them read with the
    // file's bytes around them, or zeros past its end, never with what they held before.
    const std::vector<Step> again = {{"again inside the file", 'w', 300, 10},
                                     {"again past the end", 'w', 8 * kBlock + 9, 5}};
    for (const Step& s : again) {
      SCOPED_TRACE(s.what);
      apply(s);
      ASSERT_EQ(ReadAll(*file), model);
    }
    set->Flush();
    EXPECT_EQ(ReadBytes(dir / "f"), model);
  }
}

// The file system double that logs every write and truncate of the files it opens.
class LoggingFiles final : public sv_test::ForwardingFileSystem {
 public:
  std::vector<std::string> Log;
  std::unique_ptr<IFile> Open(const std::string& path, FileOpenMode mode) override {
    return std::make_unique<File>(*this, PosixFileSystem().Open(path, mode));
  }

 private:
  class File final : public sv_test::ForwardingFile {
   public:
    File(LoggingFiles& fs, std::unique_ptr<IFile> real) : ForwardingFile(std::move(real)), fs_(fs) {}
    void WriteAt(std::int64_t o, const void* b, std::size_t n) override {
      fs_.Log.push_back(Name() + " " + std::to_string(o) + "+" + std::to_string(n));
      Real().WriteAt(o, b, n);
    }
    void Truncate(std::int64_t s) override {
      fs_.Log.push_back(Name() + " cut " + std::to_string(s));
      Real().Truncate(s);
    }

   private:
    std::string Name() const { return Path().substr(Path().rfind('/') + 1); }
    LoggingFiles& fs_;
  };
};

// Lower ranks go first, each file's header bytes after every file's other bytes; runs of
// neighbouring blocks go out in one write; a truncate the file still owes comes before
// the file's writes.
TEST(DeferredFile, AFlushWritesRankByRankAndTheHeadersLast) {
  TempDir dir;
  WriteBytes(dir / "data", Pattern(3 * kBlock, 1));
  LoggingFiles logging;
  auto set = TDeferredWriteSet::Make();
  // Opened in the order index, data, so that the order below is the flush's own.
  auto index = set->Wrap(logging.Open(dir / "index", FileOpenMode::CreateNew), 1, 2 * kBlock);
  auto data = set->Wrap(logging.Open(dir / "data", FileOpenMode::ReadWrite), 0, 0);
  const auto bytes = Pattern(4 * kBlock, 2);
  index->WriteAt(0, bytes.data(), 10);             // header
  index->WriteAt(3 * kBlock, bytes.data(), kBlock);  // a page
  index->WriteAt(kBlock + 8, bytes.data(), 4);     // header
  data->Truncate(kBlock);
  data->WriteAt(kBlock, bytes.data(), 2 * kBlock);  // two neighbouring blocks
  index->WriteAt(5 * kBlock, bytes.data(), 8);     // another page, after a gap
  EXPECT_TRUE(logging.Log.empty());
  set->Flush();
  EXPECT_EQ(logging.Log, (std::vector<std::string>{
                             "data cut 4096",
                             "data 4096+8192",
                             "index 12288+4096",
                             "index 20480+8",
                             "index 0+8192",
                         }));
  EXPECT_EQ(ReadBytes(dir / "index").size(), static_cast<std::size_t>(5 * kBlock + 8));
  // Nothing is held any more: a second flush writes nothing.
  logging.Log.clear();
  set->Flush();
  EXPECT_TRUE(logging.Log.empty());
}

// Past its limit the set flushes everything held before it takes more, so it never holds
// more than the limit; the file beneath then has what was written before.
TEST(DeferredFile, TheSetFlushesWhenItWouldPassItsLimit) {
  TempDir dir;
  auto set = TDeferredWriteSet::Make(4 * kBlock);
  auto a = set->Wrap(FileSystem().Open(dir / "a", FileOpenMode::CreateNew), 0, 0);
  auto b = set->Wrap(FileSystem().Open(dir / "b", FileOpenMode::CreateNew), 1, 0);
  const auto bytes = Pattern(3 * kBlock, 3);
  a->WriteAt(0, bytes.data(), 3 * kBlock);
  b->WriteAt(0, bytes.data(), 10);
  EXPECT_EQ(set->HeldBytes(), 4 * kBlock);
  EXPECT_TRUE(ReadBytes(dir / "a").empty());
  b->WriteAt(kBlock, bytes.data(), 10);  // one more block: the first four go out
  EXPECT_EQ(set->HeldBytes(), kBlock);
  EXPECT_EQ(ReadBytes(dir / "a"), bytes);
  EXPECT_EQ(ReadBytes(dir / "b").size(), 10u);
  // A rewrite of a held block takes no room.
  b->WriteAt(kBlock + 100, bytes.data(), 10);
  EXPECT_EQ(set->HeldBytes(), kBlock);
  // A file its user closes keeps what it holds for the next flush.
  b.reset();
  EXPECT_EQ(set->HeldBytes(), kBlock);
  EXPECT_EQ(ReadBytes(dir / "b").size(), 10u);
  set->Flush();
  EXPECT_EQ(set->HeldBytes(), 0);
  EXPECT_EQ(ReadBytes(dir / "b").size(), static_cast<std::size_t>(kBlock + 110));
}

// A flush that fails raises the write error and keeps every block: the files read as
// before, and the next flush writes everything. A write that has to flush first and
// cannot changes nothing.
TEST(DeferredFile, AFailedFlushRaisesAndLosesNothing) {
  TempDir dir;
  sv_test::FailingWrites failing;
  const sv_test::ScopedFileSystem installed(failing);
  auto set = TDeferredWriteSet::Make(3 * kBlock);
  auto data = set->Wrap(FileSystem().Open(dir / "t.svd", FileOpenMode::CreateNew), 0, 0);
  auto index = set->Wrap(FileSystem().Open(dir / "t.ma1", FileOpenMode::CreateNew), 1, kBlock);
  const auto bytes = Pattern(2 * kBlock, 4);
  data->WriteAt(0, bytes.data(), 2 * kBlock);
  index->WriteAt(0, bytes.data(), 100);
  for (const char* failingFile : {".svd", ".ma1"}) {
    SCOPED_TRACE(failingFile);
    failing.ArmFrom({failingFile}, 0);
    try {
      set->Flush();
      ADD_FAILURE() << "the flush passed";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), sv_test::FailingWrites::kMessage);
    }
    EXPECT_EQ(set->HeldBytes(), 3 * kBlock);
    EXPECT_EQ(ReadAll(*data), bytes);
    // A write that needs one more block must flush first, fails, and is not made.
    const std::uint8_t more[4] = {1, 2, 3, 4};
    EXPECT_THROW(index->WriteAt(5 * kBlock, more, 4), EInOutError);
    EXPECT_EQ(index->Size(), 100);
    EXPECT_EQ(set->HeldBytes(), 3 * kBlock);
  }
  failing.Disarm();
  set->Flush();
  EXPECT_EQ(ReadBytes(dir / "t.svd"), bytes);
  EXPECT_EQ(ReadBytes(dir / "t.ma1"), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 100));
}

// Freeing the set and its files without a flush writes nothing.
TEST(DeferredFile, WhatIsNotFlushedNeverReachesTheFile) {
  TempDir dir;
  WriteBytes(dir / "f", Pattern(100, 5));
  {
    auto set = TDeferredWriteSet::Make();
    auto file = set->Wrap(FileSystem().Open(dir / "f", FileOpenMode::ReadWrite), 0, 0);
    const auto bytes = Pattern(kBlock, 6);
    file->WriteAt(50, bytes.data(), bytes.size());
    file->Truncate(10);
  }
  EXPECT_EQ(ReadBytes(dir / "f"), Pattern(100, 5));
}

}  // namespace
