// The registry store: N value writes into one key and one flush, against the least any
// file-backed store does for the same data (the same text written to a temporary file,
// synced and renamed over the old one). Prints both times and their ratio, then reads
// the values back to check that none was lost.
#include <fcntl.h>
#include <unistd.h>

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

}  // namespace

int main(int argc, char** argv) {
  std::string dir = sv_test::MakeTempDir("sv-registry-bench");
  if (dir.empty()) return 1;
  int status = 0;
  for (int count : bench::RecordCounts(argc, argv)) {
    if (count > 1000000) continue;
    int round = 0;
    double store = bench::BestOf3([&] {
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
    double plain = bench::BestOf3([&] { PlainSave(std::filesystem::path(dir) / "plain.hive", count); });
    RegistryStore check(std::filesystem::path(dir) / "store0");
    bool complete = check.ValueNames(RegRoot::LocalMachine, kKey).size() == static_cast<std::size_t>(count);
    if (!complete) status = 1;
    std::printf("registry %d writes + flush: %.4f s; plain atomic save of the same text: %.4f s; ratio %.1f%s\n",
                count, store, plain, plain > 0 ? store / plain : 0.0, complete ? "" : " (VALUES LOST)");
  }
  std::filesystem::remove_all(dir);
  return status;
}
