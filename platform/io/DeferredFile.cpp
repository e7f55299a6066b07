// The deferred-write set and its files (see DeferredFile.h).
#include "platform/io/DeferredFile.h"

#include <algorithm>
#include <cstring>

#include "platform/core/ScopeExit.h"

namespace {

constexpr auto kBlock = static_cast<std::int64_t>(TDeferredWriteSet::kBlockSize);

}  // namespace

// ---------------------------------------------------------------------------------------
// One file's held writes

class TDeferredWriteSet::TFile {
 public:
  TFile(TDeferredWriteSet& set, std::unique_ptr<IFile> file, int rank, std::int64_t headerBytes)
      : set_(set), file_(std::move(file)), rank_(rank), headerBytes_(std::max<std::int64_t>(headerBytes, 0)) {
    fileSize_ = file_->Size();
    size_ = fileSize_;
  }
  // Gives back its blocks, unwritten.
  ~TFile() { DropFrom(0); }

  IFile& Beneath() { return *file_; }
  int Rank() const { return rank_; }
  bool Holds() const { return held_ > 0 || cut_ != kNoCut || size_ != fileSize_; }
  bool UserClosed = false;

  std::size_t ReadSomeAt(std::int64_t offset, void* buffer, std::size_t count);
  void WriteAt(std::int64_t offset, const void* buffer, std::size_t count);
  std::int64_t Size() const { return size_; }
  void Truncate(std::int64_t size);

  // The flush's steps for this file: the bytes from headerBytes_ on (after a truncate the
  // file still owes), then the header bytes. Blocks stay held.
  void WriteBody();
  void WriteHeader();
  // After the whole set was written: drops the blocks.
  void Forget();

 private:
  static constexpr std::int64_t kNoCut = INT64_MAX;

  // Writes the held bytes in [from, to), neighbouring blocks in one write each.
  void WriteHeld(std::int64_t from, std::int64_t to);
  // Fills `into` with the bytes [offset, offset + count) as they are without the held
  // blocks: from the file where it holds them, zeros beyond (a gap or an extension).
  void ReadBeneath(std::int64_t offset, std::uint8_t* into, std::size_t count);

  TDeferredWriteSet& set_;
  std::unique_ptr<IFile> file_;
  int rank_;
  std::int64_t headerBytes_;
  // The held block number b, or nullptr.
  std::uint8_t* Held(std::int64_t b) const {
    return b < static_cast<std::int64_t>(blocks_.size()) ? blocks_[static_cast<std::size_t>(b)] : nullptr;
  }
  // Drops the held blocks from number b on.
  void DropFrom(std::int64_t b);

  std::vector<std::uint8_t*> blocks_;  // by block number, pieces of the set's arena; null: not held
  std::int64_t held_ = 0;       // blocks held
  std::int64_t size_;          // the size the file has once flushed
  std::int64_t fileSize_;      // the size of the file itself
  std::int64_t cut_ = kNoCut;  // the lowest size a truncate asked for since the last flush
};

std::size_t TDeferredWriteSet::TFile::ReadSomeAt(std::int64_t offset, void* buffer, std::size_t count) {
  if (offset >= size_) return 0;
  const std::int64_t end = offset + static_cast<std::int64_t>(std::min<std::uint64_t>(count, size_ - offset));
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (std::int64_t at = offset; at < end;) {
    const std::int64_t b = at / kBlock;
    if (const std::uint8_t* held = Held(b)) {
      const std::int64_t n = std::min(end, (b + 1) * kBlock) - at;
      std::memcpy(out, held + (at - b * kBlock), static_cast<std::size_t>(n));
      out += n;
      at += n;
      continue;
    }
    // Up to the next held block, the bytes come from beneath.
    std::int64_t next = b + 1;
    while (next * kBlock < end && Held(next) == nullptr) ++next;
    const std::int64_t n = std::min(end, next * kBlock) - at;
    ReadBeneath(at, out, static_cast<std::size_t>(n));
    out += n;
    at += n;
  }
  return static_cast<std::size_t>(end - offset);
}

