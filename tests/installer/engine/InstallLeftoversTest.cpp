// What installs leave on the machine. The small product goes into C:\Apps\Quellant, below
// a folder the user made; the temporary folder holds files of the user's named as this
// system names its own. Runs that fail or are cancelled while a file is being copied,
// runs installed twice, and runs killed (SIGKILL, in a child process) just before each
// change the copy makes, each followed by a good run and the uninstall: afterwards the
// machine folder is exactly as it was, the user's things included, and nothing of ours
// is left (files, folders, temporaries, the order log, registry keys and values). A run
// started by the setup loader that ends in a restart keeps the loader's folder for the
// resume, which removes it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "installer/engine/ArchiveFileSystem.h"
#include "installer/engine/SetupLoader.h"
#include "installer/engine/Uninstaller.h"
#include "tests/installer/engine/InstallRunSupport.h"
#include "tests/installer/engine/MachineSnapshotSupport.h"

namespace {

using ::testing::IsEmpty;

// The archive component's file system in a run that is to be killed: it counts the
// changes the component makes (temporaries recorded and forgotten, files made, written,
// cut, dated, renamed and deleted, folders made) and kills its own process with SIGKILL
// just before change number k, which is never made.
class KillingArchiveFileSystem final : public TArchiveFileSystem {
 public:
  explicit KillingArchiveFileSystem(long killAt) : killAt_(killAt) {}

  bool FileExists(const std::string& path) override { return Real().FileExists(path); }
  std::unique_ptr<TStream> OpenRead(const std::string& path) override { return Real().OpenRead(path); }
  std::unique_ptr<TStream> OpenReadWrite(const std::string& path) override {
    return Wrap(Real().OpenReadWrite(path));
  }
  std::unique_ptr<TStream> Create(const std::string& path) override {
    Change();
    return Wrap(Real().Create(path));
  }
  std::unique_ptr<TStream> CreateNew(const std::string& path) override {
    Change();
    return Wrap(Real().CreateNew(path));
  }
  bool ForceDirectories(const std::string& folder) override {
    Change();
    return Real().ForceDirectories(folder);
  }
  bool GetFileDate(const std::string& path, TDateTime& date) override { return Real().GetFileDate(path, date); }
  bool SetFileDate(const std::string& path, TDateTime date) override {
    Change();
    return Real().SetFileDate(path, date);
  }
  bool RenameReplace(const std::string& from, const std::string& to) override {
    Change();
    return Real().RenameReplace(from, to);
  }
  bool RenameToNew(const std::string& from, const std::string& to) override {
    Change();
    return Real().RenameToNew(from, to);
  }
  bool DeleteFile(const std::string& path) override {
    Change();
    return Real().DeleteFile(path);
  }
  void MarkProgramRunnable(const std::string& path) override {
    Change();
    Real().MarkProgramRunnable(path);
  }
  void RecordTemporary(const std::string& path) override {
    Change();
    Real().RecordTemporary(path);
  }
  void ForgetTemporary(const std::string& path) override {
    Change();
    Real().ForgetTemporary(path);
  }

 private:
  class Stream final : public TStream {
   public:
    Stream(KillingArchiveFileSystem& files, std::unique_ptr<TStream> real) : files_(files), real_(std::move(real)) {}
    std::int64_t Read(void* buffer, std::int64_t count) override { return real_->Read(buffer, count); }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
      files_.Change();
      return real_->Write(buffer, count);
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return real_->Seek(offset, origin); }
    void SetSize(std::int64_t size) override {
      files_.Change();
      real_->SetSize(size);
    }

   private:
    KillingArchiveFileSystem& files_;
    std::unique_ptr<TStream> real_;
  };

  static TArchiveFileSystem& Real() { return DefaultArchiveFileSystem(); }
  std::unique_ptr<TStream> Wrap(std::unique_ptr<TStream> stream) {
    if (!stream) return stream;
    return std::make_unique<Stream>(*this, std::move(stream));
  }
  void Change() {
    if (seen_++ == killAt_) ::kill(::getpid(), SIGKILL);
  }

  long killAt_;
  long seen_ = 0;
};

enum class Outcome { Installed, Failed, Cancelled };

class InstallLeftoversTest : public ::testing::Test, public InstallRunFixture {
 protected:
  static constexpr char kProduct[] = "C:\\Apps\\Quellant";

