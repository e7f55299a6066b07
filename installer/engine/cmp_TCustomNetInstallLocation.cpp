// Network install locations over libcurl: login information, the error texts with their
// name table, and the block-by-block download with progress and cancel.
#include "installer/engine/cmp_TCustomNetInstallLocation.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>

#include "installer/engine/Format.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/Application.h"
#include "platform/core/FormReader.h"
#include "platform/core/SysUtils.h"
#include "platform/machine/MachineFolder.h"

namespace {

// Used twice: onData cuts incoming data into slices of at most this size, and Perform asks libcurl
// for a receive buffer just as large.
constexpr std::size_t kBlockSize = 8192;
// Network error codes the transfer reports (named as the table below names them).
constexpr std::uint32_t kErrTimeout = 12002;
// Set where the server itself turned the file down: a 404, another refusing status, a denied
// folder or file, or a reply without a byte.
constexpr std::uint32_t kErrExtended = 12003;
constexpr std::uint32_t kErrInternal = 12004;
constexpr std::uint32_t kErrInvalidUrl = 12005;
constexpr std::uint32_t kErrUnrecognizedScheme = 12006;
constexpr std::uint32_t kErrNameNotResolved = 12007;
constexpr std::uint32_t kErrLoginFailure = 12015;
constexpr std::uint32_t kErrOperationCancelled = 12017;
constexpr std::uint32_t kErrCannotConnect = 12029;
constexpr std::uint32_t kErrConnectionAborted = 12030;
constexpr std::uint32_t kErrConnectionReset = 12031;
constexpr std::uint32_t kErrInvalidServerResponse = 12152;

// Shared by all locations and read and written without a lock. The pointers do not own their
// locations; the constructor adds to the list, and the destructor takes the pointer out of the
// list and clears the two single pointers if they match.
struct ProcessState {
  std::vector<TCustomNetInstallLocation*> locations;
  TCustomNetInstallLocation* current = nullptr;
  TCustomNetInstallLocation* defaultLocation = nullptr;
  bool cancelled = false;
  std::uint32_t lastError = 0;
  std::string lastResponse;
};

// A static inside the function is built on first use, so a location created during static
// initialisation still finds the list ready.
ProcessState& State() {
  static ProcessState state;
  return state;
}

// curl_global_init is meant to run once per process, before other libcurl calls. Connect comes
// here first, and DownloadFile calls Connect before curl_easy_init.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Percent-encodes everything but unreserved characters and "/".
std::string EncodePath(std::string_view path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The byte has to be unsigned: std::isalnum is undefined for negative values, and c >> 4 must
  // stay within 0 to 15 to index hex. A space (0x20) gives hex[2] and hex[0], so "a b" becomes
  // "a%20b".
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

// ---- login information

void TCustomLoginInformation::Assign(const TPersistent& source) {
  // The owner is deliberately absent from the copied members: this object goes on belonging to its
  // own location after the assignment.
  if (const auto* other = dynamic_cast<const TCustomLoginInformation*>(&source)) {
    anonymous_ = other->anonymous_;
    directory_ = other->directory_;
    hostname_ = other->hostname_;
    password_ = other->password_;
    protocol_ = other->protocol_;
    username_ = other->username_;
    return;
  }
  TPersistent::Assign(source);
}

bool TCustomLoginInformation::IsLoginComplete() const {
  // Password and user name play no part here, as Perform does not send them for an anonymous
  // login.
  if (anonymous_) return !Trim(hostname_).empty();
  return !Trim(hostname_).empty() || !Trim(password_).empty() || !Trim(username_).empty();
}

// ---- errors

ENIL::ENIL(const std::string& text)
    : Exception(Format("%s. Error message %s. Server %s. Response from server %s",
                       {text, NetErrorName(LastNetError()),
                        CurrentNetLocation() != nullptr ? CurrentNetLocation()->LoginInformation().Hostname()
                                                        : std::string(),
                        LastServerResponse().empty() ? std::string("No server response")
                                                     : LastServerResponse()})) {}

// Each table covers an unbroken run of codes and is indexed by the code minus the first of its
// run, so the order of the entries carries the meaning. For 12029 the index is 28, which is
// ERROR_INTERNET_CANNOT_CONNECT. An entry added or removed in the middle would shift the names
// after it, and the range checks below must match the table lengths.
std::string NetErrorName(std::uint32_t code) {
  static const char* const kInternet[] = {
      "ERROR_INTERNET_OUT_OF_HANDLES",          "ERROR_INTERNET_TIMEOUT",
      "ERROR_INTERNET_EXTENDED_ERROR",          "ERROR_INTERNET_INTERNAL_ERROR",
      "ERROR_INTERNET_INVALID_URL",             "ERROR_INTERNET_UNRECOGNIZED_SCHEME",
      "ERROR_INTERNET_NAME_NOT_RESOLVED",       "ERROR_INTERNET_PROTOCOL_NOT_FOUND",
      "ERROR_INTERNET_INVALID_OPTION",          "ERROR_INTERNET_BAD_OPTION_LENGTH",
      "ERROR_INTERNET_OPTION_NOT_SETTABLE",     "ERROR_INTERNET_SHUTDOWN",
      "ERROR_INTERNET_INCORRECT_USER_NAME",     "ERROR_INTERNET_INCORRECT_PASSWORD",
      "ERROR_INTERNET_LOGIN_FAILURE",           "ERROR_INTERNET_INVALID_OPERATION",
      "ERROR_INTERNET_OPERATION_CANCELLED",     "ERROR_INTERNET_INCORRECT_HANDLE_TYPE",
      "ERROR_INTERNET_INCORRECT_HANDLE_STATE",  "ERROR_INTERNET_NOT_PROXY_REQUEST",
      "ERROR_INTERNET_REGISTRY_VALUE_NOT_FOUND", "ERROR_INTERNET_BAD_REGISTRY_PARAMETER",
      "ERROR_INTERNET_NO_DIRECT_ACCESS",        "ERROR_INTERNET_NO_CONTEXT",
      "ERROR_INTERNET_NO_CALLBACK",             "ERROR_INTERNET_REQUEST_PENDING",
      "ERROR_INTERNET_INCORRECT_FORMAT",        "ERROR_INTERNET_ITEM_NOT_FOUND",
      "ERROR_INTERNET_CANNOT_CONNECT",          "ERROR_INTERNET_CONNECTION_ABORTED",
      "ERROR_INTERNET_CONNECTION_RESET",        "ERROR_INTERNET_FORCE_RETRY"};
  static const char* const kGopher[] = {
      "ERROR_GOPHER_PROTOCOL_ERROR",      "ERROR_GOPHER_NOT_FILE",
      "ERROR_GOPHER_DATA_ERROR",          "ERROR_GOPHER_END_OF_DATA",
      "ERROR_GOPHER_INVALID_LOCATOR",     "ERROR_GOPHER_INCORRECT_LOCATOR_TYPE",
      "ERROR_GOPHER_NOT_GOPHER_PLUS",     "ERROR_GOPHER_ATTRIBUTE_NOT_FOUND",
      "ERROR_GOPHER_UNKNOWN_LOCATOR"};
  static const char* const kHttp[] = {
      "ERROR_HTTP_HEADER_NOT_FOUND", "ERROR_HTTP_DOWNLEVEL_SERVER", "ERROR_HTTP_INVALID_SERVER_RESPONSE",
      "ERROR_HTTP_INVALID_HEADER",   "ERROR_HTTP_INVALID_QUERY_REQUEST", "ERROR_HTTP_HEADER_ALREADY_EXISTS"};
  if (code == 6) return "ERROR_INVALID_HANDLE";
  // The 32 entries answer 12001 to 12032, so the highest index is 31.
  if (code >= 12001 && code <= 12032) return kInternet[code - 12001];
  if (code == 12036) return "ERROR_INTERNET_HANDLE_EXISTS";
  if (code == 12041) return "ERROR_INTERNET_MIXED_SECURITY";
  if (code == 12110) return "ERROR_FTP_TRANSFER_IN_PROGRESS";
  if (code == 12111) return "ERROR_FTP_DROPPED";
  if (code >= 12130 && code <= 12138) return kGopher[code - 12130];
  if (code >= 12150 && code <= 12155) return kHttp[code - 12150];
  return "Unregistered error code";
}

// The ENIL constructor reads this value and the last response while it builds its message. Both
// must therefore be set before an ENIL exception is created, not after.
std::uint32_t LastNetError() { return State().lastError; }
void SetLastNetError(std::uint32_t code) { State().lastError = code; }
std::string LastServerResponse() { return State().lastResponse; }
void SetLastServerResponse(const std::string& text) { State().lastResponse = text; }

std::string ToServerPath(std::string_view path) {
  // Trimming serves only the test for blank. A path with other characters keeps its outer spaces:
  // " a\b" becomes " a/b".
  if (Trim(std::string(path)).empty()) return "/";
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// ---- process-wide state

const std::vector<TCustomNetInstallLocation*>& NetLocations() { return State().locations; }
TCustomNetInstallLocation* CurrentNetLocation() { return State().current; }
TCustomNetInstallLocation* DefaultNetLocation() { return State().defaultLocation; }
void SetDefaultNetLocation(TCustomNetInstallLocation* location) { State().defaultLocation = location; }
// Returned by reference, so the same function serves to read the flag and to set it. Nothing in
// the download clears it.
bool& DownloadCancelled() { return State().cancelled; }

// ---- the location

TCustomNetInstallLocation::TCustomNetInstallLocation(TComponent* owner) : TComponent(owner), login_(this) {
  State().locations.push_back(this);
}

TCustomNetInstallLocation::~TCustomNetInstallLocation() {
  ProcessState& state = State();
  // The ENIL constructor asks the current location for its host name, so a pointer left behind
  // here would be followed after the object is gone.
  if (state.current == this) state.current = nullptr;
  Disconnect();
  if (state.defaultLocation == this) state.defaultLocation = nullptr;
  std::erase(state.locations, this);
}

void TCustomNetInstallLocation::Connect() {
  // Done on each call, even when already connected, so that error messages name the host of the
  // location in use now and not of the one that connected first.
  State().current = this;
  InitCurlOnce();
  if (!connected_) {
    if (OnBeforeConnect) OnBeforeConnect(this);
    // Set between the two events. If OnBeforeConnect throws, the location stays unconnected and
    // the next call tries again; if OnAfterConnect calls Connect, the events do not fire a second
    // time.
    connected_ = true;
    if (OnAfterConnect) OnAfterConnect(this);
  }
}

// Clears only the flag, as each download has its own libcurl handle. The next Connect fires both
// connect events again, and the current location stays what it was.
void TCustomNetInstallLocation::Disconnect() { connected_ = false; }

std::string TCustomNetInstallLocation::RequestUrl(const std::string& remoteFile) const {
  const std::string& host = login_.Hostname();
  if (login_.Protocol() == ipHTTP) {
    // A blank folder is the server's root, as it is over FTP.
    const std::string folder = Trim(login_.Directory()).empty() ? std::string() : login_.Directory();
    // A blank folder ends up as "/" here, so "Main.1" becomes "/Main.1".
    std::string object = ToServerPath(AddBackslash(folder)) + remoteFile;
    // A folder such as "setup" has no leading slash of its own, and without one the path would run
    // into the host name.
    if (object.empty() || object.front() != '/') object.insert(object.begin(), '/');
    return "http://" + host + EncodePath(object);
  }
  // The folder goes to the server as one change of directory; a leading "/" must reach
  // it encoded, or it would only separate the host from the path.
  const std::string folder = ToServerPath(login_.Directory());
  // "\pub" turns into "/pub" and then "%2Fpub/", which makes the server change to the absolute
  // folder /pub. A blank folder is "/" by now and gives "%2F/", the server's root. "pub" without
  // the slash stays relative to the login folder.
  std::string path = folder.front() == '/' ? "%2F" + EncodePath(folder.substr(1)) : EncodePath(folder);
  if (path.empty() || path.back() != '/') path += '/';
  return "ftp://" + host + "/" + path + EncodePath(remoteFile);
}

// The state of one download. It lives on the stack of DownloadFile, and its address is handed to
// the libcurl callbacks, which report back through it because they cannot throw or return more
// than a number.
struct TCustomNetInstallLocation::Transfer {
  TCustomNetInstallLocation* location = nullptr;
  CURL* curl = nullptr;
  std::FILE* out = nullptr;
  // Becomes true with the first body data, whether or not the server announced a length.
  // RaiseFailure also reads it, to tell a timeout before the data from one during the data.
  bool sized = false;
  std::int32_t fileSize = 0;
  // Counts a block on arrival, before it is written. Zero therefore means that the server sent no
  // content, and DownloadFile decides by that whether the local file is removed.
  std::int32_t total = 0;
  bool cancelled = false;
  bool bodyChecked = false;
  // Holds an exception caught inside a callback until curl_easy_perform has returned and Perform
  // can throw it again.
  std::exception_ptr error;
  std::string responseLine;
};

namespace {

// libcurl reports an unknown length as -1, which becomes 0 for the receivers. Lengths above
// 2147483647 are cut to that value, the largest a 32-bit size can hold.
std::int32_t ClampSize(curl_off_t size) {
  if (size < 0) return 0;
  return static_cast<std::int32_t>(std::min<curl_off_t>(size, INT32_MAX));
}

// Keeps the server's last response: the status line over HTTP, the last reply line over FTP.
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  // The function also gets outgoing headers, body data and libcurl's own notes; only lines
  // received from the server count as a response. It returns 0 throughout, as libcurl demands of a
  // debug callback.
  if (type != CURLINFO_HEADER_IN) return 0;
  auto* protocolIsHttp = static_cast<bool*>(user);
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (line.empty()) return 0;
  // Skips the header fields that follow the status line. After a redirect the status line of the
  // next reply overwrites the earlier one, so the final one remains.
  if (*protocolIsHttp && line.rfind("HTTP/", 0) != 0) return 0;
  SetLastServerResponse(line);
  return 0;
}

}  // namespace

// Sets up the handle, runs the transfer to its end and sorts the outcome: a stored exception
// first, then a cancel, then a libcurl error. It returns normally for success and for a cancel
// alike, so the caller must look at t.cancelled.
void TCustomNetInstallLocation::Perform(Transfer& t) {
  // The plus sign turns the lambda into a plain function pointer. curl_easy_setopt takes variable
  // arguments and would not convert the lambda itself.
  auto onData = +[](char* data, size_t one, size_t count, void* user) -> size_t {
    auto& t = *static_cast<Transfer*>(user);
    const size_t size = one * count;
    try {
      TCustomNetInstallLocation& self = *t.location;
      if (!t.sized) {
        curl_off_t length = -1;
        // Asked on the first data, when the reply headers have been read and the length, if the
        // server gave one, is known.
        curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        t.fileSize = ClampSize(length);
        t.sized = true;
      }
      // One call may bring more than a block. 10000 bytes are handled as 8192 and then 1808, each
      // with its own report, cancel check and write.
      for (size_t at = 0; at < size;) {
        const size_t n = std::min(kBlockSize, size - at);
        const char* block = data + at;
        if (!t.bodyChecked && self.login_.Protocol() == ipHTTP) {
          // A server that answers a missing file with a page saying so.
          std::string head(block, std::min<size_t>(n, 30));
          // Cuts the text at the first zero byte. Without one, find returns npos and the whole
          // head stays.
          head = head.substr(0, head.find('\0'));
          if (UpperCase(head).find("404") != std::string::npos) {
            // Comes before the throw because the exception copies the error name into its message
            // when it is made.
            SetLastNetError(kErrExtended);
            throw ENIL_FileNotFound(Format("Could not find the file %s on the server", {self.remoteFileName_}));
          }
        }
        // Set after the first block has passed, so "404" further into the content is never
        // mistaken for an error page.
        t.bodyChecked = true;
        t.total += static_cast<std::int32_t>(n);
        if (self.OnDataReceived) self.OnDataReceived(&self, self.remoteFileName_, n, t.total, t.fileSize, block);
        if (self.DataReceiver) self.DataReceiver(&self, self.remoteFileName_, n, t.total, t.fileSize, block);
        // Lets a click on the cancel button be handled now, so the check that follows already sees
        // it.
        Application().ProcessMessages();
        if (DownloadCancelled()) {
          t.cancelled = true;
          // A return value other than the size received makes libcurl end the transfer with a
          // write error. The block at hand was reported and counted but is not written.
          return 0;
        }
        if (std::fwrite(block, 1, n, t.out) != n) {
          throw ENIL_WriteDestFile(
              Format("%s could not write to the local dest file %s", {self.Name(), self.localFileName_}));
        }
        at += n;
      }
      return size;
    } catch (...) {
      // An exception must not travel through libcurl's C code, so it is stored here and the
      // transfer is stopped.
      t.error = std::current_exception();
      return 0;
    }
  };
  // Between blocks too, so a cancel reaches a stalled server.
  auto onProgress = +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
    auto& t = *static_cast<Transfer*>(user);
    try {
      Application().ProcessMessages();
    } catch (...) {
      t.error = std::current_exception();
      return 1;
    }
    // A result other than 0 makes libcurl abort the transfer. Perform sees t.cancelled before it
    // looks at the result code, so the cancel does not become an error.
    if (DownloadCancelled()) {
      t.cancelled = true;
      return 1;
    }
    return 0;
  };

  bool isHttp = login_.Protocol() == ipHTTP;
  const std::string url = RequestUrl(remoteFileName_);
  CURL* curl = t.curl;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,ftp");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  // libcurl leaves the progress callback uncalled unless this option is turned off.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // The debug callback runs only in verbose mode; without it the error messages would have no
  // server response to show.
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, OnDebug);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &isHttp);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(kBlockSize));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  // Together with the next option: a transfer slower than one byte per second for 60 seconds ends
  // as a timeout.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const std::string agent = std::filesystem::path(Application().ExeName()).filename().string();
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  if (isHttp) {
    // Turns a status of 400 or more into a libcurl error, so the server's error page does not
    // reach onData or the local file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Redirects may stay on HTTP only. One that leads to another scheme ends as an unsupported
    // protocol.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  } else {
    // Sends the whole folder in a single CWD command instead of one for each level, which is the
    // form RequestUrl prepares the path for.
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  }
  if (!login_.Anonymous()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, login_.Username().c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, login_.Password().c_str());
  }
  const CURLcode rc = curl_easy_perform(curl);
  // Checked before rc, which after a stopped callback says only that writing failed or was aborted
  // and would hide the real cause.
  if (t.error) std::rethrow_exception(t.error);
  if (t.cancelled) return;
  // RaiseFailure does not return, as each branch of its switch throws. The error code is thus
  // reset to 0 only after a success.
  if (rc != CURLE_OK) RaiseFailure(t, rc);
  SetLastNetError(0);
}

