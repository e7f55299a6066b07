// TAnalysisForm: the statistics assistant. Three pages: the numeric fields of a table to
// tick, the statistics to show, and the results grid, which can be printed and copied.
//
// The table window creates the assistant, calls SetupAnalysis with its dataset and its
// table's file name, shows it modally through the dialog service and frees it. The
// dataset stays the table window's: the assistant only reads it (from the first record
// to the end, with its data-aware controls disabled meanwhile) and never frees it.
//
// Controls carry their component names: FieldsPage (CLB1), AnalSelectPage (MinCB, MaxCB,
// SumCB, AveCB, SDCB), ResultsPage (StringGrid1, BitBtn5 "Print", BitBtn6 "Copy") and
// the buttons CancelBtn, PriorBtn, NextBtn, FinishBtn.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "app/assistants/AnalysisStats.h"
#include "platform/gui/ModalForm.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class TDataSet;
class TField;

class TAnalysisForm : public QDialog, public TModalForm {
 public:
  enum TPage { FieldsPage = 0, AnalSelectPage = 1, ResultsPage = 2 };

  explicit TAnalysisForm(QWidget* parent = nullptr);

  // Takes DataSet as the table to analyse (not owned; REQUIRES it to outlive the form
  // and to be open), captions the window "Analysis of table: " and TableName's file name
  // and lists its integer, float and currency fields in CLB1, unticked.
  void SetupAnalysis(TDataSet& DataSet, const std::string& TableName);

  int PageIndex() const;
  // The ticked fields at the last Next from the fields page, in list order.
  const std::vector<TField*>& SelectedFields() const { return selectedFields_; }
  const std::vector<TFieldStats>& Stats() const { return stats_; }
  // The results grid as the printer and the clipboard get it.
  std::vector<std::string> ResultLines() const { return GridToLines(grid_); }

  std::string FormName() const override { return "AnalysisForm"; }
  TModalResult ExecuteModal() override;

 private:
  void NextBtnClick();
  void PriorBtnClick();
  void UpdateButtons();
  // SelectedFields := the ticked fields; more than 25 raise and change nothing.
  void CollectFields();
  void ComputeStats();
  void ShowResults();
  void PrintBtnClick();
  void CopyBtnClick();

  TDataSet* analysisTable_ = nullptr;
  std::vector<TField*> listedFields_;
  std::vector<TField*> selectedFields_;
  std::vector<TFieldStats> stats_;
  TTextGrid grid_;

  QStackedWidget* pages_;
  QListWidget* clb1_;
  QCheckBox* minCB_;
  QCheckBox* maxCB_;
  QCheckBox* sumCB_;
  QCheckBox* aveCB_;
  QCheckBox* sdCB_;
  QTableWidget* stringGrid1_;
  QPushButton* cancelBtn_;
  QPushButton* priorBtn_;
  QPushButton* nextBtn_;
  QPushButton* finishBtn_;
};
