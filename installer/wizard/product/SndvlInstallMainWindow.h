// The setup program's main window: "Sandrovel", 582 by 478, a gradient backdrop over the
// whole client area with the product's name in a large shaded label along its top. It
// holds the main form (the definition and its code) and tells it when the window becomes
// active, which starts the install run on the first activation.
#pragma once

#include <QWidget>

#include "installer/engine/cmp_Rotate3DLabel.h"
#include "installer/engine/cmp_TBackDrop.h"

class TMainForm;

class TMainFormWindow : public QWidget {
 public:
  // form: the main form this window shows (not owned; it must outlive the window).
  explicit TMainFormWindow(TMainForm& form, QWidget* parent = nullptr);

  TBackdrop* BackDrop = nullptr;
  TRotate3DLabel* ProductLabel = nullptr;
  TMainForm& Form() { return form_; }

 protected:
  // A window activation runs the main form's activation handler.
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TMainForm& form_;
};
