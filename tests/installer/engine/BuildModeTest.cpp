// Build mode: the toolkit folder found on the library search path, the messages that end
// a build early, and a build of the product definition into setup.1, files.1 and the
// self-extracting setup.exe whose trailer finds both archives, and the setup loader that
// unpacks such a file, starts the installer and leaves no unpacked folder behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>

#include "ArchiveTestSupport.h"
#include "InstallRunSupport.h"
#include "installer/engine/SetupLoader.h"
#include "installer/engine/cmp_TCustomInstallBuild.h"

namespace {

class BuildModeTest : public ::testing::Test, public InstallRunFixture {
 protected:
  void SeedToolkit(const std::string& searchPath, const std::string& rootDir) {
    WriteRegString(hkCurrentUser, "\\Software\\Borland\\Delphi\\4.0\\Library", "Search Path", searchPath);
    WriteRegString(hkLocalMachine, "\\Software\\Borland\\Delphi\\4.0", "RootDir", rootDir);
  }
  std::string Message() {
    for (const std::string& line : host.log) {
      if (line.rfind("message: ", 0) == 0) return line.substr(9);
    }
    return "<none>";
  }
};

TEST_F(BuildModeTest, TheToolkitIsTheFirstSearchPathFolderWithItsMarker) {
  Put("C:\\IDE\\Lib\\Kit\\DNWLKIT.TXT", "");
  Put("C:\\OTHER\\DNWLKIT.TXT", "");
  const struct {
    const char* searchPath;
    const char* found;
  } cases[] = {
      {"C:\\NOPE;$(DELPHI)\\Lib\\Kit;C:\\OTHER", "C:\\IDE\\Lib\\Kit"},
      {"$(BCB)\\Lib\\Kit\\", "C:\\IDE\\Lib\\Kit"},
      {"C:\\NOPE;;C:\\OTHER", "C:\\OTHER"},
      {"C:\\NOPE", ""},
      {"  ", ""},
  };
  for (const auto& c : cases) {
    SeedToolkit(c.searchPath, "C:\\IDE");
    EXPECT_EQ(FindDornwellDirectory(false), c.found) << c.searchPath;
    if (*c.found == '\0') {
      try {
        FindDornwellDirectory(true);
        ADD_FAILURE() << c.searchPath;
      } catch (const IENoDornwellPath& e) {
        EXPECT_STREQ(e.what(), "Cannot find the the Dornwell directory on the VCL library search path");
      }
    }
  }
}

TEST_F(BuildModeTest, ABuildThatCannotStartShowsWhyAndEnds) {
  const struct {
    const char* buildInfo;  // null: no BUILD.INF
    const char* message;
  } cases[] = {
      {nullptr, "Need to have a BUILD.INF file in this directory with the first line specifying the build directory"},
      {"", "Must be 1 line in BUILD.INF. This line should specify the build directory"},
      // The definition has no loading program, so no self-extracting setup can be made.
      {"C:\\OUT\r\n", "Cannot build a stand alone executable if the UseLoadingProgram property of the TInstall is "
                      "set to False"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(machine->HostPath("C:\\DIST\\BUILD.INF"));
    if (c.buildInfo != nullptr) Put("C:\\DIST\\BUILD.INF", c.buildInfo);
    host.log.clear();
    Start({"-b"});
    EXPECT_EQ(Message(), c.message);
    EXPECT_TRUE(host.Terminated());
  }
}

TEST_F(BuildModeTest, TheSelfExtractingSetupCarriesBothArchives) {
  Put("C:\\KIT\\DNWLKIT.TXT", "");
  Put("C:\\KIT\\DornwellLoadProgram.exe", "LOADER");
  Put("C:\\DIST\\README.TXT", "pre-setup");
  SeedToolkit("C:\\KIT", "");
  Start({"-b"});
  install->SetUseLoadingProgram(true);
  TStringList presetup;
  presetup.Add("C:\\DIST\\README.TXT");
  install->SetPresetupFiles(presetup);
  install->BuildDistribution(kInstaller, "C:\\OUT", true);

  const std::string setup = Get("C:\\OUT\\setup.exe");
  EXPECT_EQ(setup.substr(0, 6), "LOADER");
  const TSelfExtractorTrailer trailer = ReadTrailer("C:\\OUT\\setup.exe");
  EXPECT_EQ(trailer.SetupStart, 6);
  const std::string setup1 = Get("C:\\OUT\\setup.1");
  const std::string files1 = Get("C:\\OUT\\files.1");
  EXPECT_EQ(setup.substr(trailer.SetupStart, trailer.SetupEnd - trailer.SetupStart + 1), setup1);
  EXPECT_EQ(setup.substr(trailer.FilesStart, trailer.FilesEnd - trailer.FilesStart + 1), files1);
  EXPECT_EQ(static_cast<std::size_t>(trailer.FilesEnd + 1 + TrailerSize), setup.size());
  // setup.1: the installer and the pre-setup file; files.1: the definition's three files.
  EXPECT_NE(setup1.find("SETUP.EXE"), std::string::npos);
  EXPECT_NE(setup1.find("README.TXT"), std::string::npos);
  for (const char* name : {"QUELLANT.EXE", "SVENGINE.DLL", "QUELLANT.HLP"}) {
    EXPECT_NE(files1.find(name), std::string::npos) << name;
  }
}

TEST_F(BuildModeTest, AMissingLoaderOrToolkitIsNamed) {
  Start({"-b"});
  install->SetUseLoadingProgram(true);
  SeedToolkit("C:\\KIT", "");
  try {
    install->BuildDistribution(kInstaller, "C:\\OUT", true);
    FAIL();
  } catch (const IEInstall& e) {
    EXPECT_STREQ(e.what(),
                 "The HKEY_LOCAL_MACHINE | \\Software\\Borland\\Delphi\\4.0 key in the registry is either missing "
                 "or points to an invalid Dornwell directory");
  }
  Put("C:\\KIT\\DNWLKIT.TXT", "");
  try {
    install->BuildDistribution(kInstaller, "C:\\OUT", true);
    FAIL();
  } catch (const IEInstall& e) {
    EXPECT_STREQ(e.what(), "The loader program C:\\KIT\\DornwellLoadProgram.exe was not found");
  }
}

}  // namespace

#include "NetServerSupport.h"
#include "installer/engine/cmp_TCustomNetInstallLocation.h"

namespace {

TEST_F(BuildModeTest, AWebBuildIsServedAndItsFileListAndArchivesComeBack) {
  LoopbackHttpServer server;
  Start({});
  form->SetDesigning(true);
  auto* location = new TCustomNetInstallLocation(form.get());
  location->SetName("Web");
  location->LoginInformation().SetHostname(server.Host());
  location->LoginInformation().SetDirectory("dist");
  install->SetNetLocation(location);
  install->SetDistributeType(dtWeb);
  form->SetDesigning(false);
  install->BuildDistribution(kInstaller, "C:\\OUT", false);

  const std::string folder = "C:\\OUT\\" + install->NetDirectoryName();
  const std::vector<std::string> built = FolderFiles(machine->HostPath(folder).string());
  ASSERT_FALSE(built.empty());
  for (const std::string& name : built) server.Serve("/dist/" + name, LoopbackHttpServer::Body(200, Get(folder + "\\" + name)));
  EXPECT_NE(std::find(built.begin(), built.end(), "filelist.lst"), built.end());

  // The sizes come back from the server's list.
  for (TCustomInstallFile* file : InstallFiles()) file->TakeFileListInfo(0, 0, "");
  install->ReadRemoteFileList();
  for (TCustomInstallFile* file : InstallFiles()) {
    EXPECT_EQ(static_cast<std::uintmax_t>(file->FileSize()),
              std::filesystem::file_size(machine->HostPath(file->IncludeFromDir() + "\\" + file->FileName())))
        << file->Name();
  }
  // Every archive of the build downloads to the same bytes.
  InstallRecordKey() = "Software\\Quellant\\Record";
  for (const std::string& name : built) {
    if (name == "filelist.lst") continue;
    auto* owner = dynamic_cast<TFileRelated*>(form->FindComponent(name.substr(0, name.size() - 2)));
    ASSERT_NE(owner, nullptr) << name;
    owner->Download();
    EXPECT_EQ(Get(owner->LocalArchive()), Get(folder + "\\" + name)) << name;
  }
}

}  // namespace

namespace {

TEST_F(BuildModeTest, TheCleanUpRunsOnlyUnderItsConditionsAndErasesOnlyKnownFiles) {
  const struct {
    std::vector<std::string> arguments;
    bool loadingProgram;
    bool vetoed;
    bool runs;
  } cases[] = {
      {{"-c"}, true, false, true},
      {{"-c", "-d", "-sC:\\DIST"}, true, false, false},
      {{}, true, false, false},
      {{"-c"}, false, false, false},
      {{"-c"}, true, true, false},
  };
  std::vector<std::string> started;
  installerState.system.startProgram = [&](const std::string& commandLine, int show) {
    started.push_back(commandLine + " " + std::to_string(show));
    return 33;
  };
  for (const auto& c : cases) {
    started.clear();
    Put("C:\\DIST\\README.TXT", "pre-setup");
    Put("C:\\DIST\\OTHER.TXT", "the user's");
    Start({});
    Application().SetArguments(c.arguments);
    install->ParseCommandLine();
    install->SetUseLoadingProgram(c.loadingProgram);
    TStringList presetup;
    presetup.Add("C:\\ELSEWHERE\\README.TXT");
    install->SetPresetupFiles(presetup);
    install->OnBeforeCleanup = [&](TCustomInstall*, bool& go) { go = !c.vetoed; };
    install->Cleanup();
    EXPECT_EQ(install->RunCleanupBatch(), c.runs) << c.arguments.size();
    EXPECT_EQ(machine->Exists("C:\\DIST\\README.TXT"), !c.runs);
    EXPECT_TRUE(machine->Exists("C:\\DIST\\OTHER.TXT"));
    const std::string batch = install->CleanupBatchFile();
    Close();
    // The batch starts hidden when the component goes.
    EXPECT_EQ(started, c.runs ? std::vector<std::string>{batch + " 0"} : std::vector<std::string>{});
    if (!c.runs) continue;
    const std::string pif = batch.substr(0, batch.size() - 4) + ".PIF";
    EXPECT_EQ(Get(batch), "ERASE \"C:\\DIST\\SETUP.EXE\"\r\nRMDIR \"C:\\DIST\"\r\nERASE \"" + pif + "\"\r\nERASE \"" +
                              batch + "\"\r\n");
  }
}

}  // namespace

namespace {

TEST_F(BuildModeTest, TheSelfExtractingSetupGoesOntoFloppies) {
  Put("C:\\KIT\\DNWLKIT.TXT", "");
  Put("C:\\KIT\\DornwellLoadProgram.exe", "LOADER");
  SeedToolkit("C:\\KIT", "");
  Start({});
  install->SetUseLoadingProgram(true);
  install->BuildDistribution(kInstaller, "C:\\OUT", true);
  std::filesystem::create_directories(machine->Root() / "floppy");
  machine->MapDrive('A', machine->Root() / "floppy");

  Application().SetArguments(std::vector<std::string>{"-f"});
  install->ParseCommandLine();
  host.log.clear();
  install->TransferToFloppies("a:");
  EXPECT_EQ(Message(),
            "Sorry... You can only transfer this installation to floppies through the self-extracting file. Usage "
            "example: setup.exe *TODISK");

  Application().SetArguments(std::vector<std::string>{"-f", "-eC:\\OUT\\setup.exe", "-sC:\\OUT"});
  install->ParseCommandLine();
  install->SetArchiveFileType(nullptr);
  install->SetArchiveFile("C:\\OUT\\setup.exe");
  host.log.clear();
  install->TransferToFloppies("a:");
  EXPECT_EQ(Message(), "<none>");
  EXPECT_EQ(Get("A:\\setup.exe"), "LOADER");
  EXPECT_EQ(Get("A:\\setup.1"), Get("C:\\OUT\\setup.1"));
  // The files archive is now a spanned set: readable again from disk 1.
  TDnwlCompress spanned(nullptr);
  spanned.SetCompressedFile("A:\\files.1");
  EXPECT_EQ(spanned.FileCount(), 3);

  // A disk too small for the set asks for the next one; Cancel ends the copy.
  for (const auto& entry : std::filesystem::directory_iterator(machine->Root() / "floppy")) {
    std::filesystem::remove(entry.path());
  }
  // Room for the loader, setup.1, the header table of the three files and a few bytes.
  machine->SetDriveCapacity('A', 6 + Get("C:\\OUT\\setup.1").size() + 5 + 3 * 172 + 10);
  host.answers = {false};
  host.log.clear();
  install->TransferToFloppies("a:");
  EXPECT_NE(std::find(host.log.begin(), host.log.end(), "question: Please insert disk 2"), host.log.end());
  EXPECT_EQ(Message(), "Aborted by user");
}

#ifdef SV_SETUP_LOADER
// The built setup.exe is run as a program: the loader in front unpacks the installer
// (here a script that notes its arguments) and the pre-setup file, and starts it.
class SetupLoaderTest : public BuildModeTest {
 protected:
  // Runs the built setup.exe as a program on this machine; its exit code.
  int RunSetupExe(const std::string& path = "C:\\OUT\\Setup Files\\setup.exe") {
    machine->FlushAll();
    const std::string command = "'" + machine->HostPath(path).string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(SetupLoaderTest, TheSetupLoaderUnpacksTheInstallerAndStartsIt) {
  Put("C:\\KIT\\DNWLKIT.TXT", "");
  std::filesystem::copy_file(SV_SETUP_LOADER, machine->HostPath("C:\\KIT\\DornwellLoadProgram.exe"));
  // The installer notes its arguments, the folder it was started from and what lies there.
  const std::string script =
      "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$SV_MACHINE_FOLDER/started.txt\"\n"
      "dir=$(dirname \"$0\")\nbasename \"$dir\" > \"$SV_MACHINE_FOLDER/unpacked.txt\"\n"
      "ls \"$dir\" >> \"$SV_MACHINE_FOLDER/unpacked.txt\"\ncat \"$dir/README.TXT\" >> \"$SV_MACHINE_FOLDER/unpacked.txt\"\n"
      "exit 7\n";
  Put(kInstaller, script);
  Put("C:\\DIST\\README.TXT", "pre-setup");
  SeedToolkit("C:\\KIT", "");
  Start({"-b"});
  install->SetUseLoadingProgram(true);
  TStringList presetup;
  presetup.Add("C:\\DIST\\README.TXT");
  install->SetPresetupFiles(presetup);
  install->BuildDistribution(kInstaller, "C:\\OUT\\Setup Files", true);
  Close();
  const auto noted = [&](const char* file) {
    std::ifstream in(machine->Root() / file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto unpackFolders = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(machine->HostPath(machine->TempDir()))) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  };

  std::filesystem::permissions(machine->HostPath("C:\\OUT\\Setup Files\\setup.exe"),
                               std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  EXPECT_EQ(RunSetupExe(), 7);  // the installer's code
  EXPECT_EQ(noted("started.txt"), "-esetup.exe\n-sC:\\OUT\\Setup Files\n-c\n");
  EXPECT_EQ(noted("unpacked.txt"), "DNWLSETUP1\nREADME.TXT\nSETUP.EXE\npre-setup");
  // The installer failed (it ends with 7) and so left its files: the loader removed them.
  EXPECT_THAT(unpackFolders(), ::testing::IsEmpty());
  EXPECT_FALSE(machine->Registry().KeyExists(RegRoot::LocalMachine, "SOFTWARE\\Dornwell"));

  // A folder of that name that is there already (another run's, the user's) is left as
  // it is: the run unpacks into a folder of its own.
  Put(machine->TempDir() + "\\DNWLSETUP1\\MINE.TXT", "the user's");
  EXPECT_EQ(RunSetupExe(), 7);
  EXPECT_EQ(noted("unpacked.txt"), "DNWLSETUP2\nREADME.TXT\nSETUP.EXE\npre-setup");
  EXPECT_THAT(unpackFolders(), ::testing::ElementsAre("DNWLSETUP1"));
  EXPECT_EQ(Get(machine->TempDir() + "\\DNWLSETUP1\\MINE.TXT"), "the user's");
  std::filesystem::remove_all(machine->HostPath(machine->TempDir() + "\\DNWLSETUP1"));

  // As copied onto a floppy set: the bare loader with setup.1 beside it; the installer
  // then reads files.1 from that folder.
  const std::string setup = Get("C:\\OUT\\Setup Files\\setup.exe");
  Put("C:\\DISK\\setup.exe", setup.substr(0, static_cast<std::size_t>(ReadTrailer("C:\\OUT\\Setup Files\\setup.exe").SetupStart)));
  Put("C:\\DISK\\setup.1", Get("C:\\OUT\\Setup Files\\setup.1"));
  std::filesystem::permissions(machine->HostPath("C:\\DISK\\setup.exe"), std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(RunSetupExe("C:\\DISK\\setup.exe"), 7);
  EXPECT_EQ(noted("started.txt"), "-sC:\\DISK\n-c\n");
  EXPECT_EQ(noted("unpacked.txt"), "DNWLSETUP1\nREADME.TXT\nSETUP.EXE\npre-setup");
  EXPECT_THAT(unpackFolders(), ::testing::IsEmpty());
}

TEST_F(SetupLoaderTest, TheSetupLoaderRefusesFilesWithoutASetupArchive) {
  struct Case {
    const char* what;
    std::string contents;
  };
  const Case cases[] = {
      {"shorter than a trailer", "LOADER"},
      {"no trailer marker", std::string(200, 'x')},
      {"setup.1 past the end", std::string(100, 'x') + std::string(1, '\x0e') + "SELFEXTRACTING" +
                                    std::string(1, '\0') + std::string("\x00\x10\x00\x00\xff\x10\x00\x00", 8) +
                                    std::string(32, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("C:\\OUT\\setup.exe", c.contents);
    bool started = false;
    EXPECT_EQ(RunSetupLoader(*machine, "C:\\OUT\\setup.exe",
                             [&](MachineFolder&, const std::string&) { return started = true, 0; }),
              1);
    EXPECT_FALSE(started);
  }
}

// A product-shaped definition (a hundred generated files: programs, help, tables in two
// folders) is built with -b into a self-extracting setup.exe; that file, put on a fresh
// machine and started as the loader starts it, installs every file byte for byte with
// its date.
TEST_F(SetupLoaderTest, ABuiltSetupInstallsTheWholeProductOnAFreshMachine) {
  struct Folder {
    const char* name;     // component name
    const char* destDir;  // below its container's
    int container;        // index of the containing folder, -1: the install
    const char* extension;
    int files;
  };
  const Folder folders[] = {{"ProgramDir", "", -1, ".DLL", 12},
                            {"HelpDir", "\\Help", 0, ".HLP", 8},
                            {"TablesDir", "\\Tables", 0, ".DB", 40},
                            {"DemoDir", "\\Demo", 2, ".PX", 40}};
  struct Expected {
    std::string target;  // below the product folder
    std::string bytes;
    std::filesystem::file_time_type date;
  };
  std::vector<Expected> expected;

  Put("C:\\KIT\\DNWLKIT.TXT", "");
  std::filesystem::copy_file(SV_SETUP_LOADER, machine->HostPath("C:\\KIT\\DornwellLoadProgram.exe"));
  SeedToolkit("C:\\KIT", "");
  Put("C:\\DIST\\BUILD.INF", "C:\\OUT\r\n");
  auto designed = std::make_unique<TInstallHostForm>();  // the definition as designed
  TInstallHostForm& root = *designed;
  root.SetName("SetupForm");
  auto* product = new TInstall(&root);
  product->SetName("Install1");
  product->SetUseLoadingProgram(true);
  product->SetDestDir("\\Quellant");
  product->Information().SetCompanyName("Corva");
  product->Information().SetProductName("Quellant");
  std::vector<TInstallDirectory*> made;
  std::uint32_t seed = 12345;
  const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  int number = 0;
  for (const Folder& f : folders) {
    auto* dir = new TInstallDirectory(&root);
    dir->SetName(f.name);
    dir->SetDescription(f.name);
    dir->SetContainer(f.container < 0 ? static_cast<TInstallContainer*>(product) : made[f.container]);
    if (*f.destDir != '\0') dir->SetDestDir(f.destDir);
    made.push_back(dir);
    std::string prefix;
    for (int up = static_cast<int>(made.size()) - 1; up >= 0; up = folders[up].container) {
      prefix = std::string(folders[up].destDir) + prefix;
    }
    for (int i = 0; i < f.files; ++i, ++number) {
      // Sizes from empty to several blocks of the archive; text-like and random runs.
      std::string bytes;
      const int size = number == 0 ? 0 : (number * 7919) % 40000;
      for (int b = 0; b < size; ++b) {
        seed = seed * 1103515245u + 12345u;
        bytes += (b / 512) % 2 == 0 ? static_cast<char>('A' + b % 26) : static_cast<char>(seed >> 24);
      }
      const std::string name = "F" + std::to_string(100 + number) + f.extension;
      const std::string source = "C:\\SOURCE\\" + std::string(f.name) + "\\" + name;
      Put(source, bytes);
      // Dates on even seconds, as the archive keeps them.
      const auto date = std::chrono::floor<std::chrono::seconds>(base) + std::chrono::seconds(7200 * number);
      const auto even = date - std::chrono::seconds(
                                   std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count() % 2);
      std::filesystem::last_write_time(machine->HostPath(source), even);
      (new TInstallFile(&root, dir, source))->SetName("File" + std::to_string(100 + number));
      expected.push_back({(prefix.empty() ? "" : prefix.substr(1) + "\\") + name, bytes, even});
    }
  }
  ASSERT_EQ(expected.size(), 100u);
  const std::string definition = WriteComponentText(root);
  designed.reset();  // one install component per program

  // The build: the program started with -b reads its definition and builds into C:\OUT.
  Application().SetArguments(std::vector<std::string>{"-b"});
  form = std::make_unique<TInstallHostForm>();
  host.SetMainForm(form.get());
  ReadComponentText(definition, form.get());
  EXPECT_EQ(host.Errors().size(), 0u);
  EXPECT_EQ(Message(), "<none>");
  Close();
  const std::string setup = Get("C:\\OUT\\setup.exe");
  ASSERT_GT(setup.size(), static_cast<std::size_t>(TrailerSize));

  // A fresh machine: only setup.exe is there, and the installer starts as the loader
  // starts it.
  TemporaryMachineFolder fresh;
  {
    const std::filesystem::path host = fresh->HostPath("C:\\FROM\\setup.exe");
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << setup;
  }
  const std::string installer = UnpackSetupArchive("C:\\FROM\\setup.exe", fresh->TempDir() + "\\DNWLSETUP1");
  {
    std::ifstream in(fresh->HostPath(installer), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the installer program");
  }
  Application().SetExeName(installer);
  installerState.StartAfresh();
  host.log.clear();
  Application().SetArguments(std::vector<std::string>{"-esetup.exe", "-sC:\\FROM"});
  form = std::make_unique<TInstallHostForm>();
  host.SetMainForm(form.get());
  ReadComponentText(definition, form.get());
  form->Activate();
  EXPECT_TRUE(host.log.empty()) << host.log.front();
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.target);
    const std::filesystem::path target = fresh->HostPath(TargetOf(e.target));
    std::ifstream in(target, std::ios::binary);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), e.bytes);
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(std::filesystem::last_write_time(target)), e.date);
  }
  Close();
}

// The floppy set written by -f installs on a fresh machine: the loader's setup.1 comes
// from disk 1, and each further disk of files.1 is asked for and put in.
TEST_F(SetupLoaderTest, AFloppySetInstallsWithItsDiskPrompts) {
  Put("C:\\KIT\\DNWLKIT.TXT", "");
  std::filesystem::copy_file(SV_SETUP_LOADER, machine->HostPath("C:\\KIT\\DornwellLoadProgram.exe"));
  SeedToolkit("C:\\KIT", "");
  Start({"-b"});
  install->SetUseLoadingProgram(true);
  install->BuildDistribution(kInstaller, "C:\\OUT", true);
  const std::string loader = Get("C:\\KIT\\DornwellLoadProgram.exe");
  const std::filesystem::path floppy = machine->Root() / "floppy";
  std::filesystem::create_directories(floppy);
  machine->MapDrive('A', floppy);
  // Room for the loader, setup.1 and a part of files.1: the files need further disks.
  machine->SetDriveCapacity('A', loader.size() + Get("C:\\OUT\\setup.1").size() + 5 + 3 * 172 + 12);

  // Each "insert disk N" answer takes the disk in the drive out (its files kept) and puts
  // disk N in: a new, empty one or one written before.
  using Disk = std::map<std::string, std::string>;
  std::vector<Disk> disks(1);
  std::size_t inDrive = 0;
  auto swapTo = [&](std::size_t next) {
    Disk& out = disks[inDrive];
    out.clear();
    for (const auto& entry : std::filesystem::directory_iterator(floppy)) {
      std::ifstream in(entry.path(), std::ios::binary);
      out[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
      in.close();
      std::filesystem::remove(entry.path());
    }
    if (next >= disks.size()) disks.resize(next + 1);
    for (const auto& [name, bytes] : disks[next]) std::ofstream(floppy / name, std::ios::binary) << bytes;
    inDrive = next;
  };
  struct SwappingHost : THeadlessInstallHost {
    std::function<void(const std::string&)> swap;
    bool Confirm(const std::string& text) override {
      THeadlessInstallHost::Confirm(text);
      swap(text);
      return true;
    }
  };
  {
    SwappingHost swapper;
    swapper.swap = [&](const std::string& text) {
      swapTo(static_cast<std::size_t>(std::stoi(text.substr(text.rfind(' ') + 1)) - 1));
    };
    Application().SetArguments(std::vector<std::string>{"-f", "-eC:\\OUT\\setup.exe", "-sC:\\OUT"});
    install->ParseCommandLine();
    install->SetArchiveFileType(nullptr);
    install->SetArchiveFile("C:\\OUT\\setup.exe");
    install->TransferToFloppies("a:");
    EXPECT_EQ(swapper.Errors().size(), 0u);
    EXPECT_EQ(std::count_if(swapper.log.begin(), swapper.log.end(),
                            [](const std::string& l) { return l.rfind("message: ", 0) == 0; }),
              0);
  }
  swapTo(0);
  ASSERT_GE(disks.size(), 2u);
  Close();

  // The fresh machine: disk 1 in drive A; the loader's work, then the installer from A.
  const std::string definition = Definition();
  TemporaryMachineFolder fresh;
  const std::filesystem::path drive = fresh->Root() / "floppy";
  std::filesystem::create_directories(drive);
  fresh->MapDrive('A', drive);
  auto putIn = [&](std::size_t disk) {
    for (const auto& entry : std::filesystem::directory_iterator(drive)) std::filesystem::remove(entry.path());
    for (const auto& [name, bytes] : disks[disk]) std::ofstream(drive / name, std::ios::binary) << bytes;
  };
  putIn(0);
  ASSERT_FALSE(HasSetupTrailer("A:\\setup.exe"));
  const std::string installer = UnpackSetupArchive("A:\\setup.exe", fresh->TempDir() + "\\DNWLSETUP1");
  Application().SetExeName(installer);
  std::vector<int> asked;
  installerState.system.askForDisk = [&](const std::string&, int disk) {
    asked.push_back(disk);
    putIn(static_cast<std::size_t>(disk - 1));
    return true;
  };
  installerState.StartAfresh();
  host.log.clear();
  Application().SetArguments(std::vector<std::string>{"-sA:"});
  form = std::make_unique<TInstallHostForm>();
  host.SetMainForm(form.get());
  ReadComponentText(definition, form.get());
  form->Activate();
  EXPECT_TRUE(host.log.empty()) << host.log.front();
  EXPECT_FALSE(asked.empty());
  auto installed = [&](const std::string& name) {
    std::ifstream in(fresh->HostPath(TargetOf(name)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(installed("QUELLANT.EXE"), "the application");
  EXPECT_EQ(installed("SVENGINE.DLL"), "the engine library");
  EXPECT_EQ(installed("Help\\QUELLANT.HLP"), "the help");
  Close();
}

TEST(SetupLoaderPaths, HostFilesOnADriveGetTheirWindowsPath) {
  TemporaryMachineFolder machine;
  const std::filesystem::path c = *machine->DriveFolder('C');
  EXPECT_EQ(WindowsPathOnMachine(*machine, c / "OUT" / "setup.exe"), "C:\\OUT\\setup.exe");
  EXPECT_THROW(WindowsPathOnMachine(*machine, machine->Root().parent_path() / "elsewhere"), EMachinePath);
  EXPECT_EQ(SetupLoaderCommandLine("C:\\TEMP\\X\\SETUP.EXE", "C:\\My Setup\\setup.exe"),
            "\"C:\\TEMP\\X\\SETUP.EXE\" \"-esetup.exe\" \"-sC:\\My Setup\" -c");
  EXPECT_EQ(SetupLoaderCommandLine("C:\\TEMP\\X\\SETUP.EXE", "A:\\setup.exe", false),
            "\"C:\\TEMP\\X\\SETUP.EXE\" \"-sA:\" -c");
}
#endif

}  // namespace


namespace {

// A web build of the product, its folder served from a loopback server (HTTP, or FTP
// with an anonymous login), installs on a fresh machine: each archive is downloaded
// through the install's net location, every file lands byte for byte, and no
// downloaded archive stays behind.
class WebInstallTest : public BuildModeTest {
 protected:
  // With dtTraditionalNet only the help file is fetched; the rest comes from files.1.
  void InstallFromServer(TInternetProtocol protocol, TDistributeType type = dtWeb) {
    std::optional<std::string> python;
    if (protocol == ipFTP) {
      python = PythonWithFtpServer();
      if (!python) GTEST_SKIP() << "no python3 with pyftpdlib";
    }
    // The served folder, filled once the build is done; the FTP server reads it as it is.
    const std::filesystem::path served = machine->Root() / "served";
    std::filesystem::create_directories(served / "dist");
    LoopbackHttpServer http;
    std::unique_ptr<LoopbackFtpServer> ftp;
    if (python) ftp = std::make_unique<LoopbackFtpServer>(*python, served, "setup", "s3cret");

    Start({});
    form->SetDesigning(true);
    auto* location = new TCustomNetInstallLocation(form.get());
    location->SetName("Web");
    location->LoginInformation().SetProtocol(protocol);
    location->LoginInformation().SetHostname(ftp ? ftp->Host() : http.Host());
    location->LoginInformation().SetDirectory("dist");
    install->SetNetLocation(location);
    install->SetDistributeType(type);
    if (type == dtTraditionalNet) dynamic_cast<TFileRelated*>(form->FindComponent("QuellantHlp"))->SetNet(true);
    form->SetDesigning(false);
    install->BuildDistribution(kInstaller, "C:\\OUT", false);
    const std::string definition = WriteComponentText(*form);
    const std::string folder = "C:\\OUT\\" + install->NetDirectoryName();
    Close();

    const std::vector<std::string> built = FolderFiles(machine->HostPath(folder).string());
    ASSERT_GT(built.size(), 1u);
    for (const std::string& name : built) {
      http.Serve("/dist/" + name, LoopbackHttpServer::Body(200, Get(folder + "\\" + name)));
      std::filesystem::copy_file(machine->HostPath(folder + "\\" + name), served / "dist" / name);
    }
    const std::string installer = Get("C:\\OUT\\SETUP.EXE");
    const std::string mainArchive = Get("C:\\OUT\\files.1");

    // The fresh machine holds the installer and the main archive only.
    TemporaryMachineFolder fresh;
    for (const auto& [name, bytes] : {std::pair{"SETUP.EXE", installer}, std::pair{"files.1", mainArchive}}) {
      const std::filesystem::path to = fresh->HostPath(std::string("C:\\FROM\\") + name);
      std::filesystem::create_directories(to.parent_path());
      std::ofstream(to, std::ios::binary) << bytes;
    }
    Application().SetExeName("C:\\FROM\\SETUP.EXE");
    installerState.StartAfresh();
    host.log.clear();
    Application().SetArguments(std::vector<std::string>{"-sC:\\FROM"});
    form = std::make_unique<TInstallHostForm>();
    host.SetMainForm(form.get());
    ReadComponentText(definition, form.get());
    form->Activate();
    EXPECT_TRUE(host.log.empty()) << host.log.front();
    auto installed = [&](const std::string& name) {
      std::ifstream in(fresh->HostPath(TargetOf(name)), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(installed("QUELLANT.EXE"), "the application");
    EXPECT_EQ(installed("SVENGINE.DLL"), "the engine library");
    EXPECT_EQ(installed("Help\\QUELLANT.HLP"), "the help");
    for (const std::string& name : built) {
      if (name == "filelist.lst") continue;
      auto* owner = dynamic_cast<TFileRelated*>(form->FindComponent(name.substr(0, name.size() - 2)));
      ASSERT_NE(owner, nullptr) << name;
      EXPECT_FALSE(fresh->Exists(owner->LocalArchive())) << owner->LocalArchive();
    }
    // Nor any other downloaded archive in the temporary folder.
    ASSERT_TRUE(std::filesystem::is_directory(fresh->HostPath(fresh->TempDir())));
    for (const auto& entry : std::filesystem::directory_iterator(fresh->HostPath(fresh->TempDir()))) {
      EXPECT_NE(entry.path().extension(), ".1") << entry.path();
    }
    if (!ftp) {
      const std::vector<std::string> asked = http.Requests();
      EXPECT_NE(std::find(asked.begin(), asked.end(), "/dist/filelist.lst"), asked.end());
      if (type == dtTraditionalNet) {
        // The help file's folder holds the one net archive; nothing else is fetched.
        EXPECT_EQ(built, (std::vector<std::string>{"HelpDir.1", "filelist.lst"}));
        EXPECT_EQ(asked, (std::vector<std::string>{"/dist/filelist.lst", "/dist/HelpDir.1"}));
      }
    }
    Close();
  }
};

TEST_F(WebInstallTest, FromTheLoopbackHttpServer) { InstallFromServer(ipHTTP); }
TEST_F(WebInstallTest, FromTheLoopbackFtpServer) { InstallFromServer(ipFTP); }
TEST_F(WebInstallTest, TraditionalNetFetchesOnlyItsNetFiles) { InstallFromServer(ipHTTP, dtTraditionalNet); }

}  // namespace
