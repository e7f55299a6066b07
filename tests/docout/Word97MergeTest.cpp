// The Word 97 engine against a scripted "Word.Application": the whole call sequences of
// starting, opening each kind of document, running with every option and destination,
// closing and stopping, and the errors and warnings on the way.
#include <gtest/gtest.h>

#include <filesystem>

#include "MergeTestSupport.h"
#include "docout/Word97Merge.h"
#include "platform/gui/ScriptedDialogService.h"
#include "platform/machine/MachineFolder.h"

using namespace merge_test;
using namespace ole_test;

namespace {

using Lines = std::vector<std::string>;

class Word97MergeTest : public WordMergeTest<Word97Server> {
 protected:
  Word97MergeTest() { AimAtLetter(engine); }

  // The engine started and its document opened, with the log cleared after.
  void Opened(TWprDocType type = dtOld) {
    engine.DocType = type;
    // The name has to fit the type or Connect raises: a template needs .dot in small letters, and
    // a new document a file that is not there yet. dtOld keeps the letter set in the constructor.
    if (type == dtTemplate) engine.DocName = dir / "letter.dot";
    if (type == dtNew) engine.DocName = dir / "new.doc";
    engine.Connect(true);
    word->Log().Clear();
  }

  // Declared before the engine, so it is built first and outlives it. What the engine would ask
  // the user is collected in shown.
  ScriptedDialogService dialogs;
  TWord97Merge engine;
};

TEST_F(Word97MergeTest, AttachesToARunningWordOrStartsOne) {
  word->running = true;
  // The answer tells the two ways apart: 1 for a running Word that was attached to, 2 for one
  // created after the attempt to attach failed. This origin later decides whether stopping may
  // quit it.
  EXPECT_EQ(engine.StartServer(), 1);
  EXPECT_TRUE(engine.AlreadyRunning);
  EXPECT_EQ(engine.WordType, wtWord97);
  EXPECT_EQ(word->Log().Lines(), Lines{"attach Word.Application"});

  TWord97Merge second;
  word->running = false;
  word->Log().Clear();
  EXPECT_EQ(second.StartServer(), 2);
  EXPECT_FALSE(second.AlreadyRunning);
  EXPECT_EQ(word->Log().Lines(), (Lines{"attach Word.Application: not running", "create Word.Application"}));
}

TEST(Word97StartTest, NoWordInstalledOrStartingIsReported) {
  for (bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "installed, fails to start" : "not installed");
    // Held by pointer so that the first round has no server installed at all. Declared before the
    // engine, it is removed after the engine has gone.
    std::unique_ptr<Installed<Word97Server>> word;
    if (installed) {
      word = std::make_unique<Installed<Word97Server>>();
      (*word)->startFails = true;
    }
    TWord97Merge engine;
    try {
      engine.Connect(true);
      FAIL() << "connected";
    } catch (const Exception& e) {
      // Both failures give this one message; the error of the failed creation itself does not
      // reach the caller.
      EXPECT_EQ(e.Message(), "Unable to start Word - check it is installed");
      EXPECT_EQ(LastError(), e.Message());
    }
    EXPECT_EQ(engine.WordType, wtUnknown);
    EXPECT_FALSE(engine.Server.IsObject());
    EXPECT_FALSE(engine.Connected);
  }
}

