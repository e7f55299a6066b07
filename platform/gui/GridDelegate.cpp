// The grid's delegate: painting through the grid, editors only in edit mode.
#include "platform/gui/GridDelegate.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "platform/gui/AnsiText.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/GuiGuard.h"

// Paints and edits cells for the grid's view, leaving the decisions to the grid. An edit starts in
// createEditor, which builds a widget only after BeginCellEdit agrees and then reports it through
// EditorCreated; destroyEditor withdraws that report. In between, eventFilter offers key presses
// to the grid before the stock handling sees them.
void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painter->save();
  Guarded([&] { grid_.PaintCell(*painter, option, index); });
  painter->restore();
}

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  bool editing = false;
  // A start that raises leaves editing false, so it ends without an editor, just like a refusal.
  Guarded([&] { editing = grid_.BeginCellEdit(index.row(), index.column()); });
  if (!editing) return nullptr;
  const TColumn* column = index.column() < grid_.columns_.Count() ? grid_.columns_.Items(index.column()) : nullptr;
  if (column != nullptr && !column->PickList().empty()) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setFrame(false);
    for (const std::string& item : column->PickList()) combo->addItem(AnsiToQString(item));
    // The view filters the editor's own events; the typed keys reach its line edit.
    combo->lineEdit()->installEventFilter(const_cast<TGridDelegate*>(this));
    grid_.EditorCreated(combo);
    return combo;
  }
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setFrame(false);
  grid_.EditorCreated(editor);
  return editor;
}

void TGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  // The grid forgets the editor before the base class disposes of it; the comparison keeps a
  // different editor registered.
  if (grid_.Editor() == editor) grid_.EditorCreated(nullptr);
  QStyledItemDelegate::destroyEditor(editor, index);
}

bool TGridDelegate::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    bool swallowed = false;
    Guarded([&] { swallowed = grid_.EditorKeyPress(static_cast<QKeyEvent*>(event)); });
    if (swallowed) return true;
  }
  // The line edit inside a drop-down editor is no editor of the view's own.
  if (auto* line = qobject_cast<QLineEdit*>(object); line != nullptr && qobject_cast<QComboBox*>(line->parent())) {
    // The base filter would commit or close the object it is given as the editor, and this line
    // edit is only a part of one.
    return false;
  }
  return QStyledItemDelegate::eventFilter(object, event);
}
