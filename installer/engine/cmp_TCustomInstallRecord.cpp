// The install record of the install component: lookup and creation by the installer
// executable's size and date, deletion with the downloaded archives, the unfinished
// items, the RunOnce command line, the install language, the restart and the resume.
#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <optional>

#include "installer/engine/ArchiveFileSystem.h"
#include "installer/engine/cmp_TCustomInstall.h"
#include "installer/engine/cmp_TTranslator.h"
#include "installer/engine/TemporaryFiles.h"
#include "installer/engine/routines_API.h"
#include "installer/engine/routines_Registry.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/Application.h"
#include "platform/core/Cp1252.h"
#include "platform/core/SysUtils.h"
#include "platform/machine/MachineFolder.h"

namespace {

constexpr char kUnfinishedBusiness[] = "The TInstall could not either write or read unfinished business from the registry";

// Size and date together are the identity by which FindInstallRecord recognises an installer. The
// path takes no part in the match, so a moved executable that keeps both values still finds its
// record.
struct ExecutableInfo {
  std::int32_t size = 0;
  TDateTime date = 0;
};

// The host file of the installer executable: a Windows path on the machine, or a host
// path when the installer runs from outside the machine's drives.
std::optional<std::filesystem::path> HostFileOf(const std::string& path) {
  try {
    return Machine().HostPath(path);
  } catch (const EMachinePath&) {
    // HostPath refused the path. Only an absolute host path is then taken as it stands; an empty
    // or relative one gives no file, and the lookup ends without a record.
    if (!path.empty() && path.front() == '/') return std::filesystem::path(path);
    return std::nullopt;
  }
}

// Size and modification time (local, to the second and below) of the executable.
std::optional<ExecutableInfo> ReadExecutableInfo(const std::string& path) {
  const std::optional<std::filesystem::path> host = HostFileOf(path);
  if (!host) return std::nullopt;
  struct stat st {};
  if (::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::tm local{};
  const std::time_t seconds = st.st_mtim.tv_sec;
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  TDateTime date = 0;
  TDateTime time = 0;
  // tm_sec can be 60 in a leap second, so it is capped at 59 to stay within a valid time of day.
  if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date) ||
      !TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0, time)) {
    return std::nullopt;
  }
  ExecutableInfo info;
  info.size = static_cast<std::int32_t>(st.st_size);
  // A TDateTime counts days, so the nanoseconds become seconds and then a fraction of a day:
  // 500,000,000 ns is 0.5 s, about 5.79e-6 days.
  info.date = date + time + static_cast<double>(st.st_mtim.tv_nsec) / 1e9 / 86400.0;
  return info;
}

TdnwlRegistry MachineRegistry() {
  TdnwlRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  return reg;
}

// A missing key counts as having no subkeys, and asking does not create it.
bool HasSubKeys(const std::string& key) {
  TdnwlRegistry reg = MachineRegistry();
  return reg.OpenKey(key, false) && !reg.GetKeyNames().empty();
}

}  // namespace

