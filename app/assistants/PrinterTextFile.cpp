// Plain lines on the printer in a fixed-pitch font.
#include "app/assistants/PrinterTextFile.h"

#include <QFont>
#include <QFontMetrics>
#include <QPrintDialog>

#include "platform/core/Exception.h"
#include "platform/gui/AnsiText.h"

namespace {

constexpr int kTabColumns = 8;

// line with every tab replaced by the blanks up to the next tab column.
std::string ExpandTabs(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c != '\t') {
      out += c;
      continue;
    }
    // The body runs before the test, so a tab gives at least one blank. "ab" and a tab get 6
    // blanks and the next character stands at column 8; a tab already at column 8 gets 8 blanks.
    do {
      out += ' ';
    } while (out.size() % kTabColumns != 0);
  }
  return out;
}

}  // namespace

TPrinterTextFile::~TPrinterTextFile() { CloseFile(); }

// Ends a job still open before starting another. The new painter becomes the member only at the
// end, so a failed begin leaves the file closed and IsOpen() false.
void TPrinterTextFile::Rewrite() {
  CloseFile();
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(&printer_)) throw Exception(SPrinterNotOpened);
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  painter->setFont(font);
  // Measured against the printer, so the line height is in the same device pixels as y_ and
  // pageBottom_.
  const QFontMetrics metrics(painter->font(), &printer_);
  lineHeight_ = metrics.lineSpacing();
  ascent_ = metrics.ascent();
  pageBottom_ = printer_.pageLayout().paintRectPixels(printer_.resolution()).height();
  y_ = 0;
  painter_ = std::move(painter);
}

void TPrinterTextFile::WriteLn(const std::string& line) {
  // With a line height of 100 and a page bottom of 250, lines go at 0 and 100, and the third
  // starts a new page because 200 + 100 exceeds 250. The test y_ > 0 keeps a line taller than the
  // page from leaving a blank page before it.
  if (y_ > 0 && y_ + lineHeight_ > pageBottom_) {
    printer_.newPage();
    y_ = 0;
  }
  // drawText() takes the baseline, so the ascent is added to the top of the line.
  painter_->drawText(0, y_ + ascent_, AnsiToQString(ExpandTabs(line)));
  y_ += lineHeight_;
}

void TPrinterTextFile::CloseFile() {
  if (!painter_) return;
  painter_->end();
  painter_.reset();
}

TModalResult TPrintDialog::ExecuteModal() {
  QPrintDialog dialog(&printer_);
  return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
}
