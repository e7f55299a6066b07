// The merge component: its defaults and connected-setter rules, the engine for each word
// processor and the detection, disconnecting on every path (also after a failed
// connection, which stops the server it started), writing the data source, and finding
// a document's data source and fields.
#include <gtest/gtest.h>

#include <filesystem>

#include "MergeTestSupport.h"
#include "docout/Merge.h"
#include "docout/WPDatFile.h"
#include "platform/gui/ScriptedDialogService.h"
#include "platform/machine/MachineFolder.h"

using namespace merge_test;
using namespace ole_test;

namespace {

using Lines = std::vector<std::string>;

// Puts a zero byte after each character, which is little-endian UTF-16 for ASCII input only. No
// terminator is added; the document builders append their own zero bytes.
std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// Turns the component's list into a vector so that a whole list, including its order and empty
// entries, is compared in one expectation.
std::vector<std::string> Items(const TStringList& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
  return items;
}

// Documents of each word processor naming a data source the way they store it.
std::string Word95Document(const std::string& name) {
  // The name starts 13 bytes after the start of the marker (5 of marker, 8 of other data) and ends
  // at a zero byte. The bytes around it make sure that the search neither needs the marker at the
  // start nor reads to the end of the file.
  return std::string(40, 'x') + std::string("\xFF\x95\x80\x13\x3B", 5) + "abcdefgh" + name + std::string(1, '\0') +
         std::string(20, 'y');
}
// Here the name follows a query text in two-byte characters and ends with a two-byte zero. The 33
// bytes in front are an odd number, so a search that looked only at even positions would miss the
// text.
std::string Word97Document(const std::string& name) {
  // The letters after the first may be in any case.
  return std::string(33, '\x01') + Utf16("SELECT * from") + Utf16(" " + name) + std::string(2, '\0') +
         std::string(30, 'z');
}
// A form has no marker in front of the name; the ".DAT" after it is what can be searched for. The
// caller passes the name without that extension. The 17 leading bytes again put the text at an odd
// position.
std::string WordPerfectForm(const std::string& nameWithoutExt) {
  return std::string(17, '\x02') + Utf16(nameWithoutExt) + Utf16(".DAT") + std::string(4, '\0');
}

TEST(MergeComponentTest, StartsWithItsDefaults) {
  TMerge merge;
  EXPECT_EQ(merge.About(), "1.00");
  // Accepted without an error but without effect: the text reads the same afterwards.
  merge.SetAbout("2.00");
  EXPECT_EQ(merge.About(), "1.00");
  EXPECT_EQ(merge.Fields().Count(), 0);
  EXPECT_EQ(merge.DataSet(), nullptr);
  EXPECT_EQ(merge.DocType(), dtOld);
  EXPECT_EQ(merge.SourceType(), stNew);
  EXPECT_EQ(merge.WordProcessor(), wtUnknown);
  EXPECT_EQ(merge.SourceName(), "");
  EXPECT_EQ(merge.DocName(), "");
  EXPECT_EQ(merge.MergeDestination(), umoPreview);
  // The one option that is on from the start. Tests that expect the server to be gone after a
  // merge therefore clear the options first.
  EXPECT_TRUE(merge.MergeOptions() == TWprMergeOptions{moKeepRunning});
  EXPECT_EQ(merge.MergeStartRecord, 0);
  EXPECT_EQ(merge.MergeEndRecord, 0);
  EXPECT_FALSE(merge.GetConnected());
}

// A Word 97 merge of the people table into letter.doc, ready to connect.
class MergeComponentFixture : public ::testing::Test {
 protected:
  MergeComponentFixture() {
    // The document has to exist on disk, since connecting looks for it and fails when it is
    // missing. Its content is of no interest here.
    WriteBytes(dir / "letter.doc", "doc");
    WriteBytes(dir / "source.TXT", "ID,Name\r\n");
    merge.SetWordProcessor(wtWord97);
    merge.SetDocName(dir / "letter.doc");
    merge.SetSourceName(dir / "source.TXT");
    merge.SetDataSet(&people.ds);
    merge.SetFields(people.fields);
    merge.SetMergeOptions({});
  }

