// The data navigator: a row of buttons that move through and edit the dataset of its
// data source: first, prior, next, last, insert, delete, edit, post, cancel, refresh.
//
// Buttons are enabled by the dataset's state: none while it is closed; first and
// prior unless at the beginning, next and last unless at the end; insert while the
// dataset can be modified, delete as well when it holds a record; edit when it can be
// modified and is not being edited, post and cancel while it is; refresh unless it is
// being edited. Delete asks "Delete record?" first when ConfirmDelete is set.
#pragma once

#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>

#include "platform/gui/FieldDataLink.h"

class TDataSource;

enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };

class TDBNavigator : public QWidget {
 public:
  using TNavClickEvent = std::function<void(TDBNavigator* sender, TNavigateBtn button)>;
  static constexpr int kButtonCount = nbRefresh + 1;

  explicit TDBNavigator(QWidget* parent = nullptr);

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  bool ConfirmDelete = true;
  // Runs after a button's action has been carried out.
  TNavClickEvent OnClick;

  QToolButton* Button(TNavigateBtn button) const { return buttons_[button]; }
  // Carries out the button's action as a click does (errors go to the application's
  // exception sink). A disabled button does nothing.
  void BtnClick(TNavigateBtn button);

 private:
  void Act(TNavigateBtn button);
  void UpdateButtons();

  TFieldDataLink link_;  // bound to no field: it hears record, scroll and state changes
  std::array<QToolButton*, kButtonCount> buttons_{};
};
