// The new-table design: packed entries, template loading, renumbering and creation.
#include "app/assistants/TableDesign.h"

#include <filesystem>
#include <utility>

#include "component/SVImport.h"
#include "component/Sandrovel.h"
#include "component/TableStructure.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"

namespace {

// DLL_TableUtils' operation that deletes a closed table's file set.
constexpr std::int32_t kDeleteFileSet = 1;
// The largest key position that fits the eight bits an entry's packed number has for it.
constexpr int kMaxPosition = 255;

// Takes the line counted from 0, as the string list does, and reports it counted from 1.
[[noreturn]] void TemplateError(int line, const std::string& what) {
  throw ETemplateError(STemplateLineError + std::to_string(line + 1) + ": " + what);
}

// The values of comma-text line `line` of templates.
std::vector<std::string> LineValues(const TStringList& templates, int line) {
  if (line >= templates.Count()) TemplateError(line, "the line is missing");
  TStringList values;
  values.SetCommaText(templates[line]);
  std::vector<std::string> out;
  for (int i = 0; i < values.Count(); ++i) out.push_back(values[i]);
  return out;
}

std::int32_t LineInteger(const std::string& text, int line) {
  std::int32_t value = 0;
  if (!TryStrToInt(text, value)) TemplateError(line, "'" + text + "' is not a valid integer value");
  return value;
}

// Removes position `removed` from a key position: 0 stays 0, the removed one becomes 0,
// a later one moves down.
int Renumbered(int position, int removed) {
  // With entry 3 removed, position 3 becomes 0, 5 becomes 4 and 2 stays 2.
  if (position == 0 || position == removed) return 0;
  return position > removed ? position - 1 : position;
}

}  // namespace

TFieldType FieldTypeOfKind(int kind) {
  switch (kind) {
    case 1:
      return ftInteger;
    case 2:
      return ftFloat;
    case 3:
      return ftCurrency;
    case 4:
      return ftBoolean;
    case 5:
      return ftDateTime;
    case 6:
      return ftAutoInc;
    default:
      return ftString;
  }
}

std::string KindName(int kind) {
  return kind >= 0 && kind < static_cast<int>(TableTypeNames.size())
             ? TableTypeNames[static_cast<std::size_t>(kind)]
             : "";
}

std::string FitText(const std::string& text, int sectionWidth, int charWidth) {
  if (charWidth <= 0) return text;
  // With a width of 102 and characters 10 wide, 10 characters fit: a text of 10 is returned whole,
  // one of 12 becomes its first 8 and the dots.
  const int fits = (sectionWidth - 2) / charWidth;
  if (static_cast<int>(text.size()) <= fits) return text;
  const int kept = fits - 2;
  // A narrow section makes kept negative; cast unchanged to an unsigned size it would be huge and
  // keep the whole text, so it is held at 0 and only the dots remain.
  return text.substr(0, static_cast<std::size_t>(kept > 0 ? kept : 0)) + "...";
}

std::vector<std::string> TemplateNames(const TStringList& templates) {
  std::vector<std::string> names;
  for (int line = 0; line < templates.Count(); line += 3) names.push_back(templates[line]);
  return names;
}

const TDesignEntry& TTableDesign::Entry(int i) const {
  if (i < 0 || i >= Count()) RaiseListIndexError(i);
  return entries_[static_cast<std::size_t>(i)];
}

void TTableDesign::StartDesign() {
  entries_.clear();
  // The counter must go into the empty list first: the sort count, the index list and
  // DeleteField() all treat position 0 as the counter.
  PutField(STableCounter, kCounterKind, -1, true);
}

void TTableDesign::PutField(std::string_view name, int kind, int position, bool sort) {
  if (kind < 0 || kind > kCounterKind) kind = kTextKind;
  // PackEntry() fills only the low eight bits, so replacing an entry also drops the key positions
  // a template gave it.
  TDesignEntry entry{std::string(name), PackEntry(kind, sort)};
  if (position == -1) {
    entries_.push_back(std::move(entry));
    return;
  }
  if (position < 0 || position >= Count()) RaiseListIndexError(position);
  entries_[static_cast<std::size_t>(position)] = std::move(entry);
}

