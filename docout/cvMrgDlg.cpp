// The merge assistant's window and the component that runs it. See cvMrgDlg.h.
#include "docout/cvMrgDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include "docout/FileNames.h"
#include "docout/cvPrgFrm.h"
#include "platform/core/Application.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/DialogService.h"
#include "platform/gui/GuiGuard.h"
#include "platform/gui/OpenDialog.h"
#include "platform/machine/MachineFolder.h"

namespace {

const char* const WprFindMessages[] = {"Unable to find a word Processor for merging", "Located Word 95",
                                       "Located Word 97", "Located WordPerfect"};
const char* const WprNames[] = {"Unknown", "Word 95", "Word 97", "Word Perfect"};
const char* const SAssistant = "Merge Assistant";

enum { pgFindWPR, pgDocType, pgSetFields, pgOptions, pgFinish };

QString Q(std::string_view text) { return AnsiToQString(text); }
std::string A(const QString& text) { return QStringToAnsi(text); }

// Every item text of a list.
std::vector<std::string> ItemsOf(const QListWidget* list) {
  std::vector<std::string> items;
  for (int i = 0; i < list->count(); ++i) items.push_back(A(list->item(i)->text()));
  return items;
}

// The field of dataSet that an entry of the field lists stands for: the lists show
// display names, and a data source's header holds them too, while the merge needs field
// names.
TField* FieldOfEntry(TDataSet* dataSet, const std::string& entry) {
  if (TField* field = dataSet->FindField(entry)) return field;
  for (int i = 0; i < dataSet->FieldCount(); ++i)
    if (dataSet->Fields()[i]->DisplayName() == entry) return dataSet->Fields()[i];
  return nullptr;
}

bool Contains(const QListWidget* list, const QString& text) {
  return !list->findItems(text, Qt::MatchExactly).isEmpty();
}

// Letters have no place in a record number; every other key passes.
class TNoLetterValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    for (QChar c : input)
      if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return Invalid;
    return Acceptable;
  }
};

// A small picture of the image list: a coloured tile with a short text.
QPixmap Tile(QColor colour, const char* text) {
  QPixmap pixmap(20, 15);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(colour);
  painter.setPen(colour.darker(150));
  painter.drawRoundedRect(QRectF(0.5, 0.5, 19, 14), 3, 3);
  QFont font = painter.font();
  font.setPixelSize(10);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, 20, 15), Qt::AlignCenter, QString::fromLatin1(text));
  return pixmap;
}

// The picture on the summary page: a page with a few lines of text and a merge arrow.
QPixmap SummaryPicture() {
  QPixmap pixmap(112, 220);
  pixmap.fill(QColor(0, 0, 128));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::white);
  painter.setPen(Qt::black);
  painter.drawRect(20, 40, 72, 96);
  painter.setPen(QColor(128, 128, 128));
  for (int y = 54; y < 128; y += 10) painter.drawLine(28, y, 84, y);
  painter.setPen(QPen(Qt::yellow, 3));
  painter.drawLine(56, 150, 56, 190);
  painter.drawLine(46, 180, 56, 192);
  painter.drawLine(66, 180, 56, 192);
  return pixmap;
}

}  // namespace

// ---------------------------------------------------------------- TRadioGroup

TRadioGroup::TRadioGroup(const char* name, const char* caption, const std::vector<const char*>& items,
                         QWidget* parent)
    : QWidget(parent) {
  setObjectName(QString::fromLatin1(name));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  box_ = new QGroupBox(Q(caption), this);
  outer->addWidget(box_);
  auto* layout = new QVBoxLayout(box_);
  layout->setSpacing(2);
  for (const char* item : items) {
    auto* button = new QRadioButton(Q(item), box_);
    layout->addWidget(button);
    buttons_.push_back(button);
    connect(button, &QRadioButton::toggled, this, [this](bool on) {
      if (on && OnClick) Guarded([this] { OnClick(); });
    });
  }
  layout->addStretch();
}

int TRadioGroup::ItemIndex() const {
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

void TRadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < static_cast<int>(buttons_.size())) buttons_[index]->setChecked(true);
}

std::string TRadioGroup::ItemText(int index) const {
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? A(buttons_[index]->text()) : "";
}

// ---------------------------------------------------------------- TwprDlg

