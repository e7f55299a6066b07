// The design-time context: what a property editor may ask of the designer that hosts
// it. It marks the form being designed as changed (so the host saves it), shows the
// dialogs an editor opens (file-open dialogs and modal forms, through the dialog
// service) and shows an editor's error to the user.
//
// Hosts derive from it to change where the dialogs go (a host that takes pictures of
// its forms); tests use it as it is with the scripted dialog service installed.
#pragma once

#include <string>

#include "platform/gui/DialogService.h"

class TDesigner {
 public:
  virtual ~TDesigner() = default;

  // Marks the form as changed.
  virtual void Modified() { ++modifiedCount_; }
  // How often the form was marked changed since the designer was made.
  int ModifiedCount() const { return modifiedCount_; }

  // Shows the file-open dialog; true with the chosen path in dialog.FileName.
  virtual bool ExecuteOpenDialog(TOpenDialog& dialog);
  // Shows form modally; its modal result.
  virtual TModalResult ShowModal(TModalForm& form);
  // Shows an error message (an error box with an OK button).
  virtual void ShowError(const std::string& message);

 private:
  int modifiedCount_ = 0;
};
