// The new-table assistant's window: page movement, templates from the program's folder,
// the field list's commands and limits, the field dialog's checks, the cut drawing of
// long names, and Finish creating, replacing or refusing to replace a table.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AssistantsGuiSupport.h"
#include "app/assistants/DesWiz.h"
#include "platform/core/Errors.h"

namespace dataset_test {
namespace {

// Operates the assistant's window as a user would: Press clicks its buttons by name, and the tests
// then read the page index, the design and the files written. The window's modal dialogs are
// answered from dialogs_, so an answer has to be queued before the press that opens the dialog;
// what was shown is recorded there and compared afterwards. Finish leads from the chosen path to a
// created table, which EngineIndexes or a TSandrovel reads back.
const char* const kTemplates =
    "Contacts\r\n"
    "Surname,0,0,\"First name\",0,0,Phone,0,0,Born,5,0\r\n"
    "Surname,3,0,2,3\r\n"
    "Stock\r\n"
    "Item,0,0,Quantity,1,0,Price,3,0\r\n"
    "Item,1,0\r\n";

// Wizard() has to run before the other helpers, since they use wiz_ without checking it.
class DesWizTest : public AssistantsGuiTest {
 protected:
  void SetUp() override {
    AssistantsGuiTest::SetUp();
    program_ = dir_ / "program";
    // The folder must exist before Wizard writes the template file, as an output stream does not
    // create directories.
    std::filesystem::create_directories(program_);
  }
  void TearDown() override {
    // The window is destroyed before the base fixture tears down what it worked with.
    wiz_.reset();
    AssistantsGuiTest::TearDown();
  }
  // The assistant of a program whose folder holds `templates` as Template.lst (none
  // for nullptr).
  TDesWizForm& Wizard(const char* templates = nullptr) {
    // Binary mode keeps the CR LF pairs as written. The stream is a temporary, so the file is
    // closed before the window is built. With nullptr nothing is deleted: a Template.lst from an
    // earlier call in the same test stays.
    if (templates != nullptr) std::ofstream(program_ + "/Template.lst", std::ios::binary) << templates;
    wiz_ = std::make_unique<TDesWizForm>(program_);
    return *wiz_;
  }
  QListWidget& LB1() { return *wiz_->findChild<QListWidget*>("LB1"); }
  // Reads the design rather than the list widget, in entry order, with the counter first.
  std::vector<std::string> ListNames() {
    std::vector<std::string> names;
    for (const TDesignEntry& e : wiz_->Design().Entries()) names.push_back(e.Name);
    return names;
  }
  // The states come in the order Next, Prior, Finish.
  std::vector<bool> Buttons() {
    std::vector<bool> on;
    for (const char* name : {"NextBtn", "PriorBtn", "FinishBtn"})
      on.push_back(wiz_->findChild<QPushButton*>(name)->isEnabled());
    return on;
  }
  // Queues the field dialog's answer: the name, kind and sort box typed, then OK.
  void AnswerField(const std::string& name, int kind, bool sort) {
    // The lambda runs later, inside the press that opens the dialog, so it copies its arguments;
    // references would dangle by then. The reference cast throws if another form opens instead.
    dialogs_.AnswerForm([=](TModalForm& form) {
      auto& dialog = dynamic_cast<TDesDlgForm&>(form);
      dialog.findChild<QLineEdit*>("FNameEdit")->setText(QString::fromStdString(name));
      dialog.findChild<QComboBox*>("CB1")->setCurrentIndex(kind);
      dialog.findChild<QCheckBox*>("SortCB")->setChecked(sort);
      Press(dialog, "OKBtn");
      // Hands back what the dialog itself decided: a refused OK leaves mrNone here, not mrOk.
      return dialog.ModalResult();
    });
  }
  void AddField(const std::string& name, int kind = 0, bool sort = false) {
    // Queued first, because the dialog opens and closes within the click on AddBtn.
    AnswerField(name, kind, sort);
    Press(*wiz_, "AddBtn");
  }
  std::vector<std::string> ShownTexts() {
    std::vector<std::string> texts;
    for (const auto& s : dialogs_.shown) texts.push_back(s.text);
    return texts;
  }
  // Goes from the first page to the field page of a blank design.
  void StartBlank() {
    // One press is enough: unless TbTypeRG1 is checked, Next passes over the template page.
    Press(*wiz_, "NextBtn");
    // In a helper a fatal assertion leaves only the helper; the calling test goes on.
    ASSERT_EQ(wiz_->PageIndex(), TDesWizForm::FieldDefsPage);
  }
  // Finish with the save dialog answered by path.
  void Finish(const std::string& path) {
    dialogs_.AnswerOpen(path);
    Press(*wiz_, "FinishBtn");
  }

