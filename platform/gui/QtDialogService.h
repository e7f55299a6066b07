// The dialog service of the running program: a Qt message box with the type's icon
// and caption ("Warning", "Error", "Information", "Confirm") and the asked buttons;
// Qt's input, file and font dialogs; printer setup through the print dialog.
#pragma once

#include "platform/gui/DialogService.h"

class QtDialogService : public TDialogService {
 public:
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool OpenFile(TOpenDialog& dialog) override;
  bool ChooseFont(TFontInfo& font) override;
  bool PrinterSetup() override;
};

class QFont;
// The Qt font of a font description and back.
QFont ToQFont(const TFontInfo& font);
TFontInfo FromQFont(const QFont& font);
