// The journals of the installer's temporary files and folders (see TemporaryFiles.h).
#include "installer/engine/TemporaryFiles.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "installer/engine/routines_Strings.h"
#include "platform/core/Application.h"
#include "platform/core/Cp1252.h"
#include "platform/machine/MachineFolder.h"

namespace {

// The start time of a running process (clock ticks since the host started); nothing for
// a process that has ended (or only waits to be reaped).
std::optional<std::string> StartTimeOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return std::nullopt;
  // "pid (name) state ppid ...": the name may hold blanks, so the fields are counted
  // from its closing parenthesis; the state is field 3 and the start time field 22.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  std::string state;
  for (int n = 3; n <= 22 && fields >> field; ++n) {
    if (n == 3) state = field;
    if (n == 22) return state == "Z" || state == "X" ? std::nullopt : std::optional<std::string>(field);
  }
  return std::nullopt;
}

// The journal's file name for a process: "~DNWL<id>-<start time>.LST".
std::string JournalName(pid_t pid, const std::string& started) {
  return "~DNWL" + std::to_string(pid) + "-" + started + ".LST";
}

const std::regex& JournalPattern() {
  static const std::regex pattern(R"(~DNWL([0-9]+)-([0-9]+)\.LST)");
  return pattern;
}

std::filesystem::path TempFolder() { return Machine().HostPath(Machine().TempDir()); }

std::filesystem::path OwnJournal() {
  const pid_t self = ::getpid();
  return TempFolder() / JournalName(self, StartTimeOf(self).value_or("0"));
}

// What this process's journals record as present, by journal (each machine folder a
// process uses has its own journal).
std::mutex gMutex;
std::map<std::filesystem::path, std::set<std::string>>& Live() {
  static std::map<std::filesystem::path, std::set<std::string>> live;
  return live;
}

std::string Key(const std::string& windowsPath) { return AnsiUpperCase(windowsPath); }

// The first line of every journal: a file without it is none of ours.
constexpr char kJournalHeader[] = "DNWL temporaries 1";

void Append(const std::filesystem::path& journal, const std::string& line) {
  const int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw EMachineError("Cannot write the file " + journal.string() + ": " + std::strerror(errno));
  const std::string text = line + "\n";
  const ssize_t written = ::write(fd, text.data(), text.size());
  const int error = errno;
  ::close(fd);
  if (written != static_cast<ssize_t>(text.size())) {
    throw EMachineError("Cannot write the file " + journal.string() + ": " + std::strerror(error));
  }
}

struct TEntry {
  std::string kind;  // "file" or "folder"
  std::string path;
};

// The entries a journal still records as present, in the order recorded.
std::vector<TEntry> ReadJournal(const std::filesystem::path& journal) {
  std::vector<TEntry> entries;
  std::ifstream in(journal, std::ios::binary);
  std::string header;
  if (!std::getline(in, header) || header != kJournalHeader) return entries;
  for (std::string line; std::getline(in, line);) {
    if (in.eof()) break;  // a line cut by a kill names nothing that was made
    if (line.rfind("+file ", 0) == 0) entries.push_back({"file", line.substr(6)});
    if (line.rfind("+folder ", 0) == 0) entries.push_back({"folder", line.substr(8)});
    if (line.rfind("-", 0) == 0) {
      const std::string gone = Key(line.substr(1));
      std::erase_if(entries, [&](const TEntry& e) { return Key(e.path) == gone; });
    }
  }
  return entries;
}

bool IsJournal(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string header;
  return std::getline(in, header) && header == kJournalHeader;
}

// Whether the running program lies in the folder.
bool HoldsThisProgram(const std::string& folder) {
  const std::string self = AnsiUpperCase(Application().ExeName());
  const std::string inside = AnsiUpperCase(AddBackslash(folder));
  return !self.empty() && self.compare(0, inside.size(), inside) == 0;
}

// Removes the temporary; false when it must stay recorded.
bool RemoveEntry(const TEntry& entry) {
  std::error_code ec;
  std::filesystem::path host;
  try {
    host = Machine().HostPath(entry.path);
  } catch (const EMachinePath&) {
    return true;  // a path the machine refuses names nothing to remove
  }
  if (entry.kind == "folder") {
    if (!std::filesystem::is_directory(host, ec)) return true;
    if (HoldsThisProgram(entry.path)) return false;
    std::filesystem::remove_all(host, ec);
    return !ec;
  }
  if (!std::filesystem::is_regular_file(host, ec)) return true;
  return Machine().DeleteFile(entry.path);
}

}  // namespace

void RecordTemporary(const std::string& windowsPath, TTemporaryKind kind) {
  const std::lock_guard lock(gMutex);
  const std::filesystem::path journal = OwnJournal();
  std::set<std::string>& live = Live()[journal];
  // A journal is made anew (with its header) whenever nothing of this process was left.
  const std::string line = std::string(kind == TTemporaryKind::Folder ? "+folder " : "+file ") + windowsPath;
  Append(journal, live.empty() ? std::string(kJournalHeader) + "\n" + line : line);
  live.insert(Key(windowsPath));
}

void ForgetTemporary(const std::string& windowsPath) {
  const std::lock_guard lock(gMutex);
  try {
    const std::filesystem::path journal = OwnJournal();
    auto found = Live().find(journal);
    if (found == Live().end() || found->second.erase(Key(windowsPath)) == 0) return;
    if (found->second.empty()) {
      Live().erase(found);
      std::error_code ec;
      std::filesystem::remove(journal, ec);
      return;
    }
    Append(journal, "-" + windowsPath);
  } catch (const std::exception&) {
    // The record stays; the next run finds the path gone, or removes what is left there.
  }
}

void DeleteTemporary(const std::string& windowsPath) {
  try {
    if (!Machine().DeleteFile(windowsPath) && Machine().Exists(windowsPath)) return;
  } catch (const std::exception&) {
    return;
  }
  ForgetTemporary(windowsPath);
}

std::vector<std::string> RemoveLeftTemporaries() {
  std::vector<std::string> removed;
  try {
    // The journals of ended processes, found first: removing them changes the folder.
    std::vector<std::filesystem::path> journals;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(TempFolder(), ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      std::smatch match;
      if (!std::regex_match(name, match, JournalPattern())) continue;
      // A number no process id can be names no journal of ours.
      const std::string id = match[1].str();
      if (id.size() > 9) continue;
      const auto pid = static_cast<pid_t>(std::stol(id));
      if (StartTimeOf(pid) == match[2].str()) continue;  // still running (this process too)
      journals.push_back(it->path());
    }
    for (const std::filesystem::path& journal : journals) {
      if (!IsJournal(journal)) continue;  // a file of that name that is none of ours
      std::vector<TEntry> kept;
      for (const TEntry& entry : ReadJournal(journal)) {
        bool existed = false;
        try {
          existed = Machine().Exists(entry.path);
        } catch (const EMachinePath&) {
          existed = false;
        }
        if (!RemoveEntry(entry)) {
          kept.push_back(entry);
        } else if (existed) {
          removed.push_back(entry.path);
        }
      }
      std::error_code removeError;
      std::filesystem::remove(journal, removeError);
      // What must stay is recorded again under the same (ended) process.
      std::string rest = kJournalHeader;
      for (const TEntry& entry : kept) rest += "\n+" + entry.kind + " " + entry.path;
      if (!kept.empty()) Append(journal, rest);
    }
  } catch (const std::exception&) {
    // What is left stays recorded for a later run.
  }
  return removed;
}
