// Tests of the data grid over a 10,000-record in-memory table: the rows are the link
// window; keys, the scroll bar (steps, pages, drags), the wheel and clicks move the
// dataset and the window follows; cell edits enter edit mode and post when the row is
// left; Insert, Delete (with its confirmation) and Escape; refused edits and failed
// posts; owner drawing reads the row being drawn; grid lines; fonts and row count.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <map>

#include "TestTable.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/GridView.h"
#include "platform/gui/ScriptedDialogService.h"

namespace {

// The fixture joins a table, a data source and a shown grid, and the tests drive them with Qt key,
// mouse, wheel and scroll bar events sent directly, without a running event loop. Input reaches
// the grid, which moves or edits the dataset; the change comes back through the data link and
// refreshes the window of buffered records that the view shows as rows. Checks therefore compare
// three places: the dataset, the cells of the model and the scroll bar. Dialogs raised on the way
// are recorded by the scripted dialog service, where tests put their answers beforehand.
class DBGridTest : public ::testing::Test {
 protected:
  explicit DBGridTest(int rows = 10000) : t(rows) {
    source.SetDataSet(&t.ds);
    grid.resize(600, 300);
    grid.SetDataSource(&source);
    grid.show();
  }

  QAbstractItemModel* Model() { return grid.View()->model(); }
  int Rows() { return Model()->rowCount(); }
  QString Cell(int row, int column) { return Model()->index(row, column).data().toString(); }
  // An invalid index reports row -1, so a view without a current cell gives -1 here.
  int CurrentRow() { return grid.View()->currentIndex().row(); }
  // Types as a user does: the first key opens the cell editor, which has the focus.
  void Type(const QString& text) {
    for (QChar ch : text) {
      // The target is looked up again for each character because the first one may open the
      // editor. For "Zed" the Z goes to the view, and the e and d go to the line edit that the Z
      // opened.
      QWidget* target = grid.InplaceEditor() != nullptr ? static_cast<QWidget*>(grid.InplaceEditor()) : grid.View();
      QTest::keyClick(target, ch.toLatin1());
    }
  }
  // Keys go to the view even while a cell editor is open. Tests rely on this to leave a row in the
  // middle of an edit.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(grid.View(), static_cast<Qt::Key>(key), modifiers);
  }
  // The dataset's current record, the grid's current row and the scroll bar agree.
  void ExpectOn(int recNo) {
    // The ID can stand for the record number only while the table is as generated. After an insert
    // or delete the two differ, so tests that change the record count check the ID by itself.
    EXPECT_EQ(t.ds.RecNo(), recNo);
    EXPECT_EQ(t.Id(), recNo);
    EXPECT_EQ(CurrentRow(), grid.DataLink().ActiveRecord());
    EXPECT_EQ(Cell(CurrentRow(), 0), QString::number(recNo));
    // The scroll bar counts from 0 and records from 1, so record 10000 belongs to position 9999.
    EXPECT_EQ(grid.VerticalScrollBar()->value(), recNo - 1);
  }
  // The window's rows hold consecutive records.
  void ExpectContiguousWindow() {
    const int first = Cell(0, 0).toInt();
    // A failed ASSERT returns from this helper at the first wrong row; the calling test goes on.
    for (int r = 0; r < Rows(); ++r) ASSERT_EQ(Cell(r, 0).toInt(), first + r) << "row " << r;
  }

  // Members are destroyed in reverse order: first the grid, then the source and the table it
  // reads, and last the dialog service. Keep this order, so that nothing outlives what it is
  // connected to.
  ScriptedDialogService dialogs;
  TestTable t;
  TDataSource source;
  TDBGrid grid;
};

// Runs the same set-up over a table without records, so the helpers above work for it too.
class EmptyGridTest : public DBGridTest {
 protected:
  EmptyGridTest() : DBGridTest(0) {}
};

