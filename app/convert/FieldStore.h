// Storing one imported text value in a field of the target table, converted to the
// field's type: numbers without thousands separators, money with or without its dollar
// sign, dates and times in free text (CorvaUtils.h) in the chosen day-month-year order,
// and everything else through the field's own text conversion.
#pragma once

#include <string>
#include <string_view>

class TField;

// Stores text in field (whose dataset is in edit or insert state) and returns the
// field's text value afterwards. dateOrder is the order of a date's parts ("MDY").
// A date-time text that holds no date (fewer than three parts) leaves the field null
// and raises EConvertError "<text> is not a valid date", so the loss is counted; a text
// of blanks only just leaves the field null. Raises the field's conversion error for a
// text it cannot take.
std::string StoreTextInField(std::string_view text, TField& field, std::string_view dateOrder);
// StoreTextInField without the text value afterwards (an import, which does not show it,
// saves formatting every value back).
void StoreText(std::string_view text, TField& field, std::string_view dateOrder);
