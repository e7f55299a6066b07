// The table window: opening, grid drawing, the form view, status texts, clipboard and
// format commands, and closing.
#include "app/table/Childwin.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/assistants/AnalWiz.h"
#include "app/table/BlobViewer.h"
#include "app/table/control.h"
#include "app/convert/datawiz.h"
#include "app/table/QDlg.h"
#include "app/common/Resources.h"
#include "app/common/TableFiles.h"
#include "app/table/TablePrefs.h"
#include "app/designer/TbDesigner.h"
#include "app/report/qrDBPrint.h"
#include "component/Sandrovel.h"
#include "platform/core/Application.h"
#include "platform/core/Exception.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/DBEdit.h"
#include "platform/gui/ModalForm.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/DBImage.h"
#include "platform/gui/DBMemo.h"
#include "platform/gui/DBNavigator.h"
#include "platform/gui/DBRichEdit.h"
#include "platform/gui/FormKit.h"
#include "platform/gui/GuiGuard.h"
#include "platform/gui/QtDialogService.h"
// Paradox tables for Import.
#include "platform/paradox/ParadoxTable.h"

namespace {

// Runs one table in an MDI child window: the table feeds a single data source, and the navigator,
// the grid and the form view's controls are all bound to it. The constructor wires the widgets and
// menus, OpenTable opens the file and applies its remembered preferences, and the menu commands
// then act on the table or pass it to the control panel, the quick dialog, the designer or a
// guide. Data source events keep the host's status texts current. FormClose runs once, from
// closeEvent or else from the destructor, with closing_ as its guard.
bool IsBlobControlType(TFieldType type) { return type == ftMemo || type == ftGraphic || type == ftFmtMemo; }

}  // namespace

// Without a host the text is dropped, so callers need not check for one.
void TMDIChild::SetStatus(int panel, const std::string& text) {
  if (host_ != nullptr) host_->SetStatusText(panel, text);
}

TMDIChild::TMDIChild(QWidget* parent, TTableWindowHost* host) : QMdiSubWindow(parent), host_(host) {
  setObjectName(QStringLiteral("MDIChild"));
  // An accepted close deletes the window, so the final post and the closing of the table are left
  // to the destructor.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(QIcon(ProgramIcon()));
  resize(429, 215);

  Sndvl = std::make_unique<TSandrovel>();
  Sndvl->SetName("Sndvl");
  DataSource1 = std::make_unique<TDataSource>();
  DataSource1->SetDataSet(Sndvl.get());
  DataSource1->OnDataChange = [this](TObject*, TField*) { Guarded([this] { DataSource1DataChange(); }); };
  DataSource1->OnStateChange = [this](TObject*) { Guarded([this] { DataSource1StateChange(); }); };

  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  DBNavigator1 = new TDBNavigator(body);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  DBNavigator1->SetDataSource(DataSource1.get());
  layout->addWidget(DBNavigator1);
  PageControl1 = new QStackedWidget(body);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1, 1);

  GridPage = new QWidget(PageControl1);
  GridPage->setObjectName(QStringLiteral("GridPage"));
  auto* gridLayout = new QVBoxLayout(GridPage);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  DBGrid1 = new TDBGrid(GridPage);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  // Cells are painted by the OnDrawColumnCell handler below, which calls the default painter
  // itself for everything but graphic fields.
  DBGrid1->DefaultDrawing = false;
  DBGrid1->SetDataSource(DataSource1.get());
  gridLayout->addWidget(DBGrid1);
  PageControl1->addWidget(GridPage);

  FormPage = new QWidget(PageControl1);
  FormPage->setObjectName(QStringLiteral("FormPage"));
  auto* formLayout = new QVBoxLayout(FormPage);
  formLayout->setContentsMargins(0, 0, 0, 0);
  ScrollBox1 = new QScrollArea(FormPage);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  auto* formArea = new QWidget;
  formArea->setObjectName(QStringLiteral("ScrollBox1Area"));
  ScrollBox1->setWidget(formArea);
  formLayout->addWidget(ScrollBox1);
  PageControl1->addWidget(FormPage);
  setWidget(body);

  // Must come before the lines below, which bind PopupMenu1 and View1 and need them to exist.
  CreateMenus();
  DBGrid1->SetPopupMenu(PopupMenu1);
  ScrollBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ScrollBox1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(ScrollBox1->mapToGlobal(at)); });
  connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { Guarded([this] { PopupMenu1Popup(); }); });
  connect(View1, &QMenu::aboutToShow, this, [this] { Guarded([this] { View1Popup(); }); });

  DBGrid1->OnDrawColumnCell = [this](TDBGrid* grid, QPainter& painter, const QRect& rect, int dataCol,
                                     TColumn* column, TGridDrawState state) {
    TField* field = column != nullptr ? column->Field() : nullptr;
    if (field != nullptr && field->DataType() == ftGraphic) {
      // Bytes that are no picture leave the cell empty.
      const std::string bytes = field->IsNull() ? std::string() : field->AsString();
      if (bytes.empty() ||
          !GraphicBitmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) {
        // GraphicBitmap is shared by the cells and an empty value skips the loading, so without
        // this reset the picture of the cell drawn before would appear here.
        GraphicBitmap = QImage();
      }
      // The background goes first because a picture may have transparent parts or be missing. The
      // picture itself is scaled to fill the cell, whatever its proportions.
      painter.fillRect(rect, grid->palette().base());
      if (!GraphicBitmap.isNull()) painter.drawImage(rect, GraphicBitmap);
      return;
    }
    grid->DefaultDrawColumnCell(painter, rect, dataCol, column, state);
    // Drawn after the cell's content so that the content does not cover it. Graphic cells have
    // returned by now and get no focus rectangle.
    if (state.Contains(gdFocused)) grid->DrawFocusRect(painter, rect);
  };
  DBGrid1->OnKeyPress = [this](TDBGrid*, char& key) { DBGrid1KeyPress(key); };
  DBGrid1->OnDblClick = [this](TDBGrid*) { Guarded([this] { DBGrid1DblClick(); }); };

  OpenDialog1.Filter =
      std::string("Text files (*.txt)|*.txt|Sandrovel tables (*.svi}|*.svi|Comma sep. files (*.csv)|*.csv") +
      "|Paradox tables (*.db)|*.db";
}

