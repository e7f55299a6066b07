// Dialog managers and dialog components: which notification does what, the parameter
// checks of the progress and disk notices, the registries, placement, and the life of
// the forms they show.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>

#include "ModalDriverSupport.h"
#include "WizardTestSupport.h"
#include "installer/engine/exceptions_Dornwell.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Errors.h"
#include "platform/core/FormReader.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Replaces the two actions that would open windows with entries in calls. HandleInstallEvent is
// inherited unchanged, so the choice of action under test is the real manager's.
class RecordingManager : public TDialogManager {
 public:
  using TDialogManager::TDialogManager;
  void RunWizard() override { calls.push_back("wizard"); }
  void ShowChangeDisk(TNoticeList*) override { calls.push_back("disk"); }
  std::vector<std::string> calls;
};

class DialogManagerTest : public ::testing::Test {
 protected:
  // Runs after the test's own locals are gone but before install is destroyed. The registries and
  // the current manager outlive a single test, so anything left in them would be seen by the next
  // one. Forms released through Qt's deferred deletion are freed here too, while install still
  // exists.
  void TearDown() override {
    ClearRegistries();
    SetCurrentDialogManager(nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  InstallComponentDouble install;
};

TEST_F(DialogManagerTest, EachManagerTypeAnswersOnlyItsNotifications) {
  const TManagerType types[] = {dmBeforeInstall, dmAfterGoodInstall, dmAfterBadInstall,
                                dmDuringCopyFiles, dmChangeDisk, dmReboot};
  // The order here is the column order of the expected table, just as types gives its rows. For
  // example, t = 4 and i = 4 pairs dmChangeDisk with NewDisk and expects "disk". A new id needs a
  // new column and a higher loop bound.
  const TInstallEvent ids[] = {TInstallEvent::BeforeInstall, TInstallEvent::AfterGoodInstall, TInstallEvent::AfterBadInstall, TInstallEvent::Reboot, TInstallEvent::NewDisk, TInstallEvent::PassEnded, TInstallEvent::Included};
  // Row by manager type: the action of each id above ("" for none).
  const char* expected[6][7] = {
      {"wizard", "", "", "", "", "", ""}, {"", "wizard", "", "", "", "", ""}, {"", "", "wizard", "", "", "", ""},
      {"", "", "", "", "", "", ""},       {"", "", "", "", "disk", "", ""}, {"", "", "", "wizard", "", "", ""},
  };
  for (int t = 0; t < 6; ++t) {
    for (int i = 0; i < 7; ++i) {
      SCOPED_TRACE(std::to_string(t) + " " + CodeText(ids[i]));
      // A fresh manager for each pair keeps calls down to what this one notification caused.
      RecordingManager manager(nullptr);
      manager.ManagerType = types[t];
      manager.HandleInstallEvent(nullptr, ids[i], nullptr);
      const std::string want = expected[t][i];
      // An empty cell has to become an empty vector. A vector holding "" would have one element
      // and never equal a calls list that stayed empty.
      EXPECT_EQ(manager.calls, want.empty() ? std::vector<std::string>{} : std::vector<std::string>{want});
    }
  }
}

TEST_F(DialogManagerTest, ProgressNoticesCheckTheirParameter) {
  TDialogManager manager(nullptr);
  // The manager's name is part of every message expected below.
  manager.SetName("CopyManager");
  manager.ManagerType = dmDuringCopyFiles;
  TFileStatusParameter file;
  TDownloadStatusParameter download;
  struct Case {
    TInstallEvent id;
    void* param;
    const char* message;
  };
  // Each notice is tried first with null and then with the other notice's parameter type. The
  // pointer is turned into a TObject* before it becomes a void*, because a void* keeps no type and
  // the handler has to read back the same kind of pointer that was stored.
  const Case cases[] = {
      {TInstallEvent::FileStatus, nullptr, "CopyManager got a nil PO parameter"},
      {TInstallEvent::DownloadStatus, nullptr, "CopyManager got a nil PO parameter"},
      {TInstallEvent::FileStatus, static_cast<TObject*>(&download), "The PO object passed to CopyManager is not a TFileStatusParameter object"},
      {TInstallEvent::DownloadStatus, static_cast<TObject*>(&file), "The PO object passed to CopyManager is not a TDownloadStatusParameter object"},
  };
  for (const Case& c : cases) {
    try {
      manager.HandleInstallEvent(nullptr, c.id, c.param);
      // Reached only if no exception came, so a missing check is reported as a failure and the
      // loop still goes on to the next case.
      ADD_FAILURE() << c.message;
    } catch (const IException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // A manager of another type does not look at the parameter.
  manager.ManagerType = dmBeforeInstall;
  // Null was an error for dmDuringCopyFiles above, so this passes only while the manager type is
  // decided before the parameter is checked.
  EXPECT_NO_THROW(manager.HandleInstallEvent(nullptr, TInstallEvent::FileStatus, nullptr));
}

TEST_F(DialogManagerTest, DuringCopyFormsComeWithTheFirstProgressAndGoAtTheEndOfThePass) {
  TDialogManager manager(nullptr);
  manager.ManagerType = dmDuringCopyFiles;
  manager.SetContainer(&install.component);
  TFileStatusParameter status;
  // Nothing registered: nothing shown, at every notice.
  manager.HandleInstallEvent(nullptr, TInstallEvent::FileStatus, static_cast<TObject*>(&status));
  EXPECT_THAT(manager.DuringCopyForms(), IsEmpty());

  // Registered after a first notice has already passed, which shows that the manager looks for
  // form classes again as long as it has no forms. The factory receives the owner widget and
  // returns the new form.
  RegisterDuringCopyFormClass({"TestCopyForm", [](QWidget* o) -> TBaseDornwellForm* { return new TestCopyForm(o); }},
                              nullptr);
  // The counter is static and shared by all forms of the class, so counts from earlier use must be
  // cleared.
  TestCopyForm::updates = 0;
  manager.HandleInstallEvent(nullptr, TInstallEvent::FileStatus, static_cast<TObject*>(&status));
  TDownloadStatusParameter download;
  manager.HandleInstallEvent(nullptr, TInstallEvent::DownloadStatus, static_cast<TObject*>(&download));
  // An assertion that stops the test, because front() below is undefined on an empty list. A size
  // of one also shows that the second notice reused the form instead of making another.
  ASSERT_EQ(manager.DuringCopyForms().size(), 1u);
  // One update for the file notice, which also created the form, and one for the download notice:
  // 1 + 1 = 2.
  EXPECT_EQ(TestCopyForm::updates, 2);
  // A QPointer turns null when its widget is deleted, so it can be asked about the form after the
  // manager has let go of it.
  QPointer<TBaseDuringCopyForm> form = manager.DuringCopyForms().front();
  EXPECT_TRUE(form->isVisible());

  manager.HandleInstallEvent(nullptr, TInstallEvent::PassEnded, nullptr);
  EXPECT_THAT(manager.DuringCopyForms(), IsEmpty());
  // The list empties at once, but the form itself goes through deferred deletion. No event loop is
  // running here, so that event has to be delivered by hand before the pointer is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());  // freed when closed
}

TEST_F(DialogManagerTest, CancelDuringCopyStopsTheArchiveAndTheDownloads) {
  TDialogManager manager(nullptr);
  manager.ManagerType = dmDuringCopyFiles;
  manager.SetContainer(&install.component);
  TestCopyForm form;
  // The form was not handed a manager, yet it has found this one, so the manager must be set up
  // before the form is made.
  EXPECT_EQ(form.DM, &manager);
  // The double's answer to the abort question decides the outcome: with false Cancel leaves the
  // downloads running, with true it stops them.
  install.abortAnswer = false;
  form.Cancel();
  EXPECT_FALSE(install.downloadsAborted);
  install.abortAnswer = true;
  form.Cancel();
  EXPECT_TRUE(install.downloadsAborted);
  EXPECT_TRUE(form.isHidden());  // the manager closes it, not the cancel
}

// Adds nothing to its base but a type of its own, which the factories can create and the window
// handlers can cast to.
class TestDiskForm : public TBaseChangeDiskForm {
 public:
  using TBaseChangeDiskForm::TBaseChangeDiskForm;
};

TEST_F(DialogManagerTest, ChangeDiskChecksItsParameter) {
  TDialogManager manager(nullptr);
  manager.ManagerType = dmChangeDisk;
  manager.SetContainer(&install.component);
  RegisterChangeDiskFormClass({"TestDiskForm", [](QWidget* o) -> TBaseDornwellForm* { return new TestDiskForm(o); }},
                              nullptr);
  std::unique_ptr<TComponent> file = MakeInstallFile();
  TDiskParameter disk;
  TFileStatusParameter notDisk;
  // The notice expects two entries in a fixed order, the install file and then the disk parameter.
  // Each list here breaks one part of that: too short, a disk where the file belongs, and a file
  // status where the disk belongs.
  TNoticeList one{AsObject(file.get())};
  TNoticeList fileFirstWrong{&disk, &disk};
  TNoticeList diskWrong{AsObject(file.get()), &notDisk};
  struct Case {
    void* param;
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "The ParameterObject is Nil in the TDialogManager. Cannot show the change disk form"},
      {&one, "TChangeDiskDlg--Not engouh parameters for status event"},
      {&fileFirstWrong, "TChangeDiskDlg says bad first parameter"},
      {&diskWrong, "TChangeDiskDlg says bad second parameter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      manager.HandleInstallEvent(nullptr, TInstallEvent::NewDisk, c.param);
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // The manager is current only while its form is up, as the next test sees from inside the
    // window. A refused parameter must not leave it set.
    EXPECT_EQ(CurrentDialogManager(), nullptr);
  }
}

TEST_F(DialogManagerTest, ChangeDiskEndedByCancelLetsTheCopyGoOnAndAbortStopsIt) {
  TDialogManager manager(nullptr);
  manager.ManagerType = dmChangeDisk;
  manager.SetContainer(&install.component);
  RegisterChangeDiskFormClass({"TestDiskForm",
                               [](QWidget* o) -> TBaseDornwellForm* {
                                 auto* f = new TestDiskForm(o);
                                 // The driver picks its handler by window title, so this must
                                 // equal the caption given to Expect.
                                 f->setWindowTitle("Insert disk");
                                 return f;
                               }},
                              nullptr);
  std::unique_ptr<TComponent> file = MakeInstallFile();
  TDiskParameter disk;
  disk.NewDisk = 2;
  TNoticeList list{AsObject(file.get()), &disk};

  ModalDriver driver;
  TDiskParameter* seen = nullptr;
  // The two handlers are used in turn, one for each NewDisk notice below. The first ends the form
  // with a plain mrCancel result, which is no abort; the second goes through the form's own
  // Cancel, which ends in EAIUserAbort.
  driver.Expect("Insert disk", [&](ModalDriver::Window& w) {
    auto* form = dynamic_cast<TestDiskForm*>(w.Widget());
    seen = form->DiskParameter;
    EXPECT_EQ(CurrentDialogManager(), &manager);
    form->SetModalResult(mrCancel);
  });
  driver.Expect("Insert disk", [&](ModalDriver::Window& w) { dynamic_cast<TestDiskForm*>(w.Widget())->Cancel(); });
  driver.Start();
  EXPECT_NO_THROW(manager.HandleInstallEvent(nullptr, TInstallEvent::NewDisk, &list));
  // The form works on the caller's disk parameter itself and not on a copy, so the addresses are
  // equal.
  EXPECT_EQ(seen, &disk);
  EXPECT_EQ(file->Tag(), 1);  // the file knows the request was handled
  EXPECT_THROW(manager.HandleInstallEvent(nullptr, TInstallEvent::NewDisk, &list), EAIUserAbort);
  driver.Finish();
  // What goes wrong inside the modal windows is collected by the driver and has to be checked
  // here, after Finish.
  EXPECT_THAT(driver.failures, IsEmpty());
  EXPECT_EQ(CurrentDialogManager(), nullptr);
}

TEST_F(DialogManagerTest, NoChangeDiskFormRegisteredLeavesTheRequestToTheFile) {
  TDialogManager manager(nullptr);
  manager.ManagerType = dmChangeDisk;
  // The same null parameter raises an error once a form class is registered, so the registry has
  // to be consulted before the parameter.
  EXPECT_NO_THROW(manager.HandleInstallEvent(nullptr, TInstallEvent::NewDisk, nullptr));
}

TEST(PageRegistry, EntriesKeepTheirOrderAndBadIndexesAreReported) {
  TBIFEntry* a = RegisterPageClass(TestPageClass("A", 0), nullptr);
  TBIFEntry* b = RegisterPageClass(TestPageClass("B", 0), nullptr);
  EXPECT_EQ(PageClassCount(), 2);
  EXPECT_EQ(PageClassEntry(0), a);
  EXPECT_EQ(PageClassEntry(1)->value, 0);
  // With two entries the valid indexes are 0 and 1, so these are the nearest bad values on either
  // side.
  for (int bad : {-1, 2}) {
    try {
      PageClassEntry(bad);
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), std::to_string(bad) + " is an invalid index in the BIFList");
    }
  }
  // An entry that was never registered, and null, are both ignored: the count stays at 2.
  TBIFEntry stray;
  UnregisterPageClass(&stray);
  UnregisterPageClass(nullptr);
  EXPECT_EQ(PageClassCount(), 2);
  UnregisterPageClass(a);
  // Removing an entry moves the later ones down, so b goes from index 1 to 0. Its pointer stays
  // good while a remembered index would not.
  EXPECT_EQ(PageClassEntry(0), b);
  // These tests use no fixture, so nothing else empties the registry afterwards.
  ClearRegistries();
}

TEST(PageRegistry, TheDialogComponentTakesOverTheBareRegistration) {
  // The page unit registers bare; the dialog's unit removes that; each dialog
  // registers the class with itself while it lives.
  RegisterPageClass(TestPageClass("Welcome", 0), nullptr);
  // Passing nullptr as the dialog looks for the bare registration, the one that belongs to no
  // dialog.
  UnregisterPageClass(FindPageClassEntry("Welcome", nullptr));
  EXPECT_EQ(PageClassCount(), 0);
  {
    TestDialog dialog(nullptr, TestPageClass("Welcome", 0));
    ASSERT_EQ(PageClassCount(), 1);
    EXPECT_EQ(PageClassEntry(0)->dialog, &dialog);
  }
  // The dialog's destructor took its entry out, so the registry keeps no pointer to a dead dialog.
  EXPECT_EQ(PageClassCount(), 0);
}

TEST(Placement, DialogsRoundToNearestAndTheWizardCuts) {
  struct Case {
    TDornwellDialogPosition position;
    int screenWidth, width, left, top;
    // True rounds a half to the nearest even number, false drops it. The two differ only when the
    // free space is odd: 1027 - 400 = 627 gives 313.5, so 314 or 313.
    bool nearest;
    int expectLeft, expectTop;
  };
  // Screen height 768, caption 20, height 300.
  const Case cases[] = {
      {dnpBottomCenter, 1024, 400, 0, 30, true, 312, 768 - 20 - 300 - 30},
      {dnpBottomCenter, 1024, 400, 0, 30, false, 312, 768 - 20 - 300 - 30},
      {dnpCenter, 1025, 400, 0, 0, true, 312, 234},    // 312.5 to the even 312
      {dnpCenter, 1027, 400, 0, 0, true, 314, 234},    // 313.5 to the even 314
      {dnpCenter, 1027, 400, 0, 0, false, 313, 234},   // cut
      {dnpCenterLeft, 1024, 400, 7, 5, true, 7, 239},
      {dnpTopRight, 1024, 400, 7, 5, true, 1024 - 400 - 7, 5},
      {dnpCenter, 1024, 400, -10, 0, true, 302, 234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.position));
    // Offsets are added to a centred or left/top position and taken off at the right and bottom.
    // Centred top is (768 - 300) / 2 = 234 without the caption, and an offset of 5 makes it 239.
    // The bottom position does count the caption: 768 - 20 - 300 - 30 = 418. A negative offset
    // moves a centred window left: 312 - 10 = 302.
    const TPlacement p = DialogPlacement(c.position, c.screenWidth, 768, 20, c.width, 300, c.left, c.top, c.nearest);
    EXPECT_EQ(p.left, c.expectLeft);
    EXPECT_EQ(p.top, c.expectTop);
  }
}

class DialogComponentTest : public DialogManagerTest {};

TEST_F(DialogComponentTest, ShowDialogRunsTheFormByItselfAndForgetsIt) {
  TestDialog dialog(nullptr, TestPageClass("Licence", 0));
  dialog.SetContainer(&install.component);
  ModalDriver driver;
  TBaseDornwellForm* shown = nullptr;
  driver.Expect("Licence", [&](ModalDriver::Window& w) {
    // The dialog knows its form only while the form is shown, so it has to be looked at from
    // inside the handler.
    shown = dialog.Form();
    EXPECT_EQ(shown, w.Widget());
    EXPECT_EQ(shown->Container, &install.component);
    EXPECT_EQ(dynamic_cast<TBaseInstallForm*>(shown)->DC, &dialog);
    shown->SetModalResult(mrOk);
  });
  driver.Expect("Licence", [&](ModalDriver::Window& w) { dynamic_cast<TModalDialog*>(w.Widget())->SetModalResult(mrCancel); });
  driver.Start();
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Form(), nullptr);
  // The second window ends with mrCancel, which ShowDialog turns into an exception. The form
  // reference must be cleared on that way out as well.
  EXPECT_THROW(dialog.ShowDialog(), EAIUserAbort);
  EXPECT_EQ(dialog.Form(), nullptr);
  driver.Finish();
  EXPECT_THAT(driver.failures, IsEmpty());
}

