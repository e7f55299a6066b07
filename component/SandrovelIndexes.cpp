// The dataset's indexes, key searches and ranges (SandrovelIndexes.h).
#include "component/SandrovelIndexes.h"

#include "platform/core/StringList.h"
#include "platform/db/DBConsts.h"

namespace {

// The engine's form of a key value array: one short string per element, and the index
// of the last element (-1 for none; the array then still has one slot to point at).
struct TKeyArray {
  std::vector<sv_shortstr> Items;
  std::int32_t High = -1;
};

// Converts values to the engine's form. For {"Smith", "12"} it gives two items and High 1; for an
// empty list it gives one blank item and High -1, so Items.data() still points at a real element
// while High says that no value is present.
TKeyArray KeyArrayOf(const std::vector<std::string>& values) {
  TKeyArray keys;
  for (const std::string& value : values) {
    // 255 characters is the most a short string's length byte can express, so 255 pass and 256
    // raise. The callers convert before they call the engine, so a refused value leaves its
    // position and range as they were.
    if (value.size() > 255) DatabaseError(SSVKeyTooLong);
    keys.Items.push_back(ToSVText(value));
  }
  keys.High = static_cast<std::int32_t>(keys.Items.size()) - 1;
  if (keys.Items.empty()) keys.Items.push_back(sv_shortstr{});
  return keys;
}

}  // namespace

// ---- the current index --------------------------------------------------------------

std::string TSandrovelIndexes::IndexName() {
  host_.CheckNotFiltering();
  if (!host_.IsOpen()) return "";
  sv_shortstr name{};
  host_.Engine().DLL_CurrentIndexName(&name, host_.Handle());
  return FromSVText(name);
}

// Looks the name up first and switches by number. Both refusals raise before DLL_ChangeIndex, so
// the old index stays current when the name is unknown.
void TSandrovelIndexes::ChangeIndex(std::string_view name) {
  if (name.size() > 255) DatabaseErrorFmt(SSVIndexNotFound, {name});
  const sv_shortstr wanted = ToSVText(name);
  const std::int32_t index = host_.Engine().DLL_FindIndexName(host_.Handle(), &wanted);
  if (index < 0) DatabaseErrorFmt(SSVIndexNotFound, {name});
  host_.Engine().DLL_ChangeIndex(host_.Handle(), index);
}

void TSandrovelIndexes::SetIndexName(std::string_view name) {
  host_.CheckNotFiltering();
  if (host_.Loading()) {
    // An empty name kept here counts as no name, because Loaded and ApplyDeferredAtOpen both skip
    // it.
    deferredName_ = std::string(name.substr(0, 255));
    return;
  }
  try {
    // The pending edit is settled while the old index is still current; the move to the first
    // record comes last, so it follows the new order.
    host_.CheckBrowseMode();
    ChangeIndex(name);
    host_.MoveFirst();
  } catch (...) {
    // The designer shows the failure instead of failing the property write.
    if (!host_.Designing()) throw;
    host_.ReportFailure();
  }
}

void TSandrovelIndexes::Loaded() {
  // A dataset stored closed keeps the name for its open: the index cannot be chosen
  // before the table is open.
  if (deferredName_.empty() || !host_.IsOpen()) return;
  // Taken into a local and cleared before use, so a failing name is not tried again, and
  // SetIndexName may store into deferredName_ without touching the text it is reading.
  const std::string name = std::move(deferredName_);
  deferredName_.clear();
  SetIndexName(name);
}

void TSandrovelIndexes::ApplyDeferredAtOpen() {
  if (deferredName_.empty()) return;
  const std::string name = std::move(deferredName_);
  deferredName_.clear();
  // Calls ChangeIndex directly: before the first fetch there is no edit to settle and no position
  // to move. A failure is raised here in the designer too, unlike in SetIndexName.
  ChangeIndex(name);
}

// ---- the table's indexes ------------------------------------------------------------

void TSandrovelIndexes::ListIndexNames(TStringList& list) {
  host_.CheckNotFiltering();
  // Cleared before the open check, so a closed dataset leaves an empty list rather than old names.
  list.Clear();
  if (!host_.IsOpen()) return;
  const std::int32_t h = host_.Handle();
  const std::int32_t count = host_.Engine().DLL_IndexCount(h);
  for (std::int32_t i = 0; i < count; ++i) {
    sv_shortstr name{};
    host_.Engine().DLL_GetIndexName(&name, h, i);
    list.Add(FromSVText(name));
  }
}

