// One Qt application object for the whole test program, made before the first test
// and removed after the last. It is the program's own application class, so the
// guarded event delivery and the exception dialog are in place as in the program.
#include <gtest/gtest.h>

#include <memory>

#include "platform/gui/GuiApplication.h"

namespace {

class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<TGuiApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[10] = "gui_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<TGuiApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