  Installed<Word97Server> word;
  // Takes the server's log, so it must be declared after the server. Message handling then appears
  // in the same log as the server's calls, in the order in which it happened.
  RecordMessagePump pump{word->Log()};
  ScriptedDialogService dialogs;
  TempDir dir;
  // Three records, the number CreateDataSource returns further down.
  People people{3};
  // Declared last and so destroyed first, while the dataset it points to and the server it may be
  // connected to still exist.
  TMerge merge;
};

TEST_F(MergeComponentFixture, OnlyOptionsRangeAndEventsChangeWhileConnected) {
  merge.SetConnected(true);
  ASSERT_TRUE(merge.GetConnected());
  TStringList other;
  // Each setter is wrapped in a function so that one loop can try them all on the same connected
  // component.
  const struct {
    const char* what;
    std::function<void()> set;
  } setters[] = {
      {"Fields", [&] { merge.SetFields(other); }},
      {"DataSet", [&] { merge.SetDataSet(nullptr); }},
      {"DocType", [&] { merge.SetDocType(dtNew); }},
      {"SourceType", [&] { merge.SetSourceType(stStatic); }},
      {"WordProcessor", [&] { merge.SetWordProcessor(wtWord95); }},
      {"SourceName", [&] { merge.SetSourceName("x.TXT"); }},
      {"DocName", [&] { merge.SetDocName("x.doc"); }},
      {"MergeDestination", [&] { merge.SetMergeDestination(umoPrint); }},
  };
  for (const auto& s : setters) {
    SCOPED_TRACE(s.what);
    try {
      s.set();
      // FAIL records the failure and returns from the test; it does not throw, so the catch below
      // cannot swallow it.
      FAIL() << "set while connected";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Cannot set this property on a connected merge object");
      // The message must also be kept as the last error, not only thrown.
      EXPECT_EQ(LastError(), e.Message());
    }
  }
  // A refused setter must leave the old value in place; document name and field list stand for the
  // rest.
  EXPECT_EQ(merge.DocName(), dir / "letter.doc");
  EXPECT_EQ(merge.Fields().Count(), 5);

  // Options reach the engine at once: the restriction set before is dropped again.
  merge.SetMergeOptions({moRestrictRecords});
  // With the restriction dropped, the start record set next has to be ignored by the merge.
  merge.SetMergeOptions({});
  merge.MergeStartRecord = 2;
  // Removes the calls made while connecting, so the check below sees only those of the merge.
  word->Log().Clear();
  EXPECT_EQ(merge.Merge(), 1);
  for (const std::string& line : word->Log().Calls()) EXPECT_EQ(line.find("FirstRecord"), std::string::npos) << line;
  EXPECT_FALSE(merge.GetConnected());
}

TEST_F(MergeComponentFixture, TheFieldsSetterCopiesTheList) {
  TStringList given;
  given.Add("Name");
  merge.SetFields(given);
  // Added after the setter has run. If the component kept a reference to the caller's list, City
  // would show up in its fields.
  given.Add("City");
  EXPECT_EQ(Items(merge.Fields()), std::vector<std::string>{"Name"});
}

TEST(MergeEngineChoiceTest, EachWordProcessorGetsItsEngine) {
  TempDir dir;
  WriteBytes(dir / "letter.doc", "doc");
  WriteBytes(dir / "letter.FRM", "form");
  // The first call identifies the engine. The Word 97 one starts by trying to attach to a running
  // Word and creates its own only when there is none.
  const struct {
    TWprType type;
    const char* doc;
    const char* firstCall;
  } cases[] = {
      {wtWord95, "letter.doc", "create Word.Basic"},
      {wtWord97, "letter.doc", "attach Word.Application: not running"},
      {wtWordPerfect, "letter.FRM", "create WordPerfect.PerfectScript"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstCall);
    // All three servers are installed for every row, so the engine is decided by the property and
    // not by what happens to be available.
    Installed<WordBasicServer> basic;
    Installed<Word97Server> word;
    Installed<PerfectScriptServer> wp;
    TMerge merge;
    merge.SetWordProcessor(c.type);
    merge.SetDocName(dir / c.doc);
    merge.SetMergeOptions({});
    EXPECT_EQ(merge.Merge(), 1);
    // The logs are joined server by server, not by time. The front is therefore the first line of
    // the first server that was used at all.
    Lines all = basic->Log().Lines();
    for (const auto& l : word->Log().Lines()) all.push_back(l);
    for (const auto& l : wp->Log().Lines()) all.push_back(l);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), c.firstCall);
    EXPECT_FALSE(basic->Alive() || word->Alive() || wp->Alive());
  }
}

