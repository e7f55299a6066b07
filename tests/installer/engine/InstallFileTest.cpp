// Install files on a machine folder: the design rules applied when properties change,
// a compress followed by an install, the overwrite decisions against real targets, the
// swap of a target in use at the next start (delayed rename, WININIT.INI and the batch
// file), help keys, shared counts, uninstall entries and damaged archives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installer/engine/Format.h"
#include "installer/engine/InstallHost.h"
#include "installer/engine/VersionBlock.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/StringList.h"
#include "platform/machine/IniFile.h"
#include "platform/machine/Restart.h"
#include "tests/installer/engine/ArchiveTestSupport.h"
#include "tests/installer/engine/InstallFixtureSupport.h"
#include "tests/support/VersionOnlyPE.h"

namespace {

// Files with a version resource: a target of each kind against a member of 2.0.
std::string Versioned(std::uint16_t major) {
  VersionBlockContent content;
  content.fileVersion = {major, 0, 0, 0};
  content.strings = {{"FileVersion", std::to_string(major) + ".0.0.0"}};
  return MakeVersionOnlyPE(MakeVersionBlock(content));
}

// Sets up an install object that targets Quellant under the program files folder, with one
// directory component in it that holds the archive. Tests add files to the directory, call Build
// to compress them and Install to run the whole tree.
class InstallFileTest : public ::testing::Test, public InstallFixture {
 protected:
  void SetUp() override {
    install = new TTestInstall(form);
    install->SetDestDirType(Specifier<TpsProgramFiles>());
    install->SetDestDir("\\Quellant");
    dir = new TInstallDirectory(form);
    dir->SetName("ProgramDir");
    dir->SetDescription("Program");
    dir->SetContainer(install);
    dir->SetArchiveFile("C:\\Build\\Dist\\files.1");
    dir->SetArchiveFileType(nullptr);
    // Assigned once more after the specifier is cleared, so the archive path does not depend on
    // what SetArchiveFileType does to the name.
    dir->SetArchiveFile("C:\\Build\\Dist\\files.1");
  }
  // A file of the directory whose source is C:\Build\Product\<name> with these bytes.
  TInstallFile* AddFile(const std::string& componentName, const std::string& fileName, const std::string& bytes) {
    Put("C:\\Build\\Product\\" + fileName, bytes);
    auto* file = new TInstallFile(form, dir, "C:\\Build\\Product\\" + fileName);
    file->SetName(componentName);
    return file;
  }
  std::string Target(const std::string& name) { return AddBackslash(GetProgramFilesDir()) + "Quellant\\" + name; }
  void Build() { dir->Compress({coForceNetFilesLocal}); }
  // Runs the install object as a real run with the full type chosen. The running flag outlives the
  // call, so it is cleared on the error path too before the exception goes on; otherwise later
  // calls to Process would still wait for their containers.
  void Install() {
    SetInstallRunning(true);
    try {
      install->SetChosenInstallType(itFull);
      install->Process();
    } catch (...) {
      SetInstallRunning(false);
      throw;
    }
    SetInstallRunning(false);
  }
  std::string Lm(const std::string& key, const std::string& name) {
    return machine->Registry().ReadString(RegRoot::LocalMachine, key, name).value_or("<none>");
  }

