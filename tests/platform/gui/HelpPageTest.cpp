// Which page the browser service opens for a help file: the ".html" page beside it, or,
// as an installed program has it, the help file itself holding the page.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TempDir.h"
#include "platform/gui/HelpService.h"

namespace {

struct HelpPageCase {
  bool pageBeside;
  bool helpFileThere;
  const char* opened;
};

class HelpPageTest : public ::testing::TestWithParam<HelpPageCase> {};

TEST_P(HelpPageTest, OpensThePageThatIsThere) {
  const HelpPageCase& c = GetParam();
  sv_test::TempDir dir("svhelp");
  if (c.pageBeside) std::ofstream(dir / "Quellant.html") << "<html></html>";
  if (c.helpFileThere) std::ofstream(dir / "Quellant.hlp") << "<html></html>";
  EXPECT_EQ(HelpPageOf(dir / "Quellant.hlp"), dir / c.opened);
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpPageTest,
                         ::testing::Values(HelpPageCase{true, true, "Quellant.html"},
                                           HelpPageCase{false, true, "Quellant.hlp"},
                                           // Neither: the page's name, for the message.
                                           HelpPageCase{false, false, "Quellant.html"}));

TEST(HelpPageOfTest, NoHelpFileNoPage) { EXPECT_EQ(HelpPageOf(""), ""); }

}  // namespace
