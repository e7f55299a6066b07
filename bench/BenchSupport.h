// Setup and timing shared by the benchmark programs: engine tables created and filled
// through the engine's exports (temporary folders and short strings come from the shared
// test support), and a timer that keeps the best of three runs. Each benchmark keeps only
// what it measures; the same table building and timing code serves them all so that their
// figures are taken the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/common/SVcomm.h"
#include "engine/include/sandrovel.h"
#include "tests/support/ShortText.h"
#include "tests/support/TempDir.h"

namespace bench {

// One field of a table to create: its name, type letter and size (strings only).
struct FieldDesign {
  const char* Name;
  char Letter;
  int Size;
};

// One index of a table to create: its name ("" for index 0) and its key fields.
struct IndexDesign {
  const char* Name;
  std::vector<int> Fields;
};

// The record image being filled for a new record; every field is marked present.
class RecordImage {
 public:
  RecordImage(std::vector<std::uint8_t>& image, const std::vector<std::int32_t>& offsets)
      : image_(image), offsets_(offsets) {}
  // Where field `f`'s value starts in the image.
  std::uint8_t* At(int f) {
    return &image_[static_cast<std::size_t>(offsets_[static_cast<std::size_t>(f)])];
  }
  void PutInt(int f, std::int32_t value);
  void PutDouble(int f, double value);
  // REQUIRES: text fits the field.
  void PutText(int f, const std::string& text);

 private:
  std::vector<std::uint8_t>& image_;
  const std::vector<std::int32_t>& offsets_;
};

// True, after printing `what` and the error to stderr, when the last export call failed.
bool Failed(const char* what);

// Creates the table `path` with `design` and `indexes` and posts `count` records, record
// i holding what `fill(i, image)` puts into its image. False (with a message) on failure.
bool CreateTable(const std::string& path, const std::vector<FieldDesign>& design,
                 const std::vector<IndexDesign>& indexes, int count,
                 const std::function<void(int, RecordImage&)>& fill);

// The record counts named on the command line (argv[1..]), or 10^4, 10^5 and 10^6 when
// none is named. Counts are read as numbers; each benchmark judges what it accepts.
std::vector<int> RecordCounts(int argc, char** argv);

// The wall-clock time one run of `body` takes, in seconds.
double Seconds(const std::function<void()>& body);

// The best wall-clock time of three runs of `body`, in seconds.
double BestOf3(const std::function<void()>& body);

// The CPU time the process has used so far (all its threads), in seconds.
double CpuNow();

}  // namespace bench
