// The table control panel: its pages, the grid shared by the range and search pages,
// and the saving of the user's entries into the attached table window.
#include "app/table/control.h"

#include <QButtonGroup>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

#include "app/table/Childwin.h"
#include "app/table/SearchValues.h"
#include "component/Sandrovel.h"
#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/DialogService.h"
#include "platform/gui/FormKit.h"
#include "platform/gui/GuiGuard.h"

// Edits the index, key range, filter, bookmarks and search values of one attached table window and
// applies them to its dataset. AttachTable fills the controls from the window. Range and search
// entries share one grid, so SetPage has the old page saved into the window before the grid is
// rebuilt for the new one; gridChanged_ and the column count, 3 for ranges and 2 for searching,
// decide whether a save writes anything. Bookmark holders hang on the list items as plain
// pointers, and SaveState passes a changed list back to the window.
void FreeBookmarkObject(TDataSet& dataSet, TObject* object) {
  auto* holder = static_cast<TBookmarkObject*>(object);
  if (holder == nullptr) return;
  // Deleting the holder does not release the bookmark, because TBookmarkObject has no destructor
  // that does so; the dataset must get it back first.
  if (holder->Bookmark != nullptr) dataSet.FreeBookmark(holder->Bookmark);
  delete holder;
}

namespace {

constexpr int PageWidth = 232;
constexpr int PageHeight = 256;

// The stack numbers its pages in the order they are added, and SetPage uses a TControlPage value
// as that number, so the constructor must create the pages in the order of the enum.
QWidget* Page(QStackedWidget* pages, const char* name) {
  auto* page = Named(new QWidget(pages), name);
  page->setFocusPolicy(Qt::StrongFocus);
  pages->addWidget(page);
  return page;
}

}  // namespace

