// Dialog managers, dialog components, form bases and registries (see the header).
#include "installer/wizard/dlgcmp_TBaseDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "installer/engine/InstallComponentSeam.h"
#include "installer/engine/cmp_TCustomInstallFile.h"
#include "installer/engine/cmp_TDnwlCompress.h"
#include "installer/engine/exceptions_Dornwell.h"
#include "installer/wizard/dlgcmp_TBaseContainer.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopeExit.h"
#include "platform/gui/GuiGuard.h"

namespace {

using Registry = std::vector<std::unique_ptr<TFormClassEntry>>;
// Connects install events with the windows shown for them. Three registries pair form classes with
// optional dialog components, and a TDialogManager reacts to the events that suit its ManagerType
// by running a wizard, status forms or a change-disk form built from those registries. A form
// looks up its manager while it is constructed, and the manager later compares that DM with itself
// to pick its own forms. A confirmed cancel in a wizard or change-disk form travels as mrAbort and
// becomes EAIUserAbort after the modal call has returned. RegisterDialogClasses publishes the
// components' properties for streaming.
Registry gPages;
Registry gDuringCopy;
Registry gChangeDisk;
// Not owned. It is set for the span of a wizard or change-disk form, and BuildPages refuses to
// work without it.
TDialogManager* gCurrentManager = nullptr;

TFormClassEntry* Register(Registry& registry, TFormClass formClass, TCustomBaseInstallDlg* dialog,
                          std::int32_t value) {
  // Entries are allocated one by one, so the returned pointer survives growth of the vector. It
  // ends with Unregister or with the destructor of the entry's dialog.
  registry.push_back(std::make_unique<TFormClassEntry>(TFormClassEntry{std::move(formClass), dialog, value}));
  return registry.back().get();
}

void Unregister(Registry& registry, TFormClassEntry* entry) {
  std::erase_if(registry, [entry](const auto& e) { return e.get() == entry; });
}

bool UserAbort() {
  TInstallComponentSeam* seam = CurrentInstallComponent();
  // With no current install component there is nobody to ask, and the cancel counts as confirmed.
  return seam == nullptr || seam->UserAbort();
}

// Runs the modal form; the manager's clean-up of every way out is the caller's.
void RaiseOnAbort(TModalResult result) {
  // Thrown after the modal loop has returned, so the exception unwinds through the manager's code
  // and not through Qt's event dispatch.
  if (result == mrAbort) throw EAIUserAbort();
}

}  // namespace

// The position is read as a grid: position % 3 is the column (left, centre, right) and position /
// 3 the row (centre, bottom, top). Position 4 thus gives column 1 and row 1, the bottom centre.
TPlacement DialogPlacement(TDornwellDialogPosition position, int screenWidth, int screenHeight, int caption,
                           int width, int height, int leftOffset, int topOffset, bool roundNearest) {
  auto half = [&](int screen, int size) {
    // The two roundings differ on some halves. A height of 395 on a screen of 1050 gives 525 -
    // 197.5 = 327.5, which becomes 328 here under the default rounding mode and 327 with the
    // truncation below.
    if (roundNearest) return static_cast<int>(std::nearbyint(screen / 2.0 - size / 2.0));
    return static_cast<int>(std::trunc(static_cast<float>(screen) / 2.0f - static_cast<float>(size) / 2.0f));
  };
  TPlacement p{};
  switch (position % 3) {
    case 0: p.left = leftOffset; break;
    case 1: p.left = half(screenWidth, width) + leftOffset; break;
    // At the right and bottom edges the offset is subtracted, so a positive offset moves the
    // window inwards from whichever edge it is placed at.
    default: p.left = screenWidth - width - leftOffset; break;
  }
  switch (position / 3) {
    case 0: p.top = half(screenHeight, height) + topOffset; break;
    case 1: p.top = screenHeight - caption - height - topOffset; break;
    default: p.top = topOffset; break;
  }
  return p;
}

int ScreenWidth() {
  const QScreen* s = QGuiApplication::primaryScreen();
  // Without a primary screen the size counts as 0, and centred or right-aligned placements then
  // come out negative for a window with no offset.
  return s != nullptr ? s->geometry().width() : 0;
}

int ScreenHeight() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s != nullptr ? s->geometry().height() : 0;
}

// This is the application style's general value, asked without a widget, so it doesn't measure the
// title bar of a particular window.
int CaptionHeight() { return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight); }

