// The filter map of an open table and the two filter callbacks of its caller.
//
// The caller filters a table through two callbacks: the expression callback, whose
// verdict on a record is remembered here (two bits per record, so a filter over a large
// table costs a quarter byte per record), and the record callback, which is asked anew
// on every visit of a record that passed the expression. A disabled callback lets every
// record pass.
//
// The map's values: 0 not evaluated yet, 1 passed the expression callback, 2 failed it.
// Reads outside the map give 0; writes beyond it grow it by a fifth, so a table that
// grows record by record does not reallocate on every insert.
//
// A callback runs inside an engine call and must not call the engine on the same
// handle. While a callback runs, Calling() is true; the handle check refuses the call and
// notes it here, and the table object then fails the move that asked the callback. A
// callback that lets an exception out is caught here and reported the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/common/SVcomm.h"

class TFilterList {
 public:
  enum TVerdict : std::uint8_t { fvUnknown = 0, fvPassed = 1, fvFailed = 2 };
  enum TWhich { fcRecord, fcExpression };
  // How a callback call ended.
  enum TOutcome { coAnswered, coReentered, coFailed };

  // Stores both callbacks (TRecordFilterProc, SVcomm.h; a null code means no callback of
  // that kind).
  void SetCallbacks(TRecordFilterProc record, TRecordFilterProc expression);
  // Enables or disables each callback; a disabled one lets every record pass.
  void SetEnabled(bool record, bool expression);
  // True when at least one callback is installed (enabled or not).
  bool HasCallback() const;
  bool Enabled(TWhich which) const { return Slot(which).Enabled; }
  // True when Ask would call callback `which` (it is installed and enabled).
  bool Calls(TWhich which) const { return Slot(which).Enabled && Slot(which).Proc.Code != nullptr; }

  // Asks callback `which` about `image` (record-size bytes, valid during the call).
  // `verdict` := true when the callback is disabled or missing, else its answer.
  // A callback that called the engine on its own handle, or let an exception out,
  // gives coReentered or coFailed and `verdict` false.
  // The answer without a call (a disabled or missing callback) costs no function call:
  // scans ask this once or twice per record.
  TOutcome Ask(TWhich which, const std::uint8_t* image, bool& verdict) {
    if (!Calls(which)) {
      verdict = true;
      return coAnswered;
    }
    return Call(Slot(which), image, verdict);
  }
  // True while a callback runs.
  bool Calling() const { return calling_; }
  // Notes that a callback called the engine on its own handle.
  void NoteReentry() { reentered_ = true; }

  // A new map with room for `records` records, all 0; visible count 0.
  void Reset(std::int64_t records);
  // Frees the map; visible count 0.
  void Free();
  // The value of record n (0 for a negative n or one beyond the map). Inline: a filtered
  // walk asks it for every entry it passes.
  std::uint8_t Get(std::int32_t n) const {
    const std::size_t at = static_cast<std::size_t>(n) / kRecordsPerByte;
    if (n < 0 || at >= map_.size()) return fvUnknown;
    return static_cast<std::uint8_t>((map_[at] >> ShiftOf(n)) & 3);
  }
  // Sets the value of record n, growing the map when needed; a negative n does nothing.
  // REQUIRES: value <= 3.
  void Set(std::int32_t n, std::uint8_t value) {
    if (n < 0) return;
    const std::size_t at = static_cast<std::size_t>(n) / kRecordsPerByte;
    if (at >= map_.size()) Grow(at);
    const int shift = ShiftOf(n);
    map_[at] = static_cast<std::uint8_t>((map_[at] & ~(3 << shift)) | ((value & 3) << shift));
  }
  std::size_t MapBytes() const { return map_.size(); }

  // The number of visible records of the range found by the last evaluation.
  std::int32_t VisibleCount() const { return visible_; }
  void SetVisibleCount(std::int32_t count) { visible_ = count; }
  void CountVisible() { ++visible_; }
  // One record less: never below 0.
  void UncountVisible() {
    if (visible_ > 0) --visible_;
  }

 private:
  static constexpr int kRecordsPerByte = 4;
  static int ShiftOf(std::int32_t n) { return 2 * (n % kRecordsPerByte); }

  struct TCallback {
    TRecordFilterProc Proc;
    bool Enabled = false;
  };
  // Calls `callback` (installed and enabled) with the flags of a running call.
  TOutcome Call(const TCallback& callback, const std::uint8_t* image, bool& verdict);
  // Grows the map by a fifth beyond byte `at`.
  void Grow(std::size_t at);
  const TCallback& Slot(TWhich which) const {
    return which == fcRecord ? record_ : expression_;
  }

  TCallback record_;
  TCallback expression_;
  std::vector<std::uint8_t> map_;
  std::int32_t visible_ = 0;
  bool calling_ = false;
  bool reentered_ = false;
};
