// Late-bound automation: objects reached by member name, servers found by their program
// identifier.
//
// A server object (TDispatch) answers calls by member name; names are matched without
// regard to case. A call is a method call, a property read or a property write, with
// positional arguments that may be passed by value, by reference or omitted.
//
// Servers are installed process-wide by program identifier ("Word.Application"); none
// is installed by default, so on a machine without them creating fails with "not
// installed" and attaching with "not running". Tests install scripted servers.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ole/OleVariant.h"

enum TInvokeKind { ikMethod, ikPropertyGet, ikPropertyPut };

// An automation object of a server.
class TDispatch {
 public:
  virtual ~TDispatch() = default;
  // Calls member `name` (matched without regard to case) with `args` in the order
  // written; for ikPropertyPut the last argument is the value to store. Returns the
  // result (empty when there is none). Raises EOleError "Unknown name: <name>" for a
  // member the object does not have, EOleException with the server's text for a
  // failure inside the server.
  virtual OleVariant Invoke(std::string_view name, TInvokeKind kind, OleArgs& args) = 0;
};

// What the system knows of one installed server: how to start a new instance and how to
// find the one already running.
class TOleServerClass {
 public:
  virtual ~TOleServerClass() = default;
  // A new application object. May raise EOleSysError when the server cannot start.
  virtual TDispatchRef CreateInstance() = 0;
  // The running instance's application object, or null when none runs.
  virtual TDispatchRef ActiveObject() = 0;
};

// Error codes of the object services' failures.
constexpr std::int32_t CO_E_CLASSSTRING = static_cast<std::int32_t>(0x800401F3u);
constexpr std::int32_t MK_E_UNAVAILABLE = static_cast<std::int32_t>(0x800401E3u);

// Installs `server` under `progId` (matched without regard to case), replacing any
// server installed under it before.
void RegisterOleServer(std::string_view progId, std::shared_ptr<TOleServerClass> server);
// Removes the server installed under `progId`; does nothing when there is none.
void UnregisterOleServer(std::string_view progId);

// A new instance of the server `progId`. Raises EOleSysError "Invalid class string"
// (CO_E_CLASSSTRING) when no such server is installed, or the server's own failure.
OleVariant CreateOleObject(std::string_view progId);
// The running instance of the server `progId`. Raises EOleSysError "Invalid class
// string" when it is not installed and "Operation unavailable" (MK_E_UNAVAILABLE) when
// it is installed but not running.
OleVariant GetActiveOleObject(std::string_view progId);

// Calls on the object held by `object`. Raises EOleError "Variant does not reference an
// automation object" when it holds none, and whatever the object raises.
OleVariant OleCall(const OleVariant& object, std::string_view name, OleArgs args = {});
OleVariant OleGet(const OleVariant& object, std::string_view name, OleArgs args = {});
void OlePut(const OleVariant& object, std::string_view name, OleArg value);
