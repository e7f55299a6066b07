// The preview window: the pages of a report run in the preview control, with a toolbar
// for the zoom modes, page moves, printer setup, printing, saving the pages (as a report
// file or through any registered export filter) and loading a saved report file, and a
// status bar with the run's progress and the page status ("Page 2 of 7").
//
// The report form opens it from its report's preview with the report printer of the run
// (not owned) and keeps it as its child; the report's preview waits until this window
// closes, which ends the printer's preview.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <vector>

#include "app/report/PreviewStatus.h"

class QAction;
class QToolBar;
class QToolButton;
class TQRPreview;
class TQRPrinter;
class TStatusBar;

class TForm2 : public QWidget {
 public:
  // The window of AOwner (a separate, maximised window) showing AQRPrinter's pages,
  // captioned with the printer's title when it has one; zoom to width pressed.
  TForm2(QWidget* AOwner, TQRPrinter* AQRPrinter);
  ~TForm2() override;

  // Shows the window (not modal) on page 1 when the printer has pages, and the page
  // status.
  void ShowPreview();
  // Status panel 1 := "Page <current> of <page count>".
  void UpdatePageStatus();

  // ---- handlers ----
  void ZoomFitClick();
  void Zoom100Click();
  void ZoomToWidthClick();
  void FirstPageClick();
  void PrevPageClick();
  void NextPageClick();
  void LastPageClick();
  void PrintSetupClick();
  void PrintClick();
  // Asks for a file in a save dialog and writes the pages as a report file (first
  // filter) or through the export filter chosen.
  void SaveReportClick();
  // Asks for a report file and shows its pages from page 1; printer setup is disabled
  // then, as a loaded report keeps its own page setup. "File not found" for a name
  // that does not exist; a damaged file is refused with its message.
  void LoadReportClick();
  void ExitButtonClick();
  // The preview control's progress event: panel 0 shows the percent in steps of at
  // least five and is emptied at 0 and 100.
  void QRPreviewProgressUpdate(int percent);
  // A page key (Page Up/Down, Home, End; with exactly Ctrl, Page Up/Down go to the first
  // or last page); true when key was one of them.
  bool PageKey(int key, Qt::KeyboardModifiers modifiers);

  // The report printer (not owned) and the last progress percent shown.
  TQRPrinter* QRPrinter;
  int LastProgress() const { return progress_.LastProgress(); }

  // ---- components ----
  TQRPreview* QRPreview;
  QWidget* Panel1;
  QToolBar* ToolBar1;
  QToolButton *ZoomFit, *Zoom100, *ZoomToWidth, *FirstPage, *PrevPage, *NextPage, *LastPage, *PrintSetup, *Print,
      *SaveReport, *LoadReport, *ExitButton;
  QAction *Separator1, *Separator2, *Separator3, *Separator4;
  TStatusBar* StatusBar;
  std::vector<QPixmap> ToolbarImages;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QToolButton* AddButton(const char* name, const char* hint, int image, void (TForm2::*handler)());
  QAction* AddDivider(const char* name);

  TPreviewProgress progress_;
};
