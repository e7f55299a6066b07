// The table designer window: its two pages, the scratch table's rules, loading a design,
// the index page's commands, saving and closing.
#include "app/designer/TbDesigner.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>

#include "app/designer/ParadoxDesign.h"
#include "app/designer/Restructure.h"
#include "app/designer/Warning.h"
#include "app/convert/datawiz.h"
#include "component/Sandrovel.h"
#include "component/TableStructure.h"
#include "engine/common/SVcomm.h"
#include "platform/core/Application.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Errors.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/FormKit.h"
#include "platform/gui/DBEdit.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/DialogService.h"
#include "platform/gui/GridView.h"
#include "platform/gui/GuiGuard.h"
#include "platform/gui/HelpService.h"
#include "platform/gui/StatusBar.h"

// Lets the user edit a table design: the fields are records of the scratch table FieldTb shown in
// a grid, the index keys are kept in entries_ and edited through two list boxes. LoadDesign fills
// both and sets the mode; after that the scratch table's events check the records and carry
// renames and deletions into fieldNames_ and entries_. For saving, BuildStructure turns both into
// a TTableStructure, from which CreateNewTable writes a new table or RestructureTable makes a copy
// that takes the source's place. On the way out TryClose asks FormCloseQuery, where keepOpen_
// holds the window open once after a save that did not happen.
TTableDesigner* TableDesigner = nullptr;

namespace {

namespace fs = std::filesystem;

namespace {

// The hourglass for the length of a scope, restored on every way out of it.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  // Qt keeps override cursors on a stack, so a copied object would restore twice and take off a
  // cursor set by someone else.
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

constexpr int kFieldPage = 0;
constexpr int kIndexPage = 1;
constexpr const char* kScratchName = "__flds._sv";
constexpr const char* kScratchIndex = "FieldNumber";

// The types of the pick list: ordinals 0 to 11 without "Real".
std::vector<std::string> TypePickList() {
  // Leaving out one name shifts the positions after it, so a position in this list is not a type
  // ordinal. The grid stores the name, and StrToOrdinal turns it back.
  std::vector<std::string> names;
  for (int ordinal = 0; ordinal <= kLastFieldTypeOrdinal; ++ordinal) {
    if (OrdinalToString(ordinal) != "Real") names.push_back(OrdinalToString(ordinal));
  }
  return names;
}

bool HasLimits(int ordinal) {
  // These are the types for which LimitTexts reads limits when a design is loaded; the edits and
  // FieldTypeChange follow the same answer.
  const std::string name = OrdinalToString(ordinal);
  return name == "Integer" || name == "Float" || name == "Currency";
}

bool TakesDefault(int ordinal) {
  for (const char* name : {"AutoInc", "Untyped blob", "Memo", "Graphic", "Rich Memo"}) {
    if (OrdinalToString(ordinal) == name) return false;
  }
  return true;
}

bool ContainsText(const std::vector<std::string>& list, const std::string& text) {
  // Case is ignored here, while RenameFieldInEntries compares exactly. Duplicate checks want the
  // first, following a known name through the keys the second.
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return AnsiSameText(s, text); });
}

}  // namespace

// ---- creation ----------------------------------------------------------------------

TTableDesigner::TTableDesigner(const std::string& appDir, QWidget* parent)
    : QDialog(parent), appDir_(appDir) {
  setObjectName(QStringLiteral("TableDesigner"));
  setWindowTitle(QStringLiteral("Table designer"));
  setModal(true);
  resize(600, 440);

  FieldTb = std::make_unique<TSandrovel>();
  FieldSource = new TDataSource(FieldTb.get());
  FieldSource->SetDataSet(FieldTb.get());

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 0);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  column->addWidget(PageControl1, 1);
  BuildFieldPage();
  BuildIndexPage();

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  OKBtn = PlainButton(this, "OKBtn", "OK");
  OKBtn->setDefault(true);
  CancelBtn = PlainButton(this, "CancelBtn", "Cancel");
  HelpBtn = PlainButton(this, "HelpBtn", "&Help");
  for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
  column->addLayout(buttons);
  StatusBar1 = new TStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->AddPanel(120);
  StatusBar1->AddPanel(400);
  StatusBar1->SetPanelText(0, "View mode");
  StatusBar1->SetPanelText(1, "Table Designer");
  column->addWidget(StatusBar1);

  connect(OKBtn, &QPushButton::clicked, this, [this] { Guarded([this] { OKBtnClick(); }); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { Guarded([this] { CancelBtnClick(); }); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { Guarded([this] { HelpBtnClick(); }); });
  // Qt has already changed the tab when this signal arrives, so a refused switch must be turned
  // back to currentPage_. switchingPage_ keeps that correction from being taken for another switch
  // by the user. The connection is made after both pages are built, so the signals of addTab do
  // not reach it.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
    if (switchingPage_) return;
    bool switched = false;
    Guarded([&] { switched = SelectPage(page); });
    if (!switched) {
      switchingPage_ = true;
      PageControl1->setCurrentIndex(currentPage_);
      switchingPage_ = false;
    }
  });

  // Creation steps.
  OpenDialog1.Filter = "Sandrovel files (*.svi)|*.svi";
  OpenDialog1.Filter += "|Paradox files (*.db)|*.db";
  OpenDialog1.InitialDir = ".\\tables";
  OpenDialog1.Options = {ofFileMustExist};
  SaveDialog1.Filter = "Sandrovel files (*.svi)|*.svi";
  SaveDialog1.DefaultExt = "svi";
  // The events must be in place before the table is opened, because AfterOpen is what attaches the
  // field rules.
  ConnectScratchEvents();
  Guarded([this] {
    if (!FieldTb->Active()) {
      // The name is appended as it is, so appDir_ has to end with a path separator.
      FieldTb->SetTableName(appDir_ + kScratchName);
      FieldTb->Open();
    }
    FieldTb->SetIndexName(kScratchIndex);
    // Set last, after the table is open and its index selected; without it LoadDesign returns at
    // once and touches nothing.
    scratchOpen_ = true;
  });
  // The global names the first living designer. A second window does not take it over, and the
  // destructor clears it only for the window it names.
  if (TableDesigner == nullptr) TableDesigner = this;
}

TTableDesigner::~TTableDesigner() {
  if (TableDesigner == this) TableDesigner = nullptr;
  // The controls let go of the data source before the scratch table closes.
  DBGrid1->SetDataSource(nullptr);
  // The child widgets are freed by the QDialog base after the members of this class, FieldTb among
  // them. Without this step the edits would still be tied to a data source whose table is gone.
  for (TDBEdit* edit : {DBEdit1, DBEdit2, DBEdit3}) edit->SetDataSource(nullptr);
  FieldTb->Close();
}

