// File containers: progress totals of a pass and the relay of every notice up to the
// install component, the checks of notice parameters, notices outside a pass, groups'
// containers, the compress options, files whose sources went missing, the helpers by
// class, status texts, and definitions read back (specifiers, presets, identifiers).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/FormReader.h"
#include "platform/core/FormWriter.h"
#include "tests/installer/engine/InstallFixtureSupport.h"

namespace {

// An install object of type 2000 that records what it hears.
class TListener : public TInstallObject {
 public:
  // The vector is kept by reference, so it has to exist for as long as the listener can still hear
  // a notice.
  TListener(TComponent* owner, std::vector<std::string>& heard) : TInstallObject(owner), heard_(heard) {}
  TRegisteredType RegisteredType() const override { return TRegisteredType::Dialog; }
  // Writes one line per notice: the sender's name, the event's code and, for three events, a value
  // from the payload. Progress of Install1 at the end of a pass reads "Install1 <code> 100/100",
  // the file's percentage before the container's. The param is cast by event id, so it is left
  // alone for events without a branch here.
  void HandleInstallEvent(TInstallContainer* sender, TInstallEvent id, void* param) override {
    std::string line = sender->Name() + " " + CodeText(id);
    if (id == TInstallEvent::ShowStatus) line += " " + EventPayload<TInstallEvent::ShowStatus>(param)->Text;
    if (id == TInstallEvent::DownloadStatus) {
      line += " " + std::to_string(EventPayload<TInstallEvent::DownloadStatus>(param)->PercentDone);
    }
    if (id == TInstallEvent::FileStatus) {
      TFileStatusParameter* status = EventPayload<TInstallEvent::FileStatus>(param);
      line += " " + std::to_string(status->FilePercentDone) + "/" + std::to_string(status->ContainerPercentDone);
    }
    heard_.push_back(line);
  }

 private:
  std::vector<std::string>& heard_;
};

// Gives each test an install component with one directory, ProgramDir. Sources lie under
// C:\Build\Product and the archive is files.1 in C:\Build\Dist. The components get the form as
// owner and are not deleted by the tests.
class FileContainerTest : public ::testing::Test, public InstallFixture {
 protected:
  void SetUp() override {
    install = new TTestInstall(form);
    install->SetDestDirType(Specifier<TpsProgramFiles>());
    install->SetDestDir("\\Quellant");
    install->SetArchiveFile("C:\\Build\\Dist\\files.1");
    dir = NewDirectory("ProgramDir", "Program", install);
  }
  TInstallDirectory* NewDirectory(const char* name, const char* description, TInstallContainer* container) {
    auto* d = new TInstallDirectory(form);
    d->SetName(name);
    d->SetDescription(description);
    d->SetContainer(container);
    return d;
  }
  // Writes a source of exactly size bytes, so tests can work out totals by hand. Names count up in
  // order of creation (f1, f2 and so on), and expected texts such as "f2 100 0" depend on that
  // order.
  TInstallFile* AddFile(TInstallContainer* container, const std::string& name, std::size_t size) {
    Put("C:\\Build\\Product\\" + name, std::string(size, 'x'));
    auto* file = new TInstallFile(form, container, "C:\\Build\\Product\\" + name);
    file->SetName("f" + std::to_string(++files));
    return file;
  }
  // Compresses before installing, because an ordinary file is installed from the archive that the
  // compress pass writes.
  void Run() {
    install->Compress({coForceNetFilesLocal});
    InstallOnly();
  }
  // Installs from an archive that already exists. Tests that must act between the two passes, such
  // as placing a target file first, call Compress and this separately. The running flag is cleared
  // on a throw as well, and the exception goes on to the test.
  void InstallOnly() {
    SetInstallRunning(true);
    try {
      install->Process();
    } catch (...) {
      SetInstallRunning(false);
      throw;
    }
    SetInstallRunning(false);
  }
  TTestInstall* install = nullptr;
  TInstallDirectory* dir = nullptr;
  int files = 0;
};

// The four files add up to 30000 + 10000 + 20000 + 40000 = 100000 bytes, with B.BIN counted
// through the subdirectory. One file is kept by owNever and one is dropped by EAbort, yet both
// count as done; otherwise the percentages would stop short of 100.
TEST_F(FileContainerTest, ProgressTotalsCountEveryFileAndClimbToTheInstall) {
  TInstallDirectory* sub = NewDirectory("HelpDir", "Help", dir);
  AddFile(dir, "A.BIN", 30000);
  AddFile(sub, "B.BIN", 10000);
  TInstallFile* kept = AddFile(dir, "C.BIN", 20000);
  kept->SetOverwriteMode(TOverwriteType::owNever);
  TInstallFile* skipped = AddFile(dir, "D.BIN", 40000);
  skipped->OnBeforeInstall = [](TCustomInstallFile*) { throw EAbort("not this one"); };
  install->Compress({coForceNetFilesLocal});
  // The target has to exist before the install pass, or owNever would have nothing to keep.
  Put(kept->GetTargetPath(), "keep me");

  std::vector<int> dirPercents, installPercents, subPercents;
  dir->OnStatus = [&](TCustomInstallFile*, int, int total) { dirPercents.push_back(total); };
  sub->OnStatus = [&](TCustomInstallFile*, int, int total) { subPercents.push_back(total); };
  install->OnStatus = [&](TCustomInstallFile*, int, int total) { installPercents.push_back(total); };
  std::vector<std::string> heard;
  new TListener(form, heard);
  // The listener just created is the last component of the form, so the highest index finds it
  // again.
  static_cast<TListener*>(form->Components(form->ComponentCount() - 1))->SetContainer(install);
  InstallOnly();

  EXPECT_EQ(Get(kept->GetTargetPath()), "keep me");
  EXPECT_FALSE(machine->Exists(skipped->GetTargetPath()));
  ASSERT_FALSE(dirPercents.empty());
  // Progress may repeat a value but must not fall, also when a file is kept or skipped.
  EXPECT_TRUE(std::is_sorted(dirPercents.begin(), dirPercents.end()));
  EXPECT_TRUE(std::is_sorted(installPercents.begin(), installPercents.end()));
  EXPECT_EQ(dirPercents.back(), 100);
  EXPECT_EQ(subPercents.back(), 100);
  EXPECT_EQ(installPercents.back(), 100);
  // The totals stay readable after the pass, although the current pass is already back to
  // passNone.
  EXPECT_EQ(dir->TotalSize(), 100000);
  EXPECT_EQ(dir->BytesDone(), 100000);
  EXPECT_EQ(dir->CurrentPass(), passNone);
  // The install component's helpers hear the pass begin and end and its own progress.
  EXPECT_NE(std::find(heard.begin(), heard.end(), "Install1 " + CodeText(TInstallEvent::ContainerInstallBegins)), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), "Install1 " + CodeText(TInstallEvent::PassEnded)), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), "Install1 " + CodeText(TInstallEvent::FileStatus) + " 100/100"), heard.end());
}

