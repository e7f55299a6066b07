// The data grid: the records of a dataset as rows, its fields as columns.
//
// The grid shows only the rows of its data link's window: the records the dataset
// buffers for it, as many as fit the grid's height. It never asks the dataset for a
// record by position. Its vertical scroll bar is its own and is driven by the dataset:
// its position is the current record's RecNo out of RecordCount when the dataset
// numbers its records, else one of three positions (first, somewhere between, last).
// Scroll bar steps, pages and drags, the arrow and page keys and the mouse wheel move
// the dataset (MoveBy, First, Last), and the link window follows the current record,
// so scrolling moves the current record as in every data grid. Clicking a row makes
// it the current record.
//
// Editing a cell puts the dataset into edit mode; the typed text is written into the
// field when the cell editor closes, and the record is posted when the current record
// leaves the row (the dataset posts on every move). Insert inserts a record; Delete
// and Ctrl+Delete delete the current one (after "Delete record?" with the
// dgConfirmDelete option); Escape cancels the edit.
//
// Drawing: with DefaultDrawing each cell shows its field's display text; then
// OnDrawColumnCell, when set, draws over it, with the link's active record on the row
// of the cell, so the handler reads that row's fields. With DefaultDrawing off, only
// the handler draws (it calls DefaultDrawColumnCell for cells it leaves alone). Row
// and column lines follow the dgRowLines and dgColLines options, the title row
// dgTitles, the record indicator dgIndicator.
//
// Every handler of the grid hands its exceptions to the application's exception sink.
#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/core/Set.h"
#include "platform/gui/GridColumns.h"
#include "platform/gui/GridDataLink.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QScrollBar;
class QKeyEvent;
class QPainter;
class QStyleOptionViewItem;
class QModelIndex;
class TDataSource;
class TGridModel;
class TGridView;

enum TDBGridOption { dgEditing, dgTitles, dgIndicator, dgColLines, dgRowLines, dgConfirmDelete };
using TDBGridOptions = TSet<TDBGridOption>;

enum TGridDrawStateFlag { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateFlag>;

class TDBGrid : public QWidget {
 public:
  using TDrawColumnCellEvent = std::function<void(TDBGrid* sender, QPainter& painter, const QRect& rect,
                                                  int dataCol, TColumn* column, TGridDrawState state)>;
  using TKeyPressEvent = std::function<void(TDBGrid* sender, char& key)>;
  using TNotifyEvent = std::function<void(TDBGrid* sender)>;

  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  TGridDataLink& DataLink() { return link_; }
  TDBGridColumns& Columns() { return columns_; }

  TDBGridOptions Options() const { return options_; }
  void SetOptions(TDBGridOptions options);
  bool DefaultDrawing = true;
  TDrawColumnCellEvent OnDrawColumnCell;
  // A key that types a character (Windows-1252), before the grid handles it; setting
  // key to 0 swallows it. It also runs for the keys typed into an open cell editor,
  // before the editor sees them.
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnDblClick;
  // The current cell moved to another column (SelectedIndex is the new one).
  TNotifyEvent OnColEnter;
  void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }

  // The font of the cells and of the title row.
  QFont Font() const;
  void SetFont(const QFont& font);
  QFont TitleFont() const;
  void SetTitleFont(const QFont& font);

  // The column of the current cell, and its field (null without columns).
  int SelectedIndex() const;
  void SetSelectedIndex(int index);
  TField* SelectedField() const;
  // The cell editor while a cell is being edited, else null.
  QLineEdit* InplaceEditor() const;
  bool EditorMode() const { return InplaceEditor() != nullptr; }
  // The drop-down editor of a column with a pick list while its cell is being edited,
  // else null.
  QComboBox* PickListEditor() const;
  // Width available to the columns and the indicator, in pixels.
  int ClientWidth() const;
  // How many record rows fit the grid (the link's buffer count).
  int VisibleRowCount() const;
  int DefaultRowHeight() const;

  // Draws a cell as the grid does by default: background (highlighted when selected)
  // and the field's display text, aligned as the field asks.
  void DefaultDrawColumnCell(QPainter& painter, const QRect& rect, int dataCol, TColumn* column,
                             TGridDrawState state);
  // Draws the dotted rectangle of the focused cell.
  void DrawFocusRect(QPainter& painter, const QRect& rect);

  QScrollBar* VerticalScrollBar() const { return scrollBar_; }
  TGridView* View() const { return view_; }

 private:
  friend class TGridDataLink;
  friend class TGridModel;
  friend class TGridView;
  friend class TGridDelegate;

  // ---- from the data link ----
  void LinkActiveChanged();
  // countMayChange: records may have come or gone (not a mere scroll or field change).
  void LinkDataChanged(bool countMayChange);
  void LinkEditingChanged();
  void LinkLayoutChanged();
  void LinkUpdateData();
  void LinkFocusField(TField* field);

  // ---- from the view, the model and the delegate ----
  bool ViewKeyPress(QKeyEvent* event);
  // A key typed into the open cell editor: true when OnKeyPress swallowed it.
  bool EditorKeyPress(QKeyEvent* event);
  void ViewWheel(int steps);
  void ViewCurrentChanged(int row, int column);
  void ViewResized();
  void ViewDoubleClicked();
  void ViewContextMenu(const QPoint& globalPos);
  void PaintCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index);
  bool BeginCellEdit(int row, int column);
  void EditorCreated(QWidget* editor) { editor_ = editor; }
  QWidget* Editor() const { return editor_; }
  bool WriteCell(int row, int column, const std::string& text);
  std::string CellText(int row, int column, bool forEdit);
  bool CellEditable(int column) const;
  // The field of a column, or null (no such column, or a column without a field).
  TField* ColumnField(int column) const;

  // ---- own work ----
  void RebuildColumns();
  // A column's field name, width or title changed.
  void ColumnChanged();
  void ApplyColumns();
  void ApplyOptions();
  void Refresh();
  void SyncCurrentCell();
  void UpdateScrollBar();
  void UpdateRowCount();
  void ScrollAction(int action);
  void ScrollReleased();
  void MoveBy(int distance);
  void MoveToPosition(int position);
  void DeleteRecord();
  void CommitEditor();
  void DropEditor();
  int DefaultColumnWidth(TField* field) const;
  // Runs body with the link's active record on row (restored afterwards).
  template <typename Body>
  void AtRow(int row, Body&& body);

  TGridDataLink link_;
  TDBGridColumns columns_;
  TDBGridOptions options_;
  TGridView* view_;
  TGridModel* model_;
  QScrollBar* scrollBar_;
  QMenu* popupMenu_ = nullptr;
  QPointer<QWidget> editor_;
  int recordCount_ = -1;  // the dataset's RecordCount, read again only when it may change
  bool syncing_ = false;
  bool applyingColumns_ = false;
  int enteredColumn_ = -1;  // the column OnColEnter last reported
  bool viewKey_ = false;    // the view hands the key that opened an editor on to it
};