void TTableDesigner::BuildFieldPage() {
  FieldSheet = new QWidget();
  FieldSheet->setObjectName(QStringLiteral("FieldSheet"));
  PageControl1->addTab(FieldSheet, QStringLiteral("Field details"));
  auto* grid = new QGridLayout(FieldSheet);

  // The grid must exist before this window is installed as an event filter on anything, because
  // eventFilter asks DBGrid1 for its view on each event.
  DBGrid1 = new TDBGrid(FieldSheet);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->SetDataSource(FieldSource);
  grid->addWidget(DBGrid1, 0, 0, 1, 3);

  auto* side = new QVBoxLayout();
  FldUpBtn = PlainButton(FieldSheet, "FldUpBtn", "Move &Up");
  FldDownBtn = PlainButton(FieldSheet, "FldDownBtn", "Move &Down");
  BorrowBtn = PlainButton(FieldSheet, "BorrowBtn", "&Borrow design");
  AddFldBtn = PlainButton(FieldSheet, "AddFldBtn", "&Add field");
  DelFldBtn = PlainButton(FieldSheet, "DelFldBtn", "D&elete field");
  for (QPushButton* b : {FldUpBtn, FldDownBtn, BorrowBtn, AddFldBtn, DelFldBtn}) side->addWidget(b);
  side->addStretch(1);
  grid->addLayout(side, 0, 3);

  // The three arrays run in step: position i gives the caption, the scratch field and the edit,
  // and also the grid column. Position 1 is "Min Value" on MinValue in DBEdit2, and eventFilter
  // relies on that order to tell the default from the limits.
  const std::array<const char*, 3> captions{"Default Value", "Min Value", "Max Value"};
  const std::array<const char*, 3> fields{"DefaultValue", "MinValue", "MaxValue"};
  std::array<TDBEdit*, 3> edits{};
  for (int i = 0; i < 3; ++i) {
    auto* box = new QVBoxLayout();
    box->addWidget(TextLabel(FieldSheet, captions[static_cast<std::size_t>(i)]));
    edits[static_cast<std::size_t>(i)] = new TDBEdit(FieldSheet);
    TDBEdit* edit = edits[static_cast<std::size_t>(i)];
    edit->setObjectName(QStringLiteral("DBEdit%1").arg(i + 1));
    edit->SetDataSource(FieldSource);
    edit->SetDataField(fields[static_cast<std::size_t>(i)]);
    edit->installEventFilter(this);
    box->addWidget(edit);
    grid->addLayout(box, 1, i);
  }
  DBEdit1 = edits[0];
  DBEdit2 = edits[1];
  DBEdit3 = edits[2];

  connect(FldUpBtn, &QPushButton::clicked, this, [this] { Guarded([this] { FldUpBtnClick(); }); });
  connect(FldDownBtn, &QPushButton::clicked, this, [this] { Guarded([this] { FldDownBtnClick(); }); });
  connect(BorrowBtn, &QPushButton::clicked, this, [this] { Guarded([this] { BorrowBtnClick(); }); });
  connect(AddFldBtn, &QPushButton::clicked, this, [this] { Guarded([this] { AddFldBtnClick(); }); });
  connect(DelFldBtn, &QPushButton::clicked, this, [this] { Guarded([this] { DelFldBtnClick(); }); });
  TDBGridColumns& columns = DBGrid1->Columns();
  columns.Clear();
  // The column order is fixed by position elsewhere: DBGrid1KeyPress takes 0 as the name, 1 as the
  // type and 2 as the size, and DBGrid1ColEnter picks its hint the same way.
  const std::array<std::pair<const char*, const char*>, 4> shown{
    {{"FieldName", "Field Name"}, {"FieldType", "Field Type"}, {"FieldSize", "Field Size"},
     {"RequiredField", "Req'd Field"}}};
  for (const auto& [name, title] : shown) {
    TColumn* column = columns.Add();
    column->SetFieldName(name);
    column->SetTitle(title);
  }
  columns.Items(0)->SetWidth(150);
  columns.Items(1)->SetWidth(110);
  columns.Items(2)->SetWidth(70);
  columns.Items(3)->SetWidth(80);
  columns.Items(1)->SetPickList(TypePickList());
  columns.Items(3)->SetPickList({"true", "false"});
  // Enter in the grid belongs to the grid: it must not press the window's Save button.
  DBGrid1->View()->installEventFilter(this);
  DBGrid1->OnKeyPress = [this](TDBGrid*, char& key) { DBGrid1KeyPress(key); };
  DBGrid1->OnColEnter = [this](TDBGrid*) { DBGrid1ColEnter(); };
}

