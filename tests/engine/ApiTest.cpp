// The engine library's frame seen through its C interface (libSandrovel.so): handle
// numbering and the handle check, the ShowStats listing, the once-only delivery of the
// kept error text, the per-thread failure record, and what every export does on a handle
// with no table open (answer, "Table is not open", a missing argument, or "<name> is not
// implemented").
//
// Handle numbers depend on what the process did before, so each test expects a freshly
// loaded library; ctest runs every test in its own process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/include/sandrovel.h"
#include "engine/include/sandrovel_binding.hpp"
#include "tests/support/ShortText.h"
#include "tests/support/TempDir.h"

namespace {

const char* const kInvalidHandle = "Invalid user handle for Sandrovel access";
const char* const kNotOpen = "Table is not open";

using sv_test::LastCallError;
using sv_test::Str;
using sv_test::Text;

// ShowStats is itself an engine call and replaces this thread's failure record. Check the outcome
// of an earlier call before asking for the listing.
std::string Stats() {
  sv_shortstr text{};
  ShowStats(&text);
  return Str(text);
}

// A definition file whose header claims 77 fields: an open of it fails with status -2.
class TooWideDefinition {
 public:
  // The header is zero except for two bytes, so the field count is the only thing that is out of
  // range. The temporary stream is closed at the end of its statement, so the file is complete
  // before a test opens it. The folder member is ready by then, since members are built before the
  // constructor body runs.
  TooWideDefinition() {
    char header[520] = {};
    header[320] = 77;  // fields
    header[324] = 1;   // indexes
    std::ofstream(Path(), std::ios::binary).write(header, sizeof header);
  }
  std::string Path() const { return dir_ / "wide.svi"; }