TwprDlg::TwprDlg(QWidget* owner) : QDialog(owner), FMerge(new TMerge()) {
  setObjectName(QStringLiteral("wprDlg"));
  setWindowTitle(Q(SAssistant));
  setFixedSize(426, 323);
  FMerge->OnSourceUpdating = [this](int percent, bool& go) { MergeSourceUpdating(percent, go); };
  FMerge->BeforeUpdateSource = [this](TObject* sender) { MergeBeforeUpdateSource(sender); };
  FMerge->AfterUpdateSource = [this](TObject* sender) { MergeAfterUpdateSource(sender); };

  ImageList1 = {Tile(QColor(30, 80, 170), "W"), Tile(QColor(170, 30, 40), "WP"), Tile(QColor(40, 130, 60), "T"),
                Tile(QColor(200, 140, 20), "D"), Tile(QColor(128, 128, 128), "?")};

  PageControl1 = new QStackedWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(0, 0, 426, 262);
  BuildFindPage();
  BuildDocPage();
  BuildFieldsPage();
  BuildOptionsPage();
  BuildFinishPage();

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setGeometry(0, 262, 426, 41);
  BitBtn4 = new QPushButton(QStringLiteral("Cancel"), panel);
  BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
  BitBtn4->setGeometry(8, 8, 75, 25);
  PriorBtn = new QPushButton(QStringLiteral("< &Prior"), panel);
  PriorBtn->setObjectName(QStringLiteral("PriorBtn"));
  PriorBtn->setGeometry(256, 8, 75, 25);
  PriorBtn->setEnabled(false);
  NextBtn = new QPushButton(QStringLiteral("&Next >"), panel);
  NextBtn->setObjectName(QStringLiteral("NextBtn"));
  NextBtn->setGeometry(340, 8, 75, 25);
  NextBtn->setDefault(true);
  connect(BitBtn4, &QPushButton::clicked, this, [this] { Guarded([this] { close(); }); });
  connect(PriorBtn, &QPushButton::clicked, this, [this] { Guarded([this] { PriorBtnClick(); }); });
  connect(NextBtn, &QPushButton::clicked, this, [this] { Guarded([this] { NextBtnClick(); }); });

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  for (int width : {40, 150, 125}) {
    auto* label = new QLabel(StatusBar1);
    label->setFixedWidth(width);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    StatusBar1->addWidget(label);
    StatusPanels.push_back(label);
  }
  StatusPanels[0]->setContentsMargins(6, 0, 0, 0);
  StatusBar1->setGeometry(0, 303, 426, 20);
  UpdateButtons();
  UpdateStatusBar();
}

TwprDlg::~TwprDlg() {
  delete FProgressForm;
  FMerge->Release();
}

void TwprDlg::BuildFindPage() {
  FindWPRPage = new QWidget();
  FindWPRPage->setObjectName(QStringLiteral("FindWPRPage"));
  PageControl1->addWidget(FindWPRPage);
  RG1 = new TRadioGroup("RG1", "Word Processor to use in Merge ",
                        {WprNames[0], WprNames[1], WprNames[2], WprNames[3]}, FindWPRPage);
  RG1->setGeometry(16, 16, 250, 130);
  RG1->SetItemIndex(0);
  RG1->OnClick = [this] { RG1Click(); };
  FindWPRBtn = new QPushButton(QStringLiteral("Find word processor"), FindWPRPage);
  FindWPRBtn->setObjectName(QStringLiteral("FindWPRBtn"));
  FindWPRBtn->setToolTip(QStringLiteral("Locate a suitable word processor"));
  FindWPRBtn->setGeometry(16, 160, 150, 25);
  connect(FindWPRBtn, &QPushButton::clicked, this, [this] { Guarded([this] { FindWPRBtnClick(); }); });
}

void TwprDlg::BuildDocPage() {
  DocTypePage = new QWidget();
  DocTypePage->setObjectName(QStringLiteral("DocTypePage"));
  PageControl1->addWidget(DocTypePage);
  RG2 = new TRadioGroup("RG2", "Document to use in merge ",
                        {"Open an existing document", "Create a blank document",
                         "Create a new document from a template"},
                        DocTypePage);
  RG2->setGeometry(16, 16, 390, 104);
  RG2->SetItemIndex(0);
  RG2->OnClick = [this] { RG2Click(); };
  auto* label = new QLabel(QStringLiteral("File name:"), DocTypePage);
  label->setGeometry(16, 132, 100, 16);
  DocEdit = new QLineEdit(DocTypePage);
  DocEdit->setObjectName(QStringLiteral("DocEdit"));
  DocEdit->setGeometry(16, 150, 300, 23);
  DocSelectBtn = new QPushButton(QStringLiteral("Browse..."), DocTypePage);
  DocSelectBtn->setObjectName(QStringLiteral("DocSelectBtn"));
  DocSelectBtn->setToolTip(QStringLiteral("Select an existing document to open"));
  DocSelectBtn->setGeometry(324, 149, 80, 25);
  connect(DocSelectBtn, &QPushButton::clicked, this, [this] { Guarded([this] { DocSelectBtnClick(); }); });
}

