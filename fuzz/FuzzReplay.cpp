// Replays seed corpora through a fuzz target without libFuzzer: every file of every
// folder named on the command line (and every file named directly) is passed to
// LLVMFuzzerTestOneInput once, in name order. A target that crashes or aborts fails
// the run; so does a folder with no files.
//
// With a first argument "--shard=K/N" (0 <= K < N) only every N-th file of each folder,
// starting with its K-th, is replayed: N such runs side by side replay a large corpus
// between them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

void Replay(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

// Reads "--shard=K/N" into shard and shards; false for a malformed one.
bool ReadShard(const std::string& argument, long& shard, long& shards) {
  const std::string prefix = "--shard=";
  const std::size_t slash = argument.find('/');
  if (argument.rfind(prefix, 0) != 0 || slash == std::string::npos) return false;
  char* end = nullptr;
  shard = std::strtol(argument.c_str() + prefix.size(), &end, 10);
  if (end != argument.c_str() + slash) return false;
  shards = std::strtol(argument.c_str() + slash + 1, &end, 10);
  return *end == '\0' && shards > 0 && shard >= 0 && shard < shards;
}

int main(int argc, char** argv) {
  long shard = 0, shards = 1;
  int first = 1;
  if (argc > 1 && std::string(argv[1]).rfind("--shard", 0) == 0) {
    if (!ReadShard(argv[1], shard, shards)) {
      std::fprintf(stderr, "%s: expected --shard=K/N with 0 <= K < N\n", argv[1]);
      return 2;
    }
    first = 2;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: %s [--shard=K/N] <corpus folder or file>...\n", argv[0]);
    return 2;
  }
  for (int i = first; i < argc; ++i) {
    std::vector<fs::path> files;
    if (fs::is_directory(argv[i])) {
      for (const auto& entry : fs::directory_iterator(argv[i])) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
    } else {
      files.emplace_back(argv[i]);
    }
    if (files.empty()) {
      std::fprintf(stderr, "%s: no inputs\n", argv[i]);
      return 1;
    }
    std::size_t replayed = 0;
    for (std::size_t n = static_cast<std::size_t>(shard); n < files.size(); n += static_cast<std::size_t>(shards)) {
      Replay(files[n]);
      ++replayed;
    }
    std::printf("%s: %zu of %zu inputs replayed\n", argv[i], replayed, files.size());
  }
  return 0;
}
