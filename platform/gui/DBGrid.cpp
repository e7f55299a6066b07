// The data grid: layout of view and scroll bar, columns, the link window as rows,
// dataset moves from keys, wheel, clicks and the scroll bar, cell editing, drawing.
#include "platform/gui/DBGrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <algorithm>

#include "platform/core/ScopeExit.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/DialogService.h"
#include "platform/gui/GridDelegate.h"
#include "platform/gui/GridModel.h"
#include "platform/gui/GridView.h"
#include "platform/gui/GuiGuard.h"

namespace {

// Fixed width in pixels of the vertical header, which serves as the record indicator column.
constexpr int kIndicatorWidth = 16;
// Space in pixels around a cell's text; it counts twice in the row height and in the column width,
// once for each side.
constexpr int kCellMargin = 2;

}  // namespace

// Field reads inside body see the record of that window row, because fields read the link's active
// record. The scope guard puts the old row back even when body throws, for instance from a drawing
// handler. The dataset itself does not move.
template <typename Body>
void TDBGrid::AtRow(int row, Body&& body) {
  const int saved = link_.ActiveRecord();
  link_.SetActiveRecord(row);
  const TScopeExit restore([this, saved] { link_.SetActiveRecord(saved); });
  body();
}

// The view, the model and the scroll bar must all exist before the SetFont call near the end: it
// runs UpdateRowCount and Refresh, which use all three. Columns.OnChange is set before that too,
// so later column changes reach the grid.
TDBGrid::TDBGrid(QWidget* parent)
    : QWidget(parent),
      link_(*this),
      options_{dgEditing, dgTitles, dgIndicator, dgColLines, dgRowLines, dgConfirmDelete} {
  view_ = new TGridView(*this, this);
  model_ = new TGridModel(*this);
  model_->setParent(this);
  view_->setModel(model_);
  view_->setItemDelegate(new TGridDelegate(*this, view_));
  view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setFixedWidth(kIndicatorWidth);
  view_->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  view_->horizontalHeader()->setHighlightSections(false);
  view_->horizontalHeader()->setSectionsClickable(false);  // a title click selects nothing
  view_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  scrollBar_->setTracking(false);  // a drag moves the dataset once, when released

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(view_, 1);
  row->addWidget(scrollBar_);
  // Focus given to the grid goes to the view, which is where the keys arrive.
  setFocusProxy(view_);

  connect(scrollBar_, &QScrollBar::actionTriggered, this, [this](int action) {
    Guarded([&] { ScrollAction(action); });
  });
  connect(scrollBar_, &QScrollBar::sliderReleased, this, [this] { Guarded([this] { ScrollReleased(); }); });
  connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int index, int, int size) {
    // Only a resize by the user is stored in the column. While ApplyColumns sets the widths the
    // flag is up, and a section beyond the columns has nothing to store.
    if (applyingColumns_ || index >= columns_.Count()) return;
    // SetWidth reports back through OnChange; with the flag up that report is ignored, so the
    // resize does not start a rebind and a second layout in the middle of a drag.
    applyingColumns_ = true;
    Guarded([&] { columns_.Items(index)->SetWidth(size); });
    applyingColumns_ = false;
  });
  columns_.OnChange = [this](TColumn* column) {
    if (applyingColumns_) return;
    // A null column stands for a change of the column set as a whole, which needs a rebuild; a
    // change within one column only needs rebinding and a new layout.
    if (column == nullptr) {
      RebuildColumns();
    } else {
      ColumnChanged();
    }
  };

  SetFont(view_->font());
  ApplyOptions();
  Refresh();
}

TDBGrid::~TDBGrid() {
  // Cut off first, so that no column change during the teardown calls back into the grid.
  columns_.OnChange = nullptr;
  // The link is detached while the view and the model still exist, since the link's news ends in
  // methods that use them.
  link_.SetDataSource(nullptr);
  // The view and the model read the columns and the link, which die before the
  // QWidget part closes the window: they go first.
  delete view_;
  delete model_;
}

void TDBGrid::SetDataSource(TDataSource* source) {
  // The link gets its source first, then the number of rows it has to buffer, and last the columns
  // are rebuilt from the new dataset and the cached record count is dropped.
  link_.SetDataSource(source);
  UpdateRowCount();
  LinkActiveChanged();
}

void TDBGrid::SetOptions(TDBGridOptions options) {
  options_ = options;
  ApplyOptions();
}

