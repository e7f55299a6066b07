// The install component: its command line, the checks while the main form is read, the
// mode it chooses, and whole runs of a small product definition through a headless user
// interface: the good install with its notifications, a cancel, an error, the veto of a
// restart, the main form's hiding and maximizing and the files run afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/installer/engine/InstallRunSupport.h"

namespace {

class InstallComponentTest : public ::testing::Test, public InstallRunFixture {};

// Holds a %s marker that Invalid fills in; the text is not used as a format string.
const std::string kInvalid =
    "Invalid parameter <%s>. Valid command line parameters are: -b (Build), -d (Debug), -f (Transfer to floppies), -e "
    "(Called by self-extractor), -r (After reboot)";

// Replaces the two characters of the marker by the refused argument, which may be empty: the
// message then shows "<>".
std::string Invalid(const std::string& argument) {
  std::string text = kInvalid;
  text.replace(text.find("%s"), 2, argument);
  return text;
}

TEST_F(InstallComponentTest, TheCommandLineSetsOptionsAndTheirTextsOrIsRefused) {
  struct Case {
    std::vector<std::string> arguments;
    std::string options;   // letters of the options given, in the order b f d e r s c
    std::string sText;     // the text after -s
    std::string eText;     // the text after -e
    std::string error;     // the message, when refused
  };
  // Letters match in either case, but the text behind them keeps its own: "-Sc:\My Dist" gives
  // "c:\My Dist". A slash is no option sign, and one bad argument refuses the whole line even
  // after a good one, as in the last case.
  const std::vector<Case> cases = {
      {{"-r", "-sC:\\DIST"}, "rs", "C:\\DIST", "", ""},
      {{"-R", "-Sc:\\My Dist"}, "rs", "c:\\My Dist", "", ""},
      {{"*x", "-r", "-s"}, "rs", "", "", ""},  // an unknown letter after "*" is ignored
      {{"-eSETUP.EXE", "-sA:\\", "-c"}, "esc", "A:\\", "SETUP.EXE", ""},
      {{"*r"}, "r", "", "", ""},  // a known letter after "*" counts
      {{"-x"}, "", "", "", Invalid("-x")},
      {{"x"}, "", "", "", Invalid("x")},
      {{"-"}, "", "", "", Invalid("-")},
      {{"/r"}, "", "", "", Invalid("/r")},
      {{"-r", ""}, "", "", "", Invalid("")},
  };
  TInstallHostForm root;
  auto* install = new TInstall(&root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments[0]);
    Application().SetArguments(c.arguments);
    const std::string error = MessageOf([&] { install->ParseCommandLine(); });
    if (!c.error.empty()) {
      EXPECT_EQ(error, c.error);
      // For a refused line only the message is checked; nothing is said about options set before
      // the bad argument.
      continue;
    }
    EXPECT_EQ(error, "<no error>");
    std::string letters;
    // The position of a letter is the numeric value of its option, so this string must follow the
    // order of TInstallOption. The letters come out in that order and not in the order of the
    // arguments.
    const char* all = "bfdersc";
    for (int i = 0; i < 7; ++i) {
      if (install->Options().Contains(static_cast<TInstallOption>(i))) letters += all[i];
    }
    EXPECT_EQ(letters, c.options);
    EXPECT_EQ(install->OptionText(ioSource), c.sText);
    EXPECT_EQ(install->OptionText(ioSelfExtract), c.eText);
  }
}

TEST_F(InstallComponentTest, CreationRefusesASecondComponentAndAnOwnerThatIsNoForm) {
  {
    // The inner scope destroys the form together with its component. Otherwise the data module
    // below would be refused for having a second component instead of being accepted as an owner.
    TInstallHostForm root;
    new TInstall(&root);
    EXPECT_EQ(MessageOf([&] { new TInstall(&root); }),
              "The TInstall component does not currently support the use of 2 TInstall components in the same "
              "project");
  }
  // A bare component is neither a form nor a data module. Only part of the message is compared.
  TComponent plain;
  EXPECT_NE(MessageOf([&] { new TInstall(&plain); }).find("The Owner of the TInstall component must either be"),
            std::string::npos);
  TInstallDataModule module;
  EXPECT_EQ(MessageOf([&] { new TInstall(&module); }), "<no error>");
}

