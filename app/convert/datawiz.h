// TDataConvertForm: the data conversion guide, one modal window that leads page by page
// through exporting a table to a text file, importing a text file into a table, and
// importing the records of another table.
//
// The caller creates the form, calls exactly one setup (SetupExport, SetupTextImport,
// SetupTableImport or SetupRestructure), shows it modally and frees it; the tables stay the caller's: the
// guide neither opens, closes nor frees them. Pages (hidden tabs, in this order):
// TextPage (delimited or fixed width), FixedWPage (field widths), StrDelimiterPage
// (delimiter, qualifier, first row, date order), MappingPage (which source feeds which
// target field) and OutputPage (the converted sample); each mode walks its own subset.
// The conversion itself is Qt-free (ExportLines.h, DataImport.h, FieldMapping.h); this
// window only gathers the choices and shows the results. Controls carry their component
// names as object names.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "app/convert/DataImport.h"
#include "app/convert/ExportLines.h"
#include "app/convert/FieldMapping.h"
#include "platform/gui/ModalForm.h"
#include "platform/gui/OpenDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QStatusBar;
class QTableWidget;
class TDataSet;

// The page positions.
enum TConvertPage { cpTextPage, cpFixedWPage, cpStrDelimiterPage, cpMappingPage, cpOutputPage };

class TDataConvertForm : public QDialog, public TModalForm {
 public:
  explicit TDataConvertForm(QWidget* parent = nullptr);
  // Cancels a pending insert or edit of the target table.
  ~TDataConvertForm() override;

  // Export of table (named tableName in the texts) to a text file.
  void SetupExport(TDataSet& table, const std::string& tableName);
  // Import of the records of source into target, fields mapped by name.
  void SetupTableImport(TDataSet& source, TDataSet& target, const std::string& sourceName,
                        const std::string& targetName);
  // Copy of the records of a table (source) into its restructured copy (target, open
  // under the temporary name tempName, which the texts do not show); tableName is the
  // table's file name.
  void SetupRestructure(TDataSet& source, TDataSet& target, const std::string& tableName,
                        const std::string& tempName);
  // Import of the text file fileName into target. Raises EFOpenError when the file
  // cannot be read (the window then shows nothing).
  void SetupTextImport(const std::string& fileName, TDataSet& target, const std::string& sourceName,
                       const std::string& targetName);

  std::string FormName() const override { return "DataConvertForm"; }
  // Shows the window modally; mrOk when Finish closed it, mrCancel otherwise.
  TModalResult ExecuteModal() override;
  // How the window was closed: mrOk through Finish, mrCancel otherwise, mrNone while open.
  TModalResult ModalResult() const { return modalResult_; }
  // What the last import or restructure copy of Finish did (all zero before one ran).
  const TImportResult& ImportResult() const { return importResult_; }

  // The buttons' actions (what a click does).
  void NextClick();
  void PriorClick();
  void FinishClick();
  void CancelClick();
  void WidthBtnClick();

  TConvertPage Page() const;
  bool Exporting() const { return exporting_; }
  // The field delimiter and qualifier chosen on the format page (qualifier 0: none).
  char FieldDelimiter() const;
  char StringQualifier() const;
  // Whether the window may close now; resets the keep-open mark Finish may have set.
  bool CloseQuery();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class StatusProgress;

  void BuildControls();
  QWidget* BuildTextPage();
  QWidget* BuildFixedWPage();
  QWidget* BuildStrDelimiterPage();
  QWidget* BuildMappingPage();
  QWidget* BuildOutputPage();

  // Shared by the table-import setup and the restructure copy of the table designer.
  void SetupTableModes(TDataSet& source, TDataSet& target);
  void ShowSourceSample();
  void ShowTextSample();
  void PrepareOutputGrid();
  void MoveTo(int page);
  void AfterImportMove();
  void AfterExportMove();
  void ShowStatus(const std::string& text);

  // Fixed-width page.
  TFixedWidths CurrentWidths() const;
  const std::string* WidthSampleLine() const;
  void ShowWidthSample(const std::string& line);
  void RecutWidthSampleIfEdited();

  // Mapping page.
  TTextImportFormat CurrentTextFormat() const;
  TExportFormat CurrentExportFormat() const;
  void BuildTextLabels();
  void ShowMapping();
  void MappingChoiceChanged(int item);
  void MappingCellSelected(int row, int column);
  void BuildMapAndPreview();
  void ShowPreview(const TPreviewRows& rows);
  void ShowExportSample();

  void FinishExport();
  void FinishImport();

  // Guide state.
  bool exporting_ = false;
  bool restructuring_ = false;
  bool keepOpen_ = false;
  bool syncing_ = false;
  bool widthsEdited_ = false;
  TModalResult modalResult_ = mrNone;
  TImportResult importResult_;
  TDataSet* sourceTable_ = nullptr;
  TDataSet* targetTable_ = nullptr;
  std::string importFileName_;
  std::vector<std::string> textLines_;
  TMappingModel mapping_;
  TFieldMap fieldMap_;
  // Rows of the source sample grid as its sample counts them (a header row included).
  int inputRows_ = 0;
  std::unique_ptr<TOpenDialog> saveDialog1_;

  // Controls.
  QLabel* importLabel_;
  QTableWidget* inputSG_;
  QStackedWidget* pc1_;
  QPushButton* cancelBtn_;
  QPushButton* priorBtn_;
  QPushButton* nextBtn_;
  QPushButton* finishBtn_;
  QStatusBar* statusBar1_;
  QRadioButton* delimitedRB_;
  QRadioButton* fixedRB_;
  QTableWidget* fixedWidthSG_;
  QSpinBox* spinEdit1_;
  QPushButton* widthBtn_;
  QLabel* label2_;
  QComboBox* fldDelimCB_;
  QComboBox* strDelimCB_;
  QCheckBox* firstRowCB_;
  QComboBox* dateFormatCB_;
  QLabel* label5_;
  QComboBox* cb1_;
  QTableWidget* sg1_;
  QLabel* label4_;
  QLabel* targetLabel_;
  QTableWidget* outputSG_;
};
