// Tests of the translator: the language lines parser (entries, memo blocks, comments
// and every error with its line index), the lookups through shared ids, the user's
// language from the machine, the walk over a component's texts, the font rules, and a
// translator streamed from and written to the text form.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "installer/engine/cmp_TTranslator.h"
#include "installer/engine/exceptions_Dornwell.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/FormReader.h"
#include "platform/core/FormWriter.h"
#include "platform/machine/MachineFolder.h"

namespace {

// Feeds raw text lines to the languages of a TTranslator and checks what the parser, the lookups,
// the font rules, the component walk and the streaming make of them. A lookup goes from a source
// text to its id and from the id to the target language's entry, so both languages are filled and
// the target is set before a text can change. The fixture's translator is the first one made and
// therefore the global one, which exceptions and the free TranslateText use without being handed
// it.
class TranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTranslatorClasses(); }
  TLanguage& Lang(TDnwlLanguage l) { return translator.Language(l); }
  void SetLocale(const std::string& locale) {
    machine->Registry().WriteString(RegRoot::CurrentUser, "Control Panel\\International", "Locale", locale);
  }

  TemporaryMachineFolder machine;
  TTranslator translator;
};

TEST_F(TranslatorTest, ParsesStringEntriesMemosAndComments) {
  TLanguage& en = Lang(dnlEnglish);
  // Assign replaces the lines and parses them in one go; entries keep the zero-based index of
  // their line, as numbered here.
  en.Strings().Assign({
      "* a comment",            // 0
      "",                       // 1
      "  100;Hello  ",          // 2: trimmed
      "101; Spaced",            // 3: the blank after ";" stays
      "102;Cut;here",           // 4: text ends at the second ";"
      "#200;ignored after",     // 5: memo opens
      "  first line  ",         // 6
      "* not a memo line",      // 7
      "",                       // 8
      "#inner",                 // 9: an ordinary memo line
      "#",                      // 10: memo closes
      "-5;Negative",            // 11
      "#300;",                  // 12: never closed: dropped
      "lost",                   // 13
  });
  ASSERT_EQ(en.StringEntries().size(), 4u);
  EXPECT_EQ(en.StringEntries()[0]->GLID(), 100);
  EXPECT_EQ(en.StringEntries()[0]->Text(), "Hello");
  EXPECT_EQ(en.StringEntries()[0]->LineNumber(), 2);
  EXPECT_EQ(en.StringEntries()[1]->Text(), " Spaced");
  EXPECT_EQ(en.StringEntries()[2]->Text(), "Cut");
  EXPECT_EQ(en.StringEntries()[3]->GLID(), -5);
  ASSERT_EQ(en.MemoEntries().size(), 1u);
  EXPECT_EQ(en.MemoEntries()[0]->GLID(), 200);
  EXPECT_EQ(en.MemoEntries()[0]->LineNumber(), 5);
  // Inside a block, lines are trimmed and comments and blank lines drop out, just as outside it. A
  // lone "#" closes the block, so "#inner" is kept as text.
  EXPECT_EQ(en.MemoEntries()[0]->Lines(), (std::vector<std::string>{"first line", "#inner"}));
}

