// Reading records into a table: from the lines of a text file, or from the records of
// another table, with a preview of the first few converted rows and the import runs
// themselves, which count what failed and report their progress.
//
// The runs never stop at a bad value or record: a value that does not convert is counted
// and its field left null; a record the table refuses is cancelled, counted, and the run
// goes on with the next one. "Errors detected" counts both; "Records inserted" is how
// much the target table grew.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/convert/FieldMapping.h"
#include "app/convert/TextSplit.h"

class TDataSet;

// Where a run reports how far it got. Begin comes first with the opening text, Step
// whenever the text changes, End last (also when the run fails).
class TConvertProgress {
 public:
  virtual ~TConvertProgress() = default;
  virtual void Begin(const std::string& text) = 0;
  virtual void Step(const std::string& text) = 0;
  virtual void End() = 0;
};

// How the lines of a text file are cut and read.
struct TTextImportFormat {
  std::string FileName;  // decides the ".CSV" rule
  bool Fixed = false;
  TFixedWidths Widths;
  char Delimiter = ',';
  char Qualifier = '"';
  bool FirstRowIsData = false;
  std::string DateOrder = "MDY";
};

// The lines of a text file read as Windows-1252 bytes, split at CR, LF or CR LF (a last
// line break adds no empty line). Raises EFOpenError when the file cannot be read.
std::vector<std::string> LoadTextLines(const std::string& path);
// Writes lines to path, each ended by CR LF. Raises EFCreateError when it cannot.
void SaveTextLines(const std::string& path, const std::vector<std::string>& lines);

// The values of one import line in format (fixed width: qualifiers removed).
std::vector<std::string> CutImportLine(std::string_view line, const TTextImportFormat& format);
// The values that label the mapping: line FirstRowIsData ? 0 : 1 of lines (fixed
// width: qualifiers kept); none when the file is that short.
std::vector<std::string> LabelValues(const std::vector<std::string>& lines, const TTextImportFormat& format);

// Rows of converted texts, one per previewed record, one text per target field.
using TPreviewRows = std::vector<std::vector<std::string>>;

// The converted values of the first `rows` data lines, as the target fields would hold
// them; a value that does not convert shows as empty. Nothing is stored: the target's
// edit is cancelled.
TPreviewRows PreviewTextImport(const std::vector<std::string>& lines, const TTextImportFormat& format,
                               const TFieldMap& map, TDataSet& target, int rows);
// The same for the first `rows` source records; an auto-increment target shows the row
// number.
TPreviewRows PreviewTableImport(TDataSet& source, TDataSet& target, const TFieldMap& map, int rows);

struct TImportResult {
  int Errors = 0;    // values that did not convert plus records the target refused
  int Inserted = 0;  // how much the target grew
  // Values that did not convert in records the target took: those fields were left
  // null in the new records.
  int Unconverted = 0;
};

// Inserts one record per data line into target. REQUIRES an open target in browse state.
TImportResult ImportFromText(const std::vector<std::string>& lines, const TTextImportFormat& format,
                             const TFieldMap& map, TDataSet& target, TConvertProgress& progress);
// Inserts one record per source record into target, copying the mapped fields.
// restructuring changes the progress and completion title to "Restructure".
TImportResult ImportFromTable(const TFieldMap& map, TDataSet& source, TDataSet& target, bool restructuring,
                              TConvertProgress& progress);

// The completion messages of the two runs.
std::string TextImportCompleteText(const TImportResult& result);
std::string TableImportCompleteText(const TImportResult& result, bool restructuring);
