// The change-disk form (see the header).
#include "installer/wizard/ordlg_ChangeDisk.h"

#include "installer/engine/Format.h"
#include "installer/engine/routines_FileSystem.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/GuiGuard.h"

namespace {
// Builds the dialog that asks for another disk and edits the DiskParameter it is given. showEvent
// puts the theme picture up and calls FormShow, which copies the disk number and path from
// DiskParameter into the controls, so the parameter has to be set before the form is shown.
// BrowseBtnClick carries a chosen folder back into both DiskParameter and the edit. The updating_
// flag marks text the form sets itself, so that PathEditChange does not write it back.
TTranslateBitBtn* MakeButton(QWidget* parent, const char* name, const char* caption, int glid, int left) {
  auto* b = new TTranslateBitBtn(AnsiToQString(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->GLID = glid;
  b->setAutoDefault(false);
  b->setGeometry(left, 142, 75, 25);
  return b;
}
}  // namespace

TChangeDiskForm::TChangeDiskForm(QWidget* owner) : TBaseChangeDiskForm(owner) {
  setObjectName(QStringLiteral("ChangeDiskForm"));
  setWindowTitle(QStringLiteral("Setup needs the next disk"));
  // CustomizeWindowHint drops the default frame buttons, so the title bar has no close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(413, 178);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(11);
  setFont(f);
  ThemeBitmapImage = new QLabel(this);
  ThemeBitmapImage->setObjectName(QStringLiteral("ThemeBitmap"));
  ThemeBitmapImage->setAlignment(Qt::AlignCenter);
  ThemeBitmapImage->setGeometry(8, 8, 64, 120);
  PromptLabel = new TTranslateLabel(QStringLiteral("Please insert disk number %d"), this);
  PromptLabel->setObjectName(QStringLiteral("PromptLabel"));
  PromptLabel->GLID = 45;
  PromptLabel->setGeometry(84, 8, 320, 16);
  QFont bold = f;
  bold.setBold(true);
  PromptLabel->setFont(bold);
  auto* info = new TTranslateLabel(
      QStringLiteral("If the files on this disk can be found in another location, for example, in another drive, "
                     "enter its full path or click the Browse button to select its path."),
      this);
  info->setObjectName(QStringLiteral("InfoLabel"));
  info->GLID = 46;
  info->setWordWrap(true);
  info->setGeometry(84, 30, 320, 44);
  auto* pathLabel = new TTranslateLabel(QStringLiteral("Path:"), this);
  pathLabel->setObjectName(QStringLiteral("PathLabel"));
  pathLabel->GLID = 47;
  pathLabel->setGeometry(84, 84, 320, 14);
  PathEdit = new QLineEdit(this);
  PathEdit->setObjectName(QStringLiteral("PathEdit"));
  // Read-only stops typing, but setText still emits textChanged, which is why the form needs
  // updating_.
  PathEdit->setReadOnly(true);
  PathEdit->setGeometry(84, 100, 320, 21);
  BrowseBtn = MakeButton(this, "BrowseBtn", "&Browse...", 48, 84);
  // Proceed spans 248 to 323 and Cancel 329 to 404, ending flush with the path edit (84 + 320 =
  // 404).
  ProceedBtn = MakeButton(this, "ProceedBtn", "Proceed", 49, 248);
  ProceedBtn->setDefault(true);
  CancelBtn = MakeButton(this, "CancelBtn", "Cancel", 6, 329);
  SetCancelButton(CancelBtn);
  connect(PathEdit, &QLineEdit::textChanged, this, [this] { Guarded([this] { PathEditChange(); }); });
  connect(BrowseBtn, &QPushButton::clicked, this, [this] { Guarded([this] { BrowseBtnClick(); }); });
  connect(ProceedBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { Guarded([this] { Cancel(); }); });
  AssignInstallThemeBitmap(&themeBitmap_);
  SetThemeBitmap(themeBitmap_);
}

void TChangeDiskForm::SetThemeBitmap(const QPixmap& picture) {
  // The constructor and showEvent pass the member itself, so the copy is skipped then while the
  // label is still refreshed.
  if (&picture != &themeBitmap_) themeBitmap_ = picture;
  ThemeBitmapImage->setPixmap(themeBitmap_);
}

void TChangeDiskForm::showEvent(QShowEvent* event) {
  TBaseChangeDiskForm::showEvent(event);
  // ThemeBitmapPicture hands out a pointer to the member, so the picture may have changed without
  // the label knowing; it is applied again at each showing.
  SetThemeBitmap(themeBitmap_);
  Guarded([this] { FormShow(); });
}

void TChangeDiskForm::FormShow() {
  // setText emits textChanged at once, so the flag must be up before the path is filled in and
  // come down only afterwards.
  updating_ = true;
  if (DiskParameter != nullptr) {
    // The text is looked up with %d still in it and formatted afterwards, so one translation
    // serves all disks and has to keep the %d. With NewDisk 3 the English prompt reads "Please
    // insert disk number 3".
    PromptLabel->setText(AnsiToQString(Format(TranslateText("Please insert disk number %d"), {DiskParameter->NewDisk})));
    PathEdit->setText(AnsiToQString(DiskParameter->Path));
    ProceedBtn->setFocus();
  }
  updating_ = false;
}

void TChangeDiskForm::PathEditChange() {
  if (updating_ || DiskParameter == nullptr) return;
  DiskParameter->Path = QStringToAnsi(PathEdit->text());
}

void TChangeDiskForm::BrowseBtnClick() {
  TOpenFolderDialog browser(nullptr);
  browser.ShowCreateButton = false;
  browser.ShowPathEdit = false;
  browser.Folder = QStringToAnsi(PathEdit->text());
  // A cancelled browser leaves both the parameter and the edit as they were.
  if (!browser.Execute()) return;
  // The parameter takes the browser's folder directly; the flag below keeps the edit's converted
  // text from being written over it.
  if (DiskParameter != nullptr) DiskParameter->Path = browser.Folder;
  updating_ = true;
  PathEdit->setText(AnsiToQString(browser.Folder));
  updating_ = false;
}

TFormClass ChangeDiskFormClass() {
  return {"TChangeDiskForm", [](QWidget* owner) -> TBaseDornwellForm* { return new TChangeDiskForm(owner); }};
}
