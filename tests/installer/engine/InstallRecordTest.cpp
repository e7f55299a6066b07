// The install record: one record per installer executable (found again by size and
// date wherever the executable lies), its unfinished items, the RunOnce command line, the
// saved language, the restart and its failure, the deletion with downloaded archives and
// empty keys, and the whole way from a file in use through the machine's next start to
// the resumed run.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "installer/engine/cmp_TTranslator.h"
#include "tests/installer/engine/InstallRunSupport.h"

namespace {

class InstallRecordTest : public ::testing::Test, public InstallRunFixture {
 protected:
  std::string Value(const std::string& key, const std::string& name) {
    return ReadRegString(hkLocalMachine, key, name, "<none>");
  }
  std::string Unfinished() {
    TStringList list;
    install->ReadUnfinished(list);
    std::string text;
    for (int i = 0; i < list.Count(); ++i) text += list[i] + "|";
    return text;
  }
};

TEST_F(InstallRecordTest, EachInstallerExecutableHasItsRecordAndFreedNamesAreUsedAgain) {
  Start({});
  const std::string records = kInstallRecordsKey;
  EXPECT_EQ(install->FindInstallRecord(false), "");  // none yet, and none made
  EXPECT_EQ(install->FindInstallRecord(true), records + "\\Install0");
  EXPECT_EQ(Value(records + "\\Install0", "Path"), kInstaller);
  EXPECT_EQ(Value(records + "\\Install0", "SelfExtract"), "<none>");
  EXPECT_EQ(install->FindInstallRecord(true), records + "\\Install0");  // the same executable

  // This text has 33 bytes against the 21 of the first installer, so the size alone tells the two
  // executables apart.
  Put("C:\\OTHER\\SETUP.EXE", "another, longer installer program");
  Application().SetExeName("C:\\OTHER\\SETUP.EXE");
  EXPECT_EQ(install->FindInstallRecord(true), records + "\\Install1");

  Application().SetExeName(kInstaller);
  // The deletion goes by this key, so it must name the record to remove.
  InstallRecordKey() = records + "\\Install0";
  install->DeleteInstallRecord();
  EXPECT_EQ(RecordNames(), (std::vector<std::string>{"Install1"}));
  Put("C:\\THIRD\\SETUP.EXE", "a third one");
  Application().SetExeName("C:\\THIRD\\SETUP.EXE");
  // Install1 still exists, but the lowest free number is taken, so the new record becomes
  // Install0.
  EXPECT_EQ(install->FindInstallRecord(true), records + "\\Install0");
}

TEST_F(InstallRecordTest, AMovedCopyFindsItsRecordButADifferentDateDoesNot) {
  Start({});
  const std::string key = install->FindInstallRecord(true);
  const auto host = machine->HostPath(kInstaller);
  const auto date = std::filesystem::last_write_time(host);

  Put("C:\\COPY\\SETUP.EXE", "the installer program");
  // A freshly written file has a date of its own. The record is matched by size and date, so the
  // copy needs the original's date to be found.
  std::filesystem::last_write_time(machine->HostPath("C:\\COPY\\SETUP.EXE"), date);
  Application().SetExeName("C:\\COPY\\SETUP.EXE");
  InstallStartTime() = 45000.5;
  EXPECT_EQ(install->FindInstallRecord(false), key);
  // Finding a record also refreshes it, even when none may be made: Path moves to the copy and
  // LastRunDate takes the start time set above.
  EXPECT_EQ(Value(key, "Path"), "C:\\COPY\\SETUP.EXE");
  TdnwlRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(key, false));
  EXPECT_EQ(reg.ReadFloat("LastRunDate"), 45000.5);
  // The length of "the installer program".
  EXPECT_EQ(reg.ReadInteger("Size"), 21);

  // The size is still equal; one second of difference is enough to miss the record.
  std::filesystem::last_write_time(machine->HostPath("C:\\COPY\\SETUP.EXE"), date + std::chrono::seconds(1));
  EXPECT_EQ(install->FindInstallRecord(false), "");
  EXPECT_EQ(install->FindInstallRecord(true), std::string(kInstallRecordsKey) + "\\Install1");
}

TEST_F(InstallRecordTest, ARecordMadeBySelfExtractionNamesTheSetupFile) {
  Start({"-eSETUP.EXE", "-sC:\\DIST"});
  const std::string key = install->FindInstallRecord(true);
  // The folder from -s and the file name from -e are joined: C:\DIST and SETUP.EXE.
  EXPECT_EQ(Value(key, "SelfExtract"), "C:\\DIST\\SETUP.EXE");
}

