// The window shown while files are copied: the file being processed, its progress and
// the total progress; over the unpacking picture a transfer picture while a file is
// downloaded. "Cancel" stops the copy and the downloads when the user agrees.
#pragma once

#include <QLabel>
#include <QProgressBar>

#include "installer/wizard/dlgcmp_TBaseDlg.h"

class TCopyFileForm : public TBaseDuringCopyForm {
 public:
  explicit TCopyFileForm(QWidget* owner);

  QLabel* lblCopyingFile = nullptr;
  QProgressBar* ProgressBar1 = nullptr;  // file progress
  QProgressBar* ProgressBar2 = nullptr;  // total progress
  QLabel* UnZipImage = nullptr;
  QLabel* TransferBitmap = nullptr;
  TTranslateBitBtn* CancelBtn = nullptr;

  // A file status sets both bars and the file name; else a download status sets the
  // file bar and the file name and shows the transfer picture.
  void UpdateStatus(TFileStatusParameter* fileStatus, TDownloadStatusParameter* downloadStatus) override;
};

TFormClass CopyFileFormClass();
