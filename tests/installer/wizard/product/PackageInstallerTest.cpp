// IDE package registration against a fresh machine seeded with the keys and help
// configuration files of the version 3 and version 4 IDE: detection, palette pages,
// known and disabled packages, the library search path with its stale folders, the help
// link with its stop rule and CR LF line ends, and the error texts; the changes it
// notes, which the uninstall puts back so the IDE is as it was, with the user's own
// entries kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "installer/engine/Uninstaller.h"
#include "installer/wizard/product/VCLInstall.h"
#include "platform/core/Exception.h"
#include "platform/machine/MachineFolder.h"
#include "tests/installer/engine/MachineSnapshotSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Checks the registration of a package with two IDE versions, and its removal, against a temporary
// machine folder with its own registry and files. The tests seed an IDE's keys and files, run a
// TPackageInstaller over them and read the registry and files back. The installer also collects
// the value changes and added lines it made. The uninstall tests copy these into the product's
// uninstall key, from which UninstallProduct takes them back, so the recording must come before
// the uninstall. The last test covers the list and folder helpers on their own.
constexpr char kRoot3[] = "C:\\Program Files\\Borland\\Delphi 3";
constexpr char kRoot4[] = "C:\\Program Files\\Borland\\Delphi4";
constexpr char kUser3[] = "Software\\Borland\\Delphi\\3.0";
constexpr char kUser4[] = "Software\\Borland\\Delphi\\4.0";

