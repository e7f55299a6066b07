// Status bar panels as framed labels of fixed width.
#include "platform/gui/StatusBar.h"

#include <QLabel>

#include "platform/core/Exception.h"
#include "platform/gui/AnsiText.h"

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

void TStatusBar::AddPanel(int width) {
  auto* panel = new QLabel(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setFixedWidth(width);
  panel->setObjectName(QStringLiteral("Panel%1").arg(panels_.size()));
  addWidget(panel);
  panels_.push_back(panel);
}

QLabel* TStatusBar::Panel(int index) const {
  if (index < 0 || index >= PanelCount()) throw EListError("Status bar panel index out of bounds (" + std::to_string(index) + ")");
  return panels_[static_cast<std::size_t>(index)];
}

std::string TStatusBar::PanelText(int index) const { return QStringToAnsi(Panel(index)->text()); }

void TStatusBar::SetPanelText(int index, const std::string& text) { Panel(index)->setText(AnsiToQString(text)); }

int TStatusBar::PanelWidth(int index) const { return Panel(index)->width(); }
