// The registry store's key tree: compact values, the index of a key's value names, and
// the walk along a key path.
#include "platform/machine/RegistryTree.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/core/Cp1252.h"

namespace registry_tree {

namespace {

void AppendLength(std::string& out, std::size_t length) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((length >> shift) & 0xFF);
}

std::size_t ReadLength(std::string_view in, std::size_t at) {
  std::size_t length = 0;
  for (int i = 0; i < 4; ++i) length |= std::size_t{static_cast<unsigned char>(in[at + i])} << (8 * i);
  return length;
}

// The capitals of the Windows-1252 bytes, as Cp1252Upper gives them, at hand for hashing.
const std::array<unsigned char, 256>& Capitals() {
  static const std::array<unsigned char, 256> capitals = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = Cp1252Upper(static_cast<unsigned char>(c));
    return table;
  }();
  return capitals;
}

// The 32-bit hash of a name folded to capitals (never 0).
std::uint32_t FoldedHash(std::string_view name) {
  const auto& capitals = Capitals();
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : name) {
    hash ^= capitals[static_cast<unsigned char>(c)];
    hash *= 1099511628211ull;
  }
  hash ^= hash >> 29;  // spread every byte over the bits kept
  hash *= 0xBF58476D1CE4E5B9ull;
  const auto folded = static_cast<std::uint32_t>(hash >> 32);
  return folded != 0 ? folded : 1;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Values

ValueData ValueData::From(const RegValue& value) {
  RegValue copy = value;
  return From(std::move(copy));
}

ValueData ValueData::From(RegValue&& value) {
  ValueData d;
  d.type = value.type;
  switch (value.type) {
    case RegType::String:
    case RegType::ExpandString:
      d.data = std::move(value.text);
      break;
    case RegType::Binary:
      d.data = std::move(value.bytes);
      break;
    case RegType::DWord:
      d.number = value.number;
      break;
    case RegType::MultiString:
      for (const std::string& s : value.strings) {
        AppendLength(d.data, s.size());
        d.data += s;
      }
      break;
  }
  return d;
}

StoredValue::StoredValue(std::string_view name, const ValueData& value)
    : nameLength_(static_cast<std::uint32_t>(name.size())), number_(value.number), type_(value.type) {
  text_.reserve(name.size() + value.data.size());
  text_.append(name);
  text_.append(value.data);
}

void StoredValue::Assign(const ValueData& value) {
  text_.resize(nameLength_);
  text_.append(value.data);
  number_ = value.number;
  type_ = value.type;
}

ValueData StoredValue::Copy() const {
  ValueData d;
  d.type = type_;
  d.number = number_;
  d.data = std::string(Data());
  return d;
}

std::vector<std::string> StoredValue::Strings() const {
  const std::string_view data = Data();
  std::vector<std::string> strings;
  for (std::size_t at = 0; at + 4 <= data.size();) {
    const std::size_t length = ReadLength(data, at);
    strings.emplace_back(data.substr(at + 4, length));
    at += 4 + length;
  }
  return strings;
}

RegValue StoredValue::ToValue() const {
  switch (type_) {
    case RegType::String:
      return RegValue::String(std::string(Data()));
    case RegType::ExpandString:
      return RegValue::ExpandString(std::string(Data()));
    case RegType::Binary:
      return RegValue::Binary(std::string(Data()));
    case RegType::DWord:
      return RegValue::DWord(number_);
    case RegType::MultiString:
      return RegValue::MultiString(Strings());
  }
  return RegValue();
}

// ---------------------------------------------------------------------------------
// The index of value names: open addressing with linear probing, at most half full. A
// slot holds a name's hash beside its position; the hash picks the slot, so the table
// grows without hashing a name again.

std::uint32_t NameIndex::Hash(std::string_view name) { return FoldedHash(name); }

std::ptrdiff_t NameIndex::Find(const ValueList& values, std::string_view name, std::uint32_t hash) const {
  if (slots_.empty()) return -1;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t entry = slots_[slot];
    if (entry == 0) return -1;
    const std::size_t position = static_cast<std::uint32_t>(entry) - 1;
    if ((entry >> 32) == hash && AnsiSameText(values[position].Name(), name))
      return static_cast<std::ptrdiff_t>(position);
  }
}