  TTestInstall* install = nullptr;
  TInstallDirectory* dir = nullptr;
};

TEST_F(InstallFileTest, PropertiesSetOutsideLoadingApplyTheDesignRules) {
  // Each row gives the inputs and then the state the setters must leave. The last two rows show
  // that rules combine: Engine.dll sent to psSystem turns into a counted iftSystemWideDLL, while
  // Notes.txt sent there stays iftNormal with no count.
  const struct {
    const char* fileName;
    TInstallFileType fileType;       // set after the file name (iftNormal: left)
    const char* destDirType;         // set after that ("" left)
    bool help, activeX, counter;
    TInstallFileType expectedType;
    TOverwriteType mode;
    const char* expectedDestDirType;
    const char* destDir;
  } cases[] = {
      {"MANUAL.HLP", iftNormal, "", true, false, false, iftNormal, TOverwriteType::owAlways, "psContainerDestDir", ""},
      {"manual.cnt", iftNormal, "", true, false, false, iftNormal, TOverwriteType::owAlways, "psContainerDestDir", ""},
      {"Grid.ocx", iftNormal, "", false, true, true, iftSystemWideDLL, TOverwriteType::owVersionDate, "psSystem", ""},
      {"Quellant.exe", iftNormal, "", false, false, false, iftNormal, TOverwriteType::owAlways, "psContainerDestDir", ""},
      {"Engine.dll", iftApplicationSpecificDLL, "", false, false, false, iftApplicationSpecificDLL,
       TOverwriteType::owVersionDate, "psMainInstall", "\\System"},
      {"Engine.dll", iftVendorSharedDLL, "", false, false, true, iftVendorSharedDLL, TOverwriteType::owVersionDate,
       "psCommonFiles", "\\System"},
      {"Engine.dll", iftJustADLL, "", false, false, false, iftJustADLL, TOverwriteType::owVersionDate,
       "psContainerDestDir", ""},
      {"Engine.dll", iftNormal, "psWindow", false, false, false, iftNormal, TOverwriteType::owVersionDate, "psWindow",
       ""},
      {"Engine.dll", iftNormal, "psSystem", false, false, true, iftSystemWideDLL, TOverwriteType::owVersionDate,
       "psSystem", ""},
      {"Notes.txt", iftNormal, "psSystem", false, false, false, iftNormal, TOverwriteType::owAlways, "psSystem", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fileName) + " " + c.destDirType);
    // Each case gets its own folder, C:\Src0, C:\Src1 and so on, because a directory refuses a
    // second file with the same source path and Engine.dll appears in several rows.
    Put("C:\\Src" + std::to_string(n) + "\\" + c.fileName, "x");
    auto* file = new TInstallFile(form, dir, "C:\\Src" + std::to_string(n++) + "\\" + c.fileName);
    // The type is set before the destination, as the table's columns are ordered; both setters
    // change other properties, so swapping them could change the outcome.
    if (c.fileType != iftNormal) file->SetFileType(c.fileType);
    if (*c.destDirType) file->SetDestDirType(dynamic_cast<TCustomPathSpecifier*>(form->FindComponent(c.destDirType)));
    EXPECT_EQ(file->RegisterAsHelp(), c.help);
    EXPECT_EQ(file->ActiveX(), c.activeX);
    EXPECT_EQ(file->UpdateDLLCounter(), c.counter);
    EXPECT_EQ(file->FileType(), c.expectedType);
    EXPECT_EQ(file->OverwriteMode(), c.mode);
    ASSERT_NE(file->DestDirType(), nullptr);
    EXPECT_EQ(file->DestDirType()->Name(), c.expectedDestDirType);
    EXPECT_EQ(file->DestDir(), c.destDir);
    EXPECT_EQ(file->DestName(), c.fileName);
    EXPECT_EQ(file->Container(), dir);
  }
}

TEST_F(InstallFileTest, ContainersMustBeFileContainersAndSourcesUnique) {
  TInstallFile* first = AddFile("Readme", "README.TXT", "a");
  try {
    // Differs from the first source only in letter case, so the duplicate check must ignore case.
    // The exception leaves the constructor, and no second component comes into being.
    new TInstallFile(form, dir, "c:\\build\\product\\readme.txt");
    ADD_FAILURE();
  } catch (const IEfcDuplicateFile& e) {
    EXPECT_STREQ(e.what(), "There is already a file with the name :c:\\build\\product\\readme.txt");
  }
  {
    auto* notAFileContainer = new TInstallFile(form);
    notAFileContainer->SetName("Other");
    try {
      // An install file can hold helpers but is not a file container, so it is refused here. The
      // check further down shows that the file then keeps its former container.
      first->SetContainer(notAFileContainer);
      ADD_FAILURE();
    } catch (const IECustomInstallFile& e) {
      EXPECT_STREQ(e.what(),
                   "The following TInstallFile component Readme requires the Container property to be a component "
                   "descended from the TFileContainer component");
    }
  }
  EXPECT_EQ(first->Container(), dir);
  EXPECT_EQ(dir->FindFile("C:\\BUILD\\PRODUCT\\readme.txt"), first);
}

