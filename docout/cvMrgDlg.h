// The merge assistant: a five-page modal window through which the user merges a table
// into a word-processor document (word processor, document, data source and fields,
// merge options, summary), and TMergeDlg, the component a program places on a form to
// run it. The assistant drives one TMerge; while a data source of more than 100 records
// is written it shows the progress window (cvPrgFrm.h), whose Cancel stops the writing.
//
// Errors of the merge component and the engines are exceptions: they abort the page
// change, reach the application's error box and leave the assistant on its page.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <functional>
#include <string>
#include <vector>

#include "docout/Merge.h"
#include "platform/core/Component.h"
#include "platform/gui/ModalForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class TDataSet;
class TProgressForm;
class QStatusBar;

// Asked for the datasets that may feed a merge, one per call; More true asks to be
// called again.
using TOnNeedDataSetEvent = std::function<void(TWprDocType DocType, const std::string& DocName,
                                               std::string& DataSetName, TDataSet*& DataSet, bool& More)>;

// A titled group of radio buttons of which one is chosen (ItemIndex, -1 for none).
class TRadioGroup : public QWidget {
 public:
  TRadioGroup(const char* name, const char* caption, const std::vector<const char*>& items, QWidget* parent);
  int ItemIndex() const;
  void SetItemIndex(int index);
  std::string ItemText(int index) const;
  QRadioButton* Button(int index) const { return buttons_.at(index); }
  // Runs after the user or the program changed the choice.
  std::function<void()> OnClick;

 private:
  QGroupBox* box_;
  std::vector<QRadioButton*> buttons_;
};

// The assistant's window.
class TwprDlg : public QDialog, public TModalForm {
 public:
  explicit TwprDlg(QWidget* owner = nullptr);
  // Releases the merge component.
  ~TwprDlg() override;

  std::string FormName() const override { return "wprDlg"; }
  TModalResult ExecuteModal() override;

  // Shows the first page for the chosen word processor and runs the window modally:
  // true only after a successful finish.
  bool Run();
  // The dataset the fields come from: AvLB lists its non-blob fields.
  void SetDataSet(TDataSet* DataSet);
  void SetWordProcessor(TWprType Value);

  // ---- page steps (public for the window's own handlers and tests) ----
  void NextBtnClick();
  void PriorBtnClick();
  void ApplyDocument();
  void FillDataSets();
  void DataSetCBChange();
  void CheckSourceFields();
  void PrepareMerge();
  void FinishMerge();
  void FindWPRBtnClick();
  void DocSelectBtnClick();
  void SourceSelectBtnClick();
  void UpdateButtons();
  void UpdateStatusBar();
  // The colour rules of the two field lists and the enabling of the move buttons.
  void UpdateFieldButtons();

  TMerge* FMerge;
  TDataSet* FDataSet = nullptr;
  std::string FDataSetName;
  TWprType FWprType = wtUnknown;
  TProgressForm* FProgressForm = nullptr;
  TOnNeedDataSetEvent FOnNeedDataSet;
  int Tag = 0;

  // ---- components ----
  QPushButton *BitBtn4, *PriorBtn, *NextBtn;
  QStackedWidget* PageControl1;
  QWidget *FindWPRPage, *DocTypePage, *SetFieldsPage, *OptionsPage, *FinishPage;
  TRadioGroup* RG1;
  QPushButton* FindWPRBtn;
  TRadioGroup* RG2;
  QLineEdit* DocEdit;
  QPushButton* DocSelectBtn;
  QLineEdit* SourceNameEdit;
  QPushButton* SourceSelectBtn;
  QComboBox* DataSetCB;
  QListWidget *AvLB, *SelLB;
  QToolButton *Shr1Btn, *Shl1Btn, *ShrAllBtn, *ShlAllBtn;
  QCheckBox* RefreshCB;
  TRadioGroup* DestRG;
  QLabel* ReportStyleLabel;
  QCheckBox* PageBreakCB;
  QGroupBox* MergeOptionsGB;
  QRadioButton *MergeAllRB, *MergeSelectedRB;
  QLineEdit *FromEdit, *ToEdit;
  QCheckBox *BlankLineCB, *KeepRunningCB;
  QLabel *DocNameLabel, *SourceNameLabel, *RecCountLabel, *ResultLabel;
  QStatusBar* StatusBar1;
  // The three panels of the status bar (widths 40, 150 and 125).
  std::vector<QLabel*> StatusPanels;
  // 20 by 15 pixel pictures: 0 Word, 1 WordPerfect, 4 no word processor.
  std::vector<QPixmap> ImageList1;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFindPage();
  void BuildDocPage();
  void BuildFieldsPage();
  void BuildOptionsPage();
  void BuildFinishPage();
  void ShowPage(int index);
  void RG1Click();
  void RG2Click();
  void DestRGClick();
  void SourceNameEditChange();
  void AddSelectedField();
  void RemoveSelectedField();
  void RefillSelected();
  void DisconnectMerge();
  void MergeBeforeUpdateSource(TObject* Sender);
  void MergeSourceUpdating(int PercentDone, bool& Continue);
  void MergeAfterUpdateSource(TObject* Sender);
};

// The component that runs the assistant.
class TMergeDlg : public TComponent {
 public:
  explicit TMergeDlg(TComponent* owner = nullptr);

  const std::string& About() const { return about_; }
  void SetAbout(std::string_view) {}
  TDataSet* DataSet = nullptr;
  std::string DataSetName;
  TWprType WordProcessor = wtUnknown;
  const std::string& DocName() const { return docName_; }
  // A name ending in ".DOC" or ".DOT" (any case) makes the word processor Word 97
  // unless it is already a Word; any other ending, none included, WordPerfect.
  void SetDocName(const std::string& Value);
  TOnNeedDataSetEvent OnNeedDataSet;
  TSelectRecordEvent OnSelectRecord;

  // Runs the assistant; after a successful finish takes back its word processor,
  // document, dataset name and dataset.
  void Execute();

 private:
  std::string about_;
  std::string docName_;
};
