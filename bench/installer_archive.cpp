// installer_archive: adding files to an installer archive and extracting them again,
// against raw zlib on the same bytes at the same level in the same run.
//
// It generates N files (2000 by default) in folders of 100 of a fresh machine folder: sizes
// spread log-uniformly from 0 bytes to 5 MB (every 50th empty, every 400th exactly 5 MB),
// every other one readable text and the rest random bytes. Then it times:
//   add       TDnwlCompress.Add of all files into one archive (reading the sources)
//   deflate   reading each source and deflating it into memory with zlib, same level
//   extract   TDnwlCompress.Extract of the members of each source folder (100 files)
//             into a folder of its own, one extract call per folder
//   inflate   inflating each raw stream from memory and writing the file, same folders
// and once more with every file extracted into one folder,
// and prints raw time / archive time for each pair (goals: at least 0.9 for adding, at
// least 0.7 for extracting). The extracted files are compared with the sources.
//
// Usage: installer_archive [files] [level 0..3: none, fastest, default, max]
//        (defaults 2000 and 2, zlib's default level)
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "installer/engine/cmp_TDnwlCompress.h"
#include "platform/machine/MachineFolder.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t MaxSize = 5u << 20;

Bytes Generate(std::size_t size, bool text, std::mt19937& random) {
  static const char* const words[] = {"table ", "record ", "index ", "field ", "blob ",
                                      "install ", "archive ", "disk\r\n", "value ", "key "};
  Bytes bytes;
  bytes.reserve(size + 16);
  if (text) {
    while (bytes.size() < size) {
      const char* w = words[random() % 10];
      while (*w != 0) bytes.push_back(static_cast<std::uint8_t>(*w++));
    }
    bytes.resize(size);
  } else {
    bytes.resize(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  }
  return bytes;
}

Bytes ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes(static_cast<std::size_t>(fs::file_size(path)));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The files lie in folders of FolderSize, as a product's files do.
constexpr int FolderSize = 100;
std::string Folder(int i) {
  std::string folder = std::to_string(i / FolderSize);
  folder.insert(folder.begin(), 'd');
  return folder;
}

int ZlibLevel(int level) {
  static const int levels[] = {0, 1, Z_DEFAULT_COMPRESSION, 9};
  return levels[level];
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int level = argc > 2 ? std::atoi(argv[2]) : 2;
  if (count <= 0 || level < 0 || level > 3) {
    std::fprintf(stderr, "usage: installer_archive [files] [level 0..3]\n");
    return 2;
  }
  TemporaryMachineFolder machine;
  std::mt19937 random(2024);
  std::vector<std::string> names;
  std::uint64_t total = 0;
  for (int i = 0; i < count; ++i) {
    std::size_t size = 0;
    if (i % 400 == 1) {
      size = MaxSize;
    } else if (i % 50 != 0) {
      size = static_cast<std::size_t>(std::exp(std::uniform_real_distribution<double>(
          0.0, std::log(static_cast<double>(MaxSize)))(random)));
    }
    const std::string name = "C:\\bench\\src\\" + Folder(i) + "\\file" + std::to_string(i) +
                             (i % 2 ? ".bin" : ".txt");
    const fs::path host = machine->HostPath(name);
    fs::create_directories(host.parent_path());
    const Bytes bytes = Generate(size, i % 2 == 0, random);
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    names.push_back(name);
    total += size;
  }
  std::printf("%d files, %.1f MB, level %d\n", count, static_cast<double>(total) / 1e6, level);

  TDnwlCompress compress;
  compress.CompressionLevel = static_cast<TCompressionLevel>(level);
  compress.SetCompressedFile("C:\\bench\\files.1");
  const double add = bench::Seconds([&] {
    TStringList list;
    for (const auto& n : names) list.Add(n);
    compress.SetFilesToProcess(list);
    compress.Add(lzcOverwrite, -1);
  });

  std::vector<Bytes> streams(names.size());
  const double deflateTime = bench::Seconds([&] {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const Bytes source = ReadHost(machine->HostPath(names[i]));
      uLongf length = compressBound(static_cast<uLong>(source.size()));
      streams[i].resize(length);
      compress2(streams[i].data(), &length, source.data(), static_cast<uLong>(source.size()),
                ZlibLevel(level));
      streams[i].resize(length);
    }
  });

  // Extraction into one folder per source folder, each an extract call of its own, as the
  // installer extracts into each file's own folder.
  auto extractInto = [&](const std::function<std::string(int)>& folderOf) {
    for (int first = 0; first < count;) {
      TStringList list;
      int next = first;
      for (; next < count && folderOf(next) == folderOf(first); ++next) list.Add(names[static_cast<std::size_t>(next)]);
      compress.ExtractDirectory = folderOf(first);
      compress.SetFilesToProcess(list);
      compress.Extract();
      first = next;
    }
  };
  auto rawInto = [&](const std::function<fs::path(int)>& fileOf) {
    Bytes out(MaxSize);
    for (int i = 0; i < count; ++i) {
      const Bytes& stream = streams[static_cast<std::size_t>(i)];
      uLongf length = static_cast<uLongf>(out.size());
      uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size()));
      const fs::path file = fileOf(i);
      if (i % FolderSize == 0) fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(length));
    }
  };
  const double extract = bench::Seconds(
      [&] { extractInto([](int i) { return "C:\\bench\\out\\" + Folder(i); }); });
  const fs::path rawOut = machine->HostPath("C:\\bench\\raw");
  const double inflateTime = bench::Seconds(
      [&] { rawInto([&](int i) { return rawOut / Folder(i) / ("file" + std::to_string(i)); }); });
  // The same with every file in one folder.
  const double extractFlat =
      bench::Seconds([&] { extractInto([](int) { return std::string("C:\\bench\\flat"); }); });
  const fs::path rawFlat = machine->HostPath("C:\\bench\\rawflat");
  const double inflateFlat = bench::Seconds(
      [&] { rawInto([&](int i) { return rawFlat / ("file" + std::to_string(i)); }); });

  int wrong = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string file = names[i].substr(names[i].rfind('\\') + 1);
    if (ReadHost(machine->HostPath(names[i])) !=
        ReadHost(machine->HostPath("C:\\bench\\out\\" + Folder(static_cast<int>(i)) + "\\" + file)) ||
        ReadHost(machine->HostPath(names[i])) != ReadHost(machine->HostPath("C:\\bench\\flat\\" + file))) {
      ++wrong;
    }
  }
  std::printf("add      %8.3f s   raw deflate        %8.3f s   ratio %.2f (goal >= 0.9)\n", add,
              deflateTime, deflateTime / add);
  std::printf("extract  %8.3f s   raw inflate+write  %8.3f s   ratio %.2f (goal >= 0.7)\n",
              extract, inflateTime, inflateTime / extract);
  std::printf("  all in one folder: %.3f s against %.3f s, ratio %.2f (every new name is looked\n"
              "  up in every spelling by a scan of its folder)\n",
              extractFlat, inflateFlat, inflateFlat / extractFlat);
  if (wrong != 0) {
    std::printf("%d extracted files differ from their sources\n", wrong);
    return 1;
  }
  return 0;
}
