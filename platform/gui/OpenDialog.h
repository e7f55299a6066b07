// The file-open dialog component: what the dialog asks for (filter, default extension,
// title, options, initial folder, proposed file) and, after Execute, the file chosen.
//
// Execute hands the description to the dialog service (DialogService.h), so the running
// program shows Qt's file dialog and tests answer it with the scripted service; the
// component itself holds no window.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Set.h"

enum TOpenOption { ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofFileMustExist };
using TOpenOptions = TSet<TOpenOption>;

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner = nullptr) : TComponent(owner) {}

  // Pairs of description and pattern, each part ended by "|" except the last
  // ("Text files (*.txt)|*.txt|All files|*.*"); a pattern may list several, ";"-separated.
  std::string Filter;
  // Added to a typed name without an extension (no dot: "svi").
  std::string DefaultExt;
  std::string Title;
  std::string InitialDir;
  // In: the name proposed; out: the path chosen.
  std::string FileName;
  TOpenOptions Options;
  // In: the filter shown first; out: the filter the user chose (1: the first pair).
  int FilterIndex = 1;

  // Shows the dialog through the dialog service. True when the user chose a file (its
  // path is then in FileName); false when the dialog was cancelled (FileName unchanged).
  bool Execute();
};

// The file-save dialog component: the same description, shown for choosing a file to
// write (a name that does not exist yet may be typed).
class TSaveDialog : public TOpenDialog {
 public:
  using TOpenDialog::TOpenDialog;
};
