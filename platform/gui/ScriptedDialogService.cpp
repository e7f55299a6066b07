// The scripted dialog service's answers.
#include "platform/gui/ScriptedDialogService.h"

#include "platform/gui/ModalForm.h"

TModalResult ScriptedDialogService::MessageDlg(const std::string& text, TMsgDlgType type,
                                               TMsgDlgButtons buttons) {
  shown.push_back({text, type, buttons});
  if (answers.empty()) {
    ++unanswered;
    return mrNone;
  }
  const TModalResult result = answers.front();
  answers.pop_front();
  return result;
}

bool ScriptedDialogService::ExecuteOpenDialog(TOpenDialog& dialog) {
  opened.push_back({dialog.Filter, dialog.DefaultExt, dialog.Title, dialog.InitialDir,
                    dialog.FileName, dialog.Options});
  if (openAnswers.empty()) {
    ++unanswered;
    return false;
  }
  const std::optional<std::string> answer = openAnswers.front();
  openAnswers.pop_front();
  if (!answer) return false;
  dialog.FileName = *answer;
  return true;
}

TModalResult ScriptedDialogService::ShowModal(TModalForm& form) {
  forms.push_back(form.FormName());
  if (formActions.empty()) {
    ++unanswered;
    return mrNone;
  }
  const FormAction action = std::move(formActions.front());
  formActions.pop_front();
  return action(form);
}