void TTableDesigner::BuildIndexPage() {
  IndexPage = new QWidget();
  IndexPage->setObjectName(QStringLiteral("IndexPage"));
  PageControl1->addTab(IndexPage, QStringLiteral("Index details"));
  auto* grid = new QGridLayout(IndexPage);

  indexLabel_ = TextLabel(IndexPage, "Current index");
  grid->addWidget(indexLabel_, 0, 0);
  IndexComboBox = new QComboBox(IndexPage);
  IndexComboBox->setObjectName(QStringLiteral("IndexComboBox"));
  grid->addWidget(IndexComboBox, 1, 0);
  auto* indexButtons = new QHBoxLayout();
  AddIndexBtn = PlainButton(IndexPage, "AddIndexBtn", "&Add index");
  DelIndexBtn = PlainButton(IndexPage, "DelIndexBtn", "&Delete index");
  EditIndexBtn = PlainButton(IndexPage, "EditIndexBtn", "&Edit Index");
  for (QPushButton* b : {AddIndexBtn, DelIndexBtn, EditIndexBtn}) indexButtons->addWidget(b);
  grid->addLayout(indexButtons, 1, 1, 1, 2);

  grid->addWidget(TextLabel(IndexPage, "Table fields not in index"), 2, 0);
  grid->addWidget(TextLabel(IndexPage, "Fields in index"), 2, 2);
  FieldListBox = new QListWidget(IndexPage);
  FieldListBox->setObjectName(QStringLiteral("FieldListBox"));
  IndexListBox = new QListWidget(IndexPage);
  IndexListBox->setObjectName(QStringLiteral("IndexListBox"));
  grid->addWidget(FieldListBox, 3, 0);
  grid->addWidget(IndexListBox, 3, 2);
  auto* moves = new QVBoxLayout();
  shr1Btn = PlainButton(IndexPage, "shr1Btn", ">");
  shl1Btn = PlainButton(IndexPage, "shl1Btn", "<");
  shrAllBtn = PlainButton(IndexPage, "shrAllBtn", ">>");
  shlAllBtn = PlainButton(IndexPage, "shlAllBtn", "<<");
  ShUpBtn = PlainButton(IndexPage, "ShUpBtn", "Up");
  ShDnBtn = PlainButton(IndexPage, "ShDnBtn", "Down");
  moves->addStretch(1);
  for (QPushButton* b : {shr1Btn, shl1Btn, shrAllBtn, shlAllBtn, ShUpBtn, ShDnBtn}) {
    b->setFixedWidth(48);
    moves->addWidget(b);
  }
  moves->addStretch(1);
  grid->addLayout(moves, 3, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(2, 1);

  // The member pointer is captured by value because the connection outlives this function. The
  // inner lambda may capture by reference, since it is run inside the outer one.
  auto click = [this](QPushButton* b, void (TTableDesigner::*handler)()) {
    connect(b, &QPushButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  click(AddIndexBtn, &TTableDesigner::AddIndexBtnClick);
  click(DelIndexBtn, &TTableDesigner::DelIndexBtnClick);
  click(EditIndexBtn, &TTableDesigner::EditIndexBtnClick);
  click(shr1Btn, &TTableDesigner::shr1BtnClick);
  click(shl1Btn, &TTableDesigner::shl1BtnClick);
  click(shrAllBtn, &TTableDesigner::shrAllBtnClick);
  click(shlAllBtn, &TTableDesigner::shlAllBtnClick);
  click(ShUpBtn, &TTableDesigner::ShUpBtnClick);
  click(ShDnBtn, &TTableDesigner::ShDnBtnClick);
  // The activated signal comes from a choice by the user and not from setCurrentIndex, so
  // RefreshIndexPage can rebuild the combo without calling itself again.
  connect(IndexComboBox, &QComboBox::activated, this, [this](int) { Guarded([this] { IndexComboBoxChange(); }); });
  connect(IndexListBox, &QListWidget::itemClicked, this,
          [this](QListWidgetItem*) { Guarded([this] { IndexListBoxClick(); }); });
  connect(FieldListBox, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { Guarded([this] { FieldListBoxDblClick(); }); });
  connect(IndexListBox, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { Guarded([this] { IndexListBoxDblClick(); }); });
}

void TTableDesigner::ConnectScratchEvents() {
  FieldTb->BeforeInsert = [this](TDataSet*) { BeforeInsert(); };
  FieldTb->AfterInsert = [this](TDataSet*) { AfterInsert(); };
  FieldTb->BeforePost = [this](TDataSet*) { BeforePost(); };
  FieldTb->AfterPost = [this](TDataSet*) { AfterPost(); };
  FieldTb->BeforeDelete = [this](TDataSet*) { BeforeDelete(); };
  FieldTb->AfterDelete = [this](TDataSet*) { AfterDelete(); };
  // Handlers set once in the constructor would be lost with the first reopening, for example when
  // ReopenScratch changes between view and design.
  FieldTb->AfterOpen = [this](TDataSet*) {
    // The fields are made anew at every open: their rules and the grid's columns with them.
    FieldTb->FieldByName("FieldName")->OnValidate = [this](TField* f) { FieldNameValidate(f); };
    FieldTb->FieldByName("FieldType")->OnValidate = [this](TField* f) { FieldTypeValidate(f); };
    FieldTb->FieldByName("FieldType")->OnChange = [this](TField* f) { FieldTypeChange(f); };
    FieldTb->FieldByName("DefaultValue")->OnValidate = [this](TField* f) { DefaultValueValidate(f); };
  };
}

// ---- showing and closing -------------------------------------------------------------

TModalResult TTableDesigner::ExecuteModal() {
  // Cleared before each run and filled by TryClose once the close query has agreed, so the value
  // returned belongs to this run.
  modalResult_ = mrNone;
  exec();
  return modalResult_;
}

void TTableDesigner::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  StatusBar1->SetPanelText(1, "     Table Designer");
}

void TTableDesigner::HintHandler(TObject*) { StatusBar1->SetPanelText(1, Application().Hint()); }

void TTableDesigner::HelpBtnClick() { HelpContext(2); }

void TTableDesigner::done(int result) {
  // closing_ marks a close that TryClose has already had confirmed. A call of done that Qt makes
  // while the dialog goes away passes straight to QDialog, so the question is not asked twice.
  if (closing_) {
    QDialog::done(result);
    return;
  }
  // Escape and the window's close box ask the close query like Cancel.
  Guarded([&] { TryClose(result == QDialog::Accepted ? mrOk : mrCancel); });
}

// The result is stored only after the query has agreed. A refused close therefore leaves
// modalResult_ as it was and the window open.
bool TTableDesigner::TryClose(TModalResult result) {
  if (!FormCloseQuery()) return false;
  modalResult_ = result;
  closing_ = true;
  QDialog::done(result == mrOk ? QDialog::Accepted : QDialog::Rejected);
  closing_ = false;
  return true;
}

void TTableDesigner::CancelBtnClick() { TryClose(mrCancel); }

void TTableDesigner::OKBtnClick() {
  try {
    // While the pending record is posted the window counts as locked open, so a close query that
    // arrives in between is refused. The lock is lifted once the post is through, and the catch
    // block lifts it when the post is refused.
    keepOpen_ = true;
    PostPending();
    keepOpen_ = false;
    if (canSave_ && changed_) {
      if (mode_ == TDesignerMode::Design) {
        // Stays true when the file dialog is cancelled, and CreateNewTable sets it to whether
        // saving failed. TryClose below then refuses the close, so a cancelled save returns the
        // user to the design.
        keepOpen_ = true;
        if (SaveDialog1.Execute()) CreateNewTable(SaveDialog1.FileName);
      } else {
        RestructureTable();
      }
    }
  } catch (...) {
    // A refused post or save leaves the window open for the next try, not locked open.
    keepOpen_ = false;
    throw;
  }
  TryClose(mrOk);
}

bool TTableDesigner::FormCloseQuery() {
  // keepOpen_ works for one query: it refuses this close and is reset at the end, so the next
  // attempt is judged afresh.
  bool canClose = !keepOpen_;
  if (canClose && canSave_ && changed_) {
    // Both unsaved modes share this question. A new design is written through the save dialog,
    // while a restructure goes back into the table it came from and needs no file name.
    const bool save = mode_ == TDesignerMode::Design;
    try {
      switch (MessageDlg(save ? "Save this table structure?" : "Restructure this table?", mtConfirmation,
                         {mbYes, mbNo, mbCancel})) {
        case mrYes: {
          bool done = false;
          if (save) {
            if (SaveDialog1.Execute()) done = CreateNewTable(SaveDialog1.FileName);
          } else {
            done = RestructureTable();
          }
          // Nothing saved (file dialog cancelled, replace declined): the design stays.
          canClose = done;
          break;
        }
        case mrNo:
          // The design is given up: the name is cleared and canClose stays true, so the window
          // closes with nothing written.
          tableName_.clear();
          break;
        default:
          canClose = false;
          break;
      }
    } catch (const EAbort&) {
      canClose = false;
    } catch (const std::exception& e) {
      // The window stays open; the user learns why.
      canClose = false;
      MessageDlg(e.what(), mtError, {mbOK});
    }
  }
  keepOpen_ = false;
  return canClose;
}

// ---- modes and loading ---------------------------------------------------------------

void TTableDesigner::ReopenScratch(bool readOnly) {
  // Nothing is done when the table is already open in the wanted way, which keeps the current
  // record and the field objects.
  if (FieldTb->Active() && FieldTb->ReadOnly() == readOnly) return;
  FieldTb->Close();
  // The setting is changed while the table is closed and takes hold with the next open. Reopening
  // also drops the chosen index, so it is selected again below; the order of the fields depends on
  // it.
  FieldTb->SetReadOnly(readOnly);
  FieldTb->Open();
  FieldTb->SetIndexName(kScratchIndex);
}

void TTableDesigner::SetMode(TDesignerMode mode) {
  mode_ = mode;
  const bool view = mode == TDesignerMode::View;
  ReopenScratch(view);
  OKBtn->setText(view ? QStringLiteral("Done") : mode == TDesignerMode::Design ? QStringLiteral("Save")
                                                                               : QStringLiteral("Restructure"));
  StatusBar1->SetPanelText(0, view ? "View mode" : mode == TDesignerMode::Design ? "Design mode" : "Restructure mode");
  for (QPushButton* b : {AddIndexBtn, DelIndexBtn, EditIndexBtn, shr1Btn, shl1Btn, shrAllBtn, shlAllBtn, ShUpBtn,
                         ShDnBtn, AddFldBtn, DelFldBtn, FldUpBtn, FldDownBtn}) {
    // In the other modes all of these are switched on here, and RefreshIndexPage narrows the index
    // buttons to what the current entry allows. In view mode it returns before that, so they stay
    // off.
    b->setEnabled(!view);
  }
  BorrowBtn->setEnabled(mode == TDesignerMode::Design);
}

// Call this after LoadDesign, which clears sourceTable_, sets canSave_ to false for an existing
// table and chooses its own mode. The table is kept as a plain pointer that RestructureTable uses
// later, so it must outlive the designer's work.
void TTableDesigner::SetRestructureMode(TSandrovel* table) {
  SetMode(TDesignerMode::Restructure);
  sourceTable_ = table;
  canSave_ = true;
}

// Works on a copy: a table of the new design is made under the temporary name beside the source,
// the guide fills it, and its file set then takes the source's place. Until that last step the
// source's files are left alone, so each earlier failure or refusal leaves the old table as it
// was. Returns true only when the replacement was done.
bool TTableDesigner::RestructureTable() {
  if (sourceTable_ == nullptr) return false;
  const std::string sourcePath = sourceTable_->TableName();
  const std::string tempPath = RestructureTempPath(sourcePath);
  // A set left by an earlier restructure that was cancelled goes first; one whose
  // definition a killed run left unreadable goes by its names.
  if (!RemoveLeftoverSet(tempPath, FileOps) && !RemoveUnopenableSet(tempPath)) {
    MessageDlg(SRestructureNoTemp, mtError, {mbOK});
    return false;
  }
  PostPending();
  // The new table outlives the guide, which lets go of it when it is freed.
  TSandrovel newTable;
  TDataConvertForm guide(this);
  bool done = false;
  bool sourceDisabled = false;
  FieldTb->DisableControls();
  // Closes the copy, which writes what it held back: false, and the copy deleted, when
  // that fails (a copy not wholly written must not replace the table).
  auto closeCopy = [&] {
    try {
      newTable.Close();
      return true;
    } catch (const std::exception&) {
      // A copy whose files were left part-written may not open: its files go by name.
      if (FileOps(tfDelete, tempPath, "") < 0) RemoveSetFilesByNames(tempPath);
      return false;
    }
  };
  // Whatever happens, the tables' controls come back and the designer stays open when
  // nothing was done.
  auto finish = [&] {
    // Each step is guarded by itself, so that a failure in one does not keep the following ones
    // from running.
    if (newTable.Active()) Guarded([&] { newTable.Close(); });
    if (!sourceTable_->Active()) Guarded([&] { sourceTable_->Open(); });
    if (sourceDisabled) Guarded([&] { sourceTable_->EnableControls(); });
    Guarded([&] { FieldTb->EnableControls(); });
    // An unfinished restructure still counts as a change and holds the window open for another
    // try; a finished one clears both flags.
    changed_ = keepOpen_ = !done;
  };
  try {
    {
      TTableStructure design(*FieldTb);
      // BuildStructure has already told the user why when it returns false, so only the clean-up
      // is left here.
      if (!BuildStructure(design)) {
        finish();
        return false;
      }
      // The engine refusing the files (a folder that cannot be written, a name taken by
      // something else) is told in the restructure's own words, with the file and the
      // reason; what is left of the set goes again.
      try {
        design.CreateNewTable(tempPath);
      } catch (const ESandrovelError& e) {
        // A definition written before a companion file failed makes no set the engine
        // can delete: its files go by their names.
        if (!RemoveLeftoverSet(tempPath, FileOps)) RemoveSetFilesByNames(tempPath);
        finish();
        MessageDlg(NoTemporaryTableText(tempPath, e.CallText().empty() ? e.Message() : e.CallText()), mtError,
                   {mbOK});
        return false;
      }
    }
    newTable.SetTableName(tempPath);
    // Nobody else sees the copy before it replaces the table, and a run that does not
    // complete deletes it: its writes wait in memory until it is closed.
    newTable.SetDeferredWrites(true);
    newTable.Open();
    sourceTable_->DisableControls();
    // Remembered separately, because finish also runs on paths that end before the source's
    // controls were disabled, and the enabling must match the disabling.
    sourceDisabled = true;
    guide.SetupRestructure(*sourceTable_, newTable, fs::path(sourcePath).filename().string(), SRestructureTempName);
    // The guide does the copying while it is shown; a result other than mrOk counts as not done,
    // and the source stays.
    done = Dialogs().ShowModal(guide) == mrOk;
    if (done) {
      // Records the copy could not take (key or required-field violations) and values
      // it could not convert (left empty) are lost only when the user says so;
      // otherwise the old table stays and the copy goes.
      const int lost = LostRecords(sourceTable_->RecordCount(), newTable.RecordCount());
      const int unconverted = guide.ImportResult().Unconverted;
      if ((lost > 0 || unconverted > 0) &&
          MessageDlg(LostDataQuestion(lost, unconverted), mtConfirmation, {mbYes, mbNo}) != mrYes) {
        done = false;
        if (closeCopy()) FileOps(tfDelete, tempPath, "");
      }
    }
    // closeCopy stands on the left so that it runs even when done is already false. A failed close
    // turns done to false, and the source is then not replaced.
    if (newTable.Active()) done = closeCopy() && done;
    if (done) {
      // The source must be closed before its files are renamed. It is opened again whatever the
      // outcome, since ReplaceTableSet leaves either the new set or the old one under its name.
      sourceTable_->Close();
      done = ReplaceTableSet(sourcePath, tempPath, FileOps);
      sourceTable_->Open();
    }
  } catch (...) {
    done = false;
    finish();
    throw;
  }
  finish();
  if (!done) MessageDlg(SRestructureAborted, mtError, {mbOK});
  return done;
}

void TTableDesigner::BorrowBtnClick() {
  if (OpenDialog1.Execute()) LoadDesign(OpenDialog1.FileName, false);
  // A borrowed design is a new one, also when the file dialog was cancelled.
  changed_ = true;
  // Both flags are set after LoadDesign, which has just reset them for a table that was merely
  // loaded. Without this the borrowed design could not be saved.
  canSave_ = true;
}

// Fills the scratch table and entries_ from the table fileName, or starts an empty design when the
// name is empty. A failure while loading is caught here: the name is cleared, and the window still
// gets its mode, its name list and fresh flags.
void TTableDesigner::LoadDesign(const std::string& fileName, bool viewOnly) {
  if (!scratchOpen_) return;
  sourceTable_ = nullptr;
  try {
    TTableStructure design(*FieldTb);
    std::vector<std::string> warnings;
    fieldNames_.clear();
    entries_.clear();
    IndexComboBox->clear();
    tableName_ = fileName;
    // A record still being edited is thrown away, since the table is emptied next. After a view
    // the table is read-only and has to be reopened before it can be filled.
    FieldTb->Cancel();
    if (FieldTb->ReadOnly()) ReopenScratch(false);
    // The tab is moved in code, so the signal handler is kept out of it and currentPage_ is set by
    // hand. The checks for leaving the index page are passed over, as its entries have just been
    // cleared.
    switchingPage_ = true;
    PageControl1->setCurrentIndex(kFieldPage);
    switchingPage_ = false;
    currentPage_ = kFieldPage;
    FieldTb->DisableControls();
    try {
      FieldTb->EmptyTable();
      FieldTb->SetIndexName(kScratchIndex);
      if (!fileName.empty()) {
        canSave_ = false;
        setWindowTitle(AnsiToQString("Structure of table " + fs::path(fileName).filename().string()));
        bool indexAdded = true;
        // The extension decides the loader: ".db" in any case is read as Paradox, and everything
        // else as a table of this system.
        if (UpperCase(fs::path(fileName).extension().string()) == ".DB") {
          const TWaitCursor hourglass;
          indexAdded = LoadParadoxDesign(fileName, design, warnings);
        } else {
          LoadTableDesign(fileName, design, warnings);
        }
        for (int i = 0; i < design.GetFieldCount(); ++i) {
          const TTableFieldInfo info = design.ReadField(i);
          FieldTb->Append();
          FieldTb->FieldByName("FieldName")->SetAsString(info.Name);
          // The type must be set before the default and the limits. DefaultValueValidate checks a
          // default against the type and refuses one without it, and FieldTypeChange clears limits
          // that the type does not take.
          FieldTb->FieldByName("FieldType")->SetAsString(OrdinalToString(DBFieldTypeToOrdinal(info.FieldType)));
          if (info.FieldType == ftString) FieldTb->FieldByName("FieldSize")->SetAsInteger(info.Size);
          FieldTb->FieldByName("RequiredField")->SetAsBoolean(info.Required);
          FieldTb->FieldByName("DefaultValue")->SetAsString(info.Default);
          FieldTb->FieldByName("MinValue")->SetAsString(info.Min);
          FieldTb->FieldByName("MaxValue")->SetAsString(info.Max);
          // Posting runs the same events as typing in the grid, so a loaded field has to pass
          // BeforePost, and AfterPost adds its name to fieldNames_ and sets changed_.
          FieldTb->Post();
        }
        for (int i = 0; i < design.GetIndexCount(); ++i) {
          TStringList names;
          const std::string name = design.ReadIndex(i, names);
          std::vector<std::string> fields;
          for (int k = 0; k < names.Count(); ++k) fields.push_back(names[k]);
          // The first index is the primary one by its position, so it gets a label in place of its
          // stored name.
          AddIndexEntry(i == 0 ? "Primary Key" : name, fields);
        }
        // A design without any index gets the one empty entry a new design has.
        if (!indexAdded) AddIndexEntry("PrimaryKey", {});
      } else {
        canSave_ = true;
        setWindowTitle(QStringLiteral("Create a new table"));
        AddIndexEntry("PrimaryKey", {});
      }
    } catch (...) {
      FieldTb->EnableControls();
      throw;
    }
    FieldTb->EnableControls();
    if (!warnings.empty()) {
      TBDEWarningForm list(this);
      for (const std::string& w : warnings) list.LB1->addItem(AnsiToQString(w));
      Dialogs().ShowModal(list);
    }
  } catch (...) {
    tableName_.clear();
  }
  // Whatever was loaded, the window is in the asked mode.
  Guarded([&] {
    FieldTb->First();
    // The mode comes after the filling because view mode reopens the scratch table read-only, and
    // nothing could be appended then.
    SetMode(viewOnly ? TDesignerMode::View : TDesignerMode::Design);
  });
  RebuildFieldNames(true);
  // The posts made while loading set changed_ through AfterPost. It is reset here so that a design
  // the user has not touched closes without a question.
  changed_ = false;
  keepOpen_ = false;
}

// ---- the scratch table's rules ---------------------------------------------------------

std::string TTableDesigner::FieldText(const char* name) const { return FieldTb->FieldByName(name)->AsString(); }

// Below 0 when the text names no type, as FieldTypeValidate and DefaultValueValidate expect.
int TTableDesigner::CurrentTypeOrdinal() const { return StrToOrdinal(Trim(FieldText("FieldType"))); }

// Commits a record still being typed so that the code after it sees what the grid shows. The post
// runs BeforePost, so this can raise a design error, or abort for a blank new record; callers must
// not have begun work that such an exception would leave half done.
void TTableDesigner::PostPending() {
  if (FieldTb->Active() && (FieldTb->State() == dsEdit || FieldTb->State() == dsInsert)) FieldTb->Post();
}

void TTableDesigner::BeforeInsert() {
  // Throwing before the insert stops it, so the table stays at its limit and no record has to be
  // taken back.
  if (FieldTb->RecordCount() >= TTableStructure::kMaxFields) throw EDesignException(SDesignMaxFields);
}

void TTableDesigner::AfterInsert() {
  // Numbers count from 0, as RenumberFields writes them, so the number of records serves as the
  // next one: after fields 0 to 2 comes 3.
  FieldTb->FieldByName("FieldNo")->SetAsInteger(FieldTb->RecordCount());
  DBGrid1->SetSelectedIndex(0);
}

void TTableDesigner::DBGrid1KeyPress(char& key) {
  if (!FieldTb->Active() || FieldTb->ReadOnly()) return;
  const int column = DBGrid1->SelectedIndex();
  // The name comes first. Typing in another column of a nameless record moves to the name column,
  // swallows the key and raises the message.
  if (column != 0 && Trim(FieldText("FieldName")).empty()) {
    DBGrid1->SetSelectedIndex(0);
    key = 0;
    throw EDesignException(SDesignNameFirst);
  }
  if (column == 2 && !SameText(Trim(FieldText("FieldType")), "String")) key = 0;
  if (column == 1) {
    const std::vector<std::string>& items = DBGrid1->Columns().Items(1)->PickList();
    // The list is searched from its end, so of several types with the same first letter the last
    // one is taken. Case does not matter.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      if (AnsiSameText(it->substr(0, 1), std::string(1, key))) {
        // The dataset must be in an editing state before a field is set; a record being inserted
        // or edited already is.
        if (FieldTb->State() != dsEdit && FieldTb->State() != dsInsert) FieldTb->Edit();
        FieldTb->FieldByName("FieldType")->SetAsString(*it);
        break;
      }
    }
    // Swallowed whether a type matched or not, so no free text gets into the type column.
    key = 0;
  }
}

