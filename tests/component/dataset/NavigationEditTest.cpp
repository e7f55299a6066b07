// Moving through, editing and bookmarking a dataset on a real engine table: the first
// fetch after First or Last delivers the record the engine stands on, positions and
// counts, posting, cancelling, inserting and deleting (also with a window of several
// buffers, where the engine is moved to the record being changed), engine failures as
// ESandrovelError with the engine's text, other failures inside a fetch keeping their
// own text, bookmarks and their order, and emptying the table.
#include <gtest/gtest.h>

#include <memory>

#include "DatasetTestSupport.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataLink.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/IntegerField.h"

namespace dataset_test {
namespace {

class NavigationEditTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    path_ = dir_ / "people.svi";
    ASSERT_EQ(CreateTable(path_, {{"Id", 'I'}, {"Name", 'S', 10}}, {{"", {0}}, {"ByName", {1}}}), "");
    ds_ = OpenDataset(path_);
  }

  // Appends records with the ids 10, 20, ... and the names "n10", "n20", ...
  void Fill(int count) {
    for (int i = 1; i <= count; ++i) {
      ds_->AppendRecord({Variant(10 * i), Variant("n" + std::to_string(10 * i))});
    }
    ds_->First();
  }
  int Id() { return ds_->FieldByName("Id")->AsInteger(); }
  // The ids from the first record to the last.
  std::vector<int> Ids() {
    std::vector<int> ids;
    for (ds_->First(); !ds_->Eof(); ds_->Next()) ids.push_back(Id());
    return ids;
  }

  std::string path_;
  std::unique_ptr<TestSandrovel> ds_;
};

TEST_F(NavigationEditTest, MovesDeliverEveryRecordOnceWithItsPosition) {
  Fill(5);
  EXPECT_EQ(Id(), 10);
  EXPECT_EQ(ds_->RecNo(), 1);
  ds_->Next();
  EXPECT_EQ(Id(), 20);  // not the third: the first fetch after First delivers the first
  EXPECT_EQ(ds_->RecNo(), 2);
  ds_->Last();
  EXPECT_EQ(Id(), 50);
  EXPECT_EQ(ds_->RecNo(), 5);
  ds_->Prior();
  EXPECT_EQ(Id(), 40);
  ds_->Last();
  ds_->Next();
  EXPECT_TRUE(ds_->Eof());
  EXPECT_EQ(Id(), 50);
  ds_->SetRecNo(3);
  EXPECT_EQ(Id(), 30);
  EXPECT_EQ(ds_->MoveBy(-5), -2);
  EXPECT_TRUE(ds_->Bof());
  EXPECT_EQ(ds_->RecordCount(), 5);
  EXPECT_EQ(ds_->getTotalRecCount(), 5);
  EXPECT_EQ(Ids(), (std::vector<int>{10, 20, 30, 40, 50}));
}

TEST_F(NavigationEditTest, EmptyTableHasNoPositionBookmarkOrRecord) {
  EXPECT_TRUE(ds_->IsEmpty());
  EXPECT_EQ(ds_->RecNo(), -1);
  EXPECT_EQ(ds_->GetBookmark(), nullptr);
  std::vector<std::uint8_t> image(ds_->GetRecordSize());
  EXPECT_FALSE(ds_->GetCurrentRecord(image.data()));
  EXPECT_EQ(ds_->RecordCount(), 0);
  ds_->Last();
  EXPECT_TRUE(ds_->Eof() && ds_->Bof());
}

TEST_F(NavigationEditTest, EditsPostAndCancelsRestore) {
  Fill(3);
  ds_->Next();
  ds_->Edit();
  ds_->FieldByName("Name")->SetAsString("changed");
  ds_->Post();
  ds_->Next();
  ds_->Edit();
  ds_->FieldByName("Name")->SetAsString("dropped");
  ds_->Cancel();
  EXPECT_EQ(ds_->FieldByName("Name")->AsString(), "n30");
  ds_->Close();
  ds_->Open();
  ds_->Next();
  EXPECT_EQ(ds_->FieldByName("Name")->AsString(), "changed");
  ds_->Next();
  EXPECT_EQ(ds_->FieldByName("Name")->AsString(), "n30");
}

