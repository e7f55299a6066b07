// Languages, the parser of their lines, the translation lookups, the component walk and
// the font rules.
#include "installer/engine/cmp_TTranslator.h"

#include <algorithm>
#include <mutex>

#include "installer/engine/exceptions_Dornwell.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Cp1252.h"
#include "platform/core/FileStream.h"
#include "platform/core/FormReader.h"
#include "platform/core/SysUtils.h"
#include "platform/machine/MachineFolder.h"

namespace {

// One row per language, in the enumerator order of TDnwlLanguage, because the table is indexed
// straight from the enum value. A new language needs its row at the matching position, or names,
// fonts and property names shift against the enum. The rows feed DnwlLanguageNames, the TLanguage
// constructor, LanguageFontRule and the class registration.
struct LanguageRow {
  const char* enumerator;
  const char* property;  // empty for dnlUser
  const char* textFile;
  const char* identifier;
  int charset;
  const char* face;  // null: no row in the font rules
  // A lower bound, not a fixed size: ApplyLanguageFontTo raises a smaller font to it and leaves a
  // larger one alone.
  int minSize;
};

// Indexed by TDnwlLanguage.
const LanguageRow kLanguages[kDnwlLanguageCount] = {
    {"dnlChineseSimplified", "lgChineseSimplified", "dnwiChineseSimplified.txt", "BM_LANG_SIMPCHINESE", 134,
     "\xB7\x73\xB2\xD3\xA9\xFA\xC5", 9},
    {"dnlChineseTraditional", "lgChineseTraditional", "dnwiChineseTraditional.txt", "BM_LANG_CHINESE_TRADITIONAL",
     136, "\xB7\x73\xB2\xD3\xA9\xFA\xC5", 9},
    {"dnlCzech", "lgCzech", "dnwiCzech.txt", "BM_LANG_CZECH", 238, "Arial", 8},
    {"dnlDanish", "lgDanish", "dnwiDanish.txt", "BM_LANG_DANISH", 0, "Arial", 8},
    {"dnlDutch", "lgDutch", "dnwiDutch.txt", "BM_LANG_DUTCH", 0, "Arial", 8},
    {"dnlEnglish", "lgEnglish", "dnwiEnglish.txt", "BM_LANG_ENGLISH", 0, "Arial", 8},
    {"dnlFrench", "lgFrench", "dnwiFrench.txt", "BM_LANG_FRENCH", 0, "Arial", 8},
    {"dnlGerman", "lgGerman", "dnwiGerman.txt", "BM_LANG_GERMAN", 0, "MS Sans Serif", 8},
    {"dnlGreek", "lgGreek", "dnwiGreek.txt", "BM_LANG_GREEK", 0, "SGreek", 8},
    // Hebrew has a charset but no face in the rules; Arial carries Hebrew letters.
    {"dnlHebrew", "lgHebrew", "dnwiHebrew.txt", "BM_LANG_HEBREW", 177, "Arial", 8},
    {"dnlItalian", "lgItalian", "dnwiItalian.txt", "BM_LANG_ITALIAN", 0, "Arial", 8},
    {"dnlJapanese", "lgJapanese", "dnwiJapanese.txt", "BM_LANG_JAPANESE", 128,
     "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", 9},
    {"dnlKorean", "lgKorean", "dnwiKorean.txt", "BM_LANG_KOREAN", 129, "\xB9\xD9\xC5\xC1", 9},
    {"dnlNorwegianBokmal", "lgNorwegianBokmal", "dnwiNorwegianBokmal.txt", "BM_LANG_NORWEGIAN_BOKMAL", 0, "Arial",
     8},
    {"dnlNorwegianNynorsk", "lgNorwegianNynorsk", "dnwiNorwegianNynorsk.txt", "BM_LANG_NORWEGIAN_NYNORSK", 0,
     "Arial", 8},
    {"dnlPolish", "lgPolish", "dnwiPolish.txt", "BM_LANG_POLISH", 238, "Arial", 8},
    {"dnlPortugese", "lgPortugese", "dnwiPortugese.txt", "BM_LANG_PORTUGESE", 238, "Arial", 8},
    {"dnlRussian", "lgRussian", "dnwiRussian.txt", "BM_LANG_RUSSIAN", 204, "Arial", 8},
    {"dnlSpanish", "lgSpanish", "dnwiSpanish.txt", "BM_LANG_SPANISH", 0, "Arial", 8},
    {"dnlUser", "", "", "", 0, nullptr, 0},
    {"dnlVietnamese", "lgVietnamese", "dnwiVietnamese.txt", "BM_LANG_VIETNAMESE", 163, "Arial", 8},
};

// The translator behind the free functions and the exception texts. The first one constructed
// while this is null claims it; a second live translator does not take over when the first is
// destroyed.
TTranslator* gGlobal = nullptr;
// A stand-by translator, which the next TTranslator constructed deletes and replaces.
TTranslator* gAutomatic = nullptr;

// The format must contain "%d", since the first replace relies on finding it; "%s" is optional.
// The number goes in first, so a "%d" inside the quoted line is never mistaken for the
// placeholder. The index is the zero-based list position: index 3 with line "abc" gives "The 3'th
// string (abc) does not ...".
[[noreturn]] void ParseError(const char* format, int index, const std::string& line) {
  std::string message = format;
  message.replace(message.find("%d"), 2, std::to_string(index));
  if (auto at = message.find("%s"); at != std::string::npos) message.replace(at, 2, line);
  throw Exception(message);
}

// Raised for a missing id and for a blank text; the other message covers an id that is present but
// not a number.
constexpr const char* kNoFormat = "The %d'th string (%s) does not have the proper format of GLID;Text";
constexpr const char* kBadGlid = "The %d'th string (%s) does not have the proper format of GLID;Text or .GLID;";

// Reads the id token of a string line or a memo header. The index and the full line are passed
// along for the error message only. No range is checked, so whatever number TryStrToInt accepts
// becomes the id.
std::int32_t ParseGlid(const std::string& token, int index, const std::string& line) {
  if (token.empty()) ParseError(kNoFormat, index, line);
  std::int32_t glid = 0;
  if (!TryStrToInt(token, glid)) ParseError(kBadGlid, index, line);
  return glid;
}

// The last line gets its line break too, so line boundaries count when two results are compared:
// {"a", "b"} gives "a\r\nb\r\n", while {"ab"} gives "ab\r\n". An empty list gives an empty string.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& l : lines) joined += l + "\r\n";
  return joined;
}

}  // namespace