// Translates a libcurl result into a network error code and an exception class. Each branch sets
// the code first, because the ENIL constructor reads it for the message. A new branch must keep
// that order and must throw.
void TCustomNetInstallLocation::RaiseFailure(Transfer& t, int curlCode) {
  const bool isHttp = login_.Protocol() == ipHTTP;
  const std::string& file = remoteFileName_;
  switch (curlCode) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      SetLastNetError(kErrUnrecognizedScheme);
      throw ENIL_OpenSession("Cannot open internet connection");
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
      SetLastNetError(kErrInternal);
      throw ENIL_OpenSession("Cannot open internet connection");
    case CURLE_URL_MALFORMAT:
      SetLastNetError(kErrInvalidUrl);
      throw ENIL_OpenService(Format("Cannot connect to host %s", {login_.Hostname()}));
    case CURLE_COULDNT_RESOLVE_HOST:
      SetLastNetError(kErrNameNotResolved);
      throw ENIL_OpenService(Format("Cannot connect to host %s", {login_.Hostname()}));
    case CURLE_COULDNT_CONNECT:
      SetLastNetError(kErrCannotConnect);
      throw ENIL_OpenService(Format("Cannot connect to host %s", {login_.Hostname()}));
    case CURLE_LOGIN_DENIED:
      SetLastNetError(kErrLoginFailure);
      throw ENIL_OpenService(Format("Cannot connect to host %s", {login_.Hostname()}));
    case CURLE_OPERATION_TIMEDOUT:
      SetLastNetError(kErrTimeout);
      // With no body data at all, the server counts as not reached; once data has come, the same
      // timeout is a failed read.
      if (t.total == 0 && !t.sized) throw ENIL_OpenService(Format("Cannot connect to host %s", {login_.Hostname()}));
      throw ENIL_ReadFile(Format("Could not read from file %s on the server", {file}));
    case CURLE_REMOTE_ACCESS_DENIED:
      SetLastNetError(kErrExtended);
      // Over FTP libcurl gives this result when the server refuses the change of directory, hence
      // the folder in the message and not the file.
      if (!isHttp) throw ENIL_FTPSetDir(Format("Cannot set directory on server to %s", {ToServerPath(login_.Directory())}));
      throw ENIL_HTTPOpenFile(Format("Cannot open file %s on server", {file}));
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
      SetLastNetError(kErrExtended);
      throw ENIL_FTPOpenFile(Format("Cannot open file %s on server", {file}));
    case CURLE_HTTP_RETURNED_ERROR: {
      long status = 0;
      // FAILONERROR hides which status it was, so it is asked for here to tell a missing file from
      // other refusals.
      curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
      SetLastNetError(kErrExtended);
      if (status == 404) throw ENIL_FileNotFound(Format("Could not find the file %s on the server", {file}));
      throw ENIL_HTTPOpenFile(Format("Cannot open file %s on server", {file}));
    }
    case CURLE_SEND_ERROR:
      SetLastNetError(kErrConnectionReset);
      if (isHttp) throw ENIL_HTTPSendRequest(Format("Cannot send request for file %s to the server", {file}));
      throw ENIL_ReadFile(Format("Could not read from file %s on the server", {file}));
    case CURLE_PARTIAL_FILE:
      SetLastNetError(kErrConnectionAborted);
      throw ENIL_ReadFile(Format("Could not read from file %s on the server", {file}));
    case CURLE_RECV_ERROR:
      SetLastNetError(kErrConnectionReset);
      throw ENIL_ReadFile(Format("Could not read from file %s on the server", {file}));
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_TOO_MANY_REDIRECTS:
      SetLastNetError(kErrInvalidServerResponse);
      if (t.total == 0 && !isHttp) throw ENIL_OpenService(Format("Cannot connect to host %s", {login_.Hostname()}));
      throw ENIL_ReadFile(Format("Could not read from file %s on the server", {file}));
    // A cancel and an exception from the progress callback are both dealt with in Perform before
    // it calls this method.
    case CURLE_ABORTED_BY_CALLBACK:
      SetLastNetError(kErrOperationCancelled);
      throw ENIL_ReadFile(Format("Could not read from file %s on the server", {file}));
    default:
      SetLastNetError(kErrInternal);
      throw ENIL_ReadFile(Format("Could not read from file %s on the server", {file}));
  }
}

