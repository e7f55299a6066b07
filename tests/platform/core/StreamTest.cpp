// Tests of the streams: reading, writing and seeking a memory stream through a table of
// seek cases (including refused negative and overflowing targets), CopyFrom with whole
// and partial counts and short sources, and a file stream round trip with open errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/core/FileStream.h"
#include "platform/core/MemoryStream.h"

namespace {

// The size is cast because std::string counts unsigned while the stream counts in signed 64-bit
// values.
void WriteText(TStream& s, const std::string& text) {
  s.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

// Makes room for count bytes, then cuts the string to the number Read reports, so a short read
// gives a shorter text and a read at the end gives an empty one. A negative count would turn into
// a huge size in the cast.
std::string ReadText(TStream& s, std::int64_t count) {
  std::string r(static_cast<std::size_t>(count), '\0');
  r.resize(static_cast<std::size_t>(s.Read(r.data(), count)));
  return r;
}

TEST(MemoryStreamTest, WriteReadAndSize) {
  TMemoryStream m;
  WriteText(m, "hello world");
  EXPECT_EQ(m.Size(), 11);
  EXPECT_EQ(m.Position(), 11);
  EXPECT_EQ(ReadText(m, 5), "");  // at the end
  // Position 6 is the "w", so five of the eleven bytes remain and a request for 100 stops at the
  // end.
  m.SetPosition(6);
  EXPECT_EQ(ReadText(m, 100), "world");
  EXPECT_EQ(m.Position(), 11);
}

struct SeekCase {
  std::int64_t start;
  std::int64_t offset;
  TSeekOrigin origin;
  std::int64_t expected;  // -1: refused, position unchanged
};

TEST(MemoryStreamTest, SeekTable) {
  const SeekCase cases[] = {
      {3, 0, soFromBeginning, 0},   {3, 5, soFromBeginning, 5},
      {3, 2, soFromCurrent, 5},     {3, -3, soFromCurrent, 0},
      {3, -4, soFromCurrent, -1},   {3, 0, soFromEnd, 10},
      {3, -10, soFromEnd, 0},       {3, -11, soFromEnd, -1},
      {3, 5, soFromEnd, 15},  // beyond the end is allowed; reading there reads nothing
      {3, std::numeric_limits<std::int64_t>::max(), soFromCurrent, -1},
      {3, -1, soFromBeginning, -1},
  };
  // Each case gets a fresh ten-byte stream. For example, 3 with offset -3 from the current
  // position lands on 0, while -11 from the end would land on -1 and is refused. The largest
  // 64-bit offset added to 3 would overflow.
  for (const SeekCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << " " << c.offset << " " << c.origin);
    TMemoryStream m;
    WriteText(m, "0123456789");
    m.SetPosition(c.start);
    if (c.expected < 0) {
      EXPECT_THROW(m.Seek(c.offset, c.origin), EStreamError);
      // The refused seek must throw before it moves anything.
      EXPECT_EQ(m.Position(), c.start);
    } else {
      EXPECT_EQ(m.Seek(c.offset, c.origin), c.expected);
      EXPECT_EQ(m.Position(), c.expected);
    }
  }
}

TEST(MemoryStreamTest, WritingPastTheEndFillsWithZeros) {
  TMemoryStream m;
  m.Seek(3, soFromBeginning);
  // The write lands at offset 3 of an empty stream, so bytes 0 to 2 become zeros and the size
  // becomes 4.
  WriteText(m, "x");
  ASSERT_EQ(m.Size(), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Memory()), 4), std::string("\0\0\0x", 4));
}

TEST(MemoryStreamTest, SetSizeClampsThePosition) {
  TMemoryStream m;
  WriteText(m, "abcdef");
  // Writing left the position at 6, beyond the new end, so the shrink pulls it back to 2.
  m.SetSize(2);
  EXPECT_EQ(m.Position(), 2);
  EXPECT_THROW(m.SetSize(-1), EStreamError);
  EXPECT_THROW(m.SetSize(TMemoryStream::MaxSize + 1), EStreamError);
}

TEST(MemoryStreamTest, ReadBufferRefusesShortReads) {
  TMemoryStream m;
  WriteText(m, "ab");
  m.SetPosition(0);
  char buf[3];
  // Read would report the two bytes it got; ReadBuffer takes anything less than the full count as
  // an error.
  EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
}

TEST(MemoryStreamTest, CopyFrom) {
  TMemoryStream src;
  WriteText(src, "abcdefgh");
  {
    TMemoryStream dst;
    // The source stands at its end after the write, so getting 8 rather than 0 shows that a count
    // of 0 rewinds it first.
    EXPECT_EQ(dst.CopyFrom(src, 0), 8);  // whole source from its beginning
    dst.SetPosition(0);
    EXPECT_EQ(ReadText(dst, 8), "abcdefgh");
  }
  {
    TMemoryStream dst;
    src.SetPosition(2);
    EXPECT_EQ(dst.CopyFrom(src, 3), 3);
    dst.SetPosition(0);
    // Asking for eight and getting three shows that nothing past the count was copied.
    EXPECT_EQ(ReadText(dst, 8), "cde");
    EXPECT_EQ(src.Position(), 5);
  }
  {
    TMemoryStream dst;
    src.SetPosition(6);
    // Only "g" and "h" remain after position 6, too few for a count of 5.
    EXPECT_THROW(dst.CopyFrom(src, 5), EReadError);
    EXPECT_THROW(dst.CopyFrom(src, -1), EReadError);
  }
}

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkstemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/svstreamXXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = tmpl;
  }
  void TearDown() override { unlink(path_.c_str()); }
  std::string path_;
};

TEST_F(FileStreamTest, RoundTripAndSeekFromEnd) {
  {
    // The inner scope closes the writing stream before the file is opened again with write sharing
    // denied.
    TFileStream f(path_, fmCreate);
    WriteText(f, "line one\nline two\n");
    EXPECT_EQ(f.Size(), 18);
  }
  TFileStream f(path_, fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(f.Seek(-9, soFromEnd), 9);
  EXPECT_EQ(ReadText(f, 100), "line two\n");
  EXPECT_THROW(f.Seek(-1, soFromBeginning), EStreamError);
  TMemoryStream m;
  // The stream f still holds the file open here, and loading by name must work beside it.
  m.LoadFromFile(path_);
  EXPECT_EQ(m.Size(), 18);
}

TEST_F(FileStreamTest, OpenErrorsNameTheFile) {
  try {
    TFileStream f("/nonexistent/dir/file.bin", fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file /nonexistent/dir/file.bin");
  }
  EXPECT_THROW(TFileStream("/nonexistent/dir/file.bin", fmCreate), EFCreateError);
}

}  // namespace