// Returns the key path of the record for the running executable, or an empty string when there is
// none or the registry or the file fails. Nothing is raised for a record that cannot be read or
// written, so callers test for the empty string.
std::string TCustomInstall::FindInstallRecord(bool create) {
  const std::string executable = Application().ExeName();
  const std::optional<ExecutableInfo> info = ReadExecutableInfo(executable);
  if (!info) return "";
  TdnwlRegistry records = MachineRegistry();
  // Only a lookup that may create a record makes the key: any other would leave an
  // empty key behind on a machine that never had a record.
  if (!records.OpenKey(kInstallRecordsKey, create)) return "";
  const std::vector<std::string> names = records.GetKeyNames();
  for (const std::string& name : names) {
    const std::string key = std::string(kInstallRecordsKey) + "\\" + name;
    TdnwlRegistry record = MachineRegistry();
    if (!record.OpenKey(key, false)) continue;
    double created = 0;
    std::int32_t size = 0;
    try {
      // The value is not used; the read is there so that a record whose Path raises a registry
      // error is skipped like one without a usable date or size.
      record.ReadString("Path");
      created = record.ReadFloat("CreationDate");
      size = record.ReadInteger("Size");
    } catch (const ERegistryException&) {
      continue;
    }
    // The tolerance absorbs rounding in the stored floating-point date. 1e-7 days is about 8.6 ms,
    // while one second is about 1.16e-5 days, so executables one second apart remain different
    // installers.
    if (std::fabs(info->date - created) >= 1e-7 || size != info->size) continue;
    try {
      record.WriteFloat("LastRunDate", InstallStartTime());
      record.WriteString("Path", executable);
      record.FlushKey();
    } catch (const std::exception&) {
      return "";
    }
    return key;
  }
  if (!create) return "";
  int n = 0;
  // Finds the lowest free number, ignoring case as registry key names do. With Install0 and
  // INSTALL2 present, 0 is taken and 1 is free, so the new record is Install1.
  auto taken = [&](int number) {
    const std::string candidate = "Install" + std::to_string(number);
    for (const std::string& name : names) {
      if (AnsiSameText(name, candidate)) return true;
    }
    return false;
  };
  while (taken(n)) ++n;
  const std::string key = std::string(kInstallRecordsKey) + "\\Install" + std::to_string(n);
  TdnwlRegistry record = MachineRegistry();
  if (!record.OpenKey(key, true)) return "";
  try {
    record.WriteString("Path", executable);
    record.WriteFloat("LastRunDate", InstallStartTime());
    // The date and Size written here are what the next lookup compares, so they must come from the
    // same ExecutableInfo that the search used.
    record.WriteFloat("CreationDate", info->date);
    record.WriteInteger("Size", info->size);
    if (Options().Contains(ioSelfExtract)) {
      record.WriteString("SelfExtract", OptionText(ioSource) + "\\" + OptionText(ioSelfExtract));
    }
    record.FlushKey();
  } catch (const std::exception&) {
    return "";
  }
  return key;
}

void TCustomInstall::DeleteInstallRecord() {
  // A reference to the shared key, not a copy: clearing it at the end tells the other methods that
  // no record exists any more.
  std::string& recordKey = InstallRecordKey();
  if (recordKey.empty()) return;
  {
    TdnwlRegistry record = MachineRegistry();
    const std::vector<std::string> subKeys =
        record.OpenKey(recordKey, false) ? record.GetKeyNames() : std::vector<std::string>{};
    for (const std::string& sub : subKeys) {
      const std::string subKey = recordKey + "\\" + sub;
      // The archive's path is stored only in this subkey, so the file has to be deleted before the
      // subkey goes.
      const std::string local = ReadRegString(hkLocalMachine, subKey, "LocalFile", "");
      if (!Trim(local).empty()) {
        try {
          Machine().DeleteFile(local);
        } catch (const std::exception&) {
          // A downloaded archive that cannot be deleted stays; the record goes anyway.
        }
      }
      DeleteKeyTree(hkLocalMachine, subKey);
    }
  }
  DeleteKeyTree(hkLocalMachine, recordKey);
  // The parent keys go only when no other subkey needs them. If Install1 remains after Install0 is
  // deleted, both parents stay.
  if (!HasSubKeys(kInstallRecordsKey)) {
    DeleteKeyTree(hkLocalMachine, kInstallRecordsKey);
    if (!HasSubKeys(kDornwellKey)) DeleteKeyTree(hkLocalMachine, kDornwellKey);
  }
  try {
    Machine().Registry().Flush(RegRoot::LocalMachine);
  } catch (const std::exception&) {
    // Saved at the next flush.
  }
  recordKey.clear();
}

// Returns the log position where the install began, kept in the record so that a later run gets
// the same one. With 500 stored and a log of 800 the result is 500; with a log of 300, the 500 is
// out of range and 300 is stored and returned. Without a record the present size is returned and
// nothing is stored.
std::int64_t TCustomInstall::OrderLogStartOfRun() {
  const std::int64_t size = InstallOrderLogSize();
  const std::string& record = InstallRecordKey();
  if (record.empty()) return size;
  std::int64_t start = 0;
  // An earlier run's start holds while the log has not shrunk below it since.
  if (!TryStrToInt64(ReadRegString(hkLocalMachine, record, kOrderLogStartValue, ""), start) || start < -1 ||
      start > size) {
    start = size;
    try {
      WriteRegString(hkLocalMachine, record, kOrderLogStartValue, std::to_string(start));
      Machine().Registry().Flush(RegRoot::LocalMachine);
    } catch (const std::exception&) {
      // Without it a killed run's lines stay in the log; the install goes on.
    }
  }
  return start;
}