TEST_F(InstallFileTest, CompressThenInstallWritesTheFilesAndAppendsTheOrderLogs) {
  const std::string exe(40000, 'q'), readme = "Read me first.\r\n";
  AddFile("QuellantExe", "QUELLANT.EXE", exe);
  TInstallFile* doc = AddFile("ReadmeTxt", "README.TXT", readme);
  // Source and target names now differ: the order logs below keep README.TXT, while the disk and
  // the uninstall list use LIESMICH.TXT.
  doc->SetDestName("LIESMICH.TXT");
  Build();
  EXPECT_EQ(doc->ArchiveState(), 2);
  EXPECT_TRUE(machine->Exists("C:\\Build\\Dist\\files.1"));

  std::vector<std::string> containerStatus;
  // The directory's handler is told about its files too, with the percentage of the current file
  // and that of the whole.
  dir->OnStatus = [&](TCustomInstallFile* f, int filePercent, int totalPercent) {
    containerStatus.push_back(f->Name() + " " + std::to_string(filePercent) + " " + std::to_string(totalPercent));
  };
  Install();
  EXPECT_EQ(Get(Target("QUELLANT.EXE")), exe);
  EXPECT_EQ(Get(Target("LIESMICH.TXT")), readme);
  ASSERT_FALSE(containerStatus.empty());
  // The text after the last blank is the total percentage, which must end at 100.
  EXPECT_EQ(containerStatus.back().substr(containerStatus.back().rfind(' ') + 1), "100");

  // The logs gain lines; a second run appends again.
  Install();
  TStringList order;
  order.LoadFromFile(machine->HostPath(AddBackslash(GetWindowsDir()) + "DnwlInstallOrder.txt").string());
  // The install component is a file container too (without a description here).
  ASSERT_EQ(order.Count(), 8);
  // Eight lines are two runs of four: the install component, the directory and its two files.
  // Index 5 is thus the directory line of the second run. ReadmeTxt comes before QuellantExe
  // because the file added last is processed first.
  EXPECT_EQ(order[0], "FILECONTAINER: ");
  EXPECT_EQ(order[1], "FILECONTAINER: Program");
  EXPECT_EQ(order[2], "CompName: ReadmeTxt, File: README.TXT");
  EXPECT_EQ(order[3], "CompName: QuellantExe, File: QUELLANT.EXE");
  EXPECT_EQ(order[5], "FILECONTAINER: Program");
  TStringList compressOrder;
  compressOrder.LoadFromFile(machine->HostPath(AddBackslash(GetWindowsDir()) + "DnwlCompressOrder.txt").string());
  // Only the directory is compressed, so there is no line for the install component: one container
  // line and two files.
  EXPECT_EQ(compressOrder.Count(), 3);

  // The uninstall list names every target by its real name.
  const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellant\\Files";
  // The entries are numbered in processing order, so the file added last becomes File1.
  EXPECT_EQ(Lm(key, "File1"), Target("LIESMICH.TXT"));
  EXPECT_EQ(Lm(key, "File2"), Target("QUELLANT.EXE"));
}

TEST_F(InstallFileTest, OrderLogsKeepTheirLinesAndAFailureToWriteThemEndsThePass) {
  AddFile("QuellantExe", "QUELLANT.EXE", "program");
  const std::string log = AddBackslash(GetWindowsDir()) + "DnwlCompressOrder.txt";
  Put(log, "earlier build");  // no line end after the last line
  Build();
  TStringList lines;
  lines.LoadFromFile(machine->HostPath(log).string());
  // The old line and the two new ones count as three, so the append must first end the
  // unterminated line; otherwise the container line would run on from "earlier build" and only two
  // would be left.
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[0], "earlier build");
  EXPECT_EQ(lines[2], "CompName: QuellantExe, File: QUELLANT.EXE");

  const std::string installLog = AddBackslash(GetWindowsDir()) + "DnwlInstallOrder.txt";
  Put(installLog, "");
  // A file in use cannot be written, so the log fails with EMachineError. The program is not on
  // disk afterwards, which shows that the error stops the pass before this file is installed.
  machine->MarkInUse(installLog);
  EXPECT_THROW(Install(), EMachineError);
  EXPECT_FALSE(machine->Exists(Target("QUELLANT.EXE")));
}

