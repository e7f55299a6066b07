// The table window's Import of a Paradox table: the guide's table road brings its
// records, dates and memos into a table of this program; a file that is not a Paradox
// table is refused with a message and leaves the table as it was.
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include <fstream>

#include "AppTestSupport.h"
#include "app/Childwin.h"
#include "app/datawiz.h"
#include "component/Sandrovel.h"
#include "platform/core/DateTime.h"
#include "platform/db/Field.h"
#include "platform/gui/GuiGuard.h"
#include "platform/gui/ModalForm.h"
#include "ParadoxFixture.h"

namespace {

class ParadoxImportTest : public AppWindowTest {
 protected:
  TMDIChild& OpenTarget() {
    MakeTable(PathOf("target.svi"), {{"Id", ftInteger, 0},
                                     {"Name", ftString, 20},
                                     {"Born", ftDateTime, 0},
                                     {"Notes", ftMemo, 0},
                                     {"Amount", ftFloat, 0}});
    Main().OpenTableWindow(PathOf("target.svi"));
    Pump();
    return *Main().TableWindows().back();
  }
};

TEST_F(ParadoxImportTest, ImportsRecordsDatesAndMemosThroughTheTableRoad) {
  TMDIChild& w = OpenTarget();
  const std::string source = WritePeopleTable(PathOf("px"));
  dialogs_.AnswerOpen(source);
  std::string caption;
  dialogs_.AnswerForm([this, &caption](TModalForm& form) {
    auto& guide = dynamic_cast<TDataConvertForm&>(form);
    caption = guide.windowTitle().toStdString();
    // Fields of the same name and type map by themselves; the small integer Id and the
    // date Born are mapped by hand onto the integer and the date-time field.
    auto* grid = guide.findChild<QTableWidget*>(QStringLiteral("SG1"));
    auto* choice = guide.findChild<QComboBox*>(QStringLiteral("CB1"));
    for (const auto& [row, name] : {std::pair{0, "Id"}, std::pair{2, "Born"}}) {
      grid->setCurrentCell(row, 0);
      choice->setCurrentIndex(0);
      choice->setCurrentIndex(choice->findText(QString::fromLatin1(name)));
    }
    guide.findChild<QPushButton*>(QStringLiteral("NextBtn"))->click();
    dialogs_.Answer(mrOk);
    guide.findChild<QPushButton*>(QStringLiteral("FinishBtn"))->click();
    return guide.ModalResult();
  });
  w.ImportItemClick();
  EXPECT_EQ(caption, "Data Import from PEOPLE.DB to target.svi");
  ASSERT_EQ(w.Sndvl->RecordCount(), 3) << ::testing::PrintToString(Messages());
  const char* names[] = {"Ann", "Bob", "Cy"};
  int n = 0;
  for (w.Sndvl->First(); !w.Sndvl->Eof(); w.Sndvl->Next()) {
    ++n;
    EXPECT_EQ(w.Sndvl->FieldByName("Id")->AsInteger(), n);
    EXPECT_EQ(w.Sndvl->FieldByName("Name")->AsString(), names[n - 1]);
    EXPECT_EQ(w.Sndvl->FieldByName("Born")->AsDateTime(), EncodeDate(1990 + n, n, 10 + n));
    EXPECT_EQ(w.Sndvl->FieldByName("Notes")->AsString(), PeopleMemo(n));
    EXPECT_DOUBLE_EQ(w.Sndvl->FieldByName("Amount")->AsFloat(), n * 1.5);
  }
}

TEST_F(ParadoxImportTest, AFileThatIsNoParadoxTableIsRefusedWithAMessage) {
  TMDIChild& w = OpenTarget();
  std::ofstream(PathOf("junk.db"), std::ios::binary) << "not a table at all";
  dialogs_.AnswerOpen(PathOf("junk.db"));
  EXPECT_FALSE(Guarded([&] { w.ImportItemClick(); }));
  EXPECT_TRUE(dialogs_.forms.empty());
  EXPECT_EQ(w.Sndvl->RecordCount(), 0);
}

}  // namespace
