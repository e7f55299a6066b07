// TSandrovel's field data: values moved between the engine's record image inside the
// record buffers and the fields' buffer forms, old values, the default values of a new
// record and the field parameters of the table definition.
//
// Every data field is found by its own field number (engine field = FieldNo - 1), never
// by its position in the field list, so persistent fields in any order and calculated
// fields among them address the right bytes. Offsets, sizes and letters come from the
// layouts read at open; no value access calls the engine.
#include <algorithm>
#include <cstring>

#include "component/Sandrovel.h"
#include "engine/common/SVcomm.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TimeStamp.h"
#include "platform/db/DBConsts.h"
#include "platform/db/Field.h"
#include "platform/db/FloatField.h"
#include "platform/db/IntegerField.h"

namespace {

double LoadDouble(const std::uint8_t* at) {
  double value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void StoreDouble(std::uint8_t* at, double value) { std::memcpy(at, &value, sizeof value); }

// Copies n bytes; the sizes of the usual values are copied without a library call.
inline void CopyValue(std::uint8_t* out, const std::uint8_t* in, std::size_t n) {
  switch (n) {
    case 1: out[0] = in[0]; break;
    case 2: std::memcpy(out, in, 2); break;
    case 4: std::memcpy(out, in, 4); break;
    case 8: std::memcpy(out, in, 8); break;
    default: std::memcpy(out, in, n); break;
  }
}

template <typename T>
T LoadFrom(const void* buffer) {
  T value{};
  std::memcpy(&value, buffer, sizeof value);
  return value;
}

}  // namespace

TRecordBuffer TSandrovel::StateBuffer() {
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue: return ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return filterBuffer_;
    case dsOldValue: return oldValueBuffer_;
    default: return nullptr;
  }
}

const TSandrovel::TSVFieldLayout& TSandrovel::LayoutOf(const TField* field) const {
  const auto index = static_cast<std::size_t>(field->FieldNo() - 1);
  if (field->FieldNo() <= 0 || index >= layouts_.size()) {
    DatabaseErrorFmt(SFieldNotFound, {field->DisplayName()});
  }
  return layouts_[index];
}

// ---- reading --------------------------------------------------------------------

// Inline: every field read of every record goes through here.
inline void TSandrovel::ReadDataField(const TField* field, const TSVFieldLayout& at,
                                      const std::uint8_t* record, void* buffer) const {
  const auto dataSize = static_cast<std::size_t>(field->DataSize());
  const std::uint8_t* value = record + at.Offset;
  const TFieldType type = field->DataType();
  auto* out = static_cast<std::uint8_t*>(buffer);
  // A value that fills the buffer is copied as it is (integers, Booleans of a byte's
  // slot and words fill theirs; floats and dates are converted below).
  if ((type == ftInteger || type == ftSmallint || type == ftWord || type == ftAutoInc) &&
      static_cast<std::size_t>(at.Size) >= dataSize) {
    CopyValue(out, value, dataSize);
    return;
  }
  // Every case writes the bytes it converts or copies and zeroes the rest of the
  // buffer, so no byte of the buffer is left from before.
  std::size_t written = 0;
  switch (type) {
    case ftDate:
    case ftTime:
    case ftDateTime: {
      // A day count that is no date (NaN, out of the years 1..9999) raises EConvertError.
      if (type == ftDateTime) {
        const double msecs = DateTimeToMSecs(LoadDouble(value));
        written = std::min<std::size_t>(sizeof msecs, dataSize);
        CopyValue(out, reinterpret_cast<const std::uint8_t*>(&msecs), written);
        break;
      }
      const TTimeStamp stamp = DateTimeToTimeStamp(LoadDouble(value));
      const std::int32_t part = type == ftDate ? stamp.Date : stamp.Time;
      written = std::min<std::size_t>(sizeof part, dataSize);
      CopyValue(out, reinterpret_cast<const std::uint8_t*>(&part), written);
      break;
    }
    case ftFloat: {
      const double number = at.Letter == 'R' ? Real48ToDouble(value) : LoadDouble(value);
      written = std::min<std::size_t>(sizeof number, dataSize);
      CopyValue(out, reinterpret_cast<const std::uint8_t*>(&number), written);
      break;
    }
    case ftString: {
      // The slot is read only as far as it goes and always ends in a zero byte, even
      // when the stored text filled it without one.
      written = std::min<std::size_t>(at.Size, dataSize);
      if (written == 0) break;
      std::memcpy(out, value, written);
      out[written - 1] = '\0';
      break;
    }
    default:
      written = std::min<std::size_t>(at.Size, dataSize);
      CopyValue(out, value, written);
      break;
  }
  if (written < dataSize) std::memset(out + written, 0, dataSize - written);
}