void TDeferredWriteSet::TFile::ReadBeneath(std::int64_t offset, std::uint8_t* into, std::size_t count) {
  const std::int64_t valid = std::min(fileSize_, cut_);
  std::size_t fromFile = 0;
  if (offset < valid) {
    fromFile = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), valid - offset));
    const std::size_t got = file_->ReadSomeAt(offset, into, fromFile);
    if (got != fromFile) throw EInOutError::ShortRead(file_->Path(), got, fromFile, offset);
  }
  std::memset(into + fromFile, 0, count - fromFile);
}

void TDeferredWriteSet::TFile::WriteAt(std::int64_t offset, const void* buffer, std::size_t count) {
  if (count == 0) return;
  const std::int64_t end = offset + static_cast<std::int64_t>(count);
  const std::int64_t first = offset / kBlock;
  const std::int64_t last = (end - 1) / kBlock;
  std::int64_t missing = 0;
  for (std::int64_t b = first; b <= last; ++b) missing += Held(b) == nullptr ? 1 : 0;
  if (missing > 0) {
    set_.MakeRoom(missing);
    if (static_cast<std::int64_t>(blocks_.size()) <= last) blocks_.resize(static_cast<std::size_t>(last + 1));
  }
  // Every block the write touches is held first (with what lies beneath where the write
  // does not cover it), so a failure to read leaves the held bytes as they were.
  for (std::int64_t b = first; b <= last; ++b) {
    std::uint8_t*& block = blocks_[static_cast<std::size_t>(b)];
    if (block != nullptr) continue;
    std::uint8_t* fresh = set_.arena_.Allocate();
    const std::int64_t start = b * kBlock;
    try {
      if (offset > start || end < start + kBlock) ReadBeneath(start, fresh, TDeferredWriteSet::kBlockSize);
    } catch (...) {
      set_.arena_.Release(fresh);
      throw;
    }
    block = fresh;
    ++held_;
    ++set_.heldBlocks_;
  }
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  for (std::int64_t b = first; b <= last; ++b) {
    const std::int64_t from = std::max(offset, b * kBlock);
    const std::int64_t to = std::min(end, (b + 1) * kBlock);
    std::memcpy(blocks_[static_cast<std::size_t>(b)] + (from - b * kBlock), in + (from - offset),
                static_cast<std::size_t>(to - from));
  }
  size_ = std::max(size_, end);
}

void TDeferredWriteSet::TFile::Truncate(std::int64_t size) {
  if (size < size_) {
    // Bytes held beyond the new end read as zeros when the file grows again.
    DropFrom((size + kBlock - 1) / kBlock);
    if (size % kBlock != 0) {
      if (std::uint8_t* block = Held(size / kBlock)) {
        const std::int64_t within = size % kBlock;
        std::memset(block + within, 0, static_cast<std::size_t>(kBlock - within));
      }
    }
    cut_ = std::min(cut_, size);
  }
  size_ = size;
}

void TDeferredWriteSet::TFile::WriteBody() {
  if (cut_ < fileSize_) {
    file_->Truncate(cut_);
    fileSize_ = cut_;
  }
  cut_ = kNoCut;
  WriteHeld(headerBytes_, size_);
  if (fileSize_ < size_) {
    file_->Truncate(size_);
    fileSize_ = size_;
  }
}

void TDeferredWriteSet::TFile::WriteHeader() { WriteHeld(0, std::min(headerBytes_, size_)); }

void TDeferredWriteSet::TFile::WriteHeld(std::int64_t from, std::int64_t to) {
  std::vector<std::uint8_t>& run = set_.flushRun_;
  run.clear();
  std::int64_t runStart = 0;
  auto writeRun = [&] {
    if (run.empty()) return;
    file_->WriteAt(runStart, run.data(), run.size());
    fileSize_ = std::max(fileSize_, runStart + static_cast<std::int64_t>(run.size()));
    run.clear();
  };
  for (std::int64_t b = from / kBlock; b < static_cast<std::int64_t>(blocks_.size()) && b * kBlock < to; ++b) {
    const std::uint8_t* block = Held(b);
    const std::int64_t start = std::max(from, b * kBlock);
    const std::int64_t stop = std::min(to, (b + 1) * kBlock);
    if (block == nullptr || start >= stop) continue;
    if (!run.empty() &&
        (runStart + static_cast<std::int64_t>(run.size()) != start || run.size() >= TDeferredWriteSet::kRunBytes)) {
      writeRun();
    }
    if (run.empty()) runStart = start;
    const std::uint8_t* bytes = block + (start - b * kBlock);
    run.insert(run.end(), bytes, bytes + (stop - start));
  }
  writeRun();
}

