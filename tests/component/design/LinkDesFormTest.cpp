// The link designer's window: its caption, control names, labels and buttons, the lists
// following the user's clicks, and a picture of it in the build folder for review.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "DesignTestSupport.h"
#include "component/design/cvMDetPropEd.h"

namespace design_test {
namespace {

// Opens the link designer's window on the link tables and works its controls as a user would,
// finding them by object name or, for labels, by text. Start links orders to customer and hands
// the reported fields to the form; calling it again on the same form begins a new session. Items
// turns a list widget into strings, so that a whole list is compared at once.
QStringList Items(QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

class LinkDesFormTest : public LinkTest {
 protected:
  void Start(TLinkDesForm& form, const char* index, const char* masterFields) {
    std::vector<TField*> master;
    std::vector<TField*> detail;
    // Must come before InitForm: it fills the two vectors and sets the index the session opens
    // with.
    LinkOrders(index, masterFields, master, detail);
    form.InitForm(master, detail, *orders_);
  }
  template <typename W>
  W* Child(TLinkDesForm& form, const char* name) {
    W* w = form.findChild<W*>(QString::fromLatin1(name));
    // Not fatal, since gtest's fatal checks work only in functions that return void; the caller
    // gets the null pointer.
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
};

TEST_F(LinkDesFormTest, ControlsCarryTheirNamesCaptionsAndLabels) {
  // No session is started, as names, captions and labels are there once the form is constructed.
  TLinkDesForm form(designer_);
  EXPECT_EQ(form.windowTitle(), "Master-detail link designer");
  struct Button {
    const char* name;
    const char* caption;
  };
  for (const Button& b : {Button{"AddBtn", "&Add"}, Button{"DeleteBtn", "&Delete"}, Button{"ClearBtn", "&Clear"},
                          Button{"CancelBtn", "Cancel"}, Button{"BitBtn5", "OK"}}) {
    QPushButton* button = Child<QPushButton>(form, b.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), b.caption);
  }
  struct Labelled {
    const char* label;
    const char* control;
  };
  for (const Labelled& l : {Labelled{"Index Fields", "IndexCB"}, Labelled{"Detail Index fields", "DetLB"},
                            Labelled{"Master fields", "MastLB"}, Labelled{"Joined fields", "JoinLB"}}) {
    QLabel* label = nullptr;
    for (QLabel* candidate : form.findChildren<QLabel*>()) {
      if (candidate->text() == l.label) label = candidate;
    }
    ASSERT_NE(label, nullptr) << l.label;
    ASSERT_NE(label->buddy(), nullptr) << l.label;
    // The buddy is the control a label's shortcut leads to, so this ties the visible text to the
    // right list.
    EXPECT_EQ(label->buddy()->objectName(), l.control);
  }
  EXPECT_NE(Child<QComboBox>(form, "IndexCB"), nullptr);
}

TEST_F(LinkDesFormTest, ListsFollowTheClicksAndThePictureIsSaved) {
  TLinkDesForm form(designer_);
  Start(form, "ByCust", "CustNo");
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QComboBox* indexCB = Child<QComboBox>(form, "IndexCB");
  QListWidget* detLB = Child<QListWidget>(form, "DetLB");
  QListWidget* mastLB = Child<QListWidget>(form, "MastLB");
  QListWidget* joinLB = Child<QListWidget>(form, "JoinLB");
  QPushButton* addBtn = Child<QPushButton>(form, "AddBtn");
  QPushButton* clearBtn = Child<QPushButton>(form, "ClearBtn");

  EXPECT_EQ(indexCB->currentText(), "ByCust");
  EXPECT_EQ(Items(joinLB), QStringList{"CustNo -> CustNo"});
  EXPECT_EQ(Items(detLB), QStringList{"Region"});
  EXPECT_EQ(Items(mastLB), (QStringList{"Region", "Name"}));
  // Row 0 is Region, so joining Name needs the explicit choice of row 1 below.
  EXPECT_EQ(mastLB->currentRow(), 0);

  // Picking Name on the master side and joining it.
  mastLB->setCurrentRow(1);
  addBtn->click();
  EXPECT_EQ(Items(joinLB), (QStringList{"CustNo -> CustNo", "Region -> Name"}));
  // Region is still free on the master side, but both fields of ByCust are used up, and a join
  // needs one from each side.
  EXPECT_FALSE(addBtn->isEnabled());

  clearBtn->click();
  EXPECT_TRUE(Items(joinLB).isEmpty());
  EXPECT_FALSE(clearBtn->isEnabled());

  // Another index: its fields on offer, the dataset's own index unchanged.
  indexCB->activated(2);
  // Item 2 is ByRegion, which holds the same two fields as ByCust in the opposite order.
  EXPECT_EQ(Items(detLB), (QStringList{"Region", "CustNo"}));
  EXPECT_EQ(orders_->GetIndexName(), "ByCust");

  // The picture: the session as it opened.
  Start(form, "ByCust", "CustNo");
  QApplication::processEvents();
  // SV_SHOT_DIR has to be a string literal, because it is joined to the file name at compile time.
  const QString path = QStringLiteral(SV_SHOT_DIR "/linkdesform.png");
  EXPECT_TRUE(form.grab().save(path)) << path.toStdString();
  form.close();
  // Closing the window without pressing a button counts as Cancel.
  EXPECT_EQ(form.ModalResult(), mrCancel);
}

}  // namespace
}  // namespace design_test