TEST(MergeEngineChoiceTest, AnUnknownWordProcessorIsDetectedAndKept) {
  TempDir dir;
  WriteBytes(dir / "letter.doc", "doc");
  {
    TMerge merge;
    // The word processor is left at wtUnknown, which makes the merge look for an installed one.
    // None is installed in this block, so the search comes up empty.
    merge.SetDocName(dir / "letter.doc");
    try {
      merge.Merge();
      FAIL();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Unable to connect - no valid word processor found");
    }
    EXPECT_FALSE(merge.GetConnected());
  }
  Installed<WordBasicServer> basic;
  TMerge merge;
  merge.SetDocName(dir / "letter.doc");
  merge.SetMergeOptions({});
  EXPECT_EQ(merge.Merge(), 1);
  // The detected type is stored in the property and stays there after the merge has disconnected.
  EXPECT_EQ(merge.WordProcessor(), wtWord95);
  EXPECT_EQ(basic->Log().Lines().front(), "create Word.Basic");  // the detection's own object
}

TEST_F(MergeComponentFixture, MergeDisconnectsOnEveryPath) {
  // Connecting beforehand does not change the outcome: the merge also closes a connection that it
  // did not open itself.
  merge.SetConnected(true);
  EXPECT_EQ(merge.Merge(), 1);
  EXPECT_FALSE(merge.GetConnected());
  EXPECT_FALSE(word->Alive());

  // The component is disconnected again at this point, so the merge connects by itself, fails in
  // the middle, and has to clean up before the exception reaches the caller.
  word->Fail("Execute");
  EXPECT_THROW(merge.Merge(), EOleException);
  EXPECT_FALSE(merge.GetConnected());
  EXPECT_FALSE(word->Alive());
  const Lines calls = word->Log().Calls();
  // The last entry is the handling of messages that follows the release, as the full list in the
  // next test shows, so the release is the one before it.
  EXPECT_EQ(calls[calls.size() - 2], "release Word");
}

TEST_F(MergeComponentFixture, AFailedConnectionStopsTheServerItStarted) {
  // The document is looked up only after Word has been started, so a missing one leaves a server
  // behind that the component has to stop.
  merge.SetDocName(dir / "missing.doc");
  try {
    merge.SetConnected(true);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to find target word file for merge");
  }
  EXPECT_FALSE(merge.GetConnected());
  // The whole sequence counts: Word is told to quit while the object is still held, and the
  // release comes after that.
  EXPECT_EQ(word->Log().Calls(), (Lines{"attach Word.Application: not running", "create Word.Application",
                                        "Word.Quit(-2)", "(messages)", "release Word", "(messages)"}));
  // The component can be set up again and used.
  merge.SetDocName(dir / "letter.doc");
  EXPECT_EQ(merge.Merge(), 1);
}

TEST_F(MergeComponentFixture, DataOnlyMergesTalkToNoWordProcessor) {
  merge.SetMergeDestination(umoDataOnly);
  EXPECT_EQ(merge.Merge(), 1);
  // Not even an attempt to attach is logged, although a word processor is set and installed.
  EXPECT_TRUE(word->Log().Lines().empty());
}

TEST_F(MergeComponentFixture, CreateDataSourceWritesWithItsEvents) {
  std::vector<std::string> events;
  // The sender has to be the component itself; anything else is recorded as "?" and breaks the
  // comparison below.
  merge.BeforeUpdateSource = [&](TObject* sender) { events.push_back(sender == &merge ? "before" : "?"); };
  merge.AfterUpdateSource = [&](TObject* sender) { events.push_back(sender == &merge ? "after" : "?"); };
  merge.OnSourceUpdating = [&](int percent, bool&) { events.push_back(std::to_string(percent)); };
  // Returns the number of records written. The component is not connected here and does not
  // connect for it.
  EXPECT_EQ(merge.CreateDataSource(), 3);
  // Fixes the order as well as the values: the progress reports all fall between the before and
  // after events.
  EXPECT_EQ(events, (std::vector<std::string>{"before", "-2", "0", "10", "20", "after"}));
  const std::string written = ReadBytes(dir / "source.TXT");
  // The name with a blank in it is quoted. Four names are written, although the fixture's list has
  // five entries.
  EXPECT_EQ(written.substr(0, written.find("\r\n")), "ID,\"First Name\",City,Amount");
  EXPECT_TRUE(word->Log().Lines().empty());

  // Connected, the component writes through its engine and stays connected.
  merge.SetConnected(true);
  EXPECT_EQ(merge.CreateDataSource(), 3);
  EXPECT_TRUE(merge.GetConnected());
  EXPECT_EQ(merge.Merge(), 1);

  // Word 97 is installed in this fixture, yet the call is refused: unlike Merge, CreateDataSource
  // does not look for a word processor when none is set.
  TMerge unknown;
  try {
    unknown.CreateDataSource();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to create merge data source - no valid word processor specified");
  }
}

