// The per-field blob object: its contents as the caller reads and writes them, loading
// from a record image, storing changed contents back into the image and the blob file,
// and what delete and compaction ask of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/blob/BlobTestSupport.h"

using namespace blob_test;

namespace {

// Record images of four fields: presence bytes 0-3, then fields at 4, 8, 12 and 16;
// fields 1 and 3 are blob fields.
constexpr std::size_t kRecordSize = 20;
// A blob field has two places in an image: a presence byte at the index of its field number and a
// 32-bit reference at this offset. Field 1 uses bytes 1 and 8-11, field 3 uses bytes 3 and 16-19.
constexpr std::int32_t kField1Offset = 8;
constexpr std::int32_t kField3Offset = 16;

// All zeros means no field is present and both references are 0, the state of a record without
// blobs.
std::vector<std::uint8_t> Image() { return std::vector<std::uint8_t>(kRecordSize, 0); }

// Field number and offset are passed separately and nothing checks that they match, so callers
// must pair 1 with kField1Offset and 3 with kField3Offset.
void SetBlob(std::vector<std::uint8_t>& image, std::int32_t field, std::int32_t offset,
             std::int32_t reference) {
  image[static_cast<std::size_t>(field)] = 1;
  Put32(image, static_cast<std::size_t>(offset), reference);
}

// An empty blob skips the read, because data() of an empty vector may be null. Read's result is
// not checked here; a short read would leave zeros at the tail for the caller's comparison to
// meet.
std::vector<std::uint8_t> Contents(const TBlob& blob) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(blob.Size()));
  if (!out.empty()) blob.Read(0, blob.Size(), out.data());
  return out;
}

// Writes from position 0 without clearing first, so longer contents keep their tail. Tests that
// want a shorter blob call Clear before this.
void WriteAll(TBlob& blob, const std::vector<std::uint8_t>& data) {
  blob.Write(0, static_cast<std::int32_t>(data.size()), data.data());
}

TEST(BlobContentsTest, ReadWriteClearAndSize) {
  TBlob blob(1, kField1Offset);
  EXPECT_EQ(blob.State(), TBlob::bsNotLoaded);
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(blob.Write(0, 3, abc), 3);
  EXPECT_EQ(blob.State(), TBlob::bsChanged);
  // A write past the end fills the gap with zeros; one inside overwrites.
  EXPECT_EQ(blob.Write(10, 2, abc), 2);
  // By now the blob holds "abc", zeros at 3-9 and "ab" at 10-11, 12 bytes in all. This puts 'c' at
  // position 1 and must not change the size.
  EXPECT_EQ(blob.Write(1, 1, abc + 2), 1);
  EXPECT_EQ(Contents(blob),
            (std::vector<std::uint8_t>{'a', 'c', 'c', 0, 0, 0, 0, 0, 0, 0, 'a', 'b'}));

  struct Case {
    std::int32_t position, count, expected;
  };
  // With 12 bytes held, a read is cut at the end: 10 bytes asked for at position 11 give 12 - 11 =
  // 1. Starting at or past the end gives 0 and is no error.
  for (const Case c : {Case{0, 12, 12}, Case{2, 5, 5}, Case{11, 10, 1}, Case{12, 1, 0},
                       Case{100, 4, 0}, Case{3, 0, 0}}) {
    SCOPED_TRACE(c.position);
    // Four bytes longer than the largest expected read, so the guard byte checked at index
    // c.expected exists even when all 12 bytes are read.
    std::vector<std::uint8_t> buffer(16, 0xEE);
    EXPECT_EQ(blob.Read(c.position, c.count, buffer.data()), c.expected);
    EXPECT_EQ(buffer[static_cast<std::size_t>(c.expected)], 0xEE) << "read past what it reported";
  }

  std::uint8_t buffer[4];
  // Negative positions and counts are errors, unlike reads past the end. The last call has a valid
  // position and count, but their sum, 0x7FFFFFFF + 1, does not fit in 32 bits.
  for (const auto& bad : std::vector<std::function<void()>>{
           [&] { blob.Read(-1, 1, buffer); }, [&] { blob.Read(0, -1, buffer); },
           [&] { blob.Write(-1, 1, abc); }, [&] { blob.Write(0, -5, abc); },
           [&] { blob.Write(0x7FFFFFFF, 1, abc); }}) {
    EXPECT_NE(FailureText(bad), "<no EBlobError>");
  }
  // The refused writes must leave the contents as long as they were.
  EXPECT_EQ(blob.Size(), 12);

  // Clear is a change like any write: the blob is empty but still has something to store. Reset
  // instead forgets contents, changes and record, so the next Load starts afresh.
  blob.Clear();
  EXPECT_EQ(blob.Size(), 0);
  EXPECT_EQ(blob.State(), TBlob::bsChanged);
  blob.Reset();
  EXPECT_EQ(blob.State(), TBlob::bsNotLoaded);
  EXPECT_EQ(blob.Record(), -1);
}

