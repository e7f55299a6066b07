// The open dialog asks the current dialog service.
#include "platform/gui/OpenDialog.h"

#include "platform/gui/DialogService.h"

bool TOpenDialog::Execute() { return Dialogs().ExecuteOpenDialog(*this); }