// The reboot page reads and sets the restart flag through the windows' view of the
// component, so the component's own flag is what that view answers.
TEST_F(InstallComponentTest, TheWindowsSeeAndSetTheComponentsRestartFlag) {
  TInstallHostForm root;
  auto* install = new TInstall(&root);
  TInstallComponentSeam* seen = CurrentInstallComponent();
  ASSERT_EQ(seen, static_cast<TInstallComponentSeam*>(install));
  // The flag is set through one view and read through the other, in both directions, so a separate
  // copy in either one would show.
  seen->SetReboot(true);
  EXPECT_TRUE(install->Reboot());
  install->SetReboot(false);
  EXPECT_FALSE(seen->Reboot());
}

// Debug mode needs a source folder, and a missing -s, an empty one and one of blanks only are
// refused with the same message. The errors come out of Start itself, while the form is being
// read, before any activation.
TEST_F(InstallComponentTest, LoadingChecksTheDebugSourceAndTakesTheSourceFolder) {
  const std::string buildDirectory =
      "You forgot to pass in the build directory. In Run | Parameters, follow this format: -d \"-sC:\\My Build\"";
  EXPECT_EQ(MessageOf([&] { Start({"-d"}); }), buildDirectory);
  EXPECT_EQ(MessageOf([&] { Start({"-d", "-s"}); }), buildDirectory);
  EXPECT_EQ(MessageOf([&] { Start({"-d", "-s   "}); }), buildDirectory);
  EXPECT_EQ(MessageOf([&] { Start({"-q"}); }), Invalid("-q"));

  EXPECT_EQ(Start({"-d", "-sC:\\My Build"})->SourceDir(), "C:\\My Build");
  // Without debug mode -s may be missing, and the source is then the folder the program was
  // started from.
  EXPECT_EQ(Start({})->SourceDir(), "C:\\DIST");  // the program's own folder
  EXPECT_EQ(install->HostForm(), form.get());
  EXPECT_TRUE(form->OnActivate != nullptr);  // waits for the first activation
}

// Default wins over compact and compact over full, whatever else is in the set. A set with none of
// the three, such as custom alone, still gives full.
TEST_F(InstallComponentTest, TheChosenInstallTypePrefersDefaultThenCompact) {
  struct Case {
    TInstallTypeSet types;
    TInstallType chosen;
  };
  for (const Case& c : {Case{{itFull}, itFull}, Case{{itFull, itCompact}, itCompact},
                        Case{{itFull, itDefault, itCompact}, itDefault}, Case{{itCustom}, itFull}}) {
    Start({});
    install->SetInstallTypes(c.types);
    // The type is chosen when loading finishes, so loading is run again after the set is changed.
    install->BeginLoading();
    install->Loaded();
    EXPECT_EQ(install->ChosenInstallType(), c.chosen);
    // The choice must also reach the file components below the install.
    EXPECT_EQ(dynamic_cast<TInstallContainer*>(form->FindComponent("QuellantExe"))->ChosenInstallType(), c.chosen);
  }
}

