// Cutting one line of an import text into its values: by delimiter (with an optional
// qualifier that encloses values holding delimiters) or by fixed widths.
//
// Delimited lines: every delimiter other than the space separates two values, so two in
// a row, or one at the start of the line, give an empty value and no column ever moves
// into its neighbour's field; a delimiter at the end of the line adds no value. Spaces
// used as the delimiter collapse, as columns padded with spaces need. A value starting
// with the qualifier runs to the next single qualifier (a doubled one inside stands for
// one qualifier character), or to the end of the line when none closes it. Unqualified
// values lose their leading blanks (characters 1 to 32) and keep inner and trailing
// spaces.
//
// Fixed widths: the widths come from the guide's width cells, one per value in order,
// and the default width for values past the last cell or for an empty cell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// "No qualifier".
inline constexpr char kNoQualifier = '\0';

// The values of a delimited line.
std::vector<std::string> SplitDelimited(std::string_view line, char delimiter, char quote);

// SplitDelimited, except that a file whose name ends in ".CSV" (any case) is always cut
// on commas with double quotes.
std::vector<std::string> SplitLine(std::string_view line, std::string_view fileName, char delimiter,
                                   char quote);

// True when fileName ends in ".CSV" in any case.
bool IsCsvFileName(std::string_view fileName);

// One value of a fixed-width line and the width it was cut with.
struct TFixedValue {
  std::string Text;
  int Width = 0;
  bool operator==(const TFixedValue&) const = default;
};

// The widths a fixed-width line is cut with: the text of each width cell (value k takes
// cell k) and the width for values without a cell or with an empty one.
struct TFixedWidths {
  std::vector<std::string> Cells;
  int DefaultWidth = 40;
  // The width of value k (from 0). Raises EConvertError "'<cell>' is not a valid integer
  // value" for a cell that is no whole number, and "'<cell>' is not a valid field width"
  // for one below 1 (a zero width would never advance along the line).
  int WidthOf(std::size_t k) const;
};

// The values of a fixed-width line, blanks trimmed at both ends, each with its width.
// The line is cut from its start until it is used up; the last value may be shorter.
std::vector<TFixedValue> SplitFixedWidth(std::string_view line, const TFixedWidths& widths);

// SplitFixedWidth, then each value loses one leading and one trailing qualifier when a
// qualifier is given and the value starts or ends with it.
std::vector<std::string> SplitFixedQualified(std::string_view line, const TFixedWidths& widths,
                                             char quote);
