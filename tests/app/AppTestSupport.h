// What the application's tests share: a fresh temporary folder per test, tables made
// through the component's table creation, the main window under test with scripted
// dialogs, and screenshots written to the build folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main/Main.h"
#include "platform/db/DBTypes.h"
#include "platform/gui/ScriptedDialogService.h"
#include "platform/machine/MachineFolder.h"
#include "tests/support/TempDir.h"

class QWidget;
class TMDIChild;

struct TFieldDesign {
  const char* name;
  TFieldType type;
  int size;  // strings only
};

// Creates the table path (".svi") with fields (the primary key on keyField, by default
// the first) and appends the records, each a list of texts by field (empty: null).
void MakeTable(const std::string& path, const std::vector<TFieldDesign>& fields,
               const std::vector<std::vector<std::string>>& records = {}, const char* keyField = nullptr);
// Appends the records to the existing table path, each a list of texts by field (empty:
// null).
void FillTable(const std::string& path, const std::vector<std::vector<std::string>>& records);

// Saves widget's picture as <build folder>/<name>.png.
void SaveShot(QWidget* widget, const std::string& name);

// Saves the message box the running program shows for a dialog the scripted service
// recorded as <build folder>/<name>.png (the box is then closed unanswered).
void SaveMessageShot(const ScriptedDialogService::Shown& shown, const std::string& name);

// Lets pending events run.
void Pump();

class AppWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A path inside the test's folder.
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  // The standard three-record table "name" in the test's folder; returns its path.
  std::string MakeSampleTable(const std::string& name);
  // The table "halves.svi" in the test's folder: Id, Price (float) and Cost (currency),
  // four records whose values lie exactly halfway at their 16th significant digit or
  // hold exact binary halves; returns its path. kHalvesShown holds the texts the values
  // are shown as (Price and Cost of each record in turn).
  std::string MakeHalvesTable();
  static const std::vector<std::vector<std::string>> kHalvesShown;
  // Creates the main window (after the test has set what it should find).
  TMainForm& Main();
  // The dialogs' texts, in order.
  std::vector<std::string> Messages() const;

  // The machine of the test: its registry starts empty (no application key).
  std::unique_ptr<TemporaryMachineFolder> machine_;
  std::unique_ptr<sv_test::TempDir> folder_;
  std::filesystem::path dir_;
  std::unique_ptr<sv_test::ScopedCurrentDir> currentDir_;
  ScriptedDialogService dialogs_;
  // The tool windows Main() hands to the main window it makes (fixtures that make them
  // fill it in first).
  TTableTools tools_;
  std::unique_ptr<TMainForm> main_;
};
