// The data-aware controls over a real engine table of 10,000 records, made through
// DLL_SVIFileOps and filled through the engine-backed dataset: the grid shows it,
// Page Down and a drag of the scroll bar move the dataset, a cell edit reaches the
// table file, an edit control follows the grid's scrolling, the navigator's buttons
// follow the state, and a memo control shows its field's blob.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "component/Sandrovel.h"
#include "engine/common/SVcomm.h"
#include "engine/include/sandrovel.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/gui/DBEdit.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/DBMemo.h"
#include "platform/gui/DBNavigator.h"
#include "platform/gui/GridView.h"
#include "platform/gui/ScriptedDialogService.h"
#include "tests/support/TableDesign.h"
#include "tests/support/TempDir.h"

namespace {

// IDs run from 1 to this number in the order of the records, so a record's ID, its number and the
// digits in its name agree.
constexpr int kRecords = 10000;

struct FieldDesign {
  const char* name;
  char type;
  int size;
};

// Creates a table with index 0 on its first field; "" or the engine's failure text.
std::string CreateTable(const std::string& path, std::initializer_list<FieldDesign> fields) {
  sv_test::TableDesign design;
  for (const FieldDesign& f : fields) design.Field(f.name, f.type, f.size);
  design.Index("", {0});
  return sv_test::CreateTable(path, design);
}

// The table is shared by the suite, while each test gets its own dataset, source and grid. What a
// test posts stays for the tests after it: once the cell edit has run, record 2 is named "Quill".
class EngineGridTest : public ::testing::Test {
 protected:
  // Runs once before the first test, since filling the table for each test would repeat 10,000
  // appends.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<sv_test::TempDir>("svgui");
    table_ = *dir_ / "big.svi";
    ASSERT_EQ(CreateTable(table_, {{"ID", 'I', 0}, {"Name", 'S', 20}, {"Active", 'B', 0}}), "");
    TSandrovel filler;
    filler.SetTableName(table_);
    filler.Open();
    for (int i = 1; i <= kRecords; ++i) {
      // Values go in the order of the fields in the design: ID, Name, Active.
      filler.AppendRecord({Variant(i), Variant("Name " + std::to_string(i)), Variant(i % 2 == 0)});
    }
  }
  static void TearDownTestSuite() { dir_.reset(); }

  // The size is fixed before the grid is shown, as it determines how many rows are visible and so
  // how far Page Down moves.
  EngineGridTest() {
    ds.SetTableName(table_);
    ds.Open();
    source.SetDataSet(&ds);
    grid.resize(600, 300);
    grid.SetDataSource(&source);
    grid.show();
  }

  int Id() { return ds.FieldByName("ID")->AsInteger(); }
  // The row counts from the top of the visible window, not from the start of the table; the model
  // holds only the rows on view.
  QString Cell(int row, int column) { return grid.View()->model()->index(row, column).data().toString(); }

  static inline std::unique_ptr<sv_test::TempDir> dir_;
  static inline std::string table_;
  // Members are destroyed in reverse order: the grid goes before the source it uses, and the
  // source before its dataset. The dialog service outlives them all.
  ScriptedDialogService dialogs;
  TSandrovel ds;
  TDataSource source;
  TDBGrid grid;
};

