// The setup loader's work: find setup.1 inside the self-extracting file, unpack it and
// start the installer (see SetupLoader.h).
#include "installer/engine/SetupLoader.h"

#include <fstream>
#include <iostream>

#include "installer/engine/cmp_DistributionFiles.h"
#include "installer/engine/cmp_TDnwlCompress.h"
#include "installer/engine/ArchiveFileSystem.h"
#include "installer/engine/cmp_TInstallContainer.h"
#include "installer/engine/TemporaryFiles.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/Cp1252.h"
#include "platform/machine/Restart.h"

std::string WindowsPathOnMachine(const MachineFolder& machine, const std::filesystem::path& hostPath) {
  std::error_code error;
  const std::filesystem::path file = std::filesystem::weakly_canonical(hostPath, error);
  for (char letter : machine.Drives()) {
    const std::optional<std::filesystem::path> drive = machine.DriveFolder(letter);
    if (!drive) continue;
    const std::filesystem::path root = std::filesystem::weakly_canonical(*drive, error);
    const std::filesystem::path relative = file.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") continue;
    std::string path = std::string(1, letter) + ":";
    for (const std::filesystem::path& part : relative) path += "\\" + part.string();
    return path;
  }
  throw EMachinePath("The file " + hostPath.string() + " is on none of the machine's drives");
}

bool HasSetupTrailer(const std::string& selfPath) {
  std::ifstream in(Machine().HostPath(selfPath), std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  if (size < TrailerSize) return false;
  std::string marker(15, '\0');
  in.seekg(size - TrailerSize);
  in.read(marker.data(), 15);
  return in && marker[0] == 14 && marker.compare(1, 14, TrailerMarker) == 0;
}

std::string UnpackSetupArchive(const std::string& selfPath, const std::string& folder) {
  TDnwlCompress compress;
  if (HasSetupTrailer(selfPath)) {
    const TSelfExtractorTrailer trailer = ReadTrailer(selfPath);
    if (trailer.SetupStart <= 0 || trailer.SetupEnd < trailer.SetupStart) {
      throw IEInstall("The self-extracting file %s holds no setup archive", {selfPath});
    }
    compress.Offset = trailer.SetupStart;
    compress.SetCompressedFile(selfPath);
  } else {
    const std::string beside = AddBackslash(ArchiveFolderPart(selfPath)) + "setup.1";
    if (!Machine().Exists(beside)) throw IEInstall("The self-extracting file %s holds no setup archive", {selfPath});
    compress.SetCompressedFile(beside);
  }
  compress.Files->ForceDirectories(folder);
  compress.ExtractDirectory = folder;
  TStringList members;
  for (int i = 0; i < compress.FileCount(); ++i) members.Add(compress.GetFileStats(i).Header.FileName);
  if (members.Count() == 0) throw IEInstall("The self-extracting file %s holds no setup archive", {selfPath});
  compress.SetFilesToProcess(members);
  compress.Extract();
  const std::string installer = AddBackslash(folder) + ArchiveFilePart(members[0]);
  // Windows runs any .exe; the host needs the file marked as a program.
  std::error_code error;
  std::filesystem::permissions(Machine().HostPath(installer),
                               std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec,
                               std::filesystem::perm_options::add, error);
  return installer;
}

std::string SetupLoaderCommandLine(const std::string& installer, const std::string& selfPath, bool selfExtracting) {
  std::string command = "\"" + installer + "\"";
  if (selfExtracting) command += " \"-e" + ArchiveFilePart(selfPath) + "\"";
  return command + " \"-s" + RemoveBackslash(ArchiveFolderPart(selfPath)) + "\" -c";
}

namespace {

// A new folder "DNWLSETUP<n>" in the machine's temporary folder, made by this process
// alone (recorded first, so a kill from here on leaves it to the next run to remove).
std::string MakeUnpackFolder(MachineFolder& machine) {
  const std::string temp = AddBackslash(machine.TempDir());
  for (int n = 1; n < 10000; ++n) {
    const std::string folder = temp + "DNWLSETUP" + std::to_string(n);
    if (machine.Exists(folder)) continue;
    RecordTemporary(folder, TTemporaryKind::Folder);
    std::error_code ec;
    if (std::filesystem::create_directory(machine.HostPath(folder), ec)) return folder;
    ForgetTemporary(folder);
  }
  throw IEInstall("Cannot create a folder for the setup files in %s", {temp});
}

// Whether the next start of the machine runs the installer again (it resumes after a
// restart): then its folder must stay until that run has ended, which removes it.
bool ResumeWaits(MachineFolder& machine, const std::string& installer) {
  for (const std::string& command : PendingRunOnceCommands(machine)) {
    const std::vector<std::string> words = SplitCommandLine(command);
    if (!words.empty() && AnsiSameText(words[0], installer)) return true;
  }
  return false;
}

// After the installer's run: its folder goes unless a resume still needs it. The
// installer removes the folder itself after a good or cancelled run (option c); after
// a failure, or when it was killed, the folder is still there.
void RemoveUnpackFolder(MachineFolder& machine, const std::string& folder, const std::string& installer) {
  if (machine.Exists(folder)) {
    if (ResumeWaits(machine, installer)) return;
    std::error_code ec;
    std::filesystem::remove_all(machine.HostPath(folder), ec);
    if (ec) return;  // still recorded: a later run removes it
  }
  ForgetTemporary(folder);
}

}  // namespace

int RunSetupLoader(MachineFolder& machine, const std::string& selfPath, const TSetupStarter& starter) {
  try {
    RemoveLeftTemporaries();
    const std::string folder = MakeUnpackFolder(machine);
    std::string installer;
    int code = 1;
    try {
      installer = UnpackSetupArchive(selfPath, folder);
      const std::string command = SetupLoaderCommandLine(installer, selfPath, HasSetupTrailer(selfPath));
      code = starter ? starter(machine, command) : RunMachineCommand(machine, command);
    } catch (...) {
      RemoveUnpackFolder(machine, folder, installer);
      throw;
    }
    RemoveUnpackFolder(machine, folder, installer);
    return code;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