TControlForm::TControlForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("ControlForm"));
  setWindowTitle(QStringLiteral("Desktop Table Control Panel"));
  setFixedSize(240, 336);
  IndexFieldList = std::make_unique<TStringList>();
  StartKeyValues.assign(KeyArraySize, std::string());
  EndKeyValues.assign(KeyArraySize, std::string());

  // The page control shows its tabs on two lines; each tab is a button of one group.
  PageTabs = new QButtonGroup(this);
  PageTabs->setExclusive(true);
  const char* captions[] = {"Index/Range", "Filter settings", "Current bookmarks", "Search"};
  for (int i = 0; i < 4; ++i) {
    auto* tab = new QToolButton(this);
    tab->setText(AnsiToQString(captions[i]));
    tab->setCheckable(true);
    tab->setAutoRaise(false);
    // Two tabs to a row: tab 3 lands at x = 4 + 116 = 120 and y = 4 + 23 = 27. The second row ends
    // at 27 + 23 = 50, where the page stack begins.
    tab->setGeometry(4 + (i % 2) * 116, 4 + (i / 2) * 23, 116, 23);
    PageTabs->addButton(tab, i);
  }
  PageTabs->button(cpRange)->setObjectName(QStringLiteral("RangeTab"));
  PageTabs->button(cpFilter)->setObjectName(QStringLiteral("FilterTab"));
  PageTabs->button(cpBookmarks)->setObjectName(QStringLiteral("BookmarkTab"));
  PageTabs->button(cpSearch)->setObjectName(QStringLiteral("SearchTab"));
  // idClicked comes from a user's click and not from setChecked, so the setChecked call in SetPage
  // does not start a second page change.
  connect(PageTabs, &QButtonGroup::idClicked, this, [this](int id) { Guarded([this, id] { SetPage(id); }); });

  PageControl1 = new QStackedWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  PageControl1->setGeometry(4, 50, PageWidth, PageHeight);

  // Index/Range
  RangePage = Page(PageControl1, "RangePage");
  PlacedLabel(RangePage, "Current index:", 8, 8);
  ComboBox1 = new QComboBox(RangePage);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setGeometry(8, 26, 214, 24);
  // activated is sent for a user's choice only, so filling the box and setting its index in
  // AttachTable does not switch the table's index.
  connect(ComboBox1, &QComboBox::activated, this, [this](int) { Guarded([this] { ComboBox1Change(); }); });
  PlacedLabel(RangePage, "Range restrictions:", 8, 70);
  ClearRangeBtn = Placed<QPushButton>(RangePage, "ClearRangeBtn", "&Clear range settings", QRect(8, 196, 214, 25));
  ApplyRangeBtn = Placed<QPushButton>(RangePage, "ApplyRangeBtn", "&Apply range settings", QRect(8, 225, 214, 25));
  connect(ClearRangeBtn, &QPushButton::clicked, this, [this] { Guarded([this] { ClearRangeBtnClick(); }); });
  connect(ApplyRangeBtn, &QPushButton::clicked, this, [this] { Guarded([this] { ApplyRangeBtnClick(); }); });

  // Filter settings
  FilterPage = Page(PageControl1, "FilterPage");
  auto* status = new QGroupBox(QStringLiteral("Filter status "), FilterPage);
  status->setGeometry(8, 4, 214, 50);
  FilteringCB = Placed<QCheckBox>(status, "FilteringCB", "Filtering on", QRect(10, 22, 190, 20));
  auto* options = new QGroupBox(QStringLiteral("Filtering options "), FilterPage);
  options->setGeometry(8, 60, 214, 72);
  PartialMatchCB = Placed<QCheckBox>(options, "PartialMatchCB", "Partial matches", QRect(10, 22, 190, 20));
  CaseInsensCB = Placed<QCheckBox>(options, "CaseInsensCB", "Case insensitive matches", QRect(10, 44, 190, 20));
  PlacedLabel(FilterPage, "Filter text:", 8, 142);
  FilterEdit = new QLineEdit(FilterPage);
  FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
  FilterEdit->setGeometry(8, 160, 214, 24);
  ApplyFilterBtn = Placed<QPushButton>(FilterPage, "ApplyFilterBtn", "&Apply filter settings", QRect(8, 225, 214, 25));
  connect(ApplyFilterBtn, &QPushButton::clicked, this, [this] { Guarded([this] { ApplyFilterBtnClick(); }); });

  // Current bookmarks
  BookmarkPage = Page(PageControl1, "BookmarkPage");
  PlacedLabel(BookmarkPage, "Current Bookmarks:", 8, 6);
  ListBox1 = new QListWidget(BookmarkPage);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(8, 24, 214, 108);
  AddBookmarkBtn = Placed<QPushButton>(BookmarkPage, "AddBookmarkBtn", "&Add bookmark", QRect(8, 138, 214, 25));
  DeleteBookmarkBtn = Placed<QPushButton>(BookmarkPage, "DeleteBookmarkBtn", "D&elete bookmark", QRect(8, 167, 214, 25));
  ClearBookmarksBtn = Placed<QPushButton>(BookmarkPage, "ClearBookmarksBtn", "&Clear all bookmarks", QRect(8, 196, 214, 25));
  GotoBookmarkBtn = Placed<QPushButton>(BookmarkPage, "GotoBookmarkBtn", "&Go to bookmark", QRect(8, 225, 214, 25));
  connect(AddBookmarkBtn, &QPushButton::clicked, this, [this] { Guarded([this] { AddBookmarkBtnClick(); }); });
  connect(DeleteBookmarkBtn, &QPushButton::clicked, this, [this] { Guarded([this] { DeleteBookmarkBtnClick(); }); });
  connect(ClearBookmarksBtn, &QPushButton::clicked, this, [this] { Guarded([this] { ClearBookmarksBtnClick(); }); });
  connect(GotoBookmarkBtn, &QPushButton::clicked, this, [this] { Guarded([this] { GotoBookmarkBtnClick(); }); });

  // Search
  SearchPage = Page(PageControl1, "SearchPage");
  auto* searching = new QGroupBox(QStringLiteral("Searching options "), SearchPage);
  searching->setGeometry(8, 4, 214, 72);
  LocateKeyCB = Placed<QCheckBox>(searching, "LocateKeyCB", "Partial matches", QRect(10, 22, 190, 20));
  LocateCaseCB = Placed<QCheckBox>(searching, "LocateCaseCB", "Case insensitive matches", QRect(10, 44, 190, 20));
  // The two check boxes share the grid's flag because SaveSearchGrid stores them together with the
  // cells. setChecked sends no clicked signal, so showing stored options marks nothing.
  connect(LocateKeyCB, &QCheckBox::clicked, this, [this] { gridChanged_ = true; });
  connect(LocateCaseCB, &QCheckBox::clicked, this, [this] { gridChanged_ = true; });
  ClearSearchBtn = Placed<QPushButton>(SearchPage, "ClearSearchBtn", "&Clear search settings", QRect(8, 196, 214, 25));
  SearchBtn = Placed<QPushButton>(SearchPage, "SearchBtn", "&Search", QRect(8, 225, 214, 25));
  connect(ClearSearchBtn, &QPushButton::clicked, this, [this] { Guarded([this] { ClearSearchBtnClick(); }); });
  connect(SearchBtn, &QPushButton::clicked, this, [this] { Guarded([this] { SearchBtnClick(); }); });

  // The one grid, moved between the range and the search page.
  StringGrid1 = new QTableWidget(RangePage);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setGeometry(8, 90, 214, 100);
  // The fixed row is the column header (its columns can be sized by dragging; long
  // titles wrap), the fixed column is column 0, drawn like the header.
  StringGrid1->verticalHeader()->hide();
  StringGrid1->verticalHeader()->setMinimumSectionSize(16);
  StringGrid1->verticalHeader()->setDefaultSectionSize(16);
  StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  StringGrid1->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
  StringGrid1->horizontalHeader()->setFixedHeight(32);
  StringGrid1->horizontalHeader()->setHighlightSections(false);
  StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                               QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  // Both the grid and its viewport are watched by eventFilter, since the cells are drawn in the
  // viewport, which is a widget of its own.
  StringGrid1->installEventFilter(this);
  StringGrid1->viewport()->installEventFilter(this);
  // This also fires when the program fills cells, which is why ShowRangeGrid and ShowSearchGrid
  // reset the flag as their last step.
  connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem*) { gridChanged_ = true; });

  CloseBtn = Placed<QPushButton>(this, "CloseBtn", "&Close", QRect(82, 309, 75, 24));
  connect(CloseBtn, &QPushButton::clicked, this, [this] { close(); });

  // The first page is set by hand: page_ already starts as cpRange, so SetPage(cpRange) would
  // return without doing anything.
  PageTabs->button(cpRange)->setChecked(true);
  PageControl1->setCurrentIndex(cpRange);
}

