// The statistics assistant's window.
#include "app/assistants/AnalWiz.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/assistants/AssistantButtons.h"
#include "app/assistants/PrinterTextFile.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/FormKit.h"
#include "platform/gui/GuiGuard.h"

// Leads the user through three stacked pages, from ticking fields over choosing statistics to a
// grid of results. The constructor builds the pages and connects the buttons; SetupAnalysis must
// then supply the dataset before there are fields to tick. Each Next does the work of the page
// being left and hands it on through members: the ticked fields, their statistics and the text
// grid. Printing and copying read that text grid, not the table widget.
TAnalysisForm::TAnalysisForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AnalysisForm"));
  resize(600, 360);
  auto* layout = new QVBoxLayout(this);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(pages_, 1);

  auto* fieldsPage = new QWidget(pages_);
  fieldsPage->setObjectName(QStringLiteral("FieldsPage"));
  auto* fieldsLayout = new QVBoxLayout(fieldsPage);
  fieldsLayout->addWidget(WrappedLabel(fieldsPage, "Fields available for analysis:"));
  clb1_ = new QListWidget(fieldsPage);
  clb1_->setObjectName(QStringLiteral("CLB1"));
  fieldsLayout->addWidget(clb1_, 1);
  fieldsLayout->addWidget(WrappedLabel(fieldsPage, "Select the fields for your analysis and then press 'Next'."));
  // The pages must be added in the order of TPage, because its values are used as indexes into the
  // stack.
  pages_->addWidget(fieldsPage);

  auto* selectPage = new QWidget(pages_);
  selectPage->setObjectName(QStringLiteral("AnalSelectPage"));
  auto* selectLayout = new QVBoxLayout(selectPage);
  auto* group = new QGroupBox(QStringLiteral("Select analysis desired "), selectPage);
  auto* groupLayout = new QVBoxLayout(group);
  minCB_ = Captioned<QCheckBox>(group, "MinCB", "Minimum value in table");
  minCB_->setChecked(true);
  maxCB_ = Captioned<QCheckBox>(group, "MaxCB", "Maximum value in table");
  maxCB_->setChecked(true);
  sumCB_ = Captioned<QCheckBox>(group, "SumCB", "Sum of all values");
  sumCB_->setChecked(true);
  aveCB_ = Captioned<QCheckBox>(group, "AveCB", "Average value");
  aveCB_->setChecked(true);
  // No statistic belongs to the standard deviation: the box is shown but never enabled.
  sdCB_ = Captioned<QCheckBox>(group, "SDCB", "Standard Deviation");
  sdCB_->setEnabled(false);
  for (QCheckBox* box : {minCB_, maxCB_, sumCB_, aveCB_, sdCB_}) groupLayout->addWidget(box);
  groupLayout->addStretch(1);
  selectLayout->addWidget(group, 1);
  pages_->addWidget(selectPage);

  auto* resultsPage = new QWidget(pages_);
  resultsPage->setObjectName(QStringLiteral("ResultsPage"));
  auto* resultsLayout = new QVBoxLayout(resultsPage);
  QLabel* title = WrappedLabel(resultsPage, "Analysis results:");
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  resultsLayout->addWidget(title);
  stringGrid1_ = new QTableWidget(resultsPage);
  stringGrid1_->setObjectName(QStringLiteral("StringGrid1"));
  stringGrid1_->horizontalHeader()->hide();
  stringGrid1_->verticalHeader()->hide();
  stringGrid1_->horizontalHeader()->setDefaultSectionSize(80);
  stringGrid1_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  stringGrid1_->verticalHeader()->setMinimumSectionSize(16);
  stringGrid1_->verticalHeader()->setDefaultSectionSize(16);
  stringGrid1_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  stringGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  resultsLayout->addWidget(stringGrid1_, 1);
  auto* resultButtons = new QHBoxLayout;
  QPushButton* printBtn = PlainButton(resultsPage, "BitBtn5", "Print");
  QPushButton* copyBtn = PlainButton(resultsPage, "BitBtn6", "Copy");
  resultButtons->addWidget(printBtn);
  resultButtons->addWidget(copyBtn);
  resultButtons->addStretch(1);
  resultsLayout->addLayout(resultButtons);
  pages_->addWidget(resultsPage);

  // The row goes into the dialog's own layout, below the stack, so the same four buttons serve all
  // three pages.
  const TAssistantButtonRow row = AddAssistantButtonRow(*layout, this);
  cancelBtn_ = row.cancel;
  priorBtn_ = row.prior;
  nextBtn_ = row.next;
  finishBtn_ = row.finish;

  connect(cancelBtn_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(finishBtn_, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  // NextBtnClick calls Guarded itself because it needs the result; Print and Copy are wrapped here
  // instead.
  connect(nextBtn_, &QPushButton::clicked, this, [this] { NextBtnClick(); });
  connect(priorBtn_, &QPushButton::clicked, this, [this] { PriorBtnClick(); });
  connect(printBtn, &QPushButton::clicked, this, [this] { Guarded([this] { PrintBtnClick(); }); });
  connect(copyBtn, &QPushButton::clicked, this, [this] { Guarded([this] { CopyBtnClick(); }); });
  pages_->setCurrentIndex(FieldsPage);
  // The first page is set without a click, so the buttons have to be matched to it by hand.
  UpdateButtons();
}

void TAnalysisForm::SetupAnalysis(TDataSet& DataSet, const std::string& TableName) {
  analysisTable_ = &DataSet;
  setWindowTitle(AnsiToQString("Analysis of table: " + std::filesystem::path(TableName).filename().string()));
  clb1_->clear();
  // Row i of CLB1 stands for listedFields_[i]. CollectFields relies on this, so the list and the
  // vector must be filled together and in the same order.
  listedFields_ = AnalysableFields(DataSet);
  for (TField* field : listedFields_) {
    auto* item = new QListWidgetItem(AnsiToQString(field->FieldName()), clb1_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // Fields and statistics of an earlier dataset must not stay, as the field pointers belong to
  // that dataset.
  selectedFields_.clear();
  stats_.clear();
}

int TAnalysisForm::PageIndex() const { return pages_->currentIndex(); }

void TAnalysisForm::NextBtnClick() {
  const int page = pages_->currentIndex();
  // The page turns only when Guarded reports the work as done, so a refused field selection keeps
  // the user on the fields page.
  const bool done = Guarded([&] {
    if (page == FieldsPage) CollectFields();
    // ShowResults reads what ComputeStats stores, so the statistics must come first.
    if (page == AnalSelectPage) {
      ComputeStats();
      ShowResults();
    }
  });
  if (done && page < ResultsPage) pages_->setCurrentIndex(page + 1);
  UpdateButtons();
}

// Going back discards nothing: the ticks stay, and the next pass through Next collects and
// computes again.
void TAnalysisForm::PriorBtnClick() {
  if (pages_->currentIndex() > FieldsPage) pages_->setCurrentIndex(pages_->currentIndex() - 1);
  UpdateButtons();
}

// Must follow each change of page. The first page allows Next, the second Next and Prior, and the
// last Prior and Finish.
void TAnalysisForm::UpdateButtons() {
  const int page = pages_->currentIndex();
  nextBtn_->setEnabled(page != ResultsPage);
  priorBtn_->setEnabled(page != FieldsPage);
  finishBtn_->setEnabled(page == ResultsPage);
}

void TAnalysisForm::CollectFields() {
  // Gathered in a local list, so that the check below can raise while selectedFields_ still holds
  // the earlier selection.
  std::vector<TField*> ticked;
  for (int i = 0; i < clb1_->count(); ++i) {
    if (clb1_->item(i)->checkState() == Qt::Checked)
      ticked.push_back(listedFields_[static_cast<std::size_t>(i)]);
  }
  CheckAnalysisFieldCount(ticked.size());
  selectedFields_ = std::move(ticked);
}

void TAnalysisForm::ComputeStats() {
  if (analysisTable_ == nullptr) {
    // ResultGrid needs one entry per selected field, so even without a dataset the sizes are kept
    // equal, with zeros as values.
    stats_.assign(selectedFields_.size(), TFieldStats{});
    return;
  }
  // The leading :: picks the free function; without it the name would mean this method, which
  // takes no arguments.
  stats_ = ::ComputeStats(*analysisTable_, selectedFields_);
}

void TAnalysisForm::ShowResults() {
  const TStatsChoice choice{minCB_->isChecked(), maxCB_->isChecked(), sumCB_->isChecked(),
                            aveCB_->isChecked()};
  // Kept as a member because ResultLines builds the printed and copied text from it later. The
  // boxes are read here, so a changed tick shows only after another Next.
  grid_ = ResultGrid(selectedFields_, stats_, choice);
  stringGrid1_->clear();
  stringGrid1_->setRowCount(static_cast<int>(grid_.size()));
  // The front row exists even when no field is ticked, since ResultGrid begins with the header
  // row.
  stringGrid1_->setColumnCount(static_cast<int>(grid_.front().size()));
  const QBrush fixed = palette().brush(QPalette::Button);
  for (int r = 0; r < static_cast<int>(grid_.size()); ++r) {
    const std::vector<std::string>& row = grid_[static_cast<std::size_t>(r)];
    for (int c = 0; c < static_cast<int>(row.size()); ++c) {
      auto* item = new QTableWidgetItem(AnsiToQString(row[static_cast<std::size_t>(c)]));
      // The header row and the name column are the grid's fixed cells.
      if (r == 0 || c == 0) item->setBackground(fixed);
      // The table widget takes ownership of the item, and clear() above deletes those of the
      // previous results.
      stringGrid1_->setItem(r, c, item);
    }
  }
  // Columns start 80 wide and grow to show their longest text (without the values'
  // padding blanks), so no title is cut.
  const QFontMetrics metrics(stringGrid1_->font());
  for (int c = 0; c < stringGrid1_->columnCount(); ++c) {
    int width = 80;
    for (const std::vector<std::string>& row : grid_) {
      if (c < static_cast<int>(row.size())) {
        // The 10 added pixels leave room around the text: one 95 wide makes the column 105, while
        // one 60 wide needs 70 and the column stays at 80.
        width = std::max(
            width, metrics.horizontalAdvance(AnsiToQString(row[static_cast<std::size_t>(c)]).trimmed()) + 10);
      }
    }
    stringGrid1_->setColumnWidth(c, width);
  }
  // Leaves no cell current, so the results appear without a highlighted one.
  stringGrid1_->setCurrentCell(-1, -1);
}

void TAnalysisForm::PrintBtnClick() {
  TPrintDialog dialog;
  // Cancelling returns before the printer file is set up, so nothing is printed.
  if (Dialogs().ShowModal(dialog) != mrOk) return;
  TPrinterTextFile file(dialog.Printer());
  // Rewrite has to open the file before the first line, and CloseFile ends it after the last.
  file.Rewrite();
  for (const std::string& line : ResultLines()) file.WriteLn(line);
  file.CloseFile();
}

void TAnalysisForm::CopyBtnClick() {
  QGuiApplication::clipboard()->setText(AnsiToQString(LinesToClipboardText(ResultLines())));
}

// Finish and Cancel both end exec() through done(); anything but Accepted, such as closing the
// window, counts as cancel.
TModalResult TAnalysisForm::ExecuteModal() { return exec() == QDialog::Accepted ? mrOk : mrCancel; }
