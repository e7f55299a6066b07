// The index page file, one index with its cursor and search, and the indexes of a table.
//
// Page layout (4096 bytes): offset 0 the entry count; offset 4 + 4 (i - 1) the record
// number of entry i (i = 1 .. 250); offset 1024 + 12 (i - 1) the key of entry i. The old
// format's 32-byte page is the same without keys: the count and entries 1 .. 7. Free
// pages have count 0 and the next free page in the first entry slot; page 0 holds the
// number of free pages and the first one.
//
// Every number read from the files is checked before it is used: page counts against
// the capacity, page numbers against the file, the free chain for repeats and for data
// pages, the second-level entries against the pages they name. A damaged file makes
// Open fail (the table's open status -4); at run time the "suggest rebuild" texts go to
// the process's last error. A data page whose check was deferred past the open is
// checked before its entries are first used; found damaged then, it raises the same
// text an open would have kept (naming the file and the check) as an index failure.
#include "engine/Ind1.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "engine/EngineMessages.h"
#include "engine/Ind2V1.h"
#include "platform/core/LittleEndian.h"

namespace {

// Thrown inside Open for a damaged file; caught there. `InSecondLevel` tells that the
// check found the second-level file at fault rather than the page file.
struct DamagedFile : Exception {
  explicit DamagedFile(std::string check, bool inSecondLevel = false)
      : Exception(std::move(check)), InSecondLevel(inSecondLevel) {}
  bool InSecondLevel;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// TPageCounts
// ---------------------------------------------------------------------------------------

void TPageCounts::Assign(std::vector<std::int32_t> counts) {
  counts_ = std::move(counts);
  Rebuild();
}

void TPageCounts::Rebuild() {
  const std::size_t n = counts_.size();
  // The list grows by a page at a time: room for it grows in steps, not by one each time.
  if (tree_.capacity() < n + 1) tree_.reserve(std::max(n + 1, 2 * tree_.capacity()));
  tree_.assign(n + 1, 0);
  total_ = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    tree_[i] += counts_[i - 1];
    total_ += counts_[i - 1];
    const std::size_t parent = i + (i & (~i + 1));
    if (parent <= n) tree_[parent] += tree_[i];
  }
}

void TPageCounts::Set(std::int32_t q, std::int32_t count) {
  const std::int64_t delta = static_cast<std::int64_t>(count) - At(q);
  counts_[static_cast<std::size_t>(q)] = count;
  total_ += delta;
  for (std::size_t i = static_cast<std::size_t>(q) + 1; i < tree_.size(); i += i & (~i + 1)) {
    tree_[i] += delta;
  }
}

// A list of zeros (the unchecked pages of an index whose pages are all checked) stays a
// tree of zeros: no rebuild.
void TPageCounts::Insert(std::int32_t q, std::int32_t count) {
  counts_.insert(counts_.begin() + q, count);
  if (total_ == 0 && count == 0) {
    tree_.push_back(0);
    return;
  }
  if (static_cast<std::size_t>(q) + 1 == counts_.size()) {
    // A page added at the end (records added in key order): its node sums the counts it
    // covers, the ones before it that the tree already holds and its own.
    const std::size_t i = counts_.size();
    const std::size_t low = i & (~i + 1);
    tree_.push_back(PrefixBefore(q) - PrefixBefore(static_cast<std::int32_t>(i - low)) + count);
    total_ += count;
    return;
  }
  Rebuild();
}

void TPageCounts::Erase(std::int32_t q) {
  const bool zero = total_ == 0;
  counts_.erase(counts_.begin() + q);
  if (zero) {
    tree_.pop_back();
    return;
  }
  Rebuild();
}

std::int64_t TPageCounts::PrefixBefore(std::int32_t q) const {
  std::int64_t sum = 0;
  for (std::size_t i = static_cast<std::size_t>(std::clamp<std::int32_t>(q, 0, Size())); i > 0;
       i -= i & (~i + 1)) {
    sum += tree_[i];
  }
  return sum;
}

// ---------------------------------------------------------------------------------------
// TInd1FOps: pages, free pages, table header
// ---------------------------------------------------------------------------------------

namespace {

std::int32_t Word(const std::uint8_t* raw, std::size_t at) { return LittleEndian::Get32(raw + at); }

void SetWord(std::uint8_t* raw, std::size_t at, std::int32_t v) { LittleEndian::Put32(raw + at, v); }

// Byte offsets of entry slot s (0-based) and of its key.
constexpr std::size_t RecordAt(int s) { return 4 + 4 * static_cast<std::size_t>(s); }
constexpr std::size_t KeyAt(int s) {
  return TInd1FOps::kKeyAreaOffset + static_cast<std::size_t>(kKeySize) * static_cast<std::size_t>(s);
}

const TKey kZeroKey{};

}  // namespace

void TInd1FOps::DecodePage(const std::uint8_t* raw, TPage& page) const {
  const int capacity = format_.Capacity;
  page.Count = Word(raw, 0);
  page.Records.fill(-1);
  page.Keys.fill(TKey{});
  for (int i = 0; i < capacity; ++i) {
    page.Records[static_cast<std::size_t>(i)] = Word(raw, RecordAt(i));
    if (format_.HasKeys) std::memcpy(page.Keys[static_cast<std::size_t>(i)].data(), raw + KeyAt(i), kKeySize);
  }
}

void TInd1FOps::FreePageImage(std::int32_t next, std::uint8_t* raw) const {
  std::memset(raw, 0, static_cast<std::size_t>(format_.PageSize));
  for (int i = 0; i < format_.Capacity; ++i) SetWord(raw, RecordAt(i), i == 0 ? next : -1);
}

void TInd1FOps::ClearReserved(std::uint8_t* raw) const {
  if (!format_.HasKeys) return;
  const std::size_t entriesEnd = RecordAt(format_.Capacity);
  const std::size_t keysEnd = KeyAt(format_.Capacity);
  std::memset(raw + entriesEnd, 0, kKeyAreaOffset - entriesEnd);
  std::memset(raw + keysEnd, 0, static_cast<std::size_t>(format_.PageSize) - keysEnd);
}

std::int64_t TInd1FOps::PagesInFile() { return file_->Size() / format_.PageSize; }
std::int64_t TInd1FOps::FileRecords() {
  try {
    return file_ ? file_->Size() / format_.FileRecordSize : 0;
  } catch (const Exception&) {
    return 0;
  }
}

void TInd1FOps::RaiseReadError() { host_.RaiseProcess(EngineText::kIndexRead); }

void TInd1FOps::ReadPage(std::int32_t p) {
  if (p == bufferPage_) return;
  bufferPage_ = -1;
  // A page past the file's end fails as a short read: no size query per page.
  if (p < 0) RaiseReadError();
  const std::int64_t offset = static_cast<std::int64_t>(p) * format_.PageSize;
  const auto size = static_cast<std::size_t>(format_.PageSize);
  const std::uint8_t* raw = nullptr;
  try {
    raw = file_->View(offset, size);
    if (raw == nullptr) {
      file_->ReadAt(offset, readBuffer_.data(), size);
      raw = readBuffer_.data();
    }
  } catch (const EInOutError&) {
    RaiseReadError();
  }
  const std::int32_t count = Word(raw, 0);
  if (count < 0 || count > format_.Capacity) RaiseReadError();
  view_ = raw;
  bufferPage_ = p;
}

std::int32_t TInd1FOps::PageCount() const { return Word(view_, 0); }
std::int32_t TInd1FOps::PageRecord(int slot) const { return Word(view_, RecordAt(slot)); }
const std::uint8_t* TInd1FOps::PageKey(int slot) const {
  return format_.HasKeys ? view_ + KeyAt(slot) : kZeroKey.data();
}

void TInd1FOps::WritePage(std::int32_t p, const std::uint8_t* raw) {
  if (p < 0) host_.RaiseProcess(EngineText::IndexPageNumberInvalid(file_->Path(), p));
  const auto size = static_cast<std::size_t>(format_.PageSize);
  try {
    file_->WriteAt(static_cast<std::int64_t>(p) * format_.PageSize, raw, size);
  } catch (const EInOutError&) {
    const std::int32_t held = bufferPage_;
    if (p == bufferPage_) bufferPage_ = -1;  // the file holds some part of the write
    host_.RaiseProcess(EngineText::IndexWrite(p, held));
  }
  if (p == bufferPage_) {
    // The buffer shows what the page holds now: the page-file image took the write when
    // it holds the page, else a copy is kept.
    const std::int64_t offset = static_cast<std::int64_t>(p) * format_.PageSize;
    const std::uint8_t* held = file_->HeldBlock(offset / kPageSize);
    if (held != nullptr) {
      view_ = held + offset % kPageSize;
    } else {
      std::memcpy(readBuffer_.data(), raw, size);
      view_ = readBuffer_.data();
    }
  }
}

void TInd1FOps::WritePageRun(std::int32_t first, std::int32_t count, const std::uint8_t* pages) {
  if (count == 1) {
    WritePage(first, pages);
    return;
  }
  const auto size = static_cast<std::size_t>(format_.PageSize) * static_cast<std::size_t>(count);
  // The buffer's page may be one of those written: it is read again when next needed.
  const std::int32_t held = bufferPage_;
  bufferPage_ = -1;
  try {
    file_->WriteAround(static_cast<std::int64_t>(first) * format_.PageSize, pages, size);
  } catch (const EInOutError&) {
    host_.RaiseProcess(EngineText::IndexWrite(first, held));
  }
}

// The count word (and first slot) of page p, read directly; the buffer is untouched.
// From the image when it holds the page, else from the file past the image: the free
// pages this follows lie at the file's end, where nothing else may read, and loading
// the image's slab there for eight bytes would read and hold a hundred times more.
std::int32_t TInd1FOps::ReadPageCount(std::int32_t p, std::int32_t* firstSlot) {
  std::uint8_t raw[8];
  const std::int64_t offset = static_cast<std::int64_t>(p) * format_.PageSize;
  const std::int64_t within = offset % kPageSize;
  try {
    const std::uint8_t* held = file_->HeldBlock(offset / kPageSize);
    if (held != nullptr && within + static_cast<std::int64_t>(sizeof raw) <= kPageSize) {
      std::memcpy(raw, held + within, sizeof raw);
    } else if (file_->ReadSomeAround(offset, raw, sizeof raw) != sizeof raw) {
      RaiseReadError();
    }
  } catch (const EInOutError&) {
    RaiseReadError();
  }
  std::int32_t words[2];
  LittleEndian::GetWords(raw, words);
  if (firstSlot != nullptr) *firstSlot = words[1];
  return words[0];
}

TIndexTableHeader TInd1FOps::ReadTableHeader() {
  std::uint8_t raw[12];
  try {
    file_->ReadAt(format_.PageSize, raw, sizeof raw);
  } catch (const EInOutError&) {
    RaiseReadError();
  }
  std::int32_t words[3];
  LittleEndian::GetWords(raw, words);
  return TIndexTableHeader{words[0], words[1], words[2]};
}

namespace {

// The close witness's mark and its place: five words behind the table header, inside
// the 32 bytes of an old-format page too.
constexpr std::int32_t kWitnessMark = 0x57435653;  // "SVCW"
constexpr std::size_t kWitnessAt = 12;

}  // namespace

bool TInd1FOps::ReadCloseWitness(TCloseWitness& witness) {
  std::uint8_t raw[20];
  try {
    file_->ReadAt(format_.PageSize + static_cast<std::int64_t>(kWitnessAt), raw, sizeof raw);
  } catch (const EInOutError&) {
    RaiseReadError();
  }
  std::int32_t words[5];
  LittleEndian::GetWords(raw, words);
  if (words[0] != kWitnessMark) return false;
  witness.RecordCount = words[1];
  witness.Header = TIndexTableHeader{words[2], words[3], words[4]};
  return true;
}

void TInd1FOps::WriteCloseWitness(const TCloseWitness& witness) {
  WriteWitnessWords({kWitnessMark, witness.RecordCount, witness.Header.FreeCount,
                     witness.Header.FirstFree, witness.Header.NextAutoInc});
}

void TInd1FOps::ClearCloseWitness() { WriteWitnessWords({0, 0, 0, 0, 0}); }

void TInd1FOps::WriteWitnessWords(const std::int32_t (&words)[5]) {
  std::uint8_t raw[20];
  LittleEndian::PutWords(raw, {words[0], words[1], words[2], words[3], words[4]});
  try {
    file_->WriteAt(format_.PageSize + static_cast<std::int64_t>(kWitnessAt), raw, sizeof raw);
  } catch (const EInOutError&) {
    host_.RaiseProcess(EngineText::IndexWrite(1, bufferPage_));
  }
}

void TInd1FOps::WriteTableHeader(const TIndexTableHeader& header) {
  std::uint8_t raw[12];
  LittleEndian::PutWords(raw, {header.FreeCount, header.FirstFree, header.NextAutoInc});
  try {
    file_->WriteAt(format_.PageSize, raw, sizeof raw);
  } catch (const EInOutError&) {
    host_.RaiseProcess(EngineText::IndexWrite(1, bufferPage_));
  }
}

// Takes the first free page; with none, four pages are first appended to the file.
std::int32_t TInd1FOps::AllocatePage() {
  if (freePages_.empty()) {
    const auto start = static_cast<std::int32_t>(PagesInFile());
    for (std::int32_t i = 0; i < 4; ++i) {
      const std::int32_t p = start + i;
      TRawPage raw;
      FreePageImage(i < 3 ? p + 1 : -1, raw.data());
      try {
        file_->WriteAt(static_cast<std::int64_t>(p) * format_.PageSize, raw.data(),
                       static_cast<std::size_t>(format_.PageSize));
      } catch (const EInOutError& e) {
        host_.RaiseProcess(EngineText::IndexAppend(e.ErrorNumber(), p, bufferPage_));
      }
      freePages_.push_back(p);
    }
  }
  const std::int32_t p = freePages_.front();
  freePages_.erase(freePages_.begin());
  return p;
}

void TInd1FOps::ReturnPage(std::int32_t p) {
  if (std::find(freePages_.begin(), freePages_.end(), p) != freePages_.end()) {
    host_.RaiseProcess(EngineText::kIndexListAppend);
  }
  freePages_.push_back(p);
}

// Follows the chain from page 0. A link to page 0 or 1 or outside the file, to a data
// page or to a page whose count is not 0 ends the walk: the chain on disk is written
// only at close, so after a process ended without closing it may lead into pages that
// became data pages since (the consistency check then rescans). A page reached twice
// cannot come from a stale chain: it means a damaged file.
void TInd1FOps::LoadFreeList(const TPageSet& dataPages) {
  freePages_.clear();
  const std::int64_t pages = PagesInFile();
  std::int32_t next = -1;
  const std::int32_t count = ReadPageCount(0, &next);
  if (count <= 0) return;
  TPageSet seen(pages);
  for (std::int64_t i = 0; i < count; ++i) {
    if (next < 2 || next >= pages || dataPages.Contains(next)) break;
    if (!seen.Insert(next)) throw DamagedFile(EngineText::IndexCheck::FreeChainLoops(next));
    std::int32_t link = -1;
    if (ReadPageCount(next, &link) != 0) break;
    freePages_.push_back(next);
    next = link;
  }
}

// Every page from 2 to the end that is not a data page is free, whatever it holds: no
// entry is reached through it. (A page compaction cut short leaves copies of moved pages
// behind, and a split cut short a page never listed; both are free.)
void TInd1FOps::RescanFreePages(const TPageSet& dataPages) {
  freePages_.clear();
  const std::int64_t pages = PagesInFile();
  for (std::int64_t p = 2; p < pages; ++p) {
    const auto page = static_cast<std::int32_t>(p);
    if (!dataPages.Contains(page)) freePages_.push_back(page);
  }
}

void TInd1FOps::WriteFreeChain() {
  std::sort(freePages_.begin(), freePages_.end());
  std::uint8_t raw[8];
  LittleEndian::PutWords(raw, {static_cast<std::int32_t>(freePages_.size()),
                               freePages_.empty() ? -1 : freePages_.front()});
  file_->WriteAt(0, raw, sizeof raw);
  for (std::size_t i = 0; i < freePages_.size(); ++i) {
    LittleEndian::PutWords(raw, {0, i + 1 < freePages_.size() ? freePages_[i + 1] : -1});
    file_->WriteAt(static_cast<std::int64_t>(freePages_[i]) * format_.PageSize, raw, sizeof raw);
    if (freePages_[i] == bufferPage_) bufferPage_ = -1;
  }
}

// ---------------------------------------------------------------------------------------
// TIndex: open, close, checks, compaction
// ---------------------------------------------------------------------------------------

int TIndex::Open(const std::string& pagePath, const std::string& secondLevelPath,
                 int versionTimesTen, bool readOnly) {
  CloseFiles();
  openFailure_.clear();
  try {
    versionTimesTen_ = versionTimesTen;
    readOnly_ = readOnly;
    if (versionTimesTen < 30) {
      format_ = kOldFormat;
      second_ = std::make_unique<TIndex2V1>(secondLevelPath, readOnly, host_);
    } else {
      format_ = kCurrentFormat;
      second_ = std::make_unique<TKeyBufSecondIndex>(secondLevelPath, readOnly);
    }
    second_->Open();
    secondPath_ = secondLevelPath;
    file_ = std::make_unique<TCachedFile>(
        FileSystem().Open(pagePath, readOnly ? FileOpenMode::ReadOnly : FileOpenMode::ReadWrite),
        kPageSize, imageLimit_);
    bufferPage_ = -1;
    scratch_.assign(static_cast<std::size_t>(std::max(host_.RecordSize(), 1)), 0);
    TPageSet dataPages(PagesInFile());
    CheckDataPages(dataPages);
    LoadFreeList(dataPages);
    if (!readOnly) {
      const std::int64_t live = PagesInFile() - static_cast<std::int64_t>(freePages_.size());
      if (live != second_->Count() + 2) {
        RescanFreePages(dataPages);
        WriteFreeChain();
      }
      if (freePages_.size() >= 6) Compact(dataPages);
    }
    // Every data page starts unchecked; the first is checked now (navigation starts
    // there), the others now or when first read.
    const std::int32_t count = second_->Count();
    counts_.Assign(std::vector<std::int32_t>(static_cast<std::size_t>(count), 0));
    unchecked_.Assign(std::vector<std::int32_t>(static_cast<std::size_t>(count), 1));
    uncheckedEntries_ = 0;
    entriesKnown_ = false;
    CheckPages(0, deferChecks_ ? 1 : count);
    cursorQ_ = 0;
    cursorPos_ = 1;
    savedQ_ = 0;
    savedPos_ = -1;
    open_ = true;
    return 1;
  } catch (const DamagedFile& e) {
    openFailure_ = EngineText::IndexFileDamaged(e.InSecondLevel ? secondLevelPath : pagePath, e.Message());
  } catch (const Exception& e) {
    openFailure_ = EngineText::IndexFileUnusable(pagePath, e.Message());
  } catch (const std::exception& e) {
    openFailure_ = EngineText::IndexFileUnusable(pagePath, e.what());
  } catch (...) {
    openFailure_ = EngineText::IndexFileUnusable(pagePath, EngineText::IndexCheck::kUnknownFailure);
  }
  CloseFiles();
  return -1;
}

// The second level must list at least one page, each a page of the file from 2 on,
// none twice.
void TIndex::CheckDataPages(TPageSet& dataPages) {
  const std::int64_t pages = PagesInFile();
  if (pages < 3) throw DamagedFile(EngineText::IndexCheck::TooFewPages(pages));
  const std::int32_t count = second_->Count();
  if (count < 1 || count > pages - 2) {
    throw DamagedFile(EngineText::IndexCheck::DataPageCount(count, pages - 2), true);
  }
  for (std::int32_t q = 0; q < count; ++q) {
    std::int32_t page = 0, record = 0;
    second_->Get(q, page, record);
    if (page < 2 || !dataPages.Insert(page)) {
      throw DamagedFile(EngineText::IndexCheck::PageListedBadly(page), true);
    }
  }
}

// Each data page's count must be 1 .. capacity (0 only for the one page of an empty
// index) and its first entry must be the one the second level holds for it.
std::int32_t TIndex::CheckPageImage(std::int32_t page, std::int32_t record, const TKey& key,
                                    const std::uint8_t* raw, bool whole) {
  if (!whole) throw DamagedFile(EngineText::IndexCheck::PageNotWhole(page));
  const std::int32_t entries = Word(raw, 0);
  if (entries < 0 || entries > format_.Capacity) {
    throw DamagedFile(EngineText::IndexCheck::PageEntryCount(page, entries, format_.Capacity));
  }
  if (entries == 0) {
    if (DataPages() != 1 || record >= 0) throw DamagedFile(EngineText::IndexCheck::PageEmpty(page));
  } else if (Word(raw, RecordAt(0)) != record ||
             (format_.HasKeys && std::memcmp(raw + KeyAt(0), key.data(), kKeySize) != 0)) {
    throw DamagedFile(EngineText::IndexCheck::PageEntryDisagrees(page), true);
  }
  return entries;
}

// The page's count joins the counts; with the index's entries known, the pages still
// unchecked must be able to hold the rest (all of it once none is left).
void TIndex::TakeCheckedCount(std::int32_t q, std::int32_t entries) {
  counts_.Set(q, entries);
  unchecked_.Set(q, 0);
  if (!entriesKnown_) {
    if (unchecked_.Total() == 0) {
      entriesKnown_ = true;
      uncheckedEntries_ = 0;
    }
    return;
  }
  uncheckedEntries_ -= entries;
  if (uncheckedEntries_ >= unchecked_.Total() && (unchecked_.Total() > 0 || uncheckedEntries_ == 0)) return;
  const std::int64_t expected = counts_.Total() + uncheckedEntries_;
  // A reader may share the table with a writer that changed it since this open: it takes
  // the pages as they are. A writer holds the table alone, so its pages disagree with the
  // close witness only when the file was changed behind the engine.
  entriesKnown_ = unchecked_.Total() == 0;
  uncheckedEntries_ = 0;
  if (!readOnly_) {
    throw DamagedFile(EngineText::IndexCheck::EntriesMissing(expected));
  }
}

// Many pages are read in file order, a window of them per read, past the image: most of
// them may not be needed again soon. A single page (one about to be used) is checked in
// the image, which then holds it and its neighbours for the reads that follow.
void TIndex::CheckPages(std::int32_t from, std::int32_t to) {
  struct TListed {
    std::int32_t Page, Record, Q;
    TKey Key;
  };
  std::vector<TListed> listed;
  for (std::int32_t q = from; q < to; ++q) {
    if (unchecked_.At(q) == 0) continue;
    TListed l{};
    second_->Get(q, l.Page, l.Record);
    second_->GetKey(q, l.Key);
    l.Q = q;
    listed.push_back(l);
  }
  const auto pageSize = static_cast<std::size_t>(format_.PageSize);
  if (listed.size() == 1) {
    const TListed& l = listed.front();
    const std::uint8_t* raw = nullptr;
    try {
      raw = file_->View(static_cast<std::int64_t>(l.Page) * format_.PageSize, pageSize);
    } catch (const EInOutError&) {
      RaiseReadError();
    }
    if (raw != nullptr) {
      TakeCheckedCount(l.Q, CheckPageImage(l.Page, l.Record, l.Key, raw, true));
      return;
    }
  }
  std::sort(listed.begin(), listed.end(),
            [](const TListed& a, const TListed& b) { return a.Page < b.Page; });
  const std::size_t windowPages =
      std::min(listed.size(), std::max<std::size_t>(1, kOpenWindowBytes / pageSize));
  std::vector<std::uint8_t> window(windowPages * pageSize);
  std::int64_t windowFirst = -1;
  std::size_t windowBytes = 0;
  for (const TListed& l : listed) {
    if (windowFirst < 0 || l.Page >= windowFirst + static_cast<std::int64_t>(windowPages)) {
      windowFirst = l.Page;
      try {
        windowBytes = file_->ReadSomeAround(windowFirst * format_.PageSize, window.data(), window.size());
      } catch (const EInOutError&) {
        RaiseReadError();
      }
    }
    const auto at = static_cast<std::size_t>(l.Page - windowFirst) * pageSize;
    const std::int32_t entries =
        CheckPageImage(l.Page, l.Record, l.Key, window.data() + at, at + pageSize <= windowBytes);
    TakeCheckedCount(l.Q, entries);
  }
}

// The page in the buffer stays there (callers may hold its entries): the checks read
// past it, and the image only ever takes what the file holds.
void TIndex::CheckPageAtRunTime(std::int32_t q) { CheckRangeAtRunTime(q, q + 1); }

void TIndex::CheckRangeAtRunTime(std::int32_t from, std::int32_t to) {
  try {
    CheckPages(from, to);
  } catch (const DamagedFile& e) {
    host_.RaiseProcess(EngineText::IndexFileDamaged(e.InSecondLevel ? secondPath_ : file_->Path(), e.Message()));
  }
}

bool TIndex::AssumeEntries(std::int64_t entries) {
  if (unchecked_.Total() == 0) return counts_.Total() == entries;
  const std::int64_t rest = entries - counts_.Total();
  if (rest < unchecked_.Total()) return false;  // each unchecked page holds an entry at least
  uncheckedEntries_ = rest;
  entriesKnown_ = true;
  return true;
}

void TIndex::ForgetEntries() {
  if (unchecked_.Total() == 0) return;
  entriesKnown_ = false;
  uncheckedEntries_ = 0;
}

bool TIndex::CompletePageChecks() {
  openFailure_.clear();
  try {
    CheckPages(0, DataPages());
    return true;
  } catch (const DamagedFile& e) {
    openFailure_ = EngineText::IndexFileDamaged(e.InSecondLevel ? secondPath_ : file_->Path(), e.Message());
  } catch (const std::exception& e) {
    openFailure_ = EngineText::IndexFileUnusable(file_->Path(), e.what());
  }
  bufferPage_ = -1;
  return false;
}

std::int64_t TIndex::EntriesBefore(std::int32_t q) {
  if (unchecked_.Total() == 0) return counts_.PrefixBefore(q);
  const std::int64_t uncheckedBefore = unchecked_.PrefixBefore(q);
  if (uncheckedBefore == 0) return counts_.PrefixBefore(q);
  const std::int64_t uncheckedFrom = unchecked_.Total() - uncheckedBefore;
  if (entriesKnown_ && uncheckedFrom < uncheckedBefore) {
    // Fewer pages to check from q on: the entries before q are the rest of the total.
    CheckRangeAtRunTime(q, DataPages());
    if (entriesKnown_) return counts_.PrefixBefore(q) + uncheckedEntries_;
  }
  CheckRangeAtRunTime(0, q);
  return counts_.PrefixBefore(q);
}

std::int64_t TIndex::TotalEntries() {
  if (!entriesKnown_) CheckRangeAtRunTime(0, DataPages());
  return counts_.Total() + uncheckedEntries_;
}

std::int32_t TIndex::PageCountAt(std::int32_t q) { return CountAt(q); }

// Moves the live pages at the file's end into free pages below, so that exactly four
// free pages remain, and cuts the file.
void TIndex::Compact(const TPageSet& dataPages) {
  RescanFreePages(dataPages);
  if (freePages_.size() <= 4) return;
  const std::int64_t size = PagesInFile();
  const auto freeCount = static_cast<std::int64_t>(freePages_.size());
  if (size - freeCount != second_->Count() + 2) return;
  const std::int64_t target = size - freeCount + 4;
  std::vector<std::int32_t> moved;
  for (std::int64_t p = target; p < size; ++p) {
    if (dataPages.Contains(p)) moved.push_back(static_cast<std::int32_t>(p));
  }
  std::sort(freePages_.begin(), freePages_.end());
  bufferPage_ = -1;
  for (std::size_t k = 0; k < moved.size(); ++k) {
    const auto pageSize = static_cast<std::size_t>(format_.PageSize);
    std::array<std::uint8_t, kPageSize> raw;
    file_->ReadAt(static_cast<std::int64_t>(moved[k]) * format_.PageSize, raw.data(), pageSize);
    file_->WriteAt(static_cast<std::int64_t>(freePages_[k]) * format_.PageSize, raw.data(), pageSize);
  }
  const std::size_t movedCount = moved.size();
  if (second_->Renumber(moved, freePages_) != static_cast<int>(movedCount)) {
    throw DamagedFile(EngineText::IndexCheck::kLostMovedPage, true);
  }
  std::sort(freePages_.begin(), freePages_.end());
  freePages_.erase(std::remove_if(freePages_.begin(), freePages_.end(),
                                  [target](std::int32_t p) { return p >= target; }),
                   freePages_.end());
  file_->Truncate(target * format_.PageSize);
  WriteFreeChain();
}

void TIndex::CloseFiles() {
  ++changes_;
  memoQ_ = -1;
  if (second_) second_->Close();
  second_.reset();
  file_.reset();
  open_ = false;
  bufferPage_ = -1;
  freePages_.clear();
  counts_.Assign({});
  unchecked_.Assign({});
  uncheckedEntries_ = 0;
  entriesKnown_ = true;
}

void TIndex::Close() {
  if (open_ && !readOnly_ && file_) {
    try {
      WriteFreeChain();
    } catch (...) {
      // Failures while closing are not reported; the next open rescans the free pages.
    }
  }
  CloseFiles();
}

// ---------------------------------------------------------------------------------------
// TIndex: search, insert, delete, update
// ---------------------------------------------------------------------------------------

void TIndex::BringDataPage(std::int32_t q) {
  if (Unchecked(q)) CheckPageAtRunTime(q);
  ReadPage(PageAt(q));
}

// The page number of second-level position q. A page past the file's end is refused by
// the read that follows (every caller reads the page), so the file size is not asked here.
std::int32_t TIndex::PageAt(std::int32_t q) {
  if (q == memoQ_ && second_->Changes() == memoChanges_) return memoPage_;
  std::int32_t page = 0, record = 0;
  second_->Get(q, page, record);
  if (page < 2) RaiseReadError();
  memoQ_ = q;
  memoPage_ = page;
  memoChanges_ = second_->Changes();
  return page;
}

int TIndex::Compare(const std::uint8_t* image, std::int32_t recNo, const std::uint8_t* key) {
  const TTableKeys& keys = host_.Keys();
  const int byKey = key != nullptr ? keys.CompareImageWithKey(image, key, indexNumber_) : 0;
  if (byKey != 0) return byKey;
  host_.ReadRecord(recNo, scratch_.data());
  return keys.CompareOnIndex(image, scratch_.data(), true, indexNumber_);
}

bool TIndex::Search(const std::uint8_t* image, std::int32_t& recNo) {
  const std::size_t size = scratch_.size();
  if (lastValid_ && lastChanges_ == changes_ && lastSecondChanges_ == second_->Changes() &&
      std::memcmp(lastImage_.data(), image, size) == 0) {
    cursorQ_ = lastQ_;
    cursorPos_ = lastPos_;
    recNo = lastRecord_;
    return lastFound_;
  }
  lastValid_ = false;
  const bool found = SearchEntries(image, recNo);
  lastImage_.assign(image, image + size);
  lastFound_ = found;
  lastRecord_ = recNo;
  lastQ_ = cursorQ_;
  lastPos_ = cursorPos_;
  lastChanges_ = changes_;
  lastSecondChanges_ = second_->Changes();
  lastValid_ = true;
  return found;
}

bool TIndex::PageAtHand(std::int32_t q) {
  if (Unchecked(q)) return false;
  std::int32_t page = 0, record = 0;
  if (q == memoQ_ && second_->Changes() == memoChanges_) {
    page = memoPage_;
  } else {
    second_->Get(q, page, record);
    if (page < 2) return false;  // the search's own reads report it
  }
  return page == bufferPage_ || file_->HeldBlock(std::int64_t{page} * format_.PageSize / kPageSize) != nullptr;
}

bool TIndex::SearchEntries(const std::uint8_t* image, std::int32_t& recNo) {
  try {
    bool found = false;
    std::int32_t low = 0;
    std::int32_t high = second_->Count() - 1;
    // An image above the index's last entry (records added in key order) belongs past
    // the last page's end, where the bisections below would end too. Only what costs no
    // read is looked at: a last page checked already and in memory, and its last key (a
    // key that cannot tell leaves it to the bisections).
    if (format_.HasKeys && high >= 0 && PageAtHand(high)) {
      ReadDataPageAt(high);
      const std::int32_t count = PageCount();
      if (count > 0 && host_.Keys().CompareImageWithKey(image, PageKey(count - 1), indexNumber_) > 0) {
        cursorQ_ = high;
        cursorPos_ = count + 1;
        recNo = -1;
        return false;
      }
    }
    std::int32_t page = 0, first = 0;
    second_->Get(0, page, first);
    // Bisect the second level: the last page whose first entry is not above the image.
    while (low < high && first >= 0) {
      std::int32_t middle = 0, record = 0;
      TKey key;
      bool hasKey = false;
      second_->SearchStep(low, high, middle, record, key, hasKey);
      const int c = Compare(image, record, hasKey ? key.data() : nullptr);
      if (c == 0) {
        found = true;
        low = middle;
        break;
      }
      if (c < 0) {
        high = middle - 1;
      } else {
        low = middle;
      }
    }
    // Bisect that page.
    ReadDataPageAt(low);
    cursorQ_ = low;
    std::int32_t lo = 1;
    const std::int32_t count = PageCount();
    std::int32_t hi = count;
    while (lo <= hi) {
      const std::int32_t middle = (lo + hi) / 2;
      const int slot = middle - 1;
      const int c = Compare(image, PageRecord(slot), format_.HasKeys ? PageKey(slot) : nullptr);
      if (c == 0) {
        found = true;
        lo = middle;
        break;
      }
      if (c < 0) {
        hi = middle - 1;
      } else {
        lo = middle + 1;
      }
    }
    cursorPos_ = lo;
    recNo = lo <= count ? PageRecord(lo - 1) : -1;
    return found;
  } catch (...) {
    throw Exception(EngineText::kIndexSearch);
  }
}

void TIndex::InsertAtCursor(std::int32_t recNo, const TKey& key) {
  ++changes_;
  try {
    const std::int32_t q = cursorQ_;
    const std::int32_t p = PageAt(q);
    ReadDataPageAt(q);
    const std::int32_t pos = cursorPos_;
    const std::int32_t count = PageCount();
    if (pos < 1 || pos > count + 1) RaiseReadError();
    const TKey stored = format_.HasKeys ? key : TKey{};
    std::memcpy(work_.data(), view_, static_cast<std::size_t>(format_.PageSize));
    const int at = pos - 1;
    const auto moving = static_cast<std::size_t>(count - at);
    std::memmove(work_.data() + RecordAt(at + 1), work_.data() + RecordAt(at), 4 * moving);
    SetWord(work_.data(), RecordAt(at), recNo);
    if (format_.HasKeys) {
      std::memmove(work_.data() + KeyAt(at + 1), work_.data() + KeyAt(at), kKeySize * moving);
      std::memcpy(work_.data() + KeyAt(at), stored.data(), kKeySize);
    }
    std::int32_t newCount = count + 1;
    SetWord(work_.data(), 0, newCount);
    if (newCount == format_.Capacity + 1) newCount = SplitWorkPage(q);
    ClearReserved(work_.data());
    // The page first, its second-level entry after, as a deletion does: a change cut
    // short between the two leaves the entry on its page, where an undo finds it and
    // takes it out again (which puts the second level right).
    WritePage(p, work_.data());
    if (pos == 1) second_->Put(q, p, stored.data(), recNo);
    counts_.Set(q, newCount);
  } catch (...) {
    bufferPage_ = -1;
    host_.RaiseProcess(EngineText::IndexInsertion(FileRecords() - 1));
  }
}

// The work page (at second-level position q) holds capacity + 1 entries (251 or 8):
// the first 125 (or 4) stay, the other 126 (or 4) go to a new page listed at q + 1. The
// cursor (and a saved cursor) on a moved entry follows it. Returns the entries kept.
std::int32_t TIndex::SplitWorkPage(std::int32_t q) {
  const std::int32_t keep = (format_.Capacity + 1) / 2;
  const std::int32_t rest = format_.Capacity + 1 - keep;
  TRawPage moved;
  FreePageImage(-1, moved.data());
  std::memcpy(moved.data() + RecordAt(0), work_.data() + RecordAt(keep), 4 * static_cast<std::size_t>(rest));
  if (format_.HasKeys) {
    std::memcpy(moved.data() + KeyAt(0), work_.data() + KeyAt(keep),
                kKeySize * static_cast<std::size_t>(rest));
  }
  SetWord(moved.data(), 0, rest);
  const std::int32_t newPage = AllocatePage();
  WritePage(newPage, moved.data());
  for (int s = keep; s <= format_.Capacity; ++s) SetWord(work_.data(), RecordAt(s), -1);
  if (format_.HasKeys) {
    std::memset(work_.data() + KeyAt(keep), 0, kKeySize * static_cast<std::size_t>(rest));
  }
  SetWord(work_.data(), 0, keep);
  TKey firstMoved{};
  if (format_.HasKeys) std::memcpy(firstMoved.data(), moved.data() + KeyAt(0), kKeySize);
  second_->Insert(q + 1, newPage, firstMoved.data(), Word(moved.data(), RecordAt(0)));
  counts_.Insert(q + 1, rest);
  unchecked_.Insert(q + 1, 0);
  if (cursorQ_ == q && cursorPos_ > keep) {
    cursorQ_ = q + 1;
    cursorPos_ -= keep;
  }
  if (savedPos_ != -1) {
    if (savedQ_ == q && savedPos_ > keep) {
      savedQ_ = q + 1;
      savedPos_ -= keep;
    } else if (savedQ_ > q) {
      ++savedQ_;
    }
  }
  return keep;
}

void TIndex::DeleteAtCursor(bool adjustCursor) {
  ++changes_;
  try {
    const std::int32_t q = cursorQ_;
    const std::int32_t p = PageAt(q);
    // The page before may give the saved cursor its new place: its count is needed.
    if (q > 0) CountAt(q - 1);
    ReadDataPageAt(q);
    const std::int32_t b = cursorPos_;
    const std::int32_t count = PageCount();
    if (b < 1 || b > count) RaiseReadError();
    const std::int32_t newCount = count - 1;
    // The last entry of the only data page leaves that page as the empty data page.
    const bool pageRemoved = newCount == 0 && DataPages() > 1;
    if (adjustCursor && isCurrent_) AdjustSavedCursorForDelete(q, b, newCount, pageRemoved);
    else if (pageRemoved && savedPos_ != -1 && savedQ_ > q) --savedQ_;
    if (!pageRemoved) {
      std::memcpy(work_.data(), view_, static_cast<std::size_t>(format_.PageSize));
      const int at = b - 1;
      const auto moving = static_cast<std::size_t>(count - b);
      std::memmove(work_.data() + RecordAt(at), work_.data() + RecordAt(at + 1), 4 * moving);
      SetWord(work_.data(), RecordAt(count - 1), -1);
      if (format_.HasKeys) {
        std::memmove(work_.data() + KeyAt(at), work_.data() + KeyAt(at + 1), kKeySize * moving);
        std::memset(work_.data() + KeyAt(count - 1), 0, kKeySize);
      }
      SetWord(work_.data(), 0, newCount);
      ClearReserved(work_.data());
      WritePage(p, work_.data());
      if (b == 1) {
        TKey firstKey{};
        if (newCount > 0 && format_.HasKeys) std::memcpy(firstKey.data(), work_.data() + KeyAt(0), kKeySize);
        second_->Put(q, p, firstKey.data(), newCount > 0 ? Word(work_.data(), RecordAt(0)) : -1);
      }
      counts_.Set(q, newCount);
    } else {
      FreePageImage(-1, work_.data());
      WritePage(p, work_.data());
      second_->Delete(q);
      ReturnPage(p);
      counts_.Erase(q);
      unchecked_.Erase(q);
      if (cursorQ_ >= DataPages()) {
        cursorQ_ = DataPages() - 1;
        cursorPos_ = CountAt(cursorQ_) + 1;
      } else {
        cursorPos_ = 1;
      }
    }
  } catch (...) {
    bufferPage_ = -1;
    host_.RaiseProcess(EngineText::IndexDeletion(FileRecords() - 1));
  }
}

// The saved cursor leaves the entry at (q, b) that is being deleted: to the entry that
// follows it, or the one before when it was the last of the index.
void TIndex::AdjustSavedCursorForDelete(std::int32_t q, std::int32_t b, std::int32_t newCount,
                                        bool pageRemoved) {
  if (savedPos_ == -1) return;
  const bool lastPage = q == DataPages() - 1;
  if (savedQ_ > q) {
    if (pageRemoved) --savedQ_;
    return;
  }
  if (savedQ_ != q) return;
  if (savedPos_ > b) {
    --savedPos_;
    return;
  }
  if (savedPos_ < b) return;
  if (pageRemoved) {
    if (lastPage) {
      savedQ_ = q - 1;
      savedPos_ = counts_.At(q - 1);
    } else {
      savedPos_ = 1;  // the following page takes q's place
    }
  } else if (newCount == 0) {
    savedPos_ = 1;
  } else if (savedPos_ > newCount) {
    if (lastPage) {
      savedPos_ = newCount;
    } else {
      savedQ_ = q + 1;
      savedPos_ = 1;
    }
  }
}

void TIndex::UpdateAtCursor(std::int32_t recNo) {
  ++changes_;
  try {
    const std::int32_t p = PageAt(cursorQ_);
    ReadDataPageAt(cursorQ_);
    if (cursorPos_ < 1 || cursorPos_ > PageCount()) RaiseReadError();
    std::memcpy(work_.data(), view_, static_cast<std::size_t>(format_.PageSize));
    SetWord(work_.data(), RecordAt(cursorPos_ - 1), recNo);
    ClearReserved(work_.data());
    WritePage(p, work_.data());
    if (cursorPos_ == 1) second_->Put(cursorQ_, p, nullptr, recNo);
  } catch (...) {
    bufferPage_ = -1;
    host_.RaiseProcess(EngineText::kIndexUpdate);
  }
}

// A search costs a few page visits and key compares, and a read of the record where
// keys tie; a walk costs one visit of every data page. Records fewer than a quarter of
// the pages are searched for.
void TIndex::FindEntries(std::span<const std::int32_t> olds, std::span<const std::uint8_t* const> images,
                         std::vector<TEntryPlace>& places) {
  places.assign(olds.size(), TEntryPlace{});
  if (olds.empty()) return;
  if (4 * static_cast<std::int64_t>(olds.size()) >= DataPages()) {
    FindEntriesByWalk(olds, images, places);
    return;
  }
  for (std::size_t k = 0; k < olds.size(); ++k) {
    std::int32_t found = -1;
    if (Search(images[k], found) && found == olds[k]) places[k] = TEntryPlace{cursorQ_, cursorPos_};
  }
}

// A page met unchecked by a walk is checked from the walk's own read of it, as
// CheckPages would check it.
void TIndex::CheckWalkedPage(std::int32_t q, const std::uint8_t* raw, bool whole) {
  try {
    std::int32_t page = 0, record = 0;
    TKey key{};
    second_->Get(q, page, record);
    second_->GetKey(q, key);
    TakeCheckedCount(q, CheckPageImage(page, record, key, raw, whole));
  } catch (const DamagedFile& e) {
    host_.RaiseProcess(EngineText::IndexFileDamaged(e.InSecondLevel ? secondPath_ : file_->Path(), e.Message()));
  }
}

// The pages are read in file order, a window of them per read, past the image: a walk
// over every page would fill the image with pages nobody may read again. Pages not yet
// checked are checked from the same read.
void TIndex::FindEntriesByWalk(std::span<const std::int32_t> olds,
                               std::span<const std::uint8_t* const> images, std::vector<TEntryPlace>& places) {
  const std::int32_t low = olds.front();
  const std::int32_t high = olds.back();
  // k + 1 for record olds[k], 0 for the records between them.
  std::vector<std::int32_t> slotOf(static_cast<std::size_t>(high - low) + 1, 0);
  for (std::size_t k = 0; k < olds.size(); ++k) {
    slotOf[static_cast<std::size_t>(olds[k] - low)] = static_cast<std::int32_t>(k) + 1;
  }
  std::vector<bool> twice(olds.size(), false);
  const TTableKeys* keys = format_.HasKeys ? &host_.Keys() : nullptr;
  // The keys the images make: an entry holding the same bytes matches without a compare.
  std::vector<TKey> built;
  if (keys != nullptr) {
    built.reserve(olds.size());
    for (const std::uint8_t* image : images) built.push_back(keys->BuildKey(indexNumber_, image));
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> pages;  // (page, second-level position)
  pages.reserve(static_cast<std::size_t>(DataPages()));
  for (std::int32_t q = 0; q < DataPages(); ++q) pages.emplace_back(PageAt(q), q);
  std::sort(pages.begin(), pages.end());
  const auto pageSize = static_cast<std::size_t>(format_.PageSize);
  const std::size_t windowPages = std::min(pages.size(), std::max<std::size_t>(1, kOpenWindowBytes / pageSize));
  const auto window = std::make_unique_for_overwrite<std::uint8_t[]>(windowPages * pageSize);
  std::int64_t windowFirst = -1;
  std::size_t windowBytes = 0;
  for (const auto& [page, q] : pages) {
    if (windowFirst < 0 || page >= windowFirst + static_cast<std::int64_t>(windowPages)) {
      windowFirst = page;
      try {
        windowBytes = file_->ReadSomeAround(windowFirst * format_.PageSize, window.get(), windowPages * pageSize);
      } catch (const EInOutError&) {
        RaiseReadError();
      }
    }
    const auto at = static_cast<std::size_t>(page - windowFirst) * pageSize;
    const std::uint8_t* raw = window.get() + at;
    if (Unchecked(q)) CheckWalkedPage(q, raw, at + pageSize <= windowBytes);
    if (at + pageSize > windowBytes) RaiseReadError();
    const std::int32_t count = Word(raw, 0);
    if (count < 0 || count > format_.Capacity) RaiseReadError();
    for (int s = 0; s < count; ++s) {
      const std::int32_t record = Word(raw, RecordAt(s));
      if (record < low || record > high) continue;
      const std::int32_t slot = slotOf[static_cast<std::size_t>(record - low)];
      if (slot == 0) continue;
      const auto k = static_cast<std::size_t>(slot - 1);
      if (keys != nullptr) {
        const std::uint8_t* key = raw + KeyAt(s);
        if (std::memcmp(built[k].data(), key, kKeySize) != 0 &&
            keys->CompareImageWithKey(images[k], key, indexNumber_) != 0) {
          continue;
        }
      }
      if (places[k].Q >= 0) twice[k] = true;
      places[k] = TEntryPlace{q, s + 1};
    }
  }
  for (std::size_t k = 0; k < olds.size(); ++k) {
    if (twice[k]) places[k] = TEntryPlace{};
  }
}

// A single page is changed through the image as UpdateAtCursor changes it. A run of
// pages that follow each other in the file is read and written past the image, in one
// read and one write: such runs come from changing most pages of an index, which the
// image should not be filled with.
void TIndex::UpdateEntries(std::span<const TEntryPlace> places, std::span<const std::int32_t> news) {
  ++changes_;
  try {
    struct TChange {
      std::int32_t Page, Q, Pos, Record;
    };
    if (places.size() >= (std::size_t{1} << 31)) RaiseReadError();
    // The page of each second-level position, asked once per position when the changes
    // are many against the pages.
    std::vector<std::int32_t> pageOf;
    if (4 * static_cast<std::int64_t>(places.size()) >= DataPages()) {
      pageOf.resize(static_cast<std::size_t>(DataPages()));
      for (std::int32_t q = 0; q < DataPages(); ++q) pageOf[static_cast<std::size_t>(q)] = PageAt(q);
    }
    std::vector<std::int32_t> pageOfChange(places.size());
    std::int32_t lowPage = std::numeric_limits<std::int32_t>::max(), highPage = 0;
    for (std::size_t k = 0; k < places.size(); ++k) {
      const TEntryPlace& at = places[k];
      if (at.Q < 0 || at.Q >= DataPages() || at.Pos < 1 || at.Pos > format_.Capacity) RaiseReadError();
      const std::int32_t page = pageOf.empty() ? PageAt(at.Q) : pageOf[static_cast<std::size_t>(at.Q)];
      pageOfChange[k] = page;
      lowPage = std::min(lowPage, page);
      highPage = std::max(highPage, page);
    }
    // The changes in ascending page order (a counting sort over the pages they touch).
    std::vector<TChange> changes(places.size());
    if (!places.empty()) {
      std::vector<std::size_t> next(static_cast<std::size_t>(highPage - lowPage) + 2, 0);
      for (const std::int32_t page : pageOfChange) ++next[static_cast<std::size_t>(page - lowPage) + 1];
      for (std::size_t i = 1; i < next.size(); ++i) next[i] += next[i - 1];
      for (std::size_t k = 0; k < places.size(); ++k) {
        const std::int32_t page = pageOfChange[k];
        changes[next[static_cast<std::size_t>(page - lowPage)]++] = {page, places[k].Q, places[k].Pos, news[k]};
      }
    }
    constexpr std::int32_t kRunPages = 64;
    const auto pageSize = static_cast<std::size_t>(format_.PageSize);
    const auto run = std::make_unique_for_overwrite<std::uint8_t[]>(kRunPages * pageSize);
    std::vector<TChange> firsts;  // first entries changed, for the second level
    for (std::size_t i = 0; i < changes.size();) {
      // The run: changed pages that follow each other, and the changes on them.
      std::size_t end = i;
      std::int32_t pages = 0;
      while (end < changes.size() && pages < kRunPages) {
        const std::int32_t page = changes[end].Page;
        if (page != changes[i].Page + pages) break;
        if (Unchecked(changes[end].Q)) CheckPageAtRunTime(changes[end].Q);
        while (end < changes.size() && changes[end].Page == page) ++end;
        ++pages;
      }
      const std::int32_t first = changes[i].Page;
      if (pages == 1) {
        ReadDataPageAt(changes[i].Q);
        std::memcpy(run.get(), view_, pageSize);
      } else {
        const std::size_t bytes = static_cast<std::size_t>(pages) * pageSize;
        bufferPage_ = -1;
        if (file_->ReadSomeAround(static_cast<std::int64_t>(first) * format_.PageSize, run.get(), bytes) != bytes) {
          RaiseReadError();
        }
      }
      for (; i < end; ++i) {
        const TChange& c = changes[i];
        std::uint8_t* page = run.get() + static_cast<std::size_t>(c.Page - first) * pageSize;
        if (c.Pos < 1 || c.Pos > Word(page, 0) || Word(page, 0) > format_.Capacity) RaiseReadError();
        SetWord(page, RecordAt(c.Pos - 1), c.Record);
        if (c.Pos == 1) firsts.push_back(c);
      }
      for (std::int32_t p = 0; p < pages; ++p) ClearReserved(run.get() + static_cast<std::size_t>(p) * pageSize);
      WritePageRun(first, pages, run.get());
    }
    for (const TChange& c : firsts) second_->Put(c.Q, c.Page, nullptr, c.Record);
  } catch (...) {
    bufferPage_ = -1;
    host_.RaiseProcess(EngineText::kIndexUpdate);
  }
}

// ---------------------------------------------------------------------------------------
// TIndex: cursor
// ---------------------------------------------------------------------------------------

std::int32_t TIndex::RecordAtCursor() {
  ReadDataPageAt(cursorQ_);
  if (cursorPos_ < 1 || cursorPos_ > PageCount()) return -1;
  return PageRecord(cursorPos_ - 1);
}

bool TIndex::KeyAtCursor(TKey& key) {
  if (!format_.HasKeys) return false;
  ReadDataPageAt(cursorQ_);
  if (cursorPos_ < 1 || cursorPos_ > PageCount()) return false;
  std::memcpy(key.data(), PageKey(cursorPos_ - 1), key.size());
  return true;
}

std::int32_t TIndex::RecordAhead(int k) const {
  if (bufferPage_ < 0 || memoQ_ != cursorQ_ || memoPage_ != bufferPage_ ||
      second_->Changes() != memoChanges_) {
    return -1;
  }
  const std::int32_t pos = cursorPos_ + k;
  return pos >= 1 && pos <= PageCount() ? PageRecord(pos - 1) : -1;
}

// The entry at the cursor must be `from`'s; its key is taken before the step, which may
// put another page in the buffer.
bool TIndex::StartStep(std::int32_t from, TStep& step, std::int32_t& count) {
  ReadDataPageAt(cursorQ_);
  count = PageCount();
  if (cursorPos_ < 1 || cursorPos_ > count || PageRecord(cursorPos_ - 1) != from) return false;
  step.Keyed = format_.HasKeys;
  if (step.Keyed) std::memcpy(step.LeftKey.data(), PageKey(cursorPos_ - 1), kKeySize);
  step.Reached = step.Ahead = -1;
  return true;
}

void TIndex::TakeReached(TStep& step) {
  step.Reached = PageRecord(cursorPos_ - 1);
  if (step.Keyed) std::memcpy(step.ReachedKey.data(), PageKey(cursorPos_ - 1), kKeySize);
}

bool TIndex::StepNext(std::int32_t from, int ahead, TStep& step) {
  std::int32_t count = 0;
  if (!StartStep(from, step, count)) return false;
  if (cursorPos_ < count) {
    ++cursorPos_;
  } else {
    if (cursorQ_ >= DataPages() - 1) return true;
    ++cursorQ_;
    cursorPos_ = 1;
    ReadDataPageAt(cursorQ_);
    count = PageCount();
    if (count < 1) return true;
  }
  TakeReached(step);
  const std::int32_t pos = cursorPos_ + ahead;
  if (pos >= 1 && pos <= count) step.Ahead = PageRecord(pos - 1);
  return true;
}

bool TIndex::StepPrior(std::int32_t from, TStep& step) {
  std::int32_t count = 0;
  if (!StartStep(from, step, count)) return false;
  if (cursorPos_ == 1) {
    if (cursorQ_ == 0) return true;
    --cursorQ_;
    ReadDataPageAt(cursorQ_);
    count = PageCount();
    cursorPos_ = std::max<std::int32_t>(count, 1);
    if (count < 1) return true;
  } else {
    --cursorPos_;
  }
  TakeReached(step);
  return true;
}

std::int32_t TIndex::First() {
  cursorQ_ = 0;
  cursorPos_ = 1;
  return RecordAtCursor();
}

std::int32_t TIndex::Last() {
  cursorQ_ = DataPages() - 1;
  ReadDataPageAt(cursorQ_);
  cursorPos_ = std::max<std::int32_t>(PageCount(), 1);
  return RecordAtCursor();
}

std::int32_t TIndex::Next() {
  ReadDataPageAt(cursorQ_);
  if (cursorPos_ < PageCount()) {
    // A step within the page just made current needs no second look at the page.
    ++cursorPos_;
    return cursorPos_ >= 1 ? PageRecord(cursorPos_ - 1) : -1;
  }
  if (cursorQ_ >= DataPages() - 1) return -1;
  ++cursorQ_;
  cursorPos_ = 1;
  return RecordAtCursor();
}

std::int32_t TIndex::Prior() {
  ReadDataPageAt(cursorQ_);
  if (cursorPos_ > 1 && PageCount() > 0) {
    cursorPos_ = std::min(cursorPos_ - 1, PageCount());
    return RecordAtCursor();
  }
  if (cursorQ_ == 0) return -1;
  --cursorQ_;
  ReadDataPageAt(cursorQ_);
  cursorPos_ = std::max<std::int32_t>(PageCount(), 1);
  return RecordAtCursor();
}

int TIndex::Nearest(std::int32_t& recNo) {
  ReadDataPageAt(cursorQ_);
  int result = 0;
  if (cursorPos_ > PageCount()) {
    if (cursorQ_ >= DataPages() - 1) {
      cursorPos_ = std::max<std::int32_t>(PageCount(), 1);
      result = 1;
    } else {
      ++cursorQ_;
      cursorPos_ = 1;
    }
  } else if (cursorPos_ == 1 && cursorQ_ == 0) {
    result = -1;
  }
  recNo = RecordAtCursor();
  return result;
}

void TIndex::SaveCursor() {
  savedQ_ = cursorQ_;
  savedPos_ = cursorPos_;
}

std::int32_t TIndex::RestoreCursor() {
  if (savedPos_ == -1) {
    cursorPos_ = 1;
    return -1;
  }
  cursorQ_ = std::min(savedQ_, DataPages() - 1);
  cursorPos_ = savedPos_;
  return RecordAtCursor();
}

std::int64_t TIndex::OrdinalPosition() { return EntriesBefore(cursorQ_) + cursorPos_; }

std::int32_t TIndex::GoToOrdinal(std::int64_t n) {
  if (n < 1 || n > TotalEntries()) return -1;
  // The last page whose entries before it are fewer than n holds entry n.
  std::int32_t low = 0;
  std::int32_t high = counts_.Size() - 1;
  while (low < high) {
    const std::int32_t middle = low + (high - low + 1) / 2;
    if (EntriesBefore(middle) < n) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  cursorQ_ = low;
  cursorPos_ = static_cast<std::int32_t>(n - EntriesBefore(low));
  return RecordAtCursor();
}

TInd1FOps::TPage TIndex::ReadDataPage(std::int32_t q) {
  ReadDataPageAt(q);
  TPage page;
  DecodePage(view_, page);
  return page;
}

// ---------------------------------------------------------------------------------------
// TIndex: empty
// ---------------------------------------------------------------------------------------

void TIndex::Empty() {
  ++changes_;
  TIndexTableHeader header;
  if (indexNumber_ == 0) header = ReadTableHeader();
  // The empty form: in each file record 0, then -1, then zeros.
  std::array<std::uint8_t, kPageSize> raw{};
  const int pageSize = format_.PageSize;
  const int recordSize = format_.FileRecordSize;
  for (int r = 0; r < pageSize / recordSize; ++r) {
    SetWord(raw.data(), static_cast<std::size_t>(r * recordSize), 0);
    SetWord(raw.data(), static_cast<std::size_t>(r * recordSize + 4), -1);
  }
  try {
    for (std::int64_t p = 0; p < 3; ++p) {
      file_->WriteAt(p * pageSize, raw.data(), static_cast<std::size_t>(pageSize));
    }
    file_->Truncate(3 * pageSize);
  } catch (const EInOutError&) {
    const std::int32_t held = bufferPage_;
    bufferPage_ = -1;
    host_.RaiseProcess(EngineText::IndexWrite(2, held));
  }
  bufferPage_ = -1;
  if (indexNumber_ == 0) WriteTableHeader(TIndexTableHeader{0, -1, header.NextAutoInc});
  freePages_.clear();
  second_->Clear();
  counts_.Assign({0});
  unchecked_.Assign({0});
  uncheckedEntries_ = 0;
  entriesKnown_ = true;
  cursorQ_ = 0;
  cursorPos_ = 1;
  savedPos_ = -1;
}

// ---------------------------------------------------------------------------------------
// TSandrovelIndex
// ---------------------------------------------------------------------------------------

std::string TSandrovelIndex::PageFileName(const std::string& definitionPath, int i) {
  return ChangeFileExt(definitionPath, std::string(".m") + static_cast<char>(97 + i) + "1");
}

std::string TSandrovelIndex::SecondLevelFileName(const std::string& definitionPath, int i) {
  return ChangeFileExt(definitionPath, std::string(".m") + static_cast<char>(97 + i) + "2");
}

int TSandrovelIndex::Open(const std::string& definitionPath, int indexCount, int versionTimesTen,
                          bool readOnly) {
  Close();
  openFailure_.clear();
  for (int i = 0; i < indexCount; ++i) {
    auto index = std::make_unique<TIndex>(host_, i);
    index->DeferPageChecks(deferChecks_);
    index->SetImageLimit(TInd1FOps::kTableImageBytes / indexCount);
    std::string pagePath = PageFileName(definitionPath, i);
    try {
      IFileSystem& fs = FileSystem();
      pagePath = fs.ResolveCaseInsensitive(pagePath);
      const std::string secondPath = fs.ResolveCaseInsensitive(SecondLevelFileName(definitionPath, i));
      if (index->Open(pagePath, secondPath, versionTimesTen, readOnly) != 1) {
        openFailure_ = index->OpenFailure();
      }
    } catch (const std::exception& e) {
      openFailure_ = EngineText::IndexFileUnusable(pagePath, e.what());
    }
    if (!openFailure_.empty()) {
      Close();
      return -1;
    }
    indexes_.push_back(std::move(index));
  }
  return 1;
}

bool TSandrovelIndex::AssumeEntries(std::int64_t entries) {
  for (auto& index : indexes_) {
    if (!index->AssumeEntries(entries)) {
      for (auto& taken : indexes_) taken->ForgetEntries();
      return false;
    }
  }
  return true;
}

bool TSandrovelIndex::CompletePageChecks() {
  openFailure_.clear();
  for (auto& index : indexes_) {
    if (!index->CompletePageChecks()) {
      openFailure_ = index->OpenFailure();
      return false;
    }
  }
  return true;
}

void TSandrovelIndex::Close() {
  for (auto& index : indexes_) index->Close();
  indexes_.clear();
  current_ = -1;
}

void TSandrovelIndex::EmptyAll() {
  for (auto& index : indexes_) index->Empty();
}

void TSandrovelIndex::ChangeCurrent(int i) {
  if (TIndex* old = Current()) old->SetCurrent(false);
  Get(i).SetCurrent(true);
  current_ = i;
}

bool TSandrovelIndex::ChangeRecordNumber(std::int32_t oldRecord, std::int32_t newRecord,
                                         const std::uint8_t* image) {
  for (auto& index : indexes_) {
    std::int32_t found = -1;
    if (!index->Search(image, found) || found != oldRecord) return false;
    index->UpdateAtCursor(newRecord);
  }
  return true;
}

std::size_t TSandrovelIndex::ChangeRecordNumbers(std::span<const std::int32_t> olds,
                                                 std::span<const std::int32_t> news,
                                                 std::span<const std::uint8_t* const> images) {
  std::size_t whole = olds.size();
  std::vector<std::vector<TIndex::TEntryPlace>> places(indexes_.size());
  for (std::size_t i = 0; i < indexes_.size() && whole > 0; ++i) {
    indexes_[i]->FindEntries(olds.first(whole), images.first(whole), places[i]);
    for (std::size_t k = 0; k < whole; ++k) {
      if (places[i][k].Q < 0) whole = k;
    }
  }
  if (whole == 0) return 0;
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    indexes_[i]->UpdateEntries(std::span<const TIndex::TEntryPlace>(places[i]).first(whole), news.first(whole));
  }
  return whole;
}
