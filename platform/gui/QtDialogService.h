// The dialog service of the running program: a Qt message box with the type's icon
// and caption ("Warning", "Error", "Information", "Confirm") and the asked buttons.
#pragma once

#include "platform/gui/DialogService.h"

class QtDialogService : public TDialogService {
 public:
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
};
