// The scripted dialog service's answers.
#include "platform/gui/ScriptedDialogService.h"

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