// Built once, on the first call. A name's position equals its enum value, which is why dnlUser
// keeps its place in the list although it has no language of its own; the enum property in
// RegisterTranslatorClasses relies on that.
const std::vector<std::string>& DnwlLanguageNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const LanguageRow& row : kLanguages) v.emplace_back(row.enumerator);
    return v;
  }();
  return names;
}

// A Windows language id holds the primary language in its low 10 bits and the sub-language above
// them. For 0x0814 the primary is 0x14 = 20 and the sub-language is 2, which gives Nynorsk; 0x0414
// has sub-language 1 and gives Bokmal.
TDnwlLanguage LanguageOfLangID(std::uint16_t langId) {
  const int primary = langId & 0x3FF;
  const int sub = langId >> 10;
  switch (primary) {
    case 4: return sub == 1 ? dnlChineseTraditional : dnlChineseSimplified;
    case 5: return dnlCzech;
    case 6: return dnlDanish;
    case 7: return dnlGerman;
    case 8: return dnlGreek;
    case 9: return dnlEnglish;
    case 10: return dnlSpanish;
    case 12: return dnlFrench;
    case 13: return dnlHebrew;
    case 16: return dnlItalian;
    case 17: return dnlJapanese;
    case 18: return dnlKorean;
    case 19: return dnlDutch;
    // Norwegian with another sub-language is most likely Bokmal, the common written form.
    case 20: return sub == 2 ? dnlNorwegianNynorsk : dnlNorwegianBokmal;
    case 21: return dnlPolish;
    case 22: return dnlPortugese;
    case 25: return dnlRussian;
    case 42: return dnlVietnamese;
    // Unlisted languages become English. The result is never dnlUser, so LanguageOf can resolve
    // the user's language in one step.
    default: return dnlEnglish;
  }
}

