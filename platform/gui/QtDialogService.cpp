// Message dialogs as Qt message boxes.
#include "platform/gui/QtDialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <utility>

#include "platform/gui/AnsiText.h"
#include "platform/gui/OpenDialog.h"

namespace {

// Shows the program's dialogs with Qt's own, converting texts and values on the way in and back
// again on the way out. Message boxes use one table in both directions: it selects the buttons to
// add and then turns the pressed one into a result. The file, input and font dialogs write to the
// caller's data only after the user accepted, so a cancel leaves it as it was.
struct ButtonRow {
  TMsgDlgBtn button;
  QMessageBox::StandardButton qt;
  TModalResult result;
};

constexpr ButtonRow kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},          {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},             {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
    {mbHelp, QMessageBox::Help, mrNone}};

std::pair<QMessageBox::Icon, const char*> Look(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return {QMessageBox::Warning, "Warning"};
    case mtError: return {QMessageBox::Critical, "Error"};
    case mtInformation: return {QMessageBox::Information, "Information"};
    case mtConfirmation: return {QMessageBox::Question, "Confirm"};
    case mtCustom: break;
  }
  return {QMessageBox::NoIcon, ""};
}

}  // namespace

TModalResult QtDialogService::MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  const auto [icon, caption] = Look(type);
  QMessageBox box(icon, type == mtCustom ? QApplication::applicationName() : QString::fromLatin1(caption),
                  AnsiToQString(text), QMessageBox::NoButton, QApplication::activeWindow());
  for (const ButtonRow& row : kButtons) {
    if (buttons.Contains(row.button)) box.addButton(row.qt);
  }
  box.exec();
  // When no button was clicked, standardButton gives NoButton, which is in no row, and the result
  // is mrNone.
  const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
  for (const ButtonRow& row : kButtons) {
    if (row.qt == pressed) return row.result;
  }
  return mrNone;
}

// "Text files (*.txt)|*.txt|All files|*.*" gives "Text files (*.txt)", kept because it already
// ends with its pattern, and "All files (*.*)". A pattern "*.bmp;*.jpg" becomes "(*.bmp *.jpg)",
// since Qt separates patterns by spaces.
QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = AnsiToQString(filter).split(QLatin1Char('|'));
  QStringList filters;
  // Steps through whole pairs only: a last description without a pattern is dropped, and an empty
  // filter, which splits into one empty part, gives an empty list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    const QString patterns = parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString suffix = QLatin1Char('(') + patterns + QLatin1Char(')');
    filters << (description.endsWith(suffix) ? description : description + QLatin1Char(' ') + suffix);
  }
  return filters;
}

bool QtDialogService::ExecuteOpenDialog(TOpenDialog& dialog) {
  // A folder written the Windows way (".\\tables") names the same folder here.
  QString folder = AnsiToQString(dialog.InitialDir);
  folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QFileDialog box(QApplication::activeWindow(), AnsiToQString(dialog.Title), folder);
  // The save dialog adds no members, so its runtime type is what tells the two apart.
  box.setAcceptMode(dynamic_cast<TSaveDialog*>(&dialog) ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  box.setFileMode(dialog.Options.Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(dialog.Filter);
  if (!filters.isEmpty()) box.setNameFilters(filters);
  // FilterIndex counts from 1, so 2 selects filters[1]; a value outside the list leaves the box's
  // own choice.
  if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size()) box.selectNameFilter(filters[dialog.FilterIndex - 1]);
  box.setDefaultSuffix(AnsiToQString(dialog.DefaultExt));
  if (!dialog.FileName.empty()) box.selectFile(AnsiToQString(dialog.FileName));
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
  dialog.FileName = QStringToAnsi(box.selectedFiles().first());
  // Without filters, or with a name not in the list, indexOf gives -1 and FilterIndex keeps its
  // value.
  if (const qsizetype chosen = filters.indexOf(box.selectedNameFilter()); chosen >= 0) {
    dialog.FilterIndex = static_cast<int>(chosen) + 1;
  }
  return true;
}

bool QtDialogService::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  bool ok = false;
  const QString text = QInputDialog::getText(QApplication::activeWindow(), AnsiToQString(caption),
                                             AnsiToQString(prompt), QLineEdit::Normal, AnsiToQString(value), &ok);
  if (ok) value = QStringToAnsi(text);
  return ok;
}

QFont ToQFont(const TFontInfo& font) {
  QFont result(AnsiToQString(font.Name));
  // Qt does not accept a point size of zero or less, so such a size becomes 8.
  result.setPointSize(font.Size > 0 ? font.Size : 8);
  result.setBold(font.Bold);
  result.setItalic(font.Italic);
  result.setUnderline(font.Underline);
  result.setStrikeOut(font.StrikeOut);
  return result;
}

TFontInfo FromQFont(const QFont& font) {
  TFontInfo result;
  result.Name = QStringToAnsi(font.family());
  // pointSize is -1 for a font whose size was set in pixels; ToQFont would turn that into 8
  // points.
  result.Size = font.pointSize();
  result.Bold = font.bold();
  result.Italic = font.italic();
  result.Underline = font.underline();
  result.StrikeOut = font.strikeOut();
  return result;
}

bool QtDialogService::ChooseFont(TFontInfo& font) {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, ToQFont(font), QApplication::activeWindow());
  if (ok) font = FromQFont(chosen);
  return ok;
}

bool QtDialogService::PrinterSetup() {
  QPrinter printer;
  QPrintDialog box(&printer, QApplication::activeWindow());
  return box.exec() == QDialog::Accepted;
}