int TTableDesign::FindFieldName(std::string_view name) const {
  // Searching from the end finds the newest entry of a name. When a template repeats a name
  // already in the design, its sort entries therefore mark the field just appended, not the older
  // one.
  for (int i = Count() - 1; i >= 0; --i) {
    if (entries_[static_cast<std::size_t>(i)].Name == name) return i;
  }
  return -1;
}

bool TTableDesign::SortedFieldsOk() const {
  // The counter is counted up front and the loop skips it, so nine sorted fields pass and a tenth
  // fails.
  int sorted = 1;
  for (int i = 1; i < Count(); ++i) {
    if (EntrySorted(entries_[static_cast<std::size_t>(i)].Packed)) ++sorted;
  }
  return sorted <= kMaxSortedFields;
}

void TTableDesign::DeleteField(int position) {
  // Position 0 is refused too, which keeps the counter in place.
  if (position <= 0 || position >= Count()) RaiseListIndexError(position);
  entries_.erase(entries_.begin() + position);
  for (TDesignEntry& entry : entries_) {
    int second = Renumbered(EntryKeyPosition(entry.Packed, 2), position);
    int third = Renumbered(EntryKeyPosition(entry.Packed, 3), position);
    // Indexes() stops at the first 0, so a third key left behind an empty second would be lost.
    // Removing entry 3 from the keys 3 and 5 gives 0 and 4, swapped to 4 and 0.
    if (second == 0) std::swap(second, third);
    // The mask keeps the sort mark, the kind and the first position number; only the two key
    // positions are rewritten.
    entry.Packed = (entry.Packed & 0xFFFFu) | static_cast<std::uint32_t>(second) << 16 |
                   static_cast<std::uint32_t>(third) << 24;
  }
}

void TTableDesign::LoadTemplate(const TStringList& templates, int index) {
  if (index < 0) return;
  // Loading works on a copy that replaces this design after both lines have loaded, so an
  // exception midway leaves the list as it was.
  TTableDesign loaded = *this;
  const int fieldLine = 3 * index + 1;
  loaded.LoadTemplateFields(LineValues(templates, fieldLine), fieldLine);
  loaded.LoadSortEntries(LineValues(templates, fieldLine + 1), fieldLine + 1);
  *this = std::move(loaded);
}

void TTableDesign::LoadTemplateFields(const std::vector<std::string>& values, int line) {
  if (values.size() % 3 != 0) TemplateError(line, "the last field needs a name, a kind and a number");
  for (std::size_t i = 0; i < values.size(); i += 3) {
    const int kind = LineInteger(values[i + 1], line);
    LineInteger(values[i + 2], line);  // must be a number, has no use
    PutField(values[i], kind, -1, false);
  }
}

void TTableDesign::LoadSortEntries(const std::vector<std::string>& values, int line) {
  // Entries vary in length (name, count, then that many positions), so the step is made in the
  // body: a count of 2 moves i on by 4.
  for (std::size_t i = 0; i < values.size();) {
    const std::string& name = values[i];
    if (i + 1 >= values.size()) TemplateError(line, "the sort entry " + name + " has no count");
    const std::int32_t n = LineInteger(values[i + 1], line);
    // Has to come before the size comparison below, where a negative count would turn into a huge
    // unsigned number. The subtraction there cannot wrap, since a value at i + 1 is known to
    // exist.
    if (n < 0) TemplateError(line, "the sort entry " + name + " has a negative count");
    if (static_cast<std::size_t>(n) > values.size() - i - 2) {
      TemplateError(line, "the sort entry " + name + " does not have " + values[i + 1] + " positions");
    }
    // Positions 1 to 3 of the entry; any further ones do not fit and are dropped.
    std::int32_t p[3] = {0, 0, 0};
    // Every position is read and range-checked, including those past the third that are then
    // dropped.
    for (std::int32_t j = 0; j < n; ++j) {
      const std::int32_t value = LineInteger(values[i + 2 + static_cast<std::size_t>(j)], line);
      if (value < 0 || value > kMaxPosition) {
        TemplateError(line, "key position " + std::to_string(value) + " is outside 0 to 255");
      }
      if (j < 3) p[j] = value;
    }
    // Moves on before the continue below; otherwise an unknown name would be read again without
    // end.
    i += 2 + static_cast<std::size_t>(n);
    const int position = FindFieldName(name);
    if (position < 0) continue;  // a name the template has no field for
    // Only the second and third positions are checked against the list, because Indexes() looks
    // entries up by them. Count() covers the whole list, including entries that stood there before
    // the template.
    for (int key : {1, 2}) {
      if (p[key] >= Count()) {
        TemplateError(line,
                      "key position " + std::to_string(p[key]) + " of " + name + " is not in the field list");
      }
    }
    const std::uint32_t packed = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                 static_cast<std::uint32_t>(p[2]) << 16;
    TDesignEntry& entry = entries_[static_cast<std::size_t>(position)];
    // Keeps the kind, sets the sort mark and moves the three positions to bits 8 to 31. An integer
    // field (packed 2) with positions 0, 3, 0 becomes 0x30003: sorted, kind 1, second key at entry
    // 3.
    entry.Packed = (entry.Packed & 0xFFu) | 1u | packed << 8;
  }
}

