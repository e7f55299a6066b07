// TSandrovel's indexes, key searches, ranges, Locate and Lookup.
//
// Indexes, keys and ranges live in the engine: the dataset chooses the engine's current
// index, hands key values over as short-string arrays and re-reads its window of record
// buffers around the record the engine then stands on.
//
// Locate and Lookup write their key values through the dataset's own fields into the
// filter record buffer, so that every field type converts exactly as it does when the
// user types a value, and let the engine compare that image with the records (through
// an index that starts with the key fields, or by a scan). The engine is handed a copy
// of the key image: a record-filter callback running during the search reuses the
// filter buffer for each record it is asked about.
#include <cstring>

#include "component/Sandrovel.h"
#include "platform/core/Application.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/StringList.h"
#include "platform/db/DBConsts.h"
#include "platform/db/Field.h"

namespace {

// The engine's form of a key value array: one short string per element, and the index
// of the last element (-1 for none; the array then still has one slot to point at).
struct TKeyArray {
  std::vector<sv_shortstr> Items;
  std::int32_t High = -1;
};

TKeyArray KeyArrayOf(const std::vector<std::string>& values) {
  TKeyArray keys;
  for (const std::string& value : values) {
    if (value.size() > 255) DatabaseError(SSVKeyTooLong);
    keys.Items.push_back(ToSVText(value));
  }
  keys.High = static_cast<std::int32_t>(keys.Items.size()) - 1;
  if (keys.Items.empty()) keys.Items.push_back(sv_shortstr{});
  return keys;
}

}  // namespace

// ---- indexes --------------------------------------------------------------------

std::string TSandrovel::GetIndexName() {
  CheckNotFiltering();
  if (!Active()) return "";
  sv_shortstr name{};
  engine_.DLL_CurrentIndexName(&name, EngineHandle());
  return FromSVText(name);
}

void TSandrovel::SetIndexName(std::string_view name) {
  CheckNotFiltering();
  if (ComponentState().Contains(csLoading)) {
    deferredIndexName_ = std::string(name.substr(0, 255));
    return;
  }
  try {
    CheckBrowseMode();
    if (name.size() > 255) DatabaseErrorFmt(SSVIndexNotFound, {name});
    const sv_shortstr wanted = ToSVText(name);
    const std::int32_t index = engine_.DLL_FindIndexName(EngineHandle(), &wanted);
    if (index < 0) DatabaseErrorFmt(SSVIndexNotFound, {name});
    engine_.DLL_ChangeIndex(EngineHandle(), index);
    First();
  } catch (...) {
    if (!ComponentState().Contains(csDesigning)) throw;
    Application().HandleException(this);
  }
}

void TSandrovel::Loaded() {
  TDataSet::Loaded();
  // A dataset stored closed keeps the name for its open: the index cannot be chosen
  // before the table is open.
  if (deferredIndexName_.empty() || !Active()) return;
  const std::string name = std::move(deferredIndexName_);
  deferredIndexName_.clear();
  SetIndexName(name);
}

void TSandrovel::ApplyDeferredIndexAtOpen() {
  if (deferredIndexName_.empty()) return;
  const std::string name = std::move(deferredIndexName_);
  deferredIndexName_.clear();
  const sv_shortstr wanted = ToSVText(name);
  const std::int32_t index = engine_.DLL_FindIndexName(EngineHandle(), &wanted);
  if (index < 0) DatabaseErrorFmt(SSVIndexNotFound, {name});
  engine_.DLL_ChangeIndex(EngineHandle(), index);
}

void TSandrovel::ListIndexNames(TStringList& list) {
  CheckNotFiltering();
  list.Clear();
  if (!Active()) return;
  const std::int32_t h = EngineHandle();
  const std::int32_t count = engine_.DLL_IndexCount(h);
  for (std::int32_t i = 0; i < count; ++i) {
    sv_shortstr name{};
    engine_.DLL_GetIndexName(&name, h, i);
    list.Add(FromSVText(name));
  }
}

int TSandrovel::getIndexCount() {
  CheckNotFiltering();
  CheckActive();
  return engine_.DLL_IndexCount(EngineHandle());
}

int TSandrovel::getIndexFieldCount() {
  CheckNotFiltering();
  CheckActive();
  return engine_.DLL_IndexFieldCount(EngineHandle());
}

std::string TSandrovel::getIndexFields() {
  CheckNotFiltering();
  CheckActive();
  const std::int32_t h = EngineHandle();
  const std::int32_t count = engine_.DLL_IndexFieldCount(h);
  std::string fields;
  for (std::int32_t k = 0; k < count && fields.size() < 255; ++k) {
    sv_shortstr name{};
    engine_.DLL_IndexFieldName(&name, h, k);
    fields += FromSVText(name);
    fields += ';';
  }
  if (fields.size() > 255) fields.resize(255);
  return fields;
}

void TSandrovel::UpdateIndexDefs() {
  CheckNotFiltering();
  indexDefs_.Clear();
  if (!Active()) return;
  const std::int32_t h = EngineHandle();
  const std::int32_t count = engine_.DLL_IndexCount(h);
  for (std::int32_t i = 0; i < count; ++i) {
    sv_shortstr name{};
    sv_shortstr fields{};
    std::int32_t status = 0;
    engine_.DLL_GetIndexDetails(h, i, &name, 255, &fields, 255, &status);
    TIndexOptions options;
    if (i == 0) options.Include(ixPrimary);
    indexDefs_.Add(FromSVText(name), FromSVText(fields), options);
  }
}

// ---- key search and ranges --------------------------------------------------------