TEST_F(DialogComponentTest, ADisabledDialogShowsNothingAndAnAbortBeforeExecuteGivesFalse) {
  TestDialog dialog(nullptr, TestPageClass("Licence", 0));
  dialog.enabled = false;
  ModalDriver driver;  // any window would be unexpected
  driver.Start();
  // A disabled dialog counts as passed, so its caller carries on as if the user had agreed.
  EXPECT_TRUE(dialog.ShowDialog());
  dialog.enabled = true;
  bool after = false;
  // EAbort from the before-handler does not leave Execute. It becomes a false result, and neither
  // the window nor the after-handler is reached.
  dialog.OnBeforeExecute = [](TObject*) { throw EAbort("stop"); };
  dialog.OnAfterExecute = [&](TObject*) { after = true; };
  EXPECT_FALSE(dialog.Execute());
  EXPECT_FALSE(after);
  driver.Finish();
  EXPECT_THAT(driver.failures, IsEmpty());
}

TEST_F(DialogComponentTest, TheFormReferenceIsClearedWhenTheFormGoes) {
  TestDialog dialog(nullptr, TestPageClass("Licence", 0));
  auto* form = new TestPage(nullptr, dmBeforeInstall, "Licence", 0);
  dialog.SetForm(form);
  dialog.AssignDialogProperties();
  // The form is deleted behind the dialog's back, and the dialog must notice, or its next use
  // would follow a dangling pointer.
  delete form;
  EXPECT_EQ(dialog.Form(), nullptr);
  try {
    dialog.AssignDialogProperties();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot AssignDialogProperties for  because the Dialog is Nil");
  }
}

