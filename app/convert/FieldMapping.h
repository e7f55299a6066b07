// Which source feeds which field of the target table: the mapping the guide shows on its
// mapping page (a list of sources to choose from and one row per target field) and the
// field map built from it for the preview and the import run.
//
// In a text import the sources are the values of a line, offered by labels such as
// "Field 2 {Smith}"; in a table import they are the source table's fields, each row
// carrying the chosen field's index.
#pragma once

#include <string>
#include <vector>

class TDataSet;

// The source that feeds nothing.
inline constexpr const char* kNoField = "no field";

// One row of the mapping: the source chosen for one target field.
struct TMapRow {
  std::string Source;    // a label, a source field name or "no field"
  int SourceIndex = -1;  // table modes: the source field's index, -1 for none
  std::string Target;    // the target field's name
};

// What the mapping page shows: the sources to choose from (item 0 is "no field") with
// their numbers (table modes: the field index, -1 for "no field"), and the rows, one per
// target field in field order.
struct TMappingModel {
  std::vector<std::string> Items;
  std::vector<int> ItemNumbers;
  std::vector<TMapRow> Rows;
};

// One copy of a table import: source field index to target field index.
struct TFieldPair {
  int Source = 0;
  int Target = 0;
  bool operator==(const TFieldPair&) const = default;
};

// The field map built from the mapping. Text import: one entry per target field, the
// index of the line value that feeds it, -1 for "no field" and -2 for a source text that
// is no longer among the items. Table modes: one pair per row that names a source field.
struct TFieldMap {
  std::vector<int> Values;
  std::vector<TFieldPair> Pairs;
};

// The labels of the values of a line: "Field 1 {abc}", or "Field 2 {no data}" for an
// empty value.
std::vector<std::string> ImportFieldLabels(const std::vector<std::string>& values);

// The mapping of a text import: the labels offered to the target fields in order (a
// target field past the last label gets "no field").
TMappingModel FillTextMapping(const std::vector<std::string>& labels, TDataSet& target);

// The mapping of a table import: each target field takes the source field of the same
// name (any case) when both have the same data type, else "no field".
TMappingModel FillTableMapping(TDataSet& source, TDataSet& target);

// Sets row's source to item `item` of the model (its text and number).
// REQUIRES 0 <= row < Rows.size() and 0 <= item < Items.size().
void ChooseSource(TMappingModel& model, std::size_t row, std::size_t item);

// The field map of the mapping (tableMode: pairs, else values).
TFieldMap BuildMapList(const TMappingModel& model, bool tableMode);

// Whether the row's source may not fit its target (table modes): no source field, a
// different data type, or a string source longer than the string target.
bool IsPossibleMismatch(const TMapRow& row, std::size_t rowIndex, TDataSet& source, TDataSet& target);
