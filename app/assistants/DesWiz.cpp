// The new-table assistant's window.
#include "app/assistants/DesWiz.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <filesystem>

#include "app/assistants/AssistantButtons.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/FormKit.h"
#include "platform/gui/GuiGuard.h"

namespace {

// Leads the user from a blank table or a template, over a list of fields, to a newly created
// table. The pages share one design: the field buttons change it, and the list is refilled from it
// after each change. The list's delegate paints straight from that design, using the header's
// column widths. Files are touched only at Finish, which checks the design, clears an old table
// out of the way, creates the new one and opens it as a test.
constexpr int kRowHeight = 16;
// The starting widths of the name, type and sorted columns, in pixels; the user can drag them.
constexpr int kSectionWidths[] = {100, 100, 200};


// The three texts of an entry, cut to the header's first two sections.
std::vector<std::string> EntryTexts(const TDesignEntry& entry, const QHeaderView& header, int charWidth) {
  // The name and the kind are cut to their column so that they do not run into the next one; the
  // last text has no column after it and stays whole.
  return {FitText(entry.Name, header.sectionSize(0), charWidth),
          FitText(KindName(EntryKind(entry.Packed)), header.sectionSize(1), charWidth),
          EntrySorted(entry.Packed) ? "Sorted" : ""};
}

// One letter's width serves as the measure for cutting texts to a column.
int CharWidth(const QFont& font) { return QFontMetrics(font).horizontalAdvance(QLatin1Char('a')); }

// Draws LB1's entries in the header's columns.
class FieldListDelegate : public QStyledItemDelegate {
 public:
  // Keeps references to the design and the header, so both must outlive the delegate.
  FieldListDelegate(const TTableDesign& design, const QHeaderView& header, QObject* parent)
      : QStyledItemDelegate(parent), design_(design), header_(header) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    // The list and the design can differ in length between a change and the refill, so a row
    // without an entry is not painted.
    if (row < 0 || row >= design_.Count()) return;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // The painter is shared with the other rows; restore() below undoes the pen and font set here.
    painter->save();
    // The base class does not paint here, so the background and the selection colour have to be
    // drawn as well.
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    const std::vector<std::string> texts = EntryTexts(design_.Entry(row), header_, CharWidth(option.font));
    const QFontMetrics metrics(option.font);
    // drawText places text by its baseline, hence the ascent: a row at 32 with an ascent of 10
    // draws at 44.
    const int baseline = option.rect.top() + 2 + metrics.ascent();
    const int left = option.rect.left();
    painter->drawText(left + 2, baseline, AnsiToQString(texts[0]));
    painter->drawText(left + header_.sectionSize(0) + 2, baseline, AnsiToQString(texts[1]));
    // With the starting widths the three texts begin 2, 102 and 202 pixels from the left edge.
    painter->drawText(left + header_.sectionSize(0) + 2 + header_.sectionSize(1), baseline,
                      AnsiToQString(texts[2]));
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
  }

 private:
  const TTableDesign& design_;
  const QHeaderView& header_;
};

}  // namespace

