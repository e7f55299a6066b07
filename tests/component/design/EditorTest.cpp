// The three property editors of TSandrovel as the version-4 registration gives them:
// TableName asks with a file-open dialog, IndexName lists the open table's index
// names, MasterFields refuses a dataset without a master and takes the link designer's
// result only when it closes through OK.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "DesignTestSupport.h"
#include "component/design/SVReg.h"
#include "component/design/cvMDetPropEd.h"
#include "platform/design/DesignRegistry.h"

namespace design_test {
namespace {

// Runs the registered property editors against the link tables. The registry is filled anew for
// each test, EditorOf asks it for the editor of one property, and the test drives that editor with
// answers queued beforehand in the scripted dialog service. The outcome is read back from the
// dataset, from the designer's count of modifications and from the service's record of what it was
// asked. An answer has to be queued before Edit, because the dialog is asked for inside that call.
class EditorTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    SVReg::Register(registry_);
  }
  std::unique_ptr<TPropertyEditor> EditorOf(TSandrovel& ds, const char* property) {
    const TPropertyInfo* info = SandrovelClass().FindProperty(property);
    EXPECT_NE(info, nullptr) << property;
    return registry_.CreateEditor(designer_, ds, SandrovelClass(), *info);
  }

  TDesignRegistry registry_;
};

TEST_F(EditorTest, EachPropertyHasItsEditorAndAttributes) {
  struct Case {
    const char* property;
    const char* editor;
    TPropertyAttributes attributes;
  };
  const Case cases[] = {{"TableName", "TTableNameProperty", {paDialog}},
                        {"IndexName", "TIndexNameProperty", {paValueList, paReadOnly}},
                        {"MasterFields", "TMasterFieldsProperty", {paDialog}}};
  for (const Case& c : cases) {
    const TEditorRegistration* r = registry_.FindEditor(SandrovelClass(), *SandrovelClass().FindProperty(c.property));
    // Fatal, because r is dereferenced on the next line.
    ASSERT_NE(r, nullptr) << c.property;
    EXPECT_EQ(r->Editor.ClassName, c.editor);
    EXPECT_EQ(EditorOf(*orders_, c.property)->GetAttributes(), c.attributes) << c.property;
  }
}

TEST_F(EditorTest, TableNameAsksForADefinitionFileAndKeepsTheValueWhenCancelled) {
  TSandrovel ds;
  ds.SetTableName("/data/old.svi");
  auto editor = EditorOf(ds, "TableName");
  struct Case {
    bool choose;
    std::string expected;
    int modified;
  };
  // The cancelled case must run first: both cases share one dataset and one designer, so the old
  // name and a count of 0 can be seen only before the second case changes them to the new name and
  // 1.
  for (const Case& c : {Case{false, "/data/old.svi", 0}, Case{true, "/data/new.svi", 1}}) {
    if (c.choose) {
      dialogs_.AnswerOpen("/data/new.svi");
    } else {
      dialogs_.CancelOpen();
    }
    editor->Edit();
    EXPECT_EQ(editor->GetValue(), c.expected);
    EXPECT_EQ(designer_.ModifiedCount(), c.modified);
  }
  ASSERT_EQ(dialogs_.opened.size(), 2u);
  // Both cases asked for a dialog. The first request is enough to check the filter, extension,
  // title and options.
  const ScriptedDialogService::OpenAsked& asked = dialogs_.opened[0];
  EXPECT_EQ(asked.Filter, "Sandrovel file (*.svi) |*.svi");
  EXPECT_EQ(asked.DefaultExt, "svi");
  EXPECT_EQ(asked.Title, "Open Sandrovel");
  EXPECT_EQ(asked.Options, (TOpenOptions{ofPathMustExist, ofFileMustExist}));
  EXPECT_EQ(dialogs_.unanswered, 0);
}

TEST_F(EditorTest, IndexNameOffersTheOpenTablesIndexesAndNothingWhenClosed) {
  auto editor = EditorOf(*orders_, "IndexName");
  // The names come in the order in which LinkTest::SetUp created the indexes.
  EXPECT_EQ(editor->Values(), (std::vector<std::string>{"", "ByCust", "ByRegion", "Cust"}));
  editor->SetValue("ByRegion");
  EXPECT_EQ(orders_->GetIndexName(), "ByRegion");
  EXPECT_EQ(editor->GetValue(), "ByRegion");
  orders_->Close();
  // The same editor object listed four names before the close, so the list has to come from the
  // dataset's present state and not from a copy kept in the editor.
  EXPECT_TRUE(editor->Values().empty());
  EXPECT_EQ(editor->GetValue(), "");
}

