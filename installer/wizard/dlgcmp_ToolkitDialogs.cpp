// The toolkit's dialog components (see the header).
#include "installer/wizard/dlgcmp_ToolkitDialogs.h"

#include <QApplication>
#include <mutex>

#include "installer/engine/exceptions_Dornwell.h"
#include "installer/wizard/ordlg_ChangeDisk.h"
#include "installer/wizard/ordlg_CopyFile.h"
#include "installer/wizard/ordlg_InstallStatus.h"
#include "installer/wizard/dlgcmp_TSelectDestination.h"
#include "installer/wizard/ordlg_SelectDestination.h"
#include "installer/wizard/ordlg_WelcomeDlg.h"
#include "installer/wizard/ordlg_ToolkitPages.h"
#include "platform/core/ClassRegistry.h"
#include "platform/gui/AnsiText.h"

// ---------------------------------------------------------------------------- pages

TToolkitPageDlg::TToolkitPageDlg(TComponent* owner, TManagerType type, int order, TInstallEvent ownEvent)
    : TBaseInstallDlg(owner), ownEvent_(ownEvent) {
  // Starting values only: a definition loaded later can replace both order and manager. Where no
  // live manager of this type exists, the component stays without one and answers its own event
  // instead.
  Order = order;
  SetDialogManager(FindDialogManager(type));
}

void TToolkitPageDlg::HandleInstallEvent(TInstallContainer* sender, TInstallEvent id, void* param) {
  TBaseInstallDlg::HandleInstallEvent(sender, id, param);
  // With a manager the page belongs to that manager's wizard, so answering here as well would show
  // it twice. A TLicenseDlg without a manager runs Execute on License and ignores the other ids.
  if (DialogManager() == nullptr && id == ownEvent_) Execute();
}

void TToolkitPageDlg::AssignDialogProperties() {
  TBaseInstallDlg::AssignDialogProperties();
  auto* page = dynamic_cast<TToolkitPage*>(Form());
  if (page == nullptr) return;
  SetButtonVisible(page->PreviousBtn, false);
  for (QPushButton* b : {static_cast<QPushButton*>(page->NextBtn), static_cast<QPushButton*>(page->FinishBtn)}) {
    // A page may lack either button, so each is checked before it is connected.
    if (b == nullptr) continue;
    // Shown by itself the page ends with OK; inside a wizard the wizard moves on.
    QObject::connect(b, &QPushButton::clicked, page, [page] {
      // The wizard test runs at click time, not when connecting, so the same connection serves
      // both uses. Inside a wizard the click sets no modal result here.
      if (page->Wizard() == nullptr) page->SetModalResult(mrOk);
    });
  }
  // Fills the page's own pixmap first, from this component or else from the install component; the
  // next line then applies that same pixmap to the page.
  CopyThemeBitmap(this, page->ThemeBitmapPicture());
  page->SetThemeBitmap(*page->ThemeBitmapPicture());
}

TLicenseDlg::TLicenseDlg(TComponent* owner) : TToolkitPageDlg(owner, dmBeforeInstall, 20, TInstallEvent::License) {
  RegisterPageClass(LicenseFormClass(), this);
}

TFormClass TLicenseDlg::FormClass() const { return LicenseFormClass(); }

void TLicenseDlg::AssignDialogProperties() {
  TToolkitPageDlg::AssignDialogProperties();
  auto* page = dynamic_cast<TLicenseForm*>(Form());
  if (page == nullptr) return;
  // The stored lines are converted from ANSI one by one and joined with line feeds, so "A" and "B"
  // become "A\nB" with no trailing break. An empty list clears the box, since setPlainText
  // replaces the whole text.
  QStringList lines;
  for (const std::string& line : LicenseAgreement) lines << AnsiToQString(line);
  page->Agreement->setPlainText(lines.join(QChar('\n')));
}

TRebootDlg::TRebootDlg(TComponent* owner) : TToolkitPageDlg(owner, dmReboot, 10, TInstallEvent::Reboot) {
  RegisterPageClass(RebootFormClass(), this);
}