TEST_F(DBGridTest, ShowsTheLinkWindowAsRowsAndTheFieldsAsColumns) {
  // The number of rows depends on the platform's font, so the tests ask the grid for it and here
  // demand just a plausible minimum.
  const int visible = grid.VisibleRowCount();
  EXPECT_GE(visible, 5);
  EXPECT_EQ(grid.DataLink().BufferCount(), visible);
  EXPECT_EQ(Rows(), visible);
  const char* titles[] = {"ID", "Name", "Amount", "Active", "Born", "Notes", "Twice"};
  ASSERT_EQ(Model()->columnCount(), 7);
  for (int c = 0; c < 7; ++c) EXPECT_EQ(Model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
  EXPECT_EQ(Cell(0, 1), "Name 1");
  // The current record is the first, so this also shows that calculated fields are worked out for
  // buffered rows other than the current one: record 3 gives 2 * 3 = 6.
  EXPECT_EQ(Cell(2, 6), "6");  // calculated field of the third row
  ExpectContiguousWindow();
  ExpectOn(1);
  EXPECT_EQ(grid.VerticalScrollBar()->maximum(), 9999);
  // Columns are wide enough for their titles and the fields' display widths.
  EXPECT_GE(grid.Columns()[1]->Width(), t.name->DisplayWidth() * QFontMetrics(grid.Font()).horizontalAdvance('0'));
  EXPECT_EQ(grid.View()->horizontalHeader()->sectionSize(1), grid.Columns()[1]->Width());
}

TEST_F(DBGridTest, ColumnsKeepWhatTheProgramSets) {
  grid.Columns()[1]->SetWidth(300);
  grid.Columns()[1]->SetTitle("Full name");
  QHeaderView* header = grid.View()->horizontalHeader();
  EXPECT_EQ(header->sectionSize(1), 300);
  EXPECT_EQ(Model()->headerData(1, Qt::Horizontal).toString(), "Full name");
  // Paging refills the window with other records, which must not bring the widths back to their
  // defaults.
  Key(Qt::Key_PageDown);
  EXPECT_EQ(header->sectionSize(1), 300);
  // Giving default columns a width and a title does not make them customized. Clearing the list
  // and adding columns, further down, does.
  EXPECT_EQ(grid.Columns().State(), csDefault);

  // Dragging a column border is a width the program reads back.
  header->resizeSection(0, 77);
  EXPECT_EQ(grid.Columns()[0]->Width(), 77);

  // Columns of the program's own: only those, bound by name.
  grid.Columns().Clear();
  grid.Columns().Add()->SetFieldName("Twice");
  // A column whose field does not exist stays in the grid: its Field() is null, its title falls
  // back to the field name and its cells are empty.
  TColumn* missing = grid.Columns().Add();
  missing->SetFieldName("NoSuchField");
  EXPECT_EQ(grid.Columns().State(), csCustomized);
  ASSERT_EQ(Model()->columnCount(), 2);
  EXPECT_EQ(grid.Columns()[0]->Field(), t.twice);
  EXPECT_EQ(grid.Columns()[1]->Field(), nullptr);
  EXPECT_EQ(Model()->headerData(1, Qt::Horizontal).toString(), "NoSuchField");
  // The page down above moved the dataset, so the expected value comes from the current ID; record
  // 11, for example, shows 22.
  EXPECT_EQ(Cell(CurrentRow(), 0), QString::number(2 * t.Id()));
  EXPECT_EQ(Cell(CurrentRow(), 1), "");

  // Drops the two columns made here and builds one for each of the seven fields again.
  grid.Columns().RestoreDefaults();
  EXPECT_EQ(Model()->columnCount(), 7);
}

TEST_F(DBGridTest, KeysMoveTheDatasetAndTheWindowFollows) {
  // Measured once before the steps. The expected record numbers build on it, and the row count is
  // compared with it after each key.
  const int page = grid.VisibleRowCount();
  struct Step {
    int key;
    Qt::KeyboardModifiers modifiers;
    int recNo;
  };
  // Each step starts where the one before it ended, so the order matters. With a page of 10 rows
  // the records are 2, 12, 22, 21, 11, 10000, 10000, 9990, 1 and 1. The second 10000 and the
  // second 1 show that keys at either end of the table leave the dataset where it is.
  const Step steps[] = {{Qt::Key_Down, Qt::NoModifier, 2},
                        {Qt::Key_PageDown, Qt::NoModifier, 2 + page},
                        {Qt::Key_PageDown, Qt::NoModifier, 2 + 2 * page},
                        {Qt::Key_Up, Qt::NoModifier, 1 + 2 * page},
                        {Qt::Key_PageUp, Qt::NoModifier, 1 + page},
                        {Qt::Key_End, Qt::ControlModifier, 10000},
                        {Qt::Key_Down, Qt::NoModifier, 10000},
                        {Qt::Key_PageUp, Qt::NoModifier, 10000 - page},
                        {Qt::Key_Home, Qt::ControlModifier, 1},
                        {Qt::Key_PageUp, Qt::NoModifier, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.recNo);
    Key(s.key, s.modifiers);
    ExpectOn(s.recNo);
    ExpectContiguousWindow();
    // The window stays full at both ends of the table. At record 10000 it still holds a page of
    // records and does not shrink to the last one.
    EXPECT_EQ(Rows(), page);
  }
}

TEST_F(DBGridTest, ScrollBarStepsPagesAndDragsMoveTheDataset) {
  QScrollBar* bar = grid.VerticalScrollBar();
  const int page = grid.VisibleRowCount();
  struct Step {
    QAbstractSlider::SliderAction action;
    int recNo;
  };
  // These steps build on each other as well: with a page of 10 rows they lead to records 2, 12,
  // 11, 10000, 9990 and 1.
  const Step steps[] = {{QAbstractSlider::SliderSingleStepAdd, 2},
                        {QAbstractSlider::SliderPageStepAdd, 2 + page},
                        {QAbstractSlider::SliderSingleStepSub, 1 + page},
                        {QAbstractSlider::SliderToMaximum, 10000},
                        {QAbstractSlider::SliderPageStepSub, 10000 - page},
                        {QAbstractSlider::SliderToMinimum, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.recNo);
    bar->triggerAction(s.action);
    ExpectOn(s.recNo);
  }

  // Dragging the thumb moves nothing until it is released.
  const int drags[] = {4999, 9999, 0, 7};
  // Far jumps in both directions, to both ends of the range and to a place near the start.
  // Position 4999 is record 5000, and position 7 is record 8.
  for (int position : drags) {
    SCOPED_TRACE(position);
    const int before = t.ds.RecNo();
    // While the slider is down Qt treats a new position as a drag. Putting it up again is the
    // release, and that is when the dataset has to move.
    bar->setSliderDown(true);
    bar->setSliderPosition(position);
    EXPECT_EQ(t.ds.RecNo(), before);
    bar->setSliderDown(false);
    ExpectOn(position + 1);
    ExpectContiguousWindow();
  }
}

TEST_F(DBGridTest, WheelAndClicksMoveTheDataset) {
  // Qt reports 120 units for one notch of a common wheel, and a negative value turns it towards
  // the user. So -240 is two notches down, one record each, which leads from record 1 to record 3.
  QWheelEvent down(QPointF(10, 10), grid.View()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -240),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(grid.View()->viewport(), &down);
  ExpectOn(3);

  // The wheel moved the current record inside the window without scrolling it, as at least five
  // rows are visible. Row 4 therefore still holds record 5.
  const QRect cell = grid.View()->visualRect(Model()->index(4, 1));
  QTest::mouseClick(grid.View()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  ExpectOn(5);
  EXPECT_EQ(grid.SelectedIndex(), 1);
  EXPECT_EQ(grid.SelectedField(), t.name);
}

TEST_F(DBGridTest, CellEditEntersEditModeAndPostsWhenTheRowIsLeft) {
  grid.SetSelectedIndex(1);
  Type("Zed");
  EXPECT_EQ(t.ds.State(), dsEdit);
  ASSERT_NE(grid.InplaceEditor(), nullptr);
  EXPECT_EQ(grid.InplaceEditor()->text(), "Zed");
  // The row header marks a record in edit mode with a pencil character.
  EXPECT_EQ(Model()->headerData(0, Qt::Vertical).toString(), QString(QChar(0x270E)));

  // The key goes to the view while the editor is still open. The typed text must reach the field
  // and the record must be posted before the dataset moves, or the edit would be lost.
  Key(Qt::Key_Down);
  EXPECT_EQ(t.ds.State(), dsBrowse);
  EXPECT_EQ(grid.InplaceEditor(), nullptr);
  EXPECT_EQ(t.ds.RecNo(), 2);
  // Row 0 is read while record 2 is current, so the window itself must have taken over the posted
  // value.
  EXPECT_EQ(Cell(0, 1), "Zed");
  // Going back reads the field from the record again, which shows that the text was stored and not
  // merely displayed.
  t.ds.First();
  EXPECT_EQ(t.name->AsString(), "Zed");
  EXPECT_EQ(t.ds.RecordCount(), 10000);
}

TEST_F(DBGridTest, EnterKeepsTheEditUntilTheRowIsLeftAndEscapeCancels) {
  grid.SetSelectedIndex(1);
  Type("Kept");
  // Enter goes to the editor itself, since closing the editor is what is tested here. The row is
  // not left, so nothing is posted.
  QTest::keyClick(grid.InplaceEditor(), Qt::Key_Return);
  QCoreApplication::processEvents();  // the delegate commits Enter through the event queue
  EXPECT_EQ(grid.InplaceEditor(), nullptr);
  EXPECT_EQ(t.ds.State(), dsEdit);
  EXPECT_EQ(t.name->AsString(), "Kept");

  // With the editor closed, Escape cancels the edit of the whole record. The field value that
  // Enter had already written is undone too.
  Key(Qt::Key_Escape);
  EXPECT_EQ(t.ds.State(), dsBrowse);
  EXPECT_EQ(t.name->AsString(), "Name 1");
  EXPECT_EQ(Cell(0, 1), "Name 1");
}

TEST_F(DBGridTest, EditorClosedUnchangedPostsNothing) {
  // This handler runs before a post, so even a post that would write identical values makes the
  // test fail.
  t.ds.BeforePost = [](TDataSet*) { FAIL() << "nothing was changed"; };
  grid.SetSelectedIndex(1);
  grid.View()->edit(grid.View()->currentIndex());  // as a double click does
  ASSERT_NE(grid.InplaceEditor(), nullptr);
  EXPECT_EQ(grid.InplaceEditor()->text(), "Name 1");
  Key(Qt::Key_Down);
  EXPECT_EQ(t.ds.State(), dsBrowse);
  EXPECT_FALSE(t.ds.Modified());
  EXPECT_EQ(t.Id(), 2);
}

TEST_F(DBGridTest, InsertAndDeleteKeys) {
  // Moves to the second record first, so that the new one lands between records 1 and 2 and the
  // IDs read 1, 20000, 2.
  Key(Qt::Key_Down);
  Key(Qt::Key_Insert);
  EXPECT_EQ(t.ds.State(), dsInsert);
  EXPECT_EQ(Model()->headerData(CurrentRow(), Qt::Vertical).toString(), "*");
  // The ID is a required field, so the new record can be posted only once it has a value.
  grid.SetSelectedIndex(0);
  Type("20000");
  Key(Qt::Key_Down);
  EXPECT_EQ(t.ds.State(), dsBrowse);
  EXPECT_EQ(t.ds.RecordCount(), 10001);

  t.ds.First();
  // The answer has to be queued before the key is sent, because the dialog is asked and answered
  // while the key is being handled.
  dialogs.Answer(mrCancel);
  Key(Qt::Key_Delete);
  EXPECT_EQ(t.ds.RecordCount(), 10001);
  dialogs.Answer(mrOk);
  // Ctrl+Delete takes the same way as Delete, question included. It removes the record with ID 1,
  // and the one after it becomes current.
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(t.ds.RecordCount(), 10000);
  EXPECT_EQ(t.Id(), 20000);  // the record inserted before the second one
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].text, "Delete record?");
  EXPECT_EQ(dialogs.shown[0].type, mtConfirmation);
  // Zero means that both questions found a queued answer.
  EXPECT_EQ(dialogs.unanswered, 0);

  // Without the confirmation option Delete asks nothing.
  TDBGridOptions options = grid.Options();
  // Exclude changes the local copy, and the grid learns of it through SetOptions. The next Delete
  // removes record 20000 without a question, so 9999 records remain.
  grid.SetOptions(options.Exclude(dgConfirmDelete));
  Key(Qt::Key_Delete);
  EXPECT_EQ(t.ds.RecordCount(), 9999);
  EXPECT_EQ(dialogs.shown.size(), 2u);
}

