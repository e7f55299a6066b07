// The layout the toolkit's wizard pages share: a dialog-bordered form of 470 by 368
// (client area) in Arial 11 pixels, black; on the left a panel of width 136 showing the
// theme picture (ThemeBitmap, centred); at the bottom a panel with a bevel line and the
// buttons "< Previous" (PreviousBtn), "Next >" (NextBtn), "Finish" (FinishBtn, at the
// place of Next) and "Cancel" (CancelBtn, the form's cancel button: Esc clicks it; a
// page without it ignores Esc); the rest (TextArea)
// holds the page's own texts. Buttons call Previous, Next and Cancel; inside a wizard a
// raising handler ends the wizard, shown by a dialog component it goes to the
// application's exception report.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPixmap>

#include "installer/wizard/dlgcmp_TBaseDlg.h"

class TToolkitPage : public TBaseInstallForm {
 public:
  enum Buttons : unsigned { kPrevious = 1, kNext = 2, kFinish = 4, kCancel = 8 };
  // A page of that manager type, caption and default order with those buttons and a
  // client height (368, the reboot page 475).
  TToolkitPage(QWidget* owner, TManagerType managerType, const char* objectName, const char* caption, int order,
               unsigned buttons, int clientHeight = 368);

  QLabel* ThemeBitmapImage = nullptr;
  QWidget* TextArea = nullptr;
  TTranslateBitBtn* PreviousBtn = nullptr;
  TTranslateBitBtn* NextBtn = nullptr;
  TTranslateBitBtn* FinishBtn = nullptr;
  TTranslateBitBtn* CancelBtn = nullptr;

  // The picture on the left; setting it shows it.
  const QPixmap& ThemeBitmap() const { return themeBitmap_; }
  void SetThemeBitmap(const QPixmap& picture);
  QPixmap* ThemeBitmapPicture() { return &themeBitmap_; }

  // "< Previous" visible unless IsFirst; focus "Next >" when it and the page are shown.
  void ShowPreviousAndFocusNext();
  // "< Previous" unless IsFirst, "Next >" unless IsLast, "Finish" exactly when "Next >"
  // is hidden; focus "Next >" when shown, else (with focusFinish) "Finish".
  void ShowFinishButtons(bool focusFinish);

 protected:
  // A word-wrapped text label with its translation id, placed in TextArea with the
  // room the English text needs; it sizes itself to its text (AutoSize), so a longer
  // translation grows it and moves the texts below it down.
  TTranslateLabel* AddText(const char* objectName, const char* text, int glid, int top, int height);
  // The same for a plain label, translated through its text.
  QLabel* AddPlainText(const char* objectName, const char* text, int top, int height);
  void showEvent(QShowEvent* event) override;
  // Inside a wizard the page fills the wizard: the button panel stays at the bottom
  // with the buttons at the right, the picture panel reaches down to it.
  void resizeEvent(QResizeEvent* event) override;

 private:
  TTranslateBitBtn* AddButton(const char* objectName, const char* caption, int glid, int left);
  void PlaceText(QLabel* label, const char* objectName, int top, int height);
  QPixmap themeBitmap_;
};

// Sets the visibility of a button that may be missing.
void SetButtonVisible(QWidget* button, bool visible);
