// The data conversion guide's window (see datawiz.h).
#include "app/convert/datawiz.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>
#include <filesystem>

#include "platform/core/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/FormKit.h"
#include "platform/gui/DialogService.h"
#include "platform/gui/GuiGuard.h"

namespace {

// Runs a guide window of five stacked pages that serves text import, table import, restructuring
// and export. A Setup method binds the tables and shows a sample of the source; Next then does the
// work the following page needs, such as the mapping or the preview, and Finish starts the run.
// The job is told by exporting_, restructuring_ and sourceTable_, which is null for a text import.
// syncing_ marks changes the code itself makes to grids and boxes, so that their handlers do not
// take them for the user's. A Setup method must come before ExecuteModal.
const std::array<const char*, 5> kImportPageHints = {
    "Data Import assistant", "Field width separating fields in the import text",
    "Formatting information used to process the import text data",
    "Map import data fields from the pull down list to the target table's fields",
    "Sample processed data using the current import settings"};
// Indexed by page like the import hints; the empty texts belong to the width and mapping pages,
// which an export steps over.
const std::array<const char*, 5> kExportPageHints = {"Data Export assistant", "",
                                                     "Formatting information used to prepare the export data", "",
                                                     "Sample output data using the current export settings"};
const std::array<const char*, 4> kDelimiterItems = {"[Comma]", "[Tab]", "[Semicolon]", "[Space]"};
// Runs parallel to kDelimiterItems: the position of an item in the box picks its character here,
// so both lists must keep the same order.
const std::array<char, 4> kDelimiters = {',', '\t', ';', ' '};
const std::array<const char*, 6> kDateOrders = {"MDY", "DMY", "MYD", "DYM", "YMD", "YDM"};
// The position of "(none)" among the qualifier items that BuildStrDelimiterPage adds; it must move
// with that list.
constexpr int kNoneQualifierItem = 2;

QLabel* Heading(const char* text, QWidget* parent) {
  QLabel* label = TextLabel(parent, text);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// A string grid: no row numbers, fixed row shown as the header (hidden when the grid has
// none), cells read-only unless the grid allows editing.
QTableWidget* StringGrid(const char* name, QWidget* parent) {
  auto* grid = Named(new QTableWidget(parent), name);
  grid->verticalHeader()->setVisible(false);
  grid->verticalHeader()->setDefaultSectionSize(16);
  grid->verticalHeader()->setMinimumSectionSize(16);
  grid->horizontalHeader()->setDefaultSectionSize(80);
  grid->horizontalHeader()->setHighlightSections(false);
  grid->horizontalHeader()->setStretchLastSection(false);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->setWordWrap(false);
  return grid;
}

// Takes the column before the row, the other way round from Qt's item and setItem. A cell has no
// item until one is set, so the first write creates it and the grid owns it from then on.
void SetCell(QTableWidget* grid, int column, int row, const std::string& text) {
  QTableWidgetItem* item = grid->item(row, column);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    grid->setItem(row, column, item);
  }
  item->setText(AnsiToQString(text));
}

// A cell without an item reads as empty text; in the width column that means the default width
// applies.
std::string CellText(const QTableWidget* grid, int column, int row) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item == nullptr ? std::string() : QStringToAnsi(item->text());
}

void SetHeader(QTableWidget* grid, int column, const std::string& text) {
  grid->setHorizontalHeaderItem(column, new QTableWidgetItem(AnsiToQString(text)));
}

// The width of the digit 0 serves as the unit for columns sized by a field's display width: 10
// characters at 7 pixels make 70.
int CharWidth(const QWidget* grid) { return QFontMetrics(grid->font()).horizontalAdvance(QLatin1Char('0')); }

std::string FileNamePart(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The width cells accept everything but letters.
class WidthDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The validator keeps out letters only. A text such as "-5" can still be entered and is refused
  // by WidthOf with an exception once a line is cut with it. The validator is a child of the
  // editor and goes away with it.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^A-Za-z]*")), line));
    }
    return editor;
  }
};

}  // namespace

// Shows a run's progress in the status bar in bold, with the hourglass cursor.
class TDataConvertForm::StatusProgress : public TConvertProgress {
 public:
  explicit StatusProgress(TDataConvertForm& form) : form_(form) {}
  void Begin(const std::string& text) override {
    QFont font = form_.statusBar1_->font();
    font.setBold(true);
    form_.statusBar1_->setFont(font);
    // Override cursors form a stack, so each Begin needs its End. FinishClick has pushed one of
    // its own, which stays in force below this one.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    form_.ShowStatus(text);
    // Painted at once, because the run is called directly from FinishImport on this same thread
    // and a queued update would have to wait for the event loop.
    form_.repaint();
  }
  void Step(const std::string& text) override {
    form_.ShowStatus(text);
    form_.statusBar1_->repaint();
  }
  void End() override {
    QApplication::restoreOverrideCursor();
    QFont font = form_.statusBar1_->font();
    font.setBold(false);
    form_.statusBar1_->setFont(font);
  }

 private:
  TDataConvertForm& form_;
};

