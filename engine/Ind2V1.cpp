// The old-format second-level index, held in memory whole (see Ind2V1.h).
//
// File failures leave as EInOutError, as in the current format, for the page-file code
// to report with its own texts.
#include "engine/Ind2V1.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "engine/EngineMessages.h"
#include "platform/core/LittleEndian.h"

TIndex2V1::TIndex2V1(std::string path, bool readOnly, TEngineFailures& failures)
    : path_(std::move(path)), readOnly_(readOnly), failures_(failures) {}

int TIndex2V1::Open() {
  ++changes_;
  file_ = FileSystem().Open(path_, readOnly_ ? FileOpenMode::ReadOnly : FileOpenMode::ReadWrite);
  const std::int64_t size = file_->Size();
  // A size of 20 leaves 4 bytes over and is refused, as is a file with more entries than a 32-bit
  // position can count. An empty file is accepted and gives zero entries.
  if (size % kEntrySize != 0 || size / kEntrySize > std::numeric_limits<std::int32_t>::max()) {
    file_.reset();
    throw Exception(EngineText::SecondLevelDamaged(path_));
  }
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(size));
  if (!raw.empty()) file_->ReadAt(0, raw.data(), raw.size());
  entries_.resize(raw.size() / kEntrySize);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entries_[i].Page = LittleEndian::Get32(raw.data() + kEntrySize * i);
    entries_[i].Record = LittleEndian::Get32(raw.data() + kEntrySize * i + 4);
  }
  count_ = static_cast<std::int32_t>(entries_.size());
  current_ = 0;
  open_ = true;
  return 0;
}

void TIndex2V1::Close() {
  ++changes_;
  file_.reset();
  // With the entries gone and the count at 0, later position checks fail and GetFirst and GetLast
  // answer with page 2 and record -1.
  entries_.clear();
  count_ = 0;
  open_ = false;
}

int TIndex2V1::Clear() {
  ++changes_;
  entries_.assign(1, TEntry{2, -1});
  count_ = 1;
  // Writing from 0 also cuts the file down to this single 8-byte entry.
  WriteFrom(0);
  current_ = 0;
  return 0;
}

void TIndex2V1::CheckPosition(std::int32_t position, const char* text) {
  // RaiseProcess does not return, so callers may index entries_ directly after this check.
  if (position < 0 || position >= count_) failures_.RaiseProcess(text);
}

void TIndex2V1::WriteFrom(std::int32_t position) {
  const auto from = static_cast<std::size_t>(position);
  // The position may equal the number of entries, as after deleting the last one; the buffer is
  // then empty, nothing is written and only the cut below takes effect. Deleting entry 4 of 5 this
  // way takes the file from 40 to 32 bytes.
  std::vector<std::uint8_t> raw((entries_.size() - from) * kEntrySize);
  for (std::size_t i = from; i < entries_.size(); ++i) {
    LittleEndian::Put32(raw.data() + kEntrySize * (i - from), entries_[i].Page);
    LittleEndian::Put32(raw.data() + kEntrySize * (i - from) + 4, entries_[i].Record);
  }
  const std::int64_t offset = static_cast<std::int64_t>(from) * kEntrySize;
  if (!raw.empty()) file_->WriteAt(offset, raw.data(), raw.size());
  // After an insert the write itself has extended the file to the right size, so the cut applies
  // only when the list became shorter.
  if (file_->Size() != static_cast<std::int64_t>(entries_.size()) * kEntrySize) {
    file_->Truncate(static_cast<std::int64_t>(entries_.size()) * kEntrySize);
  }
}

void TIndex2V1::Get(std::int32_t position, std::int32_t& page, std::int32_t& record) {
  CheckPosition(position, EngineText::kSecondLevelReadAccess);
  const TEntry& e = entries_[static_cast<std::size_t>(position)];
  page = e.Page;
  record = e.Record;
  current_ = position;
}

void TIndex2V1::GetKey(std::int32_t position, TKey& key) {
  CheckPosition(position, EngineText::kSecondLevelReadAccess);
  // The key is zero whatever the entry, but the position is still checked and becomes the current
  // one, as with Get.
  key = TKey{};
  current_ = position;
}

