// The preview window's status texts: the page status, and the progress panel that
// shows only steps of five percent or more and is emptied at 0 and 100.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/report/PreviewStatus.h"

namespace {

TEST(PreviewStatusTest, PageStatusReadsPageOfCount) {
  EXPECT_EQ(PageStatusText(1, 7), "Page 1 of 7");
  EXPECT_EQ(PageStatusText(12, 120), "Page 12 of 120");
}

TEST(PreviewStatusTest, ProgressShowsStepsOfFiveAndEmptiesAtTheEnds) {
  struct Case {
    const char* name;
    std::vector<int> percents;
    std::vector<std::optional<std::string>> texts;
  };
  const std::vector<Case> cases = {
      {"small steps are skipped", {3, 5, 9, 10}, {std::nullopt, "5%", std::nullopt, "10%"}},
      {"a run from start to end", {0, 4, 50, 52, 100}, {"", std::nullopt, "50%", std::nullopt, ""}},
      {"a second run keeps the last percent", {100, 5, 50}, {"", std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPreviewProgress progress;
    std::vector<std::optional<std::string>> texts;
    for (int p : c.percents) texts.push_back(progress.Update(p));
    EXPECT_EQ(texts, c.texts);
  }
}

}  // namespace
