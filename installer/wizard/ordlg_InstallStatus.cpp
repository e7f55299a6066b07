// The status window (see the header).
#include "installer/wizard/ordlg_InstallStatus.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

#include "platform/gui/AnsiText.h"

namespace {
// Lays out a small frameless message window and fits it to its text. The constructor nests the
// label in a message panel inside an outer panel, at a starting size. ShowMessageText only puts
// the text in, while FitToMessage measures what the label holds, so it has to run after the text
// is set. There is no layout manager, so each nested panel is resized by hand.
constexpr int kClientWidth = 428;
constexpr int kClientHeight = 58;
constexpr int kImageWidth = 49;

QPixmap InfoPicture() {
  QPixmap p(32, 32);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0, 84, 166));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(2, 2, 28, 28);
  painter.setBrush(Qt::white);
  painter.drawEllipse(14, 7, 4, 4);
  painter.drawRect(14, 13, 4, 12);
  return p;
}
}  // namespace

TInstallStatusForm::TInstallStatusForm(QWidget* owner) : TBaseDornwellForm(owner) {
  setObjectName(QStringLiteral("InstallStatusForm"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  resize(kClientWidth, kClientHeight);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(11);
  setFont(f);
  auto* outer = new QFrame(this);
  outer->setObjectName(QStringLiteral("OuterPanel"));
  outer->setFrameShape(QFrame::Panel);
  outer->setFrameShadow(QFrame::Raised);
  outer->setGeometry(0, 0, kClientWidth, kClientHeight);
  OuterPanel = outer;
  Image = new QLabel(outer);
  Image->setObjectName(QStringLiteral("Image1"));
  Image->setAlignment(Qt::AlignCenter);
  Image->setPixmap(InfoPicture());
  Image->setGeometry(2, 2, kImageWidth, kClientHeight - 4);
  MessagePanel = new QWidget(outer);
  MessagePanel->setObjectName(QStringLiteral("MessagePanel"));
  // The panel starts at 51, where the picture ends, and is 428 - 49 - 4 = 375 wide, which leaves 2
  // pixels free at the right.
  MessagePanel->setGeometry(kImageWidth + 2, 2, kClientWidth - kImageWidth - 4, kClientHeight - 4);
  // The message panel's border of 5 pixels.
  lblMessage = new QLabel(MessagePanel);
  lblMessage->setObjectName(QStringLiteral("lblMessage"));
  lblMessage->setWordWrap(true);
  lblMessage->setGeometry(5, 5, MessagePanel->width() - 10, MessagePanel->height() - 10);
}

void TInstallStatusForm::ShowMessageText(const std::string& message) {
  lblMessage->setWordWrap(false);
  lblMessage->setText(AnsiToQString(message));
}

void TInstallStatusForm::FitToMessage() {
  // With wrapping off, adjustSize gives the label the natural size of its text instead of breaking
  // it into lines.
  lblMessage->setWordWrap(false);
  lblMessage->adjustSize();
  // In the default rounding mode nearbyint takes halves to the even number: a height of 58 and a
  // label of 13 give 22.5, which becomes 22.
  const int labelTop = static_cast<int>(std::nearbyint(height() / 2.0 - lblMessage->height() / 2.0));
  lblMessage->move(lblMessage->x(), labelTop);
  const int textWidth = QFontMetrics(font()).horizontalAdvance(lblMessage->text());
  // The offsets are 0 + 51 + 5, plus 25, so a text 200 pixels wide gives a window of 281.
  const int width = textWidth + OuterPanel->x() + MessagePanel->x() + lblMessage->x() + 25;
  resize(width, height());
  OuterPanel->resize(width, OuterPanel->height());
  // Keeps the 2 pixel gap at the right: 281 - 51 - 2 = 228.
  MessagePanel->resize(width - MessagePanel->x() - 2, MessagePanel->height());
  // Uses the new width, so it comes after the resize. On a screen 1920 wide, 960 - 140.5 = 819.5
  // puts the left edge at 820.
  move(static_cast<int>(std::nearbyint(ScreenWidth() / 2.0 - width / 2.0)),
       static_cast<int>(std::nearbyint(ScreenHeight() / 2.0 - height() / 2.0)));
}
