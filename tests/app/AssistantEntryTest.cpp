// The entries that start the assistants: the main window's New table assistant opens the
// table it created in a table window, and the table window's Analyze shows the
// statistics assistant on its own table.
#include <QPushButton>

#include "AppTestSupport.h"
#include "app/table/Childwin.h"
#include "app/assistants/DesWiz.h"
#include "component/Sandrovel.h"
#include "platform/gui/ModalForm.h"

namespace {

class AssistantEntryTest : public AppWindowTest {
 protected:
  static void Press(QWidget& form, const char* button) {
    form.findChild<QPushButton*>(QString::fromLatin1(button))->click();
  }
};

TEST_F(AssistantEntryTest, ANewTableFromTheAssistantOpensInATableWindow) {
  const std::string path = PathOf("blank.svi");
  dialogs_.AnswerForm([&](TModalForm& form) {
    auto& wizard = dynamic_cast<TDesWizForm&>(form);
    Press(wizard, "NextBtn");  // a blank design
    Press(wizard, "NextBtn");  // to the last page
    dialogs_.AnswerOpen(path);
    dialogs_.Answer(mrOk);  // "... successfully created"
    Press(wizard, "FinishBtn");
    return mrOk;
  });
  Main().NewAssistantItemClick();
  ASSERT_EQ(Main().TableWindows().size(), 1u);
  EXPECT_EQ(Main().TableWindows().front()->Sndvl->TableName(), path);
  EXPECT_EQ(dialogs_.unanswered, 0);
}

TEST_F(AssistantEntryTest, AClosedAssistantOpensNoWindow) {
  dialogs_.AnswerForm([](TModalForm&) { return mrCancel; });
  Main().NewAssistantItemClick();
  EXPECT_TRUE(Main().TableWindows().empty());
}

TEST_F(AssistantEntryTest, AnalyzeShowsTheStatisticsOfTheWindowsTable) {
  Main().OpenTableWindow(MakeSampleTable("t.svi"));
  Pump();
  dialogs_.AnswerForm([](TModalForm&) { return mrCancel; });
  Main().TableWindows().back()->AnalyzeItemClick();
  EXPECT_EQ(dialogs_.forms, std::vector<std::string>{"AnalysisForm"});
}

}  // namespace
