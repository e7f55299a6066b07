// Letting the application handle its pending window messages in the middle of long work
// ("process messages").
//
// Code that must not depend on the user interface calls ProcessMessages; the user
// interface installs the real pump at start-up, tests a recording one. Without a pump
// the call does nothing.
#pragma once

#include <functional>

// Runs the installed pump once.
void ProcessMessages();
// Installs `pump` (an empty function removes it) and returns the one replaced.
std::function<void()> SetMessagePump(std::function<void()> pump);
