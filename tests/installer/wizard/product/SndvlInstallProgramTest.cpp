// The setup program's main routine run whole, offscreen, on a fresh machine folder: the
// program makes its own application, so this test is a program of its own and each
// scenario runs in a process of its own. Started from a distribution folder that lacks
// its archive, the program shows the incomplete page and the error, then ends by itself
// with nothing installed. The end-to-end scenarios install the real product from the
// distribution the build made (SndvlDistBuild: files.1 with -s, and the self-extracting
// setup.exe with -e), driving every page with the modal driver: every file lands byte
// for byte with the registry entries and the IDE registration, a cancel (also by Esc)
// or a missing IDE leaves nothing behind, and the installed uninstall program removes
// everything of ours.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "installer/engine/SetupLoader.h"
#include "installer/engine/routines_API.h"
#include "installer/engine/cmp_TCustomInstall.h"
#include "installer/engine/cmp_TCustomInstallBuild.h"
#include "installer/engine/cmp_TCustomInstallFile.h"
#include "installer/engine/cmp_TInstallContainer.h"
#include "installer/engine/routines_Registry.h"
#include "installer/wizard/product/SndvlInstall.h"
#include "installer/wizard/product/SndvlInstallDefinition.h"
#include "installer/wizard/product/SndvlInstallMain.h"
#include "installer/wizard/product/SetupAutopilot.h"
#include "platform/core/Application.h"
#include "platform/gui/DialogService.h"
#include "platform/core/Cp1252.h"
#include "platform/gui/AnsiText.h"
#include "platform/machine/MachineFolder.h"
#include "tests/installer/engine/MachineSnapshotSupport.h"
#include "tests/installer/wizard/ModalDriverSupport.h"
#include "tests/support/ShellCommand.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Records message boxes and answers OK, so a "really cancel?" question is confirmed.
class MessageRecorder : public TDialogService {
 public:
  MessageRecorder() : previous_(SetDialogs(this)) {}
  ~MessageRecorder() override { SetDialogs(previous_); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;
  TModalResult MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons) override {
    shown.push_back(text);
    return mrOk;
  }
  std::vector<std::string> shown;

 private:
  TDialogService* previous_;
};

// Clicks the button of that name on the window's shown page (every page of a wizard has
// its own buttons of the same names).
void ClickShown(ModalDriver::Window& w, const char* name) {
  QWidget* page = w.ShownPage();
  auto* button = page != nullptr ? page->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
  if (button == nullptr || button->isHidden()) {
    ADD_FAILURE() << "no " << name << " shown in " << w.Caption();
    return;
  }
  button->click();
}

TEST(SndvlInstallProgramTest, WithoutItsArchiveTheProgramShowsTheFailureAndEndsWithNothingInstalled) {
  TemporaryMachineFolder machine;
  MessageRecorder dialogs;
  std::unique_ptr<ModalDriver> driver;
  std::vector<std::string> failures;
  bool aborted = false;
  bool terminated = false;
  bool loopRan = false;

  SndvlInstallHooks hooks;
  hooks.beforeLoop = [&](TMainForm&) {
    loopRan = true;
    driver = std::make_unique<ModalDriver>();
    driver->Expect("Setup incomplete", [](ModalDriver::Window& w) { ClickShown(w, "FinishBtn"); });
    driver->Start();
    // A run that never ends the program fails the test instead of hanging it.
    QTimer::singleShot(30000, qApp, [] { QApplication::exit(2); });
  };
  hooks.afterLoop = [&](TMainForm& form) {
    driver->Finish();
    failures = driver->failures;
    driver.reset();
    aborted = form.Install1() != nullptr && form.Install1()->Aborted();
    terminated = InstallUserInterface().Terminated();
  };

  // The program as it sits in its distribution folder on the machine.
  const std::filesystem::path program = machine->HostPath("C:\\DIST\\SETUP.EXE");
  std::filesystem::create_directories(program.parent_path());
  std::ofstream(program) << "the setup program";
  Application().SetExeName("C:\\DIST\\SETUP.EXE");

  int argc = 2;
  char name[] = "SndvlInstall";
  char source[] = "-sC:\\DIST";
  char* argv[] = {name, source, nullptr};
  EXPECT_EQ(SndvlInstallMain(argc, argv, SndvlInstallDefinitionText(), hooks), 0);

  Application().SetExeName("");
  EXPECT_TRUE(loopRan);
  EXPECT_THAT(failures, IsEmpty());
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(terminated);
  // The error names the missing archive, once.
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_THAT(dialogs.shown[0], ::testing::HasSubstr("files.1"));
  EXPECT_FALSE(std::filesystem::exists(machine->HostPath("C:\\Program Files\\Sandrovel")));
}


