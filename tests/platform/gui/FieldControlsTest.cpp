// Tests of the controls that show one field of the current record: they follow the
// record when the grid scrolls; typing enters edit mode and the text reaches the field
// when the dataset posts; refused and invalid input; the check box, the memo with its
// line breaks, the rich-text memo over RTF, the image over its picture bytes and the
// clipboard, and the text label.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>

#include "TestTable.h"
#include "platform/gui/DBCheckBox.h"
#include "platform/gui/DBEdit.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/DBImage.h"
#include "platform/gui/DBMemo.h"
#include "platform/gui/DBNavigator.h"
#include "platform/gui/DBRichEdit.h"
#include "platform/gui/RtfText.h"
#include "platform/gui/DBText.h"
#include "platform/gui/GridView.h"
#include "platform/gui/ScriptedDialogService.h"

namespace {

// Controls are bound to one field each of a shared data source, and the tests follow values in
// both directions. Moving the dataset refreshes what the controls show. Typed or pasted text
// switches the dataset to edit mode but stays pending in the control until a post, Enter or loss
// of focus writes it to the field. A second fixture further down repeats this for formatted text
// and pictures, over a table of its own.
class FieldControlsTest : public ::testing::Test {
 protected:
  FieldControlsTest() : t(100) { source.SetDataSet(&t.ds); }

  // Works for any control that offers the two setters; the controls need no common base class for
  // it.
  template <typename Control>
  void Bind(Control& control, const char* field) {
    control.SetDataSource(&source);
    control.SetDataField(field);
  }

  ScriptedDialogService dialogs;
  TestTable t;
  TDataSource source;
};

TEST_F(FieldControlsTest, EditAndTextFollowTheGridsScrolling) {
  TDBGrid grid;
  grid.resize(500, 250);
  grid.SetDataSource(&source);
  grid.show();
  TDBEdit edit;
  Bind(edit, "Name");
  TDBText text;
  Bind(text, "Amount");
  EXPECT_EQ(edit.text(), "Name 1");
  EXPECT_EQ(text.text(), "1.5");

  QTest::keyClick(grid.View(), Qt::Key_PageDown);
  // The page down started at record 1, so the grid is now one window further; with 10 visible rows
  // that is record 11.
  const int id = 1 + grid.VisibleRowCount();
  EXPECT_EQ(edit.text(), QString("Name %1").arg(id));
  EXPECT_EQ(text.text(), QString::fromStdString(t.amount->DisplayText()));
  grid.VerticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(edit.text(), "Name 100");
  // Closing the dataset must empty the controls, or they would go on showing values of a record
  // that is no longer there.
  t.ds.Close();
  EXPECT_EQ(edit.text(), "");
  EXPECT_EQ(text.text(), "");
}

TEST_F(FieldControlsTest, TypingEditsTheRecordAndPostWritesIt) {
  TDBEdit edit;
  Bind(edit, "Name");
  QTest::keyClicks(&edit, "X");
  EXPECT_EQ(t.ds.State(), dsEdit);
  EXPECT_EQ(edit.text(), "Name 1X");  // entering edit mode kept what was typed
  // The typed text is still pending in the control, and the field keeps the old value.
  EXPECT_EQ(t.name->AsString(), "Name 1");
  // Before it writes the record, the post collects the pending text from the control.
  t.ds.Post();
  EXPECT_EQ(t.name->AsString(), "Name 1X");

  // Escape drops a pending change; the dataset stays in edit mode.
  QTest::keyClicks(&edit, "Y");
  QTest::keyClick(&edit, Qt::Key_Escape);
  EXPECT_EQ(edit.text(), "Name 1X");
  EXPECT_EQ(t.ds.State(), dsEdit);
  // Nothing is pending after Escape, so this post leaves the stored name as it was.
  t.ds.Post();
  EXPECT_EQ(t.name->AsString(), "Name 1X");

  // Enter writes the field without posting.
  QTest::keyClicks(&edit, "Z");
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(t.name->AsString(), "Name 1XZ");
  EXPECT_EQ(t.ds.State(), dsEdit);
  // The Z had already reached the field, so here it is the dataset's Cancel that takes it back,
  // and the control follows.
  t.ds.Cancel();
  EXPECT_EQ(edit.text(), "Name 1X");
}

TEST_F(FieldControlsTest, PastingEditsTheRecordLikeTyping) {
  TDBEdit edit;
  Bind(edit, "Name");
  TDBMemo memo;
  Bind(memo, "Notes");
  QGuiApplication::clipboard()->setText(QString::fromUtf8("caf\u00e9"));
  // With the whole text selected the paste replaces the name instead of adding to it.
  edit.selectAll();
  edit.paste();
  EXPECT_EQ(t.ds.State(), dsEdit);
  memo.paste();
  t.ds.Post();
  // The field holds one byte per character here: the accented letter, two bytes in UTF-8, is
  // stored as E9.
  EXPECT_EQ(t.name->AsString(), "caf\xe9");
  EXPECT_EQ(t.notes->AsString(), "caf\xe9");
}

TEST_F(FieldControlsTest, LeavingTheControlWritesTheFieldPassingFocusLossDoesNot) {
  TDBEdit edit;
  Bind(edit, "Name");
  TDBMemo memo;
  Bind(memo, "Notes");
  QTest::keyClicks(&edit, "X");
  QTest::keyClicks(&memo, "M");
  struct Case {
    Qt::FocusReason reason;
    bool writes;
  };
  // The writing case has to come last. Once Tab has written the fields, the other two could no
  // longer show that they write nothing.
  const Case cases[] = {{Qt::PopupFocusReason, false}, {Qt::ActiveWindowFocusReason, false},
                        {Qt::TabFocusReason, true}};
  for (const Case& c : cases) {
    QFocusEvent out(QEvent::FocusOut, c.reason);
    QCoreApplication::sendEvent(&edit, &out);
    QCoreApplication::sendEvent(&memo, &out);
    EXPECT_EQ(t.name->AsString() == "Name 1X", c.writes) << c.reason;
    EXPECT_EQ(t.notes->AsString() == "M", c.writes) << c.reason;
  }
  EXPECT_EQ(t.ds.State(), dsEdit);  // written, not posted
}

TEST_F(FieldControlsTest, EditOfAFieldThatCannotChangeRefusesTyping) {
  TDBEdit edit;
  Bind(edit, "Name");
  t.name->SetReadOnly(true);
  // The field became read-only after the control was bound to it, so the link is reset before the
  // typing.
  edit.DataLink().Reset();
  QTest::keyClicks(&edit, "X");
  EXPECT_EQ(edit.text(), "Name 1");
  EXPECT_EQ(t.ds.State(), dsBrowse);

  // A field name the dataset does not know leaves the control without a field. It stays empty and
  // ignores typing.
  TDBEdit unbound;
  Bind(unbound, "NoSuchField");
  EXPECT_EQ(unbound.Field(), nullptr);
  QTest::keyClicks(&unbound, "X");
  EXPECT_EQ(unbound.text(), "");
}

TEST_F(FieldControlsTest, InvalidInputIsShownWhenThePostFails) {
  TDBEdit edit;
  Bind(edit, "Amount");
  TDBNavigator nav;
  nav.SetDataSource(&source);
  edit.selectAll();
  QTest::keyClicks(&edit, "abc");
  // The post goes through the navigator, whose click turns the conversion error into a dialog that
  // can be checked.
  QTest::mouseClick(nav.Button(nbPost), Qt::LeftButton);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].type, mtError);
  EXPECT_NE(dialogs.shown[0].text.find("abc"), std::string::npos) << dialogs.shown[0].text;
  EXPECT_EQ(t.ds.State(), dsEdit);
  EXPECT_EQ(edit.text(), "abc");  // the text stays for the user to correct
}

