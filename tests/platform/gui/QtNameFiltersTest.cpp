// An open dialog's filter as Qt's name filters: each description with its patterns in
// parentheses, not twice when the description already shows them.
#include <gtest/gtest.h>

#include "platform/gui/QtDialogService.h"

namespace {

TEST(QtNameFiltersTest, DescriptionsGetTheirPatternsOnce) {
  struct Case {
    const char* filter;
    QStringList expected;
  };
  const Case cases[] = {
      {"Sandrovel file (*.svi) |*.svi", {"Sandrovel file (*.svi)"}},
      {"Text files|*.txt;*.csv|All files (*.*)|*.*", {"Text files (*.txt *.csv)", "All files (*.*)"}},
      {"", {}},
      {"Dangling description", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(QtNameFilters(c.filter), c.expected) << c.filter;
}

}  // namespace
