// The grid's delegate: painting through the grid, editors only in edit mode.
#include "platform/gui/GridDelegate.h"

#include <QLineEdit>
#include <QPainter>

#include "platform/gui/DBGrid.h"
#include "platform/gui/GuiGuard.h"

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painter->save();
  Guarded([&] { grid_.PaintCell(*painter, option, index); });
  painter->restore();
}

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  bool editing = false;
  Guarded([&] { editing = grid_.BeginCellEdit(index.row(), index.column()); });
  if (!editing) return nullptr;
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setFrame(false);
  grid_.EditorCreated(editor);
  return editor;
}

void TGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  if (grid_.Editor() == editor) grid_.EditorCreated(nullptr);
  QStyledItemDelegate::destroyEditor(editor, index);
}
