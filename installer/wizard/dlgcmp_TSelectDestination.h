// The dialog component of the destination page: order 45 unless the definition says
// otherwise, the manager of the pages before the install. While it lives the page is
// registered with it; without a manager it shows the page by itself when the install
// asks for a destination. It keeps the product's subfolder as it found it in its
// container, so the page's Browse always appends that and not a browsed path.
#pragma once

#include <string>

#include "installer/wizard/dlgcmp_TBaseDlg.h"

class TSelectDestinationDlg : public TBaseInstallDlg {
 public:
  explicit TSelectDestinationDlg(TComponent* owner);
  std::string_view ClassName() const override { return "TSelectDestinationDlg"; }
  TFormClass FormClass() const override;
  // Raises without a Container.
  bool ShowDialog() override;
  void AssignDialogProperties() override;
  void HandleInstallEvent(TInstallContainer* sender, TInstallEvent id, void* param) override;
  void Loaded() override;
  // The container's DestDir when first asked (after loading at the latest).
  const std::string& ProductSubfolder();

 private:
  bool haveSubfolder_ = false;
  std::string subfolder_;
};