void TMDIChild::CreateMenus() {
  const auto menu = [this](const char* name, const char* caption) { return NamedMenu(this, name, caption); };
  // Binds a command to this window. The command receives the window as its argument, which lets
  // the entries below be lambdas without captures.
  const auto AddItem = [this](QMenu* menu, const char* name, const char* caption, auto command) {
    return AddMenuItem(menu, name, caption, nullptr, this, [this, command] { command(this); });
  };
  Edit1 = menu("Edit1", "&Edit");
  AddItem(Edit1, "CutItem", "&Cut", [](TMDIChild* w) { w->CutItemClick(); });
  AddItem(Edit1, "CopyItem", "&Copy", [](TMDIChild* w) { w->CopyItemClick(); });
  AddItem(Edit1, "PasteItem", "&Paste", [](TMDIChild* w) { w->PasteItemClick(); });
  Edit1->addSeparator();
  AddItem(Edit1, "CopyRecordItem", "Copy &Record", [](TMDIChild* w) { w->CopyRecordItemClick(); });

  View1 = menu("View1", "&View");
  GridViewItem = AddItem(View1, "GridViewItem", "&Grid view", [](TMDIChild* w) { w->GridViewItemClick(); });
  FormViewItem = AddItem(View1, "FormViewItem", "&Form view", [](TMDIChild* w) { w->FormViewItemClick(); });
  // Qt flips the mark of a checkable item on each click, even on the view already shown.
  // View1Popup therefore sets both marks from the visible page whenever the menu opens.
  GridViewItem->setCheckable(true);
  FormViewItem->setCheckable(true);
  AddItem(View1, "ViewDesignItem", "&View table design", [](TMDIChild* w) { w->ViewDesignItemClick(); });

  Format1 = menu("Format1", "F&ormat");
  AddItem(Format1, "TitleFontItem", "&Title font", [](TMDIChild* w) { w->TitleFontItemClick(); });
  AddItem(Format1, "GridFontItem", "&Grid font", [](TMDIChild* w) { w->GridFontItemClick(); });
  HorizontalLinesItem = AddItem(Format1, "HorizontalLinesItem", "&Horizontal grid lines",
                                [](TMDIChild* w) { w->HorizontalLinesItemClick(); });
  VerticalLinesItem = AddItem(Format1, "VerticalLinesItem", "&Vertical grid lines",
                              [](TMDIChild* w) { w->VerticalLinesItemClick(); });
  HorizontalLinesItem->setCheckable(true);
  // Both line items start marked; ApplyTablePrefs changes a mark, together with the grid option,
  // only when the preferences carry a value for it.
  HorizontalLinesItem->setChecked(true);
  VerticalLinesItem->setCheckable(true);
  VerticalLinesItem->setChecked(true);

  Records1 = menu("Records1", "&Records");
  AddItem(Records1, "FirstItem", "&First", [](TMDIChild* w) { w->Sndvl->First(); });
  AddItem(Records1, "LastItem", "&Last", [](TMDIChild* w) { w->Sndvl->Last(); });
  AddItem(Records1, "NextItem", "&Next", [](TMDIChild* w) { w->Sndvl->Next(); });
  AddItem(Records1, "PriorItem", "&Prior", [](TMDIChild* w) { w->Sndvl->Prior(); });
  QMenu* find = Records1->addMenu(QStringLiteral("Find..."));
  find->setObjectName(QStringLiteral("Find1"));
  // The numbers are the directions FindItemClick switches on: 0 first, 1 next, 2 prior, and 3 last
  // through its default branch.
  AddItem(find, "FindFirstItem", "Find First", [](TMDIChild* w) { w->FindItemClick(0); });
  AddItem(find, "FindNextItem", "Find Next", [](TMDIChild* w) { w->FindItemClick(1); });
  AddItem(find, "FindPriorItem", "Find Prior", [](TMDIChild* w) { w->FindItemClick(2); });
  AddItem(find, "FindLastItem", "Find Last", [](TMDIChild* w) { w->FindItemClick(3); });
  Records1->addSeparator();
  AddItem(Records1, "InsertItem", "&Insert", [](TMDIChild* w) { w->Sndvl->Insert(); });
  AddItem(Records1, "DeleteItem", "&Delete", [](TMDIChild* w) { w->DeleteItemClick(); });
  AddItem(Records1, "EditItem", "&Edit", [](TMDIChild* w) { w->Sndvl->Edit(); });
  AddItem(Records1, "CancelItem", "&Cancel changes", [](TMDIChild* w) { w->Sndvl->Cancel(); });
  AddItem(Records1, "PostItem", "P&ost changes", [](TMDIChild* w) { w->Sndvl->Post(); });
  AddItem(Records1, "BookmarkItem", "&Bookmark", [](TMDIChild* w) { w->BookmarkItemClick(); });

  Table1 = menu("Table1", "&Table");
  AddItem(Table1, "SortItem", "&Sort", [](TMDIChild* w) { w->SortItemClick(); });
  AddItem(Table1, "ApplyRangeItem", "&Apply range", [](TMDIChild* w) { w->ApplyRangeItemClick(); });
  AddItem(Table1, "ClearRangeItem", "&Clear range", [](TMDIChild* w) { w->ClearRangeItemClick(); });
  AddItem(Table1, "FindPanelItem", "&Find", [](TMDIChild* w) { w->FindPanelItemClick(); });
  AddItem(Table1, "FilterItem", "F&ilter", [](TMDIChild* w) { w->FilterItemClick(); });
  Table1->addSeparator();
  AddItem(Table1, "EmptyTableItem", "&Empty table", [](TMDIChild* w) { w->EmptyTableItemClick(); });
  Table1->addSeparator();
  AddItem(Table1, "ImportItem", "I&mport data", [](TMDIChild* w) { w->ImportItemClick(); });
  QMenu* exportMenu = Table1->addMenu(QStringLiteral("E&xport data"));
  exportMenu->setObjectName(QStringLiteral("Export1"));
  AddItem(exportMenu, "ExportTextItem", "to text file", [](TMDIChild* w) { w->ExportTextItemClick(); });
  AddItem(exportMenu, "ExportExcelItem", "in Excel format", [](TMDIChild* w) { w->ExportExcelItemClick(); });
  Table1->addSeparator();
  AddItem(Table1, "RestructureItem", "&Restructure", [](TMDIChild* w) { w->RestructureItemClick(); });
  Table1->addSeparator();
  AddItem(Table1, "AnalyzeItem", "&Analyze", [](TMDIChild* w) { w->AnalyzeItemClick(); });

  // One popup menu serves the grid, the form page and the form view's edits. The three items kept
  // in members are shown or hidden by PopupMenu1Popup to suit the selected field.
  PopupMenu1 = menu("PopupMenu1", "");
  QuickSearchPopupItem =
      AddItem(PopupMenu1, "QuickSearchPopupItem", "Quick search", [](TMDIChild* w) { w->QuickSearchItemClick(); });
  QuickFilterPopupItem =
      AddItem(PopupMenu1, "QuickFilterPopupItem", "Quick filter", [](TMDIChild* w) { w->QuickFilterItemClick(); });
  ShowInViewerPopupItem =
      AddItem(PopupMenu1, "ShowInViewerPopupItem", "Show in viewer", [](TMDIChild* w) { w->ShowInViewerItemClick(); });
  PopupMenu1->addSeparator();
  AddItem(PopupMenu1, "CutPopupItem", "Cut", [](TMDIChild* w) { w->CutItemClick(); });
  AddItem(PopupMenu1, "CopyPopupItem", "Copy", [](TMDIChild* w) { w->CopyItemClick(); });
  AddItem(PopupMenu1, "PastePopupItem", "Paste", [](TMDIChild* w) { w->PasteItemClick(); });
}