// Each blob is destroyed before the next is made, so a token taken from the object's address or
// reused after destruction would show up as a duplicate in the set.
TEST(BlobContentsTest, TokensArePositiveAndNeverRepeat) {
  std::set<std::int32_t> seen;
  for (int i = 0; i < 200; ++i) {
    const TBlob blob(1, kField1Offset);
    EXPECT_GT(blob.Token(), 0);
    EXPECT_TRUE(seen.insert(blob.Token()).second);
  }
}

// Opens the blob file before each test body. Tests that replace or edit the file's bytes directly
// reset file_ first and open it again afterwards.
class BlobTest : public BlobFixture {
 protected:
  BlobTest() { file_ = Open(); }
  std::unique_ptr<TBlobFile> file_;
};

TEST_F(BlobTest, LoadReadsTheRecordsBlobOnlyWhenItDoesNotHoldItAlready) {
  TBlob blob(1, kField1Offset);
  std::vector<std::uint8_t> image = Image();
  blob.Load(*file_, -1, image.data());  // a record not stored yet
  EXPECT_EQ(blob.State(), TBlob::bsLoaded);
  blob.Load(*file_, 4, image.data());
  EXPECT_EQ(blob.State(), TBlob::bsLoaded);
  EXPECT_EQ(blob.Size(), 0);

  // Put stores a blob straight into the file for record 4, field 1, without going through the
  // TBlob under test.
  const std::int32_t ref = Put(*file_, Pattern(700, 1), 4, 1);
  SetBlob(image, 1, kField1Offset, ref);
  // Still holding record 4 (loaded as empty): no file access.
  blob.Load(*file_, 4, image.data());
  // The image now names a 700-byte blob, yet the size stays 0: what counts as already held goes by
  // the record number, not by the reference in the image. Reset is what makes the next Load read
  // it.
  EXPECT_EQ(blob.Size(), 0);
  blob.Reset();
  blob.Load(*file_, 4, image.data());
  EXPECT_EQ(Contents(blob), Pattern(700, 1));
  EXPECT_EQ(blob.Record(), 4);

  // The caller's changes survive a load of the same record.
  WriteAll(blob, Pattern(5, 2));
  blob.Load(*file_, 4, image.data());
  EXPECT_EQ(blob.State(), TBlob::bsChanged);
  std::vector<std::uint8_t> expected = Pattern(700, 1);
  // The temporary from Pattern lives until the end of this statement, so its iterator stays valid
  // during the copy. The five new bytes replace the start and the other 695 remain.
  std::copy_n(Pattern(5, 2).begin(), 5, expected.begin());
  EXPECT_EQ(Contents(blob), expected);
}

TEST_F(BlobTest, LoadRefusesABlobOfAnotherRecordOrField) {
  const std::int32_t ref1 = Put(*file_, Pattern(30, 1), 4, 1);
  const std::int32_t ref3 = Put(*file_, Pattern(30, 2), 4, 3);
  std::vector<std::uint8_t> image = Image();
  SetBlob(image, 1, kField1Offset, ref1);
  SetBlob(image, 3, kField3Offset, ref1);  // field 3 names field 1's blob
  TBlob blob1(1, kField1Offset);
  TBlob blob3(3, kField3Offset);
  // The reference is sound and the field is right, but the blob belongs to record 4, not 5. The
  // next check has the right record and the wrong field.
  EXPECT_EQ(FailureText([&] { blob1.Load(*file_, 5, image.data()); }), "Blob access mismatch");
  EXPECT_EQ(FailureText([&] { blob3.Load(*file_, 4, image.data()); }), "Blob access mismatch");
  // A refused load must not count as holding record 4, or the load after the reference is put
  // right would be skipped.
  EXPECT_EQ(blob3.State(), TBlob::bsNotLoaded);
  Put32(image, kField3Offset, ref3);
  blob3.Load(*file_, 4, image.data());
  EXPECT_EQ(Contents(blob3), Pattern(30, 2));
  // A damaged reference is the file's failure.
  Put32(image, kField1Offset, 777);
  EXPECT_EQ(FailureText([&] { blob1.Load(*file_, 4, image.data()); }), "File access error");
}

