// Tests of the index of host folders behind the machine's case-insensitive paths: whatever
// changes a folder (the machine's own calls, this process behind the machine's back, other
// machines and processes, folders renamed or replaced, lost notices), a lookup answers
// what a fresh listing of the folder would.
#include "platform/machine/HostFolderIndex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

#include "platform/core/Cp1252.h"
#include "platform/machine/MachineFolder.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& file) { std::ofstream(file, std::ios::binary) << "x"; }

// `folder`/`letter` followed by the number `i`.
fs::path Numbered(const fs::path& folder, char letter, int i) {
  char name[16];
  std::snprintf(name, sizeof name, "%c%d", letter, i);
  return folder / name;
}

// The first name in `folder` that equals `name` case-insensitively, in byte order.
std::optional<std::string> FirstSpelling(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  std::vector<std::string> spellings;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string n = entry.path().filename().string();
    if (AnsiSameText(n, name)) spellings.push_back(n);
  }
  if (spellings.empty()) return std::nullopt;
  return *std::min_element(spellings.begin(), spellings.end());
}

// What HostPath must give for `name` in `folder`: the name itself when it exists, else the
// first of its other spellings, else the name as given.
fs::path Listed(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(folder / name, ec))) return folder / name;
  return folder / FirstSpelling(folder, name).value_or(name);
}

// Spellings of a few names that fold together (Windows-1252 capitals included).
const std::vector<std::string> kSpellings = {"a.txt",   "A.TXT",   "A.txt",      "Readme", "README",
                                             "readme",  "\xE9t\xE9", "\xC9T\xC9", "\xC9t\xE9", "dir",
                                             "DIR",     "Dir"};

TEST(HostFolderIndex, LookupsFollowEveryChangeWhoeverMakesIt) {
  TemporaryMachineFolder machine;
  MachineFolder other(machine.Root());  // another process on the same machine
  HostFolderIndex index;                // the index alone, without the machine's checks
  const fs::path folder = *machine->DriveFolder('C') / "Box";
  fs::create_directories(folder);
  std::mt19937 random(51);
  auto pick = [&] { return kSpellings[random() % kSpellings.size()]; };
  for (int step = 0; step < 2000; ++step) {
    const std::string name = pick();
    const std::string windows = "C:\\BOX\\" + name;
    const fs::path exact = folder / name;
    std::error_code ec;
    switch (random() % 9) {
      case 0:  // the machine writes a file
        try {
          MachineFileWriter(*machine, windows).Close();
        } catch (const EMachineError&) {
          // a folder of that name
        }
        break;
      case 1:  // the machine renames one
        machine->MoveFile(windows, "C:\\BOX\\" + pick(), random() % 2 == 0);
        break;
      case 2:
        machine->DeleteFile(windows);
        break;
      case 3:  // another machine on the same folder
        other.MoveFile(windows, "C:\\BOX\\" + pick(), true);
        break;
      case 4:  // behind the machine's back
        Touch(exact);
        break;
      case 5:
        fs::rename(exact, folder / pick(), ec);
        break;
      case 6:
        fs::remove(exact, ec);
        break;
      case 7:
        fs::create_directory(exact, ec);
        break;
      default:
        fs::remove_all(folder / pick(), ec);
        break;
    }
    for (const std::string& probe : {pick(), pick()}) {
      ASSERT_EQ(machine->HostPath("C:\\box\\" + probe), Listed(folder, probe)) << "step " << step;
      ASSERT_EQ(other.HostPath("c:\\Box\\" + probe), Listed(folder, probe)) << "step " << step;
      ASSERT_EQ(index.Spelling(folder, probe), FirstSpelling(folder, probe)) << "step " << step;
    }
  }
}

TEST(HostFolderIndex, AFolderRenamedOrReplacedIsNotMistakenForTheOneListed) {
  TemporaryMachineFolder machine;
  const fs::path c = *machine->DriveFolder('C');
  fs::create_directories(c / "Data");
  Touch(c / "Data" / "Old.txt");
  EXPECT_EQ(machine->HostPath("C:\\DATA\\NEW.TXT"), c / "Data" / "NEW.TXT");  // lists Data

  // Renamed away, and a new folder of the same name holding other files.
  fs::rename(c / "Data", c / "Moved");
  fs::create_directory(c / "Data");
  Touch(c / "Data" / "New.txt");
  EXPECT_EQ(machine->HostPath("C:\\DATA\\NEW.TXT"), c / "Data" / "New.txt");
  EXPECT_EQ(machine->HostPath("C:\\DATA\\OLD.TXT"), c / "Data" / "OLD.TXT");
  // The folder that moved is still known by what it holds, changes included.
  Touch(c / "Moved" / "Later.txt");
  EXPECT_EQ(machine->HostPath("C:\\MOVED\\old.txt"), c / "Moved" / "Old.txt");
  EXPECT_EQ(machine->HostPath("C:\\MOVED\\later.TXT"), c / "Moved" / "Later.txt");

  // Removed and made again (its inode may well be used again).
  for (int round = 0; round < 20; ++round) {
    fs::remove_all(c / "Data");
    fs::create_directory(c / "Data");
    const std::string name = "Round" + std::to_string(round) + ".txt";
    Touch(c / "Data" / name);
    EXPECT_EQ(machine->HostPath("C:\\DATA\\" + AnsiUpperCase(name)), c / "Data" / name);
    EXPECT_EQ(machine->HostPath("C:\\DATA\\NEW.TXT"), c / "Data" / "NEW.TXT");
  }
}

