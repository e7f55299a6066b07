// Index definitions: the indexes a dataset's storage offers (name, the ";"-separated
// names of its key fields, options), as the dataset lists them for designers and tools.
// Names are unique ignoring case.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DBTypes.h"

class TIndexDef {
 public:
  TIndexDef(std::string name, std::string fields, TIndexOptions options)
      : name_(std::move(name)), fields_(std::move(fields)), options_(options) {}

  const std::string& Name() const { return name_; }
  const std::string& Fields() const { return fields_; }
  TIndexOptions Options() const { return options_; }

 private:
  std::string name_;
  std::string fields_;
  TIndexOptions options_;
};

class TIndexDefs {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES 0 <= index < Count() (EDatabaseError SFieldIndexError).
  const TIndexDef& operator[](int index) const;
  // REQUIRES a name not yet defined (EDatabaseError SDuplicateIndexName).
  void Add(std::string_view name, std::string_view fields, TIndexOptions options);
  void Clear() { items_.clear(); }
  int IndexOf(std::string_view name) const;
  // REQUIRES a defined name (EDatabaseError SIndexNotFound).
  const TIndexDef& Find(std::string_view name) const;

 private:
  std::vector<std::unique_ptr<TIndexDef>> items_;
};
