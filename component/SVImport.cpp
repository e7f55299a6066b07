// The engine binding of the dataset component: the process's ordinal table, the
// connection of one user handle and the turning of failed calls into ESandrovelError.
#include "component/SVImport.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const sv_export_table* g_table = nullptr;

std::unique_ptr<TSandrovelBinding>& BoundBinding() {
  static std::unique_ptr<TSandrovelBinding> binding;
  return binding;
}

bool SameShortText(const sv_shortstr& a, const sv_shortstr& b) {
  return a.len == b.len && std::memcmp(a.text, b.text, a.len) == 0;
}

}  // namespace

const TSandrovelBinding& SVBinding() {
  std::unique_ptr<TSandrovelBinding>& binding = BoundBinding();
  if (!binding) binding = std::make_unique<TSandrovelBinding>(g_table != nullptr ? g_table : SVEngineExports());
  return *binding;
}

const sv_export_table* SVBindExportTable(const sv_export_table* table) {
  const sv_export_table* before = g_table != nullptr ? g_table : SVEngineExports();
  // Checked before anything changes: a table with an empty slot is refused.
  auto binding = std::make_unique<TSandrovelBinding>(table != nullptr ? table : SVEngineExports());
  g_table = table;
  BoundBinding() = std::move(binding);
  return before;
}

sv_shortstr ToSVText(std::string_view text) {
  sv_shortstr s{};
  s.len = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), sizeof s.text));
  if (s.len > 0) std::memcpy(s.text, text.data(), s.len);
  return s;
}

std::string FromSVText(const sv_shortstr& text) {
  return std::string(text.text, std::min<std::size_t>(text.len, sizeof text.text));
}

TSVEngine::TSVEngine(std::int32_t client) : binding_(SVBinding()) {
  const std::int32_t h = binding_.DLL_Connect(client);
  // A refused connection has no handle whose kept text could be read.
  if (binding_.sv_last_call_failed() || h == 0) {
    sv_shortstr text{};
    binding_.sv_last_call_error(&text);
    throw ESandrovelError(text.len > 0 ? FromSVText(text) : std::string(SUnexpectedEngineError));
  }
  handle_ = h;
}

TSVEngine::~TSVEngine() {
  if (handle_ != 0) binding_.DLL_Disconnect(handle_);
}

void TSVEngine::DiscardKeptError() const {
  sv_shortstr kept{};
  binding_.DLL_InternalStatus(&kept, handle_, 1);
}

void TSVEngine::RaiseLastCallFailure() const {
  // The failing call's own text first: the next export call replaces it.
  sv_shortstr own{};
  binding_.sv_last_call_error(&own);
  sv_shortstr kept{};
  binding_.DLL_InternalStatus(&kept, handle_, 1);
  const bool fetched = !binding_.sv_last_call_failed();
  // Only a kept text that is this failure's own text is shown; a failure that kept no
  // text (and a text left from an earlier failure) gives the fixed text.
  if (fetched && kept.len > 0 && SameShortText(kept, own)) throw ESandrovelError(FromSVText(kept));
  throw ESandrovelError(SUnexpectedEngineError, FromSVText(own));
}
