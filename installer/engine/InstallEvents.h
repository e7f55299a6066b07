// The installer's notification vocabulary in one place: the registered types that
// order a container's helpers and pick its typed install passes, the codes broadcast
// down to the helpers (TInstallEvent, negative), and the codes a child sends up to its
// container (TInstallInfo, positive). Each code names the type its payload points to
// (TEventPayload / TInfoPayload); `void` means it carries none (a null pointer). The
// payload travels to the handlers as an untyped pointer; senders make it with
// EventParam / InfoParam and receivers read it with EventPayload / InfoPayload, which
// take and give the code's own type, so a payload of another type does not compile.
//
// The numbers are fixed: stored definitions and pages name the codes by number, so an
// enumerator's value never changes.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Object.h"

class TInstallContainer;
class TCustomInstallFile;
class TFileStatusParameter;
class TDownloadStatusParameter;
class TMessageParameter;

// [install file, parameter object]: the payload of progress and new-disk notices.
using TNoticeList = std::vector<TObject*>;

// Registered types. Helpers are kept sorted by them; broadcasts reach types File and up.
enum class TRegisteredType : int {
  Group = 500,
  FileContainer = 1000,
  File = 2000,
  OdbcDriver = 2750,   // typed pass "Installing ODBC drivers..." (no class in this installer)
  OdbcSource = 2875,   // typed pass "Installing ODBC sources..."
  DatabaseAlias = 3000,
  IniFile = 4000,
  ShellLink = 7000,
  ShellLinkLate = 8000,
  Registry = 8500,
  LastPass = 8700,     // typed pass with no status text
  Dialog = 9000,
};

// Codes broadcast to a container's helpers (BroadcastEvent / HandleInstallEvent).
enum class TInstallEvent : int {
  Included = -999,               // the object's Include is true
  FileStatus = -998,             // file progress
  Replacing = -997,              // an existing file is about to be replaced
  PassEnded = -996,              // a compress, copy or install pass ended
  GoodInstallFirst = -995,       // good install, first notice
  BadInstallFirst = -994,        // bad install, first notice (the bad-install page)
  NewDisk = -993,                // the next disk is needed
  ContainerInstallBegins = -992, // a file container's install pass begins
  BeforeProcess = -990,
  AfterProcess = -989,
  DownloadStatus = -988,         // download progress
  Reboot = -987,                 // a reboot follows
  StageFirst = -986,             // stages before the install, in Run's order:
  StageSecond = -976,            //   StageFirst, StageSecond, StageThird, StageFourth,
  StageThird = -975,             //   License, StageLast, BeforeInstall
  StageFourth = -982,
  License = -981,                // the licence-agreement stage
  StageLast = -977,
  BeforeInstall = -980,          // the opening wizard
  BeforeReadArchiveInfo = -984,
  AfterReadArchiveInfo = -983,
  AfterGoodInstall = -979,       // good install, second notice
  AfterBadInstall = -978,        // bad install, second notice
  ShowStatus = -974,             // push a status text
  HideStatus = -973,             // pop the last status text
  WriteRegistryNow = -968,       // registry components process themselves
  ChooseDestination = -966,      // the destination page shows itself
};

// Codes a child sends to its container (DoInformationEventControl); a file container
// relays every one to its own container.
enum class TInfoEvent : int {
  Installed = 1001,
  BeforeInstall = 1002,
  Replacing = 1003,
  BeforeCompress = 1004,
  AfterCompress = 1005,
  BeforeCopy = 1006,
  AfterCopy = 1007,
  InstallStatus = 1008,
  CompressStatus = 1009,
  CopyStatus = 1010,
  NewDisk = 1011,
  PassBegins = 1012,
  PassEnds = 1013,
  DownloadStatus = 1014,
  Skipped = 1015,
  Kept = 1016,
};

// The stage codes Run broadcasts before the install, in order.
inline constexpr TInstallEvent kInstallStages[] = {
    TInstallEvent::StageFirst,  TInstallEvent::StageSecond, TInstallEvent::StageThird,
    TInstallEvent::StageFourth, TInstallEvent::License,     TInstallEvent::StageLast,
    TInstallEvent::BeforeInstall};