// Follows one complete run from activation to shutdown and checks the files, the registry, the
// order of the component's own events and the order of the notices sent to its helpers.
TEST_F(InstallComponentTest, AGoodInstallInstallsEverythingRecordsItAndLeavesNoRecord) {
  Start({});
  std::vector<std::string> events;
  install->OnAfterInitialized = [&](TObject*) { events.push_back("initialized"); };
  install->OnAfterInstallObjects = [&](TInstallContainer*, bool aborted) {
    events.push_back(aborted ? "objects aborted" : "objects");
  };
  install->OnBeforeNotifyGoodInstall = [&](TObject*) { events.push_back("good"); };
  install->OnAfterNotifyGoodInstall = [&](TObject*) {
    events.push_back("good done");
    EXPECT_EQ(RecordNames().size(), 1u);  // the record still exists while the wizard shows
  };
  install->OnBeforeShutdown = [&](TCustomInstall*, bool&) { events.push_back("shutdown"); };
  form->Activate();

  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // log.
  EXPECT_TRUE(host.log.empty()) << host.log.front();
  EXPECT_EQ(Get(TargetOf("QUELLANT.EXE")), "the application");
  EXPECT_EQ(Get(TargetOf("SVENGINE.DLL")), "the engine library");
  EXPECT_EQ(Get(TargetOf("Help\\QUELLANT.HLP")), "the help");
  const std::string uninstall = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellant";
  // Three files are installed, and the uninstall key counts three entries.
  EXPECT_EQ(ReadRegString(hkLocalMachine, uninstall + "\\Files", "Entries", ""), "3");
  EXPECT_EQ(ReadRegString(hkLocalMachine, "\\Software\\Corva\\Quellant", "Version", ""), "1.0");
  EXPECT_TRUE(RecordNames().empty());
  TdnwlRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // Not just the record but the whole key above it must be gone after a good install.
  EXPECT_FALSE(reg.KeyExists("\\Software\\Dornwell"));
  EXPECT_EQ(RunOnce(kRunOnceValueName), "<none>");
  EXPECT_TRUE(host.Terminated());
  EXPECT_FALSE(install->Running());
  EXPECT_TRUE(install->Activated());
  EXPECT_TRUE(form->Maximized());
  // The record is deleted after "good done" and gone by the end of the run, so the order of these
  // events matters to handlers that look at it.
  EXPECT_EQ(events, (std::vector<std::string>{"initialized", "objects", "good", "good done", "shutdown"}));

  // File progress (TInstallEvent::FileStatus) left out.
  const std::vector<std::string> expected = {
      CodeText(TInstallEvent::BeforeReadArchiveInfo), CodeText(TInstallEvent::ShowStatus) + " Reading file information...", CodeText(TInstallEvent::HideStatus), CodeText(TInstallEvent::AfterReadArchiveInfo),                // archive information
      CodeText(TInstallEvent::StageFirst), CodeText(TInstallEvent::StageSecond), CodeText(TInstallEvent::StageThird), CodeText(TInstallEvent::StageFourth), CodeText(TInstallEvent::License), CodeText(TInstallEvent::StageLast), CodeText(TInstallEvent::BeforeInstall),                    // stages, opening wizard
      CodeText(TInstallEvent::BeforeProcess), CodeText(TInstallEvent::Included), CodeText(TInstallEvent::ContainerInstallBegins), CodeText(TInstallEvent::Replacing), CodeText(TInstallEvent::Replacing), CodeText(TInstallEvent::Replacing), CodeText(TInstallEvent::PassEnded), CodeText(TInstallEvent::AfterProcess),            // the files
      CodeText(TInstallEvent::ShowStatus) + " Installing registry keys...", CodeText(TInstallEvent::HideStatus),                                // the typed pass
      CodeText(TInstallEvent::GoodInstallFirst), CodeText(TInstallEvent::AfterGoodInstall)};                                                           // good install
  // The opening stages come before the files and the registry pass after them. Replacing appears
  // three times, once per installed file.
  EXPECT_EQ(Heard(), expected);

  // A second activation does nothing.
  Heard().clear();
  form->Activate();
  EXPECT_TRUE(Heard().empty());
}

