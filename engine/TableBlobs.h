// The blob glue of a table: its blob file, one blob object per blob field, and the blob
// steps of the record changes.
//
// The table owns the blob presence bytes and references of every record it writes: an
// insert starts every blob field empty and an edit starts from the references stored in
// the record, whatever the caller's image holds there; only contents written through the
// blob access export change them. So a caller can never make a record point into the
// blob file at blocks that are not its own.
//
// A record's blobs are never changed while the record names them: insert and edit write
// new contents into fresh blocks before the record is written (StoreChanged), and the
// blobs an edit replaced or emptied, or a delete gave up, are freed only after the record
// write (FreeEmptied). So a failure or a killed process at any step leaves each record
// with whole blobs, old or new together with the record itself. StoreChanged keeps the
// free list as it was, so that a change whose record or index step fails afterwards
// gives its fresh blocks back (TakeBack). Steps that run after a record change has been
// written never fail the change: a blob left behind belongs to no live record, and the
// close reclaims it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/BlobFile.h"
#include "engine/common/SVcomm.h"

class TSVRecBase;

class TTableBlobs {
 public:
  // The blob glue of the table whose records `records` holds.
  // REQUIRES: `records` outlives this object.
  explicit TTableBlobs(TSVRecBase& records) : records_(records), references_(*this) {}
  TTableBlobs(const TTableBlobs&) = delete;
  TTableBlobs& operator=(const TTableBlobs&) = delete;

  // Makes one blob object per blob field of `fields` and, when `hasBlobFile`, opens the
  // blob file beside `definitionPath` (".blb", any case), read-only with `readOnly`.
  // Raises ESndvlDBError with the blob-flag text for blob fields without a blob file, and
  // EBlobError for a blob file that does not open (nothing stays open then).
  void Open(const std::string& definitionPath, const std::vector<TSVFieldDef>& fields,
            bool hasBlobFile, bool readOnly);
  // Closes the blob file (trimming a writable one) and drops the blob objects. Never raises.
  void Close() noexcept;
  // Drops the blob file and objects WITHOUT writing anything (a failed open).
  void Release() noexcept;

  // True when the table has blob fields (and so a blob file).
  bool HasBlobFields() const { return !blobs_.empty(); }
  // The open blob file, or nullptr.
  TBlobFile* File() { return file_.get(); }

  // The blob access export. Operation 0 loads `field`'s blob of record `position` from
  // the record image `buffer` and returns the field's blob handle (0 when `field` is not
  // a blob field); operations 1 read, 2 write, 3 clear and 4 size work on the blob object
  // whose handle is `handle`, at `position` with `count` bytes of `buffer`. Answers 0
  // without blob fields. Raises ESndvlDBError for an unknown operation or handle,
  // EBlobError for the blob file's failures and bad positions or counts.
  std::int32_t Access(std::int32_t operation, std::int32_t field, std::int32_t position,
                      std::int32_t count, std::int32_t handle, std::uint8_t* buffer);
  // Every blob object forgets what it holds (a new current record).
  void ResetStates();

  // --- The blob steps of the record changes ---
  // Called with the image about to be written at `record`, before it is written: the
  // image gets the references the record owns (none for a record being inserted, unless
  // KeepReferences is on), and each changed blob object writes its contents to fresh
  // blocks and puts their reference into the image. Returns the references changed.
  int StoreChanged(std::int32_t record, std::uint8_t* image);
  // For a change that fails after StoreChanged: the blob file back as it was before (the
  // fresh blocks free again). False when the file could not be written. Never raises.
  bool TakeBack() noexcept;
  // After the record write: frees the blobs the change replaced, emptied or gave up. A
  // blob that cannot be freed stays behind unreached, for the close. Never raises.
  void FreeEmptied() noexcept;
  // The first step of a delete: lists `record`'s own blobs (image `image`) for
  // FreeEmptied. Writes nothing; a blob failing its checks is left alone.
  void ListOwnBlobs(std::int32_t record, const std::uint8_t* image);
  // After the table was emptied: the blob file emptied too (a failure leaves blobs no
  // record names, for the trim).
  void EmptyFile();
  // A record moved by compaction takes its blobs along. A blob that fails its checks is
  // left as it is; a blob file that cannot be read or written raises (the compaction
  // stops and asks for a rebuild).
  void MoveOwners(const std::uint8_t* image, std::int32_t newRecord);
  // While on, StoreChanged keeps the references an inserted image holds (the rebuild's
  // reload, which wrote the blobs itself for the record number the insert takes).
  void KeepReferences(bool on) { keepReferences_ = on; }

 private:
  // The table's records as the blob file's trim sees them, read from the data file.
  class TRecordReferences : public TBlobRecords {
   public:
    explicit TRecordReferences(TTableBlobs& blobs) : blobs_(blobs) {}
    std::vector<TBlobReference> References() override;
    void ChangeReference(std::int32_t record, std::int32_t field, std::int32_t reference) override;

   private:
    TTableBlobs& blobs_;
  };

  TBlob* BlobOfHandle(std::int32_t handle);
  TBlob* BlobOfField(std::int32_t field);

  TSVRecBase& records_;
  TRecordReferences references_;
  std::unique_ptr<TBlobFile> file_;
  std::vector<TBlob> blobs_;
  std::vector<std::int32_t> offsets_;  // the offset of each blob object's field
  std::vector<std::int32_t> emptied_;  // references the change in progress releases
  TBlobFile::TRollback rollback_;      // the blob file before the change in progress
  bool rollbackKept_ = false;
  bool keepReferences_ = false;
};