// With a byte total of 0 there is nothing to divide by, so the container's percentage stays 0
// throughout. The skipped file still reports its own 100, which gives the line "f2 100 0".
TEST_F(FileContainerTest, AnEmptyPassReportsNoProgressAndSkippedFilesAHundred) {
  AddFile(dir, "EMPTY.TXT", 0);
  std::vector<std::string> seen;
  dir->OnStatus = [&](TCustomInstallFile* f, int file, int total) {
    seen.push_back(f->Name() + " " + std::to_string(file) + " " + std::to_string(total));
  };
  TInstallFile* excluded = AddFile(dir, "MORE.TXT", 0);
  excluded->OnBeforeInstall = [](TCustomInstallFile*) { throw EAbort("skip"); };
  Run();
  ASSERT_FALSE(seen.empty());
  // The text from the last space onward is the container's percentage, the third part of each
  // line.
  for (const std::string& line : seen) EXPECT_EQ(line.substr(line.rfind(' ')), " 0") << line;
  EXPECT_NE(std::find(seen.begin(), seen.end(), "f2 100 0"), seen.end());
}

// A file that sends one notice to its container during the install pass.
class TNoticeFile : public TInstallFile {
 public:
  using TInstallFile::TInstallFile;
  // Does nothing, so a pass over this file needs no archive and the tests can call Process without
  // Compress.
  void ReadInfoFromArchive() override {}
  // Runs in the middle of the install pass, the only time the container looks at notices. A test
  // either supplies an action or sets id and param for a single notice.
  void DoInstall() override {
    if (action) {
      action(*this);
    } else {
      Container()->DoInformationEventControl(this, id, param);
    }
  }
  std::function<void(TNoticeFile&)> action;
  TInfoEvent id{};
  void* param = nullptr;
};