TEST_F(InstallFileTest, SourceFilesGiveSizeDateVersionAndTheirOwnRegistrationWish) {
  VersionBlockContent content;
  content.fileVersion = {4, 2, 0, 17};
  // SERVER.DLL carries the OLESelfRegister entry and PLAIN.DLL below does not. That is why only
  // the first has ActiveX set, although both are ordinary .DLL names.
  content.strings = {{"FileVersion", "4.2.0.17"}, {"OLESelfRegister", ""}};
  const std::string image = MakeVersionOnlyPE(MakeVersionBlock(content));
  TInstallFile* server = AddFile("AVeryLongComponentNameThatDoesNotFitTheRecordAtAll", "SERVER.DLL", image);
  EXPECT_TRUE(server->ActiveX());  // its version resource asks for registration
  EXPECT_EQ(server->FileType(), iftSystemWideDLL);
  TInstallFile* plain = AddFile("PlainDll", "PLAIN.DLL", Versioned(1));
  EXPECT_FALSE(plain->ActiveX());

  server->ReadInfoFromFile();
  EXPECT_EQ(server->FileSize(), static_cast<std::int32_t>(image.size()));
  EXPECT_EQ(server->Version(), "4.2.0.17");
  EXPECT_GT(server->FileDate(), 40000.0);

  // The build's file list record: size, date, name cut to 39 characters, version.
  TMemoryStream record;
  server->WriteFileListRecord(record);
  // The record has a fixed size: 4 bytes of size, 8 of date, 40 of name and 20 of version make 72.
  // The name therefore starts at 12 and the version at 52. The name is cut to 39 characters so
  // that a terminating zero still fits, and the string read at offset 12 relies on that zero.
  ASSERT_EQ(record.Size(), 72);
  const auto* bytes = reinterpret_cast<const char*>(record.Memory());
  std::int32_t size = 0;
  std::memcpy(&size, bytes, 4);
  EXPECT_EQ(size, server->FileSize());
  EXPECT_EQ(std::string(bytes + 12), server->Name().substr(0, 39));
  EXPECT_EQ(std::string(bytes + 52, 8), "4.2.0.17");

  // The source vanishes after the component was created, so Compress must go back to the file for
  // size, date and version, and the error names the full path.
  machine->DeleteFile(plain->SourcePath());
  try {
    dir->Compress({coForceNetFilesLocal});
    ADD_FAILURE();
  } catch (const IECustomInstallFile& e) {
    EXPECT_STREQ(e.what(),
                 "Could not open or find the following file when trying to read the Size, Date, and Version "
                 ":C:\\Build\\Product\\PLAIN.DLL");
  }
}

TEST_F(InstallFileTest, APlainDistributionCopiesTheSourceFiles) {
  AddFile("QuellantExe", "QUELLANT.EXE", "program");
  TInstallFile* excluded = AddFile("Extra", "EXTRA.TXT", "extra");
  excluded->SetInclude(false);
  std::vector<std::string> events;
  excluded->OnBeforeCopy = [&](TCustomInstallFile* f) { events.push_back("before " + f->Name()); };
  excluded->OnAfterCopy = [&](TCustomInstallFile* f) { events.push_back("after " + f->Name()); };
  // Copy needs no Build before it: the files go straight from their source paths to the targets.
  dir->Copy();
  EXPECT_EQ(Get(Target("QUELLANT.EXE")), "program");
  EXPECT_FALSE(machine->Exists(Target("EXTRA.TXT")));
  // An excluded file still gets OnBeforeCopy but not OnAfterCopy, in line with the way Process
  // treats an excluded object.
  EXPECT_EQ(events, std::vector<std::string>{"before Extra"});
  // Seven is the length of "program"; the five bytes of the excluded file are not counted.
  EXPECT_EQ(dir->TotalSize(), 7);
}

