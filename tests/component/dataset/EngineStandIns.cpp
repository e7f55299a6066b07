// Stand-ins for engine exports the library does not offer yet, and the export table that
// puts them in place of the library's own.
//
// An export that does not exist yet answers "<name> is not implemented"; the table is
// built by asking each candidate once on a fresh handle, so as soon as the library
// offers an export, its own is used. The stand-ins are made of exports that exist:
// re-reading the current record (a move to its own position), the current record number
// (from the cursor status line), zeroing a new record image, filter registration that
// does nothing, a bookmark list kept here whose slots are found again by walking the
// range, the mapping of a field list to an index from the indexes' field names, and a
// locate that always scans the range (an index given to it only names the order the
// real export would search in; the records it finds are the same while the current
// index is index 0 and no range is set).
#include "EngineStandIns.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "component/common/SVcomm.h"
#include "platform/core/Cp1252.h"

namespace dataset_test {

namespace {

std::string TextOf(const sv_shortstr& s) { return std::string(s.text, s.len); }

std::string LastCallText() {
  sv_shortstr text{};
  sv_last_call_error(&text);
  return TextOf(text);
}

// ---- stand-ins --------------------------------------------------------------------
// Each ends with a successful export call on the handle when it succeeds, so that the
// thread's failure record says what the caller expects.

// The current record number, read from the cursor status line "CR <n>:FS ...".
std::int32_t StandInCurrentRecord(std::int32_t h) {
  sv_shortstr line{};
  DLL_InternalStatus(&line, h, 0);
  if (sv_last_call_failed()) return -1;
  const std::string text = TextOf(line);
  return static_cast<std::int32_t>(std::strtol(text.c_str() + 3, nullptr, 10));
}

std::uint8_t StandInReadRecord(std::int32_t h) {
  const std::int32_t position = DLL_CurrentRecordPosition(h);
  if (sv_last_call_failed() || position <= 0) return 0;
  DLL_MoveTo(h, position);
  return sv_last_call_failed() ? 0 : 1;
}

void StandInInitNewRecord(std::int32_t h, std::uint8_t* buffer) {
  const std::int32_t size = DLL_RecordSize(h);
  if (!sv_last_call_failed() && buffer != nullptr) std::memset(buffer, 0, static_cast<std::size_t>(size));
}

void StandInSetFilterProc(std::int32_t h, sv_filter_fn, void*, sv_filter_fn, void*) { DLL_CheckOpen(h); }
void StandInSetFiltered(std::int32_t h, std::int32_t) { DLL_CheckOpen(h); }
void StandInSetFilterStatus(std::int32_t h, std::int32_t, std::int32_t) { DLL_CheckOpen(h); }

// The bookmark list per handle: record numbers, -2 for a free slot.
std::map<std::int32_t, std::vector<std::int32_t>>& Slots() {
  static std::map<std::int32_t, std::vector<std::int32_t>> slots;
  return slots;
}

std::int32_t StandInAddBookmark(std::int32_t h, std::int32_t record) {
  std::vector<std::int32_t>& list = Slots()[h];
  DLL_CheckOpen(h);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == -2) {
      list[i] = record;
      return static_cast<std::int32_t>(i);
    }
  }
  list.push_back(record);
  return static_cast<std::int32_t>(list.size() - 1);
}

void StandInDeleteBookmark(std::int32_t h, std::int32_t slot) {
  std::vector<std::int32_t>& list = Slots()[h];
  DLL_CheckOpen(h);
  if (slot < 0 || slot >= static_cast<std::int32_t>(list.size())) return;
  list[static_cast<std::size_t>(slot)] = -2;
  while (!list.empty() && list.back() == -2) list.pop_back();
}

// Walks the range for `record`; stays there when found, else returns to where it was.
bool StandInSeek(std::int32_t h, std::int32_t record, bool stay) {
  const std::int32_t before = DLL_CurrentRecordPosition(h);
  bool found = false;
  if (record >= 0 && !DLL_RangeEmpty(h)) {
    DLL_First(h);
    for (;;) {
      if (StandInCurrentRecord(h) == record) {
        found = true;
        break;
      }
      DLL_Next(h);
      if (DLL_EOF(h)) break;
    }
  }
  if ((!found || !stay) && before > 0) DLL_MoveTo(h, before);
  DLL_CheckOpen(h);
  return found;
}

std::int32_t SlotRecord(std::int32_t h, std::int32_t slot) {
  const std::vector<std::int32_t>& list = Slots()[h];
  if (slot < 0 || slot >= static_cast<std::int32_t>(list.size())) return -1;
  return list[static_cast<std::size_t>(slot)];
}

std::uint8_t StandInGoToBookmark(std::int32_t h, std::int32_t slot) {
  return StandInSeek(h, SlotRecord(h, slot), true) ? 1 : 0;
}

