// The status bar of a window: a row of panels of fixed widths, each showing one text.
// Panels are numbered from 0, left to right.
#pragma once

#include <QStatusBar>
#include <string>
#include <vector>

class QLabel;

class TStatusBar : public QStatusBar {
 public:
  explicit TStatusBar(QWidget* parent = nullptr);

  // Appends a panel width pixels wide.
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
