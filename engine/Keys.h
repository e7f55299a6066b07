// Index keys and record comparison of one table definition.
//
// Every index stores, next to each record number, a 12-byte key cut from the record so
// that a search step can mostly decide without reading the record. The key map of an
// index says which field bytes make up that key: up to three segments, the index's own
// key fields first, then index 0's key fields as far as they fit (index 0 is the
// tie-break of every index, so keys of non-unique indexes stay decisive).
//
// Two comparisons must agree: comparing a record image with a stored key, and comparing
// two record images on an index. Whenever the key comparison gives a non-zero result,
// its sign is the record comparison's; where a key cannot tell (a text cut at the key's
// end, a key word that may stand for null or for a value) it gives 0 and the caller
// compares records. Integers and reals are compared directly, never through a
// difference that could overflow; a null text compares as empty whatever bytes its slot
// still holds.
//
// Record image: one presence byte per field (0 null, 1 present, 2 above every value in
// a range-end key), then each field at its offset.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/IndexHost.h"
#include "engine/common/SVcomm.h"
#include "platform/core/ShortString.h"

inline constexpr int kKeySize = 12;
// The presence byte of a field that stands above every value (a range-end key image).
inline constexpr std::uint8_t kAboveEveryValue = 2;
inline constexpr int kKeySegments = 3;
inline constexpr int kMaxKeyFields = 10;

using TKey = std::array<std::uint8_t, kKeySize>;

// Which field bytes make up an index's 12-byte key. Unused segments have field -1.
struct TKeyMap {
  std::int32_t SegmentField[kKeySegments] = {-1, -1, -1};
  std::int32_t SegmentLength[kKeySegments] = {0, 0, 0};
  std::int32_t SegmentOffset[kKeySegments] = {0, 0, 0};
};

// The key maps and comparisons of one table definition. Built at open; immutable after.
class TTableKeys {
 public:
  // `fields` are the engine's field descriptors (FieldType, Size = the size in the record
  // image, Offset); `indexKeyFields[i]` the key field numbers of index i in key order.
  // REQUIRES: a definition the table object has validated: at least one index, 1 to 10
  // key fields per index, field numbers in range, offset + size within recordSize.
  // A definition breaking these raises a table failure "Invalid table definition".
  TTableKeys(std::span<const TSVFieldDef> fields,
             const std::vector<std::vector<int>>& indexKeyFields, int recordSize,
             TEngineFailures& failures);

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  int IndexCount() const { return static_cast<int>(indexes_.size()); }
  int RecordSize() const { return recordSize_; }
  int KeyFieldCount(int index) const { return static_cast<int>(indexes_.at(index).size()); }
  int KeyField(int index, int k) const { return indexes_.at(index).at(k); }
  char FieldType(int field) const { return fields_.at(field).letter; }
  const TKeyMap& KeyMap(int index) const { return keyMaps_.at(index); }

  // The 12-byte key of `image` on `index` (bytes no segment covers are zero).
  TKey BuildKey(int index, const std::uint8_t* image) const;

  // The order of `image` against the record `key` was built from: negative, 0 (the key
  // cannot tell, compare the records) or positive.
  int CompareImageWithKey(const std::uint8_t* image, const std::uint8_t* key, int index) const;
  // Both comparisons of a step of a walk in one call: withFirst := CompareImageWithKey of
  // `image` and `first`, withSecond := that of `image` and `second`.
  void CompareImageWithKeys(const std::uint8_t* image, const std::uint8_t* first,
                            const std::uint8_t* second, int index, int& withFirst,
                            int& withSecond) const;

  // One field of two images: null before any value, presence 2 after every value.
  // S texts over at most `length` characters (0: the declared length), Windows-1252
  // case-insensitive when asked. Blob and unknown types raise the table failure
  // "Field type compare error in Sandrovel".
  int CompareField(const std::uint8_t* x, const std::uint8_t* y, bool caseInsensitive,
                   int length, int field) const;

  // Index order: `index`'s key fields (case-sensitive, declared lengths), then, with
  // `tieBreak`, index 0's key fields.
  int CompareOnIndex(const std::uint8_t* x, const std::uint8_t* y, bool tieBreak,
                     int index) const;
  // The first `count` key fields of `index` only (case-sensitive, declared lengths):
  // how a key value array shorter than the index compares with records.
  int CompareLeadingKeyFields(const std::uint8_t* x, const std::uint8_t* y, int index,
                              int count) const;

  // Locate's comparison: each listed field case-insensitive or not, declared length,
  // except that the last field uses `partialLength` when it is above 0.
  int CompareFieldList(std::span<const int> fieldNumbers, const std::uint8_t* x,
                       const std::uint8_t* y, bool caseInsensitive, int partialLength) const;

  // Fills `target` (RecordSize() bytes) with the search image of a key value array:
  // values[0 .. high] give the key fields of `index` in key order as texts ("Nil",
  // "Null", "NIL", "NULL" and "" mean null); elements beyond the index's key count are
  // never read. Every presence byte starts at 2 for a range-end key, else 0.
  // A conversion failure raises the table failure "Unable to convert array to field
  // values" and leaves `target` unchanged.
  // REQUIRES: `values` has high + 1 elements (none read when high < 0).
  void FillSearchImage(const ShortString255* values, int high, int index, bool rangeEnd,
                       std::uint8_t* target) const;

  // True when a present C, D or F field of `image` holds NaN or an infinity; such
  // records must be refused before they are stored (they have no place in the order).
  bool HasNonFiniteReal(const std::uint8_t* image) const;

  // True for the texts that mean null in a key value array.
  static bool IsNullWord(const ShortString255& text);

 private:
  struct Field {
    char letter;
    int size;
    int offset;
  };

  // One key segment with what comparing it needs, looked up once at construction: the
  // comparison of an image with a key runs on every step of a walk.
  struct TSegment {
    std::int32_t field;        // the field (its presence byte is image[field])
    std::int32_t imageOffset;  // the field's offset in a record image
    std::int32_t keyOffset;    // the segment's offset in the key
    std::int32_t textLength;   // S: the bytes compared, min(segment length, size - 1)
    bool cut;                  // S: the segment holds less than the whole field
    char letter;               // the field's type
  };
  struct TKeyPlan {
    int count = 0;
    TSegment segments[kKeySegments]{};
  };

  TKeyMap BuildKeyMap(int index) const;
  TKeyPlan BuildKeyPlan(const TKeyMap& map) const;

  std::vector<Field> fields_;
  std::vector<std::vector<int>> indexes_;
  std::vector<TKeyMap> keyMaps_;
  std::vector<TKeyPlan> keyPlans_;
  int recordSize_;
  TEngineFailures* failures_;
};