// Each case sends one notice with a malformed parameter through a real install pass and compares
// the exact message, misspellings included. The texts name the container, here ProgramDir, not the
// file that sent the notice.
TEST_F(FileContainerTest, NoticesWithWrongParametersAreRefused) {
  auto* file = new TNoticeFile(form);
  file->SetName("Notice");
  file->SetContainer(dir);
  TDiskParameter disk;
  TMessageParameter message;
  // These lists are each wrong in one way: one has only the file, one has a second file where a
  // status or disk object belongs, and one has a message object in that place.
  TNoticeList one{file}, twoFiles{file, file}, badDisk{file, &message};
  const struct {
    TInfoEvent id;
    void* param;
    const char* error;
  } cases[] = {
      {TInfoEvent::InstallStatus, nullptr, "ProgramDir got a nil PO parameter"},
      {TInfoEvent::InstallStatus, &one, "DoInformationEventControl--Not engouh parameters for status event"},
      {TInfoEvent::CopyStatus, &twoFiles, "DoInformationEventControl says bad second parameter"},
      {TInfoEvent::Replacing, &disk, "DoInformationEventControl parameter is not TInstallFile"},
      {TInfoEvent::NewDisk, &one, "DoInformationEventControl says bad 2 parameter"},
      {TInfoEvent::NewDisk, &badDisk, "DoInformationEventControl says bad 2 parameter"},
      {TInfoEvent::DownloadStatus, &message,
       "The PO object passed to ProgramDir is not a TDownloadStatusParameter object"},
      {TInfoEvent::Skipped, &message, "DoInformationEventControl parameter is not TInstallFile"},
  };
  for (const auto& c : cases) {
    file->id = c.id;
    file->param = c.param;
    try {
      install->Process();
      ADD_FAILURE() << c.error;
    } catch (const IEFileContainer& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    // The exception must not leave the container inside a pass, or the next case would start from
    // a wrong state.
    EXPECT_EQ(dir->CurrentPass(), passNone);
  }
  // Outside a pass notices are neither handled nor relayed, whatever they carry.
  int relayed = 0;
  // The same nil parameter that raises inside a pass must pass silently here, and the install must
  // hear nothing.
  install->OnStatus = [&](TCustomInstallFile*, int, int) { ++relayed; };
  dir->DoInformationEventControl(file, TInfoEvent::InstallStatus, nullptr);
  dir->DoInformationEventControl(file, TInfoEvent::Skipped, file);
  EXPECT_EQ(relayed, 0);
}

// A group given no container falls back to the install. A refused container leaves the earlier one
// in place, so inner still hangs on group after the exception.
TEST_F(FileContainerTest, GroupsHangOnlyOnTheInstallOrOnGroups) {
  auto* group = new TInstallGroup(form);
  group->SetContainer(nullptr);
  EXPECT_EQ(group->Container(), install);
  auto* inner = new TInstallGroup(form);
  inner->SetContainer(group);
  try {
    inner->SetContainer(dir);
    ADD_FAILURE();
  } catch (const IEInstallGroup& e) {
    EXPECT_STREQ(e.what(),
                 "A TInstallGroup component can only be contained by a TInstall, or another TInstallGroup component");
  }
  EXPECT_EQ(inner->Container(), group);
  EXPECT_EQ(install->Comp<TFileContainer>(0), group);  // groups (500) come first
  // Only direct children count: group and ProgramDir make 2, while inner belongs to group. The
  // group comes first although ProgramDir was added earlier.
  EXPECT_EQ(install->FileContainerCount(), 2);
}

TEST_F(FileContainerTest, CompressWithBothForceOptionsRaisesBeforeDeletingAnything) {
  AddFile(dir, "A.BIN", 100);
  install->Compress({coForceNetFilesLocal});
  // The archive's content is taken before the refused call; comparing it afterwards shows that the
  // options are checked before the old archive is touched.
  const std::string archive = Get("C:\\Build\\Dist\\files.1");
  try {
    install->Compress({coForceNetFilesLocal, coForceFilesNet});
    ADD_FAILURE();
  } catch (const IEFileContainer& e) {
    EXPECT_STREQ(e.what(), "Cannot pass both coForceNetFilesLocal and coForceFilesNet to Compress");
  }
  EXPECT_EQ(Get("C:\\Build\\Dist\\files.1"), archive);
  // Without a network location a build must keep network files local.
  EXPECT_THROW(install->Compress({}), IEFileRel_NoNetLocation);
}

// The excluded file is compressed for this one pass, so the total is 100 + 200 = 300 and both
// files reach state 2. Its Include setting is false again afterwards, and its archive settings
// have the expected values.
TEST_F(FileContainerTest, CompressIncludingExcludedFilesPutsTheirSettingsBack) {
  TInstallFile* a = AddFile(dir, "A.BIN", 100);
  TInstallFile* b = AddFile(dir, "B.BIN", 200);
  b->SetInclude(false);
  install->Compress({coForceNetFilesLocal, coIncludeExcluded});
  EXPECT_EQ(a->ArchiveState(), 2);
  EXPECT_EQ(b->ArchiveState(), 2);
  EXPECT_FALSE(b->Include());
  EXPECT_EQ(b->AddToArchive(), lzcOverwrite);
  EXPECT_EQ(b->ArchiveFileType(), Specifier<TpsContainerArchiveFile>());
  EXPECT_EQ(dir->TotalSize(), 300);
  EXPECT_EQ(b->GetArchiveFileName(), "C:\\Build\\Dist\\files.1");
}

// State 2 is left over from the first pass. The second pass must set it back to 0 for the file it
// leaves out, not merely skip that file.
TEST_F(FileContainerTest, ASecondCompressPassMarksOnlyTheFilesItCompresses) {
  TInstallFile* a = AddFile(dir, "A.BIN", 100);
  TInstallFile* b = AddFile(dir, "B.BIN", 200);
  install->Compress({coForceNetFilesLocal});
  ASSERT_EQ(b->ArchiveState(), 2);
  b->SetInclude(false);
  install->Compress({coForceNetFilesLocal});
  EXPECT_EQ(a->ArchiveState(), 2);
  EXPECT_EQ(b->ArchiveState(), 0);  // the file list must not name a file this archive lacks
}

TEST_F(FileContainerTest, RemoveMissingFilesFreesFilesWhoseSourceWent) {
  AddFile(dir, "A.BIN", 1);
  TInstallFile* gone = AddFile(dir, "B.BIN", 1);
  AddFile(dir, "C.BIN", 1);
  // Only the source is deleted; the component stays in the directory until RemoveMissingFiles
  // frees it, so gone must not be used after that call.
  machine->DeleteFile(gone->SourcePath());
  dir->RemoveMissingFiles();
  ASSERT_EQ(dir->FileHelperCount(), 2);
  EXPECT_EQ(dir->FindFile("C:\\Build\\Product\\B.BIN"), nullptr);
  try {
    // The directory holds two files and no container, so asking for container 0 raises instead of
    // returning null.
    dir->Comp<TFileContainer>(0);
    ADD_FAILURE();
  } catch (const IEInstallContainer& e) {
    EXPECT_STREQ(e.what(),
                 "Bad call to the Comp procedure which returns a TInstallObject for a TInstallContainer component. The "
                 "parameters are probably reversed. Index: 0, ComponentType: TFileContainer");
  }
}

// Status texts go out without a running pass. Showing carries the text, while hiding carries none.
TEST_F(FileContainerTest, StatusTextsAreBroadcastAsAStack) {
  std::vector<std::string> heard;
  auto* listener = new TListener(form, heard);
  listener->SetName("Status");
  listener->SetContainer(install);
  install->ShowStatus("Copying files");
  install->HideStatus();
  EXPECT_EQ(heard, (std::vector<std::string>{"Install1 " + CodeText(TInstallEvent::ShowStatus) + " Copying files", "Install1 " + CodeText(TInstallEvent::HideStatus)}));
}

}  // namespace

