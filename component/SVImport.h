// The dataset component's binding to the engine library.
//
// The component reaches the engine only through the library's ordinal table (the way
// the library is bound, by number and never by name). Engine failures never leave an
// export as exceptions: the export returns and the library records the failure for the
// calling thread, and a failing export returns its failure value. TSVEngine therefore
// checks every call it makes that returned that value (or nothing) and turns a failed one
// into ESandrovelError carrying the text the engine kept for that failure (fetched with
// DLL_InternalStatus, which also clears it), or "Unexpected internal Sandrovel data
// handling error" when the failure left no text of its own. A kept text that does not
// belong to the failing call (left over from an earlier failure) is fetched and dropped,
// never shown for the new one.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/include/sandrovel_binding.hpp"
#include "platform/core/Errors.h"

// Engine failures seen by the dataset component. A database error, so the dataset's
// edit, post and delete error events see them.
class ESandrovelError : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
  // A failure the engine kept no text of its own for: message is the fixed text and
  // callText the failing export's own text (an input/output failure's operation, file
  // and reason), which a caller may show where it tells the user what went wrong.
  ESandrovelError(std::string message, std::string callText)
      : EDatabaseError(std::move(message)), callText_(std::move(callText)) {}
  // The failing export's own text when the message is the fixed text; else empty.
  const std::string& CallText() const noexcept { return callText_; }

 private:
  std::string callText_;
};

// Runs `body` as one wrapped block: an engine failure inside already is an
// ESandrovelError with the engine's text; any other exception (a calculated field's, a
// filter's) becomes an ESandrovelError with its own message.
template <typename Body>
auto SVWrapped(Body&& body) {
  try {
    return body();
  } catch (const ESandrovelError&) {
    throw;
  } catch (const Exception& e) {
    throw ESandrovelError(e.Message());
  } catch (const std::exception& e) {
    throw ESandrovelError(e.what());
  }
}

inline constexpr const char* SUnexpectedEngineError =
    "Unexpected internal Sandrovel data handling error";

// The engine library's ordinal table: that of the library the program is linked with,
// else that of "Sandrovel.dll" found as Windows finds a program's library (the program's
// folder, the machine's system and Windows folders, the current folder), loaded on the
// first call. Raises ESandrovelError naming the library and the folders searched when it
// cannot be found or loaded.
const sv_export_table* SVEngineExports();

// The process's binding: the library's own ordinal table unless SVBindExportTable chose
// another one.
const TSandrovelBinding& SVBinding();

// Makes `table` the process's binding for engine connections made from now on (a
// connection keeps the table it was made with); null restores the library's own table.
// REQUIRES a table with every export slot filled (std::runtime_error otherwise).
// Returns the table bound before.
const sv_export_table* SVBindExportTable(const sv_export_table* table);

// Converts between texts and the engine's short strings. REQUIRES text of at most 255
// characters for ToSVText (longer texts are refused by the callers before they get here).
sv_shortstr ToSVText(std::string_view text);
std::string FromSVText(const sv_shortstr& text);

// One engine user handle, connected for the object's life, with every export bound to
// its ordinal and checked.
class TSVEngine {
 public:
  // Connects with `client` (the application's window handle value).
  // Raises ESandrovelError when the engine refuses the connection.
  explicit TSVEngine(std::int32_t client);
  // Disconnects; a failure to disconnect is not reported (nothing can be done).
  ~TSVEngine();
  TSVEngine(const TSVEngine&) = delete;
  TSVEngine& operator=(const TSVEngine&) = delete;

  std::int32_t Handle() const { return handle_; }
  const TSandrovelBinding& Binding() const { return binding_; }

  // Every export, with the export's own arguments and result; a failed call raises
  // ESandrovelError (see the top of this file).
#define SV_CHECKED_MEMBER_(ordinal, result, name, params, args) \
  result name params const { return Checked<ordinal>([&] { return binding_.name args; }); }
  SV_EXPORT_LIST(SV_CHECKED_MEMBER_)
#undef SV_CHECKED_MEMBER_

  // Fetches and clears the kept last-error texts of this handle (and the process's),
  // dropping them; used after failures the caller reports in its own words.
  void DiscardKeptError() const;

 private:
  // A failing export returns its failure value (-1 for the exports whose negative
  // results mean failure, 0 for every other), so any other result is a success and
  // needs no look at the failure record; a void export is always checked.
  template <int Ordinal, typename Call>
  auto Checked(Call&& call) const -> decltype(call()) {
    using Result = decltype(call());
    if constexpr (std::is_void_v<Result>) {
      call();
      CheckLastCall();
    } else {
      auto result = call();
      if (result == FailureValue<Ordinal, Result>()) CheckLastCall();
      return result;
    }
  }
  template <int Ordinal, typename Result>
  static constexpr Result FailureValue() {
    if constexpr (Ordinal == SV_ORD_DLL_OpenTable || Ordinal == SV_ORD_DLL_RebuildTable ||
                  Ordinal == SV_ORD_DLL_TableUtils) {
      return static_cast<Result>(-1);
    } else {
      return Result{};
    }
  }
  void CheckLastCall() const {
    if (binding_.sv_last_call_failed()) RaiseLastCallFailure();
  }
  [[noreturn]] void RaiseLastCallFailure() const;

  TSandrovelBinding binding_;
  std::int32_t handle_ = 0;
};
