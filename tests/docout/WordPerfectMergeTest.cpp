// The WordPerfect engine against a scripted "WordPerfect.PerfectScript": starting and
// stopping, opening with 8 and with 9 documents open, the open-document walk when
// closing, the MergeRun arguments and 16-bit record numbers, the form dialog for new
// documents, and its data-file writer.
#include <gtest/gtest.h>

#include "MergeTestSupport.h"
#include "docout/WPDatFile.h"
#include "docout/WordPerfectMerge.h"

using namespace merge_test;
using namespace ole_test;

namespace {

using Lines = std::vector<std::string>;

// Member order matters here. The pump is built from the server's log, so the server must be
// declared before it. The engine comes last, so it is destroyed first, while the server, the pump
// and the folder still exist.
class WordPerfectMergeTest : public ::testing::Test {
 protected:
  // The form and the template really exist on disk because opening checks for them. The source
  // people.txt is only named, never written, which is why the folder listings further down do not
  // contain it.
  WordPerfectMergeTest() {
    WriteBytes(dir / "letter.FRM", "form");
    WriteBytes(dir / "memo.wpt", "template");
    engine.DocName = dir / "letter.FRM";
    engine.SetSourceName(dir / "people.txt");
  }

  Installed<PerfectScriptServer> wp;
  RecordMessagePump pump{wp->Log()};
  TempDir dir;
  TWordPerfectMerge engine;
};

TEST_F(WordPerfectMergeTest, StartsItsOwnMinimisedInstance) {
  // A running instance is on offer, yet the log must begin with a create and AlreadyRunning must
  // stay false. Comparing the whole log also rules out any attempt to attach first.
  wp->running = true;  // never attached to
  EXPECT_EQ(engine.StartServer(), 1);
  EXPECT_EQ(engine.WordType, wtWordPerfect);
  EXPECT_FALSE(engine.AlreadyRunning);
  EXPECT_EQ(wp->Log().Lines(), (Lines{"create WordPerfect.PerfectScript", "PerfectScript.AppMinimize()"}));
}

// A plain TEST, so the fixture's scripted server is not installed and creating the object has to
// fail. The message must reach both the thrown exception and LastError, and no server object may
// be left behind.
TEST(WordPerfectStartTest, NoWordPerfectInstalledIsReported) {
  TWordPerfectMerge engine;
  try {
    engine.Connect(true);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to start Word Perfect - check it is installed");
    EXPECT_EQ(LastError(), e.Message());
  }
  EXPECT_FALSE(engine.Server.IsObject());
}

// Rows with an empty call list must be refused by the file checks before WordPerfect is asked
// anything. The limit row is refused one step later: 9 open documents allow the count query and
// nothing more, while 8 let the open go ahead. A new document does not ask for the count at all.
TEST_F(WordPerfectMergeTest, OpensEachKindOfDocumentUpToTheDocumentLimit) {
  const std::string form = dir / "letter.FRM", tpl = dir / "memo.wpt";
  const struct {
    const char* what;
    TWprDocType type;
    std::string docName;
    int alreadyOpen;
    Lines expected;
    const char* error;
  } cases[] = {
      {"a form with 8 documents open", dtOld, form, 8,
       {"PerfectScript.envNumberOpenDocuments()", "PerfectScript.FileOpen(" + Q(form) + ")", "PerfectScript.envName()"},
       nullptr},
      {"a form with 9 documents open", dtOld, form, 9, {"PerfectScript.envNumberOpenDocuments()"},
       "Unable to proceed - maximum number of documents are open already"},
      {"a template", dtTemplate, tpl, 0,
       {"PerfectScript.envNumberOpenDocuments()", "PerfectScript.TemplateSelect(" + Q(tpl) + ")",
        "PerfectScript.envName()"},
       nullptr},
      {"a new document", dtNew, dir / "new.frm", 0, {"PerfectScript.FileNew()"}, nullptr},
      {"a new document that exists", dtNew, form, 0, {}, "Word Perfect document already exists"},
      {"a template that is none", dtTemplate, dir / "memo.WPT", 0, {},
       "Target Word Perfect document is not a template (*.wpt)"},
      {"a missing form", dtOld, dir / "none.FRM", 0, {}, "Unable to find target Word Perfect file for merge"},
  };
  // Makes the upper-case file exist, so that the row using it is about the extension and not about
  // a missing file. Only the letter case differs from the accepted memo.wpt, so the template check
  // is case-sensitive.
  WriteBytes(dir / "memo.WPT", "template");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wp->documents.assign(static_cast<std::size_t>(c.alreadyOpen), "other");
    // Each row gets its own engine, so a window name or state left by an earlier row cannot
    // satisfy a later one.
    TWordPerfectMerge e;
    e.DocType = c.type;
    e.DocName = c.docName;
    e.StartServer();
    // Drops the create and minimise entries of StartServer, so the expected lists hold only what
    // OpenDocument does.
    wp->Log().Clear();
    if (c.error != nullptr) {
      try {
        e.OpenDocument();
        FAIL() << "opened";
      } catch (const Exception& ex) {
        EXPECT_EQ(ex.Message(), c.error);
      }
    } else {
      e.OpenDocument();
    }
    EXPECT_EQ(wp->Log().Lines(), c.expected);
    // The window name comes from the envName call that follows a successful open. For a form it
    // has to be the full path, since closing later looks the document up by name.
    if (c.type == dtOld && c.error == nullptr) {
      EXPECT_EQ(e.DocWindowName, form);
    }
  }
}