std::vector<TGroupedMenu> TMDIChild::Menus() const {
  // PopupMenu1 is not part of the list, as the grid and the form page raise it themselves.
  return {{Edit1, 6}, {View1, 6}, {Format1, 6}, {Records1, 6}, {Table1, 6}};
}

// FormClose runs here only for a window destroyed without a close event. The order of the rest
// matters: a pending change is settled and the bookmarks are freed while the table is still open,
// then the table closes, and the host hears of it last.
TMDIChild::~TMDIChild() {
  if (!closing_) Guarded([this] { FormClose(); });
  // An unposted change is posted; one that cannot be posted is reported and cancelled,
  // so the table still closes and is not left locked.
  if (Sndvl->Active() && Sndvl->Modified()) {
    if (!Guarded([this] { Sndvl->Post(); })) Guarded([this] { Sndvl->Cancel(); });
  }
  FreeBookmarks();
  Guarded([this] { Sndvl->Close(); });
  // The handlers capture this window, so they are taken off before its members are destroyed.
  DataSource1->OnDataChange = nullptr;
  DataSource1->OnStateChange = nullptr;
  if (host_ != nullptr) host_->TableWindowGone();
}

// ---- opening ----

void TMDIChild::OpenTable(const std::string& FileName, const std::string& Prefs) {
  // A failure at any step closes the window and passes the exception on. With WA_DeleteOnClose the
  // deletion is only queued, so the window outlasts the throw, but the caller must not keep using
  // it afterwards.
  try {
    Sndvl->SetTableName(FileName);
    setWindowTitle(AnsiToQString(ExtractFileName(FileName)));
    try {
      Sndvl->Open();
    } catch (const std::exception&) {
      // A table whose definition file is gone (deleted since it was remembered, say) is
      // told as not found rather than as one that cannot be opened.
      if (!TableDefinitionExists(FileName)) DatabaseErrorFmt(STableNotFound, {FileName});
      throw;
    }
    // Set only after Open has succeeded. FormClose reports the table to the host on the strength
    // of this flag, so a failure in the steps below still counts as a table that was opened.
    opened_ = true;
    SetStatus(spState, "");
    if (TControlForm* panel = ControlPanel()) panel->hide();
    PageControl1->setCurrentWidget(GridPage);
    // The form view is not built here; FormViewItemClick does that on the first switch, starting
    // from these empty lists.
    FormViewBuilt = false;
    FormEditList = std::make_unique<std::vector<QWidget*>>();
    FormLabelList = std::make_unique<std::vector<QLabel*>>();
    FormBlobList = std::make_unique<std::vector<std::pair<std::string, QWidget*>>>();
    // Layouts normally take effect only when events are processed. They are forced now, because
    // the client width read below would otherwise be that of a grid not yet laid out.
    if (QLayout* frame = layout()) frame->activate();
    widget()->layout()->activate();
    const int clientWidth = DBGrid1->ClientWidth();
    for (int i = 0; i < DBGrid1->Columns().Count(); ++i) {
      TColumn* column = DBGrid1->Columns()[i];
      // With a client width of 400, a column of 650 is cut to 300 so that part of the next one can
      // show, while a column of 399 keeps its width.
      if (column->Width() >= clientWidth) column->SetWidth(clientWidth - 100);
    }
    // Comes after the columns are fitted, so a remembered window size has no influence on the
    // width limit used above.
    ApplyTablePrefs(Prefs);
  } catch (...) {
    close();
    throw;
  }
}

