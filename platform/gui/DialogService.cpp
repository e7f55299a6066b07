// The current dialog service and the shorthands over it.
#include "platform/gui/DialogService.h"

#include "platform/gui/ModalForm.h"
#include "platform/gui/QtDialogService.h"

namespace {

// Routes dialog requests to one current service. This slot holds the installed service or null,
// SetDialogs swaps it, and Dialogs resolves null to the built-in Qt service. The free functions
// and the dialog classes ask Dialogs on each call, so a swap takes effect with the next dialog.
TDialogService*& Current() {
  static TDialogService* current = nullptr;
  return current;
}

}  // namespace

bool TDialogService::ExecuteOpenDialog(TOpenDialog&) { return false; }

TModalResult TDialogService::ShowModal(TModalForm& form) { return form.ExecuteModal(); }

TDialogService& Dialogs() {
  static QtDialogService boxes;
  TDialogService* current = Current();
  return current != nullptr ? *current : boxes;
}

TDialogService* SetDialogs(TDialogService* service) {
  TDialogService* old = Current();
  // The previous value may be null, and passing it back to SetDialogs later restores the earlier
  // state either way.
  Current() = service;
  return old;
}

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  return Dialogs().MessageDlg(text, type, buttons);
}

void ShowMessage(const std::string& text) { MessageDlg(text, mtInformation, {mbOK}); }

bool TDialogService::InputQuery(const std::string&, const std::string&, std::string&) { return false; }
bool TDialogService::ChooseFont(TFontInfo&) { return false; }
bool TDialogService::PrinterSetup() { return false; }

bool TFontDialog::Execute() { return Dialogs().ChooseFont(Font); }
bool TPrinterSetupDialog::Execute() { return Dialogs().PrinterSetup(); }

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultText) {
  // The service works on a copy, so whatever it leaves there on cancel is ignored.
  std::string value = defaultText;
  return Dialogs().InputQuery(caption, prompt, value) ? value : defaultText;
}
