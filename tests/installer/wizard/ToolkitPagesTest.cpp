// The toolkit's wizard pages driven through the real modal loop: which buttons each page
// shows at each place in a wizard, the reboot question both ways, the licence page with
// and without a dialog manager, the pages whose units only register them bare, and a
// screenshot of every page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QPainter>

#include "ModalDriverSupport.h"
#include "WizardTestSupport.h"
#include "installer/engine/exceptions_Dornwell.h"
#include "installer/wizard/dlgcmp_TBaseContainer.h"
#include "installer/wizard/dlgcmp_ToolkitDialogs.h"
#include "installer/wizard/ordlg_ToolkitPages.h"
#include "platform/gui/AnsiText.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Which of "< Previous", "Next >" and "Finish" a page shows ("P", "N", "F").
std::string ShownButtons(TToolkitPage* page) {
  std::string shown;
  if (page->PreviousBtn != nullptr && !page->PreviousBtn->isHidden()) shown += "P";
  if (page->NextBtn != nullptr && !page->NextBtn->isHidden()) shown += "N";
  if (page->FinishBtn != nullptr && !page->FinishBtn->isHidden()) shown += "F";
  return shown;
}

class ToolkitPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRegistries();
    install.themeBitmap = ThemePicture();
  }
  // A picture for the left panel: a tall blue gradient with a white box.
  static std::string ThemePicture() {
    QImage image(110, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, 300);
    gradient.setColorAt(0, QColor(0, 40, 120));
    gradient.setColorAt(1, QColor(120, 170, 230));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawRect(30, 110, 50, 60);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
  }
  void TearDown() override {
    driver.Finish();
    EXPECT_THAT(driver.failures, IsEmpty());
    ClearRegistries();
    EXPECT_EQ(CurrentDialogManager(), nullptr);
  }
  // A manager of that type on the install component.
  std::unique_ptr<TDialogManager> Manager(TManagerType type) {
    auto m = std::make_unique<TDialogManager>(nullptr);
    m->ManagerType = type;
    m->SetContainer(&install.component);
    return m;
  }

  InstallComponentDouble install;
  ModalDriver driver;
};

