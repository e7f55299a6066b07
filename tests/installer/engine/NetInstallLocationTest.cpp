// Network install locations and downloaded archives against servers on 127.0.0.1: the
// HTTP cases (normal, no length, zero bytes, 404, 403, a body cut short, a page that
// says 404, a cancel in mid-stream), FTP with anonymous and named accounts, the error
// texts and their name table, and the archive an object downloads, records and reuses,
// which a failed or killed download never leaves behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "ArchiveTestSupport.h"
#include "InstallFixtureSupport.h"
#include "NetServerSupport.h"
#include "installer/engine/TemporaryFiles.h"
#include "installer/engine/cmp_TCustomNetInstallLocation.h"
#include "installer/engine/cmp_TFileRelated.h"
#include "installer/engine/routines_Registry.h"

namespace {

// Byte i is (i * 131 + i / 7) mod 256, so byte 0 is 0, byte 1 is 131 and byte 7 is 150. The
// sequence repeats after 1792 bytes, which does not divide 8192, so a lost, doubled or swapped
// block of 8192 bytes changes the content that the tests compare.
std::string Pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return s;
}

// What one download told its handlers.
struct Received {
  // The three lists run in parallel: entry i of each comes from the same handler call, with the
  // block's length, the running total and the announced size.
  std::vector<std::int32_t> bytes, totals, sizes;
};

// Holds no tie to gtest itself; the test classes inherit from it beside ::testing::Test and pick
// the protocol and host in their SetUp, since the location made here has a name but no server yet.
class NetLocationFixture : public InstallFixture {
 public:
  NetLocationFixture() {
    location = new TCustomNetInstallLocation(form);
    // The name matters to a test: the error for a local file that cannot be written starts with
    // it.
    location->SetName("NetLocation1");
  }
  // Sets protocol, host and directory and leaves the account fields as they are. It can be called
  // again on the same location, as the test does that first points it at a dead port.
  void UseHttp(const std::string& host, const std::string& directory = "") {
    TLoginInformation& login = location->LoginInformation();
    login.SetProtocol(ipHTTP);
    login.SetHostname(host);
    login.SetDirectory(directory);
  }
  // Downloads remote to C:\DOWN\<remote> and records what the handlers saw.
  std::string Fetch(const std::string& remote, Received* seen = nullptr) {
    // The folder has to exist before the download, because DownloadFile raises ENIL_WriteDestFile
    // when the local folder is missing.
    std::filesystem::create_directories(machine->HostPath("C:\\DOWN"));
    // The handler stays on the location after Fetch returns and keeps the caller's pointer. A
    // Received must therefore outlive any later download that does not go through Fetch, which
    // puts a new handler in its place.
    location->OnDataReceived = [seen](TObject*, const std::string&, std::int32_t bytes, std::int32_t total,
                                      std::int32_t size, const void*) {
      if (seen == nullptr) return;
      seen->bytes.push_back(bytes);
      seen->totals.push_back(total);
      seen->sizes.push_back(size);
    };
    // An error leaves Fetch here as an exception, so the content is read back only after a normal
    // return; tests of failures look at the disk with LocalExists instead.
    location->DownloadFile(remote, "C:\\DOWN\\" + remote);
    return Get("C:\\DOWN\\" + remote);
  }
  bool LocalExists(const std::string& remote) { return machine->Exists("C:\\DOWN\\" + remote); }

  TCustomNetInstallLocation* location;
};

// ---- texts without a server

TEST(NetInstallLocationTexts, ServerPathsTurnBackslashesAndBlankToRoot) {
  // An empty or blank path becomes the root "/"; otherwise backslashes turn into slashes and the
  // rest stays, including a trailing slash and inner spaces. Spaces are escaped later, in the
  // request itself.
  const struct {
    const char* path;
    const char* server;
  } cases[] = {{"", "/"}, {"   ", "/"}, {"pub\\files", "pub/files"}, {"\\abs\\x\\", "/abs/x/"},
               {"with space\\a", "with space/a"}, {"a/b", "a/b"}};
  for (const auto& c : cases) EXPECT_EQ(ToServerPath(c.path), c.server) << c.path;
}