TEST(FindDocDataSourceTest, FindsTheSourceEachDocumentNames) {
  TempDir dir;
  // The colon is part of the file's name on the host: the file lies in the test folder, beside the
  // documents, and is not on any drive.
  WriteBytes(dir / "C:src.TXT", "A,B\r\n");
  WriteBytes(dir / "abs.TXT", "A,B\r\n");
  WriteBytes(dir / "C:other.Txt", "A,B\r\n");
  const std::string abs = dir / "abs.TXT";
  // An empty expected path means that nothing is found. Such rows change one thing at a time: the
  // extension, the type, the length of the document or the existence of the source.
  const struct {
    const char* what;
    TWprType type;
    std::string docName;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"Word 95, beside the document", wtWord95, "a.doc", Word95Document("C:src.TXT"), dir / "C:src.TXT"},
      {"Word 95, marker at the very start", wtWord95, "b.DOC",
       std::string("\xFF\x95\x80\x13\x3B", 5) + "12345678C:other.Txt" + std::string(3, '\0'), dir / "C:other.Txt"},
      {"Word 97, a full path", wtWord97, "c.doc", Word97Document(abs), abs},
      {"Word 97, beside the document", wtWord97, "d.doc", Word97Document("C:src.TXT"), dir / "C:src.TXT"},
      {"Word 97, no .TXT within reach", wtWord97, "e.doc",
       std::string(4, 'q') + Utf16("SELECT * FROM") + std::string(300, ' ') + Utf16("x.TXT"), ""},
      {"Word 97, cut in the name", wtWord97, "f.doc", Word97Document(abs).substr(0, 33 + 26 + 10), ""},
      {"Word 97 marker in a Word 95 document", wtWord95, "g.doc", Word97Document(abs), ""},
      {"a template is no merge document", wtWord97, "h.dot", Word97Document(abs), ""},
      {"a source that does not exist", wtWord97, "i.doc", Word97Document(dir / "none.TXT"), ""},
      {"an unknown word processor", wtUnknown, "j.doc", Word97Document(abs), ""},
      {"an empty document", wtWord95, "k.doc", "", ""},
      {"Word 95, a colon but no .TXT", wtWord95, "l.doc", Word95Document("C:src.doc"), ""},
      {"WordPerfect form with a Word document's extension", wtWordPerfect, "m.doc", WordPerfectForm("C:\\x"), ""},
  };
  TMerge merge;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / c.docName, c.bytes);
    // The type is passed with the call, so the component's own word processor can stay unset
    // throughout.
    EXPECT_EQ(merge.FindDocDataSource(dir / c.docName, c.type), c.expected);
  }
  // A document that does not exist gives an empty result like one without a source, and no
  // exception.
  EXPECT_EQ(merge.FindDocDataSource(dir / "missing.doc", wtWord97), "");
}

// The file that the Windows path `windowsPath` names on the machine's drives, written
// with its folders.
void WriteOnMachine(const std::string& windowsPath, const std::string& bytes) {
  // The host path depends on the drives mapped at that moment, so a test needs its
  // TemporaryMachineFolder in place before calling this.
  const std::filesystem::path host = Machine().HostPath(windowsPath);
  std::filesystem::create_directories(host.parent_path());
  WriteBytes(host.string(), bytes);
}

