// The blob file of a table (".blb") and the per-field blob objects.
//
// Fields of the blob types keep their contents outside the record: the record holds
// the byte offset of the blob's first block in the blob file, and the field's presence
// byte says whether there is a blob at all (reference 0 when there is none).
//
// The file is a sequence of blocks of one size B (512 in every file the engine makes;
// the file's first word decides). Block 0 is the header: B, then the offset of the first
// free block (-1 when none), zeros elsewhere. Every other block is a data block or a
// free block, each with a 24-byte header of six signed 32-bit little-endian words:
//
//   data block: next block, previous block (-1 at the ends), bytes used in this block
//               (B - 24 in every block but the last), owner record (first block only,
//               -1 in the others), total blob size, field number;
//   free block: -1 in every word but the fifth, which links to the next free block.
//
// A blob is a chain of blocks; the free blocks form a chain in ascending offset order.
// Writing takes free blocks from the front of the list and the file grows by 5 blocks
// whenever fewer than 5 are free; close trims the file back to 5 free blocks by moving
// the blocks at its end into the holes below and following each moved first block into
// its record. The file is never trusted: every value read from it is checked (block
// size, offsets, used sizes, totals, chain lengths, field numbers) before it is used,
// and a walk never runs longer than the file has blocks, so damage is reported instead
// of hanging or writing somewhere it should not.
//
// The trim moves a block with three writes in this order: the whole block to its new
// place (nothing reaches it yet), the one word that switches the forward chain to it
// (the previous block's next, or the record's reference for a first block), then the
// back link of the block after it. A process killed between the last two leaves that
// block pointing back at the old place, which still holds an identical copy of the moved
// block: a walk accepts such a stale back link (the forward chain, sizes, owner and
// field all agree), and every change of a chain in place, and the next trim, first
// points it at the block before. Any other back link that disagrees is damage.
//
// A record's blob is never overwritten while the record names it: changed contents go
// into fresh blocks, the record's own write switches it to them, and only then is the
// old chain freed. So a failure or a killed process at any moment leaves every record
// with a whole blob; what it can leave behind is blocks that nothing reaches (taken
// from the free chain, or an old chain not yet freed). A close after a failed change
// accounts for every block and gives those back (see Trim).
//
// Blocks are read and written in runs: a chain walk reads as many consecutive blocks as
// the chain may use in one call, and a new chain is written with one call per run of
// consecutive blocks. The file ends up exactly as block-by-block access would leave it.
//
// TBlob holds one blob field's contents in memory while a caller reads or writes them;
// the table object makes one per blob field at open and hands it out (by its token) as
// the field's blob handle. Its operations that touch an image know where the field's
// presence byte and reference lie, so the table's record operations only loop over them.
//
// All failures here raise EBlobError (Sndvldb.h); their texts are not kept as last
// errors. Failures of the file layer come out as EBlobError with the file layer's text,
// except reads of a file opened to salvage (see OpenToSalvage).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/BlobBlockIO.h"

// One blob reference held by a live record.
struct TBlobReference {
  std::int32_t Record = -1;
  std::int32_t Field = -1;
  std::int32_t Reference = 0;
};

// The records of the table that hold references into its blob file, as the trim at
// close needs them. The table object implements it through its data file.
class TBlobRecords {
 public:
  virtual ~TBlobRecords() = default;
  // Every reference a live record holds (a blob field whose presence byte is 1), in
  // record order, whatever the blob file says about it. Raises when a record cannot be
  // read: the trim then changes nothing.
  virtual std::vector<TBlobReference> References() = 0;
  // Writes `reference` as the reference of `field` in `record` (write-through).
  // REQUIRES: References() named `record` and `field`.
  virtual void ChangeReference(std::int32_t record, std::int32_t field, std::int32_t reference) = 0;
};

// What the first block of a blob says about it.
struct TBlobHeader {
  std::int32_t Owner = -1;  // record that holds the blob
  std::int32_t Size = 0;    // total bytes of the blob
  std::int32_t Field = -1;  // field number of the blob's field
};

