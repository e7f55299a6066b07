// The self-extracting setup file (loading program, setup.1, files.1, trailer), extraction
// from inside it at its offset, damaged trailers, and the remote file list.
#include <gtest/gtest.h>

#include <cstring>

#include "installer/engine/cmp_DistributionFiles.h"
#include "platform/core/MemoryStream.h"
#include "tests/installer/engine/ArchiveFixtureSupport.h"

namespace {

// Copies four bytes into an integer in the machine's own byte order. memcpy is used because the
// offset need not be a multiple of four; nothing checks the range, so at + 4 must not pass the end
// of b.
std::int32_t Int32At(const Bytes& b, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, &b[at], 4);
  return v;
}
// Overwrites four bytes in place and never grows b, so they must already exist.
void Set32(Bytes& b, std::size_t at, std::int32_t value) { std::memcpy(&b[at], &value, 4); }

// SetUp leaves the loader's bytes alone in setup.exe and builds setup.1 and files.1 as separate
// archives. MakeSelfExtractor then appends to setup.exe, so a test must call it before it reads a
// trailer.
class DistributionFilesTest : public ArchiveTest {
 protected:
  void SetUp() override {
    // The odd length makes setup.1 start at offset 30001 in the finished file, which is not a
    // multiple of four.
    loader = RandomBytes(30001, 41);
    WriteBytes(setupExe, loader);
    for (int i = 0; i < 3; ++i) {
      contents.push_back(i == 1 ? RandomBytes(9000, 42) : TextBytes(40000 + i, 43 + i));
      paths.push_back(Source("file" + std::to_string(i) + ".dat", contents.back()));
    }
    // Add writes to whatever archive names at that moment, so it is set again before each call. It
    // still names files.1 when a test begins.
    archive = setup1;
    Add({Source("installer.exe", RandomBytes(5000, 50))});
    archive = files1;
    // All three members share the identifier 2000, which lies outside the indexed range and may
    // therefore repeat.
    Add(paths, lzcOverwrite, 2000);
  }

  std::string setupExe = tmp.Path("build/setup.exe");
  std::string setup1 = tmp.Path("build/setup.1");
  std::string files1 = tmp.Path("build/files.1");
  Bytes loader;
  std::vector<Bytes> contents;
  std::vector<std::string> paths;
};

TEST_F(DistributionFilesTest, MembersAreExtractedFromInsideTheSetupFile) {
  const Bytes s1 = ReadBytes(setup1), f1 = ReadBytes(files1);
  const TSelfExtractorTrailer made = MakeSelfExtractor(setupExe, setup1, files1, files);
  const Bytes exe = ReadBytes(setupExe);
  const std::size_t length = exe.size();
  // The 56 bytes are a 16-byte marker field, four 32-bit positions and 24 zero bytes: 16 + 16 +
  // 24.
  ASSERT_EQ(length, loader.size() + s1.size() + f1.size() + 56);

  // The trailer, byte by byte.
  const std::size_t t = length - 56;
  // The marker is stored with its length in front: 14, then the 14 letters in bytes 1 to 14, then
  // a zero in byte 15.
  EXPECT_EQ(exe[t], 14);
  EXPECT_EQ(std::string(exe.begin() + static_cast<std::ptrdiff_t>(t) + 1,
                        exe.begin() + static_cast<std::ptrdiff_t>(t) + 15),
            "SELFEXTRACTING");
  EXPECT_EQ(exe[t + 15], 0);
  // The positions are start and end of setup.1, then start and end of files.1, and an end is the
  // last byte that belongs to the part. A setup.1 of 5200 bytes would give 30001, 35200 and 35201.
  EXPECT_EQ(Int32At(exe, t + 16), static_cast<std::int32_t>(loader.size()));
  EXPECT_EQ(Int32At(exe, t + 20), static_cast<std::int32_t>(loader.size() + s1.size() - 1));
  EXPECT_EQ(Int32At(exe, t + 24), static_cast<std::int32_t>(loader.size() + s1.size()));
  // files.1 ends on the byte directly in front of the trailer.
  EXPECT_EQ(Int32At(exe, t + 28), static_cast<std::int32_t>(t - 1));
  EXPECT_TRUE(std::all_of(exe.begin() + static_cast<std::ptrdiff_t>(t) + 32, exe.end(),
                          [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(loader.begin(), loader.end(), exe.begin()));

  const TSelfExtractorTrailer read = ReadTrailer(setupExe, files);
  EXPECT_EQ(read, made);

  // The archive inside, read by the parser at its offset and extracted by the component.
  const auto offset = static_cast<std::size_t>(read.FilesOffset(setupExe));
  // The headers were written while files.1 stood alone, so their positions count from the
  // archive's own start. Parser and stream reader both need the offset to find them inside
  // setup.exe.
  const ParsedArchive parsed = ParseArchive(exe, offset);
  ASSERT_EQ(parsed.count, 3);
  for (std::size_t i = 0; i < 3; ++i) {
    std::size_t consumed = 0;
    EXPECT_EQ(InflateStream(MemberStream({exe}, parsed.headers[i], offset), consumed), contents[i]);
  }
  archive = setupExe;
  compress.Offset = read.FilesStart;
  // Offset is set before the component reads the headers; with offset 0 it would take the loader's
  // first bytes for the member table.
  compress.SetCompressedFile(setupExe);
  EXPECT_EQ(compress.FileCount(), 3);
  const std::string dest = tmp.Path("installed");
  Extract(paths, dest);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ReadBytes(dest + "/file" + std::to_string(i) + ".dat"), contents[i]);
  }
  // setup.1 at its own offset.
  compress.Offset = read.SetupStart;
  // The headers are read again for the new offset. One member instead of three shows that the list
  // now comes from setup.1.
  compress.ReadHeaders();
  EXPECT_EQ(compress.FileCount(), 1);
}