TEST_F(WordPerfectMergeTest, RunsWithTheMergeRunArguments) {
  const std::string form = dir / "letter.FRM", src = dir / "people.txt";
  const struct {
    const char* what;
    TWprDocType docType;
    TWprMergeDest dest;
    TWprMergeOptions options;
    // Record numbers reach MergeSelect as 16-bit values. In the print row 65535 passes unchanged,
    // while 65536 (0x10000) keeps only its low 16 bits and arrives as 0.
    std::int32_t start, end;
    Lines expected;
  } cases[] = {
      {"preview", dtOld, umoPreview, {}, 0, 0,
       {"PerfectScript.MergeBlankField(0)", "PerfectScript.MergePageBreak(1)", "(messages)",
        "PerfectScript.MergeRun(0, " + Q(form) + ", 2, " + Q(src) + ", &1)", "(messages)", "PerfectScript.envName()",
        "PerfectScript.AppRestore()", "(messages)"}},
      {"print, 16-bit record numbers, suppressed, without page breaks", dtOld, umoPrint,
       {moRestrictRecords, moSuppressBlankLines, moNoPageBreak}, 65535, 65536,
       {"PerfectScript.MergeSelect(2, 65535, 0)", "PerfectScript.MergeBlankField(1)", "PerfectScript.MergePageBreak(0)",
        "(messages)", "PerfectScript.MergeRun(0, " + Q(form) + ", 2, " + Q(src) + ", &3)", "(messages)",
        "PerfectScript.envName()", "(messages)"}},
      {"a new document opens the merge dialog", dtNew, umoPreview, {moRestrictRecords}, 1, 2,
       {"PerfectScript.MergeFormDlg()", "(messages)", "PerfectScript.AppRestore()", "(messages)"}},
      {"a template printed", dtTemplate, umoPrint, {}, 0, 0, {"PerfectScript.MergeFormDlg()", "(messages)", "(messages)"}},
  };
  // The rows differ in more than the arguments. A preview ends with AppRestore and a print does
  // not, and the output argument is 1 for preview and 3 for print. New documents and templates go
  // to the form dialog instead of MergeRun, and even moRestrictRecords then causes no MergeSelect.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Documents opened by earlier rows stay in the scripted server. Emptying the list keeps every
    // row well below the limit of 9.
    wp->documents.clear();
    TWordPerfectMerge e;
    e.DocType = c.docType;
    // Each type needs a name that passes its own check: new.frm must not exist yet, while the
    // template and the form must.
    e.DocName = c.docType == dtNew ? dir / "new.frm" : c.docType == dtTemplate ? dir / "memo.wpt" : form;
    e.SetSourceName(src);
    e.MergeDestination = c.dest;
    e.SetOptions(c.options);
    e.StartRecord = c.start;
    e.EndRecord = c.end;
    // Connecting also opens the document, so the log is cleared after it and the expected lists
    // contain no FileOpen.
    e.Connect(true);
    wp->Log().Clear();
    EXPECT_EQ(e.RunMerge(), 1);
    EXPECT_EQ(wp->Log().Lines(), c.expected);
  }
}

