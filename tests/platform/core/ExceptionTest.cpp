// Tests of the general error classes: the message is kept as given, the classes are
// caught through their root, and the list-index error carries its fixed text.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Exception.h"

namespace {

TEST(Exception, KeepsTheMessageForMessageAndWhat) {
  const EConvertError e("'x' is not a valid integer value");
  EXPECT_EQ(e.Message(), "'x' is not a valid integer value");
  EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
}

TEST(RaiseListIndexError, RaisesEListErrorWithTheIndex) {
  const struct {
    long long index;
    const char* text;
  } cases[] = {
      {0, "List index out of bounds (0)"},
      {5, "List index out of bounds (5)"},
      {-1, "List index out of bounds (-1)"},
      {4294967296LL, "List index out of bounds (4294967296)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      RaiseListIndexError(c.index);
      FAIL() << "no error raised";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
  }
}

TEST(RaiseListIndexError, IsCaughtAsException) {
  EXPECT_THROW(RaiseListIndexError(3), Exception);
}

}  // namespace