std::int32_t StandInCheckBookmarkValid(std::int32_t h, std::int32_t slot) {
  const std::int32_t record = SlotRecord(h, slot);
  return StandInSeek(h, record, false) ? record : -1;
}

// The key field numbers of index i, from the names DLL_GetIndexDetails joins with ";".
std::vector<std::int32_t> IndexFieldNumbers(std::int32_t h, std::int32_t i) {
  sv_shortstr name{};
  sv_shortstr fields{};
  std::int32_t status = 0;
  DLL_GetIndexDetails(h, i, &name, 255, &fields, 255, &status);
  const std::string joined = TextOf(fields);
  const std::int32_t count = DLL_FieldCount(h);
  std::vector<std::int32_t> numbers;
  std::size_t pos = 0;
  while (pos < joined.size()) {
    const std::size_t semi = std::min(joined.find(';', pos), joined.size());
    const std::string wanted = joined.substr(pos, semi - pos);
    for (std::int32_t f = 0; f < count; ++f) {
      sv_shortstr fieldName{};
      DLL_FieldName(&fieldName, h, f);
      std::string text = TextOf(fieldName);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (text == wanted) numbers.push_back(f);
    }
    pos = semi + 1;
  }
  return numbers;
}

// The highest index whose leading key fields are exactly the list's fields; the list is
// put into that index's key order (swaps made for an index that then fails stay).
std::int32_t StandInMapFieldsToIndex(std::int32_t h, sv_int_list* list, std::int32_t allow) {
  std::int32_t result = -1;
  if (allow != 0 && list != nullptr && list->count > 0) {
    for (std::int32_t i = DLL_IndexCount(h) - 1; i >= 0 && result < 0; --i) {
      const std::vector<std::int32_t> keys = IndexFieldNumbers(h, i);
      if (static_cast<std::int32_t>(keys.size()) < list->count) continue;
      bool all = true;
      for (std::int32_t k = 0; k < list->count && all; ++k) {
        std::int32_t* end = list->items + list->count;
        std::int32_t* at = std::find(list->items, end, keys[static_cast<std::size_t>(k)]);
        if (at == end) {
          all = false;
        } else {
          std::swap(*at, list->items[k]);
        }
      }
      if (all) result = i;
    }
  }
  DLL_CheckOpen(h);
  return result;
}

int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// A real difference too small for a six-byte real counts as equal.
int CompareReals(double x, double y) {
  std::uint8_t real[6];
  DoubleToReal48(x - y, real);
  return real[0] == 0 ? 0 : Sign(x - y);
}

template <typename T>
T Load(const std::uint8_t* at) {
  T value{};
  std::memcpy(&value, at, sizeof value);
  return value;
}