TEST(FindDocDataSourceTest, AWordPerfectFormNamesItsSourceFromTheDrive) {
  TempDir dir;
  TemporaryMachineFolder machine;
  // One byte is enough, because the search only asks whether the file exists and does not read its
  // fields.
  WriteOnMachine("C:\\data\\people.DAT", "x");
  TMerge merge;
  const struct {
    const char* what;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"plain", WordPerfectForm("C:\\data\\people"), "C:\\data\\people.DAT"},
      {"stray colons before the .DAT", WordPerfectForm("C:\\data\\peo:ple") + WordPerfectForm("C:\\data\\people"),
       ""},  // the first .DAT wins, and that file does not exist
      {"no drive", WordPerfectForm("people"), ""},
      {"drive at the very start", Utf16("C:\\data\\people.DAT"), "C:\\data\\people.DAT"},
  };
  // The same form file is overwritten for each row, so no row sees the bytes of an earlier one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / "form.FRM", c.bytes);
    EXPECT_EQ(merge.FindDocDataSource(dir / "form.FRM", wtWordPerfect), c.expected);
  }
  // The name runs back to the drive over the stray colon, and a Windows file name holds
  // no colon: no file on the machine can be meant.
  WriteBytes(dir / "form.FRM", WordPerfectForm("C:\\data\\peo:ple"));
  EXPECT_EQ(merge.FindDocDataSource(dir / "form.FRM", wtWordPerfect), "");
}

TEST(SourceFieldsTest, LoadsTheFieldsOfTextAndDataFiles) {
  TempDir dir;
  ScriptedDialogService dialogs;
  WriteBytes(dir / "src.TXT", "ID,\"First Name\",City\r\n1,Ann,Oslo\r\n");
  {
    TWPDatFile file;
    file.CreateDatFile(dir / "src.DAT", 2);
    // The names are trimmed, the empty one in third place is kept, and the last semicolon does not
    // start a fifth. That gives ID, First Name, an empty name and City, matching the count of 4.
    file.WriteFieldNames(" ID ; First Name;;City;", 4);
    // Closed before the component opens the same file for reading.
    file.Close();
  }
  TMerge merge;
  merge.LoadSourceFields(dir / "src.TXT");  // no word processor: nothing happens
  EXPECT_EQ(merge.Fields().Count(), 0);

  merge.SetWordProcessor(wtWord97);
  merge.LoadSourceFields(dir / "src.TXT");
  // Only the first line supplies names; the record below it is not taken in, and the quotes around
  // First Name are gone.
  EXPECT_EQ(Items(merge.Fields()), (std::vector<std::string>{"ID", "First Name", "City"}));
  try {
    // The word processor decides which file type is accepted: Word takes the text file and refuses
    // the data file, and WordPerfect does the reverse further down.
    merge.LoadSourceFields(dir / "src.DAT");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to process the source file type: " + (dir / "src.DAT"));
  }

  merge.SetWordProcessor(wtWordPerfect);
  merge.LoadSourceFields(dir / "src.DAT");
  // The new names replace the three loaded for Word; they are not added to them.
  EXPECT_EQ(Items(merge.Fields()), (std::vector<std::string>{"ID", "First Name", "", "City"}));
  EXPECT_THROW(merge.LoadSourceFields(dir / "src.TXT"), Exception);

  // A data file without names leaves the list as it was.
  WriteBytes(dir / "empty.DAT", "not a data file");
  merge.LoadSourceFields(dir / "empty.DAT");
  EXPECT_EQ(merge.Fields().Count(), 4);
}

TEST(SourceFieldsTest, FindSourceFieldsTakesTheDocumentsSource) {
  TempDir dir;
  ScriptedDialogService dialogs;
  WriteBytes(dir / "people.TXT", "ID,Name\r\n");
  WriteBytes(dir / "letter.doc", Word97Document(dir / "people.TXT"));
  WriteBytes(dir / "other.doc", Word97Document(dir / "none.TXT"));
  TMerge merge;
  merge.SetWordProcessor(wtWord97);
  EXPECT_EQ(merge.FindSourceFields(), -1);  // no document
  merge.SetDocName(dir / "other.doc");
  // The document does name a source, but that file does not exist. The result is the same as
  // without a document, and SourceName stays empty.
  EXPECT_EQ(merge.FindSourceFields(), -1);
  EXPECT_EQ(merge.SourceName(), "");
  merge.SetDocName(dir / "letter.doc");
  // Success is 1, and one call has filled both the source name and the field list.
  EXPECT_EQ(merge.FindSourceFields(), 1);
  EXPECT_EQ(merge.SourceName(), dir / "people.TXT");
  EXPECT_EQ(Items(merge.Fields()), (std::vector<std::string>{"ID", "Name"}));

  // WordPerfect: the form's ".DAT" source, on the machine's drive C:.
  TemporaryMachineFolder machine;
  {
    TWPDatFile file;
    file.CreateDatFile(Machine().HostPath("C:\\club.DAT").string(), 2);
    file.WriteFieldNames("Member;Fee", 2);
    file.Close();
  }
  WriteBytes(dir / "club.FRM", WordPerfectForm("C:\\club"));
  TMerge wp;
  wp.SetWordProcessor(wtWordPerfect);
  wp.SetDocName(dir / "club.FRM");
  EXPECT_EQ(wp.FindSourceFields(), 1);
  // The path as the form gives it, not the host path where the file was found.
  EXPECT_EQ(wp.SourceName(), "C:\\club.DAT");
  EXPECT_EQ(Items(wp.Fields()), (std::vector<std::string>{"Member", "Fee"}));
}

