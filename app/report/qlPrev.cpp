// The preview window: its toolbar, status bar, keys and the save and load of reports.
#include "app/report/qlPrev.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "app/report/PreviewFiles.h"
#include "platform/gui/DialogService.h"
#include "platform/gui/FormKit.h"
#include "platform/gui/GuiGuard.h"
#include "platform/gui/OpenDialog.h"
#include "platform/gui/StatusBar.h"
#include "platform/gui/AnsiText.h"
#include "platform/report/QRExport.h"
#include "platform/report/QRPreview.h"
#include "platform/report/QRPrinter.h"

namespace {

// ---- the toolbar pictures, 16 x 16, drawn in code ----

QPixmap Picture(const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(16, 16);
  // A new QPixmap has undefined content, so it is cleared before drawing.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  draw(painter);
  return pixmap;
}

void Sheet(QPainter& p, int x, int y, int w, int h) {
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  // With a one pixel pen the outline adds a pixel to each size: Sheet(p, 3, 1, 9, 13) covers x 3
  // to 12 and y 1 to 14.
  p.drawRect(x, y, w, h);
}

void Lens(QPainter& p) {
  p.setPen(QPen(QColor(64, 64, 64), 2));
  p.drawLine(10, 10, 14, 14);
  p.setPen(Qt::black);
  p.setBrush(QColor(200, 230, 255));
  p.drawEllipse(3, 3, 8, 8);
}

// Triangles pointing left (-1) or right (1), with a bar at the far end for first/last.
void Arrow(QPainter& p, int direction, bool bar) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 128));
  // A right arrow runs from x 5 to its tip at 11 with the bar at 12; a left one from 10 to 4 with
  // the bar at 2. Without a pen the bar is exactly 2 pixels wide.
  const int tip = direction > 0 ? 11 : 4;
  const int base = direction > 0 ? 5 : 10;
  p.drawPolygon(QPolygon({QPoint(base, 3), QPoint(tip, 8), QPoint(base, 13)}));
  if (bar) p.drawRect(direction > 0 ? 12 : 2, 3, 2, 11);
}

void PrinterBody(QPainter& p) {
  // The drawing order matters: the body covers the lower edge of this sheet, and the second sheet
  // then lies over the body.
  Sheet(p, 4, 1, 7, 5);
  p.setPen(Qt::black);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(1, 6, 13, 6);
  Sheet(p, 4, 10, 7, 4);
}

std::vector<QPixmap> PreviewToolbarImages() {
  // A picture's position is the image number given to AddButton, so inserting or moving one
  // changes the icons of the buttons that use later numbers.
  return {
      Picture([](QPainter& p) {  // 0 zoom to fit: a whole page
        Sheet(p, 3, 1, 9, 13);
        p.setPen(QColor(128, 128, 128));
        for (int y = 4; y <= 11; y += 2) p.drawLine(5, y, 10, y);
      }),
      Picture([](QPainter& p) {  // 1 100%
        Lens(p);
        p.setPen(Qt::black);
        p.drawLine(7, 5, 7, 9);
      }),
      Picture([](QPainter& p) {  // 2 zoom to width
        Sheet(p, 1, 3, 14, 10);
        p.setPen(QColor(0, 0, 128));
        p.drawLine(3, 8, 12, 8);
        p.drawLine(3, 8, 5, 6);
        p.drawLine(3, 8, 5, 10);
        p.drawLine(12, 8, 10, 6);
        p.drawLine(12, 8, 10, 10);
      }),
      Picture([](QPainter& p) { Arrow(p, -1, true); }),   // 3 first page
      Picture([](QPainter& p) { Arrow(p, -1, false); }),  // 4 previous page
      Picture([](QPainter& p) { Arrow(p, 1, false); }),   // 5 next page
      Picture([](QPainter& p) { Arrow(p, 1, true); }),    // 6 last page
      Picture([](QPainter& p) {                           // 7 printer setup
        PrinterBody(p);
        p.setPen(QColor(128, 0, 0));
        p.drawLine(12, 0, 15, 3);
        p.drawLine(15, 0, 12, 3);
      }),
      Picture([](QPainter& p) {  // 8 print
        PrinterBody(p);
        p.setPen(Qt::green);
        p.drawPoint(12, 8);
      }),
      Picture([](QPainter& p) {  // 9 load: an opening folder
        p.setPen(Qt::black);
        p.setBrush(QColor(255, 255, 128));
        p.drawRect(1, 4, 11, 9);
        p.setBrush(QColor(192, 160, 0));
        p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(12, 13), QPoint(1, 13)}));
      }),
      Picture([](QPainter& p) {  // 10 save: a disk
        p.setPen(Qt::black);
        p.setBrush(QColor(0, 0, 128));
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(4, 9, 7, 5);
      }),
  };
}

}  // namespace