// A files.1 that does not exist is accepted and leaves its two positions at zero, while a missing
// setup.1 makes the call fail.
TEST_F(DistributionFilesTest, WithoutFilesTheTrailerFollowsSetupDirectly) {
  const TSelfExtractorTrailer made =
      MakeSelfExtractor(setupExe, setup1, tmp.Path("build/none.1"), files);
  EXPECT_EQ(made.FilesStart, 0);
  EXPECT_EQ(made.FilesEnd, 0);
  const Bytes exe = ReadBytes(setupExe);
  // SetupEnd is the last byte of setup.1, so the trailer starts one byte later.
  EXPECT_EQ(static_cast<std::size_t>(made.SetupEnd) + 1, exe.size() - 56);
  EXPECT_EQ(ReadTrailer(setupExe, files), made);
  try {
    // FilesOffset throws here; a returned zero would point at the loader.
    made.FilesOffset(setupExe);
    ADD_FAILURE() << "a setup file without files.1 has no files offset";
  } catch (const EDistributionFiles& e) {
    EXPECT_STREQ(e.what(), ("The self-extracting file " + setupExe +
                            " holds no archive of install files").c_str());
  }
  EXPECT_EQ(MessageOf([&] { MakeSelfExtractor(setupExe, tmp.Path("build/missing.1"), files1, files); }),
            "Cannot create the self-extracting exe because " + tmp.Path("build/missing.1") +
                " could not be loaded onto " + setupExe);
}

