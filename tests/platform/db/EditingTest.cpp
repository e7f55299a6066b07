// Tests of the editing flows on the in-memory dataset: insert, append, edit, cancel and
// post with the resulting positions and stored rows; the order of dataset, field and
// data-source events; the required-field refusal; old values during an edit; delete;
// refusals of a read-only dataset or field and of writes outside edit modes; failures
// inside event handlers surfacing to the caller; InsertRecord/AppendRecord; a memo
// through blob streams and the end of its modified mark with the edit; a data source's
// auto-edit and the control updates a post asks for; index definitions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "TestTable.h"
#include "platform/core/Application.h"
#include "platform/db/IndexDefs.h"

namespace {

// Takes a small table through inserts, edits, posts, cancels and deletes, then checks the dataset
// state, the current record, the row count and the window of an attached data link. Most tests
// build their own TestTable with a given number of rows, whose IDs count up from 1, so expected
// IDs can be read off directly. Fields are written only between Edit, Insert or Append and the
// Post or Cancel that ends it. The helper here walks from the first record to Eof, which moves the
// cursor, so tests call it after their checks of position.
std::vector<int> AllIds(TestTable& t) {
  std::vector<int> ids;
  for (t.ds.First(); !t.ds.Eof(); t.ds.Next()) ids.push_back(t.Id());
  return ids;
}

TEST(EditingTest, InsertBeforeTheCurrentRecordAndPost) {
  TestTable t(100);
  TDataSource source;
  source.SetDataSet(&t.ds);
  RecordingLink link;
  link.SetBufferCount(5);
  link.SetDataSource(&source);
  t.ds.SetRecNo(50);
  t.ds.Insert();
  EXPECT_EQ(t.ds.State(), dsInsert);
  EXPECT_TRUE(t.id->IsNull());
  EXPECT_EQ(link.Window(t.id).size(), 5u);
  // Coming from the first record the window ends at record 50; the new record takes its
  // place in the full window (its ID reads 0 while null) and 50 leaves the window.
  EXPECT_EQ(link.Window(t.id), (std::vector<int>{46, 47, 48, 49, 0}));
  t.id->SetAsInteger(1000);
  t.name->SetAsString("New");
  t.ds.Post();
  EXPECT_EQ(link.Window(t.id), (std::vector<int>{46, 47, 48, 49, 1000}));
  EXPECT_EQ(t.ds.State(), dsBrowse);
  EXPECT_EQ(t.ds.RowCount(), 101);
  EXPECT_EQ(t.Id(), 1000);
  // The new record goes in front of record 50 and takes over its number, so the old record 50
  // becomes number 51 and is the one Next reaches.
  EXPECT_EQ(t.ds.RecNo(), 50);
  t.ds.Next();
  EXPECT_EQ(t.Id(), 50);
}

TEST(EditingTest, AppendGoesToTheEnd) {
  TestTable t(10);
  t.ds.Append();
  t.id->SetAsInteger(11);
  t.ds.Post();
  EXPECT_EQ(t.Id(), 11);
  EXPECT_EQ(t.ds.RecNo(), 11);
  // Going to the last record again shows that the new row was really stored at the end, not merely
  // shown there.
  t.ds.Last();
  EXPECT_EQ(t.Id(), 11);
}

TEST(EditingTest, InsertIntoAnEmptyDataSet) {
  TestTable t(0);
  // There is no current record to insert before, so the new record becomes the only one.
  t.ds.Insert();
  t.id->SetAsInteger(7);
  t.ds.Post();
  EXPECT_FALSE(t.ds.IsEmpty());
  EXPECT_EQ(t.Id(), 7);
}

TEST(EditingTest, CancelDropsTheNewRecordOrTheChanges) {
  TestTable t(20);
  t.ds.SetRecNo(5);
  t.ds.Insert();
  t.id->SetAsInteger(99);
  // The dropped record had a value typed into it, so this shows that Cancel discards a modified
  // insert as well as an untouched one.
  t.ds.Cancel();
  EXPECT_EQ(t.ds.RowCount(), 20);
  EXPECT_EQ(t.Id(), 5);

  t.ds.Edit();
  t.name->SetAsString("Changed");
  EXPECT_TRUE(t.ds.Modified());
  t.ds.Cancel();
  EXPECT_EQ(t.name->AsString(), "Name 5");

  t.ds.Edit();
  t.name->SetAsString("Changed");
  t.ds.Post();
  EXPECT_EQ(t.name->AsString(), "Changed");
  EXPECT_EQ(t.Id(), 5);
}

// A cancelled insert or append leaves the record that was current when it began current
// again, in the window of a data link of any size; an append does not leave the user at
// the end of the dataset.
TEST(EditingTest, CancelOfANewRecordReturnsToTheRecordThatWasCurrent) {
  // A window of one row has room for the new record alone, while three rows can also show
  // neighbours. Append adds the harder case of a new record far from record 5, at the other end of
  // the dataset.
  for (const int window : {1, 3}) {
    for (const bool append : {false, true}) {
      SCOPED_TRACE(std::string(append ? "Append" : "Insert") + " in a window of " + std::to_string(window));
      TestTable t(20);
      TDataSource source;
      source.SetDataSet(&t.ds);
      TDataLink link;
      link.SetBufferCount(window);
      link.SetDataSource(&source);
      t.ds.SetRecNo(5);
      append ? t.ds.Append() : t.ds.Insert();
      t.id->SetAsInteger(99);
      t.ds.Cancel();
      EXPECT_EQ(t.Id(), 5);
      EXPECT_EQ(t.ds.RecNo(), 5);
      EXPECT_EQ(t.ds.RowCount(), 20);
    }
  }
}

TEST(EditingTest, MovingPostsAModifiedEditAndCancelsAnUnmodifiedOne) {
  TestTable t(5);
  // Leaving a modified edit posts it: Next stores "Kept", and First comes back to the same record
  // to read it.
  t.ds.Edit();
  t.name->SetAsString("Kept");
  t.ds.Next();
  t.ds.First();
  EXPECT_EQ(t.name->AsString(), "Kept");
  t.ds.Insert();
  t.ds.Next();  // nothing was typed: the new record goes away
  EXPECT_EQ(t.ds.RowCount(), 5);
}

TEST(EditingTest, NullRequiredFieldIsRefused) {
  TestTable t(3);
  t.ds.Append();
  // Only the name is filled in, so the new record holds data while its required ID is still null.
  t.name->SetAsString("No id");
  try {
    t.ds.Post();
    FAIL() << "post accepted a null required field";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'ID' must have a value");
  }
  // A refused post stays in insert state with the typed values, so supplying the ID is enough to
  // post the same record, taking the count from 3 to 4.
  EXPECT_EQ(t.ds.State(), dsInsert);
  EXPECT_EQ(t.ds.RowCount(), 3);
  t.id->SetAsInteger(4);
  t.ds.Post();
  EXPECT_EQ(t.ds.RowCount(), 4);
}

TEST(EditingTest, EventsComeInOrder) {
  TestTable t(10);
  std::vector<std::string> log;
  // Builds a handler that logs a fixed text. The inner lambda copies the pointer, because it
  // outlives the call that made it; the pointer stays valid since the texts passed in are string
  // literals. The log is held by reference and must live as long as the handlers can fire.
  auto note = [&log](const char* what) { return [&log, what](TDataSet*) { log.push_back(what); }; };
  t.ds.BeforeScroll = note("BeforeScroll");
  t.ds.AfterScroll = note("AfterScroll");
  t.ds.BeforeInsert = note("BeforeInsert");
  t.ds.OnNewRecord = note("OnNewRecord");
  t.ds.AfterInsert = note("AfterInsert");
  t.ds.BeforeEdit = note("BeforeEdit");
  t.ds.AfterEdit = note("AfterEdit");
  t.ds.BeforePost = note("BeforePost");
  t.ds.AfterPost = note("AfterPost");
  t.ds.BeforeCancel = note("BeforeCancel");
  t.ds.AfterCancel = note("AfterCancel");
  t.ds.BeforeDelete = note("BeforeDelete");
  t.ds.AfterDelete = note("AfterDelete");
  t.name->OnValidate = [&log](TField*) { log.push_back("Validate"); };
  t.name->OnChange = [&log](TField*) { log.push_back("Change"); };
  TDataSource source;
  source.SetDataSet(&t.ds);
  // The state is logged as a number; in the cases below 1 appears on return to browsing, 2 on edit
  // and 3 on insert.
  source.OnStateChange = [&](TObject*) { log.push_back(std::string("State ") + std::to_string(source.State())); };
  source.OnDataChange = [&](TObject*, TField* f) { log.push_back(f ? "Data " + f->FieldName() : "Data"); };

  // The steps run in this order on one dataset and depend on each other: "set" needs the edit
  // begun before it, "post" ends that edit, and "cancel" ends the insert. Moving or removing a row
  // changes what the later ones see. Insert and delete raise scroll events because the current
  // record changes, while edit and post do not.
  const struct {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> expected;
  } cases[] = {
      {"next", [&] { t.ds.Next(); }, {"BeforeScroll", "Data", "AfterScroll"}},
      {"edit", [&] { t.ds.Edit(); }, {"BeforeEdit", "State 2", "Data", "AfterEdit"}},
      {"set", [&] { t.name->SetAsString("x"); }, {"Validate", "Change", "Data Name"}},
      {"post", [&] { t.ds.Post(); }, {"BeforePost", "State 1", "Data", "AfterPost"}},
      {"insert", [&] { t.ds.Insert(); },
       {"BeforeInsert", "BeforeScroll", "State 3", "OnNewRecord", "Data", "AfterInsert", "AfterScroll"}},
      {"cancel", [&] { t.ds.Cancel(); }, {"BeforeCancel", "State 1", "Data", "AfterCancel"}},
      {"delete", [&] { t.ds.Delete(); },
       {"BeforeDelete", "BeforeScroll", "Data", "AfterDelete", "AfterScroll"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is emptied before each step but the dataset is not reset, so a row lists only its
    // own events.
    log.clear();
    c.act();
    EXPECT_EQ(log, c.expected);
  }
}

TEST(EditingTest, ValidationSeesTheNewValueAndCanRefuseIt) {
  TestTable t(3);
  // While the handler runs, reading the field gives the value being set, not the one in the
  // record; throwing from here prevents the store.
  t.amount->OnValidate = [](TField* f) {
    if (f->AsFloat() < 0) throw EDatabaseError("negative");
  };
  t.ds.Edit();
  EXPECT_THROW(t.amount->SetAsFloat(-1), EDatabaseError);
  EXPECT_DOUBLE_EQ(t.amount->AsFloat(), 1.5);  // not stored
  t.amount->SetAsFloat(2);
  EXPECT_DOUBLE_EQ(t.amount->AsFloat(), 2);
}

TEST(EditingTest, OldValueShowsTheStoredRecordDuringAnEdit) {
  TestTable t(3);
  t.ds.Edit();
  t.name->SetAsString("Edited");
  // During an edit Value and NewValue both read the changed data, while OldValue still reads the
  // record as it was before.
  EXPECT_EQ(t.name->Value().AsString(), "Edited");
  EXPECT_EQ(t.name->OldValue().AsString(), "Name 1");
  EXPECT_EQ(t.name->NewValue().AsString(), "Edited");
  t.ds.Cancel();
}

TEST(EditingTest, DeleteMovesToTheNextRecordOrTheNewLast) {
  TestTable t(5);
  t.ds.SetRecNo(2);
  t.ds.Delete();
  // Deleting record 2 makes its successor, 3, current. Deleting the last record, 5, leaves no
  // successor, so the cursor falls back to 4.
  EXPECT_EQ(t.Id(), 3);
  t.ds.Last();
  t.ds.Delete();
  EXPECT_EQ(t.Id(), 4);
  EXPECT_EQ(AllIds(t), (std::vector<int>{1, 3, 4}));
}

TEST(EditingTest, DeleteInsideALinkWindow) {
  TestTable t(10);
  TDataSource source;
  source.SetDataSet(&t.ds);
  RecordingLink link;
  link.SetBufferCount(5);
  link.SetDataSource(&source);
  // This puts record 3 on row 2 of the window, counting from 0. After the delete, record 4 moves
  // up into that row and record 6 fills the bottom, so the active row number does not change.
  t.ds.MoveBy(2);
  t.ds.Delete();
  EXPECT_EQ(link.Window(t.id), (std::vector<int>{1, 2, 4, 5, 6}));
  EXPECT_EQ(link.ActiveRecord(), 2);
  t.ds.Last();
  // The window showed 6 to 10. With 10 gone nothing can follow at the bottom, so record 5 enters
  // at the top and the window stays full.
  t.ds.Delete();
  EXPECT_EQ(link.Window(t.id), (std::vector<int>{5, 6, 7, 8, 9}));
  EXPECT_EQ(t.Id(), 9);
}

TEST(EditingTest, RefusalsOfWritesOutsideEditModes) {
  TestTable t(3);
  // There are several separate refusals: a field write while browsing, a write to a read-only
  // field even in edit mode, entering edit or insert on a read-only dataset, and moving in a
  // closed one. The first message starts with the dataset's name, the second names the field.
  try {
    t.name->SetAsString("x");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "People: Dataset not in edit or insert mode");
  }
  t.name->SetReadOnly(true);
  t.ds.Edit();
  try {
    t.name->SetAsString("x");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'Name' cannot be modified");
  }
  t.ds.Cancel();
  t.ds.ReadOnly = true;
  EXPECT_THROW(t.ds.Edit(), EDatabaseError);
  EXPECT_THROW(t.ds.Insert(), EDatabaseError);
  // The refused calls must leave the dataset browsing, not halfway into an edit.
  EXPECT_EQ(t.ds.State(), dsBrowse);
  t.ds.Close();
  EXPECT_THROW(t.ds.Next(), EDatabaseError);
}

TEST(EditingTest, FailureInOnNewRecordLeavesTheWindowAsItWas) {
  TestTable t(10);
  TDataSource source;
  source.SetDataSet(&t.ds);
  RecordingLink link;
  link.SetBufferCount(4);
  link.SetDataSource(&source);
  t.ds.MoveBy(5);
  const std::vector<int> before = link.Window(t.id);
  // The event order test shows that OnNewRecord comes after the change to insert state, so when it
  // throws, Insert has to take back both the state and the window. The current record must again
  // be 6, reached by moving 5 from record 1.
  t.ds.OnNewRecord = [](TDataSet*) { throw EDatabaseError("no new records"); };
  EXPECT_THROW(t.ds.Insert(), EDatabaseError);
  EXPECT_EQ(t.ds.State(), dsBrowse);
  EXPECT_EQ(link.Window(t.id), before);
  EXPECT_EQ(t.Id(), 6);
}

TEST(EditingTest, FailureInBeforePostKeepsTheEdit) {
  TestTable t(3);
  // Throwing before the post stores anything must leave the edit open with the typed text, so the
  // user can try again or cancel.
  t.ds.BeforePost = [](TDataSet*) { throw EDatabaseError("not now"); };
  t.ds.Edit();
  t.name->SetAsString("Pending");
  EXPECT_THROW(t.ds.Post(), EDatabaseError);
  EXPECT_EQ(t.ds.State(), dsEdit);
  EXPECT_EQ(t.name->AsString(), "Pending");
}

TEST(EditingTest, PostErrorHandlerChoosesRetryFailOrAbort) {
  TestTable t(3);
  std::vector<TDataAction> answers;
  // The handler uses up one answer for each failed attempt, so a step must queue at least as many
  // answers as the failures it sets up; front() on an empty vector is undefined.
  t.ds.OnPostError = [&](TDataSet*, const EDatabaseError& e, TDataAction& action) {
    EXPECT_EQ(e.Message(), "Key violation");
    action = answers.front();
    answers.erase(answers.begin());
  };
  t.ds.Edit();
  t.name->SetAsString("Retried");
  // One failure and one daRetry: the second attempt succeeds, and Post returns without an error.
  t.ds.failingPosts = 1;
  answers = {daRetry};
  t.ds.Post();
  EXPECT_EQ(t.ds.State(), dsBrowse);
  EXPECT_EQ(t.name->AsString(), "Retried");

  t.ds.Edit();
  t.name->SetAsString("Refused");
  // Two failures: the first is answered with a retry, and the second with daFail, which lets the
  // database error reach the caller.
  t.ds.failingPosts = 2;
  answers = {daRetry, daFail};
  EXPECT_THROW(t.ds.Post(), EDatabaseError);
  EXPECT_EQ(t.ds.State(), dsEdit);
  // No new Edit is needed because the failed post left the dataset in edit state. daAbort ends the
  // same kind of failure with EAbort instead of the database error.
  t.ds.failingPosts = 1;
  answers = {daAbort};
  EXPECT_THROW(t.ds.Post(), EAbort);
  EXPECT_EQ(t.ds.State(), dsEdit);
  t.ds.Cancel();
  EXPECT_EQ(t.name->AsString(), "Retried");
}

TEST(EditingTest, InsertRecordAndAppendRecord) {
  TestTable t(4);
  t.ds.SetRecNo(2);
  t.ds.InsertRecord({Variant(20), Variant("Inserted")});
  // The inserted record takes number 2, pushing the former second record down, as the ID list
  // below confirms.
  EXPECT_EQ(t.Id(), 20);
  EXPECT_EQ(t.ds.RecNo(), 2);
  // The values go to the fields in order: Null leaves the name null, and the fourth value reaches
  // the active flag.
  t.ds.AppendRecord({Variant(30), Variant::Null(), Variant(), Variant(true)});
  EXPECT_EQ(t.Id(), 30);
  EXPECT_TRUE(t.name->IsNull());
  EXPECT_TRUE(t.active->AsBoolean());
  EXPECT_EQ(AllIds(t), (std::vector<int>{1, 20, 2, 3, 4, 30}));
  // Unlike a plain Post, which stays in insert state when a required field is null, a failed
  // AppendRecord drops its record and goes back to browsing.
  EXPECT_THROW(t.ds.AppendRecord({Variant::Null()}), EDatabaseError);  // ID is required
  EXPECT_EQ(t.ds.State(), dsBrowse);
  EXPECT_EQ(t.ds.RowCount(), 6);
}

TEST(EditingTest, MemoThroughABlobStream) {
  TestTable t(3);
  int changes = 0;
  t.notes->OnChange = [&](TField*) { ++changes; };
  EXPECT_TRUE(t.notes->IsNull());
  EXPECT_THROW(t.ds.CreateBlobStream(t.notes, bmWrite), EDatabaseError);  // browse state
  // The placeholder tells whether there is text: "(Memo)" for a null memo, and "(MEMO)" after the
  // post below.
  EXPECT_EQ(t.notes->DisplayText(), "(Memo)");

  t.ds.Edit();
  {
    // The inner block destroys the stream before the checks that follow. Seeking to the end
    // returns the position there, which equals the number of bytes written.
    std::unique_ptr<TStream> s = t.ds.CreateBlobStream(t.notes, bmWrite);
    const std::string text = "first line\r\nsecond line";
    s->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(s->Seek(0, soFromEnd), static_cast<std::int64_t>(text.size()));
  }
  EXPECT_TRUE(t.notes->Modified());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(t.ds.Modified());
  t.ds.Post();
  // The stored row is addressed from 0, so this is the first record. The size of 23 checked below
  // is 10 bytes for the first line, 2 for the line break and 11 for the second.
  EXPECT_EQ(t.ds.StoredBlob(0, t.notes->FieldNo()), "first line\r\nsecond line");
  EXPECT_EQ(t.notes->AsString(), "first line\r\nsecond line");
  EXPECT_EQ(t.notes->DisplayText(), "(MEMO)");
  EXPECT_EQ(t.notes->BlobSize(), 23);

  std::unique_ptr<TStream> r = t.ds.CreateBlobStream(t.notes, bmRead);
  char word[5] = {};
  // Only 4 bytes remain after this seek, so a request for 10 returns 4. The buffer starts zeroed,
  // and its untouched fifth byte ends the string.
  r->Seek(-4, soFromEnd);
  EXPECT_EQ(r->Read(word, 10), 4);
  EXPECT_STREQ(word, "line");

  t.ds.Edit();
  // Blob text set during an edit must be undone by Cancel just like an ordinary field.
  t.notes->SetAsString("replaced");
  t.ds.Cancel();
  EXPECT_EQ(t.notes->AsString(), "first line\r\nsecond line");
}

}  // namespace

namespace {

// A blob field is modified by the edit that wrote it, and only by that edit: every way
// out of the edit clears the mark, a post that fails keeps it.
TEST(EditingTest, BlobModifiedMarkEndsWithTheEditThatWrote) {
  using Step = std::function<void(TestTable&)>;
  const Step edit = [](TestTable& t) { t.ds.Edit(); };
  // The ID is filled in because it is required; without it the post in the "insert posted" case
  // would be refused.
  const Step insert = [](TestTable& t) {
    t.ds.Append();
    t.id->SetAsInteger(10);
  };
  struct Case {
    const char* What;
    Step Begin;
    Step End;
    bool StillModified;
  };
  const Case cases[] = {
      {"edit posted", edit, [](TestTable& t) { t.ds.Post(); }, false},
      {"edit cancelled", edit, [](TestTable& t) { t.ds.Cancel(); }, false},
      {"edit posted by a move", edit, [](TestTable& t) { t.ds.First(); }, false},
      {"edit closed", edit, [](TestTable& t) { t.ds.Close(); }, false},
      {"insert posted", insert, [](TestTable& t) { t.ds.Post(); }, false},
      {"insert cancelled", insert, [](TestTable& t) { t.ds.Cancel(); }, false},
      {"post failed", edit,
       [](TestTable& t) {
         t.ds.failingPosts = 1;
         EXPECT_THROW(t.ds.Post(), EDatabaseError);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A new table for each case keeps a mark left by one way out from reaching the next.
    TestTable t(3);
    // Starting on the second record gives First somewhere to move to in the case that posts by
    // moving.
    t.ds.Next();
    c.Begin(t);
    {
      std::unique_ptr<TStream> s = t.ds.CreateBlobStream(t.notes, bmWrite);
      s->WriteBuffer("memo", 4);
    }
    // This must hold before the edit ends; otherwise a false mark afterwards could mean that it
    // was never set, not that it was cleared.
    ASSERT_TRUE(t.notes->Modified());
    c.End(t);
    EXPECT_EQ(t.notes->Modified(), c.StillModified);
  }
}

TEST(DataSourceTest, AutoEditAndControlUpdates) {
  TestTable t(3);
  TDataSource source;
  source.SetDataSet(&t.ds);
  RecordingLink link;
  link.SetDataSource(&source);
  // Edit on the link is refused for either of two reasons, a read-only link or a source without
  // auto-edit, and the dataset stays in browse state. Each is lifted in turn before the call that
  // succeeds.
  link.SetReadOnly(true);
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(t.ds.State(), dsBrowse);
  link.SetReadOnly(false);
  source.AutoEdit = false;
  EXPECT_FALSE(link.Edit());
  source.AutoEdit = true;
  // Clearing here keeps the calls made while attaching and during the refused attempts out of the
  // sequence compared below.
  link.log.clear();
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(t.ds.State(), dsEdit);
  t.name->SetAsString("typed");
  t.ds.Post();
  // The control is told of editing, of its field, asked to write its pending edit and
  // to let the post go ahead.
  EXPECT_EQ(link.log, (std::vector<std::string>{"check", "editing", "record", "field Name", "update", "check",
                                                "not editing", "changed"}));
  EXPECT_FALSE(link.Editing());
}

TEST(IndexDefsTest, NamesAreUniqueIgnoringCase) {
  TIndexDefs defs;
  defs.Add("", "ID", {ixPrimary});
  defs.Add("ByName", "Name;City", {});
  // The refused name leaves the list unchanged, so the count stays at 2.
  EXPECT_THROW(defs.Add("BYNAME", "Name", {}), EDatabaseError);
  EXPECT_EQ(defs.Count(), 2);
  EXPECT_EQ(defs.Find("byname").Fields(), "Name;City");
  EXPECT_TRUE(defs[0].Options().Contains(ixPrimary));
  // IndexOf reports a missing name as -1, while Find raises, so callers choose the one that suits
  // them.
  EXPECT_EQ(defs.IndexOf("none"), -1);
  try {
    defs.Find("none");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Index 'none' not found");
  }
  // Valid positions are 0 and 1 here; the one just past the end raises.
  EXPECT_THROW(defs[2], EDatabaseError);
}

}  // namespace
