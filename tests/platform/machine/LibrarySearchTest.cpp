// Tests of the search for a program's library: the folders in their order, the first one
// holding the library wins, names match ignoring case, a name with a folder part is never
// searched for, and a library found nowhere is reported with the folders searched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/machine/LibrarySearch.h"

namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;

// A machine folder, a program folder and a current folder, each empty at first.
class LibrarySearchTest : public ::testing::Test {
 protected:
  LibrarySearchTest() {
    fs::create_directories(program);
    fs::create_directories(current);
  }
  ~LibrarySearchTest() override { fs::remove_all(place); }

  std::vector<fs::path> Folders() { return LibrarySearchFolders(*machine, program, current); }
  static void Put(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << file.filename().string();
  }

  TemporaryMachineFolder machine;
  fs::path place = machine.Root().parent_path() / (machine.Root().filename().string() + "-programs");
  fs::path program = place / "program";
  fs::path current = place / "current";
};

TEST_F(LibrarySearchTest, FoldersComeInTheirOrderEachOnce) {
  EXPECT_EQ(Folders(), (std::vector<fs::path>{program, machine->HostPath("C:\\WINDOWS\\SYSTEM32"),
                                              machine->HostPath("C:\\WINDOWS\\SYSTEM"),
                                              machine->HostPath("C:\\WINDOWS"), current}));
  // A system folder that is the 16-bit one, and a current folder that is the program's.
  machine->SetSystemFolders("C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS\\TEMP");
  EXPECT_EQ(LibrarySearchFolders(*machine, program, program),
            (std::vector<fs::path>{program, machine->HostPath("C:\\WINDOWS\\SYSTEM"), machine->HostPath("C:\\WINDOWS")}));
}

TEST_F(LibrarySearchTest, TheFirstFolderHoldingTheLibraryGivesIt) {
  struct Case {
    const char* what;
    std::vector<std::string> holders;  // folders holding a file of the name, by role
    const char* fileName;
    std::string expected;  // role of the folder found; empty: none
  };
  const Case cases[] = {
      {"beside the program first", {"current", "windows", "system", "program"}, "Sandrovel.dll", "program"},
      {"then the system folder", {"current", "windows", "system16", "system"}, "Sandrovel.dll", "system"},
      {"then the 16-bit system folder", {"current", "windows", "system16"}, "Sandrovel.dll", "system16"},
      {"then the Windows folder", {"current", "windows"}, "Sandrovel.dll", "windows"},
      {"the current folder last", {"current"}, "Sandrovel.dll", "current"},
      {"names match ignoring case", {"system"}, "SANDROVEL.DLL", "system"},
      {"found nowhere", {}, "Sandrovel.dll", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::map<std::string, fs::path> roles = {
        {"program", program},
        {"system", machine->HostPath("C:\\WINDOWS\\SYSTEM32")},
        {"system16", machine->HostPath("C:\\WINDOWS")/ "SYSTEM"},
        {"windows", machine->HostPath("C:\\WINDOWS")},
        {"current", current},
    };
    for (const std::string& holder : c.holders) Put(roles.at(holder) / c.fileName);
    const std::optional<fs::path> found = FindLibrary(Folders(), "Sandrovel.dll");
    if (c.expected.empty()) {
      EXPECT_FALSE(found.has_value());
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(*found, roles.at(c.expected) / c.fileName);
    }
    for (const std::string& holder : c.holders) fs::remove(roles.at(holder) / c.fileName);
  }
}

TEST_F(LibrarySearchTest, ANameWithAFolderPartIsNeverSearchedFor) {
  Put(program / "sub" / "Sandrovel.dll");
  Put(place / "Sandrovel.dll");
  for (const char* name : {"sub\\Sandrovel.dll", "sub/Sandrovel.dll", "..\\Sandrovel.dll", "../Sandrovel.dll",
                           "C:Sandrovel.dll", ""}) {
    EXPECT_FALSE(FindLibrary(Folders(), name).has_value()) << name;
  }
}

TEST_F(LibrarySearchTest, ALibraryFoundNowhereIsReportedWithTheFoldersSearched) {
  try {
    LoadProgramLibrary(*machine, "NoSuchLibrary.dll");
    FAIL() << "loaded";
  } catch (const ELibraryLoad& e) {
    EXPECT_THAT(e.what(), HasSubstr("The library NoSuchLibrary.dll was not found in: "));
    EXPECT_THAT(e.what(), HasSubstr(machine->HostPath("C:\\WINDOWS\\SYSTEM32").string()));
  }
  // A file of the name that is no library is refused by the loader, with its path.
  Put(machine->HostPath("C:\\WINDOWS\\SYSTEM32") / "Broken.dll");
  try {
    LoadProgramLibrary(*machine, "Broken.dll");
    FAIL() << "loaded";
  } catch (const ELibraryLoad& e) {
    EXPECT_THAT(e.what(), HasSubstr("Broken.dll cannot be loaded: "));
  }
}

}  // namespace