TFormClass TRebootDlg::FormClass() const { return RebootFormClass(); }

void TRebootDlg::AssignDialogProperties() {
  TToolkitPageDlg::AssignDialogProperties();
  auto* page = dynamic_cast<TRebootForm*>(Form());
  if (page == nullptr) return;
  page->UpdateDisplay();
  // The base class has already hidden this button; doing it again after UpdateDisplay keeps it
  // hidden whatever that call changes.
  SetButtonVisible(page->PreviousBtn, false);
}

TBadInstallationDlg::TBadInstallationDlg(TComponent* owner)
    : TToolkitPageDlg(owner, dmAfterBadInstall, 10, TInstallEvent::BadInstallFirst) {
  RegisterPageClass(BadInstallFormClass(), this);
}

TFormClass TBadInstallationDlg::FormClass() const { return BadInstallFormClass(); }

// ---------------------------------------------------------------------------- change disk, copy

TChangeDiskDlg::TChangeDiskDlg(TComponent* owner) : TCustomBaseInstallDlg(owner) {
  // This component has no event handler of its own here: the manager's ShowChangeDisk picks the
  // first entry of the change-disk registry, which is why the class is registered with this
  // dialog.
  SetDialogManager(FindDialogManager(dmChangeDisk));
  RegisterChangeDiskFormClass(ChangeDiskFormClass(), this);
}

TFormClass TChangeDiskDlg::FormClass() const { return ChangeDiskFormClass(); }

TCopyFileDlg::TCopyFileDlg(TComponent* owner) : TCustomBaseInstallDlg(owner) {
  // These four values are repeated as the property defaults in RegisterToolkitDialogClasses (146,
  // 474, dnpBottomCenter, 30), so change both places together. dnpBottomCenter is 4: 4 mod 3 = 1
  // gives the centre column, 4 div 3 = 1 the bottom row.
  Height = 146;
  Width = 474;
  Position = dnpBottomCenter;
  RelativeTopOffset = 30;
  SetDialogManager(FindDialogManager(dmDuringCopyFiles));
  RegisterDuringCopyFormClass(CopyFileFormClass(), this);
}

TFormClass TCopyFileDlg::FormClass() const { return CopyFileFormClass(); }

// ---------------------------------------------------------------------------- status

TInstallStatusDlg::TInstallStatusDlg(TComponent* owner) : TCustomBaseInstallDlg(owner) {}

// Runs before the members are destroyed, so the base class has let go of the form by the time
// statusForm_ frees it.
TInstallStatusDlg::~TInstallStatusDlg() { SetForm(nullptr); }

// Unlike the other components here, this one registers its class nowhere; ShowStatus builds the
// form directly and owns it.
TFormClass TInstallStatusDlg::FormClass() const {
  return {"TInstallStatusForm", [](QWidget* owner) -> TBaseDornwellForm* { return new TInstallStatusForm(owner); }};
}

// Keeps the open messages as a stack, so nested steps can each show and hide their own text. Show
// "Copying", then "Registering": the first HideStatus brings "Copying" back, the second hides the
// window. With a manager set, neither event has an effect here.
void TInstallStatusDlg::HandleInstallEvent(TInstallContainer* sender, TInstallEvent id, void* param) {
  TCustomBaseInstallDlg::HandleInstallEvent(sender, id, param);
  if (DialogManager() != nullptr) return;
  if (id == TInstallEvent::ShowStatus) {
    if (param == nullptr) throw IException("%s got a nil PO parameter", {Name()});
    TMessageParameter* message = EventPayload<TInstallEvent::ShowStatus>(param);
    if (message == nullptr) throw IException("The PO object passed to %s is not a TMessageParameter object", {Name()});
    current_ = message->Text;
    messages_.push_back(current_);
    ShowStatus();
  } else if (id == TInstallEvent::HideStatus) {
    // A HideStatus without a matching ShowStatus finds the stack empty; popping an empty vector is
    // undefined, hence the test. It then falls through to hiding the form.
    if (!messages_.empty()) messages_.pop_back();
    if (!messages_.empty()) {
      current_ = messages_.back();
      ShowStatus();
    } else {
      // Nothing to hide when no message was ever shown.
      if (statusForm_ != nullptr) statusForm_->hide();
      QApplication::processEvents();
    }
  }
}