TEST_F(DialogComponentTest, ManagersKeepTheirDialogListsAcrossChangesAndFrees) {
  // Held by pointer so that it can be destroyed in mid-test while the dialog lives on.
  auto first = std::make_unique<TDialogManager>(nullptr);
  TDialogManager second(nullptr);
  TestDialog dialog(nullptr, TestPageClass("Licence", 0));
  dialog.SetDialogManager(first.get());
  EXPECT_THAT(first->Dialogs(), ElementsAre(&dialog));
  // Joining a manager also leaves the former one, so a dialog is never in both lists.
  dialog.SetDialogManager(&second);
  EXPECT_THAT(first->Dialogs(), IsEmpty());
  EXPECT_THAT(second.Dialogs(), ElementsAre(&dialog));
  dialog.SetDialogManager(nullptr);  // no manager to join
  EXPECT_THAT(second.Dialogs(), IsEmpty());
  dialog.SetDialogManager(first.get());
  // The link is cleared from both ends: a dying manager resets its dialogs' reference, and a dying
  // dialog, as in the block below, leaves its manager's list.
  first.reset();
  EXPECT_EQ(dialog.DialogManager(), nullptr);
  {
    TestDialog passing(nullptr, TestPageClass("Other", 0));
    passing.SetDialogManager(&second);
  }
  EXPECT_THAT(second.Dialogs(), IsEmpty());
  try {
    second.AddDialog(nullptr);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_THAT(e.Message(), ::testing::StartsWith("Cannot add a NIL Dialog to the Dialog Manager"));
  }
}