// Takes the language from the user's regional settings in the registry. An empty result means the
// value is absent, malformed or unreadable, and LanguageOf then returns null.
std::optional<std::uint16_t> UserDefaultLangID() {
  try {
    std::optional<std::string> locale =
        Machine().Registry().ReadString(RegRoot::CurrentUser, "Control Panel\\International", "Locale");
    if (!locale) return std::nullopt;
    std::int64_t lcid = 0;
    // The value is hexadecimal text without a prefix; the leading "$" makes the conversion read it
    // as hex. "00000409" becomes "$00000409", which is 0x409, and LanguageOfLangID turns that into
    // English.
    std::string hex(1, '$');
    hex += Trim(*locale);
    // A locale id has 32 bits, so anything negative or larger is treated as no answer instead of
    // being cut down to a wrong language.
    if (!TryStrToInt64(hex, lcid) || lcid < 0 || lcid > 0xFFFFFFFFLL) return std::nullopt;
    // The low 16 bits of a locale id are the language id; the bits above them concern sorting.
    return static_cast<std::uint16_t>(lcid & 0xFFFF);
  } catch (const Exception&) {
    return std::nullopt;  // a machine that cannot be read tells no language
  }
}

// The range test comes first because the value indexes the table. dnlUser is in range but has no
// face, so it raises as well: callers must resolve it to a real language beforehand.
TLanguageFontRule LanguageFontRule(TDnwlLanguage language) {
  const int i = static_cast<int>(language);
  if (i < 0 || i >= kDnwlLanguageCount || kLanguages[i].face == nullptr) throw Exception("Unrecognized language");
  return {kLanguages[i].charset, kLanguages[i].face, kLanguages[i].minSize};
}

// Keeps at most 255 bytes of the text. FindStringByText compares against this shortened form, so a
// longer source text finds no entry.
TLanguageString::TLanguageString(std::int32_t glid, TLanguage* language, int lineNumber, std::string_view text)
    : TLanguageElement(glid, language, lineNumber), text_(text.substr(0, 255)) {}

// ---- TLangFormatStrings

std::vector<std::string> TLangFormatStrings::Lines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < list_.Count(); ++i) lines.push_back(list_.Strings(i));
  return lines;
}

// Run after a single edit to rebuild the language's entries from all lines. A malformed line makes
// Parse raise out of the edit itself; by then the line is already in the list and the entries are
// empty.
void TLangFormatStrings::Changed() {
  if (language_->ParseEnabled()) language_->Parse();
}

// Groups a change that takes several steps so that one Parse follows it. The change works on list_
// directly and so does not go through Changed. If it raises, parsing is switched back on and the
// exception passes on without the Parse here. Parsing is set to on afterwards whatever it was
// before, so calls must not be nested.
template <class F>
void TLangFormatStrings::Bulk(F&& change) {
  language_->SetParseEnabled(false);
  try {
    change();
  } catch (...) {
    language_->SetParseEnabled(true);
    throw;
  }
  language_->SetParseEnabled(true);
  language_->Parse();
}

void TLangFormatStrings::Assign(const TPersistent& source) {
  if (const auto* other = dynamic_cast<const TLangFormatStrings*>(&source)) {
    // Lines() returns a copy, so assigning a list to itself works: the copy is complete before the
    // list is cleared.
    Assign(other->Lines());
    return;
  }
  // A source of another type is left to the base class.
  TPersistent::Assign(source);
}

void TLangFormatStrings::Assign(const std::vector<std::string>& lines) {
  Bulk([&] {
    list_.Clear();
    for (const std::string& l : lines) list_.Add(l);
  });
}

int TLangFormatStrings::Add(std::string_view s) {
  int at = list_.Add(s);
  Changed();
  return at;
}

int TLangFormatStrings::AddObject(std::string_view s, TObject* object) {
  int at = list_.AddObject(s, object);
  Changed();
  return at;
}

void TLangFormatStrings::AddStrings(const TStringList& other) {
  list_.AddStrings(other);
  Changed();
}

void TLangFormatStrings::Clear() {
  list_.Clear();
  Changed();
}

void TLangFormatStrings::Delete(int index) {
  list_.Delete(index);
  language_->LineDeleted(index);
}

