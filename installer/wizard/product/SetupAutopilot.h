// The setup program going through its own windows, for a look at it where nobody clicks
// (a machine without a display, a tryout of the distribution).
//
// With the environment variable SNDVL_SETUP_SHOTS naming a folder, the setup program
// saves a picture of every window a person would see (the main window once, each wizard
// page, each message box, the copy and status windows when they come up) as
// "NN-Caption.png" in that folder, writing each file's name to the standard output, and
// makes each modal window's forward move: "Next >", "Finish", "Proceed" or "OK", else
// its default button. A window that is still there after three moves (its Next refused)
// gets Esc, which does what its Cancel button does, so the run always ends.
//
//   auto autopilot = TSetupAutopilot::FromEnvironment(&mainWindow);   // null when unset
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

inline constexpr char kSetupShotsVariable[] = "SNDVL_SETUP_SHOTS";

class TSetupAutopilot : public QObject {
 public:
  // The autopilot that SNDVL_SETUP_SHOTS asks for (its folder is created), or null.
  static std::unique_ptr<TSetupAutopilot> FromEnvironment(QWidget* mainWindow);
  // Starts watching the windows at once; pictures go to folder.
  TSetupAutopilot(std::filesystem::path folder, QWidget* mainWindow);

  // The pictures saved so far, in order.
  const std::vector<std::filesystem::path>& Pictures() const { return pictures_; }

 private:
  void Tick();
  // Saves window as the next picture under its caption (or its name without one).
  void Save(QWidget* window);
  // The forward move of the page shown in a modal window, made from the event loop.
  void MoveOn(QWidget* page);
  void PressEscape(QWidget* page);

  std::filesystem::path folder_;
  QPointer<QWidget> mainWindow_;
  QTimer timer_;
  std::vector<std::filesystem::path> pictures_;
  // The modal pages and windows pictured (by caption and name), the moves made on
  // each, and the windows without a modal run pictured.
  std::set<std::string> seen_;
  std::map<std::string, int> moves_;
  std::set<QWidget*> modelessSeen_;
};
