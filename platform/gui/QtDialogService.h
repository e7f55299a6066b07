// The dialog service of the running program: a Qt message box with the type's icon
// and caption ("Warning", "Error", "Information", "Confirm") and the asked buttons, and
// Qt's file dialog for file-open dialogs.
#pragma once

#include <QStringList>

#include "platform/gui/DialogService.h"

class QtDialogService : public TDialogService {
 public:
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  bool ExecuteOpenDialog(TOpenDialog& dialog) override;
};

// The Qt name-filter list of an open dialog's filter: each description with its
// patterns in parentheses ("Text files (*.txt)"), unless the description already ends
// with exactly those; patterns separated by blanks.
QStringList QtNameFilters(const std::string& filter);
