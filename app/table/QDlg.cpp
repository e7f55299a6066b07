// The quick search and quick filter dialog.
#include "app/table/QDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>

#include "app/table/SearchValues.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/DialogService.h"
#include "platform/gui/FormKit.h"
#include "platform/gui/GuiGuard.h"

// Builds a two-page dialog, search and filter, over one shared row of buttons, and carries out
// what the user typed against a dataset and field it does not own. Setup stores both pointers and
// picks the page; from then on the page shown is the mode, which Apply and Clear read through
// FilterMode. A search asks the dataset to locate a record, while a filter changes the dataset's
// filter text, options and switch, which closing the dialog does not undo. DataSetClosing has to
// run before the dataset is freed, since the stored pointers would otherwise dangle.
TQDlgForm::TQDlgForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("QDlgForm"));
  setWindowTitle(QStringLiteral("Quick search"));
  setFixedSize(301, 205);

  PageControl1 = new QStackedWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(0, 0, 301, 160);

  LocatePage = new QWidget(PageControl1);
  LocatePage->setObjectName(QStringLiteral("LocatePage"));
  auto* search = new QGroupBox(QStringLiteral("Record search criteria "), LocatePage);
  search->setGeometry(8, 8, 285, 62);
  PlacedLabel(search, "Search value:", 10, 30);
  Edit1 = Placed<QLineEdit>(search, "Edit1", "", QRect(112, 26, 163, 24));
  LocCICB = Placed<QCheckBox>(LocatePage, "LocCICB", "Allow case insensitive searching", QRect(16, 80, 270, 22));
  LocPMCB = Placed<QCheckBox>(LocatePage, "LocPMCB", "Allow partial string match searching", QRect(16, 106, 270, 22));
  // The first page added becomes the stack's current one, so FilterMode is false until Setup
  // chooses the other page.
  PageControl1->addWidget(LocatePage);

  FilterPage = new QWidget(PageControl1);
  FilterPage->setObjectName(QStringLiteral("FilterPage"));
  auto* range = new QGroupBox(QStringLiteral("Record restriction criteria "), FilterPage);
  range->setGeometry(8, 8, 285, 90);
  PlacedLabel(range, "Starting value:", 10, 30);
  Edit2 = Placed<QLineEdit>(range, "Edit2", "", QRect(112, 26, 163, 24));
  PlacedLabel(range, "Ending value:", 10, 60);
  Edit3 = Placed<QLineEdit>(range, "Edit3", "", QRect(112, 56, 163, 24));
  FiltCICB = Placed<QCheckBox>(FilterPage, "FiltCICB", "Allow case insensitive matches", QRect(16, 106, 270, 22));
  FiltPMCB = Placed<QCheckBox>(FilterPage, "FiltPMCB", "Allow partial string matching", QRect(16, 130, 270, 22));
  PageControl1->addWidget(FilterPage);

  // The buttons belong to the form, not to a page, and sit below the 160 pixel stack (170 to 195
  // of 205), so both pages share them.
  ClearBtn = new QPushButton(QStringLiteral("Clear"), this);
  ClearBtn->setObjectName(QStringLiteral("ClearBtn"));
  ClearBtn->setGeometry(40, 170, 75, 25);
  CloseBtn = new QPushButton(QStringLiteral("Close"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  CloseBtn->setGeometry(120, 170, 75, 25);
  ApplyBtn = new QPushButton(QStringLiteral("Apply"), this);
  ApplyBtn->setObjectName(QStringLiteral("ApplyBtn"));
  ApplyBtn->setGeometry(200, 170, 75, 25);
  connect(ClearBtn, &QPushButton::clicked, this, [this] { Guarded([this] { ClearBtnClick(); }); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { close(); });
  connect(ApplyBtn, &QPushButton::clicked, this, [this] { Guarded([this] { ApplyBtnClick(); }); });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { close(); });

}

TQDlgForm::~TQDlgForm() = default;

bool TQDlgForm::FilterMode() const { return PageControl1->currentWidget() == FilterPage; }

// Field must not be null, because its name is read for the title. Another field of the same
// dataset keeps the typed entries.
void TQDlgForm::Setup(TField* Field, int Mode, TDataSet* DataSet) {
  // This must be compared before dataSet_ is overwritten below. After DataSetClosing the stored
  // pointer is null, so a new table starts with empty entries even if it reuses the old address.
  if (DataSet != dataSet_) {
    for (QLineEdit* edit : {Edit1, Edit2, Edit3}) edit->clear();
    for (QCheckBox* box : {LocCICB, LocPMCB, FiltCICB, FiltPMCB}) box->setChecked(false);
  }
  dataSet_ = DataSet;
  field_ = Field;
  const QString name = AnsiToQString(Field->FieldName());
  if (Mode == 0) {
    PageControl1->setCurrentWidget(LocatePage);
    setWindowTitle(QStringLiteral("Quick search on field: ") + name);
    Edit1->setFocus();
  } else {
    PageControl1->setCurrentWidget(FilterPage);
    setWindowTitle(QStringLiteral("Quick filter on field: ") + name);
    Edit2->setFocus();
  }
}

void TQDlgForm::DataSetClosing(TDataSet* DataSet) {
  // Other tables may close while the dialog serves this one, so only a match counts. The null test
  // keeps an idle dialog, whose pointer is also null, from matching.
  if (DataSet == nullptr || DataSet != dataSet_) return;
  close();
  dataSet_ = nullptr;
  field_ = nullptr;
}

void TQDlgForm::ApplyBtnClick() {
  // Apply does nothing before the first Setup or after the table has closed, when there is nothing
  // to work on.
  if (dataSet_ == nullptr || field_ == nullptr) return;
  FilterMode() ? ApplyFilter() : ApplySearch();
}

void TQDlgForm::ApplySearch() {
  TLocateOptions options;
  if (LocCICB->isChecked()) options.Include(loCaseInsensitive);
  if (LocPMCB->isChecked()) options.Include(loPartialKey);
  // The value goes in as text whatever the field's type. A false result means no match and is
  // reported here, while exceptions pass to the caller.
  if (!dataSet_->Locate(field_->FieldName(), Variant(QStringToAnsi(Edit1->text())), options)) {
    MessageDlg("No matching record found", mtInformation, {mbOK});
  }
}

void TQDlgForm::ApplyFilter() {
  TFilterOptions options;
  // The option is the reverse of the box: left unchecked, it forbids partial matches.
  if (!FiltPMCB->isChecked()) options.Include(foNoPartialCompare);
  if (FiltCICB->isChecked()) options.Include(foCaseInsensitive);
  // Built before the controls are disabled, so a failure here leaves nothing to enable again.
  const std::string expression = QuickFilterExpression(field_->FieldName(), field_->DataType() == ftString,
                                                       QStringToAnsi(Edit2->text()), QStringToAnsi(Edit3->text()));
  dataSet_->DisableControls();
  try {
    dataSet_->SetFilterOptions(options);
    dataSet_->SetFilterText(expression);
    dataSet_->SetFiltered(true);
  } catch (...) {
    // Each DisableControls needs its EnableControls, also when the dataset rejects the expression;
    // otherwise the table's controls would stay frozen.
    dataSet_->EnableControls();
    throw;
  }
  dataSet_->EnableControls();
}

void TQDlgForm::ClearBtnClick() {
  if (FilterMode()) {
    Edit2->clear();
    Edit3->clear();
    FiltCICB->setChecked(false);
    FiltPMCB->setChecked(false);
    // The entries are emptied even without a table; only the filter reset needs one.
    if (dataSet_ == nullptr) return;
    // Filtering is switched off first, so the resets below do not act on an active filter.
    dataSet_->SetFiltered(false);
    dataSet_->SetFilterOptions(TFilterOptions());
    dataSet_->SetFilterText("");
  } else {
    Edit1->clear();
    LocCICB->setChecked(false);
    LocPMCB->setChecked(false);
  }
}