void TLangFormatStrings::Insert(int index, std::string_view s) {
  list_.Insert(index, s);
  Changed();
}

void TLangFormatStrings::LoadFromFile(const std::string& fileName) {
  Bulk([&] { list_.LoadFromFile(fileName); });
}

void TLangFormatStrings::LoadFromStream(TStream& stream) {
  list_.LoadFromStream(stream);
  Changed();
}

void TLangFormatStrings::Move(int curIndex, int newIndex) {
  list_.Move(curIndex, newIndex);
  Changed();
}

// ---- TLanguage

TLanguage::TLanguage(TTranslator* translator, TDnwlLanguage ident)
    : translator_(translator),
      ident_(ident),
      identifierText_(kLanguages[ident].identifier),
      textFileName_(kLanguages[ident].textFile),
      strings_(this) {}

// The entries are in line order, so with a duplicate id the earliest line wins. Null when the id
// is absent.
const TLanguageString* TLanguage::FindStringByGLID(std::int32_t glid) const {
  for (const auto& e : stringEntries_) {
    if (e->GLID() == glid) return e.get();
  }
  return nullptr;
}

// Ignores case. If two ids share the same text, the earlier line decides which id, and so which
// translation, is used.
const TLanguageString* TLanguage::FindStringByText(std::string_view text) const {
  for (const auto& e : stringEntries_) {
    if (AnsiSameText(e->Text(), text)) return e.get();
  }
  return nullptr;
}

const TLanguageMemo* TLanguage::FindMemoByGLID(std::int32_t glid) const {
  for (const auto& m : memoEntries_) {
    if (m->GLID() == glid) return m.get();
  }
  return nullptr;
}

// Matches a memo as a whole: line count, order and case must agree. Parse stores memo lines
// trimmed and without blank ones, so a text with indented or blank lines finds nothing.
const TLanguageMemo* TLanguage::FindMemoByLines(const std::vector<std::string>& lines) const {
  const std::string wanted = JoinLines(lines);
  for (const auto& m : memoEntries_) {
    if (JoinLines(m->Lines()) == wanted) return m.get();
  }
  return nullptr;
}

void TLanguage::ClearEntries() {
  memoEntries_.clear();
  stringEntries_.clear();
}

void TLanguage::LineDeleted(int index) {
  for (const auto& e : stringEntries_) {
    if (e->LineNumber() > index) e->SetLineNumber(e->LineNumber() - 1);
  }
}

// Rebuilds both entry lists from the lines. "12;Cancel" gives a string entry with id 12; "#40",
// some text lines and a closing "#" give a memo with id 40. The result is all or nothing: any
// error leaves both lists empty.
void TLanguage::Parse() {
  ClearEntries();
  try {
    bool inMemo = false;
    std::int32_t memoGlid = 0;
    int memoLine = 0;
    std::vector<std::string> gathered;
    for (int i = 0; i < strings_.Count(); ++i) {
      const std::string line = Trim(strings_.Strings(i));
      // Tested before the memo state, so blank lines and lines starting with "*" are dropped
      // inside memos too.
      if (line.empty() || line[0] == '*') continue;
      // Inside a memo only a line that is exactly "#" has a meaning; others, even "#40" or
      // "5;text", are gathered as text. A memo still open after the last line is not stored and
      // raises nothing.
      if (inMemo) {
        if (line == "#") {
          memoEntries_.push_back(std::make_unique<TLanguageMemo>(memoGlid, this, memoLine, gathered));
          inMemo = false;
        } else {
          gathered.push_back(line);
        }
        continue;
      }
      // Must come before the test for a leading "#", which a lone "#" would also pass.
      if (line == "#") {
        ParseError("Found the end of memo marker # at line %d. Was not in a memo however", i, line);
      }
      if (line[0] == '#') {
        // The id is the first token after the "#". The line number is kept now because the entry
        // is only created at the closing marker.
        memoGlid = ParseGlid(GetToken(std::string_view(line).substr(1), 1, ';'), i, line);
        memoLine = i;
        gathered.clear();
        inMemo = true;
        continue;
      }
      const std::int32_t glid = ParseGlid(GetToken(line, 1, ';'), i, line);
      const std::string text = GetToken(line, 2, ';');
      if (Trim(text).empty()) ParseError(kNoFormat, i, line);
      stringEntries_.push_back(std::make_unique<TLanguageString>(glid, this, i, text));
    }
  } catch (...) {
    ClearEntries();
    throw;
  }
}