bool TSandrovel::FindKey(const std::vector<std::string>& values) {
  CheckNotFiltering();
  CheckBrowseMode();
  const TKeyArray keys = KeyArrayOf(values);
  return SVWrapped([&] {
    const bool found = engine_.DLL_FindKeyRecord(EngineHandle(), keys.Items.data(), keys.High) != 0;
    if (found) Resync({rmExact, rmCenter});
    return found;
  });
}

void TSandrovel::FindNearest(const std::vector<std::string>& values) {
  CheckNotFiltering();
  CheckBrowseMode();
  const TKeyArray keys = KeyArrayOf(values);
  SVWrapped([&] {
    engine_.DLL_FindNearestRecord(EngineHandle(), keys.Items.data(), keys.High);
    Resync({rmCenter});
  });
}

void TSandrovel::setRange(const std::vector<std::string>& start,
                          const std::vector<std::string>& end) {
  CheckNotFiltering();
  CheckBrowseMode();
  const TKeyArray from = KeyArrayOf(start);
  const TKeyArray to = KeyArrayOf(end);
  SVWrapped([&] {
    engine_.DLL_ApplyRange(EngineHandle(), from.Items.data(), from.High, to.Items.data(), to.High);
  });
  First();
}

void TSandrovel::CancelRange() {
  CheckNotFiltering();
  CheckBrowseMode();
  SVWrapped([&] { engine_.DLL_CancelRange(EngineHandle()); });
  First();
}

bool TSandrovel::CheckRange() {
  CheckNotFiltering();
  CheckActive();
  return engine_.DLL_RangeEmpty(EngineHandle()) != 0;
}

// ---- locate and lookup --------------------------------------------------------------

void TSandrovel::WriteLocateKeys(const std::vector<TField*>& fields, const Variant& keyValues) {
  if (fields.size() == 1) {
    fields[0]->SetValue(keyValues);
    return;
  }
  const std::vector<Variant>& items = keyValues.Items();
  if (items.size() < fields.size()) throw EVariantError(SSVKeyCount);
  for (std::size_t k = 0; k < fields.size(); ++k) fields[k]->SetValue(items[k]);
}

std::vector<std::int32_t> TSandrovel::LocateFieldNumbers(const std::vector<TField*>& fields,
                                                         std::string_view keyFields) const {
  if (fields.empty()) DatabaseErrorFmt(SFieldNotFound, {keyFields});
  std::vector<std::int32_t> numbers;
  for (const TField* field : fields) {
    if (field->FieldKind() != fkData || field->FieldNo() <= 0) {
      DatabaseErrorFmt(SSVInvalidLocateField, {field->FieldName()});
    }
    numbers.push_back(field->FieldNo() - 1);
  }
  return numbers;
}

bool TSandrovel::SearchLocateKey(const std::vector<std::int32_t>& numbers,
                                 std::int32_t partialLength, bool caseInsensitive, bool move) {
  const std::int32_t h = EngineHandle();
  std::vector<std::int32_t> order = numbers;
  sv_int_list list{static_cast<std::int32_t>(order.size()), order.data()};
  std::int32_t index = engine_.DLL_MapFieldsToIndex(h, &list, caseInsensitive ? 0 : 1);
  // The engine puts the list into the index's key order, but the partial length belongs
  // to the last field as given: when that one moved, the search scans in the given order.
  if (partialLength > 0 && order.back() != numbers.back()) {
    order = numbers;
    list = sv_int_list{static_cast<std::int32_t>(order.size()), order.data()};
    index = -1;
  }
  std::vector<std::uint8_t> key(filterBuffer_, filterBuffer_ + recordSize_);
  const bool found = SVWrapped([&] {
    return engine_.DLL_LocateRecord(h, &list, key.data(), index, partialLength,
                                     caseInsensitive ? 1 : 0, move ? 1 : 0) != 0;
  });
  if (found) std::memcpy(filterBuffer_, key.data(), recordSize_);
  return found;
}

bool TSandrovel::LocateRecord(std::string_view keyFields, const Variant& keyValues,
                              TLocateOptions options, bool move) {
  CheckBrowseMode();
  CursorPosChanged();
  std::vector<TField*> fields;
  GetFieldList(fields, keyFields);
  const std::vector<std::int32_t> numbers = LocateFieldNumbers(fields, keyFields);
  const TDataSetState saved = SetTempState(dsFilter);
  const TScopeExit restore([this, saved] { RestoreState(saved); });
  std::memset(filterBuffer_, 0, bufferSize_);
  InternalInitRecord(filterBuffer_);
  WriteLocateKeys(fields, keyValues);
  std::int32_t partialLength = 0;
  if (options.Contains(loPartialKey) && fields.back()->DataType() == ftString) {
    partialLength = static_cast<std::int32_t>(fields.back()->AsString().size());
  }
  return SearchLocateKey(numbers, partialLength, options.Contains(loCaseInsensitive), move);
}

bool TSandrovel::Locate(std::string_view keyFields, const Variant& keyValues,
                        TLocateOptions options) {
  CheckNotFiltering();
  Fire(BeforeScroll);
  const bool found = LocateRecord(keyFields, keyValues, options, true);
  if (found) {
    Resync({rmExact, rmCenter});
    Fire(AfterScroll);
  }
  return found;
}

Variant TSandrovel::Lookup(std::string_view keyFields, const Variant& keyValues,
                           std::string_view resultFields) {
  CheckNotFiltering();
  if (!LocateRecord(keyFields, keyValues, {}, false)) return Variant::Null();
  // The located record is in the filter buffer; the layer computes its calculated fields
  // and reads the result from there (DataSet.h: LookupResult).
  return LookupResult(filterBuffer_, bufferSize_, keyFields, keyValues, resultFields);
}
