// Mapping of sources onto target fields (see FieldMapping.h).
#include "app/convert/FieldMapping.h"

#include <algorithm>

#include "platform/core/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

// Builds the mapping of sources onto target fields and turns it into the field map of an import.
// One of the two fill functions makes the model, ChooseSource changes a row of it, and
// BuildMapList reads it back as value indexes or field pairs. Item 0 is "no field", so item i
// stands for source i - 1, and row r belongs to target field r; the functions rely on both orders.
std::vector<std::string> ImportFieldLabels(const std::vector<std::string>& values) {
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < values.size(); ++i) {
    labels.push_back("Field " + IntToStr(static_cast<std::int64_t>(i) + 1) + " {" +
                     (values[i].empty() ? std::string("no data") : values[i]) + "}");
  }
  return labels;
}

TMappingModel FillTextMapping(const std::vector<std::string>& labels, TDataSet& target) {
  TMappingModel model;
  model.Items.push_back(kNoField);
  model.ItemNumbers.push_back(-1);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    model.Items.push_back(labels[i]);
    model.ItemNumbers.push_back(static_cast<int>(i));
  }
  for (int t = 0; t < target.FieldCount(); ++t) {
    // With three labels and five target fields, rows 0 to 2 take labels 0 to 2, and rows 3 and 4
    // get "no field" with -1.
    const bool hasLabel = static_cast<std::size_t>(t) < labels.size();
    model.Rows.push_back({hasLabel ? labels[t] : std::string(kNoField), hasLabel ? t : -1,
                          target.Fields()[t]->FieldName()});
  }
  return model;
}

TMappingModel FillTableMapping(TDataSet& source, TDataSet& target) {
  TMappingModel model;
  model.Items.push_back(kNoField);
  model.ItemNumbers.push_back(-1);
  for (int s = 0; s < source.FieldCount(); ++s) {
    model.Items.push_back(source.Fields()[s]->FieldName());
    model.ItemNumbers.push_back(s);
  }
  for (int t = 0; t < target.FieldCount(); ++t) {
    TField* field = target.Fields()[t];
    TField* match = source.FindField(field->FieldName());
    if (match != nullptr && match->DataType() == field->DataType()) {
      model.Rows.push_back({match->FieldName(), match->Index(), field->FieldName()});
    } else {
      model.Rows.push_back({kNoField, -1, field->FieldName()});
    }
  }
  return model;
}

void ChooseSource(TMappingModel& model, std::size_t row, std::size_t item) {
  // Items and ItemNumbers run in parallel, so one item number serves both; at() throws on a bad
  // index before the row is changed.
  model.Rows.at(row).Source = model.Items.at(item);
  model.Rows.at(row).SourceIndex = model.ItemNumbers.at(item);
}

TFieldMap BuildMapList(const TMappingModel& model, bool tableMode) {
  TFieldMap map;
  for (std::size_t r = 0; r < model.Rows.size(); ++r) {
    const TMapRow& row = model.Rows[r];
    if (tableMode) {
      if (row.SourceIndex != -1) map.Pairs.push_back({row.SourceIndex, static_cast<int>(r)});
    } else {
      // Found by text: a row holding item 2 stores 2 - 1 = 1, the second value of the line, and
      // "no field" at position 0 stores -1.
      const auto found = std::find(model.Items.begin(), model.Items.end(), row.Source);
      map.Values.push_back(found == model.Items.end() ? -2
                                                      : static_cast<int>(found - model.Items.begin()) - 1);
    }
  }
  return map;
}

bool IsPossibleMismatch(const TMapRow& row, std::size_t rowIndex, TDataSet& source, TDataSet& target) {
  // The range checks come first, as both indexes are used to fetch fields below.
  if (row.SourceIndex < 0 || row.SourceIndex >= source.FieldCount()) return true;
  if (static_cast<int>(rowIndex) >= target.FieldCount()) return true;
  const TField* from = source.Fields()[row.SourceIndex];
  const TField* to = target.Fields()[static_cast<int>(rowIndex)];
  if (from->DataType() != to->DataType()) return true;
  return from->DataType() == ftString && from->Size() > to->Size();
}
