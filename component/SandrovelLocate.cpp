// TSandrovel's Locate and Lookup.
//
// Locate and Lookup write their key values through the dataset's own fields into the
// filter record buffer, so that every field type converts exactly as it does when the
// user types a value, and let the engine compare that image with the records (through
// an index that starts with the key fields, or by a scan). The engine is handed a copy
// of the key image: a record-filter callback running during the search reuses the
// filter buffer for each record it is asked about.
#include <cstring>

#include "component/Sandrovel.h"
#include "platform/core/ScopeExit.h"
#include "platform/db/DBConsts.h"
#include "platform/db/Field.h"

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
  std::vector<std::uint8_t> key(filterBuffer_, filterBuffer_ + buffers_.RecordSize());
  const bool found = SVWrapped([&] {
    return engine_.DLL_LocateRecord(h, &list, key.data(), index, partialLength,
                                     caseInsensitive ? 1 : 0, move ? 1 : 0) != 0;
  });
  if (found) std::memcpy(filterBuffer_, key.data(), buffers_.RecordSize());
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
  std::memset(filterBuffer_, 0, buffers_.BufferSize());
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
  return LookupResult(filterBuffer_, buffers_.BufferSize(), keyFields, keyValues, resultFields);
}