TEST_F(InstallFileTest, OverwriteDecisionsOnRealTargets) {
  // The archive is built once with version 2.0.0.0. The cases change only the rule and what
  // already lies at the target: version 1 is older, 3 is newer, and "same" has identical bytes.
  const std::string member = Versioned(2);
  TInstallFile* file = AddFile("EngineDll", "ENGINE.DLL", member);
  Build();
  const struct {
    TOverwriteType rule;
    const char* target;  // "none", "older", "same", "newer", "unversioned"
    bool replaced;
  } cases[] = {
      {TOverwriteType::owAlways, "newer", true},       {TOverwriteType::owAlways, "none", true},
      {TOverwriteType::owNever, "older", false},       {TOverwriteType::owNever, "none", true},
      {TOverwriteType::owVersion, "older", true},      {TOverwriteType::owVersion, "same", false},
      {TOverwriteType::owVersion, "newer", false},     {TOverwriteType::owVersion, "unversioned", true},
      {TOverwriteType::owVersionDate, "newer", false}, {TOverwriteType::owVersionDate, "older", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " rule " + std::to_string(static_cast<int>(c.rule)));
    const std::string target = Target("ENGINE.DLL");
    std::string before;
    if (std::string(c.target) != "none") {
      before = std::string(c.target) == "older"   ? Versioned(1)
               : std::string(c.target) == "same"  ? member
               : std::string(c.target) == "newer" ? Versioned(3)
                                                  : std::string("no version here");
      Put(target, before);
    } else {
      // The case before may have left a file at this path, so "none" has to remove it.
      machine->DeleteFile(target);
    }
    file->SetOverwriteMode(c.rule);
    std::vector<int> notices;
    install->OnBeforeInstallObjects = nullptr;
    file->SetArchiveInfoRead(false);
    Install();
    EXPECT_EQ(file->ReplaceTarget(), c.replaced);
    // A kept target must still hold its earlier bytes. Both "none" rows expect a replacement, so
    // the empty text in before is never compared.
    EXPECT_EQ(Get(target), c.replaced ? member : before);
  }
}

// Installs over a program that is running. The new file is written beside it under a free numbered
// name, and the swap is left to the next start; the tests differ in the mechanism that carries it
// out.
class InUseTest : public InstallFileTest {
 protected:
  // Covers the state between the install and the restart: the old program is untouched, the new
  // one waits as QUELLANT.2, DestName still gives the real name, and the install object is told
  // that a reboot is needed.
  void InstallOverRunningProgram() {
    Put(Target("QUELLANT.EXE"), "old program");
    machine->MarkInUse(Target("QUELLANT.EXE"));
    Install();
    EXPECT_TRUE(file->TargetInUse());
    EXPECT_EQ(file->DestName(), "QUELLANT.EXE");
    EXPECT_EQ(file->InUseName(), "QUELLANT.2");  // QUELLANT.1 was taken
    EXPECT_EQ(Get(Target("QUELLANT.EXE")), "old program");
    EXPECT_EQ(Get(Target("QUELLANT.2")), "new program");
    EXPECT_TRUE(install->reboot);
  }
  // Plays the next start on the test machine and reports each step that failed there. Afterwards
  // the waiting file has taken the real name, and the unrelated QUELLANT.1 has not been touched.
  void ExpectSwappedAtNextStart() {
    const NextStartReport report = RunNextStart(*machine);
    for (const std::string& line : report.failed) ADD_FAILURE() << line;
    EXPECT_EQ(Get(Target("QUELLANT.EXE")), "new program");
    EXPECT_FALSE(machine->Exists(Target("QUELLANT.2")));
    EXPECT_EQ(Get(Target("QUELLANT.1")), "someone else's");
  }
  void SetUp() override {
    InstallFileTest::SetUp();
    file = AddFile("QuellantExe", "QUELLANT.EXE", "new program");
    Build();
    // Occupies the first numbered name, so the install has to move on to QUELLANT.2 instead of
    // overwriting a file it does not own.
    Put(Target("QUELLANT.1"), "someone else's");
  }
  TInstallFile* file = nullptr;
};

TEST_F(InUseTest, OnNTTheDelayedRenameSwapsTheFileAtTheNextStart) {
  InstallOverRunningProgram();
  EXPECT_EQ(install->unfinished, (std::vector<std::pair<std::string, int>>{{"QuellantExe", 0}}));
  // Uninstall entry, help key and counts use the real name.
  EXPECT_EQ(Lm("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellant\\Files", "File1"),
            Target("QUELLANT.EXE"));
  ExpectSwappedAtNextStart();
}

TEST_F(InUseTest, OnWindows95TheRenameGoesIntoWininit) {
  // Set before the install, because the way to swap the file is chosen while the install runs.
  machine->SetWindowsVersion(1, 4, 0);
  InstallOverRunningProgram();
  IniFile ini = IniFile::Load(machine->HostPath(AddBackslash(GetWindowsDir()) + "WININIT.INI"));
  // In the Rename section the key is the final name and the value is the file to be moved there,
  // so the pair reads target first, source second.
  EXPECT_EQ(ini.Read("Rename", Target("QUELLANT.EXE")).value_or("<none>"), Target("QUELLANT.2"));
  ExpectSwappedAtNextStart();
}

