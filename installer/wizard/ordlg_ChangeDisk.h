// The form that asks for the next disk: the disk number in its prompt, the folder the
// files are read from in PathEdit (read-only, set by Browse), "Proceed" ends it with OK,
// "Cancel" asks the install component and ends it as a user abort.
#pragma once

#include <QLabel>
#include <QLineEdit>

#include "installer/wizard/dlgcmp_TBaseDlg.h"

class TChangeDiskForm : public TBaseChangeDiskForm {
 public:
  explicit TChangeDiskForm(QWidget* owner);

  QLabel* ThemeBitmapImage = nullptr;
  TTranslateLabel* PromptLabel = nullptr;
  QLineEdit* PathEdit = nullptr;
  TTranslateBitBtn* BrowseBtn = nullptr;
  TTranslateBitBtn* ProceedBtn = nullptr;
  TTranslateBitBtn* CancelBtn = nullptr;
  QPixmap* ThemeBitmapPicture() { return &themeBitmap_; }
  void SetThemeBitmap(const QPixmap& picture);

  // Fills the prompt and the path from DiskParameter and focuses "Proceed".
  void FormShow();
  // The edit's text becomes the disk parameter's path (not while the form fills it).
  void PathEditChange();
  // Lets the user pick the folder with the folder browser (no create button, no edit).
  void BrowseBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPixmap themeBitmap_;
  bool updating_ = false;
};

TFormClass ChangeDiskFormClass();