TDataConvertForm::TDataConvertForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DataConvertForm"));
  setWindowTitle(QStringLiteral("Data Import Guide"));
  saveDialog1_ = std::make_unique<TOpenDialog>();
  saveDialog1_->DefaultExt = "txt";
  saveDialog1_->Filter = "Text files (*.txt)|*.txt";
  saveDialog1_->Title = "Save as export text file";
  BuildControls();
  // Item 0 is "MDY", the same order the format structures start with.
  dateFormatCB_->setCurrentIndex(0);
  // Two halves of the grid's designed client width (330 less its frame) less 10.
  const int half = (sg1_->minimumWidth() - 2 * sg1_->frameWidth() - 10) / 2;
  // With a frame of 1 pixel, half is (330 - 2 - 10) / 2 = 159.
  sg1_->setColumnWidth(0, half);
  sg1_->setColumnWidth(1, half);
}

TDataConvertForm::~TDataConvertForm() {
  // The form does not own the table, which must still exist here because its state is read. An
  // edit or insert left open is cancelled, not posted, so the caller gets the table back without a
  // half-filled record.
  if (targetTable_ != nullptr && targetTable_->State() != dsBrowse && targetTable_->State() != dsInactive) {
    Guarded([this] { targetTable_->Cancel(); });
  }
}

void TDataConvertForm::BuildControls() {
  resize(600, 520);
  auto* layout = new QVBoxLayout(this);
  importLabel_ = Named(new QLabel(this), "ImportLabel");
  layout->addWidget(importLabel_);
  inputSG_ = StringGrid("InputSG", this);
  inputSG_->setFixedHeight(120);
  layout->addWidget(inputSG_);

  pc1_ = Named(new QStackedWidget(this), "PC1");
  // The order of these calls fixes the page indexes. The cp constants and both hint arrays go by
  // them, so a page added or moved here has to be changed there as well.
  pc1_->addWidget(BuildTextPage());
  pc1_->addWidget(BuildFixedWPage());
  pc1_->addWidget(BuildStrDelimiterPage());
  pc1_->addWidget(BuildMappingPage());
  pc1_->addWidget(BuildOutputPage());
  layout->addWidget(pc1_, 1);

  auto* buttons = new QHBoxLayout;
  cancelBtn_ = Named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
  priorBtn_ = Named(new QPushButton(QStringLiteral("<<  Prior"), this), "PriorBtn");
  nextBtn_ = Named(new QPushButton(QStringLiteral("Next  >>"), this), "NextBtn");
  finishBtn_ = Named(new QPushButton(QStringLiteral("Finish"), this), "FinishBtn");
  priorBtn_->setEnabled(false);
  finishBtn_->setEnabled(false);
  // In a dialog, push buttons are auto-default unless told otherwise, and Enter pressed in a box
  // or cell could then trigger one of them.
  for (QPushButton* b : {cancelBtn_, priorBtn_, nextBtn_, finishBtn_}) b->setAutoDefault(false);
  buttons->addWidget(cancelBtn_);
  buttons->addStretch(1);
  buttons->addWidget(priorBtn_);
  buttons->addWidget(nextBtn_);
  buttons->addWidget(finishBtn_);
  layout->addLayout(buttons);

  statusBar1_ = Named(new QStatusBar(this), "StatusBar1");
  statusBar1_->setSizeGripEnabled(false);
  layout->addWidget(statusBar1_);

  // The click methods can raise, for instance on a width that does not convert, and exceptions
  // must not pass through Qt's event loop; hence Guarded around each call.
  connect(cancelBtn_, &QPushButton::clicked, this, [this] { Guarded([this] { CancelClick(); }); });
  connect(priorBtn_, &QPushButton::clicked, this, [this] { Guarded([this] { PriorClick(); }); });
  connect(nextBtn_, &QPushButton::clicked, this, [this] { Guarded([this] { NextClick(); }); });
  connect(finishBtn_, &QPushButton::clicked, this, [this] { Guarded([this] { FinishClick(); }); });
}

// The page is created without a parent, like the other four; addWidget on the stack takes it over.
QWidget* TDataConvertForm::BuildTextPage() {
  auto* page = Named(new QWidget, "TextPage");
  auto* layout = new QVBoxLayout(page);
  auto* rg1 = Named(new QGroupBox(QStringLiteral("Text file field format "), page), "RG1");
  auto* columns = new QHBoxLayout(rg1);
  delimitedRB_ = new QRadioButton(QStringLiteral("Delimited fields"), rg1);
  fixedRB_ = new QRadioButton(QStringLiteral("Fixed width fields"), rg1);
  delimitedRB_->setChecked(true);
  columns->addWidget(delimitedRB_);
  columns->addWidget(fixedRB_);
  layout->addWidget(rg1);
  layout->addStretch(1);
  return page;
}