// The dialog may be null. BuildPages then matches the page by its DM and leaves the page's own
// Order in place.
TBIFEntry* RegisterPageClass(TFormClass formClass, TCustomBaseInstallDlg* dialog, std::int32_t value) {
  return Register(gPages, std::move(formClass), dialog, value);
}

int PageClassCount() { return static_cast<int>(gPages.size()); }

TBIFEntry* PageClassEntry(int index) {
  if (index < 0 || index >= PageClassCount()) {
    throw Exception(Format(TranslateText("%d is an invalid index in the BIFList"), {index}));
  }
  return gPages[static_cast<std::size_t>(index)].get();
}

void UnregisterPageClass(TBIFEntry* entry) { Unregister(gPages, entry); }

TBIFEntry* FindPageClassEntry(const std::string& name, TCustomBaseInstallDlg* dialog) {
  for (const auto& e : gPages) {
    // Both parts must match, because one form class can be registered for several dialogs. A null
    // dialog finds an entry registered without one.
    if (e->formClass.name == name && e->dialog == dialog) return e.get();
  }
  return nullptr;
}

TDCFEntry* RegisterDuringCopyFormClass(TFormClass formClass, TCustomBaseInstallDlg* dialog, std::int32_t value) {
  return Register(gDuringCopy, std::move(formClass), dialog, value);
}
void UnregisterDuringCopyFormClass(TDCFEntry* entry) { Unregister(gDuringCopy, entry); }
// This is the live registry, not a copy, so registering or unregistering while iterating over it
// invalidates the iterators.
const std::vector<std::unique_ptr<TDCFEntry>>& DuringCopyFormClasses() { return gDuringCopy; }

TBCDFEntry* RegisterChangeDiskFormClass(TFormClass formClass, TCustomBaseInstallDlg* dialog, std::int32_t value) {
  return Register(gChangeDisk, std::move(formClass), dialog, value);
}
void UnregisterChangeDiskFormClass(TBCDFEntry* entry) { Unregister(gChangeDisk, entry); }
const std::vector<std::unique_ptr<TBCDFEntry>>& ChangeDiskFormClasses() { return gChangeDisk; }

TDialogManager* CurrentDialogManager() { return gCurrentManager; }
void SetCurrentDialogManager(TDialogManager* manager) { gCurrentManager = manager; }

