// A dialog service without a screen: it records every dialog asked for and answers
// with the results queued beforehand, in order. A dialog for which no answer is left
// returns mrNone (as if closed) and is counted as unanswered, so a test sees both
// dialogs it did not expect and answers it queued that were never asked for.
//
// Message dialogs, file-open dialogs, modal forms, the input box and the font dialog
// each have their own queue: an open dialog is answered with a file name or a cancel
// (an empty optional), a modal form with an action that gets the form (to work its
// controls) and returns its modal result, the input box and the font dialog with a
// value or a cancel. Each request is recorded.
//
// Installing it replaces the current service for its lifetime.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/DialogService.h"
#include "platform/gui/OpenDialog.h"

class ScriptedDialogService : public TDialogService {
 public:
  struct Shown {
    std::string text;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
  };

  ScriptedDialogService() : previous_(SetDialogs(this)) {}
  ~ScriptedDialogService() override { SetDialogs(previous_); }
  ScriptedDialogService(const ScriptedDialogService&) = delete;
  ScriptedDialogService& operator=(const ScriptedDialogService&) = delete;

  // What an open dialog was asked to show.
  struct OpenAsked {
    std::string Filter;
    std::string DefaultExt;
    std::string Title;
    std::string InitialDir;
    std::string FileName;
    TOpenOptions Options;
    int FilterIndex = 1;
    // A save dialog (TSaveDialog) rather than an open dialog.
    bool Save = false;
  };
  using FormAction = std::function<TModalResult(TModalForm& form)>;

  // Queues the answer to the next dialog that has none yet.
  void Answer(TModalResult result) { answers.push_back(result); }
  // Queues the answer to the next open dialog: choosing `fileName`, or cancelling.
  void AnswerOpen(std::string fileName) { openAnswers.emplace_back(std::move(fileName)); }
  void CancelOpen() { openAnswers.emplace_back(std::nullopt); }
  // Queues the filter chosen with the next open or save dialog answered with a file
  // (1: the first); a dialog answered while none is queued keeps its FilterIndex.
  void AnswerFilterIndex(int filterIndex) { filterIndexAnswers.push_back(filterIndex); }
  // Queues the action that answers the next modal form.
  void AnswerForm(FormAction action) { formActions.push_back(std::move(action)); }

  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  bool ExecuteOpenDialog(TOpenDialog& dialog) override;
  TModalResult ShowModal(TModalForm& form) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool ChooseFont(TFontInfo& font) override;
  bool PrinterSetup() override;

  std::deque<TModalResult> answers;
  std::vector<Shown> shown;
  std::deque<std::optional<std::string>> openAnswers;
  std::vector<OpenAsked> opened;
  std::deque<int> filterIndexAnswers;
  std::deque<FormAction> formActions;
  // The names of the modal forms shown, in order.
  std::vector<std::string> forms;
  int unanswered = 0;

  struct Input {
    std::string caption, prompt, value;
  };
  std::deque<std::optional<std::string>> inputAnswers;
  std::vector<Input> inputs;
  std::deque<std::optional<TFontInfo>> fontAnswers;
  std::vector<TFontInfo> fonts;
  int printerSetups = 0;

 private:
  TDialogService* previous_;
};
