// The blob stream on real engine tables: memo, formatted memo, graphic and untyped blob
// contents through post, cancel and reopen, the open modes in each dataset state,
// positions and counts the engine cannot take, the field-change notice and the field's
// modified mark, which lasts as long as the edit that wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DatasetTestSupport.h"
#include "component/BlobStream.h"
#include "component/TableStructure.h"
#include "platform/db/BlobField.h"
#include "platform/db/DBConsts.h"
#include "platform/db/Field.h"

namespace dataset_test {
namespace {

constexpr std::int64_t kMaxPosition = 2147483647;

class BlobStreamTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    path_ = dir_ / "blobs.svi";
    ds_ = std::make_unique<TestSandrovel>();
    TTableStructure s(*ds_);
    s.AddNewField("Id", ftInteger, 0, true, "", "", "");
    s.AddNewField("Notes", ftMemo, 0, false, "", "", "");
    s.AddNewField("Rich", ftFmtMemo, 0, false, "", "", "");
    s.AddNewField("Picture", ftGraphic, 0, false, "", "", "");
    s.AddNewField("Data", ftBlob, 0, false, "", "", "");
    TStringList key;
    key.Add("Id");
    s.AddNewIndex("", key);
    s.CreateNewTable(path_);
    ds_->SetTableName(path_);
    ds_->Open();
  }
  void TearDown() override {
    ds_.reset();
    DatasetTest::TearDown();
  }

  TField* F(const char* name) { return ds_->FieldByName(name); }
  std::unique_ptr<TStream> Open(const char* field, TBlobStreamMode mode) {
    return ds_->CreateBlobStream(F(field), mode);
  }
  // The whole contents of a field through a read stream.
  std::string Contents(const char* field) {
    std::unique_ptr<TStream> s = Open(field, bmRead);
    std::string text(static_cast<std::size_t>(s->Size()), '\0');
    s->ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    return text;
  }
  void Write(const char* field, const std::string& text, TBlobStreamMode mode = bmWrite) {
    std::unique_ptr<TStream> s = Open(field, mode);
    s->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  }
  void AppendRecord(int id) {
    ds_->Append();
    F("Id")->SetAsInteger(id);
  }

  std::string path_;
  std::unique_ptr<TestSandrovel> ds_;
};

const char* const kBlobFields[] = {"Notes", "Rich", "Picture", "Data"};

// Contents that differ per field and round, with every byte value in them.
std::string Sample(const char* field, int round, std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 13 + field[0] + round * 7) & 0xFF);
  return s;
}

TEST_F(BlobStreamTest, BlobFieldsReopenWithTheirTypes) {
  const TFieldType types[] = {ftMemo, ftFmtMemo, ftGraphic, ftBlob};
  for (int i = 0; i < 4; ++i) {
    TField* f = F(kBlobFields[i]);
    EXPECT_EQ(f->DataType(), types[i]) << kBlobFields[i];
    EXPECT_TRUE(f->IsBlob()) << kBlobFields[i];
  }
}

TEST_F(BlobStreamTest, ContentsSurvivePostCancelAndReopen) {
  // Sizes around the blob file's 488 data bytes per block.
  const std::size_t sizes[] = {5, 488, 489, 3000};
  AppendRecord(1);
  for (std::size_t i = 0; i < 4; ++i) Write(kBlobFields[i], Sample(kBlobFields[i], 1, sizes[i]));
  ds_->Post();
  AppendRecord(2);  // a record without blobs
  ds_->Post();

  ds_->First();
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(kBlobFields[i]);
    EXPECT_FALSE(F(kBlobFields[i])->IsNull());
    EXPECT_EQ(Contents(kBlobFields[i]), Sample(kBlobFields[i], 1, sizes[i]));
  }

  // A cancelled edit leaves the stored contents; a posted one replaces them (growing one
  // blob, shrinking another).
  ds_->Edit();
  Write("Notes", "never stored");
  Write("Picture", Sample("Picture", 2, 100));
  EXPECT_EQ(Contents("Notes"), "never stored");  // the edit sees its own contents
  ds_->Cancel();
  EXPECT_EQ(Contents("Notes"), Sample("Notes", 1, 5));
  EXPECT_EQ(Contents("Picture"), Sample("Picture", 1, 489));
  ds_->Edit();
  Write("Notes", Sample("Notes", 3, 2000));
  Write("Picture", Sample("Picture", 3, 10));
  ds_->Post();

  ds_->Next();
  for (const char* field : kBlobFields) {
    EXPECT_TRUE(F(field)->IsNull()) << field;
    EXPECT_EQ(Contents(field), "") << field;
  }

  ds_->Close();
  ds_->Open();
  EXPECT_EQ(Contents("Notes"), Sample("Notes", 3, 2000));
  EXPECT_EQ(Contents("Rich"), Sample("Rich", 1, 488));
  EXPECT_EQ(Contents("Picture"), Sample("Picture", 3, 10));
  EXPECT_EQ(Contents("Data"), Sample("Data", 1, 3000));
  EXPECT_EQ(F("Notes")->AsString(), Sample("Notes", 3, 2000));
}