// A manager matches when its type fits and it sits in the current install component. With no
// component the search is for a manager whose Container() is null. The first match wins, and
// callers must expect null.
TDialogManager* FindDialogManager(TManagerType type) {
  TInstallComponentSeam* seam = CurrentInstallComponent();
  TInstallContainer* component = seam != nullptr ? seam->InstallComponent() : nullptr;
  for (TInstallContainer* c : InstallContainers()) {
    auto* manager = dynamic_cast<TDialogManager*>(c);
    if (manager != nullptr && manager->ManagerType == type && manager->Container() == component) return manager;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------- manager

TDialogManager::TDialogManager(TComponent* owner) : TInstallObject(owner) {}

TDialogManager::~TDialogManager() {
  Destroying();
  // Works on a copy, because SetDialogManager(nullptr) calls RemoveDialog, which erases from
  // dialogs_ during the loop.
  for (TCustomBaseInstallDlg* dialog : std::vector(dialogs_)) {
    if (dialog->DialogManager() == this) dialog->SetDialogManager(nullptr);
  }
  // The pointers are QPointers, so a form that was closed and freed earlier reads as null and its
  // delete does nothing.
  for (const auto& form : duringCopyForms_) delete form.data();
  if (gCurrentManager == this) gCurrentManager = nullptr;
}

// Returns plain pointers for immediate use. They don't become null when a form is closed, unlike
// the QPointers they come from.
std::vector<TBaseDuringCopyForm*> TDialogManager::DuringCopyForms() const {
  std::vector<TBaseDuringCopyForm*> forms;
  for (const auto& f : duringCopyForms_) {
    if (!f.isNull()) forms.push_back(f.data());
  }
  return forms;
}

void TDialogManager::RemoveContainerReference(TInstallContainer* container) {
  TInstallObject::RemoveContainerReference(container);
  // The container may be half destroyed already: compare as install containers only.
  std::erase_if(dialogs_, [container](TCustomBaseInstallDlg* d) { return static_cast<TInstallContainer*>(d) == container; });
}

// The base class handles the event first. After that ManagerType decides whether this manager
// answers, so several managers can receive the same event and just the fitting ones open a window.
void TDialogManager::HandleInstallEvent(TInstallContainer* sender, TInstallEvent id, void* param) {
  TInstallObject::HandleInstallEvent(sender, id, param);
  switch (id) {
    case TInstallEvent::BeforeInstall:
      if (ManagerType == dmBeforeInstall) RunWizard();
      break;
    case TInstallEvent::AfterGoodInstall:
      if (ManagerType == dmAfterGoodInstall) RunWizard();
      break;
    case TInstallEvent::AfterBadInstall:
      if (ManagerType == dmAfterBadInstall) RunWizard();
      break;
    case TInstallEvent::Reboot:
      if (ManagerType == dmReboot) RunWizard();
      break;
    case TInstallEvent::FileStatus:
    case TInstallEvent::DownloadStatus: {
      if (ManagerType != dmDuringCopyFiles) break;
      // Checked after the type test, so a null parameter raises only in a manager that would have
      // used it.
      if (param == nullptr) throw IException("%s got a nil PO parameter", {Name()});
      if (id == TInstallEvent::FileStatus) {
        TFileStatusParameter* status = EventPayload<TInstallEvent::FileStatus>(param);
        if (status == nullptr) {
          throw IException("The PO object passed to %s is not a TFileStatusParameter object", {Name()});
        }
        // One of the two arguments is null in either call, and the forms can tell from this which
        // kind of status arrived.
        UpdateDuringCopyForms(status, nullptr);
      } else {
        TDownloadStatusParameter* status = EventPayload<TInstallEvent::DownloadStatus>(param);
        if (status == nullptr) {
          throw IException("The PO object passed to %s is not a TDownloadStatusParameter object", {Name()});
        }
        UpdateDuringCopyForms(nullptr, status);
      }
      break;
    }
    case TInstallEvent::PassEnded:
      if (ManagerType == dmDuringCopyFiles) CloseDuringCopyForms();
      break;
    case TInstallEvent::NewDisk:
      if (ManagerType == dmChangeDisk) ShowChangeDisk(EventPayload<TInstallEvent::NewDisk>(param));
      break;
    default:
      break;
  }
}

void TDialogManager::RunWizard() {
  // Must precede BuildPages, which raises an exception when no manager is current.
  SetCurrentDialogManager(this);
  std::unique_ptr<TBaseFormContainer> wizard;
  // Runs on every way out, including a page's exception or a user abort. The wizard is declared
  // before it, so the variable is still alive when the guard resets it.
  const TScopeExit leave([&wizard] {
    SetCurrentDialogManager(nullptr);
    wizard.reset();
  });
  wizard = std::make_unique<TBaseFormContainer>(nullptr);
  wizard->resize(Width, Height);
  wizard->PlaceWindow(Position, RelativeLeftOffset, RelativeTopOffset);
  // With no pages no window appears, and the install goes on as if the wizard had been accepted.
  if (wizard->BuildPages() > 0) {
    const TModalResult result = wizard->ShowModal();
    // Must come before RaiseOnAbort. Fail also ends the wizard with mrAbort, so in the other order
    // a page's real error would be reported as a user abort.
    wizard->RethrowFailure();
    RaiseOnAbort(result);
    if (QWidget* main = QApplication::activeWindow()) main->repaint();
    // Handles the events still waiting, such as repaints, before control returns to the install.
    QApplication::processEvents();
  }
}

void TDialogManager::ShowChangeDisk(TNoticeList* list) {
  if (gChangeDisk.empty()) return;
  // Just the first registered class is tried. The form finds its DM through the install component,
  // so it can be created before this manager is made current.
  std::unique_ptr<TBaseDornwellForm> form(gChangeDisk.front()->formClass.create(nullptr));
  SetCurrentDialogManager(this);
  const TScopeExit leave([] { SetCurrentDialogManager(nullptr); });
  auto* diskForm = dynamic_cast<TBaseChangeDiskForm*>(form.get());
  // A form that belongs to another manager is not shown, and the unique_ptr frees it.
  if (diskForm != nullptr && diskForm->DM == this) {
    if (list == nullptr) {
      throw Exception(TranslateText("The ParameterObject is Nil in the TDialogManager. Cannot show the change disk form"));
    }
    // The list carries its parameters by position: the install file at 0 and the disk parameter at
    // 1.
    if (list->size() < 2) throw Exception(TranslateText("TChangeDiskDlg--Not engouh parameters for status event"));
    auto* file = dynamic_cast<TCustomInstallFile*>((*list)[0]);
    if (file == nullptr) throw Exception("TChangeDiskDlg says bad first parameter");
    auto* disk = dynamic_cast<TDiskParameter*>((*list)[1]);
    if (disk == nullptr) throw Exception("TChangeDiskDlg says bad second parameter");
    file->SetTag(1);  // the disk request was handled by a window
    diskForm->DiskParameter = disk;
    diskForm->UpdateDisplay();
    diskForm->TranslateForm();
    // The tag set above stays on the file even when the user cancels here and this line throws.
    RaiseOnAbort(diskForm->ShowModal());
  }
}

void TDialogManager::AddDialog(TCustomBaseInstallDlg* dialog) {
  if (dialog == nullptr) {
    throw Exception(Format(TranslateText("Cannot add a NIL Dialog to the Dialog Manager %s"), {Name()}));
  }
  // Adding the same dialog twice keeps a single entry.
  if (std::find(dialogs_.begin(), dialogs_.end(), dialog) == dialogs_.end()) dialogs_.push_back(dialog);
}

void TDialogManager::RemoveDialog(TCustomBaseInstallDlg* dialog) { std::erase(dialogs_, dialog); }

void TDialogManager::CreateDuringCopyForms() {
  // The index and the re-read size keep the loop valid if creating a form adds to the registry,
  // where iterators could dangle.
  for (std::size_t i = 0; i < gDuringCopy.size(); ++i) {
    TDCFEntry* entry = gDuringCopy[i].get();
    std::unique_ptr<TBaseDornwellForm> form(entry->formClass.create(nullptr));
    auto* copyForm = dynamic_cast<TBaseDuringCopyForm*>(form.get());
    // Forms of another kind or another manager are freed here by the unique_ptr.
    if (copyForm == nullptr || copyForm->DM != this) continue;
    if (entry->dialog != nullptr) {
      entry->dialog->SetForm(copyForm);
      PlaceDialogForm(entry->dialog);
    }
    // Freed when closed (at the end of the pass or by the user).
    copyForm->setAttribute(Qt::WA_DeleteOnClose);
    copyForm->UpdateDisplay();
    copyForm->TranslateForm();
    copyForm->show();
    // Ownership passes from the unique_ptr to Qt's delete-on-close, and the list keeps a QPointer
    // that becomes null when the form goes. Until this line an exception still frees the form.
    duringCopyForms_.emplace_back(static_cast<TBaseDuringCopyForm*>(form.release()));
  }
}

void TDialogManager::UpdateDuringCopyForms(TFileStatusParameter* fileStatus,
                                           TDownloadStatusParameter* downloadStatus) {
  // Forms the user has closed are dropped first. If none is left, the next status event creates a
  // new set, so closing a status form doesn't hide the progress for good.
  std::erase_if(duringCopyForms_, [](const auto& f) { return f.isNull(); });
  if (duringCopyForms_.empty()) CreateDuringCopyForms();
  for (TBaseDuringCopyForm* form : DuringCopyForms()) form->UpdateStatus(fileStatus, downloadStatus);
}

void TDialogManager::CloseDuringCopyForms() {
  std::vector<QPointer<TBaseDuringCopyForm>> forms;
  // The member list is emptied before any close runs, so code triggered by a closing form finds no
  // half-closed set. The null test covers a form that vanished while an earlier one closed.
  forms.swap(duringCopyForms_);
  for (const auto& form : forms) {
    if (!form.isNull()) form->close();
  }
}

// ---------------------------------------------------------------------------- dialogs

TCustomBaseInstallDlg::TCustomBaseInstallDlg(TComponent* owner) : TInstallObject(owner) {
  SetInstallTypes(TInstallTypeSet{itFull, itDefault, itCompact, itCustom});
}

TCustomBaseInstallDlg::~TCustomBaseInstallDlg() {
  Destroying();
  // The registries hold plain pointers to the dialog, which BuildPages and CreateDuringCopyForms
  // follow. Entries that name it must therefore go before it does, and entry pointers kept from
  // registration become invalid.
  for (Registry* registry : {&gPages, &gDuringCopy, &gChangeDisk}) {
    std::erase_if(*registry, [this](const auto& e) { return e->dialog == this; });
  }
  if (dialogManager_ != nullptr) dialogManager_->RemoveDialog(this);
}

void TCustomBaseInstallDlg::RemoveContainerReference(TInstallContainer* container) {
  TInstallObject::RemoveContainerReference(container);
  // The pointer is compared and cleared but not called, since the manager may be partly destroyed
  // by now.
  if (dialogManager_ != nullptr && static_cast<TInstallContainer*>(dialogManager_) == container) {
    dialogManager_ = nullptr;
  }
}

void TCustomBaseInstallDlg::Loaded() {
  TInstallObject::Loaded();
  Translate();
}

void TCustomBaseInstallDlg::SetDialogManager(TDialogManager* manager) {
  // Without this return, setting the same manager again would find the dialog already listed and
  // then remove it, leaving the link one-sided.
  if (manager == dialogManager_) return;
  // The new manager is joined before the old one is left, so an exception here keeps the old link
  // intact.
  if (manager != nullptr) manager->AddDialog(this);
  if (dialogManager_ != nullptr) dialogManager_->RemoveDialog(this);
  dialogManager_ = manager;
}

void TCustomBaseInstallDlg::Translate() {
  TBaseDornwellForm* form = Form();
  // Loaded also calls this, possibly before a form exists, so a missing form is no error here.
  if (form == nullptr) return;
  if (AutoSetFont) {
    if (OverrideMainTranslator) {
      ApplyLanguageFontFor(TranslateIntoLanguage, form, false);
    } else {
      ApplyLanguageFont(form, false);
    }
  }
  if (AutoTranslate) {
    // The result is stored as the starting language of the next call, so a form can be translated
    // again from the language it now shows.
    SourceLanguage = OverrideMainTranslator ? TranslateComponentInto(SourceLanguage, TranslateIntoLanguage, form)
                                            : TranslateComponent(SourceLanguage, static_cast<QWidget*>(form));
  }
}

void TCustomBaseInstallDlg::AssignDialogProperties() {
  TBaseDornwellForm* form = Form();
  // SetForm has to come first, as BuildPages and ShowDialog do it.
  if (form == nullptr) {
    throw Exception(Format(TranslateText("Cannot AssignDialogProperties for %s because the Dialog is Nil"), {Name()}));
  }
  form->AutoSetFont = AutoSetFont;
  form->AutoTranslate = AutoTranslate;
  form->Container = Container();
  form->OverrideMainTranslator = OverrideMainTranslator;
  form->TranslateIntoLanguage = TranslateIntoLanguage;
  if (auto* page = dynamic_cast<TBaseInstallForm*>(form)) page->DC = this;
  // Translates by the dialog's own settings, which the form has just received as well.
  Translate();
}

bool TCustomBaseInstallDlg::Execute() {
  try {
    if (OnBeforeExecute) OnBeforeExecute(this);
    const bool result = ShowDialog();
    QApplication::processEvents();
    if (OnAfterExecute) OnAfterExecute(this);
    return result;
  } catch (const EAbort&) {
    return false;
  }
}

bool TCustomBaseInstallDlg::ShowDialog() {
  // A disabled dialog counts as accepted, so the caller carries on.
  if (!IsEnabled()) return true;
  std::unique_ptr<TBaseDornwellForm> form(FormClass().create(nullptr));
  SetForm(form.get());
  AssignDialogProperties();
  const TModalResult result = form->ShowModal();
  form.reset();
  // Here any result but mrOk is an abort, whereas RaiseOnAbort reacts to mrAbort alone. The form
  // is destroyed before the throw.
  if (result != mrOk) throw EAIUserAbort();
  return true;
}

void PlaceDialogForm(TCustomBaseInstallDlg* dialog) {
  TBaseDornwellForm* form = dialog != nullptr ? dialog->Form() : nullptr;
  if (form == nullptr) return;
  // Passes true for nearest rounding where PlaceWindow passes false, so a dialog form and a wizard
  // of equal size can differ by one pixel when centred.
  const TPlacement p = DialogPlacement(dialog->Position, ScreenWidth(), ScreenHeight(), CaptionHeight(),
                                       dialog->Width, dialog->Height, dialog->RelativeLeftOffset,
                                       dialog->RelativeTopOffset, true);
  form->setGeometry(p.left, p.top, dialog->Width, dialog->Height);
}

namespace {
void LoadPicture(const std::string& bytes, QPixmap* picture) {
  // No format is given, so Qt recognises the picture type from the bytes themselves.
  picture->loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
}
}  // namespace

void CopyThemeBitmap(TCustomBaseInstallDlg* dialog, QPixmap* picture) {
  TInstallComponentSeam* seam = CurrentInstallComponent();
  // Without an install component nothing is loaded, even if the dialog has a bitmap of its own.
  if (picture == nullptr || seam == nullptr) return;
  // The dialog's own bitmap wins, and an empty one falls back to the install's.
  if (dialog != nullptr && !dialog->ThemeBitmap().empty()) {
    LoadPicture(dialog->ThemeBitmap(), picture);
  } else {
    LoadPicture(seam->DialogThemeBitmap(), picture);
  }
}

void AssignInstallThemeBitmap(QPixmap* picture) {
  TInstallComponentSeam* seam = CurrentInstallComponent();
  if (picture == nullptr || seam == nullptr) return;
  LoadPicture(seam->DialogThemeBitmap(), picture);
}

// ---------------------------------------------------------------------------- forms

TBaseInstallForm::TBaseInstallForm(QWidget* owner, TManagerType managerType) : TBaseDornwellForm(owner) {
  // Null when the current component has no manager of this type. BuildPages then discards the page
  // if its entry has no dialog.
  DM = FindDialogManager(managerType);
  // A dialog as owner makes the form an embedded page; with any other owner it stays a window of
  // its own.
  if (qobject_cast<QDialog*>(owner) != nullptr) {
    // A borderless child window of the wizard, hidden until the wizard shows it.
    setWindowFlags(Qt::Widget);
    // Every page stays shown; the one in front must cover the others.
    setAutoFillBackground(true);
    setVisible(false);
    setGeometry(0, 0, owner->width(), owner->height());
  }
}

// Null when the form stands alone, which the methods below use to tell the two cases apart.
TBaseFormContainer* TBaseInstallForm::Wizard() const { return dynamic_cast<TBaseFormContainer*>(parentWidget()); }

bool TBaseInstallForm::IsFirst() {
  TBaseFormContainer* w = Wizard();
  return w != nullptr && w->IsFirstPage();
}

bool TBaseInstallForm::IsLast() {
  TBaseFormContainer* w = Wizard();
  return w != nullptr && w->IsLastPage();
}

void TBaseInstallForm::AbortWizard() {
  if (TBaseFormContainer* w = Wizard()) {
    // The result goes to the wizard, because ending just the page would leave the wizard's modal
    // loop running. MayClose accepts mrAbort at any time.
    w->SetModalResult(mrAbort);
  } else {
    SetModalResult(mrAbort);
  }
}

void TBaseInstallForm::Next() {
  if (TBaseFormContainer* w = Wizard()) w->NextPage();
}

void TBaseInstallForm::Previous() {
  if (TBaseFormContainer* w = Wizard()) w->PreviousPage();
}

void TBaseInstallForm::PageShown() {
  if (qobject_cast<QDialog*>(parentWidget()) == nullptr) return;
  // Refreshed before it is raised, so the page comes to the front with current contents. If the
  // refresh throws, the page isn't raised.
  UpdateDisplay();
  raise();
}

void TBaseInstallForm::Cancel() {
  if (UserAbort()) AbortWizard();
}

void TBaseInstallForm::RunHandler(const std::function<void()>& body) {
  TBaseFormContainer* w = Wizard();
  if (w == nullptr) {
    // With no wizard there is no later RethrowFailure to deliver the exception, so Guarded deals
    // with it.
    Guarded(body);
    return;
  }
  try {
    body();
  } catch (...) {
    // Stores the exception and ends the wizard, as it must not unwind through Qt's event dispatch.
    // RunWizard raises it again after the modal call.
    w->Fail(std::current_exception());
  }
}

TBaseDuringCopyForm::TBaseDuringCopyForm(QWidget* owner) : TBaseDornwellForm(owner) {
  DM = FindDialogManager(dmDuringCopyFiles);
}

void TBaseDuringCopyForm::Cancel() {
  if (!UserAbort()) return;
  // Closes no window. It flags the shared archive operation and stops the downloads, and the
  // status forms close with the PassEnded event.
  SharedCompress().Abort = true;
  if (TInstallComponentSeam* seam = CurrentInstallComponent()) seam->AbortDownloads();
}

TBaseChangeDiskForm::TBaseChangeDiskForm(QWidget* owner) : TBaseDornwellForm(owner) {
  DM = FindDialogManager(dmChangeDisk);
}

void TBaseChangeDiskForm::Cancel() {
  // ShowChangeDisk turns this result into EAIUserAbort.
  if (UserAbort()) SetModalResult(mrAbort);
}

// ---------------------------------------------------------------------------- streaming

void RegisterDialogClasses() {
  static std::once_flag once;
  // Repeated calls, also from several threads, register the classes just once.
  std::call_once(once, [] {
    RegisterInstallContainerClasses();
    // The names run in the grid order that DialogPlacement decodes. For example, dnpBottomCenter
    // has index 4, which is row 1 and column 1. Reordering them would break that match.
    const std::vector<std::string> positions = {"dnpCenterLeft", "dnpCenter",     "dnpCenterRight",
                                                "dnpBottomLeft", "dnpBottomCenter", "dnpBottomRight",
                                                "dnpTopLeft",    "dnpTopCenter",  "dnpTopRight"};
    using M = TDialogManager;
    TClassBuilder<M>("TDialogManager", "TInstallObject")
        .Creatable()
        .Integer("Height", [](const M& m) { return m.Height; }, [](M& m, std::int32_t v) { m.Height = v; }, 395)
        .Enum<TManagerType>(
            "ManagerType",
            {"dmBeforeInstall", "dmAfterGoodInstall", "dmAfterBadInstall", "dmDuringCopyFiles", "dmChangeDisk", "dmReboot"},
            [](const M& m) { return m.ManagerType; }, [](M& m, TManagerType v) { m.ManagerType = v; },
            dmBeforeInstall)
        .Enum<TDornwellDialogPosition>(
            "Position", positions, [](const M& m) { return m.Position; },
            [](M& m, TDornwellDialogPosition v) { m.Position = v; }, dnpCenter)
        .Integer("RelativeLeftOffset", [](const M& m) { return m.RelativeLeftOffset; },
                 [](M& m, std::int32_t v) { m.RelativeLeftOffset = v; }, 0)
        .Integer("RelativeTopOffset", [](const M& m) { return m.RelativeTopOffset; },
                 [](M& m, std::int32_t v) { m.RelativeTopOffset = v; }, 0)
        .Integer("Width", [](const M& m) { return m.Width; }, [](M& m, std::int32_t v) { m.Width = v; }, 478);
    using D = TCustomBaseInstallDlg;
    TClassBuilder<D>("TCustomBaseInstallDlg", "TInstallObject");
    TClassBuilder<D>("TBaseInstallDlg", "TCustomBaseInstallDlg")
        .Boolean("AutoSetFont", [](const D& d) { return d.AutoSetFont; }, [](D& d, bool v) { d.AutoSetFont = v; }, true)
        .Boolean("AutoTranslate", [](const D& d) { return d.AutoTranslate; },
                 [](D& d, bool v) { d.AutoTranslate = v; }, true)
        .Component("DialogManager", [](const D& d) -> TComponent* { return d.DialogManager(); },
                   [](D& d, TComponent* c) {
                     auto* manager = dynamic_cast<TDialogManager*>(c);
                     // A null component is accepted and unlinks the dialog from its manager; a
                     // component of another class raises.
                     if (c != nullptr && manager == nullptr) throw EConvertError(c->Name() + " is not a dialog manager");
                     d.SetDialogManager(manager);
                   })
        .Integer("Order", [](const D& d) { return d.Order; }, [](D& d, std::int32_t v) { d.Order = v; }, 0)
        .Boolean("OverrideMainTranslator", [](const D& d) { return d.OverrideMainTranslator; },
                 [](D& d, bool v) { d.OverrideMainTranslator = v; }, false)
        .Binary("ThemeBitmap", [](const D& d) { return d.ThemeBitmap(); },
                [](D& d, const std::string& v) { d.SetThemeBitmap(v); })
        .StoredWhen([](const D& d) { return !d.ThemeBitmap().empty(); })
        .Enum<TDnwlLanguage>("TranslateIntoLanguage", DnwlLanguageNames(),
                             [](const D& d) { return d.TranslateIntoLanguage; },
                             [](D& d, TDnwlLanguage v) { d.TranslateIntoLanguage = v; }, dnlUser);
  });
}
