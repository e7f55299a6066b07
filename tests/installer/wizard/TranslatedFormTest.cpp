// The translation of a window's widgets and the language font rules, on a small form
// under a translator with English, German and French lines; auto-sized labels after a
// translation to longer texts.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <memory>

#include "installer/engine/cmp_TBaseDornwellForm.h"
#include "platform/gui/AnsiText.h"

namespace {

std::string Ansi(const QString& s) { return QStringToAnsi(s); }

// The fixture holds one live translator and a form with a widget of each translatable kind, shown
// in its untranslated English state. The raw widget pointers are owned through Qt parents by the
// form. Members are destroyed in reverse order of declaration, so form_ must stay below
// translator_ for the form to go while the translator still exists.
class TranslatedFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    translator_ = std::make_unique<TTranslator>();
    // Constructing a translator is enough to make it the global one, which TranslateForm then
    // works with; no test hands it to the form.
    ASSERT_EQ(GlobalTranslator(), translator_.get());
    // A line is "number;text", and the number ties the languages together: "Hello" is found as 100
    // in English and 100 in German gives "Hallo". The lines between "#200;" and "#" make up one
    // text of several lines.
    translator_->Language(dnlEnglish).Strings().Assign(std::vector<std::string>{
        "100;Hello", "101;Welcome", "102;First item", "103;Column", "104;Options", "105;Ready", "#200;",
        "Line one", "Line two", "#"});
    // Number 7 has no English line, so no source text can lead to it; only a widget that names the
    // number itself gets "Nach Nummer".
    translator_->Language(dnlGerman).Strings().Assign(std::vector<std::string>{
        "100;Hallo", "101;Willkommen", "102;Erster Eintrag", "103;Spalte", "104;Optionen", "105;Bereit",
        "7;Nach Nummer", "#200;", "Zeile eins", "Zeile zwei", "#"});
    translator_->Language(dnlFrench).Strings().Assign(std::vector<std::string>{"100;Bonjour"});
    translator_->SetTranslateIntoLanguage(dnlGerman);

    form_ = std::make_unique<TBaseDornwellForm>();
    form_->setWindowTitle("Welcome");
    label_ = new QLabel("Hello", form_.get());
    hiddenLabel_ = new QLabel("Hello", form_.get());
    // Hidden explicitly, so that showing the form later leaves it hidden and the test can tell
    // whether translation restores that state.
    hiddenLabel_->setVisible(false);
    group_ = new QGroupBox("Options", form_.get());
    button_ = new QPushButton("HELLO", group_);  // case is ignored in the lookup
    button_->setToolTip("Ready");
    // The next three labels carry the same text and differ only in GLID: 7 is looked up by number,
    // -1 keeps the text out of translation, and the default falls back to a lookup by text.
    byId_ = new TTranslateLabel("Hello", form_.get());
    byId_->GLID = 7;
    untouched_ = new TTranslateLabel("Hello", form_.get());
    untouched_->GLID = -1;
    plain_ = new TTranslateLabel("Hello", form_.get());
    edit_ = new QLineEdit(" Hello", form_.get());  // the blank is part of the key
    memo_ = new QPlainTextEdit("Line one\nLine two", form_.get());
    combo_ = new QComboBox(form_.get());
    combo_->addItems({"First item", "Unknown"});
    list_ = new QListWidget(form_.get());
    list_->addItems({"First item"});
    tree_ = new QTreeWidget(form_.get());
    tree_->setHeaderLabels({"Column", "Other"});
    // A dialog is a window of its own even with the form as parent, so it marks the border where
    // the walk through the children has to stop.
    childWindow_ = new QDialog(form_.get());
    childLabel_ = new QLabel("Hello", childWindow_);
    // isVisible() is true only when the parent is shown too, so the visibility checks need this.
    // Showing the form does not translate it; the texts stay English until TranslateForm is
    // called.
    form_->show();
  }

  std::unique_ptr<TTranslator> translator_;
  std::unique_ptr<TBaseDornwellForm> form_;
  QLabel* label_;
  QLabel* hiddenLabel_;
  QGroupBox* group_;
  QPushButton* button_;
  TTranslateLabel* byId_;
  TTranslateLabel* untouched_;
  TTranslateLabel* plain_;
  QLineEdit* edit_;
  QPlainTextEdit* memo_;
  QComboBox* combo_;
  QListWidget* list_;
  QTreeWidget* tree_;
  QDialog* childWindow_;
  QLabel* childLabel_;
};

