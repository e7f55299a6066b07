// The table designer: the modal window in which the user designs a new table, views the
// design of an existing one, or restructures an open table.
//
// The design lives in the scratch table "__flds._sv" in the program folder, one record
// per field in FieldNo order, which the window edits through its field grid and three
// value edits, and in the index entries of the index page. Saving turns both into a
// table structure and has the engine create the table's file set. The window is made
// once for the program's life; every use starts with LoadDesign, which empties the
// scratch table and sets the mode: design (OK saves), view (nothing can be changed) or
// restructure (OK applies the design to the source table).
//
// Validation refusals of the grid are raised as EDesignException and shown by the
// application's exception dialog; the record stays in edit state.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/designer/DesignModel.h"
#include "platform/core/Exception.h"
#include "platform/core/Object.h"
#include "platform/db/DBTypes.h"
#include "app/designer/Restructure.h"
#include "platform/gui/ModalForm.h"
#include "platform/gui/OpenDialog.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;
class TDBEdit;
class TDBGrid;
class TDataSource;
class TField;
class TSandrovel;
class TStatusBar;
class TTableStructure;

// A refusal of the designer's own rules.
class EDesignException : public Exception {
 public:
  using Exception::Exception;
};

// The designer's texts.
inline constexpr const char* SDesignMaxFields = "This table contains the maximum allowable fields already";
inline constexpr const char* SDesignNameFirst = "A field name must be entered";
inline constexpr const char* SDesignDuplicateName = "That field name has already been entered";
inline constexpr const char* SDesignBadType = " is not a valid field type";
inline constexpr const char* SDesignNoType = "This field does not yet have a data type";
inline constexpr const char* SDesignEmptyName = "Each valid field name must contain at least one character";
inline constexpr const char* SDesignNoSize = "String fields must specify a field size";
inline constexpr const char* SDesignBadSize = " is not a valid field size";
inline constexpr const char* SDesignNeedField = "The table must contain at least one field before setting indexes";
inline constexpr const char* SDesignMaxIndexFields = "Maximum fields per index is ";
inline constexpr const char* SDesignMaxIndexes = "Maximum number of indexes already entered";
inline constexpr const char* SDesignDuplicateIndex = "Error. Duplicate index name - ";
inline constexpr const char* SDesignInvalidCurrent =
    "The current index is invalid - a new index cannot be entered until the current index is valid. All "
    "indexes must contain at least one field";
inline constexpr const char* SDesignPrimaryStays = "The primary index cannot be deleted.";

// The designer's three modes, named after the OK button's caption.
enum class TDesignerMode { View, Design, Restructure };

class TTableDesigner : public QDialog, public TModalForm {
 public:
  // Builds the window and opens the scratch table "__flds._sv" in appDir (a folder
  // ending in "/"). A scratch table that cannot be opened is reported; the designer is
  // then unusable (LoadDesign does nothing).
  explicit TTableDesigner(const std::string& appDir, QWidget* parent = nullptr);
  ~TTableDesigner() override;

  std::string FormName() const override { return "TableDesigner"; }
  TModalResult ExecuteModal() override;

  // Starts a use of the window: an empty fileName starts a new design (design mode),
  // any other file's design is loaded, for viewing only when viewOnly is set. Any error
  // ends the load quietly with an empty result table name.
  void LoadDesign(const std::string& fileName, bool viewOnly);
  // Restructure mode for table (called after LoadDesign with the table's path).
  void SetRestructureMode(TSandrovel* table);
  // The path of the table created by the last save; empty when nothing was saved or
  // the design was discarded.
  const std::string& GetTableName() const { return tableName_; }
  // Creates the table path from the design, replacing an existing table of that name
  // after the user agreed. Returns whether the table was created. Structure and engine
  // errors are raised.
  bool CreateNewTable(const std::string& path);
  // Applies the design to the source table of restructure mode; true when done.
  bool RestructureTable();
  // The hint handler installed while the window is shown: the application's hint into
  // the second status panel.
  void HintHandler(TObject* sender);

  // ---- window events ----
  // Saves when there is something to save, then tries to close with OK.
  void OKBtnClick();
  // Tries to close with Cancel.
  void CancelBtnClick();
  void HelpBtnClick();
  // Whether the window may close now (asks to save a changed design).
  bool FormCloseQuery();
  // Closes the window with result unless the close query refuses; true when closed.
  bool TryClose(TModalResult result);
  TModalResult ModalResult() const { return modalResult_; }

  // ---- field page ----
  void AddFldBtnClick();
  void DelFldBtnClick();
  void FldUpBtnClick();
  void FldDownBtnClick();
  void BorrowBtnClick();
  void DBGrid1KeyPress(char& key);
  void DBGrid1ColEnter();

