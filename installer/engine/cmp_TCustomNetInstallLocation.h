// Network install locations: a component that fetches one file at a time from an FTP or
// HTTP server into a local file, for installs whose archives lie on a server. Each
// location carries its login information; downloads report every block (up to 8 KiB)
// to the location's own event and to a receiver the downloading install object
// registers, let window messages through between blocks and stop when the user
// cancels (DownloadCancelled). The transfers run through libcurl.
//
// Every server failure raises an ENIL exception whose message carries the network error
// name, the host and the server's last response:
//   "Cannot connect to host h. Error message ERROR_INTERNET_CANNOT_CONNECT. Server h.
//    Response from server No server response"
//
// Usage:
//   TCustomNetInstallLocation location(nullptr);
//   location.LoginInformation().SetHostname("www.example.org");
//   location.LoginInformation().SetDirectory("setup\\files");
//   location.DownloadFile("Main.1", "C:\\WINDOWS\\TEMP\\bat1.1");
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Exception.h"

class TCustomNetInstallLocation;

enum TInternetProtocol { ipFTP, ipHTTP };

class TCustomLoginInformation : public TPersistent {
 public:
  explicit TCustomLoginInformation(TCustomNetInstallLocation* owner = nullptr) : owner_(owner) {}
  std::string_view ClassName() const override { return "TLoginInformation"; }

  bool Anonymous() const { return anonymous_; }
  void SetAnonymous(bool on) { anonymous_ = on; }
  const std::string& Directory() const { return directory_; }
  void SetDirectory(const std::string& value) { directory_ = value; }
  const std::string& Hostname() const { return hostname_; }
  void SetHostname(const std::string& value) { hostname_ = value; }
  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& value) { password_ = value; }
  TInternetProtocol Protocol() const { return protocol_; }
  void SetProtocol(TInternetProtocol value) { protocol_ = value; }
  const std::string& Username() const { return username_; }
  void SetUsername(const std::string& value) { username_ = value; }
  TCustomNetInstallLocation* Owner() const { return owner_; }

  // Copies the six properties from another login information; anything else goes to
  // the inherited assignment.
  void Assign(const TPersistent& source) override;
  // Anonymous: a host name that is not blank. Named: any of host name, password and
  // user name not blank.
  bool IsLoginComplete() const;

 private:
  bool anonymous_ = true;
  std::string directory_;
  std::string hostname_;
  std::string password_;
  TInternetProtocol protocol_ = ipHTTP;
  std::string username_;
  TCustomNetInstallLocation* owner_;
};

// The published name of the login information.
using TLoginInformation = TCustomLoginInformation;

// The server family. The message is the class's own text followed by the network error
// name current when the exception is made, the host of CurrentNetLocation() and the
// server's last response ("No server response" without one).
class ENIL : public Exception {
 public:
  explicit ENIL(const std::string& text);
};
#define SV_NIL_CLASS(name, base)    \
  class name : public base {        \
   public:                          \
    using base::base;               \
  };
SV_NIL_CLASS(ENIL_OpenSession, ENIL)
SV_NIL_CLASS(ENIL_OpenService, ENIL)
SV_NIL_CLASS(ENIL_FailDataQuery, ENIL)
SV_NIL_CLASS(ENIL_ReadFile, ENIL)
SV_NIL_CLASS(ENIL_FileNotFound, ENIL)
SV_NIL_CLASS(ENIL_FTP, ENIL)
SV_NIL_CLASS(ENIL_HTTP, ENIL)
SV_NIL_CLASS(IENetList, ENIL)
SV_NIL_CLASS(ENIL_FTPSetDir, ENIL_FTP)
SV_NIL_CLASS(ENIL_FTPOpenFile, ENIL_FTP)
SV_NIL_CLASS(ENIL_FTPCloseFile, ENIL_FTP)
SV_NIL_CLASS(ENIL_HTTPOpenFile, ENIL_HTTP)
SV_NIL_CLASS(ENIL_HTTPSendRequest, ENIL_HTTP)
// Plain texts, without the server part.
SV_NIL_CLASS(ENIL_WriteDestFile, Exception)
SV_NIL_CLASS(ENIL_FailLoadWININET, Exception)
SV_NIL_CLASS(ENIL_FailLoadDLLProc, Exception)
#undef SV_NIL_CLASS

