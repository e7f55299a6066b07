// The shared field-type table, the six-byte real, the text-to-field conversion and the
// two table-definition lists.
//
// Everything here is what the engine and its callers must agree on byte for byte, so
// the conversions write exactly the stored size of their type and nothing more, and
// every failure is raised before anything is changed: a conversion that fails leaves
// the destination and its presence flag as a null field, a definition call that fails
// leaves its list as it was.
#include "engine/common/SVcomm.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"

const TsvFieldRecord CsvFieldTypeData[13] = {
    {'X', "Unknown", -1},  {'B', "Boolean", 2},       {'C', "Currency", 8},
    {'D', "DateTime", 8},  {'F', "Float", 8},         {'I', "Integer", 4},
    {'R', "Real", 6},      {'S', "String", -1},       {'A', "AutoInc", 4},
    {'L', "Untyped blob", 4}, {'G', "Graphic", 4},    {'M', "Memo", 4},
    {'E', "Rich Memo", 4},
};

namespace {

bool IsKnownOrdinal(int ordinal) { return ordinal >= 0 && ordinal <= kLastFieldTypeOrdinal; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Field-type lookups
// ---------------------------------------------------------------------------------------

const TsvFieldRecord& FieldTypeRow(int ordinal) {
  // An ordinal outside the table gets the "Unknown" row rather than a read past it.
  if (!IsKnownOrdinal(ordinal)) return CsvFieldTypeData[0];
  return CsvFieldTypeData[ordinal - kFirstFieldTypeOrdinal];
}

std::string OrdinalToString(int ordinal) { return FieldTypeRow(ordinal).DisplayName; }

char OrdinalToSVFieldType(int ordinal) { return FieldTypeRow(ordinal).Letter; }

int StrToOrdinal(std::string_view name) {
  const std::string wanted = UpperCase(name);
  for (int ordinal = kLastFieldTypeOrdinal; ordinal >= 0; --ordinal) {
    if (UpperCase(FieldTypeRow(ordinal).DisplayName) == wanted) return ordinal;
  }
  return -1;
}

int SVFieldTypeToOrdinal(char letter) {
  for (int ordinal = kLastFieldTypeOrdinal; ordinal >= 0; --ordinal) {
    if (FieldTypeRow(ordinal).Letter == letter) return ordinal;
  }
  return -1;
}

int GetFieldSize(char letter) { return FieldTypeRow(SVFieldTypeToOrdinal(letter)).StoredSize; }

bool IsBlobFieldType(char letter) {
  return letter == 'E' || letter == 'G' || letter == 'L' || letter == 'M';
}

std::string ValidateStrAsCurrency(std::string_view text) {
  std::string result(text);
  const std::size_t dollar = result.find('$');
  if (dollar != std::string::npos) result.erase(dollar, 1);
  return result;
}

// ---------------------------------------------------------------------------------------
// Six-byte real
// ---------------------------------------------------------------------------------------

namespace {

constexpr int kReal48Bias = 129;
constexpr int kDoubleBias = 1023;
constexpr int kDoubleFractionBits = 52;
constexpr int kReal48FractionBits = 39;
constexpr int kDroppedBits = kDoubleFractionBits - kReal48FractionBits;  // 13
constexpr std::uint64_t kDoubleFractionMask = (std::uint64_t{1} << kDoubleFractionBits) - 1;
constexpr std::uint64_t kReal48FractionLimit = std::uint64_t{1} << kReal48FractionBits;

// Smallest magnitude: exponent byte 1, fraction 0, that is 2^-128.
double SmallestReal48() { return std::ldexp(1.0, 1 - kReal48Bias); }
// Largest magnitude: exponent byte 255, fraction all ones, that is (2 - 2^-39) x 2^126.
double LargestReal48() {
  return std::ldexp(static_cast<double>((kReal48FractionLimit << 1) - 1),
                    255 - kReal48Bias - kReal48FractionBits);
}

std::string DescribeValue(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  return FloatToStr(value);
}

// Rounds the double's 52-bit fraction to 39 bits, to nearest with ties to even.
std::uint64_t RoundFraction(std::uint64_t doubleFraction) {
  std::uint64_t fraction = doubleFraction >> kDroppedBits;
  const std::uint64_t rest = doubleFraction & ((std::uint64_t{1} << kDroppedBits) - 1);
  const std::uint64_t half = std::uint64_t{1} << (kDroppedBits - 1);
  if (rest > half || (rest == half && (fraction & 1) != 0)) ++fraction;
  return fraction;
}

}  // namespace

void DoubleToReal48(double value, std::uint8_t out[6]) {
  const double magnitude = std::fabs(value);
  if (!(magnitude <= LargestReal48())) {  // also NaN
    throw ESVBError(DescribeValue(value) + " is out of range for a Real field");
  }
  if (magnitude < SmallestReal48()) {  // also -0.0 and every subnormal double
    std::memset(out, 0, 6);
    return;
  }
  // From here the double is normal and its exponent lands in 1..255 of the six-byte form.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  int exponent = static_cast<int>((bits >> kDoubleFractionBits) & 0x7FF) - kDoubleBias + kReal48Bias;
  std::uint64_t fraction = RoundFraction(bits & kDoubleFractionMask);
  if (fraction == kReal48FractionLimit) {  // rounding overflowed: 1.111.. became 10.000..
    fraction = 0;
    ++exponent;  // stays <= 255 because the value is not above the largest
  }
  out[0] = static_cast<std::uint8_t>(exponent);
  for (int i = 1; i <= 5; ++i) out[i] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
  if (negative) out[5] |= 0x80;
}

double Real48ToDouble(const std::uint8_t in[6]) {
  const int exponent = in[0];
  if (exponent == 0) return 0.0;
  std::uint64_t fraction = in[5] & 0x7F;
  for (int i = 4; i >= 1; --i) fraction = (fraction << 8) | in[i];
  const std::uint64_t sign = (in[5] & 0x80) != 0 ? std::uint64_t{1} << 63 : 0;
  const auto doubleExponent = static_cast<std::uint64_t>(exponent - kReal48Bias + kDoubleBias);
  return std::bit_cast<double>(sign | (doubleExponent << kDoubleFractionBits) |
                               (fraction << kDroppedBits));
}

// ---------------------------------------------------------------------------------------
// Text to stored field form
// ---------------------------------------------------------------------------------------

namespace {

void StoreDouble(void* dest, double value) { std::memcpy(dest, &value, sizeof value); }

std::uint8_t ParseBoolean(std::string_view text) {
  const std::string upper = UpperCase(text);
  if (upper == "TRUE") return 1;
  if (upper == "FALSE") return 0;
  throw ESVBError(std::string(text) + " is not valid data for a boolean field.");
}

void StoreString(void* dest, std::string_view text, int maxLen) {
  const auto limit = static_cast<std::size_t>(std::clamp(maxLen, 0, 255));
  const std::size_t count = std::min(text.size(), limit);
  auto* bytes = static_cast<char*>(dest);
  std::memcpy(bytes, text.data(), count);
  bytes[count] = '\0';
}

}  // namespace

void StringToSVField(std::uint8_t& present, void* dest, const ShortString255& text,
                     char fieldType, int maxLen) {
  present = 0;
  const std::string_view value = text.View();
  if (value.empty()) return;
  switch (fieldType) {
    case 'A':
    case 'I': {
      const std::int32_t number = StrToInt(value);
      std::memcpy(dest, &number, sizeof number);
      break;
    }
    case 'B': {
      const std::uint8_t flag = ParseBoolean(value);
      std::memcpy(dest, &flag, 1);
      break;
    }
    case 'C':
      StoreDouble(dest, StrToFloat(ValidateStrAsCurrency(value)));
      break;
    case 'D':
      StoreDouble(dest, StrToDateTime(value));
      break;
    case 'F':
      StoreDouble(dest, StrToFloat(value));
      break;
    case 'R': {
      std::uint8_t real[6];
      DoubleToReal48(StrToFloat(value), real);
      std::memcpy(dest, real, sizeof real);
      break;
    }
    case 'S':
      StoreString(dest, value, maxLen);
      break;
    default:
      throw ESVBError("Unrecognized field type.");
  }
  present = 1;
}

// ---------------------------------------------------------------------------------------
// TSVFieldList
// ---------------------------------------------------------------------------------------

namespace {

// Size and offset are 16-bit in the record; a value that does not fit is refused rather
// than wrapped into a different, wrong number.
std::int16_t CheckedInt16(int value, const char* what) {
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    throw ESVBError(std::string("Field ") + what + " " + IntToStr(value) + " is out of range");
  }
  return static_cast<std::int16_t>(value);
}

bool MayCarryDefault(char fieldType) { return !IsBlobFieldType(fieldType); }

bool MayCarryLimits(char fieldType) {
  return fieldType == 'C' || fieldType == 'F' || fieldType == 'I' || fieldType == 'R';
}

// Stores `text` in `slot` when it is not empty; returns the presence flag (1 stored).
// The flag is returned rather than passed by reference because the record is packed and
// its 32-bit members may sit at odd addresses.
std::int32_t StoreOptionalText(const ShortString255& text, ShortString255& slot) {
  if (text.Empty()) return 0;
  slot.AssignCut(text.View());
  return 1;
}

}  // namespace

void TSVFieldList::Clear() { fields_.clear(); }

int TSVFieldList::GetFieldCount() const { return static_cast<int>(fields_.size()); }

void TSVFieldList::Field(int i, TSVFieldDef& out) const {
  if (i < 0 || i >= GetFieldCount()) RaiseListIndexError(i);
  std::memcpy(&out, fields_[static_cast<std::size_t>(i)].get(), sizeof(TSVFieldDef));
}

int TSVFieldList::IndexOfName(std::string_view name) const {
  for (int i = GetFieldCount() - 1; i >= 0; --i) {
    if (fields_[static_cast<std::size_t>(i)]->Name.View() == name) return i;
  }
  return -1;
}

void TSVFieldList::Trim() {
  while (!fields_.empty() && fields_.back()->Name.Empty()) fields_.pop_back();
}

void TSVFieldList::AddField(bool isNew, int index, const ShortString255& name, char fieldType,
                            int size, int offset, bool required,
                            const ShortString255& defaultText, const ShortString255& minText,
                            const ShortString255& maxText) {
  // Every check comes before any change, so a refused call leaves the list as it was.
  if (!isNew && (index < 0 || index >= GetFieldCount())) RaiseListIndexError(index);
  const std::int16_t storedSize = fieldType == 'S' ? CheckedInt16(size, "size") : 0;
  const std::int16_t storedOffset = CheckedInt16(offset, "offset");

  // The record is copied whole into files, so every byte (also the unused ends of the
  // text slots and the reserve) starts at zero.
  auto record = std::make_unique<TSVFieldDef>();
  std::memset(static_cast<void*>(record.get()), 0, sizeof(TSVFieldDef));
  record->Name.AssignCut(name.View());
  record->FieldType = fieldType;
  record->Size = storedSize;
  record->Offset = storedOffset;
  record->Required = required ? 1 : 0;
  record->RequiredPresent = required ? 1 : 0;
  if (MayCarryDefault(fieldType)) {
    record->DefaultPresent = StoreOptionalText(defaultText, record->Default);
  }
  if (MayCarryLimits(fieldType)) {
    record->MinPresent = StoreOptionalText(minText, record->Min);
    record->MaxPresent = StoreOptionalText(maxText, record->Max);
  }

  if (isNew) {
    fields_.push_back(std::move(record));
  } else {
    fields_[static_cast<std::size_t>(index)] = std::move(record);
  }
}

// ---------------------------------------------------------------------------------------
// TSVIndexList
// ---------------------------------------------------------------------------------------

namespace {

constexpr int kEmptyFieldNumber = -1;

bool IsEmptyIndex(const TSVIndexList::FieldNumbers& fields) {
  return fields.empty() || fields.front() == kEmptyFieldNumber;
}

}  // namespace

void TSVIndexList::Clear() {
  names_.clear();
  fields_.clear();
}

int TSVIndexList::GetIndexCount() const { return static_cast<int>(names_.size()); }

ShortString255 TSVIndexList::IndexName(int i) const {
  if (i < 0 || i >= GetIndexCount()) RaiseListIndexError(i);
  return ShortString255::Cut(names_[static_cast<std::size_t>(i)]);
}

const TSVIndexList::FieldNumbers& TSVIndexList::IndexFields(int i) const {
  if (i < 0 || i >= GetIndexCount()) RaiseListIndexError(i);
  return fields_[static_cast<std::size_t>(i)];
}

int TSVIndexList::IndexOfName(std::string_view name) const {
  for (int i = GetIndexCount() - 1; i >= 0; --i) {
    if (names_[static_cast<std::size_t>(i)] == name) return i;
  }
  return -1;
}

void TSVIndexList::AddIndex(bool isNew, int index, std::string_view name,
                            const FieldNumbers& fields) {
  if (isNew) {
    names_.emplace_back(name);
    fields_.push_back(fields);
    return;
  }
  if (index < 0 || index >= GetIndexCount()) RaiseListIndexError(index);
  const auto slot = static_cast<std::size_t>(index);
  names_[slot] = std::string(name);
  FieldNumbers& stored = fields_[slot];
  if (stored.size() < fields.size()) stored.resize(fields.size());
  std::copy(fields.begin(), fields.end(), stored.begin());
}

void TSVIndexList::Trim() {
  while (!fields_.empty() && IsEmptyIndex(fields_.back())) {
    fields_.pop_back();
    names_.pop_back();
  }
  for (FieldNumbers& numbers : fields_) {
    while (!numbers.empty() && numbers.back() == kEmptyFieldNumber) numbers.pop_back();
  }
}