// An anonymous login needs a host that is not blank. A named login is complete as soon as one of
// host, user and password is not blank, so a password alone is enough, while three fields of a
// single space are not.
TEST(NetInstallLocationTexts, LoginIsCompleteByAnonymousRule) {
  const struct {
    bool anonymous;
    const char *host, *user, *password;
    bool complete;
  } cases[] = {
      {true, "host", "", "", true},    {true, "  ", "user", "pw", false}, {true, "", "", "", false},
      {false, "", "user", "", true},   {false, "", "", "pw", true},       {false, "host", "", "", true},
      {false, " ", " ", " ", false},
  };
  for (const auto& c : cases) {
    TLoginInformation login;
    login.SetAnonymous(c.anonymous);
    login.SetHostname(c.host);
    login.SetUsername(c.user);
    login.SetPassword(c.password);
    EXPECT_EQ(login.IsLoginComplete(), c.complete) << c.anonymous << "/" << c.host << "/" << c.user;
  }
}

TEST(NetInstallLocationTexts, AssignCopiesTheSixPropertiesAndRefusesOthers) {
  TLoginInformation from, to;
  from.SetAnonymous(false);
  from.SetDirectory("d");
  from.SetHostname("h");
  from.SetPassword("p");
  from.SetProtocol(ipFTP);
  from.SetUsername("u");
  to.Assign(from);
  EXPECT_FALSE(to.Anonymous());
  // The getters are joined in the order directory, host, password, user, so one comparison against
  // "dhpu" also catches two properties copied into each other's place.
  EXPECT_EQ(to.Directory() + to.Hostname() + to.Password() + to.Username(), "dhpu");
  EXPECT_EQ(to.Protocol(), ipFTP);
  // A bare TPersistent has none of the login properties, so Assign has to refuse it with an
  // exception and not return as if it had copied something.
  TPersistent other;
  EXPECT_THROW(to.Assign(other), EConvertError);
}

// The codes sit on both sides of the gaps in the table: 12032 has a name, 12033 has none, 12036
// has one again, and 12138 and 12155 are followed by codes without a name. Code 6 is known
// although 5 is not.
TEST(NetInstallLocationTexts, ErrorCodeNamesCoverTheTableAndNothingElse) {
  const struct {
    std::uint32_t code;
    const char* name;
  } cases[] = {{6, "ERROR_INVALID_HANDLE"},
               {12001, "ERROR_INTERNET_OUT_OF_HANDLES"},
               {12029, "ERROR_INTERNET_CANNOT_CONNECT"},
               {12032, "ERROR_INTERNET_FORCE_RETRY"},
               {12033, "Unregistered error code"},
               {12036, "ERROR_INTERNET_HANDLE_EXISTS"},
               {12041, "ERROR_INTERNET_MIXED_SECURITY"},
               {12110, "ERROR_FTP_TRANSFER_IN_PROGRESS"},
               {12111, "ERROR_FTP_DROPPED"},
               {12130, "ERROR_GOPHER_PROTOCOL_ERROR"},
               {12138, "ERROR_GOPHER_UNKNOWN_LOCATOR"},
               {12139, "Unregistered error code"},
               {12150, "ERROR_HTTP_HEADER_NOT_FOUND"},
               {12155, "ERROR_HTTP_HEADER_ALREADY_EXISTS"},
               {12156, "Unregistered error code"},
               {0, "Unregistered error code"},
               {5, "Unregistered error code"}};
  for (const auto& c : cases) EXPECT_EQ(NetErrorName(c.code), c.name) << c.code;
}

TEST(NetInstallLocationTexts, ServerErrorsCarryCodeHostAndResponse) {
  ScopedInstallerState installerState;
  // The error code and the server response are global and are read when the exception is built.
  // The code set here still holds for the second text below, where only the response has been
  // replaced.
  SetLastNetError(12007);
  SetLastServerResponse("");
  // With no current location the host part is empty, which gives "Server . ", and an empty
  // response is replaced by "No server response".
  EXPECT_STREQ(ENIL_ReadFile("Could not read").what(),
               "Could not read. Error message ERROR_INTERNET_NAME_NOT_RESOLVED. Server . Response from server No "
               "server response");
  {
    // The location lives in an inner scope so that the checks after it see what its destructor
    // does to the global pointers.
    TCustomNetInstallLocation location(nullptr);
    location.LoginInformation().SetHostname("files.example");
    // Connect makes this the current location, and the error text below takes its host from there.
    location.Connect();
    EXPECT_EQ(CurrentNetLocation(), &location);
    SetLastServerResponse("550 No such file");
    EXPECT_STREQ(ENIL_FTPOpenFile("x").what(),
                 "x. Error message ERROR_INTERNET_NAME_NOT_RESOLVED. Server files.example. Response from server 550 "
                 "No such file");
    // The plain ones carry their own text only.
    EXPECT_STREQ(ENIL_WriteDestFile("cannot write").what(), "cannot write");
    // The location is now both current and default, so its destructor has two pointers to clear;
    // one left behind would point at a dead object.
    SetDefaultNetLocation(&location);
  }
  EXPECT_EQ(CurrentNetLocation(), nullptr);
  EXPECT_EQ(DefaultNetLocation(), nullptr);
}

