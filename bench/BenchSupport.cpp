// Table building, record counts and timing shared by the benchmark programs.
#include "bench/BenchSupport.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "component/Sandrovel.h"
#include "tests/support/TableDesign.h"

namespace bench {

// Builds engine tables by writing field values into a raw record image at the offsets the engine
// reports, and takes wall-clock and CPU times. CreateTable owns the image and lends it through a
// RecordImage to the caller's fill, once per record. Failed reads the engine's last-call state, so
// it has to follow directly after the call it judges.
void RecordImage::PutInt(int f, std::int32_t value) { std::memcpy(At(f), &value, 4); }

void RecordImage::PutDouble(int f, double value) { std::memcpy(At(f), &value, 8); }

// Copies the characters alone, without length or terminator; the rest of the field stays zero
// because CreateTable clears the image first.
void RecordImage::PutText(int f, const std::string& text) {
  std::memcpy(At(f), text.data(), text.size());
}

bool Failed(const char* what) {
  if (!sv_last_call_failed()) return false;
  sv_shortstr text{};
  sv_last_call_error(&text);
  std::fprintf(stderr, "%s failed: %.*s\n", what, text.len, text.text);
  return true;
}

bool CreateTable(const std::string& path, const std::vector<FieldDesign>& design,
                 const std::vector<IndexDesign>& indexes, int count,
                 const std::function<void(int, RecordImage&)>& fill) {
  sv_test::TableDesign tableDesign;
  for (const FieldDesign& f : design) tableDesign.Field(f.Name, f.Letter, f.Size);
  for (const IndexDesign& i : indexes) tableDesign.Index(i.Name, i.Fields);
  const sv_shortstr p = sv_test::Text(path);
  const std::int32_t h = DLL_Connect(1);
  DLL_SVIFileOps(h, 0, &p, &tableDesign.Fields, &tableDesign.Indexes);
  if (Failed("DLL_SVIFileOps")) return false;
  if (DLL_OpenTable(h, &p, 34) <= 0) return false;
  const auto fieldCount = static_cast<std::int32_t>(design.size());
  std::vector<std::int32_t> offsets(design.size());
  for (std::int32_t f = 0; f < fieldCount; ++f) {
    std::int32_t size = 0;
    char letter = 0;
    // Only the offset is kept; size and letter just satisfy the call.
    DLL_FieldInfo(h, f, &offsets[static_cast<std::size_t>(f)], &size, &letter);
  }
  std::vector<std::uint8_t> image(static_cast<std::size_t>(DLL_RecordSize(h)));
  RecordImage record(image, offsets);
  for (int i = 0; i < count; ++i) {
    std::fill(image.begin(), image.end(), 0);
    // The image starts with one presence byte per field, so three fields set bytes 0 to 2. This
    // has to come after the clearing above.
    std::memset(image.data(), 1, design.size());
    fill(i, record);
    DLL_MoveToDB(h, image.data());
    DLL_PostNewRecord(h);
    if (Failed("DLL_PostNewRecord")) return false;
  }
  DLL_CloseTable(h);
  DLL_Disconnect(h);
  return true;
}

std::vector<int> RecordCounts(int argc, char** argv) {
  std::vector<int> counts;
  // Text that is not a number becomes 0 and stays in the list.
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {10000, 100000, 1000000};
  return counts;
}

double CpuNow() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  // 2 s and 500000000 ns give 2.5.
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(const std::function<void()>& body) {
  // A steady clock keeps system time adjustments out of the difference.
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double BestOf3(const std::function<void()>& body) {
  // Larger than any real run, so the first time replaces it; 0.5, 0.4 and 0.6 give 0.4.
  double best = 1e300;
  for (int run = 0; run < 3; ++run) best = std::min(best, Seconds(body));
  return best;
}

}  // namespace bench
