// The merge engine base: the comma-text data source (progress, quoting, file bytes,
// cancel and failure keeping the old file), reading field names back, connecting, the
// version rule and the detection of the installed word processor.
#include <gtest/gtest.h>

#include "MergeTestSupport.h"
#include "docout/cvMrgEng.h"
#include "platform/gui/ScriptedDialogService.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ScopedFileSystem.h"

using namespace merge_test;
using namespace ole_test;

namespace {

// A base engine writing the people table to "source.txt" in a fresh folder.
struct SourceFixture {
  // The fixture hands the engine the addresses of its own table and field list, so the engine
  // works on `people` directly. Tests that change `people.fields` afterwards rely on that.
  explicit SourceFixture(int rows) : people(rows) {
    engine.DataSet = &people.ds;
    engine.SetFields(&people.fields);
    engine.SetSourceName(dir / "source.txt");
  }
  // Members are destroyed in reverse order of declaration, so the engine goes before the table it
  // points to, and the folder goes last.
  TempDir dir;
  People people;
  TwprMerge engine;
  std::vector<int> calls;
  // The default of -100 is a value that occurs in no expected progress list, so a plain
  // RecordProgress() records every call and cancels none.
  void RecordProgress(int cancelAt = -100) {
    // The handler captures `this`, so the fixture must stay where it was built. It touches
    // Continue only to cancel and otherwise leaves the value the engine passed in.
    engine.OnSourceUpdating = [this, cancelAt](int percent, bool& Continue) {
      calls.push_back(percent);
      if (percent == cancelAt) Continue = false;
    };
  }
};

struct ProgressCase {
  const char* what;
  int rows;
  bool rejectOdd;             // OnSelectRecord leaves out odd IDs
  int cancelAt;               // progress value whose call cancels (-100: none)
  std::vector<int> expected;  // progress calls
  // The result is the number of records written, 0 when the announcement itself is cancelled, or
  // -1 when a later call cancels.
  int result;
};

// Each case runs a full UpdateSource on its own fixture and compares the exact sequence of calls.
// A negative announcement comes first: -2 up to fifty records and -1 from fifty-one. The
// percentages that follow start at 0 and stop at 80 even for a complete run.
TEST(CommaTextSourceTest, ProgressFollowsTenthsOfTheRecordCount) {
  const std::vector<int> fifty = {-2, 0, 10, 20, 30, 40, 50, 60, 70, 80};
  const ProgressCase cases[] = {
      {"ten records", 10, false, -100, {-2, 0, 10, 20, 30, 40, 50, 60, 70, 80}, 10},
      {"three records: a call after each", 3, false, -100, {-2, 0, 10, 20}, 3},
      {"fifty records announce -2", 50, false, -100, fifty, 50},
      {"fifty-one records announce -1", 51, false, -100, {-1, 0, 10, 20, 30, 40, 50, 60, 70, 80}, 51},
      {"empty table", 0, false, -100, {-2}, 0},
      {"rejected records are not counted", 10, true, -100, {-2, 0, 10, 20, 30}, 5},
      {"cancel at the announcement", 10, false, -2, {-2}, 0},
      {"cancel later", 10, false, 30, {-2, 0, 10, 20, 30}, -1},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.what);
    SourceFixture f(c.rows);
    f.RecordProgress(c.cancelAt);
    int asked = 0;
    if (c.rejectOdd) {
      f.engine.OnSelectRecord = [&](TDataSet* ds, bool& accept) {
        ++asked;
        // Of the IDs 1 to 10 only 2, 4, 6, 8 and 10 pass, which gives the result 5 and fewer
        // progress calls than ten accepted records would.
        accept = ds->FieldByName("ID")->AsInteger() % 2 == 0;
      };
    }
    EXPECT_EQ(f.engine.UpdateSource(), c.result);
    EXPECT_EQ(f.calls, c.expected);
    // The dataset's controls must be enabled again after every outcome, including both cancelled
    // runs.
    EXPECT_FALSE(f.people.ds.ControlsDisabled());
    if (c.rejectOdd) {
      // The filter is asked once for every row, rejected ones included, so ten questions lead to
      // five written records.
      EXPECT_EQ(asked, c.rows);
    }
    // The result alone cannot tell whether a file exists. An empty table and a cancel at the
    // announcement both return 0, but only the empty table leaves a file, so the cancel value has
    // to be checked as well.
    const bool written = c.result >= 0 && c.cancelAt == -100;
    EXPECT_EQ(FileSystem().Exists(f.dir / "source.txt"), written);
    EXPECT_EQ(f.dir.Entries().size(), written ? 1u : 0u);  // no temporary file left behind
  }
}

