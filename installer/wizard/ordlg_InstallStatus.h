// The status window: a borderless strip in the middle of the screen with a picture on
// the left and one message (lblMessage), sized to the message's width. Its dialog
// component shows and hides it.
#pragma once

#include <QLabel>

#include "installer/wizard/dlgcmp_TBaseDlg.h"

class TInstallStatusForm : public TBaseDornwellForm {
 public:
  explicit TInstallStatusForm(QWidget* owner);
  QWidget* OuterPanel = nullptr;
  QWidget* MessagePanel = nullptr;
  QLabel* Image = nullptr;
  QLabel* lblMessage = nullptr;
  // Shows message: the label takes its text size and is centred vertically; the window
  // is as wide as the text plus the panels' and label's lefts plus 25, centred
  // horizontally on the screen.
  void ShowMessageText(const std::string& message);
  // Lays out the label for the message already in it.
  void FitToMessage();
};
