// A dialog service without a screen: it records every dialog asked for and answers
// with the results queued beforehand, in order. A dialog for which no answer is left
// returns mrNone (as if closed) and is counted as unanswered, so a test sees both
// dialogs it did not expect and answers it queued that were never asked for.
//
// Installing it replaces the current service for its lifetime.
#pragma once

#include <deque>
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

  std::deque<TModalResult> answers;
  std::vector<Shown> shown;
  int unanswered = 0;

 private:
  TDialogService* previous_;
};
