// Stand-ins for engine exports the library does not offer yet, and the export table that
// puts them in place of the library's own.
//
// An export that does not exist yet answers "<name> is not implemented"; the table is
// built by asking each candidate once on a fresh handle, so as soon as the library
// offers an export, its own is used. The stand-ins are made of exports that exist:
// re-reading the current record (a move to its own position), the current record number
// (from the cursor status line), zeroing a new record image, filter registration that
// does nothing, and a bookmark list kept here whose slots are found again by walking the
// range.
#include "EngineStandIns.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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
