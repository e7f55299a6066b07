// Index entries, the design loader of a table of this system, and the removal of a file
// set that a new design replaces.
#include "app/designer/DesignModel.h"

#include <algorithm>
#include <filesystem>

#include "component/Sandrovel.h"
#include "component/TableStructure.h"
#include "engine/common/SVcomm.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DBConsts.h"
#include "platform/db/Field.h"
#include "platform/db/FloatField.h"
#include "platform/db/IntegerField.h"
#include "app/common/TableFiles.h"

namespace fs = std::filesystem;

// Holds the parts of a table design that need no window: following renames in index keys, reading
// an existing table into a TTableStructure, and clearing away a file set. LoadTableDesign takes
// fields through DesignFields and then indexes through LoadIndexes and AddDesignIndex; both paths
// use AcceptedType, so an index cannot name a field whose type was refused. Whatever is left out
// is told in the warnings the caller passes in. RemoveTableForReplace asks the engine to delete a
// set and falls back to RemoveUnopenableSet, which goes by file names when the engine cannot open
// the table.
void RenameFieldInEntries(std::vector<TIndexEntry>& entries, const std::string& oldName,
                          const std::string& newName) {
  // The index moves on only when the entry stays. After an erase the next entry has slid into
  // position i and is looked at in the same place.
  for (std::size_t i = 0; i < entries.size();) {
    std::vector<std::string>& fields = entries[i].Fields;
    const auto at = std::find(fields.begin(), fields.end(), oldName);
    if (at != fields.end()) {
      if (newName.empty()) {
        fields.erase(at);
      } else {
        *at = newName;
      }
    }
    // Position 0 is the primary index, which stays even when its last field goes. With the keys
    // {A}, {A} and {A, B}, removing A leaves {} and {B}.
    if (i > 0 && fields.empty()) {
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

bool IsKeyFieldType(const std::string& typeText) {
  for (const char* blob : {"Untyped blob", "Graphic", "Memo", "Rich Memo"}) {
    if (SameText(typeText, blob)) return false;
  }
  return true;
}

namespace {

bool AcceptedType(TFieldType type) {
  switch (type) {
    case ftString: case ftInteger: case ftBoolean: case ftFloat: case ftCurrency: case ftDate:
    case ftTime: case ftDateTime: case ftAutoInc: case ftBlob: case ftMemo: case ftGraphic:
    case ftFmtMemo:
      return true;
    default:
      return false;
  }
}

// The limit texts of a field: none for a limit of 0.
void LimitTexts(const TField* field, std::string& minText, std::string& maxText) {
  if (field->DataType() == ftInteger) {
    const auto* integer = static_cast<const TIntegerField*>(field);
    if (integer->MinValue() != 0) minText = std::to_string(integer->MinValue());
    if (integer->MaxValue() != 0) maxText = std::to_string(integer->MaxValue());
  } else if (field->DataType() == ftFloat) {
    const auto* number = static_cast<const TFloatField*>(field);
    if (number->MinValue() != 0) minText = FloatToStr(number->MinValue());
    if (number->MaxValue() != 0) maxText = FloatToStr(number->MaxValue());
  } else if (field->DataType() == ftCurrency) {
    // Currency fields share the float field class but get two fixed decimals, so a limit of 12.5
    // becomes "12.50".
    const auto* number = static_cast<const TFloatField*>(field);
    if (number->MinValue() != 0) minText = FloatToFixed(number->MinValue(), 2);
    if (number->MaxValue() != 0) maxText = FloatToFixed(number->MaxValue(), 2);
  }
}

// The ";"-ended names of getIndexFields as a list.
std::vector<std::string> SplitFieldNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (std::size_t semi; (semi = text.find(';', start)) != std::string::npos; start = semi + 1) {
    // Empty parts are dropped, so "City;;Name;" gives City and Name, with or without the closing
    // semicolon.
    if (semi > start) names.push_back(text.substr(start, semi - start));
  }
  if (start < text.size()) names.push_back(text.substr(start));
  return names;
}

void LoadIndexes(TSandrovel& table, TTableStructure& design, std::vector<std::string>& warnings) {
  TStringList names;
  table.ListIndexNames(names);
  // The empty name selects the primary index. When the list has names but does not begin with the
  // empty one, it is put in front, because the design takes its first index as the primary one. An
  // empty list stays empty and no index is loaded.
  if (names.Count() > 0 && !names[0].empty()) names.Insert(0, "");
  for (int i = 0; i < names.Count(); ++i) {
    const std::string name = names[i];
    // The index must be selected first: getIndexFields is then asked for the key of the index in
    // force.
    table.SetIndexName(name);
    AddDesignIndex(table, name, table.getIndexFields(), design, warnings);
  }
}

}  // namespace

std::vector<TField*> DesignFields(TDataSet& table, std::vector<std::string>& warnings) {
  std::vector<TField*> valid;
  for (TField* field : table.Fields().List()) {
    if (AcceptedType(field->DataType())) {
      // The pointers are the dataset's own field objects, so the caller must be done with them
      // before the table is closed or opened again.
      valid.push_back(field);
    } else {
      warnings.push_back("Warning - field " + field->FieldName() + " is not a valid Sandrovel field type");
    }
  }
  if (valid.empty()) warnings.push_back("Error - no valid fields for new table");
  return valid;
}

bool AddDesignIndex(const TDataSet& table, const std::string& name, const std::string& keyFields,
                    TTableStructure& design, std::vector<std::string>& warnings) {
  TStringList keep;
  for (const std::string& fieldName : SplitFieldNames(keyFields)) {
    const TField* field = table.FindField(fieldName);
    // The null check has to come first, as a key may name a field the table does not have.
    if (field != nullptr && AcceptedType(field->DataType())) {
      keep.Add(fieldName);
    } else {
      warnings.push_back("Warning - field " + fieldName + " excluded from index " + name);
    }
  }
  if (keep.Count() == 0) {
    warnings.push_back("Index " + name + " does not contain any valid fields");
    return false;
  }
  design.AddNewIndex(name, keep);
  return true;
}

void LoadTableDesign(const std::string& fileName, TTableStructure& design, std::vector<std::string>& warnings) {
  TSandrovel table;
  table.SetTableName(fileName);
  table.SetReadOnlyOpen(true);
  table.Open();
  const std::vector<TField*> valid = DesignFields(table, warnings);
  // Without a usable field the indexes are not read either; DesignFields has already added the
  // error text.
  if (valid.empty()) return;
  for (TField* field : valid) {
    TFieldType type = field->DataType();
    // A design has one type for points in time, so date and time fields are both taken over as
    // date-time.
    if (type == ftDate || type == ftTime) type = ftDateTime;
    std::string minText, maxText;
    LimitTexts(field, minText, maxText);
    // The size is passed on for string fields; the other types get 0.
    design.AddNewField(field->FieldName(), type, type == ftString ? field->Size() : 0, field->Required(),
                       field->DefaultExpression(), minText, maxText);
  }
  LoadIndexes(table, design, warnings);
}

namespace {

// True for the extensions of a table's file set: the definition, data and blob files
// and the index files ".m<letter><1|2>".
bool IsSetExtension(const std::string& ext) {
  const std::string lower = LowerCase(ext);
  if (lower == ".svi" || lower == ".svd" || lower == ".blb") return true;
  // In lower case the letter and digit are checked by position: ".MB2" belongs to a set, ".mb3"
  // and ".m12" do not.
  return lower.size() == 4 && lower[1] == 'm' && lower[2] >= 'a' && lower[2] <= 'z' &&
         (lower[3] == '1' || lower[3] == '2');
}

}  // namespace

void RemoveSetFilesByNames(const std::string& definitionPath) {
  const fs::path definition(definitionPath);
  // A bare name such as "orders.svi" has no parent path, and an empty path cannot be listed, so
  // the current directory is named outright.
  const fs::path folder = definition.has_parent_path() ? definition.parent_path() : fs::path(".");
  const std::string stem = definition.stem().string();
  std::error_code error;
  // With the error code form an unreadable folder gives an end iterator instead of an exception,
  // and the loop does not run.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const fs::path& file = entry.path();
    if (!entry.is_regular_file(error)) continue;
    // The whole stem must match: for "orders.svi" the file "ORDERS.MA1" goes, while "orders2.svd"
    // stays.
    if (SameText(file.stem().string(), stem) && IsSetExtension(file.extension().string())) fs::remove(file, error);
  }
}

bool RemoveUnopenableSet(const std::string& path) {
  // A table that opens, or is refused because another user holds it, is a set the
  // engine knows: it is left as it is.
  try {
    TSandrovel table;
    table.SetTableName(path);
    table.Open();
    return false;
  } catch (const std::exception& e) {
    // The refusal is recognised by its text, built here from the same message and path. A failure
    // with another text counts as a set that cannot be opened, and its files are removed below.
    if (std::string(e.what()) == FmtMessage(SSVOpenExclusive, {path})) return false;
  }
  RemoveSetFilesByNames(path);
  return true;
}

TReplaceResult RemoveTableForReplace(const std::string& path) {
  // A result below 0 means the engine did not delete the set.
  if (TableFileOperation(tfDelete, path, "") >= 0) return TReplaceResult::Removed;
  // The engine refused: either someone holds the table or its definition is too
  // damaged to tell the set's files.
  return RemoveUnopenableSet(path) ? TReplaceResult::Removed : TReplaceResult::InUse;
}