// Documents of each word processor naming their source with a drive, as Windows keeps
// them: the source is looked up on the machine's drives (names matched without regard
// to case), its fields are listed and SourceName keeps the document's text; a drive the
// machine does not map, a network path or a refused component finds nothing.
TEST(SourceFieldsTest, ASourceNamedWithADriveIsFoundOnTheMachine) {
  TempDir dir;
  ScriptedDialogService dialogs;
  TemporaryMachineFolder machine;
  // Maps a second drive. Q: is left unmapped, and the rows that use it must find nothing.
  machine->MapDrive('D', "drive_d");
  WriteOnMachine("C:\\data\\people.TXT", "ID,\"First Name\"\r\n1,Ann\r\n");
  // Stored in mixed case, while the documents ask for club.TXT and club.txt, so a match proves
  // that case is ignored on the drive.
  WriteOnMachine("D:\\merge\\Club.txt", "Member,Fee\r\n");
  // The two files beside the document hold different fields, City here and Zip in the next. The
  // fields listed therefore tell which of them was read.
  WriteBytes(dir / "beside.TXT", "City\r\n");
  WriteBytes(dir / "C:beside.TXT", "Zip\r\n");
  {
    TWPDatFile file;
    file.CreateDatFile(Machine().HostPath("C:\\data").string() + "/club.DAT", 2);
    file.WriteFieldNames("Member;Fee", 2);
    file.Close();
  }
  using Fields = std::vector<std::string>;
  const Fields none;
  const struct {
    const char* what;
    TWprType type;
    std::string document;  // without its extension's dot
    std::string source;    // the SourceName found, "" for none
    Fields fields;
  } cases[] = {
      {"Word 95, drive C:", wtWord95, Word95Document("C:\\data\\people.TXT"), "C:\\data\\people.TXT",
       {"ID", "First Name"}},
      {"Word 95, another case", wtWord95, Word95Document("c:\\DATA\\PEOPLE.TXT"), "c:\\DATA\\PEOPLE.TXT",
       {"ID", "First Name"}},
      {"Word 95, drive D:", wtWord95, Word95Document("D:\\merge\\club.TXT"), "D:\\merge\\club.TXT",
       {"Member", "Fee"}},
      {"Word 95, beside the document", wtWord95, Word95Document("C:beside.TXT"), dir / "C:beside.TXT", {"Zip"}},
      {"Word 95, a drive the machine lacks", wtWord95, Word95Document("Q:\\data\\people.TXT"), "", none},
      {"Word 95, no such file", wtWord95, Word95Document("C:\\data\\nobody.TXT"), "", none},
      {"Word 97, drive C:", wtWord97, Word97Document("C:\\data\\people.TXT"), "C:\\data\\people.TXT",
       {"ID", "First Name"}},
      {"Word 97, drive D:", wtWord97, Word97Document("D:\\MERGE\\club.txt"), "D:\\MERGE\\club.txt",
       {"Member", "Fee"}},
      {"Word 97, a bare name", wtWord97, Word97Document("beside.TXT"), dir / "beside.TXT", {"City"}},
      {"Word 97, a drive the machine lacks", wtWord97, Word97Document("Q:\\people.TXT"), "", none},
      {"Word 97, a network path", wtWord97, Word97Document("\\\\server\\data\\people.TXT"), "", none},
      {"Word 97, out of the drive", wtWord97, Word97Document("C:\\data\\..\\data\\people.TXT"), "", none},
      {"WordPerfect, drive C:", wtWordPerfect, WordPerfectForm("C:\\Data\\CLUB"), "C:\\Data\\CLUB.DAT",
       {"Member", "Fee"}},
      {"WordPerfect, a drive the machine lacks", wtWordPerfect, WordPerfectForm("Q:\\data\\club"), "", none},
      {"WordPerfect, no such file", wtWordPerfect, WordPerfectForm("C:\\club"), "", none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The extension has to suit the word processor, or the document would not be searched at all.
    // The upper-case .DOC is accepted too.
    const std::string doc = dir / (c.type == wtWordPerfect ? "form.FRM" : "letter.DOC");
    WriteBytes(doc, c.document);
    // A new component for each row, so a source name or field list found earlier cannot pass for
    // the result of a row that finds nothing.
    TMerge merge;
    merge.SetWordProcessor(c.type);
    merge.SetDocName(doc);
    EXPECT_EQ(merge.FindSourceFields(), c.source.empty() ? -1 : 1);
    EXPECT_EQ(merge.SourceName(), c.source);
    EXPECT_EQ(Items(merge.Fields()), c.fields);
  }
  // A source that cannot be found is reported only through the result, without a dialog.
  EXPECT_TRUE(dialogs.shown.empty());
}

// A source found on a drive is also read and written there when the merge refreshes it.
TEST(SourceFieldsTest, ASourceOnADriveIsRewrittenWhereItLies) {
  TempDir dir;
  TemporaryMachineFolder machine;
  People people(2);
  const struct {
    TWprType type;
    std::string document;
    const char* source;
    const char* hostFile;
  } cases[] = {
      {wtWord97, Word97Document("C:\\Data\\people.TXT"), "C:\\Data\\people.TXT", "data/people.TXT"},
      {wtWordPerfect, WordPerfectForm("C:\\Data\\club"), "C:\\Data\\club.DAT", "data/club.DAT"},
  };
  // Both sources start with ID as their only field, so the longer lists read back at the end can
  // only come from the rewriting.
  WriteOnMachine("C:\\data\\people.TXT", "ID\r\n");
  {
    TWPDatFile file;
    file.CreateDatFile(Machine().HostPath("C:\\data").string() + "/club.DAT", 2);
    file.WriteFieldNames("ID", 1);
    file.Close();
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string doc = dir / (c.type == wtWordPerfect ? "form.FRM" : "letter.doc");
    WriteBytes(doc, c.document);
    TMerge merge;
    merge.SetWordProcessor(c.type);
    merge.SetDocName(doc);
    ASSERT_EQ(merge.FindSourceFields(), 1);
    EXPECT_EQ(merge.SourceName(), c.source);
    merge.SetDataSet(&people.ds);
    // Replaces the list that FindSourceFields has just loaded, which holds only ID.
    merge.SetFields(people.fields);
    merge.SetSourceType(stRefreshed);
    EXPECT_EQ(merge.CreateDataSource(), 2);
    // Built from the machine's root by hand instead of through HostPath, so the test checks the
    // real place of the file. The document says Data, and the existing folder data is the one
    // written to.
    const std::string host = (machine->Root() / "drive_c" / c.hostFile).string();
    if (c.type == wtWordPerfect) {
      std::string names;
      TWPDatFile().ReadFieldNames(host, names);
      EXPECT_EQ(names, "ID;First Name;City;Amount");
    } else {
      // The header line with its line end is 29 characters long, and the records after it are not
      // compared.
      EXPECT_EQ(ReadBytes(host).substr(0, 29), "ID,\"First Name\",City,Amount\r\n");
    }
  }
  // Nothing was written beside the documents or in the current folder.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"form.FRM", "letter.doc"}));
}

}  // namespace

namespace {

// The dataset goes away at the end of the inner block while the component lives on. The component
// has to clear its pointer by then, or it would keep the address of a destroyed object.
TEST(MergeComponentTest, ForgetsADataSetThatIsFreed) {
  TMerge merge;
  {
    People people(1);
    merge.SetDataSet(&people.ds);
    EXPECT_EQ(merge.DataSet(), &people.ds);
  }
  EXPECT_EQ(merge.DataSet(), nullptr);
}

}  // namespace
