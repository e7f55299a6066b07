// The designer's dialogs go to the dialog service.
#include "platform/design/Designer.h"

bool TDesigner::ExecuteOpenDialog(TOpenDialog& dialog) { return Dialogs().ExecuteOpenDialog(dialog); }

TModalResult TDesigner::ShowModal(TModalForm& form) { return Dialogs().ShowModal(form); }

void TDesigner::ShowError(const std::string& message) { MessageDlg(message, mtError, {mbOK}); }
