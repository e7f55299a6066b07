// Message dialogs as Qt message boxes.
#include "platform/gui/QtDialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "platform/gui/AnsiText.h"
#include "platform/gui/OpenDialog.h"

namespace {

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
  const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
  for (const ButtonRow& row : kButtons) {
    if (row.qt == pressed) return row.result;
  }
  return mrNone;
}

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = AnsiToQString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    const QString patterns = parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString suffix = QLatin1Char('(') + patterns + QLatin1Char(')');
    filters << (description.endsWith(suffix) ? description : description + QLatin1Char(' ') + suffix);
  }
  return filters;
}

bool QtDialogService::ExecuteOpenDialog(TOpenDialog& dialog) {
  QFileDialog box(QApplication::activeWindow(), AnsiToQString(dialog.Title), AnsiToQString(dialog.InitialDir));
  box.setAcceptMode(dynamic_cast<TSaveDialog*>(&dialog) ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  box.setFileMode(dialog.Options.Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(dialog.Filter);
  if (!filters.isEmpty()) box.setNameFilters(filters);
  box.setDefaultSuffix(AnsiToQString(dialog.DefaultExt));
  if (!dialog.FileName.empty()) box.selectFile(AnsiToQString(dialog.FileName));
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
  dialog.FileName = QStringToAnsi(box.selectedFiles().first());
  return true;
}