// Sets the source language back after each translation, because every new message arrives in
// English and goes through here again.
void TInstallStatusDlg::Translate() {
  TCustomBaseInstallDlg::Translate();
  SourceLanguage = dnlEnglish;
}

void TInstallStatusDlg::ShowStatus() {
  // The form is made at the first message and reused afterwards, so hiding it does not destroy it.
  // SetForm must come before AssignDialogProperties, which raises without a form.
  if (statusForm_ == nullptr) {
    statusForm_ = std::make_unique<TInstallStatusForm>(nullptr);
    SetForm(statusForm_.get());
    AssignDialogProperties();
  }
  // The order matters: the text goes in first, is then translated, and only then is the window
  // fitted, since a translation can be longer or shorter than the English.
  statusForm_->ShowMessageText(current_);
  Translate();
  statusForm_->FitToMessage();
  statusForm_->show();
  // The install code may not return to the event loop for a while, so the window is painted at
  // once and pending events are handled here. Other handlers can therefore run before this method
  // returns.
  statusForm_->repaint();
  QApplication::processEvents();
}

// ---------------------------------------------------------------------------- start-up

void InitializeToolkitUnits() {
  // The form units, in the order they are linked.
  std::vector<TFormClassEntry*> pages = {
      RegisterPageClass(ReadmeFormClass(), nullptr), RegisterPageClass(LicenseFormClass(), nullptr),
      RegisterPageClass(RebootFormClass(), nullptr), RegisterPageClass(GoodInstallFormClass(), nullptr),
      RegisterPageClass(BadInstallFormClass(), nullptr), RegisterPageClass(SelectDestinationFormClass(), nullptr)};
  // The welcome page has no dialog component: its bare entry stays.
  RegisterPageClass(WelcomeFormClass(), nullptr);
  TFormClassEntry* changeDisk = RegisterChangeDiskFormClass(ChangeDiskFormClass(), nullptr);
  TFormClassEntry* copy = RegisterDuringCopyFormClass(CopyFileFormClass(), nullptr);
  // The dialog units, each after its form unit: they remove the bare entries.
  for (TFormClassEntry* entry : pages) UnregisterPageClass(entry);
  // Of the entries made in this function only the welcome page's is left now. Until a
  // TChangeDiskDlg exists, ShowChangeDisk thus finds no form from here and shows nothing.
  UnregisterChangeDiskFormClass(changeDisk);
  UnregisterDuringCopyFormClass(copy);
}

