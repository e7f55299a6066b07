// The statistics pass, the result formats and the grid's text lines.
#include "app/assistants/AnalysisStats.h"

#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace {

// Keeps the dataset's controls disabled for the length of a scope.
class ControlsDisabled {
 public:
  // The constructor disables and the destructor enables, so the two calls stay paired on each way
  // out of the scope, an exception included.
  explicit ControlsDisabled(TDataSet& dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }
  ~ControlsDisabled() { dataSet_.EnableControls(); }
  // A copy would enable the controls a second time when it is destroyed.
  ControlsDisabled(const ControlsDisabled&) = delete;
  ControlsDisabled& operator=(const ControlsDisabled&) = delete;

 private:
  // Only a reference, so the dataset must outlive the guard.
  TDataSet& dataSet_;
};

// A minimum width, not a limit: longer numbers are kept whole.
constexpr std::size_t kStatWidth = 15;

}  // namespace

bool IsAnalysableField(const TField& field) {
  switch (field.DataType()) {
    case ftInteger:
    case ftFloat:
    case ftCurrency:
      return true;
    default:
      return false;
  }
}

std::vector<TField*> AnalysableFields(TDataSet& dataSet) {
  std::vector<TField*> fields;
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    TField* field = dataSet.Fields()[i];
    if (IsAnalysableField(*field)) fields.push_back(field);
  }
  return fields;
}

void CheckAnalysisFieldCount(std::size_t count) {
  // 25 fields pass and 26 raise.
  if (count > static_cast<std::size_t>(kMaxAnalysisFields)) {
    throw Exception(SAnalysisTooManyFields + std::to_string(kMaxAnalysisFields));
  }
}

std::vector<TFieldStats> ComputeStats(TDataSet& dataSet, const std::vector<TField*>& fields) {
  // stats[f] belongs to fields[f]; ResultGrid relies on the same order.
  std::vector<TFieldStats> stats(fields.size());
  // Stands before First() so that the controls do not follow the pass from its first move on.
  ControlsDisabled disabled(dataSet);
  dataSet.First();
  while (!dataSet.Eof()) {
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const TField& field = *fields[f];
      // Skips only this field of the record; a null changes neither its count nor its sum.
      if (field.IsNull()) continue;
      const double v = field.AsFloat();
      TFieldStats& s = stats[f];
      // The first value sets the minimum and maximum, as the initial zeros would distort them: 5
      // and 8 must give a minimum of 5, not 0.
      if (s.Count == 0) {
        s.Min = v;
        s.Max = v;
        s.Sum = v;
      } else {
        if (v < s.Min) s.Min = v;
        if (v > s.Max) s.Max = v;
        s.Sum += v;
      }
      ++s.Count;
    }
    dataSet.Next();
  }
  return stats;
}

std::string FormatStatValue(double value, int decimals) {
  std::string text = FloatToFixed(value, decimals);
  // 3.5 with two decimals becomes "3.50" and eleven blanks.
  if (text.size() < kStatWidth) text.resize(kStatWidth, ' ');
  return text;
}

TTextGrid ResultGrid(const std::vector<TField*>& fields, const std::vector<TFieldStats>& stats,
                     const TStatsChoice& choice) {
  TTextGrid grid;
  std::vector<std::string> header{"FieldName", "Num Values"};
  if (choice.Min) header.push_back("Min. value");
  if (choice.Max) header.push_back("Max. value");
  if (choice.Sum) header.push_back("Sum of values");
  if (choice.Average) header.push_back("Average value");
  grid.push_back(std::move(header));
  for (std::size_t r = 0; r < fields.size(); ++r) {
    const TFieldStats& s = stats[r];
    // Applies to minimum, maximum and sum. An integer field with 1 and 2 shows the sum as 3, but
    // the average as 1.50.
    const int decimals = fields[r]->DataType() == ftInteger ? 0 : 2;
    std::vector<std::string> row{fields[r]->FieldName(), std::to_string(s.Count)};
    // The cells must be added in the order of the header titles and under the same conditions, or
    // values end up below the wrong title.
    if (choice.Min) row.push_back(FormatStatValue(s.Min, decimals));
    if (choice.Max) row.push_back(FormatStatValue(s.Max, decimals));
    if (choice.Sum) row.push_back(FormatStatValue(s.Sum, decimals));
    // Without any value there is nothing to average: the cell stays blank.
    if (choice.Average) row.push_back(s.Count > 0 ? FormatStatValue(s.Sum / s.Count, 2) : "");
    grid.push_back(std::move(row));
  }
  return grid;
}

std::vector<std::string> GridToLines(const TTextGrid& grid) {
  std::vector<std::string> lines;
  lines.reserve(grid.size());
  for (const std::vector<std::string>& row : grid) {
    std::string line;
    for (const std::string& cell : row) {
      line += cell;
      // The last cell gets a tab too, so two cells give two tabs.
      line += '\t';
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string LinesToClipboardText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}
