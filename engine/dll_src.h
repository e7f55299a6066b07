// The engine library's frame: the process-wide list of user handles, the handle check,
// the guard every export runs in, and the C++ bodies of the 61 exports.
//
// Each export exists twice: `dll_src::<name>` is the C++ body, which reports failure by
// raising an exception; the extern "C" function `<name>` (dll_src.cpp) runs that body in
// GuardedCall, so no exception ever leaves the library. Both are generated from the one
// export list of engine/include/sandrovel.h.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/DLL_Comm.h"
#include "engine/Sndvldb.h"
#include "engine/include/sandrovel.h"
#include "platform/core/Exception.h"
#include "platform/core/ShortString.h"

// A bad user handle, field or index number, or a missing argument. Its text is not kept
// as a last error.
class EUserAccessError : public Exception {
 public:
  using Exception::Exception;
};


static_assert(sizeof(sv_shortstr) == sizeof(ShortString255));
static_assert(offsetof(sv_shortstr, len) == offsetof(ShortString255, len));
static_assert(offsetof(sv_shortstr, text) == offsetof(ShortString255, text));

// One connection: made by DLL_Connect, never removed while the library is loaded.
struct THandleRecord {
  std::int32_t ClientValue = -1;         // the caller's value; -1 once disconnected
  ShortString255 Name;                   // "nil", then the path last given to DLL_OpenTable
  std::unique_ptr<TSVSndvlDB> Engine;    // the handle's table object; null once disconnected
  pid_t OpenerPid = 0;                   // the process that opened the table now open;
                                         // only it closes the table at disconnect and unload
};

// The process-wide list of handle records; the position of a record is its user handle.
// Handle 0 belongs to the library itself and is never handed out.
class THandleList {
 public:
  // The most records the list holds: handles 0 to 65535, so that the low 16 bits of a
  // handle always name exactly one record.
  static constexpr std::size_t kMaxRecords = 65536;

  // Takes handle 0 (client value -1, name "nil", its own table object).
  THandleList();
  // Closes every table still open that this process opened (failures ignored), then
  // frees every record and table object.
  ~THandleList();
  THandleList(const THandleList&) = delete;
  THandleList& operator=(const THandleList&) = delete;

  // Appends a record for `client` with a new table object and returns its handle.
  // Raises EUserAccessError when every handle up to 65535 has been handed out.
  std::int32_t Connect(std::int32_t client);

  // The handle check: the record named by the low 16 bits of `h`. Raises
  // EUserAccessError "Invalid user handle for Sandrovel access" for 0, for a number
  // beyond the list and for a disconnected handle, and every call made from inside a
  // filter callback on the handle it filters (the move that asked then fails too).
  THandleRecord& Check(std::int32_t h);

  // The diagnostic listing of ShowStats (at most 255 characters).
  std::string Stats() const;

  std::size_t Count() const;

 private:
  void Append(std::unique_ptr<THandleRecord> record);

  // Connect, Stats and Count take the mutex. The handle check, made by every export,
  // does not: records_ is reserved in full at load, so its storage never moves, and
  // count_ publishes each appended record (release) to the check (acquire).
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<THandleRecord>> records_;
  const std::unique_ptr<THandleRecord>* base_ = nullptr;
  std::atomic<std::size_t> count_{0};
};

// The library's handle list, created when the library is loaded.
THandleList& HandleList();

// --- Text helpers of the exports (pure, so they can be checked on their own) ---

// The cursor status line of DLL_InternalStatus (which = 0), cut to 255 characters.
std::string CursorStatusLine(const TSVCursorStatus& status);

// The field names of an index joined by ";" the way DLL_GetIndexDetails joins them: the
// joined text is held to 254 characters before each further name is added, and the
// result to 255.
std::string JoinIndexFieldNames(const std::vector<std::string_view>& names);

// The answer of DLL_GetFieldParams for `param` (0 required, 1 default, 2 minimum,
// 3 maximum): sets `present` (0 or 1) and returns the text (empty when absent).
std::string FieldParamText(const TSVFieldDef& field, std::int32_t param, std::uint8_t& present);

// A short string received from a caller, read through its clamped view.
ShortString255 FromCaller(const sv_shortstr& text);
// Writes `text` into a caller's buffer: at most `maxLength` (held to 0..255) characters
// after the length byte, nothing beyond them.
void ToCaller(sv_shortstr& out, std::string_view text, std::int32_t maxLength = 255);

// --- The guard ---

// Runs `body` for an export: clears the calling thread's failure record, then returns
// the body's result; any failure is recorded (kind and text) and `failValue` returned.
// Nothing is ever thrown out of it.
template <typename R, typename Body>
R GuardedCall(R failValue, Body&& body) noexcept;

template <typename Body>
void GuardedCall(Body&& body) noexcept;

// Records the failure of the exception in flight. REQUIRES: called inside a catch handler.
void RecordCurrentFailure() noexcept;

template <typename R, typename Body>
R GuardedCall(R failValue, Body&& body) noexcept {
  ClearCallFailure();
  try {
    return body();
  } catch (...) {
    RecordCurrentFailure();
  }
  return failValue;
}

template <typename Body>
void GuardedCall(Body&& body) noexcept {
  ClearCallFailure();
  try {
    body();
  } catch (...) {
    RecordCurrentFailure();
  }
}

// --- The C++ bodies of the exports ---

namespace dll_src {
#define SV_DECLARE_BODY_(ordinal, result, name, params, args) result name params;
SV_EXPORT_LIST(SV_DECLARE_BODY_)
#undef SV_DECLARE_BODY_
}  // namespace dll_src