// ---- HTTP

class HttpLocationTest : public ::testing::Test, public NetLocationFixture {
 protected:
  void SetUp() override { UseHttp(server.Host(), "pub\\files"); }
  LoopbackHttpServer server;
};

// At 8192 bytes a block at most, the 40000 bytes need at least five handler calls, while the
// one-byte file covers a single short block. NOLEN.1 is sent without a length, so its end is not
// known in advance.
TEST_F(HttpLocationTest, FilesArriveInBlocksWithTheirAnnouncedSize) {
  const struct {
    const char* name;
    bool withLength;
    std::size_t size;
  } cases[] = {{"A.1", true, 40000}, {"NOLEN.1", false, 30001}, {"SMALL.1", true, 1}};
  for (const auto& c : cases) {
    const std::string body = Pattern(c.size);
    server.Serve(std::string("/pub/files/") + c.name, LoopbackHttpServer::Body(200, body, c.withLength));
    Received seen;
    EXPECT_EQ(Fetch(c.name, &seen), body) << c.name;
    ASSERT_FALSE(seen.bytes.empty()) << c.name;
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < seen.bytes.size(); ++i) {
      EXPECT_LE(seen.bytes[i], 8192) << c.name;
      sum += seen.bytes[i];
      // The total already includes the block being reported: after blocks of 8192 and 8192 the
      // second call hears 16384. The cancel test relies on this when it works out what was
      // written.
      EXPECT_EQ(seen.totals[i], sum) << c.name;
      // Without a length the handlers hear 0 for the whole download.
      EXPECT_EQ(seen.sizes[i], c.withLength ? static_cast<std::int32_t>(c.size) : 0) << c.name;
    }
    EXPECT_EQ(sum, static_cast<std::int32_t>(c.size)) << c.name;
  }
}

// Two replies with status 200 still count as a missing file: an empty body, and a page whose text
// says 404. MISSING.1 is not set up on the server at all. The rows marked fileStays show where a
// partial local file remains after the error.
TEST_F(HttpLocationTest, RefusedAndBrokenFilesRaiseTheirError) {
  server.Serve("/pub/files/ZERO.1", LoopbackHttpServer::Body(200, ""));
  server.Serve("/pub/files/GONE.1", LoopbackHttpServer::Body(404, "<html>Not here</html>"));
  server.Serve("/pub/files/DENIED.1", LoopbackHttpServer::Body(403, "<html>no</html>"));
  server.Serve("/pub/files/PAGE.1", LoopbackHttpServer::Body(200, "<html><b>404</b> Not Found</html>"));
  // The server announces 9000 bytes and sends 3000, so the error comes after data has arrived.
  // DownloadFile leaves those bytes on the disk; removing a partial file is the work of the
  // archive objects' Download.
  server.Serve("/pub/files/SHORT.1", LoopbackHttpServer::Truncated(Pattern(3000), 9000));
  enum Kind { kNotFound, kOpen, kRead };
  const struct {
    const char* name;
    Kind kind;
    const char* text;
    bool fileStays;
  } cases[] = {
      {"ZERO.1", kNotFound, "Could not find the file ZERO.1 on the server. ", false},
      {"GONE.1", kNotFound, "Could not find the file GONE.1 on the server. ", false},
      {"MISSING.1", kNotFound, "Could not find the file MISSING.1 on the server. ", false},
      {"DENIED.1", kOpen, "Cannot open file DENIED.1 on server. ", false},
      {"PAGE.1", kNotFound, "Could not find the file PAGE.1 on the server. ", false},
      {"SHORT.1", kRead, "Could not read from file SHORT.1 on the server. ", true},
  };
  for (const auto& c : cases) {
    try {
      Fetch(c.name);
      ADD_FAILURE() << c.name << " was stored";
    } catch (const ENIL& e) {
      const std::string message = e.what();
      // rfind with position 0 can match only at the start, so this tests that the message begins
      // with the text. The rest of the message holds the error name, host and response.
      EXPECT_EQ(message.rfind(c.text, 0), 0u) << message;
      EXPECT_NE(message.find("Server " + server.Host() + "."), std::string::npos) << message;
      // The handler catches the common base ENIL, so the concrete class is checked by a cast; a
      // class derived from the expected one would pass as well.
      switch (c.kind) {
        case kNotFound: EXPECT_NE(dynamic_cast<const ENIL_FileNotFound*>(&e), nullptr) << message; break;
        case kOpen: EXPECT_NE(dynamic_cast<const ENIL_HTTPOpenFile*>(&e), nullptr) << message; break;
        case kRead: EXPECT_NE(dynamic_cast<const ENIL_ReadFile*>(&e), nullptr) << message; break;
      }
    }
    EXPECT_EQ(LocalExists(c.name), c.fileStays) << c.name;
  }
}

