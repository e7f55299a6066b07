// Status bar panels as framed labels with a least width that widen to their text.
#include "platform/gui/StatusBar.h"

#include <QLabel>
#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/gui/AnsiText.h"

namespace {

// A framed label at least `least` pixels wide that asks for the room its text needs.
class TStatusPanel : public QLabel {
 public:
  TStatusPanel(int least, QWidget* parent) : QLabel(parent), least_(least) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  }
  QSize sizeHint() const override {
    const QSize text = QLabel::sizeHint();
    return {std::max(least_, text.width()), text.height()};
  }
  QSize minimumSizeHint() const override { return {least_, QLabel::minimumSizeHint().height()}; }

 private:
  int least_;
};

}  // namespace

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

void TStatusBar::AddPanel(int width) {
  auto* panel = new TStatusPanel(width, this);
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
