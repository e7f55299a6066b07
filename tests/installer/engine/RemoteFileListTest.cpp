// The remote file list of a network distribution, fetched by the install component from
// its location on a loopback HTTP server: the install files take size, date and version
// from it, the temporary copy goes, and a cancel while it comes ends as a user abort.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "NetServerSupport.h"
#include "installer/engine/InstallHost.h"
#include "installer/engine/cmp_DistributionFiles.h"
#include "installer/engine/cmp_TCustomInstall.h"
#include "installer/engine/cmp_TCustomNetInstallLocation.h"
#include "platform/core/MemoryStream.h"
#include "platform/machine/MachineFolder.h"
#include "tests/support/ScopedInstallerState.h"

namespace {

class RemoteFileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install = new TInstall(&module);
    location = new TCustomNetInstallLocation(&module);
    location->SetName("Web");
    // The server is a member and already listens when SetUp runs, so its port is known. Together
    // with the directory this leads to the path "/dist/filelist.lst" that the tests serve.
    location->LoginInformation().SetHostname(server.Host());
    location->LoginInformation().SetDirectory("dist");
    install->SetNetLocation(location);
    for (const char* name : {"MainExe", "HelpFile"}) {
      auto* file = new TInstallFile(&module);
      file->SetName(name);
      file->SetContainer(install);
    }
  }
  // The comparison is exact and an unknown name gives null, so tests that use the result directly
  // must ask for one of the two names from SetUp.
  TCustomInstallFile* File(const std::string& name) {
    for (TCustomInstallFile* f : InstallFiles()) {
      if (f->Name() == name) return f;
    }
    return nullptr;
  }
  // The list is written by the program's own routine, so the served bytes follow the format the
  // reader expects. The length is passed along because the data is binary.
  static std::string ListBytes(const std::vector<TFileListEntry>& entries) {
    TMemoryStream stream;
    WriteFileList(stream, entries);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
  }

  // Members are destroyed in reverse order, so the module goes first, while the server and the
  // machine folder still exist.
  ScopedInstallerState installerState;
  TemporaryMachineFolder machine;
  LoopbackHttpServer server;
  TInstallDataModule module;
  TInstall* install;
  TCustomNetInstallLocation* location;
};

TEST_F(RemoteFileListTest, InstallFilesTakeTheirEntriesAndTheCopyGoes) {
  EXPECT_EQ(DefaultNetLocation(), location);
  // The entry "mainexe" has to find MainExe in spite of its case, and the one named Unknown
  // matches no install file and must do no harm.
  server.Serve("/dist/filelist.lst",
               LoopbackHttpServer::Body(200, ListBytes({{1234, 36000.5, "mainexe", "1.2.0.0"},
                                                        {99, 1.0, "Unknown", ""},
                                                        {77, 36001.0, "HelpFile", "4"}})));
  install->ReadRemoteFileList();
  EXPECT_EQ(File("MainExe")->FileSize(), 1234);
  EXPECT_EQ(File("MainExe")->FileDate(), 36000.5);
  EXPECT_EQ(File("MainExe")->Version(), "1.2.0.0");
  EXPECT_EQ(File("HelpFile")->FileSize(), 77);
  EXPECT_TRUE(FolderFiles(machine->HostPath(machine->TempDir()).string()).empty());
}

TEST_F(RemoteFileListTest, ADamagedListIsReportedAndACancelAborts) {
  // The explicit length of 4 keeps the zero bytes, at the first of which a plain C string would
  // end.
  server.Serve("/dist/filelist.lst", LoopbackHttpServer::Body(200, std::string("\x05\0\0\0", 4) + "short"));
  try {
    install->ReadRemoteFileList();
    FAIL();
  } catch (const EDistributionFiles& e) {
    // rfind from position 0 tests for a prefix, so the detail after the colon is left open.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot read the remote list of files: ", 0), 0u) << e.what();
  }
  EXPECT_TRUE(FolderFiles(machine->HostPath(machine->TempDir()).string()).empty());

  // Fifty blocks with 10 ms before each take at least half a second, so a cancel from the first
  // data event falls in the middle of the transfer.
  server.Serve("/dist/filelist.lst", LoopbackHttpServer::Slow(50, 4096, std::chrono::milliseconds(10)));
  location->OnDataReceived = [](TObject*, const std::string&, std::int32_t, std::int32_t, std::int32_t,
                                const void*) { DownloadCancelled() = true; };
  EXPECT_THROW(install->ReadRemoteFileList(), EAIUserAbort);
  // The partly received copy has to go on the abort path too.
  EXPECT_TRUE(FolderFiles(machine->HostPath(machine->TempDir()).string()).empty());
}

}  // namespace