namespace {

// The file reports raw byte counts, and the container passes them on in two forms: unchanged
// through OnDataReceived with itself as sender, and as a percentage to its helpers. The second
// report gives 1024 of 4096, which is 25 %.
TEST_F(FileContainerTest, DownloadProgressReachesTheContainerAndItsHelpers) {
  auto* file = new TNoticeFile(form);
  file->SetName("Fetching");
  file->SetContainer(dir);
  std::vector<std::string> heard;
  auto* listener = new TListener(form, heard);
  listener->SetContainer(dir);
  std::vector<std::string> received;
  dir->OnDataReceived = [&](TObject* sender, const std::string& name, std::int32_t bytes, std::int32_t total,
                            std::int32_t size, const void*) {
    received.push_back(dynamic_cast<TComponent*>(sender)->Name() + " " + name + " " + std::to_string(bytes) + " " +
                       std::to_string(total) + " " + std::to_string(size));
  };
  file->action = [&](TNoticeFile& f) {
    f.DataReceived(&f, "Fetching.1", 512, 512, 0, nullptr);
    f.DataReceived(&f, "Fetching.1", 512, 1024, 4096, nullptr);
  };
  listener->SetName("Listener");
  install->Process();
  EXPECT_EQ(received, (std::vector<std::string>{"ProgramDir Fetching.1 512 512 0", "ProgramDir Fetching.1 512 1024 4096"}));
  // A file size of 0 gives 0 %.
  std::vector<std::string> downloads;
  // The listener also hears the other notices of the pass, so only the download lines are picked
  // out before comparing.
  std::copy_if(heard.begin(), heard.end(), std::back_inserter(downloads),
               [](const std::string& line) { return line.find(" " + CodeText(TInstallEvent::DownloadStatus) + " ") != std::string::npos; });
  EXPECT_EQ(downloads, (std::vector<std::string>{"ProgramDir " + CodeText(TInstallEvent::DownloadStatus) + " 0", "ProgramDir " + CodeText(TInstallEvent::DownloadStatus) + " 25"}));
}

}  // namespace