// Connects, opens the local file, runs the transfer and releases both handles on each way out.
// Success and cancel reach OnAfterDownload; failures leave by exception and skip it.
void TCustomNetInstallLocation::DownloadFile(const std::string& remoteFile, const std::string& localFile) {
  Connect();
  localFileName_ = localFile;
  remoteFileName_ = remoteFile;
  // Otherwise a failure before the server answers would quote the reply to an earlier download.
  SetLastServerResponse("");
  if (OnBeforeDownload) OnBeforeDownload(this);

  std::filesystem::path hostPath;
  try {
    hostPath = Machine().HostPath(localFile);
  } catch (const std::exception&) {
    throw ENIL_WriteDestFile(Format("%s could not write to the local dest file %s", {Name(), localFile}));
  }
  Transfer t;
  t.location = this;
  t.curl = curl_easy_init();
  if (t.curl == nullptr) {
    SetLastNetError(kErrInternal);
    throw ENIL_OpenSession("Cannot open internet connection");
  }
  // Opening for writing empties an existing file before the server has been contacted.
  t.out = std::fopen(hostPath.c_str(), "wb");
  if (t.out == nullptr) {
    curl_easy_cleanup(t.curl);
    throw ENIL_WriteDestFile(Format("%s could not write to the local dest file %s", {Name(), localFile}));
  }
  // Lets finish be called again from the handler below without closing the file or the handle
  // twice. The second call just returns true.
  bool closed = false;
  auto finish = [&] {
    if (closed) return true;
    closed = true;
    curl_easy_cleanup(t.curl);
    // fclose writes out what is still buffered, so a full disk may show up only here.
    return std::fclose(t.out) == 0;
  };
  try {
    Perform(t);
    // finish stands first in the condition so that it also runs after a cancel, where a failed
    // close is then ignored.
    if (!finish() && !t.cancelled) {
      throw ENIL_WriteDestFile(Format("%s could not write to the local dest file %s", {Name(), localFile}));
    }
    // A transfer can succeed without delivering a byte; that counts as a missing file. The
    // exception passes through the handler below, which then deletes the empty local file.
    if (!t.cancelled && t.total == 0) {
      SetLastNetError(kErrExtended);
      throw ENIL_FileNotFound(Format("Could not find the file %s on the server", {remoteFile}));
    }
  } catch (...) {
    finish();
    // A file the server refused was never downloaded: nothing of it stays behind.
    if (t.total == 0) {
      std::error_code ignored;
      // The variant with an error code does not throw, so a failed removal cannot replace the
      // exception on its way to the caller.
      std::filesystem::remove(hostPath, ignored);
    }
    throw;
  }
  if (OnAfterDownload) OnAfterDownload(this, DownloadCancelled());
}

