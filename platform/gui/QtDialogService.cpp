// Message dialogs as Qt message boxes.
#include "platform/gui/QtDialogService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "platform/gui/AnsiText.h"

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