TEST_F(DBGridTest, FieldsThatCannotBeModifiedOpenNoEditor) {
  t.ds.ReadOnly = true;
  grid.SetSelectedIndex(1);
  Type("x");
  EXPECT_EQ(grid.InplaceEditor(), nullptr);
  EXPECT_EQ(t.ds.State(), dsBrowse);
  Key(Qt::Key_Insert);
  EXPECT_EQ(t.ds.State(), dsBrowse);
  // One dialog in total: typing into a read-only dataset is ignored silently, while the Insert key
  // leads to an error message.
  ASSERT_EQ(dialogs.shown.size(), 1u);  // the dataset's refusal, shown by the sink
  EXPECT_EQ(dialogs.shown[0].type, mtError);

  // The dataset can be edited again, so the refusal that follows comes from the kind of field
  // alone.
  t.ds.ReadOnly = false;
  grid.SetSelectedIndex(5);  // a memo column is not edited in the grid
  Type("x");
  EXPECT_EQ(grid.InplaceEditor(), nullptr);
  EXPECT_EQ(t.ds.State(), dsBrowse);
}

TEST_F(DBGridTest, KeyPressSeesTypedCharactersAndCanSwallowThem) {
  std::string seen;
  // The key is passed by reference. A handler that sets it to 0 swallows the character, and any
  // other value goes on to the editor.
  grid.OnKeyPress = [&](TDBGrid*, char& key) {
    seen += key;
    if (key == 'a') key = 0;
  };
  grid.SetSelectedIndex(1);
  QTest::keyClick(grid.View(), 'a');
  QTest::keyClick(grid.View(), Qt::Key_Right);  // not a character
  QTest::keyClick(grid.View(), Qt::Key_Left);
  EXPECT_EQ(grid.InplaceEditor(), nullptr);  // swallowed: no editor, no edit mode
  EXPECT_EQ(t.ds.State(), dsBrowse);
  // The event is built by hand so that it carries the accented letter as its text. The handler
  // receives it as the single byte E9, and the editor shows it as the Unicode character again.
  QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\u00e9"));
  QCoreApplication::sendEvent(grid.View(), &accented);
  // Two characters for four keys: the Right and Left arrows did not reach the handler.
  EXPECT_EQ(seen, "a\xe9");
  ASSERT_NE(grid.InplaceEditor(), nullptr);
  EXPECT_EQ(grid.InplaceEditor()->text(), QString::fromUtf8("\u00e9"));
}

