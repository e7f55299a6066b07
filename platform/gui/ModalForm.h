// A window shown modally through the dialog service (DialogService.h): the running
// program shows it on the screen and waits; a test's scripted service answers it with an
// action that may work the form's controls first. The interface is Qt-free, so layers
// without widgets (the design-time layer) can ask for a form to be shown.
#pragma once

#include <string>

#include "platform/gui/DialogService.h"

class TModalForm {
 public:
  virtual ~TModalForm() = default;
  // The form's component name (tests recognise the form by it).
  virtual std::string FormName() const = 0;
  // Shows the form modally on the screen; returns how it was closed.
  virtual TModalResult ExecuteModal() = 0;
};
