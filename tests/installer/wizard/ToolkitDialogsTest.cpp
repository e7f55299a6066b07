// The toolkit's progress and prompt windows: the status window's message stack, size
// and errors; the copy window's file and download status, its Cancel and its end with
// the pass; the change-disk form's prompt, path, Browse, Proceed and Cancel, driven
// through the real modal loop on a fresh machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QTimer>

#include "ModalDriverSupport.h"
#include "WizardTestSupport.h"
#include "installer/engine/exceptions_Dornwell.h"
#include "installer/engine/routines_FileSystem.h"
#include "installer/wizard/dlgcmp_ToolkitDialogs.h"
#include "installer/wizard/ordlg_ChangeDisk.h"
#include "installer/wizard/ordlg_CopyFile.h"
#include "installer/wizard/ordlg_InstallStatus.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Exception.h"
#include "platform/core/FormReader.h"
#include "platform/gui/AnsiText.h"
#include "platform/machine/MachineFolder.h"
#include "tests/support/ScopedInstallerState.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test builds its dialogs, sends install events to a dialog or its manager, and looks at the
// window that results. Modal windows are handled by the driver, whose steps must be queued and
// started before the event is sent, because that call blocks while the window is up. The
// registries are cleared on both sides of a test so that no manager or dialog carries over into
// the next one.
class ToolkitDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearRegistries(); }
  void TearDown() override {
    // Finish turns steps that never ran into failures, so it comes before the check. A test that
    // queued no step passes through unharmed.
    driver.Finish();
    EXPECT_THAT(driver.failures, IsEmpty());
    ClearRegistries();
    // At this point the locals of the test body are already destroyed, while the members of the
    // fixture still exist.
    EXPECT_EQ(CurrentDialogManager(), nullptr);
  }
  std::unique_ptr<TDialogManager> Manager(TManagerType type) {
    // The caller owns the manager. It refers to the fixture's install component, so it has to be
    // destroyed before the fixture's members are.
    auto m = std::make_unique<TDialogManager>(nullptr);
    m->SetName("Manager");
    m->ManagerType = type;
    m->SetContainer(&install.component);
    return m;
  }

  ScopedInstallerState installerState;
  InstallComponentDouble install;
  ModalDriver driver;
};

void Push(TInstallStatusDlg& dialog, const std::string& text) {
  // The parameter lives for this one call. The dialog has to keep its own copy of the text, since
  // an earlier message is shown again after a later one is popped.
  TMessageParameter message;
  message.Text = text;
  dialog.HandleInstallEvent(nullptr, TInstallEvent::ShowStatus, &message);
}

