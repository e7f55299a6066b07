// The registry store's key tree in memory (internal to the store): keys with their
// subkeys in name order and their values in first-written order, all found by name in
// any case (Windows-1252 folding).
//
// A hive may hold a million values, and the memory it takes is most of what writing
// and saving them costs, so a value is kept compactly (its name and data in one string,
// under half a RegValue with its name) in a list of chunks (no copies while it grows,
// one allocation per thousand values), and a key
// finds its values through an open-addressing table of their positions (a few bytes a
// value, no node of its own).
//
// A table of a million names is far larger than the processor's caches, and a name's
// slot is anywhere in it, so looking up each written name at once would cost a cache
// miss a write. A key therefore takes written values unchecked at the end of its list
// and settles them (a name written before takes the new data, the later copy goes)
// before anything reads the list, in the order of their slots, so that a large batch
// walks the table once from end to end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/Registry.h"

namespace registry_tree {

// The data of one value: a string's or expandable string's text, a binary value's
// bytes, or a multi-string's texts each after its length (4 bytes, little-endian); a
// dword's number apart.
struct ValueData {
  RegType type = RegType::String;
  std::uint32_t number = 0;
  std::string data;

  static ValueData From(const RegValue& value);
  static ValueData From(RegValue&& value);
};

// One value as a key keeps it: its name and its data in one string.
class StoredValue {
 public:
  // `hash` is NameIndex::Hash(name).
  StoredValue(std::string_view name, const ValueData& value, std::uint32_t hash);
  std::string_view Name() const { return std::string_view(text_).substr(0, nameLength_); }
  RegType Type() const { return type_; }
  std::uint32_t Number() const { return number_; }
  std::string_view Data() const { return std::string_view(text_).substr(nameLength_); }
  std::uint32_t Hash() const { return hash_; }
  // The texts of a multi-string.
  std::vector<std::string> Strings() const;
  // Replaces the data; the name stays as it is.
  void Assign(const ValueData& value);
  // Takes the type and data of `later`, a value written afterwards under the same name.
  void TakeData(const StoredValue& later);
  ValueData Copy() const;
  RegValue ToValue() const;

 private:
  std::string text_;
  std::uint32_t nameLength_;
  std::uint32_t number_;
  RegType type_;
  std::uint32_t hash_;
};

// A key's values by position: chunks of up to kChunk values, so that a growing list
// neither copies its values nor allocates for every few of them; a small list takes no
// more room than it needs.
class ValueList {
 public:
  static constexpr std::size_t kChunkBits = 10;
  static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;

  std::size_t size() const { return size_; }
  StoredValue& operator[](std::size_t i) { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
  const StoredValue& operator[](std::size_t i) const { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
  // Adds a value last.
  void Add(std::string_view name, const ValueData& value, std::uint32_t hash);
  // Removes the value at `i`; the later ones move down a place.
  void RemoveAt(std::size_t i);
  // Keeps the first `count` values.
  void KeepFirst(std::size_t count);

  class Iterator {
   public:
    Iterator(const ValueList& list, std::size_t at) : list_(&list), at_(at) {}
    const StoredValue& operator*() const { return (*list_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    const ValueList* list_;
    std::size_t at_;
  };
  Iterator begin() const { return Iterator(*this, 0); }
  Iterator end() const { return Iterator(*this, size_); }

 private:
  std::vector<std::vector<StoredValue>> chunks_;  // all full but the last
  std::size_t size_ = 0;
};

// The positions of a key's values by their names in any case.
class NameIndex {
 public:
  // The hash of a name in any case (never 0).
  static std::uint32_t Hash(std::string_view name);
  // The position in `values` of the value named `name` in any case, whose hash is
  // `hash`, or -1.
  std::ptrdiff_t Find(const ValueList& values, std::string_view name, std::uint32_t hash) const;
  // The same for the name of values[position], which is read only when an indexed name
  // has the same hash.
  std::ptrdiff_t FindNameOf(const ValueList& values, std::size_t position, std::uint32_t hash) const;
  // Makes room for `count` positions (the table at most half full).
  void Reserve(std::size_t count);
  // The number of slots (a power of two, or 0).
  std::size_t SlotCount() const { return slots_.size(); }
  // The slot where a probe for `hash` starts. REQUIRES SlotCount() > 0.
  std::size_t HomeSlot(std::uint32_t hash) const { return hash & (slots_.size() - 1); }
  // Indexes `position` under `hash` and returns its slot. REQUIRES room (Reserve) and
  // no position of the same name in the index.
  std::size_t Place(std::uint32_t hash, std::size_t position);
  // Points the entry in `slot` (from Place) at `position`, where its value has moved.
  void Repoint(std::size_t slot, std::size_t position);
  // Indexes the first `count` values afresh, forgetting every other entry.
  void Rebuild(const ValueList& values, std::size_t count);

 private:
  // A name's hash beside its position plus one (a key's values take far less than 2^32
  // positions' memory), so that a probe seldom looks at a value that is not the one
  // sought; 0 for a free slot.
  std::vector<std::uint64_t> slots_;
};

struct KeyNode {
  std::string name;
  std::vector<std::unique_ptr<KeyNode>> subkeys;  // sorted case-insensitively

  KeyNode* Find(std::string_view sub);
  KeyNode* FindOrAdd(std::string_view sub);
  bool Remove(std::string_view sub);
  // The values in first-written order.
  const ValueList& Values() const;
  const StoredValue* Value(std::string_view valueName) const;
  // Writes the value: a name already there keeps its place (and its case), a new one goes
  // last.
  void SetValue(std::string_view valueName, const ValueData& value);
  bool DeleteValue(std::string_view valueName);

 private:
  // Settles the values written since the last look (see the top of this file). Const
  // because it changes no value as a reader sees it.
  void Settle() const;

  // values_[0, settled_) have distinct names, each in index_; the rest are written values
  // not yet settled, in the order written.
  mutable ValueList values_;
  mutable NameIndex index_;
  mutable std::size_t settled_ = 0;
};

// The parts of a key path, root first ("A\\B\\" gives A and B).
using KeyPath = std::vector<std::string>;
KeyPath SplitKeyPath(std::string_view key);

// The node at `path` under `root`, or nullptr when some key on the way is missing.
KeyNode* Walk(KeyNode& root, const KeyPath& path);
// The node at `path` under `root`, created with the keys on the way where missing.
KeyNode* WalkCreating(KeyNode& root, const KeyPath& path);

}  // namespace registry_tree