TEST_F(Word97MergeTest, OpensEachKindOfDocument) {
  const std::string doc = dir / "letter.doc", dot = dir / "letter.dot", src = dir / "source.TXT";
  const Lines tail = {"Word.ActiveDocument.MailMerge.OpenDataSource(" + Q(src) + ")", "(messages)",
                      "Word.ActiveDocument.MailMerge.SuppressBlankLines"};
  // Asked only of a document that could already hold a source and fields, so not of a new one,
  // whose field count stays 0 although the server would answer 3.
  const Lines check = {"Word.ActiveDocument.MailMerge.DataSource.Name", "Word.ActiveDocument.MailMerge.Fields.Count"};
  const struct {
    TWprDocType type;
    std::string docName;
    std::string open;
    std::string window;
    bool checksSource;
  } cases[] = {
      {dtOld, doc, "Word.Documents.Open(" + Q(doc) + ")", "letter.doc", true},
      {dtTemplate, dot, "Word.Documents.Add(" + Q(dot) + ", True)", "Document1", true},
      {dtNew, dir / "new.doc", "Word.Documents.Add(missing)", "Document1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open);
    // This second server, installed while the fixture's one is still there, receives the calls of
    // the round. Its own pump recorder puts the (messages) lines into the same log.
    Installed<Word97Server> server;
    RecordMessagePump serverPump(server->Log());
    server->opened.fieldCount = 3;
    TWord97Merge e;
    e.DocType = c.type;
    e.DocName = c.docName;
    e.SetSourceName(src);
    e.StartServer();
    server->Log().Clear();
    e.OpenDocument();
    Lines expected = {c.open, "Word.ActiveDocument.Name"};
    expected.insert(expected.end(), tail.begin(), tail.end());
    if (c.checksSource) expected.insert(expected.end(), check.begin(), check.end());
    // Calls leaves out the steps that only fetch an object on the way, such as Word.Documents;
    // Lines, used in the test of the whole conversation, keeps them.
    EXPECT_EQ(server->Log().Calls(), expected);
    EXPECT_EQ(e.DocWindowName, c.window);
    EXPECT_EQ(e.MergeFieldCount, c.checksSource ? 3 : 0);
    EXPECT_FALSE(e.Options.Contains(moSuppressBlankLines));
  }
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Word97MergeTest, TheWholeConversationWalksTheObjectModel) {
  engine.Connect(true);
  EXPECT_EQ(engine.RunMerge(), 1);
  engine.Connect(false);
  const std::string doc = dir / "letter.doc", src = dir / "source.TXT";
  // The object model is walked anew from Word for each statement. In the run, destination and
  // suppression are set before the type is checked; Execute follows, and the name of the active
  // document is then that of the result. In the closing, Documents.Item takes the full path for
  // the letter and the window name for the result, and each is activated first because Close is
  // sent to ActiveDocument.
  EXPECT_EQ(word->Log().Lines(), (Lines{
                                     "attach Word.Application: not running",
                                     "create Word.Application",
                                     "Word.Documents",
                                     "Word.Documents.Open(" + Q(doc) + ")",
                                     "Word.ActiveDocument",
                                     "Word.ActiveDocument.Name",
                                     "Word.ActiveDocument",
                                     "Word.ActiveDocument.MailMerge",
                                     "Word.ActiveDocument.MailMerge.OpenDataSource(" + Q(src) + ")",
                                     "(messages)",
                                     "Word.ActiveDocument",
                                     "Word.ActiveDocument.MailMerge",
                                     "Word.ActiveDocument.MailMerge.SuppressBlankLines",
                                     "Word.ActiveDocument",
                                     "Word.ActiveDocument.MailMerge",
                                     "Word.ActiveDocument.MailMerge.DataSource",
                                     "Word.ActiveDocument.MailMerge.DataSource.Name",
                                     "Word.ActiveDocument",
                                     "Word.ActiveDocument.MailMerge",
                                     "Word.ActiveDocument.MailMerge.Fields",
                                     "Word.ActiveDocument.MailMerge.Fields.Count",
                                     // run
                                     "Word.ActiveDocument",
                                     "Word.ActiveDocument.MailMerge",
                                     "Word.ActiveDocument.MailMerge.Destination := &0",
                                     "Word.ActiveDocument",
                                     "Word.ActiveDocument.MailMerge",
                                     "Word.ActiveDocument.MailMerge.SuppressBlankLines := False",
                                     "(messages)",
                                     "Word.ActiveDocument",
                                     "Word.ActiveDocument.MailMerge",
                                     "Word.ActiveDocument.MailMerge.MainDocumentType",
                                     "Word.ActiveDocument",
                                     "Word.ActiveDocument.MailMerge",
                                     "Word.ActiveDocument.MailMerge.Execute()",
                                     "(messages)",
                                     "Word.ActiveDocument",
                                     "Word.ActiveDocument.Name",
                                     "Word.Visible := True",
                                     "Word.Activate()",
                                     "(messages)",
                                     // close
                                     "Word.Documents",
                                     "Word.Documents.Item(" + Q(doc) + ")",
                                     "Word.Documents.Item.Activate()",
                                     "(messages)",
                                     "Word.ActiveDocument",
                                     "Word.ActiveDocument.Close(0)",
                                     "(messages)",
                                     "Word.Documents",
                                     "Word.Documents.Item(&\"Form Letters1\")",
                                     "Word.Documents.Item.Activate()",
                                     "(messages)",
                                     "Word.ActiveDocument",
                                     "Word.ActiveDocument.Close(0)",
                                     "(messages)",
                                     // stop
                                     "Word.Quit(-2)",
                                     "(messages)",
                                     "release Word",
                                     "(messages)",
                                 }));
  EXPECT_TRUE(word->documents.empty());
  // The engine still exists at this point, so it was Connect(false) that let the server go and not
  // the destructor.
  EXPECT_FALSE(word->Alive());
}

TEST_F(Word97MergeTest, DocumentErrorsAreRaisedBeforeAnyCall) {
  // The file exists, so its refusal below comes from the capital letters in the extension alone.
  WriteBytes(dir / "LETTER.DOT", "dot");
  // The template rows separate two checks: letter.doc and LETTER.DOT exist but have the wrong
  // ending, none.dot has the right ending but does not exist. For a new document an empty source
  // name counts like a missing file.
  const struct {
    TWprDocType type;
    std::string docName;
    std::string sourceName;
    const char* message;
  } cases[] = {
      {dtNew, dir / "letter.doc", dir / "source.TXT", "Word Document already exists"},
      {dtNew, dir / "new.doc", "", "Unable to create a new merge document until source created"},
      {dtNew, dir / "new.doc", dir / "none.TXT", "Unable to create a new merge document until source created"},
      {dtTemplate, dir / "letter.doc", dir / "source.TXT", "Target word document is not a template (*.dot)"},
      {dtTemplate, dir / "LETTER.DOT", dir / "source.TXT", "Target word document is not a template (*.dot)"},
      {dtTemplate, dir / "none.dot", dir / "source.TXT", "Unable to find target word file for merge"},
      {dtOld, dir / "none.doc", dir / "source.TXT", "Unable to find target word file for merge"},
  };
  // Started once, outside the loop: the log is cleared in each round and must then stay empty, so
  // the checks use neither Word nor the message pump. The same engine goes through all rows, so a
  // refused opening must not disturb the next one.
  engine.StartServer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    word->Log().Clear();
    engine.DocType = c.type;
    engine.DocName = c.docName;
    engine.SetSourceName(c.sourceName);
    try {
      engine.OpenDocument();
      FAIL() << "opened";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(LastError(), c.message);
    }
    EXPECT_TRUE(word->Log().Lines().empty());
  }
}