TEST_F(DBGridTest, FailedPostIsShownAndKeepsTheRow) {
  // The table refuses one post and accepts the next, so the same edit can be tried twice.
  t.ds.failingPosts = 1;
  grid.SetSelectedIndex(1);
  Type("Bad");
  Key(Qt::Key_Down);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "Key violation");
  EXPECT_EQ(dialogs.shown[0].type, mtError);
  // After a failed post the grid must not carry out the move. Record, row and edit mode stay, so
  // the user can correct the input or try again.
  EXPECT_EQ(t.ds.State(), dsEdit);
  EXPECT_EQ(t.ds.RecNo(), 1);
  EXPECT_EQ(CurrentRow(), 0);

  Key(Qt::Key_Down);  // the storage takes it now
  EXPECT_EQ(t.ds.State(), dsBrowse);
  ExpectOn(2);
  EXPECT_EQ(Cell(0, 1), "Bad");
}

TEST_F(DBGridTest, RequiredFieldLeftEmptyGetsTheCurrentCell) {
  // The current cell starts in the Name column, so a move to ID later can only come from the
  // failed post.
  grid.SetSelectedIndex(1);
  Key(Qt::Key_Insert);
  Type("Nameless");
  Key(Qt::Key_Down);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_NE(dialogs.shown[0].text.find("ID"), std::string::npos) << dialogs.shown[0].text;
  EXPECT_EQ(t.ds.State(), dsInsert);
  // The grid puts the current cell on the field the error is about, and the ID typed next lands
  // there.
  EXPECT_EQ(grid.SelectedField(), t.id);
  Type("30000");
  Key(Qt::Key_Down);
  EXPECT_EQ(t.ds.State(), dsBrowse);
  EXPECT_EQ(t.ds.RecordCount(), 10001);
}

