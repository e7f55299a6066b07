// The new-table assistant's design without a window: the list of fields with their
// packed kind, sort mark and further key positions, the templates of "Template.lst",
// and the creation of the table through the table structure.
//
// Every entry carries one 32-bit number:
//   bit 0       sort mark: the field gets an index of its own
//   bits 1-7    kind (0 to 6, TableTypeNames)
//   bits 8-15   first position number of a template sort entry (kept, not used)
//   bits 16-23  position of the second key field of the entry's index, 0 for none
//   bits 24-31  position of the third key field, 0 for none
// Positions are positions in the list. Entry 0 is always the table counter: an
// auto-increment field that carries the table's primary index.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/db/DBTypes.h"

class TStringList;
class TTableStructure;

// The kinds of field a design offers; the kind number is the position.
inline constexpr std::array<const char*, 7> TableTypeNames = {
    "Text data",       "Integers only",  "Any number value", "Currency values",
    "True/False data", "Date/Time data", "Table Counter"};
inline constexpr int kTextKind = 0;
inline constexpr int kCounterKind = 6;
inline constexpr const char* STableCounter = "Table Counter";
// Entries in a design, the counter included.
inline constexpr int kMaxDesignEntries = 25;
// Indexes of a design: the counter's and one per sorted field.
inline constexpr int kMaxSortedFields = 10;
// Every field is created with this size.
inline constexpr int kDesignFieldSize = 255;

// Begins the text of every template error, followed by the line number (from 1), ": "
// and what is wrong.
inline constexpr const char* STemplateLineError = "Error in Template.lst, line ";

// A template line that cannot be loaded; the message names the line.
class ETemplateError : public Exception {
 public:
  using Exception::Exception;
};

// The dataset field type a field of `kind` is created with (a string for any kind
// outside 0 to 6).
TFieldType FieldTypeOfKind(int kind);

// The packed number of a new entry: kind × 2, plus 1 when sorted. REQUIRES 0 <= kind <= 6.
constexpr std::uint32_t PackEntry(int kind, bool sort) {
  return static_cast<std::uint32_t>(kind) * 2 + (sort ? 1u : 0u);
}
constexpr bool EntrySorted(std::uint32_t packed) { return (packed & 1u) != 0; }
constexpr int EntryKind(std::uint32_t packed) { return static_cast<int>((packed >> 1) & 0x7Fu); }
// Key position 2 (bits 16-23) or 3 (bits 24-31).
constexpr int EntryKeyPosition(std::uint32_t packed, int key) {
  return static_cast<int>((packed >> (key == 2 ? 16 : 24)) & 0xFFu);
}

// The name a kind is shown with; "" for a kind outside 0 to 6.
std::string KindName(int kind);

// The text drawn for `text` in a column `sectionWidth` pixels wide when one character is
// `charWidth` pixels wide: the text itself when it has at most (sectionWidth - 2) /
// charWidth characters, else that count less two characters followed by "...".
std::string FitText(const std::string& text, int sectionWidth, int charWidth);

// The template names of the lines of "Template.lst": lines 0, 3, 6, ...
std::vector<std::string> TemplateNames(const TStringList& templates);

struct TDesignEntry {
  std::string Name;
  std::uint32_t Packed = 0;
  bool operator==(const TDesignEntry&) const = default;
};

// An index the created table gets: its name and key fields in key order.
struct TDesignIndex {
  std::string Name;
  std::vector<std::string> Fields;
  bool operator==(const TDesignIndex&) const = default;
};

class TTableDesign {
 public:
  int Count() const { return static_cast<int>(entries_.size()); }
  // REQUIRES 0 <= i < Count() (EListError otherwise).
  const TDesignEntry& Entry(int i) const;
  const std::vector<TDesignEntry>& Entries() const { return entries_; }

  void Clear() { entries_.clear(); }
  // Empties the list and appends the table counter (kind 6, sorted).
  void StartDesign();

  // Sets an entry to name with the packed number of kind and sort (no further key
  // fields): position >= 0 replaces that entry, -1 appends. A kind outside 0 to 6 is
  // taken as text. REQUIRES position -1 or 0 <= position < Count() (EListError).
  void PutField(std::string_view name, int kind, int position, bool sort);
  // The position of the last entry named exactly name (case counts); -1 when none.
  int FindFieldName(std::string_view name) const;
  // True when the counter and the sorted fields are at most kMaxSortedFields together.
  bool SortedFieldsOk() const;
  // Removes the entry at position and renumbers the key positions of the others: a
  // key field after it moves down by one, a key field that was the removed entry is
  // dropped (a third key field then becomes the second). REQUIRES 0 < position <
  // Count().
  void DeleteField(int position);

  // Appends template `index` of templates (lines 3k to 3k + 2): its fields unsorted,
  // then the sort marks and further key positions of its sort entries. The list is
  // changed only when the whole template loads; otherwise ETemplateError names the line
  // (a missing line, a short last field or sort entry, a number that is not an
  // integer, a negative count, a key position outside 0 to 255 or past the list). A
  // field kind outside 0 to 6 loads as text. Nothing happens for index -1.
  void LoadTemplate(const TStringList& templates, int index);

  // The indexes the table gets: "Table Counter" on the counter, then one per sorted
  // entry after it, named like it, on it and the entries at its key positions (up to
  // the first position 0).
  std::vector<TDesignIndex> Indexes() const;

  // Creates the table's file set at fileName through a table structure: every entry as
  // a field of its kind, size 255, not required, without default, minimum or maximum,
  // then Indexes(). Errors of the structure and the engine pass through (ESVBError,
  // ESandrovelError).
  void CreateNewTable(const std::string& fileName) const;
  // Raises what the table structure refuses of this design (ESVBError), the checks of
  // CreateNewTable without any file written.
  void CheckDesign() const;

 private:
  // Fills structure with the fields and indexes CreateNewTable creates.
  void BuildStructure(TTableStructure& structure) const;
  // Appends the fields of a template's field line (its comma-text values) / marks the
  // entries its sort line names; `line` is the line's number in the file for errors.
  void LoadTemplateFields(const std::vector<std::string>& values, int line);
  void LoadSortEntries(const std::vector<std::string>& values, int line);

  std::vector<TDesignEntry> entries_;
};

// fileName with the extension ".svi", the definition file the table structure writes.
std::string DefinitionFileName(const std::string& fileName);
// Deletes the file set of the closed table whose definition file is path; true when
// the definition file is gone afterwards.
bool DeleteTableFileSet(const std::string& path);
// Opens the table at path read-only and closes it again; raises what the dataset
// raises when it cannot be opened.
void CheckTableOpens(const std::string& path);