void TSandrovel::PlanFieldReads() {
  for (TField* field : Fields().List()) {
    const int fieldNo = field->FieldNo();
    const auto index = static_cast<std::size_t>(fieldNo - 1);
    if (fieldNo <= 0 || index >= layouts_.size()) continue;
    TSVFieldLayout& at = layouts_[index];
    const int dataSize = field->DataSize();
    at.Field = field;
    at.DataSize = static_cast<std::uint32_t>(std::max(dataSize, 0));
    at.Read = TSVRead::General;
    // Each plan gives exactly what ReadDataField writes for that field and slot.
    switch (field->DataType()) {
      case ftFloat:
        if (dataSize == 8) at.Read = at.Letter == 'R' ? TSVRead::Real48 : TSVRead::Copy8;
        break;
      case ftDateTime:
        if (dataSize == 8) at.Read = TSVRead::DateTime;
        break;
      case ftString:
        if (dataSize >= 1 && at.Size >= 1) at.Read = TSVRead::String;
        break;
      case ftDate:
      case ftTime: break;
      default:
        // Integers and the values copied as they are: the slot's bytes, the rest zero.
        if (dataSize == 2 && at.Size >= 2) at.Read = TSVRead::Copy2;
        if (dataSize == 4 && at.Size >= 4) at.Read = TSVRead::Copy4;
        if (dataSize == 8 && at.Size >= 8) at.Read = TSVRead::Copy8;
        break;
    }
    // Browse reads of these need nothing of the dataset: the field reads them itself.
    const auto presence = static_cast<std::uint32_t>(index);
    switch (at.Read) {
      case TSVRead::Copy2: SetDirectRead(field, TDirectForm::Bytes, presence, at.Offset, 2); break;
      case TSVRead::Copy4: SetDirectRead(field, TDirectForm::Bytes, presence, at.Offset, 4); break;
      case TSVRead::Copy8: SetDirectRead(field, TDirectForm::Bytes, presence, at.Offset, 8); break;
      case TSVRead::Real48:  // a float field converts the six bytes itself
        SetDirectRead(field, TDirectForm::Converted, presence, at.Offset, 6, &Real48ToDouble);
        break;
      case TSVRead::DateTime:  // the day count is a TDateTime
        SetDirectRead(field, TDirectForm::DateTime, presence, at.Offset, 8);
        break;
      case TSVRead::String:
        // The String read keeps min(slot, DataSize) - 1 characters before its zero byte.
        SetDirectRead(field, TDirectForm::Text, presence, at.Offset, std::min(at.Size, at.DataSize) - 1);
        break;
      default: break;
    }
  }
}

bool TSandrovel::ReadPlannedField(const TField* field, const TSVFieldLayout& at,
                                  const std::uint8_t* record, void* buffer) const {
  const std::uint8_t* value = record + at.Offset;
  auto* out = static_cast<std::uint8_t*>(buffer);
  switch (at.Read) {
    case TSVRead::Real48: StoreDouble(out, Real48ToDouble(value)); break;
    case TSVRead::DateTime: StoreDouble(out, DateTimeToMSecs(LoadDouble(value))); break;
    case TSVRead::String: {
      const std::size_t written = std::min(at.Size, at.DataSize);
      std::memcpy(out, value, written);
      out[written - 1] = '\0';
      if (written < at.DataSize) std::memset(out + written, 0, at.DataSize - written);
      break;
    }
    default: ReadDataField(field, at, record, buffer); break;
  }
  return true;
}

