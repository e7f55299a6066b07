// The plain text of a formatted (RTF) memo, for the rich-text control, which shows and
// edits plain text: control words and the destinations that hold no body text (font
// and colour tables, style sheet, document information, "\*" groups, pictures) are
// dropped; \par and \line become line breaks, \tab a tab, \'hh the byte hh, and the
// escaped "\\", "\{" and "\}" their character. A text that does not begin with "{\rtf"
// is returned as it stands.
#pragma once

#include <string>
#include <string_view>

// REQUIRES nothing; unbalanced braces end the text where they run out.
std::string RtfToPlainText(std::string_view rtf);