TEST_F(InUseTest, WhenTheDelayedRenameFailsABatchFileRunsOnce) {
  // Replaces the system's delayed rename with one that always fails, which forces the fallback to
  // a batch file.
  installerState.system.moveFileOnRestart = [](const std::string&, const std::string&) { return false; };
  InstallOverRunningProgram();
  // Fatal on a mismatch because the next lines index the list. The batch file itself is reported
  // first, so there is one entry more than with the delayed rename.
  ASSERT_EQ(install->unfinished.size(), 2u);
  const std::string batch = install->unfinished[0].first;
  EXPECT_EQ(install->unfinished[0].second, 1);
  EXPECT_EQ(Lm(kRunOnceKey, "DornwellBatFile"), batch);
  // The program files folder has a blank in its name: the paths are quoted.
  const std::string exe = "\"" + Target("QUELLANT.EXE") + "\"";
  // The erase has to come before the move, since it frees the name the new file is to take. Both
  // lines end in CR LF.
  EXPECT_EQ(Get(batch), "erase " + exe + "\r\nmove \"" + Target("QUELLANT.2") + "\" " + exe + "\r\n");
  ExpectSwappedAtNextStart();
}

TEST_F(InstallFileTest, HelpFilesAndSharedLibrariesAreRegistered) {
  TInstallFile* help = AddFile("HelpFile", "QUELLANT.HLP", "help");
  TInstallFile* shared = AddFile("SharedDll", "Shared.dll", "library");
  shared->SetFileType(iftVendorSharedDLL);
  Build();
  Install();
  // The value is named after the help file and holds only the folder, not the full path.
  EXPECT_EQ(Lm("SOFTWARE\\Microsoft\\Windows\\Help", "QUELLANT.HLP"), help->GetFullDestDir());
  const std::string sharedPath = shared->GetTargetPath();
  EXPECT_EQ(sharedPath, AddBackslash(GetCommonFilesDir()) + "System\\Shared.dll");
  // Gives the shared count of the library, or -1 if there is no entry, so that a missing entry
  // cannot be mistaken for a count of zero.
  auto count = [&] {
    auto v = machine->Registry().ReadValue(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
                                           sharedPath);
    return v ? static_cast<int>(v->number) : -1;
  };
  EXPECT_EQ(count(), 1);
  shared->SetOverwriteMode(TOverwriteType::owNever);  // kept: still counted
  // The second run leaves the file on disk alone but still raises the count from 1 to 2, as every
  // install of a shared library counts as one more user.
  Install();
  EXPECT_EQ(count(), 2);
}

TEST_F(InstallFileTest, ADamagedMemberLeavesTheOldTargetIntact) {
  AddFile("QuellantExe", "QUELLANT.EXE", std::string(50000, 'n'));
  Build();
  std::string archive = Get("C:\\Build\\Dist\\files.1");
  // XOR with a nonzero value is sure to change each of the two bytes. The offsets count from the
  // end, so the archive has to be at least 101 bytes long.
  archive[archive.size() - 100] ^= 0x5A;
  archive[archive.size() - 101] ^= 0x33;
  Put("C:\\Build\\Dist\\files.1", archive);
  Put(Target("QUELLANT.EXE"), "old program");
  EXPECT_ANY_THROW(Install());
  EXPECT_EQ(Get(Target("QUELLANT.EXE")), "old program");
  // One file in the folder means that the failed install left no partial or temporary copy next to
  // the old program.
  EXPECT_EQ(FolderFiles(machine->HostPath(install->GetFullDestDir()).string()).size(), 1u);
}

TEST_F(InstallFileTest, AFailedActiveXRegistrationDuringARunWaitsForTheRetry) {
  TInstallFile* control = AddFile("GridOcx", "GRID.OCX", "not a library");
  Build();
  // Makes the install go on after a failed registration and collect the component, so Install
  // returns normally although the file is plain text that cannot be loaded as a library.
  StopOnActiveXError() = false;
  Install();
  ASSERT_EQ(FailedActiveXFiles().size(), 1u);
  EXPECT_EQ(FailedActiveXFiles()[0], control);
  try {
    // Called directly, outside a run, the same failure is thrown instead of collected, and the
    // message names the LoadLibrary step.
    control->RegisterActiveX();
    ADD_FAILURE();
  } catch (const IECustomInstallFile& e) {
    EXPECT_NE(std::string(e.what()).find("because the LoadLibrary("), std::string::npos) << e.what();
  }
  const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellant\\ActiveX";
  // The control is listed for uninstall even though its registration failed.
  EXPECT_EQ(Lm(key, "File1"), control->GetTargetPath() + ";0");
  EXPECT_EQ(Lm(key, "Entries"), "1");
  // The list holds plain pointers to components, so a component has to take itself off when it is
  // destroyed; otherwise the list would keep a dangling entry.
  delete control;
  EXPECT_TRUE(FailedActiveXFiles().empty());
}

}  // namespace

