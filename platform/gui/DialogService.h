// Modal dialogs of the user interface, behind one replaceable service.
//
// Every message, warning and confirmation the program shows goes through
// MessageDlg, which asks the current dialog service; so do file-open dialogs
// (OpenDialog.h), modal forms (ModalForm.h), the input box, the font dialog and the
// printer setup. The installed service shows a Qt
// message box; a test installs a scripted service (ScriptedDialogService.h) that
// records each dialog and answers it without a screen.
#pragma once

#include <string>

#include "platform/core/Set.h"

class TOpenDialog;
class TModalForm;

// A font as the font dialog offers it, without Qt (the windows convert it).
struct TFontInfo {
  std::string Name = "MS Sans Serif";
  int Size = 8;  // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  bool operator==(const TFontInfo&) const = default;
};

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// The modal results a dialog returns (mrNone: closed without a button).
enum TModalResult { mrNone, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrYes, mrNo, mrAll };

class TDialogService {
 public:
  virtual ~TDialogService() = default;
  // Shows text modally with the type's icon and caption and the buttons; returns the
  // result of the button pressed. REQUIRES at least one button.
  virtual TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
  // Shows the file-open dialog that `dialog` describes; when a file is chosen stores its
  // path in dialog.FileName and returns true. The base shows nothing and returns false.
  virtual bool ExecuteOpenDialog(TOpenDialog& dialog);
  // Shows form modally and returns its modal result. The base runs the form's own
  // ExecuteModal.
  virtual TModalResult ShowModal(TModalForm& form);
  // Asks for one line of text under caption and prompt, starting from value; true and
  // the typed text in value on OK, false (value unchanged) otherwise.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
  // Lets the user choose a font starting from font; true and the choice in font on OK.
  virtual bool ChooseFont(TFontInfo& font);
  // The printer setup dialog; true on OK.
  virtual bool PrinterSetup();
};

// The font dialog of a window.
class TFontDialog {
 public:
  TFontInfo Font;
  bool Execute();
};

// The printer setup dialog.
class TPrinterSetupDialog {
 public:
  bool Execute();
};

// The service in use (a Qt message box service unless one was installed).
TDialogService& Dialogs();
// Installs service (not owned; null restores the Qt message box service) and returns
// the one it replaces.
TDialogService* SetDialogs(TDialogService* service);

// Asks for a text; the typed text on OK, defaultText otherwise.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultText);

// Shorthand for Dialogs().MessageDlg.
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
// An information box with an OK button.
void ShowMessage(const std::string& text);