TControlForm::~TControlForm() = default;

// ---- attaching ----

void TControlForm::AttachTable(TMDIChild* Window, int Page) {
  // Detaching saves first, because SaveState does nothing once attached_ is null. The panel itself
  // stays as visible as it was.
  if (Window == nullptr) {
    // The entries made so far belong to the window being left.
    if (attached_ != nullptr) SaveState();
    attached_ = nullptr;
    // The bookmarks shown now belong to the window alone, which frees them.
    ListBox1->clear();
    ComboBox1->clear();
    return;
  }
  // Worked out before attached_ and the visibility change below. A visible panel that is asked for
  // the same window and page keeps its unsaved grid entries; a hidden one is filled again from the
  // window.
  const bool refill = Window != attached_ || !isVisible();
  if (Window != attached_) {
    // Must run before attached_ changes. It writes the grid into the window being left and clears
    // gridChanged_, so the LeavePage that SetPage runs below has nothing to write into the new
    // window.
    if (attached_ != nullptr) SaveState();
    attached_ = Window;
    ComboBox1->clear();
    ListBox1->clear();
    BookmarksChanged = false;
    TSandrovel& table = *Window->Sndvl;
    TStringList names;
    table.ListIndexNames(names);
    // The position is looked up while entry 0 still has its own name; the next line replaces that
    // name with a display text, which ComboBox1Change turns back into an empty index name.
    const int current = names.IndexOf(table.GetIndexName());
    if (names.Count() > 0) names.Put(0, "Primary Index");
    for (int i = 0; i < names.Count(); ++i) ComboBox1->addItem(AnsiToQString(names[i]));
    ComboBox1->setCurrentIndex(current);
    const TStringList& bookmarks = Window->Bookmarks();
    // Only the holder pointers are taken over, so the panel and the window refer to the same
    // bookmark objects while the list is shown.
    for (int i = 0; i < bookmarks.Count(); ++i) AddBookmarkItem(bookmarks.Strings(i), bookmarks.Objects(i));
    ListBox1->setCurrentRow(ListBox1->count() > 0 ? 0 : -1);
    FilteringCB->setChecked(table.Filtered());
    // The box is the reverse of the option: checked means that foNoPartialCompare is absent.
    // ApplyFilterBtnClick turns it round again.
    PartialMatchCB->setChecked(!table.FilterOptions().Contains(foNoPartialCompare));
    CaseInsensCB->setChecked(table.FilterOptions().Contains(foCaseInsensitive));
    FilterEdit->setText(AnsiToQString(table.Filter()));
  }
  // A page number outside 0 to 3 falls back to the range page, so 7 opens page 0.
  if (Page < cpRange || Page > cpSearch) Page = cpRange;
  // SetPage returns at once for the page already shown, so a refill of that page has to call
  // EnterPage directly.
  if (Page != page_) {
    SetPage(Page);
  } else if (refill) {
    EnterPage(Page);
  }
  show();
  raise();
  activateWindow();
  PageControl1->currentWidget()->setFocus();
}