TEST_F(DBGridTest, OwnerDrawReadsTheRowBeingDrawn) {
  // With default drawing off the handler is responsible for the cells. It draws column 1 through
  // the grid's own routine and leaves the others blank.
  grid.DefaultDrawing = false;
  std::map<int, int> idByTop;
  std::map<int, int> cellsByColumn;
  grid.OnDrawColumnCell = [&](TDBGrid* sender, QPainter& painter, const QRect& rect, int dataCol,
                              TColumn* column, TGridDrawState state) {
    ++cellsByColumn[dataCol];
    // During the call the field gives the value of the row being drawn, not of the current record.
    // The map is sorted by the top edge of the row, so reading it in order later goes through the
    // rows from top to bottom.
    if (column->Field() == t.id) idByTop[rect.top()] = t.id->AsInteger();
    if (dataCol == 1) sender->DefaultDrawColumnCell(painter, rect, dataCol, column, state);
  };
  Key(Qt::Key_PageDown);
  // Paints the grid at once into a picture, so the handler has run by the next line.
  grid.grab();
  ASSERT_EQ(static_cast<int>(idByTop.size()), Rows());
  int row = 0;
  for (const auto& [top, id] : idByTop) EXPECT_EQ(id, Cell(row++, 0).toInt()) << "row at " << top;
  // One call per row means the cells were painted once. Processing events before the grab could
  // add another painting and change this count.
  EXPECT_EQ(cellsByColumn[1], Rows());
  EXPECT_EQ(t.ds.RecNo(), 1 + grid.VisibleRowCount());  // drawing left the current record alone
}

