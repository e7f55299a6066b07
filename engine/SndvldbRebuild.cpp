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
#include "platform/core/LittleEndian.h"
#include "engine/Sndvldb.h"
#include "platform/core/DateTime.h"

namespace {

constexpr std::uint8_t kEmptyRecordMark = 255;

using LittleEndian::Get32;
using LittleEndian::GetDouble;
using LittleEndian::Put32;

}  // namespace

// How AutoInc values are given out during a reload: stored values are kept once each;
// a record without a usable value gets the next fresh one, which lies above every
// stored value of the old file, so it can never collide with a record still to come.
struct TSVSndvlDB::TAutoIncPlan {
  bool Active = false;
  std::int64_t NextFresh = 0;
  std::set<std::int32_t> Taken;
  bool AnyTaken = false;
  std::int32_t Largest = 0;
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
      for (int f = 0; f < FieldCount(); ++f) {
        if (IsBlobFieldType(FieldDef(f).FieldType)) blobFields.push_back(f);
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

    TAutoIncPlan plan;
    plan.Active = autoIncField_ >= 0;
    if (plan.Active) {
      const auto offset = static_cast<std::size_t>(FieldDef(autoIncField_).Offset);
      std::int64_t largest = -1;
      for (std::int64_t n = 0; n < whole; ++n) {
        old->ReadAt(n * static_cast<std::int64_t>(size), image.data(), size);
        if (image[0] == kEmptyRecordMark || image[static_cast<std::size_t>(autoIncField_)] != 1)
          continue;
        largest = std::max<std::int64_t>(largest, Get32(image.data() + offset));
      }
      plan.NextFresh = largest + 1;
    }

    for (std::int64_t n = 0; n < whole; ++n) {
      old->ReadAt(n * static_cast<std::int64_t>(size), image.data(), size);
      switch (ReloadRecord(image.data(), plan, oldBlobs.get())) {
        case TReloadOutcome::Good: ++counts.Good; break;
        case TReloadOutcome::Bad: ++counts.Bad; break;
        case TReloadOutcome::Skipped: break;
      }
    }
    // A record cut off by the end of the file cannot be read whole.
    if (bytes % static_cast<std::int64_t>(size) != 0) ++counts.Bad;

    if (plan.Active && plan.AnyTaken) {
      nextAutoInc_ = plan.Largest + 1;
      WriteHeaderWords();
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Tests and inserts one record image of the old file. Raises when the insert itself
// fails, since the checks before it leave nothing of the record's own to refuse.
TSVSndvlDB::TReloadOutcome TSVSndvlDB::ReloadRecord(std::uint8_t* image, TAutoIncPlan& plan,
                                                    TBlobFile* oldBlobs) {
  if (image[0] == kEmptyRecordMark) return TReloadOutcome::Skipped;
  if (!FieldsReadable(image)) return TReloadOutcome::Bad;

  std::int32_t autoInc = 0;
  if (plan.Active) {
    const std::size_t presence = static_cast<std::size_t>(autoIncField_);
    std::uint8_t* slot = image + FieldDef(autoIncField_).Offset;
    const std::int32_t stored = Get32(slot);
    constexpr std::int32_t kLimit = std::numeric_limits<std::int32_t>::max();
    if (image[presence] == 1 && stored != kLimit && plan.Taken.count(stored) == 0) {
      autoInc = stored;
    } else if (plan.NextFresh < kLimit) {
      autoInc = static_cast<std::int32_t>(plan.NextFresh);
    } else {
      return TReloadOutcome::Bad;  // no value left to number it with
    }
    image[presence] = 1;
    Put32(slot, autoInc);
    nextAutoInc_ = autoInc;  // the insert numbers the record with it
  }
  if (Keys().HasNonFiniteReal(image) || RepeatsKey(image)) return TReloadOutcome::Bad;

  std::vector<std::int32_t> copies;
  if (oldBlobs != nullptr && !CopyBlobs(*oldBlobs, image, copies)) return TReloadOutcome::Bad;

  std::memcpy(Buffer(rbCurrent), image, static_cast<std::size_t>(RecordSize()));
  try {
    if (oldBlobs != nullptr) {
      PostReloadedRecord();
    } else {
      PostNewRecord();
    }
  } catch (...) {
    FreeCopies(copies);
    throw;
  }

  if (plan.Active) {
    if (autoInc == plan.NextFresh) ++plan.NextFresh;
    plan.Taken.insert(autoInc);
    plan.Largest = plan.AnyTaken ? std::max(plan.Largest, autoInc) : autoInc;
    plan.AnyTaken = true;
  }
  return TReloadOutcome::Good;
}

// True when every presence byte is 0 or 1 and every present value reads as its type:
// numbers and currency finite, dates inside the years 1 to 9999.
bool TSVSndvlDB::FieldsReadable(const std::uint8_t* image) {
  for (int f = 0; f < FieldCount(); ++f) {
    const std::uint8_t presence = image[f];
    if (presence > 1) return false;
    if (presence == 0) continue;
    const TSVFieldDef& field = FieldDef(f);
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
bool TSVSndvlDB::CopyBlobs(TBlobFile& oldBlobs, std::uint8_t* image,
                           std::vector<std::int32_t>& copies) {
  TBlobFile& target = OpenBlobFile();
  const std::int32_t owner = FreeList().empty() ? RecordCount() : FreeList().front();
  std::vector<std::uint8_t> data;
  for (int f = 0; f < FieldCount(); ++f) {
    const TSVFieldDef& field = FieldDef(f);
    if (!IsBlobFieldType(field.FieldType)) continue;
    std::uint8_t* slot = image + field.Offset;
    if (image[f] != 1) {
      Put32(slot, 0);
      continue;
    }
    try {
      oldBlobs.ReadBlob(Get32(slot), data);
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
void TSVSndvlDB::FreeCopies(std::vector<std::int32_t>& copies) noexcept {
  for (std::int32_t reference : copies) {
    try {
      OpenBlobFile().FreeBlob(reference);
    } catch (...) {
      // See above.
    }
  }
  copies.clear();
}

// True when an index already holds a record with the key of `image`.
bool TSVSndvlDB::RepeatsKey(const std::uint8_t* image) {
  TSandrovelIndex& list = IndexList();
  for (int i = 0; i < list.Count(); ++i) {
    std::int32_t found = -1;
    if (list.Get(i).Search(image, found)) return true;
  }
  return false;
}