TEST_F(EngineGridTest, ShowsTheTableAndPageDownAndDragsMoveTheDataset) {
  EXPECT_EQ(ds.RecordCount(), kRecords);
  // The page is measured, not assumed, because row height depends on the font and style in use.
  const int page = grid.VisibleRowCount();
  ASSERT_EQ(grid.View()->model()->rowCount(), page);
  EXPECT_EQ(Cell(0, 0), "1");
  EXPECT_EQ(Cell(page - 1, 1), QString("Name %1").arg(page));
  // The bar counts records from 0, so its value is the record number less one: with a page of 10,
  // Page Down from record 1 reaches record 11 and value 10.
  EXPECT_EQ(grid.VerticalScrollBar()->maximum(), kRecords - 1);

  QTest::keyClick(grid.View(), Qt::Key_PageDown);
  EXPECT_EQ(ds.RecNo(), 1 + page);
  EXPECT_EQ(Id(), 1 + page);
  EXPECT_EQ(grid.VerticalScrollBar()->value(), page);

  QScrollBar* bar = grid.VerticalScrollBar();
  // The jumps go forwards and backwards and touch both ends; 6999 must land on record 7000.
  for (int position : {6999, kRecords - 1, 2499, 0}) {
    // Pressing first makes Qt treat the move as a drag and report it as sliderMoved; letting go
    // then sends sliderReleased.
    bar->setSliderDown(true);
    bar->setSliderPosition(position);
    bar->setSliderDown(false);
    EXPECT_EQ(ds.RecNo(), position + 1);
    EXPECT_EQ(Id(), position + 1);
    // Where the current record sits in the window depends on the jump, so its row is taken from
    // the current index.
    EXPECT_EQ(Cell(grid.View()->currentIndex().row(), 0), QString::number(position + 1));
  }
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(EngineGridTest, CellEditIsPostedToTheTable) {
  QTest::keyClick(grid.View(), Qt::Key_Down);
  grid.SetSelectedIndex(1);
  // Typing on a selected cell opens the editor and puts the dataset in edit state. This first key
  // replaces the old text, so with "uill" the cell holds "Quill".
  QTest::keyClick(grid.View(), 'Q');
  ASSERT_NE(grid.InplaceEditor(), nullptr);
  EXPECT_EQ(ds.State(), dsEdit);
  QTest::keyClicks(grid.InplaceEditor(), "uill");
  // Leaving the record is what posts the edit, which the return to browse state shows.
  QTest::keyClick(grid.View(), Qt::Key_Down);
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_TRUE(dialogs.shown.empty());

  // Another dataset on the same file reads what was posted.
  TSandrovel reader;
  reader.SetTableName(table_);
  reader.SetReadOnly(true);
  reader.Open();
  // The dataset opens on record 1, so one step reaches the record edited through the grid.
  reader.Next();
  EXPECT_EQ(reader.FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(reader.FieldByName("Name")->AsString(), "Quill");
}

TEST_F(EngineGridTest, EditControlFollowsScrollingAndNavigatorFollowsTheState) {
  TDBEdit edit;
  edit.SetDataSource(&source);
  edit.SetDataField("Name");
  TDBNavigator nav;
  nav.SetDataSource(&source);
  // Gives one digit per button in the order of TNavigateBtn, so a whole navigator state compares
  // as one string.
  const auto enabled = [&] {
    std::string s;
    for (int b = 0; b < TDBNavigator::kButtonCount; ++b) {
      s += nav.Button(static_cast<TNavigateBtn>(b))->isEnabled() ? '1' : '0';
    }
    return s;
  };
  // On the first record the first two buttons are off; on the last, further down, the third and
  // fourth are.
  EXPECT_EQ(enabled(), "0011111001");

  QTest::keyClick(grid.View(), Qt::Key_PageDown);
  EXPECT_EQ(edit.text().toStdString(), ds.FieldByName("Name")->AsString());
  EXPECT_EQ(enabled(), "1111111001");
  grid.VerticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(edit.text(), QString("Name %1").arg(kRecords));
  EXPECT_EQ(enabled(), "1100111001");

  QTest::mouseClick(nav.Button(nbEdit), Qt::LeftButton);
  // While editing, the seventh button, just clicked, and the tenth go off, and the eighth and
  // ninth come on.
  EXPECT_EQ(enabled(), "1100110110");
  // Cancelling drops the edit, so the move to the first record has nothing to post.
  QTest::mouseClick(nav.Button(nbCancel), Qt::LeftButton);
  EXPECT_EQ(ds.State(), dsBrowse);
  QTest::mouseClick(nav.Button(nbFirst), Qt::LeftButton);
  EXPECT_EQ(edit.text(), "Name 1");
  EXPECT_EQ(grid.VerticalScrollBar()->value(), 0);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST(EngineMemoTest, MemoShowsItsBlob) {
  const sv_test::TempDir dir("svgui");
  const std::string path = dir / "notes.svi";
  ASSERT_EQ(CreateTable(path, {{"ID", 'I', 0}, {"Notes", 'M', 0}}), "");
  TSandrovel ds;
  ds.SetTableName(path);
  ds.Open();
  ds.Append();
  ds.FieldByName("ID")->SetAsInteger(1);
  ds.FieldByName("Notes")->SetAsString("first line\r\nsecond line");
  // The memo is attached only after this, so it shows the text from the posted record.
  ds.Post();
  TDataSource source;
  source.SetDataSet(&ds);
  TDBMemo memo;
  memo.SetDataSource(&source);
  memo.SetDataField("Notes");
  // Qt's plain text separates lines with "\n" alone, so the stored "\r\n" does not come back here.
  EXPECT_EQ(memo.toPlainText(), "first line\nsecond line");
  ds.Close();
}

}  // namespace
