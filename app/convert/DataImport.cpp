// Text and table import, previews and the text files they read (see DataImport.h).
#include "app/convert/DataImport.h"

#include <cmath>
#include <exception>

#include "app/convert/FieldStore.h"
#include "platform/core/FileStream.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace {

// Enables the target's controls and ends the progress on every exit of a run.
class RunScope {
 public:
  RunScope(TDataSet& target, TConvertProgress& progress, const std::string& opening)
      : target_(target), progress_(progress) {
    // Begin runs before the controls are disabled: if it raises, the destructor does not run, and
    // no controls are left disabled.
    progress_.Begin(opening);
    target_.DisableControls();
  }
  ~RunScope() {
    // Also reached when an exception leaves the import loop, for example from progress reporting,
    // which lies outside the per-record try blocks.
    target_.EnableControls();
    progress_.End();
  }
  // A copy would enable the controls and end the progress a second time.
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  TDataSet& target_;
  TConvertProgress& progress_;
};

// Reports the percentage of done (in hundredths of items) over count, when its text
// changes.
class PercentText {
 public:
  PercentText(std::string title, TConvertProgress& progress) : title_(std::move(title)), progress_(progress) {}
  std::string Opening() {
    // The opening text already shows 0%, so updates that still round to 0 report nothing.
    shown_ = 0;
    return Text(0);
  }
  // The text changes only with the percentage: a record that leaves it alone builds none.
  void Update(long long done, long long count) {
    // Because done grows by 100 for each item, the quotient is already a percentage: with 3 items
    // it gives 33, 67 and 100. A count of 0 gives 0 instead of dividing by zero.
    const long long percent = count > 0 ? std::llround(static_cast<double>(done) / static_cast<double>(count)) : 0;
    if (percent == shown_) return;
    shown_ = percent;
    progress_.Step(Text(percent));
  }

 private:
  std::string Text(long long percent) const { return title_ + " ..." + IntToStr(percent) + "%"; }

  std::string title_;
  TConvertProgress& progress_;
  long long shown_ = -1;  // the percentage of the last text; -1 before the first
};

// Cancels a pending insert or edit, whatever raised.
void CancelQuietly(TDataSet& table) noexcept {
  // Called from a destructor and from catch handlers, so nothing may escape; an exception leaving
  // a noexcept function would end the program.
  try {
    if (table.State() == dsInsert || table.State() == dsEdit) table.Cancel();
  } catch (...) {
  }
}

// Leaves the target's scratch edit of a preview on every exit.
class PreviewEdit {
 public:
  explicit PreviewEdit(TDataSet& target) : target_(target) { target_.Edit(); }
  ~PreviewEdit() { CancelQuietly(target_); }
  PreviewEdit(const PreviewEdit&) = delete;
  PreviewEdit& operator=(const PreviewEdit&) = delete;

 private:
  TDataSet& target_;
};

// The value of `values` that feeds target field i, or null when none does.
const std::string* ValueFor(const TFieldMap& map, std::size_t i, const std::vector<std::string>& values) {
  if (i >= map.Values.size()) return nullptr;
  const int k = map.Values[i];
  // An empty text counts as no value, so callers leave that field alone. The pointer returned
  // points into values and is good only as long as that vector is unchanged.
  if (k < 0 || static_cast<std::size_t>(k) >= values.size() || values[k].empty()) return nullptr;
  return &values[k];
}

}  // namespace

std::vector<std::string> LoadTextLines(const std::string& path) {
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const std::int64_t got = file.Read(buffer, sizeof buffer);
    if (got <= 0) break;
    // Appended by count, so zero bytes in the file do not cut the text short.
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // CR, LF and CR LF each end one line: "a\r\nb\n\nc" gives "a", "b", "" and "c". Skipping the
    // LF of a pair keeps it from producing an extra empty line.
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.emplace_back(bytes, start, i - start);
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Keeps a last line that has no line end; a file that finishes with a line end gets no empty
  // line added.
  if (start < bytes.size()) lines.emplace_back(bytes, start, std::string::npos);
  return lines;
}

void SaveTextLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    // The last line gets its line end too, so LoadTextLines returns the same list, provided no
    // line itself contains CR or LF.
    bytes += "\r\n";
  }
  TFileStream file(path, fmCreate);
  file.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

std::vector<std::string> CutImportLine(std::string_view line, const TTextImportFormat& format) {
  // In fixed-width format the file name and delimiter play no part; only the widths and the
  // qualifier do.
  if (format.Fixed) return SplitFixedQualified(line, format.Widths, format.Qualifier);
  return SplitLine(line, format.FileName, format.Delimiter, format.Qualifier);
}

std::vector<std::string> LabelValues(const std::vector<std::string>& lines, const TTextImportFormat& format) {
  // The values come from the first data line, which is the second line when the first holds
  // headings. With no such line the result is empty.
  const std::size_t first = format.FirstRowIsData ? 0 : 1;
  if (lines.size() <= first) return {};
  if (!format.Fixed) return SplitLine(lines[first], format.FileName, format.Delimiter, format.Qualifier);
  std::vector<std::string> values;
  for (TFixedValue& v : SplitFixedWidth(lines[first], format.Widths)) values.push_back(std::move(v.Text));
  return values;
}

TPreviewRows PreviewTextImport(const std::vector<std::string>& lines, const TTextImportFormat& format,
                               const TFieldMap& map, TDataSet& target, int rows) {
  // Maps preview row r, counted from 1, to an index counted from 0: row 1 reads lines[0] when the
  // first line is data, otherwise lines[1], passing over the heading.
  const int offset = format.FirstRowIsData ? -1 : 0;
  const std::size_t fieldCount = static_cast<std::size_t>(target.FieldCount());
  TPreviewRows preview;
  // The cells are converted by storing them in the target's own fields. This function never posts,
  // and the edit is cancelled on the way out.
  PreviewEdit edit(target);
  for (int r = 1; r <= rows; ++r) {
    const int lineNo = r + offset;
    std::vector<std::string> cells(fieldCount);
    // Rows past the last line stay blank, so the preview has the requested number of rows even for
    // a short file.
    if (lineNo >= 0 && static_cast<std::size_t>(lineNo) < lines.size()) {
      const std::vector<std::string> values = CutImportLine(lines[lineNo], format);
      for (std::size_t i = 0; i < fieldCount; ++i) {
        const std::string* value = ValueFor(map, i, values);
        if (value == nullptr) continue;
        try {
          cells[i] = StoreTextInField(*value, *target.Fields()[static_cast<int>(i)], format.DateOrder);
        } catch (const std::exception&) {
          // A value that cannot be converted shows as a blank cell, and the other cells are still
          // filled.
          cells[i].clear();
        }
      }
    }
    preview.push_back(std::move(cells));
  }
  return preview;
}

TPreviewRows PreviewTableImport(TDataSet& source, TDataSet& target, const TFieldMap& map, int rows) {
  TPreviewRows preview;
  source.First();
  // Returns before the target is put into edit state, as there is nothing to show.
  if (source.IsEmpty()) return preview;
  const std::size_t fieldCount = static_cast<std::size_t>(target.FieldCount());
  PreviewEdit edit(target);
  // Stops at the end of the source, so unlike the text preview it may return fewer rows than asked
  // for.
  for (int r = 1; r <= rows && !source.Eof(); ++r) {
    std::vector<std::string> cells(fieldCount);
    for (const TFieldPair& pair : map.Pairs) {
      if (pair.Target < 0 || static_cast<std::size_t>(pair.Target) >= fieldCount) continue;
      TField* to = target.Fields()[pair.Target];
      try {
        if (to->DataType() == ftAutoInc) {
          // The row number stands in for the source value, and the field itself is not assigned.
          cells[pair.Target] = IntToStr(r);
        } else {
          to->Assign(source.Fields()[pair.Source]);
          cells[pair.Target] = to->Text();
        }
      } catch (const std::exception&) {
        cells[pair.Target].clear();
      }
    }
    preview.push_back(std::move(cells));
    source.Next();
  }
  return preview;
}

