// What the engine library, the dataset component and the application must agree on
// byte for byte: the table of stored field types and its lookups, the six-byte real,
// the conversion of a text into a field's stored form, the field definition record and
// the two table-definition lists that carry a new table's design into the engine.
//
// The same code is linked into the engine and into its callers; the lists cross the
// library boundary by pointer, so both sides must be built from this one definition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/ShortString.h"

// Definition and conversion errors of this unit (and of the table-definition checks).
class ESVBError : public Exception {
 public:
  using Exception::Exception;
};

// One row of the field-type table.
struct TsvFieldRecord {
  char Letter;
  const char* DisplayName;
  std::int8_t StoredSize;  // -1: each field declares its own size
};

// Rows for the ordinals -1 .. 11; CsvFieldTypeData[ordinal + 1].
inline constexpr int kFirstFieldTypeOrdinal = -1;
inline constexpr int kLastFieldTypeOrdinal = 11;
extern const TsvFieldRecord CsvFieldTypeData[13];

// The row of an ordinal from -1 to 11; any other ordinal gets the row of -1 ("Unknown").
const TsvFieldRecord& FieldTypeRow(int ordinal);

// Display name of rows 0..11; "Unknown" for any other ordinal.
std::string OrdinalToString(int ordinal);
// Letter of rows 0..11; 'X' for any other ordinal.
char OrdinalToSVFieldType(int ordinal);
// Ordinal whose display name equals `name` ignoring ASCII case (rows 11 down to 0); -1 if none.
int StrToOrdinal(std::string_view name);
// Ordinal of the row with exactly this letter (rows 11 down to 0); -1 if none (also for 'X').
int SVFieldTypeToOrdinal(char letter);
// Stored size of the letter's row; -1 for S and for letters of no row.
int GetFieldSize(char letter);
// True for the blob letters E, G, L and M.
bool IsBlobFieldType(char letter);
// The text with its first "$" removed (only the first).
std::string ValidateStrAsCurrency(std::string_view text);

// Six-byte real: byte 0 the exponent biased by 129 (0 means zero), bytes 1..5 a 39-bit
// fraction (byte 1 least significant) with the sign in bit 7 of byte 5.
// Conversion to the six-byte form rounds to nearest; magnitudes below the smallest
// six-byte value become zero; magnitudes above the largest, infinities and NaN raise
// ESVBError.
void DoubleToReal48(double value, std::uint8_t out[6]);
double Real48ToDouble(const std::uint8_t in[6]);

// Converts `text` to the stored form of `fieldType` at `dest` and sets `present` to 1;
// an empty text leaves `dest` untouched and `present` 0. S writes at most maxLen
// characters (maxLen is held to 0..255) and a zero byte. Failures raise ESVBError or
// EConvertError and leave `present` 0.
// REQUIRES: dest has room for the stored size of the type (S: maxLen + 1 bytes).
void StringToSVField(std::uint8_t& present, void* dest, const ShortString255& text,
                     char fieldType, int maxLen);

#pragma pack(push, 1)
// The 1302-byte field definition record; the engine copies it whole.
struct TSVFieldDef {
  ShortString255 Name;          // 0
  char FieldType;               // 256
  std::int16_t Size;            // 257: declared length, S only
  std::int16_t Offset;          // 259
  std::int32_t RequiredPresent; // 261
  std::int32_t DefaultPresent;  // 265
  std::int32_t MinPresent;      // 269
  std::int32_t MaxPresent;      // 273
  std::uint8_t Required;        // 277
  ShortString255 Default;       // 278
  ShortString255 Min;           // 534
  ShortString255 Max;           // 790
  std::uint8_t Reserved[256];   // 1046
};
#pragma pack(pop)
static_assert(sizeof(TSVFieldDef) == 1302);

// The ordered list of field definitions of a table being defined; owns its records.
class TSVFieldList {
 public:
  TSVFieldList() = default;
  TSVFieldList(const TSVFieldList&) = delete;
  TSVFieldList& operator=(const TSVFieldList&) = delete;

  void Clear();
  int GetFieldCount() const;
  // Copies record i into `out`. Raises EListError when i is outside 0..count-1.
  void Field(int i, TSVFieldDef& out) const;
  // Position of the last record whose name equals `name` exactly; -1 if none.
  int IndexOfName(std::string_view name) const;
  // Removes records from the end while the last one's name is empty.
  void Trim();
  // New: appends a record (index ignored); else refills record `index` (EListError when
  // out of range). Texts a type may not carry are dropped (see the .cpp).
  void AddField(bool isNew, int index, const ShortString255& name, char fieldType, int size,
                int offset, bool required, const ShortString255& defaultText,
                const ShortString255& minText, const ShortString255& maxText);

 private:
  std::vector<std::unique_ptr<TSVFieldDef>> fields_;
};

// The ordered list of index definitions: names and key field numbers (positions in the
// field list, in key order). Index 0 is the primary index. -1 marks an empty entry.
class TSVIndexList {
 public:
  using FieldNumbers = std::vector<int>;

  TSVIndexList() = default;
  TSVIndexList(const TSVIndexList&) = delete;
  TSVIndexList& operator=(const TSVIndexList&) = delete;

  void Clear();
  int GetIndexCount() const;
  // Name i as a short string. Raises EListError when i is out of range.
  ShortString255 IndexName(int i) const;
  // The key field numbers of index i (owned by the list). EListError when out of range.
  const FieldNumbers& IndexFields(int i) const;
  // Position of the last index whose name equals `name` exactly; -1 if none.
  int IndexOfName(std::string_view name) const;
  // New: appends an index; else overwrites index `index` (EListError when out of range):
  // its name is replaced and its first fields.size() entries are overwritten, the list
  // growing when `fields` is longer; later entries stay.
  void AddIndex(bool isNew, int index, std::string_view name, const FieldNumbers& fields);
  // Removes trailing indexes whose first field number is -1 (or that have no field
  // numbers at all), then trailing -1 entries from every remaining list.
  void Trim();

 private:
  std::vector<std::string> names_;
  std::vector<FieldNumbers> fields_;
};

// The filter callback the engine calls with a stored record image: the C form of a
// method, its code and its object. Returns 1 when the record passes.
struct TRecordFilterProc {
  std::uint8_t (*Code)(void* context, const std::uint8_t* recBuf) = nullptr;
  void* Data = nullptr;
};
