// The table control panel: one stay-on-top window, made once at program start, that
// works on one table window at a time. Its four pages choose the current index and set
// a key range, set the table's filter, keep named bookmarks, and search by field
// values. What the user enters is kept in the attached window's lists, so each window
// keeps its own entries while the panel moves between windows; the entries are saved
// there when a page is left, on Apply range and Search, and whenever the panel is
// hidden or leaves its window.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/StringList.h"
#include "platform/core/Variant.h"
#include "platform/db/DBTypes.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class TDataSet;
class TMDIChild;

// A bookmark kept in a window's bookmark list and in the panel's list box. The list
// that holds it does not own it: FreeBookmarkObject gives the slot back to the dataset
// and deletes the holder.
class TBookmarkObject : public TObject {
 public:
  explicit TBookmarkObject(TBookmark bookmark) : Bookmark(bookmark) {}
  TBookmark Bookmark;
};
// Frees object's bookmark through dataSet and the holder. REQUIRES a TBookmarkObject or null.
void FreeBookmarkObject(TDataSet& dataSet, TObject* object);

enum TControlPage { cpRange = 0, cpFilter = 1, cpBookmarks = 2, cpSearch = 3 };

class TControlForm : public QWidget {
 public:
  explicit TControlForm(QWidget* parent = nullptr);
  ~TControlForm() override;

  // Attaches the panel to Window (null: detaches it after saving the entries into the
  // window it had) and shows page Page, filled from the window.
  void AttachTable(TMDIChild* Window, int Page);
  // A table window closes: when it is the attached one the panel closes (saving into
  // it) and is attached to no window.
  void TableClosing(TMDIChild* Window);
  // A table window became active: the panel closes when it works on another window.
  void TableActivated(TMDIChild* Window);
  // Saves the grid of the page shown and a changed bookmark list into the window.
  void SaveState();

  TMDIChild* AttachedWindow() const { return attached_; }
  int CurrentPage() const { return page_; }
  // Shows page (leaving the current one saves its grid, entering the new one fills it).
  void SetPage(int page);

  // ---- page handlers ----
  void ComboBox1Change();
  void ClearRangeBtnClick();
  void ApplyRangeBtnClick();
  void ApplyFilterBtnClick();
  void AddBookmarkBtnClick();
  void DeleteBookmarkBtnClick();
  void ClearBookmarksBtnClick();
  void GotoBookmarkBtnClick();
  void ClearSearchBtnClick();
  void SearchBtnClick();
  // The search grid's rows with a value: their field names joined by ";" and their
  // values converted for the fields (the one value itself, or an array for several).
  // False when no row has a value. REQUIRES an attached window showing the search grid.
  bool SearchKeys(std::string& Fields, Variant& Values);
  // Asks for key values of the current index and searches for them.
  void QuickIndexSearch();

  void ShowRangeGrid();
  void SaveRangeGrid();
  void ShowSearchGrid();
  void SaveSearchGrid();
  // List := the current index's field names.
  void LoadIndexFields(TStringList& List);
  // The grid's rows, the fixed title row counted (it is the column header).
  int RowCount() const;
  void SetRowCount(int rows);
  // The text of the grid's cell in column col, row row (row 0: the title row).
  std::string Cell(int col, int row) const;
  void SetCell(int col, int row, const std::string& text);
  bool GridChanged() const { return gridChanged_; }
  void SetGridChanged() { gridChanged_ = true; }

  // ---- components ----
  QStackedWidget* PageControl1;
  QButtonGroup* PageTabs;
  QWidget *RangePage, *FilterPage, *BookmarkPage, *SearchPage;
  QComboBox* ComboBox1;
  QTableWidget* StringGrid1;
  QPushButton *ClearRangeBtn, *ApplyRangeBtn;
  QCheckBox *FilteringCB, *PartialMatchCB, *CaseInsensCB;
  QLineEdit* FilterEdit;
  QPushButton* ApplyFilterBtn;
  QListWidget* ListBox1;
  QPushButton *AddBookmarkBtn, *DeleteBookmarkBtn, *ClearBookmarksBtn, *GotoBookmarkBtn;
  QCheckBox *LocateKeyCB, *LocateCaseCB;
  QPushButton *ClearSearchBtn, *SearchBtn, *CloseBtn;

  // ---- own fields ----
  std::unique_ptr<TStringList> IndexFieldList;
  bool BookmarksChanged = false;
  std::vector<std::string> StartKeyValues, EndKeyValues;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void EnterPage(int page);
  void LeavePage(int page);
  // The bookmark of list box row, or null.
  TBookmarkObject* ItemBookmark(int row) const;
  void AddBookmarkItem(const std::string& name, TObject* bookmark);
  void ClearGridColumns(int firstCol, int lastCol);
  void CommitCellEditor();

  TMDIChild* attached_ = nullptr;
  int page_ = cpRange;
  bool gridChanged_ = false;
};
