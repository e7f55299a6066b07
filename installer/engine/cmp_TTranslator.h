// The installer's translator: twenty languages, each with its lines of "GLID;Text"
// entries and memo blocks, the lookups that carry an English text to the target
// language through the shared id (GLID), the walk that translates the texts of a
// component tree, and the font rules of each language.
//
// The source language of every text in code and forms is English. The first translator
// made in the process becomes the global one that TranslateText and the translated
// exceptions use; without one every text stays as it is.
//
// Language text, one entry per line (lines are trimmed first; empty lines and lines
// beginning with "*" are skipped everywhere):
//   100;Hello            a string entry: GLID, ";", the text (kept as it stands after the
//                        ";", up to a second ";"; at most 255 characters)
//   #200;                a memo block: every line up to a line that is just "#" is one
//   First line           memo line; a block still open at the end is dropped
//   #
// A malformed line raises Exception naming its zero-based index; the lines stay, the
// parsed entries are dropped. Lookups take the first match.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Font.h"
#include "platform/core/StringList.h"

enum TDnwlLanguage : std::uint8_t {
  dnlChineseSimplified,
  dnlChineseTraditional,
  dnlCzech,
  dnlDanish,
  dnlDutch,
  dnlEnglish,
  dnlFrench,
  dnlGerman,
  dnlGreek,
  dnlHebrew,
  dnlItalian,
  dnlJapanese,
  dnlKorean,
  dnlNorwegianBokmal,
  dnlNorwegianNynorsk,
  dnlPolish,
  dnlPortugese,
  dnlRussian,
  dnlSpanish,
  dnlUser,  // the user's language, resolved before use
  dnlVietnamese,
};
inline constexpr int kDnwlLanguageCount = 21;

// The enumerator names in order ("dnlChineseSimplified", ...).
const std::vector<std::string>& DnwlLanguageNames();

// The language of a Windows language id (primary language: id AND $3FF, sub-language:
// id shifted right by 10); English for any language without a translation.
TDnwlLanguage LanguageOfLangID(std::uint16_t langId);
// The user's language id as the machine reports it: the low word of the hexadecimal
// locale under HKEY_CURRENT_USER "Control Panel\International" "Locale"; nothing when it
// is missing or unreadable.
std::optional<std::uint16_t> UserDefaultLangID();

// The font a language needs when its own font does not override: charset, face name
// (Windows-1252 or the language's code page) and least size in points. Raises Exception
// "Unrecognized language" for dnlUser and values outside the enumeration.
struct TLanguageFontRule {
  int charset;
  std::string faceName;
  int minSize;
};
TLanguageFontRule LanguageFontRule(TDnwlLanguage language);

class TLanguage;
class TTranslator;

class TLanguageElement {
 public:
  TLanguageElement(std::int32_t glid, TLanguage* language, int lineNumber)
      : glid_(glid), language_(language), lineNumber_(lineNumber) {}
  virtual ~TLanguageElement() = default;
  std::int32_t GLID() const { return glid_; }
  TLanguage* Language() const { return language_; }
  // The zero-based index of the entry's (opening) line in the language's lines.
  int LineNumber() const { return lineNumber_; }
  void SetLineNumber(int n) { lineNumber_ = n; }

 private:
  std::int32_t glid_;
  TLanguage* language_;
  int lineNumber_;
};

class TLanguageString : public TLanguageElement {
 public:
  // Keeps at most 255 characters of text.
  TLanguageString(std::int32_t glid, TLanguage* language, int lineNumber, std::string_view text);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

class TLanguageMemo : public TLanguageElement {
 public:
  TLanguageMemo(std::int32_t glid, TLanguage* language, int lineNumber, std::vector<std::string> lines)
      : TLanguageElement(glid, language, lineNumber), lines_(std::move(lines)) {}
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// The lines of one language. Every change parses the language again (while parsing is
// enabled); Assign and the loads parse once after the bulk change, also re-enabling
// parsing when the change fails. Delete does not parse: the entries after the deleted
// line move up by one.
class TLangFormatStrings : public TPersistent {
 public:
  explicit TLangFormatStrings(TLanguage* language) : language_(language) {}
  std::string_view ClassName() const override { return "TLangFormatStrings"; }

  int Count() const { return list_.Count(); }
  const std::string& Strings(int index) const { return list_.Strings(index); }
  std::vector<std::string> Lines() const;
  std::string Text() const { return list_.Text(); }

  void Assign(const TPersistent& source) override;
  void Assign(const std::vector<std::string>& lines);
  int Add(std::string_view s);
  int AddObject(std::string_view s, TObject* object);
  void AddStrings(const TStringList& other);
  void Clear();
  void Delete(int index);
  void Insert(int index, std::string_view s);
  // Language text files are read as they stand (Windows-1252, CR LF, CR or LF).
  void LoadFromFile(const std::string& fileName);
  void LoadFromStream(TStream& stream);
  void Move(int curIndex, int newIndex);

 private:
  // Runs a bulk change with parsing off, then parses once.
  template <class F>
  void Bulk(F&& change);
  void Changed();