TEST_F(NavigationEditTest, ChangesInAWindowOfBuffersReachTheRightRecord) {
  Fill(6);
  TDataSource source;
  source.SetDataSet(ds_.get());
  TDataLink link;
  link.SetBufferCount(4);
  link.SetDataSource(&source);
  ds_->First();
  ds_->MoveBy(2);  // the third record, inside a window of four
  ds_->Edit();
  ds_->FieldByName("Name")->SetAsString("third");
  ds_->Post();
  ds_->Prior();
  ds_->Delete();  // the second record goes; the third becomes current
  EXPECT_EQ(Id(), 30);
  ds_->Insert();  // placed by its key, not by the cursor
  ds_->FieldByName("Id")->SetAsInteger(15);
  ds_->Post();
  EXPECT_EQ(Id(), 15);
  link.SetDataSource(nullptr);
  EXPECT_EQ(Ids(), (std::vector<int>{10, 15, 30, 40, 50, 60}));
  ds_->SetRecNo(3);
  EXPECT_EQ(ds_->FieldByName("Name")->AsString(), "third");
}

// Cancelling an insert, an append or an edit leaves the record that was current when it
// began current again, whatever window of buffers a data link (a grid) keeps: the new
// record's buffer, reused from the window, must not take the cursor to a record the
// window held before. The next Delete then removes that record and no other.
TEST_F(NavigationEditTest, CancelReturnsToTheRecordThatWasCurrent) {
  constexpr int kRecords = 120;
  Fill(kRecords);
  using Step = void (*)(TestSandrovel&);
  const struct {
    const char* name;
    Step begin;
  } operations[] = {
      {"Insert",
       [](TestSandrovel& ds) {
         ds.Insert();
         ds.FieldByName("Id")->SetAsInteger(5);
       }},
      {"Append",
       [](TestSandrovel& ds) {
         ds.Append();
         ds.FieldByName("Id")->SetAsInteger(5000);
       }},
      {"Edit",
       [](TestSandrovel& ds) {
         ds.Edit();
         ds.FieldByName("Name")->SetAsString("typed");
       }},
  };
  for (const int window : {1, 2, 7, 50}) {
    for (const int position : {1, kRecords / 2, kRecords}) {
      for (const auto& op : operations) {
        SCOPED_TRACE(std::string(op.name) + " at record " + std::to_string(position) + " in a window of " +
                     std::to_string(window));
        TDataSource source;
        source.SetDataSet(ds_.get());
        TDataLink link;
        link.SetBufferCount(window);
        link.SetDataSource(&source);
        ds_->First();
        ds_->SetRecNo(position);
        const int id = Id();
        ASSERT_EQ(id, 10 * position);
        op.begin(*ds_);
        ds_->Cancel();
        EXPECT_EQ(ds_->State(), dsBrowse);
        EXPECT_EQ(Id(), id);
        EXPECT_EQ(ds_->RecNo(), position);
        EXPECT_EQ(ds_->FieldByName("Name")->AsString(), "n" + std::to_string(id));
        EXPECT_EQ(ds_->RecordCount(), kRecords);
        ds_->Delete();
        EXPECT_EQ(ds_->RecordCount(), kRecords - 1);
        EXPECT_FALSE(ds_->Locate("Id", Variant(id), {})) << "another record was deleted";
        ds_->AppendRecord({Variant(id), Variant("n" + std::to_string(id))});
      }
    }
  }
}

TEST_F(NavigationEditTest, DeletingMovesToTheNextOrThePriorAndEmptiesTheTable) {
  Fill(3);
  ds_->Delete();
  EXPECT_EQ(Id(), 20);
  ds_->Last();
  ds_->Delete();
  EXPECT_EQ(Id(), 20);
  ds_->Delete();
  EXPECT_TRUE(ds_->IsEmpty());
  EXPECT_EQ(ds_->getTotalRecCount(), 0);
}