QFont TDBGrid::Font() const { return view_->font(); }

void TDBGrid::SetFont(const QFont& font) {
  view_->setFont(font);
  view_->verticalHeader()->setFont(font);
  // The style's own minimum section size could keep rows taller than DefaultRowHeight, and
  // VisibleRowCount would then count rows that do not fit.
  view_->verticalHeader()->setMinimumSectionSize(1);
  view_->verticalHeader()->setDefaultSectionSize(DefaultRowHeight());
  // A new font changes the row height and so the number of records the link has to buffer.
  UpdateRowCount();
  view_->viewport()->update();
}

QFont TDBGrid::TitleFont() const { return view_->horizontalHeader()->font(); }

void TDBGrid::SetTitleFont(const QFont& font) { view_->horizontalHeader()->setFont(font); }

int TDBGrid::SelectedIndex() const {
  const QModelIndex current = view_->currentIndex();
  // Without a current cell this gives 0 when there are columns and -1 when there are none: with
  // three columns min(0, 2) is 0, with none min(0, -1) is -1.
  return current.isValid() ? current.column() : std::min(0, columns_.Count() - 1);
}

void TDBGrid::SetSelectedIndex(int index) {
  if (index < 0 || index >= columns_.Count()) return;
  // The cell is chosen on the active record's row, so only the column changes and the dataset
  // stays where it is. An index out of range is ignored.
  const int row = std::max(0, link_.ActiveRecord());
  if (row < model_->rowCount()) view_->setCurrentIndex(model_->index(row, index));
}

TField* TDBGrid::SelectedField() const { return ColumnField(SelectedIndex()); }

TField* TDBGrid::ColumnField(int column) const {
  return column >= 0 && column < columns_.Count() ? columns_.Items(column)->Field() : nullptr;
}

// The QPointer turns null when the editor widget is destroyed, and the cast gives null for an
// editor of another kind. While a pick list is open this is therefore null, and EditorMode is
// false.
QLineEdit* TDBGrid::InplaceEditor() const { return qobject_cast<QLineEdit*>(editor_.data()); }

QComboBox* TDBGrid::PickListEditor() const { return qobject_cast<QComboBox*>(editor_.data()); }

int TDBGrid::ClientWidth() const {
  return view_->viewport()->width() + (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
}

int TDBGrid::VisibleRowCount() const {
  // Counts whole rows only: a viewport of 205 pixels with rows of 20 gives 10. At least one row is
  // reported, so the link's window is never set to zero records.
  return std::max(1, view_->viewport()->height() / DefaultRowHeight());
}

// A font 16 pixels high gives rows of 20.
int TDBGrid::DefaultRowHeight() const { return QFontMetrics(view_->font()).height() + 2 * kCellMargin; }

// ---- drawing ---------------------------------------------------------------------

void TDBGrid::DefaultDrawColumnCell(QPainter& painter, const QRect& rect, int, TColumn* column,
                                    TGridDrawState state) {
  const QPalette& pal = view_->palette();
  // The highlight needs the focus as well, so in a grid without the focus the current cell is
  // drawn like the others.
  const bool selected = state.Contains(gdSelected) && state.Contains(gdFocused);
  painter.fillRect(rect, selected ? pal.highlight() : pal.base());
  TField* field = column != nullptr ? column->Field() : nullptr;
  // A column without a field still gets its background, filled just above.
  if (field == nullptr) return;
  Qt::Alignment align = Qt::AlignLeft;
  if (field->Alignment() == taRightJustify) align = Qt::AlignRight;
  if (field->Alignment() == taCenter) align = Qt::AlignHCenter;
  painter.save();
  // Long text is cut at the cell's edge instead of running into the next cell. The save and
  // restore around it keep the clip, font and pen away from the caller's painter.
  painter.setClipRect(rect);
  painter.setFont(view_->font());
  painter.setPen(selected ? pal.highlightedText().color() : pal.text().color());
  painter.drawText(rect.adjusted(kCellMargin, 0, -kCellMargin, 0), align | Qt::AlignVCenter,
                   AnsiToQString(field->DisplayText()));
  painter.restore();
}

void TDBGrid::DrawFocusRect(QPainter& painter, const QRect& rect) {
  QStyleOptionFocusRect option;
  option.initFrom(view_);
  option.rect = rect.adjusted(0, 0, -1, -1);
  option.backgroundColor = view_->palette().highlight().color();
  view_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, view_);
}

