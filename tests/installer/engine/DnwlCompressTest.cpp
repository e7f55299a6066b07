// The archive component's main paths: add at every level and extract again, checked
// field by field by the independent parser; statistics; appending; unique ids; names at
// the edge of their slot; the overwrite rules; percentages.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Cp1252.h"
#include "tests/installer/engine/ArchiveFixtureSupport.h"

namespace {

// One row of the round trip: a file is made for each size, from TextBytes or RandomBytes as text
// says, and the whole set is archived once per level.
struct RoundTripCase {
  const char* label;
  std::vector<std::size_t> sizes;
  bool text;
  std::vector<TCompressionLevel> levels;
};

const std::vector<TCompressionLevel> AllLevels = {colNone, colFastest, colDefault, colMax};

// The level bits zlib writes into the stream header for each of our levels.
int ExpectedFlevel(TCompressionLevel level) {
  switch (level) {
    // zlib writes 0 for its two lowest levels, so these bits cannot tell colNone from colFastest.
    case colNone:
    case colFastest: return 0;
    case colDefault: return 2;
    case colMax: return 3;
  }
  // Two header bits can never equal -1, so a level without a case here fails the comparison.
  return -1;
}

class DnwlCompressTest : public ArchiveTest {};

// Each archive is checked in three ways: by the parser that shares no code path with the
// extraction, by the component's statistics, and by extracting the members and comparing bytes and
// dates.
TEST_F(DnwlCompressTest, RoundTripAtEveryLevelAgreesWithTheIndependentParser) {
  // The sizes sit one below, on and one above 4096 and 65536, where an error in handling full
  // buffers would show. The 3 MiB rows (3145728 bytes) run at a single level each.
  const std::vector<RoundTripCase> cases = {
      {"no files", {}, false, AllLevels},
      {"an empty file", {0}, false, AllLevels},
      {"one byte", {1}, false, AllLevels},
      {"around 4 KiB", {4095, 4096, 4097}, true, AllLevels},
      {"around 64 KiB", {65535, 65536, 65537}, false, AllLevels},
      {"3 MiB random", {3u << 20}, false, {colFastest}},
      {"3 MiB text", {3u << 20}, true, {colMax}},
  };
  // The seed runs on through all cases and levels, so no two files get the same one.
  std::uint32_t seed = 1;
  for (const RoundTripCase& c : cases) {
    for (TCompressionLevel level : c.levels) {
      SCOPED_TRACE(std::string(c.label) + ", level " + std::to_string(level));
      std::vector<std::string> paths;
      std::vector<Bytes> contents;
      for (std::size_t i = 0; i < c.sizes.size(); ++i) {
        contents.push_back(c.text ? TextBytes(c.sizes[i], seed) : RandomBytes(c.sizes[i], seed));
        ++seed;
        paths.push_back(Source("f" + std::to_string(i) + ".bin", contents.back()));
      }
      compress.CompressionLevel = level;
      Add(paths, lzcOverwrite, 2007);  // one call: one identifier, outside the indexed range

      const Bytes bytes = ReadBytes(archive);
      if (c.sizes.empty()) {
        // Without members just the five-byte table remains, which is why the first header is
        // expected at position 5 below.
        EXPECT_EQ(bytes, Bytes({0, 0, 0, 0, 0}));
      }
      const ParsedArchive parsed = ParseArchive(bytes);
      ASSERT_EQ(parsed.count, static_cast<int>(c.sizes.size()));
      EXPECT_EQ(parsed.spanned, 0);
      // Follows the chain of members. The first header is at 5 and takes 172 bytes, so its data
      // starts at 177; with 1000 compressed bytes the member ends at 1176 and the next header is
      // at 1177.
      std::int64_t expectedPosition = 5;
      for (std::size_t i = 0; i < parsed.headers.size(); ++i) {
        const ParsedHeader& h = parsed.headers[i];
        SCOPED_TRACE("member " + std::to_string(i + 1));
        EXPECT_EQ(h.position, expectedPosition);
        // The stored number counts from 1, while the indexes used by GetFileStats and
        // IndexOfUniqueID count from 0.
        EXPECT_EQ(h.number, static_cast<int>(i + 1));
        EXPECT_EQ(h.fileName, paths[i]);
        EXPECT_EQ(h.fileSize, static_cast<std::int32_t>(c.sizes[i]));
        EXPECT_EQ(h.dataStart, h.position + 172);
        EXPECT_EQ(h.nextHeader, h.dataStart + h.compressedSize);
        EXPECT_EQ(h.endOffset, h.nextHeader - 1);
        EXPECT_EQ(h.startDisk, 0);
        EXPECT_EQ(h.endDisk, 0);
        EXPECT_EQ(h.uniqueID, 2007);
        EXPECT_EQ(h.version, "");
        EXPECT_TRUE(h.paddingZero);
        double date = 0;
        ASSERT_TRUE(files.GetFileDate(paths[i], date));
        // The dates are compared without a tolerance because the stored double must be the exact
        // value GetFileDate returns.
        EXPECT_EQ(h.fileDate, date);
        const Bytes stream = MemberStream({bytes}, h);
        // The level bits are in the second byte, so a shorter stream must stop the test before
        // that byte is read.
        ASSERT_GE(stream.size(), 2u);
        // The shift leaves the top two bits of the byte, which hold the level.
        EXPECT_EQ(stream[1] >> 6, ExpectedFlevel(level));
        std::size_t consumed = 0;
        EXPECT_EQ(InflateStream(stream, consumed), contents[i]);
        EXPECT_EQ(consumed, stream.size()) << "the stored size must be the stream's own";
        if (level == colNone) {
          // Data that is stored uncompressed still gets zlib's header, block headers and checksum,
          // so it cannot come out smaller than the file.
          EXPECT_GE(h.compressedSize, h.fileSize);
        }
        expectedPosition = h.nextHeader;
      }
      // The last member's next header is the end of the file, so there are no gaps between members
      // and no bytes behind them.
      EXPECT_EQ(expectedPosition, static_cast<std::int64_t>(bytes.size()));

      // The statistics answer from the list the add built, then from the file.
      EXPECT_EQ(compress.FileCount(), parsed.count);
      // The sums are 64-bit, since several sizes that each fit in 32 bits may not fit together.
      std::int64_t totalSize = 0, totalCompressed = 0;
      for (const auto& h : parsed.headers) {
        totalSize += h.fileSize;
        totalCompressed += h.compressedSize;
      }
      for (int i = 0; i < parsed.count; ++i) {
        const TlzhFileStats stats = compress.GetFileStats(i);
        const ParsedHeader& h = parsed.headers[static_cast<std::size_t>(i)];
        EXPECT_EQ(stats.FileName, h.fileName);
        EXPECT_EQ(stats.FileSize, h.fileSize);
        EXPECT_EQ(stats.CompressedSize, h.compressedSize);
        EXPECT_EQ(stats.CompressionPercent, ArchivePercent(h.compressedSize, h.fileSize));
        // The totals cover the whole archive and are therefore the same for each index.
        EXPECT_EQ(stats.TotalSize, totalSize);
        EXPECT_EQ(stats.TotalCompressed, totalCompressed);
        EXPECT_EQ(stats.TotalCompressionPercent, ArchivePercent(totalCompressed, totalSize));
        EXPECT_EQ(stats.Header.DataStart, h.dataStart);
      }

      // The seed has moved on for each file made, so every run that extracts something gets a
      // fresh folder. The runs without files share one, but write nothing.
      const std::string dest = tmp.Path("dest" + std::to_string(seed));
      std::vector<TlzhFileStats> events;
      compress.OnStatus = [&](TDnwlCompress&, const TlzhFileStats& s) { events.push_back(s); };
      Extract(paths, dest);
      // The handler refers to events, which ends with this pass of the loop, so it is removed
      // before the next pass can call it.
      compress.OnStatus = nullptr;
      for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string out = dest + "/f" + std::to_string(i) + ".bin";
        EXPECT_EQ(ReadBytes(out), contents[i]);
        double sourceDate = 0, extractedDate = 0;
        ASSERT_TRUE(files.GetFileDate(paths[i], sourceDate));
        ASSERT_TRUE(files.GetFileDate(out, extractedDate));
        EXPECT_EQ(extractedDate, sourceDate);
      }
      // An extraction without files need not send an event, so the last one is looked at only when
      // there were files.
      if (!paths.empty()) {
        ASSERT_FALSE(events.empty());
        EXPECT_TRUE(events.back().FileFinished);
        EXPECT_EQ(events.back().TotalDone, totalSize);
        // A set whose files are all empty ends at 0 percent, because ArchivePercent gives 0 when
        // the whole is 0.
        EXPECT_EQ(events.back().TotalPercent, totalSize == 0 ? 0 : 100);
      }
      ExpectNoTemporary(dest);
    }
  }
}