TEST_F(FieldControlsTest, CheckBoxShowsAndWritesABooleanField) {
  TDBCheckBox box;
  Bind(box, "Active");
  EXPECT_FALSE(box.isChecked());  // record 1 is inactive
  t.ds.Next();
  EXPECT_TRUE(box.isChecked());
  // Unlike the text controls, the check box writes its field at once; the value has changed before
  // the post.
  box.click();
  EXPECT_EQ(t.ds.State(), dsEdit);
  EXPECT_FALSE(t.active->AsBoolean());
  t.ds.Post();
  // Leaving the record and coming back makes the box read the stored value again.
  t.ds.Prior();
  t.ds.Next();
  EXPECT_FALSE(box.isChecked());

  t.ds.Edit();
  t.active->Clear();
  EXPECT_FALSE(box.isChecked());  // null shows unchecked
  t.ds.Cancel();

  t.ds.ReadOnly = true;
  // The box is unchecked on this record. The click is refused, so its mark must not change either.
  box.click();
  EXPECT_FALSE(box.isChecked());
  EXPECT_EQ(t.ds.State(), dsBrowse);
}

TEST_F(FieldControlsTest, MemoShowsItsBlobAndWritesItBack) {
  t.ds.Edit();
  t.notes->SetAsString("line one\r\nline two");
  t.ds.Post();
  TDBMemo memo;
  Bind(memo, "Notes");
  // The field keeps CR LF while the control works with LF alone. The breaks are converted on the
  // way in and out, as the stored text further down shows.
  EXPECT_EQ(memo.toPlainText(), "line one\nline two");
  t.ds.Next();
  EXPECT_EQ(memo.toPlainText(), "");
  t.ds.Prior();
  EXPECT_EQ(memo.toPlainText(), "line one\nline two");

  memo.moveCursor(QTextCursor::End);
  QTest::keyClick(&memo, Qt::Key_Return);
  QTest::keyClicks(&memo, "three");
  EXPECT_EQ(t.ds.State(), dsEdit);
  t.ds.Post();
  EXPECT_EQ(t.notes->AsString(), "line one\r\nline two\r\nthree");
  // Looks into the table's own storage at row 0, behind the field, to show that the post really
  // got there.
  EXPECT_EQ(t.ds.StoredBlob(0, t.notes->FieldNo()), "line one\r\nline two\r\nthree");
}

