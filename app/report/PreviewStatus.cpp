// The preview window's status texts.
#include "app/report/PreviewStatus.h"

// Formats the page text and thins out progress reports: from 0, 3 gives nothing, 5 gives "5%", 9
// nothing, 10 "10%".
std::string PageStatusText(int page, int pageCount) {
  return "Page " + std::to_string(page) + " " + "of " + std::to_string(pageCount);
}

std::optional<std::string> TPreviewProgress::Update(int percent) {
  std::optional<std::string> text;
  if (percent >= lastProgress_ + 5) {
    text = std::to_string(percent) + "%";
    lastProgress_ = percent;
  }
  // Overrides the text set above, yet lastProgress_ keeps the 100.
  if (percent == 0 || percent == 100) text = "";
  return text;
}
