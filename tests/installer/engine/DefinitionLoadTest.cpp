// Install definitions written and read back: the standard specifiers and each
// container's own specifier come back once under their names, references and presets
// follow the loading rules, empty install types read as full, and the first file read
// resets the table of archive identifiers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/FormReader.h"
#include "platform/core/FormWriter.h"
#include "tests/installer/engine/InstallFixtureSupport.h"

namespace {

// The root component that definitions here are written from and read into. Both handlers append to
// one list, so a test can see which event ran, for which file and in what order.
class TDefinitionForm : public TComponent {
 public:
  using TComponent::TComponent;
  std::string_view ClassName() const override { return "TDefinitionForm"; }
  // The second argument is dropped: a call with Readme, 50 and 25 leaves "Readme 25".
  void DirStatus(TCustomInstallFile* file, int, int total) { statuses.push_back(file->Name() + " " + std::to_string(total)); }
  void BeforeFile(TCustomInstallFile* file) { statuses.push_back("before " + file->Name()); }
  std::vector<std::string> statuses;
};

// Each test gets its own machine folder, and the classes are registered before its body runs,
// because the reader has to turn the class names in a definition's text into components.
class DefinitionLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterInstallFileClasses();
    // Registering the form by name lets it be the root of a definition. Each handler entry pairs
    // the name used in the text with a function that binds the event to one particular form. The
    // binding holds that form by reference, so a bound event must not be called once the form is
    // gone.
    TClassBuilder<TDefinitionForm>("TDefinitionForm", "TComponent")
        .Creatable()
        .Handler<void(TCustomInstallFile*, int, int)>(
            "DirStatus", [](TDefinitionForm& f) { return [&f](TCustomInstallFile* x, int a, int b) { f.DirStatus(x, a, b); }; })
        .Handler<void(TCustomInstallFile*)>(
            "BeforeFile", [](TDefinitionForm& f) { return [&f](TCustomInstallFile* x) { f.BeforeFile(x); }; });
  }
  TemporaryMachineFolder machine;
};

TEST_F(DefinitionLoadTest, AWrittenDefinitionReadsBackWithEachSpecifierOnce) {
  std::string text;
  {
    // This form lives only in the inner block. Its specifiers must go with it, otherwise the count
    // after the block would not be zero and the read below would not start from an empty list.
    TDefinitionForm form;
    auto* dir = new TInstallDirectory(&form);
    dir->SetName("ProgramDir");
    dir->SetDescription("Program");
    dir->SetDestDirType(StandardPathSpecifiers()->FindSpecifier<TpsProgramFiles>());
    dir->SetDestDir("\\Quellant");
    auto* docs = new TInstallDirectory(&form);
    docs->SetName("DocsDir");
    docs->SetContainer(dir);
    docs->SetDestDir("\\Docs");
    // A folder cannot take another container's own specifier as its destination type, even when
    // that container is its parent. The refused call leaves the type as it was, which the check on
    // DestDirType after the read relies on.
    EXPECT_THROW(docs->SetDestDirType(dir->OwnPathSpecifier()), IEPathSpecifier);
    auto* file = new TInstallFile(&form);
    file->SetName("ReadmeTxt");
    file->SetContainer(docs);
    file->SetIncludeFromDir("C:\\Build");
    file->SetFileName("README.TXT");
    file->SetInstallTypes({});
    EXPECT_EQ(file->InstallTypes(), TInstallTypeSet{itFull});
    text = WriteComponentText(form);
  }
  EXPECT_TRUE(PathSpecifiers()->Count() == 0) << PathSpecifiers()->Count();

  TDefinitionForm form;
  ReadComponentText(text, &form);
  int specifiers = 0;
  for (int i = 0; i < form.ComponentCount(); ++i) {
    specifiers += dynamic_cast<TCustomPathSpecifier*>(form.Components(i)) != nullptr ? 1 : 0;
  }
  // The 14 standard specifiers plus one own specifier for each of the two folders. A higher number
  // would mean that reading added a specifier beside one that was already made.
  EXPECT_EQ(specifiers, 16) << text;
  auto* dir = dynamic_cast<TInstallDirectory*>(form.FindComponent("ProgramDir"));
  auto* docs = dynamic_cast<TInstallDirectory*>(form.FindComponent("DocsDir"));
  auto* file = dynamic_cast<TInstallFile*>(form.FindComponent("ReadmeTxt"));
  ASSERT_TRUE(dir && docs && file);
  ASSERT_NE(dir->OwnPathSpecifier(), nullptr);
  EXPECT_EQ(dir->OwnPathSpecifier()->Name(), "psFileContainer");
  // Both folders' specifiers want the same base name, so the second one gets a number appended.
  EXPECT_EQ(docs->OwnPathSpecifier()->Name(), "psFileContainer1");
  EXPECT_EQ(docs->Container(), dir);
  // DocsDir was never given a destination type, so this is the default, and it must be the
  // specifier belonging to the form that was read.
  EXPECT_EQ(docs->DestDirType(), form.FindComponent("psContainerDestDir"));
  EXPECT_EQ(file->Container(), docs);
  EXPECT_EQ(file->DestName(), "README.TXT");
  EXPECT_EQ(file->InstallTypes(), TInstallTypeSet{itFull});
  // The path is built from the outside in: the program files folder, "\Quellant" from ProgramDir,
  // "\Docs" from DocsDir, then the file name, as no separate destination name was set.
  EXPECT_EQ(file->GetTargetPath(), AddBackslash(GetProgramFilesDir()) + "Quellant\\Docs\\README.TXT");
  EXPECT_EQ(StandardPathSpecifiers()->Count(), 14);
}

