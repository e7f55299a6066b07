// Export lines and header line (see ExportLines.h).
#include "app/convert/ExportLines.h"

#include <algorithm>

#include "platform/core/FormatSettings.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace {

// Turns the records of an open table into text lines and its field names into a header line.
// WriteExportLines puts an ExportPass guard in place, then walks the table from its first record
// and hands each one to the fixed-width or the delimited builder. Both builders read the record
// the table stands on, so they must run between First and the Next that follows. The fixed-width
// code counts its columns from 1.
std::vector<TField*> FieldsOf(TDataSet& table) {
  std::vector<TField*> fields;
  for (int i = 0; i < table.FieldCount(); ++i) fields.push_back(table.Fields()[i]);
  return fields;
}

// Writes text over line from the 1-based column col, growing the line when the text
// runs past its end.
void WriteAt(std::string& line, int col, const std::string& text) {
  // col must be at least 1, since 0 would wrap to a huge offset in size_t. Writing "abc" at column
  // 9 of a 10-character line gives from = 8 and grows the line to 11; replace would throw if from
  // lay past the end.
  const std::size_t from = static_cast<std::size_t>(col - 1);
  if (line.size() < from + text.size()) line.resize(from + text.size(), ' ');
  line.replace(from, text.size(), text);
}

// "$%.2f ": an exact half of a cent rounds away from zero.
std::string Money(double value) {
  std::string text(1, '$');
  text += FloatToFixed(value, 2);
  text += ' ';
  return text;
}

// "%.*f " with the precision display width - 4.
std::string FixedFloat(double value, int displayWidth) {
  // A display width of 10 gives 6 decimals; widths of 4 or less give none, as the clamp stops at
  // 0.
  return FloatToFixed(value, std::clamp(displayWidth - 4, 0, 30)) + " ";
}

// With the qualifier ' the text it's comes out as 'it''s'.
std::string Qualified(const std::string& text, char qualifier) {
  std::string out(1, qualifier);
  for (char c : text) {
    out += c;
    if (c == qualifier) out += c;
  }
  out += qualifier;
  return out;
}

std::string FixedLine(TDataSet& table, const TExportFormat& format, int lineWidth) {
  // The line starts as blanks, so the gaps between values need no padding of their own.
  std::string line(static_cast<std::size_t>(lineWidth), ' ');
  int col = 1;
  for (TField* field : FieldsOf(table)) {
    if (field->IsBlob()) continue;
    const bool qualified = field->DataType() == ftString && format.Qualifier != kNoQualifier;
    if (qualified) WriteAt(line, col++, std::string(1, format.Qualifier));
    std::string text;
    if (field->DataType() == ftFloat) {
      text = FixedFloat(field->IsNull() ? 0.0 : field->AsFloat(), field->DisplayWidth());
    } else if (field->DataType() == ftCurrency) {
      text = Money(field->IsNull() ? 0.0 : field->AsCurrency());
    } else {
      text = field->Text();
    }
    WriteAt(line, col, text);
    // The closing qualifier follows the text directly, not the end of the slot.
    if (qualified) WriteAt(line, col + static_cast<int>(text.size()), std::string(1, format.Qualifier));
    // Two qualified strings of display width 10: the first text starts at 2, col becomes 2 + 16 =
    // 18, so the second qualifier stands at 18 and its text at 19.
    col += field->DisplayWidth() + 6;
  }
  return line;
}

std::string DelimitedLine(TDataSet& table, const TExportFormat& format) {
  std::string line;
  const int last = table.FieldCount() - 1;
  for (int i = 0; i <= last; ++i) {
    TField* field = table.Fields()[i];
    if (field->IsBlob()) continue;
    const bool qualified = field->DataType() == ftString && format.Qualifier != kNoQualifier;
    std::string text;
    if (field->DataType() == ftCurrency) {
      text = Money(field->IsNull() ? 0.0 : field->AsCurrency());
    } else {
      text = field->Text();
    }
    line += qualified ? Qualified(text, format.Qualifier) : text;
    if (i != last) line += format.Delimiter;
  }
  return line;
}

