// The Word 95 engine against a scripted "Word.Basic" and a recording shell: the hidden
// start, the version refusal, opening each kind of document, the MailMerge arguments,
// showing the word processor after a failure, closing and stopping.
#include <gtest/gtest.h>

#include "MergeTestSupport.h"
#include "docout/Word95Merge.h"
#include "platform/core/Application.h"
#include "platform/core/Cp1252.h"
#include "platform/gui/ScriptedDialogService.h"

using namespace merge_test;
using namespace ole_test;

namespace {

using Lines = std::vector<std::string>;

class Word95MergeTest : public WordMergeTest<WordBasicServer> {
 protected:
  Word95MergeTest() { AimAtLetter(engine); }

  // Members are built in this order, and the shell needs the folder's path. It also writes to the
  // server's log, which is what lets a test check shell and automation calls in one sequence.
  TempDir temp;
  RecordingShell shell{word->Log(), temp.Path() + "/"};
  TWord95Merge engine;
};

TEST_F(Word95MergeTest, StartsTheServerAndChecksItsVersion) {
  EXPECT_EQ(engine.StartServer(), 1);
  EXPECT_EQ(engine.WordType, wtWord95);
  EXPECT_FALSE(engine.AlreadyRunning);
  // Nothing tries to attach first, so AlreadyRunning stays false. The version can be asked only
  // once the server exists.
  EXPECT_EQ(word->Log().Lines(), (Lines{"create Word.Basic", "WordBasic.AppInfo(2)"}));
  EXPECT_TRUE(temp.Entries().empty());  // no start-up document without moKeepRunning
}

TEST_F(Word95MergeTest, KeepingItRunningStartsItHiddenThroughTheShell) {
  const std::string init = temp / "$MergeInit.doc";
  const std::string findLine = "shell FindExecutable(\"$MergeInit.doc\", \"" + temp.Path() + "/\")";
  const std::string parent = std::to_string(Application().Handle());
  // Two conditions decide the launch. The magnitude of the result must be above 32, so 42 and -40
  // pass and 31 does not; and the program must be WINWORD.EXE in capitals, so winword.exe is
  // turned down even with 42.
  const struct {
    const char* what;
    std::string program;
    std::intptr_t found;
    bool started;
  } cases[] = {
      {"associated", "C:\\MSOFFICE\\WINWORD\\WINWORD.EXE", 42, true},
      {"a result below 33 in magnitude", "C:\\MSOFFICE\\WINWORD\\WINWORD.EXE", 31, false},
      {"a negative result above 32 in magnitude", "C:\\MSOFFICE\\WINWORD\\WINWORD.EXE", -40, true},
      {"another program", "C:\\TOOLS\\WRITE.EXE", 42, false},
      {"the name in small letters", "C:\\MSOFFICE\\WINWORD\\winword.exe", 42, false},
      {"no association", "", 31, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    word->Log().Clear();
    shell.program = c.program;
    shell.findResult = c.found;
    TWord95Merge e;
    e.SetOptions({moKeepRunning});
    e.StartServer();
    Lines expected = {findLine};
    if (c.started) {
      // The launch takes the folder from the found path but names the program itself in small
      // letters. The final 0 is the show command that keeps the window hidden.
      expected.push_back("shell ShellExecute(" + parent + ", \"open\", \"winword.exe\", \"\", \"C:\\MSOFFICE\\WINWORD\\\", 0)");
    }
    // A failed search or a skipped launch is no error: the server is created and its version asked
    // all the same.
    expected.insert(expected.end(), {"create Word.Basic", "WordBasic.AppInfo(2)"});
    EXPECT_EQ(word->Log().Lines(), expected);
    EXPECT_EQ(ReadBytes(init), "");
  }
  // A start-up document already there is used as it is.
  WriteBytes(init, "kept");
  TWord95Merge e;
  e.SetOptions({moKeepRunning});
  e.StartServer();
  EXPECT_EQ(ReadBytes(init), "kept");
}

TEST_F(Word95MergeTest, AnotherVersionIsRefusedAfterItWasStarted) {
  word->version = "8.0";
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept running" : "not kept");
    word->Log().Clear();
    TWord95Merge e;
    if (keep) e.SetOptions({moKeepRunning});
    try {
      e.Connect(true);
      FAIL() << "connected";
    } catch (const Exception& ex) {
      EXPECT_EQ(ex.Message(), "Word version was not Word 95 as requested");
      EXPECT_EQ(LastError(), ex.Message());
    }
    Lines calls;
    // rfind with position 0 tests the start of the line only. Shell lines come up just when Word
    // is to be kept running, so without them both rounds can share one expectation.
    for (const std::string& line : word->Log().Lines()) {
      if (line.rfind("shell ", 0) != 0) calls.push_back(line);
    }
    // A refused word processor must not linger unseen: it is closed when it was not to be kept,
    // shown when it was, and only then released.
    EXPECT_EQ(calls, (Lines{"create Word.Basic", "WordBasic.AppInfo(2)", keep ? "WordBasic.AppShow()" : "WordBasic.AppClose()",
                            "(messages)", "release WordBasic", "(messages)"}));
    EXPECT_FALSE(e.Server.IsObject());
    EXPECT_FALSE(e.Connected);
  }
}

TEST(Word95StartTest, NoWordInstalledIsReported) {
  // The fixture is not used here, since it would install the scripted server and the creation
  // would succeed.
  TWord95Merge engine;
  try {
    engine.Connect(true);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to start Word - check it is installed");
  }
  EXPECT_EQ(engine.WordType, wtUnknown);
  EXPECT_FALSE(engine.Server.IsObject());
}

TEST_F(Word95MergeTest, OpensEachKindOfDocument) {
  const std::string doc = dir / "letter.doc", dot = dir / "letter.dot", src = dir / "source.TXT";
  const Lines check = {"WordBasic.MailMergeDataSource(0)", "WordBasic.CountMergeFields()"};
  // The window name is read and the source attached before the document's state is asked. The
  // source check and the field count are skipped for a new document, hence a count of 0 there
  // although the server is set to answer 2. An empty source name also skips
  // MailMergeOpenDataSource.
  const struct {
    TWprDocType type;
    std::string docName;
    std::string sourceName;
    Lines expected;
    std::string window;
  } cases[] = {
      {dtOld, doc, src,
       {"WordBasic.FileOpen(" + Q(doc) + ")", "WordBasic.WindowName()", "WordBasic.MailMergeOpenDataSource(" + Q(src) + ")",
        "(messages)", "WordBasic.MailMergeState(2)", "WordBasic.MailMergeDataSource(0)", "WordBasic.CountMergeFields()"},
       "letter.doc"},
      {dtTemplate, dot, src,
       {"WordBasic.FileNew(" + Q(dot) + ")", "WordBasic.WindowName()", "WordBasic.MailMergeOpenDataSource(" + Q(src) + ")",
        "(messages)", "WordBasic.MailMergeState(2)", "WordBasic.MailMergeDataSource(0)", "WordBasic.CountMergeFields()"},
       "Document1"},
      {dtNew, dir / "new.doc", src,
       {"WordBasic.FileNewDefault()", "WordBasic.WindowName()", "WordBasic.MailMergeOpenDataSource(" + Q(src) + ")",
        "(messages)", "WordBasic.MailMergeState(2)"},
       "Document1"},
      // Without a source of its own the document's is taken (and counted when it exists).
      {dtOld, doc, "",
       {"WordBasic.FileOpen(" + Q(doc) + ")", "WordBasic.WindowName()", "(messages)", "WordBasic.MailMergeState(2)",
        "WordBasic.MailMergeDataSource(0)", "WordBasic.CountMergeFields()"},
       "letter.doc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected[0]);
    TWord95Merge e;
    e.DocType = c.type;
    e.DocName = c.docName;
    e.SetSourceName(c.sourceName);
    word->dataSource = src;  // what the document names already
    word->mergeFieldCount = 2;
    word->newDocuments = 0;
    e.StartServer();
    word->Log().Clear();
    e.OpenDocument();
    EXPECT_EQ(word->Log().Lines(), c.expected);
    EXPECT_EQ(e.DocWindowName, c.window);
    EXPECT_EQ(e.SourceName, src);
    EXPECT_EQ(e.MergeFieldCount, c.type == dtNew ? 0 : 2);
  }
}

TEST_F(Word95MergeTest, OpeningErrors) {
  WriteBytes(dir / "other.TXT", "X\r\n");
  // The capital .DOT is refused for its extension, as that comparison respects case. In the last
  // row none.TXT does not exist, yet the difference from the document's source is what gets
  // reported, not the absence of the file.
  const struct {
    TWprDocType type;
    std::string docName;
    std::string sourceName;
    const char* message;
  } cases[] = {
      {dtNew, dir / "letter.doc", dir / "source.TXT", "Word Document already exists"},
      {dtNew, dir / "new.doc", dir / "none.TXT", "Unable to create a new merge document until source created"},
      {dtTemplate, dir / "letter.DOT", dir / "source.TXT", "Target word document is not a template (*.dot)"},
      {dtOld, dir / "none.doc", dir / "source.TXT", "Unable to find target word file for merge"},
      // The document keeps its own source: another one is an error here.
      {dtOld, dir / "letter.doc", dir / "none.TXT", "Specified data source is different from current document data source"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    word->dataSource = dir / "source.TXT";
    TWord95Merge e;
    e.DocType = c.type;
    e.DocName = c.docName;
    e.SetSourceName(c.sourceName);
    try {
      // Connect starts the server and opens the document in one go, so the opening error has to
      // come through it, with the same text left in LastError.
      e.Connect(true);
      FAIL() << "connected";
    } catch (const Exception& ex) {
      EXPECT_EQ(ex.Message(), c.message);
      EXPECT_EQ(LastError(), c.message);
    }
  }
  // Upper and lower case of the same name are the same source.
  word->dataSource = AnsiUpperCase(dir / "source.TXT");
  TWord95Merge e;
  e.DocName = dir / "letter.doc";
  e.SetSourceName(dir / "source.TXT");
  EXPECT_NO_THROW(e.Connect(true));
}

TEST_F(Word95MergeTest, TheDocumentsSuppressionIsItsStateBitZero) {
  // 2 and 3 differ in nothing but bit 0: the option stays off for 2 and goes on for 3, so the
  // other bit must not be read as suppression.
  for (int state : {0, 1, 2, 3}) {
    word->mailMergeState = state;
    TWord95Merge e;
    e.DocName = dir / "letter.doc";
    e.SetSourceName(dir / "source.TXT");
    word->dataSource.clear();
    e.Connect(true);
    EXPECT_EQ(e.Options.Contains(moSuppressBlankLines), (state & 1) != 0) << state;
  }
}

TEST_F(Word95MergeTest, RunsWithTheMailMergeArguments) {
  const std::string src = dir / "source.TXT";
  // The type is changed only when it does not fit already: with moNoPageBreak a document of type 0
  // is set to 3 and its source opened again, while one of type 3 goes straight to MailMerge. The
  // fourth and fifth arguments are StartRecord and EndRecord. The print row does not show Word,
  // and the template is not merged, though RunMerge still answers 1.
  const struct {
    const char* what;
    TWprDocType docType;
    TWprMergeDest dest;
    TWprMergeOptions options;
    int documentType;
    Lines expected;
  } cases[] = {
      {"preview",
       dtOld,
       umoPreview,
       {},
       0,
       {"(messages)", "WordBasic.MailMergeMainDocumentType()", "WordBasic.MailMerge(missing, &0, &0, &2, &5, &1)",
        "(messages)", "WordBasic.MailMergeToDoc()", "(messages)", "WordBasic.WindowName()", "WordBasic.AppShow()",
        "(messages)"}},
      {"print, restricted, suppressed, without page breaks",
       dtOld,
       umoPrint,
       {moSuppressBlankLines, moRestrictRecords, moNoPageBreak},
       0,
       {"(messages)", "WordBasic.MailMergeMainDocumentType()", "WordBasic.MailMergeMainDocumentType(&3)",
        "WordBasic.MailMergeOpenDataSource(" + Q(src) + ")", "(messages)",
        "WordBasic.MailMerge(missing, &1, &1, &2, &5, &0)", "(messages)", "WordBasic.MailMergeToPrinter()", "(messages)",
        "WordBasic.WindowName()", "(messages)"}},
      {"type 3 kept",
       dtOld,
       umoPreview,
       {moNoPageBreak},
       3,
       {"(messages)", "WordBasic.MailMergeMainDocumentType()", "WordBasic.MailMerge(missing, &0, &0, &2, &5, &1)",
        "(messages)", "WordBasic.MailMergeToDoc()", "(messages)", "WordBasic.WindowName()", "WordBasic.AppShow()",
        "(messages)"}},
      {"a template is only adjusted and shown",
       dtTemplate,
       umoPreview,
       {moNoPageBreak},
       0,
       {"(messages)", "WordBasic.MailMergeMainDocumentType()", "WordBasic.MailMergeMainDocumentType(&3)",
        "WordBasic.MailMergeOpenDataSource(" + Q(src) + ")", "(messages)", "WordBasic.AppShow()", "(messages)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    word->mainDocumentType = c.documentType;
    // A different source here would make Connect refuse the existing document before the run.
    word->dataSource = src;
    TWord95Merge e;
    e.DocType = c.docType;
    e.DocName = c.docType == dtTemplate ? dir / "letter.dot" : dir / "letter.doc";
    e.SetSourceName(src);
    e.MergeDestination = c.dest;
    e.SetOptions(c.options);
    e.StartRecord = 2;  // sent as they stand: the restriction flag says whether they count
    e.EndRecord = 5;
    e.Connect(true);
    word->Log().Clear();
    EXPECT_EQ(e.RunMerge(), 1);
    EXPECT_EQ(word->Log().Lines(), c.expected);
  }
}

TEST_F(Word95MergeTest, AFailedRunShowsWordAndCountsAsNothingMerged) {
  engine.Connect(true);
  word->Fail("MailMerge");
  word->Log().Clear();
  // The error of the failed call ends here as -1 instead of passing to the caller, and AppShow
  // comes last so that Word is not left hidden.
  EXPECT_EQ(engine.RunMerge(), -1);
  EXPECT_EQ(word->Log().Lines(), (Lines{"(messages)", "WordBasic.MailMergeMainDocumentType()",
                                        "WordBasic.MailMerge(missing, &0, &0, &0, &0, &1)", "WordBasic.AppShow()"}));
}

TEST_F(Word95MergeTest, DataOnlyRunsMakeNoCall) {
  // Set before Connect, this destination keeps even the server from being started; the run still
  // counts as done with 1.
  engine.MergeDestination = umoDataOnly;
  engine.Connect(true);
  EXPECT_EQ(engine.RunMerge(), 1);
  engine.Connect(false);
  EXPECT_TRUE(word->Log().Lines().empty());
}

TEST_F(Word95MergeTest, ClosesTheDocumentsAndTheWordProcessor) {
  const std::string doc = dir / "letter.doc";
  word->dataSource = dir / "source.TXT";
  engine.Connect(true);
  engine.RunMerge();
  word->Log().Clear();
  engine.Connect(false);
  // Each document is activated before FileClose, which names no document and acts on the active
  // one. The letter is found by its full path, the result by the window name it got from the
  // merge. Only after both is the server closed and released.
  EXPECT_EQ(word->Log().Lines(),
            (Lines{"WordBasic.Activate(" + Q(doc) + ")", "(messages)", "WordBasic.FileClose(2)", "(messages)",
                   "WordBasic.Activate(&\"Form Letters1\")", "(messages)", "WordBasic.FileClose(2)", "(messages)",
                   "WordBasic.AppClose()", "(messages)", "release WordBasic", "(messages)"}));
  EXPECT_TRUE(word->windows.empty());

  // Kept running: documents stay open and the word processor is shown.
  TWord95Merge kept;
  kept.DocName = doc;
  kept.SetSourceName(dir / "source.TXT");
  kept.SetOptions({moKeepRunning});
  kept.Connect(true);
  kept.RunMerge();
  word->Log().Clear();
  kept.Connect(false);
  EXPECT_EQ(word->Log().Lines(), (Lines{"WordBasic.AppShow()", "(messages)", "release WordBasic", "(messages)"}));
  EXPECT_EQ(word->windows.size(), 2u);
}

}  // namespace

namespace {

TEST_F(Word95MergeTest, APrintMergeClosesItsDocumentOnce) {
  word->dataSource = dir / "source.TXT";
  engine.MergeDestination = umoPrint;
  engine.Connect(true);
  EXPECT_EQ(engine.RunMerge(), 1);
  // Printing leaves no new document behind, so the result is the letter itself. Activate and
  // FileClose must then run once, as a second round would look for a window already closed.
  EXPECT_EQ(engine.ResultDocName, "letter.doc");
  word->Log().Clear();
  engine.Connect(false);
  EXPECT_EQ(word->Log().Lines(), (Lines{"WordBasic.Activate(" + Q(dir / "letter.doc") + ")", "(messages)",
                                        "WordBasic.FileClose(2)", "(messages)", "WordBasic.AppClose()", "(messages)",
                                        "release WordBasic", "(messages)"}));
}

}  // namespace
