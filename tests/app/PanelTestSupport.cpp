// Shared support of the control panel, quick dialog and viewer tests.
#include "PanelTestSupport.h"

#include "app/table/Childwin.h"
#include "component/Sandrovel.h"
#include "component/TableStructure.h"
#include "platform/db/Field.h"

// Builds tables with several indexes on disk and runs a fixture whose tool windows are in place
// before a table opens. The design is finished in its own scope before the records go in by path.
// The fixture owns both tool windows and lends plain pointers to tools_, so the main window must
// go first at teardown.
void MakeIndexedTable(const std::string& path, const std::vector<TFieldDesign>& fields,
                      const std::vector<std::pair<std::string, std::string>>& indexes,
                      const std::vector<std::vector<std::string>>& records) {
  TSandrovel table;
  {
    TTableStructure design(table);
    for (const TFieldDesign& field : fields) design.AddNewField(field.name, field.type, field.size, false, "", "", "");
    for (const auto& [name, keys] : indexes) {
      TStringList key;
      std::string_view rest = keys;
      while (!rest.empty()) {
        const std::size_t semi = rest.find(';');
        key.Add(rest.substr(0, semi));
        // The last key field has no semicolon after it. Without this break npos + 1 would wrap to
        // 0, nothing would be removed and the loop would not end.
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
      }
      design.AddNewIndex(name, key);
    }
    design.CreateNewTable(path);
  }
  FillTable(path, records);
}

void PanelWindowTest::SetUp() {
  AppWindowTest::SetUp();
  panel_ = std::make_unique<TControlForm>();
  qdlg_ = std::make_unique<TQDlgForm>();
  tools_.ControlPanel = panel_.get();
  tools_.QuickDialog = qdlg_.get();
}

void PanelWindowTest::TearDown() {
  // The table windows close with the main window and tell the tool windows first.
  main_.reset();
  Pump();
  qdlg_.reset();
  panel_.reset();
  AppWindowTest::TearDown();
}

TMDIChild& PanelWindowTest::Open(const std::string& path) {
  Main().OpenTableWindow(path);
  Pump();
  EXPECT_FALSE(Main().TableWindows().empty());
  return *Main().TableWindows().back();
}