TEST_F(InstallRecordTest, UnfinishedItemsNeedARecordAndAreListedAsNameAndKind) {
  Start({});
  // With no record key, clearing, adding and reading must all fail with the same message.
  InstallRecordKey().clear();
  const std::string message = "The TInstall could not either write or read unfinished business from the registry";
  EXPECT_EQ(MessageOf([&] { install->ClearUnfinished(); }), message);
  EXPECT_EQ(MessageOf([&] { install->AddUnfinished("EngineDll", 0); }), message);
  EXPECT_EQ(MessageOf([&] { Unfinished(); }), message);

  InstallRecordKey() = install->FindInstallRecord(true);
  EXPECT_EQ(Unfinished(), "");
  install->AddUnfinished("EngineDll", 0);
  install->AddUnfinished("C:\\WINDOWS\\TEMP\\BAT1.BAT", 1);
  EXPECT_EQ(install->UnfinishedCount(), 2);
  // Each entry reads back as name, semicolon and kind, and a name may be a whole path with
  // backslashes.
  EXPECT_EQ(Unfinished(), "EngineDll;0|C:\\WINDOWS\\TEMP\\BAT1.BAT;1|");
  install->ClearUnfinished();
  EXPECT_EQ(Unfinished(), "");
}

TEST_F(InstallRecordTest, TheRunOnceCommandLineFollowsTheOptions) {
  struct Case {
    std::vector<std::string> arguments;
    bool loadingProgram;
    std::string command;
  };
  // The command always carries -r and a source folder: with no -s argument it is C:\DIST, where
  // the installer lies. An -e argument is kept, -c goes last, and *TODISK is dropped.
  const std::vector<Case> cases = {
      {{}, false, "\"C:\\DIST\\SETUP.EXE\" -r \"-sC:\\DIST\""},
      {{"-c"}, false, "\"C:\\DIST\\SETUP.EXE\" -r \"-sC:\\DIST\" -c"},
      {{"-eSETUP.EXE", "-sC:\\DIST"}, false, "\"C:\\DIST\\SETUP.EXE\" -r \"-eSETUP.EXE\" \"-sC:\\DIST\""},
      {{"-sA:\\SETUP", "*TODISK", "-c"}, true, "\"C:\\DIST\\SETUP.EXE\" -r \"-sA:\\SETUP\" -c"},
  };
  std::vector<std::string> names;
  for (const Case& c : cases) {
    Start(c.arguments);
    install->SetUseLoadingProgram(c.loadingProgram);
    install->WriteRunOnce();
    // Values of earlier cases stay in the registry, so the four cases write the plain name and
    // then the name with 1, 2 and 3.
    names.push_back(names.empty() ? std::string(kRunOnceValueName) : kRunOnceValueName + std::to_string(names.size()));
    EXPECT_EQ(RunOnce(names.back()), c.command);  // a taken name gets the next number
  }
}

TEST_F(InstallRecordTest, TheLanguageIsSavedBeforeTheRestartAndReadAfterIt) {
  Start({});
  InstallRecordKey() = install->FindInstallRecord(true);
  EXPECT_EQ(install->ReadLanguage(), dnlUser);  // no translator, nothing saved
  install->SaveLanguage();                              // no translator: nothing to save
  EXPECT_EQ(Value(InstallRecordKey(), "Language"), "<none>");

  MakeMainTranslator(*form);
  GlobalTranslator()->SetTranslateIntoLanguage(dnlGerman);
  install->SaveLanguage();
  // The current language is changed after the save, so the 7 read next can only come from the
  // record.
  GlobalTranslator()->SetTranslateIntoLanguage(dnlEnglish);
  EXPECT_EQ(install->ReadLanguage(), 7);
  WriteRegInteger(hkLocalMachine, InstallRecordKey(), "Language", 99);  // unreadable: the current one
  EXPECT_EQ(install->ReadLanguage(), 5);
}

