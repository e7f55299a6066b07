// The table window's Import and Export entries: which road of the conversion guide each
// chosen file takes, and that the table imported from is closed again afterwards.
#include <QPushButton>

#include <fstream>

#include "AppTestSupport.h"
#include "app/table/Childwin.h"
#include "app/convert/datawiz.h"
#include "component/Sandrovel.h"
#include "platform/gui/ModalForm.h"

namespace {

class ImportExportEntryTest : public AppWindowTest {
 protected:
  TMDIChild& Open(const std::string& path) {
    Main().OpenTableWindow(path);
    Pump();
    return *Main().TableWindows().back();
  }
  // Answers the next guide by walking to its last page and pressing Finish (the
  // completion message answered with OK).
  void FinishNextGuide() {
    dialogs_.AnswerForm([this](TModalForm& form) {
      auto& guide = dynamic_cast<TDataConvertForm&>(form);
      for (int i = 0; i < 4; ++i) {
        auto* next = guide.findChild<QPushButton*>(QStringLiteral("NextBtn"));
        if (next->isEnabled()) next->click();
      }
      dialogs_.Answer(mrOk);
      guide.findChild<QPushButton*>(QStringLiteral("FinishBtn"))->click();
      return guide.ModalResult();
    });
  }
};

TEST_F(ImportExportEntryTest, TextFilesTakeTheTextRoadWhateverTheCaseOfTheirExtension) {
  TMDIChild& w = Open(MakeSampleTable("t.svi"));
  int custNo = 2001;
  for (const char* name : {"more.csv", "more.TXT"}) {
    std::ofstream(PathOf(name), std::ios::binary)
        << "CustNo,Company,City\r\n" << custNo++ << ",\"Kite Works\",Oslo\r\n";
    dialogs_.AnswerOpen(PathOf(name));
    FinishNextGuide();
    w.ImportItemClick();
  }
  EXPECT_EQ(dialogs_.forms, (std::vector<std::string>{"DataConvertForm", "DataConvertForm"}));
  EXPECT_EQ(w.Sndvl->RecordCount(), 5) << ::testing::PrintToString(Messages());
  EXPECT_EQ(dialogs_.unanswered, 0);
}

TEST_F(ImportExportEntryTest, TablesTakeTheTableRoadAndAreClosedAfterwards) {
  const std::string source = MakeSampleTable("source.svi");
  MakeTable(PathOf("target.svi"), {{"CustNo", ftInteger, 0}, {"Company", ftString, 30}, {"City", ftString, 20}});
  TMDIChild& w = Open(PathOf("target.svi"));
  dialogs_.AnswerOpen(source);
  FinishNextGuide();
  w.ImportItemClick();
  EXPECT_EQ(w.Sndvl->RecordCount(), 3);
  // Closed again: the source opens read-write in another dataset.
  TSandrovel again;
  again.SetTableName(source);
  again.Open();
  EXPECT_EQ(again.RecordCount(), 3);
}

TEST_F(ImportExportEntryTest, CancelledOpenDialogShowsNoGuideAndExportShowsOne) {
  TMDIChild& w = Open(MakeSampleTable("t.svi"));
  dialogs_.CancelOpen();
  w.ImportItemClick();
  EXPECT_TRUE(dialogs_.forms.empty());
  dialogs_.AnswerForm([](TModalForm&) { return mrCancel; });
  w.ExportTextItemClick();
  EXPECT_EQ(dialogs_.forms, std::vector<std::string>{"DataConvertForm"});
}

}  // namespace