// 1 of 8 is 12.5 and goes down to 12, 3 of 8 is 37.5 and goes up to 38: a half goes to the even
// neighbour. 9 of 1 would be 900 and is held at 255, where a byte would wrap to 132. The last row
// needs 64-bit arithmetic, as 100 times the part no longer fits in 32 bits.
TEST_F(DnwlCompressTest, PercentsRoundHalvesToEvenAndNeverWrap) {
  const struct {
    std::int64_t part, whole;
    int percent;
  } cases[] = {
      {0, 0, 0},   {5, 0, 0},     {1, 8, 12},   {3, 8, 38},   {1, 3, 33},
      {2, 3, 67},  {50, 50, 100}, {9, 1, 255},  {1, 200, 0},  {3, 200, 2},
      {2147483647, 2147483647, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArchivePercent(c.part, c.whole), c.percent) << c.part << " of " << c.whole;
  }
}

TEST_F(DnwlCompressTest, AppendingLinksTheNewMembersBehindTheOldOnes) {
  const Bytes a = TextBytes(10000, 1), b = RandomBytes(3000, 2), c = TextBytes(70000, 3);
  const std::string pa = Source("a.txt", a), pb = Source("b.bin", b), pc = Source("c.txt", c);
  Add({pa, pb}, lzcOverwrite, 2001);
  const Bytes before = ReadBytes(archive);
  Add({pc}, lzcOnlyAdd, 2);
  const Bytes after = ReadBytes(archive);

  ASSERT_GT(after.size(), before.size());
  // The comparison skips the first four bytes, which hold the member count and change from 2 to 3.
  EXPECT_TRUE(std::equal(before.begin() + 4, before.end(), after.begin() + 4))
      << "old members are not rewritten";
  const ParsedArchive parsed = ParseArchive(after);
  ASSERT_EQ(parsed.count, 3);
  // The last old member already named the end of the file as its next header. The new header is
  // put exactly there, so the link is right without touching the old member.
  EXPECT_EQ(parsed.headers[1].nextHeader, static_cast<std::int32_t>(before.size()));
  EXPECT_EQ(parsed.headers[2].position, static_cast<std::int64_t>(before.size()));
  // Numbering starts again at 1 with each Add, so a number is not unique within an archive and is
  // not the member's index.
  EXPECT_EQ(parsed.headers[2].number, 1);
  EXPECT_EQ(parsed.headers[2].uniqueID, 2);

  EXPECT_EQ(compress.IndexOfUniqueID(1), -1);
  // The result is the zero-based index in the whole archive: identifier 2 belongs to the third
  // member.
  EXPECT_EQ(compress.IndexOfUniqueID(2), 2);
  const std::string dest = tmp.Path("dest");
  Extract({pa, pb, pc}, dest);
  EXPECT_EQ(ReadBytes(dest + "/a.txt"), a);
  EXPECT_EQ(ReadBytes(dest + "/b.bin"), b);
  EXPECT_EQ(ReadBytes(dest + "/c.txt"), c);

  // Appending to a missing archive starts one.
  archive = tmp.Path("out/new.1");
  // lzcOnlyAdd does not require the file to exist.
  Add({pc}, lzcOnlyAdd, 3);
  EXPECT_EQ(ParseArchive(ReadBytes(archive)).count, 1);
}

