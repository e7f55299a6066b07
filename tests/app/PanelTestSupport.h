// What the tests of the control panel, the quick dialog and the field viewer share: the
// two tool windows made before the main window (as the program body makes them) and
// freed after it, and tables with more than one index or a compound key.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/table/QDlg.h"
#include "app/table/control.h"

// Creates the table path with fields, one index per entry of indexes (the first is the
// primary index; each a name and its ";"-separated key fields) and the records.
void MakeIndexedTable(const std::string& path, const std::vector<TFieldDesign>& fields,
                      const std::vector<std::pair<std::string, std::string>>& indexes,
                      const std::vector<std::vector<std::string>>& records);

class PanelWindowTest : public AppWindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  TMDIChild& Open(const std::string& path);
  TControlForm& Panel() { return *panel_; }
  TQDlgForm& QDlg() { return *qdlg_; }

  std::unique_ptr<TControlForm> panel_;
  std::unique_ptr<TQDlgForm> qdlg_;
};