void TDBGrid::PaintCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (!link_.Active() || index.column() >= columns_.Count()) return;
  TColumn* column = columns_.Items(index.column());
  // The last pixel column and row are kept free for the grid lines drawn at the end: with both
  // line options a section of 100 by 20 leaves a cell of 99 by 19.
  const QRect cell = option.rect.adjusted(0, 0, options_.Contains(dgColLines) ? -1 : 0,
                                          options_.Contains(dgRowLines) ? -1 : 0);
  TGridDrawState state;
  // Must be worked out before AtRow: inside it ActiveRecord is the row being painted, so every row
  // would look like the current one.
  const bool current = index.row() == link_.ActiveRecord() && index.column() == SelectedIndex();
  state.Set(gdSelected, current);
  state.Set(gdFocused, current && view_->hasFocus());
  AtRow(index.row(), [&] {
    if (DefaultDrawing) {
      DefaultDrawColumnCell(painter, cell, index.column(), column, state);
    } else {
      // With default drawing off the handler still starts on a cleared background.
      painter.fillRect(cell, view_->palette().base());
    }
    if (OnDrawColumnCell) OnDrawColumnCell(this, painter, cell, index.column(), column, state);
  });
  // Drawn after the handler, so that the handler's painting does not cover the focus rectangle.
  if (DefaultDrawing && state.Contains(gdFocused)) DrawFocusRect(painter, cell);
  painter.setPen(view_->palette().mid().color());
  const QRect r = option.rect;
  if (options_.Contains(dgRowLines)) painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  if (options_.Contains(dgColLines)) painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// ---- cells -----------------------------------------------------------------------

std::string TDBGrid::CellText(int row, int column, bool forEdit) {
  TField* field = ColumnField(column);
  if (field == nullptr || !link_.Active()) return {};
  std::string text;
  // The edit text is what an editor starts from, the display text is what the cell shows; both are
  // read with the link on the asked row.
  AtRow(row, [&] { text = forEdit ? field->Text() : field->DisplayText(); });
  return text;
}

bool TDBGrid::CellEditable(int column) const {
  // Checks the grid's option, then the link, then the field; blob fields are never edited in a
  // cell.
  if (!options_.Contains(dgEditing) || !link_.Active() || link_.ReadOnly()) return false;
  const TField* field = ColumnField(column);
  return field != nullptr && !field->IsBlob() && field->CanModify();
}

bool TDBGrid::BeginCellEdit(int row, int column) {
  // Only the active record can be edited, so a click on another row must have moved the dataset
  // before an editor can open there.
  if (row != link_.ActiveRecord() || !CellEditable(column)) return false;
  if (!link_.Editing()) link_.Edit();
  // Asks the link again instead of assuming that Edit worked; false keeps the editor from opening
  // on a dataset that did not enter edit mode.
  return link_.Editing();
}

bool TDBGrid::WriteCell(int row, int column, const std::string& text) {
  TField* field = ColumnField(column);
  // Text from an editor whose row is no longer the active record is refused; it would otherwise
  // land in a different record.
  if (field == nullptr || row != link_.ActiveRecord()) return false;
  // An editor closed without a change leaves the record unmodified (nothing to post).
  if (text == field->Text()) return true;
  if (!link_.Editing() && !link_.Edit()) return false;
  field->SetText(text);
  return true;
}

void TDBGrid::CommitEditor() {
  // Works on a plain copy of the pointer, as closing the editor can clear editor_ during the call.
  if (QWidget* editor = editor_) view_->CommitAndClose(editor);
}

void TDBGrid::DropEditor() {
  if (QWidget* editor = editor_) view_->CloseWithoutCommit(editor);
}

// ---- the link's news ---------------------------------------------------------------

void TDBGrid::LinkActiveChanged() {
  // The count belonged to the dataset as it was before; -1 makes UpdateScrollBar read it again.
  recordCount_ = -1;
  if (!link_.Active()) DropEditor();
  RebuildColumns();
}

void TDBGrid::LinkLayoutChanged() { RebuildColumns(); }

void TDBGrid::LinkDataChanged(bool countMayChange) {
  // A plain scroll or field change keeps the cached count, so moving through the records does not
  // ask for RecordCount each time.
  if (countMayChange) recordCount_ = -1;
  Refresh();
}