TEST_F(WordPerfectMergeTest, AFailedRunRestoresWordPerfectAndPassesTheError) {
  engine.Connect(true);
  wp->Fail("MergeRun");
  wp->Log().Clear();
  EXPECT_THROW(engine.RunMerge(), EOleException);
  const Lines lines = wp->Log().Lines();
  // Guards the iterator arithmetic below, as end() - 2 on a shorter list would point before its
  // beginning. Only the last two entries are compared, because what matters is that the window is
  // restored although MergeRun threw.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"PerfectScript.AppRestore()", "(messages)"}));
}

TEST_F(WordPerfectMergeTest, ClosingWalksTheOpenDocuments) {
  const std::string form = dir / "letter.FRM";
  engine.Connect(true);
  engine.RunMerge();  // the result "Merge Result" is current
  wp->Log().Clear();
  engine.Connect(false);
  // Two rounds of count, name and close: the first closes the merge result, the second the form.
  // WordPerfect is told to exit only once both are gone, and the object is released last.
  EXPECT_EQ(wp->Log().Lines(),
            (Lines{"PerfectScript.envNumberOpenDocuments()", "PerfectScript.envName()", "PerfectScript.CloseNoSave()",
                   "(messages)", "PerfectScript.envNumberOpenDocuments()", "PerfectScript.envName()",
                   "PerfectScript.CloseNoSave()", "(messages)", "PerfectScript.ExitWordPerfect()", "(messages)",
                   "release PerfectScript", "(messages)"}));
  EXPECT_TRUE(wp->documents.empty());
}

TEST_F(WordPerfectMergeTest, AResultNoLongerOpenIsLookedForOnceThrough) {
  engine.Connect(true);
  wp->documents = {"one", "two", dir / "letter.FRM"};
  wp->current = 0;
  // No open document has this name, so the first walk must stop by the document count. With 3 open
  // it reads 3 names and steps 3 times, which brings it back to "one". The second walk starts
  // there, reaches the form after 2 steps and closes it, leaving the two foreign documents alone.
  engine.ResultDocName = "gone";
  wp->Log().Clear();
  engine.CloseDocument();
  EXPECT_EQ(wp->Log().Lines(),
            (Lines{"PerfectScript.envNumberOpenDocuments()", "PerfectScript.envName()", "PerfectScript.DocNext()",
                   "PerfectScript.envName()", "PerfectScript.DocNext()", "PerfectScript.envName()",
                   "PerfectScript.DocNext()",
                   // then the form itself
                   "PerfectScript.envNumberOpenDocuments()", "PerfectScript.envName()", "PerfectScript.DocNext()",
                   "PerfectScript.envName()", "PerfectScript.DocNext()", "PerfectScript.envName()",
                   "PerfectScript.CloseNoSave()", "(messages)"}));
  EXPECT_EQ(wp->documents, (std::vector<std::string>{"one", "two"}));
}

TEST_F(WordPerfectMergeTest, KeepingItRunningLeavesTheDocumentsAndOnlyQuits) {
  // With this option the disconnect sends Quit instead of ExitWordPerfect and skips the closing
  // walk, so the form and the merge result both remain open.
  engine.SetOptions({moKeepRunning});
  engine.Connect(true);
  engine.RunMerge();
  wp->Log().Clear();
  engine.Connect(false);
  EXPECT_EQ(wp->Log().Lines(), (Lines{"PerfectScript.Quit()", "(messages)", "release PerfectScript", "(messages)"}));
  EXPECT_EQ(wp->documents.size(), 2u);

  // A refusal to exit is noted in the result only.
  TWordPerfectMerge e;
  e.DocName = dir / "letter.FRM";
  e.Connect(true);
  // This engine lacks moKeepRunning, so it takes the ExitWordPerfect path. The failure must not
  // escape as an exception: StopServer answers -1 and still lets go of the server object.
  wp->Fail("ExitWordPerfect");
  EXPECT_EQ(e.StopServer(), -1);
  EXPECT_FALSE(e.Server.IsObject());
}