// ---- status texts ----

void TMDIChild::DataSource1DataChange() {
  // FormClose has blanked the status texts once closing_ is set, and a late data event must not
  // write them again. The host test is needed too, since its filter text is read directly below.
  if (host_ == nullptr || closing_) return;
  SetStatus(spRecord, "Rec " + std::to_string(Sndvl->RecNo()) + " of " + std::to_string(Sndvl->RecordCount()));
  const bool panelEmpty = host_->StatusText(spFilter).empty();
  // The general text is written only into an empty panel, so a more specific filter text put there
  // by someone else survives. Once the table is unfiltered, whatever text is there is cleared.
  if (Sndvl->Filtered() && panelEmpty) {
    SetStatus(spFilter, "Filter on");
  } else if (!Sndvl->Filtered() && !panelEmpty) {
    SetStatus(spFilter, "");
  }
}

void TMDIChild::DataSource1StateChange() {
  std::string text;
  switch (Sndvl->State()) {
    case dsInactive: text = "Closed"; break;
    case dsBrowse: text = "Browse"; break;
    case dsEdit: text = "Edit"; break;
    case dsInsert: text = "Insert"; break;
    // Any other state leaves the text empty, which blanks the panel instead of showing an outdated
    // state.
    default: break;
  }
  SetStatus(spState, text);
}

// Only explains, in the hint panel, why typing has no effect on such a field; the key itself is
// passed on unchanged.
void TMDIChild::DBGrid1KeyPress(char&) {
  TField* field = DBGrid1->SelectedField();
  if (field != nullptr && field->DataType() == ftAutoInc) SetStatus(spHint, "Unable to edit an auto-increment field");
}

// ---- form view ----

void TMDIChild::BuildFormView() {
  // FreeFormView drops the lists, so a build that follows it has to create them again.
  if (!FormEditList) FormEditList = std::make_unique<std::vector<QWidget*>>();
  if (!FormLabelList) FormLabelList = std::make_unique<std::vector<QLabel*>>();
  if (!FormBlobList) FormBlobList = std::make_unique<std::vector<std::pair<std::string, QWidget*>>>();
  try {
    QWidget* area = ScrollBox1->widget();
    // Only the low byte of the letter's width is kept; widths below 256 pixels pass unchanged.
    const int w = QFontMetrics(font()).horizontalAdvance(QLatin1Char('W')) & 0xFF;
    // Running vertical position of the next control. An edit at 40 puts the next control at 80; a
    // memo there, 400 high, puts the one after it at 500, leaving a gap of 20.
    int top = 40;
    int right = 0;
    for (int i = 0; i < Sndvl->FieldCount(); ++i) {
      TField* field = Sndvl->Fields()[i];
      const TFieldType type = field->DataType();
      // A plain blob gets neither control nor label, and skipping it before top is advanced leaves
      // no hole in the form.
      if (type == ftBlob) continue;
      QWidget* control = nullptr;
      int step = 40;
      if (IsBlobControlType(type)) {
        if (type == ftMemo) {
          auto* memo = new TDBMemo(area);
          memo->SetDataSource(DataSource1.get());
          memo->SetDataField(field->FieldName());
          control = memo;
        } else if (type == ftGraphic) {
          auto* image = new TDBImage(area);
          image->SetDataSource(DataSource1.get());
          image->SetDataField(field->FieldName());
          control = image;
        } else {
          auto* rich = new TDBRichEdit(area);
          rich->SetDataSource(DataSource1.get());
          rich->SetDataField(field->FieldName());
          control = rich;
        }
        control->setGeometry(100, top, 400, 400);
        // The key is the field type's number as text. FreeFormView deletes an entry only when its
        // key matches one of the three types handled here, so a new control type must be added in
        // both places.
        FormBlobList->emplace_back(std::to_string(static_cast<int>(type)), control);
        step = 420;
      } else {
        auto* edit = new TDBEdit(area);
        FormEditList->push_back(edit);
        // With a letter width of 12, a display width of 10 gives 120 pixels; display widths of 5
        // or less are raised to 6 letters, giving 72.
        const int width = field->DisplayWidth() > 5 ? w * field->DisplayWidth() : 6 * w;
        edit->setGeometry(140, top, width, edit->sizeHint().height());
        edit->SetDataSource(DataSource1.get());
        edit->SetDataField(field->FieldName());
        // Qt emits customContextMenuRequested only under this policy; the edit then raises the
        // window's shared popup menu.
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this,
                [this, edit](const QPoint& at) { PopupMenu1->popup(edit->mapToGlobal(at)); });
        control = edit;
      }
      control->setObjectName(AnsiToQString(field->FieldName()));
      auto* label = new QLabel(AnsiToQString(field->FieldName() + ":"), area);
      FormLabelList->push_back(label);
      label->move(10, top - 10);
      label->adjustSize();
      right = std::max(right, control->geometry().right());
      // A child added to a parent that is already visible stays hidden until it is shown
      // explicitly.
      control->show();
      label->show();
      top += step;
    }
    // The area has no layout, so its size is set by hand. A lone memo ends at pixel 499 and asks
    // for a width of 519: a viewport of 400 then scrolls sideways, while one of 800 makes the area
    // 800 wide.
    area->resize(std::max(right + 20, ScrollBox1->viewport()->width()), top);
    FormViewBuilt = true;
  } catch (...) {
    // Removes the controls made so far and replaces the cause with one general message.
    // FormViewBuilt is false again, so the next switch to the form view starts a fresh build.
    FreeFormView();
    throw Exception(SFormViewFailed);
  }
}