  std::string program_;
  std::unique_ptr<TDesWizForm> wiz_;
};

TEST_F(DesWizTest, ABlankDesignPassesOverTheTemplatesAndCreatesTheCounterTable) {
  Wizard(kTemplates);
  EXPECT_EQ(wiz_->windowTitle().toStdString(), "Table Design Assistant");
  EXPECT_EQ(wiz_->PageIndex(), TDesWizForm::TableTypePage);
  EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false}));
  Screenshot(*wiz_, "assistant_newtable_start.png");
  StartBlank();
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Table Counter"}));
  // FinishBtn stays off until the last page, even though the design already holds the counter.
  EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false}));
  Press(*wiz_, "PriorBtn");
  EXPECT_EQ(wiz_->PageIndex(), TDesWizForm::TableTypePage);
  StartBlank();
  Press(*wiz_, "NextBtn");
  EXPECT_EQ(wiz_->PageIndex(), TDesWizForm::FinishPage);
  EXPECT_EQ(Buttons(), (std::vector<bool>{false, true, true}));

  std::filesystem::create_directories(dir_ / "tables");
  dialogs_.Answer(mrOk);
  // The path has no extension on purpose; the table must come out as blank.svi.
  Finish(dir_ / "tables/blank");
  ASSERT_EQ(dialogs_.opened.size(), 1u);
  EXPECT_EQ(dialogs_.opened[0].Title, "Create a new table");
  EXPECT_EQ(dialogs_.opened[0].Filter, "Quellant table files (*.svi)|*.svi");
  EXPECT_EQ(dialogs_.opened[0].DefaultExt, "svi");
  EXPECT_EQ(dialogs_.opened[0].InitialDir, ".\\tables");
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"New table \"blank.svi\" successfully created"}));
  EXPECT_EQ(dialogs_.shown[0].type, mtInformation);
  EXPECT_EQ(wiz_->NewTableName(), dir_ / "tables/blank.svi");
  EXPECT_EQ(wiz_->result(), QDialog::Accepted);
  // EngineIndexes gives "name=fields", and the primary index has no name, so the text starts with
  // the equals sign.
  EXPECT_EQ(EngineIndexes(wiz_->NewTableName()), (std::vector<std::string>{"=Table Counter"}));
}

TEST_F(DesWizTest, ATemplateFromTheProgramsFolderGivesItsFieldsAndIndexes) {
  Wizard(kTemplates);
  auto* templateLB = wiz_->findChild<QListWidget*>("TemplateLB");
  ASSERT_EQ(templateLB->count(), 2);
  EXPECT_EQ(templateLB->item(1)->text().toStdString(), "Stock");
  EXPECT_EQ(templateLB->currentRow(), 0);
  // Without this choice the next press would go straight to the field page.
  wiz_->findChild<QRadioButton*>("TbTypeRG1")->setChecked(true);
  Press(*wiz_, "NextBtn");
  EXPECT_EQ(wiz_->PageIndex(), TDesWizForm::TemplatePage);
  Screenshot(*wiz_, "assistant_newtable_templates.png");
  Press(*wiz_, "NextBtn");
  EXPECT_EQ(ListNames(),
            (std::vector<std::string>{"Table Counter", "Surname", "First name", "Phone", "Born"}));
  // DrawnTexts gives name, kind and sort mark of a row. Row 4 is Born, which the template lists
  // with kind 5.
  EXPECT_EQ(wiz_->DrawnTexts(4)[1], "Date/Time data");
  EXPECT_EQ(wiz_->DrawnTexts(1)[2], "Sorted");
  EXPECT_EQ(wiz_->DrawnTexts(2)[2], "");
  Screenshot(*wiz_, "assistant_newtable_fields.png");
  // Back to the templates and forward again: a fresh design from the template.
  Press(*wiz_, "PriorBtn");
  EXPECT_EQ(wiz_->PageIndex(), TDesWizForm::TemplatePage);
  Press(*wiz_, "NextBtn");
  // Five again and not nine: the second pass starts over instead of adding the four template
  // fields to the old list.
  EXPECT_EQ(wiz_->Design().Count(), 5);
  Press(*wiz_, "NextBtn");
  dialogs_.Answer(mrOk);
  Finish(dir_ / "contacts.svi");
  // The template line "Surname,3,0,2,3" announces three positions. The first is not used; 2 and 3
  // are First name and Phone, counted with the counter at 0.
  EXPECT_EQ(EngineIndexes(dir_ / "contacts.svi"),
            (std::vector<std::string>{"=Table Counter", "Surname=Surname;First name;Phone"}));
}

