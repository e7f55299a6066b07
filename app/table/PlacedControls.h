// Check boxes and labels put at fixed places on the search dialogs' pages (the control
// panel and the quick search dialog lay their controls out by coordinates, not layouts).
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

#include "platform/gui/AnsiText.h"

namespace placed_controls {

// A check box named `name` with `caption` on parent, at the rectangle `at`.
inline QCheckBox* Check(QWidget* parent, const char* name, const char* caption, const QRect& at) {
  auto* box = new QCheckBox(AnsiToQString(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(at);
  return box;
}

// A label with `caption` on parent, its top left at (x, y), as large as its text.
inline QLabel* Label(QWidget* parent, const char* caption, int x, int y) {
  auto* label = new QLabel(AnsiToQString(caption), parent);
  label->move(x, y);
  label->adjustSize();
  return label;
}

}  // namespace placed_controls
