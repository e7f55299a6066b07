// The product's before-install wizard and readme page, run from the product's own
// definition through the real modal loop in a machine seeded with the IDEs: the IDE
// boxes follow the IDEs found, an empty choice only warns, the summary follows the
// choice after going back, and a screenshot of every product page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

#include "installer/engine/InstallComponentSeam.h"
#include "installer/engine/cmp_TInstallContainer.h"
#include "installer/wizard/dlgcmp_TBaseContainer.h"
#include "installer/wizard/dlgcmp_ToolkitDialogs.h"
#include "installer/wizard/ordlg_SelectDestination.h"
#include "installer/wizard/ordlg_WelcomeDlg.h"
#include "installer/wizard/product/DelphiVer.h"
#include "installer/wizard/product/InstallCheck.h"
#include "installer/wizard/product/ReadMe.h"
#include "installer/wizard/product/SndvlInstallDefinition.h"
#include "installer/wizard/product/SndvlInstallMain.h"
#include "platform/core/FormReader.h"
#include "platform/core/FormText.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/DialogService.h"
#include "platform/machine/MachineFolder.h"
#include "tests/installer/wizard/ModalDriverSupport.h"
#include "tests/installer/wizard/WizardTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TBaseInstallForm* CurrentPage(ModalDriver::Window& w) {
  auto* wizard = dynamic_cast<TBaseFormContainer*>(w.Widget());
  return wizard != nullptr ? wizard->CurrentPage() : dynamic_cast<TBaseInstallForm*>(w.Widget());
}

void ClickOnPage(ModalDriver::Window& w, const char* name) {
  TBaseInstallForm* page = CurrentPage(w);
  ASSERT_NE(page, nullptr);
  auto* button = page->findChild<QPushButton*>(name);
  ASSERT_NE(button, nullptr) << name;
  ASSERT_FALSE(button->isHidden()) << name;
  button->click();
}

void Photograph(QWidget* window, const std::string& name) {
  const std::string file = std::string(SV_SHOT_DIR) + "/" + name + ".png";
  EXPECT_TRUE(window->grab().save(QString::fromStdString(file))) << file;
}

// "D3CB on enabled", "D4CB off disabled".
std::string BoxState(QCheckBox* box) {
  return QStringToAnsi(box->objectName()) + (box->isChecked() ? " on" : " off") +
         (box->isEnabled() ? " enabled" : " disabled");
}

// Records message boxes and answers them OK; modal forms (the wizard) run for real, so
// the modal driver sees them.
class MessageRecorder : public TDialogService {
 public:
  MessageRecorder() : previous_(SetDialogs(this)) {}
  ~MessageRecorder() override { SetDialogs(previous_); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
    shown.push_back({text, type, buttons});
    return mrOk;
  }
  struct Shown {
    std::string text;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
  };
  std::vector<Shown> shown;

 private:
  TDialogService* previous_;
};

class ProductPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRegistries();
    InitializeToolkitUnits();
    InitializeProductUnits();
    RegisterMainFormClasses();
  }
  void TearDown() override {
    driver.Finish();
    EXPECT_THAT(driver.failures, IsEmpty());
    if (form) SetCurrentInstallComponent(previous_);
    form.reset();
    ClearRegistries();
  }
  void SeedIDE(const std::string& version, const std::string& root) {
    machine->Registry().WriteString(RegRoot::LocalMachine, "SOFTWARE\\Borland\\Delphi\\" + version, "RootDir", root);
  }
  // The product's main form, current, with its whole definition.
  void MakeMainForm() {
    TFormObject tree = ParseFormText(SndvlInstallDefinitionText());
    form = std::make_unique<TMainForm>();
    ReadComponentText(FormTextOf(tree), form.get());
    form->DoCreate();
    SetMainForm(form.get());
    previous_ = SetCurrentInstallComponent(dynamic_cast<TInstallComponentSeam*>(form->FindComponent("Install1")));
  }
  TDialogManager* Manager(const char* name) { return dynamic_cast<TDialogManager*>(form->FindComponent(name)); }
  std::vector<std::string> IncludedIDEFolders() {
    std::vector<std::string> included;
    for (const char* name : {"D3Base", "D3Full", "D3Help", "D4Base", "D4Full", "D4Help"}) {
      if (dynamic_cast<TInstallContainer*>(form->FindComponent(name))->Include()) included.push_back(name);
    }
    return included;
  }

  TemporaryMachineFolder machine;
  MessageRecorder dialogs;
  ModalDriver driver;
  std::unique_ptr<TMainForm> form;

 private:
  TInstallComponentSeam* previous_ = nullptr;
};