TEST_F(DnwlCompressTest, UniqueIdsFindTheirMemberAndAbsentOnesAreNotFound) {
  const std::string p1 = Source("one", TextBytes(100, 1)), p2 = Source("two", TextBytes(100, 2));
  Add({p1}, lzcOverwrite, 5);
  Add({p2}, lzcOnlyAdd, 1999);
  compress.SetCompressedFile(archive);
  EXPECT_EQ(compress.IndexOfUniqueID(5), 0);
  EXPECT_EQ(compress.IndexOfUniqueID(1999), 1);
  // Of these, 6 is an ordinary identifier that no member carries, while 0, -1, 2000 and 123456
  // must give -1 without reading outside the table.
  for (int absent : {0, 6, -1, 2000, 123456}) {
    EXPECT_EQ(compress.IndexOfUniqueID(absent), -1) << absent;
  }

  // An identifier of the indexed range is carried by one member only.
  const std::string p3 = Source("three", TextBytes(100, 3));
  const Bytes before = ReadBytes(archive);
  EXPECT_NE(MessageOf([&] { Add({p3}, lzcOnlyAdd, 5); }).find("unique id 5 is already used"),
            std::string::npos);
  // The identifier is checked before anything is written, so the refusal costs no old member.
  EXPECT_EQ(ReadBytes(archive), before) << "a refused add leaves the archive as it was";
  // Both files of one call get the same identifier, so an indexed one clashes within the call
  // itself, even though lzcOverwrite starts a new archive.
  EXPECT_NE(MessageOf([&] { Add({p1, p2}, lzcOverwrite, 9); }).find("unique id 9"),
            std::string::npos);
  // Identifiers outside the table may repeat.
  Add({p1, p2}, lzcOverwrite, 2000);
  EXPECT_EQ(ParseArchive(ReadBytes(archive)).count, 2);
}

