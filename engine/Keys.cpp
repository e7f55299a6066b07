// Index keys and record comparison: key maps, keys built from record images, the
// comparisons of an image with a key and of two images, and search images filled from
// key value arrays. See Keys.h for the rules the two comparisons keep in common.
//
// Stored key segments by type:
//  - A, I: the 32-bit value with its top bit inverted (unsigned order = signed order;
//    a present 0 differs from a null segment). The word 0 stands for null and also for
//    the value -2^31, so that word leaves the key undecided.
//  - C, D, F: the 8-byte double; a present zero gets 128 in byte 7 (a negative zero, still
//    equal to 0.0) so that it differs from the all-zero null segment.
//  - S: the text up to its zero byte, cut to the segment; the rest zero.
//  - B: the value byte, then 1 as a presence mark (null stays 0 0).
//  - R: the six bytes; a present zero (exponent 0) becomes 00 00 00 00 00 80, still zero
//    as a six-byte real but different from the all-zero null segment.
#include "engine/Keys.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

#include "engine/EngineMessages.h"
#include "platform/core/LittleEndian.h"
#include "platform/core/Cp1252.h"

static_assert(std::endian::native == std::endian::little,
              "record images and keys are little-endian byte images");

namespace {

constexpr std::uint32_t kTopBit = 0x80000000u;
// The smallest magnitude the six-byte real holds: 2^(1 - 129). Differences below it
// count as equal, as they did when differences went through that format.
const double kSmallestReal48Difference = std::ldexp(1.0, -128);

int Sign(long long v) { return (v > 0) - (v < 0); }

// Presence byte normalized: 0 null, 2 above every value, anything else present.
int Presence(const std::uint8_t* image, int field) {
  const std::uint8_t p = image[field];
  return p == 0 ? 0 : (p == 2 ? 2 : 1);
}

std::int32_t ReadInt32(const std::uint8_t* p) { return LittleEndian::Get32(p); }
std::uint32_t ReadUInt32(const std::uint8_t* p) { return LittleEndian::GetU32(p); }
double ReadDouble(const std::uint8_t* p) { return LittleEndian::GetDouble(p); }

int CompareInts(std::int32_t x, std::int32_t y) { return (x > y) - (x < y); }

// Reals in a total order: NaN (never stored: records holding it are refused) after
// every number; differences too small for the six-byte real count as equal.
int CompareReals(double x, double y) {
  const bool nanX = std::isnan(x);
  const bool nanY = std::isnan(y);
  if (nanX || nanY) return static_cast<int>(nanX) - static_cast<int>(nanY);
  if (x == y) return 0;
  const double difference = x - y;
  if (std::isfinite(difference) && std::fabs(difference) < kSmallestReal48Difference) return 0;
  return x < y ? -1 : 1;
}

// Zero-terminated texts over at most `n` bytes, unsigned byte order; case-insensitive
// means after mapping both to Windows-1252 capitals, as every such comparison does.
int CompareTexts(const std::uint8_t* a, const std::uint8_t* b, int n, bool caseInsensitive) {
  for (int i = 0; i < n; ++i) {
    std::uint8_t ca = a[i];
    std::uint8_t cb = b[i];
    if (caseInsensitive) {
      ca = Cp1252Upper(ca);
      cb = Cp1252Upper(cb);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

}  // namespace

TTableKeys::TTableKeys(std::span<const TSVFieldDef> fields,
                       const std::vector<std::vector<int>>& indexKeyFields, int recordSize,
                       TEngineFailures& failures)
    : indexes_(indexKeyFields), recordSize_(recordSize), failures_(&failures) {
  const int fieldCount = static_cast<int>(fields.size());
  bool valid = fieldCount >= 1 && recordSize >= fieldCount && !indexes_.empty();
  for (const TSVFieldDef& def : fields) {
    const Field field{def.FieldType, def.Size, def.Offset};
    valid = valid && field.size >= 1 && field.offset >= fieldCount &&
            field.offset + field.size <= recordSize;
    fields_.push_back(field);
  }
  for (const std::vector<int>& keyFields : indexes_) {
    valid = valid && !keyFields.empty() && keyFields.size() <= kMaxKeyFields;
    for (int f : keyFields) valid = valid && f >= 0 && f < fieldCount;
  }
  if (!valid) failures_->RaiseTable(EngineText::kInvalidDefinition);
  for (int i = 0; i < IndexCount(); ++i) {
    keyMaps_.push_back(BuildKeyMap(i));
    keyPlans_.push_back(BuildKeyPlan(keyMaps_.back()));
  }
}

// The index's own key fields, then index 0's, while they fit in 12 bytes and three
// segments; a text is cut to what fits (and is then the last segment).
TKeyMap TTableKeys::BuildKeyMap(int index) const {
  TKeyMap map;
  int used = 0;
  int k = 0;
  int segments = 0;
  int current = index;
  bool complete = false;
  while (segments < kKeySegments && !complete && used < kKeySize) {
    if (k >= KeyFieldCount(current)) break;
    const int f = indexes_[current][k];
    const int wholeSize = fields_[f].size;
    int s = wholeSize;
    if (fields_[f].letter == 'S' && used + s >= kKeySize) s = kKeySize - used;
    if (used + s > kKeySize) break;  // the field does not fit: the key ends here
    map.SegmentField[segments] = f;
    map.SegmentLength[segments] = s;
    map.SegmentOffset[segments] = used;
    ++segments;
    ++k;
    complete = s == wholeSize && k == KeyFieldCount(current) && current == 0;
    if (segments < kKeySegments && k == KeyFieldCount(current) && current != 0) {
      current = 0;
      k = 0;
    }
    if (used + s >= kKeySize) segments = kKeySegments;
    used += s;
  }
  return map;
}

TKey TTableKeys::BuildKey(int index, const std::uint8_t* image) const {
  TKey key{};
  const TKeyMap& map = KeyMap(index);
  for (int i = 0; i < kKeySegments && map.SegmentField[i] != -1; ++i) {
    const int f = map.SegmentField[i];
    if (Presence(image, f) == 0) continue;
    const Field& field = fields_[f];
    const std::uint8_t* x = image + field.offset;
    std::uint8_t* k = key.data() + map.SegmentOffset[i];
    const int len = map.SegmentLength[i];
    switch (field.letter) {
      case 'A':
      case 'I': {
        LittleEndian::PutU32(k, ReadUInt32(x) ^ kTopBit);
        break;
      }
      case 'C':
      case 'D':
      case 'F':
        std::memcpy(k, x, 8);
        if (ReadDouble(x) == 0.0) k[7] = 128;
        break;
      case 'S': {
        const int n = std::min(len, field.size - 1);
        for (int c = 0; c < n && x[c] != 0; ++c) k[c] = x[c];
        break;
      }
      case 'B':
        k[0] = x[0];
        k[1] = 1;
        break;
      case 'R':
        std::memcpy(k, x, 6);
        if (k[0] == 0) {
          std::memset(k, 0, 6);
          k[5] = 0x80;
        }
        break;
      default:
        std::memcpy(k, x, static_cast<std::size_t>(len));
        break;
    }
  }
  return key;
}

// The segments of an index's key map with their fields' offsets and types.
TTableKeys::TKeyPlan TTableKeys::BuildKeyPlan(const TKeyMap& map) const {
  TKeyPlan plan;
  for (int i = 0; i < kKeySegments && map.SegmentField[i] != -1; ++i) {
    const int f = map.SegmentField[i];
    const Field& field = fields_[f];
    const int len = map.SegmentLength[i];
    plan.segments[i] = {f,   field.offset, map.SegmentOffset[i], std::min(len, field.size - 1),
                        len < field.size, field.letter};
    plan.count = i + 1;
  }
  return plan;
}

namespace {

// One segment: the order of the image's field against the key's, or `undecided` when
// the key cannot tell (the caller must then compare records; later segments must not
// decide instead). `nullX`: the image's field is null.
// A and I segments, the commonest keys, are compared inline by the caller's loop; the
// other types here, out of its way.
[[gnu::always_inline]] inline int CompareIntSegment(const std::uint8_t* x, const std::uint8_t* k,
                                                    bool nullX, bool& undecided) {
  const std::uint32_t word = ReadUInt32(k);
  const std::int32_t xv = ReadInt32(x);
  if (word == 0) {  // null, or the value -2^31
    if (nullX || xv == std::numeric_limits<std::int32_t>::min()) {
      undecided = true;
      return 0;
    }
    return 1;
  }
  if (nullX) return -1;
  return CompareInts(xv, static_cast<std::int32_t>(word ^ kTopBit));
}

template <typename Segment>
[[gnu::noinline]] int CompareKeySegment(const std::uint8_t* image, const std::uint8_t* key,
                                        const Segment& s, bool nullX, bool& undecided) {
  const std::uint8_t* x = image + s.imageOffset;
  const std::uint8_t* k = key + s.keyOffset;
  switch (s.letter) {
    case 'A':
    case 'I':
      return CompareIntSegment(x, k, nullX, undecided);
    case 'S': {
      const std::uint8_t firstX = nullX ? 0 : x[0];
      if (nullX || k[0] == 0) {
        if (firstX == k[0]) {  // null or empty on both sides: the key cannot tell which
          undecided = true;
          return 0;
        }
        return firstX < k[0] ? -1 : 1;
      }
      const int result = CompareTexts(x, k, s.textLength, false);
      if (result == 0 && s.cut) undecided = true;  // the text was cut
      return result;
    }
    case 'C':
    case 'D':
    case 'F': {
      const double kv = ReadDouble(k);
      const bool nullK = kv == 0.0 && k[7] == 0;
      if (nullX || nullK) return static_cast<int>(nullK) - static_cast<int>(nullX);
      return CompareReals(ReadDouble(x), kv);
    }
    case 'B': {
      const bool nullK = k[1] == 0;
      if (nullX || nullK) return static_cast<int>(nullK) - static_cast<int>(nullX);
      return Sign(static_cast<int>(x[0]) - static_cast<int>(k[0]));
    }
    case 'R': {
      const bool nullK = std::all_of(k, k + 6, [](std::uint8_t b) { return b == 0; });
      if (nullX || nullK) return static_cast<int>(nullK) - static_cast<int>(nullX);
      return CompareReals(Real48ToDouble(x), Real48ToDouble(k));
    }
    default:
      undecided = true;
      return 0;
  }
}

// CompareImageWithKey over the segments of `plan`. An A or I segment decides here: the
// key word 0 (null, or the value -2^31) leaves the key undecided (0) unless the image
// holds a present other value; else the values' order, or on to the next segment.
template <typename Plan>
[[gnu::always_inline]] inline int CompareWithPlan(const Plan& plan, const std::uint8_t* image,
                                                  const std::uint8_t* key) {
  for (int i = 0; i < plan.count; ++i) {
    const auto& s = plan.segments[i];
    const std::uint8_t presence = image[s.field];
    if (presence == kAboveEveryValue) return 1;
    if (s.letter == 'I' || s.letter == 'A') {
      const std::uint32_t word = ReadUInt32(key + s.keyOffset);
      const std::int32_t xv = ReadInt32(image + s.imageOffset);
      if (word == 0) {
        return presence == 0 || xv == std::numeric_limits<std::int32_t>::min() ? 0 : 1;
      }
      if (presence == 0) return -1;
      const auto kv = static_cast<std::int32_t>(word ^ kTopBit);
      if (xv != kv) return xv < kv ? -1 : 1;
      continue;
    }
    bool undecided = false;
    const int result = CompareKeySegment(image, key, s, presence == 0, undecided);
    if (result != 0 || undecided) return result;
  }
  return 0;
}

}  // namespace

int TTableKeys::CompareImageWithKey(const std::uint8_t* image, const std::uint8_t* key,
                                    int index) const {
  return CompareWithPlan(keyPlans_.at(static_cast<std::size_t>(index)), image, key);
}

void TTableKeys::CompareImageWithKeys(const std::uint8_t* image, const std::uint8_t* first,
                                      const std::uint8_t* second, int index, int& withFirst,
                                      int& withSecond) const {
  const TKeyPlan& plan = keyPlans_.at(static_cast<std::size_t>(index));
  withFirst = CompareWithPlan(plan, image, first);
  withSecond = CompareWithPlan(plan, image, second);
}

int TTableKeys::CompareField(const std::uint8_t* x, const std::uint8_t* y, bool caseInsensitive,
                             int length, int field) const {
  if (field < 0 || field >= FieldCount()) {
    failures_->RaiseTable(EngineText::NotAFieldNumber(field));
  }
  const int px = Presence(x, field);
  const int py = Presence(y, field);
  if (px != 1 || py != 1) return Sign(px - py);
  const Field& f = fields_[field];
  const std::uint8_t* a = x + f.offset;
  const std::uint8_t* b = y + f.offset;
  switch (f.letter) {
    case 'A':
    case 'I':
      return CompareInts(ReadInt32(a), ReadInt32(b));
    case 'B':
      return Sign(static_cast<int>(a[0]) - static_cast<int>(b[0]));
    case 'C':
    case 'D':
    case 'F':
      return CompareReals(ReadDouble(a), ReadDouble(b));
    case 'R':
      return CompareReals(Real48ToDouble(a), Real48ToDouble(b));
    case 'S': {
      const int declared = f.size - 1;
      const int n = (length <= 0 || length > declared) ? declared : length;
      return CompareTexts(a, b, n, caseInsensitive);
    }
    default:
      failures_->RaiseTable(EngineText::kFieldTypeCompare);
  }
}

int TTableKeys::CompareOnIndex(const std::uint8_t* x, const std::uint8_t* y, bool tieBreak,
                               int index) const {
  for (int f : indexes_.at(index)) {
    const int result = CompareField(x, y, false, 0, f);
    if (result != 0) return result;
  }
  if (!tieBreak) return 0;
  for (int f : indexes_[0]) {
    const int result = CompareField(x, y, false, 0, f);
    if (result != 0) return result;
  }
  return 0;
}

int TTableKeys::CompareLeadingKeyFields(const std::uint8_t* x, const std::uint8_t* y,
                                        int index, int count) const {
  const std::vector<int>& fields = indexes_.at(index);
  const auto n = std::min(fields.size(), static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t k = 0; k < n; ++k) {
    const int result = CompareField(x, y, false, 0, fields[k]);
    if (result != 0) return result;
  }
  return 0;
}

int TTableKeys::CompareFieldList(std::span<const int> fieldNumbers, const std::uint8_t* x,
                                 const std::uint8_t* y, bool caseInsensitive,
                                 int partialLength) const {
  for (std::size_t i = 0; i < fieldNumbers.size(); ++i) {
    const bool last = i + 1 == fieldNumbers.size();
    const int length = (last && partialLength > 0) ? partialLength : 0;
    const int result = CompareField(x, y, caseInsensitive, length, fieldNumbers[i]);
    if (result != 0) return result;
  }
  return 0;
}

bool TTableKeys::IsNullWord(const ShortString255& text) {
  const std::string_view v = text.View();
  return v.empty() || v == "Nil" || v == "Null" || v == "NIL" || v == "NULL";
}

void TTableKeys::FillSearchImage(const ShortString255* values, int high, int index,
                                 bool rangeEnd, std::uint8_t* target) const {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(recordSize_), 0);
  std::fill_n(image.begin(), FieldCount(), rangeEnd ? 2 : 0);
  const int count = std::min(high + 1, KeyFieldCount(index));
  try {
    for (int i = 0; i < count; ++i) {
      const int f = KeyField(index, i);
      if (IsNullWord(values[i])) {
        image[static_cast<std::size_t>(f)] = 0;
        continue;
      }
      std::uint8_t present = 0;
      StringToSVField(present, image.data() + fields_[f].offset, values[i], fields_[f].letter,
                      fields_[f].size - 1);
      image[static_cast<std::size_t>(f)] = present;
    }
  } catch (const std::exception&) {
    failures_->RaiseTable(EngineText::kKeyValues);
  }
  std::memcpy(target, image.data(), image.size());
}

bool TTableKeys::HasNonFiniteReal(const std::uint8_t* image) const {
  for (int f = 0; f < FieldCount(); ++f) {
    const char letter = fields_[f].letter;
    if ((letter == 'C' || letter == 'D' || letter == 'F') && Presence(image, f) != 0 &&
        !std::isfinite(ReadDouble(image + fields_[f].offset))) {
      return true;
    }
  }
  return false;
}