TEST_F(DesWizTest, ABadTemplateIsShownWithItsLineAndThePageStays) {
  // B lacks its kind and number. The template's name is still good, so the first press reaches the
  // template page and only the second, which loads the template, fails.
  Wizard("Broken\r\nA,1,0,B\r\n\r\n");
  wiz_->findChild<QRadioButton*>("TbTypeRG1")->setChecked(true);
  Press(*wiz_, "NextBtn");
  dialogs_.Answer(mrOk);
  Press(*wiz_, "NextBtn");
  EXPECT_EQ(wiz_->PageIndex(), TDesWizForm::TemplatePage);
  EXPECT_EQ(ShownTexts(),
            (std::vector<std::string>{
                "Error in Template.lst, line 2: the last field needs a name, a kind and a number"}));
  EXPECT_EQ(dialogs_.shown[0].type, mtError);
}

// A missing Template.lst is no error: the list is empty, no message appears and the design goes on
// with the counter alone.
TEST_F(DesWizTest, WithoutTemplateFileATemplateDesignHoldsTheCounterOnly) {
  Wizard();
  EXPECT_EQ(wiz_->findChild<QListWidget*>("TemplateLB")->count(), 0);
  wiz_->findChild<QRadioButton*>("TbTypeRG1")->setChecked(true);
  Press(*wiz_, "NextBtn");
  Press(*wiz_, "NextBtn");
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Table Counter"}));
}

TEST_F(DesWizTest, TheTwentyFifthEntryIsAcceptedTheTwentySixthRefusedAndSortingIsLimited) {
  Wizard();
  StartBlank();
  // Kinds run through 0 to 5 in turn, and F1 to F9 are sorted. With the counter that makes 25
  // entries, ten of them sorted.
  for (int i = 1; i <= 24; ++i) AddField("F" + std::to_string(i), i % 6, i <= 9);
  EXPECT_EQ(wiz_->Design().Count(), 25);
  EXPECT_EQ(LB1().currentRow(), 24);
  dialogs_.Answer(mrOk);
  Press(*wiz_, "AddBtn");
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{STableFull}));
  // Still 24: the full list is noticed before the field dialog opens, so only the message needs an
  // answer.
  EXPECT_EQ(dialogs_.forms.size(), 24u);

  // The counter and nine sorted fields pass; a tenth sorted field does not.
  Press(*wiz_, "NextBtn");
  EXPECT_EQ(wiz_->PageIndex(), TDesWizForm::FinishPage);
  Press(*wiz_, "PriorBtn");
  // Row 10 is F10, since the counter takes row 0. It was added unsorted and now becomes the tenth
  // sorted field.
  LB1().setCurrentRow(10);
  AnswerField("F10", 1, true);
  Press(*wiz_, "EditBtn");
  dialogs_.Answer(mrOk);
  Press(*wiz_, "NextBtn");
  // The number of sorted fields is checked when the page is left, not when the field is edited.
  EXPECT_EQ(wiz_->PageIndex(), TDesWizForm::FieldDefsPage);
  EXPECT_EQ(dialogs_.shown.back().text, STooManySorted);
}