class TBlobFile {
 public:
  static constexpr std::int32_t kCreatedBlockSize = 512;
  static constexpr std::int32_t kMinBlockSize = 32;
  static constexpr std::int32_t kMaxBlockSize = 65536;
  static constexpr std::int32_t kBlockHeaderSize = TBlobBlockIO::kHeaderSize;
  // Free blocks prepared before writing, and the most kept at rest (close trims above).
  static constexpr std::int32_t kGrowthBlocks = 5;
  static constexpr std::int32_t kMaxFreeAtRest = 10;
  // The most bytes of the file kept in memory (see the constructor).
  static constexpr std::int64_t kImageBytes = std::int64_t{4} << 20;
  // The image takes its memory in chunks of this size, mapped in at once.
  static constexpr std::size_t kImageChunkBytes = std::size_t{64} << 10;
  // The longest first run of a chain read in the order the chains were written.
  static constexpr std::int32_t kMaxFirstRunBytes = 256 << 10;
  // The largest blob whose blocks a walk takes from the image where it holds them (a
  // larger one is read through the runs).
  static constexpr std::int32_t kMaxImageChainBytes = 64 << 10;

  // Opens the blob file `path` (read-only or read-write). `blobFields` are the field
  // numbers of the table's blob fields: a block naming another field is damage.
  // `records` is the table whose references the trim at close may rewrite; nullptr
  // means the file is never trimmed.
  // Loads the free chain, checking every member (aligned, inside the file, free, seen
  // once); a writable file with fewer than 5 free blocks gets 5 more.
  // Raises EBlobError "Blob file corrupted" for a block size outside 32..65536, a file
  // shorter than its header block or a damaged free chain, and for every file failure.
  TBlobFile(const std::string& path, bool readOnly, std::vector<std::int32_t> blobFields,
            TBlobRecords* records);
  // Opens an old blob file only to read blobs out of it (the rebuild's reload): read-only,
  // never trimmed, and its free chain is neither loaded nor checked, so damage there does
  // not stop the salvage of the blobs. The block size is checked as above. Once open, a
  // read the file layer refuses is raised as the file layer's own EInOutError, not as
  // EBlobError: a failing disk is no damage of the blob, and the caller must not count
  // the blob lost because of it.
  static std::unique_ptr<TBlobFile> OpenToSalvage(const std::string& path,
                                                  std::vector<std::int32_t> blobFields);
  // Releases the file without writing anything (Close is what trims).
  ~TBlobFile() = default;
  TBlobFile(const TBlobFile&) = delete;
  TBlobFile& operator=(const TBlobFile&) = delete;

  // Trims a writable file (when a TBlobRecords was given) that has more than 10 free
  // blocks or may have lost some (MayHaveLostBlocks), then closes the file. Never
  // raises: a failure while closing leaves the file as the failed step left it, which
  // the rebuild repairs.
  void Close() noexcept;
  bool IsOpen() const { return io_.IsOpen(); }

  std::int32_t BlockSize() const { return blockSize_; }
  // Bytes of blob data per block: BlockSize() - 24.
  std::int32_t DataSize() const { return blockSize_ - kBlockHeaderSize; }
  bool IsReadOnly() const { return readOnly_; }
  // Whole blocks in the file, header block included.
  std::int32_t BlockCount() const { return blocks_; }
  // Offsets of the free blocks, ascending.
  std::vector<std::int32_t> FreeBlocks() const { return {free_.begin(), free_.end()}; }
  // True once a change of this file failed, or a caller said it left a chain behind:
  // blocks may be neither free nor reached by a record, and the close accounts for them.
  bool MayHaveLostBlocks() const { return lost_; }
  // Tells the file that a chain was left behind unreached (a damaged blob of a deleted
  // record, a blob that could not be freed), so that the close gives its blocks back.
  void NoteLostBlocks() { lost_ = true; }
  // How many calls of the file layer have failed since the file was opened: a caller
  // that goes on past a damaged blob tells a failing disk apart by this count.
  std::int64_t FileFailures() const { return io_.Failures(); }

