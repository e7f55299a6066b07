// Loading a Paradox table's design (see ParadoxDesign.h).
#include "app/ParadoxDesign.h"

#include "component/TableStructure.h"
#include "platform/core/StringList.h"
#include "platform/db/Field.h"
#include "platform/paradox/ParadoxTable.h"

namespace {

// Builds a table design from a Paradox table: the fields first, then the indexes, since an index
// may only name fields that were taken over. One type test decides both which fields are copied
// and which index fields stay. Whatever is left out adds a text to the warnings, and loading goes
// on with the rest.
bool AcceptedType(TFieldType type) {
  switch (type) {
    case ftString:
    case ftInteger:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftAutoInc:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo: return true;
    default: return false;
  }
}

// Cuts the list at semicolons and drops empty pieces: "A;;B;" gives A and B.
std::vector<std::string> SplitFieldNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (std::size_t semi; (semi = text.find(';', start)) != std::string::npos; start = semi + 1) {
    if (semi > start) names.push_back(text.substr(start, semi - start));
  }
  if (start < text.size()) names.push_back(text.substr(start));
  return names;
}

}  // namespace

bool LoadParadoxDesign(const std::string& fileName, TTableStructure& design, std::vector<std::string>& warnings) {
  TParadoxTable table;
  table.SetTableName(fileName);
  table.Open();
  std::vector<TField*> valid;
  for (TField* field : table.Fields().List()) {
    if (AcceptedType(field->DataType())) {
      valid.push_back(field);
    } else {
      warnings.push_back("Warning - field " + field->FieldName() + " is not a valid Sandrovel field type");
    }
  }
  // An index needs a field, so without an accepted one the indexes are not read at all.
  if (valid.empty()) {
    warnings.push_back("Error - no valid fields for new table");
    return false;
  }
  for (TField* field : valid) {
    TFieldType type = field->DataType();
    // Dates and times both become date-time fields in the design.
    if (type == ftDate || type == ftTime) type = ftDateTime;
    design.AddNewField(field->FieldName(), type, type == ftString ? field->Size() : 0, field->Required(), "", "",
                       "");
  }
  // The primary index (empty name) comes first when the table has one.
  table.RefreshIndexDefs();
  for (const std::string& text : table.IndexWarnings()) warnings.push_back(text);
  bool added = false;
  for (const std::string& name : table.IndexNames()) {
    TStringList keep;
    for (const std::string& fieldName : SplitFieldNames(table.IndexDefs().Find(name).Fields())) {
      const TField* field = table.FindField(fieldName);
      // A name that matches no field is treated like a field of a refused type.
      if (field != nullptr && AcceptedType(field->DataType())) {
        keep.Add(fieldName);
      } else {
        warnings.push_back("Warning - field " + fieldName + " excluded from index " + name);
      }
    }
    // An index that lost some fields is still added with the rest: "A;B" without B becomes an
    // index on A alone.
    if (keep.Count() == 0) {
      warnings.push_back("Index " + name + " does not contain any valid fields");
    } else {
      design.AddNewIndex(name, keep);
      added = true;
    }
  }
  if (!added) warnings.push_back("This table does not contain any indexes");
  // False here means that no index was added; the fields are in the design all the same.
  return added;
}
