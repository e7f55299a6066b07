// Build mode of the install component: from the definition and the installer program it
// makes the distribution in the build folder: setup.1 (the installer and its pre-setup
// files), the loading program as setup.exe, files.1 with the definition's files, the
// network archives with their file list, and the self-extracting setup.exe.
#include "installer/engine/cmp_TCustomInstallBuild.h"

#include <filesystem>
#include <memory>

#include "installer/engine/Format.h"
#include "installer/engine/cmp_DistributionFiles.h"
#include "installer/engine/cmp_TCustomInstall.h"
#include "installer/engine/routines_Registry.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/Application.h"
#include "platform/core/FileStream.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "platform/machine/MachineFolder.h"

namespace {

// "C:\Kit\app.exe" gives "C:\Kit" without the backslash; a bare name gives "", so a caller that
// adds a file name must put the separator back.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Counterpart of FolderOf: a path without a backslash is a name already and comes back whole, and
// one that ends in a backslash gives "".
std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies a file between Windows paths, overwriting; false on any failure.
bool CopyMachineFile(const std::string& from, const std::string& to) {
  try {
    // The error_code overload reports a failed copy without throwing; the catch is still needed
    // because HostPath can throw for a path that this machine cannot map.
    std::error_code error;
    const std::filesystem::path target = Machine().HostPath(to);
    std::filesystem::copy_file(Machine().HostPath(from), target, std::filesystem::copy_options::overwrite_existing,
                               error);
    return !error;
  } catch (const std::exception&) {
    return false;
  }
}

// Replaces the first match and no later one, compares case-sensitively, and leaves the text as it
// was when there is no match.
void ReplaceFirst(std::string& text, const std::string& what, const std::string& with) {
  const std::size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
}

}  // namespace

std::string FindDornwellDirectory(bool raiseIfMissing) {
  const char* missing = "Cannot find the the Dornwell directory on the VCL library search path";
  const std::string searchPath =
      ReadRegString(hkCurrentUser, "\\Software\\Borland\\Delphi\\4.0\\Library", "Search Path", "");
  // A blank search path is settled before RootDir is read, since there are no entries to expand.
  if (Trim(searchPath).empty()) {
    if (raiseIfMissing) throw IENoDornwellPath(missing);
    return "";
  }
  const std::string rootDir = ReadRegString(hkLocalMachine, kToolkitRegistryKey, "RootDir", "");
  std::size_t start = 0;
  // The test is <= so that an empty last entry still gets its turn and is skipped below. For "A;B"
  // (size 3) the entries start at 0 and 2, then start becomes 4 and the loop ends.
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(';', start);
    if (end == std::string::npos) end = searchPath.size();
    std::string entry = searchPath.substr(start, end - start);
    start = end + 1;
    // With RootDir "C:\D4" the entry "$(DELPHI)\Lib" becomes "C:\D4\Lib". When the registry has no
    // RootDir the macro is replaced by nothing, leaving "\Lib".
    ReplaceFirst(entry, "$(DELPHI)", rootDir);
    ReplaceFirst(entry, "$(BCB)", rootDir);
    if (Trim(entry).empty()) continue;
    try {
      if (Machine().Exists(AddBackslash(entry) + "DNWLKIT.TXT")) return RemoveBackslash(entry);
    } catch (const std::exception&) {
      // An entry that is no path on this machine holds no toolkit.
    }
  }
  if (raiseIfMissing) throw IENoDornwellPath(missing);
  return "";
}

// Build mode's entry point. The running program is itself the installer to be packed, and the
// first line of BUILD.INF names the output folder. Errors are shown as a message rather than
// passed on, and the program ends afterwards whether or not the build succeeded.
void TCustomInstall::Build() {
  try {
    const std::string buildInfo = AddBackslash(GetProgramDirectory()) + "BUILD.INF";
    if (!Machine().Exists(buildInfo)) {
      throw IEInstall("Need to have a BUILD.INF file in this directory with the first line specifying the build directory");
    }
    TStringList lines;
    // The list loads from a host path, while the existence test above takes the Windows path,
    // hence the conversion here.
    lines.LoadFromFile(Machine().HostPath(buildInfo).string());
    if (lines.Count() == 0) throw IEInstall("Must be 1 line in BUILD.INF. This line should specify the build directory");
    BuildDistribution(Application().ExeName(), lines[0], true);
  } catch (const std::exception& e) {
    InstallUserInterface().ShowMessage(e.what());
  }
  TerminateProgram();
}