TEST_F(HttpLocationTest, AStatusErrorNamesTheServersAnswer) {
  server.Serve("/pub/files/DENIED.1", LoopbackHttpServer::Body(403, "no"));
  try {
    Fetch("DENIED.1");
    FAIL();
  } catch (const ENIL_HTTP& e) {
    // The response part of the message is the HTTP status line, not the body "no" that came with
    // it.
    EXPECT_NE(std::string(e.what()).find(". Response from server HTTP/1.1 403 Forbidden"), std::string::npos)
        << e.what();
  }
}

// The directory and the file name are joined with exactly one slash, whether the directory is
// empty, blank or has slashes at both ends. Spaces are sent as %20 in both parts.
TEST_F(HttpLocationTest, TheRequestedObjectFollowsTheDirectory) {
  const struct {
    const char* directory;
    const char* remote;
    const char* object;
  } cases[] = {{"pub\\files", "A.1", "/pub/files/A.1"},
               {"", "A.1", "/A.1"},
               {"   ", "B.1", "/B.1"},
               {"\\root\\", "C.1", "/root/C.1"},
               {"with space", "D E.1", "/with%20space/D%20E.1"}};
  for (const auto& c : cases) {
    location->LoginInformation().SetDirectory(c.directory);
    server.Serve(c.object, LoopbackHttpServer::Body(200, "data"));
    EXPECT_EQ(Fetch(c.remote), "data") << c.directory;
    // The server keeps the requests of the earlier rows, so the last one belongs to this row.
    EXPECT_EQ(server.Requests().back(), c.object);
  }
}

TEST_F(HttpLocationTest, ACancelInMidStreamStopsAndKeepsWhatWasWritten) {
  // Two hundred pieces with a pause of 20 ms take about four seconds in full, so the limit of
  // three seconds below fails if the cancel does not cut the download short.
  server.Serve("/pub/files/SLOW.1", LoopbackHttpServer::Slow(200, 4096, std::chrono::milliseconds(20)));
  std::int32_t writtenBeforeCancel = 0;
  bool afterCancelled = false;
  location->OnAfterDownload = [&](TObject*, bool cancelled) { afterCancelled = cancelled; };
  std::filesystem::create_directories(machine->HostPath("C:\\DOWN"));
  location->DataReceiver = [&](TObject*, const std::string&, std::int32_t bytes, std::int32_t total,
                               std::int32_t, const void*) {
    // The flag is tested so that the count is taken once, at the call that cancels. With blocks of
    // 4096 that is the third call, at a total of 12288.
    if (total >= 3 * 4096 && !DownloadCancelled()) {
      // The handler runs before its block is written, and a cancel drops that block. The file
      // should therefore hold the total without it: 12288 - 4096 = 8192 in the example.
      writtenBeforeCancel = total - bytes;
      DownloadCancelled() = true;
    }
  };
  const auto start = std::chrono::steady_clock::now();
  location->DownloadFile("SLOW.1", "C:\\DOWN\\SLOW.1");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(afterCancelled);
  EXPECT_GT(writtenBeforeCancel, 0);
  EXPECT_EQ(Get("C:\\DOWN\\SLOW.1").size(), static_cast<std::size_t>(writtenBeforeCancel));
  // The flag stays: the next download stops at once, without an error.
  server.Serve("/pub/files/A.1", LoopbackHttpServer::Body(200, "data"));
  // DownloadFile treats a cancel as a normal return; it is the Download of an install object that
  // turns it into EAIUserAbort.
  EXPECT_NO_THROW(location->DownloadFile("A.1", "C:\\DOWN\\A.1"));
  EXPECT_NE(Get("C:\\DOWN\\A.1"), "data");
}

TEST_F(HttpLocationTest, NoServerAndNoLocalFileAreReported) {
  // Relies on nothing listening on port 1 of the loopback address, so that the connection is
  // refused at once.
  location->LoginInformation().SetHostname("127.0.0.1:1");
  try {
    Fetch("A.1");
    FAIL();
  } catch (const ENIL_OpenService& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot connect to host 127.0.0.1:1. Error message ERROR_INTERNET_CANNOT_CONNECT. Server "
                 "127.0.0.1:1. Response from server No server response");
  }
  UseHttp(server.Host(), "pub\\files");
  server.Serve("/pub/files/A.1", LoopbackHttpServer::Body(200, "data"));
  try {
    // Calls DownloadFile directly, because Fetch would store into C:\DOWN, which it creates
    // itself. The server has the file, so the failure can only come from the local side, and its
    // text carries no server details.
    location->DownloadFile("A.1", "C:\\NO SUCH FOLDER\\A.1");
    FAIL();
  } catch (const ENIL_WriteDestFile& e) {
    EXPECT_STREQ(e.what(), "NetLocation1 could not write to the local dest file C:\\NO SUCH FOLDER\\A.1");
  }
}