// ---- TTranslator

TTranslator::TTranslator(TComponent* owner) : TComponent(owner) {
  // The stand-by translator goes first: if it is also the global one, its destructor clears
  // gGlobal, and the test further down then lets this translator take that place.
  if (gAutomatic != nullptr && gAutomatic != this) {
    TTranslator* automatic = gAutomatic;
    gAutomatic = nullptr;
    delete automatic;
  }
  // dnlUser gets no TLanguage; LanguageOf maps it to one of the others at lookup time.
  for (int i = 0; i < kDnwlLanguageCount; ++i) {
    if (i == dnlUser) continue;
    languages_.push_back(std::make_unique<TLanguage>(this, static_cast<TDnwlLanguage>(i)));
  }
  if (gGlobal == nullptr) {
    gGlobal = this;
    // Exception texts are translated from here on, before they are formatted.
    SetIExceptionTranslation([](std::string_view english) { return TranslateText(english); });
  }
}

TTranslator::~TTranslator() {
  Destroying();
  // Only the global translator removes the exception hook, so destroying a secondary one leaves
  // exception texts translated.
  if (gGlobal == this) {
    gGlobal = nullptr;
    SetIExceptionTranslation(nullptr);
  }
  if (gAutomatic == this) gAutomatic = nullptr;
}

// For callers that name a concrete language: dnlUser raises here, whereas LanguageOf resolves it.
TLanguage& TTranslator::Language(TDnwlLanguage language) {
  for (const auto& l : languages_) {
    if (l->LanguageIdent() == language) return *l;
  }
  throw Exception("Unrecognized language");
}

// The event fires after the new value is stored, and also when the value is unchanged.
void TTranslator::SetTranslateIntoLanguage(TDnwlLanguage language) {
  translateInto_ = language;
  if (OnLanguageChange) OnLanguageChange(this);
}

// dnlUser is resolved on each call by reading the registry again, so a changed user setting takes
// effect at the next lookup. Null means the user's language could not be determined.
TLanguage* TTranslator::LanguageOf(TDnwlLanguage language) const {
  if (language == dnlUser) {
    std::optional<std::uint16_t> id = UserDefaultLangID();
    if (!id) return nullptr;
    language = LanguageOfLangID(*id);
  }
  for (const auto& l : languages_) {
    if (l->LanguageIdent() == language) return l.get();
  }
  return nullptr;
}

// Goes from text to id in the source language, then from id to text in the target. With
// "12;Cancel" in the source and "12;Annuler" in the target, "cancel" gives "Annuler". A miss at
// either step returns the text as it came, so callers need no error handling.
std::string TTranslator::TranslateString(TDnwlLanguage source, std::string_view text) const {
  const TLanguage* from = LanguageOf(source);
  if (from == nullptr) return std::string(text);
  const TLanguageString* entry = from->FindStringByText(text);
  if (entry == nullptr) return std::string(text);
  const TLanguage* to = CurrentLanguage();
  if (to == nullptr) return std::string(text);
  const TLanguageString* translated = to->FindStringByGLID(entry->GLID());
  return translated != nullptr ? translated->Text() : std::string(text);
}

// Needs no source language; the text passed in is just the fallback when the target has no such
// id.
std::string TTranslator::TranslateByGLID(std::int32_t glid, std::string_view text) const {
  const TLanguage* to = CurrentLanguage();
  const TLanguageString* entry = to != nullptr ? to->FindStringByGLID(glid) : nullptr;
  return entry != nullptr ? entry->Text() : std::string(text);
}

// The same two steps as TranslateString, but for whole memos: one unmatched line leaves the
// complete text untranslated.
std::vector<std::string> TTranslator::TranslateLines(TDnwlLanguage source,
                                                     const std::vector<std::string>& lines) const {
  const TLanguage* from = LanguageOf(source);
  const TLanguageMemo* memo = from != nullptr ? from->FindMemoByLines(lines) : nullptr;
  if (memo == nullptr) return lines;
  const TLanguage* to = CurrentLanguage();
  const TLanguageMemo* translated = to != nullptr ? to->FindMemoByGLID(memo->GLID()) : nullptr;
  return translated != nullptr ? translated->Lines() : lines;
}