TEST_F(InstallRecordTest, AFailedRestartIsReportedOnceByTheEventOrAMessage) {
  struct Case {
    int platform;
    bool privilege;
    bool exit;
    bool restarted;
  };
  // Platform 2 needs both the privilege and the exit call to succeed, platform 1 only the exit
  // call, and platform 0 fails even when both would succeed.
  const std::vector<Case> cases = {
      {2, true, true, true},  {1, false, true, true},    // Windows 95 needs no privilege
      {2, false, true, false}, {2, true, false, false},  // a refused call
      {0, true, true, false},                             // another platform
  };
  for (bool withEvent : {false, true}) {
    for (const Case& c : cases) {
      Start({});
      // The same host serves all ten runs, so an earlier message would otherwise be counted again.
      host.log.clear();
      machine->SetWindowsVersion(c.platform, 4, 0);
      installerState.system.enableShutdownPrivilege = [&] { return c.privilege; };
      installerState.system.exitWindowsReboot = [&] { return c.exit; };
      int failed = 0;
      if (withEvent) install->OnFailedReboot = [&](TObject*) { ++failed; };
      install->RebootWindows();
      const bool shown = host.log == std::vector<std::string>{
                                         "message: Could not reboot windows. Please manually reboot windows."};
      // Exactly one of the two reports a failure: with a handler set the message must not appear,
      // and a restart that works causes neither.
      EXPECT_EQ(failed, withEvent && !c.restarted ? 1 : 0);
      EXPECT_EQ(shown, !withEvent && !c.restarted);
      if (c.restarted) {
        EXPECT_TRUE(host.log.empty());
      }
    }
  }
}

TEST_F(InstallRecordTest, DeletingTheLastRecordTakesItsArchivesAndTheEmptyKeys) {
  Start({});
  const std::string first = install->FindInstallRecord(true);
  Put("C:\\WINDOWS\\TEMP\\PROGRAMDIR.1", "downloaded archive");
  // The deletion finds downloaded archives through the LocalFile values in the record's subkeys.
  WriteRegString(hkLocalMachine, first + "\\ProgramDir", "LocalFile", "C:\\WINDOWS\\TEMP\\PROGRAMDIR.1");
  WriteRegString(hkLocalMachine, first + "\\HelpDir", "LocalFile", "C:\\WINDOWS\\TEMP\\GONE.1");  // missing: ignored
  Put("C:\\OTHER\\SETUP.EXE", "another, longer installer program");
  Application().SetExeName("C:\\OTHER\\SETUP.EXE");
  const std::string second = install->FindInstallRecord(true);
  // A key beside the records, which must keep the parent key alive when the last record goes.
  WriteRegString(hkLocalMachine, "\\Software\\Dornwell\\Settings", "Kept", "1");

  InstallRecordKey() = first;
  install->DeleteInstallRecord();
  EXPECT_FALSE(machine->Exists("C:\\WINDOWS\\TEMP\\PROGRAMDIR.1"));
  EXPECT_EQ(RecordNames(), (std::vector<std::string>{"Install1"}));
  // The deletion clears the key, so it has to be set again before the next one.
  EXPECT_TRUE(InstallRecordKey().empty());

  InstallRecordKey() = second;
  install->DeleteInstallRecord();
  TdnwlRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.KeyExists(kInstallRecordsKey));
  EXPECT_TRUE(reg.KeyExists("\\Software\\Dornwell"));  // it still holds another key
  // With the neighbour gone, deleting one more last record leaves the parent empty, and it is
  // removed too.
  DeleteKeyTree(hkLocalMachine, "\\Software\\Dornwell\\Settings");
  InstallRecordKey() = install->FindInstallRecord(true);
  install->DeleteInstallRecord();
  EXPECT_FALSE(reg.KeyExists("\\Software\\Dornwell"));
}

TEST_F(InstallRecordTest, AnUnfinishedEntryThatIsNoNumberStopsTheResume) {
  Start({});
  // The record must exist before the resumed run starts, since that run reads its unfinished list
  // from it.
  InstallRecordKey() = install->FindInstallRecord(true);
  WriteRegString(hkLocalMachine, InstallRecordKey() + "\\Unfinished", "EngineDll", "abc");
  EXPECT_EQ(MessageOf([&] { Start({"-r"}); }), "There is an invalid entry for the unfinished install list EngineDll;abc");
}

