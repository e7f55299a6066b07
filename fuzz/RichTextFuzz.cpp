// The fuzz target of the rich-text reader: the input is read as the RTF of a formatted
// memo, both into a text document (with its formatting) and as plain text. Besides not
// crashing, what the reader took in must survive the writer: the document written back as
// RTF and read again holds the same text (control characters other than tabs and line
// ends aside: the writer leaves those out).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <QGuiApplication>
#include <QTextDocument>

#include "platform/gui/RtfDocument.h"
#include "platform/gui/RtfText.h"

namespace {

// Documents measure fonts, which needs an application; one serves every input.
void EnsureApplication() {
  static std::unique_ptr<QGuiApplication> application = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "rich_text_fuzz";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
  }();
}

// The text of `document` without the control characters the writer leaves out.
QString ComparableText(const QTextDocument& document) {
  QString text = document.toPlainText();
  text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n'; });
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnsureApplication();
  const std::string_view rtf(reinterpret_cast<const char*>(data), size);
  RtfToPlainText(rtf);

  QTextDocument first;
  RtfToDocument(rtf, first);
  const std::string written = DocumentToRtf(first);
  QTextDocument second;
  RtfToDocument(written, second);
  if (ComparableText(second) != ComparableText(first)) {
    std::fprintf(stderr, "rich text fuzz: the written document reads back as other text:\n%s\n",
                 written.c_str());
    std::abort();
  }
  return 0;
}
