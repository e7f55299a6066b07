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

StoredValue::StoredValue(std::string_view name, const ValueData& value, std::uint32_t hash)
    : nameLength_(static_cast<std::uint32_t>(name.size())), number_(value.number), type_(value.type), hash_(hash) {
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

void StoredValue::TakeData(const StoredValue& later) {
  text_.resize(nameLength_);
  text_.append(later.Data());
  number_ = later.number_;
  type_ = later.type_;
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

void ValueList::Add(std::string_view name, const ValueData& value, std::uint32_t hash) {
  if (chunks_.empty() || chunks_.back().size() == kChunk) {
    chunks_.emplace_back();
    if (chunks_.size() > 1) chunks_.back().reserve(kChunk);
  }
  std::vector<StoredValue>& last = chunks_.back();
  // The first chunk grows by doubling up to a whole chunk, never past it.
  if (last.size() == last.capacity()) last.reserve(std::min(kChunk, std::max<std::size_t>(4, last.size() * 2)));
  last.emplace_back(name, value, hash);
  ++size_;
}

void ValueList::RemoveAt(std::size_t i) {
  for (std::size_t at = i; at + 1 < size_; ++at) (*this)[at] = std::move((*this)[at + 1]);
  KeepFirst(size_ - 1);
}

void ValueList::KeepFirst(std::size_t count) {
  while (size_ > count) {
    chunks_.back().pop_back();
    if (chunks_.back().empty()) chunks_.pop_back();
    --size_;
  }
}

// ---------------------------------------------------------------------------------
// The index of value names: open addressing with linear probing, at most half full. A
// slot holds a name's hash beside its position; the hash picks the slot, so the table
// grows without hashing a name again.

std::uint32_t NameIndex::Hash(std::string_view name) { return FoldedHash(name); }

namespace {
// The position held in `slots` under `hash` for which same(position) holds, or -1.
template <typename Same>
std::ptrdiff_t Probe(const std::vector<std::uint64_t>& slots, std::uint32_t hash, Same same) {
  if (slots.empty()) return -1;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t entry = slots[slot];
    if (entry == 0) return -1;
    const std::size_t position = static_cast<std::uint32_t>(entry) - 1;
    if ((entry >> 32) == hash && same(position)) return static_cast<std::ptrdiff_t>(position);
  }
}
}  // namespace

std::ptrdiff_t NameIndex::Find(const ValueList& values, std::string_view name, std::uint32_t hash) const {
  return Probe(slots_, hash, [&](std::size_t at) { return AnsiSameText(values[at].Name(), name); });
}

std::ptrdiff_t NameIndex::FindNameOf(const ValueList& values, std::size_t position, std::uint32_t hash) const {
  return Probe(slots_, hash, [&](std::size_t at) { return AnsiSameText(values[at].Name(), values[position].Name()); });
}

std::size_t NameIndex::Place(std::uint32_t hash, std::size_t position) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  while (slots_[slot] != 0) slot = (slot + 1) & mask;
  slots_[slot] = (std::uint64_t{hash} << 32) | (position + 1);
  return slot;
}

void NameIndex::Repoint(std::size_t slot, std::size_t position) {
  slots_[slot] = (slots_[slot] & 0xFFFFFFFF00000000ull) | (position + 1);
}

void NameIndex::Reserve(std::size_t count) {
  if (count * 2 <= slots_.size()) return;
  std::size_t size = std::max<std::size_t>(8, slots_.size());
  while (size < count * 2) size *= 2;
  // The entries placed again by the hashes they hold, in slot order: each lands at its
  // old slot or that slot plus the old size, so the copy walks both tables in step.
  std::vector<std::uint64_t> old(size, 0);
  old.swap(slots_);
  for (std::uint64_t entry : old)
    if (entry != 0) Place(static_cast<std::uint32_t>(entry >> 32), static_cast<std::uint32_t>(entry) - 1);
}

