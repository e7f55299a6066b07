// Shared test support of the application's tests.
#include "AppTestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

#include "component/Sandrovel.h"
#include "component/TableStructure.h"
#include "platform/core/Application.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Field.h"
#include "platform/gui/QtDialogService.h"

// Sets up what the application's tests run on. Tables are designed, created and filled through the
// component itself, so the tests read real table files. AppWindowTest gives each test its own
// folders and makes the main window on the first call of Main(). Pump lets queued events take
// effect before a test looks at a window or takes its picture.
void MakeTable(const std::string& path, const std::vector<TFieldDesign>& fields,
               const std::vector<std::vector<std::string>>& records, const char* keyField) {
  TSandrovel table;
  {
    TTableStructure design(table);
    for (const TFieldDesign& field : fields) design.AddNewField(field.name, field.type, field.size, false, "", "", "");
    TStringList key;
    key.Add(keyField != nullptr ? keyField : fields.front().name);
    design.AddNewIndex("", key);
    design.CreateNewTable(path);
  }
  if (!records.empty()) FillTable(path, records);
}

void FillTable(const std::string& path, const std::vector<std::vector<std::string>>& records) {
  TSandrovel table;
  table.SetTableName(path);
  table.Open();
  for (const auto& record : records) {
    table.Append();
    for (std::size_t i = 0; i < record.size(); ++i) {
      // An empty text leaves the field untouched, so it stays null rather than becoming an empty
      // string; fields past the end of a short record stay null too.
      if (!record[i].empty()) table.Fields()[static_cast<int>(i)]->SetAsString(record[i]);
    }
    table.Post();
  }
  table.Close();
}

void SaveShot(QWidget* widget, const std::string& name) {
  Pump();
  const std::string file = std::string(SV_SHOT_DIR) + "/" + name + ".png";
  EXPECT_TRUE(widget->grab().save(QString::fromStdString(file))) << file;
}

void SaveMessageShot(const ScriptedDialogService::Shown& shown, const std::string& name) {
  // The real service runs the box modally; a timer takes its picture once it is up.
  QTimer timer;
  bool saved = false;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The timer can fire before the box is visible; it then simply tries again at the next tick.
    if (box == nullptr || !box->isVisible()) return;
    // Stopped before SaveShot, whose Pump runs events and could otherwise enter this handler
    // again.
    timer.stop();
    saved = true;
    SaveShot(box, name);
    // Ends the modal loop, so that MessageDlg below returns.
    box->done(0);
  });
  timer.start(10);
  QtDialogService().MessageDlg(shown.text, shown.type, shown.buttons);
  EXPECT_TRUE(saved) << name;
}

void Pump() {
  // Handling one event can post others, hence several rounds; deferred deletions are sent
  // explicitly because processEvents alone may leave them waiting.
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void AppWindowTest::SetUp() {
  machine_ = std::make_unique<TemporaryMachineFolder>();
  folder_ = std::make_unique<sv_test::TempDir>("quellant-test");
  dir_ = folder_->Path();
  currentDir_ = std::make_unique<sv_test::ScopedCurrentDir>(folder_->Path());
  Application().SetArguments(std::vector<std::string>{});
}

void AppWindowTest::TearDown() {
  // The window goes first, while the folder holding its tables still exists, and Pump then carries
  // out deletions it deferred.
  main_.reset();
  Pump();
  currentDir_.reset();
  folder_.reset();
  machine_.reset();
  ResetGlobalFormatSettings();
}

std::string AppWindowTest::MakeSampleTable(const std::string& name) {
  const std::string path = PathOf(name);
  MakeTable(path, {{"CustNo", ftInteger, 0}, {"Company", ftString, 30}, {"City", ftString, 20}},
            {{"1001", "Blue Heron Supply", "Portland"}, {"1002", "Aster Tools", "Leeds"}, {"1003", "Lumen Optics", "Turku"}});
  return path;
}

std::string AppWindowTest::MakeHalvesTable() {
  const std::string path = PathOf("halves.svi");
  // Each long value has 16 significant digits ending in 5, so showing 15 must round a half:
  // 1000000000000.125 becomes 1000000000000.13, and -100000000000000.5 becomes -100000000000001.
  // The short values, such as 11.625, must come out unchanged.
  MakeTable(path, {{"Id", ftInteger, 0}, {"Price", ftFloat, 0}, {"Cost", ftCurrency, 0}},
            {{"1", "1000000000000.125", "100000000000000.5"},
             {"2", "-100000000000000.5", "0.125"},
             {"3", "2.5", "-0.5"},
             {"4", "11.625", "2.384185791015625E-7"}});
  return path;
}

// Fifteen significant digits, an exact half raised away from zero.
const std::vector<std::vector<std::string>> AppWindowTest::kHalvesShown = {
    {"1000000000000.13", "100000000000001"},
    {"-100000000000001", "0.125"},
    {"2.5", "-0.5"},
    {"11.625", "2.38418579101563E-7"}};

TMainForm& AppWindowTest::Main() {
  if (!main_) {
    // Later calls return this same window, so tools_ must be filled before the first call.
    main_ = std::make_unique<TMainForm>();
    main_->SetTools(tools_);
    main_->show();
    Pump();
  }
  return *main_;
}

std::vector<std::string> AppWindowTest::Messages() const {
  std::vector<std::string> texts;
  for (const auto& shown : dialogs_.shown) texts.push_back(shown.text);
  return texts;
}
