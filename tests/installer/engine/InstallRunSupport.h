// Pieces of the install component's tests: a machine with the installer program on it,
// a headless user interface, a small product definition (a program folder with two files
// and a help folder, and a registry component) built into its archive once, and starts
// of the installer that read the definition with a command line, as a start of the
// program does.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installer/engine/cmp_DistributionFiles.h"
#include "installer/engine/cmp_TCustomInstall.h"
#include "installer/engine/cmp_TInstallRegistry.h"
#include "installer/engine/routines_Registry.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/Application.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/FormReader.h"
#include "platform/core/FormWriter.h"
#include "platform/machine/MachineFolder.h"
#include "platform/machine/Restart.h"
#include "tests/support/MachineFiles.h"
#include "tests/support/ScopedInstallerState.h"

// The text of the exception `action` raises, "<no error>" when it raises none.
std::string MessageOf(const std::function<void()>& action);

// The machine's next start, where a command line that is no batch file is handed to
// `program` (a start of the installer); what was renamed and run.
struct NextStartResult {
  std::vector<std::string> renamed;
  std::vector<std::string> ran;
};
NextStartResult MachineNextStart(const std::function<void(const std::string& commandLine)>& program);

// A helper of the install component that records the notification codes it hears
// (the code's number, then " " and the text for status texts; file progress left out)
// into one list of the test.
class TNotificationRecorder : public TInstallObject {
 public:
  explicit TNotificationRecorder(TComponent* owner) : TInstallObject(owner) {}
  std::string_view ClassName() const override { return "TNotificationRecorder"; }
  TRegisteredType RegisteredType() const override { return TRegisteredType::Dialog; }
  void HandleInstallEvent(TInstallContainer*, TInstallEvent id, void* param) override {
    std::string line = CodeText(id);
    if (id == TInstallEvent::ShowStatus) line += " " + EventPayload<TInstallEvent::ShowStatus>(param)->Text;
    if (id != TInstallEvent::FileStatus) Heard().push_back(line);
    if (OnEvent()) OnEvent()(id);
  }
  static std::vector<std::string>& Heard() {
    static std::vector<std::string> heard;
    return heard;
  }
  // Runs for every code heard (a wizard's cancel, a failing page).
  static std::function<void(TInstallEvent id)>& OnEvent() {
    static std::function<void(TInstallEvent id)> handler;
    return handler;
  }
  static void Register() {
    static const bool registered = [] {
      TClassBuilder<TNotificationRecorder>("TNotificationRecorder", "TInstallObject").Creatable();
      return true;
    }();
    (void)registered;
  }
};

class InstallRunFixture {
 public:
  static constexpr const char* kInstaller = "C:\\DIST\\SETUP.EXE";

  InstallRunFixture() {
    RegisterInstallClasses();
    RegisterInstallRegistryClasses();
    TNotificationRecorder::Register();
    TNotificationRecorder::Heard().clear();
    TNotificationRecorder::OnEvent() = nullptr;
    Put(kInstaller, "the installer program");
    Application().SetExeName(kInstaller);
    Application().SetArguments(std::vector<std::string>{});
  }
  virtual ~InstallRunFixture() {
    Close();
    Application().SetExeName("");
    Application().SetArguments(std::vector<std::string>{});
    TNotificationRecorder::OnEvent() = nullptr;
  }

  void Put(const std::string& windowsPath, const std::string& bytes) { PutMachineFile(*machine, windowsPath, bytes); }
  std::string Get(const std::string& windowsPath) { return GetMachineFile(*machine, windowsPath); }

