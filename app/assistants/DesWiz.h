// TDesWizForm: the new-table assistant ("Table Design Assistant"). The user starts from
// a blank design or a template of "Template.lst", edits the list of fields (kind and
// sort mark each; the table counter always first), and on Finish chooses the file name;
// the assistant then creates the table through the table structure.
//
// The main window creates it with the program's folder (where "Template.lst" lies),
// shows it modally through the dialog service, reads NewTableName after it closes and
// opens that table when the name is not empty. The assistant announces a table as
// "successfully created" only once the table has been opened: by OpenTable when the
// main window sets it (to open the table in its window), otherwise by opening it on a
// dataset of its own and closing it again. A design the table structure refuses is
// refused before any file is written or replaced, and a created table that cannot be
// opened is deleted again, so a refused table leaves no files.
//
// Controls: TableTypePage (TbTypeRG), TemplatePage (TemplateLB), FieldDefsPage (the
// header HeaderControl1 over the owner-drawn list LB1, AddBtn, EditBtn, DelBtn),
// FinishPage, and the buttons CancelBtn, PriorBtn, NextBtn, FinishBtn.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/assistants/DesWizDlg.h"
#include "app/assistants/TableDesign.h"
#include "platform/core/StringList.h"
#include "platform/gui/ModalForm.h"
#include "platform/gui/OpenDialog.h"

class QHeaderView;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

inline constexpr const char* STooManySorted =
    "Too many fields to sort on - the maximum is 10 (including the table counter)";
inline constexpr const char* STableFull =
    "The table is full and already contains the maximum number of records";
inline constexpr const char* SCounterFixed = "The table counter cannot be deleted or edited";
inline constexpr const char* SDeleteField = "Delete this field?";
inline constexpr const char* SReplaceTable = " already exists - do you want to replace the existing table?";
inline constexpr const char* SReplaceWarning = "(Warning: all existing data will be lost)";
inline constexpr const char* SCannotReplace = "Unable to delete the existing table ";
inline constexpr const char* STemplateFileName = "Template.lst";

class TDesWizForm : public QDialog, public TModalForm {
 public:
  enum TPage { TableTypePage = 0, TemplatePage = 1, FieldDefsPage = 2, FinishPage = 3 };
  // Opens the created table at path; false (or an exception) when it cannot be opened.
  using TOpenTableEvent = std::function<bool(const std::string& path)>;

  // Loads programDir/"Template.lst" when it exists (programDir may end in "/" or not)
  // and lists its templates. A file that cannot be read raises.
  explicit TDesWizForm(const std::string& programDir, QWidget* parent = nullptr);

  // The definition-file path of the table created; empty until one is created.
  const std::string& NewTableName() const { return newTableName_; }
  TOpenTableEvent OpenTable;

  const TTableDesign& Design() const { return design_; }
  const TStringList& Templates() const { return templates_; }
  TDesDlgForm& FieldDialog() { return *dialog_; }
  TSaveDialog& SaveDialog() { return saveDialog_; }
  int PageIndex() const;

  // The design's operations, with the list on the screen following them.
  void PutField(const std::string& Name, int Kind, int Position, bool Sort);
  int FindFieldName(const std::string& Name) const { return design_.FindFieldName(Name); }
  bool SortedFieldsOk() const { return design_.SortedFieldsOk(); }
  // Appends the selected template (nothing without a selection).
  void LoadTemplate();
  void CreateNewTable(const std::string& FileName) { design_.CreateNewTable(FileName); }

  // What the list draws for entry row: the name, the kind's name and "Sorted" or "",
  // each cut to its header section.
  std::vector<std::string> DrawnTexts(int row) const;

  std::string FormName() const override { return "DesWizForm"; }
  TModalResult ExecuteModal() override;

 private:
  void NextBtnClick();
  void PriorBtnClick();
  void FinishBtnClick();
  void UpdateButtons();
  void AddBtnClick();
  void EditBtnClick();
  void DelBtnClick();
  // Refills LB1 from the design and selects row (clamped; none for -1).
  void ShowDesign(int row);
  bool BlankSelected() const;

  TTableDesign design_;
  TStringList templates_;
  std::string newTableName_;
  std::unique_ptr<TDesDlgForm> dialog_;
  TSaveDialog saveDialog_;

  QStackedWidget* pages_;
  QRadioButton* blankRB_;
  QRadioButton* templateRB_;
  QListWidget* templateLB_;
  QHeaderView* header_;
  QListWidget* lb1_;
  QPushButton* cancelBtn_;
  QPushButton* priorBtn_;
  QPushButton* nextBtn_;
  QPushButton* finishBtn_;
};
