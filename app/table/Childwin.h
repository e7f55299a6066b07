// The table window: one table shown in an MDI child of the main window, with the
// navigator on top and two pages without tabs below: the data grid (graphic fields
// drawn stretched into their cells) and a form view generated on first use, one
// labelled control per field. The window owns its table component; its menus (Edit,
// View, Format, Records, Table, group 6) join the main window's bar while it is active;
// the main window's status bar shows its record position, state and filter.
//
// The Table menu's Restructure has its handler here and stays disabled until
// restructuring is part of the program.
#pragma once

#include <QImage>
#include <QMdiSubWindow>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/StringList.h"
#include "platform/db/DBTypes.h"
#include "platform/gui/DialogService.h"
#include "platform/gui/OpenDialog.h"
#include "platform/gui/MenuMerge.h"
#include "app/table/TableWindowHost.h"

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QStackedWidget;
class TColumn;
class TDBGrid;
class TDBNavigator;
class TDataSource;
class TField;
class TQRPrintForm;
class TSandrovel;

// The open error of a table whose definition file does not exist.
inline constexpr const char* STableNotFound = "The table %s was not found";
// The message of a failed form-view build.
inline constexpr const char* SFormViewFailed = "Sorry, unexpectedly unable to create a form for this table";

class TMDIChild : public QMdiSubWindow {
 public:
  // host: the program around the window (see TableWindowHost.h), or null.
  explicit TMDIChild(QWidget* parent = nullptr, TTableWindowHost* host = nullptr);
  // Posts an unposted change (a failing post is reported and the change cancelled),
  // frees the bookmarks and closes the table.
  ~TMDIChild() override;

  // Opens FileName for reading and writing and applies Prefs. When a step fails the
  // window closes (remembering nothing) and the error passes on; a definition file that
  // does not exist gives STableNotFound.
  void OpenTable(const std::string& FileName, const std::string& Prefs);
  // Generates the form view's controls (once); on failure frees what was made and
  // raises SFormViewFailed.
  void BuildFormView();
  void FreeFormView();
  // The window's preference string, and applying one (see TablePrefs.h).
  std::string GetTablePrefs() const;
  void ApplyTablePrefs(const std::string& Prefs);

  bool GridShown() const;
  // From now on the window reports nothing to its host (the host is going).
  void LeaveHost() { host_ = nullptr; }
  // True from the moment the window starts closing.
  bool Closing() const { return closing_; }
  // The menus merged into the main window's bar while this window is active.
  std::vector<TGroupedMenu> Menus() const;

  // ---- commands ----
  void CutItemClick();
  void CopyItemClick();
  void PasteItemClick();
  void CopyRecordItemClick();
  void View1Popup();
  void GridViewItemClick();
  void FormViewItemClick();
  void TitleFontItemClick();
  void GridFontItemClick();
  void HorizontalLinesItemClick();
  void VerticalLinesItemClick();
  void DeleteItemClick();
  void PopupMenu1Popup();
  // The table as its grid shows it, as a report: Mode 0 in the preview window (returns
  // when the preview closes), 1 on the printer, 2 as the spreadsheet SpreadsheetFile.
  // The data-aware controls are disabled meanwhile. A close asked for meanwhile closes
  // the preview and happens once the report is gone.
  void PrintTable(int Mode, const std::string& SpreadsheetFile = "");
  void ViewDesignItemClick();
  // The table designer in restructure mode on this table; the control panel lets go of
  // the window and the window's bookmarks are freed first.
  void RestructureItemClick();
  // Find First (0), Next (1), Prior (2) or Last (3): the record that passes the filter.
  void FindItemClick(int direction);
  // The control panel on one of its pages, attached to this window.
  void BookmarkItemClick();
  void SortItemClick();
  void ApplyRangeItemClick();
  // Cancels the range, empties the range values and shows the panel's range page.
  void ClearRangeItemClick();
  void FindPanelItemClick();
  void FilterItemClick();
  // Asks, then deletes every record of the table.
  void EmptyTableItemClick();
  void ImportItemClick();
  void ExportTextItemClick();
  void ExportExcelItemClick();
  void AnalyzeItemClick();
  // The quick dialog set up for the field in use (blob fields are refused).
  void QuickSearchItemClick();
  void QuickFilterItemClick();
  // The field viewer, modally, on the grid's selected field.
  void ShowInViewerItemClick();
  // The field the quick commands work on: the form view's focused data-aware edit's
  // field, otherwise the grid's selected field.
  TField* QuickField() const;