void TTableDesigner::DBGrid1ColEnter() {
  static const std::array<const char*, 4> hints{
      "Field name - enter a field name up to 25 characters", "Field type - select a field type from the pull down menu",
      "Field size - enter a field size for string fields only",
      "Required field - select true if this field must contain data"};
  const int column = DBGrid1->SelectedIndex();
  const QString hint = column >= 0 && column < 4 ? AnsiToQString(hints[static_cast<std::size_t>(column)]) : QString();
  DBGrid1->setStatusTip(hint);
  DBGrid1->setToolTip(hint);
}

bool TTableDesigner::eventFilter(QObject* object, QEvent* event) {
  if (object == DBGrid1->View() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Returning true ends the key press here, and the dialog's default button does not see it.
    // Other keys in the grid go on as usual.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
  }
  // Typing into the value edits follows the field's type: no default for the types that
  // take none, limits only for the numeric types.
  if (event->type() == QEvent::KeyPress && FieldTb->Active()) {
    const QString typed = static_cast<QKeyEvent*>(event)->text();
    // Keys without printable text, such as Backspace or the arrows, pass through, so a value
    // already there can still be removed.
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
      const int ordinal = CurrentTypeOrdinal();
      if (object == DBEdit1 && !TakesDefault(ordinal)) return true;
      if ((object == DBEdit2 || object == DBEdit3) && !HasLimits(ordinal)) return true;
    }
  }
  return QDialog::eventFilter(object, event);
}

