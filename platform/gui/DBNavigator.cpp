// The data navigator's buttons, their actions and their enabling by state.
#include "platform/gui/DBNavigator.h"

#include <QHBoxLayout>

#include "platform/db/DataSet.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/DialogService.h"
#include "platform/gui/GuiGuard.h"

namespace {

// Turns clicks into dataset calls and keeps each button enabled only while its call makes sense. A
// click passes through BtnClick, which runs Act on the linked dataset under the guard and then
// OnClick. In the other direction, the link's data, editing and active notices all lead to
// UpdateButtons, which works out every button's state afresh from the dataset.
struct ButtonLook {
  const char16_t* glyph;
  const char* hint;
};

// Glyphs drawn from the font, hints as the class library words them.
constexpr ButtonLook kLooks[TDBNavigator::kButtonCount] = {
    {u"|\u25C0", "First record"}, {u"\u25C0", "Prior record"}, {u"\u25B6", "Next record"},
    {u"\u25B6|", "Last record"},  {u"+", "Insert record"},     {u"\u2212", "Delete record"},
    {u"\u25B2", "Edit record"},   {u"\u2713", "Post edit"},    {u"\u2717", "Cancel edit"},
    {u"\u21BB", "Refresh data"}};

}  // namespace

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The index i is at once the TNavigateBtn value, the row in kLooks, the slot in buttons_ and the
  // row in the enabled table of UpdateButtons. A new button must take the same position in all of
  // them.
  for (int i = 0; i < kButtonCount; ++i) {
    auto* button = new QToolButton(this);
    button->setText(QString::fromUtf16(kLooks[i].glyph));
    button->setToolTip(QString::fromLatin1(kLooks[i].hint));
    button->setMinimumWidth(25);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(button, &QToolButton::clicked, this, [this, i] { BtnClick(static_cast<TNavigateBtn>(i)); });
    row->addWidget(button);
    buttons_[i] = button;
  }
  // With no field bound, the link drops news about a single field and passes on news about the
  // whole record, such as a scroll.
  link_.OnDataChange = [this] { UpdateButtons(); };
  link_.OnEditingChange = [this] { UpdateButtons(); };
  link_.OnActiveChange = [this] { UpdateButtons(); };
  UpdateButtons();
}

void TDBNavigator::SetDataSource(TDataSource* source) {
  link_.SetDataSource(source);
  UpdateButtons();
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
  // Qt emits no click from a disabled button, but BtnClick can also be called from code, so the
  // rule is applied here too.
  if (!buttons_[button]->isEnabled()) return;
  Guarded([&] {
    // If the action throws, OnClick is skipped. A declined delete returns normally, so OnClick
    // still runs after it.
    Act(button);
    if (OnClick) OnClick(this, button);
  });
}

void TDBNavigator::Act(TNavigateBtn button) {
  TDataSet* ds = link_.DataSet();
  if (ds == nullptr || !link_.Active()) return;
  switch (button) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    case nbInsert: ds->Insert(); break;
    case nbDelete:
      // With ConfirmDelete off, the condition is already true and no dialog is shown.
      if (!ConfirmDelete || MessageDlg("Delete record?", mtConfirmation, {mbOK, mbCancel}) == mrOk) ds->Delete();
      break;
    case nbEdit: ds->Edit(); break;
    case nbPost: ds->Post(); break;
    case nbCancel: ds->Cancel(); break;
    case nbRefresh: ds->Refresh(); break;
  }
}

void TDBNavigator::UpdateButtons() {
  TDataSet* ds = link_.DataSet();
  // Each later use of ds is reached only when active is true, so a null dataset leaves every
  // button disabled.
  const bool active = ds != nullptr && link_.Active();
  const bool editing = active && (ds->State() == dsEdit || ds->State() == dsInsert);
  const bool canModify = active && ds->CanModify();
  const bool up = active && !ds->Bof();
  const bool down = active && !ds->Eof();
  // Rows follow the order of TNavigateBtn. On the first of several modifiable records, not being
  // edited, first, prior, post and cancel are off and the rest are on. Once editing starts, edit
  // and refresh go off while post and cancel come on.
  const bool enabled[kButtonCount] = {up,
                                      up,
                                      down,
                                      down,
                                      canModify,
                                      canModify && !ds->IsEmpty(),
                                      canModify && !editing,
                                      canModify && editing,
                                      canModify && editing,
                                      active && !editing};
  for (int i = 0; i < kButtonCount; ++i) buttons_[i]->setEnabled(enabled[i]);
}