bool TSandrovel::GetFieldData(TField* field, void* buffer) {
  // A browse read of a data field with a read plan, nearly every read there is, goes
  // from the active record to the buffer without the general checks and conversions.
  const auto index = static_cast<std::size_t>(field->FieldNo() - 1);
  if (State() != dsBrowse || index >= layouts_.size() || buffer == nullptr) {
    return GetFieldDataInState(field, buffer);
  }
  const TSVFieldLayout& at = layouts_[index];
  if (at.Field != field || IsEmpty()) return GetFieldDataInState(field, buffer);
  const TRecordBuffer record = ActiveBuffer();
  if (record == nullptr || record[index] == 0) return false;
  const std::uint8_t* value = record + at.Offset;
  auto* out = static_cast<std::uint8_t*>(buffer);
  switch (at.Read) {
    case TSVRead::Copy2: std::memcpy(out, value, 2); return true;
    case TSVRead::Copy4: std::memcpy(out, value, 4); return true;
    case TSVRead::Copy8: std::memcpy(out, value, 8); return true;
    case TSVRead::Real48: StoreDouble(out, Real48ToDouble(value)); return true;
    default: return ReadPlannedField(field, at, record, buffer);
  }
}

bool TSandrovel::GetFieldDataInState(TField* field, void* buffer) {
  // Browsing is answered without the state switch.
  TRecordBuffer record = State() == dsBrowse ? (IsEmpty() ? nullptr : ActiveBuffer()) : StateBuffer();
  if (record == nullptr) return false;
  const int fieldNo = field->FieldNo();
  if (fieldNo > 0) {
    const auto index = static_cast<std::size_t>(fieldNo - 1);
    const TSVFieldLayout& at = index < layouts_.size() ? layouts_[index] : LayoutOf(field);
    if (record[index] == 0) return false;
    if (buffer != nullptr) ReadDataField(field, at, record, buffer);
    return true;
  }
  const std::uint8_t* calc = record + buffers_.CalcOffset() + field->Offset();
  if (calc[0] == 0) return false;
  if (buffer != nullptr) std::memcpy(buffer, calc + 1, static_cast<std::size_t>(field->DataSize()));
  return true;
}

// ---- writing --------------------------------------------------------------------

void TSandrovel::SetFieldData(TField* field, const void* buffer) {
  const TDataSetState state = State();
  TRecordBuffer record = StateBuffer();
  const bool writable = state == dsEdit || state == dsInsert || state == dsCalcFields ||
                        state == dsFilter || state == dsNewValue;
  if (!writable || record == nullptr) DatabaseError(SNotEditing, this);
  if (field->FieldNo() > 0) {
    if (state == dsCalcFields) DatabaseError(SNotEditing, this);
    field->Validate(buffer);
    WriteDataField(field, LayoutOf(field), record, buffer);
  } else {
    std::uint8_t* calc = record + buffers_.CalcOffset() + field->Offset();
    const auto dataSize = static_cast<std::size_t>(field->DataSize());
    calc[0] = buffer != nullptr ? 1 : 0;
    if (buffer != nullptr) {
      std::memcpy(calc + 1, buffer, dataSize);
    } else {
      std::memset(calc + 1, 0, dataSize);
    }
  }
  // Scratch records (calculated values, search keys written by Locate and Lookup, new
  // values) change no record the user sees: no field-change notification.
  if (state != dsCalcFields && state != dsFilter && state != dsNewValue) {
    DataEvent(deFieldChange, field);
  }
}