void RegisterToolkitDialogClasses() {
  // Later calls do nothing. If the registration throws, call_once leaves the flag unset and the
  // next call runs it again.
  static std::once_flag once;
  std::call_once(once, [] {
    // Comes first because the builders below name TBaseInstallDlg as their parent class.
    RegisterDialogClasses();
    using D = TCustomBaseInstallDlg;
    // Settings for the three components that derive straight from TCustomBaseInstallDlg and so do
    // not get those published for TBaseInstallDlg. Written against the base type, one set of
    // accessors serves them all.
    auto common = [](TClassBuilder<D>& builder) -> TClassBuilder<D>& {
      return builder
          .Boolean("AutoSetFont", [](const D& d) { return d.AutoSetFont; }, [](D& d, bool v) { d.AutoSetFont = v; },
                   true)
          .Boolean("AutoTranslate", [](const D& d) { return d.AutoTranslate; },
                   [](D& d, bool v) { d.AutoTranslate = v; }, true)
          .Boolean("OverrideMainTranslator", [](const D& d) { return d.OverrideMainTranslator; },
                   [](D& d, bool v) { d.OverrideMainTranslator = v; }, false)
          .Binary("ThemeBitmap", [](const D& d) { return d.ThemeBitmap(); },
                  [](D& d, const std::string& v) { d.SetThemeBitmap(v); })
          .StoredWhen([](const D& d) { return !d.ThemeBitmap().empty(); })
          .Enum<TDnwlLanguage>("TranslateIntoLanguage", DnwlLanguageNames(),
                               [](const D& d) { return d.TranslateIntoLanguage; },
                               [](D& d, TDnwlLanguage v) { d.TranslateIntoLanguage = v; }, dnlUser);
    };
    auto manager = [](TClassBuilder<D>& builder) -> TClassBuilder<D>& {
      return builder.Component("DialogManager", [](const D& d) -> TComponent* { return d.DialogManager(); },
                               [](D& d, TComponent* c) {
                                 auto* m = dynamic_cast<TDialogManager*>(c);
                                 // A null component passes and detaches the dialog from its
                                 // manager; only a component of another class is refused.
                                 if (c != nullptr && m == nullptr) {
                                   throw EConvertError(c->Name() + " is not a dialog manager");
                                 }
                                 d.SetDialogManager(m);
                               });
    };
    TClassBuilder<TLicenseDlg>("TLicenseDlg", "TBaseInstallDlg")
        .Creatable()
        .Strings("LicenseAgreement", [](const TLicenseDlg& d) { return d.LicenseAgreement; },
                 [](TLicenseDlg& d, const std::vector<std::string>& v) { d.LicenseAgreement = v; });
    TClassBuilder<TRebootDlg>("TRebootDlg", "TBaseInstallDlg").Creatable();
    TClassBuilder<TBadInstallationDlg>("TBadInstallationDlg", "TBaseInstallDlg").Creatable();
    TClassBuilder<TSelectDestinationDlg>("TSelectDestinationDlg", "TBaseInstallDlg").Creatable();
    TClassBuilder<D> changeDisk("TChangeDiskDlg", "TCustomBaseInstallDlg");
    // The builder is typed on the abstract base, which cannot be constructed, so the concrete
    // class is supplied by hand. The same holds for the next two components.
    changeDisk.Info().create = [](TComponent* owner) -> TComponent* { return new TChangeDiskDlg(owner); };
    manager(common(changeDisk));
    TClassBuilder<D> copy("TCopyFileDlg", "TCustomBaseInstallDlg");
    copy.Info().create = [](TComponent* owner) -> TComponent* { return new TCopyFileDlg(owner); };
    manager(common(copy))
        .Integer("Height", [](const D& d) { return d.Height; }, [](D& d, std::int32_t v) { d.Height = v; }, 146)
        .Enum<TDornwellDialogPosition>(
            "Position",
            {"dnpCenterLeft", "dnpCenter", "dnpCenterRight", "dnpBottomLeft", "dnpBottomCenter", "dnpBottomRight",
             "dnpTopLeft", "dnpTopCenter", "dnpTopRight"},
            [](const D& d) { return d.Position; }, [](D& d, TDornwellDialogPosition v) { d.Position = v; },
            dnpBottomCenter)
        .Integer("RelativeLeftOffset", [](const D& d) { return d.RelativeLeftOffset; },
                 [](D& d, std::int32_t v) { d.RelativeLeftOffset = v; }, 0)
        .Integer("RelativeTopOffset", [](const D& d) { return d.RelativeTopOffset; },
                 [](D& d, std::int32_t v) { d.RelativeTopOffset = v; }, 30)
        .Integer("Width", [](const D& d) { return d.Width; }, [](D& d, std::int32_t v) { d.Width = v; }, 474);
    TClassBuilder<D> status("TInstallStatusDlg", "TCustomBaseInstallDlg");
    status.Info().create = [](TComponent* owner) -> TComponent* { return new TInstallStatusDlg(owner); };
    // DialogManager is left out on purpose of the published set: this component answers the status
    // events only while it has no manager.
    common(status);
  });
}