// A stored name holds 100 characters. A longer path is cut to that length both when it is added
// and when it is looked up, so the full path still finds its member.
TEST_F(DnwlCompressTest, NamesAreStoredAndFoundInTheirCutForm) {
  // Source paths of exactly 100 and 101 characters.
  const std::string folder = tmp.Path("src") + "/";
  const std::string name100 = std::string(100 - folder.size(), 'a');
  // The folder and the letters b fill exactly 100 characters, so the closing X is character 101
  // and the one that is lost.
  const std::string name101 = std::string(101 - folder.size() - 1, 'b') + "X";
  const Bytes content = TextBytes(5000, 4);
  const std::string p100 = Source(name100, content), p101 = Source(name101, content);
  ASSERT_EQ(p100.size(), 100u);
  ASSERT_EQ(p101.size(), 101u);
  Add({p100, p101});
  const ParsedArchive parsed = ParseArchive(ReadBytes(archive));
  ASSERT_EQ(parsed.count, 2);
  EXPECT_EQ(parsed.headers[0].fileName, p100);
  EXPECT_EQ(parsed.headers[1].fileName, p101.substr(0, 100));

  const std::string dest = tmp.Path("dest");
  // Text from the semicolon on is not part of the name. The members are asked for in the reverse
  // of their stored order.
  Extract({p101 + ";extra text", p100}, dest);
  // The target is named after the stored form, so the extracted file lacks the X.
  EXPECT_EQ(ReadBytes(dest + "/" + name101.substr(0, name101.size() - 1)), content);
  EXPECT_EQ(ReadBytes(dest + "/" + name100), content);

  // Two long paths that differ only past the cut would share one stored name.
  const std::string twin = Source(name101.substr(0, name101.size() - 1) + "Y", content);
  // The twin ends in Y instead of X; cut to 100 characters both paths are equal, and the second
  // one is refused.
  EXPECT_NE(MessageOf([&] { Add({p101, twin}); }).find("is already in the archive"),
            std::string::npos);
  // The same file twice is refused too, also when appended.
  Add({p100});
  // The Add before this one succeeds although the archive already held p100, because the default
  // mode replaces the archive. With lzcOnlyAdd the old member counts, and the name is refused.
  EXPECT_NE(MessageOf([&] { Add({p100}, lzcOnlyAdd); }).find("is already in the archive"),
            std::string::npos);
}

