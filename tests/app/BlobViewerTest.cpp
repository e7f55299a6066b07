// The field viewer over a real table: its caption per field type, the refusal of other
// fields, plain and formatted text, the picture, the Save and Cancel buttons and the
// close question; and the table window's commands around it (find, empty table, the
// entries that wait for their windows).
#include <QAction>
#include <QBuffer>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include "PanelTestSupport.h"
#include "app/table/BlobViewer.h"
#include "app/table/Childwin.h"
#include "app/designer/Warning.h"
#include "component/Sandrovel.h"
#include "platform/core/Exception.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/DBImage.h"
#include "platform/gui/DBRichEdit.h"


namespace {

// Works the field viewer and the table window's commands on a real table, with scripted answers in
// place of modal dialogs. View selects a grid column, queues a callback and runs the window's
// command; the callback receives the live viewer, operates its buttons and returns the modal
// result. Answers must be queued before the step that asks for them, because the question is
// answered within that call. After the viewer closes, the tests read the dataset again to see what
// was stored.
const char* const FormattedReport =
    "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
    "{\\colortbl;\\red0\\green0\\blue128;}\\f0\\fs32\\b Quarterly report\\b0\\fs20\\par "
    "\\par The figures are \\b final\\b0 , the notes \\i provisional\\i0  and the totals \\ul checked\\ulnone .\\par "
    "\\f1\\fs28 Set in a larger serif face.\\par}";

std::string PictureBytes() {
  QImage image(160, 100, QImage::Format_RGB32);
  image.fill(QColor(250, 240, 200));
  QPainter painter(&image);
  painter.setBrush(QColor(40, 90, 160));
  painter.drawEllipse(QRect(20, 15, 70, 70));
  painter.setBrush(QColor(200, 60, 40));
  painter.drawRect(QRect(80, 40, 60, 45));
  // The painter must let go of the image before it is saved below.
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The length is passed explicitly because PNG data contains zero bytes, at which a plain C
  // string would end.
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

class BlobViewerTest : public PanelWindowTest {
 protected:
  TMDIChild& OpenSample() {
    const std::string path = PathOf("docs.svi");
    // Ada's plain memo holds text that looks like formatted text on purpose: the viewer has to go
    // by the field type, not by the content.
    MakeTable(path, {{"Id", ftInteger, 0}, {"Name", ftString, 20}, {"Notes", ftMemo, 0}, {"Pic", ftGraphic, 0},
                     {"Report", ftFmtMemo, 0}},
              {{"1", "Ada", "{\\rtf1 not formatted here}", "", ""}, {"2", "Bo", "second", "", ""}});
    TMDIChild& w = Open(path);
    // The picture and the formatted memo are set on the first record only; Bo's stay null.
    w.Sndvl->Edit();
    w.Sndvl->FieldByName("Pic")->SetAsString(PictureBytes());
    w.Sndvl->FieldByName("Report")->SetAsString(FormattedReport);
    w.Sndvl->Post();
    return w;
  }
  void Select(TMDIChild& w, const char* name) {
    for (int i = 0; i < w.DBGrid1->Columns().Count(); ++i) {
      // When no column shows the field, the selection stays where it was.
      if (w.DBGrid1->Columns()[i]->Field()->FieldName() == name) w.DBGrid1->SetSelectedIndex(i);
    }
  }
  // Shows the viewer on field name through the window's command; view works it.
  void View(TMDIChild& w, const char* name, std::function<TModalResult(TBlobForm&)> view) {
    Select(w, name);
    dialogs_.AnswerForm([view](TModalForm& form) { return view(dynamic_cast<TBlobForm&>(form)); });
    w.ShowInViewerItemClick();
    EXPECT_EQ(dialogs_.forms, std::vector<std::string>{"BlobForm"});
    // Cleared so that the check above, which expects exactly one form, also holds for the next
    // View in the same test.
    dialogs_.forms.clear();
  }
  static void Type(TBlobForm& v, const char* text) {
    // Typing goes to the end of the text, so "second" plus "X" gives "secondX".
    v.DBRichEdit1->moveCursor(QTextCursor::End);
    QTest::keyClicks(v.DBRichEdit1, QString::fromLatin1(text));
  }
};

TEST_F(BlobViewerTest, CaptionAndPagePerFieldType) {
  TMDIChild& w = OpenSample();
  struct Case {
    const char* field;
    const char* caption;
    bool image;
  };
  const std::vector<Case> cases = {
      {"Notes", "Viewing field [Notes] as Plain memo", false},
      {"Pic", "Viewing field [Pic] as Graphic", true},
      {"Report", "Viewing field [Report] as Formatted memo", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    View(w, c.field, [&](TBlobForm& v) {
      EXPECT_EQ(v.windowTitle().toStdString(), c.caption);
      EXPECT_EQ(v.PageControl1->currentWidget(), c.image ? v.ImageSheet : v.MemoSheet);
      // Nothing has been edited yet, so merely loading the field must not count as a change.
      EXPECT_FALSE(v.SaveBtn->isEnabled());
      return mrOk;
    });
  }
  // Other fields are refused with the field's name.
  TBlobForm viewer;
  for (const char* field : {"Name", "Id"}) {
    try {
      viewer.SetupViewer(w.DataSource1.get(), w.Sndvl->FieldByName(field));
      // Reached only when SetupViewer accepted the field without raising.
      ADD_FAILURE() << field;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), std::string(field) + " is not a valid field to display in this viewer");
    }
  }
}

TEST_F(BlobViewerTest, PlainMemoAsItStandsFormattedMemoFormattedAndThePicture) {
  TMDIChild& w = OpenSample();
  View(w, "Notes", [](TBlobForm& v) {
    EXPECT_EQ(v.DBRichEdit1->toPlainText().toStdString(), "{\\rtf1 not formatted here}");
    return mrOk;
  });
  View(w, "Report", [this](TBlobForm& v) {
    const QTextDocument& doc = *v.DBRichEdit1->document();
    // The heading's own paragraph end and the empty paragraph after it give the two line breaks.
    EXPECT_TRUE(doc.toPlainText().startsWith(QStringLiteral("Quarterly report\n\nThe figures are final")));
    EXPECT_FALSE(doc.toPlainText().contains(QLatin1Char('\\')));
    // The words carry their formatting.
    const auto formatOf = [&doc](const QString& word) {
      // Finds the first occurrence and leaves it selected; charFormat then gives the format of the
      // word's last character.
      QTextCursor at = doc.find(word);
      EXPECT_FALSE(at.isNull()) << word.toStdString();
      return at.charFormat();
    };
    EXPECT_GE(formatOf(QStringLiteral("Quarterly")).fontWeight(), QFont::Bold);
    // Formatted text states sizes in half-points, so \fs32 is 16 points.
    EXPECT_EQ(formatOf(QStringLiteral("Quarterly")).fontPointSize(), 16);
    EXPECT_GE(formatOf(QStringLiteral("final")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(QStringLiteral("provisional")).fontItalic());
    EXPECT_TRUE(formatOf(QStringLiteral("checked")).fontUnderline());
    // The counterpart of the bold checks: \b0 after the heading has to end the bold.
    EXPECT_LT(formatOf(QStringLiteral("figures")).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatOf(QStringLiteral("serif")).fontFamilies().toStringList().value(0).toStdString(),
              "Times New Roman");
    v.show();
    SaveShot(&v, "quellant_viewer_formatted_memo");
    v.hide();
    return mrOk;
  });
  View(w, "Pic", [this](TBlobForm& v) {
    // The size of the image drawn in PictureBytes, so the stored bytes were decoded as a picture.
    EXPECT_EQ(v.DBImage1->Picture().size(), QSize(160, 100));
    v.show();
    SaveShot(&v, "quellant_viewer_picture");
    v.hide();
    return mrOk;
  });
}

TEST_F(BlobViewerTest, CloseQuestionAfterTyping) {
  struct Case {
    const char* name;
    TModalResult answer;
    TModalResult closedWith;  // mrNone: the viewer stays open
    const char* stored;
  };
  const std::vector<Case> cases = {
      {"Yes saves", mrYes, mrOk, "secondX"},
      {"No drops", mrNo, mrOk, "second"},
      {"Cancel stays", mrCancel, mrNone, "second"},
  };
  TMDIChild& w = OpenSample();
  // Moves to Bo's record, whose memo "second" is the starting text of each case.
  w.Sndvl->Last();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Messages() lists every dialog recorded so far, so the earlier case's question has to go
    // first.
    dialogs_.shown.clear();
    View(w, "Notes", [&](TBlobForm& v) {
      Type(v, "X");
      EXPECT_TRUE(v.SaveBtn->isEnabled());
      // Typing alone puts the dataset into edit mode, before anything is saved.
      EXPECT_EQ(w.Sndvl->State(), dsEdit);
      // Queued before the click, since the close question is asked and answered inside
      // CloseBtnClick.
      dialogs_.Answer(c.answer);
      v.CloseBtnClick();
      EXPECT_EQ(Messages(), std::vector<std::string>{"Save changes to field Notes?"});
      EXPECT_EQ(dialogs_.shown.at(0).buttons, (TMsgDlgButtons{mbYes, mbNo, mbCancel}));
      // With Cancel the result stays mrNone, which is what keeps the viewer open; Yes and No both
      // close it with mrOk.
      EXPECT_EQ(v.ModalResult(), c.closedWith);
      if (c.closedWith == mrNone) {
        // Still open, the typed text kept; the Cancel button then drops it without a question.
        EXPECT_EQ(v.DBRichEdit1->toPlainText().toStdString(), "secondX");
        EXPECT_EQ(w.Sndvl->State(), dsEdit);
        v.CancelBtnClick();
        EXPECT_EQ(v.ModalResult(), mrCancel);
        // Still the one question from the close attempt: the Cancel button asked nothing.
        EXPECT_EQ(dialogs_.shown.size(), 1u);
      }
      return v.ModalResult();
    });
    // Whatever the answer, closing must not leave the record in edit mode.
    EXPECT_EQ(w.Sndvl->State(), dsBrowse);
    EXPECT_EQ(w.Sndvl->FieldByName("Notes")->AsString(), c.stored);
    // Only the Yes case changes the record. Without putting "second" back, the No case would start
    // from "secondX" and find that stored instead of "second".
    if (std::string(c.stored) == "secondX") {
      w.Sndvl->Edit();
      w.Sndvl->FieldByName("Notes")->SetAsString("second");
      w.Sndvl->Post();
    }
  }
}

TEST_F(BlobViewerTest, SaveAndCancelButtons) {
  TMDIChild& w = OpenSample();
  View(w, "Report", [&](TBlobForm& v) {
    Type(v, " More.");
    v.SaveBtnClick();
    // Saving posts the record, so the button goes back to disabled and the dataset to browsing.
    EXPECT_FALSE(v.SaveBtn->isEnabled());
    EXPECT_EQ(w.Sndvl->State(), dsBrowse);
    v.CloseBtnClick();  // nothing unsaved: no question
    EXPECT_EQ(v.ModalResult(), mrOk);
    return mrOk;
  });
  EXPECT_TRUE(dialogs_.shown.empty());
  // Saved as formatted text that still holds its formatting and the addition.
  const std::string stored = w.Sndvl->FieldByName("Report")->AsString();
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  EXPECT_EQ(stored.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(stored.find("\\b"), std::string::npos);
  EXPECT_NE(stored.find("More."), std::string::npos);
  // The opposite path: the typed text is dropped without a question, and the memo checked at the
  // end is the original one.
  View(w, "Notes", [&](TBlobForm& v) {
    Type(v, "lost");
    v.CancelBtnClick();
    EXPECT_EQ(v.ModalResult(), mrCancel);
    return mrCancel;
  });
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_EQ(w.Sndvl->FieldByName("Notes")->AsString(), "{\\rtf1 not formatted here}");
}

TEST_F(BlobViewerTest, GridDoubleClickOpensTheViewerOnlyOnViewerFields) {
  TMDIChild& w = OpenSample();
  Select(w, "Name");
  // Calls the grid's handler directly. No answer is queued, since a string field must not open a
  // form.
  w.DBGrid1->OnDblClick(w.DBGrid1);
  EXPECT_TRUE(dialogs_.forms.empty());
  Select(w, "Pic");
  dialogs_.AnswerForm([](TModalForm&) { return mrOk; });
  w.DBGrid1->OnDblClick(w.DBGrid1);
  EXPECT_EQ(dialogs_.forms, std::vector<std::string>{"BlobForm"});
}

TEST_F(BlobViewerTest, WarningListShowsItsLines) {
  TBDEWarningForm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "Paradox table conversion warning list");
  form.LB1->addItem(QStringLiteral("Field AMOUNT: Number converted to Float"));
  form.LB1->addItem(QStringLiteral("Field PHOTO: Graphic kept as untyped blob"));
  dialogs_.AnswerForm([](TModalForm& f) {
    EXPECT_EQ(f.FormName(), "BDEWarningForm");
    return mrOk;
  });
  // The scripted service runs the callback above instead of waiting for a user, and its mrOk comes
  // back as the result.
  EXPECT_EQ(Dialogs().ShowModal(form), mrOk);
  form.show();
  SaveShot(&form, "quellant_warning_list");
}

class TableCommandsTest : public PanelWindowTest {};

TEST_F(TableCommandsTest, EmptyTableAsksFirst) {
  const std::string path = MakeSampleTable("cust.svi");
  TMDIChild& w = Open(path);
  // The refusal comes first, so the count of 3 shows that nothing was deleted before the answer.
  dialogs_.Answer(mrCancel);
  w.EmptyTableItemClick();
  EXPECT_EQ(w.Sndvl->RecordCount(), 3);
  ASSERT_EQ(Messages(), std::vector<std::string>{"Empty the table " + path + " - all records will be lost!"});
  EXPECT_EQ(dialogs_.shown[0].buttons, (TMsgDlgButtons{mbOK, mbCancel}));
  dialogs_.Answer(mrOk);
  // Asked again and confirmed this time, the same command removes all three records.
  w.EmptyTableItemClick();
  EXPECT_EQ(w.Sndvl->RecordCount(), 0);
}

TEST_F(TableCommandsTest, FindCommandsVisitTheRecordsThatPassTheFilter) {
  const std::string path = PathOf("cities.svi");
  MakeTable(path, {{"Id", ftInteger, 0}, {"City", ftString, 20}},
            {{"1", "Leeds"}, {"2", "Turku"}, {"3", "Oslo"}, {"4", "Turku"}, {"5", "Turku"}, {"6", "Leeds"}});
  TMDIChild& w = Open(path);
  // Only the filter's text is set and filtering stays off, so the find commands must apply the
  // text themselves while the grid still holds all six records.
  w.Sndvl->SetFilterText("City = 'Turku'");
  ASSERT_FALSE(w.Sndvl->Filtered());
  struct Step {
    int command;  // 0 first, 1 next, 2 prior, 3 last
    int id;
  };
  // Records 2, 4 and 5 match. From 2, next gives 4, then 5, and a further next stays on 5; prior
  // gives 4, last 5, first 2, and prior from there stays on 2.
  for (const Step& s : std::vector<Step>{{0, 2}, {1, 4}, {1, 5}, {1, 5}, {2, 4}, {3, 5}, {0, 2}, {2, 2}}) {
    w.FindItemClick(s.command);
    EXPECT_EQ(w.Sndvl->FieldByName("Id")->AsInteger(), s.id) << s.command;
  }
  // Through the menu items too.
  w.findChild<QAction*>(QStringLiteral("FindLastItem"))->trigger();
  EXPECT_EQ(w.Sndvl->FieldByName("Id")->AsInteger(), 5);
}

// The designer, import and statistics entries are part of the program with the rest.
TEST_F(TableCommandsTest, TableEntriesAreEnabled) {
  TMDIChild& w = Open(MakeSampleTable("cust.svi"));
  for (const char* name : {"ViewDesignItem", "RestructureItem", "ImportItem", "AnalyzeItem", "SortItem",
                           "FindPanelItem", "EmptyTableItem", "BookmarkItem", "FindFirstItem"}) {
    QAction* item = w.findChild<QAction*>(QString::fromLatin1(name));
    // Stops the test on an unknown name, since the item is dereferenced on the next line.
    ASSERT_NE(item, nullptr) << name;
    EXPECT_TRUE(item->isEnabled()) << name;
  }
}

}  // namespace
