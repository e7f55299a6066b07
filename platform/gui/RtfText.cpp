// A small RTF reader that keeps only the body text.
#include "platform/gui/RtfText.h"

#include <cctype>
#include <vector>

namespace {

// Extracts the body text of an RTF memo in one pass without building a document. A stack with one
// flag per open group says whether text is being dropped; an opening brace copies the flag, a
// destination word or \* sets it, and a closing brace brings back the outer one. Characters go out
// through one helper that consults the top flag.
bool SkippedDestination(std::string_view word) {
  return word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" ||
         word == "pict" || word == "header" || word == "footer" || word == "object";
}

// The -1 for other characters makes a malformed \' fall through to the symbols that give no text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string RtfToPlainText(std::string_view rtf) {
  if (rtf.substr(0, 5) != "{\\rtf") return std::string(rtf);
  std::string out;
  // The first entry stands for text outside any group and is not popped, so back() stays valid
  // with surplus closing braces.
  std::vector<bool> skipping{false};  // per open group: its text is dropped
  std::size_t i = 0;
  const auto emit = [&](char c) {
    if (!skipping.back()) out.push_back(c);
  };
  while (i < rtf.size()) {
    const char c = rtf[i];
    if (c == '{') {
      skipping.push_back(skipping.back());
      ++i;
    } else if (c == '}') {
      if (skipping.size() > 1) skipping.pop_back();
      ++i;
    } else if (c == '\\' && i + 1 < rtf.size()) {
      const char next = rtf[i + 1];
      if (next == '\\' || next == '{' || next == '}') {
        emit(next);
        i += 2;
      } else if (next == '*') {
        skipping.back() = true;
        i += 2;
      } else if (next == '\'' && i + 3 < rtf.size() && HexValue(rtf[i + 2]) >= 0 &&
                 HexValue(rtf[i + 3]) >= 0) {
        emit(static_cast<char>(HexValue(rtf[i + 2]) * 16 + HexValue(rtf[i + 3])));
        i += 4;
      } else if (std::isalpha(static_cast<unsigned char>(next))) {
        std::size_t j = i + 1;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
        const std::string_view word = rtf.substr(i + 1, j - i - 1);
        if (j < rtf.size() && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) {
          ++j;
          while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) ++j;
        }
        if (j < rtf.size() && rtf[j] == ' ') ++j;  // the delimiter belongs to the word
        if (word == "par" || word == "line") {
          emit('\r');
          emit('\n');
        } else if (word == "tab") {
          emit('\t');
        } else if (SkippedDestination(word)) {
          skipping.back() = true;
        }
        i = j;
      } else {
        i += 2;  // other control symbols (\~, \-, \_) carry no text here
      }
    } else if (c == '\r' || c == '\n') {
      ++i;  // line breaks in RTF source are not text
    } else {
      emit(c);
      ++i;
    }
  }
  return out;
}