// ---- End to end: the product installed from its built distribution.

constexpr char kProduct[] = "C:\\Program Files\\Sandrovel";
constexpr char kIDE3[] = "C:\\Program Files\\Borland\\Delphi3";
constexpr char kIDE4[] = "C:\\Program Files\\Borland\\Delphi4";
constexpr char kUninstallKey[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sandrovel";

// The file's bytes, read whole ("" when it cannot be read).
std::string HostFile(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return {};
  std::string bytes(size, '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
  return bytes;
}

void Photograph(ModalDriver::Window& w, const std::string& name) {
  const std::string file = std::string(SV_SHOT_DIR) + "/sndvl_setup_" + name + ".png";
  EXPECT_TRUE(w.Widget()->grab().save(QString::fromStdString(file))) << file;
}

void Tick(ModalDriver::Window& w, const char* box, bool on) {
  auto* check = w.ShownPage()->findChild<QCheckBox*>(box);
  ASSERT_NE(check, nullptr) << box;
  check->setChecked(on);
}

// One file of the definition as the run left it: where it was to go and where its
// bytes came from in the staged folder.
struct PlacedFile {
  std::string name;    // component name
  std::string target;  // Windows path on the machine
  std::filesystem::path staged;
  bool included;
};

// A machine with the IDEs asked for (their registry keys, palette, library path and
// help configuration as an installed IDE has them) and the built distribution in
// C:\DIST: files.1 beside the program for -s, or the self-extracting setup.exe.
class SndvlEndToEndTest : public ::testing::Test {
 protected:
  // The machine has what every machine has: a Program Files folder and the SOFTWARE key.
  SndvlEndToEndTest() {
    std::filesystem::create_directories(machine->HostPath("C:\\Program Files"));
    machine->Registry().CreateKey(RegRoot::LocalMachine, "SOFTWARE");
  }
  void SeedIDE(const std::string& version, const std::string& root, const std::string& helpConfig) {
    RegistryStore& reg = machine->Registry();
    const std::string key = "SOFTWARE\\Borland\\Delphi\\" + version;
    reg.WriteString(RegRoot::LocalMachine, key, "RootDir", root);
    reg.WriteString(RegRoot::CurrentUser, key + "\\Known Packages", root + "\\Bin\\dclstd.bpl", "Standard components");
    reg.WriteString(RegRoot::CurrentUser, key + "\\Library", version == "3.0" ? "SearchPath" : "Search Path",
                    "$(DELPHI)\\Lib");
    reg.WriteString(RegRoot::CurrentUser, key + "\\Palette", "Data Access", "TDataSource;TTable");
    Put(root + "\\Help\\" + helpConfig, ":Index Delphi Help=delphi.hlp\r\n:Link delphi.hlp\r\n");
    Put(root + "\\Help\\" + std::filesystem::path(helpConfig).stem().string() + ".gid", "index");
    machine->FlushAll();
  }
  void Put(const std::string& windowsPath, const std::string& bytes) {
    const std::filesystem::path host = machine->HostPath(windowsPath);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& windowsPath) { return HostFile(machine->HostPath(windowsPath)); }
  // A file of the built distribution into C:\DIST (a copy: the run may write there).
  void Distribute(const char* name) {
    const std::filesystem::path host = machine->HostPath(std::string("C:\\DIST\\") + name);
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::copy_file(std::filesystem::path(SV_SNDVL_DIST_BUILD) / name, host);
  }

  // Runs the setup program with arguments, as started from C:\DIST, with the driver's
  // steps (none when the program drives itself); records the files' places and the IDE
  // choices while the main form lives.
  void RunSetup(std::vector<std::string> arguments, const std::string& program = "C:\\DIST\\SETUP.EXE",
                bool driven = true) {
    SndvlInstallHooks hooks;
    hooks.beforeLoop = [&](TMainForm&) {
      if (driven) driver.Start();
      QTimer::singleShot(120000, qApp, [] { QApplication::exit(2); });
    };
    hooks.afterLoop = [&](TMainForm& form) {
      driver.Finish();
      aborted = form.Install1() != nullptr && form.Install1()->Aborted();
      for (int i = 0; i < form.ComponentCount(); ++i) {
        auto* file = dynamic_cast<TCustomInstallFile*>(form.Components(i));
        if (file == nullptr) continue;
        bool included = true;
        for (TInstallContainer* up = file; up != nullptr;) {
          included = included && up->Include();
          auto* object = dynamic_cast<TInstallObject*>(up);
          up = object != nullptr ? object->Container() : nullptr;
        }
        std::string relative = file->SourcePath().substr(std::string("C:\\SndvlDist\\").size());
        std::replace(relative.begin(), relative.end(), '\\', '/');
        placed.push_back({file->Name(), file->GetTargetPath(), std::filesystem::path(SV_SNDVL_STAGE) / relative,
                          included});
      }
    };
    if (!machine->Exists(program)) Put(program, "the setup program");
    Application().SetExeName(program);
    std::vector<std::string> words = {"SndvlInstall"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    EXPECT_EQ(SndvlInstallMain(argc, argv.data(), SndvlInstallDefinitionText(), hooks), 0);
    Application().SetExeName("");
    std::string seen;
    for (const std::string& caption : driver.seen) seen += "[" + caption + "]";
    EXPECT_THAT(driver.failures, IsEmpty()) << "windows seen: " << seen;
  }

  // The steps from the welcome page to the confirmation page: the licence accepted,
  // the destination as it is unless typed, the IDE boxes as given (nullopt: as found).
  void ExpectPagesToConfirmation(const std::string& typedDestination = "", bool shots = false) {
    driver.Expect("Welcome", [shots](ModalDriver::Window& w) {
      if (shots) Photograph(w, "welcome");
      ClickShown(w, "NextBtn");
    });
    driver.Expect("Software license agreement", [shots](ModalDriver::Window& w) {
      if (shots) Photograph(w, "licence");
      ClickShown(w, "NextBtn");
    });
    driver.Expect("Choose Destination Location", [shots, typedDestination](ModalDriver::Window& w) {
      if (!typedDestination.empty()) w.SetField("edDestDir", typedDestination);
      if (shots) Photograph(w, "destination");
      ClickShown(w, "NextBtn");
    });
  }
  void ExpectIDEPage(bool version3, bool version4, bool shots = false) {
    driver.Expect("Delphi version selection", [=](ModalDriver::Window& w) {
      Tick(w, "D3CB", version3);
      Tick(w, "D4CB", version4);
      if (shots) Photograph(w, "ide_versions");
      ClickShown(w, "NextBtn");
    });
  }
  void ExpectConfirmAndFinish(const std::string& summaryHas, bool shots = false) {
    driver.Expect("Confirm install details", [=](ModalDriver::Window& w) {
      auto* memo = w.ShownPage()->findChild<QTextEdit*>("Memo1");
      if (memo == nullptr) {
        ADD_FAILURE() << "no summary";
      } else {
        EXPECT_THAT(QStringToAnsi(memo->toPlainText()), HasSubstr(summaryHas));
      }
      if (shots) Photograph(w, "confirm_install");
      ClickShown(w, "NextBtn");
    });
    driver.Expect("Installation complete", [shots](ModalDriver::Window& w) {
      if (shots) Photograph(w, "readme");
      ClickShown(w, "FinishBtn");
    });
  }

  // After a run that should have installed: no message, no abort, and every file of the
  // definition checked (CheckFiles); how many were installed, or -1 for a failed run.
  int InstalledFiles() {
    EXPECT_THAT(dialogs.shown, IsEmpty());
    if (aborted) return -1;
    return CheckFiles();
  }
  // Every file of the definition: an included one in place byte for byte, an excluded
  // one absent. Returns how many were installed.
  int CheckFiles() {
    EXPECT_EQ(placed.size(), 101u);
    int installed = 0;
    for (const PlacedFile& f : placed) {
      SCOPED_TRACE(f.name + " at " + f.target);
      if (!f.included) {
        EXPECT_FALSE(machine->Exists(f.target));
        continue;
      }
      ++installed;
      const std::filesystem::path host = machine->HostPath(f.target);
      EXPECT_TRUE(std::filesystem::is_regular_file(host));
      EXPECT_TRUE(HostFile(host) == HostFile(f.staged)) << "differs from " << f.staged;
    }
    return installed;
  }
  std::string Value(RegRoot root, const std::string& key, const std::string& name) {
    return machine->Registry().ReadString(root, key, name).value_or("<none>");
  }
  std::vector<std::string> Lines(const std::string& windowsPath) {
    std::vector<std::string> lines;
    std::ifstream in(machine->HostPath(windowsPath));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  // The IDE's registration of the package of the version (4 or 3) under its folder.
  void CheckRegistered(int version, const std::string& ide, const std::string& package) {
    const std::string key = "SOFTWARE\\Borland\\Delphi\\" + std::to_string(version) + ".0";
    EXPECT_EQ(Value(RegRoot::CurrentUser, key + "\\Known Packages", package), "Sandrovel");
    EXPECT_EQ(Value(RegRoot::CurrentUser, key + "\\Library", version == 3 ? "SearchPath" : "Search Path"),
              "$(DELPHI)\\Lib;" + package.substr(0, package.rfind('\\')));
    EXPECT_EQ(Value(RegRoot::CurrentUser, key + "\\Palette", "Data Access"), "TDataSource;TTable;TSandrovel;");
    const std::string config = ide + (version == 3 ? "\\Help\\Delphi3.cfg" : "\\Help\\delphi4.ohl");
    const std::vector<std::string> lines = Lines(config);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), ":Link sndvl.hlp");
    EXPECT_FALSE(machine->Exists(ide + (version == 3 ? "\\Help\\Delphi3.gid" : "\\Help\\delphi4.gid")));
  }
  // What every good install leaves beyond its files.
  void CheckProductRegistry(int files) {
    const std::string product = Value(RegRoot::LocalMachine, "SOFTWARE\\Corva Software\\Sandrovel\\4.2", "RootDir");
    EXPECT_TRUE(AnsiSameText(product, kProduct)) << product;
    EXPECT_EQ(Value(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\Help", "QUELLANT.HLP"),
              product + "\\Quellant");
    EXPECT_EQ(Value(RegRoot::LocalMachine, std::string(kUninstallKey).substr(1) + "\\Files", "Entries"),
              std::to_string(files));
    EXPECT_EQ(Value(RegRoot::LocalMachine, std::string(kUninstallKey).substr(1) + "\\RegistryKeys", "Entries"), "6");
    // The application's key, so the installed application keeps its settings.
    EXPECT_TRUE(machine->Registry().KeyExists(RegRoot::CurrentUser, "SOFTWARE\\Corva\\Quellant"));
    // The system library is counted as shared once.
    const std::string library = machine->SystemDir() + "\\Sandrovel.dll";
    EXPECT_TRUE(machine->Exists(library));
    const std::optional<RegValue> count = machine->Registry().ReadValue(
        RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", GetShortPath(library));
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->number, 1u);
    // No install record and no resume left behind.
    EXPECT_FALSE(machine->Registry().KeyExists(RegRoot::LocalMachine, std::string(kInstallRecordsKey).substr(1)));
    EXPECT_FALSE(machine->Registry()
                     .ReadValue(RegRoot::LocalMachine, std::string(kRunOnceKeyPath).substr(1), kRunOnceValueName)
                     .has_value());
  }
  // files.1 and the program in C:\DIST, as a run that will not install finds them; the
  // snapshot of the machine before that run.
  std::vector<std::string> DistributeForARunThatInstallsNothing() {
    Distribute("files.1");
    Put("C:\\DIST\\SETUP.EXE", "the setup program");
    machine->FlushAll();
    return Snapshot();
  }
  // The snapshot without the installer's own order logs.
  std::vector<std::string> Snapshot() {
    std::vector<std::string> lines = MachineSnapshot(*machine);
    std::erase_if(lines, [](const std::string& l) { return l.find("Dnwl") != std::string::npos; });
    return lines;
  }

  TemporaryMachineFolder machine;
  MessageRecorder dialogs;
  ModalDriver driver{20000};
  std::vector<PlacedFile> placed;
  bool aborted = false;
};

// Only the version 4 IDE, the whole way from the welcome page to the readme page, from
// the self-extracting setup.exe as its loader starts the installer; a screenshot of
// every page.
TEST_F(SndvlEndToEndTest, Version4OnlyFromTheSetupFileInstallsEveryFileAndRegistersTheIDE) {
  SeedIDE("4.0", kIDE4, "delphi4.ohl");
  Distribute("setup.exe");
  // The loader's part: the installer unpacked from setup.1 is the setup program itself.
  const std::string installer = UnpackSetupArchive("C:\\DIST\\setup.exe", machine->TempDir() + "\\DNWLSETUP1");
  EXPECT_EQ(Get(installer).size(), std::filesystem::file_size(SV_SNDVL_PROGRAM));
  ExpectPagesToConfirmation("", true);
  ExpectIDEPage(false, true, true);
  ExpectConfirmAndFinish("Delphi versions to install:\n     Delphi 4\n \nInstallation directory:\n", true);
  RunSetup({"-esetup.exe", "-sC:\\DIST"}, installer);

  ASSERT_EQ(InstalledFiles(), 81);  // all but the 20 files of the version 3 IDE
  EXPECT_EQ(Get(std::string(kProduct) + "\\Quellant\\Quellant.exe"), HostFile(std::string(SV_SNDVL_STAGE) + "/Quellant/Quellant.exe"));
  EXPECT_TRUE(machine->Exists(std::string(kIDE4) + "\\Help\\Sndvl.hlp"));
  EXPECT_TRUE(machine->Exists(std::string(kProduct) + "\\Uninstall\\uninstall.exe"));
  EXPECT_FALSE(machine->Exists(std::string(kProduct) + "\\Delphi3"));
  EXPECT_FALSE(machine->Exists(std::string(kIDE3)));
  CheckProductRegistry(81);
  CheckRegistered(4, kIDE4, std::string(kProduct) + "\\Delphi4\\sndvlD44.bpl");
  EXPECT_EQ(Value(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\Help", "SNDVL.HLP"),
            std::string(kIDE4) + "\\Help");

  // The installed application starts from its folder with the installed table Expenses,
  // keeps its window size in the key the install made, and finds it again at its next
  // start (as if the user had resized the window in between).
  const std::filesystem::path folder = machine->HostPath(std::string(kProduct) + "\\Quellant");
  const auto runQuellant = [&](const std::string& shot) {
    machine->FlushAll();
    const std::string command = "cd '" + folder.string() + "' && QUELLANT_SCREENSHOT='" + std::string(SV_SHOT_DIR) +
                                "/" + shot + "' ./Quellant.exe Tables/Expenses.SVI";
    return std::system(command.c_str());
  };
  ASSERT_EQ(runQuellant("sndvl_installed_quellant.png"), 0);
  const std::string settings = "SOFTWARE\\Corva\\Quellant\\Settings";
  EXPECT_NE(Value(RegRoot::CurrentUser, settings, "Width"), "<none>");
  machine->Registry().WriteString(RegRoot::CurrentUser, settings, "Width", "700");
  machine->Registry().WriteString(RegRoot::CurrentUser, settings, "Height", "500");
  ASSERT_EQ(runQuellant("sndvl_installed_quellant_again.png"), 0);
  const QImage again(QString::fromStdString(std::string(SV_SHOT_DIR) + "/sndvl_installed_quellant_again.png"));
  EXPECT_EQ(again.width(), 700);
  EXPECT_EQ(again.height(), 500);
  EXPECT_EQ(Value(RegRoot::CurrentUser, settings, "Width"), "700");
}

// Both IDEs, from files.1 beside the program; then the installed uninstall program
// leaves the machine as it was before the install: the IDEs' settings and help
// configurations with the user's own entries (a search path, another package, another
// help link) and the installer's order log included. Only the IDEs' help indexes stay
// deleted: the install deletes them and the IDE rebuilds them.
TEST_F(SndvlEndToEndTest, BothIDEsInstallAndTheInstalledUninstallerLeavesTheMachineAsItWas) {
  SeedIDE("3.0", kIDE3, "Delphi3.cfg");
  SeedIDE("4.0", kIDE4, "delphi4.ohl");
  Distribute("files.1");
  Put("C:\\DIST\\SETUP.EXE", "the setup program");
  machine->FlushAll();
  const auto helpIndex = [](const std::string& line) {
    return line.find("/Help/Delphi3.gid") != std::string::npos || line.find("/Help/delphi4.gid") != std::string::npos;
  };
  std::vector<std::string> before = MachineSnapshot(*machine);
  std::erase_if(before, helpIndex);
  ExpectPagesToConfirmation();
  ExpectIDEPage(true, true);
  ExpectConfirmAndFinish("     Delphi 3\n     Delphi 4\n");
  RunSetup({"-sC:\\DIST"});

  ASSERT_EQ(InstalledFiles(), 101);
  EXPECT_EQ(Get(std::string(kIDE3) + "\\Help\\Sndvl.hlp"), Get(std::string(kIDE4) + "\\Help\\Sndvl.hlp"));
  CheckProductRegistry(101);
  CheckRegistered(3, kIDE3, std::string(kProduct) + "\\Delphi3\\sndvlD34.dpl");
  CheckRegistered(4, kIDE4, std::string(kProduct) + "\\Delphi4\\sndvlD44.bpl");
  EXPECT_TRUE(machine->Exists(InstallOrderLogPath()));

  // The uninstall program runs where it was installed.
  const std::string uninstaller = std::string(kProduct) + "\\Uninstall\\uninstall.exe";
  EXPECT_NE(std::filesystem::status(machine->HostPath(uninstaller)).permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);
  machine->FlushAll();
  const std::string command = "'" + machine->HostPath(uninstaller).string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_THAT(Lines(std::string(kIDE4) + "\\Help\\delphi4.ohl"),
              ElementsAre(":Index Delphi Help=delphi.hlp", ":Link delphi.hlp"));
  EXPECT_EQ(Value(RegRoot::CurrentUser, "SOFTWARE\\Borland\\Delphi\\3.0\\Library", "SearchPath"), "$(DELPHI)\\Lib");
  std::vector<std::string> after = MachineSnapshot(*machine);
  std::erase_if(after, helpIndex);
  EXPECT_EQ(after, before);
}

// Cancel on the first page: nothing installed, no install record, no message.
TEST_F(SndvlEndToEndTest, CancelOnTheWelcomePageLeavesNothingBehind) {
  SeedIDE("4.0", kIDE4, "delphi4.ohl");
  const std::vector<std::string> before = DistributeForARunThatInstallsNothing();
  driver.Expect("Welcome", [](ModalDriver::Window& w) { ClickShown(w, "CancelBtn"); });
  driver.Expect("Setup incomplete", [](ModalDriver::Window& w) {
    Photograph(w, "setup_incomplete");
    ClickShown(w, "FinishBtn");
  });
  RunSetup({"-sC:\\DIST"});

  EXPECT_TRUE(aborted);
  EXPECT_THAT(dialogs.shown, IsEmpty());
  EXPECT_EQ(Snapshot(), before);
}

// No IDE on the machine: the version page offers nothing, Next only warns and the page
// stays; the user can only cancel, and nothing is installed.
TEST_F(SndvlEndToEndTest, WithoutAnIDETheVersionPageWarnsAndStaysUntilCancelled) {
  const std::vector<std::string> before = DistributeForARunThatInstallsNothing();
  ExpectPagesToConfirmation();
  driver.Expect("Delphi version selection", [](ModalDriver::Window& w) {
    for (const char* box : {"D3CB", "D4CB"}) {
      auto* check = w.ShownPage()->findChild<QCheckBox*>(box);
      ASSERT_NE(check, nullptr);
      EXPECT_FALSE(check->isChecked());
      EXPECT_FALSE(check->isEnabled());
    }
    ClickShown(w, "NextBtn");
    ClickShown(w, "NextBtn");
    EXPECT_EQ(w.Caption(), "Delphi version selection");
    ClickShown(w, "CancelBtn");
  });
  driver.Expect("Setup incomplete", [](ModalDriver::Window& w) { ClickShown(w, "FinishBtn"); });
  RunSetup({"-sC:\\DIST"});

  EXPECT_TRUE(aborted);
  const std::string warning =
      "Either no Delphi products are selected or present on this system. Installation is unable to proceed.";
  EXPECT_THAT(dialogs.shown, ElementsAre(warning, warning));
  EXPECT_EQ(Snapshot(), before);
}

// Both IDEs found; a typed destination; at the confirmation the user goes back and
// un-ticks version 3: the summary, the files and the registration follow the new choice.
TEST_F(SndvlEndToEndTest, ATypedDestinationAndAVersionUntickedAfterGoingBack) {
  SeedIDE("3.0", kIDE3, "Delphi3.cfg");
  SeedIDE("4.0", kIDE4, "delphi4.ohl");
  Distribute("files.1");
  const std::string typed = "C:\\Tools\\Sndvl";
  ExpectPagesToConfirmation(typed);
  ExpectIDEPage(true, true);
  driver.Expect("Confirm install details", [typed](ModalDriver::Window& w) {
    auto* memo = w.ShownPage()->findChild<QTextEdit*>("Memo1");
    ASSERT_NE(memo, nullptr);
    EXPECT_THAT(QStringToAnsi(memo->toPlainText()), HasSubstr("     Delphi 3\n     Delphi 4\n"));
    EXPECT_THAT(QStringToAnsi(memo->toPlainText()), HasSubstr("Installation directory:\n" + typed));
    ClickShown(w, "PreviousBtn");
  });
  ExpectIDEPage(false, true);
  ExpectConfirmAndFinish("Delphi versions to install:\n     Delphi 4\n \nInstallation directory:\n" + typed);
  RunSetup({"-sC:\\DIST"});

  ASSERT_EQ(InstalledFiles(), 81);
  EXPECT_TRUE(machine->Exists(typed + "\\Quellant\\Quellant.exe"));
  EXPECT_FALSE(machine->Exists(typed + "\\Delphi3"));
  EXPECT_FALSE(machine->Exists(kProduct));
  EXPECT_FALSE(machine->Exists(std::string(kIDE3) + "\\Help\\Sndvl.hlp"));
  CheckRegistered(4, kIDE4, typed + "\\Delphi4\\sndvlD44.bpl");
  // Version 3 stays as it was.
  EXPECT_EQ(Value(RegRoot::CurrentUser, "SOFTWARE\\Borland\\Delphi\\3.0\\Palette", "Data Access"), "TDataSource;TTable");
  EXPECT_EQ(Lines(std::string(kIDE3) + "\\Help\\Delphi3.cfg").back(), ":Link delphi.hlp");
}

// Browse on the destination page: the folder chosen in the browser, followed by the
// product's own folder, is where everything goes.
TEST_F(SndvlEndToEndTest, ABrowsedDestinationGetsTheProductsFolderBelowIt) {
  SeedIDE("4.0", kIDE4, "delphi4.ohl");
  Distribute("files.1");
  std::filesystem::create_directories(machine->HostPath("C:\\Apps"));
  const std::string chosen = "C:\\Apps\\Sandrovel";
  driver.Expect("Welcome", [](ModalDriver::Window& w) { ClickShown(w, "NextBtn"); });
  driver.Expect("Software license agreement", [](ModalDriver::Window& w) { ClickShown(w, "NextBtn"); });
  // The browser is a window of its own: clicked once this step has ended, so the driver
  // watches it from its modal loop.
  driver.Expect("Choose Destination Location", [](ModalDriver::Window& w) {
    auto* browse = w.ShownPage()->findChild<QPushButton*>("BrowseBtn");
    ASSERT_NE(browse, nullptr);
    QMetaObject::invokeMethod(browse, &QPushButton::click, Qt::QueuedConnection);
  });
  // The folder typed into the browser's path edit, as a user types it.
  driver.Expect("Browse for Folder", [](ModalDriver::Window& w) {
    w.SetField("PathEdit", "C:\\Apps");
    QKeyEvent typed(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier);
    QApplication::sendEvent(w.Find<QLineEdit>("PathEdit"), &typed);
    Photograph(w, "browse_for_folder");
    w.Click("OKBtn");
  });
  driver.Expect("Choose Destination Location", [chosen](ModalDriver::Window& w) {
    EXPECT_EQ(w.Text("edDestDir"), chosen);
    ClickShown(w, "NextBtn");
  });
  ExpectIDEPage(false, true);
  ExpectConfirmAndFinish("Installation directory:\n" + chosen);
  RunSetup({"-sC:\\DIST"});

  ASSERT_EQ(InstalledFiles(), 81);
  EXPECT_TRUE(machine->Exists(chosen + "\\Quellant\\Tables\\Expenses.SVI"));
  EXPECT_FALSE(machine->Exists(kProduct));
}

// The steps of a person on a machine without an IDE: Next on the first three pages, Esc
// on the IDE page. Esc does what Cancel does there: the install ends as cancelled,
// nothing is installed, and no key passes the page.
TEST_F(SndvlEndToEndTest, EscOnTheVersionPageCancelsTheInstallLikeItsCancelButton) {
  const std::vector<std::string> before = DistributeForARunThatInstallsNothing();
  ExpectPagesToConfirmation();
  driver.Expect("Delphi version selection", [](ModalDriver::Window& w) {
    QWidget* focus = w.Widget()->focusWidget();
    QTest::keyClick(focus != nullptr ? focus : w.ShownPage(), Qt::Key_Escape);
  });
  driver.Expect("Setup incomplete", [](ModalDriver::Window& w) { ClickShown(w, "FinishBtn"); });
  RunSetup({"-sC:\\DIST"});

  EXPECT_TRUE(aborted);
  EXPECT_THAT(dialogs.shown, IsEmpty());
  EXPECT_EQ(Snapshot(), before);
}

// The setup going through its windows by itself, as make try-setup runs it: a picture of
// the main window and of every page in the order they came, and the product installed.
TEST_F(SndvlEndToEndTest, DrivingItselfTheSetupPicturesEveryPageAndInstalls) {
  SeedIDE("4.0", kIDE4, "delphi4.ohl");
  Distribute("files.1");
  const std::filesystem::path pictures = std::filesystem::path(SV_SHOT_DIR) / "sndvl_setup_by_itself";
  std::filesystem::remove_all(pictures);
  ::setenv(kSetupShotsVariable, pictures.c_str(), 1);
  RunSetup({"-sC:\\DIST"}, "C:\\DIST\\SETUP.EXE", false);
  ::unsetenv(kSetupShotsVariable);

  ASSERT_EQ(InstalledFiles(), 81);
  // The windows that come and go while files are copied may be caught or not.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(pictures)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  std::vector<std::string> pages;
  for (const std::string& name : names) {
    const std::string page = name.substr(3, name.size() - 7);  // "NN-" and ".png" off
    if (page != "Copying-installation-files" && page != "InstallStatusForm") pages.push_back(page);
  }
  EXPECT_THAT(pages, ElementsAre("Sandrovel", "Welcome", "Software-license-agreement", "Choose-Destination-Location",
                                 "Delphi-version-selection", "Confirm-install-details", "Installation-complete"));
}

// The dynamic section of an ELF file as readelf shows it: its NEEDED and RUNPATH/RPATH
// lines; empty for a file that is no ELF file.
std::vector<std::string> DynamicLines(const std::filesystem::path& file) {
  int status = 0;
  const std::string out = sv_test::CommandOutput("readelf -d '" + file.string() + "' 2>/dev/null", status);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.find("(NEEDED)") != std::string::npos || line.find("PATH)") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

bool IsElfFile(const std::filesystem::path& file) {
  char magic[4] = {};
  std::ifstream(file, std::ios::binary).read(magic, sizeof magic);
  return std::string(magic, sizeof magic) == "\x7f" "ELF";
}

// The installed product runs from what the setup installed, never from the build folder:
// no installed program or library (nor the setup program and its loader) names a library
// search path or the build's engine library, and the installed application, started from
// the demo tables with an empty LD_LIBRARY_PATH, finds the engine library the setup put in
// the system folder and opens the table; without it there, it says so and does not start.
TEST_F(SndvlEndToEndTest, TheInstalledProductRunsFromWhatTheSetupInstalled) {
  SeedIDE("3.0", kIDE3, "Delphi3.cfg");
  SeedIDE("4.0", kIDE4, "delphi4.ohl");
  Distribute("files.1");
  ExpectPagesToConfirmation();
  ExpectIDEPage(true, true);
  ExpectConfirmAndFinish("     Delphi 3\n     Delphi 4\n");
  RunSetup({"-sC:\\DIST"});
  ASSERT_EQ(InstalledFiles(), 101);

  std::vector<std::filesystem::path> binaries = {SV_SNDVL_PROGRAM,
                                                 std::filesystem::path(SV_SNDVL_DIST_BUILD) / "setup.exe"};
  for (const PlacedFile& f : placed) {
    if (IsElfFile(machine->HostPath(f.target))) binaries.push_back(machine->HostPath(f.target));
  }
  // Quellant.exe, Sandrovel.dll, the two packages and uninstall.exe among the installed.
  EXPECT_EQ(binaries.size(), 2u + 5u);
  for (const std::filesystem::path& binary : binaries) {
    SCOPED_TRACE(binary);
    const std::vector<std::string> lines = DynamicLines(binary);
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines) {
      EXPECT_THAT(line, Not(HasSubstr("PATH)")));
      EXPECT_THAT(line, Not(HasSubstr("Sandrovel")));
    }
  }

  struct Run {
    int status;
    std::string output;
    std::filesystem::path shot;
  };
  const auto runQuellant = [&](const std::string& picture) {
    const std::filesystem::path shot = std::string(SV_SHOT_DIR) + "/" + picture;
    std::filesystem::remove(shot);
    machine->FlushAll();
    const std::string command = "cd '" + machine->HostPath(std::string(kProduct) + "\\Demos").string() +
                                "' && LD_LIBRARY_PATH= QUELLANT_SCREENSHOT='" + shot.string() + "' timeout 120 '" +
                                machine->HostPath(std::string(kProduct) + "\\Quellant\\Quellant.exe").string() +
                                "' fish.svi 2>&1";
    int status = 0;
    const std::string output = sv_test::CommandOutput(command, status);
    return Run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, output, shot};
  };
  const Run run = runQuellant("sndvl_installed_quellant_fish.png");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, Not(HasSubstr("message shown")));
  EXPECT_FALSE(QImage(QString::fromStdString(run.shot.string())).isNull());

  // The system folder's library is the one the program runs with.
  const std::string library = machine->SystemDir() + "\\Sandrovel.dll";
  ASSERT_TRUE(machine->MoveFile(library, library + ".aside", false));
  const Run without = runQuellant("sndvl_installed_quellant_without_library.png");
  EXPECT_EQ(without.status, 1) << without.output;
  EXPECT_THAT(without.output, HasSubstr("The library Sandrovel.dll was not found in: "));
  EXPECT_FALSE(std::filesystem::exists(without.shot));
  ASSERT_TRUE(machine->MoveFile(library + ".aside", library, false));
}

}  // namespace