void TwprDlg::BuildFieldsPage() {
  SetFieldsPage = new QWidget();
  SetFieldsPage->setObjectName(QStringLiteral("SetFieldsPage"));
  PageControl1->addWidget(SetFieldsPage);
  auto* label = new QLabel(QStringLiteral("Merge Source File:"), SetFieldsPage);
  label->setGeometry(8, 6, 200, 16);
  SourceNameEdit = new QLineEdit(SetFieldsPage);
  SourceNameEdit->setObjectName(QStringLiteral("SourceNameEdit"));
  SourceNameEdit->setGeometry(8, 23, 320, 23);
  SourceSelectBtn = new QPushButton(QStringLiteral("Browse..."), SetFieldsPage);
  SourceSelectBtn->setObjectName(QStringLiteral("SourceSelectBtn"));
  SourceSelectBtn->setToolTip(QStringLiteral("Choose a data source for the merge"));
  SourceSelectBtn->setGeometry(336, 22, 80, 25);
  auto* group = new QGroupBox(QStringLiteral("Select Data Fields for new document "), SetFieldsPage);
  group->setGeometry(8, 50, 410, 182);
  auto* dsLabel = new QLabel(QStringLiteral("Dataset:"), group);
  dsLabel->setGeometry(8, 24, 56, 16);
  DataSetCB = new QComboBox(group);
  DataSetCB->setObjectName(QStringLiteral("DataSetCB"));
  DataSetCB->setGeometry(64, 20, 200, 23);
  auto* avLabel = new QLabel(QStringLiteral("Available data fields"), group);
  avLabel->setGeometry(8, 48, 166, 16);
  AvLB = new QListWidget(group);
  AvLB->setObjectName(QStringLiteral("AvLB"));
  AvLB->setGeometry(8, 66, 166, 108);
  AvLB->setSortingEnabled(true);
  auto* selLabel = new QLabel(QStringLiteral("Data fields in merge source"), group);
  selLabel->setGeometry(234, 48, 170, 16);
  SelLB = new QListWidget(group);
  SelLB->setObjectName(QStringLiteral("SelLB"));
  SelLB->setGeometry(234, 66, 168, 108);
  SelLB->setSortingEnabled(true);
  const auto button = [group](const char* name, const char* caption, int y) {
    auto* b = new QToolButton(group);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->setGeometry(182, y, 44, 22);
    return b;
  };
  Shr1Btn = button("Shr1Btn", ">", 70);
  Shl1Btn = button("Shl1Btn", "<", 96);
  ShrAllBtn = button("ShrAllBtn", ">>", 122);
  ShlAllBtn = button("ShlAllBtn", "<<", 148);
  RefreshCB = new QCheckBox(QStringLiteral("Use current data for merge"), SetFieldsPage);
  RefreshCB->setObjectName(QStringLiteral("RefreshCB"));
  RefreshCB->setToolTip(QStringLiteral("Select to use current data in data source"));
  RefreshCB->setChecked(true);
  RefreshCB->setGeometry(8, 236, 300, 20);

  connect(SourceSelectBtn, &QPushButton::clicked, this, [this] { Guarded([this] { SourceSelectBtnClick(); }); });
  connect(SourceNameEdit, &QLineEdit::textChanged, this, [this] { Guarded([this] { SourceNameEditChange(); }); });
  connect(DataSetCB, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { DataSetCBChange(); }); });
  connect(Shr1Btn, &QToolButton::clicked, this, [this] { Guarded([this] { AddSelectedField(); }); });
  connect(Shl1Btn, &QToolButton::clicked, this, [this] { Guarded([this] { RemoveSelectedField(); }); });
  connect(ShrAllBtn, &QToolButton::clicked, this, [this] {
    Guarded([this] {
      SelLB->clear();
      for (int i = 0; i < AvLB->count(); ++i) SelLB->addItem(AvLB->item(i)->text());
      if (SelLB->currentRow() < 0 && SelLB->count() > 0) SelLB->setCurrentRow(0);
      UpdateFieldButtons();
    });
  });
  connect(ShlAllBtn, &QToolButton::clicked, this, [this] {
    Guarded([this] {
      SelLB->clear();
      UpdateFieldButtons();
    });
  });
  connect(AvLB, &QListWidget::itemDoubleClicked, this, [this] {
    Guarded([this] {
      if (AvLB->currentItem() != nullptr && !Contains(SelLB, AvLB->currentItem()->text())) AddSelectedField();
    });
  });
  connect(SelLB, &QListWidget::itemDoubleClicked, this, [this] { Guarded([this] { RemoveSelectedField(); }); });
  connect(AvLB, &QListWidget::currentRowChanged, this, [this] { Guarded([this] { UpdateFieldButtons(); }); });
  connect(SelLB, &QListWidget::currentRowChanged, this, [this] { Guarded([this] { UpdateFieldButtons(); }); });
  connect(RefreshCB, &QCheckBox::toggled, this, [this] { Guarded([this] { UpdateFieldButtons(); }); });
}