void TIndex2V1::Put(std::int32_t position, std::int32_t page, const std::uint8_t*,
                    std::int32_t record) {
  ++changes_;
  CheckPosition(position, EngineText::kSecondLevelWriteAccess);
  // The page is stored as given and not compared with the one the entry held, which is what lets
  // UpdateByPage change a page number through this method.
  entries_[static_cast<std::size_t>(position)] = TEntry{page, record};
  std::uint8_t raw[8];
  LittleEndian::PutWords(raw, {page, record});
  // The entry keeps its place and size, so its 8 bytes are written alone instead of everything up
  // to the end.
  file_->WriteAt(static_cast<std::int64_t>(position) * kEntrySize, raw, sizeof raw);
  current_ = position;
}

void TIndex2V1::UpdateByPage(std::int32_t page, std::int32_t newPage, const std::uint8_t*,
                             std::int32_t record) {
  ++changes_;
  for (std::int32_t q = 0; q < count_; ++q) {
    TEntry e = entries_[static_cast<std::size_t>(q)];
    if (e.Page != page) continue;
    // Negative arguments keep the old value. Put writes the entry, makes it current and raises the
    // change number a second time, which is harmless because callers only look for a difference.
    // The search ends at the first match.
    Put(q, newPage >= 0 ? newPage : e.Page, nullptr, record >= 0 ? record : e.Record);
    return;
  }
  failures_.RaiseProcess(EngineText::SecondLevelSearch(page));
}

void TIndex2V1::SearchStep(std::int32_t low, std::int32_t high, std::int32_t& middle,
                           std::int32_t& record, TKey& key, bool& hasKey) {
  if (low < 0 || high >= count_ || low > high) failures_.RaiseProcess(EngineText::kSecondLevelReadAccess);
  // Rounds up like the current format, so 3 and 4 give 4, but without moving to block boundaries.
  // The 64-bit sum avoids overflow.
  middle = static_cast<std::int32_t>((static_cast<std::int64_t>(low) + high + 1) / 2);
  std::int32_t page = 0;
  // Get also makes the middle entry current; its page number is not handed to the caller.
  Get(middle, page, record);
  key = TKey{};
  hasKey = false;
}

void TIndex2V1::Insert(std::int32_t position, std::int32_t page, const std::uint8_t*,
                       std::int32_t record) {
  ++changes_;
  // Position count_ is valid and appends.
  if (position < 0 || position > count_) failures_.RaiseProcess(EngineText::kSecondLevelWriteAccess);
  entries_.insert(entries_.begin() + position, TEntry{page, record});
  ++count_;
  // Every later entry moved by 8 bytes, so all are written again: inserting at 1 into three
  // entries writes 24 bytes from offset 8.
  WriteFrom(position);
  current_ = position;
}

void TIndex2V1::Delete(std::int32_t position) {
  ++changes_;
  CheckPosition(position, EngineText::kSecondLevelWriteAccess);
  entries_.erase(entries_.begin() + position);
  --count_;
  WriteFrom(position);
  // The entry that moved into the gap becomes current, or the new last one; -1 when none is left.
  current_ = std::min(position, count_ - 1);
}

int TIndex2V1::Renumber(std::vector<std::int32_t>& moved, std::vector<std::int32_t>& freePages) {
  ++changes_;
  std::unordered_map<std::int32_t, std::size_t> whereMoved;
  // When a page number appears twice in moved, emplace keeps the first index.
  for (std::size_t k = 0; k < moved.size(); ++k) whereMoved.emplace(moved[k], k);
  int changed = 0;
  for (TEntry& e : entries_) {
    const auto it = whereMoved.find(e.Page);
    if (it == whereMoved.end()) continue;
    const std::size_t k = it->second;
    // Removing the pair lets only the first entry naming the page take the free number.
    whereMoved.erase(it);
    e.Page = freePages.at(k);
    // The two numbers trade places: with moved {9, 4} and freePages {2, 3}, an entry naming page 4
    // gets page 3 and freePages becomes {2, 4}. Here moved itself stays unchanged.
    freePages[k] = moved[k];
    ++changed;
  }
  // Changed entries can lie anywhere in the list, so the whole file is written once after the
  // loop, and not at all when nothing matched.
  if (changed > 0) WriteFrom(0);
  return changed;
}
