// Dialog managers, dialog components, the base classes of pages and forms, and the
// registries of form classes: how the install engine's notifications become windows.
//
// The engine never opens a window. A TDialogManager hangs on the install component and,
// for one kind of moment in the run (its ManagerType), shows a wizard of pages (before
// the install, after a good or a bad one, before a reboot), the progress forms while
// files are copied, or the change-disk form. A dialog component carries the settings of
// one form class (language, font, theme picture, order, placement) and can show its
// form by itself. Which form classes exist is known from three registries that the page
// units fill at start-up: a page unit registers its class bare; the unit of its dialog
// component removes that bare entry (the form is then shown only through a dialog
// component); each dialog component registers the class again with itself while it
// lives.
//
//   TDialogManager manager(installComponent);     // ManagerType dmBeforeInstall
//   installComponent->BroadcastEvent(nullptr, TInstallEvent::BeforeInstall, nullptr);   // runs the wizard
#pragma once

#include <QPixmap>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installer/engine/cmp_TBaseDornwellForm.h"
#include "installer/engine/cmp_TInstallContainer.h"

enum TManagerType : std::uint8_t {
  dmBeforeInstall,
  dmAfterGoodInstall,
  dmAfterBadInstall,
  dmDuringCopyFiles,
  dmChangeDisk,
  dmReboot
};

// A 3 by 3 grid: value mod 3 is the column (left, centre, right), value div 3 the row
// (centre, bottom, top).
enum TDornwellDialogPosition : std::uint8_t {
  dnpCenterLeft,
  dnpCenter,
  dnpCenterRight,
  dnpBottomLeft,
  dnpBottomCenter,
  dnpBottomRight,
  dnpTopLeft,
  dnpTopCenter,
  dnpTopRight
};


// Where a window of size width x height goes on a screen of screenWidth x screenHeight
// with caption height caption: left/top by the position's column and row, offset by
// leftOffset/topOffset. The centring halves are rounded to the nearest integer (halves
// to even) when roundNearest, else cut towards zero in single precision.
struct TPlacement {
  int left;
  int top;
};
TPlacement DialogPlacement(TDornwellDialogPosition position, int screenWidth, int screenHeight, int caption,
                           int width, int height, int leftOffset, int topOffset, bool roundNearest);
// The screen size and caption height the windows are placed by.
int ScreenWidth();
int ScreenHeight();
int CaptionHeight();

class TDialogManager;
class TCustomBaseInstallDlg;
class TBaseDuringCopyForm;

// A form class: its name and how to make one with an owner (null: the application).
struct TFormClass {
  std::string name;
  std::function<TBaseDornwellForm*(QWidget* owner)> create;
};

// A registration: the form class, the dialog component that registered it (or none) and
// a value that is always 0.
struct TFormClassEntry {
  TFormClass formClass;
  TCustomBaseInstallDlg* dialog = nullptr;
  std::int32_t value = 0;
};
using TBIFEntry = TFormClassEntry;
using TDCFEntry = TFormClassEntry;
using TBCDFEntry = TFormClassEntry;

TBIFEntry* RegisterPageClass(TFormClass formClass, TCustomBaseInstallDlg* dialog, std::int32_t value = 0);
int PageClassCount();
// Exception "%d is an invalid index in the BIFList" outside 0..count-1.
TBIFEntry* PageClassEntry(int index);
// Removes entry; an entry that is not registered (or null) changes nothing.
void UnregisterPageClass(TBIFEntry* entry);
// The first page entry of that class name registered by dialog (null: a bare one).
TBIFEntry* FindPageClassEntry(const std::string& name, TCustomBaseInstallDlg* dialog);

TDCFEntry* RegisterDuringCopyFormClass(TFormClass formClass, TCustomBaseInstallDlg* dialog, std::int32_t value = 0);
void UnregisterDuringCopyFormClass(TDCFEntry* entry);
const std::vector<std::unique_ptr<TDCFEntry>>& DuringCopyFormClasses();
TBCDFEntry* RegisterChangeDiskFormClass(TFormClass formClass, TCustomBaseInstallDlg* dialog, std::int32_t value = 0);
void UnregisterChangeDiskFormClass(TBCDFEntry* entry);
const std::vector<std::unique_ptr<TBCDFEntry>>& ChangeDiskFormClasses();

