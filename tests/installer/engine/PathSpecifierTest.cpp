// Path specifiers: the standard ones made once per definition under their standard
// names, the folder paths without a trailing backslash, the macro expansion, the checks
// that refuse objects a specifier cannot serve, and the main archive's path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/engine/cmp_TPathSpecifier.h"
#include "platform/machine/MachineFolder.h"
#include "tests/installer/engine/InstallFixtureSupport.h"

namespace {

// The names come in the owner's order, so comparing the result with a list also checks the order
// in which components were added.
std::vector<std::string> ComponentNames(const TComponent& owner) {
  std::vector<std::string> names;
  for (int i = 0; i < owner.ComponentCount(); ++i) names.push_back(owner.Components(i)->Name());
  return names;
}

// The order is part of the expectation, as the first test compares this list element by element
// with the form's components.
const std::vector<std::string> kStandardNames = {
    "psBDEDLL",     "psCommonFiles",   "psContainerArchiveFile", "psContainerDestDir", "psDesktopMenu",
    "psInstallSource", "psMainInstall", "psProgramFiles",        "psProgramMenu",      "psStartMenu",
    "psStartupMenu", "psSystem",       "psMainArchiveFile",      "psWindow"};

class PathSpecifierTest : public ::testing::Test, public InstallFixture {};

TEST_F(PathSpecifierTest, AFormGetsTheFourteenStandardSpecifiersOnce) {
  // The first directory brings the fourteen standard specifiers with it. The second must find them
  // present and add only itself and its own specifier.
  new TInstallDirectory(form);
  new TInstallDirectory(form);
  std::vector<std::string> expected = kStandardNames;
  // Neither directory is named, so each shows up as an empty name followed by its own specifier,
  // whose name is numbered from the second one on. The form thus holds 14 + 4 = 18 components.
  expected.insert(expected.end(), {"", "psFileContainer", "", "psFileContainer1"});
  EXPECT_EQ(ComponentNames(*form), expected);
  EXPECT_EQ(StandardPathSpecifiers()->Count(), 14);
  // The first standard specifier made is the one found for the base class.
  EXPECT_EQ(StandardPathSpecifiers()->FindSpecifier<TStandardPathSpecifier>()->Name(), "psBDEDLL");
}

TEST_F(PathSpecifierTest, AFormThatHasOneStandardSpecifierGetsOnlyTheOthers) {
  auto* system = new TpsSystem(form);
  // The new name shows that an existing specifier is recognised by its type: a search for
  // "psSystem" would miss it and make a second one.
  system->SetName("MySystem");
  new TInstallDirectory(form);
  int systems = 0;
  for (int i = 0; i < form->ComponentCount(); ++i) systems += dynamic_cast<TpsSystem*>(form->Components(i)) ? 1 : 0;
  EXPECT_EQ(systems, 1);
  EXPECT_EQ(form->FindComponent("psSystem"), nullptr);
  EXPECT_NE(form->FindComponent("psWindow"), nullptr);
  // The specifier made by hand counts as one of the fourteen, so thirteen were added.
  EXPECT_EQ(StandardPathSpecifiers()->Count(), 14);
}

TEST_F(PathSpecifierTest, FolderPathsLoseTheirTrailingBackslash) {
  // The Windows folder is a drive root here, the case where a kept backslash would show: "C:\"
  // joined with "\MyApp" must give "C:\MyApp" with a single separator.
  machine->SetSystemFolders("C:\\", "C:\\WINNT\\SYSTEM32\\", "C:\\TEMP");
  auto* dir = new TInstallDirectory(form);
  dir->SetDestDirType(Specifier<TpsWindow>());
  dir->SetDestDir("\\MyApp");
  EXPECT_EQ(dir->GetFullDestDir(), "C:\\MyApp");
  dir->SetDestDirType(Specifier<TpsSystem>());
  // With an empty folder below it, the result is the specifier's path alone, so a trailing
  // backslash left on it would be seen.
  dir->SetDestDir("");
  EXPECT_EQ(dir->GetFullDestDir(), "C:\\WINNT\\SYSTEM32");
  // The database engine's folder: the registry's first entry, else below program files.
  std::string path;
  // No component is passed, as this path depends on the machine alone and not on the object that
  // asks.
  Specifier<TpsBDEDLL>()->GetPath(nullptr, path);
  EXPECT_EQ(path, AddBackslash(GetProgramFilesDir()) + "Borland\\Common Files\\BDE");
  machine->Registry().WriteValue(RegRoot::LocalMachine, "Software\\Borland\\Database Engine", "DLLPath",
                                 RegValue::String("D:\\BDE;E:\\OTHER"));
  Specifier<TpsBDEDLL>()->GetPath(nullptr, path);
  EXPECT_EQ(path, "D:\\BDE");
}

// The text is read from left to right, a percent sign together with the character after it. In
// "%%%p" the first pair gives "%" and the second the path, while in "%%p" the pair is used up and
// the p stays plain. A percent sign before another letter is dropped and the letter kept, and one
// at the very end is dropped too.
TEST(PathMacro, ExpandsPercentPAndDoubledPercents) {
  const struct {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"100%%", "100%"}, {"%p", "C:\\App"},          {"%P\\bin", "C:\\App\\bin"}, {"a%", "a"},
      {"%x", "x"},       {"%%p", "%p"},              {"%%%p", "%C:\\App"},      {"", ""},
      {"plain", "plain"}, {"%p;%p", "C:\\App;C:\\App"},
  };
  for (const auto& c : cases) EXPECT_EQ(TPathSpecifier::ExpandPathMacro(c.text, "C:\\App"), c.expanded) << c.text;
}

