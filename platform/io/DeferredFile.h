// Files whose writes are held in memory and reach the files together, in a fixed order.
//
// A table that only one process fills and that nobody else reads before it is closed
// (a restructure's temporary copy, deleted again when the run does not complete) does
// not need each record in the file the moment it is written: one system call per
// record and index page is most of what filling such a table costs. TDeferredWriteSet
// holds the writes of a group of files (one table's files) in blocks of memory until
// it is flushed, and TDeferredFile is the IFile each of those files is used through.
//
// Reads see what was written: a block held answers from memory, the rest comes from the
// file. Size and Truncate work on the size the file will have once flushed. The set
// holds at most its limit of bytes: a write that would pass it flushes everything first.
//
// A flush writes in a fixed order, so that the files' own order of dependence holds:
// the files of a lower rank before those of a higher one, and of every file its leading
// header bytes only after every file's other bytes (a table's data and blob files
// before its index pages, and the index headers last). A flush that fails raises the
// file's EInOutError and keeps every block: nothing held is ever dropped unwritten,
// and the next flush (or write past the limit) tries again. A write that would have to
// flush first and whose flush fails changes nothing.
//
// A file closed by its user while it holds writes stays with the set until the next
// flush, so the last changes its user makes while closing are written too. Destroying
// the set writes nothing (a forked child's copy never changes its parent's files): what
// has not been flushed is dropped, as a crash would drop it. Locks and the path pass
// straight to the file; IFile::Flush flushes the whole set and then the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/File.h"
#include "platform/io/ImageArena.h"

class TDeferredWriteSet : public std::enable_shared_from_this<TDeferredWriteSet> {
 public:
  // Bytes of one block of memory; a write holds every block it touches.
  static constexpr std::size_t kBlockSize = 4096;
  // The default most bytes held before a flush.
  static constexpr std::int64_t kDefaultLimit = std::int64_t{64} << 20;
  // The most bytes one write of a flush carries (neighbouring blocks go out together,
  // gathered in one buffer that the whole flush uses).
  static constexpr std::size_t kRunBytes = std::size_t{256} << 10;

  // Makes a set holding at most `limitBytes` bytes (at least one block).
  static std::shared_ptr<TDeferredWriteSet> Make(std::int64_t limitBytes = kDefaultLimit);
  TDeferredWriteSet(const TDeferredWriteSet&) = delete;
  TDeferredWriteSet& operator=(const TDeferredWriteSet&) = delete;
  // Closes the files it still keeps (see Wrap) without writing what they hold.
  ~TDeferredWriteSet();

  // `file` used through this set: its writes are held until a flush writes them. Its
  // `rank` orders the files of a flush (lower first); its first `headerBytes` bytes go
  // out in the flush's last step. When the returned file is closed (freed) while it
  // still holds writes, the set keeps them, and the file open, for the next flush: so a
  // table's parts may write their last changes as they close, before the flush.
  // REQUIRES: file != nullptr; headerBytes >= 0.
  std::unique_ptr<IFile> Wrap(std::unique_ptr<IFile> file, int rank, std::int64_t headerBytes);

  // Writes everything held to the files in the set's order (see the file comment), then
  // drops it and closes the files already closed by their users. Raises the EInOutError
  // of the first write or truncate that fails; every block is then still held.
  void Flush();

  // Bytes held now (whole blocks).
  std::int64_t HeldBytes() const { return heldBlocks_ * static_cast<std::int64_t>(kBlockSize); }
  std::int64_t Limit() const { return limit_; }

 private:
  friend class TDeferredFile;
  class TFile;
  explicit TDeferredWriteSet(std::int64_t limitBytes);
  // Called before a file holds `newBlocks` more blocks: flushes first when they would
  // pass the limit.
  void MakeRoom(std::int64_t newBlocks);
  // The user of `file` closed it: it goes now unless it still holds writes.
  void Closed(TFile* file);

  std::int64_t limit_;
  std::int64_t heldBlocks_ = 0;
  // The held blocks' memory: a copy of a large table holds tens of megabytes, which in
  // the arena's chunks and huge-page extents costs a fraction of the page faults of
  // single allocations. Before files_, so that the files give their blocks back to it
  // as they go.
  TImageArena arena_{kBlockSize};
  std::vector<std::uint8_t> flushRun_;  // a flush's run of neighbouring blocks
  std::vector<std::unique_ptr<TFile>> files_;  // in the order they were wrapped
};

// The file a TDeferredWriteSet hands out (see TDeferredWriteSet::Wrap).
class TDeferredFile final : public IFile {
 public:
  // Use TDeferredWriteSet::Wrap.
  TDeferredFile(std::shared_ptr<TDeferredWriteSet> set, TDeferredWriteSet::TFile& file);
  ~TDeferredFile() override;
  TDeferredFile(const TDeferredFile&) = delete;
  TDeferredFile& operator=(const TDeferredFile&) = delete;

  void ReadAt(std::int64_t offset, void* buffer, std::size_t count) override;
  std::size_t ReadSomeAt(std::int64_t offset, void* buffer, std::size_t count) override;
  void WriteAt(std::int64_t offset, const void* buffer, std::size_t count) override;
  std::int64_t Size() override;
  void Truncate(std::int64_t size) override;
  void Flush() override;
  bool TryLock(std::int64_t offset, std::int64_t length, bool exclusive) override;
  void Unlock(std::int64_t offset, std::int64_t length) override;
  const std::string& Path() const override;

 private:
  std::shared_ptr<TDeferredWriteSet> set_;
  TDeferredWriteSet::TFile& file_;
};