TEST_F(DefinitionLoadTest, AStreamedContainerSpecifierReplacesTheOneItsContainerMade) {
  TDefinitionForm form;
  auto* dir = new TInstallDirectory(&form);
  dir->SetName("ProgramDir");
  TpsFileContainer* made = dir->OwnPathSpecifier();
  ASSERT_NE(made, nullptr);
  auto* streamed = new TpsFileContainer(&form);
  // The container's first specifier already holds this name, so a plain rename would collide. Once
  // the container is set as well, the first one has been replaced, and the pointer kept in made
  // must not be used again.
  streamed->SetNameTakingOver("psFileContainer");
  streamed->SetFileContainer(dir);
  EXPECT_EQ(dir->OwnPathSpecifier(), streamed);
  EXPECT_EQ(form.FindComponent("psFileContainer"), streamed);
  EXPECT_EQ(form.FindComponent("nameClash"), nullptr);  // the one it took the name from is gone
  // The container takes its specifier with it.
  delete dir;
  EXPECT_EQ(form.FindComponent("psFileContainer"), nullptr);
  // With neither an owner nor a container, the short name falls back to a fixed text.
  TpsFileContainer orphan(nullptr);
  EXPECT_EQ(orphan.GetShortName(), "Path specifier for unknown file container");
}

TEST_F(DefinitionLoadTest, IdentifiersComeFromTheDefinitionAndAreReusedAfterAFileGoes) {
  TDefinitionForm form;
  auto* dir = new TInstallDirectory(&form);
  dir->SetName("ProgramDir");
  auto* a = new TInstallFile(&form);
  auto* b = new TInstallFile(&form);
  EXPECT_NE(a->UniqueID(), b->UniqueID());
  // Noted before the delete, since the file cannot be asked afterwards.
  const int freed = a->UniqueID();
  delete a;
  auto* c = new TInstallFile(&form);
  EXPECT_EQ(c->UniqueID(), freed);
  // An identifier outside the accepted range is refused with an exception.
  EXPECT_THROW(c->SetUniqueID(2000), IECustomInstallFile);

  const std::string text =
      "object Definition: TDefinitionForm\n"
      "  object Loaded7: TInstallFile\n"
      "    UniqueID = 7\n"
      "  end\n"
      "end\n";
  // The first form and its files still exist during this read, yet the loaded file must get
  // exactly the 7 its text names.
  TDefinitionForm read;
  ReadComponentText(text, &read);
  auto* loaded = dynamic_cast<TInstallFile*>(read.FindComponent("Loaded7"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->UniqueID(), 7);
}

}  // namespace

namespace {

// In a designer new files start on their container's archive; a definition read there
// keeps that only where it names an archive type itself.
TEST_F(DefinitionLoadTest, ArchiveTypesPresetInADesignerSurviveOnlyWhenAssigned) {
  TDefinitionForm form;
  // Design mode has to be on before the file is created, because the preset is applied to new
  // files at that point.
  form.SetDesigning(true);
  auto* fresh = new TInstallFile(&form);
  EXPECT_EQ(fresh->ArchiveFileType(), StandardPathSpecifiers()->FindSpecifier<TpsContainerArchiveFile>());
  auto* dir = new TInstallDirectory(&form);
  EXPECT_EQ(dir->Description(), "Install Directory 1");
  // The form is used again for the read because it is in design mode, so the two trial components
  // are removed first.
  delete fresh;
  delete dir;

  const std::string text =
      "object Definition: TDefinitionForm\n"
      "  object Plain: TInstallFile\n"
      "  end\n"
      "  object OnMain: TInstallFile\n"
      "    ArchiveFileType = psMainArchiveFile\n"
      "  end\n"
      "end\n";
  ReadComponentText(text, &form);
  auto* plain = dynamic_cast<TInstallFile*>(form.FindComponent("Plain"));
  auto* onMain = dynamic_cast<TInstallFile*>(form.FindComponent("OnMain"));
  ASSERT_TRUE(plain && onMain);
  // The text names no archive type for Plain, so the designer's preset must not remain after
  // loading.
  EXPECT_EQ(plain->ArchiveFileType(), nullptr);
  EXPECT_EQ(onMain->ArchiveFileType(), form.FindComponent("psMainArchiveFile"));
}

}  // namespace

namespace {

TEST_F(DefinitionLoadTest, EventsOfContainersAndFilesAreBoundByName) {
  const std::string text =
      "object Definition: TDefinitionForm\n"
      "  object ProgramDir: TInstallDirectory\n"
      "    OnStatus = DirStatus\n"
      "  end\n"
      "  object Readme: TInstallFile\n"
      "    Container = ProgramDir\n"
      "    OnBeforeInstall = BeforeFile\n"
      "  end\n"
      "end\n";
  TDefinitionForm form;
  ReadComponentText(text, &form);
  auto* dir = dynamic_cast<TInstallDirectory*>(form.FindComponent("ProgramDir"));
  auto* file = dynamic_cast<TInstallFile*>(form.FindComponent("Readme"));
  ASSERT_TRUE(dir && file);
  ASSERT_TRUE(dir->OnStatus);
  // The events are fired by hand, without an install, so only the binding from name to handler is
  // tested.
  dir->OnStatus(file, 50, 25);
  file->OnBeforeInstall(file);
  EXPECT_EQ(form.statuses, (std::vector<std::string>{"Readme 25", "before Readme"}));
  // Writing needs the handler's name again, so a bound event has to keep the name as well as the
  // function it calls.
  const std::string written = WriteComponentText(form);
  EXPECT_NE(written.find("OnStatus = DirStatus"), std::string::npos) << written;
  EXPECT_NE(written.find("OnBeforeInstall = BeforeFile"), std::string::npos) << written;
}

}  // namespace