  // ---- index page ----
  // Switches to page (0 fields, 1 indexes) through the leaving veto; true when switched.
  bool SelectPage(int page);
  int CurrentPage() const { return currentPage_; }
  bool PageControl1Changing();
  void PageControl1Change();
  void IndexComboBoxChange();
  void AddIndexBtnClick();
  void DelIndexBtnClick();
  void EditIndexBtnClick();
  void shr1BtnClick();
  void shl1BtnClick();
  void shrAllBtnClick();
  void shlAllBtnClick();
  void ShUpBtnClick();
  void ShDnBtnClick();
  void IndexListBoxClick();
  void FieldListBoxDblClick();
  void IndexListBoxDblClick();
  // Appends an index entry (a copy of fields) and selects it.
  void AddIndexEntry(const std::string& name, const std::vector<std::string>& fields);

  // ---- state ----
  TDesignerMode Mode() const { return mode_; }
  bool Changed() const { return changed_; }
  bool CanSave() const { return canSave_; }
  const std::vector<std::string>& FieldNames() const { return fieldNames_; }
  const std::vector<TIndexEntry>& IndexEntries() const { return entries_; }
  // The source table of restructure mode, else null.
  TSandrovel* SourceTable() const { return sourceTable_; }

  // The table utilities a restructure replaces file sets with (tests inject failures).
  TTableFileOps FileOps = TableFileOperation;

  // The scratch table and its source.
  std::unique_ptr<TSandrovel> FieldTb;
  TDataSource* FieldSource = nullptr;
  TOpenDialog OpenDialog1;
  TOpenDialog SaveDialog1;

  // Widgets by their component names.
  QTabWidget* PageControl1 = nullptr;
  QWidget *FieldSheet = nullptr, *IndexPage = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  QPushButton *FldUpBtn = nullptr, *FldDownBtn = nullptr, *BorrowBtn = nullptr, *AddFldBtn = nullptr,
              *DelFldBtn = nullptr;
  TDBEdit *DBEdit1 = nullptr, *DBEdit2 = nullptr, *DBEdit3 = nullptr;
  QComboBox* IndexComboBox = nullptr;
  QPushButton *AddIndexBtn = nullptr, *DelIndexBtn = nullptr, *EditIndexBtn = nullptr;
  QListWidget *FieldListBox = nullptr, *IndexListBox = nullptr;
  QPushButton *shr1Btn = nullptr, *shl1Btn = nullptr, *shrAllBtn = nullptr, *shlAllBtn = nullptr,
              *ShUpBtn = nullptr, *ShDnBtn = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;
  TStatusBar* StatusBar1 = nullptr;

 protected:
  void done(int result) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void BuildFieldPage();
  void BuildIndexPage();
  void ConnectScratchEvents();
  void SetMode(TDesignerMode mode);
  // Reopens the scratch table read-only or writable, on its "FieldNumber" index.
  void ReopenScratch(bool readOnly);
  void PostPending();
  // The current record's field type as an ordinal; -1 when it is no display name.
  int CurrentTypeOrdinal() const;
  std::string FieldText(const char* name) const;
  // Runs rewrite on the field table with the renumbering flag set (so AfterPost keeps
  // the field-name list as it is) and the controls disabled; rewrite gets a bookmark of
  // the record that was current. The flag, the bookmark and the controls are released
  // also when rewrite throws.
  void RewriteFieldNumbers(const std::function<void(TBookmark)>& rewrite);
  void RenumberFields();
  void MoveField(int step);
  // The field-name list: every field (allFields) or only the key-capable ones.
  void RebuildFieldNames(bool allFields);
  void RefreshIndexPage();
  void SelectRow(QListWidget* list, int row);
  TIndexEntry& CurrentEntry();
  // Builds the table structure from the scratch table and the index entries; false when
  // an empty index entry stopped it (the user was told).
  bool BuildStructure(TTableStructure& design);

  // Scratch table events.
  void BeforeInsert();
  void AfterInsert();
  void BeforePost();
  void AfterPost();
  void BeforeDelete();
  void AfterDelete();
  void FieldNameValidate(TField* field);
  void FieldTypeValidate(TField* field);
  void FieldTypeChange(TField* field);
  void DefaultValueValidate(TField* field);

  std::string appDir_;
  bool scratchOpen_ = false;
  TDesignerMode mode_ = TDesignerMode::View;
  bool changed_ = false;
  bool keepOpen_ = false;
  bool canSave_ = false;
  bool closing_ = false;
  bool switchingPage_ = false;
  bool renumbering_ = false;
  int currentPage_ = 0;
  std::string oldFieldName_;
  std::vector<std::string> fieldNames_;
  std::vector<TIndexEntry> entries_;
  TSandrovel* sourceTable_ = nullptr;
  std::string tableName_;
  TModalResult modalResult_ = mrNone;
  QLabel* indexLabel_ = nullptr;
};

// The designer of the run (null before it is made and after it is gone).
extern TTableDesigner* TableDesigner;