QWidget* TDataConvertForm::BuildFixedWPage() {
  auto* page = Named(new QWidget, "FixedWPage");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Heading("Import field widths", page));
  auto* group = new QGroupBox(QStringLiteral("Set the width of each text field to import "), page);
  auto* inner = new QGridLayout(group);
  auto* hint = new QLabel(
      QStringLiteral("Select a width for all fields and press the default width button or manualy edit each field"),
      group);
  hint->setWordWrap(true);
  inner->addWidget(hint, 0, 0, 1, 2);
  fixedWidthSG_ = StringGrid("FixedWidthSG", group);
  fixedWidthSG_->setColumnCount(2);
  fixedWidthSG_->setRowCount(4);
  fixedWidthSG_->setColumnWidth(0, 260);
  fixedWidthSG_->setItemDelegateForColumn(1, new WidthDelegate(fixedWidthSG_));
  // Editing opens on any trigger, so the sample column is kept read-only through the flags of its
  // items instead.
  fixedWidthSG_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  fixedWidthSG_->installEventFilter(this);
  inner->addWidget(fixedWidthSG_, 1, 0, 3, 1);
  spinEdit1_ = Named(new QSpinBox(group), "SpinEdit1");
  // Starts at 1 because WidthOf refuses smaller widths, and begins at 40 like the cells
  // SetupTextImport fills in.
  spinEdit1_->setRange(1, 255);
  spinEdit1_->setValue(40);
  inner->addWidget(spinEdit1_, 1, 1);
  widthBtn_ = Named(new QPushButton(QStringLiteral("Set default field width"), group), "WidthBtn");
  inner->addWidget(widthBtn_, 2, 1);
  inner->setColumnStretch(0, 1);
  layout->addWidget(group, 1);

  connect(widthBtn_, &QPushButton::clicked, this, [this] { Guarded([this] { WidthBtnClick(); }); });
  connect(fixedWidthSG_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Only a width typed by the user counts as an edit; cells written by the code are covered by
    // syncing_, and column 0 holds mere sample text.
    if (!syncing_ && item->column() == 1) widthsEdited_ = true;
  });
  // Moving to another cell is taken as the end of an edit, so the sample is cut again with the new
  // width at that moment.
  connect(fixedWidthSG_, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) {
    Guarded([this] { RecutWidthSampleIfEdited(); });
  });
  return page;
}

QWidget* TDataConvertForm::BuildStrDelimiterPage() {
  auto* page = Named(new QWidget, "StrDelimiterPage");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Heading("Format settings", page));
  auto* delimiters = new QGroupBox(QStringLiteral("Delimiters used to separate fields in text data "), page);
  auto* grid = new QGridLayout(delimiters);
  fldDelimCB_ = Named(new QComboBox(delimiters), "FldDelimCB");
  // Editable so that a delimiter outside the list can be typed; FieldDelimiter then uses the first
  // character of the text.
  fldDelimCB_->setEditable(true);
  for (const char* item : kDelimiterItems) fldDelimCB_->addItem(Caption(item));
  label2_ = Named(new QLabel(QStringLiteral("Field delimiter used to separate text data fields"), delimiters), "Label2");
  strDelimCB_ = Named(new QComboBox(delimiters), "StrDelimCB");
  strDelimCB_->setEditable(true);
  for (const char* item : {"\"", "'", "(none)"}) strDelimCB_->addItem(Caption(item));
  grid->addWidget(fldDelimCB_, 0, 0);
  grid->addWidget(label2_, 0, 1);
  grid->addWidget(strDelimCB_, 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("Qualifier that may be used to distinguish string fields"), delimiters), 1, 1);
  grid->setColumnStretch(1, 1);
  layout->addWidget(delimiters);
  firstRowCB_ = Named(
      new QCheckBox(QStringLiteral("Include first row in data (first row may contain field names only)"), page),
      "FirstRowCB");
  layout->addWidget(firstRowCB_);
  auto* dates = new QGroupBox(QStringLiteral("Date format for text to date field conversion "), page);
  auto* dateRow = new QHBoxLayout(dates);
  dateFormatCB_ = Named(new QComboBox(dates), "DateFormatCB");
  for (const char* order : kDateOrders) dateFormatCB_->addItem(Caption(order));
  dateRow->addWidget(dateFormatCB_);
  dateRow->addWidget(new QLabel(QStringLiteral("Date format in text data (D = day, M = month, Y = year)"), dates), 1);
  layout->addWidget(dates);
  layout->addStretch(1);
  return page;
}

QWidget* TDataConvertForm::BuildMappingPage() {
  auto* page = Named(new QWidget, "MappingPage");
  auto* layout = new QVBoxLayout(page);
  label5_ = Named(Heading("Import data mapped to table fields", page), "Label5");
  layout->addWidget(label5_);
  auto* row = new QHBoxLayout;
  sg1_ = StringGrid("SG1", page);
  sg1_->setColumnCount(2);
  // The constructor derives the column widths from this minimum, since the grid has no laid-out
  // size at that point.
  sg1_->setMinimumWidth(330);
  sg1_->setToolTip(QStringLiteral("to change import field, select new field in combo box"));
  row->addWidget(sg1_, 1);
  auto* side = new QVBoxLayout;
  cb1_ = Named(new QComboBox(page), "CB1");
  cb1_->setToolTip(QStringLiteral("select import fields"));
  cb1_->setMinimumWidth(170);
  side->addWidget(cb1_);
  auto* help = new QLabel(QStringLiteral("Select from the list to alter the current row's import data"), page);
  help->setWordWrap(true);
  side->addWidget(help);
  auto* red = new QLabel(QStringLiteral("(Red = possible data mismatch)"), page);
  red->setStyleSheet(QStringLiteral("color: red"));
  side->addWidget(red);
  side->addStretch(1);
  row->addLayout(side);
  layout->addLayout(row, 1);

  // Without the syncing_ test, refilling the box in ShowMapping would come back here and overwrite
  // the source of the current row.
  connect(cb1_, &QComboBox::currentIndexChanged, this, [this](int item) {
    if (!syncing_) Guarded([&] { MappingChoiceChanged(item); });
  });
  connect(sg1_, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
    if (!syncing_) Guarded([&] { MappingCellSelected(row, column); });
  });
  return page;
}