TEST_F(DistributionFilesTest, DamagedTrailersAreReported) {
  MakeSelfExtractor(setupExe, setup1, files1, files);
  const Bytes good = ReadBytes(setupExe);
  const std::size_t t = good.size() - 56;
  const std::string message = "Could not read the extraction info from the archive file " +
                              setupExe +
                              " when trying to find the correct offset into the self extracting file";
  // Each case edits one spot of an intact file, with t as the trailer's start. Ends are inclusive,
  // so a files start equal to the setup end already overlaps by one byte, and a files end equal to
  // t already touches the trailer. The marker case stays readable because the positions alone
  // decide.
  const struct {
    const char* label;
    std::function<void(Bytes&)> damage;
    bool readable;
  } cases[] = {
      {"marker changed (not checked)", [t](Bytes& b) { b[t + 3] = 'x'; }, true},
      {"shorter than a trailer", [](Bytes& b) { b.resize(40); }, false},
      {"negative setup start", [t](Bytes& b) { Set32(b, t + 16, -1); }, false},
      {"setup end before its start", [t](Bytes& b) { Set32(b, t + 20, 5); }, false},
      {"files inside setup",
       [t](Bytes& b) { Set32(b, t + 24, Int32At(b, t + 20)); }, false},
      {"files end before its start",
       [t](Bytes& b) { Set32(b, t + 28, Int32At(b, t + 24) - 1); }, false},
      {"files end inside the trailer", [t](Bytes& b) { Set32(b, t + 28, static_cast<std::int32_t>(t)); }, false},
      {"setup end past the file", [t](Bytes& b) { Set32(b, t + 20, 1 << 30); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case starts from the intact bytes again, so damage does not add up.
    Bytes bytes = good;
    c.damage(bytes);
    WriteBytes(setupExe, bytes);
    // MessageOf gives an empty string when nothing is thrown, which is what a readable file must
    // produce.
    EXPECT_EQ(MessageOf([&] { ReadTrailer(setupExe, files); }), c.readable ? "" : message);
  }
  EXPECT_EQ(MessageOf([&] { ReadTrailer(tmp.Path("absent.exe"), files); }),
            "Could not read the extraction info from the archive file " + tmp.Path("absent.exe") +
                " when trying to find the correct offset into the self extracting file");
}

// An entry takes 72 bytes: a 32-bit number at 0, a double at 4, a 40-byte name slot at 12 and a
// 20-byte version slot at 52. The four-byte count in front moves the first entry's fields to 4, 8,
// 16 and 56.
TEST(FileListTest, EntriesRoundTripInTheirFixedLayout) {
  // Names of 39 and versions of 19 characters are the longest that still leave room for the
  // closing zero.
  const std::vector<TFileListEntry> entries = {
      {12345, 36526.5, std::string(39, 'N'), "4.2.0.17"},
      {0, 0, "Readme", ""},
      {-1, 1e-3, "x", std::string(19, '9')},
  };
  TMemoryStream stream;
  WriteFileList(stream, entries);
  ASSERT_EQ(stream.Size(), 4 + 72 * 3);
  Bytes bytes(static_cast<std::size_t>(stream.Size()));
  stream.Seek(0, soFromBeginning);
  stream.Read(bytes.data(), stream.Size());
  EXPECT_EQ(Int32At(bytes, 0), 3);
  EXPECT_EQ(Int32At(bytes, 4), 12345);
  double date = 0;
  std::memcpy(&date, &bytes[8], 8);
  EXPECT_EQ(date, 36526.5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[16])), std::string(39, 'N'));
  EXPECT_EQ(bytes[16 + 39], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4 + 52])), "4.2.0.17");

  // Writing leaves the position at the end, and ReadFileList reads from the current position, so
  // the stream is rewound first.
  stream.Seek(0, soFromBeginning);
  EXPECT_EQ(ReadFileList(stream, "list"), entries);

  // A longer version is cut; a longer name is refused before anything is written.
  TMemoryStream cut;
  WriteFileList(cut, {{1, 2, "n", std::string(25, 'v')}});
  cut.Seek(0, soFromBeginning);
  EXPECT_EQ(ReadFileList(cut, "cut")[0].Version, std::string(19, 'v'));
  TMemoryStream refused;
  try {
    WriteFileList(refused, {{1, 2, std::string(40, 'n'), ""}});
    ADD_FAILURE() << "a name of 40 characters must be refused";
  } catch (const EDistributionFiles& e) {
    EXPECT_NE(std::string(e.what()).find("longer than 39 characters"), std::string::npos);
  }
  // The size is still zero because the name is checked before even the count is written.
  EXPECT_EQ(refused.Size(), 0);
}

// The intact list is 4 + 2 * 72 = 148 bytes. A count of 3 would need 220, and 0x7fffffff entries
// would need far more bytes than 32 bits can count. The two memset cases fill a whole slot, so no
// closing zero is left; the second runs from byte 128 exactly to the end.
TEST(FileListTest, DamagedListsAreReported) {
  TMemoryStream stream;
  WriteFileList(stream, {{1, 2, "a", "1"}, {3, 4, "b", "2"}});
  Bytes good(static_cast<std::size_t>(stream.Size()));
  stream.Seek(0, soFromBeginning);
  stream.Read(good.data(), stream.Size());
  const struct {
    const char* label;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"count beyond the entries", [](Bytes& b) { Set32(b, 0, 3); }},
      {"huge count", [](Bytes& b) { Set32(b, 0, 0x7fffffff); }},
      {"negative count", [](Bytes& b) { Set32(b, 0, -2); }},
      {"cut inside the count", [](Bytes& b) { b.resize(2); }},
      {"cut inside an entry", [](Bytes& b) { b.resize(b.size() - 1); }},
      {"name without its end", [](Bytes& b) { std::memset(&b[4 + 12], 'n', 40); }},
      {"version without its end", [](Bytes& b) { std::memset(&b[4 + 72 + 52], 'v', 20); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes bytes = good;
    c.damage(bytes);
    TMemoryStream damaged;
    damaged.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    damaged.Seek(0, soFromBeginning);
    try {
      ReadFileList(damaged, "remote.lst");
      ADD_FAILURE() << "read without error";
    } catch (const EDistributionFiles& e) {
      // Each kind of damage gives the same message, which carries the name passed in as second
      // argument.
      EXPECT_STREQ(e.what(), "Cannot read the remote list of files: remote.lst");
    }
  }
}

}  // namespace
