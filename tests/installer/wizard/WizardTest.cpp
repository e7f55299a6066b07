// Wizards run by a before-install manager, driven through their real modal loop: page
// order, navigation, the ways a wizard may and may not end, and a page that raises.
// One run is photographed over the main window's backdrop with its rotated label.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPushButton>

#include "ModalDriverSupport.h"
#include "WizardTestSupport.h"
#include "installer/engine/cmp_Rotate3DLabel.h"
#include "installer/engine/cmp_TBackDrop.h"
#include "installer/engine/exceptions_Dornwell.h"
#include "installer/wizard/dlgcmp_TBaseContainer.h"
#include "platform/gui/AnsiText.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs wizards through their real modal loop and checks how they page, end and clean up. The tests
// put page classes into the shared registry, queue a driver step for each page they expect, start
// the driver and only then run the manager, because the run does not return until the wizard is
// over and the clicks must come from inside it. The helper here delivers pending deferred deletes
// before it looks at the top-level windows, so a wizard already given up with deleteLater is not
// counted as left over. The fixture makes that check after every test.
bool AnyWizardWindow() {
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (dynamic_cast<TBaseFormContainer*>(w) != nullptr) return true;
  }
  return false;
}

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.SetName("BeforeInstall");
    // This is also the default type of TestPageClass, so pages registered without a type belong to
    // this manager.
    manager.ManagerType = dmBeforeInstall;
    manager.SetContainer(&install.component);
  }
  // The driver must finish before its failures are read. The registries outlive the fixture, so
  // they are emptied here, or the next test's wizard would show this test's pages. The last two
  // checks also cover runs that ended with an exception.
  void TearDown() override {
    driver.Finish();
    EXPECT_THAT(driver.failures, IsEmpty());
    ClearRegistries();
    EXPECT_EQ(CurrentDialogManager(), nullptr);
    EXPECT_FALSE(AnyWizardWindow());
  }
  // Three pages registered A, B, C with orders 5, 5 and 3.
  void RegisterThreePages() {
    RegisterPageClass(TestPageClass("A", 5), nullptr);
    RegisterPageClass(TestPageClass("B", 5), nullptr);
    RegisterPageClass(TestPageClass("C", 3), nullptr);
  }
  static void Next(ModalDriver::Window& w) { w.Click("NextBtn"); }

  // Declared before the manager, so it is destroyed after it: the manager is given a pointer to
  // the component inside.
  InstallComponentDouble install;
  TDialogManager manager{nullptr};
  ModalDriver driver;
};