// Skips lists that are missing, so it can run before any build and again after an earlier call.
// Deleting a control also takes it out of its parent area, so the area will not delete it a second
// time.
void TMDIChild::FreeFormView() {
  if (FormEditList) {
    for (QWidget* control : *FormEditList) delete control;
  }
  if (FormLabelList) {
    for (QLabel* label : *FormLabelList) delete label;
  }
  if (FormBlobList) {
    for (const auto& [key, control] : *FormBlobList) {
      if (key == std::to_string(ftMemo) || key == std::to_string(ftGraphic) || key == std::to_string(ftFmtMemo)) {
        delete control;
      }
    }
  }
  FormEditList.reset();
  FormLabelList.reset();
  FormBlobList.reset();
  FormViewBuilt = false;
}

bool TMDIChild::GridShown() const { return PageControl1->currentWidget() == GridPage; }

void TMDIChild::View1Popup() {
  GridViewItem->setChecked(GridShown());
  FormViewItem->setChecked(!GridShown());
}

void TMDIChild::GridViewItemClick() { PageControl1->setCurrentWidget(GridPage); }

void TMDIChild::FormViewItemClick() {
  // Built on first use and kept for later switches. The build comes before the page change, so
  // when it throws the grid stays in view.
  if (GridShown() && !FormViewBuilt) BuildFormView();
  PageControl1->setCurrentWidget(FormPage);
}

// ---- preferences ----

std::string TMDIChild::GetTablePrefs() const {
  TTablePrefs prefs;
  prefs.Maximized = isMaximized();
  prefs.Height = height();
  prefs.Width = width();
  // The line settings are read from the menu marks, not from the grid. The marks must therefore
  // stay equal to the grid's options, which ApplyTablePrefs and the two line commands see to.
  prefs.RowLines = HorizontalLinesItem->isChecked();
  prefs.ColLines = VerticalLinesItem->isChecked();
  return TablePrefsText(prefs);
}

// A preference that is absent leaves the present setting alone, so an empty request changes
// nothing.
void TMDIChild::ApplyTablePrefs(const std::string& Prefs) {
  const TTablePrefsRequest request = ReadTablePrefs(Prefs);
  if (request.Maximize.value_or(false)) {
    showMaximized();
  } else if (request.Height) {
    // A height alone is enough: a window 429 wide with a remembered height of 300 becomes 429 by
    // 300. A width without a height is ignored, and a maximized window takes neither.
    resize(request.Width.value_or(width()), *request.Height);
  }
  TDBGridOptions options = DBGrid1->Options();
  if (request.RowLines) {
    HorizontalLinesItem->setChecked(*request.RowLines);
    options.Set(dgRowLines, *request.RowLines);
  }
  if (request.ColLines) {
    VerticalLinesItem->setChecked(*request.ColLines);
    options.Set(dgColLines, *request.ColLines);
  }
  DBGrid1->SetOptions(options);
}

// ---- clipboard ----

namespace {

// The type is local to this source, so the actions travel through ClipboardCommand as plain
// integers and are cast back there.
enum TClipAction { caCut, caCopy, caPaste };

// The first matching type handles the action. A null control fails every cast, so a window without
// a focused widget does nothing, as does a widget of another kind.
void ClipEditor(QWidget* control, TClipAction action) {
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    action == caCut ? line->cut() : action == caCopy ? line->copy() : line->paste();
  } else if (auto* memo = dynamic_cast<TDBMemo*>(control)) {
    action == caCut ? memo->cut() : action == caCopy ? memo->copy() : memo->paste();
  } else if (auto* rich = dynamic_cast<TDBRichEdit*>(control)) {
    action == caCut ? rich->cut() : action == caCopy ? rich->copy() : rich->paste();
  } else if (auto* image = dynamic_cast<TDBImage*>(control)) {
    action == caCut ? image->CutToClipboard() : action == caCopy ? image->CopyToClipboard() : image->PasteFromClipboard();
  }
}

}  // namespace

