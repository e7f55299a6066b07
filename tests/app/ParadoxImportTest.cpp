// The table window's Import of a Paradox table: the guide's table road brings its
// records, dates and memos into a table of this program; blank values of every numeric
// type arrive as nulls and the extreme values whole; a file that is not a Paradox table
// is refused with a message and leaves the table as it was.
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include <cfloat>
#include <cstdlib>
#include <fstream>

#include "AppTestSupport.h"
#include "app/table/Childwin.h"
#include "app/convert/datawiz.h"
#include "component/Sandrovel.h"
#include "platform/core/DateTime.h"
#include "platform/core/TimeStamp.h"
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

  // Imports source into w's table through the guide's table road, choosing on the
  // mapping page for each (row, name) of `mapping` the source field name for the target
  // field of that row; the guide's caption goes to *caption when one is given.
  void ImportMapped(TMDIChild& w, const std::string& source, const std::vector<std::pair<int, const char*>>& mapping,
                    std::string* caption = nullptr) {
    dialogs_.AnswerOpen(source);
    dialogs_.AnswerForm([this, &mapping, caption](TModalForm& form) {
      auto& guide = dynamic_cast<TDataConvertForm&>(form);
      if (caption != nullptr) *caption = guide.windowTitle().toStdString();
      auto* grid = guide.findChild<QTableWidget*>(QStringLiteral("SG1"));
      auto* choice = guide.findChild<QComboBox*>(QStringLiteral("CB1"));
      for (const auto& [row, name] : mapping) {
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
  }
};

TEST_F(ParadoxImportTest, ImportsRecordsDatesAndMemosThroughTheTableRoad) {
  TMDIChild& w = OpenTarget();
  // Fields of the same name and type map by themselves; the small integer Id and the
  // date Born are mapped by hand onto the integer and the date-time field.
  std::string caption;
  ImportMapped(w, WritePeopleTable(PathOf("px")), {{0, "Id"}, {2, "Born"}}, &caption);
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

// Every numeric type of a Paradox table, blank (zero bytes), zero, at its low end and at
// its high end (the integer types' lowest values are one above the type's, whose stored
// form would be the blank), imported into fields that hold them: a blank arrives as a
// null, every value whole.
TEST_F(ParadoxImportTest, BlankNumbersArriveAsNullsAndExtremeValuesWhole) {
  const double lastMs = 3652059.0 * MSecsPerDay + (MSecsPerDay - 1);  // 31 December 9999, 23:59:59.999
  const std::vector<ParadoxNumbers> rows = {
      {},
      {0, 0, 0, 0.0, 0.0, 1, 0, double(MSecsPerDay), false, "0.00"},
      {-32767, -2147483647, 1, -922337203685477.0, -DBL_MAX, 1, 0, double(MSecsPerDay), false,
       "-99999999999999.99"},
      {32767, 2147483647, 2147483647, 922337203685477.0, DBL_MAX, 3652059, MSecsPerDay - 1, lastMs, true,
       "99999999999999.99"},
  };
  MakeTable(PathOf("numbers.svi"), {{"Row", ftAutoInc, 0},
                                    {"Small", ftInteger, 0},
                                    {"Long", ftInteger, 0},
                                    {"Auto", ftInteger, 0},
                                    {"Money", ftCurrency, 0},
                                    {"Number", ftFloat, 0},
                                    {"Day", ftDateTime, 0},
                                    {"Clock", ftDateTime, 0},
                                    {"Stamp", ftDateTime, 0},
                                    {"Flag", ftBoolean, 0},
                                    {"Bcd", ftFloat, 0}});
  Main().OpenTableWindow(PathOf("numbers.svi"));
  Pump();
  TMDIChild& w = *Main().TableWindows().back();
  // Each source field onto the target field of its name (row 0 is the target's own key).
  ImportMapped(w, WriteNumbersTable(PathOf("px"), rows),
               {{1, "Small"}, {2, "Long"}, {3, "Auto"}, {4, "Money"}, {5, "Number"},
                {6, "Day"}, {7, "Clock"}, {8, "Stamp"}, {9, "Flag"}, {10, "Bcd"}});
  ASSERT_EQ(w.Sndvl->RecordCount(), static_cast<int>(rows.size())) << ::testing::PrintToString(Messages());
  EXPECT_NE(Messages().back().find("Errors detected = 0"), std::string::npos) << Messages().back();

  // A date-time value as milliseconds from 1 January 0001 0:00 (a day is 86400000), and
  // its time of day alone.
  const auto ms = [](TField* f) {
    const TTimeStamp t = DateTimeToTimeStamp(f->AsDateTime());
    return double(t.Date) * MSecsPerDay + t.Time;
  };
  const auto msOfDay = [](TField* f) { return double(DateTimeToTimeStamp(f->AsDateTime()).Time); };
  std::size_t n = 0;
  for (w.Sndvl->First(); !w.Sndvl->Eof(); w.Sndvl->Next(), ++n) {
    ASSERT_LT(n, rows.size());
    const ParadoxNumbers& row = rows[n];
    SCOPED_TRACE("record " + std::to_string(n + 1));
    const auto field = [&w](const char* name) { return w.Sndvl->FieldByName(name); };
    // Each field: null exactly when the source was blank, else its value.
    const struct {
      const char* name;
      bool blank;
      double expected;
      double got;
    } checks[] = {
        {"Small", !row.Small, double(row.Small.value_or(0)), double(field("Small")->AsInteger())},
        {"Long", !row.Long, double(row.Long.value_or(0)), double(field("Long")->AsInteger())},
        {"Auto", !row.Auto, double(row.Auto.value_or(0)), double(field("Auto")->AsInteger())},
        {"Money", !row.Money, row.Money.value_or(0), field("Money")->AsFloat()},
        {"Number", !row.Number, row.Number.value_or(0), field("Number")->AsFloat()},
        {"Day", !row.Day, double(row.Day.value_or(0)) * MSecsPerDay, row.Day ? ms(field("Day")) : 0},
        {"Clock", !row.Clock, double(row.Clock.value_or(0)), row.Clock ? msOfDay(field("Clock")) : 0},
        {"Stamp", !row.Stamp, row.Stamp.value_or(0), row.Stamp ? ms(field("Stamp")) : 0},
        {"Flag", !row.Flag, double(row.Flag.value_or(false)), double(field("Flag")->AsBoolean())},
        {"Bcd", !row.Bcd, row.Bcd ? std::strtod(row.Bcd->c_str(), nullptr) : 0, field("Bcd")->AsFloat()},
    };
    for (const auto& c : checks) {
      EXPECT_EQ(field(c.name)->IsNull(), c.blank) << c.name << " reads " << field(c.name)->AsString();
      if (!c.blank) {
        EXPECT_DOUBLE_EQ(c.got, c.expected) << c.name;
      }
    }
  }
  EXPECT_EQ(n, rows.size());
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