TEST_F(DialogComponentTest, PlaceDialogFormUsesTheDialogsPlacement) {
  TestDialog dialog(nullptr, TestPageClass("Licence", 0));
  dialog.Position = dnpBottomCenter;
  dialog.Width = 300;
  dialog.Height = 200;
  dialog.RelativeTopOffset = 30;
  PlaceDialogForm(&dialog);  // no form: nothing
  TestPage form(nullptr, dmBeforeInstall, "Licence", 0);
  dialog.SetForm(&form);
  PlaceDialogForm(&dialog);
  // Worked out from the real screen height, so it holds on any display. It is the bottom rule of
  // the Placement test with height 200 and offset 30.
  EXPECT_EQ(form.geometry().top(), ScreenHeight() - CaptionHeight() - 200 - 30);
  EXPECT_EQ(form.width(), 300);
}

// Gives a small one-coloured picture as PNG bytes in a string, the form the theme setters take.
// PNG is lossless, so a pixel read back later can be compared exactly.
std::string PngOf(const QColor& colour) {
  QPixmap pixmap(4, 4);
  pixmap.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  pixmap.save(&buffer, "PNG");
  return bytes.toStdString();
}

TEST_F(DialogComponentTest, ThemePicturesComeFromTheDialogOrElseTheInstallComponent) {
  TestDialog dialog(nullptr, TestPageClass("Licence", 0));
  install.themeBitmap = PngOf(Qt::red);
  QPixmap picture;
  // The dialog has no picture of its own yet, so the install component's red one is used. After
  // SetThemeBitmap the dialog's green one wins.
  CopyThemeBitmap(&dialog, &picture);
  EXPECT_EQ(picture.toImage().pixelColor(0, 0), QColor(Qt::red));
  dialog.SetThemeBitmap(PngOf(Qt::green));
  CopyThemeBitmap(&dialog, &picture);
  EXPECT_EQ(picture.toImage().pixelColor(0, 0), QColor(Qt::green));
  QPixmap installs;
  AssignInstallThemeBitmap(&installs);
  // Still red: this call takes the install component's picture whatever a dialog has set.
  EXPECT_EQ(installs.toImage().pixelColor(0, 0), QColor(Qt::red));
  CopyThemeBitmap(&dialog, nullptr);  // no picture: nothing
}

