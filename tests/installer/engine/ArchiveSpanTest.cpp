// Spanning an archive over removable disks and extracting from the set. The drive is a
// folder with a capacity; the disk prompt swaps disks by moving files between the drive
// and a shelf, so the set is never all present at once.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/installer/engine/ArchiveFixtureSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t FloppyCapacity = 1457664;

class ArchiveSpanTest : public ArchiveTest {
 protected:
  // Puts every disk in the drive on the shelf and inserts disk n when the shelf has it
  // (a fresh disk otherwise).
  void InsertDisk(int n) {
    ++prompts;
    for (const auto& name : FolderFiles(drive)) fs::rename(drive + "/" + name, shelf + "/" + name);
    const std::string wanted = "files." + std::to_string(n);
    if (fs::exists(shelf + "/" + wanted)) fs::rename(shelf + "/" + wanted, drive + "/" + wanted);
  }
  void UseDrive(std::int64_t capacity) {
    fs::create_directories(drive);
    fs::create_directories(shelf);
    files.capacity[drive] = capacity;
    compress.OnNewDisk = [this](TDnwlCompress&, int disk, std::string&) { InsertDisk(disk); };
  }
  // The disks of the set, wherever each one is.
  std::vector<Bytes> Disks() {
    std::vector<Bytes> disks;
    for (int n = 1;; ++n) {
      const std::string name = "files." + std::to_string(n);
      if (fs::exists(drive + "/" + name)) {
        disks.push_back(ReadBytes(drive + "/" + name));
      } else if (fs::exists(shelf + "/" + name)) {
        disks.push_back(ReadBytes(shelf + "/" + name));
      } else {
        return disks;
      }
    }
  }
  std::int32_t CompressedSizeAlone(const std::string& path) {
    const std::string saved = archive;
    archive = tmp.Path("scratch/alone.1");
    Add({path});
    archive = saved;
    return ParseArchive(ReadBytes(tmp.Path("scratch/alone.1"))).headers.at(0).compressedSize;
  }

  std::string drive = tmp.Path("A");
  std::string shelf = tmp.Path("shelf");
  int prompts = 0;
};

TEST_F(ArchiveSpanTest, MembersCrossingDiskEndsComeBackByteIdentical) {
  // Member 1 stays on disk 1, member 2 crosses one disk end, member 3 ends exactly at the
  // end of disk 2 and member 4 crosses two disk ends.
  const Bytes m1 = TextBytes(100000, 21), m2 = RandomBytes(1600000, 22), m4 = RandomBytes(3000000, 24);
  const std::string p1 = Source("m1.txt", m1), p2 = Source("m2.bin", m2), p4 = Source("m4.bin", m4);
  compress.CompressionLevel = colNone;
  const std::int64_t table = 5 + 4 * 172;
  const std::int64_t c1 = CompressedSizeAlone(p1), c2 = CompressedSizeAlone(p2);
  const std::int64_t wanted = 2 * FloppyCapacity - table - c1 - c2;
  std::size_t fill = static_cast<std::size_t>(wanted - 100);
  Bytes m3;
  std::string p3;
  for (int attempt = 0; attempt < 6; ++attempt) {
    m3 = RandomBytes(fill, 23);
    p3 = Source("m3.bin", m3);
    const std::int64_t c3 = CompressedSizeAlone(p3);
    if (c3 == wanted) break;
    fill = static_cast<std::size_t>(static_cast<std::int64_t>(fill) + wanted - c3);
  }
  Add({p1}, lzcOverwrite, 1);
  Add({p2}, lzcOnlyAdd, 2);
  Add({p3}, lzcOnlyAdd, 3);
  Add({p4}, lzcOnlyAdd, 4);
  const Bytes single = ReadBytes(archive);
  const ParsedArchive source = ParseArchive(single);
  ASSERT_EQ(source.count, 4);
  ASSERT_EQ(table + source.headers[0].compressedSize + source.headers[1].compressedSize +
                source.headers[2].compressedSize,
            2 * FloppyCapacity)
      << "member 3 must end exactly at the end of disk 2";

  UseDrive(FloppyCapacity);
  compress.SetCompressedFile(archive);
  compress.SpanDisks(drive, "files.1");
  EXPECT_EQ(prompts, 5) << "disks 2 to 5, then disk 1 again for the final table";

  const std::vector<Bytes> disks = Disks();
  ASSERT_EQ(disks.size(), 5u);
  for (std::size_t i = 0; i + 1 < disks.size(); ++i) {
    EXPECT_EQ(static_cast<std::int64_t>(disks[i].size()), FloppyCapacity) << "disk " << i + 1;
  }
  const ParsedArchive spanned = ParseArchive(disks[0]);
  ASSERT_EQ(spanned.count, 4);
  EXPECT_EQ(spanned.spanned, 1);
  const struct {
    int startDisk, endDisk;
  } expected[] = {{1, 1}, {1, 2}, {2, 2}, {2, 5}};
  for (std::size_t i = 0; i < 4; ++i) {
    const ParsedHeader& h = spanned.headers[i];
    const ParsedHeader& s = source.headers[i];
    SCOPED_TRACE("member " + std::to_string(i + 1));
    EXPECT_EQ(h.position, 5 + 172 * static_cast<std::int64_t>(i));
    EXPECT_EQ(h.nextHeader, h.position + 172);
    EXPECT_EQ(h.startDisk, expected[i].startDisk);
    EXPECT_EQ(h.endDisk, expected[i].endDisk);
    EXPECT_EQ(h.fileName, s.fileName);
    EXPECT_EQ(h.fileSize, s.fileSize);
    EXPECT_EQ(h.compressedSize, s.compressedSize);
    EXPECT_EQ(h.uniqueID, s.uniqueID);
    EXPECT_EQ(h.fileDate, s.fileDate);
    EXPECT_TRUE(h.paddingZero);
    EXPECT_EQ(MemberStream(disks, h), MemberStream({single}, s));
  }
  EXPECT_EQ(spanned.headers[0].dataStart, table);
  EXPECT_EQ(spanned.headers[2].endOffset, FloppyCapacity - 1);
  EXPECT_EQ(spanned.headers[3].dataStart, FloppyCapacity) << "the next member starts past the full disk";

  // Extract everything from the drive, disk 1 first.
  InsertDisk(1);
  prompts = 0;
  TDnwlCompress reader;
  reader.Files = &files;
  reader.OnNewDisk = compress.OnNewDisk;
  reader.SetCompressedFile(drive + "/files.1");
  EXPECT_EQ(reader.FileCount(), 4);
  TStringList list;
  for (const auto& p : {p1, p2, p3, p4}) list.Add(p);
  reader.SetFilesToProcess(list);
  const std::string dest = tmp.Path("dest");
  reader.ExtractDirectory = dest;
  reader.Extract();
  EXPECT_EQ(ReadBytes(dest + "/m1.txt"), m1);
  EXPECT_EQ(ReadBytes(dest + "/m2.bin"), m2);
  EXPECT_EQ(ReadBytes(dest + "/m3.bin"), m3);
  EXPECT_EQ(ReadBytes(dest + "/m4.bin"), m4);
  EXPECT_EQ(prompts, 4);
  ExpectNoTemporary(dest);
}

