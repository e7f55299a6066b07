// The C++ callers' binding to the Sandrovel engine library: every export is reached
// through the library's ordinal table by its number, never by its name, the way the
// dataset component and the application bind the library.
//
// The class is generated from the same list as the C declarations (SV_EXPORT_LIST), so
// each member has exactly the export's name, arguments and result. Calls go straight
// through; turning a failed call into an exception is the caller's business (check
// sv_last_call_failed() right after the call, before any other export runs on the thread).
#pragma once

#include <stdexcept>
#include <string>

#include "engine/include/sandrovel.h"

class TSandrovelBinding {
 public:
  // Binds to `table` (the library's own table by default).
  // Raises std::runtime_error when a slot the binding needs is empty.
  explicit TSandrovelBinding(const sv_export_table* table = sv_exports()) : table_(table) {
    if (table_ == nullptr) throw std::runtime_error("Sandrovel export table missing");
    for (int ordinal = 1; ordinal < SV_EXPORT_SLOTS; ++ordinal) {
      if (ordinal != 10 && table_->slot[ordinal] == nullptr) {
        throw std::runtime_error("Sandrovel export table has no entry for ordinal " +
                                 std::to_string(ordinal));
      }
    }
  }

#define SV_BINDING_MEMBER_(ordinal, result, name, params, args)        \
  result name params const {                                          \
    return reinterpret_cast<sv_fn_##name>(table_->slot[ordinal]) args; \
  }
  SV_EXPORT_LIST(SV_BINDING_MEMBER_)
  SV_ACCESSOR_LIST(SV_BINDING_MEMBER_)
#undef SV_BINDING_MEMBER_

  // The failure text of the last call on this thread, as a std::string.
  std::string LastCallError() const {
    sv_shortstr text{};
    sv_last_call_error(&text);
    return std::string(text.text, text.len);
  }

  const sv_export_table* Table() const { return table_; }

 private:
  const sv_export_table* table_;
};