TEST_F(ToolkitDialogsTest, StatusWindowShowsTheTopOfItsMessageStack) {
  TInstallStatusDlg dialog(nullptr);
  dialog.SetName("InstallStatusDlg");
  // A pop before any push hides nothing and makes no window.
  dialog.HandleInstallEvent(nullptr, TInstallEvent::HideStatus, nullptr);
  EXPECT_EQ(dialog.StatusForm(), nullptr);

  Push(dialog, "Reading the setup information");
  TInstallStatusForm* form = dialog.StatusForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(QStringToAnsi(form->lblMessage->text()), "Reading the setup information");
  Photograph(form, "toolkit_status_window");
  // Kept for two comparisons: the longer message must widen the window, and popping it must bring
  // back exactly this width.
  const int firstWidth = form->width();

  Push(dialog, "Registering the package with the development environment");
  EXPECT_EQ(QStringToAnsi(form->lblMessage->text()), "Registering the package with the development environment");
  EXPECT_GT(form->width(), firstWidth);
  // The oldest message comes first; the last one is the one shown.
  EXPECT_THAT(dialog.Messages(), ElementsAre("Reading the setup information",
                                             "Registering the package with the development environment"));

  dialog.HandleInstallEvent(nullptr, TInstallEvent::HideStatus, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(dialog.CurrentMessage(), "Reading the setup information");
  EXPECT_EQ(QStringToAnsi(form->lblMessage->text()), "Reading the setup information");
  EXPECT_EQ(form->width(), firstWidth);  // sized to the message again

  dialog.HandleInstallEvent(nullptr, TInstallEvent::HideStatus, nullptr);
  // The last pop hides the window but does not destroy it, which is why form can still be used
  // here and is compared with the window shown for the next message.
  EXPECT_FALSE(form->isVisible());
  EXPECT_THAT(dialog.Messages(), IsEmpty());
  // The same window comes back for the next message.
  Push(dialog, "Again");
  EXPECT_EQ(dialog.StatusForm(), form);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(ToolkitDialogsTest, StatusWindowIsSizedToItsMessageAndCentred) {
  TInstallStatusDlg dialog(nullptr);
  // The first message is not popped, so the second is pushed on top of it and the same window has
  // to be sized and centred anew.
  for (const char* text : {"Short", "A much longer message that still fits on one line of the screen"}) {
    SCOPED_TRACE(text);
    Push(dialog, text);
    TInstallStatusForm* form = dialog.StatusForm();
    // Measured with the form's own font, so the expected width follows whatever font the machine
    // supplies.
    const int textWidth = QFontMetrics(form->font()).horizontalAdvance(QString::fromLatin1(text));
    // Each x counts from the control's parent, so the offsets add up to the text's distance from
    // the window's left edge, and 25 is added to that. A text 100 wide with offsets of 2, 3 and 10
    // gives a window 140 wide.
    const int expectedWidth = textWidth + form->OuterPanel->x() + form->MessagePanel->x() + form->lblMessage->x() + 25;
    EXPECT_EQ(form->width(), expectedWidth);
    EXPECT_EQ(form->height(), 58);
    // The exact centre can fall on a half pixel, hence the tolerance. On a screen 1920 wide, a
    // window of 331 belongs at 794.5, and both 794 and 795 pass.
    EXPECT_NEAR(form->x(), ScreenWidth() / 2.0 - expectedWidth / 2.0, 0.5);
    EXPECT_NEAR(form->lblMessage->y(), 58 / 2.0 - form->lblMessage->height() / 2.0, 0.5);
    EXPECT_FALSE(form->lblMessage->wordWrap());
    // Every message is looked up as English again.
    EXPECT_EQ(dialog.SourceLanguage, dnlEnglish);
  }
}

TEST_F(ToolkitDialogsTest, StatusNoticeNeedsAMessageParameter) {
  TInstallStatusDlg dialog(nullptr);
  dialog.SetName("InstallStatusDlg");
  // A genuine notice object of the wrong kind, to tell a type error apart from a missing
  // parameter.
  TDiskParameter notAMessage;
  struct Case {
    void* param;
    const char* message;
  };
  // The event takes an untyped pointer, so the object is converted to TObject* first; the address
  // passed on is then that of the base class.
  const Case cases[] = {
      {nullptr, "InstallStatusDlg got a nil PO parameter"},
      {static_cast<TObject*>(&notAMessage), "The PO object passed to InstallStatusDlg is not a TMessageParameter object"},
  };
  for (const Case& c : cases) {
    try {
      dialog.HandleInstallEvent(nullptr, TInstallEvent::ShowStatus, c.param);
      ADD_FAILURE() << c.message;
    } catch (const IException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // Both refusals come before any window is made.
  EXPECT_EQ(dialog.StatusForm(), nullptr);
  // With a manager the component leaves status notices alone.
  auto manager = Manager(dmBeforeInstall);
  dialog.SetDialogManager(manager.get());
  // The same null parameter that raised an error above is accepted now: with a manager set, the
  // component does not look at it.
  dialog.HandleInstallEvent(nullptr, TInstallEvent::ShowStatus, nullptr);
  EXPECT_EQ(dialog.StatusForm(), nullptr);
}

TEST_F(ToolkitDialogsTest, CopyWindowShowsFileAndDownloadStatusAndEndsWithThePass) {
  auto manager = Manager(dmDuringCopyFiles);
  TCopyFileDlg dialog(nullptr);
  // The dialog was given no manager explicitly; it attached itself while being constructed. The
  // manager therefore has to be created first.
  ASSERT_EQ(dialog.DialogManager(), manager.get());
  TFileStatusParameter file;
  file.FileName = "C:\\Sandrovel\\Quellant.exe";
  file.FilePercentDone = 40;
  file.ContainerPercentDone = 15;
  // The manager makes the window on the first status notice, so none exists before this line.
  manager->HandleInstallEvent(nullptr, TInstallEvent::FileStatus, &file);
  ASSERT_EQ(manager->DuringCopyForms().size(), 1U);
  auto* form = dynamic_cast<TCopyFileForm*>(manager->DuringCopyForms()[0]);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(QStringToAnsi(form->lblCopyingFile->text()), "C:\\Sandrovel\\Quellant.exe");
  // The upper figure is the current file's progress, 40, and the other the whole container's, 15.
  // Different values show that the bars are not swapped.
  EXPECT_EQ(form->ProgressBar1->value(), 40);
  EXPECT_EQ(form->ProgressBar2->value(), 15);
  EXPECT_TRUE(form->TransferBitmap->isHidden());
  // Placed by the component: 474 by 146, centred at the bottom, 30 above it.
  EXPECT_EQ(form->size(), QSize(474, 146));
  // nearbyint rounds halves to the even number under the default rounding mode. A screen 1023 wide
  // gives 274.5 and so 274; one 1025 wide gives 275.5 and so 276.
  EXPECT_EQ(form->geometry().x(), static_cast<int>(std::nearbyint(ScreenWidth() / 2.0 - 474 / 2.0)));
  // With a screen height of 768 and a caption of 20, the top is 768 - 20 - 146 - 30 = 572.
  EXPECT_EQ(form->geometry().y(), ScreenHeight() - CaptionHeight() - 146 - 30);
  Photograph(form, "toolkit_copy_window");

  TDownloadStatusParameter download;
  download.FileName = "files.2";
  download.PercentDone = 70;
  manager->HandleInstallEvent(nullptr, TInstallEvent::DownloadStatus, &download);
  EXPECT_EQ(QStringToAnsi(form->lblCopyingFile->text()), "files.2");
  EXPECT_EQ(form->ProgressBar1->value(), 70);
  // This notice sets no container figure, so the second bar has to keep the 15 from the file
  // notice.
  EXPECT_EQ(form->ProgressBar2->value(), 15);  // the total stays
  EXPECT_FALSE(form->TransferBitmap->isHidden());
  Photograph(form, "toolkit_copy_window_download");

  // The end of the pass closes the window; the next pass makes a new one.
  manager->HandleInstallEvent(nullptr, TInstallEvent::PassEnded, nullptr);
  // Objects released with deleteLater are destroyed by an event loop, and none runs in this test,
  // so the pending deletions are delivered by hand. The list of forms is checked after that.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_THAT(manager->DuringCopyForms(), IsEmpty());
  manager->HandleInstallEvent(nullptr, TInstallEvent::FileStatus, &file);
  ASSERT_EQ(manager->DuringCopyForms().size(), 1U);
  EXPECT_NE(manager->DuringCopyForms()[0], nullptr);
  manager->HandleInstallEvent(nullptr, TInstallEvent::PassEnded, nullptr);
  // Delivered once more so that the second window is gone before the manager and the dialog go out
  // of scope.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ToolkitDialogsTest, CopyWindowCancelStopsOnlyWhenTheUserAgrees) {
  auto manager = Manager(dmDuringCopyFiles);
  TCopyFileDlg dialog(nullptr);
  TFileStatusParameter file;
  // A notice with nothing filled in is enough to bring the window up.
  manager->HandleInstallEvent(nullptr, TInstallEvent::FileStatus, &file);
  auto* form = dynamic_cast<TCopyFileForm*>(manager->DuringCopyForms().at(0));
  ASSERT_NE(form, nullptr);
  install.abortAnswer = false;
  form->CancelBtn->click();
  EXPECT_EQ(install.abortQuestions, 1);
  // A refused question must leave both the archive and the downloads running, and the window open
  // for the second click.
  EXPECT_FALSE(SharedArchiveAborted());
  EXPECT_FALSE(install.downloadsAborted);
  install.abortAnswer = true;
  form->CancelBtn->click();
  // Agreeing stops the unpacking and the downloads together; setting just one of them would leave
  // the other going.
  EXPECT_TRUE(SharedArchiveAborted());
  EXPECT_TRUE(install.downloadsAborted);
  manager->HandleInstallEvent(nullptr, TInstallEvent::PassEnded, nullptr);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Adds a change-disk manager, its dialog and the parameters of a disk request to the toolkit
// fixture. The request and its answer share one object: the form reads the disk number and path
// from disk, and the path the user settles on is written back there.
class ChangeDiskTest : public ToolkitDialogsTest {
 protected:
  void SetUp() override {
    // The base part clears the registries, so it runs before the dialog is created.
    ToolkitDialogsTest::SetUp();
    dialogOwner = std::make_unique<TChangeDiskDlg>(nullptr);
    file = MakeInstallFile();
    disk.NewDisk = 2;
    disk.Path = "A:\\";
    // The list borrows both objects and owns neither. The install file comes first and the disk
    // parameter second.
    list = {AsObject(file.get()), &disk};
  }
  TemporaryMachineFolder machine;
  // Initialised before SetUp runs, so the manager already exists when the dialog is created there.
  // Manager() needs the install component, which is ready because the base class is constructed
  // first. On the way out the dialog is destroyed before the manager.
  std::unique_ptr<TDialogManager> manager = Manager(dmChangeDisk);
  std::unique_ptr<TChangeDiskDlg> dialogOwner;
  std::unique_ptr<TComponent> file;
  TDiskParameter disk;
  TNoticeList list;
};

TEST_F(ChangeDiskTest, ProceedGoesOnWithThePathShown) {
  ASSERT_EQ(dialogOwner->DialogManager(), manager.get());
  driver.Expect("Setup needs the next disk", [](ModalDriver::Window& w) {
    w.CheckText("PromptLabel", "Please insert disk number 2");
    w.CheckText("PathEdit", "A:\\");
    // The path cannot be typed here; Browse is the way to change it.
    EXPECT_TRUE(w.Find<QLineEdit>("PathEdit")->isReadOnly());
    EXPECT_EQ(w.Widget()->focusWidget(), w.Find<QPushButton>("ProceedBtn"));
    EXPECT_EQ(w.Widget()->size(), QSize(413, 178));
    Photograph(w.Widget(), "toolkit_change_disk");
    w.Click("ProceedBtn");
  });
  // Started before the event is sent, because HandleInstallEvent does not return until the form
  // has been answered.
  driver.Start();
  manager->HandleInstallEvent(nullptr, TInstallEvent::NewDisk, &list);
  EXPECT_EQ(disk.Path, "A:\\");
}

TEST_F(ChangeDiskTest, BrowseTakesAnotherFolder) {
  machine->MapDrive('D', "cdrom");
  // Made as "Disk2" on the host but picked below as "d:\disk2"; the form is expected to show the
  // spelling found on the disk, "D:\Disk2".
  std::filesystem::create_directories(machine->HostPath("D:\\") / "Disk2");
  driver.Expect("Setup needs the next disk", [](ModalDriver::Window& w) {
    // Clicked once the step is over: the browser runs a modal loop of its own.
    QPushButton* browse = w.Find<QPushButton>("BrowseBtn");
    // A direct click would hold this step, and with it the driver's own tick, inside the browser's
    // loop. Until the browser is up, the driver keeps seeing the same window with the same caption
    // and waits.
    QTimer::singleShot(0, browse, [browse] { browse->click(); });
  });
  driver.Expect("Browse for Folder", [](ModalDriver::Window& w) {
    auto* browser = dynamic_cast<TFolderBrowserWindow*>(w.Widget());
    // A failure here leaves this action but not the browser; the driver then waits for the next
    // caption and ends the window once the time limit has passed.
    ASSERT_NE(browser, nullptr);
    // Neither the create button nor the path edit.
    EXPECT_EQ(w.Find<QPushButton>("CreateButton"), nullptr);
    EXPECT_EQ(w.Find<QLineEdit>("PathEdit"), nullptr);
    EXPECT_EQ(browser->SelectedPath(), "A:\\");  // opens at the path shown
    EXPECT_TRUE(browser->SelectPath("d:\\disk2"));
    Photograph(browser, "toolkit_folder_browser_plain");
    w.Click("OKBtn");
  });
  // The form has the same caption as in the first step, so the queue order alone tells the two
  // visits apart.
  driver.Expect("Setup needs the next disk", [](ModalDriver::Window& w) {
    w.CheckText("PathEdit", "D:\\Disk2");
    w.Click("ProceedBtn");
  });
  driver.Start();
  manager->HandleInstallEvent(nullptr, TInstallEvent::NewDisk, &list);
  EXPECT_EQ(disk.Path, "D:\\Disk2");
}

TEST_F(ChangeDiskTest, CancelEndsTheInstallWhenTheUserAgrees) {
  install.abortAnswer = false;
  driver.Expect("Setup needs the next disk", [&](ModalDriver::Window& w) {
    // The click returns after the question has been answered, so its effect can be checked on the
    // next line.
    w.Click("CancelBtn");
    EXPECT_EQ(install.abortQuestions, 1);
    EXPECT_TRUE(w.Widget()->isVisible());  // still asking
    // Changed between the two clicks, so that one window sees first a refusal and then an
    // agreement.
    install.abortAnswer = true;
    w.Click("CancelBtn");
  });
  driver.Start();
  // An agreed cancel reaches the caller as an exception out of the event, so code after a disk
  // request is not run with a disk that was never inserted.
  EXPECT_THROW(manager->HandleInstallEvent(nullptr, TInstallEvent::NewDisk, &list), EAIUserAbort);
  EXPECT_EQ(install.abortQuestions, 2);
}

}  // namespace

namespace {

class DefinitionRoot : public TComponent {
 public:
  using TComponent::TComponent;
  // The same name appears in the registration and in the first line of the definition text; the
  // three have to match.
  std::string_view ClassName() const override { return "DefinitionRoot"; }
};

// The toolkit's components as an install definition lists them, with the defaults they
// keep when a property is not written.
TEST_F(ToolkitDialogsTest, ToolkitDialogsAreReadFromADefinition) {
  // Classes are looked up by name while the text is read, so they are registered before the reader
  // is called.
  RegisterToolkitDialogClasses();
  TClassBuilder<DefinitionRoot>("DefinitionRoot", "TComponent").Creatable();
  TClassBuilder<TestInstallComponent>("TestInstallComponent", "TInstallContainer").Creatable();
  // Receives the components that the definition lists; the test finds them here by name and
  // deletes none of them itself.
  DefinitionRoot root;
  ReadComponentText(
      "object Root: DefinitionRoot\n"
      "  object Install1: TestInstallComponent\n"
      "  end\n"
      "  object DialogManager: TDialogManager\n"
      "    Container = Install1\n"
      "  end\n"
      "  object DialogManager3: TDialogManager\n"
      "    Container = Install1\n"
      "    ManagerType = dmDuringCopyFiles\n"
      "  end\n"
      "  object LicenseDlg: TLicenseDlg\n"
      "    Container = Install1\n"
      "    DialogManager = DialogManager\n"
      "    Order = 10\n"
      "    LicenseAgreement.Strings = (\n"
      "      'First line'\n"
      "      'Second line')\n"
      "  end\n"
      "  object CopyFileDlg: TCopyFileDlg\n"
      "    Container = Install1\n"
      "    DialogManager = DialogManager3\n"
      "    RelativeLeftOffset = 0\n"
      "  end\n"
      "  object ChangeDiskDlg: TChangeDiskDlg\n"
      "    Container = Install1\n"
      "  end\n"
      "  object RebootDlg: TRebootDlg\n"
      "    Container = Install1\n"
      "  end\n"
      "  object BadInstallationDlg: TBadInstallationDlg\n"
      "    Container = Install1\n"
      "  end\n"
      "  object InstallStatusDlg: TInstallStatusDlg\n"
      "    Container = Install1\n"
      "    AutoTranslate = False\n"
      "  end\n"
      "end\n",
      &root);
  // The cast checks the class as well as the name: a component of another type under this name
  // would give null too.
  auto* licence = dynamic_cast<TLicenseDlg*>(root.FindComponent("LicenseDlg"));
  auto* copy = dynamic_cast<TCopyFileDlg*>(root.FindComponent("CopyFileDlg"));
  auto* status = dynamic_cast<TInstallStatusDlg*>(root.FindComponent("InstallStatusDlg"));
  ASSERT_NE(licence, nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(status, nullptr);
  ASSERT_NE(dynamic_cast<TChangeDiskDlg*>(root.FindComponent("ChangeDiskDlg")), nullptr);
  // The definition writes no Order for this dialog or the next, so 10 is the default they keep.
  EXPECT_EQ(dynamic_cast<TRebootDlg*>(root.FindComponent("RebootDlg"))->Order, 10);
  EXPECT_EQ(dynamic_cast<TBadInstallationDlg*>(root.FindComponent("BadInstallationDlg"))->Order, 10);
  EXPECT_EQ(licence->Order, 10);
  EXPECT_THAT(licence->LicenseAgreement, ElementsAre("First line", "Second line"));
  // The text holds just a name; the reader has turned it into the component of that name.
  EXPECT_EQ(licence->DialogManager(), root.FindComponent("DialogManager"));
  EXPECT_EQ(copy->DialogManager(), root.FindComponent("DialogManager3"));
  // Width, height, position and top offset are not written in the definition and keep the
  // component's defaults. The left offset is written, as 0.
  EXPECT_EQ(copy->Width, 474);
  EXPECT_EQ(copy->Height, 146);
  EXPECT_EQ(copy->Position, dnpBottomCenter);
  EXPECT_EQ(copy->RelativeTopOffset, 30);
  EXPECT_EQ(copy->RelativeLeftOffset, 0);
  EXPECT_FALSE(status->AutoTranslate);
  // Two managers stand in the definition, but the status dialog names neither and stays without
  // one. That matters, since with a manager it would ignore status notices.
  EXPECT_EQ(status->DialogManager(), nullptr);
}

}  // namespace