QWidget* TDataConvertForm::BuildOutputPage() {
  auto* page = Named(new QWidget, "OutputPage");
  auto* layout = new QVBoxLayout(page);
  label4_ = Named(Heading("Sample import data after conversion into destination table fields", page), "Label4");
  layout->addWidget(label4_);
  targetLabel_ = Named(new QLabel(page), "TargetLabel");
  layout->addWidget(targetLabel_);
  outputSG_ = StringGrid("OutputSG", page);
  layout->addWidget(outputSG_, 1);
  return page;
}

// ---- setups -------------------------------------------------------------------

void TDataConvertForm::SetupExport(TDataSet& table, const std::string& tableName) {
  exporting_ = true;
  setWindowTitle(AnsiToQString("Data Export from " + tableName));
  sourceTable_ = &table;
  // Source and target are the same table in an export: the source is sampled and written out, the
  // target is what the destructor looks at.
  targetTable_ = &table;
  ShowSourceSample();
  outputSG_->setColumnCount(1);
  outputSG_->setRowCount(7);
  outputSG_->horizontalHeader()->setVisible(false);
  outputSG_->setColumnWidth(0, 500);
  pc1_->setCurrentIndex(cpTextPage);
  ShowStatus("Data export assistant");
  importLabel_->setText(QStringLiteral("Export data"));
  targetLabel_->setText(QStringLiteral("Sample output"));
  firstRowCB_->setText(QStringLiteral("Include field names in first export row"));
  label4_->setText(QStringLiteral("Sample data prepared for export"));
  // Item 2 is "[Semicolon]". The qualifier box is left empty, which StringQualifier reads as no
  // qualifier.
  fldDelimCB_->setCurrentIndex(2);
  strDelimCB_->setCurrentIndex(-1);
  strDelimCB_->setEditText(QString());
}

// The order matters: ShowMapping compares fields through both table pointers, and
// PrepareOutputGrid needs the row count that ShowSourceSample leaves in inputRows_. The guide
// opens on the mapping page, as there is no text format to ask for.
void TDataConvertForm::SetupTableModes(TDataSet& source, TDataSet& target) {
  sourceTable_ = &source;
  targetTable_ = &target;
  ShowSourceSample();
  mapping_ = FillTableMapping(source, target);
  ShowMapping();
  PrepareOutputGrid();
  pc1_->setCurrentIndex(cpMappingPage);
  AfterImportMove();
}

void TDataConvertForm::SetupTableImport(TDataSet& source, TDataSet& target, const std::string& sourceName,
                                        const std::string& targetName) {
  importLabel_->setText(AnsiToQString("Import data from " + sourceName));
  targetLabel_->setText(AnsiToQString("Import data to " + targetName));
  SetHeader(sg1_, 0, sourceName);
  SetHeader(sg1_, 1, targetName);
  setWindowTitle(AnsiToQString("Data Import from " + sourceName + " to " + targetName));
  SetupTableModes(source, target);
}

void TDataConvertForm::SetupRestructure(TDataSet& source, TDataSet& target, const std::string& tableName,
                                        const std::string& /*tempName*/) {
  importLabel_->setText(QStringLiteral("Original table data"));
  targetLabel_->setText(QStringLiteral("Restructured data"));
  SetHeader(sg1_, 0, "Original fields");
  SetHeader(sg1_, 1, "New fields");
  setWindowTitle(AnsiToQString("Restrucure of table " + tableName));
  SetupTableModes(source, target);
  label5_->setText(QStringLiteral("Restructure field mapping"));
  label4_->setText(QStringLiteral("Sample data after restructure"));
  // Read only when FinishImport starts the run, so it can be set after the shared setup.
  restructuring_ = true;
}

