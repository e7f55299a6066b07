// The bulk reload of a rebuild: every readable record of a table's old data file goes
// back into the freshly created, empty table through the normal insert, which rebuilds
// every index entry and hands out consecutive record numbers from 0.
//
// Each record is tested before it is inserted, so that a damaged record is counted bad
// and left out instead of stopping the reload: presence bytes, values that must read as
// their type, keys that repeat a record already taken, and blobs whose chains in the old
// blob file are damaged. Blobs are copied last, just before the insert, so a record
// refused by a test leaves nothing behind in the new blob file. Only a failure that is
// not the record's fault (an old file cannot be read, a table file cannot be written)
// stops the reload, and the caller then keeps the old files.
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "engine/FileOps.h"
#include "engine/Keys.h"
#include "engine/Sndvldb.h"
#include "platform/core/DateTime.h"
#include "platform/core/LittleEndian.h"

namespace {

constexpr std::uint8_t kEmptyRecordMark = 255;

using LittleEndian::Get32;
using LittleEndian::GetDouble;
using LittleEndian::Put32;

}  // namespace

// One reload: the tests and the insert of each record of the old file, with the AutoInc
// values given out on the way. A part of the table object (it numbers the records and
// writes the table header as the table's own inserts do).
class TSVSndvlDB::TReload {
 public:
  enum class TOutcome { Good, Bad, Skipped };

  // `oldBlobs`: the old blob file beside the old data file, null for a table without
  // blob fields. REQUIRES: both outlive the reload.
  TReload(TSVSndvlDB& table, TBlobFile* oldBlobs) : table_(table), oldBlobs_(oldBlobs) {}

  // Plans the AutoInc values from the `whole` records of `size` bytes of the old file:
  // fresh values start above the largest value stored.
  void PlanAutoInc(IFile& old, std::int64_t whole, std::size_t size);
  // Tests and inserts one record image of the old file. Raises when the insert itself
  // fails, since the checks before it leave nothing of the record's own to refuse.
  TOutcome Record(std::uint8_t* image);
  // After the last record: the next AutoInc value lies above every value taken.
  void Finish();

 private:
  // How AutoInc values are given out: stored values are kept once each; a record without
  // a usable value gets the next fresh one, which lies above every stored value of the
  // old file, so it can never collide with a record still to come.
  struct TAutoIncPlan {
    bool Active = false;
    std::int64_t NextFresh = 0;
    std::set<std::int32_t> Taken;
    bool AnyTaken = false;
    std::int32_t Largest = 0;
  };

  bool FieldsReadable(const std::uint8_t* image);
  bool RepeatsKey(const std::uint8_t* image);
  bool CopyBlobs(std::uint8_t* image, std::vector<std::int32_t>& copies);
  void FreeCopies(std::vector<std::int32_t>& copies) noexcept;

  TSVSndvlDB& table_;
  TBlobFile* oldBlobs_;
  TAutoIncPlan plan_;
};