std::string ReadHostFile(const std::filesystem::path& file) {
  // Binary mode keeps CR LF as it stands, which the comparisons of line ends depend on. A file
  // that is not there reads as an empty string.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PackageInstallerTest : public ::testing::Test {
 protected:
  RegistryStore& Reg() { return machine->Registry(); }
  // Gives no value, rather than an empty string, when the registry value is missing, so the two
  // cases can be told apart.
  std::optional<std::string> User(const std::string& key, const std::string& name) {
    return Reg().ReadString(RegRoot::CurrentUser, key, name);
  }
  // The IDE's machine key with its folder, and its user keys.
  void SeedIDE(int index, const std::string& rootDir) {
    const std::string version = index == kIDEVersion3 ? "3.0" : "4.0";
    Reg().WriteString(RegRoot::LocalMachine, "SOFTWARE\\Borland\\Delphi\\" + version, "RootDir", rootDir);
    const std::string user = index == kIDEVersion3 ? kUser3 : kUser4;
    // These keys stay empty but must exist, because the installer does nothing for an IDE whose
    // user keys are missing.
    for (const char* key : {"\\Known Packages", "\\Disabled Packages", "\\Library", "\\Palette"}) {
      Reg().CreateKey(RegRoot::CurrentUser, user + key);
    }
  }
  void WriteFile(const std::string& windowsPath, const std::string& bytes) {
    // Splits the path at the last backslash: "C:\Old\oldpkg.bpl" gives the folder "C:\Old", which
    // is mapped to the host and created, and the name "oldpkg.bpl".
    const std::filesystem::path host = machine->HostPath(FolderOf(windowsPath));
    std::filesystem::create_directories(host);
    std::ofstream(host / windowsPath.substr(windowsPath.rfind('\\') + 1), std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& windowsPath) { return ReadHostFile(machine->HostPath(windowsPath)); }

  // A member, so each test starts on a fresh machine. Tests that loop over cases have to clear
  // what the previous case left.
  TemporaryMachineFolder machine;
};

TEST_F(PackageInstallerTest, DetectsTheIDEsWhoseKeysNameAFolder) {
  struct Case {
    const char* name;
    const char* root3;  // nullptr: no key; "": a key with an empty RootDir
    const char* root4;
    // One bit for each IDE: 1 for version 3 and 2 for version 4, so both give 3.
    unsigned detected;
  };
  const Case cases[] = {
      {"both", kRoot3, kRoot4, 3},
      {"only version 4", nullptr, kRoot4, 2},
      {"only version 3", kRoot3, nullptr, 1},
      {"none", nullptr, nullptr, 0},
      {"version 3 key without a folder", "", kRoot4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the keys of the previous case, which would otherwise still be detected.
    Reg().DeleteKey(RegRoot::LocalMachine, "SOFTWARE\\Borland");
    if (c.root3 != nullptr) SeedIDE(kIDEVersion3, c.root3);
    if (c.root4 != nullptr) SeedIDE(kIDEVersion4, c.root4);
    const TPackageInstaller installer;
    EXPECT_EQ(installer.DetectedIDEs(), c.detected);
    const TIDEVersionInfo v3 = installer.GetVersionInfo(kIDEVersion3);
    const TIDEVersionInfo v4 = installer.GetVersionInfo(kIDEVersion4);
    EXPECT_EQ(v3.Present, (c.detected & 1) != 0);
    EXPECT_EQ(v4.Present, (c.detected & 2) != 0);
    if (v3.Present) {
      EXPECT_EQ(v3.RootDir, kRoot3);
      EXPECT_EQ(v3.RegKey, "\\software\\Borland\\Delphi\\3.0");
      EXPECT_EQ(v3.HelpConfigFile, std::string(kRoot3) + "\\Help\\Delphi3.cfg");
    } else {
      // An IDE that is not present yields empty fields, not an exception. Only an index outside
      // the two versions throws, as checked after the loop.
      EXPECT_EQ(v3.RootDir, "");
      EXPECT_EQ(v3.RegKey, "");
      EXPECT_EQ(v3.HelpConfigFile, "");
    }
    if (v4.Present) {
      EXPECT_EQ(v4.RegKey, "\\software\\Borland\\Delphi\\4.0");
      EXPECT_EQ(v4.HelpConfigFile, std::string(kRoot4) + "\\Help\\delphi4.ohl");
    }
  }
  EXPECT_THROW(TPackageInstaller().GetVersionInfo(2), Exception);
}

TEST_F(PackageInstallerTest, AddsClassesToAPalettePageAsWholeItems) {
  SeedIDE(kIDEVersion4, kRoot4);
  struct Case {
    const char* before;  // nullptr: the page has no value
    const char* after;
  };
  // A missing value gets the bare class name. An existing one gets the name with a closing ";",
  // and a ";" is put in front if the text lacks one. A class already listed leaves the text alone,
  // but only a whole item counts: "TSandrovelQuery" does not stand for "TSandrovel". An empty
  // value counts as existing, hence "TSandrovel;".
  const Case cases[] = {
      {nullptr, "TSandrovel"},
      {"TTable;TQuery", "TTable;TQuery;TSandrovel;"},
      {"TTable;TQuery;", "TTable;TQuery;TSandrovel;"},
      {"TTable;TSandrovel;TQuery", "TTable;TSandrovel;TQuery"},
      {"TSandrovelQuery;", "TSandrovelQuery;TSandrovel;"},
      {"", "TSandrovel;"},
  };
  const std::string palette = std::string(kUser4) + "\\Palette";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before == nullptr ? "(none)" : c.before);
    Reg().DeleteValue(RegRoot::CurrentUser, palette, "Data Access");
    if (c.before != nullptr) Reg().WriteString(RegRoot::CurrentUser, palette, "Data Access", c.before);
    TPackageInstaller installer;
    installer.AddToPalette(kIDEVersion4, "Data Access", {"TSandrovel"});
    EXPECT_EQ(User(palette, "Data Access"), c.after);
  }
  // Several classes without a value are joined without a final ";"; the version 3 IDE's
  // page stays untouched.
  Reg().DeleteValue(RegRoot::CurrentUser, palette, "Data Access");
  TPackageInstaller().AddToPalette(kIDEVersion4, "Data Access", {"TA", "TB"});
  EXPECT_EQ(User(palette, "Data Access"), "TA;TB");
  // Only version 4 was seeded, so this key would exist only if the installer had created it.
  EXPECT_FALSE(Reg().KeyExists(RegRoot::CurrentUser, std::string(kUser3) + "\\Palette"));
}