// The stored number of a code (as stored definitions, pages and logs write it).
constexpr int CodeOf(TInstallEvent e) { return static_cast<int>(e); }
constexpr int CodeOf(TInfoEvent e) { return static_cast<int>(e); }
constexpr int CodeOf(TRegisteredType t) { return static_cast<int>(t); }
inline std::string CodeText(TInstallEvent e) { return std::to_string(CodeOf(e)); }

// What each broadcast code's payload points to.
template <TInstallEvent E>
struct TEventPayload {
  using Type = void;
};
template <> struct TEventPayload<TInstallEvent::FileStatus> { using Type = TFileStatusParameter; };
template <> struct TEventPayload<TInstallEvent::Replacing> { using Type = TCustomInstallFile; };
template <> struct TEventPayload<TInstallEvent::NewDisk> { using Type = TNoticeList; };  // [file, TDiskParameter]
template <> struct TEventPayload<TInstallEvent::DownloadStatus> { using Type = TDownloadStatusParameter; };
template <> struct TEventPayload<TInstallEvent::ShowStatus> { using Type = TMessageParameter; };

// What each child-to-container code's payload points to.
template <TInfoEvent E>
struct TInfoPayload {
  using Type = TCustomInstallFile;
};
template <> struct TInfoPayload<TInfoEvent::InstallStatus> { using Type = TNoticeList; };  // [file, TFileStatusParameter]
template <> struct TInfoPayload<TInfoEvent::CompressStatus> { using Type = TNoticeList; };
template <> struct TInfoPayload<TInfoEvent::CopyStatus> { using Type = TNoticeList; };
template <> struct TInfoPayload<TInfoEvent::NewDisk> { using Type = TNoticeList; };        // [file, TDiskParameter]
template <> struct TInfoPayload<TInfoEvent::PassBegins> { using Type = TInstallContainer; };
template <> struct TInfoPayload<TInfoEvent::PassEnds> { using Type = TInstallContainer; };
template <> struct TInfoPayload<TInfoEvent::DownloadStatus> { using Type = TDownloadStatusParameter; };

template <TInstallEvent E>
using EventPayloadOf = typename TEventPayload<E>::Type;
template <TInfoEvent E>
using InfoPayloadOf = typename TInfoPayload<E>::Type;

// ---- typed payloads (the one place where a payload pointer is cast)

namespace install_events_detail {

// A payload as the untyped pointer: a TObject is passed as its TObject part, so that a
// receiver can check its class.
template <typename T>
void* ToParam(T* payload) {
  static_assert(!std::is_void_v<T>, "this code carries no payload");
  if constexpr (std::is_base_of_v<TObject, T>) {
    return static_cast<TObject*>(payload);
  } else {
    return payload;
  }
}

// The untyped pointer as T: null stays null; a TObject of another class gives null.
template <typename T>
T* FromParam(void* param) {
  static_assert(!std::is_void_v<T>, "this code carries no payload");
  if constexpr (std::is_base_of_v<TObject, T>) {
    return dynamic_cast<T*>(static_cast<TObject*>(param));
  } else {
    return static_cast<T*>(param);
  }
}

}  // namespace install_events_detail

// The payload of broadcast code E as the handlers receive it.
template <TInstallEvent E>
void* EventParam(EventPayloadOf<E>* payload) {
  return install_events_detail::ToParam(payload);
}
// The payload of child-to-container code E as the handlers receive it.
template <TInfoEvent E>
void* InfoParam(InfoPayloadOf<E>* payload) {
  return install_events_detail::ToParam(payload);
}

// What a handler of broadcast code E received, as E's payload type: null when param is
// null or (for a TObject payload) an object of another class.
template <TInstallEvent E>
EventPayloadOf<E>* EventPayload(void* param) {
  return install_events_detail::FromParam<EventPayloadOf<E>>(param);
}
// The same for child-to-container code E.
template <TInfoEvent E>
InfoPayloadOf<E>* InfoPayload(void* param) {
  return install_events_detail::FromParam<InfoPayloadOf<E>>(param);
}