void TDeferredWriteSet::TFile::Forget() { DropFrom(0); }

void TDeferredWriteSet::TFile::DropFrom(std::int64_t b) {
  for (auto i = static_cast<std::size_t>(b); i < blocks_.size(); ++i) {
    if (blocks_[i] != nullptr) {
      set_.arena_.Release(blocks_[i]);
      --held_;
      --set_.heldBlocks_;
    }
  }
  if (b < static_cast<std::int64_t>(blocks_.size())) blocks_.resize(static_cast<std::size_t>(b));
  if (b == 0) blocks_.shrink_to_fit();
}

// ---------------------------------------------------------------------------------------
// The set

std::shared_ptr<TDeferredWriteSet> TDeferredWriteSet::Make(std::int64_t limitBytes) {
  return std::shared_ptr<TDeferredWriteSet>(new TDeferredWriteSet(limitBytes));
}

TDeferredWriteSet::TDeferredWriteSet(std::int64_t limitBytes) : limit_(std::max(limitBytes, kBlock)) {}

TDeferredWriteSet::~TDeferredWriteSet() = default;

std::unique_ptr<IFile> TDeferredWriteSet::Wrap(std::unique_ptr<IFile> file, int rank, std::int64_t headerBytes) {
  files_.push_back(std::make_unique<TFile>(*this, std::move(file), rank, headerBytes));
  return std::make_unique<TDeferredFile>(shared_from_this(), *files_.back());
}

void TDeferredWriteSet::Flush() {
  std::vector<TFile*> order;
  for (const auto& file : files_) order.push_back(file.get());
  std::stable_sort(order.begin(), order.end(), [](const TFile* a, const TFile* b) { return a->Rank() < b->Rank(); });
  {
    const TScopeExit release([this] { flushRun_ = {}; });
    for (TFile* file : order) file->WriteBody();
    for (TFile* file : order) file->WriteHeader();
  }
  for (TFile* file : order) file->Forget();
  // Files their users closed are written whole now: they go.
  files_.erase(std::remove_if(files_.begin(), files_.end(), [](const auto& file) { return file->UserClosed; }),
               files_.end());
}

void TDeferredWriteSet::MakeRoom(std::int64_t newBlocks) {
  if (heldBlocks_ > 0 && (heldBlocks_ + newBlocks) * kBlock > limit_) Flush();
}

void TDeferredWriteSet::Closed(TFile* file) {
  file->UserClosed = true;
  if (file->Holds()) return;
  files_.erase(std::remove_if(files_.begin(), files_.end(), [file](const auto& f) { return f.get() == file; }),
               files_.end());
}

// ---------------------------------------------------------------------------------------
// The file handed out

TDeferredFile::TDeferredFile(std::shared_ptr<TDeferredWriteSet> set, TDeferredWriteSet::TFile& file)
    : set_(std::move(set)), file_(file) {}

TDeferredFile::~TDeferredFile() { set_->Closed(&file_); }

void TDeferredFile::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
  const std::size_t got = file_.ReadSomeAt(offset, buffer, count);
  if (got != count) throw EInOutError::ShortRead(Path(), got, count, offset);
}

std::size_t TDeferredFile::ReadSomeAt(std::int64_t offset, void* buffer, std::size_t count) {
  return file_.ReadSomeAt(offset, buffer, count);
}

void TDeferredFile::WriteAt(std::int64_t offset, const void* buffer, std::size_t count) {
  file_.WriteAt(offset, buffer, count);
}

std::int64_t TDeferredFile::Size() { return file_.Size(); }

void TDeferredFile::Truncate(std::int64_t size) { file_.Truncate(size); }

void TDeferredFile::Flush() {
  set_->Flush();
  file_.Beneath().Flush();
}

bool TDeferredFile::TryLock(std::int64_t offset, std::int64_t length, bool exclusive) {
  return file_.Beneath().TryLock(offset, length, exclusive);
}

void TDeferredFile::Unlock(std::int64_t offset, std::int64_t length) { file_.Beneath().Unlock(offset, length); }

const std::string& TDeferredFile::Path() const { return file_.Beneath().Path(); }
