// What a table window asks of the program around it. The main window implements the
// host: it shows the window's status texts, remembers a closed table and hands over
// the tool windows a table window works with. A table window without a host (or a
// host without some tool window) works alone: its status texts go nowhere and the
// commands of the missing tool windows do nothing.
#pragma once

#include <string>

class TControlForm;
class TQDlgForm;
class TTableDesigner;

// The panels of the main window's status bar.
enum TStatusPanel { spRecord = 0, spState = 1, spHint = 2, spFilter = 3 };

// The tool windows of the run; each may be missing (null).
struct TTableTools {
  TControlForm* ControlPanel = nullptr;
  TQDlgForm* QuickDialog = nullptr;
  TTableDesigner* Designer = nullptr;
};

class TTableWindowHost {
 public:
  virtual ~TTableWindowHost() = default;

  // The text of a panel of the host's status bar.
  virtual void SetStatusText(int panel, const std::string& text) = 0;
  virtual std::string StatusText(int panel) const = 0;
  // A table window whose table opened closes: table and its preference string.
  virtual void TableClosed(const std::string& table, const std::string& prefs) = 0;
  // A table window is gone: the host looks again at which window is active.
  virtual void TableWindowGone() = 0;
  virtual const TTableTools& Tools() const = 0;
};