// The abort is thrown from the last notice before the files are processed. So no file is copied
// and OnAfterInstallObjects is not called, but the bad-install notices still go out. A cancel by
// the user is not an error, so no message is shown.
TEST_F(InstallComponentTest, ACancelInTheOpeningWizardEndsWithoutAMessageAndWithoutARecord) {
  Start({});
  TNotificationRecorder::OnEvent() = [](TInstallEvent id) {
    if (id == TInstallEvent::BeforeInstall) throw EAIUserAbort();
  };
  bool afterObjects = false;
  install->OnAfterInstallObjects = [&](TInstallContainer*, bool) { afterObjects = true; };
  form->Activate();

  EXPECT_TRUE(host.log.empty()) << host.log.front();
  EXPECT_TRUE(RecordNames().empty());
  EXPECT_TRUE(host.Terminated());
  EXPECT_TRUE(install->Aborted());
  EXPECT_FALSE(install->Running());
  EXPECT_FALSE(afterObjects);
  EXPECT_FALSE(machine->Exists(TargetOf("QUELLANT.EXE")));
  EXPECT_EQ(LastHeard(3), (std::vector<std::string>{CodeText(TInstallEvent::BeforeInstall), CodeText(TInstallEvent::BadInstallFirst), CodeText(TInstallEvent::AfterBadInstall)}));
}

TEST_F(InstallComponentTest, ACancelWhileCopyingKeepsTheFilesButDeletesTheRecordAndTheBatchFile) {
  // The engine library is in use and the system refuses the delayed rename, so a batch
  // file does the swap at the next start; then the user cancels.
  Start({});
  Put(TargetOf("SVENGINE.DLL"), "old engine");
  machine->MarkInUse(TargetOf("SVENGINE.DLL"));
  // Refusing the rename leaves the batch file as the only way to replace the library in use; the
  // cancel must then undo that preparation.
  installerState.system.moveFileOnRestart = [](const std::string&, const std::string&) { return false; };
  // By the time this event is called the files are already on the disk, so the abort ends the run
  // without removing them.
  install->OnAfterInstallObjects = [&](TInstallContainer*, bool) { throw EAIUserAbort(); };
  form->Activate();

  EXPECT_TRUE(host.log.empty()) << host.log.front();
  EXPECT_EQ(Get(TargetOf("QUELLANT.EXE")), "the application");  // nothing rolled back
  EXPECT_TRUE(RecordNames().empty());
  EXPECT_EQ(RunOnce("DornwellBatFile"), "<none>");
  // Lists the names in the real folder that stands behind the test machine's temporary directory,
  // to look for a left-over batch file.
  const std::vector<std::string> temp = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(machine->HostPath(machine->TempDir()))) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }();
  EXPECT_TRUE(std::none_of(temp.begin(), temp.end(), [](const std::string& n) { return n.ends_with(".bat"); }));
}

// Unlike a cancel, an error shows its message and keeps the record, so that the next start can
// find it and finish the work.
TEST_F(InstallComponentTest, AnErrorShowsOneMessageEndsAsABadInstallAndKeepsTheRecord) {
  Start({});
  auto* exe = dynamic_cast<TCustomInstallFile*>(form->FindComponent("QuellantExe"));
  exe->OnBeforeInstall = [](TCustomInstallFile*) { throw Exception("The disk broke"); };
  bool wasAborted = false;
  // The variable turns true only if the event is called and its argument is false, so one check
  // covers both.
  install->OnAfterInstallObjects = [&](TInstallContainer*, bool aborted) { wasAborted = !aborted; };
  form->Activate();

  EXPECT_EQ(host.log, (std::vector<std::string>{"error: The disk broke"}));
  EXPECT_TRUE(wasAborted);  // called however the install ends
  EXPECT_EQ(RecordNames(), (std::vector<std::string>{"Install0"}));
  EXPECT_TRUE(host.Terminated());
  EXPECT_EQ(LastHeard(2), (std::vector<std::string>{CodeText(TInstallEvent::BadInstallFirst), CodeText(TInstallEvent::AfterBadInstall)}));
  EXPECT_EQ(std::count(Heard().begin(), Heard().end(), CodeText(TInstallEvent::GoodInstallFirst)), 0);

  // The next start of the same installer finds that record again.
  Start({});
  form->Activate();
  EXPECT_EQ(host.log.size(), 1u);
  EXPECT_TRUE(RecordNames().empty());
}