TEST_F(EditorTest, MasterFieldsRefusesADatasetWithoutAMasterBeforeAnyWindow) {
  TDataSource empty;
  struct Case {
    TDataSource* source;
    const char* message;
  };
  // Two separate refusals: no source at all, and a source that exists but leads to no dataset.
  for (const Case& c : {Case{nullptr, "No Master Source has been set"},
                        Case{&empty, "The MasterSource has no DataSet"}}) {
    orders_->SetMasterSource(c.source);
    auto editor = EditorOf(*orders_, "MasterFields");
    try {
      editor->Edit();
      // Reached only when Edit returns without throwing; without this line a missing refusal would
      // go unnoticed.
      ADD_FAILURE() << "no refusal";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // The source named empty is local to this test while orders_ lives on until TearDown, so the
  // link is cut before the source goes out of scope.
  orders_->SetMasterSource(nullptr);
  EXPECT_TRUE(dialogs_.forms.empty());
}

// Presses the form's button of that name.
void Press(TModalForm& form, const char* button) {
  // A cast to a reference throws std::bad_cast if the dialog service hands over another kind of
  // form.
  auto& dialog = dynamic_cast<TLinkDesForm&>(form);
  auto* b = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
  ASSERT_NE(b, nullptr) << button;
  b->click();
}

// Both cases make the same clicks and differ only in the closing button. Add joins Region to
// Region, since those items are selected at the start. Cancel throws that join away, so the link
// stays CustNo with 0 modifications and the next case starts from the same state; OK then stores
// CustNo;Region and counts 1.
TEST_F(EditorTest, MasterFieldsTakesTheDesignersResultOnlyThroughOk) {
  orders_->SetIndexName("ByCust");
  orders_->SetMasterSource(&customerSource_);
  orders_->SetMasterFields("CustNo");
  auto editor = EditorOf(*orders_, "MasterFields");
  struct Case {
    const char* closeWith;
    const char* expected;
    int modified;
  };
  // The session starts with CustNo joined and Region first on offer on both sides.
  for (const Case& c : {Case{"CancelBtn", "CustNo", 0}, Case{"BitBtn5", "CustNo;Region", 1}}) {
    // The handler runs while Edit is waiting for the form, within the same loop pass, so capturing
    // c by reference is sound.
    dialogs_.AnswerForm([&](TModalForm& form) {
      Press(form, "AddBtn");
      Press(form, c.closeWith);
      return dynamic_cast<TLinkDesForm&>(form).ModalResult();
    });
    editor->Edit();
    EXPECT_EQ(orders_->MasterFields(), c.expected) << c.closeWith;
    EXPECT_EQ(designer_.ModifiedCount(), c.modified);
  }
  EXPECT_EQ(dialogs_.forms, (std::vector<std::string>{"LinkDesForm", "LinkDesForm"}));
}

TEST_F(EditorTest, AnInvalidLinkOrderIsShownAndTheDesignerStaysOpen) {
  orders_->SetIndexName("ByCust");
  orders_->SetMasterSource(&customerSource_);
  orders_->SetMasterFields("CustNo;Region");
  auto editor = EditorOf(*orders_, "MasterFields");
  TModalResult afterRefusal = mrNone;
  dialogs_.AnswerForm([&](TModalForm& form) {
    auto& dialog = dynamic_cast<TLinkDesForm&>(form);
    // Removing the CustNo join leaves Region -> Region alone. ByCust begins with CustNo, so OK has
    // to refuse that link.
    dialog.findChild<QListWidget*>("JoinLB")->setCurrentRow(0);  // CustNo -> CustNo
    Press(form, "DeleteBtn");
    Press(form, "BitBtn5");
    // Read before Cancel sets a result of its own; mrNone here means that the refused OK did not
    // close the form.
    afterRefusal = dialog.ModalResult();
    Press(form, "CancelBtn");
    return dialog.ModalResult();
  });
  editor->Edit();
  EXPECT_EQ(afterRefusal, mrNone);
  // The refusal reaches the user as an error message and does not leave Edit as an exception.
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text, "Invalid link order field CustNo not included");
  EXPECT_EQ(dialogs_.shown[0].type, mtError);
  EXPECT_EQ(orders_->MasterFields(), "CustNo;Region");
  EXPECT_EQ(designer_.ModifiedCount(), 0);
}

}  // namespace
}  // namespace design_test