TEST_F(DesWizTest, TheFieldDialogRefusesEmptyAndRepeatedNamesButNotOtherCase) {
  Wizard();
  StartBlank();
  AddField("Name");
  AddField("name");
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Table Counter", "Name", "name"}));

  // A repeated name, then an empty one, are refused with the dialog left open; Cancel
  // then adds nothing.
  std::vector<TModalResult> afterRefusals;
  // Capturing by reference is fine here, because the dialog runs inside the press on AddBtn below,
  // while the locals are alive.
  dialogs_.AnswerForm([&](TModalForm& form) {
    auto& dialog = dynamic_cast<TDesDlgForm&>(form);
    EXPECT_FALSE(dialog.EditMode());
    // The name of blanks alone counts as empty.
    for (const char* name : {"Name", "   "}) {
      dialog.findChild<QLineEdit*>("FNameEdit")->setText(QString::fromLatin1(name));
      Press(dialog, "OKBtn");
      afterRefusals.push_back(dialog.ModalResult());
    }
    Press(dialog, "CancelBtn");
    return dialog.ModalResult();
  });
  // One answer for each of the two refusals. They are queued here because both messages appear
  // within the single press below.
  dialogs_.Answer(mrOk);
  dialogs_.Answer(mrOk);
  Press(*wiz_, "AddBtn");
  EXPECT_EQ(afterRefusals, (std::vector<TModalResult>{mrNone, mrNone}));
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{SFieldNameNotUnique, SFieldNameEmpty}));
  EXPECT_EQ(wiz_->Design().Count(), 3);

  // Editing keeps its own name; taking the other entry's name is refused.
  LB1().setCurrentRow(1);
  // The entry being edited is left out of the search for repeated names, otherwise OK with an
  // unchanged name would be refused.
  AnswerField("Name", 2, true);
  // A double click opens the same dialog as EditBtn, so the queued answer serves it too.
  emit LB1().itemDoubleClicked(LB1().item(1));
  EXPECT_EQ(wiz_->Design().Entry(1), (TDesignEntry{"Name", PackEntry(2, true)}));
  dialogs_.AnswerForm([&](TModalForm& form) {
    auto& dialog = dynamic_cast<TDesDlgForm&>(form);
    EXPECT_TRUE(dialog.EditMode());
    // The dialog must start from the entry's stored kind and sort mark, or an edit of the name
    // alone would reset them.
    EXPECT_EQ(dialog.findChild<QComboBox*>("CB1")->currentIndex(), 2);
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("SortCB")->isChecked());
    dialog.findChild<QLineEdit*>("FNameEdit")->setText("name");
    Press(dialog, "OKBtn");
    Press(dialog, "CancelBtn");
    return dialog.ModalResult();
  });
  dialogs_.Answer(mrOk);
  Press(*wiz_, "EditBtn");
  EXPECT_EQ(dialogs_.shown.back().text, SFieldNameNotUnique);
  EXPECT_EQ(wiz_->Design().Entry(1).Name, "Name");
}

TEST_F(DesWizTest, TheCounterCannotBeEditedOrDeletedAndDeletingAsksFirst) {
  Wizard();
  StartBlank();
  AddField("A");
  AddField("B");
  AddField("C");
  LB1().setCurrentRow(0);
  dialogs_.Answer(mrOk);
  dialogs_.Answer(mrOk);
  Press(*wiz_, "EditBtn");
  Press(*wiz_, "DelBtn");
  // No confirmation is asked for the counter; both commands stop at the message.
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{SCounterFixed, SCounterFixed}));

  struct Case {
    int row;
    TModalResult answer;
    std::vector<std::string> names;
    int selected;
  };
  // The cases run on one design, each starting from the list the one before left. A is deleted at
  // row 1, so C has moved from row 3 to row 2 when the last case deletes it.
  const Case cases[] = {
      {3, mrNo, {"Table Counter", "A", "B", "C"}, 3},
      {3, mrCancel, {"Table Counter", "A", "B", "C"}, 3},
      {1, mrYes, {"Table Counter", "B", "C"}, 1},  // the selection stays at its place
      {2, mrYes, {"Table Counter", "B"}, 1},       // the last deleted: the new last
  };
  for (const Case& c : cases) {
    LB1().setCurrentRow(c.row);
    dialogs_.Answer(c.answer);
    Press(*wiz_, "DelBtn");
    // The question has to come before the deletion: with mrNo and mrCancel the list must be
    // unchanged.
    EXPECT_EQ(dialogs_.shown.back().text, SDeleteField);
    EXPECT_EQ(dialogs_.shown.back().type, mtConfirmation);
    EXPECT_EQ(ListNames(), c.names);
    EXPECT_EQ(LB1().currentRow(), c.selected);
  }
}

