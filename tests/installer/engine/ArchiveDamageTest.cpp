// Damaged archives, full disks and cancels: each is reported with its message, and the
// existing target stays as it was with no temporary file left beside it.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/installer/engine/ArchiveFixtureSupport.h"

namespace {

// Byte positions in an archive: header 1 starts at 5.
constexpr std::size_t H1 = 5;
// All but H1 count from the start of a header, so the first header's next link sits at byte 5 +
// 124 = 129. Bytes 0 to 3 of the archive hold the member count and byte 4 the spanned flag.
constexpr std::size_t NameAt = 20, NextAt = 124, SizeAt = 128, DataAt = 132, CompAt = 136,
                      EndAt = 16, VersionAt = 148;

// Stores the value low byte first. The cast to unsigned keeps the shifts well defined for negative
// values such as -1. The vector is not grown, so at + 3 must lie inside it.
void Set32(Bytes& b, std::size_t at, std::int32_t value) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}
// Copies the bytes because header fields need not be aligned: with H1 at 5, the next link starts
// at the odd position 129.
std::int32_t Get32(const Bytes& b, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, &b[at], 4);
  return v;
}

// Each test starts from an archive of two members and a folder that already holds a different
// first.txt, so a failed extraction has something to spoil. Two members are needed for the cases
// that follow the link from header 1 to header 2.
class ArchiveDamageTest : public ArchiveTest {
 protected:
  void SetUp() override {
    first = TextBytes(200000, 11);
    firstPath = Source("first.txt", first);
    secondPath = Source("second.bin", RandomBytes(5000, 12));
    Add({firstPath, secondPath});
    good = ReadBytes(archive);
    dest = tmp.Path("dest");
    WriteBytes(dest + "/first.txt", old);
  }
  // The existing target is untouched and nothing else was left in the folder.
  void ExpectTargetKept() {
    // The bytes show that the old file was not overwritten; the folder listing shows a leftover
    // temporary as a second name.
    EXPECT_EQ(ReadBytes(dest + "/first.txt"), old);
    EXPECT_EQ(FolderFiles(dest), std::vector<std::string>{"first.txt"});
  }

  Bytes first, good;
  const Bytes old = TextBytes(33, 13);
  std::string firstPath, secondPath, dest;
};

TEST_F(ArchiveDamageTest, EachDamageIsReportedAndTheTargetIsKept) {
  const std::string corrupt =
      "Could not read the file headers for the compressed file. The Archive file could possible "
      "be corrupt";
  // Only the start of the message: the loop below compares as many characters as the expected text
  // has.
  const std::string damaged = "The compressed data of the file " + firstPath;
  const std::string size = "The decompressed file's size does not match with the actual size of "
                           "the file.  The file is " + firstPath;
  // Position of the second header, taken from the undamaged archive. The byte before it is the
  // last one of the first member's stream.
  const std::int32_t next1 = Get32(good, H1 + NextAt);
  const struct {
    const char* label;
    // A std::function rather than a plain function pointer, because some of the lambdas capture
    // next1.
    std::function<void(Bytes&)> damage;
    std::string message;
  } cases[] = {
      {"count beyond what the file holds", [](Bytes& b) { Set32(b, 0, 1000); }, corrupt},
      {"negative count", [](Bytes& b) { Set32(b, 0, -1); }, corrupt},
      {"unknown spanned flag", [](Bytes& b) { b[4] = 2; }, corrupt},
      {"spanned flag on a one-file archive", [](Bytes& b) { b[4] = 1; }, corrupt},
      {"name longer than its slot", [](Bytes& b) { b[H1 + NameAt] = 101; }, corrupt},
      {"version longer than its slot", [](Bytes& b) { b[H1 + VersionAt] = 21; }, corrupt},
      {"blank name", [](Bytes& b) { b[H1 + NameAt] = 0; }, corrupt},
      {"next header pointing back", [](Bytes& b) { Set32(b, H1 + NextAt, 100); }, corrupt},
      {"next header past the file",
       [](Bytes& b) { Set32(b, H1 + NextAt, static_cast<std::int32_t>(b.size()) + 10); }, corrupt},
      {"second header's link past the file",
       [next1](Bytes& b) { Set32(b, static_cast<std::size_t>(next1) + NextAt, 1 << 30); }, corrupt},
      {"data start past the file",
       [](Bytes& b) { Set32(b, H1 + DataAt, static_cast<std::int32_t>(b.size()) + 1); }, corrupt},
      {"negative file size", [](Bytes& b) { Set32(b, H1 + SizeAt, -5); }, corrupt},
      {"cut in the second member", [](Bytes& b) { b.resize(b.size() - 100); }, corrupt},
      {"cut inside the count", [](Bytes& b) { b.resize(3); }, corrupt},
      {"flipped byte in the stream", [](Bytes& b) { b[H1 + 172 + 500] ^= 0x55; }, damaged},
      {"checksum of the stream damaged",
       [next1](Bytes& b) { b[static_cast<std::size_t>(next1) - 1] ^= 1; }, damaged},
      {"stream cut before its end",
       [](Bytes& b) {
         // Compressed size and end position drop by the same 10 bytes, so they still agree with
         // each other and the stream itself is what comes up short.
         Set32(b, H1 + CompAt, Get32(b, H1 + CompAt) - 10);
         Set32(b, H1 + EndAt, Get32(b, H1 + EndAt) - 10);
       },
       damaged},
      {"stored size too small", [](Bytes& b) { Set32(b, H1 + SizeAt, 100000); }, size},
      {"stored size too large", [](Bytes& b) { Set32(b, H1 + SizeAt, 300000); }, size},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case damages a fresh copy, so damages do not add up.
    Bytes bytes = good;
    c.damage(bytes);
    WriteBytes(archive, bytes);
    compress.SetCompressedFile("");  // the headers of the last case are not reused
    const std::string message = MessageOf([&] { Extract({firstPath}, dest); });
    // substr also copes with a message shorter than expected, even an empty one: the comparison
    // then fails and the text is printed.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
    EXPECT_TRUE(compress.Abort);
    ExpectTargetKept();
  }
}