// Translates one component through its registered properties, without its children;
// TranslateComponent does the walk. A component whose class is not registered stays as it is.
void TTranslator::TranslateTexts(TDnwlLanguage source, TComponent* component) {
  const TClassInfo* info = ClassInfoOf(*component);
  if (info == nullptr) return;
  // Labels and buttons with a positive id take their caption by id; any id but 0 means
  // the component needs nothing more.
  if (const TPropInfo* glidProp = info->FindProperty("GLID"); glidProp != nullptr && glidProp->getOrd) {
    const std::int64_t glid = glidProp->getOrd(*component);
    if (glid > 0) {
      if (const TPropInfo* caption = info->FindProperty("Caption"); caption && caption->kind == TPropKind::String) {
        caption->setStr(*component, TranslateByGLID(static_cast<std::int32_t>(glid), caption->getStr(*component)));
      }
    }
    if (glid != 0) return;
  }
  for (const TPropInfo* p : info->AllProperties()) {
    // Name identifies the component in code and must not change with the language.
    if (p->kind != TPropKind::String || AnsiSameText(p->name, "Name")) continue;
    const std::string value = p->getStr(*component);
    if (Trim(value).empty()) continue;
    p->setStr(*component, TranslateString(source, value));
  }
  // Translates a string list item by item, so items without an entry keep their text beside
  // translated ones. Does nothing when the class lacks a string list property of that name.
  auto eachItem = [&](const char* propName) {
    const TPropInfo* p = info->FindProperty(propName);
    if (p == nullptr || p->kind != TPropKind::Strings) return;
    std::vector<std::string> items = p->getStrings(*component);
    for (std::string& item : items) item = TranslateString(source, item);
    p->setStrings(*component, items);
  };
  // A memo is looked up as one block, matching the "#" entries of the language, not line by line.
  if (info->InheritsFrom("TMemo")) {
    if (const TPropInfo* p = info->FindProperty("Lines"); p != nullptr && p->kind == TPropKind::Strings) {
      p->setStrings(*component, TranslateLines(source, p->getStrings(*component)));
    }
  } else if (info->InheritsFrom("TListView")) {
    const TPropInfo* p = info->FindProperty("Columns");
    TCollection* columns = p != nullptr && p->kind == TPropKind::Collection ? p->getCollection(*component) : nullptr;
    for (int i = 0; columns != nullptr && i < columns->Count(); ++i) {
      // Columns are collection items, not components, so the walk over owned components does not
      // reach their captions.
      TCollectionItem* column = columns->Items(i);
      const TClassInfo* ci = ClassInfoOf(*column);
      const TPropInfo* caption = ci != nullptr ? ci->FindProperty("Caption") : nullptr;
      if (caption != nullptr && caption->kind == TPropKind::String) {
        caption->setStr(*column, TranslateString(source, caption->getStr(*column)));
      }
    }
  } else if (info->InheritsFrom("TCustomListBox") || info->InheritsFrom("TCustomComboBox") ||
             info->InheritsFrom("TRadioGroup")) {
    eachItem("Items");
  }
}

// Translates the component and what it owns, and returns the language the texts are now taken to
// be in. Callers can pass that result as the source of the next translation.
TDnwlLanguage TTranslator::TranslateComponent(TDnwlLanguage source, TComponent* component) {
  if (component == nullptr) return source;
  TranslateTexts(source, component);
  // The walk runs over a copy of the list, because property setters may run code that changes what
  // the component owns.
  std::vector<TComponent*> owned;
  for (int i = 0; i < component->ComponentCount(); ++i) owned.push_back(component->Components(i));
  for (TComponent* c : owned) {
    const TClassInfo* ci = ClassInfoOf(*c);
    // An owned form is skipped with everything below it; a form is translated only when passed in
    // as the component itself.
    if (ci != nullptr && ci->InheritsFrom("TCustomForm")) continue;
    TranslateComponent(source, c);
  }
  // Without string entries in the target nothing but memos can have changed, so the source is
  // still reported. The value returned may be dnlUser, which the next lookup resolves again.
  const TLanguage* current = CurrentLanguage();
  const TDnwlLanguage result =
      current != nullptr && !current->StringEntries().empty() ? translateInto_ : source;
  return result;
}