// The manager showing a wizard or a change-disk form now, or null.
TDialogManager* CurrentDialogManager();
void SetCurrentDialogManager(TDialogManager* manager);
// The first live manager of that type whose Container is the current install
// component, or null.
TDialogManager* FindDialogManager(TManagerType type);

class TDialogManager : public TInstallObject {
 public:
  explicit TDialogManager(TComponent* owner);
  ~TDialogManager() override;
  std::string_view ClassName() const override { return "TDialogManager"; }

  std::int32_t Height = 395;
  TManagerType ManagerType = dmBeforeInstall;
  TDornwellDialogPosition Position = dnpCenter;
  std::int32_t RelativeLeftOffset = 0;
  std::int32_t RelativeTopOffset = 0;
  std::int32_t Width = 478;

  const std::vector<TCustomBaseInstallDlg*>& Dialogs() const { return dialogs_; }
  // The during-copy forms shown now (forms closed meanwhile are gone from it).
  std::vector<TBaseDuringCopyForm*> DuringCopyForms() const;

  TRegisteredType RegisteredType() const override { return TRegisteredType::Dialog; }
  void RemoveContainerReference(TInstallContainer* container) override;
  // Answers the notifications of its ManagerType (see the table in the source).
  void HandleInstallEvent(TInstallContainer* sender, TInstallEvent id, void* param) override;
  // Managers and dialogs do nothing in the install pass.
  void DoInstall() override {}

  // Builds, shows and frees the wizard of the pages of this manager. The wizard ended
  // by a cancel raises EAIUserAbort; an exception raised by a page comes out here. On
  // the way out there is no current manager and no wizard window.
  virtual void RunWizard();
  // Shows the first registered change-disk form for list, the payload of the
  // new-disk notice (the install file, then its TDiskParameter); nothing when no
  // change-disk form is registered.
  virtual void ShowChangeDisk(TNoticeList* list);
  // Exception "Cannot add a NIL Dialog to the Dialog Manager %s" for null.
  virtual void AddDialog(TCustomBaseInstallDlg* dialog);
  virtual void RemoveDialog(TCustomBaseInstallDlg* dialog);

  void CloseDuringCopyForms();
  void CreateDuringCopyForms();
  void UpdateDuringCopyForms(TFileStatusParameter* fileStatus, TDownloadStatusParameter* downloadStatus);

 private:
  std::vector<QPointer<TBaseDuringCopyForm>> duringCopyForms_;
  std::vector<TCustomBaseInstallDlg*> dialogs_;
};

class TCustomBaseInstallDlg : public TInstallObject {
 public:
  explicit TCustomBaseInstallDlg(TComponent* owner);
  ~TCustomBaseInstallDlg() override;
  std::string_view ClassName() const override { return "TCustomBaseInstallDlg"; }

  bool AutoSetFont = true;
  bool AutoTranslate = true;
  TDnwlLanguage SourceLanguage = dnlEnglish;
  std::int32_t Height = 0;
  std::int32_t Order = 0;
  bool OverrideMainTranslator = false;
  TDornwellDialogPosition Position = dnpCenter;
  std::int32_t RelativeLeftOffset = 0;
  std::int32_t RelativeTopOffset = 0;
  TDnwlLanguage TranslateIntoLanguage = dnlUser;
  std::int32_t Width = 0;
  std::function<void(TObject* sender)> OnAfterExecute;
  std::function<void(TObject* sender)> OnBeforeExecute;

  // The form while it is shown; null once it is destroyed.
  TBaseDornwellForm* Form() const { return form_.data(); }
  void SetForm(TBaseDornwellForm* form) { form_ = form; }
  TDialogManager* DialogManager() const { return dialogManager_; }
  // The encoded theme picture (empty: none).
  const std::string& ThemeBitmap() const { return themeBitmap_; }

  TRegisteredType RegisteredType() const override { return TRegisteredType::Dialog; }
  void RemoveContainerReference(TInstallContainer* container) override;
  void Loaded() override;
  void DoInstall() override {}