  void SetUp() override {
    Definition();
    // What every machine has, and what the user made: the folder the product goes into,
    // files named as this system names the record of its temporaries (of a process long
    // gone, or with a number no process has, naming a file of the user's), and one named
    // as its downloads are named.
    machine->Registry().CreateKey(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
    machine->Registry().CreateKey(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager");
    machine->Registry().WriteString(RegRoot::LocalMachine, "SOFTWARE\\Dornwell\\Other", "Setting", "the user's");
    std::filesystem::create_directories(machine->HostPath("C:\\Apps"));
    Put(machine->TempDir() + "\\~DNWL999999999-1.LST", "+file C:\\BUILD\\QUELLANT.EXE\n");
    Put(machine->TempDir() + "\\~DNWL99999999999999999999-1.LST", "DNWL temporaries 1\n+file C:\\BUILD\\QUELLANT.EXE\n");
    Put(machine->TempDir() + "\\batA.1", "the user's");
    machine->FlushAll();
  }

  // Runs the installer into C:\Apps\Quellant: to its end, or failing or cancelled while
  // the second file is being copied. What the user was shown.
  std::vector<std::string> RunInstall(Outcome outcome) {
    host.log.clear();
    Start({});
    install->SetDestDirType(nullptr);
    install->SetDestDir(kProduct);
    if (outcome != Outcome::Installed) {
      auto* second = dynamic_cast<TCustomInstallFile*>(form->FindComponent("EngineDll"));
      second->OnStatus = [outcome](TCustomInstallFile*, int, int) {
        if (outcome == Outcome::Cancelled) {
          SharedCompress().Abort = true;
        } else {
          throw Exception("The disk failed");
        }
      };
    }
    form->Activate();
    Close();
    return host.log;
  }

  void Uninstall() {
    const TUninstallReport report = UninstallProduct("Quellant");
    EXPECT_THAT(report.problems, IsEmpty());
  }

  // Whether a temporary of the copy lies beside the targets (the user's own file of
  // such a name aside).
  bool TemporaryBesideTheTargets(const std::string& usersFile = "") {
    const std::filesystem::path product = machine->HostPath("C:\\Apps");
    const std::filesystem::path users = usersFile.empty() ? std::filesystem::path() : machine->HostPath(usersFile);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(product)) {
      if (entry.path().filename().string().find(".~") != std::string::npos && entry.path() != users) return true;
    }
    return false;
  }
};

TEST_F(InstallLeftoversTest, FailedCancelledAndRepeatedRunsThenTheUninstallLeaveOnlyTheUsersThings) {
  struct Case {
    const char* what;
    std::vector<Outcome> runs;
    const char* usersFile;  // a file the user has in the product's folder ("" for none)
  };
  const Case cases[] = {
      {"installed once", {Outcome::Installed}, ""},
      {"installed twice", {Outcome::Installed, Outcome::Installed}, ""},
      {"a run that failed in the copy, then a good one", {Outcome::Failed, Outcome::Installed}, ""},
      {"a cancelled run, then a good one", {Outcome::Cancelled, Outcome::Installed}, ""},
      {"failed, cancelled, then installed twice",
       {Outcome::Failed, Outcome::Cancelled, Outcome::Installed, Outcome::Installed},
       ""},
      {"installed twice into a folder of the user's holding a file named as a temporary",
       {Outcome::Installed, Outcome::Installed},
       "C:\\Apps\\Quellant\\QUELLANT.EXE.~0"},
      {"failed into a folder of the user's holding a file named as a temporary",
       {Outcome::Failed, Outcome::Installed},
       "C:\\Apps\\Quellant\\SVENGINE.DLL.~0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (*c.usersFile != '\0') Put(c.usersFile, "the user's");
    const std::vector<std::string> before = MachineSnapshot(*machine);
    for (Outcome outcome : c.runs) {
      const std::vector<std::string> shown = RunInstall(outcome);
      if (outcome == Outcome::Failed) {
        EXPECT_THAT(shown, ::testing::ElementsAre("error: The disk failed"));
      } else {
        EXPECT_THAT(shown, IsEmpty());
      }
      EXPECT_FALSE(TemporaryBesideTheTargets(c.usersFile));
    }
    EXPECT_EQ(Get(std::string(kProduct) + "\\QUELLANT.EXE"), "the application");
    Uninstall();
    EXPECT_EQ(MachineSnapshot(*machine), before);
    if (*c.usersFile != '\0') std::filesystem::remove_all(machine->HostPath(kProduct));
  }
}

// The run is killed just before the k-th change of its copy, for every k until a run gets
// through: what it left, the good run that follows and the uninstall after it leave the
// machine as it was.
TEST_F(InstallLeftoversTest, ARunKilledAnywhereInItsCopyIsClearedByTheNextRunAndTheUninstall) {
  const std::vector<std::string> before = MachineSnapshot(*machine);
  int leftBeside = 0;
  long k = 0;
  for (;; ++k) {
    machine->FlushAll();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KillingArchiveFileSystem files(k);
      SharedCompress().Files = &files;
      RunInstall(Outcome::Installed);
      machine->FlushAll();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) break;  // the run got past its last change
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "change " << k;
    if (TemporaryBesideTheTargets()) ++leftBeside;

    EXPECT_THAT(RunInstall(Outcome::Installed), IsEmpty()) << "change " << k;
    EXPECT_EQ(Get(std::string(kProduct) + "\\Help\\QUELLANT.HLP"), "the help") << "change " << k;
    Uninstall();
    ASSERT_EQ(MachineSnapshot(*machine), before) << "killed before change " << k;
  }
  // Each of the three files: its temporary recorded, made, written, dated and renamed
  // into place, and the record dropped; the kills met temporaries on the disk.
  EXPECT_GE(k, 18);
  EXPECT_GE(leftBeside, 3);
}

// A run killed while it saved the registry (after writing the hive's temporary, before
// renaming it over the hive) leaves "<hive>.tmp<process id>" in the registry folder; the
// registry's tests show such a kill. The next run and the uninstall leave the machine
// as it was before, a file of the user's that only looks alike included.
TEST_F(InstallLeftoversTest, TheTemporariesOfRegistrySavesKilledBeforeTheirRenameGoWithTheNextRun) {
  std::ofstream(machine->Registry().Folder() / "HKEY_LOCAL_MACHINE.hive.tmp-notes") << "the user's";
  const std::vector<std::string> before = MachineSnapshot(*machine);
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  for (RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
    std::filesystem::path temp = machine->Registry().HiveFile(root);
    temp += ".tmp" + std::to_string(ended);
    std::ofstream(temp) << "SVHIVE 1\n";
  }
  ASSERT_NE(MachineSnapshot(*machine), before);

  EXPECT_THAT(RunInstall(Outcome::Installed), IsEmpty());
  Uninstall();
  EXPECT_EQ(MachineSnapshot(*machine), before);
}

// Started by the setup loader (as setup.exe does), a run that replaces a file in use
// ends with a restart; the loader then keeps the folder it unpacked into, since the run
// that resumes after the restart starts from it. That run removes the folder (option c),
// and the uninstall leaves the machine as it was before the first install.
TEST_F(InstallLeftoversTest, TheLoadersFolderStaysForTheResumeWhichRemovesIt) {
  std::filesystem::create_directories(machine->HostPath("C:\\Program Files"));
  std::string definition = Definition();
  const std::string plain = "UseLoadingProgram = False";
  ASSERT_NE(definition.find(plain), std::string::npos);
  UseDefinition(definition.replace(definition.find(plain), plain.size(), "UseLoadingProgram = True"));
  // The distribution as a floppy set holds it: the loader with setup.1 (the installer)
  // and files.1 beside it.
  Put("C:\\DIST\\LOADER.EXE", "the loader");
  {
    TDnwlCompress setup(nullptr);
    setup.SetCompressedFile("C:\\DIST\\setup.1");
    TStringList installer;
    installer.Add(kInstaller);
    setup.SetFilesToProcess(installer);
    setup.Add(lzcOverwrite, 0);
  }
  machine->FlushAll();
  const std::vector<std::string> before = MachineSnapshot(*machine);
  // A start of the installer by a command line, in this process.
  const auto startInstaller = [&](const std::string& command) {
    std::vector<std::string> words = SplitCommandLine(command);
    Application().SetExeName(words.at(0));
    Start(std::vector<std::string>(words.begin() + 1, words.end()));
    if (form) form->Activate();
    Close();
    Application().SetExeName(kInstaller);
  };
  startInstaller("\"" + std::string(kInstaller) + "\" -sC:\\DIST");
  ASSERT_THAT(host.log, IsEmpty());
  machine->MarkInUse(TargetOf("QUELLANT.EXE"));
  machine->FlushAll();

  // The loader, a program of its own, ends before the restart.
  const pid_t loader = ::fork();
  ASSERT_GE(loader, 0);
  if (loader == 0) {
    const int code = RunSetupLoader(*machine, "C:\\DIST\\LOADER.EXE", [&](MachineFolder&, const std::string& command) {
      startInstaller(command);
      return 0;
    });
    machine->FlushAll();
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(loader, &status, 0), loader);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string unpacked = machine->TempDir() + "\\DNWLSETUP1";
  EXPECT_TRUE(RestartRequested(Machine()));
  EXPECT_EQ(Get(unpacked + "\\SETUP.EXE"), "the installer program");

  const NextStartResult next = MachineNextStart(startInstaller);
  ASSERT_EQ(next.ran.size(), 1u);
  EXPECT_EQ(next.ran[0], "\"" + unpacked + "\\SETUP.EXE\" -r \"-sC:\\DIST\" -c");
  EXPECT_THAT(host.log, IsEmpty());
  EXPECT_FALSE(machine->Exists(unpacked));
  EXPECT_EQ(Get(TargetOf("QUELLANT.EXE")), "the application");

  Uninstall();
  EXPECT_EQ(MachineSnapshot(*machine), before);
}

}  // namespace
