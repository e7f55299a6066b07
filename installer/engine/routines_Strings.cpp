// Token, backslash and file-name routines.
#include "installer/engine/routines_Strings.h"

#include <algorithm>

#include "platform/core/StringList.h"

// These helpers build new strings from 8-bit text and keep no state between calls. SplitTokens
// relies on CountTokens and GetToken, so the three must agree on where a token ends.
std::string AddBackslash(std::string_view path) {
  std::string result(path);
  if (!result.empty() && result.back() != '\\') result += '\\';
  return result;
}

std::string RemoveBackslash(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

int CountTokens(std::string_view text, char delimiter) {
  if (text.empty()) return 0;
  int count = static_cast<int>(std::count(text.begin(), text.end(), delimiter));
  // A trailing delimiter closes the last token instead of opening an empty one: "a;b;" has two
  // delimiters and stays at 2, while "a;b" has one and becomes 2.
  if (text.back() != delimiter) ++count;
  return count;
}

std::string GetToken(std::string_view text, int index, char delimiter) {
  for (int n = 1; n < index; ++n) {
    std::size_t at = text.find(delimiter);
    if (at == std::string_view::npos) return std::string();
    text.remove_prefix(at + 1);
  }
  // For the last token find returns npos, and substr then takes the whole rest.
  return std::string(text.substr(0, text.find(delimiter)));
}

void SplitTokens(std::string_view text, char delimiter, TStringList& list) {
  list.Clear();
  int count = CountTokens(text, delimiter);
  // GetToken searches from the start of the text again each time, so long lists cost quadratic
  // time.
  for (int n = 1; n <= count; ++n) list.Add(GetToken(text, n, delimiter));
}

void TextAfterColon(std::string_view text, std::string& destination) {
  std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) destination = std::string(text.substr(colon + 1));
}

std::string MakeValidFileName(std::string_view text) {
  static constexpr std::string_view kRemoved = "\"*:;<>?\\|";
  std::string result;
  for (char c : text) {
    if (c == '/') c = '-';
    if (kRemoved.find(c) == std::string_view::npos) result += c;
  }
  return result;
}