void TControlForm::TableClosing(TMDIChild* Window) {
  if (Window == nullptr || Window != attached_) return;
  // close() reaches SaveState through hideEvent, and that needs attached_ still set; clearing it
  // first would lose the last entries. A panel already hidden saved them when it was hidden.
  if (isVisible()) close();
  attached_ = nullptr;
  // The bookmarks shown belong to the closing window, which frees them.
  ListBox1->clear();
  ComboBox1->clear();
}

// attached_ is kept here, so reopening the panel for its old window takes the refill path in
// AttachTable and leaves the filter controls and bookmark list as they were.
void TControlForm::TableActivated(TMDIChild* Window) {
  if (Window != attached_ && isVisible()) close();
}

void TControlForm::SaveState() {
  if (attached_ == nullptr) return;
  if (page_ == cpRange) SaveRangeGrid();
  if (page_ == cpSearch) SaveSearchGrid();
  // The flag stays set after this save; AttachTable resets it when it fills the list from another
  // window. Until then each SaveState hands the whole list over again.
  if (BookmarksChanged) {
    TStringList list;
    for (int row = 0; row < ListBox1->count(); ++row) {
      list.AddObject(QStringToAnsi(ListBox1->item(row)->text()), ItemBookmark(row));
    }
    attached_->SetBookmarks(list);
  }
}

// CloseBtn, TableClosing and TableActivated save nothing themselves: they call close(), and the
// hiding that follows does the saving here.
void TControlForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  Guarded([this] { SaveState(); });
}

// ---- pages ----

void TControlForm::SetPage(int page) {
  if (page == page_) return;
  // The save has to see the grid in its old layout and page_ unchanged. Going from range to
  // search, the 3-column grid is stored first and then rebuilt with 2 columns by EnterPage.
  LeavePage(page_);
  page_ = page;
  PageTabs->button(page)->setChecked(true);
  PageControl1->setCurrentIndex(page);
  EnterPage(page);
  PageControl1->currentWidget()->setFocus();
}

// The filter and bookmark pages need no filling here, since AttachTable loads them when the window
// changes.
void TControlForm::EnterPage(int page) {
  if (attached_ == nullptr) return;
  if (page == cpRange) ShowRangeGrid();
  if (page == cpSearch) ShowSearchGrid();
}

// Filter entries are not kept on leaving: they reach the table only through ApplyFilterBtnClick.
// Bookmark changes wait for SaveState.
void TControlForm::LeavePage(int page) {
  if (attached_ == nullptr) return;
  if (page == cpRange) SaveRangeGrid();
  if (page == cpSearch) SaveSearchGrid();
}