 private:
  sv_test::TempDir dir_{"svapi"};
};

// Mode 1 hands over the text kept for the handle and clears it, so a second call returns an empty
// string. The successful read also resets the thread's failure record, so LastCallError has to be
// checked before this helper is used.
std::string KeptError(std::int32_t h) {
  sv_shortstr text{};
  DLL_InternalStatus(&text, h, 1);
  EXPECT_FALSE(sv_last_call_failed()) << LastCallError();
  return Str(text);
}

TEST(EngineHandles, ConnectNumbersHandlesFromOneAndNeverReusesThem) {
  EXPECT_EQ(DLL_Connect(100), 1);
  EXPECT_EQ(DLL_Connect(101), 2);
  EXPECT_EQ(DLL_Connect(102), 3);
  EXPECT_EQ(DLL_Disconnect(2), 0);
  EXPECT_EQ(DLL_Disconnect(3), 0);
  EXPECT_EQ(DLL_Connect(103), 4);
  EXPECT_FALSE(sv_last_call_failed());
  // The listing starts with the number of records, directly followed by the first entry. "50/-1
  // nil :" is therefore 5 records and then handle 0 with client value -1 and no name. Disconnected
  // handles 2 and 3 keep their entries with client value -1, which is why the next handle is 4.
  EXPECT_EQ(Stats(), "50/-1 nil :1/100 nil :2/-1 nil :3/-1 nil :4/103 nil :");
}

// Only the low 16 bits select the handle: 0x10001 becomes 1 and is accepted, 0x10002 becomes 2 and
// is refused because handle 2 was disconnected. Handle 0 is in the list but is never valid for a
// caller.
TEST(EngineHandles, HandleCheckUsesTheLowSixteenBitsAndRefusesDeadHandles) {
  ASSERT_EQ(DLL_Connect(1), 1);
  ASSERT_EQ(DLL_Connect(2), 2);
  ASSERT_EQ(DLL_Disconnect(2), 0);
  struct Case {
    std::int32_t handle;
    bool accepted;
  };
  const Case cases[] = {
      {1, true},
      {0x10001, true},
      {static_cast<std::int32_t>(0xABCD0001u), true},
      {0, false},
      {0x10000, false},
      {static_cast<std::int32_t>(0xFFFF0000u), false},  // negative, low bits 0
      {-1, false},                                        // low bits 0xFFFF: beyond the list
      {3, false},                                         // beyond the list
      {2, false},                                         // disconnected
      {0x10002, false},                                   // disconnected, high bits set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    // The return value is 0 for accepted and refused handles alike. Only the failure record tells
    // them apart.
    EXPECT_EQ(DLL_CheckOpen(c.handle), 0);
    EXPECT_EQ(sv_last_call_failed() != 0, !c.accepted);
    EXPECT_EQ(LastCallError(), c.accepted ? "" : kInvalidHandle);
  }
}

TEST(EngineHandles, SecondDisconnectIsRefused) {
  const std::int32_t h = DLL_Connect(5);
  EXPECT_EQ(DLL_Disconnect(h), 0);
  EXPECT_FALSE(sv_last_call_failed());
  // The second disconnect returns 0 just like the first, so a caller has to read the failure
  // record to notice the refusal.
  EXPECT_EQ(DLL_Disconnect(h), 0);
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_EQ(LastCallError(), kInvalidHandle);
}

TEST(EngineShowStats, ListsOnlyHandleZeroInAProcessWithoutCallers) {
  EXPECT_EQ(Stats(), "10/-1 nil :");
}

TEST(EngineShowStats, NameIsThePathLastGivenToOpenEvenWhenTheOpenFailed) {
  const std::int32_t h = DLL_Connect(1234);
  const sv_shortstr path = Text("C:\\data\\people.svi");
  // A failed open is reported by a negative status and does not count as a failed call. The handle
  // stays usable, and its entry already shows the attempted path.
  EXPECT_LT(DLL_OpenTable(h, &path, 34), 0);
  EXPECT_FALSE(sv_last_call_failed());
  EXPECT_EQ(DLL_CheckOpen(h), 0);
  EXPECT_EQ(Stats(), "20/-1 nil :1/1234 C:\\data\\people.svi :");

  // Disconnecting keeps the record and its name; the client value becomes -1.
  EXPECT_EQ(DLL_Disconnect(h), 0);
  EXPECT_EQ(Stats(), "20/-1 nil :1/-1 C:\\data\\people.svi :");
}

TEST(EngineShowStats, ListingIsCutTo255Characters) {
  const std::string longPath(200, 'p');
  const sv_shortstr path = Text(longPath);
  // The listing begins with "4", for handle 0 and the three connected below, then the 10
  // characters of handle 0's entry. Each further entry has 206 characters, 4 before the path and 2
  // after it. The first ends at 217, so the cut at 255 falls 38 characters into the second.
  std::string expected = "4";
  expected += "0/-1 nil :";
  for (int i = 1; i <= 3; ++i) {
    const std::int32_t h = DLL_Connect(i);
    // The status is ignored on purpose, since the path is listed whether or not the open succeeds.
    DLL_OpenTable(h, &path, 0);
    expected += std::to_string(i) + "/" + std::to_string(i) + " " + longPath + " :";
  }
  EXPECT_EQ(Stats(), expected.substr(0, 255));
}

TEST(EngineShowStats, RefusesAMissingBuffer) {
  ShowStats(nullptr);
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_EQ(LastCallError(), "Missing argument: text buffer");
}

TEST(EngineOpen, RefusesAMissingPathAndKeepsTheName) {
  const std::int32_t h = DLL_Connect(1);
  // A missing path is a failed call, unlike a path that cannot be opened, and it is refused before
  // the name is stored. The listing therefore still says nil.
  EXPECT_EQ(DLL_OpenTable(h, nullptr, 34), -1);
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_EQ(Stats(), "20/-1 nil :1/1 nil :");
}

TEST(EngineOpen, BadHandleFailsWithMinusOneAndChangesNoName) {
  const sv_shortstr path = Text("a.svi");
  // Handle 7 was never given out. The listing below must still hold only handle 0, so a refused
  // open neither creates a record nor renames one.
  EXPECT_EQ(DLL_OpenTable(7, &path, 34), -1);
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_EQ(LastCallError(), kInvalidHandle);
  EXPECT_EQ(Stats(), "10/-1 nil :");
}

TEST(EngineKeptErrors, FailedOpenTextIsDeliveredOnce) {
  const TooWideDefinition wide;
  const std::int32_t h = DLL_Connect(1);
  const sv_shortstr path = Text(wide.Path());
  // The negative status is all the open itself returns. The reason has to be fetched through the
  // kept text, and it can be fetched only once.
  EXPECT_EQ(DLL_OpenTable(h, &path, 34), -2);
  EXPECT_FALSE(sv_last_call_failed());
  EXPECT_EQ(KeptError(h), "Number of fields in table exceeds maximum");
  EXPECT_EQ(KeptError(h), "");
}

TEST(EngineKeptErrors, EmptyWhenNothingFailed) {
  const std::int32_t h = DLL_Connect(1);
  EXPECT_EQ(KeptError(h), "");
}

TEST(EngineKeptErrors, EachHandleKeepsItsOwnText) {
  const std::int32_t a = DLL_Connect(1);
  const std::int32_t b = DLL_Connect(2);
  DLL_RecordSize(a);  // fails: no table open on a
  EXPECT_TRUE(sv_last_call_failed());
  // Reading b first checks two things: the failure on a did not reach b, and collecting b's text
  // does not clear the one waiting on a.
  EXPECT_EQ(KeptError(b), "");
  EXPECT_EQ(KeptError(a), kNotOpen);
  EXPECT_EQ(KeptError(a), "");
}

TEST(EngineKeptErrors, LaterFailureOverwritesTheText) {
  const std::int32_t h = DLL_Connect(1);
  const sv_shortstr path = Text("people.svi");
  DLL_OpenTable(h, &path, 34);
  // This second failure replaces whatever the failed open left. Only one text is kept for a
  // handle, so the message of an earlier failure is lost unless it is collected in time.
  DLL_FieldCount(h);
  EXPECT_EQ(KeptError(h), kNotOpen);
}

TEST(EngineKeptErrors, UserAccessAndMissingArgumentFailuresKeepNoText) {
  const std::int32_t h = DLL_Connect(1);
  DLL_CheckOpen(0);
  const sv_shortstr path = Text("a.svi");
  // Both failures here are found before the table object is involved: one by the handle check, the
  // other by the argument check. They appear in the failure record only, so the handle has no text
  // to deliver.
  DLL_SVIFileOps(h, 0, &path, nullptr, nullptr);
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_EQ(KeptError(h), "");
}

TEST(EngineKeptErrors, StatusLineNeedsAnOpenTable) {
  const std::int32_t h = DLL_Connect(1);
  sv_shortstr text = Text("untouched");
  // Mode 0 asks the table itself and therefore needs one open. On failure the caller's buffer
  // keeps its content, and the message is both recorded for the thread and kept for the handle.
  DLL_InternalStatus(&text, h, 0);
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_EQ(LastCallError(), kNotOpen);
  EXPECT_EQ(Str(text), "untouched");
  EXPECT_EQ(KeptError(h), kNotOpen);
}

TEST(EngineFailureRecord, TellsTheLastCallOfThisThreadOnly) {
  const std::int32_t h = DLL_Connect(1);
  EXPECT_EQ(DLL_RecordSize(h), 0);
  EXPECT_EQ(sv_last_call_failed(), 1);
  EXPECT_EQ(sv_last_call_failed(), 1);  // reading the record does not reset it
  EXPECT_EQ(LastCallError(), kNotOpen);

  // The new thread starts without a failure although the main thread has one, and it may use the
  // same handle. Its own refused call leaves an invalid-handle message, while the main thread must
  // still read "Table is not open" after the join.
  std::thread other([h] {
    EXPECT_EQ(sv_last_call_failed(), 0);
    EXPECT_EQ(DLL_CheckOpen(h), 0);
    EXPECT_EQ(sv_last_call_failed(), 0);
    DLL_CheckOpen(0);
    EXPECT_EQ(sv_last_call_failed(), 1);
  });
  other.join();
  EXPECT_EQ(LastCallError(), kNotOpen);

  EXPECT_EQ(DLL_CheckOpen(h), 0);  // a call that succeeds clears the record
  EXPECT_EQ(sv_last_call_failed(), 0);
  EXPECT_EQ(LastCallError(), "");
}

TEST(EngineClose, ClosingWithNothingOpenIsANoOp) {
  const std::int32_t h = DLL_Connect(1);
  // Closing is accepted without an open table. It answers 0, records no failure, keeps no text and
  // leaves the handle connected.
  EXPECT_EQ(DLL_CloseTable(h), 0);
  EXPECT_FALSE(sv_last_call_failed());
  EXPECT_EQ(DLL_CheckOpen(h), 0);
  EXPECT_EQ(KeptError(h), "");
}

// What an export does on a connected handle without an open table.
enum class Outcome { Answers, NotOpen, MissingArgument };

// One row of the export table. The call takes the handle as its argument, so the same rows serve
// for bad handles and for connected ones. Return values are dropped, because the tests judge by
// the failure record.
struct ExportCase {
  const char* name;
  Outcome outcome;
  std::function<void(std::int32_t h)> call;
};

std::vector<ExportCase> AllExportsTakingAHandle() {
  // The buffers are static so that the lambdas can use them without a capture and they outlive
  // this function. They are shared by all rows and by repeated runs of the list, so a row must not
  // rely on their content.
  static std::uint8_t record[64];
  static sv_shortstr text;
  // Two keys are needed because the range call takes a lower and an upper one, passed as keys and
  // keys + 1.
  static sv_shortstr keys[2];
  static std::int32_t numbers[4];
  static char letter;
  static std::uint8_t flag;
  static std::int32_t fieldNumbers[1] = {0};
  static sv_int_list fieldList{1, fieldNumbers};
  using O = Outcome;
  return {
      {"DLL_Disconnect", O::Answers, [](std::int32_t h) { DLL_Disconnect(h); }},
      {"DLL_OpenTable", O::Answers, [](std::int32_t h) { DLL_OpenTable(h, &text, 34); }},
      {"DLL_CloseTable", O::Answers, [](std::int32_t h) { DLL_CloseTable(h); }},
      {"DLL_MoveFromDB", O::NotOpen, [](std::int32_t h) { DLL_MoveFromDB(h, record); }},
      {"DLL_MoveToDB", O::NotOpen, [](std::int32_t h) { DLL_MoveToDB(h, record); }},
      {"DLL_MoveTo", O::NotOpen, [](std::int32_t h) { DLL_MoveTo(h, 1); }},
      {"DLL_CurrentRecordPosition", O::NotOpen,
       [](std::int32_t h) { DLL_CurrentRecordPosition(h); }},
      {"DLL_RecordSize", O::NotOpen, [](std::int32_t h) { DLL_RecordSize(h); }},
      {"DLL_FieldCount", O::NotOpen, [](std::int32_t h) { DLL_FieldCount(h); }},
      {"DLL_FieldName", O::NotOpen, [](std::int32_t h) { DLL_FieldName(&text, h, 0); }},
      {"DLL_FieldInfo", O::NotOpen,
       [](std::int32_t h) { DLL_FieldInfo(h, 0, &numbers[0], &numbers[1], &letter); }},
      {"DLL_SetFieldToNull", O::NotOpen, [](std::int32_t h) { DLL_SetFieldToNull(h, 0); }},
      {"DLL_BOF", O::NotOpen, [](std::int32_t h) { DLL_BOF(h); }},
      {"DLL_EOF", O::NotOpen, [](std::int32_t h) { DLL_EOF(h); }},
      {"DLL_RangeEmpty", O::NotOpen, [](std::int32_t h) { DLL_RangeEmpty(h); }},
      {"DLL_First", O::NotOpen, [](std::int32_t h) { DLL_First(h); }},
      {"DLL_Last", O::NotOpen, [](std::int32_t h) { DLL_Last(h); }},
      {"DLL_Next", O::NotOpen, [](std::int32_t h) { DLL_Next(h); }},
      {"DLL_Prior", O::NotOpen, [](std::int32_t h) { DLL_Prior(h); }},
      {"DLL_RangeCount", O::NotOpen, [](std::int32_t h) { DLL_RangeCount(h); }},
      {"DLL_TotalRecords", O::NotOpen, [](std::int32_t h) { DLL_TotalRecords(h); }},
      {"DLL_PostNewRecord", O::NotOpen, [](std::int32_t h) { DLL_PostNewRecord(h); }},
      {"DLL_PostEditedRecord", O::NotOpen,
       [](std::int32_t h) { DLL_PostEditedRecord(h); }},
      {"DLL_ReadRecord", O::NotOpen, [](std::int32_t h) { DLL_ReadRecord(h); }},
      {"DLL_DeleteRecord", O::NotOpen, [](std::int32_t h) { DLL_DeleteRecord(h); }},
      {"DLL_EditRecord", O::NotOpen, [](std::int32_t h) { DLL_EditRecord(h); }},
      {"DLL_GetIndexName", O::NotOpen, [](std::int32_t h) { DLL_GetIndexName(&text, h, 0); }},
      {"DLL_IndexCount", O::NotOpen, [](std::int32_t h) { DLL_IndexCount(h); }},
      {"DLL_IndexFieldCount", O::NotOpen, [](std::int32_t h) { DLL_IndexFieldCount(h); }},
      {"DLL_IndexFieldName", O::NotOpen,
       [](std::int32_t h) { DLL_IndexFieldName(&text, h, 0); }},
      {"DLL_CurrentIndexName", O::NotOpen,
       [](std::int32_t h) { DLL_CurrentIndexName(&text, h); }},
      {"DLL_FindIndexName", O::NotOpen, [](std::int32_t h) { DLL_FindIndexName(h, &text); }},
      {"DLL_ChangeIndex", O::NotOpen, [](std::int32_t h) { DLL_ChangeIndex(h, 0); }},
      {"DLL_FindNearestRecord", O::NotOpen,
       [](std::int32_t h) { DLL_FindNearestRecord(h, keys, 1); }},
      {"DLL_FindKeyRecord", O::NotOpen,
       [](std::int32_t h) { DLL_FindKeyRecord(h, keys, 1); }},
      {"DLL_ApplyRange", O::NotOpen,
       [](std::int32_t h) { DLL_ApplyRange(h, keys, 0, keys + 1, 0); }},
      {"DLL_CancelRange", O::NotOpen, [](std::int32_t h) { DLL_CancelRange(h); }},
      {"DLL_EmptyTable", O::NotOpen, [](std::int32_t h) { DLL_EmptyTable(h); }},
      {"DLL_RebuildTable", O::Answers,
       [](std::int32_t h) { DLL_RebuildTable(h, &text, 1, &numbers[0], &numbers[1]); }},
      {"DLL_GetFieldParams", O::NotOpen,
       [](std::int32_t h) { DLL_GetFieldParams(h, 0, 1, &flag, &text, 255); }},
      {"DLL_AddBookmark", O::NotOpen, [](std::int32_t h) { DLL_AddBookmark(h, 0); }},
      {"DLL_DeleteBookmark", O::NotOpen,
       [](std::int32_t h) { DLL_DeleteBookmark(h, 0); }},
      {"DLL_GoToBookmark", O::NotOpen, [](std::int32_t h) { DLL_GoToBookmark(h, 0); }},
      {"DLL_GetCurrentBookMarkData", O::NotOpen,
       [](std::int32_t h) { DLL_GetCurrentBookMarkData(h); }},
      {"DLL_MapFieldsToIndex", O::NotOpen,
       [](std::int32_t h) { DLL_MapFieldsToIndex(h, &fieldList, 1); }},
      {"DLL_LocateRecord", O::Answers,
       [](std::int32_t h) { DLL_LocateRecord(h, &fieldList, record, -1, 0, 0, 1); }},
      {"DLL_CheckOpen", O::Answers, [](std::int32_t h) { DLL_CheckOpen(h); }},
      {"DLL_SetFilterProc", O::NotOpen,
       [](std::int32_t h) { DLL_SetFilterProc(h, nullptr, nullptr, nullptr, nullptr); }},
      {"DLL_SetFiltered", O::NotOpen, [](std::int32_t h) { DLL_SetFiltered(h, 1); }},
      {"DLL_GetRecord", O::NotOpen, [](std::int32_t h) { DLL_GetRecord(h); }},
      {"DLL_FindResult", O::NotOpen, [](std::int32_t h) { DLL_FindResult(h); }},
      {"DLL_InternalStatus", O::Answers,
       [](std::int32_t h) { DLL_InternalStatus(&text, h, 1); }},
      {"DLL_InternalStatus", O::NotOpen, [](std::int32_t h) { DLL_InternalStatus(&text, h, 0); }},
      {"DLL_SetFilterStatus", O::NotOpen,
       [](std::int32_t h) { DLL_SetFilterStatus(h, 1, 1); }},
      {"DLL_SVIFileOps", O::MissingArgument,
       [](std::int32_t h) { DLL_SVIFileOps(h, 0, &text, nullptr, nullptr); }},
      {"DLL_CheckBookmarkValid", O::NotOpen,
       [](std::int32_t h) { DLL_CheckBookmarkValid(h, 0); }},
      {"DLL_AccessBlob", O::NotOpen,
       [](std::int32_t h) { DLL_AccessBlob(h, 0, 0, 0, 0, 0, record); }},
      {"DLL_InitNewRecord", O::NotOpen, [](std::int32_t h) { DLL_InitNewRecord(h, record); }},
      {"DLL_GetIndexDetails", O::NotOpen, [](std::int32_t h) {
         DLL_GetIndexDetails(h, 0, &text, 255, &keys[0], 255, &numbers[2]);
       }},
  };
}

TEST(EngineExports, EveryExportTakingAHandleRunsTheHandleCheckFirst) {
  // With only handle 1 connected, the three bad values below cover the reserved 0, the first
  // number beyond the list, and 0x10000, whose low 16 bits are 0.
  ASSERT_EQ(DLL_Connect(1), 1);
  const std::vector<ExportCase> cases = AllExportsTakingAHandle();
  // All 61 but DLL_Connect, ShowStats and DLL_TableUtils; DLL_InternalStatus in both modes.
  EXPECT_EQ(cases.size(), 59u);
  for (const ExportCase& c : cases) {
    for (std::int32_t bad : {0, 2, 0x10000}) {
      SCOPED_TRACE(std::string(c.name) + " with handle " + std::to_string(bad));
      c.call(bad);
      EXPECT_TRUE(sv_last_call_failed());
      // The message must be the same for every row, including the one that also passes null
      // arguments. This fixes the order of checks: the handle first, then the arguments, then the
      // open table.
      EXPECT_EQ(LastCallError(), kInvalidHandle);
    }
  }
  // Collected after all refused calls, this proves that none of them left its text on the one
  // valid handle.
  EXPECT_EQ(KeptError(1), "");
}

TEST(EngineExports, WithoutAnOpenTableEachExportAnswersOrFailsClearly) {
  for (const ExportCase& c : AllExportsTakingAHandle()) {
    SCOPED_TRACE(c.name);
    const std::int32_t h = DLL_Connect(1);  // fresh each time: DLL_Disconnect is a case
    c.call(h);
    switch (c.outcome) {
      case Outcome::Answers:
        EXPECT_FALSE(sv_last_call_failed()) << LastCallError();
        break;
      case Outcome::NotOpen:
        EXPECT_TRUE(sv_last_call_failed());
        EXPECT_EQ(LastCallError(), kNotOpen);
        // Must come after the check of LastCallError, because collecting the text is a successful
        // call and clears the record.
        EXPECT_EQ(KeptError(h), kNotOpen);  // a table-object failure: its text is kept
        break;
      case Outcome::MissingArgument:
        EXPECT_TRUE(sv_last_call_failed());
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. The rest of the message names the argument and is left open.
        EXPECT_EQ(LastCallError().rfind("Missing argument: ", 0), 0u) << LastCallError();
        EXPECT_EQ(KeptError(h), "");
        break;
    }
  }
}

TEST(EngineExports, TableUtilsTakesNoHandleAndLetsNoFailureOut) {
  const sv_shortstr path = Text("no-such-folder/a.svi");
  const sv_shortstr second = Text("no-such-folder/b.svi");
  for (std::int32_t op : {0, 1, 2, 3, 4, 7, -1}) {
    SCOPED_TRACE(op);
    // Every failure is turned into the answer -1 while the failure record stays clear, for unknown
    // operation numbers as well as for paths in a folder that does not exist. The null path below
    // is treated the same way, unlike the missing arguments of exports that take a handle.
    EXPECT_EQ(DLL_TableUtils(0, &path, &second, op), -1);
    EXPECT_FALSE(sv_last_call_failed()) << LastCallError();
  }
  EXPECT_EQ(DLL_TableUtils(0, nullptr, &second, 1), -1);
  EXPECT_FALSE(sv_last_call_failed());
  EXPECT_EQ(Stats(), "10/-1 nil :");  // its scratch table is no handle
}

TEST(EngineExports, FailedCallsAnswerTheNeutralValue) {
  const std::int32_t h = DLL_Connect(1);
  const sv_shortstr path = Text("a.svi");
  std::int32_t good = 7, bad = 7;
  // Handle 0 is refused, so the call answers -1 and the two counters keep their 7. A caller must
  // not read output arguments after a failed call as if they had been filled in.
  EXPECT_EQ(DLL_RebuildTable(0, &path, 0, &good, &bad), -1);
  EXPECT_EQ(good, 7);
  EXPECT_EQ(bad, 7);
  EXPECT_EQ(DLL_LocateRecord(h, nullptr, nullptr, -1, 0, 0, 0), 0);
  // 0 is also a possible genuine answer from such calls, so the value alone does not prove that
  // the call worked. The failure record does.
  EXPECT_EQ(DLL_RecordSize(h), 0);
  EXPECT_EQ(DLL_BOF(h), 0);
  std::int32_t offset = 5, size = 5;
  char letter = 'Q';
  EXPECT_EQ(DLL_FieldInfo(h, 0, &offset, &size, &letter), 0);
  EXPECT_EQ(offset, 5);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(letter, 'Q');
}

TEST(EngineExports, FieldParamsBufferIsEmptiedBeforeTheCallFails) {
  const std::int32_t h = DLL_Connect(1);
  sv_shortstr text = Text("stale");
  std::uint8_t present = 9;
  // The text buffer is emptied before the table check, so its length is 0 even though the call
  // fails. The presence flag is written only with a real answer and keeps its 9. Compare mode 0 of
  // DLL_InternalStatus, which leaves its buffer alone.
  DLL_GetFieldParams(h, 0, 1, &present, &text, 255);
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_EQ(LastCallError(), kNotOpen);
  EXPECT_EQ(text.len, 0);
  EXPECT_EQ(present, 9);  // not answered
}

TEST(EngineExports, MissingResultBuffersAreRefused) {
  const std::int32_t h = DLL_Connect(1);
  DLL_InternalStatus(nullptr, h, 1);
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_EQ(LastCallError(), "Missing argument: text buffer");
  sv_last_call_error(nullptr);  // no buffer, no answer, no crash
}

TEST(EngineBinding, ReachesEveryExportThroughTheOrdinalTable) {
  // Built without an argument, the binding uses the library's own export table. Handles, failure
  // record and kept texts are therefore the same ones the direct calls see.
  const TSandrovelBinding sv;
  EXPECT_EQ(sv.Table(), sv_exports());
  const std::int32_t h = sv.DLL_Connect(42);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(sv.sv_last_call_failed(), 0);
  EXPECT_EQ(sv.DLL_FieldCount(h), 0);
  EXPECT_EQ(sv.sv_last_call_failed(), 1);
  // Read before DLL_InternalStatus on purpose: that call succeeds and would clear the record,
  // while the text kept for the handle remains available to it.
  EXPECT_EQ(sv.LastCallError(), kNotOpen);
  sv_shortstr text{};
  sv.DLL_InternalStatus(&text, h, 1);
  EXPECT_EQ(Str(text), kNotOpen);
  sv.ShowStats(&text);
  EXPECT_EQ(Str(text), "20/-1 nil :1/42 nil :");
  EXPECT_EQ(sv.DLL_Disconnect(h), 0);
  EXPECT_EQ(sv.sv_last_call_failed(), 0);
}

TEST(EngineBinding, RefusesAnIncompleteTable) {
  // Works on a copy, so clearing a slot does not damage the table that the library hands out. A
  // single empty slot is enough for the constructor to throw, so a gap shows up when binding and
  // not at the first call through it.
  sv_export_table table = *sv_exports();
  table.slot[SV_ORD_DLL_Next] = nullptr;
  EXPECT_THROW(TSandrovelBinding{&table}, std::runtime_error);
  EXPECT_THROW(TSandrovelBinding{nullptr}, std::runtime_error);
}

}  // namespace