TEST_F(TranslatorTest, MalformedLinesRaiseWithTheirIndexAndKeepTheLines) {
  struct Case {
    const char* line;
    const char* message;
  };
  // The bad line stands at index 1, hence "1'th": messages count from zero. The longer ending,
  // with "or .GLID;", goes with an id that is not a whole number, such as "7 " with its blank,
  // "x1", or 99999999999, which is beyond 2147483647. An absent id, or an absent or blank text
  // after a good id, gets the short ending, as in "7;   ;x".
  const std::vector<Case> cases = {
      {"#", "Found the end of memo marker # at line 1. Was not in a memo however"},
      {";Text", "The 1'th string (;Text) does not have the proper format of GLID;Text"},
      {"#;", "The 1'th string (#;) does not have the proper format of GLID;Text"},
      {"7;", "The 1'th string (7;) does not have the proper format of GLID;Text"},
      {"7;   ;x", "The 1'th string (7;   ;x) does not have the proper format of GLID;Text"},
      {"7", "The 1'th string (7) does not have the proper format of GLID;Text"},
      {"Hello", "The 1'th string (Hello) does not have the proper format of GLID;Text or .GLID;"},
      {"7 ;Text", "The 1'th string (7 ;Text) does not have the proper format of GLID;Text or .GLID;"},
      {"#x1;", "The 1'th string (#x1;) does not have the proper format of GLID;Text or .GLID;"},
      {"99999999999;Big", "The 1'th string (99999999999;Big) does not have the proper format of GLID;Text or .GLID;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TLanguage& de = Lang(dnlGerman);
    try {
      // The two leading blanks show that the line is trimmed before it is quoted: "  #;" is
      // reported as (#;).
      de.Strings().Assign({"1;Eins", std::string("  ") + c.line});
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // The good entry "1;Eins" is gone too: a failed parse leaves no partial result, while both raw
    // lines remain.
    EXPECT_TRUE(de.StringEntries().empty());
    EXPECT_EQ(de.Strings().Count(), 2);
    // The next case uses the same TLanguage, so parsing left switched off by the exception would
    // let its bad line pass unnoticed.
    EXPECT_TRUE(de.ParseEnabled());
  }
}

TEST_F(TranslatorTest, EditsReparseAndDeleteMovesLineNumbers) {
  TLanguage& en = Lang(dnlEnglish);
  en.Strings().Add("1;One");
  en.Strings().Add("2;Two");
  en.Strings().Insert(0, "0;Zero");
  ASSERT_EQ(en.StringEntries().size(), 3u);
  EXPECT_EQ(en.StringEntries()[2]->LineNumber(), 2);
  en.Strings().Delete(0);  // no new parse: the entry stays, the others move up
  EXPECT_EQ(en.StringEntries().size(), 3u);
  EXPECT_EQ(en.StringEntries()[2]->LineNumber(), 1);
  en.Strings().Move(1, 0);
  // Move does parse again: the lines are now "2;Two" and "1;One", and the entry left over from
  // "0;Zero" is gone from the front.
  EXPECT_EQ(en.StringEntries()[0]->Text(), "Two");
  en.Strings().Clear();
  EXPECT_TRUE(en.StringEntries().empty());
  en.Strings().Add("9;" + std::string(300, 'x'));  // texts are short strings
  EXPECT_EQ(en.StringEntries()[0]->Text(), std::string(255, 'x'));
}

TEST_F(TranslatorTest, LanguageTextFileLoads) {
  const std::string file = (machine.Root() / "dnwiGerman.txt").string();
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded. Binary mode writes the CR LF pairs as they stand, and E4 is a single byte that must
  // come back unchanged.
  std::ofstream(file, std::ios::binary) << "* Deutsch\r\n100;Hallo\r\n#5;\r\nZeile \xE4\r\n#\r\n";
  TLanguage& de = Lang(dnlGerman);
  de.Strings().LoadFromFile(file);
  ASSERT_EQ(de.StringEntries().size(), 1u);
  EXPECT_EQ(de.FindMemoByGLID(5)->Lines(), std::vector<std::string>{"Zeile \xE4"});
  EXPECT_THROW(de.Strings().LoadFromFile(file + ".missing"), Exception);
  EXPECT_TRUE(de.ParseEnabled());
}

TEST_F(TranslatorTest, TranslatesThroughSharedIds) {
  Lang(dnlEnglish).Strings().Assign({"100;Hello", "101;Bye", "100;Hello again", "#7;", "Two", "lines", "#"});
  Lang(dnlGerman).Strings().Assign({"100;Hallo", "100;Servus", "#7;", "Zwei", "Zeilen", "#"});
  translator.SetTranslateIntoLanguage(dnlGerman);
  struct Case {
    const char* text;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"HELLO", "Hallo"},      // case is ignored, the first entry wins
      {" Hello", " Hello"},    // a leading blank is part of the key
      {"Bye", "Bye"},          // German has no 101
      {"Unknown", "Unknown"},
      {"Hello again", "Hallo"},  // its id is 100 too
  };
  // The text gives an id in English, then the id gives a text in German: "Hello again" leads to
  // 100, whose first German entry is "Hallo", not "Servus". A miss at either step returns the text
  // as it came in.
  for (const Case& c : cases) EXPECT_EQ(translator.TranslateString(dnlEnglish, c.text), c.expected) << c.text;
  EXPECT_EQ(translator.TranslateByGLID(100, "x"), "Hallo");
  EXPECT_EQ(translator.TranslateByGLID(9, "x"), "x");
  EXPECT_EQ(translator.TranslateLines(dnlEnglish, {"Two", "lines"}), (std::vector<std::string>{"Zwei", "Zeilen"}));
  // Memos match as whole lists of lines and, unlike strings, with regard to case, so "two" misses.
  EXPECT_EQ(translator.TranslateLines(dnlEnglish, {"two", "lines"}), (std::vector<std::string>{"two", "lines"}));
  // Back from German to English, and from a language without entries.
  translator.SetTranslateIntoLanguage(dnlEnglish);
  EXPECT_EQ(translator.TranslateString(dnlGerman, "Servus"), "Hello");
  EXPECT_EQ(translator.TranslateString(dnlFrench, "Hello"), "Hello");
  // The global translator serves the free routine.
  translator.SetTranslateIntoLanguage(dnlGerman);
  EXPECT_EQ(GlobalTranslator(), &translator);
  EXPECT_EQ(TranslateText("Hello"), "Hallo");
}

class IETest : public IException {
 public:
  using IException::IException;
};

TEST_F(TranslatorTest, ExceptionsAreTranslatedBeforeFormatting) {
  // The key is the format text with its placeholders still in it, so translation has to come
  // before the arguments go in: "Cannot open a.txt in 3 tries" would match no entry.
  Lang(dnlEnglish).Strings().Assign({"10;Cannot open %s in %d tries", "11;Plain"});
  // The number before the colon picks the argument by index: %1:d takes 3 and %0:s takes "a.txt",
  // although the sentence turns them round.
  Lang(dnlGerman).Strings().Assign({"10;%1:d Versuche: %0:s nicht offen", "11;Schlicht"});
  translator.SetTranslateIntoLanguage(dnlGerman);
  EXPECT_STREQ(IETest("Cannot open %s in %d tries", {std::string("a.txt"), 3}).what(),
               "3 Versuche: a.txt nicht offen");
  EXPECT_STREQ(IETest("plain").what(), "Schlicht");
  EXPECT_STREQ(IETest("Untranslated %d", {5}).what(), "Untranslated 5");
  // A translation whose placeholders do not fit its arguments is refused, not printed.
  Lang(dnlGerman).Strings().Assign({"10;%d %d %d"});
  EXPECT_THROW(IETest("Cannot open %s in %d tries", {std::string("a.txt"), 3}), EConvertError);
}

TEST(TranslatorGlobalTest, ExceptionsStayEnglishOnceTheTranslatorIsGone) {
  {
    // Without the fixture this translator becomes the global one. Its destructor has to clear
    // that, or the exception after the block would look up its text in a destroyed object.
    TTranslator t;
    t.Language(dnlEnglish).Strings().Assign({"1;Hello"});
    t.Language(dnlFrench).Strings().Assign({"1;Bonjour"});
    t.SetTranslateIntoLanguage(dnlFrench);
    EXPECT_STREQ(IETest("Hello").what(), "Bonjour");
  }
  EXPECT_STREQ(IETest("Hello").what(), "Hello");
}

TEST_F(TranslatorTest, FirstTranslatorIsGlobalUntilFreed) {
  auto second = std::make_unique<TTranslator>();
  EXPECT_EQ(GlobalTranslator(), &translator);
  second.reset();
  EXPECT_EQ(GlobalTranslator(), &translator);
  // There is no delete for this pointer here: SetAutomaticTranslator hands it over and the
  // constructor of replacing frees it, so a delete in the test would be a second one.
  auto automatic = new TTranslator();  // freed by the next one made
  SetAutomaticTranslator(automatic);
  TTranslator replacing;
  EXPECT_EQ(GlobalTranslator(), &translator);
}

TEST(TranslatorGlobalTest, WithoutTranslatorTextsStay) {
  EXPECT_EQ(GlobalTranslator(), nullptr);
  EXPECT_EQ(TranslateText("Hello"), "Hello");
  EXPECT_EQ(TranslateComponent(dnlFrench, nullptr), dnlFrench);
}

TEST_F(TranslatorTest, UserLanguageComesFromTheMachine) {
  struct Case {
    std::uint16_t id;
    TDnwlLanguage language;
  };
  // An id holds the primary language in its low ten bits and the sublanguage above them. 0x0409
  // and 0x0809 share primary 9 and both give English. For Chinese and Norwegian the sublanguage
  // decides: 0x0404 has 1 and 0x0804 has 2; 0x0814 has 2 and gives Nynorsk, while 0x0C14 has 3 and
  // gives Bokmal.
  const std::vector<Case> cases = {
      {0x0407, dnlGerman},           {0x0409, dnlEnglish},          {0x0809, dnlEnglish},
      {0x0404, dnlChineseTraditional}, {0x0804, dnlChineseSimplified}, {0x0414, dnlNorwegianBokmal},
      {0x0814, dnlNorwegianNynorsk}, {0x0C14, dnlNorwegianBokmal},  {0x040D, dnlHebrew},
      {0x042A, dnlVietnamese},       {0x0416, dnlPortugese},        {0x041F, dnlEnglish},  // Turkish
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageOfLangID(c.id), c.language) << std::hex << c.id;

  EXPECT_EQ(translator.LanguageOf(dnlUser), nullptr);  // the machine tells no locale
  Lang(dnlEnglish).Strings().Assign({"1;Yes"});
  Lang(dnlFrench).Strings().Assign({"1;Oui"});
  // No target is set in this test, so the translator's initial one applies, the user's language.
  // While that is unknown the text stays; once the locale is 0x040C, the same call gives French.
  EXPECT_EQ(translator.TranslateString(dnlEnglish, "Yes"), "Yes");
  SetLocale("0000040C");
  EXPECT_EQ(translator.LanguageOf(dnlUser), &Lang(dnlFrench));
  EXPECT_EQ(translator.TranslateString(dnlEnglish, "Yes"), "Oui");
  SetLocale("not hex");
  EXPECT_EQ(translator.LanguageOf(dnlUser), nullptr);
}

TEST_F(TranslatorTest, FontRules) {
  EXPECT_EQ(LanguageFontRule(dnlGerman).faceName, "MS Sans Serif");
  EXPECT_EQ(LanguageFontRule(dnlJapanese).faceName.size(), 15u);
  EXPECT_EQ(LanguageFontRule(dnlKorean).charset, 129);
  EXPECT_EQ(LanguageFontRule(dnlHebrew).charset, 177);
  EXPECT_THROW(LanguageFontRule(dnlUser), Exception);
  EXPECT_THROW(LanguageFontRule(static_cast<TDnwlLanguage>(21)), Exception);

  // No entries anywhere: the English rules, whatever the target.
  translator.SetTranslateIntoLanguage(dnlRussian);
  // With false the translator looks for a language that has entries and ends at English when there
  // is none; with true, further down, it gives the target regardless of entries.
  TLanguage* fontLang = translator.FontLanguage(false);
  ASSERT_EQ(fontLang, &Lang(dnlEnglish));
  TFont font;
  font.SetSize(6);
  font.SetCharset(1);
  ApplyLanguageFontTo(font, *fontLang);
  EXPECT_EQ(font.Charset(), 0);
  EXPECT_EQ(font.Name(), "Arial");
  EXPECT_EQ(font.Size(), 8);
  EXPECT_EQ(translator.FontLanguage(true), &Lang(dnlRussian));
  font.SetSize(12);
  ApplyLanguageFontTo(font, Lang(dnlRussian));
  EXPECT_EQ(font.Charset(), 204);
  EXPECT_EQ(font.Size(), 12);  // only raised, never lowered
  // With the override on, the language's own font replaces the whole font, size included, instead
  // of the rule adjusting parts of it.
  Lang(dnlRussian).SetFontOverride(true);
  Lang(dnlRussian).Font().SetName("Courier");
  ApplyLanguageFontTo(font, Lang(dnlRussian));
  EXPECT_TRUE(font == Lang(dnlRussian).Font());
}

// Components with texts, as the GUI registers its controls.
class TTextBox : public TComponent {
 public:
  using TComponent::TComponent;
  // Returns a field, so one C++ type can pose as several registered classes; a test sets className
  // before the walk.
  std::string_view ClassName() const override { return className; }
  std::string className = "TTextBox";
  std::string caption, hint;
  int glid = 0;
  std::vector<std::string> lines;
};

class TPage : public TComponent {
 public:
  using TComponent::TComponent;
  std::string_view ClassName() const override { return "TCustomForm"; }
};

void RegisterTextBoxes() {
  auto props = [](TClassBuilder<TTextBox>& b) {
    b.String("Caption", [](const TTextBox& t) { return t.caption; },
             [](TTextBox& t, const std::string& v) { t.caption = v; })
        .String("Hint", [](const TTextBox& t) { return t.hint; }, [](TTextBox& t, const std::string& v) { t.hint = v; })
        .Strings("Lines", [](const TTextBox& t) { return t.lines; },
                 [](TTextBox& t, const std::vector<std::string>& v) { t.lines = v; });
  };
  TClassBuilder<TTextBox> box("TTextBox", "TComponent");
  props(box);
  TClassBuilder<TTextBox> memo("TMemo", "TComponent");
  props(memo);
  TClassBuilder<TTextBox> listBox("TCustomListBox", "TComponent");
  listBox.Strings("Items", [](const TTextBox& t) { return t.lines; },
                  [](TTextBox& t, const std::vector<std::string>& v) { t.lines = v; });
  // TTextBox is named as the parent class, and a label gets its Caption through it.
  TClassBuilder<TTextBox> label("TTranslateLabel", "TTextBox");
  label.Integer("GLID", [](const TTextBox& t) { return t.glid; }, [](TTextBox& t, int v) { t.glid = v; }, 0);
  RegisterClassInfo("TCustomForm", "TComponent");
}

TEST_F(TranslatorTest, TranslatesTheTextsOfAComponentTree) {
  RegisterTextBoxes();
  Lang(dnlEnglish).Strings().Assign({"1;Next", "2;Cancel", "3;Item", "#9;", "Read me", "#"});
  // Id 4 has no English text, so no lookup by text leads to "Vier"; a caption showing it was
  // translated by id.
  Lang(dnlGerman).Strings().Assign({"1;Weiter", "2;Abbrechen", "3;Eintrag", "4;Vier", "#9;", "Lies mich", "#"});
  translator.SetTranslateIntoLanguage(dnlGerman);

  TComponent root;
  auto* box = new TTextBox(&root);
  box->SetName("Next");  // names are never texts
  box->caption = "Next";
  box->hint = "  ";
  auto* memo = new TTextBox(&root);
  memo->className = "TMemo";
  memo->caption = "Cancel";
  memo->lines = {"Read me"};
  auto* list = new TTextBox(box);  // owned below the root: reached recursively
  list->className = "TCustomListBox";
  list->lines = {"Item", "Other"};
  auto* byId = new TTextBox(&root);
  byId->className = "TTranslateLabel";
  // The id wins over the caption: by text, "Next" would become "Weiter".
  byId->glid = 4;
  byId->caption = "Next";
  auto* skipped = new TTextBox(&root);
  skipped->className = "TTranslateLabel";
  // An id of -1 exempts the label, although its caption has an entry.
  skipped->glid = -1;
  skipped->caption = "Next";
  auto* plainLabel = new TTextBox(&root);
  plainLabel->className = "TTranslateLabel";
  plainLabel->caption = "Cancel";
  auto* page = new TPage(&root);
  auto* onPage = new TTextBox(page);
  onPage->caption = "Next";

  // The result is the language the texts are in afterwards, which is the source language to pass
  // for the next walk.
  EXPECT_EQ(translator.TranslateComponent(dnlEnglish, &root), dnlGerman);
  EXPECT_EQ(box->Name(), "Next");
  EXPECT_EQ(box->caption, "Weiter");
  EXPECT_EQ(box->hint, "  ");
  EXPECT_EQ(memo->caption, "Abbrechen");
  EXPECT_EQ(memo->lines, std::vector<std::string>{"Lies mich"});
  EXPECT_EQ(list->lines, (std::vector<std::string>{"Eintrag", "Other"}));
  EXPECT_EQ(byId->caption, "Vier");
  EXPECT_EQ(skipped->caption, "Next");
  EXPECT_EQ(plainLabel->caption, "Abbrechen");
  EXPECT_EQ(onPage->caption, "Next");  // forms are translated on their own

  // A second pass from the language the texts are in changes nothing.
  EXPECT_EQ(translator.TranslateComponent(dnlGerman, &root), dnlGerman);
  EXPECT_EQ(box->caption, "Weiter");
  // A target without entries leaves the texts in their language.
  EXPECT_EQ(TranslateComponentInto(dnlGerman, dnlFrench, &root), dnlGerman);
  EXPECT_EQ(translator.TranslateIntoLanguage(), dnlGerman);
  EXPECT_EQ(box->caption, "Weiter");
}

TEST_F(TranslatorTest, StreamsWithItsLanguages) {
  const std::string text =
      "object MainTranslator: TTranslator\n"
      "  lgGerman.Font.Name = 'Arial'\n"
      "  lgGerman.FontOverride = True\n"
      "  lgGerman.Strings.Strings = (\n"
      "    '100;Hallo'\n"
      "    '#5;'\n"
      "    'Zeile'\n"
      "    '#')\n"
      "  TranslateIntoLanguage = dnlGerman\n"
      "end\n";
  std::unique_ptr<TComponent> t(ReadComponentText(text));
  auto* read = dynamic_cast<TTranslator*>(t.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->TranslateIntoLanguage(), dnlGerman);
  EXPECT_TRUE(read->Language(dnlGerman).FontOverride());
  EXPECT_EQ(read->Language(dnlGerman).Font().Name(), "Arial");
  EXPECT_EQ(read->Language(dnlGerman).FindStringByGLID(100)->Text(), "Hallo");
  EXPECT_EQ(read->Language(dnlGerman).MemoEntries().size(), 1u);

  const std::string written = WriteComponentText(*read);
  std::unique_ptr<TComponent> again(ReadComponentText(written));
  // Compares two written texts rather than the written one with the input above, so the writer may
  // lay the text out its own way as long as it is stable.
  EXPECT_EQ(WriteComponentText(*again), written);

  // A lone "#" is an error of the language parser; inside a stream it surfaces as EFormError.
  EXPECT_THROW(ReadComponentText("object T: TTranslator\n  lgGerman.Strings.Strings = (\n    '#')\nend\n"),
               EFormError);
  try {
    ReadComponentText("object T: TTranslator\n  TranslateIntoLanguage = dnlKlingon\nend\n");
    ADD_FAILURE() << "accepted";
  } catch (const EFormError& e) {
    // This line number counts from one, unlike the indexes in the language parser's messages.
    EXPECT_EQ(e.Line(), 2);
  }
}

}  // namespace
