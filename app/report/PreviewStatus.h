// The texts of the preview window's status bar, without the window: the page status
// ("Page 2 of 7") and the progress panel, which shows the progress of a report run in
// steps of at least five percent and is emptied at the start and the end of a run.
#pragma once

#include <optional>
#include <string>

// "Page <page> of <pageCount>".
std::string PageStatusText(int page, int pageCount);

class TPreviewProgress {
 public:
  // The progress panel's new text after the run reports percent, or nothing when the
  // panel keeps its text: "<percent>%" once percent is at least five above the last
  // percent shown; "" when percent is 0 or 100.
  std::optional<std::string> Update(int percent);
  // The last percent shown (0 until one is shown; kept for the window's life).
  int LastProgress() const { return lastProgress_; }

 private:
  int lastProgress_ = 0;
};