// The rule is switched on without any -s argument. The run must stop with a single error before
// the first file is copied.
TEST_F(InstallComponentTest, TheLoadingProgramRuleNeedsASourceFolder) {
  Start({});
  install->SetUseLoadingProgram(true);
  form->Activate();
  ASSERT_EQ(host.Errors().size(), 1u);
  // A search with rfind from position 0 matches only at the start, so this tests the beginning of
  // the message.
  EXPECT_EQ(host.Errors()[0].rfind("The path of the loading program was not passed correctly.", 0), 0u);
  EXPECT_NE(host.Errors()[0].find("Example: -d \"-sC:\\My Build\"."), std::string::npos);
  EXPECT_FALSE(machine->Exists(TargetOf("QUELLANT.EXE")));
}

// Outside a run the exception is only shown. It must not end the program as an error during a run
// does.
TEST_F(InstallComponentTest, AnErrorOutsideARunIsShownTheStandardWay) {
  Start({});
  try {
    throw Exception("Not during a run");
  } catch (...) {
    // The handler is called inside the catch block, while the exception is still the current one.
    Application().HandleException(nullptr);
  }
  EXPECT_EQ(host.log, (std::vector<std::string>{"error: Not during a run"}));
  EXPECT_FALSE(host.Terminated());
}

// After the veto the Reboot notice is the last one heard: neither the good-install notices nor a
// restart request follow. The record stays for the next start.
TEST_F(InstallComponentTest, ARebootVetoedBeforehandEndsWithoutTheGoodInstallAndKeepsTheRecord) {
  Start({});
  install->SetReboot(true);
  install->OnBeforeReboot = [](TCustomInstall*, bool& continueReboot) { continueReboot = false; };
  form->Activate();

  EXPECT_TRUE(host.log.empty());
  EXPECT_TRUE(host.Terminated());
  EXPECT_FALSE(RestartRequested(Machine()));
  EXPECT_EQ(RecordNames(), (std::vector<std::string>{"Install0"}));
  EXPECT_EQ(std::count(Heard().begin(), Heard().end(), CodeText(TInstallEvent::Reboot)), 1);
  EXPECT_EQ(std::count(Heard().begin(), Heard().end(), CodeText(TInstallEvent::GoodInstallFirst)), 0);
  EXPECT_EQ(Heard().back(), CodeText(TInstallEvent::Reboot));
}

// Goes through hiding, maximizing and neither of them, with the automatic run switched off so that
// activation shows only what happens to the form.
TEST_F(InstallComponentTest, TheMainFormIsHiddenOrMaximizedAndItsOwnHandlerChained) {
  struct Case {
    bool hide;
    bool maximize;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    Start({});
    // Setting one of the two outside loading clears the other.
    install->SetAutoMaximizeWindow(true);
    // Maximizing was just set to true, so hiding must clear it, while setting hide to false must
    // leave it alone. Hence the expected value is the opposite of c.hide.
    install->SetHideMainForm(c.hide);
    EXPECT_EQ(install->AutoMaximizeWindow(), !c.hide);
    install->SetAutoMaximizeWindow(c.maximize);
    install->SetRunAutomatic(false);
    int ownHandler = 0;
    form->SetBounds(10, 20, 300, 200);
    // Set before loading, because Loaded puts the component's own handler in its place and has to
    // keep this one to call it.
    form->OnActivate = [&](TObject*) { ++ownHandler; };
    install->BeginLoading();
    install->Loaded();
    // A hidden form is moved off the screen by twice its size: with a width of 300 and a height of
    // 200 that gives -600 and -400. Otherwise its place is unchanged.
    EXPECT_EQ(form->Left(), c.hide ? -600 : 10);
    EXPECT_EQ(form->Top(), c.hide ? -400 : 20);
    form->Activate();
    EXPECT_EQ(ownHandler, 1);
    EXPECT_EQ(form->Maximized(), c.maximize);
    EXPECT_TRUE(Heard().empty());  // without RunAutomatic no run starts
    EXPECT_FALSE(host.Terminated());
  }
}