std::vector<TDesignIndex> TTableDesign::Indexes() const {
  // The counter's index is written without looking at entry 0, so it is present even for an empty
  // list.
  std::vector<TDesignIndex> indexes{{STableCounter, {STableCounter}}};
  for (int i = 1; i < Count(); ++i) {
    const TDesignEntry& entry = entries_[static_cast<std::size_t>(i)];
    if (!EntrySorted(entry.Packed)) continue;
    TDesignIndex index{entry.Name, {entry.Name}};
    for (int key : {2, 3}) {
      const int position = EntryKeyPosition(entry.Packed, key);
      // Position 0 marks the end of the keys, so the counter can never be a further key field.
      if (position == 0) break;
      index.Fields.push_back(Entry(position).Name);
    }
    indexes.push_back(std::move(index));
  }
  return indexes;
}

void TTableDesign::CreateNewTable(const std::string& fileName) const {
  TSandrovel dataSet;
  TTableStructure structure(dataSet);
  // Whatever the structure refuses is raised here, before the call that creates the table.
  BuildStructure(structure);
  structure.CreateNewTable(fileName);
}

// Fills a throwaway structure by the same steps as CreateNewTable(), so both refuse the same
// designs.
void TTableDesign::CheckDesign() const {
  TSandrovel dataSet;
  TTableStructure structure(dataSet);
  BuildStructure(structure);
}

void TTableDesign::BuildStructure(TTableStructure& structure) const {
  // Fields go in before the indexes, whose key fields refer to them by name.
  for (const TDesignEntry& entry : entries_) {
    structure.AddNewField(entry.Name, FieldTypeOfKind(EntryKind(entry.Packed)), kDesignFieldSize, false, "",
                          "", "");
  }
  for (const TDesignIndex& index : Indexes()) {
    TStringList keyFields;
    for (const std::string& name : index.Fields) keyFields.Add(name);
    structure.AddNewIndex(index.Name, keyFields);
  }
  // Names that differ only in case would give a table no dataset can open.
  CheckFieldNamesForDataset(structure);
}

std::string DefinitionFileName(const std::string& fileName) {
  // An extension already there is replaced, not added to: "stock.txt" and "stock" both give
  // "stock.svi".
  return std::filesystem::path(fileName).replace_extension(".svi").string();
}

bool DeleteTableFileSet(const std::string& path) {
  // A path over 255 characters returns false before the engine is called, so nothing is deleted.
  if (path.size() > 255) return false;
  const sv_shortstr first = ToSVText(path);
  const sv_shortstr second = ToSVText("");
  SVBinding().DLL_TableUtils(0, &first, &second, kDeleteFileSet);
  std::error_code ec;
  // The engine's own result is not looked at; the outcome is read from the disk. If the existence
  // check itself fails, the answer is false, since the file may still be there.
  return !std::filesystem::exists(path, ec) && !ec;
}

void CheckTableOpens(const std::string& path) {
  TSandrovel dataSet;
  dataSet.SetTableName(path);
  dataSet.SetReadOnly(true);
  // This call is the test: its exception passes to the caller, and the local dataset is destroyed
  // on the way out.
  dataSet.Open();
  dataSet.Close();
}