TEST_F(WordPerfectMergeTest, DataOnlyRunsMakeNoCall) {
  // A data-only engine still has to be connected before RunMerge answers 1; before that it answers
  // -1. The log is never cleared in this test, so its emptiness covers both Connect calls too,
  // including the creation of the server.
  engine.MergeDestination = umoDataOnly;
  EXPECT_EQ(engine.RunMerge(), -1);
  engine.Connect(true);
  EXPECT_EQ(engine.RunMerge(), 1);
  engine.Connect(false);
  EXPECT_TRUE(wp->Log().Lines().empty());
}

TEST_F(WordPerfectMergeTest, WritesTheDataFileBesideTheNamedSource) {
  People people(12);
  engine.DataSet = &people.ds;
  engine.SetFields(&people.fields);
  std::vector<int> calls;
  engine.OnSourceUpdating = [&](int percent, bool&) { calls.push_back(percent); };
  engine.OnSelectRecord = [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("ID")->AsInteger() != 2; };
  EXPECT_EQ(engine.UpdateSource(), 12);  // a rejected record still counts and stands empty
  EXPECT_EQ(engine.SourceName, dir / "people.txt");
  // The data goes to people.dat, the source name with its extension replaced, while SourceName
  // keeps people.txt. The exact listing also proves that no working file is left in the folder.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"letter.FRM", "memo.wpt", "people.dat"}));
  EXPECT_EQ(calls, (std::vector<int>{-2, 0, 10, 20, 30, 40, 50, 60, 70, 80}));
  EXPECT_EQ(engine.MergeFieldCount, 4);

  const std::string bytes = ReadBytes(dir / "people.dat");
  std::string names;
  TWPDatFile().ReadFieldNames(dir / "people.dat", names);
  EXPECT_EQ(names, "ID;First Name;City;Amount");
  // The lengths are given explicitly because both markers contain zero bytes. Built from the bare
  // literal, the strings would end at the first of them.
  const std::string fieldEnd("\xDE\x0A\x0A\x00\x00\x00\x00\x0A\x00\xDE\xCC", 11);
  const std::string recordEnd("\xDE\x0D\x0C\x00\x00\x00\x00\x05\x00\x0C\x00\xDE", 12);
  auto count = [&](const std::string& what) {
    int n = 0;
    // The search resumes one byte after each hit, not after the whole marker. A marker that begins
    // on the last byte of the previous one is therefore still found.
    for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(recordEnd), 12);
  // The 11 accepted records have 4 field ends each, 44 in all. The rejected one adds no field end
  // but does have its record end, which is why the count above is 12.
  EXPECT_EQ(count(fieldEnd), 11 * 4);
  // The literal is split because a hex escape takes every hex digit that follows, so the digit 2
  // would otherwise become part of the escape.
  EXPECT_EQ(bytes.find("Name\x80" "2"), std::string::npos);
  EXPECT_NE(bytes.find("Name\x80" "3"), std::string::npos);
}

TEST_F(WordPerfectMergeTest, ACancelKeepsThePreviousDataFile) {
  WriteBytes(dir / "people.dat", "previous");
  People people(30);
  engine.DataSet = &people.ds;
  engine.SetFields(&people.fields);
  // Clearing the flag at 40 percent stops the update when it is already under way. The old file
  // must survive with no partial file beside it, and the data set's controls must be enabled
  // again.
  engine.OnSourceUpdating = [](int percent, bool& Continue) { Continue = percent != 40; };
  EXPECT_EQ(engine.UpdateSource(), -1);
  EXPECT_EQ(ReadBytes(dir / "people.dat"), "previous");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"letter.FRM", "memo.wpt", "people.dat"}));
  EXPECT_FALSE(people.ds.ControlsDisabled());

  TStringList memoOnly;
  memoOnly.Add("Notes");
  engine.SetFields(&memoOnly);
  // Removes the cancelling handler, so the 0 below comes from the field list alone. That result is
  // distinct from the -1 of a cancel, and here too the previous data file stays as it was.
  engine.OnSourceUpdating = nullptr;
  EXPECT_EQ(engine.UpdateSource(), 0);
  EXPECT_EQ(ReadBytes(dir / "people.dat"), "previous");
}

}  // namespace