TEST_F(Word97MergeTest, AServerFailureWhileOpeningPassesUnchanged) {
  word->Fail("Open");
  try {
    engine.Connect(true);
    FAIL();
  } catch (const EOleException& e) {
    // The server's own error comes through with its type and text, unlike a failed start, which is
    // replaced by a general message.
    EXPECT_EQ(e.Message(), "Open failed");
  }
}

TEST(Word97OpenTest, AnyNonZeroSuppressionAnswerIsAdopted) {
  // Automation's True is -1; a document may also answer 1.
  TempDir dir;
  WriteBytes(dir / "letter.doc", "doc");
  // The document's answer alone decides the option here. A comparison with 1 would miss -1, and
  // one with -1 would miss 1, so the rule is any value other than 0.
  for (int answer : {-1, 1, 0}) {
    Installed<Word97Server> server;
    server->opened.suppressBlankLines = answer;
    TWord97Merge e;
    e.DocName = dir / "letter.doc";
    e.Connect(true);
    EXPECT_EQ(e.Options.Contains(moSuppressBlankLines), answer != 0) << answer;
  }
}

TEST_F(Word97MergeTest, ADifferentDataSourceIsWarnedAboutAndAMissingOneTaken) {
  // The document goes on answering its own source even after OpenDataSource, which is how the two
  // names can still differ when they are compared.
  word->keepsDataSource = true;
  word->opened.dataSource = "C:\\data\\other.TXT";
  engine.SetSourceName(dir / "source.txt");  // differs from the document's source
  WriteBytes(dir / "source.txt", "A\r\n");
  word->opened.fieldCount = 4;
  dialogs.Answer(mrOk);
  engine.Connect(true);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "The specified data source (" + (dir / "source.txt") +
                                       ") is different from the current document data source (C:\\data\\other.TXT)"
                                       " - this may cause a problem with the merge");
  EXPECT_EQ(dialogs.shown[0].type, mtWarning);
  // This is a warning only: the connection stands, the engine keeps its own source name and the
  // fields are counted. The Word 95 engine raises an error in the same case.
  EXPECT_TRUE(engine.Connected);
  EXPECT_EQ(engine.SourceName, dir / "source.txt");
  EXPECT_EQ(engine.MergeFieldCount, 4);

  // Without a source of its own the engine takes the document's, looked for on the
  // machine's drive C:.
  TemporaryMachineFolder machine;
  TWord97Merge e;
  e.DocName = dir / "letter.doc";
  e.Connect(true);
  EXPECT_EQ(e.SourceName, "C:\\data\\other.TXT");
  EXPECT_EQ(e.MergeFieldCount, 0);  // that file does not exist here
  // Still the one from above: taking over the document's source leaves no difference to warn
  // about.
  EXPECT_EQ(dialogs.shown.size(), 1u);
  // DATA and Other.txt differ in case from data and other.TXT in the document, so the file is
  // found only when letter case is ignored. SourceName keeps the document's spelling.
  std::filesystem::create_directories(machine->Root() / "drive_c" / "DATA");
  WriteBytes((machine->Root() / "drive_c" / "DATA" / "Other.txt").string(), "A,B,C,D\r\n");
  TWord97Merge found;
  found.DocName = dir / "letter.doc";
  found.Connect(true);
  EXPECT_EQ(found.SourceName, "C:\\data\\other.TXT");
  EXPECT_EQ(found.MergeFieldCount, 4);
}

