// Formatted memos as documents of the rich-text control: the RTF that formatted memo
// fields hold is read into a text document with its character formatting, and a
// document is written back as RTF.
//
// Read: bold (\b), italic (\i), underline (\ul, \ulnone), font size (\fs, in half
// points), font (\f, named by the font table), \plain, paragraphs (\par), line breaks
// (\line), tabs (\tab), \'hh bytes (Windows-1252), \u characters (skipping \uc
// replacement bytes, one by default) and the escaped "\\", "\{", "\}". Groups keep the
// formatting of their start. Destinations that hold no body text (colour table, style
// sheet, document information, pictures, headers, footers, objects, "\*" groups) are
// skipped with everything inside them; other control words are ignored. Unbalanced
// braces end the text where they run out. A text that does not begin with "{\rtf" is
// read as plain text.
//
// Written: "{\rtf1\ansi\deff0" with a font table of the fonts used, then the text
// with the same control words, one \par between paragraphs, characters outside ASCII
// as \'hh when Windows-1252 holds them and as \uN? otherwise.
#pragma once

#include <string>
#include <string_view>

class QTextDocument;

// Replaces document's contents with rtf.
void RtfToDocument(std::string_view rtf, QTextDocument& document);
// The RTF text of document.
std::string DocumentToRtf(const QTextDocument& document);