// A small set on a drive of 20000 bytes for the failures.
class SmallSpanTest : public ArchiveSpanTest {
 protected:
  void SetUp() override {
    content = RandomBytes(50000, 31);
    path = Source("data.bin", content);
    compress.CompressionLevel = colNone;
    Add({path}, lzcOverwrite, 1);
    UseDrive(20000);
    compress.SetCompressedFile(archive);
    compress.SpanDisks(drive, "files.1");
    InsertDisk(1);
    prompts = 0;
    dest = tmp.Path("dest");
    WriteBytes(dest + "/data.bin", old);
  }
  std::string Extracting() {
    archive = drive + "/files.1";
    return MessageOf([&] { Extract({path}, dest); });
  }
  void ExpectTargetKept() {
    EXPECT_EQ(ReadBytes(dest + "/data.bin"), old);
    EXPECT_EQ(FolderFiles(dest), std::vector<std::string>{"data.bin"});
  }

  Bytes content;
  const Bytes old = TextBytes(10, 32);
  std::string path, dest;
};

TEST_F(SmallSpanTest, MissingDisksAndCancelledPromptsKeepTheTarget) {
  compress.OnNewDisk = nullptr;
  EXPECT_EQ(Extracting(), "Could not open the correct disk file 2");
  ExpectTargetKept();

  // A prompt that never brings the disk: four attempts, then the last path tried.
  compress.OnNewDisk = [&](TDnwlCompress&, int, std::string&) { ++prompts; };
  EXPECT_EQ(Extracting(), "Cannot open the compressed file " + drive + "\\files.2");
  EXPECT_EQ(prompts, 4);
  ExpectTargetKept();

  // A cancelled prompt is a cancel.
  int aborted = 0;
  compress.OnAborted = [&](TObject*) { ++aborted; };
  compress.OnNewDisk = [&](TDnwlCompress& c, int, std::string&) { c.Abort = true; };
  EXPECT_EQ(Extracting(), "");
  EXPECT_EQ(aborted, 1);
  ExpectTargetKept();

  // With every disk brought in turn the member arrives whole.
  compress.OnNewDisk = [this](TDnwlCompress&, int disk, std::string&) { InsertDisk(disk); };
  EXPECT_EQ(Extracting(), "");
  EXPECT_EQ(ReadBytes(dest + "/data.bin"), content);
}

TEST_F(SmallSpanTest, SpanningFailuresAndAppendingToASet) {
  // Appending to a spanned set is refused.
  const std::string single = archive;
  compress.SetCompressedFile(drive + "/files.1");
  const std::string other = Source("other.bin", RandomBytes(10, 33));
  TStringList list;
  list.Add(other);
  compress.SetFilesToProcess(list);
  EXPECT_NE(MessageOf([&] { compress.Add(lzcOnlyAdd, 2); }).find("spanned over disks"),
            std::string::npos);

  const std::string drive2 = tmp.Path("B");
  fs::create_directories(drive2);
  files.capacity[drive2] = 20000;
  compress.SetCompressedFile(single);
  compress.OnNewDisk = nullptr;
  EXPECT_EQ(MessageOf([&] { compress.SpanDisks(drive2, "files.1"); }),
            "There was no event handler for the OnNewDisk event, therefore no new disk could be "
            "inserted");
  EXPECT_TRUE(compress.Abort);

  // A disk too small even for the rest of one chunk.
  compress.OnNewDisk = [&](TDnwlCompress&, int, std::string& folder) {
    folder = tmp.Path("tiny");
    fs::create_directories(folder);
    files.capacity[folder] = 100;
  };
  EXPECT_EQ(MessageOf([&] { compress.SpanDisks(drive2, "files.1"); }),
            "There is too little space on this disk to operate");

  // A cancelled prompt while spanning ends as a cancel.
  int aborted = 0;
  compress.OnAborted = [&](TObject*) { ++aborted; };
  compress.OnNewDisk = [&](TDnwlCompress& c, int, std::string&) { c.Abort = true; };
  fs::remove(drive2 + "/files.1");
  compress.SpanDisks(drive2, "files.1");
  EXPECT_EQ(aborted, 1);
}

}  // namespace