namespace {

// The ActiveX stand-in: a library that exports the registration entry point is loaded
// and called once it is installed.
class ActiveXTest : public InstallFileTest {
 protected:
  // The library is loaded into the test process, so environment variables reach it.
  // SV_ACTIVEX_MARK names the file whose presence shows that the entry point ran. It is set before
  // anything is installed, and the library's bytes become the source of GRID.OCX.
  void SetUp() override {
    InstallFileTest::SetUp();
    mark = machine.Root() / "registered.txt";
    setenv("SV_ACTIVEX_MARK", mark.c_str(), 1);
    std::ifstream in(SV_ACTIVEX_FIXTURE, std::ios::binary);
    control = AddFile("GridOcx", "GRID.OCX", std::string(std::istreambuf_iterator<char>(in), {}));
    Build();
  }
  // The environment belongs to the whole process, so both variables are removed here, including
  // the result that only one test sets.
  void TearDown() override {
    unsetenv("SV_ACTIVEX_MARK");
    unsetenv("SV_ACTIVEX_RESULT");
  }
  std::filesystem::path mark;
  TInstallFile* control = nullptr;
};

TEST_F(ActiveXTest, AnInstalledControlRegistersItself) {
  ASSERT_TRUE(control->ActiveX());
  // The .ocx name alone sends the control to the system folder, as in the table of design rules.
  EXPECT_EQ(control->GetFullDestDir(), GetSystemDir());
  Install();
  EXPECT_TRUE(std::filesystem::exists(mark));
  EXPECT_TRUE(FailedActiveXFiles().empty());
}

TEST_F(ActiveXTest, RegistrationFailuresNameTheirCause) {
  // Makes the entry point return 5, and the message must quote that value. Here the failure leaves
  // Install as an exception, unlike the test that turns StopOnActiveXError off.
  setenv("SV_ACTIVEX_RESULT", "5", 1);
  try {
    Install();
    ADD_FAILURE();
  } catch (const IECustomInstallFile& e) {
    EXPECT_EQ(std::string(e.what()), "Could not register the ActiveX component, " + control->GetTargetPath() +
                                         ", because the DllRegisterServer function returned a value of 5. The file "
                                         "component is GridOcx");
  }
  // A library without the entry point.
  Put(control->GetTargetPath(), [] {
    std::ifstream in(SV_SANDROVEL_LIBRARY, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }());
  try {
    control->RegisterActiveX();
    ADD_FAILURE();
  } catch (const IECustomInstallFile& e) {
    EXPECT_NE(std::string(e.what()).find("because the DllRegisterServer function could not be found"),
              std::string::npos)
        << e.what();
  }
  // A target that is not there.
  machine->DeleteFile(control->GetTargetPath());
  try {
    control->RegisterActiveX();
    ADD_FAILURE();
  } catch (const IECustomInstallFile& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot compress,copy, or install the following file because it's destination directory is blank. "
                 "File is :GridOcx");
  }
}

}  // namespace

