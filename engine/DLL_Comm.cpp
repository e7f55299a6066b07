// The process's last error and the per-thread failure record of export calls.
//
// The process's last error is one text for the whole library; a mutex keeps two threads
// that fail at the same moment (on different handles) from tearing it. The failure
// record is thread_local, so each caller thread sees the outcome of its own last call
// (its clearing is inline, DLL_Comm.h).
#include "engine/DLL_Comm.h"

#include <mutex>

#include "engine/Sndvldb.h"
#include "engine/include/sandrovel.h"

namespace {

std::mutex gProcessErrorMutex;
ShortString255 gProcessLastError;

}  // namespace

thread_local constinit TCallFailure tLastCallFailure;

void RaiseProcessError(const std::string& message) {
  SetProcessLastError(message);
  throw ESndvlDBError(message);
}

ShortString255 ProcessLastError() {
  std::lock_guard<std::mutex> lock(gProcessErrorMutex);
  return gProcessLastError;
}

ShortString255 TakeProcessLastError() {
  std::lock_guard<std::mutex> lock(gProcessErrorMutex);
  ShortString255 text = gProcessLastError;
  gProcessLastError.Clear();
  return text;
}

void SetProcessLastError(std::string_view message) {
  std::lock_guard<std::mutex> lock(gProcessErrorMutex);
  gProcessLastError.AssignCut(message);
}

const TCallFailure& LastCallFailure() { return tLastCallFailure; }

// The failure accessor every checked call of a caller runs: defined here so that it
// reads the record directly.
extern "C" std::uint8_t sv_last_call_failed(void) { return tLastCallFailure.Failed ? 1 : 0; }

void RecordCallFailure(TCallFailureKind kind, std::string_view text) {
  tLastCallFailure.Failed = true;
  tLastCallFailure.Kind = kind;
  tLastCallFailure.Text.AssignCut(text);
}
