// The default shell service: the temporary folder from the environment, no document
// associations.
#include "platform/shell/ShellApi.h"

#include <cstdlib>
#include <utility>

#include "platform/io/File.h"

namespace {

// Answers shell requests where no programs are registered: the temporary folder comes from the
// environment, and finding or starting a program ends in a failure code. Shell() picks the
// installed service, or this one when none is set.
class DefaultShell final : public TShellService {
 public:
  std::string GetTempPath() override {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so path.back() below has a character to read.
    std::string path = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    if (path.back() != '/') path += '/';
    return path;
  }

  std::intptr_t FindExecutable(const std::string& file, const std::string& directory,
                               std::string& program) override {
    program.clear();
    std::string path = file;
    if (!directory.empty() && !file.empty() && file.front() != '/') {
      path = directory + (directory.back() == '/' ? "" : "/") + file;
    }
    // Both results are below 33 and so mean failure; they differ only in whether the document
    // exists.
    return FileSystem().Exists(path) ? SE_ERR_NOASSOC : SE_ERR_FNF;
  }

  std::intptr_t ShellExecute(std::int32_t, const std::string&, const std::string&, const std::string&,
                             const std::string&, int) override {
    return SE_ERR_NOASSOC;
  }
};

DefaultShell& Default() {
  static DefaultShell shell;
  return shell;
}

TShellService* current = nullptr;

}  // namespace

TShellService& Shell() { return current != nullptr ? *current : Default(); }

TShellService* SetShell(TShellService* service) { return std::exchange(current, service); }