// ---- archives of install objects

class DownloadedArchiveTest : public ::testing::Test, public NetLocationFixture {
 protected:
  void SetUp() override {
    // The record key is global and has to be set before any object downloads, since Recorded looks
    // for the objects' subkeys under it.
    InstallRecordKey() = "Software\\Quellant\\InstallRecord";
    UseHttp(server.Host(), "dist");
    install = new TTestInstall(form);
    dir = NewDirectory("ProgramDir", install);
  }
  // The name decides more than a label: "ProgramDir" is requested from the server as ProgramDir.1
  // and recorded under the subkey ProgramDir. An object made again under the same name thus finds
  // the record of the one before.
  TInstallDirectory* NewDirectory(const char* name, TInstallContainer* container) {
    auto* d = new TInstallDirectory(form);
    d->SetName(name);
    d->SetContainer(container);
    return d;
  }
  // A missing key or value reads as the empty default, so "" means that no archive is recorded.
  std::string Recorded(const std::string& name) {
    return ReadRegString(hkLocalMachine, InstallRecordKey() + "\\" + name, "LocalFile", "");
  }
  // A download that did not complete left nothing: no local archive, no record of one,
  // nothing in the temporary folder.
  void ExpectNoArchiveLeft() {
    EXPECT_EQ(dir->LocalArchive(), "");
    EXPECT_EQ(Recorded("ProgramDir"), "");
    EXPECT_TRUE(FolderFiles(machine->HostPath(machine->TempDir()).string()).empty());
  }

  // The smallest archive whose header table reads: no members, not spanned.
  const std::string emptyArchive = std::string(5, '\0');
  LoopbackHttpServer server;
  TTestInstall* install;
  TInstallDirectory* dir;
};

TEST_F(DownloadedArchiveTest, ADownloadGoesToATemporaryFileAndIntoTheRecord) {
  dir->SetNetLocation(location);
  server.Serve("/dist/ProgramDir.1", LoopbackHttpServer::Body(200, emptyArchive + Pattern(20000)));
  std::vector<int> percents;
  install->OnDataReceived = nullptr;
  dir->OnDataReceived = [&](TObject*, const std::string& file, std::int32_t, std::int32_t total,
                            std::int32_t size, const void*) {
    EXPECT_EQ(file, "ProgramDir.1");
    // Without an announced size the handler hears 0, and the test avoids dividing by it. At the
    // end total equals size, 20005 here, which gives the 100 expected below.
    percents.push_back(size == 0 ? 0 : total * 100 / size);
  };
  dir->Download();
  const std::string archive = dir->LocalArchive();
  EXPECT_EQ(archive.substr(archive.size() - 2), ".1");
  EXPECT_EQ(Get(archive), emptyArchive + Pattern(20000));
  EXPECT_EQ(Recorded("ProgramDir"), archive);
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  // The object must take its receiver off the location again. Several objects can share one
  // location, and they may be deleted while it lives on.
  EXPECT_FALSE(static_cast<bool>(location->DataReceiver));
}

TEST_F(DownloadedArchiveTest, ARecordedArchiveIsReusedAfterARestartAndFetchedAgainWhenDamaged) {
  // The location is made the default and not set on dir, because dir is deleted and made again
  // below and each new object has to find it by itself.
  SetDefaultNetLocation(location);
  server.Serve("/dist/ProgramDir.1", LoopbackHttpServer::Body(200, emptyArchive));
  dir->Download();
  const std::string first = dir->LocalArchive();
  ASSERT_EQ(server.Requests().size(), 1u);

  // A new start: the objects are made again and find the record.
  delete dir;
  dir = NewDirectory("ProgramDir", install);
  dir->Download();
  EXPECT_EQ(dir->LocalArchive(), first);
  // The request count tells reuse from a new fetch: the same path alone would not prove that the
  // server was left out.
  EXPECT_EQ(server.Requests().size(), 1u);

  // Overwrites the recorded file with text that does not read as a header table. The next Download
  // has to notice this, delete the file, fetch into a new one and record the new path.
  Put(first, "not an archive at all");
  delete dir;
  dir = NewDirectory("ProgramDir", install);
  dir->Download();
  EXPECT_EQ(server.Requests().size(), 2u);
  EXPECT_NE(dir->LocalArchive(), first);
  EXPECT_FALSE(machine->Exists(first));
  EXPECT_EQ(Get(dir->LocalArchive()), emptyArchive);
  EXPECT_EQ(Recorded("ProgramDir"), dir->LocalArchive());

  // A recorded file that is gone is fetched again too.
  std::filesystem::remove(machine->HostPath(dir->LocalArchive()));
  delete dir;
  dir = NewDirectory("ProgramDir", install);
  dir->Download();
  EXPECT_EQ(server.Requests().size(), 3u);
}