void TwprDlg::BuildOptionsPage() {
  OptionsPage = new QWidget();
  OptionsPage->setObjectName(QStringLiteral("OptionsPage"));
  PageControl1->addWidget(OptionsPage);
  DestRG = new TRadioGroup("DestRG", "Merge Destination",
                           {"Merge into New Document for preview", "Print without preview",
                            "Update data source only (do not open document)"},
                           OptionsPage);
  DestRG->setGeometry(8, 4, 410, 90);
  DestRG->setToolTip(QStringLiteral("Destination for the merge document"));
  DestRG->SetItemIndex(0);
  ReportStyleLabel = new QLabel(QStringLiteral("Report Style"), OptionsPage);
  ReportStyleLabel->setObjectName(QStringLiteral("ReportStyleLabel"));
  ReportStyleLabel->setGeometry(8, 98, 200, 16);
  PageBreakCB = new QCheckBox(QStringLiteral("Merge records without forcing page breaks"), OptionsPage);
  PageBreakCB->setObjectName(QStringLiteral("PageBreakCB"));
  PageBreakCB->setToolTip(QStringLiteral("Select to create list (catalog) style merges"));
  PageBreakCB->setGeometry(8, 114, 400, 20);
  MergeOptionsGB = new QGroupBox(QStringLiteral("Merge Options "), OptionsPage);
  MergeOptionsGB->setObjectName(QStringLiteral("MergeOptionsGB"));
  MergeOptionsGB->setGeometry(8, 136, 410, 122);
  MergeAllRB = new QRadioButton(QStringLiteral("Merge all records"), MergeOptionsGB);
  MergeAllRB->setObjectName(QStringLiteral("MergeAllRB"));
  MergeAllRB->setGeometry(8, 20, 170, 20);
  MergeAllRB->setChecked(true);
  MergeSelectedRB = new QRadioButton(QStringLiteral("Merge selected records"), MergeOptionsGB);
  MergeSelectedRB->setObjectName(QStringLiteral("MergeSelectedRB"));
  MergeSelectedRB->setGeometry(8, 42, 170, 20);
  auto* from = new QLabel(QStringLiteral("From:"), MergeOptionsGB);
  from->setGeometry(196, 44, 36, 16);
  FromEdit = new QLineEdit(MergeOptionsGB);
  FromEdit->setObjectName(QStringLiteral("FromEdit"));
  FromEdit->setGeometry(234, 41, 50, 23);
  auto* to = new QLabel(QStringLiteral("To:"), MergeOptionsGB);
  to->setGeometry(300, 44, 24, 16);
  ToEdit = new QLineEdit(MergeOptionsGB);
  ToEdit->setObjectName(QStringLiteral("ToEdit"));
  ToEdit->setGeometry(326, 41, 50, 23);
  for (QLineEdit* edit : {FromEdit, ToEdit}) {
    edit->setMaxLength(4);
    edit->setValidator(new TNoLetterValidator(edit));
    edit->installEventFilter(this);
  }
  BlankLineCB = new QCheckBox(QStringLiteral("Suppress blank lines in merge output"), MergeOptionsGB);
  BlankLineCB->setObjectName(QStringLiteral("BlankLineCB"));
  BlankLineCB->setChecked(true);
  BlankLineCB->setGeometry(8, 70, 390, 20);
  KeepRunningCB =
      new QCheckBox(QStringLiteral("Keep word processor running after merge assistant closes"), MergeOptionsGB);
  KeepRunningCB->setObjectName(QStringLiteral("KeepRunningCB"));
  KeepRunningCB->setChecked(true);
  KeepRunningCB->setEnabled(false);
  KeepRunningCB->setGeometry(8, 94, 394, 20);
  DestRG->OnClick = [this] { DestRGClick(); };
  connect(MergeSelectedRB, &QRadioButton::clicked, this, [this] { Guarded([this] { FromEdit->setFocus(); }); });
}

