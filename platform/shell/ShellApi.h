// The desktop shell's services that document output uses: the user's temporary folder,
// the program that opens a document, and starting a program or opening a document.
//
// They sit behind one replaceable service so tests can record what is asked and answer
// it. The default service knows no document associations (nothing is registered on this
// machine), so finding or starting a program for a document fails with
// SE_ERR_NOASSOC; the temporary folder is $TMPDIR, else "/tmp/".
#pragma once

#include <cstdint>
#include <string>

// Results below 33 are failures, as the shell reports them.
constexpr std::intptr_t SE_ERR_FNF = 2;        // the file was not found
constexpr std::intptr_t SE_ERR_NOASSOC = 31;   // no program is associated with the document
// Window show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;

class TShellService {
 public:
  virtual ~TShellService() = default;
  // The temporary folder, ending with a path separator.
  virtual std::string GetTempPath() = 0;
  // The program that opens document `file` in `directory`: on success (a result above
  // 32) `program` receives its full path; otherwise `program` is empty.
  virtual std::intptr_t FindExecutable(const std::string& file, const std::string& directory,
                                       std::string& program) = 0;
  // Applies `verb` ("open", "print") to `file` with `parameters`, working in `directory`,
  // its window shown as `showCommand`; `parent` is the asking window. A result above 32
  // is success.
  virtual std::intptr_t ShellExecute(std::int32_t parent, const std::string& verb, const std::string& file,
                                     const std::string& parameters, const std::string& directory,
                                     int showCommand) = 0;
};

// The service in use (the default one unless a test installed another).
TShellService& Shell();
// Installs `service` (not owned; null restores the default) and returns the one replaced.
TShellService* SetShell(TShellService* service);