// Both the record and the file are prepared by hand, so availability is judged without a download;
// the check after the loop confirms that the server was not asked.
TEST_F(DownloadedArchiveTest, ARecordedArchiveIsAvailableOnlyWhenItsHeadersRead) {
  const std::string recorded = "C:\\Recorded.1";
  struct Case {
    const char* what;
    const char* contents;  // nullptr: no file on the disk
    bool available;
  };
  const Case cases[] = {
      {"whole archive", "", true},
      {"damaged header table", "not an archive at all", false},
      {"file gone", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the file of the previous row, without which "file gone" would find the damaged one.
    // Removing a file that does not exist is no error here.
    std::filesystem::remove(machine->HostPath(recorded));
    // An empty text in the table stands for emptyArchive, whose zero bytes could not pass through
    // a plain C string: it would end at the first of them.
    if (c.contents != nullptr) Put(recorded, *c.contents == '\0' ? emptyArchive : std::string(c.contents));
    WriteRegString(hkLocalMachine, InstallRecordKey() + "\\ProgramDir", "LocalFile", recorded);
    delete dir;
    dir = NewDirectory("ProgramDir", install);
    dir->Loaded();  // takes the recorded archive as its local one, as a loaded definition does
    EXPECT_EQ(dir->IsArchiveAvailable(), c.available);
  }
  EXPECT_TRUE(server.Requests().empty());
}

// Unlike DownloadFile on its own, which keeps what was written and returns, an object's Download
// has to delete the partial file and raise EAIUserAbort.
TEST_F(DownloadedArchiveTest, ACancelDeletesThePartialArchiveAndAborts) {
  dir->SetNetLocation(location);
  server.Serve("/dist/ProgramDir.1", LoopbackHttpServer::Slow(100, 4096, std::chrono::milliseconds(10)));
  dir->OnDataReceived = [](TObject*, const std::string&, std::int32_t, std::int32_t total, std::int32_t,
                           const void*) {
    // With blocks of 4096 the cancel comes at the third call, when earlier blocks have been
    // written, so there is a partial file to delete.
    if (total > 8192) DownloadCancelled() = true;
  };
  EXPECT_THROW(dir->Download(), EAIUserAbort);
  ExpectNoArchiveLeft();
}

// A download that fails on the way (the server breaks off, the file is not there) leaves
// no partial archive in the temporary folder and none in the record.
TEST_F(DownloadedArchiveTest, AFailedDownloadLeavesNoPartialArchive) {
  // Both rows use the same object and the same server path, so the second also shows that a failed
  // Download can be tried again. The first row breaks off after 20005 of 90000 announced bytes.
  dir->SetNetLocation(location);
  const struct {
    const char* what;
    LoopbackHttpServer::Reply reply;
  } cases[] = {
      {"the server breaks off", LoopbackHttpServer::Truncated(emptyArchive + Pattern(20000), 90000)},
      {"the file is not there", LoopbackHttpServer::Body(404, "<html>404 Not here</html>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.Serve("/dist/ProgramDir.1", c.reply);
    EXPECT_THROW(dir->Download(), ENIL);
    ExpectNoArchiveLeft();
  }
}

// A download killed on the way leaves its partial archive; the next run (any run of the
// installer, the setup loader or the uninstaller) removes it.
TEST_F(DownloadedArchiveTest, ADownloadKilledOnTheWayIsRemovedByTheNextRun) {
  dir->SetNetLocation(location);
  // Four hundred pieces with a pause of 20 ms last about eight seconds, which leaves time to catch
  // the child in the middle of its download.
  server.Serve("/dist/ProgramDir.1", LoopbackHttpServer::Slow(400, 4096, std::chrono::milliseconds(20)));
  const std::filesystem::path temp = machine->HostPath(machine->TempDir());
  // Done before the fork, because the child starts with a copy of this process's memory, including
  // whatever is still waiting to be written.
  machine->FlushAll();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must not return into gtest, where it would run the teardown and the remaining tests
  // a second time. It swallows every exception and leaves by _exit, which also skips destructors
  // and exit handlers.
  if (child == 0) {
    try {
      dir->Download();
    } catch (...) {
    }
    ::_exit(0);
  }
  // Killed once the archive has some of its bytes.
  const auto partial = [&] {
    // With an error code, a temporary folder that cannot be opened gives an empty listing, which
    // reads as "no partial archive yet" and not as an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(temp, ec)) {
      if (entry.path().extension() == ".1" && entry.file_size(ec) > 0) return true;
    }
    return false;
  };
  // The child is stopped for each look, so that the kill leaves what the look saw.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  bool ended = false;
  for (;;) {
    ::kill(child, SIGSTOP);
    // WUNTRACED makes waitpid return once the child has stopped, and also if it has ended in the
    // meantime; the status tells the two apart.
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    if (!WIFSTOPPED(status)) {
      // waitpid has already collected the ended child, so its process id must not be signalled or
      // waited for again.
      ended = true;
      break;
    }
    // Both ways out leave the child stopped, so the archive cannot grow or finish before the kill.
    // After the deadline the child is killed too, and the check for a partial archive then fails
    // the test.
    if (partial() || std::chrono::steady_clock::now() >= deadline) break;
    ::kill(child, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
  // A child that finished its download left by _exit and was not ended by a signal. The test would
  // then prove nothing, so it stops here.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the download ended before it was killed";
  ASSERT_TRUE(partial());

  const std::vector<std::string> removed = RemoveLeftTemporaries();
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].substr(removed[0].size() - 2), ".1");
  EXPECT_TRUE(FolderFiles(temp.string()).empty());
}

TEST_F(DownloadedArchiveTest, MissingOrIncompleteLocationsAreNamed) {
  TInstallFile* file = new TInstallFile(form);
  file->SetName("Readme");
  file->SetContainer(dir);
  // Download reports the missing location as a plain Exception, whereas NetDirectoryName raises
  // IEFileRel_NoNetLocation for the same lack. The IException handler stands first so that an
  // untranslated exception fails the test before the general handler can take it.
  try {
    file->Download();
    FAIL();
  } catch (const IException&) {
    FAIL() << "not a translated exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Could not find a net install location for Readme");
  }
  EXPECT_THROW(file->NetDirectoryName(), IEFileRel_NoNetLocation);

  // A host of one space counts as not filled in. The location is reached as the default here, so
  // the text blames the TInstall component; set on the file itself further down, the same location
  // gives the text about the NetLocation property.
  location->LoginInformation().SetHostname(" ");
  SetDefaultNetLocation(location);
  try {
    file->Download();
    FAIL();
  } catch (const IEFileRelated& e) {
    EXPECT_STREQ(e.what(),
                 "Readme could not install itself because the LoginInformation property of the TInstall component "
                 "has not been properly filled in");
  }
  file->SetNetLocation(location);
  try {
    file->Download();
    FAIL();
  } catch (const IEFileRelated& e) {
    EXPECT_STREQ(e.what(),
                 "Readme could not install itself because the TNetLocation component's properties, in the "
                 "NetLocation property, have not been filled in");
  }
}

// A file looks at its own location, then at that of the directory containing it, then at the
// default. A directory skips the middle step, so HelpDir gets the default although its parent dir
// has a location of its own.
TEST_F(DownloadedArchiveTest, LocationsComeFromTheObjectItsFileContainerOrTheInstall) {
  auto* other = new TCustomNetInstallLocation(form);
  other->LoginInformation().SetHostname("other.host");
  other->LoginInformation().SetProtocol(ipFTP);
  location->LoginInformation().SetHostname("www.host");
  location->LoginInformation().SetDirectory("pub\\files");
  TInstallDirectory* sub = NewDirectory("HelpDir", dir);
  auto* file = new TInstallFile(form);
  file->SetName("Help");
  file->SetContainer(dir);

  SetDefaultNetLocation(location);
  EXPECT_EQ(file->FindNetLocation(), location);
  dir->SetNetLocation(other);
  EXPECT_EQ(file->FindNetLocation(), other);
  // A directory takes its own or the install's location, not its parent's.
  EXPECT_EQ(sub->FindNetLocation(), location);
  // The name is the host, a backslash and the directory; an empty directory is replaced by the
  // protocol's root text, FTP here and HTTP at the end of the test.
  EXPECT_EQ(file->NetDirectoryName(), "other.host\\FTP Root directory");
  file->SetNetLocation(location);
  EXPECT_TRUE(file->HasOwnNetLocation());
  EXPECT_EQ(file->NetDirectoryName(), MakeValidFileName("www.host") + "\\" + MakeValidFileName("pub\\files"));
  delete other;
  EXPECT_EQ(dir->NetLocation(), nullptr);
  location->LoginInformation().SetDirectory("");
  EXPECT_EQ(dir->NetDirectoryName(), "www.host\\HTTP Root directory");
}

// ---- FTP

std::optional<std::string> FtpPythonOrSkipReason(std::string& reason) {
  // The reason is written only when no interpreter is found; otherwise the caller's string stays
  // as it was.
  std::optional<std::string> python = PythonWithFtpServer();
  if (!python) reason = "python3 with pyftpdlib (Debian python3-pyftpdlib) is not installed";
  return python;
}

class FtpLocationTest : public ::testing::Test, public NetLocationFixture {
 protected:
  void SetUp() override {
    std::string reason;
    std::optional<std::string> python = FtpPythonOrSkipReason(reason);
    // Both FAIL and GTEST_SKIP return from SetUp, and gtest then does not run the test body, so no
    // test meets the null server pointer. With CI set to "true" a missing interpreter is a
    // failure, so that the FTP tests cannot drop out unnoticed there.
    if (!python) {
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::string(ci) == "true") FAIL() << reason;
      GTEST_SKIP() << reason;
    }
    root = machine->Root() / "ftproot";
    std::filesystem::create_directories(root / "pub" / "files");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the server starts on this folder.
    std::ofstream(root / "ROOT.1", std::ios::binary) << Pattern(50000);
    std::ofstream(root / "pub" / "files" / "SUB.1", std::ios::binary) << Pattern(9000);
    std::ofstream(root / "pub" / "files" / "ZERO.1", std::ios::binary);
    server = std::make_unique<LoopbackFtpServer>(*python, root, "setup", "s3cret");
    TLoginInformation& login = location->LoginInformation();
    login.SetProtocol(ipFTP);
    login.SetHostname(server->Host());
  }
  void Named(const std::string& password) {
    location->LoginInformation().SetAnonymous(false);
    location->LoginInformation().SetUsername("setup");
    location->LoginInformation().SetPassword(password);
  }
  std::filesystem::path root;
  // A pointer, because the server can be made only once the interpreter is known and the folder is
  // filled.
  std::unique_ptr<LoopbackFtpServer> server;
};

