// The statistics assistant's work without a window: which fields of a table can be
// analysed, the count, minimum, maximum and sum of each in one pass over the records,
// the results as a grid of texts, and the grid as tab-separated lines for the printer
// and the clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TDataSet;
class TField;

// At most this many fields are analysed at once.
inline constexpr int kMaxAnalysisFields = 25;
// Followed by kMaxAnalysisFields.
inline constexpr const char* SAnalysisTooManyFields = "Maximum number of fields that can be analysed is ";

// What the pass over the records found for one field. A field without any value keeps 0
// as minimum, maximum and sum.
struct TFieldStats {
  double Min = 0;
  double Max = 0;
  double Sum = 0;
  std::int32_t Count = 0;
  bool operator==(const TFieldStats&) const = default;
};

// Which statistics the results show (the ticked boxes).
struct TStatsChoice {
  bool Min = true;
  bool Max = true;
  bool Sum = true;
  bool Average = true;
};

// One row of texts per grid row; row 0 is the header row.
using TTextGrid = std::vector<std::vector<std::string>>;

// True for the fields the assistant offers: integer, float and currency fields.
bool IsAnalysableField(const TField& field);
// The dataset's analysable fields in field order.
std::vector<TField*> AnalysableFields(TDataSet& dataSet);

// Raises Exception SAnalysisTooManyFields + "25" when count is above kMaxAnalysisFields.
void CheckAnalysisFieldCount(std::size_t count);

// One pass from the first record to the end: per field the number of non-null values,
// their minimum, maximum and sum. The dataset's data-aware controls are disabled during
// the pass and enabled again afterwards, also when reading a record fails. The dataset
// is left at its last record. REQUIRES an open dataset and fields of it.
std::vector<TFieldStats> ComputeStats(TDataSet& dataSet, const std::vector<TField*>& fields);

// "%-15.*f" of value with `decimals` decimals: left-aligned, padded with blanks to 15
// characters, the decimal separator of the format settings, an exact half rounded away
// from zero (FloatToFixed).
std::string FormatStatValue(double value, int decimals);

// The results grid: a header row ("FieldName", "Num Values" and the chosen statistics'
// titles) and one row per field with its name, its count, the chosen values (no decimals
// for integer fields, two otherwise) and the average with two decimals. The average of a
// field without any value is blank. REQUIRES stats.size() == fields.size().
TTextGrid ResultGrid(const std::vector<TField*>& fields, const std::vector<TFieldStats>& stats,
                     const TStatsChoice& choice);

// One line per grid row, each cell followed by a tab.
std::vector<std::string> GridToLines(const TTextGrid& grid);
// The lines each followed by CR LF, joined: the text the Copy button puts on the
// clipboard.
std::string LinesToClipboardText(const std::vector<std::string>& lines);
