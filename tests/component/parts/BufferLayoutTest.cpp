// The record buffer layout: where the calculated fields, the record info and the bookmark
// lie for record images of every size, the refusal of a buffer past 4 GB (which changes
// nothing), and record info and bookmarks kept apart from each other and from the image.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "component/SandrovelBuffers.h"
#include "platform/core/Errors.h"

namespace {

TEST(BufferLayoutTest, PartsFollowTheRecordImage) {
  struct Case {
    std::uint32_t record;
    std::uint32_t calc;
    std::uint32_t calcOffset;
    std::uint32_t bufferSize;
  };
  const Case cases[] = {
      {1, 0, 2, 18},
      {10, 5, 11, 32},
      {0xFFFFFFEEu, 0, 0xFFFFFFEFu, 0xFFFFFFFFu},  // the largest that fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    TSVBufferLayout layout;
    layout.SetRecordSize(c.record);
    layout.LayOut(c.calc);
    EXPECT_EQ(layout.CalcOffset(), c.calcOffset);
    EXPECT_EQ(layout.BufferSize(), c.bufferSize);
  }
}

TEST(BufferLayoutTest, ABufferPast4GBIsRefusedAndChangesNothing) {
  struct Case {
    std::uint32_t record;
    std::uint32_t calc;
  };
  const Case cases[] = {{0xFFFFFFEFu, 0}, {0xFFFFFFFFu, 0xFFFFFFFFu}, {100, 0xFFFFFFF0u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calc);
    TSVBufferLayout layout;
    layout.SetRecordSize(4);
    layout.LayOut(2);
    layout.SetRecordSize(c.record);
    EXPECT_THROW(layout.LayOut(c.calc), EDatabaseError);
    EXPECT_EQ(layout.CalcOffset(), 5u);
    EXPECT_EQ(layout.BufferSize(), 23u);
  }
}

TEST(BufferLayoutTest, RecordInfoAndBookmarkKeepToTheirPlaces) {
  TSVBufferLayout layout;
  layout.SetRecordSize(3);  // an odd size: the info is not aligned
  layout.LayOut(3);
  std::vector<std::uint8_t> buffer(layout.BufferSize() + 1, 0xAB);
  TRecordBuffer b = buffer.data() + 1;
  layout.ClearCalc(b, 3);
  layout.SetPosition(b, -1);
  layout.SetStatus(b, rsEdit);
  layout.SetFlag(b, bfInserted);
  layout.SetEngineRecord(b, 0x01020304);
  EXPECT_EQ(layout.Position(b), -1);
  EXPECT_EQ(layout.Status(b), rsEdit);
  EXPECT_EQ(layout.Flag(b), bfInserted);
  EXPECT_EQ(layout.EngineRecord(b), 0x01020304);
  std::uint8_t bookmark[8] = {};
  layout.GetBookmark(b, bookmark);
  EXPECT_EQ(TSVBufferLayout::Word(bookmark, 0), 0x01020304);
  EXPECT_EQ(TSVBufferLayout::Word(bookmark, 1), 0x01020304);
  // The image, the spare byte and the byte before the buffer are untouched; the calc
  // fields are zero.
  for (int i = -1; i < 4; ++i) EXPECT_EQ(b[i], 0xAB) << i;
  for (int i = 4; i < 7; ++i) EXPECT_EQ(b[i], 0) << i;
}

}  // namespace
