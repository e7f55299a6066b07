// A step that runs when a scope ends, however it ends: the "finally" of a block whose
// clean-up must run both after the block's work and when that work fails.
//
//   link_.SetActiveRecord(row);
//   const TScopeExit restore([&] { link_.SetActiveRecord(saved); });
//   body();  // the active record is put back after it, also when it raises
//
// The step runs exactly once, from the destructor; guards in one scope run in the reverse
// order of their declaration, like every destructor. The step must not raise: it may run
// while an exception leaves the scope, and the destructor is noexcept, so a step that
// raises ends the program. A clean-up that can fail, or one that differs between success
// and failure, belongs in a try block of its own instead.
#pragma once

#include <type_traits>
#include <utility>

template <typename Step>
class TScopeExit {
  static_assert(std::is_nothrow_move_constructible_v<Step>, "the step is moved in");

 public:
  explicit TScopeExit(Step step) noexcept : step_(std::move(step)) {}
  ~TScopeExit() noexcept { step_(); }

  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  TScopeExit(TScopeExit&&) = delete;
  TScopeExit& operator=(TScopeExit&&) = delete;

 private:
  Step step_;
};