// ---- registration

void RegisterNetInstallLocationClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterCoreClasses();
    // The defaults given for Anonymous and Protocol, true and ipHTTP, equal the initial values of
    // the members and should change together with them. The enum names stand in the order of
    // TInternetProtocol.
    TClassBuilder<TCustomLoginInformation>("TLoginInformation", "TPersistent")
        .Boolean("Anonymous", &TCustomLoginInformation::Anonymous, &TCustomLoginInformation::SetAnonymous, true)
        .String("Directory", &TCustomLoginInformation::Directory, &TCustomLoginInformation::SetDirectory)
        .String("Hostname", &TCustomLoginInformation::Hostname, &TCustomLoginInformation::SetHostname)
        .String("Password", &TCustomLoginInformation::Password, &TCustomLoginInformation::SetPassword)
        .Enum<TInternetProtocol>("Protocol", {"ipFTP", "ipHTTP"}, &TCustomLoginInformation::Protocol,
                                 &TCustomLoginInformation::SetProtocol, ipHTTP)
        .String("Username", &TCustomLoginInformation::Username, &TCustomLoginInformation::SetUsername);
    // The getter hands out the address of the location's own login member, so values set through
    // the registry land directly in the location.
    TClassBuilder<TCustomNetInstallLocation>("TCustomNetInstallLocation", "TComponent")
        .Creatable()
        .Object("LoginInformation", [](TCustomNetInstallLocation& l) { return &l.LoginInformation(); });
  });
}