// Focus alone marks the grid as changed, so entering it is enough for the next save to write its
// values even if no cell was edited. The event is passed on, not consumed.
bool TControlForm::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == StringGrid1 || watched == StringGrid1->viewport()) && event->type() == QEvent::FocusIn) {
    gridChanged_ = true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- the grid ----

int TControlForm::RowCount() const { return StringGrid1->rowCount() + 1; }

// Counts include the title row, which the table widget keeps apart as its header: 4 rows here are
// 3 in the widget, and 0 or 1 gives an empty table.
void TControlForm::SetRowCount(int rows) { StringGrid1->setRowCount(std::max(rows - 1, 0)); }

// Row 0 is the header and row 1 is the widget's row 0. A cell that has no item yet reads as empty
// text.
std::string TControlForm::Cell(int col, int row) const {
  const QTableWidgetItem* item = row == 0 ? StringGrid1->horizontalHeaderItem(col) : StringGrid1->item(row - 1, col);
  return item != nullptr ? QStringToAnsi(item->text()) : std::string();
}

void TControlForm::SetCell(int col, int row, const std::string& text) {
  if (row == 0) {
    StringGrid1->setHorizontalHeaderItem(col, new QTableWidgetItem(AnsiToQString(text)));
    return;
  }
  // Items are made on first use and then reused, so column 0 gets its read-only flags once, at
  // creation. Changing the text of an item in the grid sends itemChanged and so sets gridChanged_.
  QTableWidgetItem* item = StringGrid1->item(row - 1, col);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    if (col == 0) {
      // The fixed column: names, not edited.
      item->setFlags(Qt::ItemIsEnabled);
      item->setBackground(palette().button());
    }
    StringGrid1->setItem(row - 1, col, item);
  }
  item->setText(AnsiToQString(text));
}

// Starts at row 1 to spare the titles; callers pass columns from 1 upwards so that the field names
// in column 0 survive.
void TControlForm::ClearGridColumns(int firstCol, int lastCol) {
  for (int row = 1; row < RowCount(); ++row) {
    for (int col = firstCol; col <= lastCol; ++col) SetCell(col, row, "");
  }
}

void TControlForm::LoadIndexFields(TStringList& List) {
  List.Clear();
  TSandrovel& table = *attached_->Sndvl;
  const std::string names = table.getIndexFields();
  // fields is only a view into names, so names has to stay alive and unchanged for the whole loop.
  std::string_view fields = names;
  const int count = table.getIndexFieldCount();
  // With "City;Age" and a count of 2 the first pass adds "City" and cuts 5 characters, and the
  // second finds no semicolon, adds "Age" and stops. A count of 1 would give "City" alone.
  for (int i = 0; i < count && !fields.empty(); ++i) {
    const std::size_t semi = fields.find(';');
    List.Add(fields.substr(0, semi));
    if (semi == std::string_view::npos) break;
    fields.remove_prefix(semi + 1);
  }
}

void TControlForm::ShowRangeGrid() {
  // setParent hides a widget, so the grid needs the show() that follows each move to another page.
  StringGrid1->setParent(RangePage);
  StringGrid1->show();
  LoadIndexFields(*IndexFieldList);
  // clear() drops the items and headers of the previous layout, so SetCell builds fresh ones for
  // the columns of this page.
  StringGrid1->clear();
  StringGrid1->setColumnCount(3);
  SetRowCount(IndexFieldList->Count() + 1);
  for (int col = 0; col < 3; ++col) StringGrid1->setColumnWidth(col, 70);
  StringGrid1->move(8, 90);
  for (int row = 0; row < RowCount(); ++row) {
    for (int col = 0; col < 3; ++col) SetCell(col, row, "");
  }
  SetCell(1, 0, "Min range vals");
  SetCell(2, 0, "Max range vals");
  const TStringList& mins = attached_->RangeMinValues();
  const TStringList& maxs = attached_->RangeMaxValues();
  for (int r = 1; r <= IndexFieldList->Count(); ++r) {
    SetCell(0, r, IndexFieldList->Strings(r - 1));
    // The stored lists may be shorter than the index: with 3 fields and 1 stored minimum, row 1
    // gets the value and rows 2 and 3 stay blank.
    if (mins.Count() >= r) SetCell(1, r, mins[r - 1]);
    if (maxs.Count() >= r) SetCell(2, r, maxs[r - 1]);
  }
  // The arguments are the widget's own row and column, so this picks the first field's minimum,
  // the first cell that can be edited.
  if (RowCount() > 1) StringGrid1->setCurrentCell(0, 1);
  // Has to come last, because the SetCell calls above set the flag through itemChanged.
  gridChanged_ = false;
}