TEST_F(PackageInstallerTest, AnIDEWithoutItsUserKeysIsLeftAlone) {
  // Only the machine key is written, so the IDE is detected but has no user keys. Neither call may
  // create them.
  Reg().WriteString(RegRoot::LocalMachine, "SOFTWARE\\Borland\\Delphi\\3.0", "RootDir", kRoot3);
  TPackageInstaller installer;
  installer.AddToPalette(kIDEVersion3, "Data Access", {"TSandrovel"});
  installer.RegisterPackage(kIDEVersion3, "C:\\Sandrovel\\Full\\sndvlD34.dpl", {}, "Sandrovel");
  EXPECT_FALSE(Reg().KeyExists(RegRoot::CurrentUser, "Software\\Borland"));
}

// Registration with both IDEs: the package path, the value name of each IDE's search
// path, and a folder left from an older install that still holds the package.
TEST_F(PackageInstallerTest, RegistersThePackageWithEachIDE) {
  struct Case {
    int index;
    const char* user;
    const char* searchValue;
    const char* package;
  };
  const Case cases[] = {
      {kIDEVersion3, kUser3, "SearchPath", "C:\\Sandrovel\\D3Full\\sndvlD34.dpl"},
      {kIDEVersion4, kUser4, "Search Path", "C:\\Sandrovel\\D4Full\\sndvlD44.bpl"},
  };
  SeedIDE(kIDEVersion3, kRoot3);
  SeedIDE(kIDEVersion4, kRoot4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.searchValue);
    // The bare file name, such as "sndvlD34.dpl", which marks a search path folder as left over
    // when a file of that name is in it.
    const std::string fileName = std::string(c.package).substr(std::string(c.package).rfind('\\') + 1);
    const std::string known = std::string(c.user) + "\\Known Packages";
    const std::string disabled = std::string(c.user) + "\\Disabled Packages";
    const std::string library = std::string(c.user) + "\\Library";
    Reg().WriteString(RegRoot::CurrentUser, known, "$(DELPHI)\\Bin\\dclstd.bpl", "Standard Components");
    // Upper case here and lower case in the list of replaced packages: the match must ignore case.
    // The entry has to go from both the known and the disabled packages.
    Reg().WriteString(RegRoot::CurrentUser, known, "C:\\Old\\OLDPKG.BPL", "Old package");
    Reg().WriteString(RegRoot::CurrentUser, disabled, "C:\\Old\\oldpkg.bpl", "Old package");
    Reg().WriteString(RegRoot::CurrentUser, disabled, "C:\\Other\\other.bpl", "Other");
    // The old install's folder (written with a final backslash) still holds the package;
    // another folder holds a replaced package; the others hold neither.
    WriteFile("C:\\Old Sandrovel\\" + fileName, "old");
    WriteFile("C:\\Old\\oldpkg.bpl", "old");
    // Items are trimmed, then tested. "C:\Old Sandrovel\" holds the package and "C:\Old" holds the
    // replaced one, so both go. "$(DELPHI)\Lib" and "C:\Tools" stay in their order, and the
    // package's folder is added at the end.
    Reg().WriteString(RegRoot::CurrentUser, library, c.searchValue,
                      "$(DELPHI)\\Lib; C:\\Old Sandrovel\\ ;C:\\Old;C:\\Tools");

    TPackageInstaller installer;
    installer.RegisterPackage(c.index, c.package, {"oldpkg.bpl"}, "Sandrovel");
    EXPECT_THAT(Reg().ValueNames(RegRoot::CurrentUser, known),
                UnorderedElementsAre("$(DELPHI)\\Bin\\dclstd.bpl", c.package));
    EXPECT_EQ(User(known, c.package), "Sandrovel");
    EXPECT_THAT(Reg().ValueNames(RegRoot::CurrentUser, disabled), ElementsAre("C:\\Other\\other.bpl"));
    const std::string folder = FolderOf(c.package);
    EXPECT_EQ(User(library, c.searchValue), "$(DELPHI)\\Lib;C:\\Tools;" + folder);

    // Again, with the package installed now: nothing changes.
    WriteFile(c.package, "new");
    // The package's own folder now holds the package file, just as a left-over folder does, yet it
    // must stay on the path and not be added twice. The new description is ignored, because the
    // package is already known.
    installer.RegisterPackage(c.index, c.package, {}, "Another description");
    EXPECT_EQ(User(known, c.package), "Sandrovel");
    EXPECT_EQ(User(library, c.searchValue), "$(DELPHI)\\Lib;C:\\Tools;" + folder);
  }
}

