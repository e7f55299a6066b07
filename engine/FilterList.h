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

#include "component/common/SVcomm.h"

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
  TOutcome Ask(TWhich which, const std::uint8_t* image, bool& verdict);
  // True while a callback runs.
  bool Calling() const { return calling_; }
  // Notes that a callback called the engine on its own handle.
  void NoteReentry() { reentered_ = true; }

  // A new map with room for `records` records, all 0; visible count 0.
  void Reset(std::int64_t records);
  // Frees the map; visible count 0.
  void Free();
  // The value of record n (0 for a negative n or one beyond the map).
  std::uint8_t Get(std::int32_t n) const;
  // Sets the value of record n, growing the map when needed; a negative n does nothing.
  // REQUIRES: value <= 3.
  void Set(std::int32_t n, std::uint8_t value);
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
  struct TCallback {
    TRecordFilterProc Proc;
    bool Enabled = false;
  };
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