void TTableDesigner::FieldNameValidate(TField* field) {
  const std::string name = field->AsString();
  if (!ContainsText(fieldNames_, name)) return;
  // A new record has no name of its own in the list yet, so each match belongs to another field.
  if (FieldTb->State() == dsInsert) throw EDesignException(SDesignDuplicateName);
  const std::string stored = field->OldValue().IsNull() ? std::string() : field->OldValue().AsString();
  // A record may keep its own name, also in another case.
  if (!AnsiSameText(name, stored)) throw EDesignException(SDesignDuplicateName);
}

void TTableDesigner::FieldTypeValidate(TField* field) {
  const std::string text = field->AsString();
  // An empty type passes here so that the cell can be cleared; BeforePost refuses it when the
  // record is stored.
  if (!text.empty() && StrToOrdinal(Trim(text)) < 0) throw EDesignException(text + SDesignBadType);
}

void TTableDesigner::FieldTypeChange(TField*) {
  // Limits stay when the type moves between Integer, Float and Currency. For the other types they
  // are cleared, as their edits no longer accept typing and an old limit would be saved with the
  // design.
  if (HasLimits(CurrentTypeOrdinal())) return;
  for (const char* name : {"MinValue", "MaxValue"}) {
    if (!FieldTb->FieldByName(name)->IsNull()) FieldTb->FieldByName(name)->Clear();
  }
}