// Store after the caller's changes, for a field with or without a stored blob.
TEST_F(BlobTest, StoreWritesOnlyWhatTheCallerChanged) {
  struct Case {
    const char* what;
    std::size_t stored;  // size of the blob the record holds; 0 for none
    std::function<void(TBlob&)> change;
    bool changed;                                    // Store's result
    std::optional<std::vector<std::uint8_t>> after;  // the stored blob, nullopt for none
    // Looked at only when a blob is expected afterwards.
    bool sameReference;
  };
  const Case cases[] = {
      {"untouched, no blob", 0, [](TBlob&) {}, false, std::nullopt, false},
      {"empty write, no blob", 0, [](TBlob& b) { b.Write(0, 0, nullptr); }, false, std::nullopt,
       false},
      {"cleared, no blob", 0, [](TBlob& b) { b.Clear(); }, false, std::nullopt, false},
      {"written, no blob", 0, [](TBlob& b) { WriteAll(b, Pattern(600, 5)); }, true, Pattern(600, 5),
       false},
      {"untouched blob", 100, [](TBlob&) {}, false, Pattern(100, 9), true},
      // Changed contents go to fresh blocks: the old blob is released, never overwritten.
      {"blob grown", 100, [](TBlob& b) { WriteAll(b, Pattern(900, 5)); }, true, Pattern(900, 5),
       false},
      {"blob shrunk", 900,
       [](TBlob& b) {
         // Without Clear the 50 bytes would overwrite the start of the 900 and the size would stay
         // 900.
         b.Clear();
         WriteAll(b, Pattern(50, 5));
       },
       true, Pattern(50, 5), false},
      {"blob cleared", 900, [](TBlob& b) { b.Clear(); }, true, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty blob file, so blobs of an earlier case cannot disturb the
    // soundness checks. The file is closed before its bytes are replaced.
    file_.reset();
    table_test::WriteBytes(Path(), EmptyBlobFileImage());
    file_ = Open();
    std::vector<std::uint8_t> image = Image();
    // Stays 0 when the record has no blob; the "written, no blob" case then also requires that the
    // new reference is not 0.
    std::int32_t before = 0;
    if (c.stored > 0) {
      before = Put(*file_, Pattern(c.stored, 9), 2, 3);
      SetBlob(image, 3, kField3Offset, before);
    }
    TBlob blob(3, kField3Offset);
    blob.Load(*file_, 2, image.data());
    c.change(blob);
    // Taken after the caller's change and before Store, so any difference found later is Store's
    // doing.
    const std::vector<std::uint8_t> imageBefore = image;

    // The result says whether stored data changed, not whether the caller touched the contents:
    // "cleared, no blob" gives false, since there was nothing to remove.
    EXPECT_EQ(blob.Store(*file_, 2, image.data()), c.changed);
    EXPECT_EQ(blob.State(), TBlob::bsLoaded);
    EXPECT_EQ(blob.Record(), 2);
    if (c.after) {
      ASSERT_EQ(image[3], 1);
      const std::int32_t ref = Get32(image, kField3Offset);
      EXPECT_EQ(ref == before, c.sameReference);
      // The list gives reference, record, field and contents of the blobs the file should hold. A
      // replaced blob is not in it, so without a release list Store must have freed the old one
      // itself.
      EXPECT_TRUE(Sound(Path(), {{ref, 2, 3, *c.after}}));
    } else {
      EXPECT_EQ(image[3], 0);
      EXPECT_EQ(Get32(image, kField3Offset), 0);
      EXPECT_TRUE(Sound(Path(), {}));
    }
    // Nothing but field 3's presence byte and reference is touched.
    for (std::size_t i = 0; i < kRecordSize; ++i) {
      // Skips byte 3 and bytes 16-19, which leaves 15 of the 20 bytes to compare.
      if (i != 3 && (i < kField3Offset || i >= kField3Offset + 4)) {
        EXPECT_EQ(image[i], imageBefore[i]);
      }
    }
    // A second store has nothing left to do.
    const std::vector<std::uint8_t> bytes = table_test::ReadBytes(Path());
    EXPECT_FALSE(blob.Store(*file_, 2, image.data()));
    EXPECT_EQ(table_test::ReadBytes(Path()), bytes);
  }
}

// With a list to release into, the blob a record named stays whole after Store: the
// caller frees it only once the record names the new one.
TEST_F(BlobTest, StoreLeavesTheReleasedBlobWholeUntilTheCallerFreesIt) {
  const struct {
    const char* what;
    std::function<void(TBlob&)> change;
    std::optional<std::vector<std::uint8_t>> after;
  } cases[] = {
      {"replaced by more blocks", [](TBlob& b) { WriteAll(b, Pattern(1500, 5)); },
       Pattern(1500, 5)},
      {"replaced by fewer blocks",
       [](TBlob& b) {
         // Without Clear, 680 of the 700 loaded bytes would remain behind the new 20.
         b.Clear();
         WriteAll(b, Pattern(20, 5));
       },
       Pattern(20, 5)},
      {"emptied", [](TBlob& b) { b.Clear(); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    file_.reset();
    table_test::WriteBytes(Path(), EmptyBlobFileImage());
    file_ = Open();
    const std::int32_t old = Put(*file_, Pattern(700, 9), 2, 3);
    std::vector<std::uint8_t> image = Image();
    SetBlob(image, 3, kField3Offset, old);
    TBlob blob(3, kField3Offset);
    blob.Load(*file_, 2, image.data());
    c.change(blob);
    std::vector<std::int32_t> released;
    EXPECT_TRUE(blob.Store(*file_, 2, image.data(), &released));
    // The old reference is handed over exactly once, also when the blob was emptied and no new one
    // takes its place.
    EXPECT_EQ(released, std::vector<std::int32_t>{old});
    std::vector<StoredBlob> expected{{old, 2, 3, Pattern(700, 9)}};
    if (c.after) {
      ASSERT_EQ(image[3], 1);
      // The old blob still occupies its blocks, so the new one cannot start at the same reference.
      EXPECT_NE(Get32(image, kField3Offset), old);
      expected.push_back({Get32(image, kField3Offset), 2, 3, *c.after});
    } else {
      EXPECT_EQ(image[3], 0);
    }
    EXPECT_TRUE(Sound(Path(), expected)) << "the old blob must read back whole";
    // Only now does the old blob go. Until this call, a record still naming the old reference
    // could be read in full.
    file_->FreeBlob(old);
    expected.erase(expected.begin());
    EXPECT_TRUE(Sound(Path(), expected));
  }
}

TEST_F(BlobTest, StoreRefusesToOverwriteABlobOfAnotherRecord) {
  const std::int32_t ref = Put(*file_, Pattern(100, 1), 8, 1);
  std::vector<std::uint8_t> image = Image();
  SetBlob(image, 1, kField1Offset, ref);
  TBlob blob(1, kField1Offset);
  // The blob was never loaded, so no earlier Load has checked the owner; Store has to do it before
  // it replaces anything.
  WriteAll(blob, Pattern(10, 2));
  const std::vector<std::uint8_t> bytes = table_test::ReadBytes(Path());
  EXPECT_EQ(FailureText([&] { blob.Store(*file_, 9, image.data()); }), "Blob access mismatch");
  // Storing an emptied blob would release the one the image names, so this path needs the same
  // ownership check as a replacement.
  blob.Clear();
  EXPECT_EQ(FailureText([&] { blob.Store(*file_, 9, image.data()); }), "Blob access mismatch");
  EXPECT_EQ(table_test::ReadBytes(Path()), bytes);
  // The right record but a blob of another field.
  TBlob blob3(3, kField3Offset);
  SetBlob(image, 3, kField3Offset, ref);
  WriteAll(blob3, Pattern(10, 2));
  EXPECT_EQ(FailureText([&] { blob3.Store(*file_, 8, image.data()); }), "Blob access mismatch");
  EXPECT_EQ(table_test::ReadBytes(Path()), bytes);
}

TEST_F(BlobTest, StoringIntoABrokenChainIsRefusedBeforeAnythingIsWritten) {
  const std::int32_t ref = Put(*file_, Pattern(1000, 1), 2, 1);
  file_.reset();
  Poke(BlobBytes(Path()).Chain(ref)[1], 0, -1);  // the chain ends a block early
  const std::vector<std::uint8_t> bytes = table_test::ReadBytes(Path());
  file_ = Open();
  std::vector<std::uint8_t> image = Image();
  SetBlob(image, 1, kField1Offset, ref);
  TBlob blob(1, kField1Offset);
  WriteAll(blob, Pattern(10, 2));
  // The replacing and the clearing path both meet the broken chain, but report it with different
  // messages.
  EXPECT_EQ(FailureText([&] { blob.Store(*file_, 2, image.data()); }),
            "Unable to update binary data - file may be corrupt");
  blob.Clear();
  EXPECT_EQ(FailureText([&] { blob.Store(*file_, 2, image.data()); }), "Blob file corrupted");
  // Closing first means that anything written on close would also show in the comparison.
  file_.reset();
  EXPECT_EQ(table_test::ReadBytes(Path()), bytes);
}

// A deleted record hands over only its own blob, to be freed once it is gone; anything
// else its image names is left alone and counted as left behind.
TEST_F(BlobTest, ADeletedRecordHandsOverOnlyItsOwnBlob) {
  const std::int32_t own = Put(*file_, Pattern(1000, 1), 3, 1);
  const std::int32_t other = Put(*file_, Pattern(1000, 2), 4, 1);
  TBlob blob(1, kField1Offset);
  struct Case {
    const char* what;
    bool present;
    std::int32_t reference;
    std::int32_t handed;  // the reference handed over, -1 for none
    bool leftBehind;
  };
  for (const Case c :
       {Case{"no blob", false, own, -1, false},
        Case{"another record's blob", true, other, -1, true},
        Case{"misaligned reference", true, own + 3, -1, true},
        Case{"reference past the end", true, 512 * 200, -1, true},
        Case{"its own blob", true, own, own, false}}) {
    SCOPED_TRACE(c.what);
    file_.reset();
    // Reopening gives each case a fresh MayHaveLostBlocks. The last case expects false straight
    // after three that set it.
    file_ = Open();
    const std::vector<std::uint8_t> bytes = table_test::ReadBytes(Path());
    std::vector<std::uint8_t> image = Image();
    if (c.present) SetBlob(image, 1, kField1Offset, c.reference);
    // Asks for the reference on behalf of record 3. A reference that cannot be used gives -1
    // rather than an error, so a damaged image does not stop the deletion.
    EXPECT_EQ(blob.OwnStoredReference(*file_, 3, image.data()), c.handed);
    EXPECT_EQ(file_->MayHaveLostBlocks(), c.leftBehind);
    EXPECT_EQ(table_test::ReadBytes(Path()), bytes) << "nothing is written";
  }
  // Both blobs are still stored, the handed-over one included: freeing it is left to the caller.
  EXPECT_TRUE(Sound(Path(), {{own, 3, 1, Pattern(1000, 1)}, {other, 4, 1, Pattern(1000, 2)}}));
}

TEST_F(BlobTest, MoveOwnerFollowsACompactedRecord) {
  const std::int32_t ref = Put(*file_, Pattern(600, 1), 30, 3);
  std::vector<std::uint8_t> image = Image();
  TBlob blob1(1, kField1Offset);
  TBlob blob3(3, kField3Offset);
  blob3.MoveOwner(*file_, image.data(), 12);  // no blob: nothing to do
  SetBlob(image, 3, kField3Offset, ref);
  // Record 30 has become record 12. The owner kept with the blob changes, while its reference and
  // contents stay the same.
  blob3.MoveOwner(*file_, image.data(), 12);
  EXPECT_TRUE(Sound(Path(), {{ref, 12, 3, Pattern(600, 1)}}));
  // Field 1 now names field 3's blob. The move to record 13 must fail and leave 12 as the owner.
  SetBlob(image, 1, kField1Offset, ref);
  EXPECT_EQ(FailureText([&] { blob1.MoveOwner(*file_, image.data(), 13); }),
            "Blob access mismatch");
  EXPECT_TRUE(Sound(Path(), {{ref, 12, 3, Pattern(600, 1)}}));
}

TEST_F(BlobTest, ReferencesAreCopiedAndClearedWithTheirPresenceByte) {
  TBlob blob(3, kField3Offset);
  std::vector<std::uint8_t> stored = Image();
  SetBlob(stored, 3, kField3Offset, 2048);
  // Filled with a nonzero value so that a presence or reference byte left unwritten would be
  // noticed.
  std::vector<std::uint8_t> image(kRecordSize, 0x5A);  // whatever a caller left there
  // The destination image comes first, the source second. No file is passed: this works on the
  // images alone, so 2048 need not name a stored blob.
  blob.CopyReference(image.data(), stored.data());
  EXPECT_TRUE(blob.HasBlob(image.data()));
  EXPECT_EQ(blob.Reference(image.data()), 2048);
  blob.ClearReference(image.data());
  EXPECT_FALSE(blob.HasBlob(image.data()));
  EXPECT_EQ(blob.Reference(image.data()), 0);
  // Field 1's bytes keep the filler, so copying and clearing stayed within field 3.
  EXPECT_EQ(image[1], 0x5A);
  EXPECT_EQ(image[kField1Offset], 0x5A);
}

}  // namespace
