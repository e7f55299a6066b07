// The setup program's main routine, callable from a test with its own definition text
// and hooks around the event loop; the program file's main calls it with the embedded
// definition.
#pragma once

#include <functional>
#include <string_view>

class TMainForm;

struct SndvlInstallHooks {
  // Runs once the main window is shown, just before the event loop.
  std::function<void(TMainForm& form)> beforeLoop;
  // Runs after the event loop has ended, while the main form still lives.
  std::function<void(TMainForm& form)> afterLoop;
};

// Makes the application, reads definition onto the main form, shows the main window and
// runs the event loop until the install run ends the program. Returns the event loop's
// exit code (0 when the run ends the program), or 1 when the definition cannot be read
// (the error is shown first).
int SndvlInstallMain(int argc, char** argv, std::string_view definition, const SndvlInstallHooks& hooks = {});