  TLanguage* language_;
  TStringList list_;
};

class TLanguage : public TPersistent {
 public:
  TLanguage(TTranslator* translator, TDnwlLanguage ident);
  std::string_view ClassName() const override { return "TLanguage"; }

  TTranslator* Translator() const { return translator_; }
  TDnwlLanguage LanguageIdent() const { return ident_; }
  // "BM_LANG_GERMAN", ... and "dnwiGerman.txt", ...
  const std::string& IdentifierText() const { return identifierText_; }
  const std::string& TextFileName() const { return textFileName_; }
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  bool FontOverride() const { return fontOverride_; }
  void SetFontOverride(bool on) { fontOverride_ = on; }
  TLangFormatStrings& Strings() { return strings_; }
  const TLangFormatStrings& Strings() const { return strings_; }

  const std::vector<std::unique_ptr<TLanguageString>>& StringEntries() const { return stringEntries_; }
  const std::vector<std::unique_ptr<TLanguageMemo>>& MemoEntries() const { return memoEntries_; }
  // The first entry with that id, or null.
  const TLanguageString* FindStringByGLID(std::int32_t glid) const;
  // The first entry whose text equals text ignoring case, or null.
  const TLanguageString* FindStringByText(std::string_view text) const;
  const TLanguageMemo* FindMemoByGLID(std::int32_t glid) const;
  // The first memo whose lines, each followed by a line break, equal these (exactly).
  const TLanguageMemo* FindMemoByLines(const std::vector<std::string>& lines) const;
  void ClearEntries();
  // Parses the lines into entries (see the top of this file).
  void Parse();

  bool ParseEnabled() const { return parseEnabled_; }
  void SetParseEnabled(bool on) { parseEnabled_ = on; }
  // Moves the entries after a deleted line up by one line.
  void LineDeleted(int index);

 private:
  TTranslator* translator_;
  TDnwlLanguage ident_;
  std::string identifierText_;
  std::string textFileName_;
  TFont font_;
  bool fontOverride_ = false;
  std::vector<std::unique_ptr<TLanguageMemo>> memoEntries_;
  std::vector<std::unique_ptr<TLanguageString>> stringEntries_;
  TLangFormatStrings strings_;
  bool parseEnabled_ = true;
};

class TTranslator : public TComponent {
 public:
  explicit TTranslator(TComponent* owner = nullptr);
  ~TTranslator() override;
  std::string_view ClassName() const override { return "TTranslator"; }

  // The language object of a language; Exception "Unrecognized language" for dnlUser.
  TLanguage& Language(TDnwlLanguage language);
  const std::vector<std::unique_ptr<TLanguage>>& Languages() const { return languages_; }

  TDnwlLanguage TranslateIntoLanguage() const { return translateInto_; }
  // Stores the target language and calls OnLanguageChange when assigned.
  void SetTranslateIntoLanguage(TDnwlLanguage language);
  std::function<void(TObject*)> OnLanguageChange;

  // dnlUser: the user's language (null when the machine cannot tell it); else the
  // language with that ident, null when there is none.
  TLanguage* LanguageOf(TDnwlLanguage language) const;
  TLanguage* CurrentLanguage() const { return LanguageOf(translateInto_); }

  // The text in the target language, found through its entry in the source language;
  // the text itself when either is missing.
  std::string TranslateString(TDnwlLanguage source, std::string_view text) const;
  // The target language's text of that id, or text.
  std::string TranslateByGLID(std::int32_t glid, std::string_view text) const;
  // The target language's memo for the source language's memo of these lines, or the
  // lines themselves.
  std::vector<std::string> TranslateLines(TDnwlLanguage source, const std::vector<std::string>& lines) const;
  // Translates the stored texts of component and of the components it owns (forms
  // excepted) through the class registry; returns the language the texts are in now.
  // Windows and their controls are widgets, translated by the widget walk of
  // cmp_TBaseDornwellForm.h, which also hides, sizes and realigns them.
  TDnwlLanguage TranslateComponent(TDnwlLanguage source, TComponent* component);
  // The language whose fonts apply: the current one, or English when it has no string
  // entries and force is off; null without a current language.
  TLanguage* FontLanguage(bool force) const;

 private:
  void TranslateTexts(TDnwlLanguage source, TComponent* component);

  std::vector<std::unique_ptr<TLanguage>> languages_;  // enumeration order, no dnlUser
  TDnwlLanguage translateInto_ = dnlUser;
};

// Font of a language applied to a font: a copy of the language's font with FontOverride,
// else its rule's charset and face name and at least its size.
void ApplyLanguageFontTo(TFont& font, const TLanguage& language);

// The global translator (the first made, while it lives), or null.
TTranslator* GlobalTranslator();
// The translator the install component makes by itself in a designer: a translator
// made later replaces it (it is freed first).
void SetAutomaticTranslator(TTranslator* translator);

// Free routines over the global translator; without one they return their input.
std::string TranslateText(std::string_view english);
TDnwlLanguage TranslateComponent(TDnwlLanguage source, TComponent* component);
// The same with the target language set for the call and restored afterwards.
TDnwlLanguage TranslateComponentInto(TDnwlLanguage source, TDnwlLanguage target, TComponent* component);

// Registers TTranslator and TLanguage with the class registry.
void RegisterTranslatorClasses();