TEST_F(PathSpecifierTest, ChecksRefuseObjectsTheSpecifierCannotServe) {
  // Each object misses something different: Loose has no container, Plain is not an install
  // object, and the form has no install component at all.
  auto* dir = new TInstallDirectory(form);
  dir->SetName("Docs");
  auto* loose = new TInstallFile(form);
  loose->SetName("Loose");
  auto* plain = new TComponent(form);
  plain->SetName("Plain");
  auto* group = new TInstallGroup(form);
  group->SetName("Group1");
  // The same object can be refused for different reasons, so each row pairs one specifier and one
  // component with the exact text expected.
  const struct {
    TCustomPathSpecifier* specifier;
    TComponent* component;
    const char* message;
  } cases[] = {
      {Specifier<TpsContainerDestDir>(), plain, "Plain must be a TInstallObject to use the psContainerDestDir path specifier"},
      {Specifier<TpsContainerDestDir>(), loose, "Cannot use ddContainerDestDir for Loose unless you assign a Container"},
      {Specifier<TpsContainerArchiveFile>(), loose,
       "Cannot use ddContainerArchiveFile for Loose unless you assign a Container"},
      {Specifier<TpsMainInstall>(), loose, "There is no TInstall component so the path specifier could not be expanded for Loose"},
      {Specifier<TpsMainArchiveFile>(), loose,
       "There is no TInstall component so the path specifier could not be expanded for Loose"},
      {dir->OwnPathSpecifier(), group, "A file container cannot reference another file container or group"},
      {dir->OwnPathSpecifier(), loose, "A file container cannot reference another file container or group"},
  };
  for (const auto& c : cases) {
    try {
      // The next line is reached only when the check lets the object through. It reports the row
      // by its message and the loop goes on to the others.
      c.specifier->Check(c.component);
      ADD_FAILURE() << c.message;
    } catch (const IEPathSpecifier& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A destination that fails its check is not taken.
  EXPECT_THROW(loose->SetDestDirType(Specifier<TpsContainerDestDir>()), IEPathSpecifier);
  // The check comes before the assignment, so the former value, here none, survives the refused
  // call.
  EXPECT_EQ(loose->DestDirType(), nullptr);
}

TEST_F(PathSpecifierTest, TheContainerFolderDescribesTheContainer) {
  auto* install = new TTestInstall(form);
  auto* dir = new TInstallDirectory(form);
  dir->SetDescription("Documents");
  dir->SetContainer(install);
  auto* file = new TInstallFile(form);
  TpsContainerDestDir* containerDir = Specifier<TpsContainerDestDir>();
  // Without a container there is nothing to name, so the text is a general one. Once the file lies
  // in a directory, the same specifier describes that directory.
  EXPECT_EQ(containerDir->GetDescriptionFor(file), "Path of the group (container)");
  file->SetContainer(dir);
  EXPECT_EQ(containerDir->GetDescriptionFor(file), "Path of the <Documents> directory");
  EXPECT_EQ(containerDir->GetShortNameFor(file), "<Documents>");
  // The specifier answers for the object it is asked about: the file's container is the directory,
  // but the directory's container is the install itself.
  EXPECT_EQ(containerDir->GetDescriptionFor(dir), "Main installation directory");
  EXPECT_EQ(dir->OwnPathSpecifier()->GetShortName(), "<Documents>");
  EXPECT_EQ(dir->OwnPathSpecifier()->GetDescription(), "Path into which Documents will be installed");

  // Destinations chain through the containers: install, directory, file.
  install->SetDestDirType(Specifier<TpsProgramFiles>());
  install->SetDestDir("\\Quellant");
  dir->SetDestDir("\\Docs");
  // The test never gives the directory a destination type, so this is the one it has without being
  // told.
  EXPECT_EQ(dir->DestDirType(), containerDir);
  // The file has no folder of its own and takes the directory's, which in turn starts from the
  // install's. The leading backslashes do not double, and a target path ends with one.
  EXPECT_EQ(file->GetTargetPath(), AddBackslash(GetProgramFilesDir()) + "Quellant\\Docs\\");
  std::string path;
  Specifier<TpsMainInstall>()->GetPath(file, path);
  EXPECT_EQ(path, AddBackslash(GetProgramFilesDir()) + "Quellant");
  // The install cannot use a specifier that stands for its own folder, as the path would then
  // refer to itself.
  EXPECT_THROW(Specifier<TpsMainInstall>()->Check(install), IEPathSpecifier);
}

TEST_F(PathSpecifierTest, TheMainArchiveLiesInTheDiskFolderOrTheSourceFolder) {
  auto* install = new TTestInstall(form);
  TpsMainArchiveFile* archive = Specifier<TpsMainArchiveFile>();
  std::string path;
  archive->GetPath(install, path);
  EXPECT_EQ(path, "A:\\files.1");
  // The folder is given without a trailing backslash, and the separator has to be added before the
  // file name.
  archive->DiskFolder = "B:\\DISK2";
  archive->GetPath(install, path);
  EXPECT_EQ(path, "B:\\DISK2\\files.1");

  std::optional<std::string> selfExtract = "Setup.exe";
  // The lambda holds a reference to selfExtract, so the assignment further down changes the answer
  // without setting the hook again.
  InstallServices().selfExtractName = [&] { return selfExtract; };
  archive->GetPath(install, path);
  // A self-extracting name replaces both parts: the file is no longer files.1, and the path is
  // back on A: although DiskFolder is still set.
  EXPECT_EQ(path, "A:\\Setup.exe");
  // A name made only of blanks counts as missing and raises the error instead of giving a path.
  selfExtract = "   ";
  try {
    archive->GetPath(install, path);
    ADD_FAILURE();
  } catch (const IEInstall& e) {
    EXPECT_STREQ(e.what(),
                 "You forgot to pass in the name of the self-extracting executable. Usage example: \"-eSetup.exe\"");
  }
}

TEST_F(PathSpecifierTest, ListsRefuseNilAndFindOnlyLiveSpecifiers) {
  TPathSpecifierList list;
  EXPECT_THROW(list.Add(nullptr), IEPathSpecifierList);
  // A search that finds nothing throws rather than returning null, and with another exception type
  // than the refused Add above.
  EXPECT_THROW(list.FindSpecifier<TpsSystem>(), IEPathSpecifier);
  auto* own = new TPathSpecifier(form);
  EXPECT_EQ(own->GetDescription(), "My cool new path specifier");
  // The handler's path ends in a backslash, yet joining "Sub" to it below must not produce a
  // second one.
  own->OnGetPath = [](TComponent*, std::string& path) { path = "Q:\\Elsewhere\\"; };
  auto* dir = new TInstallDirectory(form);
  dir->SetDestDirType(own);
  dir->SetDestDir("Sub");
  EXPECT_EQ(dir->GetFullDestDir(), "Q:\\Elsewhere\\Sub");
  // Deleting the specifier has to clear the directory's reference to it, or the next path would be
  // asked of a dead object. What is left is the plain folder "Sub".
  delete own;
  EXPECT_EQ(dir->DestDirType(), nullptr);
  EXPECT_EQ(dir->GetFullDestDir(), "Sub");
}

}  // namespace