TEST_F(TranslatedFormTest, TranslateFormPutsEveryKindOfTextIntoTheTarget) {
  form_->TranslateForm();
  // SourceLanguage follows the texts: it names the language in which the next translation looks
  // them up.
  EXPECT_EQ(form_->SourceLanguage, dnlGerman);
  EXPECT_EQ(Ansi(form_->windowTitle()), "Willkommen");
  EXPECT_EQ(Ansi(label_->text()), "Hallo");
  EXPECT_EQ(Ansi(group_->title()), "Optionen");
  EXPECT_EQ(Ansi(button_->text()), "Hallo");
  EXPECT_EQ(Ansi(button_->toolTip()), "Bereit");
  EXPECT_EQ(Ansi(byId_->text()), "Nach Nummer");
  EXPECT_EQ(Ansi(untouched_->text()), "Hello");
  EXPECT_EQ(Ansi(plain_->text()), "Hallo");
  EXPECT_EQ(Ansi(edit_->text()), " Hello");
  EXPECT_EQ(Ansi(memo_->toPlainText()), "Zeile eins\nZeile zwei");
  EXPECT_EQ(Ansi(combo_->itemText(0)), "Erster Eintrag");
  // A text without an entry in the source language stays as it is.
  EXPECT_EQ(Ansi(combo_->itemText(1)), "Unknown");
  EXPECT_EQ(Ansi(list_->item(0)->text()), "Erster Eintrag");
  EXPECT_EQ(Ansi(tree_->headerItem()->text(0)), "Spalte");
  // Another window is not entered; visibility comes back as it was.
  EXPECT_EQ(Ansi(childLabel_->text()), "Hello");
  EXPECT_TRUE(label_->isVisible());
  EXPECT_TRUE(hiddenLabel_->isHidden());
  EXPECT_EQ(Ansi(hiddenLabel_->text()), "Hallo");
}

TEST_F(TranslatedFormTest, ASecondTranslationStartsFromTheLanguageTheTextsAreIn) {
  form_->TranslateForm();
  form_->TranslateForm();
  EXPECT_EQ(Ansi(label_->text()), "Hallo");
  // Into French from German: the German text is the key now.
  translator_->SetTranslateIntoLanguage(dnlFrench);
  form_->TranslateForm();
  // The source becomes French although some texts had no French entry. "Hallo" leads to 100 and so
  // to "Bonjour", while "Optionen" leads to 104, which French lacks, and stays German.
  EXPECT_EQ(form_->SourceLanguage, dnlFrench);
  EXPECT_EQ(Ansi(label_->text()), "Bonjour");
  EXPECT_EQ(Ansi(group_->title()), "Optionen");  // French has no entry for it
}

TEST_F(TranslatedFormTest, ATargetWithoutStringsLeavesTheFormInItsSourceLanguage) {
  translator_->SetTranslateIntoLanguage(dnlSpanish);
  form_->TranslateForm();
  // Without Spanish strings the source must stay English, or a later translation would look up
  // English texts under the wrong language.
  EXPECT_EQ(form_->SourceLanguage, dnlEnglish);
  EXPECT_EQ(Ansi(label_->text()), "Hello");
}

TEST_F(TranslatedFormTest, OverridingTheMainTranslatorTranslatesIntoTheFormsOwnLanguage) {
  form_->OverrideMainTranslator = true;
  form_->TranslateIntoLanguage = dnlFrench;
  form_->TranslateForm();
  EXPECT_EQ(Ansi(label_->text()), "Bonjour");
  EXPECT_EQ(translator_->TranslateIntoLanguage(), dnlGerman);  // restored
}

TEST_F(TranslatedFormTest, AutoTranslateOffLeavesTheTexts) {
  form_->AutoTranslate = false;
  form_->TranslateForm();
  EXPECT_EQ(Ansi(label_->text()), "Hello");
  EXPECT_EQ(form_->SourceLanguage, dnlEnglish);
}