// On the form page the focused control takes the action. On the grid page only a cell editor that
// is open and focused does; with a cell merely selected, nothing is cut, copied or pasted.
void TMDIChild::ClipboardCommand(int action) {
  const auto clip = static_cast<TClipAction>(action);
  if (!GridShown()) {
    ClipEditor(focusWidget(), clip);
  } else if (QLineEdit* editor = DBGrid1->InplaceEditor(); editor != nullptr && editor->hasFocus()) {
    ClipEditor(editor, clip);
  }
}

void TMDIChild::CutItemClick() { ClipboardCommand(caCut); }
void TMDIChild::CopyItemClick() { ClipboardCommand(caCopy); }
void TMDIChild::PasteItemClick() { ClipboardCommand(caPaste); }

void TMDIChild::CopyRecordItemClick() {
  std::string text;
  for (int i = 0; i < DBGrid1->Columns().Count(); ++i) {
    TField* field = DBGrid1->Columns()[i]->Field();
    // The separator depends on the position and not on the content, so a column without a field
    // keeps its place: 7, no field and Ann give "7 ,  , Ann".
    if (i > 0) text += " , ";
    if (field != nullptr) text += field->Text();
  }
  ClipboardSetText(text);
}

// Runs just before the menu appears. With no field selected, blob is false: the quick items show
// and the viewer item is hidden.
void TMDIChild::PopupMenu1Popup() {
  TField* field = DBGrid1->SelectedField();
  const bool blob = field != nullptr && IsBlobControlType(field->DataType());
  ShowInViewerPopupItem->setVisible(blob);
  QuickSearchPopupItem->setVisible(!blob);
  QuickFilterPopupItem->setVisible(!blob);
}

// ---- printing and the spreadsheet export ----

void TMDIChild::PrintTable(int Mode, const std::string& SpreadsheetFile) {
  // The report form lives for this one output; the controls come back on every exit.
  std::unique_ptr<TQRPrintForm> form = std::make_unique<TQRPrintForm>(this);
  // The report reads the same table that the grid shows, so the bound controls are held still
  // until the restore step below.
  Sndvl->DisableControls();
  // Tells closeEvent that a print is running, which makes it postpone the close.
  printForm_ = form.get();
  // The order matters: the form goes first and takes any open preview with it, and printForm_ must
  // be null before close is called, or closeEvent would only postpone the close again.
  const TScopeExit restore([&] {
    form.reset();
    printForm_ = nullptr;
    Sndvl->EnableControls();
    if (closeAfterPrint_) {
      closeAfterPrint_ = false;
      close();
    }
  });
  form->SetupReport(Sndvl.get(), DBGrid1, ExtractFileName(Sndvl->TableName()), false, false);
  // Mode 0 previews, 1 prints and 2 writes SpreadsheetFile, which the other modes ignore. Another
  // value lays the report out but produces no output.
  switch (Mode) {
    case 0: form->QuickRep1->Preview(); break;
    case 1: form->QuickRep1->Print(); break;
    case 2: {
      TCursorGuard hourglass;
      form->ExportToExcel(SpreadsheetFile);
      break;
    }
    default: break;
  }
}

void TMDIChild::ExportExcelItemClick() {
  TSaveDialog dialog;
  dialog.Filter = "Excel files (*.xls)|*.xls";
  dialog.DefaultExt = "xls";
  dialog.Options = TOpenOptions{ofOverwritePrompt, ofHideReadOnly};
  if (!dialog.Execute()) return;
  // An export that throws leaves here, so the completion message below appears only after
  // PrintTable has returned normally.
  PrintTable(2, dialog.FileName);
  MessageDlg("Export complete", mtInformation, {mbOK});
}

// ---- format ----

void TMDIChild::TitleFontItemClick() {
  // The dialog object is kept between uses and shared with the grid font command, so it is loaded
  // with the current font each time.
  FontDialog1.Font = FromQFont(DBGrid1->TitleFont());
  if (FontDialog1.Execute()) DBGrid1->SetTitleFont(ToQFont(FontDialog1.Font));
}

void TMDIChild::GridFontItemClick() {
  FontDialog1.Font = FromQFont(DBGrid1->Font());
  if (FontDialog1.Execute()) DBGrid1->SetFont(ToQFont(FontDialog1.Font));
}

void TMDIChild::HorizontalLinesItemClick() {
  // The item is checkable, so Qt has already inverted the mark.
  TDBGridOptions options = DBGrid1->Options();
  DBGrid1->SetOptions(options.Set(dgRowLines, HorizontalLinesItem->isChecked()));
}

void TMDIChild::VerticalLinesItemClick() {
  TDBGridOptions options = DBGrid1->Options();
  DBGrid1->SetOptions(options.Set(dgColLines, VerticalLinesItem->isChecked()));
}

