// The setup loader: the small program that stands in front of a self-extracting setup
// file. Copied as "setup.exe" with setup.1, files.1 and the 56-byte trailer behind it, it
// unpacks setup.1 (the installer and its pre-setup files) into a fresh folder of the
// machine's temporary folder and starts the installer there with -e (the setup file's
// name), -s (its folder) and -c (remove the unpacked files after the run), so the
// installer reads files.1 from inside the setup file. Copied bare onto disk 1 of a floppy
// set, it unpacks the setup.1 beside it and starts the installer without -e. No run
// leaves the unpacked folder behind (see RunSetupLoader).
//
// Usage (the loader's main does this):
//   MachineFolder& m = Machine();
//   const std::string self = WindowsPathOnMachine(m, std::filesystem::read_symlink("/proc/self/exe"));
//   int code = RunSetupLoader(m, self);   // the installer's exit code, or 1
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine/MachineFolder.h"

// Starts a command line on the machine and returns the program's exit code.
using TSetupStarter = std::function<int(MachineFolder& machine, const std::string& commandLine)>;

// The Windows path of a host file that lies inside one of the machine's mapped drives;
// EMachinePath when it lies on none.
std::string WindowsPathOnMachine(const MachineFolder& machine, const std::filesystem::path& hostPath);

// Whether the file carries the self-extractor trailer (its marker) at its end. The
// loader copied onto a floppy set carries none: setup.1 and files.1 lie beside it.
bool HasSetupTrailer(const std::string& selfPath);

// Unpacks every member of the setup archive into folder (created when missing; Windows
// paths both) and returns the Windows path of the first member, the installer, which is
// made runnable on the host. The archive is the setup.1 inside selfPath when it carries
// the trailer, else the file "setup.1" beside it. IEInstall when there is none (or the
// trailer is unreadable); EDnwlCompress on a damaged archive.
std::string UnpackSetupArchive(const std::string& selfPath, const std::string& folder);

// The command line that starts installer for selfPath: "installer" "-e<file name>"
// "-s<folder>" -c, without -e when selfPath carries no trailer (the installer then reads
// files.1 from the folder); -c has the installer remove its unpacked files when its run
// (or the run that resumes it after a restart) ends well or is cancelled.
std::string SetupLoaderCommandLine(const std::string& installer, const std::string& selfPath,
                                   bool selfExtracting = true);

// The whole run: removes what killed runs left (TemporaryFiles.h), unpacks into a new
// folder below the machine's temporary folder ("DNWLSETUP<n>", recorded as a temporary),
// starts the installer through starter (RunMachineCommand when empty) and returns its
// exit code. Afterwards the folder is gone, unless a restart is to resume the installer
// from it (a RunOnce entry starts it), whose run removes it. A failure is written to the
// error stream and gives 1.
int RunSetupLoader(MachineFolder& machine, const std::string& selfPath, const TSetupStarter& starter = {});