void TDBGrid::LinkFocusField(TField* field) {
  for (int i = 0; i < columns_.Count(); ++i) {
    // The first column bound to the field wins; a field without a column changes neither the cell
    // nor the focus.
    if (columns_.Items(i)->Field() == field) {
      SetSelectedIndex(i);
      view_->setFocus();
      return;
    }
  }
}

void TDBGrid::LinkEditingChanged() {
  // Once edit mode is over, after a post or a cancel, the text left in an editor has no edit to go
  // into, so it is closed without a commit.
  if (!link_.Editing()) DropEditor();
  Refresh();
}

// Commits instead of dropping, so text still in the open editor reaches its field when the link
// asks for pending changes.
void TDBGrid::LinkUpdateData() { CommitEditor(); }

// ---- columns and options ---------------------------------------------------------

int TDBGrid::DefaultColumnWidth(TField* field) const {
  const QFontMetrics cells(view_->font());
  const QFontMetrics titles(view_->horizontalHeader()->font());
  // The wider of data and title decides. A display width of 10 with digits 7 pixels wide gives 70;
  // with a title of 50 the column becomes 70 + 4 + 2 = 76 pixels.
  const int data = field->DisplayWidth() * cells.horizontalAdvance(QLatin1Char('0'));
  const int title = titles.horizontalAdvance(AnsiToQString(field->DisplayName()));
  return std::max(data, title) + 2 * kCellMargin + 2;
}

void TDBGrid::RebuildColumns() {
  // The editor goes first, because the column it belongs to may not survive the rebuild.
  DropEditor();
  columns_.Rebuild(link_.Active() ? link_.DataSet() : nullptr,
                   [this](TField* field) { return DefaultColumnWidth(field); });
  // The model has to take over the new column count before the widths are applied, since
  // ApplyColumns stops at the model's count.
  Refresh();
  ApplyColumns();
}

void TDBGrid::ColumnChanged() {
  // The columns stay and are only bound to their fields again, so a changed field name takes
  // effect without losing the other settings.
  columns_.Bind(link_.Active() ? link_.DataSet() : nullptr);
  Refresh();
  ApplyColumns();
  // The header reads its titles through the model and has to be told. Without columns the last
  // index would be -1, hence the check.
  if (model_->columnCount() > 0) emit model_->headerDataChanged(Qt::Horizontal, 0, model_->columnCount() - 1);
}

void TDBGrid::ApplyColumns() {
  // Marks the resizes below as the grid's own, so the sectionResized handler does not write them
  // back into the columns.
  applyingColumns_ = true;
  for (int i = 0; i < columns_.Count() && i < model_->columnCount(); ++i) {
    view_->horizontalHeader()->resizeSection(i, columns_.Items(i)->Width());
  }
  applyingColumns_ = false;
}

void TDBGrid::ApplyOptions() {
  view_->horizontalHeader()->setVisible(options_.Contains(dgTitles));
  view_->verticalHeader()->setVisible(options_.Contains(dgIndicator));
  // Showing or hiding the title row changes the viewport's height, and with it the number of rows
  // that fit.
  UpdateRowCount();
  view_->viewport()->update();
}

// ---- rows, the current cell and the scroll bar ----------------------------------------

void TDBGrid::Refresh() {
  // Remembered before the model refreshes, which can lose the current cell; the column is selected
  // again below if it still exists.
  const int column = SelectedIndex();
  const int oldColumns = model_->columnCount();
  model_->Refresh();
  // Sections that were just added have the header's default width until the columns' widths are
  // applied.
  if (model_->columnCount() != oldColumns) ApplyColumns();
  SyncCurrentCell();
  if (column >= 0 && column < columns_.Count() && view_->currentIndex().column() != column) {
    SetSelectedIndex(column);
  }
  UpdateScrollBar();
  view_->viewport()->update();
}

void TDBGrid::SyncCurrentCell() {
  if (!link_.Active() || model_->rowCount() == 0 || model_->columnCount() == 0) return;
  // The active record can lie outside the rows the model has at the moment, so it is brought into
  // range before an index is made from it.
  const int row = std::clamp(link_.ActiveRecord(), 0, model_->rowCount() - 1);
  const QModelIndex current = view_->currentIndex();
  const int column = current.isValid() ? current.column() : 0;
  if (current.isValid() && current.row() == row) return;
  // While this is set, ViewCurrentChanged does not take the new current cell for a user's click
  // and does not move the dataset. A change of column is still reported to OnColEnter.
  syncing_ = true;
  view_->selectionModel()->setCurrentIndex(model_->index(row, column), QItemSelectionModel::ClearAndSelect);
  syncing_ = false;
}