void TMDIChild::DeleteItemClick() {
  if (MessageDlg("Delete the current record?", mtConfirmation, {mbOK, mbCancel}) == mrOk) Sndvl->Delete();
}

// ---- the table designer ----

void TMDIChild::RestructureItemClick() {
  TTableDesigner* designer = Designer();
  if (designer == nullptr) return;
  if (TControlForm* panel = ControlPanel()) {
    if (panel->isVisible()) panel->hide();
    // Attaching null detaches the panel from whichever window it serves, so it holds no table
    // while the files are being replaced.
    panel->AttachTable(nullptr, 0);
  }
  // The bookmarks point into the file set a restructure replaces: they are freed while
  // the table they belong to is still open.
  FreeBookmarks();
  // The present handler is copied on this line, before it is replaced below, and put back on every
  // exit. The replacement refers to the designer and is meant only for the modal run.
  const TScopeExit hintsBack([savedHint = Application().OnHint] { Application().OnHint = savedHint; });
  designer->LoadDesign(Sndvl->TableName(), false);
  designer->SetRestructureMode(Sndvl.get());
  Application().OnHint = [designer](TObject* sender) { designer->HintHandler(sender); };
  Dialogs().ShowModal(*designer);
}

// Unlike RestructureItemClick, this sets no restructure mode, so the control panel stays attached
// and the bookmarks are kept.
void TMDIChild::ViewDesignItemClick() {
  TTableDesigner* designer = Designer();
  if (designer == nullptr) return;
  const TScopeExit hintsBack([savedHint = Application().OnHint] { Application().OnHint = savedHint; });
  designer->LoadDesign(Sndvl->TableName(), true);
  Application().OnHint = [designer](TObject* sender) { designer->HintHandler(sender); };
  Dialogs().ShowModal(*designer);
}

// ---- closing ----

void TMDIChild::FormClose() {
  // Set before anything else: it keeps data events from refilling the texts cleared below, and
  // stops closeEvent and the destructor from running this again, even if a later step throws.
  closing_ = true;
  // The panel and the quick dialog can outlive this window, so both are told to let go of it and
  // its table while these still exist.
  if (TControlForm* panel = ControlPanel()) panel->TableClosing(this);
  if (TQDlgForm* quick = QuickDialog()) quick->DataSetClosing(Sndvl.get());
  SetStatus(spRecord, "");
  SetStatus(spState, "");
  SetStatus(spFilter, "");
  // Only a table that opened is remembered: a failed open changes nothing else.
  if (opened_ && host_ != nullptr) host_->TableClosed(Sndvl->TableName(), GetTablePrefs());
  // The form's controls are bound to DataSource1 and are freed while it is still there.
  FreeFormView();
}

void TMDIChild::closeEvent(QCloseEvent* event) {
  if (printForm_ != nullptr) {
    // The report form and its preview are this window's children, used by the running
    // print: the preview closes now and the window once the print has returned.
    closeAfterPrint_ = true;
    if (TQRPrinter* printer = printForm_->QuickRep1->QRPrinter()) printer->ClosePreview();
    event->ignore();
    return;
  }
  if (!closing_) {
    try {
      FormClose();
    } catch (...) {
      // A failure while closing is ignored: the window is freed all the same.
    }
  }
  QMdiSubWindow::closeEvent(event);
  // Accepted whatever the base class decided: FormClose has already detached the window from its
  // helpers, so it cannot go on in use.
  event->accept();
}

