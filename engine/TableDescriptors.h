// The descriptors of an open table as its definition file gives them: one field
// descriptor (TSVFieldDef, SVcomm.h) per field, one index descriptor (its name and its
// key field numbers in key order) per index, the definition's version, its blob flag,
// the record size it states and the AutoInc field.
//
// They are taken from a definition that ReadDefinition (FileOps.h) has checked, so every
// key field number names a field. The accessors check their arguments as the class
// library's lists do: a number outside raises EListError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/SVcomm.h"

struct TTableDefinition;

class TTableDescriptors {
 public:
  // The descriptors of the checked definition `def`, in place of any held before.
  void Assign(const TTableDefinition& def);
  // No table: no fields, no indexes, no blob flag and no AutoInc field. The version and
  // the record size stay as the last definition stated them.
  void Clear();

  // Number of fields, and the descriptor of a field (REQUIRES: 0 <= field < FieldCount()).
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const TSVFieldDef& FieldDef(int field) const;
  const std::vector<TSVFieldDef>& Fields() const { return fields_; }
  // Number of indexes, and the name of an index (REQUIRES: 0 <= index < IndexCount()).
  int IndexCount() const { return static_cast<int>(indexes_.size()); }
  std::string_view IndexName(int index) const;
  // Key field numbers of an index in key order (REQUIRES: 0 <= index < IndexCount(),
  // 0 <= k < IndexKeyFieldCount(index)).
  int IndexKeyFieldCount(int index) const;
  int IndexKeyField(int index, int k) const;

  // True when the definition's blob flag is set.
  bool HasBlobFile() const { return blobFlag_; }
  // Truncate(definition version × 10): 40 for the current version.
  std::int32_t VersionTimesTen() const { return versionTimesTen_; }
  // The record size the definition states.
  std::int32_t RecordSize() const { return recordSize_; }
  // The field of type A, -1 when there is none.
  std::int32_t AutoIncField() const { return autoIncField_; }

 private:
  struct TIndexDescriptor {
    std::string Name;
    std::vector<std::int32_t> KeyFields;
  };

  std::vector<TSVFieldDef> fields_;
  std::vector<TIndexDescriptor> indexes_;
  bool blobFlag_ = false;
  std::int32_t versionTimesTen_ = 0;
  std::int32_t recordSize_ = 0;
  std::int32_t autoIncField_ = -1;
};