TEST_F(ArchiveDamageTest, AbortEndsAsACancelWithoutATemporary) {
  int aborted = 0;
  compress.OnAborted = [&](TObject*) { ++aborted; };
  int events = 0;
  compress.OnStatus = [&](TDnwlCompress& c, const TlzhFileStats&) {
    // The count of exactly 3 checked below also proves that no status event follows the one that
    // set Abort.
    if (++events == 3) c.Abort = true;
  };
  Extract({firstPath}, dest);  // returns normally
  EXPECT_EQ(aborted, 1);
  EXPECT_EQ(events, 3);
  ExpectTargetKept();

  // A handler's silent abort (EAbort) ends an extraction quietly, without OnAborted.
  compress.OnBeforeExtracting = [](TDnwlCompress&, const TlzhFileStats&) { throw EAbort(""); };
  // The status handler is still installed, but events already stands at 3, so its test for 3
  // cannot match again. Only the EAbort can end this run, and aborted stays at 1.
  Extract({firstPath}, dest);
  EXPECT_EQ(aborted, 1);
  ExpectTargetKept();
  compress.OnBeforeExtracting = nullptr;

  // Cancelling an add ends the same way.
  events = 0;
  // Without the reset above, the counter would already be past 3 and the handler would never
  // cancel. The source is 1 MiB so that the add lasts for at least three events.
  Add({Source("big.bin", RandomBytes(1 << 20, 14))});
  EXPECT_EQ(aborted, 2);

  // A cancelled copy is a cancel too, never a finished copy.
  events = 0;
  compress.CopyFile(firstPath, dest + "/first.txt");
  EXPECT_EQ(aborted, 3);
  ExpectTargetKept();
}

TEST_F(ArchiveDamageTest, AFullDiskKeepsTheTarget) {
  // The member unpacks to 200000 bytes, so the space runs out part way through writing it.
  files.capacity[dest] = 50000;  // the old target's 33 bytes and less than the member
  EXPECT_EQ(MessageOf([&] { Extract({firstPath}, dest); }), "The disk is full");
  ExpectTargetKept();

  // With OnFullDisk the extraction goes on and then fails its size check.
  int full = 0;
  compress.OnFullDisk = [&](TObject*) { ++full; };
  // The handler replaces the "disk is full" error, so the short output is only caught when its
  // size is compared with the stored one.
  EXPECT_NE(MessageOf([&] { Extract({firstPath}, dest); }).find("size does not match"),
            std::string::npos);
  // At least one call, since the number of refused writes depends on how the output is split up.
  EXPECT_GE(full, 1);
  ExpectTargetKept();

  // A copy onto the full disk.
  compress.OnFullDisk = nullptr;
  // With the handler cleared above, the copy has to raise the error itself.
  EXPECT_EQ(MessageOf([&] { compress.CopyFile(firstPath, dest + "/first.txt"); }),
            "The disk is full");
  ExpectTargetKept();

  // An add onto a full disk.
  files.capacity[tmp.Path("out")] = 1000;
  EXPECT_EQ(MessageOf([&] { Add({firstPath}); }), "The disk is full");
}

TEST_F(ArchiveDamageTest, CopyFileFollowsTheRuleAndKeepsTheDate) {
  // Under owNever the copy onto an existing file is skipped without an exception, which would fail
  // the test here.
  compress.Overwrite = TOverwriteType::owNever;
  compress.CopyFile(firstPath, dest + "/first.txt");
  ExpectTargetKept();

  compress.Overwrite = TOverwriteType::owAlways;
  std::vector<TlzhFileStats> events;
  // The stats arrive by reference, so each event is stored as a copy for the checks after the
  // call.
  compress.OnStatus = [&](TDnwlCompress&, const TlzhFileStats& s) { events.push_back(s); };
  compress.CopyFile(firstPath, dest + "/first.txt");
  EXPECT_EQ(ReadBytes(dest + "/first.txt"), first);
  double a = 0, b = 0;
  ASSERT_TRUE(files.GetFileDate(firstPath, a));
  ASSERT_TRUE(files.GetFileDate(dest + "/first.txt", b));
  // Exact equality of doubles is intended: the copy must carry the source's date over unchanged.
  EXPECT_EQ(a, b);
  // Has to stop the test when it fails, because back() on an empty vector is undefined.
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(events.back().FileFinished);
  EXPECT_EQ(events.back().FileDone, 200000);
  EXPECT_EQ(events.back().FilePercent, 100);
  EXPECT_EQ(events.back().FileName, firstPath);
  EXPECT_EQ(FolderFiles(dest), std::vector<std::string>{"first.txt"});

  // A missing source is reported with its own path, not the target's.
  EXPECT_EQ(MessageOf([&] { compress.CopyFile(tmp.Path("none"), dest + "/x"); }),
            "Cannot open the file " + tmp.Path("none"));
}

}  // namespace