TEST_F(Word97MergeTest, RunsWithEveryOptionAndDestination) {
  const std::string src = dir / "source.TXT";
  const Lines show = {"Word.Visible := True", "Word.Activate()"};
  // In these rows the type should be 3 with moNoPageBreak and 0 without it, and it is set only
  // when it differs; after each change the source is opened again before Execute. FirstRecord and
  // LastRecord are sent only with moRestrictRecords, although every row sets 2 and 5. Only the
  // existing document is executed; the new one and the template are not, and their result name
  // stays empty. Visible and Activate belong to the preview, so the two printing rows do not show
  // Word.
  const struct {
    const char* what;
    TWprDocType docType;
    TWprMergeDest dest;
    TWprMergeOptions options;
    int documentType;  // the main document type the document answers
    Lines expected;
    const char* result;
  } cases[] = {
      {"preview",
       dtOld,
       umoPreview,
       {},
       0,
       {"Word.ActiveDocument.MailMerge.Destination := &0", "Word.ActiveDocument.MailMerge.SuppressBlankLines := False",
        "(messages)", "Word.ActiveDocument.MailMerge.MainDocumentType", "Word.ActiveDocument.MailMerge.Execute()",
        "(messages)", "Word.ActiveDocument.Name", "Word.Visible := True", "Word.Activate()", "(messages)"},
       "Form Letters1"},
      {"print, restricted, suppressed, without page breaks",
       dtOld,
       umoPrint,
       {moSuppressBlankLines, moRestrictRecords, moNoPageBreak},
       0,
       {"Word.ActiveDocument.MailMerge.Destination := &1", "Word.ActiveDocument.MailMerge.SuppressBlankLines := True",
        "Word.ActiveDocument.MailMerge.DataSource.FirstRecord := &2",
        "Word.ActiveDocument.MailMerge.DataSource.LastRecord := &5", "(messages)",
        "Word.ActiveDocument.MailMerge.MainDocumentType", "Word.ActiveDocument.MailMerge.MainDocumentType := &3",
        "Word.ActiveDocument.MailMerge.OpenDataSource(" + Q(src) + ")", "(messages)",
        "Word.ActiveDocument.MailMerge.Execute()", "(messages)", "Word.ActiveDocument.Name", "(messages)"},
       "letter.doc"},
      {"a document of type 3 is left alone",
       dtOld,
       umoPreview,
       {moNoPageBreak},
       3,
       {"Word.ActiveDocument.MailMerge.Destination := &0", "Word.ActiveDocument.MailMerge.SuppressBlankLines := False",
        "(messages)", "Word.ActiveDocument.MailMerge.MainDocumentType", "Word.ActiveDocument.MailMerge.Execute()",
        "(messages)", "Word.ActiveDocument.Name", "Word.Visible := True", "Word.Activate()", "(messages)"},
       "Form Letters1"},
      {"type 3 back to letters",
       dtOld,
       umoPreview,
       {},
       3,
       {"Word.ActiveDocument.MailMerge.Destination := &0", "Word.ActiveDocument.MailMerge.SuppressBlankLines := False",
        "(messages)", "Word.ActiveDocument.MailMerge.MainDocumentType",
        "Word.ActiveDocument.MailMerge.MainDocumentType := &0",
        "Word.ActiveDocument.MailMerge.OpenDataSource(" + Q(src) + ")", "(messages)",
        "Word.ActiveDocument.MailMerge.Execute()", "(messages)", "Word.ActiveDocument.Name", "Word.Visible := True",
        "Word.Activate()", "(messages)"},
       "Form Letters1"},
      {"a new document is only shown",
       dtNew,
       umoPreview,
       {},
       0,
       {"Word.ActiveDocument.MailMerge.Destination := &0", "Word.ActiveDocument.MailMerge.SuppressBlankLines := False",
        "(messages)", "Word.ActiveDocument.MailMerge.MainDocumentType", "Word.Visible := True", "Word.Activate()",
        "(messages)"},
       ""},
      {"a template printed is not even shown",
       dtTemplate,
       umoPrint,
       {},
       0,
       {"Word.ActiveDocument.MailMerge.Destination := &1", "Word.ActiveDocument.MailMerge.SuppressBlankLines := False",
        "(messages)", "Word.ActiveDocument.MailMerge.MainDocumentType", "(messages)"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installed<Word97Server> server;
    RecordMessagePump serverPump(server->Log());
    server->opened.mainDocumentType = c.documentType;
    TWord97Merge e;
    e.DocType = c.docType;
    e.DocName = c.docType == dtNew ? dir / "new.doc" : c.docType == dtTemplate ? dir / "letter.dot" : dir / "letter.doc";
    e.SetSourceName(src);
    e.MergeDestination = c.dest;
    // Set before Connect, which reads the document's own suppression. A document answering no
    // leaves moSuppressBlankLines as it is, so the second row still sends True.
    e.SetOptions(c.options);
    e.StartRecord = 2;
    e.EndRecord = 5;
    e.Connect(true);
    server->Log().Clear();
    EXPECT_EQ(e.RunMerge(), 1);
    EXPECT_EQ(server->Log().Calls(), c.expected);
    EXPECT_EQ(e.ResultDocName, c.result);
    // The destination is sent even when nothing is executed, so the printed template leaves 1 on
    // the server too.
    EXPECT_EQ(server->destination, c.dest == umoPrint ? 1 : 0);
  }
}

TEST_F(Word97MergeTest, AFailedRunShowsWordAndPassesTheError) {
  Opened();
  word->Fail("Execute");
  try {
    engine.RunMerge();
    FAIL();
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Message(), "Execute failed");
  }
  const Lines calls = word->Log().Calls();
  ASSERT_GE(calls.size(), 3u);
  // Word is made visible before the error leaves RunMerge, but is not activated as after a good
  // preview. The size check above keeps calls.end() - 3 from pointing before the start.
  EXPECT_EQ(Lines(calls.end() - 3, calls.end()),
            (Lines{"Word.ActiveDocument.MailMerge.Execute()", "Word.Visible := True", "(messages)"}));
}

TEST_F(Word97MergeTest, DataOnlyRunsMakeNoCall) {
  engine.MergeDestination = umoDataOnly;
  // Not connected yet, so the answer is -1; after Connect the same call gives 1, still without
  // Word having been started.
  EXPECT_EQ(engine.RunMerge(), -1);
  engine.Connect(true);
  EXPECT_EQ(engine.RunMerge(), 1);
  engine.Connect(false);
  EXPECT_TRUE(word->Log().Lines().empty());
}

TEST_F(Word97MergeTest, StoppingQuitsOnlyAWordItStartedAndNotToKeep) {
  // Quit goes only to a Word that this engine created and need not keep. One that was running
  // already has its two documents closed but is not quit and, being hidden, is made visible. One
  // to be kept is not quit either, its documents stay open, and since Visible answers True it is
  // not set again.
  const struct {
    const char* what;
    bool running;
    bool keep;
    bool visible;
    Lines expected;
  } cases[] = {
      {"started", false, false, false,
       {"(messages)", "Word.ActiveDocument.Close(0)", "(messages)", "(messages)", "Word.ActiveDocument.Close(0)",
        "(messages)", "Word.Quit(-2)",
        "(messages)", "release Word", "(messages)"}},
      {"already running, hidden", true, false, false,
       {"(messages)", "Word.ActiveDocument.Close(0)", "(messages)", "(messages)", "Word.ActiveDocument.Close(0)",
        "(messages)", "Word.Visible",
        "Word.Visible := True", "(messages)", "release Word", "(messages)"}},
      {"kept running, shown", false, true, true, {"Word.Visible", "(messages)", "release Word", "(messages)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installed<Word97Server> server;
    RecordMessagePump serverPump(server->Log());
    server->running = c.running;
    TWord97Merge e;
    e.DocName = dir / "letter.doc";
    e.SetSourceName(dir / "source.TXT");
    if (c.keep) e.SetOptions({moKeepRunning});
    e.Connect(true);
    e.RunMerge();
    // The preview has just made Word visible, so the flag must be set after RunMerge and before
    // Connect(false), which reads it.
    server->visible = c.visible;
    server->Log().Clear();
    e.Connect(false);
    Lines calls;
    for (const std::string& line : server->Log().Calls()) {
      // This drops both Documents.Item(...) and Documents.Item.Activate(), which leaves the
      // closing of the two documents as two equal groups.
      if (line.find("Documents.Item") == std::string::npos) calls.push_back(line);  // shown in the whole walk
    }
    EXPECT_EQ(calls, c.expected);
    EXPECT_EQ(server->documents.size(), c.keep ? 2u : 0u);
    // False in every row, the kept one too: letting go drops the engine's reference whether or not
    // Quit was sent.
    EXPECT_FALSE(server->Alive());
    EXPECT_FALSE(e.Connected);
  }
}

}  // namespace

namespace {

TEST_F(Word97MergeTest, AFailureWhileClosingStillLetsTheWordProcessorGo) {
  engine.Connect(true);
  word->Fail("Close");
  word->Log().Clear();
  // The error reaches the caller only after the server is quit and released. If it left at once, a
  // document that fails to close would leave a hidden Word running and the engine still marked as
  // connected.
  EXPECT_THROW(engine.Connect(false), EOleException);
  const Lines calls = word->Log().Calls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(Lines(calls.end() - 4, calls.end()), (Lines{"Word.Quit(-2)", "(messages)", "release Word", "(messages)"}));
  EXPECT_FALSE(word->Alive());
  EXPECT_FALSE(engine.Connected);
}

}  // namespace

namespace {

TEST_F(Word97MergeTest, APrintMergeClosesItsDocumentOnce) {
  engine.MergeDestination = umoPrint;
  engine.Connect(true);
  EXPECT_EQ(engine.RunMerge(), 1);
  EXPECT_EQ(engine.ResultDocName, "letter.doc");  // the merge document itself stays active
  word->Log().Clear();
  engine.Connect(false);
  // After a preview there are two groups of Item, Activate and Close. Here letter and result are
  // one document, although one is known by its path and the other by its window name, so one group
  // is enough; a second would look for a document already closed.
  EXPECT_EQ(word->Log().Calls(),
            (Lines{"Word.Documents.Item(" + Q(dir / "letter.doc") + ")", "Word.Documents.Item.Activate()", "(messages)",
                   "Word.ActiveDocument.Close(0)", "(messages)", "Word.Quit(-2)", "(messages)", "release Word",
                   "(messages)"}));
}

}  // namespace