void TwprDlg::BuildFinishPage() {
  FinishPage = new QWidget();
  FinishPage->setObjectName(QStringLiteral("FinishPage"));
  PageControl1->addWidget(FinishPage);
  auto* picture = new QLabel(FinishPage);
  picture->setObjectName(QStringLiteral("Image1"));
  picture->setPixmap(SummaryPicture());
  picture->setGeometry(8, 20, 112, 220);
  auto* group = new QGroupBox(QStringLiteral("Merge summary "), FinishPage);
  group->setGeometry(130, 16, 288, 124);
  const auto label = [group](const char* name, int y) {
    auto* l = new QLabel(group);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(8, y, 272, 18);
    return l;
  };
  DocNameLabel = label("DocNameLabel", 26);
  SourceNameLabel = label("SourceNameLabel", 58);
  RecCountLabel = label("RecCountLabel", 90);
  ResultLabel = new QLabel(FinishPage);
  ResultLabel->setObjectName(QStringLiteral("ResultLabel"));
  ResultLabel->setAlignment(Qt::AlignCenter);
  ResultLabel->setWordWrap(true);
  ResultLabel->setGeometry(130, 150, 288, 90);
}

TModalResult TwprDlg::ExecuteModal() { return exec() == QDialog::Accepted ? mrOk : mrCancel; }

bool TwprDlg::Run() {
  RG1->SetItemIndex(FWprType);
  ShowPage(pgFindWPR);
  Tag = 0;
  Dialogs().ShowModal(*this);
  DisconnectMerge();
  return Tag == 1;
}

void TwprDlg::SetDataSet(TDataSet* DataSet) {
  FDataSet = DataSet;
  AvLB->clear();
  if (DataSet == nullptr) return;
  for (int i = 0; i < DataSet->FieldCount(); ++i) {
    TField* field = DataSet->Fields()[i];
    if (!field->IsBlob()) AvLB->addItem(Q(field->DisplayName()));
  }
}

void TwprDlg::SetWordProcessor(TWprType Value) {
  FWprType = Value;
  RG1->SetItemIndex(Value);
}

void TwprDlg::closeEvent(QCloseEvent* event) {
  Guarded([this] { DisconnectMerge(); });
  QDialog::closeEvent(event);
}

bool TwprDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && (watched == FromEdit || watched == ToEdit))
    Guarded([this] { MergeSelectedRB->setChecked(true); });
  return QDialog::eventFilter(watched, event);
}

void TwprDlg::DisconnectMerge() {
  if (FMerge->GetConnected()) FMerge->SetConnected(false);
}

void TwprDlg::ShowPage(int index) {
  PageControl1->setCurrentIndex(index);
  UpdateButtons();
  UpdateStatusBar();
}

void TwprDlg::NextBtnClick() {
  if (NextBtn->text() == QStringLiteral("&Finish")) {
    FinishMerge();
    return;
  }
  int step = 1;
  switch (PageControl1->currentIndex()) {
    case pgFindWPR:
      if (RG1->ItemIndex() == wtUnknown) {
        MessageDlg(
            "You need to specify a word processor before proceeding.\n\r(Press the 'find' button for the merge "
            "assistant to try and find one for you)",
            mtInformation, {mbOK});
        step = 0;
      }
      break;
    case pgDocType:
      ApplyDocument();
      break;
    case pgSetFields:
      if (RefreshCB->isChecked()) CheckSourceFields();
      if (RG2->ItemIndex() != dtOld) {
        PrepareMerge();
        step = 2;
      }
      break;
    case pgOptions:
      PrepareMerge();
      break;
    default:
      break;
  }
  ShowPage(PageControl1->currentIndex() + step);
}

void TwprDlg::PriorBtnClick() {
  const int current = PageControl1->currentIndex();
  const int back = current == pgFinish && RG2->ItemIndex() != dtOld ? 2 : 1;
  ShowPage(std::max(0, current - back));
}

