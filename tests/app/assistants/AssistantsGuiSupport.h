// Helpers of the assistants' window tests: the dataset fixture with the scripted dialog
// service and the application's error dialog in place, button presses by component
// name, and screenshots into the build folder.
#pragma once

#include <QPushButton>
#include <QWidget>
#include <string>

#include "DatasetTestSupport.h"
#include "platform/gui/ScriptedDialogService.h"

namespace dataset_test {

class AssistantsGuiTest : public DatasetTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  ScriptedDialogService dialogs_;
};

// Clicks the push button named `name` inside window (fails the test when there is none).
void Press(QWidget& window, const char* name);
// Shows window, lets it lay itself out and saves its picture as build/<file>.
void Screenshot(QWidget& window, const std::string& file);

}  // namespace dataset_test
