// The checks of a new table's design and its creation through the engine.
#include "component/TableStructure.h"

#include <algorithm>
#include <string>
#include <vector>

#include "component/SVImport.h"
#include "component/Sandrovel.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DBConsts.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/IndexDefs.h"

namespace {

// Room for the stored form of any type a default or limit text is tried as: a string
// of up to 255 characters and its zero byte, or an 8-byte number.
constexpr std::size_t kScratchSize = 256 + 8;

std::string Concat(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string text(a);
  text += b;
  text += c;
  return text;
}

bool CarriesDefault(char letter) { return !IsBlobFieldType(letter); }

bool CarriesLimits(TFieldType type) {
  return type == ftInteger || type == ftFloat || type == ftCurrency;
}

// Converts `text` the way a new record's value would be, into a scratch value that is
// then dropped: a text that does not convert raises its conversion error here.
void TryConversion(std::string_view text, char letter, int size) {
  if (text.empty()) return;
  std::uint8_t scratch[kScratchSize] = {};
  std::uint8_t present = 0;
  StringToSVField(present, scratch, ShortString255::Cut(text), letter, size);
}

// The names of a ";"-separated field list, each without surrounding blanks; an empty
// name between two separators stays (and is refused as an unknown field).
TStringList SplitFieldNames(std::string_view names) {
  TStringList list;
  std::size_t pos = 0;
  while (pos <= names.size()) {
    const std::size_t semi = std::min(names.find(';', pos), names.size());
    const std::string name = Trim(names.substr(pos, semi - pos));
    if (!name.empty() || semi < names.size()) list.Add(name);
    pos = semi + 1;
  }
  return list;
}

void CheckTextLength(std::string_view text, const char* what, std::string_view field) {
  if (text.size() > static_cast<std::size_t>(TTableStructure::kMaxNameLength)) {
    throw ESVBError(Concat(std::string("Error. ") + what, SSVFieldTextTooLong, field));
  }
}

}  // namespace

char DBFieldTypeToSVFieldType(TFieldType type) {
  switch (type) {
    case ftString: return 'S';
    case ftInteger: return 'I';
    case ftBoolean: return 'B';
    case ftFloat: return 'F';
    case ftCurrency: return 'C';
    case ftDate:
    case ftDateTime: return 'D';
    case ftAutoInc: return 'A';
    case ftBlob: return 'L';
    case ftMemo: return 'M';
    case ftGraphic: return 'G';
    case ftFmtMemo: return 'E';
    default: return 'X';
  }
}

void CheckFieldNamesForDataset(const TTableStructure& design) {
  // The dataset's own field definitions refuse the name just as an open would.
  TFieldDefs names(nullptr);
  for (int i = 0; i < design.GetFieldCount(); ++i) names.Add(design.ReadField(i).Name, ftString);
}

void TTableStructure::Clear() {
  fields_.Clear();
  indexes_.Clear();
  autoIncPresent_ = false;
}

// ---- fields ---------------------------------------------------------------------

void TTableStructure::ValidateField(std::string_view name, TFieldType fieldType, int size,
                                    std::string_view defaultText, std::string_view minText,
                                    std::string_view maxText) const {
  if (fieldType == ftAutoInc && autoIncPresent_) throw ESVBError(SSVOneAutoInc);
  if (GetFieldCount() >= kMaxFields) throw ESVBError(SSVMaxFields);
  if (fields_.IndexOfName(name) >= 0) throw ESVBError(Concat(SSVDuplicateField, name));
  // A longer name would be cut in the definition file and could meet another there.
  if (name.size() > static_cast<std::size_t>(kMaxNameLength)) {
    throw ESVBError(Concat(SSVFieldNameTooLong, name));
  }
  const char letter = DBFieldTypeToSVFieldType(fieldType);
  if (letter == 'X') throw ESVBError(Concat(SSVUnknownFieldType, name, SSVUnknownFieldTypeEnd));
  if (letter == 'S' && (size < 0 || size > kMaxStringSize)) {
    throw ESVBError(Concat(SSVInvalidFieldSize, name));
  }
  // Only the texts the field keeps are checked: the others are dropped unseen.
  const bool keepsDefault = CarriesDefault(letter);
  const bool keepsLimits = CarriesLimits(fieldType);
  if (keepsDefault) CheckTextLength(defaultText, "Default value", name);
  if (keepsLimits) {
    CheckTextLength(minText, "Minimum value", name);
    CheckTextLength(maxText, "Maximum value", name);
  }
  if (keepsDefault) TryConversion(defaultText, letter, size);
  if (keepsLimits) {
    TryConversion(minText, letter, size);
    TryConversion(maxText, letter, size);
  }
}