void TTableDesigner::DefaultValueValidate(TField* field) {
  const std::string text = field->AsString();
  if (text.empty()) return;
  const int ordinal = CurrentTypeOrdinal();
  if (ordinal < 0) throw EDesignException(SDesignNoType);
  std::uint8_t present = 0;
  std::array<std::uint8_t, 264> trial{};
  // A trial conversion whose result is thrown away; the default is refused by the exception it
  // raises. The length given is 255 whatever the field's size says, and the buffer has room for
  // more than that.
  StringToSVField(present, trial.data(), ShortString255::Cut(text), OrdinalToSVFieldType(ordinal), 255);
}

void TTableDesigner::BeforePost() {
  TField* name = FieldTb->FieldByName("FieldName");
  const std::string typeText = Trim(FieldText("FieldType"));
  if (Trim(name->AsString()).empty()) {
    // A record with neither name nor type is taken as a row the user did not mean to fill: it is
    // cancelled, and the abort ends the post without a message. With a type but no name it is an
    // error.
    if (typeText.empty()) {
      FieldTb->Cancel();
      Abort();
    }
    throw EDesignException(SDesignEmptyName);
  }
  const int ordinal = StrToOrdinal(typeText);
  if (ordinal < 0) throw EDesignException(FieldText("FieldType") + SDesignBadType);
  TField* size = FieldTb->FieldByName("FieldSize");
  if (OrdinalToString(ordinal) == "String") {
    // A missing size and a size out of range have separate messages; 0 is refused like a negative
    // size, and kMaxStringSize itself is still allowed.
    if (size->IsNull()) throw EDesignException(SDesignNoSize);
    if (size->AsInteger() < 1 || size->AsInteger() > TTableStructure::kMaxStringSize) {
      throw EDesignException(size->AsString() + SDesignBadSize);
    }
  } else if (!size->IsNull()) {
    // A size left over from a time when the field was a String is dropped, so it does not reach
    // the design.
    size->Clear();
  }
  // Remembered for AfterPost, where the old value can no longer be told from the new one. Empty
  // stands for an inserted record.
  oldFieldName_ = FieldTb->State() == dsEdit && !name->OldValue().IsNull() ? name->OldValue().AsString() : "";
}

void TTableDesigner::AfterPost() {
  changed_ = true;
  // Posts made while renumbering change the field numbers and no name, so the lists are left
  // alone.
  if (renumbering_) return;
  const std::string name = FieldText("FieldName");
  const auto old = std::find(fieldNames_.begin(), fieldNames_.end(), oldFieldName_);
  // Without a known old name the record is treated as new and its name is added. Otherwise the
  // name is replaced in place, which keeps the list in field order for MoveField.
  if (oldFieldName_.empty() || old == fieldNames_.end()) {
    if (!ContainsText(fieldNames_, name)) fieldNames_.push_back(name);
  } else if (name != oldFieldName_) {
    *old = name;
  }
  // Keys in entries_ follow the rename: when City becomes Town, an index on {City, Name} becomes
  // {Town, Name}.
  if (!oldFieldName_.empty() && name != oldFieldName_) RenameFieldInEntries(entries_, oldFieldName_, name);
  oldFieldName_.clear();
}

// The name is taken before the deletion because the record is gone when AfterDelete needs it.
void TTableDesigner::BeforeDelete() { oldFieldName_ = FieldText("FieldName"); }

void TTableDesigner::AfterDelete() {
  const auto at = std::find(fieldNames_.begin(), fieldNames_.end(), oldFieldName_);
  if (at != fieldNames_.end()) fieldNames_.erase(at);
  // An empty new name removes the field from the index keys. A secondary index left without fields
  // goes as well; the combo catches up at the next RefreshIndexPage.
  RenameFieldInEntries(entries_, oldFieldName_, "");
  oldFieldName_.clear();
  RenumberFields();
  changed_ = true;
}

// Runs a change of field numbers with renumbering_ set and the controls disabled, and undoes both
// on success and on an exception. The bookmark belongs to this method: rewrite may go to it but
// must not free it.
void TTableDesigner::RewriteFieldNumbers(const std::function<void(TBookmark)>& rewrite) {
  renumbering_ = true;
  TBookmark mark = FieldTb->GetBookmark();
  FieldTb->DisableControls();
  try {
    rewrite(mark);
  } catch (...) {
    renumbering_ = false;
    FieldTb->FreeBookmark(mark);
    FieldTb->EnableControls();
    throw;
  }
  renumbering_ = false;
  FieldTb->FreeBookmark(mark);
  FieldTb->EnableControls();
}

void TTableDesigner::RenumberFields() {
  RewriteFieldNumbers([this](TBookmark mark) {
    FieldTb->First();
    for (int number = 0; !FieldTb->Eof(); ++number) {
      TField* no = FieldTb->FieldByName("FieldNo");
      // Records whose number is right are not written. After field 2 of 0 to 4 is deleted, 3 and 4
      // become 2 and 3, while 0 and 1 stay untouched.
      if (no->AsInteger() != number) {
        FieldTb->Edit();
        no->SetAsInteger(number);
        FieldTb->Post();
      }
      FieldTb->Next();
    }
    if (mark != nullptr && FieldTb->BookmarkValid(mark)) FieldTb->GotoBookmark(mark);
  });
}

// ---- field page commands -------------------------------------------------------------

void TTableDesigner::AddFldBtnClick() {
  FieldTb->Append();
  DBGrid1->setFocus();
}

void TTableDesigner::DelFldBtnClick() {
  if (FieldTb->IsEmpty()) return;
  if (MessageDlg("Delete the field " + FieldText("FieldName") + "?", mtConfirmation, {mbOK, mbCancel}) == mrOk) {
    FieldTb->Delete();
  }
}

void TTableDesigner::MoveField(int step) {
  PostPending();
  if (FieldTb->IsEmpty()) return;
  const int number = FieldTb->FieldByName("FieldNo")->AsInteger();
  const int other = number + step;
  // The first field cannot go up nor the last one down; the numbers run from 0 to the record count
  // less one.
  if (other < 0 || other >= FieldTb->RecordCount()) return;
  // On the field page fieldNames_ runs in step with the field numbers, so the two names change
  // places as well. The bounds check covers a list shorter than the table.
  if (number < static_cast<int>(fieldNames_.size()) && other < static_cast<int>(fieldNames_.size())) {
    std::swap(fieldNames_[static_cast<std::size_t>(number)], fieldNames_[static_cast<std::size_t>(other)]);
  }
  RewriteFieldNumbers([&](TBookmark mark) {
    // Moving field 2 up: the neighbour 1 is reached and gets 2, the bookmark leads back to the
    // moved record, and that one gets 1. The bookmark is needed because the first post may shift
    // the neighbour in the index order, and it also leaves the cursor on the moved field.
    FieldTb->MoveBy(step);
    FieldTb->Edit();
    FieldTb->FieldByName("FieldNo")->SetAsInteger(number);
    FieldTb->Post();
    FieldTb->GotoBookmark(mark);
    FieldTb->Edit();
    FieldTb->FieldByName("FieldNo")->SetAsInteger(other);
    FieldTb->Post();
  });
}

void TTableDesigner::FldUpBtnClick() { MoveField(-1); }

void TTableDesigner::FldDownBtnClick() { MoveField(1); }

// ---- pages -----------------------------------------------------------------------------