void TControlForm::CommitCellEditor() {
  // Moving the current cell away and back hands an open cell editor's text to the grid.
  const QModelIndex current = StringGrid1->currentIndex();
  if (!current.isValid()) return;
  StringGrid1->setCurrentIndex(QModelIndex());
  StringGrid1->setCurrentIndex(current);
}

void TControlForm::SaveRangeGrid() {
  // Comes before the flag is tested: text still in an open editor sets gridChanged_ only when it
  // is handed to the grid.
  CommitCellEditor();
  // The column count makes sure the grid holds the range layout, so search values cannot be stored
  // as range limits.
  if (!gridChanged_ || attached_ == nullptr || StringGrid1->columnCount() != 3) return;
  TStringList mins, maxs;
  for (int row = 1; row < RowCount(); ++row) {
    // Blank cells are stored too, which keeps entry r - 1 of each list belonging to index field r.
    mins.Add(Cell(1, row));
    maxs.Add(Cell(2, row));
  }
  attached_->SetRangeValues(mins, maxs);
  gridChanged_ = false;
}

void TControlForm::ShowSearchGrid() {
  StringGrid1->setParent(SearchPage);
  StringGrid1->show();
  StringGrid1->clear();
  StringGrid1->setColumnCount(2);
  for (int col = 0; col < 2; ++col) StringGrid1->setColumnWidth(col, 100);
  StringGrid1->move(8, 90);
  TSandrovel& table = *attached_->Sndvl;
  // The names are gathered on first showing. In a table with blob fields this also runs on later
  // showings: 10 fields with 2 blobs give 8 names, which stays below 10. The values are left
  // alone, and they still match because the names come back in field order.
  if (attached_->Search().FieldNames.Count() < table.FieldCount()) {
    TMDIChild::TSearchState search = attached_->Search();
    search.FieldNames.Clear();
    for (int i = 0; i < table.FieldCount(); ++i) {
      TField* field = table.Fields()[i];
      if (!field->IsBlob()) search.FieldNames.Add(field->FieldName());
    }
    attached_->SetSearch(search);
  }
  // Taken after SetSearch, so that the rows are built from the names just stored.
  const TStringList& names = attached_->Search().FieldNames;
  SetRowCount(names.Count() + 1);
  for (int row = 0; row < RowCount(); ++row) {
    for (int col = 0; col < 2; ++col) SetCell(col, row, "");
  }
  SetCell(0, 0, "Field names");
  SetCell(1, 0, "Search values");
  const TStringList& values = attached_->Search().FieldValues;
  for (int r = 1; r <= names.Count(); ++r) {
    SetCell(0, r, names[r - 1]);
    if (values.Count() >= r) SetCell(1, r, values[r - 1]);
  }
  LocateKeyCB->setChecked(attached_->Search().Options.Contains(loPartialKey));
  LocateCaseCB->setChecked(attached_->Search().Options.Contains(loCaseInsensitive));
  if (RowCount() > 1) StringGrid1->setCurrentCell(0, 1);
  gridChanged_ = false;
}

void TControlForm::SaveSearchGrid() {
  CommitCellEditor();
  if (!gridChanged_ || attached_ == nullptr || StringGrid1->columnCount() != 2) return;
  // Works on a copy so that FieldNames stays as it is; only the values and options are replaced.
  TMDIChild::TSearchState search = attached_->Search();
  search.FieldValues.Clear();
  // Blank rows are added as empty strings, because ShowSearchGrid matches values to names by
  // position.
  for (int row = 1; row < RowCount(); ++row) search.FieldValues.Add(Cell(1, row));
  search.Options = TLocateOptions();
  if (LocateKeyCB->isChecked()) search.Options.Include(loPartialKey);
  if (LocateCaseCB->isChecked()) search.Options.Include(loCaseInsensitive);
  attached_->SetSearch(search);
  gridChanged_ = false;
}

// ---- index and range ----

