// A dialog service without a screen: it records every dialog asked for and answers
// with the results queued beforehand, in order. A dialog for which no answer is left
// returns mrNone (as if closed) and is counted as unanswered, so a test sees both
// dialogs it did not expect and answers it queued that were never asked for.
//
// The input box, the open dialog and the font dialog have answer queues of their own
// (an empty optional answers Cancel); each request is recorded.
//
// Installing it replaces the current service for its lifetime.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/DialogService.h"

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

  // Queues the answer to the next dialog that has none yet.
  void Answer(TModalResult result) { answers.push_back(result); }

  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool OpenFile(TOpenDialog& dialog) override;
  bool ChooseFont(TFontInfo& font) override;
  bool PrinterSetup() override;

  std::deque<TModalResult> answers;
  std::vector<Shown> shown;
  int unanswered = 0;

  struct Input {
    std::string caption, prompt, value;
  };
  struct FileRequest {
    std::string title, filter, initialDir;
  };
  std::deque<std::optional<std::string>> inputAnswers;
  std::vector<Input> inputs;
  std::deque<std::optional<std::string>> fileAnswers;
  std::vector<FileRequest> files;
  std::deque<std::optional<TFontInfo>> fontAnswers;
  std::vector<TFontInfo> fonts;
  int printerSetups = 0;

 private:
  TDialogService* previous_;
};
