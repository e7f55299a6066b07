// The dialog service of the running program: a Qt message box with the type's icon
// and caption ("Warning", "Error", "Information", "Confirm") and the asked buttons;
// Qt's file, input and font dialogs; printer setup through the print dialog.
#pragma once

#include <QStringList>

#include "platform/gui/DialogService.h"

class QtDialogService : public TDialogService {
 public:
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  bool ExecuteOpenDialog(TOpenDialog& dialog) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool ChooseFont(TFontInfo& font) override;
  bool PrinterSetup() override;
};

class QFont;
// The Qt font of a font description and back.
QFont ToQFont(const TFontInfo& font);
TFontInfo FromQFont(const QFont& font);

// The Qt name-filter list of an open dialog's filter: each description with its
// patterns in parentheses ("Text files (*.txt)"), unless the description already ends
// with exactly those; patterns separated by blanks.
QStringList QtNameFilters(const std::string& filter);