// Both files are marked, but the event declines the library, so only the application is started.
// The 5 in the expected text is the show argument.
TEST_F(InstallComponentTest, FilesMarkedToRunAfterInstallStartUnlessTheEventDeclines) {
  Start({});
  dynamic_cast<TCustomInstallFile*>(form->FindComponent("QuellantExe"))->SetRunAfterInstall(true);
  dynamic_cast<TCustomInstallFile*>(form->FindComponent("EngineDll"))->SetRunAfterInstall(true);
  std::vector<std::string> started;
  installerState.system.startProgram = [&](const std::string& command, int show) {
    started.push_back(command + " " + std::to_string(show));
    // A result of 33 counts as a successful start; the registration test below uses 2 as a
    // failure.
    return 33;
  };
  install->OnBeforeRunFile = [](TCustomInstall*, TCustomInstallFile* file, bool& defaultAction) {
    defaultAction = file->Name() != "EngineDll";
  };
  form->Activate();
  EXPECT_EQ(started, (std::vector<std::string>{TargetOf("QUELLANT.EXE") + " 5"}));
}

// The passes are called directly, without activating the form. A type with no objects must send
// neither the show nor the hide notice, so that no text flashes up for nothing.
TEST_F(InstallComponentTest, ATypedPassWithoutObjectsShowsNoStatusText) {
  Start({});
  install->InstallObjectsOfType(TRegisteredType::OdbcDriver, "Installing ODBC drivers...");
  EXPECT_TRUE(Heard().empty());
  install->InstallObjectsOfType(TRegisteredType::Registry, "Installing registry keys...");
  EXPECT_EQ(Heard(), (std::vector<std::string>{CodeText(TInstallEvent::ShowStatus) + " Installing registry keys...", CodeText(TInstallEvent::HideStatus)}));
}

// Without a handler the answer is to quit; a handler can change it to false. After Close both
// global lookups must return null and not a pointer to the destroyed component.
TEST_F(InstallComponentTest, UserAbortAsksTheEventAndTheWindowsSeeTheComponent) {
  Start({});
  EXPECT_EQ(CurrentInstallComponent()->InstallComponent(), install);
  EXPECT_TRUE(CurrentInstallComponent()->UserAbort());
  install->OnUserAbort = [](TCustomInstall*, bool& quit) { quit = false; };
  EXPECT_FALSE(CurrentInstallComponent()->UserAbort());
  Close();
  EXPECT_EQ(CurrentInstallComponent(), nullptr);
  EXPECT_EQ(CurrentInstall(), nullptr);
}

}  // namespace

