// TTableStructure: the design of a new table (its fields and indexes), checked as it is
// entered and handed to the engine to create the table's file set.
//
// The design lives in the two definition lists the engine reads (TSVFieldList and
// TSVIndexList, SVcomm.h), so what the structure accepted is exactly what the engine
// writes. Every addition is checked first and refused with an ESVBError when it would
// give a table the engine cannot hold or would store differently from what was entered;
// a refused addition leaves the structure as it was.
//
// Limits checked: at most 75 fields, one AutoInc field, string fields of 0 to 255
// characters, at most 10 indexes of at most 10 fields each, and names and value texts of
// at most 63 characters (the definition file keeps no more, so a longer name could turn
// into a duplicate of another and a longer text into a different value). The first
// index is the table's primary index and is always stored without a name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/common/SVcomm.h"
#include "platform/core/Object.h"
#include "platform/core/StringList.h"
#include "platform/db/DBTypes.h"

class TSandrovel;

// Texts of the refusals.
inline constexpr const char* SSVOneAutoInc = "Error. Only one Auto-increment field allowed per table";
inline constexpr const char* SSVMaxFields = "Error. Maximum fields already entered";
inline constexpr const char* SSVDuplicateField = "Error. Duplicate Field Name -";
inline constexpr const char* SSVFieldNameTooLong = "Error. Field Name longer than 63 characters -";
// Followed by the field name: "Default value", "Minimum value" or "Maximum value" first.
inline constexpr const char* SSVFieldTextTooLong = " longer than 63 characters for field ";
// Around the field name.
inline constexpr const char* SSVUnknownFieldType = "Error. Field Type for Field ";
inline constexpr const char* SSVUnknownFieldTypeEnd = " unknown";
inline constexpr const char* SSVInvalidFieldSize = "Error. Invalid field size for field ";
inline constexpr const char* SSVMaxIndexes = "Error. Maximum indexes already entered";
inline constexpr const char* SSVTooManyIndexFields = "Error. Too many fields in this index";
inline constexpr const char* SSVDuplicateIndex = "Error, duplicate index name: ";
inline constexpr const char* SSVIndexNameTooLong = "Error, index name longer than 63 characters: ";
inline constexpr const char* SSVNoIndexFields = "Error, no fields entered for index ";
inline constexpr const char* SSVUnknownIndexField = "Error. Unknown Field Name -";
inline constexpr const char* SSVDuplicateIndexField = "Error, duplicate fields for index ";
inline constexpr const char* SSVInvalidStructure = "Error - invalid structure. Unable to create table";
inline constexpr const char* SSVInvalidFieldNumber = "Error - invalid field number";
inline constexpr const char* SSVInvalidIndexNumber = "Error - invalid index number";
inline constexpr const char* SSVNoNewTableName = "No table name specified for the new table";
inline constexpr const char* SSVTablePathTooLong = "Error - table path longer than 255 characters";

class TTableStructure;

// Raises EDatabaseError "Duplicate field name '<name>'", the error a dataset gives on
// opening the table, for the first field of design whose name repeats an earlier one
// without regard to case. The structure compares names exactly and so accepts such a
// design; a caller that creates the table for datasets checks this before it writes
// anything.
void CheckFieldNamesForDataset(const TTableStructure& design);

// The type letter a field of dataset type `type` is stored with: S I B F C D A L M G E,
// or 'X' for a type a table cannot hold (ftDate and ftDateTime both give D).
char DBFieldTypeToSVFieldType(TFieldType type);

// What ReadField gives back of one field of the design.
struct TTableFieldInfo {
  std::string Name;
  TFieldType FieldType = ftUnknown;
  int Size = 0;    // declared length of a string field, 0 for every other type
  int Offset = 0;  // 0: the engine lays the record out when it creates the table
  bool Required = false;
  std::string Default;  // empty when the type carries no default
  std::string Min;      // empty unless an integer, float or currency field has one
  std::string Max;
};

class TTableStructure : public TObject {
 public:
  // Field and index limits of a design.
  static constexpr int kMaxFields = 75;
  static constexpr int kMaxIndexes = 10;
  static constexpr int kMaxIndexFields = 10;
  static constexpr int kMaxStringSize = 255;
  static constexpr int kMaxNameLength = 63;

  // An empty design whose table is created through dataSet's engine handle (the dataset
  // need not be open). REQUIRES dataSet to outlive the structure.
  explicit TTableStructure(TSandrovel& dataSet) : dataSet_(dataSet) {}
  TTableStructure(const TTableStructure&) = delete;
  TTableStructure& operator=(const TTableStructure&) = delete;

  // Empties the design (fields, indexes and the AutoInc mark).
  void Clear();
  int GetFieldCount() const { return fields_.GetFieldCount(); }
  int GetIndexCount() const { return indexes_.GetIndexCount(); }

  // Appends a field after ValidateField. Texts the type cannot carry are dropped: a blob
  // field keeps no default, only integer, float and currency fields keep minimum and
  // maximum. Raises ESVBError (or the conversion error of a default or limit text that
  // does not convert); nothing is added then.
  void AddNewField(std::string_view name, TFieldType fieldType, int size, bool required,
                   std::string_view defaultText, std::string_view minText,
                   std::string_view maxText);
  // Appends an index on the named fields (in key order) after ValidateIndex. The first
  // index of the design is stored without a name whatever `name` says. Raises ESVBError;
  // nothing is added then.
  void AddNewIndex(std::string_view name, const TStringList& fieldNames);

  // Has the engine write the table's file set at `path` (its extension becomes ".svi")
  // and returns the number of definition records written minus one (fields + indexes).
  // REQUIRES at least one field and one index (ESVBError SSVInvalidStructure) and a path
  // of at most 255 characters (ESVBError SSVTablePathTooLong). An engine failure (a
  // folder that cannot be written, a table open elsewhere) raises ESandrovelError.
  std::int32_t CreateNewTable(std::string_view path);

  // Field i of the design. REQUIRES 0 <= i < GetFieldCount() (ESVBError
  // SSVInvalidFieldNumber).
  TTableFieldInfo ReadField(int i) const;
  // The name of index i (empty for the first) and, after clearing fieldNames, the names
  // of its key fields in key order. REQUIRES 0 <= i < GetIndexCount() (ESVBError
  // SSVInvalidIndexNumber).
  std::string ReadIndex(int i, TStringList& fieldNames) const;

 private:
  // The checks of one field / index, in the order their refusals take precedence.
  void ValidateField(std::string_view name, TFieldType fieldType, int size,
                     std::string_view defaultText, std::string_view minText,
                     std::string_view maxText) const;
  void ValidateIndex(std::string_view name, const TStringList& fieldNames) const;

  TSandrovel& dataSet_;
  bool autoIncPresent_ = false;
  TSVFieldList fields_;
  TSVIndexList indexes_;
};