TEST_F(PackageInstallerTest, ASearchPathNeverSetGetsThePackageFolder) {
  SeedIDE(kIDEVersion4, kRoot4);
  TPackageInstaller().RegisterPackage(kIDEVersion4, "C:\\S\\Full\\sndvlD44.bpl", {}, "Sandrovel");
  // No leading ";" appears when there was no path to extend.
  EXPECT_EQ(User(std::string(kUser4) + "\\Library", "Search Path"), "C:\\S\\Full");
}

TEST_F(PackageInstallerTest, ASearchPathOfAnotherTypeCannotBeUpdated) {
  SeedIDE(kIDEVersion4, kRoot4);
  // A number where text belongs. It must not be taken for a path never set, as that would
  // overwrite the user's value.
  Reg().WriteDWord(RegRoot::CurrentUser, std::string(kUser4) + "\\Library", "Search Path", 7);
  TPackageInstaller installer;
  try {
    installer.RegisterPackage(kIDEVersion4, "C:\\S\\Full\\sndvlD44.bpl", {}, "Sandrovel");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to update Library");
  }
  // The known package was registered before the search path was reached.
  EXPECT_EQ(User(std::string(kUser4) + "\\Known Packages", "C:\\S\\Full\\sndvlD44.bpl"), "Sandrovel");
}

TEST_F(PackageInstallerTest, LinksTheHelpFileAndDeletesTheHelpIndex) {
  struct Case {
    const char* name;
    std::string before;
    bool appended;
  };
  const std::string head = ":Title Delphi Help\r\n:Index Delphi=delphi.hlp\r\n;Third-party Help\r\n";
  // A link counts only if it stands below the last third-party line, so one above it is not enough
  // and a second is added. Without that line the whole file counts, down to a link in its first
  // line.
  const Case cases[] = {
      {"not linked", head + ":Link other.hlp\r\n", true},
      {"linked below the third-party line", head + ":Link sndvl.hlp\r\n:Link other.hlp\r\n", false},
      {"linked only above the third-party line", ":Link sndvl.hlp\r\n" + head, true},
      {"linked in the first line of a file without the third-party line", ":Link sndvl.hlp\r\n:Link a.hlp", false},
      {"empty file", "", true},
      {"LF line ends", ":Link other.hlp\n", true},
  };
  SeedIDE(kIDEVersion3, kRoot3);
  SeedIDE(kIDEVersion4, kRoot4);
  for (int index : {kIDEVersion3, kIDEVersion4}) {
    TPackageInstaller installer;
    const std::string config = installer.GetVersionInfo(index).HelpConfigFile;
    // The help index lies beside the configuration file under the same name: "Delphi3.cfg" gives
    // "Delphi3.gid".
    const std::string gid = config.substr(0, config.rfind('.')) + ".gid";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (index == kIDEVersion3 ? " (version 3)" : " (version 4)"));
      WriteFile(config, c.before);
      WriteFile(gid, "index");
      // The result is 1 whether the line was added or was already there.
      EXPECT_EQ(installer.LinkHelpFile(index, "sndvl.hlp"), 1);
      // When nothing is added the file must stay as it was, even a last line without a line end.
      std::string expected = c.before;
      if (c.appended) {
        // The file is written back with CR LF after every line.
        expected.clear();
        std::string line;
        for (char ch : c.before) {
          if (ch == '\n') {
            // Drops the CR of a CR LF pair, so the line end added next is not doubled. ":Link
            // other.hlp" with a bare LF comes out with CR LF.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            expected += line + "\r\n";
            line.clear();
          } else {
            line += ch;
          }
        }
        // A last line without a line end still counts and gets one, so the new link starts on a
        // line of its own.
        if (!line.empty()) expected += line + "\r\n";
        expected += ":Link sndvl.hlp\r\n";
      }
      EXPECT_EQ(ReadFile(config), expected);
      // The index is deleted even if the link was already in place.
      EXPECT_FALSE(machine->Exists(gid));
    }
  }
}

