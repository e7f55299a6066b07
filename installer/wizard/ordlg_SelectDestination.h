// The toolkit's destination page ("Choose Destination Location", order 35 or as its
// dialog component says): the install component's full destination folder in the edit
// edDestDir, which is always shown so a folder can be typed. A typed folder replaces
// the destination exactly as typed; Browse opens the folder browser and sets the
// destination to the chosen folder followed by the product's subfolder (the one the
// install definition gave, so browsing twice does not stack paths). Next refuses a
// blank destination with a warning and stays on the page.
#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <string>

#include "installer/wizard/ordlg_ToolkitPage.h"

class TSelectDestinationForm : public TToolkitPage {
 public:
  explicit TSelectDestinationForm(QWidget* owner);
  QGroupBox* GroupBox1 = nullptr;
  QLineEdit* edDestDir = nullptr;
  TTranslateBitBtn* BrowseBtn = nullptr;

  void UpdateDisplay() override;
  void Next() override;
  void edDestDirChange();
  void BrowseBtnClick();
  // Whether the install component's destination is blank (or there is none).
  bool DestinationBlank();

 private:
  TInstallContainer* DestinationContainer() const;
  // The product's subfolder as the definition gave it, taken once.
  const std::string& Subfolder();
  bool updating_ = false;
  bool haveSubfolder_ = false;
  std::string subfolder_;
};

TFormClass SelectDestinationFormClass();