// The order matters: the setup files come first, then files.1, and the self-extractor last because
// it is joined from setup.exe, setup.1 and files.1 in the build folder.
void TCustomInstall::BuildDistribution(const std::string& executable, const std::string& buildDir,
                                       bool makeSelfExtractor) {
  // Checked before anything is written. Without the loading program BuildSetupFiles makes no
  // setup.1, so there would be nothing to join.
  if (makeSelfExtractor && !UseLoadingProgram()) {
    throw IEInstall(
        "Cannot build a stand alone executable if the UseLoadingProgram property of the TInstall is set to False");
  }
  BuildSetupFiles(buildDir, executable);
  // The component's archive settings are pointed at files.1 for the length of the build. The old
  // pair is kept here and put back on both the normal and the failing way out, so the definition
  // is left unchanged.
  TCustomPathSpecifier* savedType = ArchiveFileType();
  const std::string savedFile = ArchiveFile();
  StoreArchiveSettings(nullptr, AddBackslash(buildDir) + "files.1");
  try {
    // Traditional forces the files into the local archive and needs no remote list; web forces
    // them onto the network. The remaining types pass neither force option and still write the
    // list, as some of their files may be network files.
    switch (DistributeType()) {
      case dtTraditional:
        Compress({coSourceRelative, coReserved, coForceNetFilesLocal, coIncludeExcluded});
        break;
      case dtWeb:
        Compress({coSourceRelative, coReserved, coForceFilesNet, coIncludeExcluded});
        WriteRemoteFileList();
        break;
      default:
        Compress({coSourceRelative, coReserved, coIncludeExcluded});
        WriteRemoteFileList();
        break;
    }
    if (makeSelfExtractor) {
      MakeSelfExtractor(AddBackslash(buildDir) + "setup.exe", AddBackslash(buildDir) + "setup.1",
                        AddBackslash(buildDir) + "files.1");
    }
  } catch (...) {
    // Catches everything, not just std::exception, because the settings must be restored whatever
    // was thrown; the error then goes on to the caller.
    StoreArchiveSettings(savedType, savedFile);
    throw;
  }
  StoreArchiveSettings(savedType, savedFile);
}

// Two routes: without the loading program the installer is copied under its own name and that is
// all; with it the installer is packed into setup.1 and the toolkit's loader becomes setup.exe.
void TCustomInstall::BuildSetupFiles(const std::string& buildDir, const std::string& executable) {
  if (!UseLoadingProgram()) {
    const std::string target = AddBackslash(buildDir) + NameOf(executable);
    std::error_code error;
    // An existing folder is no error for create_directories, so building again into the same
    // folder works.
    std::filesystem::create_directories(Machine().HostPath(buildDir), error);
    if (error || !CopyMachineFile(executable, target)) {
      throw IEInstall("Cannot copy the installation application from %s to %s", {executable, target});
    }
    return;
  }
  // A full disk gets its own advice here; other packing errors keep their own message and pass
  // through.
  try {
    BuildSetupArchive(buildDir, executable);
  } catch (const EdcDiskFull&) {
    throw IEInstall(
        "The disk that you have specified has been determined to be either too full or is corrupt while trying to "
        "copy the SETUP.1 archive file. You should probably clear all files off of the drive. Minimally, you should "
        "leave enough space on the drive for the SETUP.1 archive file.");
  }
  std::string toolkit;
  // A blank search path and a path with no toolkit folder both end here, and the lookup's own
  // message is replaced by one that names the registry key.
  try {
    toolkit = FindDornwellDirectory(true);
  } catch (const std::exception&) {
    throw IEInstall(
        "The HKEY_LOCAL_MACHINE | %s key in the registry is either missing or points to an invalid Dornwell "
        "directory",
        {std::string(kToolkitRegistryKey)});
  }
  const std::string loader = AddBackslash(toolkit) + "DornwellLoadProgram.exe";
  if (!Machine().Exists(loader)) throw IEInstall("The loader program %s was not found", {loader});
  const std::string setupExe = AddBackslash(buildDir) + "setup.exe";
  if (!CopyMachineFile(loader, setupExe)) {
    throw IEInstall("Cannot copy the loading program from %s to %s", {loader, setupExe});
  }
}

// Packs the executable and then the pre-setup files into setup.1. The temporary install files also
// join the global list behind InstallFiles(), and are destroyed on return, before
// BuildDistribution compresses the definition's files and WriteRemoteFileList walks that list.
void TCustomInstall::BuildSetupArchive(const std::string& buildDir, const std::string& executable) {
  if (Trim(executable).empty()) throw IEInstall("Cannot create setup file. Executable is blank");
  if (!Machine().Exists(executable)) throw IEInstall("TInstall: Cannot find the executable file %s", {executable});
  // The packed files live until the archive is whole, so each keeps its own identifier.
  std::vector<std::unique_ptr<TInstallFile>> packed;
  auto pack = [&](const std::string& path, bool first) {
    // The objects are held by pointer because each one registers its own address on construction;
    // the vector may grow and move its elements, but the files stay where they are.
    auto& file = packed.emplace_back(std::make_unique<TInstallFile>(nullptr));
    file->SetFileName(NameOf(path));
    file->SetIncludeFromDir(FolderOf(path));
    if (!first) file->SetNet(false);
    // With two pre-setup files the modes are lzcOverwrite, lzcOnlyAdd, lzcOnlyAdd: the executable
    // starts the archive and the others join it. Packing the executable later would break this.
    file->SetAddToArchive(first ? lzcOverwrite : lzcOnlyAdd);
    file->SetArchiveFileType(nullptr);
    file->SetArchiveFile(AddBackslash(buildDir) + "setup.1");
    file->Compress();
  };
  pack(executable, true);
  for (int i = 0; i < PresetupFiles().Count(); ++i) pack(PresetupFiles()[i], false);
}