TEST_F(BlobStreamTest, ClearingAStoredBlobLeavesTheFieldNull) {
  AppendRecord(1);
  Write("Notes", "some text");
  ds_->Post();
  ds_->Edit();
  { std::unique_ptr<TStream> s = Open("Notes", bmWrite); }  // opening for writing empties it
  ds_->Post();
  EXPECT_TRUE(F("Notes")->IsNull());
  ds_->Close();
  ds_->Open();
  EXPECT_TRUE(F("Notes")->IsNull());
  EXPECT_EQ(Contents("Notes"), "");
}

TEST_F(BlobStreamTest, AnInsertedRecordStoresItsBlobsOnlyWhenPosted) {
  AppendRecord(1);
  Write("Data", "first");
  ds_->Post();
  AppendRecord(2);
  Write("Data", "dropped");
  ds_->Cancel();
  AppendRecord(3);
  Write("Data", "third");
  ds_->Post();
  EXPECT_EQ(ds_->RecordCount(), 2);
  ds_->First();
  EXPECT_EQ(Contents("Data"), "first");
  ds_->Next();
  EXPECT_EQ(F("Id")->AsInteger(), 3);
  EXPECT_EQ(Contents("Data"), "third");
}

TEST_F(BlobStreamTest, ModesAndStatesDecideWhatMayBeWritten) {
  AppendRecord(1);
  Write("Notes", "stored text");
  ds_->Post();

  // Browse: reading is allowed, writing is not.
  EXPECT_EQ(Contents("Notes"), "stored text");
  for (TBlobStreamMode mode : {bmWrite, bmReadWrite}) {
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { Open("Notes", mode); }), SNotEditing) << mode;
  }
  EXPECT_EQ(Contents("Notes"), "stored text");

  ds_->Edit();
  // Read-write keeps the contents and writes over them where the stream stands.
  {
    std::unique_ptr<TStream> s = Open("Notes", bmReadWrite);
    EXPECT_EQ(s->Size(), 11);
    s->Seek(7, soFromBeginning);
    s->WriteBuffer("TEXT", 4);
  }
  EXPECT_EQ(Contents("Notes"), "stored TEXT");
  // A stream opened for reading writes nothing.
  {
    std::unique_ptr<TStream> s = Open("Notes", bmRead);
    EXPECT_THROW(s->Write("x", 1), EWriteError);
  }
  EXPECT_EQ(Contents("Notes"), "stored TEXT");
  // Write starts from nothing.
  {
    std::unique_ptr<TStream> s = Open("Notes", bmWrite);
    EXPECT_EQ(s->Size(), 0);
  }
  ds_->Cancel();

  F("Notes")->SetReadOnly(true);
  ds_->Edit();
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { Open("Notes", bmWrite); }), "Field 'Notes' cannot be modified");
  EXPECT_EQ(Contents("Notes"), "stored text");
  ds_->Cancel();

  // Only blob fields have blob streams.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { Open("Id", bmRead); }), "Field 'Id' is not a blob field");
}

TEST_F(BlobStreamTest, AWritingStreamTellsOfTheChangeWhenItGoes) {
  int changes = 0;
  F("Notes")->OnChange = [&](TField*) { ++changes; };
  AppendRecord(1);
  ds_->Post();
  ds_->Edit();
  EXPECT_FALSE(ds_->Modified());
  { std::unique_ptr<TStream> s = Open("Notes", bmRead); }
  { std::unique_ptr<TStream> s = Open("Notes", bmReadWrite); }
  EXPECT_EQ(changes, 0);
  {
    std::unique_ptr<TStream> s = Open("Notes", bmReadWrite);
    s->WriteBuffer("abc", 3);
    EXPECT_EQ(changes, 0);
  }
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(static_cast<TBlobField*>(F("Notes"))->Modified());
  EXPECT_TRUE(ds_->Modified());
  { std::unique_ptr<TStream> s = Open("Notes", bmWrite); }  // emptying is a change too
  EXPECT_EQ(changes, 2);

  // A failing change handler goes to the application, not out of the destructor.
  F("Notes")->OnChange = [](TField*) { throw EDatabaseError("handler failed"); };
  sunk_.clear();
  { std::unique_ptr<TStream> s = Open("Notes", bmWrite); }
  EXPECT_EQ(sunk_, std::vector<std::string>{"handler failed"});
  ds_->Cancel();
}

TEST_F(BlobStreamTest, ModifiedMarkLastsAsLongAsTheEditThatWrote) {
  auto* notes = static_cast<TBlobField*>(F("Notes"));
  AppendRecord(1);
  Write("Notes", "new");
  EXPECT_TRUE(notes->Modified());
  ds_->Post();
  EXPECT_FALSE(notes->Modified());
  ds_->Edit();
  EXPECT_FALSE(notes->Modified());
  Write("Notes", "changed");
  EXPECT_TRUE(notes->Modified());
  ds_->Cancel();
  EXPECT_FALSE(notes->Modified());
  EXPECT_EQ(Contents("Notes"), "new");
  // After the edit a writing stream is refused again.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { Open("Notes", bmReadWrite); }), SNotEditing);
}