// Lookup must work regardless of case, of the order asked for and of how many members lie between
// the wanted ones.
TEST_F(DnwlCompressTest, MembersAreFoundByNameInAnyCaseAmongMany) {
  std::vector<std::string> paths;
  std::vector<Bytes> contents;
  for (int i = 0; i < 300; ++i) {
    contents.push_back(TextBytes(50 + i, static_cast<std::uint32_t>(i)));
    paths.push_back(Source("Member" + std::to_string(i) + ".Txt", contents.back()));
  }
  Add(paths);
  // Every other member, last first, named in capitals or in small letters.
  std::vector<std::string> wanted;
  // Takes the odd numbers from 299 down. Those with remainder 1 after division by 4 are written in
  // capitals, the others in small letters: 299 small, 297 capitals.
  for (int i = 299; i >= 0; i -= 2)
    wanted.push_back(i % 4 == 1 ? AnsiUpperCase(paths[static_cast<std::size_t>(i)])
                                : AnsiLowerCase(paths[static_cast<std::size_t>(i)]));
  const std::string dest = tmp.Path("dest");
  Extract(wanted, dest);
  for (int i = 299; i >= 0; i -= 2) {
    // The file gets the spelling stored in the archive, not the one used to ask for it.
    EXPECT_EQ(ReadBytes(dest + "/Member" + std::to_string(i) + ".Txt"), contents[static_cast<std::size_t>(i)])
        << i;
  }
  // Members that were not asked for are passed over.
  EXPECT_FALSE(std::filesystem::exists(dest + "/Member0.Txt"));
  // A file whose name differs in case only has the same stored name.
  const std::string shouting = Source("MEMBER7.TXT", contents[7]);
  EXPECT_NE(MessageOf([&] { Add({shouting}, lzcOnlyAdd); }).find("is already in the archive"),
            std::string::npos);
  // One extra character is enough to miss, so a stored name is not matched as a mere beginning of
  // the wanted one. The message repeats the name as it was given.
  EXPECT_EQ(MessageOf([&] { Extract({paths[7] + "x"}, dest); }),
            "The file <" + paths[7] + "x> was not found in the archive <" + archive + ">");
}