TEST_F(DesWizTest, ANameLongerThanItsColumnIsDrawnCutWithDots) {
  Wizard();
  StartBlank();
  // 25 letters, the longest name the dialog's edit box takes.
  const std::string name = "Abcdefghijklmnopqrstuvwxy";
  AddField(name, 3, true);
  // Measured from the list's own font, as the width of a character differs between systems and
  // decides where the text is cut.
  const int charWidth = QFontMetrics(LB1().font()).horizontalAdvance(QLatin1Char('a'));
  const std::vector<std::string> drawn = wiz_->DrawnTexts(1);
  EXPECT_EQ(drawn[0], FitText(name, 100, charWidth));
  // Without this the test could pass with a font so narrow that nothing is cut.
  EXPECT_EQ(drawn[0].substr(drawn[0].size() - 3), "...");
  // The kind's name follows the same rule in its own column.
  EXPECT_EQ(drawn[1], FitText("Currency values", 100, charWidth));
  Screenshot(*wiz_, "assistant_newtable_cut.png");
  // A wider column shows the whole name.
  wiz_->findChild<QHeaderView*>("HeaderControl1")->resizeSection(0, 400);
  EXPECT_EQ(wiz_->DrawnTexts(1)[0], name);
}

TEST_F(DesWizTest, AnExistingTableIsReplacedOnlyWhenConfirmedAndDeletable) {
  const std::string path = dir_ / "old.svi";
  Wizard();
  StartBlank();
  AddField("Extra", 1);
  Press(*wiz_, "NextBtn");
  {
    // The old table has the counter as its only field, so the count of 2 at the end can come only
    // from the new design with Extra.
    TTableDesign blank;
    blank.StartDesign();
    blank.CreateNewTable(path);
  }
  const std::string question =
      "old.svi already exists - do you want to replace the existing table?\r\n(Warning: all existing data "
      "will be lost)";

  // No: the assistant stays and the table is kept.
  dialogs_.Answer(mrNo);
  Finish(path);
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{question}));
  EXPECT_EQ(dialogs_.shown[0].type, mtWarning);
  // An empty name tells that no table was made by this Finish.
  EXPECT_EQ(wiz_->NewTableName(), "");

  // Yes while the table is open elsewhere: its files cannot go, so nothing is replaced.
  {
    // Declared in a block of its own, so that the table is closed again before the last attempt,
    // which must be able to delete it.
    TSandrovel open;
    open.SetTableName(path);
    open.Open();
    // Two answers for one press: the question about replacing, then the error message.
    dialogs_.Answer(mrYes);
    dialogs_.Answer(mrOk);
    Finish(path);
    EXPECT_EQ(dialogs_.shown.back().text, "Unable to delete the existing table old.svi");
    EXPECT_EQ(dialogs_.shown.back().type, mtError);
    EXPECT_EQ(wiz_->NewTableName(), "");
  }
  EXPECT_EQ(EngineIndexes(path), (std::vector<std::string>{"=Table Counter"}));

  // Yes: the new design takes the old table's place.
  dialogs_.Answer(mrYes);
  dialogs_.Answer(mrOk);
  Finish(path);
  EXPECT_EQ(dialogs_.shown.back().text, "New table \"old.svi\" successfully created");
  TSandrovel reopened;
  reopened.SetTableName(path);
  reopened.Open();
  // The index list could not tell the tables apart, since Extra is unsorted; the number of fields
  // can.
  EXPECT_EQ(reopened.FieldDefs().Count(), 2);
}

TEST_F(DesWizTest, SuccessIsAnnouncedOnlyOnceTheNewTableOpens) {
  // The template gives two fields named A. It is written here but used only by the second window
  // below; the blank design ignores it.
  Wizard("Twins\r\nA,1,0,A,2,0\r\n\r\n");
  StartBlank();
  Press(*wiz_, "NextBtn");
  std::vector<std::string> opened;
  bool opens = false;
  // Takes the place of the window's own way of opening a table. It reads `opens` by reference, so
  // the test can change the outcome between two presses.
  wiz_->OpenTable = [&](const std::string& path) {
    opened.push_back(path);
    return opens;
  };
  Finish(dir_ / "first.svi");
  // A result of false is silent: no success message and no error, so no answer was queued.
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_EQ(wiz_->NewTableName(), "");
  EXPECT_EQ(wiz_->result(), 0);
  opens = true;
  dialogs_.Answer(mrOk);
  // The same window is used again; a failed Finish leaves it ready for another path.
  Finish(dir_ / "second.svi");
  EXPECT_EQ(opened, (std::vector<std::string>{dir_ / "first.svi", dir_ / "second.svi"}));
  EXPECT_EQ(wiz_->NewTableName(), dir_ / "second.svi");

  // A design the table structure refuses (two fields of one name): its error is shown,
  // nothing is announced and the assistant stays open.
  wiz_ = std::make_unique<TDesWizForm>(program_);
  wiz_->findChild<QRadioButton*>("TbTypeRG1")->setChecked(true);
  Press(*wiz_, "NextBtn");
  Press(*wiz_, "NextBtn");
  Press(*wiz_, "NextBtn");
  // Earlier messages are dropped so that the comparison sees this Finish alone.
  dialogs_.shown.clear();
  dialogs_.Answer(mrOk);
  Finish(dir_ / "twins.svi");
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"Error. Duplicate Field Name -A"}));
  EXPECT_EQ(wiz_->NewTableName(), "");
  EXPECT_EQ(wiz_->result(), 0);
}