// The constant name of a network error code (6, 12001 to 12032, 12036, 12041, 12110,
// 12111, 12130 to 12138, 12150 to 12155); "Unregistered error code" for any other.
std::string NetErrorName(std::uint32_t code);
// The network error code of the last failed operation (0 after a success), and setting
// it (the transfer does; tests may).
std::uint32_t LastNetError();
void SetLastNetError(std::uint32_t code);
// The server's last response text ("" when there was none).
std::string LastServerResponse();
void SetLastServerResponse(const std::string& text);

// A path on the server: blank becomes "/", every "\" becomes "/".
std::string ToServerPath(std::string_view path);

class TCustomNetInstallLocation : public TComponent {
 public:
  using TDataReceivedEvent = TEvent<void(TObject* sender, const std::string& fileName, std::int32_t bytes,
                                          std::int32_t totalBytes, std::int32_t fileSize, const void* buffer)>;
  using TNotifyEvent = TEvent<void(TObject* sender)>;
  using TAfterDownloadEvent = TEvent<void(TObject* sender, bool cancelled)>;

  // Joins NetLocations().
  explicit TCustomNetInstallLocation(TComponent* owner);
  // Stops being the current and the default location; leaves NetLocations().
  ~TCustomNetInstallLocation() override;
  std::string_view ClassName() const override { return "TCustomNetInstallLocation"; }

  TLoginInformation& LoginInformation() { return login_; }
  const TLoginInformation& LoginInformation() const { return login_; }
  // Copies value into LoginInformation().
  virtual void SetLoginInformation(const TLoginInformation& value) { login_.Assign(value); }

  // Makes this the current location and checks that a session can be opened.
  // ENIL_OpenSession "Cannot open internet connection" when it cannot.
  virtual void Connect();
  // Fetches RemoteFile (below the login's Directory) into the Windows path LocalFile,
  // block by block. The caller learns of a cancel from DownloadCancelled() (the local
  // file keeps what was written, without error). Server failures raise ENIL_...; an
  // HTTP status of 404 or a reply without any byte raise ENIL_FileNotFound, any other
  // status of 400 or more ENIL_HTTPOpenFile, a transfer shorter than announced
  // ENIL_ReadFile; a refused file leaves no local file behind.
  virtual void DownloadFile(const std::string& remoteFile, const std::string& localFile);
  // Forgets the session.
  void Disconnect();

  const std::string& LocalFileName() const { return localFileName_; }
  const std::string& RemoteFileName() const { return remoteFileName_; }

  TAfterDownloadEvent OnAfterDownload;
  TNotifyEvent OnAfterConnect;
  TNotifyEvent OnBeforeDownload;
  TNotifyEvent OnBeforeConnect;
  TDataReceivedEvent OnDataReceived;
  // Filled by the downloading install object for the length of its download.
  TDataReceivedEvent DataReceiver;

 private:
  struct Transfer;
  std::string RequestUrl(const std::string& remoteFile) const;
  void Perform(Transfer& transfer);
  void RaiseFailure(Transfer& transfer, int curlCode);

  bool connected_ = false;
  std::string localFileName_;
  std::string remoteFileName_;
  TLoginInformation login_;
};

// Every live location, in order of creation.
const std::vector<TCustomNetInstallLocation*>& NetLocations();
// The location that connected last (null when none); its host goes into error messages.
TCustomNetInstallLocation* CurrentNetLocation();
// The install component's location (null when none); a destroyed location stops being it.
TCustomNetInstallLocation* DefaultNetLocation();
void SetDefaultNetLocation(TCustomNetInstallLocation* location);
// Set by the cancel button of the copy window; every later download of the run stops
// after its first block.
bool& DownloadCancelled();

// Registers TLoginInformation and TCustomNetInstallLocation with the class registry.
void RegisterNetInstallLocationClasses();