TEST_F(DBGridTest, GridLinesFollowTheOptions) {
  struct Case {
    bool rows;
    bool columns;
  };
  const Case cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  // Row 2 is not the current row, which is 0, so no mark of the current cell gets into the colours
  // compared below.
  const QRect cell = grid.View()->visualRect(Model()->index(2, 2));
  const QColor base = grid.View()->palette().base().color();
  for (const Case& c : cases) {
    TDBGridOptions options = grid.Options();
    options.Set(dgRowLines, c.rows).Set(dgColLines, c.columns);
    grid.SetOptions(options);
    const QImage image = grid.View()->viewport()->grab().toImage();
    // The lines lie on the last pixel row and the last pixel column of a cell. Each sample is
    // taken 3 pixels away from the corner, so that one kind of line is not mistaken for the other.
    const QColor bottom = image.pixelColor(cell.left() + 3, cell.bottom());
    const QColor right = image.pixelColor(cell.right(), cell.top() + 3);
    // Comparing two truth values covers both directions: the line must be there with the option
    // and gone without it.
    EXPECT_EQ(bottom != base, c.rows) << c.rows << c.columns;
    EXPECT_EQ(right != base, c.columns) << c.rows << c.columns;
  }
}

TEST_F(DBGridTest, FontDecidesRowHeightAndTheNumberOfRows) {
  const int before = grid.VisibleRowCount();
  QFont big = grid.Font();
  big.setPointSize(big.pointSize() * 2);
  grid.SetFont(big);
  const int after = grid.VisibleRowCount();
  EXPECT_LT(after, before);
  // The link's buffer shrinks with the view. If it kept the old size, the window would hold
  // records that have no row.
  EXPECT_EQ(grid.DataLink().BufferCount(), after);
  EXPECT_EQ(Rows(), after);
  EXPECT_EQ(grid.View()->verticalHeader()->defaultSectionSize(), grid.DefaultRowHeight());

  QFont title = grid.TitleFont();
  title.setBold(true);
  grid.SetTitleFont(title);
  EXPECT_TRUE(grid.TitleFont().bold());
  ExpectOn(1);
}