// The steps build on each other: the old prog.exe must survive the refusal, the failed comparison
// and the renamed replacement, so its bytes are checked again near the end.
TEST_F(DnwlCompressTest, OverwriteRulesAndEventsDecideTheTarget) {
  const Bytes content = TextBytes(20000, 5);
  const std::string p = Source("prog.exe", content);
  Add({p});
  const std::string dest = tmp.Path("dest");
  const Bytes old = TextBytes(10, 6);
  WriteBytes(dest + "/prog.exe", old);

  std::vector<TlzhFileStats> events;
  compress.OnStatus = [&](TDnwlCompress&, const TlzhFileStats& s) { events.push_back(s); };
  compress.Overwrite = TOverwriteType::owNever;
  Extract({p}, dest);
  EXPECT_EQ(ReadBytes(dest + "/prog.exe"), old);
  // A member that is left out still sends one finished event, so a listener sees it as done.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].FileFinished);

  // A rule without a comparison is reported.
  compress.Overwrite = TOverwriteType::owVersion;
  // MemberDecision takes the place of the built-in decision. A result of 0 means no verdict was
  // reached and ends the extraction with an error; the 2 used further down means replace.
  compress.MemberDecision = [](const std::string&, const std::string&, TOverwriteType, TDateTime) {
    return std::uint8_t{0};
  };
  EXPECT_EQ(MessageOf([&] { Extract({p}, dest); }),
            "Error comparing file versions in TDnwlCompress");
  EXPECT_TRUE(compress.Abort) << "a failed extraction marks the run as aborted";
  // The list of wanted files is emptied on failure as well, so it does not carry over into the
  // next run.
  EXPECT_EQ(compress.FilesToProcess().Count(), 0);

  // Replacing: OnReplace may rename the target; OnBeforeExtracting names it first.
  compress.MemberDecision = [](const std::string&, const std::string&, TOverwriteType, TDateTime) {
    return std::uint8_t{2};
  };
  // By the time of this event DestFileName already holds the bare target name, while the
  // statistics still carry the full stored path. A handler can therefore change the target here.
  compress.OnBeforeExtracting = [&](TDnwlCompress& c, const TlzhFileStats& s) {
    EXPECT_EQ(s.FileName, p);
    EXPECT_EQ(c.DestFileName, "prog.exe");
  };
  bool replaced = false;
  // OnReplace is called because dest/prog.exe exists and the decision was to replace it. A new
  // name set here redirects the output: the folder part is dropped, prog.new is written and
  // prog.exe stays as it was.
  compress.OnReplace = [&](TDnwlCompress& c, const TlzhFileStats&) {
    replaced = true;
    c.DestFileName = "other\\prog.new";
  };
  Extract({p}, dest);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(ReadBytes(dest + "/prog.exe"), old);
  EXPECT_EQ(ReadBytes(dest + "/prog.new"), content) << "only the name part of the new name counts";
  // The name is cleared after the run; otherwise the next member would be written under it.
  EXPECT_EQ(compress.DestFileName, "");
  compress.CopyFile(p, dest + "/copy.exe");
  EXPECT_EQ(compress.DestFileName, "") << "a copy's target name must not name the next member";

  // A member name that is missing is reported with the archive.
  EXPECT_EQ(MessageOf([&] { Extract({"nothere.txt"}, dest); }),
            "The file <nothere.txt> was not found in the archive <" + archive + ">");
  ExpectNoTemporary(dest);
}

// A handler may set any DestFileName, but just the part after the last separator is used, and that
// part must be a valid file name. This keeps all output inside the target folder.
TEST_F(DnwlCompressTest, NamesThatWouldLeaveTheFolderAreRefused) {
  const std::string p = Source("data.txt", TextBytes(300, 7));
  Add({p});
  const std::string dest = tmp.Path("dest");
  // The last literal is split in two because a hex escape takes every hex digit that follows:
  // "\x01b" would be the single character 0x1b.
  for (const std::string& bad : std::vector<std::string>{"..", ".", "", "a\x01" "b"}) {
    SCOPED_TRACE(bad);
    compress.OnBeforeExtracting = [&](TDnwlCompress& c, const TlzhFileStats&) {
      // The empty entry is replaced by "dir\", whose last part is empty. Setting an empty name
      // directly would not test that cut.
      c.DestFileName = bad.empty() ? std::string("dir\\") : bad;
    };
    EXPECT_NE(MessageOf([&] { Extract({p}, dest); }).find("is not a valid file name"),
              std::string::npos);
  }
  // The refusal comes before any output, so not even a temporary file is left.
  EXPECT_TRUE(FolderFiles(dest).empty());
  // "..\x", "C:x" and "dir/x" all come down to their last part.
  for (const std::string& name : std::vector<std::string>{"..\\x1", "C:x2", "dir/x3"}) {
    compress.OnBeforeExtracting = [&](TDnwlCompress& c, const TlzhFileStats&) { c.DestFileName = name; };
    Extract({p}, dest);
  }
  EXPECT_EQ(FolderFiles(dest), (std::vector<std::string>{"x1", "x2", "x3"}));
  // Had "..\x1" been followed as a path, its file would lie one level above dest and raise this
  // count.
  EXPECT_TRUE(FolderFiles(tmp.Path()).size() == 3u) << "nothing written beside the folder";
}

