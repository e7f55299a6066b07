// The statistics assistant over a real engine table, shared by its window tests and its
// printing tests: a table of a string field and 27 numeric fields N1..N27 (N2 a float
// field, the rest integers; N3 the key) with three records, and the assistant set up on
// it.
#pragma once

#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <memory>
#include <string>
#include <vector>

#include "AssistantsGuiSupport.h"
#include "app/assistants/AnalWiz.h"
#include "platform/db/Field.h"

namespace dataset_test {

// text padded with blanks to the 15 characters of a statistic.
inline std::string Padded(const std::string& text) { return text + std::string(15 - text.size(), ' '); }

class AnalWizTest : public AssistantsGuiTest {
 protected:
  void SetUp() override {
    AssistantsGuiTest::SetUp();
    path_ = dir_ / "numbers.svi";
    std::vector<TestField> fields{{"Label", 'S', 10}};
    for (int i = 1; i <= 27; ++i) fields.push_back({"N" + std::to_string(i), i == 2 ? 'F' : 'I'});
    ASSERT_EQ(CreateTable(path_, fields, {{"", {3}}}), "");
    ds_ = std::make_unique<TSandrovel>();
    ds_->SetTableName(path_);
    ds_->Open();
    // N1 holds null, 5, 3; N2 holds 1.25, 2.5, 2.5; N3 (the key) 1, 2, 3.
    const char* n1[] = {nullptr, "5", "3"};
    for (int r = 0; r < 3; ++r) {
      ds_->Append();
      ds_->FieldByName("N3")->SetAsInteger(r + 1);
      if (n1[r] != nullptr) ds_->FieldByName("N1")->SetAsString(n1[r]);
      ds_->FieldByName("N2")->SetAsFloat(r == 0 ? 1.25 : 2.5);
      ds_->Post();
    }
    form_ = std::make_unique<TAnalysisForm>();
    form_->SetupAnalysis(*ds_, path_);
    clb1_ = form_->findChild<QListWidget*>("CLB1");
  }
  void TearDown() override {
    form_.reset();
    ds_.reset();
    AssistantsGuiTest::TearDown();
  }
  void Tick(int count) {
    for (int i = 0; i < clb1_->count(); ++i)
      clb1_->item(i)->setCheckState(i < count ? Qt::Checked : Qt::Unchecked);
  }
  // Enabled state of NextBtn, PriorBtn, FinishBtn.
  std::vector<bool> Buttons() {
    std::vector<bool> on;
    for (const char* name : {"NextBtn", "PriorBtn", "FinishBtn"}) {
      on.push_back(form_->findChild<QPushButton*>(name)->isEnabled());
    }
    return on;
  }
  std::vector<std::string> GridRow(int row) {
    auto* grid = form_->findChild<QTableWidget*>("StringGrid1");
    std::vector<std::string> cells;
    for (int c = 0; c < grid->columnCount(); ++c) cells.push_back(grid->item(row, c)->text().toStdString());
    return cells;
  }

  std::string path_;
  std::unique_ptr<TSandrovel> ds_;
  std::unique_ptr<TAnalysisForm> form_;
  QListWidget* clb1_ = nullptr;
};

}  // namespace dataset_test