TLanguage* TTranslator::FontLanguage(bool force) const {
  TLanguage* current = CurrentLanguage();
  if (current == nullptr) return nullptr;
  // A target without string entries leaves the texts as they are, so the English font is chosen to
  // suit them unless the caller forces the target's own.
  if (current->StringEntries().empty() && !force) return LanguageOf(dnlEnglish);
  return current;
}

// An override replaces the font completely. Otherwise charset and face come from the rule and only
// a too small size changes: for Japanese, size 8 becomes 9 while 12 stays.
void ApplyLanguageFontTo(TFont& font, const TLanguage& language) {
  if (language.FontOverride()) {
    font.Assign(language.Font());
    return;
  }
  const TLanguageFontRule rule = LanguageFontRule(language.LanguageIdent());
  font.SetCharset(rule.charset);
  font.SetName(rule.faceName);
  if (font.Size() < rule.minSize) font.SetSize(rule.minSize);
}

TTranslator* GlobalTranslator() { return gGlobal; }

// The translator must be allocated with new, since the next TTranslator constructor deletes it. A
// previously set one is just forgotten here, not freed.
void SetAutomaticTranslator(TTranslator* translator) { gAutomatic = translator; }

std::string TranslateText(std::string_view english) {
  return gGlobal != nullptr ? gGlobal->TranslateString(dnlEnglish, english) : std::string(english);
}

TDnwlLanguage TranslateComponent(TDnwlLanguage source, TComponent* component) {
  return gGlobal != nullptr ? gGlobal->TranslateComponent(source, component) : source;
}

// Switches the global translator for one call and restores its language on success and on failure
// alike. OnLanguageChange therefore fires twice, once for the switch and once for the restore.
TDnwlLanguage TranslateComponentInto(TDnwlLanguage source, TDnwlLanguage target, TComponent* component) {
  if (gGlobal == nullptr) return source;
  TTranslator* t = gGlobal;
  const TDnwlLanguage saved = t->TranslateIntoLanguage();
  t->SetTranslateIntoLanguage(target);
  try {
    // Must finish before the language is restored, because the lookups and the returned language
    // depend on the current target.
    const TDnwlLanguage result = t->TranslateComponent(source, component);
    t->SetTranslateIntoLanguage(saved);
    return result;
  } catch (...) {
    t->SetTranslateIntoLanguage(saved);
    throw;
  }
}

void RegisterTranslatorClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The core classes come first because the registrations below name TPersistent and TComponent
    // as parents.
    RegisterCoreClasses();
    // Not marked creatable: the language objects belong to their translator and are reached
    // through its properties. Setting Strings goes through Assign, so the lines are parsed once,
    // and a malformed line raises at that point.
    TClassBuilder<TLanguage>("TLanguage", "TPersistent")
        .Object("Font", [](TLanguage& l) { return &l.Font(); })
        .Boolean("FontOverride", &TLanguage::FontOverride, &TLanguage::SetFontOverride, false)
        .Strings("Strings", [](const TLanguage& l) { return l.Strings().Lines(); },
                 [](TLanguage& l, const std::vector<std::string>& lines) { l.Strings().Assign(lines); });
    TClassBuilder<TTranslator> b("TTranslator", "TComponent");
    b.Creatable();
    for (int i = 0; i < kDnwlLanguageCount; ++i) {
      if (i == dnlUser) continue;
      const auto lang = static_cast<TDnwlLanguage>(i);
      // The language is captured by value, so each property keeps returning its own language after
      // the loop has moved on.
      b.Object(kLanguages[i].property, [lang](TTranslator& t) { return &t.Language(lang); });
    }
    b.Enum<TDnwlLanguage>("TranslateIntoLanguage", DnwlLanguageNames(), &TTranslator::TranslateIntoLanguage,
                          &TTranslator::SetTranslateIntoLanguage, dnlUser);
  });
}