TEST_F(DnwlCompressTest, ListingAndCountingErrors) {
  compress.SetCompressedFile(tmp.Path("missing.1"));
  // Setting a missing file is no error by itself; it is reported when the count makes the
  // component open it.
  EXPECT_EQ(MessageOf([&] { compress.FileCount(); }),
            "Cannot open the compressed file " + tmp.Path("missing.1"));
  const std::string p = Source("x", TextBytes(10, 1));
  Add({p});
  compress.SetCompressedFile(archive);
  // Indexes count from 0, so with one member 1 is already past the end. The message shows the
  // index as it was passed.
  EXPECT_EQ(MessageOf([&] { compress.GetFileStats(1); }),
            "Tried to access the 1th file. This file is not defined");
  EXPECT_EQ(MessageOf([&] { compress.GetFileStats(-1); }),
            "Tried to access the -1th file. This file is not defined");
  EXPECT_EQ(MessageOf([&] { Add({tmp.Path("src/none")}); }),
            "Cannot open the file " + tmp.Path("src/none"));
  // A source of 2 GiB or more is refused before anything is compressed.
  files.phantom[tmp.Path("src/huge")] = std::int64_t{1} << 31;
  // The file does not exist; the phantom entry just makes the file system object report 2147483648
  // bytes, one more than a signed 32-bit size can hold.
  EXPECT_NE(MessageOf([&] { Add({tmp.Path("src/huge")}); }).find("too large"), std::string::npos);

  // An archive that would grow past the 32-bit positions (a sparse file of almost 2 GiB
  // behind its table) takes no more members: neither a header nor data may pass them.
  const std::string q = Source("q", TextBytes(10, 2));
  // With 100 bytes left below 2 GiB, the 172-byte header alone would pass the limit.
  std::filesystem::resize_file(archive, (std::int64_t{1} << 31) - 100);
  EXPECT_NE(MessageOf([&] { Add({q}, lzcOnlyAdd); }).find("cannot grow past 2 GB"),
            std::string::npos);
  // Five zero bytes are an archive without members. Stretched to 500 bytes below 2 GiB it has room
  // for a header, with 328 bytes to spare, but not for 100000 random bytes, so this time the data
  // meets the limit.
  WriteBytes(archive, Bytes(5, 0));
  std::filesystem::resize_file(archive, (std::int64_t{1} << 31) - 500);
  EXPECT_NE(MessageOf([&] { Add({Source("big", RandomBytes(100000, 9))}, lzcOnlyAdd); })
                .find("cannot grow past 2 GB"),
            std::string::npos);
  // Gives up the almost 2 GiB of file length before the test ends.
  std::filesystem::resize_file(archive, 0);
}

TEST_F(DnwlCompressTest, SwitchingBetweenDisksOfOneSetKeepsTheHeaders) {
  const std::string p = Source("x", TextBytes(10, 1));
  Add({p});
  compress.SetCompressedFile(archive);
  // The list has to be loaded first, or the checks below could not tell kept headers from headers
  // never read.
  compress.ReadHeaders();
  compress.SetCompressedFile(tmp.Path("out/FILES.2"));
  // Another number and another case still mean the same set, so the loaded list stays valid.
  // FILES.2 need not exist for this.
  EXPECT_TRUE(compress.HeadersLoaded());
  compress.SetCompressedFile(tmp.Path("out/setup.1"));
  // A different name in front of the number means a different set, and its headers must be read
  // anew.
  EXPECT_FALSE(compress.HeadersLoaded());

  TStringList list;
  list.Add("a");
  list.Add("   ");
  list.Add("");
  list.Add("b;c");
  compress.SetFilesToProcess(list);
  // The blank and the empty entry are dropped. "b;c" stays one entry, since the text behind the
  // semicolon is an addition and not a second name.
  EXPECT_EQ(compress.FilesToProcess().Count(), 2);
}

}  // namespace