TImportResult ImportFromText(const std::vector<std::string>& lines, const TTextImportFormat& format,
                             const TFieldMap& map, TDataSet& target, TConvertProgress& progress) {
  TImportResult result;
  PercentText percent("Importing data", progress);
  // The percentage counts the data lines, so a run that reads every line ends at 100%.
  const std::size_t firstLine = format.FirstRowIsData ? 0 : 1;
  // Tested before subtracting because size() is unsigned: an empty list less one heading line
  // would wrap to a huge number.
  const long long lineCount = lines.size() > firstLine ? static_cast<long long>(lines.size() - firstLine) : 0;
  const int startCount = target.RecordCount();
  long long done = 0;
  {
    RunScope scope(target, progress, percent.Opening());
    const int fieldCount = target.FieldCount();
    for (std::size_t lineNo = firstLine; lineNo < lines.size(); ++lineNo) {
      // Each line stands alone: if Insert, the cutting or Post raises, the pending record is
      // cancelled, one error is counted and the run goes on with the next line.
      try {
        target.Insert();
        const std::vector<std::string> values = CutImportLine(lines[lineNo], format);
        int unconverted = 0;
        for (int i = 0; i < fieldCount; ++i) {
          const std::string* value = ValueFor(map, static_cast<std::size_t>(i), values);
          if (value == nullptr) continue;
          TField& field = *target.Fields()[i];
          try {
            StoreText(*value, field, format.DateOrder);
          } catch (const std::exception&) {
            // A bad value does not cost the record: the field is cleared and the rest of the line
            // is still stored. Clear may raise as well, and that is ignored so that the record can
            // still reach Post.
            ++result.Errors;
            ++unconverted;
            try {
              field.Clear();
            } catch (const std::exception&) {
            }
          }
        }
        target.Post();
        // Added only once Post has succeeded. A posted line with two bad values adds 2 to both
        // Errors and Unconverted; if its Post fails, Errors grows by 3 and Unconverted not at all.
        result.Unconverted += unconverted;
      } catch (const std::exception&) {
        CancelQuietly(target);
        ++result.Errors;
      }
      done += 100;
      percent.Update(done, lineCount);
    }
  }
  // Taken from the target's record count before and after, not from a tally of posts.
  result.Inserted = target.RecordCount() - startCount;
  return result;
}

TImportResult ImportFromTable(const TFieldMap& map, TDataSet& source, TDataSet& target, bool restructuring,
                              TConvertProgress& progress) {
  TImportResult result;
  PercentText percent(restructuring ? "Restructure" : "Data import", progress);
  source.First();
  const long long sourceCount = source.RecordCount();
  const int startCount = target.RecordCount();
  long long done = 0;
  {
    RunScope scope(target, progress, percent.Opening());
    // With no field pairs the loop is never entered; otherwise every source record would insert a
    // record with nothing assigned to it.
    while (!map.Pairs.empty() && !source.Eof()) {
      try {
        target.Insert();
        int unconverted = 0;
        for (const TFieldPair& pair : map.Pairs) {
          try {
            target.Fields()[pair.Target]->Assign(source.Fields()[pair.Source]);
          } catch (const std::exception&) {
            ++result.Errors;
            ++unconverted;
          }
        }
        target.Post();
        result.Unconverted += unconverted;
      } catch (const std::exception&) {
        CancelQuietly(target);
        ++result.Errors;
      }
      // Outside the try block, so the source moves on after a failed record too; otherwise the
      // same record would be tried forever.
      source.Next();
      done += 100;
      percent.Update(done, sourceCount);
    }
  }
  result.Inserted = target.RecordCount() - startCount;
  return result;
}

std::string TextImportCompleteText(const TImportResult& result) {
  return "Data import complete\r\nErrors detected = " + IntToStr(result.Errors) +
         "\n\rRecords inserted = " + IntToStr(result.Inserted);
}

std::string TableImportCompleteText(const TImportResult& result, bool restructuring) {
  // The std::string is needed because the choice yields a const char*, and two C strings cannot be
  // joined with +.
  return std::string(restructuring ? "Restructure" : "Data import") + " complete\n\rErrors detected = " +
         IntToStr(result.Errors) + "\n\rRecords inserted = " + IntToStr(result.Inserted);
}
