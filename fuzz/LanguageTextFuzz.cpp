// Fuzz target: language text files. Any text either parses into entries or raises
// Exception with its line, leaving the lines and no entries; lookups on what parsed
// never fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "installer/engine/cmp_TTranslator.h"
#include "platform/core/MemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TTranslator translator;
  TLanguage& german = translator.Language(dnlGerman);
  TLanguage& english = translator.Language(dnlEnglish);
  english.Strings().Assign({"1;Hello", "#2;", "Two", "lines", "#"});
  TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  try {
    german.Strings().LoadFromStream(stream);
  } catch (const Exception&) {
    if (!german.StringEntries().empty() || !german.MemoEntries().empty()) std::abort();
    return 0;
  }
  for (const auto& e : german.StringEntries()) {
    if (e->Text().size() > 255 || e->LineNumber() < 0 || e->LineNumber() >= german.Strings().Count()) std::abort();
  }
  translator.SetTranslateIntoLanguage(dnlGerman);
  (void)translator.TranslateString(dnlEnglish, "hello");
  (void)translator.TranslateLines(dnlEnglish, {"Two", "lines"});
  (void)translator.TranslateByGLID(1, "x");
  if (german.Strings().Count() > 0) german.Strings().Delete(0);
  return 0;
}
