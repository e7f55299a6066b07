// What the windows of the installer ask of the install component that runs them: which
// component the dialog managers hang on, whether the user really wants to stop, the
// theme picture of the dialogs, the cancel of running downloads and the restart flag. The install
// component implements it and makes itself current while it lives; tests install a
// double. Without one, a cancel is taken as meant and there is no theme picture.
#pragma once

#include <string>

class TInstallContainer;

class TInstallComponentSeam {
 public:
  virtual ~TInstallComponentSeam() = default;
  // The install component object that managers and dialogs take as Container.
  virtual TInstallContainer* InstallComponent() = 0;
  // Asks whether to abort the install; true to abort.
  virtual bool UserAbort() = 0;
  // The encoded picture the dialogs show when their own is empty (empty for none).
  virtual std::string DialogThemeBitmap() = 0;
  // Tells running network downloads to stop (they raise their abort).
  virtual void AbortDownloads() = 0;
  // Whether Windows restarts at the end of the run; the reboot page shows and sets it.
  // A component that never restarts keeps these defaults.
  virtual bool Reboot() { return false; }
  virtual void SetReboot(bool reboot) { (void)reboot; }
};

// The current install component, or null.
TInstallComponentSeam* CurrentInstallComponent();
// Makes seam current (null: none); returns the previous one.
TInstallComponentSeam* SetCurrentInstallComponent(TInstallComponentSeam* seam);