void TTableStructure::AddNewField(std::string_view name, TFieldType fieldType, int size,
                                  bool required, std::string_view defaultText,
                                  std::string_view minText, std::string_view maxText) {
  ValidateField(name, fieldType, size, defaultText, minText, maxText);
  fields_.AddField(true, GetFieldCount(), ShortString255::Cut(name),
                   DBFieldTypeToSVFieldType(fieldType), size, 0, required,
                   ShortString255::Cut(defaultText), ShortString255::Cut(minText),
                   ShortString255::Cut(maxText));
  // Marked only once the field is in: a refused AutoInc field leaves room for another.
  if (fieldType == ftAutoInc) autoIncPresent_ = true;
}

TTableFieldInfo TTableStructure::ReadField(int i) const {
  if (i < 0 || i >= GetFieldCount()) throw ESVBError(SSVInvalidFieldNumber);
  TSVFieldDef def;
  fields_.Field(i, def);
  TTableFieldInfo info;
  info.Name = def.Name.Str();
  info.FieldType = OrdinalToDBFieldType(SVFieldTypeToOrdinal(def.FieldType));
  info.Size = def.Size;
  info.Offset = def.Offset;
  info.Required = def.Required != 0;
  info.Default = def.Default.Str();
  info.Min = def.Min.Str();
  info.Max = def.Max.Str();
  return info;
}

// ---- indexes --------------------------------------------------------------------

void TTableStructure::ValidateIndex(std::string_view name, const TStringList& fieldNames) const {
  if (GetIndexCount() >= kMaxIndexes) throw ESVBError(SSVMaxIndexes);
  if (fieldNames.Count() > kMaxIndexFields) throw ESVBError(SSVTooManyIndexFields);
  if (indexes_.IndexOfName(name) >= 0) throw ESVBError(Concat(SSVDuplicateIndex, name));
  if (name.size() > static_cast<std::size_t>(kMaxNameLength)) {
    throw ESVBError(Concat(SSVIndexNameTooLong, name));
  }
  if (fieldNames.Count() == 0) throw ESVBError(Concat(SSVNoIndexFields, name));
  for (int k = 0; k < fieldNames.Count(); ++k) {
    const std::string& field = fieldNames[k];
    if (fields_.IndexOfName(field) < 0) throw ESVBError(Concat(SSVUnknownIndexField, field));
    for (int j = 0; j < k; ++j) {
      if (fieldNames[j] == field) throw ESVBError(Concat(SSVDuplicateIndexField, name));
    }
  }
}

void TTableStructure::AddNewIndex(std::string_view name, const TStringList& fieldNames) {
  // The primary index goes without a name.
  const std::string_view used = GetIndexCount() == 0 ? std::string_view{} : name;
  ValidateIndex(used, fieldNames);
  TSVIndexList::FieldNumbers numbers;
  numbers.reserve(static_cast<std::size_t>(fieldNames.Count()));
  for (int k = 0; k < fieldNames.Count(); ++k) numbers.push_back(fields_.IndexOfName(fieldNames[k]));
  indexes_.AddIndex(true, GetIndexCount(), used, numbers);
}

std::string TTableStructure::ReadIndex(int i, TStringList& fieldNames) const {
  if (i < 0 || i >= GetIndexCount()) throw ESVBError(SSVInvalidIndexNumber);
  fieldNames.Clear();
  for (const int number : indexes_.IndexFields(i)) {
    TSVFieldDef def;
    fields_.Field(number, def);
    fieldNames.Add(def.Name.View());
  }
  return indexes_.IndexName(i).Str();
}

// ---- creation -------------------------------------------------------------------

std::int32_t TTableStructure::CreateNewTable(std::string_view path) {
  if (GetFieldCount() == 0 || GetIndexCount() == 0) throw ESVBError(SSVInvalidStructure);
  if (path.size() > 255) throw ESVBError(SSVTablePathTooLong);
  const sv_shortstr shortPath = ToSVText(path);
  return dataSet_.CreateTableFiles(shortPath, fields_, indexes_);
}

// ---- the dataset's own table creation ---------------------------------------------

void TSandrovel::CreateTable() {
  CheckInactive();
  if (tableName_.empty()) DatabaseError(SSVNoNewTableName);
  TTableStructure structure(*this);
  for (int i = 0; i < FieldDefs().Count(); ++i) {
    const TFieldDef& def = FieldDefs()[i];
    structure.AddNewField(def.Name(), def.DataType(), def.Size(), def.Required(), "", "", "");
  }
  for (int i = 0; i < IndexDefs().Count(); ++i) {
    const TIndexDef& def = IndexDefs()[i];
    structure.AddNewIndex(def.Name(), SplitFieldNames(def.Fields()));
  }
  structure.CreateNewTable(tableName_);
}
