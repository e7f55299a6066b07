// The product's readme page, and the start-up registration of the product's pages.
#include "installer/wizard/product/ReadMe.h"

#include "installer/wizard/product/DelphiVer.h"
#include "installer/wizard/product/InstallCheck.h"
#include "platform/gui/AnsiText.h"

// Builds the page that shows the product's readme and registers the product's page classes. The
// text is fetched once, in the constructor, and stays fixed for the life of the page;
// UpdateDisplay touches just the buttons.
TReadMeDialog::TReadMeDialog(QWidget* owner)
    : TToolkitPage(owner, dmAfterGoodInstall, "ReadMeDialog", "Installation complete", 0,
                   kPrevious | kNext | kFinish) {
  AddText("Label1",
          "Installation is complete. The README file below contains information about this product that may not be "
          "in the help files.",
          8, 16, 48);
  Information = new QTextEdit(TextArea);
  Information->setObjectName(QStringLiteral("Information"));
  Information->setReadOnly(true);
  Information->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette p = Information->palette();
  p.setColor(QPalette::Base, palette().color(QPalette::Button));
  Information->setPalette(p);
  std::string text(SndvlReadmeText());
  // Works on the page's own copy, since the source is a view, and turns "a\r\nb" into "a\nb" so
  // that line ends are single newlines.
  std::erase(text, '\r');
  Information->setPlainText(AnsiToQString(text));
  Information->setGeometry(12, 72, TextArea->width() - 24, TextArea->height() - 84);
}

TFormClass ReadMeDialogClass() {
  return {"TReadMeDialog", [](QWidget* owner) -> TBaseDornwellForm* { return new TReadMeDialog(owner); }};
}

// A new product page needs its own line here to be registered with these; nullptr marks a page
// without a dialog component.
void InitializeProductUnits() {
  RegisterPageClass(IDEVersionDialogClass(), nullptr);
  RegisterPageClass(ConfirmInstallClass(), nullptr);
  RegisterPageClass(ReadMeDialogClass(), nullptr);
}
