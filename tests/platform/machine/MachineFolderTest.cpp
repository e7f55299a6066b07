// Tests of the machine folder: where it lies, its default drives and system folders, the
// mapping of Windows paths to host paths (case-insensitive matching, refused components),
// drives that fill up, and files held in use.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/machine/MachineFolder.h"

namespace {

// Exercises a machine folder through a TemporaryMachineFolder that each test makes for itself, so
// profile changes, drive capacities and in-use marks stay within one test. Files are put straight
// on the host with Touch or written through MachineFileWriter, then asked for by Windows path and
// compared with the host path or the bytes expected. Where state has to outlive one object, a
// second MachineFolder or RegistryStore is opened on the same root and must see it.
void Touch(const std::filesystem::path& file, const std::string& content = "x") {
  // An output stream creates no folders and a failed open would pass unnoticed here, so the parent
  // has to exist first.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

TEST(MachineFolderLocation, TheVariableWinsOverTheDataHome) {
  TemporaryMachineFolder machine;  // sets the variable
  EXPECT_EQ(MachineFolderLocation(), machine.Root());
  // Kept to put the variable back at the end: the environment belongs to the whole process, and
  // later tests in it would inherit the change.
  std::string saved = machine.Root().string();
  ::unsetenv(kMachineFolderVariable);
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(MachineFolderLocation(), std::filesystem::path("/data/home/sandrovel/machine"));
  ::unsetenv("XDG_DATA_HOME");
  ::setenv(kMachineFolderVariable, saved.c_str(), 1);
}

TEST(MachineFolder, AFreshMachineHasItsDrivesAndSystemFolders) {
  TemporaryMachineFolder machine;
  EXPECT_EQ(machine->Drives(), (std::vector<char>{'A', 'C'}));
  EXPECT_EQ(machine->CurrentDrive(), 'C');
  // A drive letter is taken in either case: 'a' asks for drive A.
  EXPECT_EQ(machine->DriveCapacity('a'), 1457664u);
  EXPECT_FALSE(machine->DriveCapacity('C'));
  EXPECT_EQ(machine->PlatformId(), 2);
  for (const std::string& dir : {machine->WindowsDir(), machine->SystemDir(), machine->TempDir()})
    EXPECT_TRUE(std::filesystem::is_directory(machine->HostPath(dir))) << dir;
  // The profile is kept: another opening of the folder sees changes.
  machine->SetWindowsVersion(1, 4, 10);
  machine->SetCurrentDrive('a');
  // Opened while the first object still lives and with no flush between, so the setters themselves
  // must have saved the profile. The drive set as 'a' reads back as 'A'.
  MachineFolder again(machine.Root());
  EXPECT_EQ(again.PlatformId(), 1);
  EXPECT_EQ(again.MinorVersion(), 10);
  EXPECT_EQ(again.CurrentDrive(), 'A');
}

TEST(MachineFolder, ADamagedProfileIsReportedWithItsFile) {
  TemporaryMachineFolder machine;
  const char* profiles[] = {"[Drives]\r\nCC=drive_c\r\n", "[Drives]\r\n1=x\r\n", "[Capacity]\r\nA=lots\r\n",
                            "[Windows]\r\nVersion=four\r\n", "[Windows]\r\nPlatformId=2x\r\n",
                            "[Windows]\r\nCurrentDrive=\r\n"};
  // Each text breaks one entry; "2x", for example, must be refused whole and not read as 2. The
  // inner braces close the stream, so the text is on disk before the folder is opened.
  for (const char* profile : profiles) {
    { std::ofstream(machine.Root() / "machine.ini", std::ios::binary | std::ios::trunc) << profile; }
    try {
      MachineFolder damaged(machine.Root());
      ADD_FAILURE() << profile << ": accepted";
    } catch (const EMachineError& e) {
      EXPECT_NE(e.Message().find((machine.Root() / "machine.ini").string()), std::string::npos) << e.Message();
    }
  }
}

TEST(MachineFolder, WindowsPathsFindWhatExistsInAnyCase) {
  TemporaryMachineFolder machine;
  // The expected paths are built from the drive's host folder and not through HostPath, so the
  // mapping is not checked against itself.
  std::filesystem::path c = *machine->DriveFolder('C');
  Touch(c / "Program Files" / "X");
  EXPECT_EQ(machine->HostPath("C:\\PROGRAM FILES\\x"), c / "Program Files" / "X");
  EXPECT_EQ(machine->HostPath("c:\\program files\\X"), c / "Program Files" / "X");
  // What does not exist yet keeps the case it is given; the part that exists is matched.
  EXPECT_EQ(machine->HostPath("C:\\program files\\New\\File.TXT"), c / "Program Files" / "New" / "File.TXT");
  // Doubled and trailing backslashes, a path on the current drive and one from its root.
  EXPECT_EQ(machine->HostPath("C:\\\\Program Files\\"), c / "Program Files");
  EXPECT_EQ(machine->HostPath("\\PROGRAM FILES\\x"), c / "Program Files" / "X");
  EXPECT_EQ(machine->HostPath("program files"), c / "Program Files");
  EXPECT_EQ(machine->HostPath("C:"), c);
  // Windows-1252 capitals match their small letters.
  Touch(c / "\xE9t\xE9");
  // 0xC9 and 0xE9 are the capital and small e-acute. The answer carries the bytes of the name on
  // disk, not those asked for.
  EXPECT_EQ(machine->HostPath("C:\\\xC9T\xC9"), c / "\xE9t\xE9");
  EXPECT_TRUE(machine->Exists("C:\\PROGRAM FILES\\X"));
  EXPECT_FALSE(machine->Exists("C:\\PROGRAM FILES\\Y"));
}

TEST(MachineFolder, PathsThatWouldLeaveTheirDriveAreRefused) {
  TemporaryMachineFolder machine;
  // The link is asked for below as LINK, so the check has to work on the name found on disk after
  // matching, not on the spelling given.
  std::filesystem::create_symlink("/etc", *machine->DriveFolder('C') / "link");
  // The path is a std::string because one case holds a NUL. Its explicit length of 6 counts C,
  // colon, backslash, a, NUL and b; without it the text would end after the a.
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {"C:\\a\\..\\..\\etc", "\"..\""},
      {"..\\x", "\"..\""},
      {"C:\\.\\a", "\".\""},
      {"C:\\a/../../b", "\"/\""},
      {"C:\\a:stream", "\":\""},
      {std::string("C:\\a\0b", 6), "NUL"},
      {"\\\\server\\share\\x", "network"},
      {"Q:\\x", "Q:"},
      {"C:\\LINK\\passwd", "symbolic link"},
  };
  for (const auto& c : cases) {
    try {
      machine->HostPath(c.path);
      ADD_FAILURE() << c.path << ": not refused";
    } catch (const EMachinePath& e) {
      EXPECT_NE(e.Message().find(c.reason), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("cannot be used"), std::string::npos) << e.Message();
    }
  }
}

TEST(MachineFolder, ARemovableDriveTakesBytesOnlyUntilItIsFull) {
  TemporaryMachineFolder machine;
  machine->SetDriveCapacity('A', 1000);
  std::string block(600, 'x');
  {
    MachineFileWriter first(*machine, "A:\\ONE.BIN");
    EXPECT_EQ(first.Write(block.data(), block.size()), 600u);
    first.Close();
  }
  EXPECT_EQ(machine->DiskFree('A'), 400u);
  MachineFileWriter second(*machine, "a:\\two.bin");
  // 600 bytes are asked for and 1000 - 600 = 400 are free, so the write is cut short and returns
  // 400. Once the drive is full a write returns 0 and does not throw.
  EXPECT_EQ(second.Write(block.data(), block.size()), 400u);
  EXPECT_EQ(second.Write(block.data(), 1), 0u);
  second.Close();
  EXPECT_EQ(machine->DiskFree('A'), 0u);
  EXPECT_EQ(std::filesystem::file_size(machine->HostPath("A:\\TWO.BIN")), 400u);
  // Rewriting a file gives its bytes back first.
  MachineFileWriter again(*machine, "A:\\ONE.BIN");
  // The drive was full with 600 + 400 bytes. Opening ONE.BIN again frees its 600, just enough for
  // this write.
  EXPECT_EQ(again.Write(block.data(), block.size()), 600u);
  EXPECT_GT(machine->DiskFree('C'), 0u);
  EXPECT_THROW(machine->DiskFree('Q'), EMachinePath);
}

TEST(MachineFolder, AFileInUseCanBeNeitherDeletedNorReplaced) {
  TemporaryMachineFolder machine;
  Touch(machine->HostPath("C:\\APP\\MAIN.EXE"), "old");
  Touch(machine->HostPath("C:\\APP\\NEW.EXE"), "new");
  machine->MarkInUse("c:\\app\\main.exe");
  EXPECT_TRUE(machine->IsInUse("C:\\APP\\MAIN.EXE"));
  EXPECT_FALSE(machine->DeleteFile("C:\\APP\\MAIN.EXE"));
  EXPECT_FALSE(machine->MoveFile("C:\\APP\\NEW.EXE", "C:\\APP\\MAIN.EXE", true));
  EXPECT_FALSE(machine->MoveFile("C:\\APP\\MAIN.EXE", "C:\\APP\\OTHER.EXE", false));
  // Opening a writer on a file in use throws, while deleting and moving answer false.
  EXPECT_THROW(MachineFileWriter(*machine, "C:\\APP\\MAIN.EXE"), EMachineError);
  // Another process on the machine sees the same.
  MachineFolder other(machine.Root());
  // The mark must therefore be visible through the shared folder and not live only in the object
  // that set it.
  EXPECT_FALSE(other.DeleteFile("C:\\APP\\MAIN.EXE"));

  machine->ReleaseInUse("C:\\APP\\MAIN.EXE");
  EXPECT_FALSE(machine->MoveFile("C:\\APP\\NEW.EXE", "C:\\APP\\MAIN.EXE", false));  // exists
  EXPECT_TRUE(machine->MoveFile("C:\\APP\\NEW.EXE", "C:\\APP\\MAIN.EXE", true));
  std::ifstream in(machine->HostPath("C:\\APP\\MAIN.EXE"));
  std::string content;
  in >> content;
  EXPECT_EQ(content, "new");
  EXPECT_TRUE(machine->DeleteFile("C:\\APP\\MAIN.EXE"));
  EXPECT_FALSE(machine->DeleteFile("C:\\APP\\MAIN.EXE"));
}

TEST(MachineFolder, TheProcessMachineIsTheTemporaryOneWhileItLives) {
  TemporaryMachineFolder machine;
  EXPECT_EQ(&Machine(), &*machine);
  Machine().Registry().WriteString(RegRoot::CurrentUser, "K", "v", "1");
  Machine().FlushAll();
  // A separate store on the same folder can find the value only if FlushAll() wrote it to disk.
  RegistryStore reader(machine.Root() / "registry");
  EXPECT_EQ(reader.ReadString(RegRoot::CurrentUser, "K", "v"), "1");
}

}  // namespace