int TSandrovelIndexes::IndexCount() {
  host_.CheckNotFiltering();
  host_.CheckActive();
  return host_.Engine().DLL_IndexCount(host_.Handle());
}

int TSandrovelIndexes::IndexFieldCount() {
  host_.CheckNotFiltering();
  host_.CheckActive();
  return host_.Engine().DLL_IndexFieldCount(host_.Handle());
}

std::string TSandrovelIndexes::IndexFields() {
  host_.CheckNotFiltering();
  host_.CheckActive();
  const std::int32_t h = host_.Handle();
  const std::int32_t count = host_.Engine().DLL_IndexFieldCount(h);
  std::string fields;
  // Stops once 255 characters are reached. With 250 characters collected, a further name of 9 plus
  // its ";" gives 260, which the resize below cuts to 255, so the last name can be incomplete.
  for (std::int32_t k = 0; k < count && fields.size() < 255; ++k) {
    sv_shortstr name{};
    host_.Engine().DLL_IndexFieldName(&name, h, k);
    fields += FromSVText(name);
    fields += ';';
  }
  if (fields.size() > 255) fields.resize(255);
  return fields;
}

void TSandrovelIndexes::UpdateIndexDefs() {
  host_.CheckNotFiltering();
  defs_.Clear();
  if (!host_.IsOpen()) return;
  const std::int32_t h = host_.Handle();
  const std::int32_t count = host_.Engine().DLL_IndexCount(h);
  for (std::int32_t i = 0; i < count; ++i) {
    sv_shortstr name{};
    sv_shortstr fields{};
    std::int32_t status = 0;
    host_.Engine().DLL_GetIndexDetails(h, i, &name, 255, &fields, 255, &status);
    TIndexOptions options;
    // Relies on the engine numbering the primary index 0; the others are added with empty options.
    if (i == 0) options.Include(ixPrimary);
    defs_.Add(FromSVText(name), FromSVText(fields), options);
  }
}

// ---- key search and ranges --------------------------------------------------------

bool TSandrovelIndexes::FindKey(const std::vector<std::string>& values) {
  host_.CheckNotFiltering();
  host_.CheckBrowseMode();
  const TKeyArray keys = KeyArrayOf(values);
  return SVWrapped([&] {
    const bool found =
        host_.Engine().DLL_FindKeyRecord(host_.Handle(), keys.Items.data(), keys.High) != 0;
    // Re-reads the window only on a hit; after a miss the dataset's records stay as they are.
    if (found) host_.Resync({rmExact, rmCenter});
    return found;
  });
}

void TSandrovelIndexes::FindNearest(const std::vector<std::string>& values) {
  host_.CheckNotFiltering();
  host_.CheckBrowseMode();
  const TKeyArray keys = KeyArrayOf(values);
  SVWrapped([&] {
    host_.Engine().DLL_FindNearestRecord(host_.Handle(), keys.Items.data(), keys.High);
    // Without rmExact, unlike FindKey, since the record reached need not match the values.
    host_.Resync({rmCenter});
  });
}

void TSandrovelIndexes::SetRange(const std::vector<std::string>& start,
                                 const std::vector<std::string>& end) {
  host_.CheckNotFiltering();
  host_.CheckBrowseMode();
  const TKeyArray from = KeyArrayOf(start);
  const TKeyArray to = KeyArrayOf(end);
  SVWrapped([&] {
    host_.Engine().DLL_ApplyRange(host_.Handle(), from.Items.data(), from.High,
                                  to.Items.data(), to.High);
  });
  // Runs only when the engine accepted the range, and is needed because the previous record may
  // lie outside it.
  host_.MoveFirst();
}

void TSandrovelIndexes::CancelRange() {
  host_.CheckNotFiltering();
  host_.CheckBrowseMode();
  SVWrapped([&] { host_.Engine().DLL_CancelRange(host_.Handle()); });
  host_.MoveFirst();
}

bool TSandrovelIndexes::RangeEmpty() {
  host_.CheckNotFiltering();
  // Asks only for an open dataset, not browse mode, so the question leaves a pending edit alone.
  host_.CheckActive();
  return host_.Engine().DLL_RangeEmpty(host_.Handle()) != 0;
}