// The extensions of the files named stem in the test's folder.
std::set<std::string> FilesOf(const std::filesystem::path& dir, const std::string& stem) {
  // A set, because a directory is listed in no fixed order. Comparing extensions covers companion
  // files as well as the .svi file.
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().stem() == stem) files.insert(entry.path().extension().string());
  }
  return files;
}

// Two names that differ only in case pass the field dialog, but no dataset could open
// their table: Finish says so and writes nothing, and an existing table of that name is
// neither asked about nor touched.
TEST_F(DesWizTest, NamesThatDifferOnlyInCaseAreRefusedBeforeAnyFileIsWritten) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing);
    const std::string path = dir_ / "wiz.svi";
    if (existing) {
      TTableDesign blank;
      blank.StartDesign();
      blank.CreateNewTable(path);
    }
    // Empty in the first run, the old table's files in the second; in both it must be the same
    // after Finish.
    const std::set<std::string> before = FilesOf(dir_.Path(), "wiz");
    Wizard();
    StartBlank();
    AddField("Name");
    AddField("name");
    Press(*wiz_, "NextBtn");
    dialogs_.shown.clear();
    // One answer is enough, as the name check comes before the question about an existing table.
    // That question would also show up as a second text.
    dialogs_.Answer(mrOk);
    Finish(path);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"Duplicate field name 'name'"}));
    EXPECT_EQ(wiz_->NewTableName(), "");
    EXPECT_EQ(wiz_->result(), 0);
    EXPECT_EQ(FilesOf(dir_.Path(), "wiz"), before);
    if (existing) {
      EXPECT_EQ(EngineIndexes(path), (std::vector<std::string>{"=Table Counter"}));
    }
  }
}

// A table that was created but does not open is deleted again.
TEST_F(DesWizTest, ACreatedTableThatCannotBeOpenedLeavesNoFiles) {
  // Opening can fail in two ways, by returning false or by an exception, and both must end with
  // the files gone.
  for (const bool raises : {false, true}) {
    SCOPED_TRACE(raises);
    Wizard();
    StartBlank();
    Press(*wiz_, "NextBtn");
    wiz_->OpenTable = [&](const std::string&) {
      if (raises) throw EDatabaseError("Cannot open it");
      return false;
    };
    dialogs_.shown.clear();
    // Only the exception produces a message; an answer queued for the silent case would be left
    // over.
    if (raises) dialogs_.Answer(mrOk);
    Finish(dir_ / "lost.svi");
    EXPECT_EQ(ShownTexts(), raises ? std::vector<std::string>{"Cannot open it"} : std::vector<std::string>{});
    EXPECT_EQ(wiz_->NewTableName(), "");
    EXPECT_TRUE(FilesOf(dir_.Path(), "lost").empty());
  }
}

TEST_F(DesWizTest, FieldDialogScreenshot) {
  Wizard();
  // The dialog is prepared and drawn without being run modally, so nothing needs to be queued.
  TDesDlgForm& dialog = wiz_->FieldDialog();
  dialog.Prepare("Customer name", true, 0, -1);
  Screenshot(dialog, "assistant_newtable_field_dialog.png");
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Field details form");
  EXPECT_EQ(dialog.findChild<QComboBox*>("CB1")->count(), 6);
  EXPECT_EQ(dialog.findChild<QLineEdit*>("FNameEdit")->maxLength(), 25);
}

}  // namespace
}  // namespace dataset_test
