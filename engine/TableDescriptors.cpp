// The descriptors of an open table (see TableDescriptors.h).
#include "engine/TableDescriptors.h"

#include "engine/FileOps.h"
#include "platform/core/Exception.h"

void TTableDescriptors::Assign(const TTableDefinition& def) {
  // The loops below append, so the old descriptors must go first; this also puts autoIncField_
  // back to -1 for a definition without a field of type A.
  Clear();
  // The `::` picks the free function, which the member of the same name would otherwise hide.
  versionTimesTen_ = ::VersionTimesTen(def.Header.Version);
  blobFlag_ = def.Header.BlobFlag != 0;
  // The field parameters (required flag, default, minimum and maximum) count from
  // version 2.0 on.
  const bool withParameters = versionTimesTen_ >= 20;
  for (std::size_t i = 0; i < def.Fields.size(); ++i) {
    const TDefField& f = def.Fields[i];
    fields_.push_back(ToFieldDef(f, withParameters));
    // With several such fields the last one's number stays.
    if (f.Letter == 'A') autoIncField_ = static_cast<std::int32_t>(i);
  }
  for (const TDefIndex& x : def.Indexes) indexes_.push_back({x.Name.Str(), x.KeyFields});
  recordSize_ = def.Header.RecordSize;
}

void TTableDescriptors::Clear() {
  fields_.clear();
  indexes_.clear();
  blobFlag_ = false;
  autoIncField_ = -1;
}

const TSVFieldDef& TTableDescriptors::FieldDef(int field) const {
  if (field < 0 || field >= FieldCount()) RaiseListIndexError(field);
  return fields_[static_cast<std::size_t>(field)];
}

// The view points into the stored name, so it holds only until the next Assign or Clear.
std::string_view TTableDescriptors::IndexName(int index) const {
  if (index < 0 || index >= IndexCount()) RaiseListIndexError(index);
  return indexes_[static_cast<std::size_t>(index)].Name;
}

int TTableDescriptors::IndexKeyFieldCount(int index) const {
  if (index < 0 || index >= IndexCount()) RaiseListIndexError(index);
  return static_cast<int>(indexes_[static_cast<std::size_t>(index)].KeyFields.size());
}

int TTableDescriptors::IndexKeyField(int index, int k) const {
  // IndexKeyFieldCount checks `index`, so it needs no test here; a negative `k` raises before
  // `index` is looked at.
  if (k < 0 || k >= IndexKeyFieldCount(index)) RaiseListIndexError(k);
  return indexes_[static_cast<std::size_t>(index)].KeyFields[static_cast<std::size_t>(k)];
}