// A dataset that does not number its records (as a filtered table may not).
class UnnumberedDataSet : public MemDataSet {
 public:
  // Without a record number or count the grid cannot place the thumb exactly. The scroll bar then
  // has three positions: 0 at the first record, 2 at the last and 1 in between.
  int GetRecNo() override { return -1; }
  int GetRecordCount() override { return -1; }
};

TEST(UnnumberedGridTest, ScrollBarShowsTopMiddleAndBottom) {
  ScriptedDialogService dialogs;
  UnnumberedDataSet ds;
  ds.AddColumn("ID", ftInteger);
  TIntegerField* id = AddField<TIntegerField>(ds, "ID");
  ds.Open();
  // Appending leaves the dataset on the last record, hence the First() that follows.
  for (int i = 1; i <= 200; ++i) ds.AppendRecord({Variant(i)});
  ds.First();
  TDataSource source;
  source.SetDataSet(&ds);
  TDBGrid grid;
  grid.resize(300, 200);
  grid.SetDataSource(&source);
  grid.show();
  QScrollBar* bar = grid.VerticalScrollBar();
  EXPECT_EQ(bar->maximum(), 2);
  EXPECT_EQ(bar->value(), 0);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(id->AsInteger(), 1 + grid.VisibleRowCount());
  EXPECT_EQ(bar->value(), 1);

  struct Drag {
    int position;
    int id;  // where the dataset is afterwards
    int value;
  };
  // Kept from before the drags, to show at the end that the page step really had left the first
  // record.
  const int middle = id->AsInteger();
  // Position 2 goes to record 200 and position 0 to record 1. The drag to 1 leaves the dataset at
  // record 1, so the thumb must return to 0.
  const Drag drags[] = {{2, 200, 2}, {0, 1, 0}, {1, 1, 0}};  // the middle is no place to go to
  for (const Drag& d : drags) {
    bar->setSliderDown(true);
    bar->setSliderPosition(d.position);
    bar->setSliderDown(false);
    EXPECT_EQ(id->AsInteger(), d.id) << d.position;
    EXPECT_EQ(bar->value(), d.value) << d.position;
  }
  EXPECT_GT(middle, 1);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(EmptyGridTest, EmptyTableShowsNoRowsAndTakesAnInsert) {
  EXPECT_EQ(Rows(), 0);
  EXPECT_FALSE(grid.VerticalScrollBar()->isEnabled());
  // Neither key has a record to work on. Delete must not even ask its question, as the next check
  // shows.
  Key(Qt::Key_PageDown);
  Key(Qt::Key_Delete);
  EXPECT_TRUE(dialogs.shown.empty());
  Key(Qt::Key_Insert);
  EXPECT_EQ(t.ds.State(), dsInsert);
  // The record being inserted takes a row of its own before it is posted.
  EXPECT_EQ(Rows(), 1);
  grid.SetSelectedIndex(0);
  Type("7");
  // Posts while the cell editor is still open. The typed 7 is stored all the same, so a post made
  // by the program also collects the editor's text.
  grid.DataLink().DataSet()->Post();
  EXPECT_EQ(t.ds.RecordCount(), 1);
  EXPECT_EQ(Cell(0, 0), "7");
  EXPECT_TRUE(grid.VerticalScrollBar()->isEnabled());
}

}  // namespace

