// The setup program's main form on the product's own definition, in a fresh machine
// seeded with the IDEs: the help folders follow the IDEs found, the IDE choice decides
// which IDE folders are installed (also when the user goes back and clears a version),
// the confirmation summary, and the package registration with the chosen IDEs only,
// recorded in the uninstall data also when it fails part way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "installer/engine/Uninstaller.h"
#include "installer/engine/cmp_TCustomInstall.h"
#include "installer/engine/cmp_TFileContainer.h"
#include "installer/wizard/product/SndvlInstallDefinition.h"
#include "installer/wizard/product/SndvlInstallMain.h"
#include "platform/core/FormReader.h"
#include "platform/core/FormText.h"
#include "platform/machine/MachineFolder.h"
#include "tests/installer/engine/MachineSnapshotSupport.h"

namespace {

using ::testing::ElementsAre;

constexpr char kRoot3[] = "C:\\Program Files\\Borland\\Delphi 3";
constexpr char kRoot4[] = "C:\\Program Files\\Borland\\Delphi4";

// The product's definition as the program embeds it.
std::string DefinitionText() {
  TFormObject tree = ParseFormText(SndvlInstallDefinitionText());
  return FormTextOf(tree);
}

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMainFormClasses();
    FreshMachine();
  }
  // Drops the machine folder and starts an empty one.
  void FreshMachine() {
    machine.reset();
    machine = std::make_unique<TemporaryMachineFolder>();
  }

  void SeedIDE(const std::string& version, const std::string& root) {
    RegistryStore& reg = (*machine)->Registry();
    reg.WriteString(RegRoot::LocalMachine, "SOFTWARE\\Borland\\Delphi\\" + version, "RootDir", root);
    const std::string user = "Software\\Borland\\Delphi\\" + version;
    for (const char* key : {"\\Known Packages", "\\Disabled Packages", "\\Library", "\\Palette"}) {
      reg.CreateKey(RegRoot::CurrentUser, user + key);
    }
  }
  void WriteHelpConfig(const std::string& windowsPath) {
    const std::filesystem::path host = (*machine)->HostPath(windowsPath);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << ":Link delphi.hlp\r\n";
  }
  std::string ReadHostFile(const std::string& windowsPath) {
    std::ifstream in((*machine)->HostPath(windowsPath), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The definition read onto a new main form, created.
  std::unique_ptr<TMainForm> MakeForm() {
    auto form = std::make_unique<TMainForm>();
    ReadComponentText(DefinitionText(), form.get());
    form->DoCreate();
    return form;
  }
  static TInstallContainer* Folder(TMainForm& form, const std::string& name) {
    return dynamic_cast<TInstallContainer*>(form.FindComponent(name));
  }
  static std::vector<std::string> IncludedIDEFolders(TMainForm& form) {
    std::vector<std::string> included;
    for (const char* name : {"D3Base", "D3Full", "D3Help", "D4Base", "D4Full", "D4Help"}) {
      if (Folder(form, name)->Include()) included.push_back(name);
    }
    return included;
  }

  std::unique_ptr<TemporaryMachineFolder> machine;
};

TEST_F(MainFormTest, TheDefinitionReadsOntoTheFormWithItsHandlersBound) {
  auto form = MakeForm();
  TCustomInstall* install = form->Install1();
  ASSERT_NE(install, nullptr);
  EXPECT_TRUE(install->OnBeforeNotifyGoodInstall);
  ASSERT_NE(form->PackageInstaller(), nullptr);
  int files = 0;
  for (int i = 0; i < form->ComponentCount(); ++i) files += dynamic_cast<TInstallFile*>(form->Components(i)) ? 1 : 0;
  EXPECT_EQ(files, 101);
  EXPECT_THAT(IncludedIDEFolders(*form), ElementsAre());
  form.reset();  // FormDestroy runs with the form still whole
}

TEST_F(MainFormTest, HelpFoldersAreTheHelpFoldersOfTheIDEsFound) {
  struct Case {
    const char* name;
    const char* root3;  // null: no such IDE
    const char* root4;
  };
  for (const Case& c : {Case{"both", kRoot3, kRoot4}, Case{"only version 4", nullptr, kRoot4},
                        Case{"none", nullptr, nullptr}}) {
    SCOPED_TRACE(c.name);
    FreshMachine();
    if (c.root3) SeedIDE("3.0", c.root3);
    if (c.root4) SeedIDE("4.0", c.root4);
    auto form = MakeForm();
    // Absolute folders: the product folder is not put in front of them.
    EXPECT_EQ(Folder(*form, "D3Help")->GetFullDestDir(), std::string(c.root3 ? c.root3 : "") + "\\Help");
    EXPECT_EQ(Folder(*form, "D4Help")->GetFullDestDir(), std::string(c.root4 ? c.root4 : "") + "\\Help");
  }
}

TEST_F(MainFormTest, TheChoiceDecidesTheIDEFoldersAlsoAfterGoingBack) {
  SeedIDE("3.0", kRoot3);
  SeedIDE("4.0", kRoot4);
  auto form = MakeForm();
  form->SelectIDEVersions(true, true);
  EXPECT_THAT(IncludedIDEFolders(*form), ElementsAre("D3Base", "D3Full", "D3Help", "D4Base", "D4Full", "D4Help"));
  // Back from the confirmation page, version 3 cleared: its files must not be
  // installed against the summary the user confirmed.
  form->SelectIDEVersions(false, true);
  EXPECT_THAT(IncludedIDEFolders(*form), ElementsAre("D4Base", "D4Full", "D4Help"));
  EXPECT_FALSE(form->Version3Chosen());
  EXPECT_TRUE(form->Version4Chosen());
}

TEST_F(MainFormTest, TheSummaryIsRebuiltFromTheChoiceAndTheDestination) {
  SeedIDE("4.0", kRoot4);
  auto form = MakeForm();
  std::vector<std::string> memo = {"stale line"};
  form->SelectIDEVersions(true, true);
  form->FillSummary(memo);
  const std::string programFiles = form->Install1()->GetFullDestDir();
  EXPECT_THAT(memo, ElementsAre(" ", "Sandrovel V4.2", " ", "Delphi versions to install:", "     Delphi 3",
                                "     Delphi 4", " ", "Installation directory:", programFiles));
  EXPECT_EQ(programFiles.substr(programFiles.size() - 10), "\\Sandrovel");

  form->SelectIDEVersions(false, true);
  form->Install1()->SetDestDirType(nullptr);
  form->Install1()->SetDestDir("D:\\Tools\\Sandrovel");
  form->FillSummary(memo);
  EXPECT_THAT(memo, ElementsAre(" ", "Sandrovel V4.2", " ", "Delphi versions to install:", "     Delphi 4", " ",
                                "Installation directory:", "D:\\Tools\\Sandrovel"));
}

TEST_F(MainFormTest, OnlyTheChosenIDEGetsThePackageItsPaletteAndItsHelp) {
  SeedIDE("3.0", kRoot3);
  SeedIDE("4.0", kRoot4);
  WriteHelpConfig(std::string(kRoot3) + "\\Help\\Delphi3.cfg");
  WriteHelpConfig(std::string(kRoot4) + "\\Help\\delphi4.ohl");
  auto form = MakeForm();
  form->SelectIDEVersions(false, true);
  form->Install1()->OnBeforeNotifyGoodInstall(form->Install1());

  RegistryStore& reg = (*machine)->Registry();
  const std::string package = form->Install1()->GetFullDestDir() + "\\Delphi4\\sndvlD44.bpl";
  EXPECT_EQ(reg.ReadString(RegRoot::CurrentUser, "Software\\Borland\\Delphi\\4.0\\Known Packages", package),
            std::optional<std::string>("Sandrovel"));
  EXPECT_EQ(reg.ReadString(RegRoot::CurrentUser, "Software\\Borland\\Delphi\\4.0\\Palette", "Data Access"),
            std::optional<std::string>("TSandrovel"));
  EXPECT_NE(ReadHostFile(std::string(kRoot4) + "\\Help\\delphi4.ohl").find(":Link sndvl.hlp"), std::string::npos);
  // Version 3 was not chosen: nothing of it changes.
  EXPECT_EQ(reg.ReadString(RegRoot::CurrentUser, "Software\\Borland\\Delphi\\3.0\\Palette", "Data Access"),
            std::nullopt);
  EXPECT_EQ(ReadHostFile(std::string(kRoot3) + "\\Help\\Delphi3.cfg"), ":Link delphi.hlp\r\n");
}

// Version 3 registers whole, version 4 fails at its search path (not text): what both
// changed before the failure is in the uninstall data, so the uninstall takes it back.
TEST_F(MainFormTest, ARegistrationThatFailsPartWayIsStillRecordedForTheUninstall) {
  SeedIDE("3.0", kRoot3);
  SeedIDE("4.0", kRoot4);
  WriteHelpConfig(std::string(kRoot3) + "\\Help\\Delphi3.cfg");
  RegistryStore& reg = (*machine)->Registry();
  reg.WriteString(RegRoot::CurrentUser, "Software\\Borland\\Delphi\\3.0\\Library", "SearchPath", "$(DELPHI)\\Lib");
  reg.WriteDWord(RegRoot::CurrentUser, "Software\\Borland\\Delphi\\4.0\\Library", "Search Path", 7);
  auto form = MakeForm();
  const std::vector<std::string> before = MachineSnapshot(**machine);  // the form keeps a key of its own
  form->SelectIDEVersions(true, true);
  EXPECT_THROW(form->Install1()->OnBeforeNotifyGoodInstall(form->Install1()), Exception);
  EXPECT_EQ(reg.ReadString(RegRoot::CurrentUser, "Software\\Borland\\Delphi\\4.0\\Palette", "Data Access"),
            std::optional<std::string>("TSandrovel"));
  form.reset();

  const TUninstallReport report = UninstallProduct("Sandrovel");
  EXPECT_THAT(report.problems, ::testing::IsEmpty());
  EXPECT_EQ(MachineSnapshot(**machine), before);
}

}  // namespace