TEST_F(FtpLocationTest, AnonymousAndNamedAccountsFetchFromTheirFolder) {
  Received seen;
  // No account has been set at this point, so this is the anonymous login, and the empty directory
  // means the server's root.
  EXPECT_EQ(Fetch("ROOT.1", &seen), Pattern(50000));
  for (std::int32_t bytes : seen.bytes) EXPECT_LE(bytes, 8192);
  EXPECT_EQ(seen.totals.back(), 50000);
  Named("s3cret");
  location->LoginInformation().SetDirectory("pub\\files");
  EXPECT_EQ(Fetch("SUB.1"), Pattern(9000));
  location->LoginInformation().SetDirectory("\\pub");
  location->LoginInformation().SetAnonymous(true);
  // SUB.1 lies in pub/files and not in /pub. Over FTP a missing file is an error of opening it,
  // where the HTTP tests get ENIL_FileNotFound for a 404.
  EXPECT_THROW(Fetch("SUB.1"), ENIL_FTPOpenFile);
}

// The rows fail one step later each time: at the login, at the change of directory, at opening the
// file, and for ZERO.1 after opening, because an empty file counts as not found just as over HTTP.
TEST_F(FtpLocationTest, ServerRefusalsRaiseTheirError) {
  const struct {
    const char* password;
    const char* directory;
    const char* remote;
    const char* text;
  } cases[] = {
      {"wrong", "", "ROOT.1", "Cannot connect to host "},
      {"s3cret", "no\\such", "ROOT.1", "Cannot set directory on server to no/such. "},
      {"s3cret", "pub\\files", "MISSING.1", "Cannot open file MISSING.1 on server. "},
      {"s3cret", "pub\\files", "ZERO.1", "Could not find the file ZERO.1 on the server. "},
  };
  for (const auto& c : cases) {
    Named(c.password);
    location->LoginInformation().SetDirectory(c.directory);
    try {
      Fetch(c.remote);
      ADD_FAILURE() << c.text;
    } catch (const ENIL& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(c.text, 0), 0u) << message;
      // pyftpdlib's replies carry a three-digit code.
      EXPECT_EQ(message.find("Response from server No server response"), std::string::npos) << message;
    }
    EXPECT_FALSE(LocalExists(c.remote)) << c.remote;
  }
}

}  // namespace