void NameIndex::Place(std::uint32_t hash, std::size_t position) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  while (slots_[slot] != 0) slot = (slot + 1) & mask;
  slots_[slot] = (std::uint64_t{hash} << 32) | (position + 1);
}

void NameIndex::AddLast(const ValueList& values, std::uint32_t hash) {
  if (values.size() * 2 > slots_.size()) {
    // Twice the size, the entries placed again by the hashes they hold.
    std::vector<std::uint64_t> old(std::max<std::size_t>(8, slots_.size() * 2), 0);
    old.swap(slots_);
    for (std::uint64_t entry : old)
      if (entry != 0) Place(static_cast<std::uint32_t>(entry >> 32), static_cast<std::uint32_t>(entry) - 1);
  }
  Place(hash, values.size() - 1);
}

void NameIndex::Rebuild(const ValueList& values) {
  std::size_t size = 8;
  while (size < values.size() * 2) size *= 2;
  slots_.assign(size, 0);
  for (std::size_t i = 0; i < values.size(); ++i) Place(FoldedHash(values[i].Name()), i);
}

// ---------------------------------------------------------------------------------
// Keys

namespace {
std::vector<std::unique_ptr<KeyNode>>::iterator LowerBound(std::vector<std::unique_ptr<KeyNode>>& subkeys,
                                                           std::string_view sub) {
  return std::lower_bound(subkeys.begin(), subkeys.end(), sub,
                          [](const std::unique_ptr<KeyNode>& node, std::string_view n) {
                            return AnsiCompareText(node->name, n) < 0;
                          });
}
}  // namespace

KeyNode* KeyNode::Find(std::string_view sub) {
  auto it = LowerBound(subkeys, sub);
  if (it != subkeys.end() && AnsiCompareText((*it)->name, sub) == 0) return it->get();
  return nullptr;
}

KeyNode* KeyNode::FindOrAdd(std::string_view sub) {
  auto it = LowerBound(subkeys, sub);
  if (it != subkeys.end() && AnsiCompareText((*it)->name, sub) == 0) return it->get();
  auto node = std::make_unique<KeyNode>();
  node->name = std::string(sub);
  return subkeys.insert(it, std::move(node))->get();
}

bool KeyNode::Remove(std::string_view sub) {
  auto it = LowerBound(subkeys, sub);
  if (it == subkeys.end() || AnsiCompareText((*it)->name, sub) != 0) return false;
  subkeys.erase(it);
  return true;
}

const StoredValue* KeyNode::Value(std::string_view valueName) const {
  const std::ptrdiff_t at = index.Find(values, valueName, NameIndex::Hash(valueName));
  return at < 0 ? nullptr : &values[static_cast<std::size_t>(at)];
}

void KeyNode::SetValue(std::string_view valueName, const ValueData& value) {
  const std::uint32_t hash = NameIndex::Hash(valueName);
  const std::ptrdiff_t at = index.Find(values, valueName, hash);
  if (at >= 0) {
    values[static_cast<std::size_t>(at)].Assign(value);
    return;
  }
  values.emplace_back(valueName, value);
  index.AddLast(values, hash);
}

bool KeyNode::DeleteValue(std::string_view valueName) {
  const std::ptrdiff_t at = index.Find(values, valueName, NameIndex::Hash(valueName));
  if (at < 0) return false;
  values.erase(values.begin() + at);
  index.Rebuild(values);
  return true;
}

// ---------------------------------------------------------------------------------
// Key paths

KeyPath SplitKeyPath(std::string_view key) {
  KeyPath parts;
  std::size_t start = 0;
  while (start <= key.size()) {
    std::size_t end = key.find('\\', start);
    if (end == std::string_view::npos) end = key.size();
    if (end > start) parts.emplace_back(key.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

KeyNode* Walk(KeyNode& root, const KeyPath& path) {
  KeyNode* node = &root;
  for (const std::string& part : path) {
    node = node->Find(part);
    if (!node) return nullptr;
  }
  return node;
}

KeyNode* WalkCreating(KeyNode& root, const KeyPath& path) {
  KeyNode* node = &root;
  for (const std::string& part : path) node = node->FindOrAdd(part);
  return node;
}

}  // namespace registry_tree