namespace {

TEST_F(DBGridTest, APickListColumnEditsInADropDownList) {
  grid.Columns()[1]->SetPickList({"Alpha", "Beta"});
  grid.SetSelectedIndex(1);
  grid.View()->edit(grid.View()->currentIndex());
  QComboBox* list = grid.PickListEditor();
  ASSERT_NE(list, nullptr);
  // At most one kind of editor is open at a time; code that looks for the line edit gets null
  // here.
  EXPECT_EQ(grid.InplaceEditor(), nullptr);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(1), "Beta");
  EXPECT_EQ(list->currentText(), "Name 1");  // the field's text, even when not in the list
  // Choosing an entry changes the drop-down list. Leaving the row with the next key writes it to
  // the field and posts it.
  list->setCurrentIndex(1);
  Key(Qt::Key_Down);
  EXPECT_EQ(t.ds.State(), dsBrowse);
  t.ds.First();
  EXPECT_EQ(t.name->AsString(), "Beta");
  // Columns without a list keep the one-line editor.
  grid.SetSelectedIndex(0);
  grid.View()->edit(grid.View()->currentIndex());
  EXPECT_EQ(grid.PickListEditor(), nullptr);
}

TEST_F(DBGridTest, TheKeyHookRunsBeforeTheOpenEditorAndCanSwallowKeys) {
  std::string seen;
  grid.OnKeyPress = [&](TDBGrid*, char& key) {
    seen += key;
    if (key == 'x') key = 0;
  };
  grid.SetSelectedIndex(1);
  // The first character reaches the view and the other three reach the open editor. The handler
  // sees each of them exactly once, and both x are dropped, which leaves "ab".
  Type("axbx");
  EXPECT_EQ(seen, "axbx");
  ASSERT_NE(grid.InplaceEditor(), nullptr);
  EXPECT_EQ(grid.InplaceEditor()->text(), "ab");
  // A handler that sets the field itself is shown by the open editor.
  grid.OnKeyPress = [&](TDBGrid*, char& key) {
    // The handler replaces the value and swallows the key, so the editor has to take over the
    // field's new text and no q may be added.
    t.name->SetAsString("Set by hook");
    key = 0;
  };
  QTest::keyClick(grid.InplaceEditor(), 'q');
  EXPECT_EQ(grid.InplaceEditor()->text(), "Set by hook");
  // The drop-down editor's typed keys pass the hook too.
  Key(Qt::Key_Escape);
  grid.Columns()[1]->SetPickList({"Alpha"});
  grid.View()->edit(grid.View()->currentIndex());
  ASSERT_NE(grid.PickListEditor(), nullptr);
  seen.clear();
  grid.OnKeyPress = [&](TDBGrid*, char& key) {
    seen += key;
    key = 0;
  };
  // The characters go to the line edit inside the drop-down list, where typed keys arrive. Both
  // are swallowed and the text stays as it was.
  QTest::keyClicks(grid.PickListEditor()->lineEdit(), "zz");
  EXPECT_EQ(seen, "zz");
  EXPECT_EQ(grid.PickListEditor()->currentText(), "Name 1");
}

TEST_F(DBGridTest, ColumnEnterFiresWhenTheColumnChangesOnly) {
  std::vector<int> entered;
  // The handler notes the column the grid reports during the call, so the selected index must
  // already be the new one when the event fires.
  grid.OnColEnter = [&](TDBGrid* sender) { entered.push_back(sender->SelectedIndex()); };
  grid.SetSelectedIndex(1);
  grid.SetSelectedIndex(1);
  Key(Qt::Key_Down);  // another row, same column
  Key(Qt::Key_Left);
  EXPECT_EQ(entered, (std::vector<int>{1, 0}));
}

}  // namespace