void TControlForm::ComboBox1Change() {
  if (attached_ == nullptr) return;
  TSandrovel& table = *attached_->Sndvl;
  const int chosen = ComboBox1->currentIndex();
  // Entry 0, the primary index, and no choice at all both stand for the empty index name.
  const std::string name = chosen <= 0 ? std::string() : QStringToAnsi(ComboBox1->currentText());
  if (name != table.GetIndexName()) {
    // Stored limits belong to the fields of the old index, so they are dropped once the new one is
    // set. If SetIndexName throws, they are kept.
    table.SetIndexName(name);
    attached_->ClearRangeValues();
  }
  ShowRangeGrid();
}

void TControlForm::ClearRangeBtnClick() {
  if (attached_ == nullptr) return;
  ClearGridColumns(1, 2);
  attached_->Sndvl->CancelRange();
  // The range is cancelled on the table at once, but the window's stored limits are replaced only
  // at the next SaveRangeGrid, which needs this flag to write the blanks.
  gridChanged_ = true;
}

void TControlForm::ApplyRangeBtnClick() {
  if (attached_ == nullptr) return;
  // The limits below are read from the window's lists and not from the grid, so the grid must be
  // stored first.
  SaveRangeGrid();
  const TStringList& mins = attached_->RangeMinValues();
  const TStringList& maxs = attached_->RangeMaxValues();
  StartKeyValues = FillKeyArray(mins);
  EndKeyValues = FillKeyArray(maxs);
  try {
    // The counts come from the stored lists, blanks included: after saving a grid for a two-field
    // index, both sides count 2 even if just the first field was filled in.
    attached_->Sndvl->setRange(KeyArrayPrefix(StartKeyValues, mins.Count()),
                               KeyArrayPrefix(EndKeyValues, maxs.Count()));
  } catch (const ESandrovelError& e) {
    // The engine does not say which value it could not take: the panel adds it.
    TStringList keyFields;
    LoadIndexFields(keyFields);
    const std::string bad = DescribeBadRangeValue(*attached_->Sndvl, keyFields, mins, maxs);
    // With no culprit found the original exception goes on unchanged; otherwise a new one carries
    // its message with the explanation on the next line.
    if (bad.empty()) throw;
    throw ESandrovelError(e.Message() + "\r\n" + bad);
  }
}

// ---- filter ----

void TControlForm::ApplyFilterBtnClick() {
  if (attached_ == nullptr) return;
  TSandrovel& table = *attached_->Sndvl;
  // Filtering is off while options and text change, so the table never filters by a half-updated
  // set. If one of the setters throws, it stays off.
  table.SetFiltered(false);
  TFilterOptions options;
  if (!PartialMatchCB->isChecked()) options.Include(foNoPartialCompare);
  if (CaseInsensCB->isChecked()) options.Include(foCaseInsensitive);
  table.SetFilterOptions(options);
  table.SetFilterText(QStringToAnsi(FilterEdit->text()));
  table.SetFiltered(FilteringCB->isChecked());
}

// ---- bookmarks ----

TBookmarkObject* TControlForm::ItemBookmark(int row) const {
  // The holder's address is kept in the item as a number, so only TBookmarkObject pointers may be
  // stored there. A row outside the list gives null.
  const QListWidgetItem* item = ListBox1->item(row);
  if (item == nullptr) return nullptr;
  return reinterpret_cast<TBookmarkObject*>(item->data(Qt::UserRole).value<quintptr>());
}

void TControlForm::AddBookmarkItem(const std::string& name, TObject* bookmark) {
  // Passing ListBox1 to the constructor appends the item and makes the list box its owner; the
  // holder behind the stored address is not owned by either.
  auto* item = new QListWidgetItem(AnsiToQString(name), ListBox1);
  item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(bookmark)));
}

void TControlForm::AddBookmarkBtnClick() {
  if (attached_ == nullptr || attached_->Sndvl->IsEmpty()) return;
  std::string name;
  if (!Dialogs().InputQuery("Add bookmark", "Enter the name of your new bookmark", name)) return;
  // The bookmark is taken after the dialog, so a cancelled entry leaves none to free. From
  // release() on, no smart pointer deletes the holder; FreeBookmarkObject has to.
  auto holder = std::make_unique<TBookmarkObject>(attached_->Sndvl->GetBookmark());
  AddBookmarkItem(name, holder.release());
  ListBox1->setCurrentRow(ListBox1->count() - 1);
  BookmarksChanged = true;
}