namespace {

// The program is called exactly twice in both cases: once with the files and once more after them.
// With results 2 and 33 the second try saves the install; with 2 and 2 it ends with one error, and
// the record is kept.
TEST_F(InstallComponentTest, AFailedActiveXRegistrationIsTriedOnceMoreAfterTheFiles) {
  struct Case {
    std::vector<int> results;  // what the registrations return, in turn
    bool good;
  };
  for (const Case& c : {Case{{2, 33}, true}, Case{{2, 2}, false}}) {
    Start({});
    dynamic_cast<TCustomInstallFile*>(form->FindComponent("QuellantExe"))->SetActiveX(true);
    std::vector<std::string> registered;
    std::size_t call = 0;
    installerState.system.startProgram = [&](const std::string& command, int) {
      registered.push_back(command);
      // The last result is repeated if more calls come than results are listed, so an extra call
      // shows up in the count below and not as a bad index.
      return c.results[std::min(call++, c.results.size() - 1)];
    };
    // Starting again does not empty the log, so messages of an earlier case would be counted here.
    host.log.clear();
    form->Activate();
    EXPECT_EQ(registered.size(), 2u);
    EXPECT_EQ(host.Errors().size(), c.good ? 0u : 1u);
    EXPECT_EQ(RecordNames().empty(), c.good);
    EXPECT_EQ(LastHeard(1), (std::vector<std::string>{c.good ? CodeText(TInstallEvent::AfterGoodInstall) : CodeText(TInstallEvent::AfterBadInstall)}));
    // A bad run leaves its record behind, and a later start would find it; deleting the tree keeps
    // the cases independent.
    DeleteKeyTree(hkLocalMachine, kInstallRecordsKey);
  }
}

// Both archives are joined to the setup program, and the separate files.1 is then deleted. The
// installed files can therefore only come from inside the program named by -e.
TEST_F(InstallComponentTest, StartedBySelfExtractionTheFilesAreReadInsideTheSetupProgram) {
  Definition();
  Put("C:\\DIST\\setup.1", "the setup archive");
  MakeSelfExtractor(kInstaller, "C:\\DIST\\setup.1", "C:\\DIST\\files.1");
  // Asserted, because a file still lying there would let the test pass without reading the joined
  // archive.
  ASSERT_TRUE(machine->DeleteFile("C:\\DIST\\files.1"));
  Start({"-eSETUP.EXE", "-sC:\\DIST"});
  form->Activate();
  EXPECT_TRUE(host.log.empty()) << host.log.front();
  EXPECT_EQ(Get(TargetOf("Help\\QUELLANT.HLP")), "the help");
  EXPECT_EQ(Get(TargetOf("QUELLANT.EXE")), "the application");
}

}  // namespace

