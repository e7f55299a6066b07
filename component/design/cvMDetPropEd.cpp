// The link designer's window and the MasterFields editor.
#include "component/design/cvMDetPropEd.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "component/Sandrovel.h"
#include "platform/design/Designer.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/GuiGuard.h"

namespace {

// Shows the link designer's model in a Qt dialog and writes its result to the MasterFields
// property. Commands that change the joins or the index go through Run, which reports an error and
// then redraws everything from the model, while a row change just updates the model's selection
// and the buttons. Refresh rewrites the widgets with refreshing_ set, so that the rewriting does
// not feed back into the model. modalResult_ records how the session ended, and the property
// editor stores the text only after OK.
QListWidget* NewList(const char* name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

QPushButton* NewButton(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  // Push buttons in a QDialog are auto-default, so a focused one would take the Enter key; with
  // this off, Enter goes to the OK button, which the constructor makes the default.
  button->setAutoDefault(false);
  return button;
}

QLabel* NewLabel(const char* caption, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->setBuddy(buddy);
  return label;
}

void Fill(QListWidget* list, const std::vector<std::string>& items, int selected) {
  list->clear();
  for (const std::string& item : items) list->addItem(AnsiToQString(item));
  // Row -1 leaves the list without a current row. Clearing and selecting can both emit
  // currentRowChanged, so refreshing_ has to be set before this function is called.
  list->setCurrentRow(selected);
}

}  // namespace

TLinkDesForm::TLinkDesForm(TDesigner& designer, QWidget* parent) : QDialog(parent), designer_(designer) {
  setObjectName(QStringLiteral("LinkDesForm"));
  setWindowTitle(QString::fromLatin1(SLinkDesCaption));
  indexCB_ = new QComboBox(this);
  indexCB_->setObjectName(QStringLiteral("IndexCB"));
  detLB_ = NewList("DetLB", this);
  mastLB_ = NewList("MastLB", this);
  joinLB_ = NewList("JoinLB", this);
  addBtn_ = NewButton("AddBtn", "&Add", this);
  deleteBtn_ = NewButton("DeleteBtn", "&Delete", this);
  clearBtn_ = NewButton("ClearBtn", "&Clear", this);
  cancelBtn_ = NewButton("CancelBtn", "Cancel", this);
  okBtn_ = NewButton("BitBtn5", "OK", this);
  okBtn_->setDefault(true);

  auto* grid = new QGridLayout;
  grid->addWidget(NewLabel("Index Fields", indexCB_, this), 0, 0);
  grid->addWidget(indexCB_, 1, 0);
  grid->addWidget(NewLabel("Detail Index fields", detLB_, this), 2, 0);
  grid->addWidget(detLB_, 3, 0);
  grid->addWidget(addBtn_, 3, 1, Qt::AlignTop);
  grid->addWidget(NewLabel("Master fields", mastLB_, this), 2, 2);
  grid->addWidget(mastLB_, 3, 2);
  grid->addWidget(NewLabel("Joined fields", joinLB_, this), 4, 0);
  auto* joinButtons = new QVBoxLayout;
  joinButtons->addWidget(deleteBtn_);
  joinButtons->addWidget(clearBtn_);
  joinButtons->addStretch();
  auto* joinRow = new QHBoxLayout;
  joinRow->addWidget(joinLB_);
  joinRow->addLayout(joinButtons);
  grid->addLayout(joinRow, 5, 0, 1, 3);
  auto* closeRow = new QHBoxLayout;
  closeRow->addStretch();
  closeRow->addWidget(cancelBtn_);
  closeRow->addWidget(okBtn_);
  // Passing this installs the layout on the dialog. addLayout hands the nested layouts to their
  // parent layout, so none of them is deleted by hand.
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(grid);
  outer->addLayout(closeRow);
  resize(440, 400);

  // Tab order as the controls are listed.
  QWidget::setTabOrder(indexCB_, detLB_);
  QWidget::setTabOrder(detLB_, mastLB_);
  QWidget::setTabOrder(mastLB_, joinLB_);
  QWidget::setTabOrder(joinLB_, addBtn_);
  QWidget::setTabOrder(addBtn_, deleteBtn_);
  QWidget::setTabOrder(deleteBtn_, clearBtn_);
  QWidget::setTabOrder(clearBtn_, cancelBtn_);
  QWidget::setTabOrder(cancelBtn_, okBtn_);

  // The activated signal comes from a user's choice and not from setCurrentIndex, so this handler
  // needs no refreshing_ check, unlike the list handlers below.
  connect(indexCB_, &QComboBox::activated, this, [this](int item) {
    Run([&] { model_.ChooseIndex(item); });
  });
  // A click in a list only moves the model's selection: the list is not refilled under
  // the click, only the buttons follow.
  connect(detLB_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!refreshing_) Guarded([&] { model_.SelectDetail(row); UpdateButtons(); });
  });
  connect(mastLB_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!refreshing_) Guarded([&] { model_.SelectMaster(row); UpdateButtons(); });
  });
  connect(joinLB_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!refreshing_) Guarded([&] { model_.SelectJoin(row); UpdateButtons(); });
  });
  connect(addBtn_, &QPushButton::clicked, this, [this] { Run([&] { model_.Add(); }); });
  connect(deleteBtn_, &QPushButton::clicked, this, [this] { Run([&] { model_.Delete(); }); });
  connect(clearBtn_, &QPushButton::clicked, this, [this] { Run([&] { model_.Clear(); }); });
  // The button takes the same path as the Escape key, which QDialog also turns into reject().
  connect(cancelBtn_, &QPushButton::clicked, this, [this] { reject(); });
  connect(okBtn_, &QPushButton::clicked, this, [this] { OkClick(); });
}