  // Writes `size` bytes as a new blob of `field` owned by `record` and returns its
  // reference; `size` 0 writes nothing and returns -1.
  // REQUIRES: writable; size >= 0; data points at size bytes.
  std::int32_t WriteBlob(const std::uint8_t* data, std::int32_t size, std::int32_t field,
                         std::int32_t record);
  // The header of the blob at `reference`, after checking its whole chain (no data is
  // read). Raises "File access error" for a reference that is not a block offset inside
  // the file, "Blob file corrupted" for a chain that fails its checks.
  TBlobHeader ReadHeader(std::int32_t reference);
  // Reads the whole blob at `reference` into `data` (resized to its size) and returns its
  // header. The chain is checked block by block; failures as ReadHeader.
  TBlobHeader ReadBlob(std::int32_t reference, std::vector<std::uint8_t>& data);
  // Writes `size` bytes as the new contents of the blob at `reference` into fresh blocks
  // and returns the new blob's reference; the old blob is left as it is, for the caller
  // to free once its record names the new one. The old chain is checked first: failures
  // and texts as UpdateBlob's, and nothing is written when it fails them.
  // REQUIRES: writable.
  std::int32_t ReplaceBlob(std::int32_t reference, const std::uint8_t* data, std::int32_t size,
                           std::int32_t owner, std::int32_t field);
  // Replaces the contents of the blob at `reference` with `size` bytes; the reference
  // stays. Extra blocks are chained behind, blocks no longer needed are freed.
  // Raises "Illlegal update operation (Size = 0)" for size 0, "File access error" for a
  // reference outside the file, "Unable to update binary data - file may be corrupt"
  // for a broken chain, and "Blob access mismatch" when `owner` (or `field`) is given
  // (not negative) and the blob belongs to another record (or field); nothing is written
  // before the old chain passed its checks. REQUIRES: writable.
  void UpdateBlob(std::int32_t reference, const std::uint8_t* data, std::int32_t size,
                  std::int32_t owner = -1, std::int32_t field = -1);
  // Frees every block of the blob at `reference` (checked as in ReadBlob first). A blob
  // that cannot be freed counts as left behind (MayHaveLostBlocks).
  // REQUIRES: writable.
  void FreeBlob(std::int32_t reference);
  // Makes `record` the owner of the blob at `reference` (its chain checked as in
  // ReadHeader). REQUIRES: writable; record >= 0.
  void SetOwner(std::int32_t reference, std::int32_t record);
  // Empties the file: header block only, no free blocks. REQUIRES: writable.
  void Empty();

  // What a change of the file can be taken back to: the bytes of some blocks, and the
  // free list and the block count as they were. WriteBlob, UpdateBlob and FreeBlob take
  // themselves back this way when they fail part-way; a caller whose own change fails
  // after them (a record that could not be written) takes them back with it.
  struct TRollback {
    std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> Blocks;
    std::set<std::int32_t> Free;
    std::int32_t BlockCount = 0;
  };
  // Keeps the blocks of the blobs at `references` and the free list. A reference whose
  // chain fails its checks is left out (whatever would change it fails on it first).
  TRollback KeepForRollback(const std::vector<std::int32_t>& references);
  // Writes the kept blocks back as they were, frees again every block taken from the
  // free list since they were kept and cuts off the blocks added since. Raises when the
  // file cannot be written. REQUIRES: writable; nothing but the change being taken back
  // has changed the file since `rollback` was kept.
  void TakeBack(const TRollback& rollback);
  // Moves the file's live blocks down so that exactly 5 free blocks remain at its end,
  // rewriting each moved first block's reference in its record, and cuts the file.
  // A process killed at any point of it leaves every chain a live record names whole
  // and readable: the free chain is unlinked before the first move and linked again
  // only after the last move and the cut, so the next open finds it empty, knows that
  // blocks were lost, and its close trims again; each move keeps the forward chain on
  // whole blocks (see the file comment).
  // The live blocks are those of the chains the live records name; every other block
  // (lost free blocks, chains whose record points elsewhere or is gone) becomes free
  // first. Every named chain is checked before anything is written, and a chain that
  // fails its checks, belongs to another record or field, or shares a block with
  // another stops the trim with "Blob file corrupted": no block a live record names is
  // ever freed or moved on a guess. A file with 5 free blocks or fewer only gets its
  // lost blocks back and is not cut. Raises "Block parity error" when the file is not a
  // whole number of blocks, and the text "Fatal error in blob file trim [n]" when n free
  // blocks remain instead of 5.
  // REQUIRES: writable; a TBlobRecords was given.
  void Trim();