  // The product definition, compressed into C:\DIST\files.1 the first time.
  const std::string& Definition() {
    if (!definition_.empty()) return definition_;
    Put("C:\\BUILD\\QUELLANT.EXE", "the application");
    Put("C:\\BUILD\\SVENGINE.DLL", "the engine library");
    Put("C:\\BUILD\\QUELLANT.HLP", "the help");
    TInstallHostForm root;
    root.SetName("SetupForm");
    auto* install = new TInstall(&root);
    install->SetName("Install1");
    install->SetUseLoadingProgram(false);
    install->SetDestDir("\\Quellant");
    install->Information().SetCompanyName("Corva");
    install->Information().SetProductName("Quellant");
    auto* program = new TInstallDirectory(&root);
    program->SetName("ProgramDir");
    program->SetDescription("Program");
    program->SetContainer(install);
    auto* help = new TInstallDirectory(&root);
    help->SetName("HelpDir");
    help->SetDescription("Help");
    help->SetContainer(program);
    help->SetDestDir("\\Help");
    (new TInstallFile(&root, program, "C:\\BUILD\\QUELLANT.EXE"))->SetName("QuellantExe");
    auto* engine = new TInstallFile(&root, program, "C:\\BUILD\\SVENGINE.DLL");
    engine->SetName("EngineDll");
    engine->SetOverwriteMode(TOverwriteType::owAlways);
    (new TInstallFile(&root, help, "C:\\BUILD\\QUELLANT.HLP"))->SetName("QuellantHlp");
    auto* key = new TInstallRegistry(&root);
    key->SetName("AppKey");
    key->SetContainer(install);
    key->SetKey("\\Software\\Corva\\Quellant");
    key->Entries().AddText("Version", "1.0");
    auto* recorder = new TNotificationRecorder(&root);
    recorder->SetName("Recorder");
    recorder->SetContainer(install);
    // Built as a build does it: into the distribution folder, from which the installer
    // (started there) reads its main archive.
    TCustomPathSpecifier* mainArchive = install->ArchiveFileType();
    install->StoreArchiveSettings(nullptr, "C:\\DIST\\files.1");
    install->Compress({coForceNetFilesLocal});
    install->StoreArchiveSettings(mainArchive, "");
    definition_ = WriteComponentText(root);
    return definition_;
  }

  // Reads `text` in place of the product definition at the next starts (a variant of
  // Definition()'s text).
  void UseDefinition(std::string text) { definition_ = std::move(text); }

  // A start of the installer with these arguments: the definition is read onto a new
  // main form, which the install component takes (the mode is chosen while it loads).
  // Any error of the loading passes on, after the form went.
  TCustomInstall* Start(std::vector<std::string> arguments) {
    const std::string& text = Definition();
    Close();
    Heard().clear();
    Application().SetArguments(std::move(arguments));
    form = std::make_unique<TInstallHostForm>();
    host.SetMainForm(form.get());
    try {
      ReadComponentText(text, form.get());
    } catch (...) {
      Close();
      throw;
    }
    install = dynamic_cast<TCustomInstall*>(form->FindComponent("Install1"));
    return install;
  }
  // The program ends: its main form goes with the install component.
  void Close() {
    host.SetMainForm(nullptr);
    form.reset();
    install = nullptr;
  }
  std::vector<std::string>& Heard() { return TNotificationRecorder::Heard(); }
  // The last n codes heard (fewer when fewer were heard).
  std::vector<std::string> LastHeard(std::size_t n) {
    const std::vector<std::string>& all = Heard();
    return std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end());
  }

  std::string TargetOf(const std::string& name) {
    return "C:\\Program Files\\Quellant\\" + name;
  }
  std::vector<std::string> RecordNames() {
    TdnwlRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    return reg.OpenKey(kInstallRecordsKey, false) ? reg.GetKeyNames() : std::vector<std::string>{};
  }
  std::string RunOnce(const std::string& name) {
    return ReadRegString(hkLocalMachine, kRunOnceKeyPath, name, "<none>");
  }

  // First in, last out: the installer's globals come back after everything else went.
  ScopedInstallerState installerState;
  TemporaryMachineFolder machine;
  THeadlessInstallHost host;
  std::unique_ptr<TInstallHostForm> form;
  TCustomInstall* install = nullptr;

 private:
  std::string definition_;
};