TEST_F(ProductPagesTest, OnlyVersion4GoingBackAndTheSummaryFollowingTheChoice) {
  SeedIDE("4.0", "C:\\Program Files\\Borland\\Delphi4");
  MakeMainForm();
  TDialogManager* before = Manager("DialogManager");
  ASSERT_NE(before, nullptr);
  const std::string folder = dynamic_cast<TInstallContainer*>(form->FindComponent("Install1"))->GetFullDestDir();
  // The pages in their order: welcome, licence, destination, IDE versions, confirmation.
  driver.Expect("Welcome", [](ModalDriver::Window& w) {
    auto* page = dynamic_cast<TWelcomeForm*>(CurrentPage(w));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->PreviousBtn->isHidden());
    Photograph(w.Widget(), "product_welcome");
    ClickOnPage(w, "NextBtn");
  });
  driver.Expect("Software license agreement", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Expect("Choose Destination Location", [folder](ModalDriver::Window& w) {
    auto* page = dynamic_cast<TSelectDestinationForm*>(CurrentPage(w));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->GroupBox1->isHidden());
    EXPECT_EQ(QStringToAnsi(page->edDestDir->text()), folder);
    Photograph(w.Widget(), "product_destination");
    ClickOnPage(w, "NextBtn");
  });
  driver.Expect("Delphi version selection", [](ModalDriver::Window& w) {
    auto* page = dynamic_cast<TIDEVersionDialog*>(CurrentPage(w));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(BoxState(page->D3CB), "D3CB off disabled");
    EXPECT_EQ(BoxState(page->D4CB), "D4CB on enabled");
    Photograph(w.Widget(), "product_ide_versions");
    ClickOnPage(w, "NextBtn");
  });
  driver.Expect("Confirm install details", [folder](ModalDriver::Window& w) {
    auto* page = dynamic_cast<TConfirmInstall*>(CurrentPage(w));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(QStringToAnsi(page->Memo1->toPlainText()),
              " \nSandrovel V4.2\n \nDelphi versions to install:\n     Delphi 4\n \nInstallation directory:\n" + folder);
    Photograph(w.Widget(), "product_confirm_install");
    ClickOnPage(w, "PreviousBtn");
  });
  // Back on the IDE page: clearing the only box only warns, and the page stays.
  driver.Expect("Delphi version selection", [](ModalDriver::Window& w) {
    auto* page = dynamic_cast<TIDEVersionDialog*>(CurrentPage(w));
    ASSERT_NE(page, nullptr);
    page->D4CB->setChecked(false);
    ClickOnPage(w, "NextBtn");
    EXPECT_EQ(CurrentPage(w), page);
    ClickOnPage(w, "CancelBtn");
  });
  driver.Start();
  // Cancel ends the wizard, and with it the installation, as an abort.
  try {
    before->RunWizard();
    ADD_FAILURE() << "the wizard ended without the abort";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Installation aborted by the user");
  }
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text,
            "Either no Delphi products are selected or present on this system. Installation is unable to proceed.");
  EXPECT_EQ(dialogs.shown[0].type, mtWarning);
  EXPECT_EQ(dialogs.shown[0].buttons, TMsgDlgButtons{mbOK});
  // The choice handed over before going back still stands; the empty one never did.
  EXPECT_THAT(IncludedIDEFolders(), ElementsAre("D4Base", "D4Full", "D4Help"));
}

TEST_F(ProductPagesTest, WithoutAnIDEBothBoxesAreClearedAndDisabled) {
  MakeMainForm();
  std::unique_ptr<TBaseDornwellForm> made(IDEVersionDialogClass().create(nullptr));
  auto* page = dynamic_cast<TIDEVersionDialog*>(made.get());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(BoxState(page->D3CB), "D3CB off disabled");
  EXPECT_EQ(BoxState(page->D4CB), "D4CB off disabled");
}

TEST_F(ProductPagesTest, AfterAGoodInstallTheReadmePageShowsTheProductsReadme) {
  MakeMainForm();
  TDialogManager* good = Manager("DialogManager1");
  ASSERT_NE(good, nullptr);
  driver.Expect("Installation complete", [](ModalDriver::Window& w) {
    auto* page = dynamic_cast<TReadMeDialog*>(CurrentPage(w));
    ASSERT_NE(page, nullptr);
    std::string readme(SndvlReadmeText());
    std::erase(readme, '\r');
    EXPECT_EQ(QStringToAnsi(page->Information->toPlainText()), readme);
    EXPECT_TRUE(page->Information->isReadOnly());
    // The only page: Finish, no Next.
    EXPECT_TRUE(page->NextBtn->isHidden());
    Photograph(w.Widget(), "product_readme");
    ClickOnPage(w, "FinishBtn");
  });
  driver.Start();
  good->RunWizard();
}

}  // namespace
