// The small window shown while a large merge data source is written: a progress bar
// and a Cancel button. The button sets the form's tag to 1, which the writer reads at
// its next progress call as the request to stop; a tag of 0 means go on.
#pragma once

#include <QDialog>

class QProgressBar;
class QPushButton;

class TProgressForm : public QDialog {
 public:
  explicit TProgressForm(QWidget* owner = nullptr);

  QProgressBar* ProgressBar1;
  QPushButton* BitBtn1;
  int Tag = 0;
};
