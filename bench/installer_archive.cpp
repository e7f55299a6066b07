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
// and once more with every file extracted into one folder (most of them small: half are
// under 2.3 KB), and prints raw time / archive time for each pair (goals: at least 0.9 for
// adding, at least 0.7 for extracting, into folders of 100 or all into one). The extracted
// files are compared with the sources.
//
// Then a folder filling up: 10,000 small files (up to 4 KB) extracted into one folder in
// steps of 1,000, one extract call per step, against raw inflate + write of the same files
// into one folder. It prints the time per file at each folder size, in wall-clock and CPU
// time, and how much slower a file is in the last step than in the first (goal: flat,
// about 1). The extracted files are compared with the sources.
//
// Usage: installer_archive [files] [level 0..3: none, fastest, default, max] [small files]
//        (defaults 2000, 2 (zlib's default level) and 10000)
#include <time.h>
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

void WriteHost(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The wall-clock and CPU seconds one run of `body` takes.
struct Timed {
  double wall = 0;
  double cpu = 0;
};

Timed Measure(const std::function<void()>& body) {
  const double cpu = bench::CpuNow();
  const double wall = bench::Seconds(body);
  return Timed{wall, bench::CpuNow() - cpu};
}

// The folder filling up: files extracted into one folder, FillStep at a time.
constexpr int FillStep = 1000;
constexpr std::size_t SmallMax = 4096;

// Times extracting `count` small files into one folder step by step, against raw inflate
// and write of the same files; prints the table. False when an extracted file differs.
bool FolderFilling(TemporaryMachineFolder& machine, int count, int level, std::mt19937& random) {
  std::vector<std::string> names;
  std::vector<Bytes> sources;
  for (int i = 0; i < count; ++i) {
    const std::size_t size = random() % (SmallMax + 1);
    names.push_back("C:\\bench\\small\\" + Folder(i) + "\\Small" + std::to_string(i) +
                    (i % 2 ? ".bin" : ".txt"));
    sources.push_back(Generate(size, i % 2 == 0, random));
    const fs::path host = machine->HostPath(names.back());
    if (i % FolderSize == 0) fs::create_directories(host.parent_path());
    WriteHost(host, sources.back().data(), sources.back().size());
  }
  TDnwlCompress compress;
  compress.CompressionLevel = static_cast<TCompressionLevel>(level);
  compress.SetCompressedFile("C:\\bench\\small.1");
  {
    TStringList list;
    for (const auto& n : names) list.Add(n);
    compress.SetFilesToProcess(list);
    compress.Add(lzcOverwrite, -1);
  }
  std::vector<Bytes> streams(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    uLongf length = compressBound(static_cast<uLong>(sources[i].size()));
    streams[i].resize(length);
    compress2(streams[i].data(), &length, sources[i].data(), static_cast<uLong>(sources[i].size()),
              ZlibLevel(level));
    streams[i].resize(length);
  }

  const fs::path rawFolder = machine->HostPath("C:\\bench\\rawfill");
  fs::create_directories(rawFolder);
  std::vector<Timed> archiveSteps, rawSteps;
  Bytes out(SmallMax);
  for (int first = 0; first + FillStep <= count; first += FillStep) {
    archiveSteps.push_back(Measure([&] {
      TStringList list;
      for (int i = first; i < first + FillStep; ++i) list.Add(names[static_cast<std::size_t>(i)]);
      compress.ExtractDirectory = "C:\\bench\\fill";
      compress.SetFilesToProcess(list);
      compress.Extract();
    }));
    rawSteps.push_back(Measure([&] {
      for (int i = first; i < first + FillStep; ++i) {
        const Bytes& stream = streams[static_cast<std::size_t>(i)];
        uLongf length = static_cast<uLongf>(out.size());
        uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size()));
        WriteHost(rawFolder / ("Small" + std::to_string(i)), out.data(), length);
      }
    }));
  }

  int wrong = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string file = names[i].substr(names[i].rfind('\\') + 1);
    if (ReadHost(machine->HostPath("C:\\bench\\fill\\" + file)) != sources[i]) ++wrong;
  }
  std::printf("one folder filling up: %d files of up to %zu bytes, %d per extract call\n", count,
              SmallMax, FillStep);
  std::printf("  files in the folder   extract us/file (CPU)   raw inflate+write us/file (CPU)   ratio (CPU)\n");
  for (std::size_t s = 0; s < archiveSteps.size(); ++s) {
    std::printf("  %6d..%-6d        %8.1f (%8.1f)         %8.1f (%8.1f)           %.2f (%.2f)\n",
                static_cast<int>(s) * FillStep, static_cast<int>(s + 1) * FillStep,
                archiveSteps[s].wall * 1e6 / FillStep, archiveSteps[s].cpu * 1e6 / FillStep,
                rawSteps[s].wall * 1e6 / FillStep, rawSteps[s].cpu * 1e6 / FillStep,
                rawSteps[s].wall / archiveSteps[s].wall, rawSteps[s].cpu / archiveSteps[s].cpu);
  }
  std::printf("  extract time per file in the last step / in the first: %.2f (CPU %.2f) (goal: flat)\n",
              archiveSteps.back().wall / archiveSteps.front().wall,
              archiveSteps.back().cpu / archiveSteps.front().cpu);
  if (wrong != 0) std::printf("  %d extracted files differ from their sources\n", wrong);
  return wrong == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int level = argc > 2 ? std::atoi(argv[2]) : 2;
  const int smallCount = argc > 3 ? std::atoi(argv[3]) : 10000;
  if (count <= 0 || level < 0 || level > 3 || smallCount < FillStep) {
    std::fprintf(stderr, "usage: installer_archive [files] [level 0..3] [small files, at least %d]\n",
                 FillStep);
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
  const Timed extractFlat =
      Measure([&] { extractInto([](int) { return std::string("C:\\bench\\flat"); }); });
  const fs::path rawFlat = machine->HostPath("C:\\bench\\rawflat");
  const Timed inflateFlat =
      Measure([&] { rawInto([&](int i) { return rawFlat / ("file" + std::to_string(i)); }); });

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
  std::printf("  all in one folder: %.3f s against %.3f s, ratio %.2f (CPU %.3f s against %.3f s, ratio "
              "%.2f) (goal >= 0.7)\n",
              extractFlat.wall, inflateFlat.wall, inflateFlat.wall / extractFlat.wall, extractFlat.cpu,
              inflateFlat.cpu, inflateFlat.cpu / extractFlat.cpu);
  if (wrong != 0) std::printf("%d extracted files differ from their sources\n", wrong);
  const bool filled = FolderFilling(machine, smallCount, level, random);
  return wrong == 0 && filled ? 0 : 1;
}
