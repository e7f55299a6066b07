// The frame's inside, linked directly: the guard (every kind of failure recorded, nothing
// thrown out), the two error routines, the delivery order of the handle's and the
// process's kept texts, and the text helpers behind DLL_InternalStatus,
// DLL_GetIndexDetails and DLL_GetFieldParams, checked on data no stand-in table can give.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/DLL_Comm.h"
#include "engine/Sndvldb.h"
#include "engine/dll_src.h"

namespace {

// --- Guard ---

struct GuardCase {
  const char* label;
  void (*raise)();
  TCallFailureKind kind;
  const char* text;
};

TEST(EngineGuard, RecordsEveryKindOfFailureAndReturnsTheFailValue) {
  const GuardCase cases[] = {
      {"user access", [] { throw EUserAccessError("bad handle"); },
       TCallFailureKind::UserAccess, "bad handle"},
      {"engine", [] { throw ESndvlDBError("engine text"); }, TCallFailureKind::Engine,
       "engine text"},
      {"blob", [] { throw EBlobError("blob text"); }, TCallFailureKind::Blob, "blob text"},
      {"list index", [] { throw EListError("List index out of bounds (3)"); },
       TCallFailureKind::RunTime, "List index out of bounds (3)"},
      {"std", [] { throw std::out_of_range("vector"); }, TCallFailureKind::RunTime, "vector"},
      {"memory", [] { throw std::bad_alloc(); }, TCallFailureKind::RunTime, "std::bad_alloc"},
      {"not an exception", [] { throw 42; }, TCallFailureKind::Unknown,
       "Unknown failure inside the Sandrovel library"},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(GuardedCall<int>(-7, [&]() -> int { c.raise(); return 1; }), -7);
    EXPECT_TRUE(LastCallFailure().Failed);
    EXPECT_EQ(LastCallFailure().Kind, c.kind);
    EXPECT_EQ(LastCallFailure().Text.Str(), c.text);
  }
}

TEST(EngineGuard, SuccessClearsTheRecordAndLongTextsAreCut) {
  GuardedCall([] { throw ESndvlDBError(std::string(300, 'e')); });
  EXPECT_EQ(LastCallFailure().Text.Size(), 255u);
  EXPECT_EQ(GuardedCall<int>(0, [] { return 5; }), 5);
  EXPECT_FALSE(LastCallFailure().Failed);
  EXPECT_EQ(LastCallFailure().Kind, TCallFailureKind::None);
  EXPECT_TRUE(LastCallFailure().Text.Empty());
}

// --- Error routines and kept texts ---

TEST(EngineErrorRoutines, TableObjectFailureKeepsTheTextInTheTableObject) {
  TSVSndvlDB table;
  const std::string message(300, 'm');
  try {
    table.RaiseError(message);
    FAIL() << "RaiseError returned";
  } catch (const ESndvlDBError& e) {
    EXPECT_EQ(e.Message(), message);
  }
  EXPECT_EQ(table.LastError.Str(), message.substr(0, 255));
}

TEST(EngineErrorRoutines, ProcessFailureKeepsTheTextForTheProcess) {
  EXPECT_THROW(RaiseProcessError("Cache release error"), ESndvlDBError);
  EXPECT_EQ(ProcessLastError().Str(), "Cache release error");
  EXPECT_EQ(TakeProcessLastError().Str(), "Cache release error");
  EXPECT_TRUE(ProcessLastError().Empty());
}

// DLL_InternalStatus with which != 0: handle text first; the process text only when the
// handle text is empty, and the process text is cleared only then.
TEST(EngineKeptTexts, HandleTextComesFirstAndEachTextIsDeliveredOnce) {
  const std::int32_t h = DLL_Connect(1);
  ASSERT_GT(h, 0);
  TSVSndvlDB& table = *HandleList().Check(h).Engine;
  SetProcessLastError("process text");
  EXPECT_THROW(table.RaiseError("handle text"), ESndvlDBError);

  auto fetch = [h] {
    sv_shortstr out{};
    DLL_InternalStatus(&out, h, 1);
    EXPECT_FALSE(LastCallFailure().Failed);
    return std::string(out.text, out.len);
  };
  EXPECT_EQ(fetch(), "handle text");
  EXPECT_EQ(ProcessLastError().Str(), "process text");
  EXPECT_EQ(fetch(), "process text");
  EXPECT_TRUE(ProcessLastError().Empty());
  EXPECT_EQ(fetch(), "");

  // The process text is one for all handles: whichever handle asks first gets it.
  const std::int32_t other = DLL_Connect(2);
  SetProcessLastError("shared");
  sv_shortstr out{};
  DLL_InternalStatus(&out, other, 7);
  EXPECT_EQ(std::string(out.text, out.len), "shared");
  EXPECT_EQ(fetch(), "");
}

// --- Text helpers ---

TEST(EngineStatusLine, JoinsThePiecesWithoutFurtherSeparators) {
  struct Case {
    TSVCursorStatus status;
    const char* line;
  };
  const Case cases[] = {
      {{5, 12, 5, 1, false, 0, true, 11, true}, "CR 5:FS 12:CP 5INo1BOF 0:0EOF 1:11 Filt=1"},
      {{}, "CR -1:FS 0:CP -1INo0BOF 0:-1EOF 0:-1 Filt=0"},
      {{-1, 2147483647, -1, 12, true, -1, true, -1, false},
       "CR -1:FS 2147483647:CP -1INo12BOF 1:-1EOF 1:-1 Filt=0"},
  };
  for (const Case& c : cases) EXPECT_EQ(CursorStatusLine(c.status), c.line);
}

TEST(EngineIndexDetails, FieldNamesAreJoinedBySemicolonsWithinTheLimits) {
  const std::string n253(253, 'a');
  const std::string n254(254, 'b');
  const std::string n255(255, 'c');
  struct Case {
    const char* label;
    std::vector<std::string_view> names;
    std::string joined;
  };
  const std::vector<Case> cases = {
      {"none", {}, ""},
      {"one", {"Name"}, "Name"},
      {"two", {"Name", "City"}, "Name;City"},
      {"three", {"A", "B", "C"}, "A;B;C"},
      // 253 + ";" is 254 and stays; the next name is then cut to fill 255.
      {"semicolon kept", {n253, "XY"}, n253 + ";X"},
      // 254 + ";" is held to 254, losing the semicolon, before the name is added.
      {"semicolon lost", {n254, "XY"}, n254 + "X"},
      {"first alone fills it", {n255, "XY"}, std::string(254, 'c') + "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(JoinIndexFieldNames(c.names), c.joined);
  }
}

TSVFieldDef FieldWithParams() {
  TSVFieldDef def{};  // all bytes zero
  def.Name.AssignCut("Amount");
  def.FieldType = 'I';
  def.RequiredPresent = 1;
  def.Required = 0;  // not looked at: the present flag alone answers "true"
  def.DefaultPresent = 1;
  def.Default.AssignCut("10");
  def.MinPresent = 0;
  def.Min.AssignCut("stale minimum");
  def.MaxPresent = 1;
  def.Max.AssignCut("99");
  return def;
}

TEST(EngineFieldParams, EachParameterAnswersItsFlagAndText) {
  const TSVFieldDef def = FieldWithParams();
  struct Case {
    std::int32_t param;
    std::uint8_t present;
    const char* text;
  };
  const Case cases[] = {
      {0, 1, "true"}, {1, 1, "10"}, {2, 0, ""}, {3, 1, "99"}, {4, 0, ""}, {-1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    std::uint8_t present = 7;
    EXPECT_EQ(FieldParamText(def, c.param, present), c.text);
    EXPECT_EQ(present, c.present);
  }
}

TEST(EngineCallerTexts, WritesNoMoreThanTheMaximumAndNothingBeyond) {
  struct Case {
    std::int32_t maxLength;
    std::size_t written;
  };
  const Case cases[] = {{-5, 0}, {0, 0}, {3, 3}, {6, 6}, {255, 6}, {100000, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxLength);
    sv_shortstr out;
    std::memset(&out, '#', sizeof out);
    ToCaller(out, "abcdef", c.maxLength);
    EXPECT_EQ(out.len, c.written);
    EXPECT_EQ(std::string(out.text, c.written), std::string("abcdef").substr(0, c.written));
    EXPECT_EQ(out.text[c.written], '#');
  }
  sv_shortstr full;
  ToCaller(full, std::string(300, 'z'));
  EXPECT_EQ(full.len, 255);
}

TEST(EngineCallerTexts, ReadsExactlyTheLengthGiven) {
  sv_shortstr in;
  std::memset(&in, 'q', sizeof in);
  in.len = 255;
  EXPECT_EQ(FromCaller(in).Str(), std::string(255, 'q'));
  in.len = 2;
  EXPECT_EQ(FromCaller(in).Str(), "qq");
}

}  // namespace
