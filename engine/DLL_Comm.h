// State the whole engine library shares: the process's last error (the kept text of
// record-cache, data-file and index-file failures, with its error routine) and the
// per-thread record of the last export call's failure.
//
// Both are plain fixed-size records with constant initialisation, so they are usable
// from the first moment the library is loaded to the last moment it is unloaded,
// whatever order the library's static objects are built and destroyed in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/ShortString.h"

// --- The process's last error ---

// The cache, data-file and index-file error routine: keeps `message` (cut to 255
// characters) as the process's last error and raises ESndvlDBError carrying `message`.
[[noreturn]] void RaiseProcessError(const std::string& message);

// A copy of the process's last error.
ShortString255 ProcessLastError();
// Returns the process's last error and clears it.
ShortString255 TakeProcessLastError();
// Replaces the process's last error (cut to 255 characters); empty clears it.
void SetProcessLastError(std::string_view message);

// --- The failure record of the last export call on this thread ---

// What kind of failure stopped the call.
enum class TCallFailureKind : std::uint8_t {
  None,
  UserAccess,      // EUserAccessError: bad handle, number or argument
  Engine,          // ESndvlDBError: its text is kept as a last error
  Blob,            // EBlobError
  RunTime,         // any other failure with a text (conversion, list index, memory, ...)
  Unknown,         // something that is not an exception class of C++
};

struct TCallFailure {
  bool Failed = false;
  TCallFailureKind Kind = TCallFailureKind::None;
  ShortString255 Text;  // the failure's text, cut to 255 characters
};

// The calling thread's record; every export clears it first and fills it when it fails.
const TCallFailure& LastCallFailure();
void RecordCallFailure(TCallFailureKind kind, std::string_view text);

// The record itself (DLL_Comm.cpp): declared here so that clearing it, which every export
// does first, is inline.
extern thread_local constinit TCallFailure tLastCallFailure;

inline void ClearCallFailure() {
  TCallFailure& failure = tLastCallFailure;
  failure.Failed = false;
  failure.Kind = TCallFailureKind::None;
  failure.Text.len = 0;
}