void NameIndex::Rebuild(const ValueList& values, std::size_t count) {
  std::size_t size = 8;
  while (size < count * 2) size *= 2;
  slots_.assign(size, 0);
  for (std::size_t i = 0; i < count; ++i) Place(values[i].Hash(), i);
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

const ValueList& KeyNode::Values() const {
  Settle();
  return values_;
}

const StoredValue* KeyNode::Value(std::string_view valueName) const {
  Settle();
  const std::ptrdiff_t at = index_.Find(values_, valueName, NameIndex::Hash(valueName));
  return at < 0 ? nullptr : &values_[static_cast<std::size_t>(at)];
}

void KeyNode::SetValue(std::string_view valueName, const ValueData& value) {
  values_.Add(valueName, value, NameIndex::Hash(valueName));
  // Unsettled values are at most as many as settled ones (and a few), so a name written
  // over and over never takes more than twice its memory.
  if (values_.size() - settled_ > std::max<std::size_t>(settled_, 64)) Settle();
}

bool KeyNode::DeleteValue(std::string_view valueName) {
  Settle();
  const std::ptrdiff_t at = index_.Find(values_, valueName, NameIndex::Hash(valueName));
  if (at < 0) return false;
  values_.RemoveAt(static_cast<std::size_t>(at));
  index_.Rebuild(values_, values_.size());
  settled_ = values_.size();
  return true;
}

void KeyNode::Settle() const {
  if (settled_ == values_.size()) return;
  const std::size_t count = values_.size() - settled_;
  index_.Reserve(values_.size());

  // The batch in the order of the slots where their probes start, by windows of slots
  // small enough to stay in the cache (a stable counting sort, so that the values
  // written under one name, which share a slot, keep the order they were written in).
  // Each carries its hash, so that a new name's value is not read again.
  struct Pending {
    std::uint32_t hash;
    std::uint32_t offset;  // in the batch
  };
  std::vector<Pending> written(count);
  for (std::size_t i = 0; i < count; ++i)
    written[i] = Pending{values_[settled_ + i].Hash(), static_cast<std::uint32_t>(i)};
  constexpr std::size_t kWindowBits = 12;
  const std::size_t windows = (index_.SlotCount() >> kWindowBits) + 1;
  std::vector<Pending> order;
  if (windows == 1 || count < 64) {
    order.swap(written);
  } else {
    order.resize(count);
    std::vector<std::size_t> start(windows + 1, 0);
    for (const Pending& p : written) ++start[(index_.HomeSlot(p.hash) >> kWindowBits) + 1];
    for (std::size_t w = 1; w <= windows; ++w) start[w] += start[w - 1];
    for (const Pending& p : written) order[start[index_.HomeSlot(p.hash) >> kWindowBits]++] = p;
  }

  // A name already indexed takes the later value's data and the later copy is dropped;
  // a new name is indexed where it stands now (its slot kept to repoint it if values
  // before it are dropped).
  std::vector<bool> dropped(count, false);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> placed;  // slot, batch offset
  placed.reserve(count);
  std::vector<std::uint32_t> moved(count);  // where each kept value goes
  try {
    for (const Pending& p : order) {
      const std::ptrdiff_t at = index_.FindNameOf(values_, settled_ + p.offset, p.hash);
      if (at >= 0) {
        values_[static_cast<std::size_t>(at)].TakeData(values_[settled_ + p.offset]);
        dropped[p.offset] = true;
      } else {
        placed.emplace_back(static_cast<std::uint32_t>(index_.Place(p.hash, settled_ + p.offset)), p.offset);
      }
    }
  } catch (...) {
    // Out of memory for a value's data: the batch stays unsettled (settling it again
    // gives the same values) and the index forgets it.
    index_.Rebuild(values_, settled_);
    throw;
  }

  if (placed.size() < count) {
    // The kept values close up in the order written, and their entries follow them.
    std::size_t to = settled_;
    for (std::size_t i = 0; i < count; ++i) {
      if (dropped[i]) continue;
      if (to != settled_ + i) values_[to] = std::move(values_[settled_ + i]);
      moved[i] = static_cast<std::uint32_t>(to++);
    }
    values_.KeepFirst(to);
    for (const auto& [slot, i] : placed) index_.Repoint(slot, moved[i]);
  }
  settled_ = values_.size();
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