TEST_F(NavigationEditTest, EngineFailureCarriesTheEngineText) {
  Fill(2);
  int errorEvents = 0;
  ds_->OnPostError = [&](TDataSet*, const EDatabaseError&, TDataAction&) { ++errorEvents; };
  ds_->Insert();
  ds_->FieldByName("Id")->SetAsInteger(20);
  EXPECT_EQ(MessageOf<ESandrovelError>([&] { ds_->Post(); }),
            "Insertion Error. Key violation in Sandrovel.");
  EXPECT_EQ(errorEvents, 1);
  EXPECT_EQ(ds_->State(), dsInsert);
  ds_->Cancel();
  EXPECT_EQ(Ids(), (std::vector<int>{10, 20}));
}

TEST_F(NavigationEditTest, FailureInsideAFetchKeepsItsOwnText) {
  Fill(2);
  auto* calc = new TIntegerField(ds_.get());
  ds_->Close();
  calc->SetFieldName("Calc");
  calc->SetCalculated(true);
  ds_->FieldDefs().Update();
  for (int i = 0; i < ds_->FieldDefs().Count(); ++i) ds_->FieldDefs()[i].CreateField(ds_.get(), ds_.get());
  calc->SetDataSet(ds_.get());
  bool fail = false;
  ds_->OnCalcFields = [&](TDataSet*) {
    if (fail) throw EConvertError("calculation failed");
  };
  ds_->Open();
  fail = true;
  EXPECT_EQ(MessageOf<ESandrovelError>([&] { ds_->Next(); }), "calculation failed");
}

TEST_F(NavigationEditTest, BookmarksReturnCompareInRecordOrderAndNoticeDeletes) {
  Fill(4);
  ds_->Next();
  TBookmark second = ds_->GetBookmark();
  TBookmark secondAgain = ds_->GetBookmark();
  ds_->Last();
  TBookmark last = ds_->GetBookmark();
  ASSERT_NE(second, nullptr);

  EXPECT_EQ(ds_->CompareBookmarks(second, last), -1);
  EXPECT_EQ(ds_->CompareBookmarks(last, second), 1);
  EXPECT_EQ(ds_->CompareBookmarks(second, secondAgain), 0);
  EXPECT_EQ(ds_->CompareBookmarks(nullptr, second), -1);
  EXPECT_EQ(ds_->CompareBookmarks(second, nullptr), 1);
  EXPECT_EQ(ds_->CompareBookmarks(nullptr, nullptr), 0);

  ds_->GotoBookmark(second);
  EXPECT_EQ(Id(), 20);
  EXPECT_TRUE(ds_->BookmarkValid(second));
  EXPECT_FALSE(ds_->BookmarkValid(nullptr));
  ds_->Delete();
  EXPECT_FALSE(ds_->BookmarkValid(second));
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { ds_->GotoBookmark(second); }),
            "The bookmarked record is unavailable or deleted");
  ds_->GotoBookmark(last);
  EXPECT_EQ(Id(), 40);
  for (TBookmark b : {second, secondAgain, last}) ds_->FreeBookmark(b);
}

TEST_F(NavigationEditTest, CurrentRecordIsTheRecordImageAlone) {
  Fill(1);
  std::vector<std::uint8_t> image(ds_->GetRecordSize());  // exactly the record size
  ASSERT_TRUE(ds_->GetCurrentRecord(image.data()));
  std::vector<std::uint8_t> stored(ds_->GetRecordSize());
  DLL_MoveFromDB(ds_->EngineHandle(), stored.data());
  EXPECT_EQ(image, stored);
}

TEST_F(NavigationEditTest, EmptyTableRemovesEveryRecord) {
  Fill(3);
  ds_->Edit();
  ds_->FieldByName("Name")->SetAsString("pending");
  ds_->EmptyTable();  // posts the pending edit first, then empties
  EXPECT_TRUE(ds_->IsEmpty());
  EXPECT_EQ(ds_->getTotalRecCount(), 0);
  EXPECT_EQ(ds_->State(), dsBrowse);
}

}  // namespace
}  // namespace dataset_test