  // ---- what the control panel keeps for this table (empty until the table is open) ----
  // The bookmarks the panel lists: a name each, its TBookmarkObject as the object. The
  // window frees them when it closes or restructures.
  const TStringList& Bookmarks() const { return bookmarks_; }
  // The panel's list in place of the window's; the window frees these from now on.
  // REQUIRES: every bookmark left out has been freed by the caller.
  void SetBookmarks(const TStringList& List) { bookmarks_.Assign(List); }
  // The range values, row by row over the current index's key fields.
  const TStringList& RangeMinValues() const { return rangeMin_; }
  const TStringList& RangeMaxValues() const { return rangeMax_; }
  void SetRangeValues(const TStringList& Mins, const TStringList& Maxs);
  void ClearRangeValues();
  // The search page: the fields it offers (blob fields left out), the value typed
  // against each, row by row, and the locate options.
  struct TSearchState {
    TStringList FieldNames, FieldValues;
    TLocateOptions Options;
  };
  const TSearchState& Search() const { return search_; }
  void SetSearch(const TSearchState& State);

  // ---- components ----
  std::unique_ptr<TSandrovel> Sndvl;
  std::unique_ptr<TDataSource> DataSource1;
  TDBNavigator* DBNavigator1;
  QStackedWidget* PageControl1;
  QWidget* GridPage;
  TDBGrid* DBGrid1;
  QWidget* FormPage;
  QScrollArea* ScrollBox1;
  QMenu* PopupMenu1;
  TFontDialog FontDialog1;
  TOpenDialog OpenDialog1;
  QMenu *Edit1, *View1, *Format1, *Records1, *Table1;
  QAction *GridViewItem, *FormViewItem, *HorizontalLinesItem, *VerticalLinesItem;
  QAction *QuickSearchPopupItem, *QuickFilterPopupItem, *ShowInViewerPopupItem;

  // ---- own fields ----
  QImage GraphicBitmap;
  bool FormViewBuilt = false;
  std::unique_ptr<std::vector<QWidget*>> FormEditList;
  std::unique_ptr<std::vector<QLabel*>> FormLabelList;
  // Memo, image and rich-text controls, each under its field type's ordinal.
  std::unique_ptr<std::vector<std::pair<std::string, QWidget*>>> FormBlobList;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenus();
  void DataSource1DataChange();
  void DataSource1StateChange();
  void DBGrid1KeyPress(char& key);
  void DBGrid1DblClick();
  // Runs the quick dialog in mode 0 (search) or 1 (filter).
  void QuickCommand(int mode);
  // Cut (0), copy (1) or paste (2) in the form view's focused control, or in the grid's
  // focused cell editor.
  void ClipboardCommand(int action);
  // Runs the close steps (once).
  void FormClose();
  // Frees the bookmarks and empties their list.
  void FreeBookmarks();

  // The status texts go to the host's status bar (none without a host).
  void SetStatus(int panel, const std::string& text);
  TControlForm* ControlPanel() const { return host_ != nullptr ? host_->Tools().ControlPanel : nullptr; }
  TQDlgForm* QuickDialog() const { return host_ != nullptr ? host_->Tools().QuickDialog : nullptr; }
  TTableDesigner* Designer() const { return host_ != nullptr ? host_->Tools().Designer : nullptr; }

  TTableWindowHost* host_;
  bool closing_ = false;
  bool opened_ = false;
  // The report form of the running PrintTable, or null; the window's own children, so the
  // window must not go while it runs.
  TQRPrintForm* printForm_ = nullptr;
  bool closeAfterPrint_ = false;
  TStringList bookmarks_, rangeMin_, rangeMax_;
  TSearchState search_;
};