bool TTableDesigner::SelectPage(int page) {
  if (page == currentPage_) return true;
  // The page being left decides first, while currentPage_ still names it. PageControl1Change then
  // prepares the new page from the new value.
  if (!PageControl1Changing()) return false;
  currentPage_ = page;
  switchingPage_ = true;
  PageControl1->setCurrentIndex(page);
  switchingPage_ = false;
  PageControl1Change();
  return true;
}

bool TTableDesigner::PageControl1Changing() {
  if (currentPage_ == kFieldPage) {
    // A refused record raises here, and the tab handler in the constructor turns the tab back.
    PostPending();
    if (FieldTb->IsEmpty()) {
      MessageDlg(SDesignNeedField, mtError, {mbOK});
      return false;
    }
    return true;
  }
  // Only the entry on show is checked; an empty key elsewhere is met again by BuildStructure when
  // the design is saved.
  if (!entries_.empty() && CurrentEntry().Fields.empty()) {
    MessageDlg("The index " + CurrentEntry().Name + " must contain at least one field.", mtError, {mbOK});
    return false;
  }
  return true;
}

void TTableDesigner::PageControl1Change() {
  if (currentPage_ == kIndexPage) {
    if (!entries_.empty()) IndexComboBox->setCurrentIndex(0);
    // fieldNames_ changes its meaning with the page: on the index page it holds the fields that
    // may be keys, on the field page all of them. The full list must be back before names are
    // edited, or FieldNameValidate would miss a blob field of the same name.
    RebuildFieldNames(false);
    RefreshIndexPage();
  } else {
    RebuildFieldNames(true);
    FieldTb->First();
  }
}

void TTableDesigner::RebuildFieldNames(bool allFields) {
  fieldNames_.clear();
  if (!FieldTb->Active()) return;
  // The walk moves the cursor, so the place is marked and restored, and the controls are disabled
  // to keep the grid from following along.
  TBookmark mark = FieldTb->GetBookmark();
  FieldTb->DisableControls();
  FieldTb->First();
  while (!FieldTb->Eof()) {
    if (allFields || IsKeyFieldType(Trim(FieldText("FieldType")))) fieldNames_.push_back(FieldText("FieldName"));
    FieldTb->Next();
  }
  if (mark != nullptr && FieldTb->BookmarkValid(mark)) FieldTb->GotoBookmark(mark);
  FieldTb->FreeBookmark(mark);
  FieldTb->EnableControls();
}

// ---- index page ------------------------------------------------------------------------

TIndexEntry& TTableDesigner::CurrentEntry() {
  // A combo without a selection gives -1, which is raised to the first entry. entries_ must not be
  // empty, since the upper bound would then lie below the lower one.
  const int at = std::clamp(IndexComboBox->currentIndex(), 0, static_cast<int>(entries_.size()) - 1);
  return entries_[static_cast<std::size_t>(at)];
}

void TTableDesigner::AddIndexEntry(const std::string& name, const std::vector<std::string>& fields) {
  // The entry and its combo item are added at the same position; the combo index is used directly
  // as an index into entries_.
  entries_.push_back({name, fields});
  IndexComboBox->addItem(AnsiToQString(name));
  IndexComboBox->setCurrentIndex(IndexComboBox->count() - 1);
}

void TTableDesigner::SelectRow(QListWidget* list, int row) {
  if (list->count() == 0) return;
  // After the last of five rows is removed, row 4 is brought back to 3, so the selection stays
  // near where the user was working.
  list->setCurrentRow(std::clamp(row, 0, list->count() - 1));
}

void TTableDesigner::RefreshIndexPage() {
  if (entries_.empty()) return;
  // The combo's items follow the entries (renames and removals from the field grid).
  const int selected = std::clamp(IndexComboBox->currentIndex(), 0, static_cast<int>(entries_.size()) - 1);
  IndexComboBox->clear();
  for (const TIndexEntry& entry : entries_) IndexComboBox->addItem(AnsiToQString(entry.Name));
  IndexComboBox->setCurrentIndex(selected);
  const TIndexEntry& entry = CurrentEntry();
  auto fill = [](QListWidget* list, const std::vector<std::string>& items) {
    // The row is kept when it still exists after refilling, so repeated refreshes do not move the
    // selection; otherwise the first row is chosen.
    const int row = list->currentRow();
    list->clear();
    for (const std::string& item : items) list->addItem(AnsiToQString(item));
    if (list->count() > 0) list->setCurrentRow(row > 0 && row < list->count() ? row : 0);
  };
  std::vector<std::string> free;
  for (const std::string& name : fieldNames_) {
    // A field is offered on the left only while the current key does not hold it, so moving fields
    // one by one cannot put it into a key twice.
    if (std::find(entry.Fields.begin(), entry.Fields.end(), name) == entry.Fields.end()) free.push_back(name);
  }
  fill(IndexListBox, entry.Fields);
  fill(FieldListBox, free);
  if (mode_ == TDesignerMode::View) return;
  const int count = static_cast<int>(entries_.size());
  // The first entry, the primary index, can be neither deleted nor renamed from here.
  const bool secondary = count >= 2 && IndexComboBox->currentIndex() > 0;
  DelIndexBtn->setEnabled(secondary);
  EditIndexBtn->setEnabled(secondary);
  AddIndexBtn->setEnabled(count < 11);
  shr1Btn->setEnabled(FieldListBox->count() > 0);
  shrAllBtn->setEnabled(FieldListBox->count() > 0);
  shl1Btn->setEnabled(IndexListBox->count() > 0);
  shlAllBtn->setEnabled(IndexListBox->count() > 0);
  const int key = IndexListBox->currentRow();
  // The first key field cannot go up and the last one cannot go down.
  ShUpBtn->setEnabled(IndexListBox->count() > 0 && key > 0);
  ShDnBtn->setEnabled(IndexListBox->count() > 0 && key < IndexListBox->count() - 1);
}

void TTableDesigner::IndexComboBoxChange() { RefreshIndexPage(); }

void TTableDesigner::IndexListBoxClick() { RefreshIndexPage(); }

void TTableDesigner::shr1BtnClick() {
  TIndexEntry& entry = CurrentEntry();
  if (static_cast<int>(entry.Fields.size()) >= kMaxIndexEntryFields) {
    throw EDesignException(SDesignMaxIndexFields + std::to_string(kMaxIndexEntryFields));
  }
  const int row = FieldListBox->currentRow();
  if (row < 0) return;
  // The field goes to the front of the key: moving C into {A, B} gives {C, A, B}. Up and Down put
  // it elsewhere.
  entry.Fields.insert(entry.Fields.begin(), QStringToAnsi(FieldListBox->item(row)->text()));
  changed_ = true;
  RefreshIndexPage();
  SelectRow(FieldListBox, row);
  RefreshIndexPage();
}

void TTableDesigner::shl1BtnClick() {
  TIndexEntry& entry = CurrentEntry();
  const int row = IndexListBox->currentRow();
  if (row < 0 || row >= static_cast<int>(entry.Fields.size())) return;
  entry.Fields.erase(entry.Fields.begin() + row);
  changed_ = true;
  RefreshIndexPage();
  SelectRow(IndexListBox, row);
  // The second refresh is for the buttons: SelectRow may have moved the current row, on which Up
  // and Down depend.
  RefreshIndexPage();
}