TEST_F(PackageInstallerTest, HelpLinkWithoutAConfigurationFileIsMinusOne) {
  SeedIDE(kIDEVersion4, kRoot4);
  TPackageInstaller installer;
  // -1 tells a missing configuration file apart from the 1 of a file that is linked.
  EXPECT_EQ(installer.LinkHelpFile(kIDEVersion4, "sndvl.hlp"), -1);
  // An IDE that is not there has no configuration file either.
  EXPECT_EQ(installer.LinkHelpFile(kIDEVersion3, "sndvl.hlp"), -1);
}

// Registration with an IDE as the user left it, then the uninstall by the noted changes:
// the IDE's settings and help configuration are as before, byte for byte (the help
// index aside: the IDE rebuilds it), whatever the user had in them.
TEST_F(PackageInstallerTest, TheNotedChangesLetTheUninstallPutTheIDEBackAsItWas) {
  struct Case {
    const char* name;
    const char* searchPath;  // nullptr: never set
    const char* palette;     // nullptr: the page has no value
    std::string helpConfig;
    std::vector<std::string> replace;
  };
  // The cases differ in what there is to take back. A value that was never set must be missing
  // again, while an empty palette value must return as empty. Where the class, folder or link was
  // there before the install, it belongs to the user and has to survive the uninstall.
  const Case cases[] = {
      {"a used IDE", "$(DELPHI)\\Lib;C:\\Mine", "TTable;TQuery", ":Index D=delphi.hlp\r\n:Link mine.hlp\r\n", {}},
      {"a fresh IDE", nullptr, nullptr, "", {}},
      {"an old package replaced", "$(DELPHI)\\Lib;C:\\Old", "TSandrovel;TTable", ":Link sndvl.hlp\r\n:Link a.hlp\r\n",
       {"oldpkg.bpl"}},
      {"already linked and on the path", "C:\\S\\Full", "", ";Third-party Help\r\n:Link sndvl.hlp\r\n", {}},
  };
  const std::string uninstallKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sandrovel";
  const std::string package = "C:\\S\\Full\\sndvlD44.bpl";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the files and keys of the previous case, so an old package or help file cannot leak
    // into this one.
    for (const char* folder : {"C:\\Old", "C:\\Program Files\\Borland"}) {
      std::filesystem::remove_all(machine->HostPath(folder));
    }
    Reg().DeleteKey(RegRoot::LocalMachine, "SOFTWARE\\Borland");
    Reg().DeleteKey(RegRoot::CurrentUser, "Software\\Borland");
    SeedIDE(kIDEVersion4, kRoot4);
    Reg().WriteString(RegRoot::CurrentUser, std::string(kUser4) + "\\Known Packages", "$(DELPHI)\\Bin\\dclstd.bpl", "Std");
    Reg().WriteString(RegRoot::CurrentUser, std::string(kUser4) + "\\Known Packages", "C:\\Old\\oldpkg.bpl", "Old");
    Reg().WriteString(RegRoot::CurrentUser, std::string(kUser4) + "\\Disabled Packages", "C:\\Old\\oldpkg.bpl", "Old");
    WriteFile("C:\\Old\\oldpkg.bpl", "old");
    if (c.searchPath != nullptr) {
      Reg().WriteString(RegRoot::CurrentUser, std::string(kUser4) + "\\Library", "Search Path", c.searchPath);
    }
    if (c.palette != nullptr) {
      Reg().WriteString(RegRoot::CurrentUser, std::string(kUser4) + "\\Palette", "Data Access", c.palette);
    }
    // No help index is written beside it, because linking deletes the index and the comparison
    // below would then fail.
    WriteFile(std::string(kRoot4) + "\\Help\\delphi4.ohl", c.helpConfig);
    // Taken after the seeding and before the installer runs, so it holds the user's state alone.
    const std::vector<std::string> before = MachineSnapshot(*machine);

    TPackageInstaller installer;
    installer.AddToPalette(kIDEVersion4, "Data Access", {"TSandrovel"});
    installer.RegisterPackage(kIDEVersion4, package, c.replace, "Sandrovel");
    installer.LinkHelpFile(kIDEVersion4, "sndvl.hlp");
    EXPECT_EQ(User(std::string(kUser4) + "\\Known Packages", package), "Sandrovel");
    // The installer only keeps its changes in memory. The uninstall finds them through this key,
    // so anything left out here would stay in the IDE.
    for (const TRecordedValueChange& change : installer.ValueChanges()) RecordValueChange(uninstallKey, change);
    for (const TAddedLine& added : installer.AddedLines()) RecordAddedLine(uninstallKey, added.file, added.line);
    machine->FlushAll();

    const TUninstallReport report = UninstallProduct("Sandrovel");
    EXPECT_THAT(report.problems, ::testing::IsEmpty());
    EXPECT_THAT(report.changedKept, ::testing::IsEmpty());
    // Nothing may be left over either, including the entries recorded for the uninstall.
    EXPECT_EQ(MachineSnapshot(*machine), before);
  }
}

