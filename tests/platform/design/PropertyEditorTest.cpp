// The editor base: a change made through an editor marks the form changed once, a
// refused change does not, a property without a writer is read-only and refuses; and
// the designer's dialogs and errors go to the dialog service.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Errors.h"
#include "platform/design/DesignPackage.h"
#include "platform/design/DesignRegistry.h"
#include "platform/design/Designer.h"
#include "platform/gui/ModalForm.h"
#include "platform/gui/OpenDialog.h"
#include "platform/gui/ScriptedDialogService.h"

namespace {

class Holder : public TComponent {
 public:
  std::string value = "old";
};

// Getter and setter cast the component to Holder without a check, so this property may only be
// used with a Holder.
TPropertyInfo ValueProperty(bool writable) {
  TPropertyInfo p{"Value", ShortStringType(), [](TComponent& c) { return static_cast<Holder&>(c).value; },
                  nullptr};
  // Without this step Set stays null, and that is what the editor takes as read-only.
  if (writable) {
    p.Set = [](TComponent& c, std::string_view v) {
      // Throwing before the assignment leaves the old value in place when the text is refused.
      if (v == "bad") throw EConvertError("'bad' is not a valid value");
      static_cast<Holder&>(c).value = std::string(v);
    };
  }
  return p;
}

TEST(PropertyEditorTest, ChangesMarkTheFormOnceAndRefusalsNot) {
  Holder holder;
  TDesigner designer;
  const TPropertyInfo property = ValueProperty(true);
  TStringProperty editor(designer, holder, property);
  EXPECT_TRUE(editor.GetAttributes().Empty());
  editor.SetValue("new");
  EXPECT_EQ(editor.GetValue(), "new");
  EXPECT_EQ(designer.ModifiedCount(), 1);
  EXPECT_THROW(editor.SetValue("bad"), EConvertError);
  EXPECT_EQ(editor.GetValue(), "new");
  // The count stays at 1 because a change is marked only when the write succeeds; marking before
  // the write would give 2 here.
  EXPECT_EQ(designer.ModifiedCount(), 1);
  EXPECT_TRUE(editor.Values().empty());
}

TEST(PropertyEditorTest, PropertyWithoutWriterIsReadOnly) {
  Holder holder;
  TDesigner designer;
  const TPropertyInfo property = ValueProperty(false);
  TStringProperty editor(designer, holder, property);
  EXPECT_TRUE(editor.GetAttributes().Contains(paReadOnly));
  // The refusal is an EComponentError from the editor, unlike the EConvertError that the writer
  // throws for a bad value. Neither the value nor the modified count changes.
  EXPECT_THROW(editor.SetValue("new"), EComponentError);
  EXPECT_EQ(holder.value, "old");
  EXPECT_EQ(designer.ModifiedCount(), 0);
}

// Its own ExecuteModal answers mrAbort, so the mrOk expected below can only come from the scripted
// answer, which shows that the form was not run itself.
class NamedForm : public TModalForm {
 public:
  std::string FormName() const override { return "SomeForm"; }
  TModalResult ExecuteModal() override { return mrAbort; }
};

TEST(DesignerTest, DialogsAndErrorsGoThroughTheDialogService) {
  ScriptedDialogService dialogs;
  TDesigner designer;
  // Answers are queued before the call that uses them, since the designer's call returns the
  // result at once.
  dialogs.AnswerOpen("/tmp/a.svi");
  TOpenDialog open;
  open.Title = "Pick";
  EXPECT_TRUE(designer.ExecuteOpenDialog(open));
  EXPECT_EQ(open.FileName, "/tmp/a.svi");
  ASSERT_EQ(dialogs.opened.size(), 1u);
  EXPECT_EQ(dialogs.opened[0].Title, "Pick");

  NamedForm form;
  dialogs.AnswerForm([](TModalForm&) { return mrOk; });
  EXPECT_EQ(designer.ShowModal(form), mrOk);
  EXPECT_EQ(dialogs.forms, (std::vector<std::string>{"SomeForm"}));

  designer.ShowError("It went wrong");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "It went wrong");
  EXPECT_EQ(dialogs.shown[0].type, mtError);
  // The open dialog and the form had answers queued; the error message had none, so it alone is
  // counted.
  EXPECT_EQ(dialogs.unanswered, 1);
}

TEST(DesignPackageTest, LibrariesThatAreNoPackagesAreRefusedWithTheirPath) {
  TDesignRegistry registry;
  struct Case {
    std::string path;
    // Only the start is compared, because the first message goes on with a reason after the colon
    // that the test does not fix.
    std::string expectedStart;
  };
  // The two cases fail at different stages: the first library cannot be loaded at all, the second
  // is refused for having no Register procedure.
  const Case cases[] = {
      {"/nonexistent/sndvlD99.so", "Cannot load package /nonexistent/sndvlD99.so: "},
      {SV_NOT_A_PACKAGE, std::string("Package ") + SV_NOT_A_PACKAGE + " has no Register procedure"},
  };
  for (const Case& c : cases) {
    try {
      LoadDesignPackage(c.path, registry);
      // Without this, a library that loaded without an exception would let the case pass
      // unnoticed.
      ADD_FAILURE() << c.path << " loaded";
    } catch (const EDesignPackageError& e) {
      // rfind with position 0 can match only at the very start, so a result of 0 means that the
      // message begins with the expected text.
      EXPECT_EQ(e.Message().rfind(c.expectedStart, 0), 0u) << e.Message();
    }
  }
  // A refused package must leave nothing behind in the registry.
  EXPECT_TRUE(registry.Components().empty());
}

}  // namespace
