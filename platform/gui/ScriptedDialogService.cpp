// The scripted dialog service's answers.
#include "platform/gui/ScriptedDialogService.h"

#include "platform/gui/ModalForm.h"

// Answers dialogs from queues filled beforehand and records each request. A request is recorded
// before its queue is looked at, so it shows up even when no answer is left. Dialogs that take a
// value change the caller's object only when the answer holds one.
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
  // Copied before the answer overwrites FileName and FilterIndex, so the record shows what the
  // caller asked for.
  opened.push_back({dialog.Filter, dialog.DefaultExt, dialog.Title, dialog.InitialDir, dialog.FileName,
                    dialog.Options, dialog.FilterIndex, dynamic_cast<TSaveDialog*>(&dialog) != nullptr});
  if (openAnswers.empty()) {
    ++unanswered;
    return false;
  }
  const std::optional<std::string> answer = openAnswers.front();
  openAnswers.pop_front();
  // A cancel leaves the dialog as it was and any queued filter index in place for a later dialog.
  if (!answer) return false;
  dialog.FileName = *answer;
  if (!filterIndexAnswers.empty()) {
    dialog.FilterIndex = filterIndexAnswers.front();
    filterIndexAnswers.pop_front();
  }
  return true;
}

TModalResult ScriptedDialogService::ShowModal(TModalForm& form) {
  forms.push_back(form.FormName());
  if (formActions.empty()) {
    ++unanswered;
    return mrNone;
  }
  // Taken off the queue before it runs, so an action that opens another modal form gets the next
  // entry and not itself.
  const FormAction action = std::move(formActions.front());
  formActions.pop_front();
  return action(form);
}

namespace {

// The next queued answer, or an empty one (counted as unanswered) when none is left.
template <typename T>
std::optional<T> Next(std::deque<std::optional<T>>& queue, int& unanswered) {
  if (queue.empty()) {
    ++unanswered;
    return std::nullopt;
  }
  std::optional<T> answer = std::move(queue.front());
  queue.pop_front();
  return answer;
}

}  // namespace

bool ScriptedDialogService::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  inputs.push_back({caption, prompt, value});
  const std::optional<std::string> answer = Next(inputAnswers, unanswered);
  if (!answer) return false;
  value = *answer;
  return true;
}

bool ScriptedDialogService::ChooseFont(TFontInfo& font) {
  fonts.push_back(font);
  const std::optional<TFontInfo> answer = Next(fontAnswers, unanswered);
  if (!answer) return false;
  font = *answer;
  return true;
}

// Counted but has no queue: the result is false each time, and unanswered is not raised.
bool ScriptedDialogService::PrinterSetup() {
  ++printerSetups;
  return false;
}
