// The scope-exit guard: its step runs once when the scope ends, whether the scope ends
// normally, by a return or by an exception, and guards end in reverse order.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/core/ScopeExit.h"

namespace {

// Runs a scope with two guards that note their end in `log`; `how` says how it ends.
std::string EndScope(char how, std::string& log) {
  const TScopeExit first([&] { log += "1"; });
  const TScopeExit second([&] { log += "2"; });
  log += "body ";
  if (how == 'r') return "returned";
  if (how == 't') throw std::runtime_error("raised");
  log += "end ";
  return "fell through";
}

TEST(ScopeExit, RunsItsStepOnceHoweverTheScopeEndsLastGuardFirst) {
  const struct {
    char how;
    const char* log;
  } cases[] = {
      {'n', "body end 21"},
      {'r', "body 21"},
      {'t', "body 21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    std::string log;
    try {
      EndScope(c.how, log);
      EXPECT_NE(c.how, 't');
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(c.how, 't');
      EXPECT_STREQ(e.what(), "raised") << "the failure goes on unchanged";
    }
    EXPECT_EQ(log, c.log);
  }
}

}  // namespace