template <typename Body>
void TLinkDesForm::Run(Body&& body) {
  // The inner try reports a failed command through the designer and lets control go on to Refresh,
  // so the window shows the model's real state after a failure too. Guarded encloses the whole,
  // including an error raised by ShowError or Refresh.
  Guarded([&] {
    try {
      body();
    } catch (const std::exception& e) {
      designer_.ShowError(e.what());
    }
    Refresh();
  });
}

void TLinkDesForm::InitForm(const std::vector<TField*>& masterFields,
                            const std::vector<TField*>& detailFields, TSandrovel& dataset) {
  model_.InitForm(masterFields, detailFields, dataset);
  modalResult_ = mrNone;
  Refresh();
}

void TLinkDesForm::Refresh() {
  // Without this flag the row changes caused by clearing and refilling would reach SelectDetail,
  // SelectMaster and SelectJoin and overwrite the model's selections halfway through the redraw.
  refreshing_ = true;
  indexCB_->clear();
  for (const std::string& item : model_.IndexItems()) indexCB_->addItem(AnsiToQString(item));
  indexCB_->setCurrentIndex(model_.IndexSelected());
  Fill(detLB_, model_.DetailItems(), model_.DetailSelected());
  Fill(mastLB_, model_.MasterItems(), model_.MasterSelected());
  Fill(joinLB_, model_.JoinItems(), model_.JoinSelected());
  UpdateButtons();
  refreshing_ = false;
}

void TLinkDesForm::UpdateButtons() {
  addBtn_->setEnabled(model_.AddEnabled());
  deleteBtn_->setEnabled(model_.DeleteEnabled());
  clearBtn_->setEnabled(model_.ClearEnabled());
}

void TLinkDesForm::OkClick() {
  // Run does not pass a command's error on, so this flag is how OkClick learns the outcome: it
  // stays false when PressOk throws, and the dialog stays open.
  bool accepted = false;
  Run([&] {
    model_.PressOk();
    accepted = true;
  });
  if (accepted) {
    // Set before done(), so a close event arriving later no longer finds mrNone and does not
    // cancel the accepted result.
    modalResult_ = mrOk;
    done(QDialog::Accepted);
  }
}

// Cancelling clears the model's result as well as setting modalResult_. It may run twice when the
// window is closed by its frame, since QDialog::closeEvent calls reject() on a visible dialog; the
// second pass changes nothing.
void TLinkDesForm::reject() {
  model_.PressCancel();
  modalResult_ = mrCancel;
  QDialog::reject();
}

void TLinkDesForm::closeEvent(QCloseEvent* event) {
  // Applies to a session still undecided; once OK or Cancel has set modalResult_, this block
  // leaves the model alone.
  if (modalResult_ == mrNone) {
    model_.PressCancel();
    modalResult_ = mrCancel;
  }
  QDialog::closeEvent(event);
}

TModalResult TLinkDesForm::ExecuteModal() {
  // Cleared so that the outcome of an earlier run cannot be returned for this one.
  modalResult_ = mrNone;
  exec();
  // Any ending other than OK, even one that left mrNone, is reported as mrCancel.
  return modalResult_ == mrOk ? mrOk : mrCancel;
}

void TMasterFieldsProperty::Edit() {
  auto& dataset = dynamic_cast<TSandrovel&>(GetComponent());
  TDataSource* source = dataset.MasterSource();
  if (source == nullptr) throw Exception(SNoMasterSource);
  if (source->DataSet() == nullptr) throw Exception(SMasterSourceNoDataSet);
  std::vector<TField*> master;
  std::vector<TField*> detail;
  // Fills both lists with the dataset's present link, which InitForm turns into the starting
  // joins.
  dataset.GetDetailLinkFields(master, detail);
  TLinkDesForm form(Designer());
  form.InitForm(master, detail, dataset);
  // Both conditions must hold before the property is written, so a cancelled session keeps the old
  // value. An accepted session without joins writes an empty text.
  if (Designer().ShowModal(form) == mrOk && form.OkPressed()) SetStrValue(form.Result());
}
