// The toolkit's wizard pages (see the header).
#include "installer/wizard/ordlg_ToolkitPages.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QVBoxLayout>

#include "installer/engine/InstallComponentSeam.h"
#include "platform/gui/AnsiText.h"

namespace {

// Builds five wizard pages from fixed texts and hands out a class record for each. A constructor
// passes its manager type, order and button mask to TToolkitPage, then stacks its texts and
// controls in TextArea at set offsets; the readme and licence pages share AddRichText for their
// scrolling boxes. The reboot page alone carries data: it moves a flag between its radio buttons
// and the current install component. ClassOf pairs a class name with a function that creates the
// page for a given owner.
QTextEdit* AddRichText(QWidget* area, const char* objectName, const QString& text, int top, int height) {
  auto* edit = new QTextEdit(area);
  edit->setObjectName(QString::fromLatin1(objectName));
  edit->setReadOnly(true);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setPlainText(text);
  edit->setGeometry(12, top, area->width() - 24, height);
  return edit;
}

template <class Form>
TFormClass ClassOf(const char* name) {
  // Form is fixed by the template argument, so the lambda captures nothing and the owner is its
  // one input.
  return {name, [](QWidget* owner) -> TBaseDornwellForm* { return new Form(owner); }};
}

}  // namespace

TReadmeForm::TReadmeForm(QWidget* owner)
    : TToolkitPage(owner, dmBeforeInstall, "ReadmeForm", "Readme information", 30, kCancel | kPrevious | kNext) {
  AddText("Label1", "Please read the information below before you install this software on your computer.", 8, 16,
          32);
  // With the default height the text area is 368 - 41 = 327 high, so the box is 259 high and ends
  // at 315, leaving 12 pixels below it.
  Information = AddRichText(TextArea, "Information", QStringLiteral("Put the readme information in this TRichEdit control."),
                            56, TextArea->height() - 68);
}

TLicenseForm::TLicenseForm(QWidget* owner)
    : TToolkitPage(owner, dmBeforeInstall, "LicenseForm", "Software license agreement", 20,
                   kPrevious | kNext | kCancel) {
  AddText("Label1", "Please read the following License Agreement.", 2, 16, 18);
  // The box leaves room for the consent text under it: at a text area height of 327 it spans 40 to
  // 249, and Label2 starts at 257.
  Agreement = AddRichText(TextArea, "Agreement",
                          QStringLiteral("Put the license in the Agreement property. This is a \n"
                                         "TRichEdit control, so you can add any formatting \n"
                                         "information necessary."),
                          40, TextArea->height() - 118);
  AddText("Label2",
          "By clicking on the Next button below, you agree to all terms stated in the License Agreement. You may "
          "cancel the installation by clicking on the Cancel button.",
          3, TextArea->height() - 70, 60);
}

// The mask has no kCancel, so CancelBtn stays null and the base class moves Next and Finish to the
// right edge.
TRebootForm::TRebootForm(QWidget* owner)
    : TToolkitPage(owner, dmReboot, "RebootForm", "Reboot windows", 10, kNext | kFinish | kPrevious, 475) {
  AddText("Label1",
          "Several components could not be installed on your system because they were in use. For the installation "
          "to proceed, you will need to reboot your computer. If you decide not to reboot now, the software will "
          "probably not work until you do reboot.",
          52, 16, 100);
  auto* group = new QGroupBox(TextArea);
  group->setObjectName(QStringLiteral("RG"));
  group->setGeometry(12, 130, TextArea->width() - 24, 70);
  auto* layout = new QVBoxLayout(group);
  RGYes = new QRadioButton(QStringLiteral("Yes, I would like to reboot windows"), group);
  RGYes->setObjectName(QStringLiteral("RGItem0"));
  RGNo = new QRadioButton(QStringLiteral("No, I would not like to reboot windows"), group);
  RGNo->setObjectName(QStringLiteral("RGItem1"));
  layout->addWidget(RGYes);
  layout->addWidget(RGNo);
  RG = group;
  RGYes->setChecked(true);
  // Qt emits clicked for a user's click but not for setChecked, so SetItemIndex can move the
  // selection without writing the flag. The two buttons exclude each other because they share the
  // group as parent.
  for (QRadioButton* item : {RGYes, RGNo}) {
    connect(item, &QRadioButton::clicked, this, [this] { RunHandler([this] { RGClick(); }); });
  }
}

// Gives -1 when neither button is checked, which RGClick treats like No.
int TRebootForm::ItemIndex() const { return RGYes->isChecked() ? 0 : (RGNo->isChecked() ? 1 : -1); }

// Any index other than 0 selects No, -1 included, so this cannot clear the selection.
void TRebootForm::SetItemIndex(int index) { (index == 0 ? RGYes : RGNo)->setChecked(true); }

// Starts from No and turns to Yes only if there is a current install component whose Reboot is
// true; the Yes set in the constructor lasts until the first refresh. While updating_ is set,
// RGClick returns before it can write the flag.
void TRebootForm::UpdateDisplay() {
  ShowFinishButtons(false);
  updating_ = true;
  SetItemIndex(1);
  TInstallComponentSeam* seam = CurrentInstallComponent();
  if (seam != nullptr && seam->Reboot()) SetItemIndex(0);
  updating_ = false;
}

void TRebootForm::RGClick() {
  if (updating_) return;
  // With no current component the choice is stored nowhere, and the next UpdateDisplay returns the
  // page to No.
  if (TInstallComponentSeam* seam = CurrentInstallComponent()) seam->SetReboot(ItemIndex() == 0);
}

TGoodInstallForm::TGoodInstallForm(QWidget* owner)
    : TToolkitPage(owner, dmAfterGoodInstall, "GoodInstallForm", "Setup complete", 10, kPrevious | kNext | kFinish) {
  AddText("Label1",
          "The software has been properly installed. You may start the software by clicking on the icon.", 38, 16,
          60);
}

// Differs from the good-install page in manager type, captions and text; the order and the buttons
// are the same.
TBadInstallForm::TBadInstallForm(QWidget* owner)
    : TToolkitPage(owner, dmAfterBadInstall, "BadInstallForm", "Setup incomplete", 10, kPrevious | kNext | kFinish) {
  AddText("Label1",
          "This software has not been properly installed and will not work correctly if you try to use it.", 60, 16,
          60);
}

// Nothing checks the string against the template argument, so renaming a page class means changing
// both.
TFormClass ReadmeFormClass() { return ClassOf<TReadmeForm>("TReadmeForm"); }
TFormClass LicenseFormClass() { return ClassOf<TLicenseForm>("TLicenseForm"); }
TFormClass RebootFormClass() { return ClassOf<TRebootForm>("TRebootForm"); }
TFormClass GoodInstallFormClass() { return ClassOf<TGoodInstallForm>("TGoodInstallForm"); }
TFormClass BadInstallFormClass() { return ClassOf<TBadInstallForm>("TBadInstallForm"); }