void TCustomInstall::ClearUnfinished() {
  if (InstallRecordKey().empty()) throw IEInstall(kUnfinishedBusiness);
  DeleteKeyTree(hkLocalMachine, InstallRecordKey() + "\\Unfinished");
}

// Stores the item as a registry value, its name as the value name and the kind as text.
// ResumeAfterReboot takes kind 1 as a file to delete and kind 0 as the name of a container to
// finish. Every failure is raised as the same IEInstall.
void TCustomInstall::AddUnfinished(const std::string& name, int kind) {
  if (InstallRecordKey().empty()) throw IEInstall(kUnfinishedBusiness);
  TdnwlRegistry reg = MachineRegistry();
  if (!reg.OpenKey(InstallRecordKey() + "\\Unfinished", true)) throw IEInstall(kUnfinishedBusiness);
  try {
    reg.WriteString(name, std::to_string(kind));
    reg.FlushKey();
  } catch (const std::exception&) {
    throw IEInstall(kUnfinishedBusiness);
  }
  // Counted only once the entry has been flushed, so a failed write leaves the count unchanged.
  ++unfinishedCount_;
}

// Gives one "name;kind" line per entry, such as "C:\A.tmp;1". A missing Unfinished key means an
// empty list, while a missing record raises.
void TCustomInstall::ReadUnfinished(TStringList& list) {
  list.Clear();
  if (InstallRecordKey().empty()) throw IEInstall(kUnfinishedBusiness);
  TdnwlRegistry reg = MachineRegistry();
  if (!reg.OpenKey(InstallRecordKey() + "\\Unfinished", false)) return;
  for (const std::string& name : reg.GetValueNames()) {
    std::string data;
    try {
      data = reg.ReadString(name);
    } catch (const ERegistryException&) {
      // The entry is kept with empty data: ResumeAfterReboot rejects such a line as invalid, and
      // DeleteUnfinishedFiles passes over it.
      data.clear();
    }
    list.Add(name + ";" + data);
  }
}

// Handles only the entries of kind 1 and leaves the Unfinished list itself in place. Having no
// record or an unreadable list is not an error here.
void TCustomInstall::DeleteUnfinishedFiles() {
  if (InstallRecordKey().empty()) return;
  TStringList items;
  try {
    ReadUnfinished(items);
  } catch (const std::exception&) {
    return;
  }
  for (int i = 0; i < items.Count(); ++i) {
    if (GetToken(items[i], 2, ';') != "1") continue;
    const std::string file = GetToken(items[i], 1, ';');
    try {
      Machine().DeleteFile(file);
    } catch (const std::exception&) {
      // Left behind; nothing runs it without its RunOnce entry.
    }
    // Its RunOnce entry would only name a file that is gone.
    TdnwlRegistry runOnce = MachineRegistry();
    if (runOnce.OpenKey(kRunOnceKeyPath, false)) {
      for (const std::string& value : runOnce.GetValueNames()) {
        std::string command;
        try {
          command = runOnce.ReadString(value);
        } catch (const ERegistryException&) {
          continue;
        }
        // Only a command that is exactly the file's path, ignoring case, is removed; one with
        // arguments or quotes does not match and stays.
        if (AnsiSameText(command, file)) runOnce.DeleteValue(value);
      }
      runOnce.FlushKey();
    }
  }
}