// Restores the short date format and the table's position and controls on every exit.
class ExportPass {
 public:
  ExportPass(TDataSet& table, const std::string& dateOrder)
      : table_(table), savedDateFormat_(GlobalFormatSettings().ShortDateFormat) {
    // The format is process-wide, so it is saved first and changed before a field is asked for its
    // text.
    if (!dateOrder.empty()) GlobalFormatSettings().ShortDateFormat = ExportDateFormat(dateOrder);
    bookmark_ = table_.GetBookmark();
    table_.DisableControls();
  }
  ~ExportPass() {
    GlobalFormatSettings().ShortDateFormat = savedDateFormat_;
    // An exception leaving a destructor would end the program, so a bookmark that no longer leads
    // anywhere is swallowed. The move comes before EnableControls so that the controls do not
    // follow it.
    try {
      if (bookmark_ != nullptr) table_.GotoBookmark(bookmark_);
    } catch (...) {
      // The record it stood on is gone; the table stays where the pass left it.
    }
    table_.EnableControls();
    table_.FreeBookmark(bookmark_);
  }
  ExportPass(const ExportPass&) = delete;
  ExportPass& operator=(const ExportPass&) = delete;

 private:
  TDataSet& table_;
  std::string savedDateFormat_;
  TBookmark bookmark_ = nullptr;
};

}  // namespace

std::string ExportDateFormat(const std::string& dateOrder) {
  std::string out;
  for (char letter : dateOrder) {
    if (!out.empty()) out += '/';
    out += (letter == 'Y' || letter == 'y') ? std::string("YYYY") : std::string(1, letter);
  }
  return out;
}

std::vector<std::string> WriteExportLines(TDataSet& table, const TExportFormat& format, int maxRows) {
  ExportPass pass(table, format.DateOrder);
  // Two fields of display width 10 give 1 + 16 + 16 = 33 positions.
  int lineWidth = 1;
  for (TField* field : FieldsOf(table)) lineWidth += field->DisplayWidth() + 6;
  std::vector<std::string> lines;
  int count = 0;
  table.First();
  // count starts at 0 and only grows, so -1 never stops the loop and 0 yields no lines.
  while (count != maxRows && !table.Eof()) {
    lines.push_back(format.Fixed ? FixedLine(table, format, lineWidth) : DelimitedLine(table, format));
    ++count;
    table.Next();
  }
  return lines;
}

std::string BuildHeaderLine(TDataSet& table, const TExportFormat& format) {
  const bool qualified = format.Qualifier != kNoQualifier;
  if (format.Fixed) {
    int headerWidth = 1;
    for (TField* field : FieldsOf(table)) {
      // A name longer than its field's display width widens the line; the slots themselves still
      // advance by display width plus 6.
      headerWidth += std::max<int>(field->DisplayWidth(), static_cast<int>(field->FieldName().size())) + 6;
    }
    std::string line(static_cast<std::size_t>(headerWidth), ' ');
    int col = 1;
    for (TField* field : FieldsOf(table)) {
      if (qualified) WriteAt(line, col++, std::string(1, format.Qualifier));
      WriteAt(line, col, field->FieldName());
      if (qualified) {
        WriteAt(line, col + static_cast<int>(field->FieldName().size()), std::string(1, format.Qualifier));
      }
      col += field->DisplayWidth() + 6;
    }
    return line;
  }
  std::string line;
  const int last = table.FieldCount() - 1;
  for (int i = 0; i <= last; ++i) {
    const std::string& name = table.Fields()[i]->FieldName();
    line += qualified ? Qualified(name, format.Qualifier) : name;
    if (i != last) line += format.Delimiter;
  }
  return line;
}