TForm2::TForm2(QWidget* AOwner, TQRPrinter* AQRPrinter) : QWidget(AOwner, Qt::Window), QRPrinter(AQRPrinter) {
  setObjectName(QStringLiteral("Form2"));
  // An accepted close also deletes the window, so it must be created with new, and pointers to it
  // end with the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Preview"));
  resize(640, 480);
  // Must come before the first AddButton, which takes its icon from this list.
  ToolbarImages = PreviewToolbarImages();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* row = new QHBoxLayout(Panel1);
  row->setContentsMargins(0, 0, 0, 0);
  ToolBar1 = new QToolBar(Panel1);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setContentsMargins(2, 2, 2, 2);
  row->addWidget(ToolBar1);
  layout->addWidget(Panel1);

  ToolBar1->addSeparator();
  ZoomFit = AddButton("ZoomFit", "Zoom to fit", 0, &TForm2::ZoomFitClick);
  Zoom100 = AddButton("Zoom100", "100%", 1, &TForm2::Zoom100Click);
  ZoomToWidth = AddButton("ZoomToWidth", "Zoom to width", 2, &TForm2::ZoomToWidthClick);
  auto* zoomGroup = new QButtonGroup(this);
  // Exactly one zoom button stays pressed and shows the mode; the zooming itself is done by the
  // click handlers.
  zoomGroup->setExclusive(true);
  for (QToolButton* button : {ZoomFit, Zoom100, ZoomToWidth}) {
    button->setCheckable(true);
    zoomGroup->addButton(button);
  }
  Separator1 = AddDivider("Separator1");
  FirstPage = AddButton("FirstPage", "First page", 3, &TForm2::FirstPageClick);
  PrevPage = AddButton("PrevPage", "Previous page", 4, &TForm2::PrevPageClick);
  NextPage = AddButton("NextPage", "Next page", 5, &TForm2::NextPageClick);
  LastPage = AddButton("LastPage", "Last page", 6, &TForm2::LastPageClick);
  Separator2 = AddDivider("Separator2");
  PrintSetup = AddButton("PrintSetup", "Printer setup", 7, &TForm2::PrintSetupClick);
  Print = AddButton("Print", "Print", 8, &TForm2::PrintClick);
  Separator3 = AddDivider("Separator3");
  // Save stands before load on the toolbar, but their pictures are stored the other way round.
  SaveReport = AddButton("SaveReport", "Save Report to file", 10, &TForm2::SaveReportClick);
  LoadReport = AddButton("LoadReport", "Load Report from file", 9, &TForm2::LoadReportClick);
  Separator4 = AddDivider("Separator4");
  ExitButton = new QToolButton(ToolBar1);
  ExitButton->setObjectName(QStringLiteral("ExitButton"));
  ExitButton->setText(QStringLiteral("&Close"));
  ExitButton->setAutoRaise(true);
  ExitButton->setFixedWidth(40);
  // Qt does not support exceptions that leave a slot, so handlers run inside Guarded here and in
  // AddButton.
  connect(ExitButton, &QToolButton::clicked, this, [this] { Guarded([this] { ExitButtonClick(); }); });
  ToolBar1->addWidget(ExitButton);

  QRPreview = new TQRPreview(this);
  layout->addWidget(QRPreview, 1);
  // Lets eventFilter see the control's key presses and resizes before the control does.
  QRPreview->installEventFilter(this);

  StatusBar = new TStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  // Panel 0 holds the progress and panel 1 the page status; the update methods rely on this order.
  StatusBar->AddPanel(40);
  StatusBar->AddPanel(50);
  // The label is found by its object name; if there is none, the panel just keeps its alignment.
  if (auto* progressPanel = StatusBar->findChild<QLabel*>(QStringLiteral("Panel0"))) {
    progressPanel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  StatusBar->SetPanelText(1, "Page");
  layout->addWidget(StatusBar);

  // The callbacks are in place before the printer is attached, so an event raised by attaching it
  // is not lost. They write to StatusBar, which therefore has to exist by now.
  QRPreview->OnProgressUpdate = [this](int percent) { Guarded([&] { QRPreviewProgressUpdate(percent); }); };
  QRPreview->OnPageAvailable = [this](int) { Guarded([this] { UpdatePageStatus(); }); };
  QRPreview->SetQRPrinter(AQRPrinter);
  if (AQRPrinter != nullptr && !AQRPrinter->Title.empty()) setWindowTitle(AnsiToQString(AQRPrinter->Title));
  // setChecked does not emit clicked, so the zoom is also set directly.
  ZoomToWidth->setChecked(true);
  QRPreview->ZoomToWidth();
  // The 640 x 480 from above remains as the size of the restored window.
  setWindowState(Qt::WindowMaximized);
}

TForm2::~TForm2() {
  // The preview control is a child and outlives this body, until QWidget's destructor deletes it.
  // It lets go of the printer, which this window does not own, before that.
  QRPreview->SetQRPrinter(nullptr);
}

// Buttons appear in the order of the calls. The handler is a member function pointer run on this
// window, and an image number outside ToolbarImages throws from at().
QToolButton* TForm2::AddButton(const char* name, const char* hint, int image, void (TForm2::*handler)()) {
  auto* button = Named(new QToolButton(ToolBar1), name);
  button->setIcon(QIcon(ToolbarImages.at(static_cast<std::size_t>(image))));
  button->setToolTip(Caption(hint));
  button->setAutoRaise(true);
  connect(button, &QToolButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  ToolBar1->addWidget(button);
  return button;
}

QAction* TForm2::AddDivider(const char* name) {
  return Named(ToolBar1->addSeparator(), name);
}

void TForm2::ShowPreview() {
  show();
  // A page already chosen is kept; page 1 is set only when none is shown and the printer has
  // pages. Otherwise the status simply reports the current numbers, such as "Page 0 of 0".
  if (QRPreview->PageNumber() == 0 && QRPrinter != nullptr && QRPrinter->PageCount() > 0) {
    QRPreview->SetPageNumber(1);
  }
  UpdatePageStatus();
}

void TForm2::UpdatePageStatus() {
  // The count is read afresh on each call, since OnPageAvailable calls this as pages arrive.
  const int count = QRPrinter != nullptr ? QRPrinter->PageCount() : 0;
  StatusBar->SetPanelText(1, PageStatusText(QRPreview->PageNumber(), count));
}

void TForm2::ZoomFitClick() {
  // Handles waiting events first, such as a repaint or a resize, because the fit depends on the
  // control's size. Other handlers may run inside this call.
  QApplication::processEvents();
  QRPreview->ZoomToFit();
}

void TForm2::Zoom100Click() {
  QApplication::processEvents();
  QRPreview->SetZoom(100);
}

void TForm2::ZoomToWidthClick() {
  QApplication::processEvents();
  QRPreview->ZoomToWidth();
}

void TForm2::FirstPageClick() {
  QRPreview->SetPageNumber(1);
  UpdatePageStatus();
}

void TForm2::PrevPageClick() {
  // No range check here: on page 1 this passes 0, and NextPageClick on the last page passes one
  // more than the count, so SetPageNumber has to cope with both. The status then reads the number
  // back from the control instead of assuming the move took place.
  QRPreview->SetPageNumber(QRPreview->PageNumber() - 1);
  UpdatePageStatus();
}

void TForm2::NextPageClick() {
  QRPreview->SetPageNumber(QRPreview->PageNumber() + 1);
  UpdatePageStatus();
}

void TForm2::LastPageClick() {
  // Without a printer there is no last page, and 0 is passed.
  QRPreview->SetPageNumber(QRPrinter != nullptr ? QRPrinter->PageCount() : 0);
  UpdatePageStatus();
}

void TForm2::PrintSetupClick() {
  if (QRPrinter != nullptr) QRPrinter->PrinterSetup();
}

void TForm2::PrintClick() {
  if (QRPrinter != nullptr) QRPrinter->Print();
}

void TForm2::SaveReportClick() {
  if (QRPrinter == nullptr) return;
  TSaveDialog dialog;
  dialog.Title = "Save report";
  // The order of this filter list has to match SaveReportAs: the report file is number 1 and the
  // export classes follow from 2.
  dialog.Filter = ExportFilterDialogFilter();
  dialog.DefaultExt = "QRP";
  // A cancelled dialog writes nothing.
  if (dialog.Execute()) SaveReportAs(*QRPrinter, dialog.FileName, dialog.FilterIndex);
}

void TForm2::LoadReportClick() {
  if (QRPrinter == nullptr) return;
  TOpenDialog dialog;
  dialog.Title = "Load report";
  dialog.Filter = "Report file (*.QRP)|*.QRP";
  if (!dialog.Execute()) return;
  // Only a missing file is reported here; a damaged one raises an error, which skips the steps
  // below and leaves the shown page and the setup button as they were.
  if (!LoadReportIfExists(*QRPrinter, dialog.FileName)) {
    ShowMessage(kReportFileNotFound);
    return;
  }
  QRPreview->SetPageNumber(1);
  // If page 1 was already current, its number stays the same while its content is new, so it is
  // redrawn explicitly.
  QRPreview->RefreshPage();
  UpdatePageStatus();
  // Nothing in this class enables the button again, so it stays off until the window closes.
  PrintSetup->setEnabled(false);
}

// Takes the same path as the window's own close button: closeEvent ends the printer's preview,
// then the window is deleted.
void TForm2::ExitButtonClick() { close(); }

void TForm2::QRPreviewProgressUpdate(int percent) {
  // No value leaves the panel alone, while an empty string does have a value and clears it.
  if (const std::optional<std::string> text = progress_.Update(percent)) StatusBar->SetPanelText(0, *text);
}

bool TForm2::PageKey(int key, Qt::KeyboardModifiers modifiers) {
  // The keypad flag is masked out so that Ctrl with a keypad page key counts too. Ctrl+Shift+Page
  // Up is not exactly Ctrl and moves back one page.
  const bool ctrlOnly = (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
  switch (key) {
    case Qt::Key_PageUp: ctrlOnly ? FirstPageClick() : PrevPageClick(); return true;
    case Qt::Key_PageDown: ctrlOnly ? LastPageClick() : NextPageClick(); return true;
    // End and Home ignore the modifiers.
    case Qt::Key_End: LastPageClick(); return true;
    case Qt::Key_Home: FirstPageClick(); return true;
    default: return false;
  }
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  bool handled = false;
  // Serves keys that reach the window itself; those pressed in the preview control are caught
  // earlier by eventFilter.
  Guarded([&] { handled = PageKey(event->key(), event->modifiers()); });
  if (!handled) QWidget::keyPressEvent(event);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  // The preview control would scroll on the page keys; the window moves pages instead,
  // and the zoom follows the control's size.
  if (watched == QRPreview && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    bool handled = false;
    Guarded([&] { handled = PageKey(key->key(), key->modifiers()); });
    // Returning true keeps the key from the control, which would otherwise scroll as well.
    if (handled) return true;
  } else if (watched == QRPreview && event->type() == QEvent::Resize) {
    // After the control has laid out its viewport for the new size.
    QMetaObject::invokeMethod(this, [this] { Guarded([this] { QRPreview->UpdateZoom(); }); }, Qt::QueuedConnection);
  }
  // A resize is passed on, so the control handles it before the queued UpdateZoom runs. Qt drops
  // that queued call if the window is destroyed first.
  return QWidget::eventFilter(watched, event);
}

void TForm2::closeEvent(QCloseEvent* event) {
  Guarded([this] {
    // Ends the printer's preview on every close, whether by button or window frame, before the
    // base class handles the event.
    if (QRPrinter != nullptr) QRPrinter->ClosePreview();
  });
  QWidget::closeEvent(event);
}