namespace {

// The extension of path's file name in upper case (".TXT"), or "" when it has none.
std::string UpperExtension(const std::string& path) {
  // The folder is cut off first, so a dot in its name is not mistaken for an extension.
  // "Orders.Txt" gives ".TXT" and "a.tar.gz" gives ".GZ".
  const std::string name = ExtractFileName(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : UpperCase(name.substr(dot));
}

}  // namespace

void TMDIChild::ImportItemClick() {
  if (!OpenDialog1.Execute()) return;
  const std::string path = OpenDialog1.FileName;
  TDataConvertForm guide(this);
  const std::string extension = UpperExtension(path);
  const std::string tableName = ExtractFileName(Sndvl->TableName());
  // Text files are handed to the guide by path, so no source table is opened for them. The
  // upper-case comparison also accepts names such as "list.txt".
  if (extension == ".TXT" || extension == ".CSV") {
    guide.SetupTextImport(path, *Sndvl, ExtractFileName(path), tableName);
    Dialogs().ShowModal(guide);
    return;
  }
  // The source table is this window's for the length of the import; it closes and goes
  // also when the guide fails. A table of this program by its extension, any other file
  // as a Paradox table (read-only; a file that is not one is refused when it opens).
  std::unique_ptr<TDataSet> source;
  if (extension == ".SVI") {
    auto table = std::make_unique<TSandrovel>();
    table->SetTableName(path);
    source = std::move(table);
  } else {
    auto table = std::make_unique<TParadoxTable>();
    table->SetTableName(path);
    source = std::move(table);
  }
  source->Open();
  guide.SetupTableImport(*source, *Sndvl, ExtractFileName(path), tableName);
  Dialogs().ShowModal(guide);
  // Closed only after the modal run, because the guide works on the open source while it is shown.
  source->Close();
}

void TMDIChild::ExportTextItemClick() {
  TDataConvertForm guide(this);
  guide.SetupExport(*Sndvl, ExtractFileName(Sndvl->TableName()));
  Dialogs().ShowModal(guide);
}

void TMDIChild::AnalyzeItemClick() {
  TAnalysisForm form(this);
  form.SetupAnalysis(*Sndvl, Sndvl->TableName());
  Dialogs().ShowModal(form);
}

// ---- finding, control panel, quick dialog, viewer ----

void TMDIChild::FindItemClick(int direction) {
  switch (direction) {
    case 0: Sndvl->FindFirst(); break;
    case 1: Sndvl->FindNext(); break;
    case 2: Sndvl->FindPrior(); break;
    default: Sndvl->FindLast(); break;
  }
}

void TMDIChild::SortItemClick() {
  // Leads to the same panel page as the range command; no sorting happens in this method itself.
  if (TControlForm* panel = ControlPanel()) panel->AttachTable(this, cpRange);
}

void TMDIChild::ApplyRangeItemClick() {
  if (TControlForm* panel = ControlPanel()) panel->AttachTable(this, cpRange);
}

void TMDIChild::ClearRangeItemClick() {
  // The table's own range is lifted first, then the stored bounds are emptied. Both precede the
  // panel's refresh, which would otherwise show the old bounds again.
  Sndvl->CancelRange();
  ClearRangeValues();
  if (TControlForm* panel = ControlPanel()) {
    // The panel may still hold this window's old range in its grid: it is shown again
    // from the emptied lists.
    if (panel->AttachedWindow() == this && panel->isVisible() && panel->CurrentPage() == cpRange) {
      panel->ShowRangeGrid();
    }
    panel->AttachTable(this, cpRange);
  }
}

void TMDIChild::FindPanelItemClick() {
  if (TControlForm* panel = ControlPanel()) panel->AttachTable(this, cpSearch);
}

void TMDIChild::FilterItemClick() {
  if (TControlForm* panel = ControlPanel()) panel->AttachTable(this, cpFilter);
}

void TMDIChild::BookmarkItemClick() {
  if (TControlForm* panel = ControlPanel()) panel->AttachTable(this, cpBookmarks);
}

void TMDIChild::EmptyTableItemClick() {
  if (MessageDlg("Empty the table " + Sndvl->TableName() + " - all records will " + "be lost!", mtWarning,
                 {mbOK, mbCancel}) == mrOk) {
    Sndvl->EmptyTable();
  }
}

// On the form page the focused edit decides. When the focus is elsewhere, or the edit's field is
// not found, the grid's selection is used even though the grid is hidden. The result can be null,
// which QuickCommand checks.
TField* TMDIChild::QuickField() const {
  if (!GridShown()) {
    if (auto* edit = dynamic_cast<TDBEdit*>(focusWidget())) {
      if (TField* field = Sndvl->FindField(edit->DataField())) return field;
    }
  }
  return DBGrid1->SelectedField();
}

// ---- what the control panel keeps ----

void TMDIChild::SetRangeValues(const TStringList& Mins, const TStringList& Maxs) {
  rangeMin_.Assign(Mins);
  rangeMax_.Assign(Maxs);
}

void TMDIChild::ClearRangeValues() {
  rangeMin_.Clear();
  rangeMax_.Clear();
}

void TMDIChild::SetSearch(const TSearchState& State) {
  search_.FieldNames.Assign(State.FieldNames);
  search_.FieldValues.Assign(State.FieldValues);
  search_.Options = State.Options;
}

// Each bookmark object is released through the table it belongs to before the list forgets it. The
// emptied list makes a second call harmless, as when the destructor follows a restructure.
void TMDIChild::FreeBookmarks() {
  for (int i = 0; i < bookmarks_.Count(); ++i) FreeBookmarkObject(*Sndvl, bookmarks_.Objects(i));
  bookmarks_.Clear();
}

void TMDIChild::QuickCommand(int mode) {
  TField* field = QuickField();
  if (field == nullptr) return;
  // PopupMenu1Popup hides the quick items only for memo, formatted memo and graphic fields, so
  // this check also answers for other blob fields and for a focused form edit that differs from
  // the grid's selection.
  if (field->IsBlob()) {
    ShowMessage(mode == 0 ? "Unable to search on records of this (blob) type"
                          : "Unable to filter records of this (blob) type");
    return;
  }
  TQDlgForm* quick = QuickDialog();
  if (quick == nullptr) return;
  // Set up before it is shown. The dialog is not modal and stays open after this call, which is
  // why FormClose has to tell it when the table goes.
  quick->Setup(field, mode, Sndvl.get());
  quick->show();
  quick->raise();
}

void TMDIChild::QuickSearchItemClick() { QuickCommand(0); }

void TMDIChild::QuickFilterItemClick() { QuickCommand(1); }

void TMDIChild::ShowInViewerItemClick() {
  TField* field = DBGrid1->SelectedField();
  if (field == nullptr) return;
  TBlobForm viewer(this);
  // Raises an exception for a field type the viewer cannot show, in which case the window never
  // appears.
  viewer.SetupViewer(DataSource1.get(), field);
  Dialogs().ShowModal(viewer);
}

void TMDIChild::DBGrid1DblClick() {
  TField* field = DBGrid1->SelectedField();
  // A double click on any other field does nothing here, so SetupViewer's refusal is not provoked.
  if (field != nullptr && IsBlobControlType(field->DataType())) ShowInViewerItemClick();
}