// Every page at every place in a wizard: first and last, first of two, last of two, in
// the middle.
TEST_F(ToolkitPagesTest, ButtonsFollowThePlaceInTheWizard) {
  struct PageKind {
    const char* caption;
    TManagerType type;
    TFormClass (*formClass)();
    const char* alone;
    const char* first;
    const char* middle;
    const char* last;
  };
  const PageKind kinds[] = {
      {"Readme information", dmBeforeInstall, ReadmeFormClass, "N", "N", "PN", "PN"},
      {"Software license agreement", dmBeforeInstall, LicenseFormClass, "N", "N", "PN", "PN"},
      {"Reboot windows", dmReboot, RebootFormClass, "F", "N", "PN", "PF"},
      {"Setup complete", dmAfterGoodInstall, GoodInstallFormClass, "F", "N", "PN", "PF"},
      {"Setup incomplete", dmAfterBadInstall, BadInstallFormClass, "F", "N", "PN", "PF"},
  };
  struct Place {
    const char* name;
    bool before;
    bool after;
  };
  const Place places[] = {{"alone", false, false}, {"first", false, true}, {"middle", true, true}, {"last", true, false}};
  for (const PageKind& kind : kinds) {
    for (const Place& place : places) {
      SCOPED_TRACE(std::string(kind.caption) + ", " + place.name);
      ClearRegistries();
      auto manager = Manager(kind.type);
      if (place.before) RegisterPageClass(TestPageClass("Before", 1, kind.type), nullptr);
      RegisterPageClass(kind.formClass(), nullptr);
      if (place.after) RegisterPageClass(TestPageClass("After", 99, kind.type), nullptr);
      const std::string expected = place.before ? (place.after ? kind.middle : kind.last)
                                                : (place.after ? kind.first : kind.alone);
      if (place.before) driver.Expect("Before", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
      driver.Expect(kind.caption, [expected](ModalDriver::Window& w) {
        auto* page = dynamic_cast<TToolkitPage*>(CurrentPage(w));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(ShownButtons(page), expected);
        if (page->NextBtn != nullptr && !page->NextBtn->isHidden()) {
          // The window keeps it as its focus child even while another one is active.
          EXPECT_EQ(w.Widget()->focusWidget(), page->NextBtn);
          ClickOnPage(w, "NextBtn");
        } else {
          ClickOnPage(w, "FinishBtn");
        }
      });
      if (place.after) driver.Expect("After", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
      driver.Start();
      manager->RunWizard();
      driver.Finish();
    }
  }
}

TEST_F(ToolkitPagesTest, RebootPageShowsAndSetsTheRebootFlag) {
  struct Case {
    const char* name;
    bool rebootBefore;
    int shownItem;
    int chosenItem;  // -1: leave the selection
    bool rebootAfter;
  };
  const Case cases[] = {
      {"reboot asked, kept", true, 0, -1, true},
      {"no reboot asked, kept", false, 1, -1, false},
      {"reboot asked, user says no", true, 0, 1, false},
      {"no reboot asked, user says yes", false, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearRegistries();
    auto manager = Manager(dmReboot);
    TRebootDlg dialog(nullptr);
    EXPECT_EQ(dialog.DialogManager(), manager.get());
    install.reboot = c.rebootBefore;
    driver.Expect("Reboot windows", [&](ModalDriver::Window& w) {
      auto* page = dynamic_cast<TRebootForm*>(CurrentPage(w));
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->ItemIndex(), c.shownItem);
      EXPECT_EQ(install.reboot, c.rebootBefore);  // showing it changes nothing
      EXPECT_EQ(page->CancelBtn, nullptr);
      if (c.chosenItem >= 0) (c.chosenItem == 0 ? page->RGYes : page->RGNo)->click();
      ClickOnPage(w, "FinishBtn");
    });
    driver.Start();
    manager->HandleInstallEvent(nullptr, TInstallEvent::Reboot, nullptr);
    driver.Finish();
    EXPECT_EQ(install.reboot, c.rebootAfter);
  }
}

// Without a manager the reboot page shows itself at the reboot notice: no "< Previous",
// and "Next >" ends it.
TEST_F(ToolkitPagesTest, RebootDialogWithoutAManagerShowsThePageByItself) {
  TRebootDlg dialog(nullptr);
  ASSERT_EQ(dialog.DialogManager(), nullptr);
  install.reboot = true;
  driver.Expect("Reboot windows", [&](ModalDriver::Window& w) {
    auto* page = dynamic_cast<TRebootForm*>(w.Widget());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ShownButtons(page), "N");
    EXPECT_EQ(page->ItemIndex(), 0);
    EXPECT_EQ(page->width(), 470);
    EXPECT_EQ(page->height(), 475);
    Photograph(page, "toolkit_reboot_page");
    page->RGNo->click();
    w.Click("NextBtn");
  });
  driver.Start();
  dialog.HandleInstallEvent(nullptr, TInstallEvent::Reboot, nullptr);
  EXPECT_FALSE(install.reboot);
}

TEST_F(ToolkitPagesTest, LicenceDialogWithoutAManagerShowsItsAgreementAndCancelEndsTheInstall) {
  TLicenseDlg dialog(nullptr);
  dialog.SetName("LicenseDlg");
  dialog.LicenseAgreement = {"Use it well.", "Do not sell it \xE0 la carte."};
  EXPECT_EQ(dialog.Order, 20);
  // Other notices show nothing.
  dialog.HandleInstallEvent(nullptr, TInstallEvent::BeforeInstall, nullptr);
  driver.Expect("Software license agreement", [](ModalDriver::Window& w) {
    auto* page = dynamic_cast<TLicenseForm*>(w.Widget());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(QStringToAnsi(page->Agreement->toPlainText()), "Use it well.\nDo not sell it \xE0 la carte.");
    EXPECT_EQ(ShownButtons(page), "N");
    Photograph(page, "toolkit_license_page");
    w.Click("NextBtn");
  });
  driver.Start();
  dialog.HandleInstallEvent(nullptr, TInstallEvent::License, nullptr);
  driver.Finish();

  install.abortAnswer = false;
  driver.Expect("Software license agreement", [&](ModalDriver::Window& w) {
    w.Click("CancelBtn");  // the user goes on
    EXPECT_EQ(install.abortQuestions, 1);
    install.abortAnswer = true;
    w.Click("CancelBtn");
  });
  driver.Start();
  EXPECT_THROW(dialog.HandleInstallEvent(nullptr, TInstallEvent::License, nullptr), EAIUserAbort);
  EXPECT_EQ(install.abortQuestions, 2);
}

TEST_F(ToolkitPagesTest, LicenceDialogWithAManagerIsAPageOfTheBeforeInstallWizard) {
  auto manager = Manager(dmBeforeInstall);
  TLicenseDlg dialog(nullptr);
  ASSERT_EQ(dialog.DialogManager(), manager.get());
  dialog.LicenseAgreement = {"Terms."};
  RegisterPageClass(TestPageClass("Welcome", 5), nullptr);
  // Its own notice shows nothing: the manager shows the page.
  driver.Start();
  dialog.HandleInstallEvent(nullptr, TInstallEvent::License, nullptr);
  driver.Expect("Welcome", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Expect("Software license agreement", [](ModalDriver::Window& w) {
    auto* page = dynamic_cast<TLicenseForm*>(CurrentPage(w));
    EXPECT_EQ(QStringToAnsi(page->Agreement->toPlainText()), "Terms.");
    EXPECT_EQ(ShownButtons(page), "PN");  // the page shows "< Previous" again
    ClickOnPage(w, "PreviousBtn");
  });
  driver.Expect("Welcome", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Expect("Software license agreement", [](ModalDriver::Window& w) {
    Photograph(w.Widget(), "toolkit_license_in_wizard");
    ClickOnPage(w, "NextBtn");
  });
  driver.Start();
  manager->HandleInstallEvent(nullptr, TInstallEvent::BeforeInstall, nullptr);
}

TEST_F(ToolkitPagesTest, BadInstallDialogShowsItsPageAtTheBadInstallNotice) {
  TBadInstallationDlg dialog(nullptr);
  EXPECT_EQ(dialog.Order, 10);
  driver.Expect("Setup incomplete", [](ModalDriver::Window& w) {
    auto* page = dynamic_cast<TBadInstallForm*>(w.Widget());
    ASSERT_NE(page, nullptr);
    // Nothing refreshes the page shown by itself: "Finish" lies over "Next >" and either
    // ends it.
    EXPECT_EQ(ShownButtons(page), "NF");
    EXPECT_EQ(page->FinishBtn->geometry(), page->NextBtn->geometry());
    w.CheckText("Label1",
                "This software has not been properly installed and will not work correctly if you try to use it.");
    Photograph(page, "toolkit_bad_install_page");
    w.Click("FinishBtn");
  });
  driver.Start();
  dialog.HandleInstallEvent(nullptr, TInstallEvent::BadInstallFirst, nullptr);
}

// The readme and good-install units register their pages bare and their dialog units
// take them out again: with the toolkit's units started, no wizard shows them.
TEST_F(ToolkitPagesTest, ReadmeAndGoodInstallPagesNeverAppear) {
  InitializeToolkitUnits();
  // Only the welcome page, which has no dialog component, stays registered bare.
  ASSERT_EQ(PageClassCount(), 1);
  EXPECT_EQ(PageClassEntry(0)->formClass.name, "TWelcomeForm");
  EXPECT_EQ(PageClassEntry(0)->dialog, nullptr);
  EXPECT_THAT(DuringCopyFormClasses(), IsEmpty());
  EXPECT_THAT(ChangeDiskFormClasses(), IsEmpty());
  UnregisterPageClass(PageClassEntry(0));
  auto before = Manager(dmBeforeInstall);
  auto good = Manager(dmAfterGoodInstall);
  driver.Start();
  before->RunWizard();
  good->RunWizard();
  EXPECT_THAT(driver.seen, IsEmpty());
  // A dialog component's registration lives as long as the component.
  {
    TLicenseDlg licence(nullptr);
    EXPECT_EQ(PageClassCount(), 1);
    EXPECT_EQ(PageClassEntry(0)->dialog, &licence);
  }
  EXPECT_EQ(PageClassCount(), 0);
}

// Pictures of the pages no dialog component of the product shows.
TEST_F(ToolkitPagesTest, ReadmeAndGoodInstallPagesLookRight) {
  for (auto make : {ReadmeFormClass, GoodInstallFormClass}) {
    std::unique_ptr<TBaseDornwellForm> form(make().create(nullptr));
    auto* page = dynamic_cast<TToolkitPage*>(form.get());
    page->UpdateDisplay();
    page->show();
    QApplication::processEvents();
    EXPECT_EQ(page->size(), QSize(470, 368));
    Photograph(page, std::string("toolkit_") + QStringToAnsi(page->objectName()));
  }
}

}  // namespace