void TDBGrid::UpdateScrollBar() {
  const QSignalBlocker quiet(scrollBar_);
  TDataSet* ds = link_.DataSet();
  if (!link_.Active() || ds == nullptr || ds->IsEmpty()) {
    scrollBar_->setRange(0, 0);
    scrollBar_->setEnabled(false);
    return;
  }
  scrollBar_->setEnabled(true);
  // A record being inserted has no number yet; -1 leads to the three-position bar below.
  const int recNo = ds->State() == dsInsert ? -1 : ds->RecNo();
  if (recordCount_ < 0) recordCount_ = ds->RecordCount();
  const int count = recordCount_;
  if (recNo > 0 && count > 0) {
    scrollBar_->setRange(0, count - 1);
    scrollBar_->setPageStep(VisibleRowCount());
    // RecNo counts from 1 and the bar from 0: record 5 of 20 gives the range 0 to 19 and the value
    // 4. The min keeps the value in range when RecNo is above the cached count.
    scrollBar_->setValue(std::min(recNo, count) - 1);
    return;
  }
  // Without record numbers: top, middle or bottom.
  scrollBar_->setRange(0, 2);
  scrollBar_->setPageStep(1);
  // Bof is asked first, so a dataset that is at both ends at once shows the top position.
  scrollBar_->setValue(ds->Bof() ? 0 : ds->Eof() ? 2 : 1);
}

void TDBGrid::UpdateRowCount() {
  // New rows can bring or remove the horizontal scroll bar, which changes the room for
  // rows once more: repeat until the count holds (it settles at once in practice).
  for (int round = 0; round < 3; ++round) {
    const int rows = VisibleRowCount();
    // The first round always sets the count and refreshes, even if nothing changed; later rounds
    // stop as soon as the count holds, and the limit of three ends a layout that keeps switching.
    if (round > 0 && rows == link_.BufferCount()) break;
    link_.SetBufferCount(rows);
    Refresh();
  }
}

void TDBGrid::MoveBy(int distance) {
  // A missing or inactive dataset and a distance of 0 are ignored here, so callers pass on their
  // distance unchecked.
  if (TDataSet* ds = link_.DataSet(); ds != nullptr && link_.Active() && distance != 0) ds->MoveBy(distance);
}

void TDBGrid::MoveToPosition(int position) {
  TDataSet* ds = link_.DataSet();
  if (ds == nullptr || !link_.Active()) return;
  // Both ends use First and Last, which need no record numbers and also hold when the cached count
  // is out of date.
  if (position <= scrollBar_->minimum()) {
    ds->First();
  } else if (position >= scrollBar_->maximum()) {
    ds->Last();
  } else if (scrollBar_->maximum() > 2 || ds->RecNo() > 0) {
    // The bar counts from 0, RecNo from 1: from record 5 to position 9 the distance is 9 + 1 - 5 =
    // 5, which ends on record 10. A range of 0 to 2 can also be the bar without record numbers;
    // there RecNo is not positive and the middle position moves nothing.
    MoveBy(position + 1 - ds->RecNo());
  }
}

void TDBGrid::ScrollAction(int action) {
  TDataSet* ds = link_.DataSet();
  if (ds == nullptr || !link_.Active()) return;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: MoveBy(1); break;
    case QAbstractSlider::SliderSingleStepSub: MoveBy(-1); break;
    case QAbstractSlider::SliderPageStepAdd: MoveBy(VisibleRowCount()); break;
    case QAbstractSlider::SliderPageStepSub: MoveBy(-VisibleRowCount()); break;
    case QAbstractSlider::SliderToMinimum: ds->First(); break;
    case QAbstractSlider::SliderToMaximum: ds->Last(); break;
    // Returning here also skips UpdateScrollBar, which would pull the thumb back to the current
    // record while it is being dragged.
    default: return;  // a drag moves the dataset when released
  }
  // Qt has moved the slider position but sets the value from it only after this signal. Setting
  // the bar from the dataset now makes it show where the dataset really went, for example when a
  // step at the last record moved nothing.
  UpdateScrollBar();
}

void TDBGrid::ScrollReleased() {
  // With tracking off the bar's value is still the old one when this signal comes; only
  // sliderPosition has the place where the thumb was released.
  MoveToPosition(scrollBar_->sliderPosition());
  UpdateScrollBar();
}

