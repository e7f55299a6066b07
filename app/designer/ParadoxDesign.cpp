// Loading a Paradox table's design (see ParadoxDesign.h).
#include "app/designer/ParadoxDesign.h"

#include "app/designer/DesignModel.h"
#include "component/TableStructure.h"
#include "platform/core/StringList.h"
#include "platform/db/Field.h"
#include "platform/paradox/ParadoxTable.h"

// Reads a Paradox table into a TTableStructure through the same DesignFields and AddDesignIndex
// that serve the system's own tables, leaving defaults and limits empty. It returns false when no
// field or no index could be taken over, so the caller can supply an empty index entry.
bool LoadParadoxDesign(const std::string& fileName, TTableStructure& design, std::vector<std::string>& warnings) {
  TParadoxTable table;
  table.SetTableName(fileName);
  table.Open();
  const std::vector<TField*> valid = DesignFields(table, warnings);
  if (valid.empty()) return false;
  for (TField* field : valid) {
    TFieldType type = field->DataType();
    if (type == ftDate || type == ftTime) type = ftDateTime;
    design.AddNewField(field->FieldName(), type, type == ftString ? field->Size() : 0, field->Required(), "", "",
                       "");
  }
  // The primary index (empty name) comes first when the table has one.
  table.RefreshIndexDefs();
  for (const std::string& text : table.IndexWarnings()) warnings.push_back(text);
  bool added = false;
  for (const std::string& name : table.IndexNames()) {
    // One index taken over is enough for true; those refused have left their own warnings.
    if (AddDesignIndex(table, name, table.IndexDefs().Find(name).Fields(), design, warnings)) added = true;
  }
  if (!added) warnings.push_back("This table does not contain any indexes");
  return added;
}
