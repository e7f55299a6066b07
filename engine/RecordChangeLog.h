// The undo log of one record change: the index entries it added and removed and the
// data records it wrote, so that a change that fails half-way can be taken back.
//
// Every step is logged BEFORE it is made: a write that fails half-way may still have
// reached the file, so the undo looks for what a step may have done before it takes it
// back (an added entry is removed only when present, a removed one put back only when
// missing; a written record gets its former bytes again). A search for an entry may read
// its record, so the log is taken back newest first: each entry is looked for while the
// data file holds the image the entry was made from.
#pragma once

#include <cstdint>
#include <vector>

class TSandrovelIndex;
class TSVRecBase;
class TTableKeys;

class TRecordChangeLog {
 public:
  // A log of changes to `indexes` (keys built by `keys`) and to the records of `records`.
  // REQUIRES: all three outlive the log and belong to one open table.
  TRecordChangeLog(TSandrovelIndex& indexes, const TTableKeys& keys, TSVRecBase& records)
      : indexes_(indexes), keys_(keys), records_(records) {}
  TRecordChangeLog(const TRecordChangeLog&) = delete;
  TRecordChangeLog& operator=(const TRecordChangeLog&) = delete;

  // Adds the entry of `record`, whose image is `image`, to index `index`. Raises the
  // index's failure. REQUIRES: the index holds no entry equal to `image`.
  void AddEntry(int index, std::int32_t record, const std::vector<std::uint8_t>& image);
  // Removes the entry of `record` (image `image`) from index `index`. False, with nothing
  // logged or changed, when the index holds no such entry; raises the index's failure.
  bool RemoveEntry(int index, std::int32_t record, const std::vector<std::uint8_t>& image);
  // Writes `image` over `record` (an empty record when `image` is empty); the undo writes
  // `former` back (as an empty record, with these bytes, when `formerEmpty`).
  void WriteRecord(std::int32_t record, const std::vector<std::uint8_t>& image,
                   std::vector<std::uint8_t> former, bool formerEmpty);

  // True when no step is logged.
  bool Empty() const { return steps_.empty(); }
  // Takes every logged step back, newest first, and forgets them. False when a step
  // could not be taken back (the files are then as far back as it got). Never raises.
  bool Undo() noexcept;

 private:
  struct TStep {
    enum TKind { EntryAdded, EntryRemoved, RecordWritten } Kind;
    int Index;                        // entries: the index
    std::int32_t Record;
    std::vector<std::uint8_t> Image;  // entries: their image; records: the former bytes
    bool WasEmpty;                    // records: the former bytes are an empty record
  };

  // True when index `index` holds an entry equal to `image` for `record`; the index's
  // cursor is then on it.
  bool Holds(int index, const std::uint8_t* image, std::int32_t record);

  TSandrovelIndex& indexes_;
  const TTableKeys& keys_;
  TSVRecBase& records_;
  std::vector<TStep> steps_;
};