// A dialog the definition reader can create, as its constructor needs nothing but an owner.
// ClassName has to match the name used in the definition text and in the class registration.
class StreamedDialog : public TestDialog {
 public:
  explicit StreamedDialog(TComponent* owner) : TestDialog(owner, TestPageClass("Streamed", 0)) {}
  std::string_view ClassName() const override { return "StreamedDialog"; }
};

class DefinitionRoot : public TComponent {
 public:
  using TComponent::TComponent;
  std::string_view ClassName() const override { return "DefinitionRoot"; }
};

TEST_F(DialogManagerTest, ManagersAndDialogsAreReadFromADefinition) {
  // The reader finds classes by the names in the text, so every class used there must be
  // registered before it runs.
  RegisterDialogClasses();
  TClassBuilder<DefinitionRoot>("DefinitionRoot", "TComponent").Creatable();
  TClassBuilder<TestInstallComponent>("TestInstallComponent", "TInstallContainer").Creatable();
  TClassBuilder<StreamedDialog>("StreamedDialog", "TBaseInstallDlg").Creatable();
  DefinitionRoot root;
  ReadComponentText(
      "object Root: DefinitionRoot\n"
      "  object Install1: TestInstallComponent\n"
      "  end\n"
      "  object RebootManager: TDialogManager\n"
      "    Container = Install1\n"
      "    ManagerType = dmReboot\n"
      "    Position = dnpTopLeft\n"
      "    Height = 300\n"
      "  end\n"
      "  object RebootDlg: StreamedDialog\n"
      "    Container = Install1\n"
      "    DialogManager = RebootManager\n"
      "    Order = 4\n"
      "    TranslateIntoLanguage = dnlGerman\n"
      "  end\n"
      "end\n",
      &root);
  auto* manager = dynamic_cast<TDialogManager*>(root.FindComponent("RebootManager"));
  auto* dialog = dynamic_cast<TCustomBaseInstallDlg*>(root.FindComponent("RebootDlg"));
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(manager->ManagerType, dmReboot);
  EXPECT_EQ(manager->Position, dnpTopLeft);
  EXPECT_EQ(manager->Height, 300);
  // The text sets no Width, so this is the manager's own default, left alone by the reader.
  EXPECT_EQ(manager->Width, 478);
  EXPECT_EQ(dialog->DialogManager(), manager);
  // Setting DialogManager from the text joins the manager's list just as SetDialogManager does in
  // code.
  EXPECT_THAT(manager->Dialogs(), ElementsAre(dialog));
  EXPECT_EQ(dialog->Order, 4);
  EXPECT_EQ(dialog->TranslateIntoLanguage, dnlGerman);
  // A dialog made by the reader also registers its page class with itself.
  EXPECT_EQ(PageClassEntry(0)->dialog, dialog);
}

}  // namespace
