// The registry store: N value writes into one key and one flush, against the least any
// file-backed store does for the same data (the same text written to a temporary file,
// synced and renamed over the old one). Prints both times and their ratio (the best of
// three runs each, in wall-clock time and in the process's CPU time, which a busy machine
// disturbs less), then reads the values back to check that none was lost.
//
// Freed memory stays with the process for the whole run, so that neither side's time
// depends on what the runs before it left to the allocator (a large text built in memory
// that has just been handed back to the system costs its page faults again).
#include <fcntl.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "platform/machine/Registry.h"

namespace {

const char kKey[] = "Software\\Corva\\Quellant\\Settings";

void PlainSave(const std::filesystem::path& file, int count) {
  std::string text = "SVHIVE 1\nkey \"Software\\\\Corva\\\\Quellant\\\\Settings\"\n";
  for (int i = 0; i < count; ++i) text += "value \"v" + std::to_string(i) + "\" dword " + std::to_string(i) + "\n";
  std::string temp = file.string() + ".tmp";
  int fd = ::open(temp.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::fsync(fd) != 0)
    std::perror("plain save");
  ::close(fd);
  std::filesystem::rename(temp, file);
}

// The wall-clock and CPU seconds of the fastest of three runs of `body` (each the least
// of its kind).
struct Times {
  double wall = 1e300;
  double cpu = 1e300;
};

template <typename Body>
Times BestOf3(Body body) {
  Times best;
  for (int run = 0; run < 3; ++run) {
    const double cpu = bench::CpuNow();
    best.wall = std::min(best.wall, bench::Seconds(body));
    best.cpu = std::min(best.cpu, bench::CpuNow() - cpu);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  ::mallopt(M_MMAP_MAX, 0);  // every block from the heap, which is never trimmed
  ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
  std::string dir = sv_test::MakeTempDir("sv-registry-bench");
  if (dir.empty()) return 1;
  int status = 0;
  for (int count : bench::RecordCounts(argc, argv)) {
    if (count > 1000000) continue;
    int round = 0;
    const Times store = BestOf3([&] {
      std::filesystem::path folder = std::filesystem::path(dir) / ("store" + std::to_string(round++));
      RegistryStore reg(folder);
      std::string name;
      for (int i = 0; i < count; ++i) {
        name = 'v';
        name += std::to_string(i);
        reg.WriteDWord(RegRoot::LocalMachine, kKey, name, static_cast<std::uint32_t>(i));
      }
      reg.Flush();
    });
    const Times plain = BestOf3([&] { PlainSave(std::filesystem::path(dir) / "plain.hive", count); });
    RegistryStore check(std::filesystem::path(dir) / "store0");
    bool complete = check.ValueNames(RegRoot::LocalMachine, kKey).size() == static_cast<std::size_t>(count);
    if (!complete) status = 1;
    std::printf("registry %d writes + flush: %.4f s (CPU %.4f s); plain atomic save of the same text: "
                "%.4f s (CPU %.4f s); ratio %.1f, CPU %.1f (goal <= 5)%s\n",
                count, store.wall, store.cpu, plain.wall, plain.cpu, store.wall / plain.wall,
                store.cpu / plain.cpu, complete ? "" : " (VALUES LOST)");
  }
  std::filesystem::remove_all(dir);
  return status;
}