TEST(CommaTextSourceTest, ItemsAreQuotedOnlyWhenTheyMustBe) {
  // A blank, comma, quote, tab or line break forces quotes, and inner quotes are doubled. A single
  // empty item becomes a pair of quotes, while empty items among others stay bare, so two of them
  // give just a comma. The literal "Stra\xDF" "e" is split because the hex escape would otherwise
  // take the e as another digit.
  const struct {
    std::vector<std::string> items;
    const char* line;
  } cases[] = {
      {{"plain"}, "plain"},
      {{"two words"}, "\"two words\""},
      {{"a,b"}, "\"a,b\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"tab\there"}, "\"tab\there\""},
      {{"line\r\nbreak"}, "\"line\r\nbreak\""},
      {{""}, "\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{"", ""}, ","},
      {{"J\xFCrgen", "Stra\xDF" "e"}, "J\xFCrgen,Stra\xDF" "e"},
  };
  for (const auto& c : cases) EXPECT_EQ(MergeCommaText(c.items), c.line);
}

TEST(CommaTextSourceTest, WritesHeaderAndRowsWithBlobsLeftOut) {
  // The fixture supplies only the folder and the engine here; its empty table is replaced by the
  // local one below.
  SourceFixture f(0);
  // The rows combine a comma inside a value, quotes inside a value and nulls both in the middle
  // and at the end of a line.
  People people({{1, Variant("Ann"), Variant("Oslo, Norway"), Variant(2.5)},
                 {2, Variant::Null(), Variant("Say \"x\""), Variant::Null()}});
  f.engine.DataSet = &people.ds;
  f.engine.SetFields(&people.fields);
  EXPECT_EQ(f.engine.UpdateSource(), 2);
  EXPECT_EQ(f.engine.RecordsWritten, 2);
  EXPECT_EQ(f.engine.MergeFieldCount, 4);  // Notes is a memo
  // The header shows the display label "First Name" rather than the field name. A null leaves
  // nothing between its commas, so the second row has two commas after the 2 and ends in a comma
  // for the missing amount.
  EXPECT_EQ(ReadBytes(f.dir / "source.txt"),
            "ID,\"First Name\",City,Amount\r\n"
            "1,Ann,\"Oslo, Norway\",2.5\r\n"
            "2,,\"Say \"\"x\"\"\",\r\n");
}

TEST(CommaTextSourceTest, WritesNothingWithoutItsSettingsOrColumns) {
  SourceFixture f(3);
  f.RecordProgress();
  // This list is not empty, yet it leaves no column to write because memo fields are skipped. It
  // therefore tests a different condition from the empty list.
  TStringList memoOnly;
  memoOnly.Add("Notes");
  TStringList none;
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"no source name", [&] { f.engine.SetSourceName(""); }},
      {"no fields", [&] { f.engine.SetFields(&none); }},
      {"no dataset", [&] { f.engine.DataSet = nullptr; }},
      {"only blob columns", [&] { f.engine.SetFields(&memoOnly); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All three settings are restored before each change, since the previous case has spoiled one
    // of them. Without this, a later case could pass because of an earlier one's missing setting.
    f.engine.DataSet = &f.people.ds;
    f.engine.SetFields(&f.people.fields);
    f.engine.SetSourceName(f.dir / "source.txt");
    c.change();
    EXPECT_EQ(f.engine.WriteDataSource(), 0);
    EXPECT_TRUE(f.dir.Entries().empty());
    EXPECT_FALSE(f.people.ds.ControlsDisabled());
  }
}

TEST(CommaTextSourceTest, AnUnknownFieldRaisesTheDatasetErrorWithControlsBack) {
  SourceFixture f(3);
  // The name is added after the fixture passed the list on, so the expected error also depends on
  // the engine seeing later changes to that list.
  f.people.fields.Add("NoSuchField");
  EXPECT_THROW(f.engine.WriteDataSource(), EDatabaseError);
  EXPECT_FALSE(f.people.ds.ControlsDisabled());
  EXPECT_TRUE(f.dir.Entries().empty());
}

TEST(CommaTextSourceTest, CancelAndSaveFailureKeepTheOldFile) {
  const std::string old = "OLD,SOURCE\r\n1,2\r\n";
  {
    SCOPED_TRACE("cancel");
    SourceFixture f(20);
    WriteBytes(f.dir / "source.txt", old);
    // Cancelling at 50 stops the run when part of the twenty records has already been handled, so
    // the old file must survive a source that was begun but not finished.
    f.RecordProgress(50);
    EXPECT_EQ(f.engine.UpdateSource(), -1);
    EXPECT_EQ(ReadBytes(f.dir / "source.txt"), old);
    EXPECT_EQ(f.dir.Entries(), std::vector<std::string>{"source.txt"});
  }
  // An outright write error and a short write must end alike: result -2, the old bytes in place
  // and no second file in the folder.
  for (auto fault : {sv_test::FaultyFileSystem::Fault::Eio, sv_test::FaultyFileSystem::Fault::ShortWrite}) {
    SCOPED_TRACE("write failure");
    SourceFixture f(20);
    WriteBytes(f.dir / "source.txt", old);
    sv_test::FaultyFileSystem faulty;
    // Declared after `faulty`, this goes out of scope first, while the file system it refers to
    // still exists.
    sv_test::ScopedFileSystem installed(faulty);
    faulty.Arm(sv_test::FaultyFileSystem::Op::Write, 0, fault);
    EXPECT_EQ(f.engine.UpdateSource(), -2);
    // Without this check the test could pass on a -2 that had some other cause than the armed
    // fault.
    EXPECT_TRUE(faulty.Fired());
    EXPECT_EQ(ReadBytes(f.dir / "source.txt"), old);
    EXPECT_EQ(f.dir.Entries(), std::vector<std::string>{"source.txt"});
  }
  {
    SCOPED_TRACE("missing folder");
    SourceFixture f(2);
    // A folder that does not exist gives the same -2 as a failed write; no exception reaches the
    // caller.
    f.engine.SetSourceName(f.dir / "missing/source.txt");
    EXPECT_EQ(f.engine.UpdateSource(), -2);
  }
}

TEST(CommaTextSourceTest, AStaticSourceIsRewrittenOnlyForDataOnlyMerges) {
  SourceFixture f(2);
  f.engine.SourceType = stStatic;
  // With the engine's initial destination a static source is left alone, and the 0 here means no
  // rewrite rather than an empty table. Changing only the destination then makes the same call
  // write both records.
  EXPECT_EQ(f.engine.UpdateSource(), 0);
  EXPECT_TRUE(f.dir.Entries().empty());
  f.engine.MergeDestination = umoDataOnly;
  EXPECT_EQ(f.engine.UpdateSource(), 2);
  EXPECT_EQ(f.engine.RecordsWritten, 2);
}

TEST(MergeEngineTest, OptionsWithoutARestrictionClearTheRange) {
  TwprMerge engine;
  engine.StartRecord = 3;
  engine.EndRecord = 9;
  // While moRestrictRecords is in the set the range survives. The second call leaves it out, which
  // resets both ends to 0 but keeps the other option.
  engine.SetOptions({moRestrictRecords, moKeepRunning});
  EXPECT_EQ(engine.EndRecord, 9);
  engine.SetOptions({moKeepRunning});
  EXPECT_EQ(engine.StartRecord, 0);
  EXPECT_EQ(engine.EndRecord, 0);
  EXPECT_TRUE(engine.Options.Contains(moKeepRunning));
}

TEST(MergeEngineTest, ConnectingForDataOnlyStartsNoServer) {
  TwprMerge engine;
  // Before any Connect, RunMerge reports -1 instead of raising.
  EXPECT_EQ(engine.RunMerge(), -1);
  engine.MergeDestination = umoDataOnly;
  engine.Connect(true);
  EXPECT_TRUE(engine.Connected);
  EXPECT_FALSE(engine.Server.IsObject());
  engine.Connect(false);
  EXPECT_FALSE(engine.Connected);
}

TEST(MergeEngineTest, AFailedStartRaisesTheLastErrorAndConnectClearsIt) {
  TwprMerge engine;  // the base start always fails, without a text of its own
  try {
    // This leaves a text in LastError for the next step. The exception itself is of no interest,
    // so the handler is empty.
    RaiseMergeError("earlier");
  } catch (const Exception&) {
  }
  EXPECT_EQ(LastError(), "earlier");
  EXPECT_THROW(engine.Connect(true), Exception);
  // The failed start adds no text of its own, so an empty LastError shows that Connect removed
  // "earlier" before it failed.
  EXPECT_EQ(LastError(), "");
  EXPECT_FALSE(engine.Connected);
}

TEST(ReadTextFieldNamesTest, TheFirstLineGivesTheFields) {
  TempDir dir;
  ScriptedDialogService dialogs;
  const struct {
    const char* bytes;
    std::vector<std::string> fields;
  } cases[] = {
      {"ID,\"First Name\",City\r\n1,a,b\r\n", {"ID", "First Name", "City"}},
      {"A B  C\n", {"A", "B", "C"}},  // runs of blanks separate too
      {"\"say \"\"x\"\"\",last", {"say \"x\"", "last"}},
      {"only\r", {"only"}},
      {"", {"kept"}},  // an empty file leaves the list as it was
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteBytes(dir / "s.txt", c.bytes);
    TStringList fields;
    // The entry placed here shows whether the list was replaced or left alone: every file with a
    // first line must remove it, and the empty file must keep it. The line may end in CR, LF, both
    // or the end of the file.
    fields.Add("kept");
    ReadTextFieldNames(dir / "s.txt", fields);
    std::vector<std::string> got;
    for (int i = 0; i < fields.Count(); ++i) got.push_back(fields[i]);
    EXPECT_EQ(got, c.fields);
  }
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST(ReadTextFieldNamesTest, AMissingFileRaisesAndAnUnreadableOneIsReported) {
  TempDir dir;
  ScriptedDialogService dialogs;
  TStringList fields;
  fields.Add("kept");
  try {
    ReadTextFieldNames(dir / "none.txt", fields);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The data Source " + (dir / "none.txt") + " cannot be found");
    // The raised text is also kept as the last error, so both ways of reading it must agree.
    EXPECT_EQ(LastError(), e.Message());
  }

  WriteBytes(dir / "busy.txt", "A,B\r\n");
  sv_test::FaultyFileSystem faulty;
  sv_test::ScopedFileSystem installed(faulty);
  faulty.Arm(sv_test::FaultyFileSystem::Op::Read, 0, sv_test::FaultyFileSystem::Fault::Eio);
  // The answer is queued before the call because the message is shown, and must be answered,
  // inside ReadTextFieldNames.
  dialogs.Answer(mrOk);
  ReadTextFieldNames(dir / "busy.txt", fields);
  // A fatal check, because the lines below index the first message.
  ASSERT_EQ(dialogs.shown.size(), 1u);
  // This message gives the bare file name, while the one for a missing file gives the full path.
  EXPECT_EQ(dialogs.shown[0].text,
            "The data Source busy.txt cannot be opened for examination. It may be in use by Word");
  EXPECT_EQ(dialogs.shown[0].type, mtInformation);
  EXPECT_TRUE(dialogs.shown[0].buttons == TMsgDlgButtons{mbOK});
  ASSERT_EQ(fields.Count(), 1);
  EXPECT_EQ(fields[0], "kept");
}

// The number before the first other character decides: below 8 is wtWord95, 8 and above is
// wtWord97. It is compared as a number, so "10.0" counts as newer than "8.0", and a value too
// large for 32 bits still gives wtWord97. An empty text, a letter or a leading blank gives
// wtUnknown.
TEST(DetectionTest, TheVersionIsTheLeadingInteger) {
  const struct {
    const char* version;
    TWprType type;
  } cases[] = {
      {"7.0", wtWord95}, {"6.0c", wtWord95}, {"0", wtWord95},        {"8.0", wtWord97}, {"9.0", wtWord97},
      {"10.0", wtWord97}, {"123456789012", wtWord97}, {"", wtUnknown}, {"x7", wtUnknown}, {" 7.0", wtUnknown},
  };
  Installed<WordBasicServer> word;
  OleVariant server = CreateOleObject("Word.Basic");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    word->version = c.version;
    EXPECT_EQ(GetWordBasicVersion(server), c.type);
  }
  // A failing AppInfo call must end in wtUnknown, not in an exception.
  word->Fail("AppInfo");
  EXPECT_EQ(GetWordBasicVersion(server), wtUnknown);
}

// Word is tried first, and once it starts its answer is final, even when its version is unreadable
// and WordPerfect is present. Only a missing Word or one that fails to start leads on to
// WordPerfect.
TEST(DetectionTest, FindsTheInstalledWordProcessorAndReleasesIt) {
  const struct {
    const char* what;
    bool wordBasic;
    const char* version;
    bool wordBasicStarts;
    bool perfectScript;
    TWprType type;
    std::vector<std::string> wordLog;
  } cases[] = {
      {"nothing installed", false, "", true, false, wtUnknown, {}},
      {"older Word", true, "7.0", true, true, wtWord95, {"create Word.Basic", "WordBasic.AppInfo(2)", "release WordBasic"}},
      {"newer Word", true, "8.0", true, false, wtWord97, {"create Word.Basic", "WordBasic.AppInfo(2)", "release WordBasic"}},
      {"Word without a version", true, "", true, true, wtUnknown,
       {"create Word.Basic", "WordBasic.AppInfo(2)", "release WordBasic"}},
      {"Word that does not start", true, "7.0", false, true, wtWordPerfect, {"create Word.Basic: failed"}},
      {"WordPerfect only", false, "", true, true, wtWordPerfect, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The servers are held by pointer so that each case installs just the ones it names, and both
    // are gone before the next case begins.
    std::unique_ptr<Installed<WordBasicServer>> word;
    std::unique_ptr<Installed<PerfectScriptServer>> wp;
    if (c.wordBasic) {
      word = std::make_unique<Installed<WordBasicServer>>();
      (*word)->version = c.version;
      (*word)->startFails = !c.wordBasicStarts;
    }
    if (c.perfectScript) wp = std::make_unique<Installed<PerfectScriptServer>>();
    EXPECT_EQ(DetectWordProcessor(), c.type);
    if (word) {
      EXPECT_EQ((*word)->Log().Lines(), c.wordLog);
      // Detection must not keep the server it created, whichever type it reports.
      EXPECT_FALSE((*word)->Alive());
    }
    if (wp) {
      const std::vector<std::string> asked = {"create WordPerfect.PerfectScript", "release PerfectScript"};
      // An empty log proves that WordPerfect was not even started when Word had already settled
      // the answer.
      EXPECT_EQ((*wp)->Log().Lines(), c.type == wtWordPerfect ? asked : std::vector<std::string>{});
      EXPECT_FALSE((*wp)->Alive());
    }
  }
}

}  // namespace
