// The product's confirmation page (see the header).
#include "installer/wizard/product/InstallCheck.h"

#include <string>
#include <vector>

#include "installer/wizard/product/SndvlInstallMain.h"
#include "platform/gui/AnsiText.h"

// Shows a read-only summary supplied by the main form. The constructor builds an empty box;
// UpdateDisplay collects the lines, joins them and replaces the whole text, so the page keeps no
// settings of its own and shows an empty box when there is no main form.
TConfirmInstall::TConfirmInstall(QWidget* owner)
    : TToolkitPage(owner, dmBeforeInstall, "ConfirmInstall", "Confirm install details", 60,
                   kPrevious | kNext | kCancel) {
  AddPlainText("Label1",
               "Sandrovel is about to install onto your computer. Check the following settings are correct and press "
               "'Next'  to proceed or 'Previous' to  change",
               16, 48);
  Memo1 = new QTextEdit(TextArea);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Keeps each summary line whole; a long one scrolls sideways instead of breaking.
  Memo1->setLineWrapMode(QTextEdit::NoWrap);
  QPalette p = Memo1->palette();
  p.setColor(QPalette::Base, palette().color(QPalette::Button));
  Memo1->setPalette(p);
  Memo1->setGeometry(12, 72, TextArea->width() - 24, TextArea->height() - 84);
}

void TConfirmInstall::UpdateDisplay() {
  std::vector<std::string> lines;
  if (TMainForm* main = MainForm()) main->FillSummary(lines);
  std::string text;
  // The separator depends on the text so far, not on the line's position: "A", "", "B" keeps its
  // blank line, while blank lines at the very start add nothing.
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  Memo1->setPlainText(AnsiToQString(text));
  ShowPreviousAndFocusNext();
}

TFormClass ConfirmInstallClass() {
  return {"TConfirmInstall", [](QWidget* owner) -> TBaseDornwellForm* { return new TConfirmInstall(owner); }};
}