// This stands outside the fixture because no translator may be alive. The translating calls hand
// back the source language they were given, to say that the texts have not changed language.
TEST(TranslateWithoutTranslator, EveryRoutineReturnsItsInput) {
  ASSERT_EQ(GlobalTranslator(), nullptr);
  QLabel label("Hello");
  EXPECT_EQ(TranslateComponent(dnlEnglish, &label), dnlEnglish);
  EXPECT_EQ(TranslateComponentInto(dnlEnglish, dnlGerman, &label), dnlEnglish);
  ApplyLanguageFont(&label, true);
  EXPECT_EQ(Ansi(label.text()), "Hello");
}

// The font rules: which language's rule applies, and what it does to a widget tree.
TEST(LanguageFontRules, ApplyToTheFormAndEveryChild) {
  // The first five fields set up a row; family, charset and size are what the form and its
  // children must have afterwards.
  struct Case {
    const char* what;
    TDnwlLanguage target;
    bool targetHasStrings;
    bool force;
    int startSize;
    QString family;
    int charset;
    int size;
  };
  const QString japanese = QString::fromUtf8("\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF");
  // The first two rows differ only in force, which alone switches from the English rules to the
  // German ones. The size acts as a lower bound: 6 is raised to 8, 12 stays 12, and the Japanese
  // row raises 8 to 9.
  const Case cases[] = {
      {"no strings anywhere: English rules", dnlGerman, false, false, 6, "Arial", 0, 8},
      {"forced: the target's own rules", dnlGerman, false, true, 6, "MS Sans Serif", 0, 8},
      {"target with strings", dnlRussian, true, false, 6, "Arial", 204, 8},
      {"a larger size stays", dnlCzech, true, false, 12, "Arial", 238, 12},
      {"face name in the language's code page", dnlJapanese, true, false, 8, japanese, 128, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new translator for each row keeps the strings of one row from counting in the next. It is
    // declared before the form and so outlives it.
    TTranslator translator;
    if (c.targetHasStrings) translator.Language(c.target).Strings().Assign(std::vector<std::string>{"1;x"});
    translator.SetTranslateIntoLanguage(c.target);
    TBaseDornwellForm form;
    EXPECT_EQ(WidgetFontCharset(&form), 0);
    QFont f = form.font();
    f.setPointSize(c.startSize);
    form.setFont(f);
    auto* panel = new QWidget(&form);
    // The label is a grandchild of the form, so the check fails if only direct children are
    // reached.
    auto* label = new QLabel("x", panel);
    ApplyLanguageFont(&form, c.force);
    // The casts give the list a single element type, without which the loop would not compile.
    for (QWidget* w : {static_cast<QWidget*>(&form), panel, static_cast<QWidget*>(label)}) {
      EXPECT_EQ(w->font().family(), c.family);
      EXPECT_EQ(w->font().pointSize(), c.size);
      EXPECT_EQ(WidgetFontCharset(w), c.charset);
    }
  }
}

TEST(LanguageFontRules, AnOverridingLanguageFontIsCopied) {
  TTranslator translator;
  TLanguage& german = translator.Language(dnlGerman);
  german.Strings().Assign(std::vector<std::string>{"1;x"});
  // With the override on, the language's own name, size and style replace the built-in font rule.
  german.SetFontOverride(true);
  german.Font().SetName("Courier New");
  german.Font().SetSize(14);
  german.Font().SetStyle(TFontStyles{fsBold});
  translator.SetTranslateIntoLanguage(dnlGerman);
  TBaseDornwellForm form;
  auto* label = new QLabel("x", &form);
  ApplyLanguageFontFor(dnlGerman, &form, false);
  EXPECT_EQ(label->font().family(), "Courier New");
  EXPECT_EQ(label->font().pointSize(), 14);
  EXPECT_TRUE(label->font().bold());
}

TEST(LanguageFontRules, ApplyLanguageFontForRestoresTheTarget) {
  TTranslator translator;
  translator.Language(dnlRussian).Strings().Assign(std::vector<std::string>{"1;x"});
  translator.SetTranslateIntoLanguage(dnlEnglish);
  QLabel label("x");
  // The target is English here, so charset 204 can only come from the Russian rule; the target is
  // switched for the call and put back.
  ApplyLanguageFontFor(dnlRussian, &label, false);
  EXPECT_EQ(WidgetFontCharset(&label), 204);
  EXPECT_EQ(translator.TranslateIntoLanguage(), dnlEnglish);
}

// A label with AutoSize takes the size of its translated text, and what lies under a
// label that grew moves down by as much; a label without AutoSize keeps its box, and a
// control beside the grown label keeps its place.
TEST(TranslatedLabels, AnAutoSizedLabelFitsItsTranslationAndPushesWhatIsBelowIt) {
  TTranslator translator;
  translator.Language(dnlEnglish).Strings().Assign(std::vector<std::string>{"1;Short", "2;Tiny"});
  translator.Language(dnlGerman).Strings().Assign(std::vector<std::string>{
      "1;Ein deutlich l\xE4ngerer Text, der in diesem schmalen Feld auf mehrere Zeilen umbrochen werden muss.",
      "2;Winzig und doch breiter"});
  translator.SetTranslateIntoLanguage(dnlGerman);
  TBaseDornwellForm form;
  form.resize(400, 300);
  auto* area = new QWidget(&form);
  area->setGeometry(0, 0, 400, 300);
  // AutoSize goes on last because switching it on fits the label at once, which needs the final
  // text, wrapping and width.
  auto label = [area](const char* text, QRect box, bool wrap, bool autoSize) {
    auto* l = new QLabel(text, area);
    l->setWordWrap(wrap);
    l->setGeometry(box);
    if (autoSize) SetLabelAutoSize(l, true);
    return l;
  };
  QLabel* grown = label("Short", {10, 10, 200, 20}, true, true);
  auto* below = new QLineEdit(area);
  below->setGeometry(10, 40, 200, 20);
  auto* beside = new QPushButton("Beside", area);
  beside->setGeometry(250, 40, 80, 20);
  QLabel* fixed = label("Short", {10, 70, 200, 20}, true, false);
  QLabel* oneLine = label("Tiny", {10, 200, 30, 16}, false, true);
  // Taken after the first fitting, so growth is measured from the fitted height and not from the
  // 20 given in the box.
  const int before = grown->height();
  EXPECT_EQ(before, grown->heightForWidth(200));  // sized to its text when switched on

  form.TranslateForm();
  ASSERT_EQ(Ansi(grown->text()).substr(0, 3), "Ein");
  EXPECT_TRUE(LabelAutoSize(grown));
  EXPECT_EQ(grown->width(), 200);
  EXPECT_EQ(grown->height(), grown->heightForWidth(200));
  const int growth = grown->height() - before;
  EXPECT_GT(growth, 0);
  // The edit starts inside the label's span of 10 to 210 and is pushed: a growth of 30 would take
  // it from 40 to 70. The button at the same height starts at 250, beyond that span, and stays.
  EXPECT_EQ(below->geometry(), QRect(10, 40 + growth, 200, 20));
  EXPECT_EQ(beside->geometry(), QRect(250, 40, 80, 20));
  // The fixed label gets the longer text too but keeps its height of 20. It therefore pushes
  // nothing itself, and the label at 200 moves by one growth only.
  EXPECT_EQ(fixed->geometry(), QRect(10, 70 + growth, 200, 20));
  // Without word wrap the width follows the text as well, so the whole size is compared.
  EXPECT_EQ(oneLine->size(), oneLine->sizeHint());
  EXPECT_EQ(oneLine->y(), 200 + growth);

  // A second translation into the same language moves nothing.
  const QRect grownBox = grown->geometry();
  const QRect belowBox = below->geometry();
  // Source and target are both German now, so the texts and heights do not change; pushing again
  // would shift the controls further with each call.
  form.TranslateForm();
  EXPECT_EQ(grown->geometry(), grownBox);
  EXPECT_EQ(below->geometry(), belowBox);
}

}  // namespace