  // Joins manager's dialogs and leaves the old one's; null leaves without joining.
  virtual void SetDialogManager(TDialogManager* manager);
  virtual void SetThemeBitmap(const std::string& picture) { themeBitmap_ = picture; }
  // Language font and translation of the form (nothing without one).
  virtual void Translate();
  // Copies the settings into the form and translates it; Exception without a form.
  virtual void AssignDialogProperties();
  // OnBeforeExecute, ShowDialog, pending events, OnAfterExecute; an EAbort on the way
  // gives false.
  virtual bool Execute();
  // Shows the form modally by itself: true for OK (and when not enabled); any other
  // end raises EAIUserAbort.
  virtual bool ShowDialog();
  virtual TFormClass FormClass() const = 0;
  virtual bool IsEnabled() const { return true; }

 private:
  QPointer<TBaseDornwellForm> form_;
  TDialogManager* dialogManager_ = nullptr;
  std::string themeBitmap_;
};

// The dialog component of the pages: the same, with its settings meant to be published.
class TBaseInstallDlg : public TCustomBaseInstallDlg {
 public:
  using TCustomBaseInstallDlg::TCustomBaseInstallDlg;
  std::string_view ClassName() const override { return "TBaseInstallDlg"; }
};

// Places the dialog's form by the dialog's position, size and offsets (nearest-integer
// centring); nothing without a form.
void PlaceDialogForm(TCustomBaseInstallDlg* dialog);
// The dialog's theme picture, or the install component's when the dialog has none.
void CopyThemeBitmap(TCustomBaseInstallDlg* dialog, QPixmap* picture);
void AssignInstallThemeBitmap(QPixmap* picture);

// Registers TDialogManager (Height, ManagerType, Position, RelativeLeftOffset,
// RelativeTopOffset, Width) and the published settings of TBaseInstallDlg (AutoSetFont,
// AutoTranslate, DialogManager, Order, OverrideMainTranslator, ThemeBitmap,
// TranslateIntoLanguage) with the class registry, over the install objects' classes.
void RegisterDialogClasses();

class TBaseFormContainer;

// A wizard page. Its constructor finds the manager of its type (DM); inside a wizard
// it is a borderless child window of the wizard.
class TBaseInstallForm : public TBaseDornwellForm {
 public:
  TBaseInstallForm(QWidget* owner, TManagerType managerType);

  TCustomBaseInstallDlg* DC = nullptr;
  TDialogManager* DM = nullptr;
  std::int32_t Order = 0;

  // The wizard this page is in, or null.
  TBaseFormContainer* Wizard() const;
  virtual bool IsFirst();
  virtual bool IsLast();
  virtual void PageLeaving() {}
  // Ends the wizard (or the page's own modal run) with mrAbort.
  virtual void AbortWizard();
  virtual void Next();
  virtual void Previous();
  // Refreshes the page and brings it to the front (inside a wizard).
  virtual void PageShown();
  virtual bool Skip() { return false; }
  // Asks the install component whether to abort; when so, AbortWizard.
  virtual void Cancel();

 protected:
  // Runs a handler of the page's controls: inside a wizard an exception ends the wizard
  // and comes out of RunWizard; otherwise it goes to the application's exception report.
  void RunHandler(const std::function<void()>& body);
};

// A form shown (not modally) while files are copied.
class TBaseDuringCopyForm : public TBaseDornwellForm {
 public:
  explicit TBaseDuringCopyForm(QWidget* owner = nullptr);
  TDialogManager* DM = nullptr;
  // Asks the install component; when it aborts, stops the running copy and downloads.
  virtual void Cancel();
  virtual void UpdateStatus(TFileStatusParameter* /*fileStatus*/, TDownloadStatusParameter* /*downloadStatus*/) {}
};

// The form that asks for another disk.
class TBaseChangeDiskForm : public TBaseDornwellForm {
 public:
  explicit TBaseChangeDiskForm(QWidget* owner = nullptr);
  TDiskParameter* DiskParameter = nullptr;
  TDialogManager* DM = nullptr;
  // Asks the install component; when it aborts, ends the form with mrAbort.
  virtual void Cancel();
};