TEST_F(WizardTest, ThreePagesAreShownInOrderAndThreeNextsFinish) {
  RegisterThreePages();
  // The exchange sort is not stable: orders 5, 5, 3 in registry order A, B, C end as
  // C, B, A.
  driver.Expect("C", [](ModalDriver::Window& w) {
    EXPECT_EQ(dynamic_cast<TBaseFormContainer*>(w.Widget())->PageCount(), 3);
    ClickOnPage(w, "NextBtn");
  });
  driver.Expect("B", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Expect("A", [](ModalDriver::Window& w) {
    auto* page = dynamic_cast<TBaseFormContainer*>(w.Widget())->CurrentPage();
    EXPECT_TRUE(page->IsLast());
    EXPECT_FALSE(page->IsFirst());
    ClickOnPage(w, "NextBtn");
  });
  driver.Start();
  // Enters through the install event, while the other tests call RunWizard directly.
  manager.HandleInstallEvent(nullptr, TInstallEvent::BeforeInstall, nullptr);
  // A single exchange of A and C sorts 5, 5, 3 into 3, 5, 5, and it carries A past its equal B.
  EXPECT_THAT(driver.seen, ElementsAre("C", "B", "A"));
}

// Orders 1 to 4 with pages 2 and 4 skipped. Next on One passes page 2 to reach Three, Back on
// Three passes it again to reach One, and the second visit to Three ends the run.
TEST_F(WizardTest, BackReturnsAndSkippedPagesArePassedBothWays) {
  RegisterPageClass(TestPageClass("One", 1), nullptr);
  RegisterPageClass(TestPageClass("Skipped", 2, dmBeforeInstall, [](TestPage* p) { p->skip = true; }), nullptr);
  RegisterPageClass(TestPageClass("Three", 3), nullptr);
  RegisterPageClass(TestPageClass("SkippedToo", 4, dmBeforeInstall, [](TestPage* p) { p->skip = true; }), nullptr);
  driver.Expect("One", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Expect("Three", [](ModalDriver::Window& w) {
    auto* wizard = dynamic_cast<TBaseFormContainer*>(w.Widget());
    EXPECT_FALSE(wizard->IsLastPage());  // pages that would be skipped still count
    ClickOnPage(w, "BackBtn");
  });
  driver.Expect("One", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  // Only skipped pages follow: Next shows this page again and finishes.
  driver.Expect("Three", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Start();
  // No assertion follows, because the queued steps state the page order and TearDown reads the
  // driver's failures.
  manager.RunWizard();
}

TEST_F(WizardTest, CancelRaisesTheUserAbort) {
  RegisterThreePages();
  driver.Expect("C", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Expect("B", [](ModalDriver::Window& w) { ClickOnPage(w, "CancelBtn"); });
  driver.Start();
  EXPECT_THROW(manager.RunWizard(), EAIUserAbort);
  // The install component is asked exactly once. Its default answer, true, lets the abort go
  // ahead.
  EXPECT_EQ(install.abortQuestions, 1);
}

TEST_F(WizardTest, ACancelTheUserTakesBackKeepsTheWizard) {
  RegisterThreePages();
  // UserAbort now answers false, so Cancel leaves page C up. That is why C has two steps: one for
  // the refused cancel and one for the Next that follows.
  install.abortAnswer = false;
  driver.Expect("C", [](ModalDriver::Window& w) { ClickOnPage(w, "CancelBtn"); });
  driver.Expect("C", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Expect("B", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Expect("A", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Start();
  EXPECT_NO_THROW(manager.RunWizard());
}

TEST_F(WizardTest, ACloseRequestIsRefused) {
  RegisterThreePages();
  driver.Expect("C", [](ModalDriver::Window& w) {
    auto* wizard = dynamic_cast<TBaseFormContainer*>(w.Widget());
    // The wizard refuses both ways out tried here, a window close and a modal result set from
    // code. Only its pages can end it.
    EXPECT_FALSE(wizard->close());
    wizard->SetModalResult(mrCancel);
    // Pending events must run first, so that the checks below see the state after the wizard has
    // dealt with the result.
    QApplication::processEvents();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->ModalResult(), mrNone);
    ClickOnPage(w, "NextBtn");
  });
  driver.Expect("B", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Expect("A", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Start();
  manager.RunWizard();
}

TEST_F(WizardTest, APageWhoseNextRaisesEndsTheWizardAndTheExceptionComesOut) {
  RegisterPageClass(TestPageClass("Details", 1, dmBeforeInstall,
                                  [](TestPage* p) {
                                    // The Next button calls onNext before it moves on. Nothing
                                    // fills NameEdit in this test, so the handler throws and the
                                    // page change is never reached.
                                    p->onNext = [p] {
                                      if (p->NameEdit->text().isEmpty()) throw Exception("A name is needed");
                                    };
                                  }),
                    nullptr);
  driver.Expect("Details", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Start();
  try {
    manager.RunWizard();
    ADD_FAILURE() << "the page's exception did not come out";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "A name is needed");
  }
  // TearDown checks: no current manager, no wizard window.
}

TEST_F(WizardTest, PagesOfOtherManagersAndDisabledDialogsStayOut) {
  TDialogManager other(nullptr);
  other.ManagerType = dmAfterGoodInstall;
  other.SetContainer(&install.component);
  // The counters are static and still hold the pages of earlier tests in the same process.
  TestPage::created = TestPage::destroyed = 0;
  // The factory passes the manager type to the page's constructor, so the type can be read only
  // from a page that has been made.
  RegisterPageClass(TestPageClass("Done", 1, dmAfterGoodInstall), nullptr);  // made, then freed
  TestDialog attachedElsewhere(nullptr, TestPageClass("Elsewhere", 2));
  attachedElsewhere.SetDialogManager(&other);
  TestDialog disabled(nullptr, TestPageClass("Disabled", 3));
  disabled.SetDialogManager(&manager);
  disabled.enabled = false;
  TestDialog shown(nullptr, TestPageClass("Shown", 0));
  shown.SetDialogManager(&manager);
  // Differs from the class's order 0, so the check on the page shows which of the two wins.
  shown.Order = 9;
  shown.SetContainer(&install.component);
  driver.Expect("Shown", [&](ModalDriver::Window& w) {
    auto* page = dynamic_cast<TBaseFormContainer*>(w.Widget())->CurrentPage();
    EXPECT_EQ(page->Order, 9);  // the dialog's order
    EXPECT_EQ(page->DC, &shown);
    EXPECT_EQ(page->Container, &install.component);
    EXPECT_EQ(shown.Form(), page);
    ClickOnPage(w, "NextBtn");
  });
  driver.Start();
  manager.RunWizard();
  // Of four registered classes two are made: Done, which is dropped for its type, and Shown. The
  // dialogs that are disabled or attached to another manager are ruled out before a page is made.
  EXPECT_EQ(TestPage::created, 2);
  EXPECT_EQ(TestPage::destroyed, 2);
  EXPECT_EQ(shown.Form(), nullptr);  // cleared with the wizard
}

TEST_F(WizardTest, NoPagesShowNothingAndBuildPagesNeedsAManager) {
  driver.Start();
  manager.RunWizard();
  // This container is made outside a manager's run, so there is no current manager when its pages
  // are built.
  TBaseFormContainer wizard;
  try {
    wizard.BuildPages();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The current dialog manager is not defined");
  }
}

TEST_F(WizardTest, WizardPlacementCutsTheCentringHalf) {
  RegisterThreePages();
  manager.Position = dnpBottomCenter;
  manager.RelativeTopOffset = 30;
  driver.Expect("C", [&](ModalDriver::Window& w) {
    EXPECT_EQ(w.Widget()->size(), QSize(478, 395));
    EXPECT_EQ(w.Widget()->y(), ScreenHeight() - CaptionHeight() - 395 - 30);
    // The cast drops the half pixel: a screen 1025 wide gives 512.5 - 239 = 273.5, so x is 273.
    EXPECT_EQ(w.Widget()->x(), static_cast<int>(ScreenWidth() / 2.0f - 478 / 2.0f));
    // Ends the run on the first page, so B and A need no steps and RunWizard throws the user
    // abort.
    dynamic_cast<TBaseFormContainer*>(w.Widget())->CurrentPage()->AbortWizard();
  });
  driver.Start();
  EXPECT_THROW(manager.RunWizard(), EAIUserAbort);
}

// The installer's main window: a backdrop over the whole client area with the
// product's name on a rotated label.
class MainWindowSketch : public QWidget {
 public:
  MainWindowSketch() {
    resize(800, 600);
    backdrop = new TBackdrop(this);
    // A child of the backdrop, so it is painted over it and is deleted along with it.
    label = new TRotate3DLabel(backdrop);
    label->setGeometry(20, 20, 120, 560);
    label->SetCaption("Quellant Setup");
    QFont f = label->font();
    f.setPointSize(28);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(255, 255, 0));
    label->setPalette(p);
    label->LabelStyle().SetAngle(90);
    label->LabelStyle().SetAStyle3D(A3dShadowed);
    label->LabelStyle().SetAHShadeOffSet(3);
    label->LabelStyle().SetAVShadeOffSet(3);
    label->LabelStyle().SetAShadeRightBottom(0x000000);
    label->SetAlignment(taCenter);
  }
  TBackdrop* backdrop;
  TRotate3DLabel* label;
};

TEST_F(WizardTest, ScreenshotOfAPageOverTheBackdrop) {
  MainWindowSketch main;
  main.show();
  RegisterPageClass(TestPageClass("Welcome", 1), nullptr);
  RegisterPageClass(TestPageClass("Destination", 2), nullptr);
  manager.Position = dnpCenter;
  driver.Expect("Welcome", [&](ModalDriver::Window& w) {
    auto* wizard = dynamic_cast<TBaseFormContainer*>(w.Widget());
    EXPECT_FALSE(wizard->CurrentPage()->findChild<QPushButton*>("BackBtn")->isEnabled());
    wizard->CurrentPage()->findChild<QLineEdit*>("NameEdit")->setText("C:\\Program Files\\Quellant");
    // Grabbing the main window renders only that widget and its children. The wizard is a window
    // of its own, so it is painted in below.
    QImage shot = main.grab().toImage();
    QPainter painter(&shot);
    // Centred, then moved 60 to the right: a wizard of 478 by 395 on 800 by 600 lands at x 161 +
    // 60 = 221 and y 102.
    const QPoint at((main.width() - wizard->width()) / 2 + 60, (main.height() - wizard->height()) / 2);
    // Grown by one pixel on each side and filled first, so a black frame one pixel wide remains
    // around the wizard.
    painter.fillRect(QRect(at, wizard->size()).adjusted(-1, -1, 1, 1), Qt::black);  // the dialog border
    painter.drawPixmap(at, wizard->grab());
    painter.end();
    const std::string file = std::string(SV_SHOT_DIR) + "/installer_wizard_page_over_backdrop.png";
    // Saving does not create the folder, so it must exist beforehand or this check fails.
    EXPECT_TRUE(shot.save(QString::fromStdString(file))) << file;
    ClickOnPage(w, "NextBtn");
  });
  driver.Expect("Destination", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
  driver.Start();
  manager.RunWizard();
}

}  // namespace