TEST(HostFolderIndex, AForkedChildLeavesItsParentsNoticesAlone) {
  TemporaryMachineFolder machine;
  const fs::path folder = *machine->DriveFolder('C') / "Shared";
  fs::create_directories(folder);
  EXPECT_EQ(machine->HostPath("C:\\SHARED\\MADE.TXT"), folder / "MADE.TXT");  // lists it
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child looks up through the machine it inherited, then changes the folder.
    bool right = Machine().HostPath("C:\\SHARED\\X") == folder / "X";
    Touch(folder / "Made.txt");
    right = right && Machine().HostPath("C:\\SHARED\\made.TXT") == folder / "Made.txt";
    ::_exit(right ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(machine->HostPath("C:\\SHARED\\MADE.TXT"), folder / "Made.txt");
}

// Two names exchanged in one call keep both names, yet their notices read as a rename
// there and back (the second name moved away last).
TEST(HostFolderIndex, NamesExchangedInOneCallAreBothStillThere) {
  sv_test::TempDir dir("sv-index");
  const fs::path folder = dir.Path();
  Touch(folder / "One.txt");
  Touch(folder / "Two.txt");
  HostFolderIndex index;
  EXPECT_EQ(index.Spelling(folder, "ONE.TXT"), "One.txt");
  const std::string one = (folder / "One.txt").string(), two = (folder / "Two.txt").string();
  ASSERT_EQ(::renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, two.c_str(), RENAME_EXCHANGE), 0);
  EXPECT_EQ(index.Spelling(folder, "one.txt"), "One.txt");
  EXPECT_EQ(index.Spelling(folder, "two.txt"), "Two.txt");
  // A rename there and back leaves one name.
  fs::rename(folder / "One.txt", folder / "Three.txt");
  fs::rename(folder / "Three.txt", folder / "One.txt");
  EXPECT_EQ(index.Spelling(folder, "ONE.TXT"), "One.txt");
  EXPECT_FALSE(index.Spelling(folder, "THREE.TXT"));
}

TEST(HostFolderIndex, LostNoticesMakeItListAgain) {
  sv_test::TempDir dir("sv-index");
  const fs::path folder = dir.Path();
  HostFolderIndex index;
  EXPECT_FALSE(index.Spelling(folder, "LAST.TXT"));
  EXPECT_EQ(index.IndexedFolders(), 1u);  // temporary folders lie on a local file system
  // More changes than the host queues notices for.
  int queued = 16384;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
  if (queued > 200000) GTEST_SKIP() << "the notice queue holds " << queued;
  for (int i = 0; i <= queued / 2 + 1; ++i) {
    const fs::path file = Numbered(folder, 'f', i);
    Touch(file);
    fs::remove(file);
  }
  Touch(folder / "Last.txt");
  EXPECT_EQ(index.Spelling(folder, "LAST.TXT"), "Last.txt");
  EXPECT_FALSE(index.Spelling(folder, "F1"));
  Touch(folder / "f1");
  EXPECT_EQ(index.Spelling(folder, "F1"), "f1");
}

TEST(HostFolderIndex, TheFolderIndexedLongestAgoMakesRoom) {
  sv_test::TempDir dir("sv-index");
  HostFolderIndex index(2);
  std::vector<fs::path> folders;
  for (int i = 0; i < 5; ++i) {
    folders.push_back(Numbered(dir.Path(), 'd', i));
    fs::create_directory(folders.back());
    EXPECT_FALSE(index.Spelling(folders.back(), "x"));
  }
  EXPECT_EQ(index.IndexedFolders(), 2u);
  for (const fs::path& folder : folders) Touch(folder / "X");
  for (const fs::path& folder : folders) EXPECT_EQ(index.Spelling(folder, "x"), "X") << folder;
  for (const fs::path& folder : folders) fs::remove(folder / "X");
  for (const fs::path& folder : folders) EXPECT_FALSE(index.Spelling(folder, "x")) << folder;
  // A folder that is gone, or is no folder, holds nothing.
  fs::remove(folders[0]);
  EXPECT_FALSE(index.Spelling(folders[0], "x"));
  Touch(folders[0]);
  EXPECT_FALSE(index.Spelling(folders[0], "x"));
}

}  // namespace
