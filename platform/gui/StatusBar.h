// The status bar of a window: a row of panels, each showing one text. Panels are
// numbered from 0, left to right.
//
// Each panel is at least the width it was added with and as wide as its text needs
// beyond that (fonts differ from those the widths were chosen for, and texts such as a
// record count grow with the data); it never grows wider than its text needs, and a
// window too narrow for every panel's text shrinks them, down to their added widths.
#pragma once

#include <QStatusBar>
#include <string>
#include <vector>

class QLabel;

class TStatusBar : public QStatusBar {
 public:
  explicit TStatusBar(QWidget* parent = nullptr);

  // Appends a panel at least width pixels wide.
  void AddPanel(int width);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  // REQUIRES 0 <= index < PanelCount() (EListError otherwise).
  std::string PanelText(int index) const;
  void SetPanelText(int index, const std::string& text);
  int PanelWidth(int index) const;

 private:
  QLabel* Panel(int index) const;

  std::vector<QLabel*> panels_;
};