TEST_F(BlobStreamTest, PositionsAndCountsTheEngineCannotTakeAreRefused) {
  AppendRecord(1);
  std::unique_ptr<TStream> s = Open("Data", bmWrite);
  s->WriteBuffer("ab", 2);
  // A write past the end fills the gap with zeros.
  EXPECT_EQ(s->Seek(5, soFromBeginning), 5);
  s->WriteBuffer("c", 1);
  EXPECT_EQ(s->Size(), 6);
  EXPECT_EQ(s->Seek(0, soFromEnd), 6);
  EXPECT_EQ(s->Seek(-2, soFromCurrent), 4);
  EXPECT_EQ(s->Seek(-6, soFromEnd), 0);

  struct Bad {
    const char* what;
    std::int64_t offset;
    TSeekOrigin origin;
  };
  const Bad seeks[] = {{"before the start", -1, soFromBeginning},
                       {"before the start from the end", -7, soFromEnd},
                       {"past 2^31 - 1", kMaxPosition + 1, soFromBeginning},
                       {"past 2^31 - 1 from the end", kMaxPosition - 5, soFromEnd},
                       {"overflowing", INT64_MAX, soFromEnd}};
  s->Seek(3, soFromBeginning);
  for (const Bad& b : seeks) {
    EXPECT_THROW(s->Seek(b.offset, b.origin), EStreamError) << b.what;
    EXPECT_EQ(s->Position(), 3) << b.what;
  }

  char buffer[16] = {};
  EXPECT_THROW(s->Read(buffer, -1), EReadError);
  EXPECT_THROW(s->Write(buffer, -1), EWriteError);
  EXPECT_EQ(s->Position(), 3);
  // The last position there is: nothing more fits behind it.
  EXPECT_EQ(s->Seek(kMaxPosition, soFromBeginning), kMaxPosition);
  EXPECT_EQ(MessageOf<EWriteError>([&] { s->Write("x", 1); }), SSVBlobTooLarge);
  EXPECT_EQ(s->Read(buffer, 1), 0);
  // A count larger than anything a blob holds reads what there is.
  s->Seek(0, soFromBeginning);
  EXPECT_EQ(s->Read(buffer, std::int64_t{1} << 40), 6);
  EXPECT_EQ(std::string(buffer, 6), std::string("ab\0\0\0c", 6));
  s.reset();
  ds_->Post();
  EXPECT_EQ(Contents("Data"), std::string("ab\0\0\0c", 6));
}

TEST_F(BlobStreamTest, WithoutACurrentRecordTheStreamHoldsNothing) {
  // An empty table in browse state has no record buffer.
  std::unique_ptr<TStream> s = Open("Notes", bmWrite);
  auto* blob = dynamic_cast<TBlobStream*>(s.get());
  ASSERT_NE(blob, nullptr);
  EXPECT_FALSE(blob->HasBlob());
  char buffer[4] = {};
  EXPECT_EQ(s->Write("abc", 3), 0);
  EXPECT_EQ(s->Read(buffer, 3), 0);
  EXPECT_EQ(s->Seek(10, soFromBeginning), 0);
  EXPECT_EQ(s->Size(), 0);
}

TEST_F(BlobStreamTest, NoBlobIsOpenedForARecordBeingFiltered) {
  AppendRecord(1);
  Write("Notes", "text");
  ds_->Post();
  std::vector<std::uint8_t> image(ds_->GetRecordSize());
  ASSERT_TRUE(ds_->GetCurrentRecord(image.data()));
  // The record callback is taken up when the dataset opens.
  ds_->Close();
  ds_->SetOnFilterRecord([&](TDataSet*, bool& accept) {
    std::unique_ptr<TStream> s = Open("Notes", bmRead);
    accept = false;
  });
  ds_->Open();
  sunk_.clear();
  ds_->RecordProcFilter(image.data());
  EXPECT_EQ(sunk_, std::vector<std::string>{SSVBlobInFilter});
  EXPECT_EQ(Contents("Notes"), "text");
}

TEST_F(BlobStreamTest, TheOldValueOfABlobIsRefusedAndTheEditKeepsItsContents) {
  AppendRecord(1);
  Write("Notes", "stored");
  ds_->Post();
  ds_->Edit();
  Write("Notes", "edited");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { F("Notes")->OldValue(); }), SSVBlobOldValue);
  EXPECT_EQ(Contents("Notes"), "edited");
  ds_->Post();
  EXPECT_EQ(Contents("Notes"), "edited");
}

TEST_F(BlobStreamTest, AMegabyteBlobReadsBackInPieces) {
  const std::string big = Sample("Data", 9, 1024 * 1024 + 17);
  AppendRecord(1);
  Write("Data", big);
  ds_->Post();
  ds_->Close();
  ds_->Open();
  std::unique_ptr<TStream> s = Open("Data", bmRead);
  std::string back;
  char piece[4000];
  for (std::int64_t n; (n = s->Read(piece, sizeof piece)) > 0;) back.append(piece, static_cast<std::size_t>(n));
  EXPECT_EQ(back.size(), big.size());
  EXPECT_TRUE(back == big);
}

}  // namespace
}  // namespace dataset_test