bool TSVSndvlDB::ReloadFrom(const std::string& oldDataPath, TReloadCounts& counts) {
  counts = {};
  RequireTable();
  RequireWritable();
  const auto size = static_cast<std::size_t>(RecordSize());
  std::unique_ptr<IFile> old;
  // The old blob file lies beside the old data file. One that does not open stops the
  // reload: its blobs would be lost with it.
  std::unique_ptr<TBlobFile> oldBlobs;
  try {
    old = FileSystem().Open(oldDataPath, FileOpenMode::ReadOnly);
    if (HasBlobFields()) {
      std::vector<std::int32_t> blobFields;
      for (int f = 0; f < descriptors_.FieldCount(); ++f) {
        if (IsBlobFieldType(descriptors_.FieldDef(f).FieldType)) blobFields.push_back(f);
      }
      oldBlobs = TBlobFile::OpenToSalvage(ChangeFileExt(oldDataPath, kBlobExt), blobFields);
    }
  } catch (const std::exception&) {
    return false;
  }
  try {
    const std::int64_t bytes = old->Size();
    const std::int64_t whole = bytes / static_cast<std::int64_t>(size);
    std::vector<std::uint8_t> image(size);

    TReload reload(*this, oldBlobs.get());
    reload.PlanAutoInc(*old, whole, size);
    for (std::int64_t n = 0; n < whole; ++n) {
      old->ReadAt(n * static_cast<std::int64_t>(size), image.data(), size);
      switch (reload.Record(image.data())) {
        case TReload::TOutcome::Good: ++counts.Good; break;
        case TReload::TOutcome::Bad: ++counts.Bad; break;
        case TReload::TOutcome::Skipped: break;
      }
    }
    // A record cut off by the end of the file cannot be read whole.
    if (bytes % static_cast<std::int64_t>(size) != 0) ++counts.Bad;
    reload.Finish();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void TSVSndvlDB::TReload::PlanAutoInc(IFile& old, std::int64_t whole, std::size_t size) {
  const std::int32_t autoIncField = table_.descriptors_.AutoIncField();
  plan_.Active = autoIncField >= 0;
  if (!plan_.Active) return;
  const auto offset = static_cast<std::size_t>(table_.descriptors_.FieldDef(autoIncField).Offset);
  std::vector<std::uint8_t> image(size);
  std::int64_t largest = -1;
  for (std::int64_t n = 0; n < whole; ++n) {
    old.ReadAt(n * static_cast<std::int64_t>(size), image.data(), size);
    if (image[0] == kEmptyRecordMark || image[static_cast<std::size_t>(autoIncField)] != 1)
      continue;
    largest = std::max<std::int64_t>(largest, Get32(image.data() + offset));
  }
  plan_.NextFresh = largest + 1;
}

void TSVSndvlDB::TReload::Finish() {
  if (plan_.Active && plan_.AnyTaken) {
    table_.nextAutoInc_ = plan_.Largest + 1;
    table_.WriteHeaderWords();
  }
}

TSVSndvlDB::TReload::TOutcome TSVSndvlDB::TReload::Record(std::uint8_t* image) {
  if (image[0] == kEmptyRecordMark) return TOutcome::Skipped;
  if (!FieldsReadable(image)) return TOutcome::Bad;

  std::int32_t autoInc = 0;
  if (plan_.Active) {
    const std::int32_t autoIncField = table_.descriptors_.AutoIncField();
    const std::size_t presence = static_cast<std::size_t>(autoIncField);
    std::uint8_t* slot = image + table_.descriptors_.FieldDef(autoIncField).Offset;
    const std::int32_t stored = Get32(slot);
    constexpr std::int32_t kLimit = std::numeric_limits<std::int32_t>::max();
    if (image[presence] == 1 && stored != kLimit && plan_.Taken.count(stored) == 0) {
      autoInc = stored;
    } else if (plan_.NextFresh < kLimit) {
      autoInc = static_cast<std::int32_t>(plan_.NextFresh);
    } else {
      return TOutcome::Bad;  // no value left to number it with
    }
    image[presence] = 1;
    Put32(slot, autoInc);
    table_.nextAutoInc_ = autoInc;  // the insert numbers the record with it
  }
  if (table_.Keys().HasNonFiniteReal(image) || RepeatsKey(image)) return TOutcome::Bad;

  std::vector<std::int32_t> copies;
  if (oldBlobs_ != nullptr && !CopyBlobs(image, copies)) return TOutcome::Bad;

  std::memcpy(table_.Buffer(rbCurrent), image, static_cast<std::size_t>(table_.RecordSize()));
  try {
    if (oldBlobs_ != nullptr) {
      table_.PostReloadedRecord();
    } else {
      table_.PostNewRecord();
    }
  } catch (...) {
    FreeCopies(copies);
    throw;
  }

  if (plan_.Active) {
    if (autoInc == plan_.NextFresh) ++plan_.NextFresh;
    plan_.Taken.insert(autoInc);
    plan_.Largest = plan_.AnyTaken ? std::max(plan_.Largest, autoInc) : autoInc;
    plan_.AnyTaken = true;
  }
  return TOutcome::Good;
}

// True when every presence byte is 0 or 1 and every present value reads as its type:
// numbers and currency finite, dates inside the years 1 to 9999.
bool TSVSndvlDB::TReload::FieldsReadable(const std::uint8_t* image) {
  const TTableDescriptors& descriptors = table_.descriptors_;
  for (int f = 0; f < descriptors.FieldCount(); ++f) {
    const std::uint8_t presence = image[f];
    if (presence > 1) return false;
    if (presence == 0) continue;
    const TSVFieldDef& field = descriptors.FieldDef(f);
    const std::uint8_t* value = image + field.Offset;
    switch (field.FieldType) {
      case 'C':
      case 'F':
        if (!std::isfinite(GetDouble(value))) return false;
        break;
      case 'D': {
        const double stamp = GetDouble(value);
        int year = 0, month = 0, day = 0;
        if (std::isfinite(stamp)) DecodeDate(stamp, year, month, day);
        if (year == 0) return false;
        break;
      }
      case 'R':
        if (!std::isfinite(Real48ToDouble(value))) return false;
        break;
      default:
        break;  // integers and texts always read; blobs are read when they are copied
    }
  }
  return true;
}

// Copies every blob `image` names from the old blob file into the table's own, owned by
// the record the insert is about to take; the image then names the copies (a field whose
// blob is empty, or that has none, gets presence 0 and reference 0). False when an old
// blob is damaged: the record is bad, and the copies made for it are freed again.
// Raises when the old blob file cannot be read or the table's blob file cannot be
// written, after freeing the copies.
bool TSVSndvlDB::TReload::CopyBlobs(std::uint8_t* image, std::vector<std::int32_t>& copies) {
  const TTableDescriptors& descriptors = table_.descriptors_;
  TBlobFile& target = table_.OpenBlobFile();
  const std::int32_t owner =
      table_.FreeList().empty() ? table_.RecordCount() : table_.FreeList().front();
  std::vector<std::uint8_t> data;
  for (int f = 0; f < descriptors.FieldCount(); ++f) {
    const TSVFieldDef& field = descriptors.FieldDef(f);
    if (!IsBlobFieldType(field.FieldType)) continue;
    std::uint8_t* slot = image + field.Offset;
    if (image[f] != 1) {
      Put32(slot, 0);
      continue;
    }
    try {
      oldBlobs_->ReadBlob(Get32(slot), data);
    } catch (const EBlobError&) {
      FreeCopies(copies);
      return false;  // a damaged chain: the record's own fault
    } catch (...) {
      FreeCopies(copies);
      throw;  // the old blob file cannot be read: the reload stops
    }
    std::int32_t reference = -1;
    try {
      reference = target.WriteBlob(data.data(), static_cast<std::int32_t>(data.size()), f, owner);
    } catch (...) {
      FreeCopies(copies);
      throw;
    }
    if (reference < 0) {
      image[f] = 0;
      Put32(slot, 0);
    } else {
      copies.push_back(reference);
      Put32(slot, reference);
    }
  }
  return true;
}

// Frees the blobs copied for a record that is not taken after all. A copy that cannot be
// freed stays unreached, and the blob file's trim at close reclaims it.
void TSVSndvlDB::TReload::FreeCopies(std::vector<std::int32_t>& copies) noexcept {
  for (std::int32_t reference : copies) {
    try {
      table_.OpenBlobFile().FreeBlob(reference);
    } catch (...) {
      // See above.
    }
  }
  copies.clear();
}

// True when an index already holds a record with the key of `image`.
bool TSVSndvlDB::TReload::RepeatsKey(const std::uint8_t* image) {
  TSandrovelIndex& list = table_.IndexList();
  for (int i = 0; i < list.Count(); ++i) {
    std::int32_t found = -1;
    if (list.Get(i).Search(image, found)) return true;
  }
  return false;
}