 private:
  using TBlockHeader = TBlobBlockHeader;
  struct TChain {
    TBlobHeader Head;
    std::vector<std::int32_t> Blocks;  // offsets in chain order
    // Positions in Blocks whose back link names an old copy of the block before (see
    // the file comment) instead of the block itself.
    std::vector<std::size_t> StaleLinks;
  };

  struct TSalvage {};
  TBlobFile(TSalvage, const std::string& path, std::vector<std::int32_t> blobFields);
  void OpenFile(const std::string& path);
  void LoadHeaderBlock();
  void LoadFreeChain();
  void RequireWritable() const;
  // Every walk asks this for each block: a block size that is a power of two (every file
  // the engine makes) needs no division.
  bool IsBlockOffset(std::int64_t offset) const {
    if (blockShift_ < 0) return IsBlockOffsetDividing(offset);
    return offset >= blockSize_ && (offset & (blockSize_ - 1)) == 0 && (offset >> blockShift_) < blocks_;
  }
  bool IsBlockOffsetDividing(std::int64_t offset) const;
  void WriteFreeChain();
  // Writes every free block's header, each linking to the next; not the head.
  void WriteFreeBlockHeaders();
  bool IsBlobField(std::int32_t field) const;
  std::int32_t ExpectedBlocks(std::int32_t total) const;
  void CheckFirstBlock(const TBlockHeader& h) const;
  // Walks and checks the chain at `reference`; `data` (when given) receives its bytes,
  // `blocks` (when given) every block's whole image in chain order.
  TChain WalkChain(std::int32_t reference, const char* brokenText,
                   std::vector<std::uint8_t>* data = nullptr,
                   std::vector<std::uint8_t>* blocks = nullptr);
  // True when `stale` is a block of the file holding the same bytes as `block`: the place
  // `block` was copied from by a trim that was cut short.
  bool IsOldCopy(std::int32_t stale, std::int32_t block);
  // Points every stale back link of `chain` at the block before it.
  void RepairBackLinks(TChain& chain);
  // The number of the block at `offset`. REQUIRES: offset >= 0.
  std::int64_t BlockIndex(std::int32_t offset) const;
  // Reads the small blob at `reference` from the blocks the image holds, after the checks
  // WalkChain makes, into `data`, and `head`. False (nothing changed but `data`) when it
  // cannot: WalkChain then reads it.
  bool ReadHeldChain(std::int32_t reference, std::vector<std::uint8_t>& data, TBlobHeader& head);
  // Makes [offset, offset + count blocks) the run held in run_, read in one call.
  void ReadRun(std::int32_t offset, std::int32_t count);
  // True when a walk's run from `offset` (a block run_ holds when `inRun`) is to be read
  // straight into the image: the image has room for it, and runs were read from there
  // before (blobs read again are likely read once more, while a first pass over many
  // small blobs is cheaper through run_, which spares filling the image's fresh memory),
  // and when run_ holds the block, a walk has gone back before run_ since it was read (a
  // later pass); not for the first run of a chain right after a large one, whose first
  // run would fill the image with large blobs' heads.
  bool WantsImage(std::int32_t offset, bool chainStart, bool inRun) const;
  void AddFreeBlocks();
  void FreeBlock(std::int32_t offset);
  void FreeChain(std::int32_t reference);
  void FreeBlocks(const std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>>& blocks);
  std::int32_t TakeFirstFree();
  std::int32_t WriteChain(const std::uint8_t* data, std::int32_t size, std::int32_t total,
                          std::int32_t field, std::int32_t owner, std::int32_t previous);
  void RewriteChain(const TChain& chain, const std::uint8_t* data, std::int32_t size);
  // Checks the chains named by `references` (see Trim), points their stale back links
  // at the blocks before, and returns which blocks they hold.
  std::vector<bool> LiveBlocks(const std::vector<TBlobReference>& references);
  void CountBlocks();
  void MoveBlock(std::int32_t from, std::int32_t to);
  TRollback Keep(const std::vector<std::int32_t>& blocks);
  void Restore(const TRollback& rollback);
  // Runs `change`; when it fails, takes the file back to `rollback` (as far as the file
  // lets it) before the failure goes on.
  template <typename Change>
  auto Guarded(const TRollback& rollback, Change&& change) {
    try {
      return change();
    } catch (...) {
      try {
        TakeBack(rollback);
      } catch (...) {
        // The first failure is the one reported; the close gives back what it left.
      }
      throw;
    }
  }