void TTableDesigner::shrAllBtnClick() {
  // The limit is checked against all fields that may be keys, because the whole list replaces the
  // key; an order set by hand before is lost.
  if (static_cast<int>(fieldNames_.size()) > kMaxIndexEntryFields) {
    throw EDesignException(SDesignMaxIndexFields + std::to_string(kMaxIndexEntryFields));
  }
  CurrentEntry().Fields = fieldNames_;
  changed_ = true;
  RefreshIndexPage();
}

void TTableDesigner::shlAllBtnClick() {
  CurrentEntry().Fields.clear();
  changed_ = true;
  RefreshIndexPage();
}

void TTableDesigner::ShUpBtnClick() {
  std::vector<std::string>& fields = CurrentEntry().Fields;
  const int row = IndexListBox->currentRow();
  if (row <= 0 || row >= static_cast<int>(fields.size())) return;
  std::swap(fields[static_cast<std::size_t>(row)], fields[static_cast<std::size_t>(row - 1)]);
  changed_ = true;
  // The selection goes with the moved field, and the refresh keeps that row while it fills the
  // list again. Repeated presses thus carry the same field further up.
  IndexListBox->setCurrentRow(row - 1);
  RefreshIndexPage();
}

void TTableDesigner::ShDnBtnClick() {
  std::vector<std::string>& fields = CurrentEntry().Fields;
  const int row = IndexListBox->currentRow();
  if (row < 0 || row + 1 >= static_cast<int>(fields.size())) return;
  std::swap(fields[static_cast<std::size_t>(row)], fields[static_cast<std::size_t>(row + 1)]);
  changed_ = true;
  IndexListBox->setCurrentRow(row + 1);
  RefreshIndexPage();
}

void TTableDesigner::FieldListBoxDblClick() {
  // A double click follows the button's state, so it does nothing in view mode, where the button
  // is disabled.
  if (FieldListBox->currentRow() >= 0 && shr1Btn->isEnabled()) shr1BtnClick();
}

void TTableDesigner::IndexListBoxDblClick() {
  if (IndexListBox->currentRow() >= 0 && shl1Btn->isEnabled()) shl1BtnClick();
}

void TTableDesigner::AddIndexBtnClick() {
  if (static_cast<int>(entries_.size()) >= kMaxIndexEntries) {
    MessageDlg(SDesignMaxIndexes, mtError, {mbOK});
    return;
  }
  // The current index has to have a field before another is begun, as the new empty entry becomes
  // the current one.
  if (CurrentEntry().Fields.empty()) {
    MessageDlg(SDesignInvalidCurrent, mtError, {mbOK});
    return;
  }
  std::string name;
  if (!Dialogs().InputQuery("New Index Creation", "Enter an index name (up to " + std::to_string(25) + " letters)",
                            name)) {
    return;
  }
  name = Trim(name);
  if (name.empty()) return;
  // Names are compared without regard to case and after trimming, and the label of the primary
  // entry counts too.
  for (const TIndexEntry& entry : entries_) {
    if (AnsiSameText(entry.Name, name)) throw EDesignException(SDesignDuplicateIndex + name);
  }
  AddIndexEntry(name, {});
  changed_ = true;
  RefreshIndexPage();
}

void TTableDesigner::DelIndexBtnClick() {
  if (entries_.size() <= 1) {
    MessageDlg(SDesignPrimaryStays, mtWarning, {mbOK});
    return;
  }
  const int at = IndexComboBox->currentIndex();
  if (at <= 0) return;
  if (MessageDlg("Delete the index " + entries_[static_cast<std::size_t>(at)].Name + " ?", mtConfirmation,
                 {mbYes, mbNo, mbCancel}) != mrYes) {
    return;
  }
  // The entry and its combo item must go together, or the positions after them would no longer
  // match. The primary entry is then shown.
  entries_.erase(entries_.begin() + at);
  IndexComboBox->removeItem(at);
  IndexComboBox->setCurrentIndex(0);
  changed_ = true;
  RefreshIndexPage();
}

void TTableDesigner::EditIndexBtnClick() {
  const int at = IndexComboBox->currentIndex();
  if (at < 0) return;
  std::string name = entries_[static_cast<std::size_t>(at)].Name;
  if (!Dialogs().InputQuery("Index Name Edit", "Enter a new index name ", name)) return;
  // Changing the entry is enough; RefreshIndexPage writes the combo texts anew from entries_.
  entries_[static_cast<std::size_t>(at)].Name = name;
  changed_ = true;
  RefreshIndexPage();
}

// ---- saving ----------------------------------------------------------------------------

bool TTableDesigner::BuildStructure(TTableStructure& design) {
  TBookmark mark = FieldTb->GetBookmark();
  FieldTb->DisableControls();
  try {
    FieldTb->First();
    while (!FieldTb->Eof()) {
      const int ordinal = StrToOrdinal(Trim(FieldText("FieldType")));
      // Fields are added in the order of the scratch table's index, which is the order the user
      // arranged with Up and Down.
      design.AddNewField(Trim(FieldText("FieldName")), OrdinalToDBFieldType(ordinal),
                         FieldTb->FieldByName("FieldSize")->AsInteger(),
                         FieldTb->FieldByName("RequiredField")->AsBoolean(), FieldText("DefaultValue"),
                         FieldText("MinValue"), FieldText("MaxValue"));
      FieldTb->Next();
    }
  } catch (...) {
    if (mark != nullptr && FieldTb->BookmarkValid(mark)) FieldTb->GotoBookmark(mark);
    FieldTb->FreeBookmark(mark);
    FieldTb->EnableControls();
    throw;
  }
  if (mark != nullptr && FieldTb->BookmarkValid(mark)) FieldTb->GotoBookmark(mark);
  FieldTb->FreeBookmark(mark);
  FieldTb->EnableControls();
  // The grid compares names without regard to case, but not the names as they are
  // trimmed here: names that differ only in case would give a table no dataset opens.
  CheckFieldNamesForDataset(design);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    TStringList names;
    for (const std::string& name : entries_[i].Fields) names.Add(name);
    try {
      design.AddNewIndex(entries_[i].Name, names);
    } catch (const std::exception&) {
      // An exception for an index that does have fields has another cause and is passed on with
      // its own text.
      if (!entries_[i].Fields.empty()) throw;
      MessageDlg("Error on index: " + (i == 0 ? std::string("Primary key") : entries_[i].Name) +
                     ". Each table requires at least one index" + " and each index must contain at least one field",
                 mtError, {mbOK});
      return false;
    }
  }
  return true;
}

bool TTableDesigner::CreateNewTable(const std::string& path) {
  PostPending();
  // The engine always writes the definition file as ".svi"; the result names that file.
  const std::string target = fs::path(path).replace_extension(".svi").string();
  std::error_code error;
  const bool exists = fs::exists(target, error);
  if (exists && MessageDlg(target + " already exists - do you want to replace the existing table?\r\n"
                                    "(Warning: all existing data will be lost)",
                           mtWarning, {mbYes, mbNo}) != mrYes) {
    return false;
  }
  bool created = false;
  try {
    TTableStructure design(*FieldTb);
    // The design is built and checked before the old set is touched, so a design that is refused
    // here does not cost the user the existing table.
    if (BuildStructure(design)) {
      // The old set goes first, so no index or blob file of it stays beside the new one.
      if (exists && RemoveTableForReplace(target) == TReplaceResult::InUse) {
        MessageDlg("The table " + target + " is in use and cannot be replaced", mtError, {mbOK});
      } else {
        design.CreateNewTable(target);
        tableName_ = target;
        created = true;
      }
    }
  } catch (...) {
    // The design still counts as unsaved, and the window is held open for another try.
    changed_ = keepOpen_ = true;
    throw;
  }
  changed_ = keepOpen_ = !created;
  return created;
}