void TSandrovel::WriteDataField(const TField* field, const TSVFieldLayout& at,
                                std::uint8_t* record, const void* buffer) const {
  const auto engineField = static_cast<std::size_t>(field->FieldNo() - 1);
  std::uint8_t* value = record + at.Offset;
  const bool emptyText = field->DataType() == ftString && buffer != nullptr &&
                         static_cast<const char*>(buffer)[0] == '\0';
  if (buffer == nullptr || emptyText) {
    std::memset(value, 0, at.Size);
    record[engineField] = 0;
    return;
  }
  // Everything that can fail (conversions) runs before a byte of the record changes.
  switch (field->DataType()) {
    case ftDate: {
      const TTimeStamp stamp{0, LoadFrom<std::int32_t>(buffer)};
      StoreDouble(value, TimeStampToDateTime(stamp));
      break;
    }
    case ftTime: {
      const TTimeStamp stamp{LoadFrom<std::int32_t>(buffer), DateDelta};
      StoreDouble(value, TimeStampToDateTime(stamp));
      break;
    }
    case ftDateTime: {
      // A count that is no date-time raises EConvertError instead of storing another date.
      const TTimeStamp stamp = MSecsToTimeStamp(LoadFrom<double>(buffer));
      StoreDouble(value, TimeStampToDateTime(stamp));
      break;
    }
    case ftFloat: {
      const double number = LoadFrom<double>(buffer);
      if (at.Letter == 'R') {
        std::uint8_t real[6];
        DoubleToReal48(number, real);
        std::memcpy(value, real, 6);
      } else {
        StoreDouble(value, number);
      }
      break;
    }
    case ftBoolean: {
      // Stored as one byte 1 or 0 in its slot.
      const bool on = LoadFrom<std::int16_t>(buffer) != 0;
      std::memset(value, 0, at.Size);
      value[0] = on ? 1 : 0;
      break;
    }
    default: {
      const std::size_t n =
          std::min<std::size_t>(at.Size, static_cast<std::size_t>(field->DataSize()));
      std::memcpy(value, buffer, n);
      std::memset(value + n, 0, at.Size - n);
      if (field->DataType() == ftString) value[at.Size - 1] = 0;
      break;
    }
  }
  record[engineField] = 1;
}

Variant TSandrovel::GetStateFieldValue(TDataSetState state, TField* field) {
  if (state == dsOldValue && oldValueBuffer_ != nullptr) {
    CheckNotFiltering();
    // Old values are those of the stored record, not of the edit buffer.
    std::memset(oldValueBuffer_, 0, buffers_.BufferSize());
    engine_.DLL_MoveFromDB(EngineHandle(), oldValueBuffer_);
  }
  return TDataSet::GetStateFieldValue(state, field);
}

// ---- new records and field parameters ---------------------------------------------

void TSandrovel::InternalInitRecord(TRecordBuffer buffer) {
  CheckNotFiltering();
  engine_.DLL_InitNewRecord(EngineHandle(), buffer);
  buffers_.SetPosition(buffer, -1);
  for (TField* field : Fields().List()) {
    if (field->FieldNo() <= 0 || field->DefaultExpression().empty()) continue;
    const TSVFieldLayout& at = LayoutOf(field);
    const int maxLength = at.Letter == 'S' ? static_cast<int>(at.Size) - 1 : static_cast<int>(at.Size);
    StringToSVField(buffer[field->FieldNo() - 1], buffer + at.Offset,
                    ShortString255::Cut(field->DefaultExpression()), at.Letter, maxLength);
  }
}

void TSandrovel::SetFieldParams() {
  const std::int32_t h = EngineHandle();
  for (TField* field : Fields().List()) {
    if (field->FieldKind() != fkData || field->FieldNo() <= 0) continue;
    std::uint8_t present[4] = {};
    std::string texts[4];
    for (std::int32_t p = 0; p < 4; ++p) {
      sv_shortstr text{};
      engine_.DLL_GetFieldParams(h, field->FieldNo() - 1, p, &present[p], &text, 255);
      texts[p] = FromSVText(text);
    }
    try {
      for (int p = 0; p < 4; ++p) {
        if (field->DataType() == ftAutoInc) field->SetReadOnly(true);
        if (present[p] == 0) continue;
        const std::string& text = texts[p];
        if (p == 0) {
          field->SetRequired(!text.empty());
        } else if (p == 1) {
          field->SetDefaultExpression(text);
        } else if (field->DataType() == ftInteger) {
          auto* integer = static_cast<TIntegerField*>(field);
          if (p == 2) integer->SetMinValue(StrToInt(text));
          if (p == 3) integer->SetMaxValue(StrToInt(text));
        } else if (field->DataType() == ftFloat || field->DataType() == ftCurrency) {
          auto* number = static_cast<TFloatField*>(field);
          if (p == 2) number->SetMinValue(StrToFloat(text));
          if (p == 3) number->SetMaxValue(StrToFloat(text));
        }
      }
    } catch (const std::exception&) {
      // A parameter text that does not convert: the field keeps what it got so far.
    }
  }
}
