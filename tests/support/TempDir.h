// Temporary folders for test programs, benchmarks, fuzz targets and tools: a folder that
// lives as long as its object, and a folder that stays for a program to remove itself.
#pragma once

#include <string>

namespace sv_test {

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
 public:
  // Where the folder is made: under the system's temporary folder, or in memory
  // (/dev/shm, when the machine has it) for programs that make thousands of them.
  enum class Place { System, Memory };

  // Makes the folder `prefix` plus six random characters. Raises std::runtime_error
  // when no folder can be made.
  explicit TempDir(const std::string& prefix = "svtest", Place place = Place::System);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  std::string File(const std::string& name) const { return *this / name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Makes `path` the process's current folder for the object's life. A table rebuild keeps
// its temporary files and trace in the current folder, so tests that rebuild while other
// test processes run beside them rebuild from a folder of their own.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::string& path);
  ~ScopedCurrentDir();
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::string previous_;
};

// A new empty folder under the system's temporary folder, named `prefix` and six random
// characters, that stays after the call; "" (after printing why) when none can be made.
std::string MakeTempDir(const std::string& prefix);

}  // namespace sv_test