// Must run after Compress, which sets the archive state tested below, and before the saved archive
// settings return, because the folder is taken from ArchiveFile(), then still files.1 in the build
// folder.
void TCustomInstall::WriteRemoteFileList() {
  const std::string folder = AddBackslash(FolderOf(ArchiveFile())) + NetDirectoryName();
  std::error_code error;
  std::filesystem::create_directories(Machine().HostPath(folder), error);
  std::vector<TFileListEntry> entries;
  for (TCustomInstallFile* file : InstallFiles()) {
    // TCustomInstallFile::Compress sets state 2 once the file has been added; an excluded file
    // aborts before that point and stays off the list.
    if (file->ArchiveState() != 2) continue;
    entries.push_back({file->FileSize(), file->FileDate(), file->Name(), file->Version()});
  }
  ::WriteFileList(folder + "\\filelist.lst", entries);
}

namespace {

// Copies bytes first..last of source onto a new file dest in blocks of 8 KiB, letting
// window messages through after each; false when not every byte arrived.
bool CopyRange(TArchiveFileSystem& files, const std::string& source, std::int64_t first, std::int64_t last,
               const std::string& dest) {
  std::unique_ptr<TStream> in = files.OpenRead(source);
  std::unique_ptr<TStream> out = files.Create(dest);
  if (!in || !out) return false;
  in->Seek(first, soFromBeginning);
  std::vector<std::uint8_t> block(8192);
  // Both ends are included, hence the + 1: a range of 0 to 9999 is 10000 bytes, copied as 8192 and
  // then 1808. A last below first copies nothing and succeeds with an empty file.
  for (std::int64_t left = last - first + 1; left > 0;) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(left, 8192));
    if (in->Read(block.data(), n) != n) return false;
    try {
      // A write that throws, as on a full disk, counts the same as a short one, so the caller can
      // give its own message; a read that throws is not caught here.
      if (out->Write(block.data(), n) != n) return false;
    } catch (const std::exception&) {
      return false;
    }
    left -= n;
    Application().ProcessMessages();
  }
  return true;
}

}  // namespace

// Takes the running self-extracting file apart again: the bytes before the setup section become
// setup.exe, the setup section becomes setup.1, and the files archive is spread over as many disks
// as it needs. The program ends afterwards in either case.
void TCustomInstall::TransferToFloppies(const std::string& drive) {
  try {
    Application().ProcessMessages();
    if (!Options().Contains(ioSelfExtract)) {
      throw IEInstall(
          "Sorry... You can only transfer this installation to floppies through the self-extracting file. Usage "
          "example: setup.exe *TODISK");
    }
    const std::string self = GetArchiveFileName();
    const TSelfExtractorTrailer trailer = ReadTrailer(self);
    TArchiveFileSystem& files = DefaultArchiveFileSystem();
    ShowStatus("Transferring this installation to floppies. Please wait...");
    try {
      // If the setup section runs from 50000 to 79999, setup.exe receives bytes 0 to 49999 and
      // setup.1 the next 30000. The start is widened first so that the subtraction is done in 64
      // bits.
      if (!CopyRange(files, self, 0, std::int64_t{trailer.SetupStart} - 1, AddBackslash(drive) + "setup.exe")) {
        throw IEInstall("Cannot create setup.exe on the A drive. Probably not enough room");
      }
      if (!CopyRange(files, self, trailer.SetupStart, trailer.SetupEnd, AddBackslash(drive) + "setup.1")) {
        throw IEInstall("Cannot create setup.1 on the A drive. Probably not enough room");
      }
    } catch (...) {
      HideStatus();
      throw;
    }
    HideStatus();
    TDnwlCompress& compress = SharedCompress();
    // The files archive is not copied out first; the compressor reads it inside this executable,
    // starting at its offset.
    compress.Offset = trailer.FilesOffset(self);
    compress.SetCompressedFile(self);
    compress.OnNewDisk = [](TDnwlCompress&, int disk, std::string&) {
      if (!InstallUserInterface().Confirm(Format("Please insert disk %d", {disk}))) throw IEInstall("Aborted by user");
    };
    compress.OnStatus = [](TDnwlCompress&, const TlzhFileStats&) { Application().ProcessMessages(); };
    try {
      compress.SpanDisks(drive, "files.1");
    } catch (...) {
      // The compressor is shared with the install files, so the handlers of this transfer are
      // removed on both ways out.
      compress.OnNewDisk = nullptr;
      compress.OnStatus = nullptr;
      throw;
    }
    compress.OnNewDisk = nullptr;
    compress.OnStatus = nullptr;
  } catch (const std::exception& e) {
    InstallUserInterface().ShowMessage(e.what());
  }
  TerminateProgram();
}