// The entry dialog has this window as its parent but is owned by the unique_ptr. The member is
// destroyed before the base class deletes its children, so the dialog is deleted once.
TDesWizForm::TDesWizForm(const std::string& programDir, QWidget* parent)
    : QDialog(parent), dialog_(std::make_unique<TDesDlgForm>(this)) {
  setObjectName(QStringLiteral("DesWizForm"));
  setWindowTitle(QStringLiteral("Table Design Assistant"));
  resize(480, 340);
  dialog_->SetAssistant(design_);
  const std::filesystem::path templateFile = std::filesystem::path(programDir) / STemplateFileName;
  std::error_code ec;
  // A missing file, or an error while looking for it, just leaves the templates unloaded; the
  // assistant still works for blank tables.
  if (std::filesystem::exists(templateFile, ec)) templates_.LoadFromFile(templateFile.string());

  saveDialog_.DefaultExt = "svi";
  saveDialog_.Filter = "Quellant table files (*.svi)|*.svi";
  // A relative folder, so it depends on the current directory and not on programDir.
  saveDialog_.InitialDir = ".\\tables";
  saveDialog_.Title = "Create a new table";

  auto* layout = new QVBoxLayout(this);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(pages_, 1);

  auto* typePage = new QWidget(pages_);
  typePage->setObjectName(QStringLiteral("TableTypePage"));
  auto* typeLayout = new QVBoxLayout(typePage);
  auto* group = new QGroupBox(QStringLiteral("New table creation assistant"), typePage);
  group->setObjectName(QStringLiteral("TbTypeRG"));
  auto* groupLayout = new QVBoxLayout(group);
  blankRB_ = new QRadioButton(QStringLiteral("New (blank) table"), group);
  blankRB_->setObjectName(QStringLiteral("TbTypeRG0"));
  templateRB_ = new QRadioButton(QStringLiteral("Use template as primer"), group);
  templateRB_->setObjectName(QStringLiteral("TbTypeRG1"));
  blankRB_->setChecked(true);
  groupLayout->addWidget(blankRB_);
  groupLayout->addWidget(templateRB_);
  typeLayout->addWidget(group);
  typeLayout->addWidget(
      WrappedLabel(typePage, "Select 'New (blank)' table to create your new table from scratch or select a template "
            "to use as the starting point for your own table."));
  typeLayout->addStretch(1);
  // The pages are added in the order in which the page constants count, since these serve as stack
  // indexes and PriorBtnClick steps back by subtracting 1.
  pages_->addWidget(typePage);

  auto* templatePage = new QWidget(pages_);
  templatePage->setObjectName(QStringLiteral("TemplatePage"));
  auto* templateLayout = new QVBoxLayout(templatePage);
  templateLayout->addWidget(WrappedLabel(templatePage, "Table templates:"));
  templateLB_ = new QListWidget(templatePage);
  templateLB_->setObjectName(QStringLiteral("TemplateLB"));
  for (const std::string& name : TemplateNames(templates_)) templateLB_->addItem(AnsiToQString(name));
  // Preselects the first template so that Next has a valid row without a click.
  if (templateLB_->count() > 0) templateLB_->setCurrentRow(0);
  templateLayout->addWidget(templateLB_, 1);
  templateLayout->addWidget(WrappedLabel(templatePage, "Select a template to use and then press 'Next'"));
  pages_->addWidget(templatePage);

  auto* fieldsPage = new QWidget(pages_);
  fieldsPage->setObjectName(QStringLiteral("FieldDefsPage"));
  auto* fieldsLayout = new QVBoxLayout(fieldsPage);
  fieldsLayout->addWidget(WrappedLabel(fieldsPage, "Field details:"));
  auto* listBox = new QVBoxLayout;
  listBox->setSpacing(0);
  header_ = new QHeaderView(Qt::Horizontal, fieldsPage);
  header_->setObjectName(QStringLiteral("HeaderControl1"));
  // The header needs a model to have sections at all; it has three columns and no rows, as the
  // entries are drawn by the list.
  auto* headerModel = new QStandardItemModel(0, 3, header_);
  headerModel->setHorizontalHeaderLabels(
      {QStringLiteral("Field name"), QStringLiteral("Field type"), QStringLiteral("Sorted field")});
  header_->setModel(headerModel);
  header_->setSectionResizeMode(QHeaderView::Interactive);
  header_->setStretchLastSection(false);
  header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Works only after setModel, because the sections do not exist before.
  for (int s = 0; s < 3; ++s) header_->resizeSection(s, kSectionWidths[s]);
  header_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  header_->setFixedHeight(header_->sizeHint().height());
  listBox->addWidget(header_);
  lb1_ = new QListWidget(fieldsPage);
  lb1_->setObjectName(QStringLiteral("LB1"));
  lb1_->setUniformItemSizes(true);
  // The list's rows are 16 pixels high: an 8-point font fits them, and the kind names
  // fit their 100-pixel column.
  QFont listFont = lb1_->font();
  listFont.setPointSize(8);
  lb1_->setFont(listFont);
  // The view does not take ownership of a delegate, so the list is made its parent to have it
  // deleted.
  lb1_->setItemDelegate(new FieldListDelegate(design_, *header_, lb1_));
  listBox->addWidget(lb1_, 1);
  auto* fieldButtons = new QVBoxLayout;
  QPushButton* addBtn = PlainButton(fieldsPage, "AddBtn", "&Add field");
  QPushButton* editBtn = PlainButton(fieldsPage, "EditBtn", "&Edit field");
  QPushButton* delBtn = PlainButton(fieldsPage, "DelBtn", "&Delete field");
  fieldButtons->addWidget(addBtn);
  fieldButtons->addWidget(editBtn);
  fieldButtons->addWidget(delBtn);
  fieldButtons->addStretch(1);
  auto* fieldRow = new QHBoxLayout;
  fieldRow->addLayout(listBox, 1);
  fieldRow->addLayout(fieldButtons);
  fieldsLayout->addLayout(fieldRow, 1);
  pages_->addWidget(fieldsPage);

  auto* finishPage = new QWidget(pages_);
  finishPage->setObjectName(QStringLiteral("FinishPage"));
  auto* finishLayout = new QVBoxLayout(finishPage);
  finishLayout->addWidget(
      WrappedLabel(finishPage, "Your table information is ready to use. Press 'Finish', choose a table name and  "
            "your new table will be created."));
  finishLayout->addStretch(1);
  pages_->addWidget(finishPage);

  const TAssistantButtonRow row = AddAssistantButtonRow(*layout, this);
  cancelBtn_ = row.cancel;
  priorBtn_ = row.prior;
  nextBtn_ = row.next;
  finishBtn_ = row.finish;

  // The delegate reads the column widths while painting, so a dragged header shows in the list
  // only after a repaint.
  connect(header_, &QHeaderView::sectionResized, lb1_->viewport(), [this] { lb1_->viewport()->update(); });
  connect(cancelBtn_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(nextBtn_, &QPushButton::clicked, this, [this] { Guarded([this] { NextBtnClick(); }); });
  connect(priorBtn_, &QPushButton::clicked, this, [this] { Guarded([this] { PriorBtnClick(); }); });
  connect(finishBtn_, &QPushButton::clicked, this, [this] { Guarded([this] { FinishBtnClick(); }); });
  connect(addBtn, &QPushButton::clicked, this, [this] { Guarded([this] { AddBtnClick(); }); });
  connect(editBtn, &QPushButton::clicked, this, [this] { Guarded([this] { EditBtnClick(); }); });
  connect(delBtn, &QPushButton::clicked, this, [this] { Guarded([this] { DelBtnClick(); }); });
  connect(lb1_, &QListWidget::itemDoubleClicked, this, [this] { Guarded([this] { EditBtnClick(); }); });
  pages_->setCurrentIndex(TableTypePage);
  UpdateButtons();
}

int TDesWizForm::PageIndex() const { return pages_->currentIndex(); }

bool TDesWizForm::BlankSelected() const { return blankRB_->isChecked(); }

void TDesWizForm::PutField(const std::string& Name, int Kind, int Position, bool Sort) {
  design_.PutField(Name, Kind, Position, Sort);
  // A negative Position stands for a new entry, so the last row is selected then.
  ShowDesign(Position >= 0 ? Position : design_.Count() - 1);
}

void TDesWizForm::LoadTemplate() {
  // Loads into the current design directly, unlike Next on the template page, which goes through a
  // fresh one.
  design_.LoadTemplate(templates_, templateLB_->currentRow());
  ShowDesign(0);
}

// Call this after each change of the design: the list must have one item per entry, as the
// delegate finds the entry by row number.
void TDesWizForm::ShowDesign(int row) {
  lb1_->clear();
  for (const TDesignEntry& entry : design_.Entries()) lb1_->addItem(AnsiToQString(entry.Name));
  // After the last of five entries is deleted, row 4 is past the end and row 3 is selected
  // instead. An empty list gives -1 and no selection.
  if (row >= lb1_->count()) row = lb1_->count() - 1;
  if (row >= 0) lb1_->setCurrentRow(row);
}

std::vector<std::string> TDesWizForm::DrawnTexts(int row) const {
  // Uses the same function and font as the painting, so the result is what the list draws. The row
  // must exist in the design.
  return EntryTexts(design_.Entry(row), *header_, CharWidth(lb1_->font()));
}

void TDesWizForm::NextBtnClick() {
  int page = pages_->currentIndex();
  switch (page) {
    case TableTypePage:
      // Leaving the first page starts the design over, so fields entered before going back to it
      // are dropped.
      design_.StartDesign();
      ShowDesign(0);
      page = BlankSelected() ? FieldDefsPage : TemplatePage;
      break;
    case TemplatePage: {
      // The template loads into a fresh design; a bad template leaves the page as it is.
      TTableDesign fresh;
      fresh.StartDesign();
      fresh.LoadTemplate(templates_, templateLB_->currentRow());
      // The assignment changes the contents of design_ and not the object, so the delegate's
      // reference stays valid.
      design_ = std::move(fresh);
      ShowDesign(0);
      page = FieldDefsPage;
      break;
    }
    case FieldDefsPage:
      if (!SortedFieldsOk()) {
        MessageDlg(STooManySorted, mtInformation, {mbOK});
        // Returns before the page is set, so the user stays with the fields and can correct them.
        return;
      }
      page = FinishPage;
      break;
    default:
      return;
  }
  pages_->setCurrentIndex(page);
  UpdateButtons();
}

void TDesWizForm::PriorBtnClick() {
  int page = pages_->currentIndex();
  if (page == TableTypePage) return;
  // A blank table never showed the template page, so Prior skips it: from the fields page it goes
  // to the first page. With a template it goes back one page.
  page = page == FieldDefsPage && BlankSelected() ? TableTypePage : page - 1;
  pages_->setCurrentIndex(page);
  UpdateButtons();
}

// Has to run after each page change. Finish is enabled on the last page alone, where Next is
// disabled.
void TDesWizForm::UpdateButtons() {
  const int page = pages_->currentIndex();
  nextBtn_->setEnabled(page != FinishPage);
  priorBtn_->setEnabled(page != TableTypePage);
  finishBtn_->setEnabled(page == FinishPage);
}

void TDesWizForm::AddBtnClick() {
  // Checked before the dialog opens, so the user does not fill in a field that cannot be added.
  if (design_.Count() >= kMaxDesignEntries) {
    MessageDlg(STableFull, mtInformation, {mbOK});
    return;
  }
  // The row -1 marks a new entry here and again in PutField; EditBtnClick passes the real row in
  // both places.
  dialog_->Prepare("", false, kTextKind, -1);
  if (Dialogs().ShowModal(*dialog_) != mrOk) return;
  PutField(dialog_->FieldName(), dialog_->Kind(), -1, dialog_->SortChecked());
}

void TDesWizForm::EditBtnClick() {
  const int row = lb1_->currentRow();
  // Without a selection the current row is -1, and the click does nothing.
  if (row < 0 || row >= design_.Count()) return;
  // The first entry is fixed; DelBtnClick refuses it in the same way.
  if (row == 0) {
    MessageDlg(SCounterFixed, mtInformation, {mbOK});
    return;
  }
  // A copy, so the values do not depend on the design while the dialog is open.
  const TDesignEntry entry = design_.Entry(row);
  dialog_->Prepare(entry.Name, EntrySorted(entry.Packed), EntryKind(entry.Packed), row);
  if (Dialogs().ShowModal(*dialog_) != mrOk) return;
  PutField(dialog_->FieldName(), dialog_->Kind(), row, dialog_->SortChecked());
}

void TDesWizForm::DelBtnClick() {
  const int row = lb1_->currentRow();
  if (row < 0 || row >= design_.Count()) return;
  if (row == 0) {
    MessageDlg(SCounterFixed, mtInformation, {mbOK});
    return;
  }
  // No, Cancel and closing the question all keep the field.
  if (MessageDlg(SDeleteField, mtConfirmation, {mbYes, mbNo, mbCancel}) != mrYes) return;
  design_.DeleteField(row);
  // The entry that moved up into the row becomes current, so several fields can be deleted one
  // after another.
  ShowDesign(row);
}

void TDesWizForm::FinishBtnClick() {
  if (!saveDialog_.Execute()) return;
  // From here on this path is used for checking, deleting, creating and opening; the name typed in
  // the dialog is not used again.
  const std::string path = DefinitionFileName(saveDialog_.FileName);
  const std::string name = std::filesystem::path(path).filename().string();
  // A design the table structure refuses is refused before any file is touched, so an
  // existing table is never deleted for it.
  design_.CheckDesign();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    // Any answer but Yes leaves the old table alone and the assistant open, so another name can be
    // chosen.
    if (MessageDlg(name + SReplaceTable + "\r\n" + SReplaceWarning, mtWarning, {mbYes, mbNo}) != mrYes)
      return;
    // The old file set goes first, so that no file of it outlives the replacement.
    if (!DeleteTableFileSet(path)) {
      MessageDlg(SCannotReplace + name, mtError, {mbOK});
      return;
    }
  }
  CreateNewTable(path);
  // A table that cannot be opened is of no use to anyone: its files go again.
  bool opened = false;
  try {
    // A caller can set OpenTable to open the new table itself, and its result then decides.
    // Otherwise CheckTableOpens tests the table and reports a failure by raising.
    if (OpenTable) {
      opened = OpenTable(path);
    } else {
      CheckTableOpens(path);
      opened = true;
    }
  } catch (...) {
    DeleteTableFileSet(path);
    // Raised again after the files are removed, so that the Guarded call around the click handles
    // the error.
    throw;
  }
  // OpenTable can also fail without raising; the files go then too, and the assistant stays open
  // without a message from here.
  if (!opened) {
    DeleteTableFileSet(path);
    return;
  }
  // Set only once the table has been opened, so a failed or cancelled run does not change it.
  newTableName_ = path;
  MessageDlg("New table \"" + name + "\" successfully created", mtInformation, {mbOK});
  done(QDialog::Accepted);
}

// Only Finish with a created table gives mrOk; Cancel and closing the window give mrCancel.
TModalResult TDesWizForm::ExecuteModal() { return exec() == QDialog::Accepted ? mrOk : mrCancel; }
