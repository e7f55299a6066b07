// The toolkit's token, backslash and file-name routines on 8-bit texts. They never fail.
//
// Usage:
//   std::string dir = AddBackslash("C:\\APP") + "X.DLL";      // "C:\APP\X.DLL"
//   GetToken("4.2.0.17", 2, '.');                           // "2"
//   SplitTokens(searchPath, ';', list);
//
// Tokens: a text with n delimiters has n + 1 tokens, except that a text ending with the
// delimiter has n, and an empty text has none ("a;;b" has 3, "a;b;" has 2, ";" has 1).
// Tokens are not trimmed; token 0 or less is the first one; one past the last is empty.
#pragma once

#include <string>
#include <string_view>

class TStringList;

// The path with one backslash appended, unless it is empty or already ends with one.
std::string AddBackslash(std::string_view path);
// The path without its last character when that is a backslash (only one is removed).
std::string RemoveBackslash(std::string_view path);

int CountTokens(std::string_view text, char delimiter);
// Token `index` (1-based) of the text, or an empty text.
std::string GetToken(std::string_view text, int index, char delimiter);
// Clears `list` and adds tokens 1 to CountTokens in order.
void SplitTokens(std::string_view text, char delimiter, TStringList& list);

// Sets `destination` to the part of `text` after its first ":"; leaves it unchanged when
// the text holds no ":".
void TextAfterColon(std::string_view text, std::string& destination);

// The text with "/" turned into "-" and the characters " * : ; < > ? \ | removed, so a
// host name or remote folder becomes a local folder name.
std::string MakeValidFileName(std::string_view text);
