// The product's before-install wizard and readme page, run from the product's own
// definition through the real modal loop in a machine seeded with the IDEs: the IDE
// boxes follow the IDEs found, an empty choice only warns, the summary follows the
// choice after going back, and a screenshot of every product page; the pages in German,
// where every text fits its label and the text boxes have the button-face colour.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>

#include "installer/engine/InstallComponentSeam.h"
#include "installer/engine/cmp_TInstallContainer.h"
#include "installer/engine/cmp_TTranslator.h"
#include "installer/engine/exceptions_Dornwell.h"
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

// German lines for the pages (Windows-1252), keyed to the English texts of the plain
// labels and captions, which the product's translator would carry in its English lines.
const std::vector<std::string> kEnglishLines = {
    "1;Welcome",
    "2;It is recommended that you have the latest version of your Borland software installed, as the installation "
    "of Demonstration versions may not be possible otherwise. In particular you should have Patch 3 for Delphi 4 "
    "installed.",
    "3;Confirm install details",
    "7;Sandrovel is about to install onto your computer. Check the following settings are correct and press 'Next'  "
    "to proceed or 'Previous' to  change",
    "9;Installation complete",
};
const std::vector<std::string> kGermanLines = {
    "1;Willkommen",
    "2;Es wird empfohlen, die neueste Version Ihrer Borland-Software installiert zu haben, da die Installation von "
    "Demonstrationsversionen sonst m\xF6glicherweise nicht m\xF6glich ist. Insbesondere sollte Patch 3 f\xFC"
    "r Delphi 4 installiert sein.",
    "3;Installationsdetails best\xE4tigen",
    "7;Sandrovel wird jetzt auf Ihrem Computer installiert. Pr\xFC" "fen Sie, ob die folgenden Einstellungen "
    "stimmen, und klicken Sie auf 'Weiter', um fortzufahren, oder auf 'Zur\xFC" "ck', um sie zu \xE4ndern.",
    "9;Installation abgeschlossen",
    "4;< Zur\xFC" "ck",
    "5;Weiter >",
    "6;Abbrechen",
    "72;Fertig stellen",
    "8;Die Installation ist abgeschlossen. Die folgende LIESMICH-Datei enth\xE4lt Informationen zu diesem Produkt, "
    "die m\xF6glicherweise nicht in der Hilfe stehen.",
    "10;Dieses Programm installiert Sandrovel auf Ihrem Computer.",
    "11;Es wird dringend empfohlen, alle Windows-Programme zu beenden, bevor Sie dieses Setup ausf\xFChren. Wenn "
    "Sie Programme schlie\xDF" "en m\xFCssen, klicken Sie auf Abbrechen, um das Setup zu verlassen, und schlie\xDF"
    "en Sie dann die Programme.",
    "12;Klicken Sie auf Weiter, um mit der Installation fortzufahren.",
};

// Every label of the page's text area shows its whole text: as high as its lines need,
// inside the area, and not covering the label under it.
void ExpectTextsFit(TToolkitPage* page) {
  QList<QLabel*> labels = page->TextArea->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
  for (qsizetype i = 0; i < labels.size(); ++i) {
    QLabel* label = labels[i];
    SCOPED_TRACE(QStringToAnsi(label->objectName()) + ": " + QStringToAnsi(label->text()));
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_LE(label->geometry().bottom(), page->TextArea->height());
    if (i + 1 < labels.size()) {
      EXPECT_GT(labels[i + 1]->y(), label->geometry().bottom());
    }
  }
}

// The colour a text box shows where it has no text (its bottom right corner).
QColor ShownBackground(QTextEdit* box) {
  const QImage image = box->viewport()->grab().toImage();
  return image.pixelColor(image.width() - 3, image.height() - 3);
}

// A page with a text box: its texts fit, the box shows the button face; photographed.
template <class Page>
void CheckTextBoxPage(ModalDriver::Window& w, QTextEdit* Page::*box, const std::string& shot) {
  auto* page = dynamic_cast<Page*>(CurrentPage(w));
  ASSERT_NE(page, nullptr);
  ExpectTextsFit(page);
  EXPECT_EQ(ShownBackground(page->*box).name(), QApplication::palette().color(QPalette::Button).name());
  Photograph(w.Widget(), shot);
}

TEST_F(ProductPagesTest, InGermanEveryTextFitsItsLabelAndTheTextBoxesHaveTheButtonFace) {
  SeedIDE("4.0", "C:\\Program Files\\Borland\\Delphi4");
  machine->Registry().WriteString(RegRoot::CurrentUser, "Control Panel\\International", "Locale", "00000407");
  MakeMainForm();
  auto* translator = dynamic_cast<TTranslator*>(form->FindComponent("MainTranslator"));
  ASSERT_NE(translator, nullptr);
  ASSERT_EQ(GlobalTranslator(), translator);
  translator->Language(dnlEnglish).Strings().Assign(kEnglishLines);
  translator->Language(dnlGerman).Strings().Assign(kGermanLines);
  ASSERT_NE(QApplication::palette().color(QPalette::Button), QColor(Qt::white));

  driver.Expect("Willkommen", [](ModalDriver::Window& w) {
    auto* page = dynamic_cast<TWelcomeForm*>(CurrentPage(w));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(QStringToAnsi(page->findChild<QLabel*>("Label3")->text()),
              "Klicken Sie auf Weiter, um mit der Installation fortzufahren.");
    ExpectTextsFit(page);
    Photograph(w.Widget(), "product_welcome_german");
    ClickOnPage(w, "NextBtn");
  });
  driver.Expect("Software license agreement", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Expect("Choose Destination Location", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Expect("Delphi version selection", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Expect("Installationsdetails best\xE4tigen", [](ModalDriver::Window& w) {
    CheckTextBoxPage<TConfirmInstall>(w, &TConfirmInstall::Memo1, "product_confirm_install_german");
    ClickOnPage(w, "CancelBtn");
  });
  driver.Start();
  EXPECT_THROW(Manager("DialogManager")->RunWizard(), EAIUserAbort);
  driver.Finish();

  driver.Expect("Installation abgeschlossen", [](ModalDriver::Window& w) {
    CheckTextBoxPage<TReadMeDialog>(w, &TReadMeDialog::Information, "product_readme_german");
    ClickOnPage(w, "FinishBtn");
  });
  driver.Start();
  Manager("DialogManager1")->RunWizard();
}

}  // namespace
