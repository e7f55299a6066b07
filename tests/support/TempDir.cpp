// Temporary folders (see TempDir.h).
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace sv_test {

namespace {

namespace fs = std::filesystem;

// Makes uniquely named folders with mkdtemp under a chosen base; one class removes its folder at
// the end, a free function leaves it in place, and another class switches the current folder and
// back.
fs::path BaseOf(TempDir::Place place) {
  if (place == TempDir::Place::Memory && fs::is_directory("/dev/shm")) return "/dev/shm";
  return fs::temp_directory_path();
}

// mkdtemp on `base`/`prefix`-XXXXXX; "" when it fails.
std::string MakeUnder(const fs::path& base, const std::string& prefix) {
  // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string and holds
  // the real path afterwards.
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

}  // namespace

TempDir::TempDir(const std::string& prefix, Place place)
    : path_(MakeUnder(BaseOf(place), prefix)) {
  if (path_.empty()) throw std::runtime_error("no temporary folder for " + prefix);
}

TempDir::~TempDir() {
  // With an error_code, a failed removal is ignored and does not throw from the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string MakeTempDir(const std::string& prefix) {
  std::string path = MakeUnder(fs::temp_directory_path(), prefix);
  if (path.empty()) std::perror("mkdtemp");
  return path;
}

ScopedCurrentDir::ScopedCurrentDir(const std::string& path)
    : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(path);
}

ScopedCurrentDir::~ScopedCurrentDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace sv_test