namespace {

// An archive spread over disks: the container's handler names the folder of the next
// disk, which the main archive remembers; without a handler the built-in prompt asks,
// and Cancel ends the install as a user abort.
class DiskTest : public InstallFileTest {
 protected:
  // Builds an ordinary archive, splits it over small disks and stores each disk in its own folder.
  // The install then starts from disk 1 and cannot find the next part beside it, so it has to ask.
  void SetUp() override {
    InstallFileTest::SetUp();
    std::string bytes(90000, '\0');
    std::uint32_t x = 12345;
    // A fixed-seed generator fills the program with noise that hardly compresses, so the 90000
    // bytes cannot fit on one 60000-byte disk, and the content is the same on each run. The
    // multiplication wraps in unsigned arithmetic, and the top byte of each step is used.
    for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    program = bytes;
    AddFile("QuellantExe", "QUELLANT.EXE", program);
    Build();
    // Span the archive over 60000-byte disks in drive B:, putting each disk away in
    // C:\Disks\<n> when the next one is wanted.
    machine->MapDrive('B', "floppyb");
    machine->SetDriveCapacity('B', 60000);
    TDnwlCompress spanner;
    spanner.SetCompressedFile("C:\\Build\\Dist\\files.1");
    const std::filesystem::path floppy = machine->HostPath("B:\\");
    // Empties the drive: each file goes to the folder named after its extension, so files.2 ends
    // up as C:\Disks\2\files.2. The drive is then free to serve as the next disk.
    auto shelve = [&] {
      for (const auto& name : FolderFiles(floppy.string())) {
        const std::string n = name.substr(name.rfind('.') + 1);
        const std::filesystem::path to = machine.Root() / "drive_c" / "Disks" / n;
        std::filesystem::create_directories(to);
        std::filesystem::rename(floppy / name, to / name);
      }
    };
    // Puts the current disk away and, if the wanted one was filled earlier, brings it back.
    // Without that second step a return to an earlier disk, such as disk 1, would find an empty
    // drive.
    spanner.OnNewDisk = [&](TDnwlCompress&, int disk, std::string&) {
      shelve();
      const std::filesystem::path back = machine.Root() / "drive_c" / "Disks" / std::to_string(disk);
      const std::string wanted = "files." + std::to_string(disk);
      if (std::filesystem::exists(back / wanted)) std::filesystem::rename(back / wanted, floppy / wanted);
    };
    spanner.SpanDisks("B:", "files.1");
    // The last disk is not followed by another request, so it has to be put away here.
    shelve();
    // Proves that the archive really spans at least two disks; with a single one the tests below
    // would never ask for a disk.
    ASSERT_TRUE(machine->Exists("C:\\Disks\\2\\files.2"));
    dir->SetArchiveFile("C:\\Disks\\1\\files.1");
  }
  std::string program;
};

TEST_F(DiskTest, TheContainersHandlerNamesTheFolderOfTheNextDisk) {
  std::vector<int> asked;
  dir->OnNewDisk = [&](TCustomInstallFile*, int disk, std::string& path) {
    asked.push_back(disk);
    // The handler answers with a trailing backslash, but the folder remembered below has none, so
    // it is trimmed on the way.
    path = "C:\\Disks\\" + std::to_string(disk) + "\\";
  };
  Install();
  EXPECT_EQ(Get(Target("QUELLANT.EXE")), program);
  ASSERT_FALSE(asked.empty());
  // Disk 1 is where the install starts, so the first question is about disk 2.
  EXPECT_EQ(asked.front(), 2);
  EXPECT_EQ(Specifier<TpsMainArchiveFile>()->DiskFolder, "C:\\Disks\\" + std::to_string(asked.back()));
}

TEST_F(DiskTest, WithoutAHandlerTheBuiltInPromptAsksAndCancelEndsTheInstall) {
  std::vector<std::string> prompts;
  // Stands in for the built-in prompt: it fills the disk number into the text, records the result
  // and answers as Cancel does.
  installerState.system.askForDisk = [&](const std::string& text, int disk) {
    prompts.push_back(Format(text, {disk}));
    return false;
  };
  Put(Target("QUELLANT.EXE"), "old program");
  EXPECT_THROW(Install(), EAIUserAbort);
  EXPECT_EQ(prompts, std::vector<std::string>{"Please insert disk #2"});
  // The abort comes in the middle of the file, when its first part has already been read, and
  // still the old program is intact.
  EXPECT_EQ(Get(Target("QUELLANT.EXE")), "old program");
  // The abort flag of the shared compressor is still set after the exception has left the install.
  EXPECT_TRUE(SharedCompress().Abort);
}

TEST_F(DiskTest, TheBuiltInPromptIsAQuestionOfTheUserInterface) {
  // The host is not handed to anything, so creating it is what puts it in place; it has to exist
  // before Install runs. Its single answer, false, plays the part of Cancel.
  THeadlessInstallHost host;
  host.answers = {false};
  EXPECT_THROW(Install(), EAIUserAbort);
  EXPECT_EQ(host.log, std::vector<std::string>{"question: Please insert disk #2"});
}

}  // namespace