// ---- the view's events -------------------------------------------------------------

bool TDBGrid::ViewKeyPress(QKeyEvent* event) {
  TDataSet* ds = link_.DataSet();
  // False leaves the key to the view's own handling, true means the grid has dealt with it.
  if (ds == nullptr || !link_.Active()) return false;
  const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
  switch (event->key()) {
    case Qt::Key_Up: MoveBy(-1); return true;
    case Qt::Key_Down: MoveBy(1); return true;
    case Qt::Key_PageUp: MoveBy(-VisibleRowCount()); return true;
    case Qt::Key_PageDown: MoveBy(VisibleRowCount()); return true;
    case Qt::Key_Home:
      // Home and End without Ctrl stay with the view; with Ctrl they go to the first and last
      // record.
      if (!ctrl) return false;
      ds->First();
      return true;
    case Qt::Key_End:
      if (!ctrl) return false;
      ds->Last();
      return true;
    case Qt::Key_Insert:
      if (!options_.Contains(dgEditing)) return false;
      ds->Insert();
      return true;
    case Qt::Key_Delete:
      if (!options_.Contains(dgEditing)) return false;
      DeleteRecord();
      return true;
    case Qt::Key_Escape:
      ds->Cancel();
      return true;
    default: break;
  }
  const QString typed = event->text();
  if (OnKeyPress && !typed.isEmpty() && typed.at(0).isPrint()) {
    // The handler gets the character as one Windows-1252 byte. Afterwards only a zero matters:
    // with any other value the event goes on as it was typed.
    char key = QStringToAnsi(typed.left(1)).front();
    OnKeyPress(this, key);
    if (key == 0) return true;
  }
  return false;
}

bool TDBGrid::EditorKeyPress(QKeyEvent* event) {
  const QString typed = event->text();
  // The key that opened the editor passed the hook in the view already.
  if (viewKey_ || !OnKeyPress || typed.isEmpty() || !typed.at(0).isPrint()) return false;
  TField* field = SelectedField();
  // Kept to find out whether the handler changed the field; the open editor is loaded again only
  // then, so text being typed is not overwritten for every key.
  const std::string before = field != nullptr ? field->Text() : std::string();
  char key = QStringToAnsi(typed.left(1)).front();
  OnKeyPress(this, key);
  // A handler that set the field itself: the open editor shows the new value.
  if (field != nullptr && editor_ != nullptr && field->Text() != before) {
    view_->itemDelegate()->setEditorData(editor_, view_->currentIndex());
  }
  return key == 0;
}

void TDBGrid::DeleteRecord() {
  TDataSet* ds = link_.DataSet();
  // The caller has made sure that there is an active dataset. An empty or read-only one is left
  // alone before any question is asked.
  if (ds->IsEmpty() || !ds->CanModify()) return;
  if (options_.Contains(dgConfirmDelete) && MessageDlg("Delete record?", mtConfirmation, {mbOK, mbCancel}) != mrOk) {
    return;
  }
  ds->Delete();
}

void TDBGrid::ViewWheel(int steps) { MoveBy(steps); }

void TDBGrid::ViewCurrentChanged(int row, int column) {
  // Compared with the last reported column, so moving between rows does not fire OnColEnter. It
  // starts at -1, so the first current cell is reported.
  if (column != enteredColumn_) {
    enteredColumn_ = column;
    if (OnColEnter) OnColEnter(this);
  }
  if (syncing_ || !link_.Active()) return;
  const int active = link_.ActiveRecord();
  if (row != active) {
    try {
      // Rows are window positions, so their difference is the distance in records: a click on row
      // 7 with row 3 active moves by 4.
      MoveBy(row - active);
    } catch (...) {
      // Leaving a record posts it, and that can fail. The view has already moved to the clicked
      // row, so it is set back to the record that is still current before the exception goes on.
      SyncCurrentCell();
      throw;
    }
  }
  // The window may have scrolled during the move, leaving the active record on another row than
  // the clicked one.
  SyncCurrentCell();
  view_->viewport()->update();
}

// A new height changes how many records fit, so the link's window is resized with the grid.
void TDBGrid::ViewResized() { UpdateRowCount(); }

void TDBGrid::ViewDoubleClicked() {
  if (OnDblClick) OnDblClick(this);
}

void TDBGrid::ViewContextMenu(const QPoint& globalPos) {
  if (popupMenu_ != nullptr) popupMenu_->exec(globalPos);
}