void TwprDlg::UpdateButtons() {
  const bool last = PageControl1->currentIndex() == PageControl1->count() - 1;
  NextBtn->setText(last ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
  PriorBtn->setEnabled(PageControl1->currentIndex() > 0);
}

void TwprDlg::UpdateStatusBar() {
  switch (PageControl1->currentIndex()) {
    case pgFindWPR:
      for (QLabel* panel : StatusPanels) panel->clear();
      break;
    case pgSetFields: {
      const std::string doc = A(DocEdit->text());
      StatusPanels[1]->setText(Q(doc.empty() ? "(no name)" : ExtractFileName(doc)));
      break;
    }
    case pgOptions:
      if (!SourceNameEdit->text().isEmpty()) StatusPanels[2]->setText(Q(ExtractFileName(A(SourceNameEdit->text()))));
      break;
    default:
      break;
  }
  static const char* const hints[] = {"No word processor selected", "Merge to Word 95", "Merge to Word 97",
                                      "Merge to WordPerfect"};
  const int item = RG1->ItemIndex();
  StatusBar1->setToolTip(Q(hints[item >= 1 && item <= 3 ? item : 0]));
  // Panel 0 shows the word processor's picture.
  const int image = item == wtWordPerfect ? 1 : (item == wtWord95 || item == wtWord97) ? 0 : 4;
  StatusPanels[0]->setPixmap(ImageList1[image]);
  StatusBar1->repaint();
}

void TwprDlg::RG1Click() {
  FWprType = static_cast<TWprType>(std::max(0, RG1->ItemIndex()));
  FindWPRBtn->setEnabled(FWprType == wtUnknown);
  UpdateStatusBar();
}

void TwprDlg::FindWPRBtnClick() {
  const TWprType found = DetectWordProcessor();
  RG1->SetItemIndex(found);
  MessageDlg(WprFindMessages[found], mtInformation, {mbOK});
}

void TwprDlg::RG2Click() {
  const bool named = RG2->ItemIndex() != dtNew;
  DocEdit->setEnabled(named);
  DocSelectBtn->setEnabled(named);
  DocEdit->clear();
}

void TwprDlg::DocSelectBtnClick() {
  TOpenDialog dialog;
  const bool existing = RG2->ItemIndex() == dtOld;
  if (FWprType == wtWordPerfect)
    dialog.Filter = existing ? "WP form file (*.frm)|*.frm" : "word perfect template (*.wpt)|*.wpt";
  else
    dialog.Filter = existing ? "word file (*.doc)|*.doc" : "word template (*.dot)|*.dot";
  if (dialog.Execute()) DocEdit->setText(Q(dialog.FileName));
}

void TwprDlg::ApplyDocument() {
  const std::string doc = A(DocEdit->text());
  if (RG2->ItemIndex() != dtNew && !FileNameExists(doc))
    throw Exception("The document or template specified cannot be found");
  DisconnectMerge();
  FMerge->SetWordProcessor(FWprType);
  FMerge->SetDocType(static_cast<TWprDocType>(RG2->ItemIndex()));
  FMerge->SetDocName(doc);
  FillDataSets();
  if (RG2->ItemIndex() != dtNew) {
    const int found = FMerge->FindSourceFields();
    if (!FMerge->SourceName().empty()) SourceNameEdit->setText(Q(FMerge->SourceName()));
    RefillSelected();
    if (found < 0) {
      MessageDlg("Merge assistant was unable to determine a data source file for this merge document", mtWarning,
                 {mbOK});
      RefreshCB->setChecked(false);
    }
  }
  setWindowTitle(doc.empty() ? Q(std::string(SAssistant) + " [New document]")
                             : Q(std::string(SAssistant) + " [" + ExtractFileName(doc) + "]"));
}

void TwprDlg::FillDataSets() {
  bool more = FMerge->DocType() != dtOld;
  if (FOnNeedDataSet) {
    DataSetCB->clear();
    do {
      std::string name;
      TDataSet* dataSet = nullptr;
      FOnNeedDataSet(FMerge->DocType(), FMerge->DocName(), name, dataSet, more);
      if (dataSet != nullptr)
        DataSetCB->addItem(Q(name.empty() ? dataSet->Name() : name), QVariant::fromValue<void*>(dataSet));
    } while (more);
  }
  if (DataSetCB->count() == 0 && FDataSet != nullptr)
    DataSetCB->addItem(Q(FDataSetName.empty() ? FDataSet->Name() : FDataSetName),
                       QVariant::fromValue<void*>(FDataSet));
  if (DataSetCB->currentIndex() < 0 && DataSetCB->count() > 0) DataSetCB->setCurrentIndex(0);
  DataSetCBChange();
}

void TwprDlg::DataSetCBChange() {
  if (DataSetCB->currentIndex() >= 0) {
    auto* dataSet = static_cast<TDataSet*>(DataSetCB->currentData().value<void*>());
    if (dataSet != nullptr) SetDataSet(dataSet);
  }
  UpdateFieldButtons();
}

void TwprDlg::SourceSelectBtnClick() {
  TOpenDialog dialog;
  dialog.Title = "Select merge data source";
  if (FWprType == wtWordPerfect) {
    dialog.Filter = "WP merge data file (*.dat)|*.dat";
    dialog.DefaultExt = "dat";
  } else {
    dialog.Filter = "source text file (*.txt)|*.txt";
    dialog.DefaultExt = "txt";
  }
  const std::string current = A(SourceNameEdit->text());
  if (!current.empty()) {
    // The dialog shows host folders: a Windows path's folder is found on the machine.
    const std::string folder = ExtractFilePath(current);
    try {
      dialog.InitialDir = HostFileName(folder);
    } catch (const EMachinePath&) {
      dialog.InitialDir = folder;
    }
    dialog.FileName = ExtractFileName(current);
  }
  dialog.Options = {ofOverwritePrompt, ofHideReadOnly};
  if (dialog.Execute()) SourceNameEdit->setText(Q(dialog.FileName));
}

void TwprDlg::SourceNameEditChange() {
  const std::string name = A(SourceNameEdit->text());
  if (FileNameExists(name)) {
    if (name != FMerge->SourceName()) {
      FMerge->LoadSourceFields(name);
      RefillSelected();
    }
  } else {
    RefreshCB->setChecked(true);
  }
}

void TwprDlg::RefillSelected() {
  SelLB->clear();
  for (int i = 0; i < FMerge->Fields().Count(); ++i) SelLB->addItem(Q(FMerge->Fields()[i]));
  UpdateFieldButtons();
}

void TwprDlg::AddSelectedField() {
  QListWidgetItem* item = AvLB->currentItem();
  if (item == nullptr) return;
  if (!Contains(SelLB, item->text())) SelLB->addItem(item->text());
  if (SelLB->currentRow() < 0 && SelLB->count() > 0) SelLB->setCurrentRow(0);
  UpdateFieldButtons();
}

void TwprDlg::RemoveSelectedField() {
  const int row = SelLB->currentRow();
  if (row < 0) return;
  delete SelLB->takeItem(row);
  if (SelLB->count() > 0) SelLB->setCurrentRow(std::min(row, SelLB->count() - 1));
  UpdateFieldButtons();
}

void TwprDlg::UpdateFieldButtons() {
  const QListWidgetItem* av = AvLB->currentItem();
  const QListWidgetItem* sel = SelLB->currentItem();
  Shr1Btn->setEnabled(av != nullptr && !Contains(SelLB, av->text()));
  ShrAllBtn->setEnabled(AvLB->count() > 0);
  Shl1Btn->setEnabled(sel != nullptr && Contains(AvLB, sel->text()));
  ShlAllBtn->setEnabled(SelLB->count() > 0);
  // An available field already chosen is grey; a chosen field the dataset lacks is red
  // while the data source is to be written from the dataset, grey otherwise.
  const QBrush normal = AvLB->palette().text();
  const QColor grey(0x80, 0x80, 0x80);
  for (int i = 0; i < AvLB->count(); ++i) {
    QListWidgetItem* item = AvLB->item(i);
    item->setForeground(Contains(SelLB, item->text()) ? QBrush(grey) : normal);
  }
  for (int i = 0; i < SelLB->count(); ++i) {
    QListWidgetItem* item = SelLB->item(i);
    if (Contains(AvLB, item->text()))
      item->setForeground(normal);
    else
      item->setForeground(QBrush(RefreshCB->isChecked() ? QColor(255, 0, 0) : grey));
  }
}

void TwprDlg::CheckSourceFields() {
  if (SourceNameEdit->text().isEmpty()) throw Exception("No source file for this merge has been specified.");
  if (SelLB->count() == 0) throw Exception("No fields have been specified for the merge source file.");
  if (DataSetCB->currentIndex() >= 0) {
    auto* dataSet = static_cast<TDataSet*>(DataSetCB->currentData().value<void*>());
    if (dataSet != nullptr) {
      std::string invalid;
      for (const std::string& name : ItemsOf(SelLB)) {
        if (FieldOfEntry(dataSet, name) != nullptr) continue;
        if (!invalid.empty()) invalid += " ; ";
        invalid += name;
      }
      if (!invalid.empty())
        throw Exception(invalid + " is/are not valid field/s " + "for the selected dataset.");
    }
  }
  for (int i = 0; i < FMerge->Fields().Count(); ++i) {
    const std::string& name = FMerge->Fields()[i];
    if (!Contains(SelLB, Q(name)))
      MessageDlg("Warning. The field " + name +
                     " in the existing data source has been omitted from the new data source. This could cause "
                     "the merge to fail",
                 mtWarning, {mbOK});
  }
}

void TwprDlg::DestRGClick() {
  const int dest = DestRG->ItemIndex();
  const bool opensDocument = dest != umoDataOnly;
  MergeOptionsGB->setVisible(opensDocument);
  ReportStyleLabel->setVisible(opensDocument);
  PageBreakCB->setVisible(opensDocument);
  KeepRunningCB->setChecked(opensDocument);
  KeepRunningCB->setEnabled(dest == umoPrint);
}

void TwprDlg::PrepareMerge() {
  DisconnectMerge();
  if (RG2->ItemIndex() != dtOld) {
    FMerge->SetSourceName(A(SourceNameEdit->text()));
  } else if (FMerge->SourceName().empty()) {
    // The document names no data source it could be found by: the file the user named
    // is the one to write and merge from.
    FMerge->SetSourceName(A(SourceNameEdit->text()));
  }
  FMerge->SetSourceType(RefreshCB->isChecked() ? stRefreshed : stStatic);
  FMerge->SetMergeDestination(static_cast<TWprMergeDest>(std::max(0, DestRG->ItemIndex())));
  TWprMergeOptions options;
  if (KeepRunningCB->isChecked()) options.Include(moKeepRunning);
  if (PageBreakCB->isChecked()) options.Include(moNoPageBreak);
  if (BlankLineCB->isChecked()) options.Include(moSuppressBlankLines);
  if (MergeSelectedRB->isChecked()) options.Include(moRestrictRecords);
  FMerge->SetMergeOptions(options);
  FMerge->SetDataSet(FDataSet);
  TStringList fields;
  for (const std::string& name : ItemsOf(SelLB)) {
    TField* field = FDataSet != nullptr ? FieldOfEntry(FDataSet, name) : nullptr;
    fields.Add(field != nullptr ? field->FieldName() : name);
  }
  FMerge->SetFields(fields);
  if (!FromEdit->text().isEmpty()) FMerge->MergeStartRecord = StrToInt(A(FromEdit->text()));
  if (!ToEdit->text().isEmpty()) FMerge->MergeEndRecord = StrToInt(A(ToEdit->text()));
  if (FMerge->SourceType() == stRefreshed) {
    FProgressForm = new TProgressForm(this);
    int written = 0;
    try {
      written = FMerge->CreateDataSource();
    } catch (...) {
      delete FProgressForm;
      FProgressForm = nullptr;
      throw;
    }
    delete FProgressForm;
    FProgressForm = nullptr;
    if (written == -2) throw Exception("Unable to write the merge data source " + FMerge->SourceName());
    RecCountLabel->setText(Q("Records inserted into data source: " + std::to_string(written)));
  } else {
    RecCountLabel->setText(QStringLiteral("Data source not updated"));
  }
  {
    TCursorGuard hourglass;
    FMerge->SetConnected(true);
  }
  DocNameLabel->setText(Q("MergeDocument: " + (FMerge->DocType() != dtOld ? std::string("new document")
                                                                            : ExtractFileName(FMerge->DocName()))));
  SourceNameLabel->setText(Q("Merge Data Source: " + ExtractFileName(FMerge->SourceName())));
  if (FMerge->WordProcessor() == wtWordPerfect && FMerge->DocType() != dtOld)
    ResultLabel->setText(QStringLiteral(
        "To create a new merge form in WordPerfect you must do this manually and then select the data source. "
        "Merge assistant will open the WP merge dialog for you now."));
  else
    ResultLabel->setText(
        QStringLiteral("Merge assistant is ready to complete your merge - press 'Finish' to continue"));
}

void TwprDlg::FinishMerge() {
  Tag = 0;
  if (FMerge->Merge() > 0)
    Tag = 1;
  else
    MessageDlg("Merge assistant was not able to complete all merge operations", mtWarning, {mbOK});
  close();
}

void TwprDlg::MergeBeforeUpdateSource(TObject*) {
  if (FProgressForm != nullptr && FDataSet != nullptr && FDataSet->RecordCount() > 100) {
    FProgressForm->show();
    FProgressForm->repaint();
  }
}

void TwprDlg::MergeSourceUpdating(int PercentDone, bool& Continue) {
  Application().ProcessMessages();
  if (FProgressForm != nullptr && FProgressForm->isVisible()) {
    FProgressForm->ProgressBar1->setValue(PercentDone);
    Continue = FProgressForm->Tag == 0;
    FProgressForm->repaint();
  }
}

void TwprDlg::MergeAfterUpdateSource(TObject*) {
  if (FProgressForm != nullptr && FProgressForm->isVisible()) FProgressForm->close();
}

// ---------------------------------------------------------------- TMergeDlg

TMergeDlg::TMergeDlg(TComponent* owner) : TComponent(owner), about_("1.00") {}

void TMergeDlg::SetDocName(const std::string& Value) {
  const std::string ext = UpperCase(ExtractFileExt(Value));
  if (ext == ".DOC" || ext == ".DOT") {
    if (WordProcessor != wtWord95 && WordProcessor != wtWord97) WordProcessor = wtWord97;
  } else {
    WordProcessor = wtWordPerfect;
  }
  docName_ = Value;
}

void TMergeDlg::Execute() {
  TwprDlg form;
  form.SetDataSet(DataSet);
  form.FDataSetName = DataSetName;
  form.DocEdit->setText(AnsiToQString(docName_));
  form.SetWordProcessor(WordProcessor);
  form.FOnNeedDataSet = OnNeedDataSet;
  form.FMerge->OnSelectRecord = OnSelectRecord;
  if (form.Run()) {
    WordProcessor = form.FWprType;
    docName_ = QStringToAnsi(form.DocEdit->text());
    DataSetName = form.FDataSetName;
    DataSet = form.FMerge->DataSet();
  }
}