  TBlobBlockIO io_;  // the file and its image
  bool readOnly_ = false;
  bool salvage_ = false;  // opened by OpenToSalvage: read failures pass as EInOutError
  std::int32_t blockSize_ = kCreatedBlockSize;
  std::int32_t blockShift_ = 9;  // log2 of blockSize_, -1 when it is no power of two
  std::int32_t blocks_ = 0;  // whole blocks in the file
  std::vector<std::int32_t> blobFields_;
  TBlobRecords* records_ = nullptr;
  std::set<std::int32_t> free_;
  std::vector<std::uint8_t> block_;  // one block's bytes
  std::vector<std::uint8_t> run_;    // consecutive blocks read in one call
  std::int32_t runStart_ = 0;        // where run_ starts in the file, and its blocks
  std::int32_t runBlocks_ = 0;       // (0: none, or read before io_.Writes() moved on)
  std::uint64_t runWrites_ = 0;      // io_.Writes() when run_ was read
  std::int64_t readTo_ = 0;          // the end of the furthest run read into run_
  bool runPassed_ = false;           // a walk started before run_ since it was read
  bool lastChainLarge_ = false;      // the last chain walked had more than MaxImageChain blocks
  std::vector<std::int32_t> spareBlocks_;  // room for the next walk's list of blocks
  // The blocks a walk reads at most in one run, in its first run, and through the image
  // (a chain of more blocks is read in runs), for this file's block size.
  struct TWalkLimits {
    std::int32_t MaxRun = 1;
    std::int32_t MaxFirstRun = kFirstRunBlocks;
    std::int32_t MaxImageChain = 1;
  };
  // The first blocks of a blob read in one run, before its size is known.
  static constexpr std::int32_t kFirstRunBlocks = 8;
  TWalkLimits limits_;
  std::int64_t nextChain_ = -1;      // the block behind the last chain walked
  std::int32_t firstRun_ = kFirstRunBlocks;  // the first run's blocks of the next walk
  std::vector<std::uint8_t> writing_;  // the block images of a chain being written
  bool lost_ = false;                  // see MayHaveLostBlocks
};

// One blob field's contents while a caller reads or writes them: the blob handle.
//
// How the table's work uses the blob objects (one per blob field, in field order):
//  - DLL_AccessBlob: the object whose Token() the caller passes; operation 0 is Load,
//    1 to 4 are Read, Write, Clear and Size.
//  - a new record (insert): ClearReference on the caller's image, then Store for the new
//    record number; the record is written again when any Store returned true. The
//    rebuild's reload writes the references itself and skips the ClearReference.
//  - an edit: CopyReference from the stored record into the new image, then Store; the
//    blobs it replaced or emptied are freed once the record is written.
//  - a delete: OwnStoredReference, freed once the record is gone; deleting the last
//    record and emptying the table: Empty on the file and Reset on every object.
//  - compaction moving a record: MoveOwner; a reload of the current record and a new
//    record image (DLL_InitNewRecord): Reset.
class TBlob {
 public:
  enum TState : std::int32_t {
    bsNotLoaded = 0,
    bsLoaded = 1,   // the contents are those of Record()'s stored blob
    bsChanged = 2,  // the caller changed the contents; the next store writes them
  };

  // The blob object of field number `field`, whose slot in a record image starts at
  // `fieldOffset` (the presence byte is byte `field` of the image).
  // REQUIRES: field >= 0; fieldOffset >= 0.
  TBlob(std::int32_t field, std::int32_t fieldOffset);