// What the user changed in the IDE after the install stays: a folder of their own
// added to the search path keeps the whole path, another package added keeps its value.
TEST_F(PackageInstallerTest, TheUninstallKeepsWhatTheUserChangedAfterTheInstall) {
  SeedIDE(kIDEVersion4, kRoot4);
  const std::string library = std::string(kUser4) + "\\Library";
  const std::string known = std::string(kUser4) + "\\Known Packages";
  Reg().WriteString(RegRoot::CurrentUser, library, "Search Path", "$(DELPHI)\\Lib");
  const std::string uninstallKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sandrovel";
  TPackageInstaller installer;
  installer.RegisterPackage(kIDEVersion4, "C:\\S\\sndvlD44.bpl", {}, "Sandrovel");
  for (const TRecordedValueChange& change : installer.ValueChanges()) RecordValueChange(uninstallKey, change);
  // The install left "$(DELPHI)\Lib;C:\S", and the user's folder is added behind it. The value no
  // longer matches the recorded one, so the uninstall leaves it whole instead of cutting "C:\S"
  // out.
  Reg().WriteString(RegRoot::CurrentUser, library, "Search Path", "$(DELPHI)\\Lib;C:\\S;C:\\Mine");
  Reg().WriteString(RegRoot::CurrentUser, known, "C:\\Mine\\mine.bpl", "Mine");

  const TUninstallReport report = UninstallProduct("Sandrovel");
  // A value kept for this reason is reported by its key, with the value name in brackets.
  EXPECT_THAT(report.changedKept, ElementsAre("\\software\\Borland\\Delphi\\4.0\\Library [Search Path]"));
  EXPECT_EQ(User(library, "Search Path"), "$(DELPHI)\\Lib;C:\\S;C:\\Mine");
  // Each package is a value of its own, so the product's entry can go without touching the one the
  // user added.
  EXPECT_THAT(Reg().ValueNames(RegRoot::CurrentUser, known), ElementsAre("C:\\Mine\\mine.bpl"));
}

TEST(PackageInstallerListsTest, SplitAndJoin) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  // Items are trimmed. A final ";" adds no empty item, but one at the start or a doubled one does,
  // so "a;b;" has two items and "a;;b" has three.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {" a ; b ", {"a", "b"}},
      {"a;b;", {"a", "b"}},
      {"a;;b", {"a", "", "b"}},
      {";a", {"", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitList(';', c.text), c.items);
  }
  EXPECT_EQ(JoinList({"a", "", "b"}, ';'), "a;;b");
  EXPECT_EQ(JoinList({}, ';'), "");
  EXPECT_EQ(FolderOf("C:\\A\\B\\x.bpl"), "C:\\A\\B");
  // Doubled backslashes before the file name are dropped as well, so the folder never ends with
  // one here. A bare file name has an empty folder.
  EXPECT_EQ(FolderOf("C:\\A\\\\x.bpl"), "C:\\A");
  EXPECT_EQ(FolderOf("x.bpl"), "");
}

}  // namespace