void TCustomInstall::WriteRunOnce() {
  const std::string program = GetLoadingProgramPath();
  // A trailing backslash would stand right before the closing quote of the -s argument, where
  // Windows argument parsing reads it as an escaped quote.
  const std::string folder = RemoveBackslash(ArchiveFolderPart(program));
  // Each switch is quoted together with its value, so a path with spaces stays one argument. For
  // C:\T\setup.exe, a program inst.exe in D:\app and both options set, the command is
  // "C:\T\setup.exe" -r "-einst.exe" "-sD:\app" -c.
  std::string command = "\"" + Application().ExeName() + "\" -r ";
  if (Options().Contains(ioSelfExtract)) command += "\"-e" + ArchiveFilePart(program) + "\" ";
  command += "\"-s" + folder + "\"";
  if (Options().Contains(ioCleanup)) command += " -c";
  if (!AddRunOnce(kRunOnceValueName, command, true)) {
    throw IEInstall("Cannot register the install to be run on reboot in the RunOnce key in the registry");
  }
}

void TCustomInstall::SaveLanguage() {
  const TTranslator* translator = GlobalTranslator();
  if (translator == nullptr) return;
  WriteRegInteger(hkLocalMachine, InstallRecordKey(), "Language", translator->TranslateIntoLanguage());
}

int TCustomInstall::ReadLanguage() {
  const TTranslator* translator = GlobalTranslator();
  const int fallback = translator != nullptr ? translator->TranslateIntoLanguage() : dnlUser;
  if (InstallRecordKey().empty()) return fallback;
  // The default of -1 lies outside the valid range, so a missing value takes the same fallback as
  // a bad one. The range check matters because ResumeAfterReboot casts the result to
  // TDnwlLanguage.
  const std::int32_t stored = ReadRegInteger(hkLocalMachine, InstallRecordKey(), "Language", -1);
  if (stored < 0 || stored >= kDnwlLanguageCount) return fallback;
  return stored;
}

void TCustomInstall::RebootWindows() {
  bool restarted = false;
  try {
    const int platform = GetWindowsPlatform();
    TInstallSystem& system = InstallSystem();
    if (platform == 1) {
      restarted = system.ExitWindowsReboot();
    } else if (platform == 2) {
      // The privilege has to be enabled before the restart is requested; if that fails, the
      // request is not made and the user is told to restart by hand.
      restarted = system.EnableShutdownPrivilege() && system.ExitWindowsReboot();
    }
  } catch (const std::exception&) {
    restarted = false;
  }
  if (restarted) return;
  if (OnFailedReboot) {
    OnFailedReboot(this);
  } else {
    InstallUserInterface().ShowMessage(TranslateIExceptionText("Could not reboot windows. Please manually reboot windows."));
  }
}

void TCustomInstall::ResumeAfterReboot() {
  running_ = true;
  SetInstallRunning(true);
  // Looks up without creating. If nothing matches, the key is empty and ReadUnfinished below
  // raises. The language and the unfinished items both depend on this key, so it is set first.
  InstallRecordKey() = FindInstallRecord(false);
  RemoveLeftTemporaries();
  if (TTranslator* translator = GlobalTranslator()) {
    translator->SetTranslateIntoLanguage(static_cast<TDnwlLanguage>(ReadLanguage()));
  }
  TStringList items;
  ReadUnfinished(items);
  // Cleared before the items are worked through, since they are already in memory. Clearing after
  // the loop would also erase entries added while it runs.
  ClearUnfinished();
  for (int i = 0; i < items.Count(); ++i) {
    const std::string& line = items[i];
    const std::string name = GetToken(line, 1, ';');
    std::int32_t kind = 0;
    if (!TryStrToInt(GetToken(line, 2, ';'), kind)) {
      // Ends the resume at once: later items are not handled and GoodInstallEnd is not reached.
      throw IEInstall("There is an invalid entry for the unfinished install list %s", {line});
    }
    if (kind == 1) {
      try {
        Machine().DeleteFile(name);
      } catch (const std::exception&) {
        // A path the machine refuses names no file of this install.
      }
    } else if (kind == 0) {
      // Iterates over a copy, so an AfterReboot that changes the container list cannot invalidate
      // the loop. Every container with a matching name is run.
      const std::vector<TInstallContainer*> containers = InstallContainers();
      for (TInstallContainer* container : containers) {
        if (AnsiSameText(container->Name(), name)) container->AfterReboot();
      }
    }
  }
  GoodInstallEnd();
}