namespace {

// The built-in picture is made when asked for and is not written with the definition. Once a
// picture is set, the same property has to appear in the written text.
TEST_F(InstallComponentTest, TheOwnThemePictureIsABitmapOfThePagesSizeAndStaysOutOfDefinitions) {
  EXPECT_EQ(Definition().find("DialogThemeBitmap"), std::string::npos);
  Start({});
  const std::string picture = CurrentInstallComponent()->DialogThemeBitmap();
  // A bitmap file starts with a 14-byte file header and a 40-byte information header, so anything
  // up to 54 bytes has no pixels.
  ASSERT_GT(picture.size(), 54u);
  // Bitmap headers store numbers with the lowest byte first. Each char is made unsigned before it
  // is widened; with a signed char, a byte from 0x80 up would otherwise fill the higher bits with
  // ones.
  auto le32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(picture[at])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(picture[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(picture[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(picture[at + 3])) << 24;
  };
  EXPECT_EQ(picture.substr(0, 2), "BM");
  // Offset 2 holds the file size, and offsets 18 and 22 hold the width and height.
  EXPECT_EQ(le32(2), picture.size());
  EXPECT_EQ(le32(18), 117u);
  EXPECT_EQ(le32(22), 290u);
  // A definition's own picture replaces it and is kept with the definition.
  install->SetThemeBitmap("BMother");
  EXPECT_NE(WriteComponentText(*form).find("DialogThemeBitmap"), std::string::npos);
}

}  // namespace

namespace {

// The checks have an order: outside a designer the type is refused at once, and only in a designer
// does a missing net location matter. The traditional type needs no location.
TEST_F(InstallComponentTest, TheDistributeTypeNeedsADesignerAndALocationAndPresetupFilesLoseBlankLines) {
  Start({});
  EXPECT_EQ(MessageOf([&] { install->SetDistributeType(dtWeb); }), "DistributeType can only be set at design-time");
  form->SetDesigning(true);
  EXPECT_EQ(MessageOf([&] { install->SetDistributeType(dtWeb); }),
            "Must assign a net location via the NetLocation property before you can set the distribute type");
  EXPECT_EQ(MessageOf([&] { install->SetDistributeType(dtTraditional); }), "<no error>");
  auto* location = new TComponent(form.get());
  install->SetNetLocation(location);
  install->SetDistributeType(dtTraditionalNet);
  EXPECT_EQ(install->DistributeType(), dtTraditionalNet);
  // The install is told when the component it refers to is destroyed. It must drop the pointer and
  // also the type that depended on it.
  delete location;  // a location that goes leaves the plain distribution
  EXPECT_EQ(install->NetLocation(), nullptr);
  EXPECT_EQ(install->DistributeType(), dtTraditional);
  form->SetDesigning(false);

  TStringList list;
  for (const char* line : {"LOADER.DLL", "  ", "", "README.TXT", " \t"}) list.Add(line);
  install->SetPresetupFiles(list);
  // The setter removes blank lines from the list it is given, not from a copy: five lines become
  // two in the caller's list as well.
  EXPECT_EQ(list.Count(), 2);  // the caller's list loses them too
  ASSERT_EQ(install->PresetupFiles().Count(), 2);
  EXPECT_EQ(install->PresetupFiles()[1], "README.TXT");
}

}  // namespace

namespace {

// Counts by class name among the owner's direct components only, so nested ones are not included.
int Translators(const TComponent& owner) {
  int n = 0;
  for (int i = 0; i < owner.ComponentCount(); ++i) n += owner.Components(i)->ClassName() == "TTranslator" ? 1 : 0;
  return n;
}

// Covers a form without a translator, one that already has it, and one being read from a
// definition. In the last case nothing may be added, since the definition itself decides what the
// form contains.
TEST_F(InstallComponentTest, InADesignerAFormWithoutTranslatorGetsOneButNotWhileItIsRead) {
  {
    TInstallHostForm root;
    root.SetDesigning(true);
    new TInstall(&root);
    EXPECT_EQ(Translators(root), 1);
    EXPECT_NE(root.FindComponent("MainTranslator"), nullptr);
  }
  {
    TInstallHostForm root;
    root.SetDesigning(true);
    MakeMainTranslator(root);
    new TInstall(&root);
    EXPECT_EQ(Translators(root), 1);
  }
  Application().SetArguments(std::vector<std::string>{"-b"});  // a designer reads no command line
  const std::string text = Definition();
  TInstallHostForm root;
  root.SetDesigning(true);
  ReadComponentText(text, &root);
  EXPECT_EQ(Translators(root), 0);
  // In a designer the component must not hook the activation, or opening the form there would
  // start an install.
  EXPECT_EQ(root.OnActivate, nullptr);
}

}  // namespace

namespace {

// A data module has no form whose activation could start the run. Loading therefore fails while
// the automatic run is on and no main form exists, and succeeds once it is switched off.
TEST_F(InstallComponentTest, OnADataModuleWithoutAMainFormOnlyAManualRunIsPossible) {
  TInstallDataModule module;
  auto* install = new TInstall(&module);
  install->SetUseLoadingProgram(false);
  install->BeginLoading();
  EXPECT_EQ(MessageOf([&] { install->Loaded(); }),
            "Application.MainForm is undefined and the TInstall is not on a form. Therefore, therefore the TInstall "
            "can't run the installation automatically");
  install->SetRunAutomatic(false);
  // Each call of Loaded is paired with a new BeginLoading, so the checks run again with the
  // changed settings.
  install->BeginLoading();
  EXPECT_EQ(MessageOf([&] { install->Loaded(); }), "<no error>");
  EXPECT_EQ(install->HostForm(), nullptr);
  // With a main form the component takes that one.
  TInstallHostForm main;
  // From here on a main form exists, and loading again must pick it up as the host form although
  // the component belongs to a data module.
  host.SetMainForm(&main);
  install->BeginLoading();
  install->Loaded();
  EXPECT_EQ(install->HostForm(), &main);
  host.SetMainForm(nullptr);
  // Deleted by hand, because main is declared after module and is destroyed first; the component
  // puts the form's handler back and needs the form to be alive for that.
  delete install;
  EXPECT_EQ(main.OnActivate, nullptr);  // its own (empty) handler put back
}

}  // namespace