  std::int32_t Field() const { return field_; }
  TState State() const { return state_; }
  // The record whose blob is loaded, -1 for none.
  std::int32_t Record() const { return record_; }
  // A number that stands for this object at the library's interface: positive, never
  // the token of another blob object made in this process, so a token kept after its
  // table closed matches nothing.
  std::int32_t Token() const { return token_; }

  // Loads the blob of `record` (image `image`) unless this object holds that record's
  // contents already (no file access then). A field without a blob loads as empty.
  // Raises "Blob access mismatch" when the stored blob belongs to another record or
  // field, and the file's failures.
  void Load(TBlobFile& file, std::int32_t record, const std::uint8_t* image);
  // Copies up to `count` bytes from `position` into `buffer`; returns the bytes copied
  // (0 at or past the end). Raises EBlobError for a negative position or count.
  std::int32_t Read(std::int32_t position, std::int32_t count, std::uint8_t* buffer) const;
  // Writes `count` bytes from `buffer` at `position` (a gap past the end fills with
  // zeros), marks the contents changed and returns count. Raises EBlobError for a
  // negative position or count, or contents that would pass 2^31 - 1 bytes.
  std::int32_t Write(std::int32_t position, std::int32_t count, const std::uint8_t* buffer);
  // Empties the contents and marks them changed.
  void Clear();
  std::int32_t Size() const { return static_cast<std::int32_t>(contents_.size()); }
  // Forgets the contents: not loaded, no record.
  void Reset();

  // Stores changed contents for `record` into `image` and the blob file: an emptied
  // blob goes (presence 0, reference 0), changed contents of a field with a blob are
  // written into fresh blocks and `image` names them (ReplaceBlob), new contents of a
  // field without a blob become a new blob (presence 1 and its reference). Returns true
  // when the image's presence byte or reference changed. Contents not changed by the
  // caller leave everything as it is.
  // The blob the image named before (emptied or replaced) is checked and its reference
  // appended to `released`: the caller frees it once the record no longer names it, so
  // a change that fails or is cut short never leaves a record without its blob. Without
  // `released` it is freed at once.
  bool Store(TBlobFile& file, std::int32_t record, std::uint8_t* image,
             std::vector<std::int32_t>* released = nullptr);
  // The reference of the stored blob named by `image` of `record` (a record being
  // deleted), checked, for the caller to free once the record is gone; -1 when the
  // field has no blob, or its blob fails its checks or belongs to another record or
  // field: a damaged blob never stops a delete (the file is told that a chain is left
  // behind, and the close reclaims what no live record reaches). Writes nothing.
  std::int32_t OwnStoredReference(TBlobFile& file, std::int32_t record,
                                  const std::uint8_t* image) const;
  // Follows a record moved to `newRecord` (compaction): its stored blob, if any, gets
  // that owner. Raises "Blob access mismatch" when the blob belongs to another field,
  // and the file's failures (a damaged chain, a failing disk) as EBlobError.
  void MoveOwner(TBlobFile& file, const std::uint8_t* image, std::int32_t newRecord) const;

  // The field's presence and reference in a record image.
  bool HasBlob(const std::uint8_t* image) const { return image[field_] == 1; }
  std::int32_t Reference(const std::uint8_t* image) const;
  // Marks the field of `image` as holding no blob: presence 0, reference 0.
  void ClearReference(std::uint8_t* image) const;
  // Copies the field's presence byte and reference from `stored` into `image`.
  void CopyReference(std::uint8_t* image, const std::uint8_t* stored) const;

 private:
  void SetReference(std::uint8_t* image, std::int32_t reference) const;

  std::int32_t field_;
  std::int32_t fieldOffset_;
  std::int32_t token_;
  std::int32_t record_ = -1;
  TState state_ = bsNotLoaded;
  std::vector<std::uint8_t> contents_;
  std::vector<std::uint8_t> spare_;  // the buffer the next load reads into
  // The most room an empty buffer keeps for the next load.
  static constexpr std::size_t kKeptCapacity = std::size_t{64} << 10;
};
