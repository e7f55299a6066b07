// The archive component on the machine folder itself: Windows paths matched without
// regard to case, the floppy drive A: that fills up at 1.44 MB, and files in use.
#include <gtest/gtest.h>

#include <filesystem>

#include "installer/engine/VersionBlock.h"
#include "installer/engine/cmp_TDnwlCompress.h"
#include "platform/machine/MachineFolder.h"
#include "tests/installer/engine/ArchiveTestSupport.h"
#include "tests/support/VersionOnlyPE.h"

namespace fs = std::filesystem;

namespace {

class MachineArchiveTest : public ::testing::Test {
 protected:
  // Writes a file at a Windows path of drive C:.
  void Put(const std::string& windowsPath, const Bytes& bytes) {
    WriteBytes(machine->HostPath(windowsPath).string(), bytes);
  }
  Bytes Get(const std::string& windowsPath) { return ReadBytes(machine->HostPath(windowsPath).string()); }
  // Fills a list, hands it to the component and runs the operation while the list is still alive,
  // so the order here matters if the list is not copied.
  void Run(const std::function<void(TStringList&)>& fill, const std::function<void()>& operation) {
    TStringList list;
    fill(list);
    compress.SetFilesToProcess(list);
    operation();
  }

  // Declared before `compress`, so the component is destroyed while the machine folder still
  // exists.
  TemporaryMachineFolder machine;
  TDnwlCompress compress;
};

TEST_F(MachineArchiveTest, WindowsPathsRoundTripAndFilesInUseAreNotReplaced) {
  const Bytes a = TextBytes(30000, 61), b = RandomBytes(20000, 62);
  Put("C:\\Build\\Product\\Quellant.exe", a);
  Put("C:\\Build\\Product\\Sandrovel.dll", b);
  compress.SetCompressedFile("C:\\Build\\Dist\\files.1");
  // Both names differ in case from the files put above, so adding works only if the lookup on the
  // host's disk ignores case.
  Run([](TStringList& l) {
        l.Add("C:\\BUILD\\product\\QUELLANT.EXE");
        l.Add("c:\\build\\PRODUCT\\sandrovel.dll");
      },
      [&] { compress.Add(lzcOverwrite, 2000); });

  Put("C:\\Program Files\\Quellant\\Quellant.exe", TextBytes(5, 63));
  compress.ExtractDirectory = "C:\\PROGRAM FILES\\QUELLANT";
  // The second name is spelled differently from the one it was added under, so members inside the
  // archive must be matched without regard to case too.
  Run([](TStringList& l) {
        l.Add("C:\\BUILD\\product\\QUELLANT.EXE");
        l.Add("C:\\BUILD\\PRODUCT\\SANDROVEL.DLL");
      },
      [&] { compress.Extract(); });
  EXPECT_EQ(Get("C:\\Program Files\\Quellant\\Quellant.exe"), a);
  EXPECT_EQ(Get("C:\\Program Files\\Quellant\\SANDROVEL.DLL"), b);

  // A target held in use keeps its bytes; the extraction fails and leaves no temporary.
  const Bytes running = TextBytes(7, 64);
  Put("C:\\Program Files\\Quellant\\Quellant.exe", running);
  machine->MarkInUse("C:\\Program Files\\Quellant\\Quellant.exe");
  // Stays empty if the extraction does not throw, which makes the comparison below fail.
  std::string message;
  try {
    Run([](TStringList& l) { l.Add("C:\\BUILD\\product\\QUELLANT.EXE"); }, [&] { compress.Extract(); });
  } catch (const EDnwlCompress& e) {
    message = e.what();
  }
  // The path is built from ExtractDirectory and the stored member name, not from the spelling of
  // the file on disk.
  EXPECT_EQ(message, "Cannot create the file C:\\PROGRAM FILES\\QUELLANT\\QUELLANT.EXE");
  EXPECT_EQ(Get("C:\\Program Files\\Quellant\\Quellant.exe"), running);
  EXPECT_EQ(FolderFiles(machine->HostPath("C:\\Program Files\\Quellant").string()),
            (std::vector<std::string>{"Quellant.exe", "sandrovel.dll"}))
      << "an existing file keeps its spelling, a new one takes the stored name's";

  // An archive path that would leave its drive is refused like a missing file.
  compress.SetCompressedFile("C:\\Build\\..\\..\\files.1");
  // The first ".." leads from Build to the root of C:, the second one above it. Setting the name
  // does not throw; the refusal comes when the archive is needed.
  EXPECT_THROW(compress.FileCount(), EDnwlCompress);
}

TEST_F(MachineArchiveTest, SpanningOntoTheFloppyDriveAndInstallingFromIt) {
  ASSERT_EQ(machine->DriveCapacity('A'), 1457664u);
  // Random bytes hardly compress, so the archive stays near 3,000,000 bytes. Two disks hold 2 x
  // 1,457,664 = 2,915,328, which makes a third necessary.
  const Bytes big = RandomBytes(3000000, 65), small = TextBytes(50000, 66);
  Put("C:\\Build\\big.bin", big);
  Put("C:\\Build\\small.txt", small);
  compress.CompressionLevel = colFastest;
  compress.SetCompressedFile("C:\\Build\\files.1");
  Run([](TStringList& l) {
        l.Add("C:\\Build\\small.txt");
        l.Add("C:\\Build\\big.bin");
      },
      [&] { compress.Add(lzcOverwrite, 2000); });

  // Disks are swapped by moving the files of A: to a shelf and back.
  const fs::path floppy = machine->HostPath("A:\\");
  // The shelf lies under the same root as the floppy folder, so a plain rename can move files
  // between them.
  const fs::path shelf = machine.Root() / "shelf";
  fs::create_directories(shelf);
  int prompts = 0;
  // Empties the drive onto the shelf, then brings back the wanted disk if it exists. While
  // spanning, disks 2 and 3 do not exist yet, so the drive is left empty like a blank disk; while
  // extracting, the same code inserts the written one.
  auto insert = [&](int disk) {
    ++prompts;
    for (const auto& name : FolderFiles(floppy.string())) fs::rename(floppy / name, shelf / name);
    const std::string wanted = "files." + std::to_string(disk);
    if (fs::exists(shelf / wanted)) fs::rename(shelf / wanted, floppy / wanted);
  };
  compress.OnNewDisk = [&](TDnwlCompress&, int disk, std::string& folder) {
    EXPECT_EQ(folder, "A:");
    insert(disk);
  };
  compress.SpanDisks("A:", "files.1");
  EXPECT_EQ(prompts, 3) << "disks 2 and 3, then disk 1 again";
  // Disk 1 is back in the drive after the last prompt, which is why files.1 is found there and the
  // full files.2 on the shelf.
  EXPECT_EQ(fs::file_size(floppy / "files.1"), 1457664u);
  EXPECT_EQ(fs::file_size(shelf / "files.2"), 1457664u);

  // A fresh component, as on the target machine: it knows the archive only through the disks. It
  // starts with disk 1 inserted and asks for the others through the same callback.
  TDnwlCompress installer;
  installer.OnNewDisk = compress.OnNewDisk;
  installer.SetCompressedFile("A:\\files.1");
  installer.ExtractDirectory = "C:\\Program Files\\Quellant";
  TStringList list;
  // The list names the files in the reverse of the order in which they were added.
  list.Add("C:\\Build\\big.bin");
  list.Add("C:\\Build\\small.txt");
  installer.SetFilesToProcess(list);
  installer.Extract();
  EXPECT_EQ(Get("C:\\Program Files\\Quellant\\big.bin"), big);
  EXPECT_EQ(Get("C:\\Program Files\\Quellant\\small.txt"), small);
}

TEST_F(MachineArchiveTest, MembersCarryTheirVersionAndTheVersionRuleDecides) {
  // Builds a file image that carries nothing of interest but its version, so two images differ by
  // version alone.
  auto pe = [](std::array<std::uint16_t, 4> version) {
    VersionBlockContent content;
    content.fileVersion = version;
    const std::string image = MakeVersionOnlyPE(MakeVersionBlock(content));
    return Bytes(image.begin(), image.end());
  };
  const Bytes member = pe({4, 2, 0, 17});
  Put("C:\\Build\\ENGINE.DLL", member);
  compress.SetCompressedFile("C:\\Build\\files.1");
  Run([](TStringList& l) { l.Add("C:\\Build\\ENGINE.DLL"); }, [&] { compress.Add(lzcOverwrite, 3); });
  EXPECT_EQ(compress.GetFileStats(0).Header.Version, "4.2.0.17");

  compress.Overwrite = TOverwriteType::owVersion;
  compress.ExtractDirectory = "C:\\Windows\\System";
  const struct {
    std::array<std::uint16_t, 4> existing;
    bool replaced;
  } cases[] = {{{4, 3, 0, 0}, false}, {{4, 2, 0, 17}, false}, {{4, 1, 9, 9}, true}, {{10, 0, 0, 0}, false}};
  for (const auto& c : cases) {
    const Bytes existing = pe(c.existing);
    Put("C:\\Windows\\System\\ENGINE.DLL", existing);
    Run([](TStringList& l) { l.Add("C:\\Build\\ENGINE.DLL"); }, [&] { compress.Extract(); });
    EXPECT_EQ(Get("C:\\Windows\\System\\ENGINE.DLL"), c.replaced ? member : existing)
        << c.existing[0] << "." << c.existing[1];
  }
}

}  // namespace