// A table of formatted memos and pictures.
class BlobControlsTest : public ::testing::Test {
 protected:
  BlobControlsTest() {
    ds.AddColumn("ID", ftInteger);
    ds.AddColumn("Doc", ftFmtMemo);
    ds.AddColumn("Pic", ftGraphic);
    id = AddField<TIntegerField>(ds, "ID");
    doc = AddField<TFmtMemoField>(ds, "Doc");
    pic = AddField<TGraphicField>(ds, "Pic");
    ds.Open();
    ds.AppendRecord({Variant(1)});
    ds.AppendRecord({Variant(2)});
    // Appending leaves the dataset on record 2, while the tests expect to start on record 1.
    ds.First();
    source.SetDataSet(&ds);
  }

  static std::string Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The length is passed along because PNG data contains zero bytes, at which a plain C string
    // would end.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }

  ScriptedDialogService dialogs;
  MemDataSet ds;
  TIntegerField* id;
  TFmtMemoField* doc;
  TGraphicField* pic;
  TDataSource source;
};

TEST_F(BlobControlsTest, RichEditShowsTheBodyOfFormattedText) {
  ds.Edit();
  // The font table must not appear in the shown text, and \par becomes a line break.
  doc->SetAsString("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 Hello\\par World}");
  ds.Post();
  TDBRichEdit rich;
  rich.SetDataSource(&source);
  rich.SetDataField("Doc");
  EXPECT_EQ(rich.toPlainText(), "Hello\nWorld");
  // In plain text mode the control shows the stored codes themselves instead of the formatted
  // text.
  rich.SetPlainText(true);
  EXPECT_TRUE(rich.toPlainText().startsWith("{\\rtf1"));

  rich.SetPlainText(false);
  rich.moveCursor(QTextCursor::End);
  QTest::keyClicks(&rich, "!");
  ds.Post();
  // The edited text is stored as RTF again, keeping its font.
  EXPECT_EQ(RtfToPlainText(doc->AsString()), "Hello\r\nWorld!");
  EXPECT_NE(doc->AsString().find("Arial"), std::string::npos);
}

TEST_F(BlobControlsTest, ImageShowsThePictureAndTakesOneFromTheClipboard) {
  QImage red(4, 3, QImage::Format_RGB32);
  red.fill(Qt::red);
  ds.Edit();
  pic->SetAsString(Png(red));
  ds.Post();

  TDBImage image;
  image.SetDataSource(&source);
  image.SetDataField("Pic");
  ASSERT_FALSE(image.Picture().isNull());
  EXPECT_EQ(image.Picture().size(), QSize(4, 3));
  EXPECT_EQ(image.Picture().pixelColor(1, 1), QColor(Qt::red));
  int clicks = 0;
  image.OnClick = [&](TDBImage*) { ++clicks; };
  // The control is not shown, so it gets a size here; the simulated click lands in its centre.
  image.resize(40, 30);
  QTest::mouseClick(&image, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  // Record 2 was appended with an ID alone, so its picture field is empty.
  ds.Next();
  EXPECT_TRUE(image.Picture().isNull());

  // Differs in size from the first picture, so the checks below can tell the two apart.
  QImage blue(2, 2, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  QGuiApplication::clipboard()->setImage(blue);
  image.PasteFromClipboard();
  EXPECT_EQ(ds.State(), dsEdit);
  ds.Post();
  EXPECT_EQ(image.Picture().size(), QSize(2, 2));
  EXPECT_EQ(pic->AsString().substr(0, 2), "BM");  // pasted pictures are stored as bitmaps

  ds.Prior();
  // The clipboard still holds the 2 by 2 picture at this point, so a size of 4 by 3 proves that
  // the copy replaced it.
  image.CopyToClipboard();
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(4, 3));

  // Bytes that are no picture show nothing and raise nothing.
  ds.Edit();
  pic->SetAsString("not a picture");
  // The control follows the field as soon as it is set, before any post.
  EXPECT_TRUE(image.Picture().isNull());
  ds.Cancel();
  EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