// A file in use at the end of a run: the new file waits under a temporary name, the run
// asks for a restart, and the machine's next start swaps the files and starts the
// installer again with -r, which finishes and ends as a good install. By the system's
// delayed rename, by a batch file when the system refuses it, and by WININIT.INI on the
// Windows 95 family.
TEST_F(InstallRecordTest, AFileInUseIsReplacedAtTheNextStartAndTheResumedRunEndsTheInstall) {
  enum Way { delayedRename, batchFile, wininit };
  for (Way way : {delayedRename, batchFile, wininit}) {
    SCOPED_TRACE(way);
    Start({});
    // The old file has to be there and in use before Activate, or the copy would simply put the
    // new one in place.
    Put(TargetOf("SVENGINE.DLL"), "old engine");
    machine->MarkInUse(TargetOf("SVENGINE.DLL"));
    // The system refuses the delayed rename on the batch-file way only.
    installerState.system.moveFileOnRestart = nullptr;
    if (way == batchFile) {
      installerState.system.moveFileOnRestart = [](const std::string&, const std::string&) { return false; };
    }
    // Platform 1 leads to WININIT.INI; the other two ways run on platform 2 and differ only in
    // whether the delayed rename is refused.
    machine->SetWindowsVersion(way == wininit ? 1 : 2, 4, 0);
    MakeMainTranslator(*form);
    GlobalTranslator()->SetTranslateIntoLanguage(dnlGerman);
    form->Activate();

    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(host.log.empty()) << host.log.front();
    // Until the restart the old library keeps its name and the new one waits beside it as
    // SVENGINE.1.
    EXPECT_EQ(Get(TargetOf("SVENGINE.DLL")), "old engine");
    EXPECT_EQ(Get(TargetOf("SVENGINE.1")), "the engine library");
    EXPECT_EQ(RunOnce(kRunOnceValueName), "\"C:\\DIST\\SETUP.EXE\" -r \"-sC:\\DIST\"");
    EXPECT_EQ(RunOnce("DornwellBatFile") != "<none>", way == batchFile);
    EXPECT_TRUE(RestartRequested(Machine()));
    EXPECT_TRUE(host.Terminated());
    EXPECT_EQ(Heard().back(), CodeText(TInstallEvent::Reboot));
    // The install is not finished yet, so the good-install event must wait for the resumed run.
    EXPECT_EQ(std::count(Heard().begin(), Heard().end(), CodeText(TInstallEvent::GoodInstallFirst)), 0);
    const std::string record = std::string(kInstallRecordsKey) + "\\Install0";
    EXPECT_EQ(Value(record + "\\Unfinished", "EngineDll"), "0");
    // German was chosen before the run, and the run itself saved it for the resume.
    EXPECT_EQ(ReadRegInteger(hkLocalMachine, record, "Language", -1), 7);
    Close();

    std::string engineWhenResumed;
    const NextStartResult next = MachineNextStart([&](const std::string& commandLine) {
      // Read before Start, so it shows the state that the machine's start left and not something
      // the resumed run did.
      engineWhenResumed = Get(TargetOf("SVENGINE.DLL"));
      std::vector<std::string> words = SplitCommandLine(commandLine);
      ASSERT_EQ(words.front(), kInstaller);
      words.erase(words.begin());
      // A host of its own keeps the resumed run's messages and termination apart from those of the
      // first run.
      THeadlessInstallHost resumed;
      // With -r the run goes to its end within Start; no Activate follows.
      Start(words);
      EXPECT_TRUE(resumed.log.empty());
      EXPECT_TRUE(resumed.Terminated());
    });
    // The batch file is a start of its own beside the installer; the other two ways start only the
    // installer.
    EXPECT_EQ(next.ran.size(), way == batchFile ? 2u : 1u);
    EXPECT_EQ(engineWhenResumed, "the engine library");  // swapped before the resume
    EXPECT_EQ(Get(TargetOf("SVENGINE.DLL")), "the engine library");
    EXPECT_FALSE(machine->Exists(TargetOf("SVENGINE.1")));
    EXPECT_EQ(LastHeard(2), (std::vector<std::string>{CodeText(TInstallEvent::GoodInstallFirst), CodeText(TInstallEvent::AfterGoodInstall)}));
    // A good end removes the record and the RunOnce values, so the next way finds Install0 and the
    // plain value name free again.
    EXPECT_TRUE(RecordNames().empty());
    EXPECT_EQ(RunOnce(kRunOnceValueName), "<none>");
    EXPECT_EQ(RunOnce("DornwellBatFile"), "<none>");
    EXPECT_FALSE(install->Running());
    for (const auto& entry : std::filesystem::directory_iterator(machine->HostPath(machine->TempDir()))) {
      EXPECT_NE(entry.path().extension(), ".bat") << entry.path();  // the batch file went at the resume
    }
    Close();
  }
}

}  // namespace