int CompareField(std::int32_t h, std::int32_t f, const std::uint8_t* x, const std::uint8_t* y,
                 bool caseInsensitive, std::int32_t length) {
  if (x[f] != 1 || y[f] != 1) return Sign(static_cast<int>(x[f]) - static_cast<int>(y[f]));
  std::int32_t offset = 0;
  std::int32_t size = 0;
  char letter = 0;
  DLL_FieldInfo(h, f, &offset, &size, &letter);
  const std::uint8_t* a = x + offset;
  const std::uint8_t* b = y + offset;
  switch (letter) {
    case 'A':
    case 'I': return Sign(static_cast<double>(Load<std::int32_t>(a)) - Load<std::int32_t>(b));
    case 'B': return Sign(static_cast<int>(a[0]) - static_cast<int>(b[0]));
    case 'C':
    case 'D':
    case 'F': return CompareReals(Load<double>(a), Load<double>(b));
    case 'R': return CompareReals(Real48ToDouble(a), Real48ToDouble(b));
    case 'S': {
      const std::int32_t n = length <= 0 || length > size - 1 ? size - 1 : length;
      for (std::int32_t i = 0; i < n; ++i) {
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
    default: return 0;
  }
}

// Scans the range in the current index's order for the first record equal to the key
// image over the list's fields; the found image goes into the key buffer.
std::uint8_t StandInLocateRecord(std::int32_t h, sv_int_list* list, const std::uint8_t* key,
                                 std::int32_t, std::int32_t partialLength,
                                 std::int32_t caseInsensitive, std::int32_t move) {
  const std::int32_t before = DLL_CurrentRecordPosition(h);
  const std::int32_t size = DLL_RecordSize(h);
  bool found = false;
  if (list != nullptr && key != nullptr && size > 0 && !DLL_RangeEmpty(h)) {
    std::vector<std::uint8_t> record(static_cast<std::size_t>(size));
    DLL_First(h);
    for (;;) {
      DLL_MoveFromDB(h, record.data());
      int result = 0;
      for (std::int32_t i = 0; i < list->count && result == 0; ++i) {
        const std::int32_t length = i + 1 == list->count ? partialLength : 0;
        result = CompareField(h, list->items[i], record.data(), key, caseInsensitive != 0, length);
      }
      if (result == 0) {
        found = true;
        std::memcpy(const_cast<std::uint8_t*>(key), record.data(), record.size());
        break;
      }
      DLL_Next(h);
      if (DLL_EOF(h)) break;
    }
    if ((!found || move == 0) && before > 0) DLL_MoveTo(h, before);
  }
  DLL_CheckOpen(h);
  return found ? 1 : 0;
}

// ---- the table --------------------------------------------------------------------

struct StandIn {
  int Ordinal;
  const char* Name;
  void (*Function)(void);
  void (*Probe)(std::int32_t h);
};

template <typename F>
void (*Slot(F f))(void) {
  return reinterpret_cast<void (*)(void)>(f);
}

const std::vector<StandIn>& StandIns() {
  static std::uint8_t scratch[64];
  static const std::vector<StandIn> list = {
      {SV_ORD_DLL_ReadRecord, "DLL_ReadRecord", Slot(&StandInReadRecord),
       [](std::int32_t h) { DLL_ReadRecord(h); }},
      {SV_ORD_DLL_GetCurrentBookMarkData, "DLL_GetCurrentBookMarkData",
       Slot(+[](std::int32_t h) { return StandInCurrentRecord(h); }),
       [](std::int32_t h) { DLL_GetCurrentBookMarkData(h); }},
      {SV_ORD_DLL_InitNewRecord, "DLL_InitNewRecord", Slot(&StandInInitNewRecord),
       [](std::int32_t h) { DLL_InitNewRecord(h, scratch); }},
      {SV_ORD_DLL_SetFilterProc, "DLL_SetFilterProc", Slot(&StandInSetFilterProc),
       [](std::int32_t h) { DLL_SetFilterProc(h, nullptr, nullptr, nullptr, nullptr); }},
      {SV_ORD_DLL_SetFiltered, "DLL_SetFiltered", Slot(&StandInSetFiltered),
       [](std::int32_t h) { DLL_SetFiltered(h, 0); }},
      {SV_ORD_DLL_SetFilterStatus, "DLL_SetFilterStatus", Slot(&StandInSetFilterStatus),
       [](std::int32_t h) { DLL_SetFilterStatus(h, 0, 0); }},
      {SV_ORD_DLL_AddBookmark, "DLL_AddBookmark", Slot(&StandInAddBookmark),
       [](std::int32_t h) { DLL_AddBookmark(h, -5); }},
      {SV_ORD_DLL_DeleteBookmark, "DLL_DeleteBookmark", Slot(&StandInDeleteBookmark),
       [](std::int32_t h) { DLL_DeleteBookmark(h, -5); }},
      {SV_ORD_DLL_GoToBookmark, "DLL_GoToBookmark", Slot(&StandInGoToBookmark),
       [](std::int32_t h) { DLL_GoToBookmark(h, -5); }},
      {SV_ORD_DLL_CheckBookmarkValid, "DLL_CheckBookmarkValid", Slot(&StandInCheckBookmarkValid),
       [](std::int32_t h) { DLL_CheckBookmarkValid(h, -5); }},
      {SV_ORD_DLL_MapFieldsToIndex, "DLL_MapFieldsToIndex", Slot(&StandInMapFieldsToIndex),
       [](std::int32_t h) { DLL_MapFieldsToIndex(h, nullptr, 0); }},
      {SV_ORD_DLL_LocateRecord, "DLL_LocateRecord", Slot(&StandInLocateRecord),
       [](std::int32_t h) { DLL_LocateRecord(h, nullptr, nullptr, -1, 0, 0, 0); }},
  };
  return list;
}

struct TestTable {
  sv_export_table Table{};
  std::vector<int> Replaced;
};

const TestTable& BuiltTable() {
  static const TestTable built = [] {
    TestTable t;
    t.Table = *sv_exports();
    // A handle without a table: an export that exists fails with its own text (or does
    // nothing); one that does not exist says so.
    const std::int32_t h = DLL_Connect(1);
    for (const StandIn& s : StandIns()) {
      s.Probe(h);
      if (sv_last_call_failed() && LastCallText() == std::string(s.Name) + " is not implemented") {
        t.Table.slot[s.Ordinal] = s.Function;
        t.Replaced.push_back(s.Ordinal);
      }
    }
    DLL_Disconnect(h);
    return t;
  }();
  return built;
}

}  // namespace

const sv_export_table* TestExportTable() { return &BuiltTable().Table; }

bool IsStandIn(int ordinal) {
  const std::vector<int>& replaced = BuiltTable().Replaced;
  return std::find(replaced.begin(), replaced.end(), ordinal) != replaced.end();
}

}  // namespace dataset_test
