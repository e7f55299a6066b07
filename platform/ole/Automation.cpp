// The process-wide server table and the late-bound calls on automation objects.
#include "platform/ole/Automation.h"

#include <map>
#include <mutex>

#include "platform/core/Cp1252.h"

namespace {

// Holds the process's automation servers in one locked table and forwards calls by member name to
// the objects they supply. CreateOleObject and GetActiveOleObject look a server up and wrap its
// object in an OleVariant, which OleCall, OleGet and OlePut then accept. The lock covers only the
// table: the servers' own code runs after it is released.
struct ServerTable {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<TOleServerClass>> servers;  // by upper-cased identifier
};

// Built on first use, so a server can be registered even during another file's static
// initialization.
ServerTable& Servers() {
  static ServerTable table;
  return table;
}

// The shared pointer returned keeps the server alive for the caller even if it is unregistered
// meanwhile.
std::shared_ptr<TOleServerClass> FindServer(std::string_view progId) {
  ServerTable& table = Servers();
  std::lock_guard lock(table.mutex);
  auto it = table.servers.find(AnsiUpperCase(progId));
  if (it == table.servers.end()) throw EOleSysError("Invalid class string", CO_E_CLASSSTRING);
  return it->second;
}

// The reference owns nothing, which is why the callers hold their own TDispatchRef during the
// call.
TDispatch& Target(const OleVariant& object) {
  if (!object.IsObject()) throw EOleError("Variant does not reference an automation object");
  return *object.Object();
}

}  // namespace

void RegisterOleServer(std::string_view progId, std::shared_ptr<TOleServerClass> server) {
  ServerTable& table = Servers();
  std::lock_guard lock(table.mutex);
  table.servers[AnsiUpperCase(progId)] = std::move(server);
}

void UnregisterOleServer(std::string_view progId) {
  ServerTable& table = Servers();
  std::lock_guard lock(table.mutex);
  table.servers.erase(AnsiUpperCase(progId));
}

OleVariant CreateOleObject(std::string_view progId) {
  TDispatchRef object = FindServer(progId)->CreateInstance();
  // Checked here because an OleVariant made from a null object would silently be empty.
  if (object == nullptr) throw EOleSysError("Server execution failed", static_cast<std::int32_t>(0x80080005u));
  return OleVariant(std::move(object));
}

OleVariant GetActiveOleObject(std::string_view progId) {
  TDispatchRef object = FindServer(progId)->ActiveObject();
  if (object == nullptr) throw EOleSysError("Operation unavailable", MK_E_UNAVAILABLE);
  return OleVariant(std::move(object));
}

OleVariant OleCall(const OleVariant& object, std::string_view name, OleArgs args) {
  // The object stays alive for the call even when the call drops the caller's value.
  TDispatchRef keep = object.Object();
  // Invoke receives this function's own argument list; only by-reference arguments reach the
  // caller's variables.
  return Target(object).Invoke(name, ikMethod, args);
}

OleVariant OleGet(const OleVariant& object, std::string_view name, OleArgs args) {
  TDispatchRef keep = object.Object();
  return Target(object).Invoke(name, ikPropertyGet, args);
}

void OlePut(const OleVariant& object, std::string_view name, OleArg value) {
  TDispatchRef keep = object.Object();
  // The single element is also the last one, where Invoke expects the value to store.
  OleArgs args{std::move(value)};
  Target(object).Invoke(name, ikPropertyPut, args);
}