void TDataConvertForm::SetupTextImport(const std::string& fileName, TDataSet& target, const std::string& sourceName,
                                       const std::string& targetName) {
  // Loaded first: a file that cannot be read raises before anything in the form has changed.
  textLines_ = LoadTextLines(fileName);
  importLabel_->setText(AnsiToQString("Import data from " + sourceName));
  targetLabel_->setText(AnsiToQString("Import data to " + targetName));
  SetHeader(sg1_, 0, sourceName + " data");
  SetHeader(sg1_, 1, targetName + " fields");
  SetHeader(fixedWidthSG_, 0, "sample data");
  SetHeader(fixedWidthSG_, 1, "field width");
  // The width column takes the rest of the grid's width.
  fixedWidthSG_->horizontalHeader()->setStretchLastSection(true);
  setWindowTitle(AnsiToQString("Data Import from " + sourceName + " to " + targetName));
  targetTable_ = &target;
  // The null source is what makes the later steps treat this as a text import.
  sourceTable_ = nullptr;
  importFileName_ = fileName;
  ShowTextSample();
  // Filling the cells fires itemChanged; under syncing_ that does not count as the user editing
  // widths.
  syncing_ = true;
  for (int row = 0; row < fixedWidthSG_->rowCount(); ++row) {
    SetCell(fixedWidthSG_, 0, row, std::string());
    fixedWidthSG_->item(row, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    SetCell(fixedWidthSG_, 1, row, "40");
  }
  syncing_ = false;
  // Replaces the starting rows by one row per value of the sample line; with an empty file they
  // stay as they are.
  if (const std::string* line = WidthSampleLine()) ShowWidthSample(*line);
  fldDelimCB_->setCurrentIndex(0);
  strDelimCB_->setCurrentIndex(0);
  // SplitLine cuts such a file on commas with double quotes whatever is chosen, so the two boxes
  // are locked on those very choices.
  if (IsCsvFileName(fileName)) {
    fldDelimCB_->setEnabled(false);
    strDelimCB_->setEnabled(false);
  }
  PrepareOutputGrid();
  pc1_->setCurrentIndex(cpTextPage);
  ShowStatus(kImportPageHints[cpTextPage]);
}

// ---- samples --------------------------------------------------------------------

void TDataConvertForm::ShowSourceSample() {
  TDataSet& table = *sourceTable_;
  const int columns = table.FieldCount();
  const int records = table.RecordCount();
  // rows counts the header as well: 3 records give 4, and 5 or more give 6. An empty table gives
  // 1, which inputRows_ raises to 2, so the grid shows one blank row while the loop below reads
  // nothing.
  int rows = records < 5 ? records + 1 : 6;
  inputRows_ = rows < 2 ? 2 : rows;
  inputSG_->clear();
  inputSG_->horizontalHeader()->setStretchLastSection(false);
  inputSG_->setColumnCount(columns);
  inputSG_->setRowCount(inputRows_ - 1);
  inputSG_->horizontalHeader()->setVisible(true);
  const int charWidth = CharWidth(inputSG_);
  for (int i = 0; i < columns; ++i) {
    TField* field = table.Fields()[i];
    inputSG_->setColumnWidth(i, field->DisplayWidth() * charWidth);
    SetHeader(inputSG_, i, field->FieldName());
  }
  // The sample moves the table's cursor and does not put it back, so later code must position the
  // table itself.
  table.First();
  for (int r = 1; r < rows; ++r) {
    for (int i = 0; i < columns; ++i) {
      std::string text;
      // Caught for each field, so that one value that cannot be shown as text does not keep the
      // guide from opening.
      try {
        text = table.Fields()[i]->Text();
      } catch (const std::exception&) {
        text = "Unable to convert";
      }
      SetCell(inputSG_, i, r - 1, text);
    }
    table.Next();
  }
}

void TDataConvertForm::ShowTextSample() {
  // Unlike the table sample, inputRows_ here counts text lines only: five or more lines give 5, an
  // empty file 0.
  const int rows = std::min<int>(5, static_cast<int>(textLines_.size()));
  inputRows_ = rows;
  inputSG_->clear();
  inputSG_->horizontalHeader()->setVisible(false);
  inputSG_->setColumnCount(1);
  inputSG_->setRowCount(rows);
  // One column across the whole grid, wider still when a line is longer.
  int widest = 0;
  for (int r = 0; r < rows; ++r) {
    widest = std::max(widest, QFontMetrics(inputSG_->font()).horizontalAdvance(AnsiToQString(textLines_[r])));
  }
  inputSG_->setColumnWidth(0, std::max(widest + 10, inputSG_->maximumViewportSize().width() + 10));
  inputSG_->horizontalHeader()->setStretchLastSection(true);
  for (int r = 0; r < rows; ++r) SetCell(inputSG_, 0, r, textLines_[r]);
}

void TDataConvertForm::PrepareOutputGrid() {
  TDataSet& target = *targetTable_;
  outputSG_->clear();
  outputSG_->setColumnCount(target.FieldCount());
  // A table sample of five records has inputRows_ at 6 and gives 5 rows, a text sample of five
  // lines gives 4, and an empty file gives max(0, -1) = 0.
  outputSG_->setRowCount(std::max(0, inputRows_ - 1));
  outputSG_->horizontalHeader()->setVisible(true);
  const int charWidth = CharWidth(outputSG_);
  for (int i = 0; i < target.FieldCount(); ++i) {
    TField* field = target.Fields()[i];
    SetHeader(outputSG_, i, field->FieldName());
    outputSG_->setColumnWidth(i, field->DisplayWidth() * charWidth);
  }
}

// ---- page flow ------------------------------------------------------------------

TConvertPage TDataConvertForm::Page() const { return static_cast<TConvertPage>(pc1_->currentIndex()); }

void TDataConvertForm::MoveTo(int page) { pc1_->setCurrentIndex(page); }

void TDataConvertForm::NextClick() {
  int p = pc1_->currentIndex();
  if (exporting_) {
    // Fixed-width export lines have no delimiter, so the box is open only for the delimited
    // format.
    fldDelimCB_->setEnabled(delimitedRB_->isChecked());
    // An export skips two pages: from page 0, p becomes 1 and the move goes to 2; from page 2, p
    // becomes 3 and the move goes to 4.
    if (p == cpTextPage) {
      p += 1;
    } else if (p == cpStrDelimiterPage) {
      ShowExportSample();
      p += 1;
    }
    MoveTo(p + 1);
    AfterExportMove();
    return;
  }
  // Delimited text has no widths to set, so the text page is treated as if it were the width page
  // and the move goes on to the format page.
  if (p == cpTextPage && delimitedRB_->isChecked()) p = cpFixedWPage;
  if (p == cpFixedWPage) {
    RecutWidthSampleIfEdited();
    label2_->setEnabled(false);
    fldDelimCB_->setEnabled(false);
  } else if (p == cpStrDelimiterPage) {
    // Done before MoveTo, as is the preview below: if it raises, the guide stays on the page whose
    // settings caused it.
    BuildTextLabels();
  } else if (p == cpMappingPage) {
    BuildMapAndPreview();
  }
  if (p + 1 <= cpOutputPage) MoveTo(p + 1);
  AfterImportMove();
}

void TDataConvertForm::PriorClick() {
  int p = pc1_->currentIndex();
  if (exporting_) {
    // The way back skips the same pages: 4 becomes 3 and moves to 2, and 2 becomes 1 and moves to
    // 0.
    if (p == cpStrDelimiterPage || p == cpOutputPage) p -= 1;
    MoveTo(std::max(0, p - 1));
    AfterExportMove();
    return;
  }
  // Counts the format page as the width page, so that one step back from there lands on the text
  // page.
  if (p == cpStrDelimiterPage && delimitedRB_->isChecked()) p = cpFixedWPage;
  MoveTo(std::max(0, p - 1));
  AfterImportMove();
}

void TDataConvertForm::AfterImportMove() {
  const int p = pc1_->currentIndex();
  finishBtn_->setEnabled(p == cpOutputPage);
  nextBtn_->setEnabled(!finishBtn_->isEnabled());
  // Table modes begin on the mapping page, so Prior is off there; a text import reaches the same
  // page from the format page and may go back.
  priorBtn_->setEnabled(p != cpTextPage && !(p == cpMappingPage && sourceTable_ != nullptr));
  ShowStatus(kImportPageHints[p]);
}

void TDataConvertForm::AfterExportMove() {
  const int p = pc1_->currentIndex();
  finishBtn_->setEnabled(p == cpOutputPage);
  nextBtn_->setEnabled(!finishBtn_->isEnabled());
  priorBtn_->setEnabled(p != cpTextPage);
  ShowStatus(kExportPageHints[p]);
}

void TDataConvertForm::ShowStatus(const std::string& text) { statusBar1_->showMessage(AnsiToQString(text)); }

// ---- format choices ---------------------------------------------------------------

char TDataConvertForm::FieldDelimiter() const {
  const std::string text = QStringToAnsi(fldDelimCB_->currentText());
  const int item = fldDelimCB_->findText(fldDelimCB_->currentText(), Qt::MatchExactly);
  if (item >= 0) return kDelimiters[static_cast<std::size_t>(item)];
  // A typed text counts by its first character, so "|" gives '|'; an empty box falls back to the
  // comma.
  return text.empty() ? ',' : text[0];
}

char TDataConvertForm::StringQualifier() const {
  const std::string text = QStringToAnsi(strDelimCB_->currentText());
  const int item = strDelimCB_->findText(strDelimCB_->currentText(), Qt::MatchExactly);
  // Tested before the text is used, as the first character of "(none)" would otherwise make '('
  // the qualifier.
  if (item == kNoneQualifierItem) return kNoQualifier;
  return text.empty() ? kNoQualifier : text[0];
}

// Read from the controls at each use, so the labels, the preview and the run do not depend on a
// stored copy that could go stale.
TTextImportFormat TDataConvertForm::CurrentTextFormat() const {
  TTextImportFormat format;
  format.FileName = importFileName_;
  format.Fixed = fixedRB_->isChecked();
  format.Widths = CurrentWidths();
  format.Delimiter = FieldDelimiter();
  format.Qualifier = StringQualifier();
  format.FirstRowIsData = firstRowCB_->isChecked();
  format.DateOrder = QStringToAnsi(dateFormatCB_->currentText());
  return format;
}

// No widths are passed on: the slots of a fixed-width export follow from the display widths of the
// fields.
TExportFormat TDataConvertForm::CurrentExportFormat() const {
  TExportFormat format;
  format.Fixed = fixedRB_->isChecked();
  format.Delimiter = FieldDelimiter();
  format.Qualifier = StringQualifier();
  format.DateOrder = QStringToAnsi(dateFormatCB_->currentText());
  return format;
}

// ---- fixed widths -----------------------------------------------------------------

TFixedWidths TDataConvertForm::CurrentWidths() const {
  TFixedWidths widths;
  for (int row = 0; row < fixedWidthSG_->rowCount(); ++row) widths.Cells.push_back(CellText(fixedWidthSG_, 1, row));
  widths.DefaultWidth = spinEdit1_->value();
  return widths;
}

const std::string* TDataConvertForm::WidthSampleLine() const {
  if (textLines_.empty()) return nullptr;
  // The second line is preferred because the first may hold field names. The pointer leads into
  // textLines_ and is good only until the lines are loaded again.
  return textLines_.size() == 1 ? &textLines_[0] : &textLines_[1];
}

void TDataConvertForm::ShowWidthSample(const std::string& line) {
  // Cut before the grid is touched: a bad width raises here with the cells and widthsEdited_
  // unchanged, so the edit is still pending. A line of 100 characters at width 40 gives three
  // values, the last of 20 characters but still listed with width 40.
  const std::vector<TFixedValue> values = SplitFixedWidth(line, CurrentWidths());
  syncing_ = true;
  fixedWidthSG_->setRowCount(static_cast<int>(values.size()));
  for (int k = 0; k < static_cast<int>(values.size()); ++k) {
    SetCell(fixedWidthSG_, 0, k, values[k].Text);
    SetCell(fixedWidthSG_, 1, k, IntToStr(values[k].Width));
    // Leaves out the editable flag, which an item has by default, so only the width next to it can
    // be changed.
    fixedWidthSG_->item(k, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  }
  syncing_ = false;
  widthsEdited_ = false;
}

void TDataConvertForm::RecutWidthSampleIfEdited() {
  // Keeps plain moves between cells from cutting the line and refilling the grid each time.
  if (!widthsEdited_) return;
  if (const std::string* line = WidthSampleLine()) ShowWidthSample(*line);
}

void TDataConvertForm::WidthBtnClick() {
  syncing_ = true;
  // The cells get the number that CurrentWidths also uses as default, so the new cut has equal
  // widths throughout, even when it yields more values than there were rows.
  for (int row = 0; row < fixedWidthSG_->rowCount(); ++row) SetCell(fixedWidthSG_, 1, row, IntToStr(spinEdit1_->value()));
  syncing_ = false;
  if (const std::string* line = WidthSampleLine()) ShowWidthSample(*line);
}

bool TDataConvertForm::eventFilter(QObject* watched, QEvent* event) {
  // Covers the case where the user leaves the grid without moving to another cell. The event is
  // only observed and still goes on to its receiver.
  if (watched == fixedWidthSG_ && event->type() == QEvent::FocusOut) {
    Guarded([this] { RecutWidthSampleIfEdited(); });
  }
  return QDialog::eventFilter(watched, event);
}

// ---- mapping and preview ----------------------------------------------------------

void TDataConvertForm::BuildTextLabels() {
  // The labels depend on the delimiter, qualifier and first-row choices, so each pass over the
  // format page replaces the whole mapping, including sources the user had picked by hand.
  mapping_ = FillTextMapping(ImportFieldLabels(LabelValues(textLines_, CurrentTextFormat())), *targetTable_);
  ShowMapping();
}

void TDataConvertForm::ShowMapping() {
  syncing_ = true;
  cb1_->clear();
  for (const std::string& item : mapping_.Items) cb1_->addItem(AnsiToQString(item));
  // Item 1 is the first real source; with no sources the box stays on "no field".
  cb1_->setCurrentIndex(mapping_.Items.size() > 1 ? 1 : 0);
  sg1_->setRowCount(static_cast<int>(mapping_.Rows.size()));
  const bool tableMode = sourceTable_ != nullptr;
  for (int r = 0; r < static_cast<int>(mapping_.Rows.size()); ++r) {
    const TMapRow& row = mapping_.Rows[r];
    SetCell(sg1_, 0, r, row.Source);
    SetCell(sg1_, 1, r, row.Target);
    QTableWidgetItem* cell = sg1_->item(r, 0);
    // Values of a text line have no data type to compare, so only table modes mark rows. Two
    // string fields of sizes 30 and 20 are marked, as the source may be too long.
    const bool mismatch = tableMode && IsPossibleMismatch(row, static_cast<std::size_t>(r), *sourceTable_, *targetTable_);
    QFont font = sg1_->font();
    font.setBold(mismatch);
    cell->setFont(font);
    cell->setForeground(mismatch ? QBrush(Qt::red) : QBrush(sg1_->palette().color(QPalette::Text)));
  }
  // Selects a row the first time, since a choice in the box needs a current row to apply to.
  if (sg1_->currentRow() < 0 && sg1_->rowCount() > 0) sg1_->setCurrentCell(0, 0);
  syncing_ = false;
}

void TDataConvertForm::MappingChoiceChanged(int item) {
  const int row = sg1_->currentRow();
  // The item is -1 when the box has no choice, which would be a huge index after the cast to
  // size_t.
  if (row < 0 || item < 0 || row >= static_cast<int>(mapping_.Rows.size())) return;
  ChooseSource(mapping_, static_cast<std::size_t>(row), static_cast<std::size_t>(item));
  // ShowMapping sets the box back to its first source, so the user's choice is remembered and put
  // back, still under syncing_ so that it is not handled a second time.
  const int keep = cb1_->currentIndex();
  ShowMapping();
  syncing_ = true;
  cb1_->setCurrentIndex(keep);
  sg1_->setCurrentCell(row, 0);
  syncing_ = false;
}

void TDataConvertForm::MappingCellSelected(int row, int column) {
  if (row < 0 || column < 0) return;
  syncing_ = true;
  // A text that is not among the items gives -1 and leaves the box without a choice. syncing_
  // keeps this display change from being stored as a new source.
  cb1_->setCurrentIndex(cb1_->findText(sg1_->item(row, column) ? sg1_->item(row, column)->text() : QString(),
                                       Qt::MatchExactly));
  syncing_ = false;
}

void TDataConvertForm::BuildMapAndPreview() {
  const bool tableMode = sourceTable_ != nullptr;
  // Kept for the run: FinishImport uses this map, and Finish is enabled only on the output page,
  // which an import reaches through here.
  fieldMap_ = BuildMapList(mapping_, tableMode);
  const int rows = std::max(0, inputRows_ - 1);
  if (tableMode) {
    ShowPreview(PreviewTableImport(*sourceTable_, *targetTable_, fieldMap_, rows));
  } else {
    ShowPreview(PreviewTextImport(textLines_, CurrentTextFormat(), fieldMap_, *targetTable_, rows));
  }
}

void TDataConvertForm::ShowPreview(const TPreviewRows& rows) {
  for (int r = 0; r < outputSG_->rowCount(); ++r) {
    for (int c = 0; c < outputSG_->columnCount(); ++c) {
      // The row is checked before its columns are looked at. Cells without a value are blanked, so
      // nothing from an earlier preview stays visible.
      const bool has = r < static_cast<int>(rows.size()) && c < static_cast<int>(rows[r].size());
      SetCell(outputSG_, c, r, has ? rows[r][c] : std::string());
    }
  }
}

void TDataConvertForm::ShowExportSample() {
  const std::vector<std::string> lines = WriteExportLines(*sourceTable_, CurrentExportFormat(), 6);
  for (int r = 0; r < 6 && r < outputSG_->rowCount(); ++r) {
    SetCell(outputSG_, 0, r, r < static_cast<int>(lines.size()) ? lines[r] : std::string());
  }
}

// ---- finish and closing ------------------------------------------------------------

void TDataConvertForm::FinishClick() {
  // Set again by FinishExport when the user declines to replace a file; CloseQuery then refuses
  // once and the window stays open for another try.
  keepOpen_ = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = Guarded([this] {
    if (exporting_) {
      FinishExport();
    } else {
      FinishImport();
    }
  });
  (void)ok;
  QApplication::restoreOverrideCursor();
  if (CloseQuery()) {
    modalResult_ = mrOk;
    accept();
  }
}

void TDataConvertForm::FinishExport() {
  if (!saveDialog1_->Execute()) return;
  const std::string& path = saveDialog1_->FileName;
  if (std::filesystem::exists(path)) {
    const std::string question =
        FileNamePart(path) + " already exists - do you" + " want to replace the existing file?";
    if (MessageDlg(question, mtWarning, {mbYes, mbNo}) == mrNo) {
      keepOpen_ = true;
      return;
    }
  }
  // All lines are built in memory before the file is written, so a failure while reading the table
  // leaves an existing file as it was.
  std::vector<std::string> lines = WriteExportLines(*sourceTable_, CurrentExportFormat(), -1);
  // In an export this check box asks for field names in the first row, while in an import it says
  // whether the first line is data.
  if (firstRowCB_->isChecked()) lines.insert(lines.begin(), BuildHeaderLine(*sourceTable_, CurrentExportFormat()));
  SaveTextLines(path, lines);
  MessageDlg("Export of data complete", mtConfirmation, {mbOK});
}

void TDataConvertForm::FinishImport() {
  StatusProgress progress(*this);
  if (sourceTable_ != nullptr) {
    // A table run copies by the pairs in fieldMap_, a text run by its values; BuildMapList filled
    // the one that fits the mode.
    importResult_ = ImportFromTable(fieldMap_, *sourceTable_, *targetTable_, restructuring_, progress);
    MessageDlg(TableImportCompleteText(importResult_, restructuring_), mtInformation, {mbOK});
  } else {
    importResult_ = ImportFromText(textLines_, CurrentTextFormat(), fieldMap_, *targetTable_, progress);
    MessageDlg(TextImportCompleteText(importResult_), mtInformation, {mbOK});
  }
}

void TDataConvertForm::CancelClick() {
  if (!CloseQuery()) return;
  modalResult_ = mrCancel;
  // Calls the base class by name, because this class's own reject leads back to CancelClick and
  // would recurse without end.
  QDialog::reject();
}

bool TDataConvertForm::CloseQuery() {
  // The refusal is used up by asking: the flag is cleared, so the next attempt to close succeeds.
  const bool canClose = !keepOpen_;
  keepOpen_ = false;
  return canClose;
}

// Escape in a dialog arrives here and so takes the same way out as the Cancel button.
void TDataConvertForm::reject() { CancelClick(); }

void TDataConvertForm::closeEvent(QCloseEvent* event) {
  // A window closed by other means than the buttons has no result yet and must ask first. Once a
  // result is set, the question has been answered and is not put again.
  if (modalResult_ == mrNone && !CloseQuery()) {
    event->ignore();
    return;
  }
  if (modalResult_ == mrNone) modalResult_ = mrCancel;
  QDialog::closeEvent(event);
}

TModalResult TDataConvertForm::ExecuteModal() {
  // Cleared for each showing, as closeEvent takes a result other than mrNone to mean that closing
  // is already decided.
  modalResult_ = mrNone;
  exec();
  return modalResult_ == mrOk ? mrOk : mrCancel;
}