void TControlForm::DeleteBookmarkBtnClick() {
  const int row = ListBox1->currentRow();
  if (attached_ == nullptr || row < 0) return;
  if (MessageDlg("Delete this bookmark ?", mtConfirmation, {mbOK, mbCancel}) != mrOk) return;
  // The holder's address is read from the item, so this must precede deleting the item.
  FreeBookmarkObject(*attached_->Sndvl, ItemBookmark(row));
  delete ListBox1->takeItem(row);
  // Without the flag SaveState would not pass on the shortened list, and the window would keep the
  // pointer to the freed holder.
  BookmarksChanged = true;
}

void TControlForm::ClearBookmarksBtnClick() {
  if (attached_ == nullptr) return;
  // clear() deletes the items but not what their stored addresses point to, so each holder is
  // freed first.
  for (int row = 0; row < ListBox1->count(); ++row) FreeBookmarkObject(*attached_->Sndvl, ItemBookmark(row));
  ListBox1->clear();
  BookmarksChanged = true;
}

void TControlForm::GotoBookmarkBtnClick() {
  const int row = ListBox1->currentRow();
  if (attached_ == nullptr || row < 0) return;
  if (TBookmarkObject* holder = ItemBookmark(row)) attached_->Sndvl->GotoBookmark(holder->Bookmark);
}

// ---- search ----

void TControlForm::ClearSearchBtnClick() {
  // Only the values are blanked; the two option boxes keep their state. The window learns of it at
  // the next SaveSearchGrid.
  ClearGridColumns(1, 1);
  gridChanged_ = true;
}

// Reads the grid itself, not the stored values. With City "Oslo", Street blank and Age "40",
// Fields becomes "City;Age" and Values an array of two.
bool TControlForm::SearchKeys(std::string& Fields, Variant& Values) {
  TSandrovel& table = *attached_->Sndvl;
  Fields.clear();
  std::vector<Variant> values;
  for (int row = 1; row < RowCount(); ++row) {
    const std::string value = Cell(1, row);
    // A blank cell means the field takes no part in the search, so a search for an empty value
    // cannot be asked for here.
    if (value.empty()) continue;
    const std::string name = Cell(0, row);
    if (!Fields.empty()) Fields += ";";
    Fields += name;
    values.push_back(ConvertSearchValue(value, table.FieldByName(name)->DataType()));
  }
  if (values.empty()) return false;
  Values = values.size() == 1 ? values.front() : Variant::Array(values);
  return true;
}

void TControlForm::SearchBtnClick() {
  if (attached_ == nullptr) return;
  // Locate below takes its options from the window, so the check boxes must be stored before it
  // runs.
  SaveSearchGrid();
  std::string fields;
  Variant keys;
  // With all values blank the button does nothing, not even show the message.
  if (!SearchKeys(fields, keys)) return;
  if (!attached_->Sndvl->Locate(fields, keys, attached_->Search().Options)) {
    MessageDlg("Search not successful", mtInformation, {mbOK});
  }
}

void TControlForm::QuickIndexSearch() {
  if (attached_ == nullptr) return;
  std::string answer;
  if (!Dialogs().InputQuery("Quick search", "Enter criteria for this index (n_**;**)", answer)) return;
  TSandrovel& table = *attached_->Sndvl;
  const TQuickIndexSearch search = ReadQuickIndexSearch(answer, table.getIndexFieldCount());
  if (search.Values.empty()) return;
  // The list is borrowed here for key values instead of field names; ShowRangeGrid loads the names
  // again before it uses them.
  IndexFieldList->Clear();
  for (const std::string& value : search.Values) IndexFieldList->Add(value);
  StartKeyValues = FillKeyArray(*IndexFieldList);
  const std::vector<std::string> keys = KeyArrayPrefix(StartKeyValues, IndexFieldList->Count());
  // The answer itself chooses the kind of search: ReadQuickIndexSearch sets Nearest when it parses
  // the text.
  if (search.Nearest) {
    table.FindNearest(keys);
  } else {
    table.FindKey(keys);
  }
}

// Handles double-clicks that reach the panel itself, such as those on its bare surface; those in
// grid cells open the cell editor instead.
void TControlForm::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  Guarded([this] { QuickIndexSearch(); });
}
