// blob_stream: the cost of writing and reading blob fields through the dataset's blob
// stream, against SQLite's incremental blob I/O on the same data.
//
// For each blob size (1 KB and 1 MB) it creates an engine table of an integer key and
// one untyped blob field (through TTableStructure), and an SQLite table of an integer
// key and a blob column, then times:
//   write  for every record: append, set the key, write the blob through a write
//          stream (TSandrovel::CreateBlobStream), post; SQLite: insert a zero blob of
//          the size and fill it with sqlite3_blob_write, one transaction per record
//   read   visit every record and read its whole blob through a read stream; SQLite:
//          sqlite3_blob_reopen and sqlite3_blob_read per row
// The dataset's read time is also shown in parts (navigation alone, the engine loading
// each blob when a stream is opened, the reads through the stream), to tell where it goes.
// Neither side syncs to disk (SQLite runs with synchronous=OFF). Each phase runs five
// times on fresh tables and the best time is shown, with the dataset's time as a
// multiple of SQLite's (a read of the 2000 small blobs takes about a millisecond, which
// three tries on a busy machine did not time steadily). The data read back is checked against what was written.
//
// Usage: blob_stream [records of 1 KB] [records of 1 MB]   (defaults 2000 and 40)
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "component/BlobStream.h"
#include "component/Sandrovel.h"
#include "component/TableStructure.h"
#include "platform/core/Exception.h"
#include "platform/db/Field.h"

namespace {

constexpr int kRuns = 5;

// The blob of record i: size bytes that differ from record to record.
void FillBlob(std::vector<std::uint8_t>& data, int i) {
  for (std::size_t k = 0; k < data.size(); ++k) {
    data[k] = static_cast<std::uint8_t>((k * 31 + static_cast<std::size_t>(i) * 7) & 0xFF);
  }
}

using bench::Seconds;

struct Times {
  double write = 1e30;
  double read = 1e30;
  // The dataset's read phase in parts: navigation alone, and navigation with a read
  // stream opened (the engine loading each blob) but nothing read through it.
  double navigate = 1e30;
  double load = 1e30;
};

// ---- the dataset ------------------------------------------------------------------

void CreateEngineTable(const std::string& path) {
  TSandrovel creator;
  TTableStructure s(creator);
  s.AddNewField("Id", ftInteger, 0, true, "", "", "");
  s.AddNewField("Data", ftBlob, 0, false, "", "", "");
  TStringList key;
  key.Add("Id");
  s.AddNewIndex("", key);
  s.CreateNewTable(path);
}

Times RunDataset(const std::string& dir, int records, std::size_t size) {
  const std::string path = dir + "/blobs.svi";
  CreateEngineTable(path);
  TSandrovel ds;
  ds.SetTableName(path);
  ds.Open();
  TField* id = ds.FieldByName("Id");
  TField* blob = ds.FieldByName("Data");
  std::vector<std::uint8_t> data(size);
  std::vector<std::uint8_t> back(size);
  std::vector<std::vector<std::uint8_t>> blobs(static_cast<std::size_t>(records), data);
  for (int i = 0; i < records; ++i) FillBlob(blobs[static_cast<std::size_t>(i)], i);

  Times t;
  t.write = Seconds([&] {
    for (int i = 0; i < records; ++i) {
      ds.Append();
      id->SetAsInteger(i);
      {
        std::unique_ptr<TStream> s = ds.CreateBlobStream(blob, bmWrite);
        s->WriteBuffer(blobs[static_cast<std::size_t>(i)].data(), static_cast<std::int64_t>(size));
      }
      ds.Post();
    }
  });
  int checked = 0;
  t.read = Seconds([&] {
    ds.First();
    while (!ds.Eof()) {
      std::unique_ptr<TStream> s = ds.CreateBlobStream(blob, bmRead);
      s->ReadBuffer(back.data(), static_cast<std::int64_t>(size));
      if (back != blobs[static_cast<std::size_t>(id->AsInteger())]) {
        std::fprintf(stderr, "dataset: blob %d reads back differently\n", id->AsInteger());
        std::exit(1);
      }
      ++checked;
      ds.Next();
    }
  });
  t.navigate = Seconds([&] {
    ds.First();
    while (!ds.Eof()) ds.Next();
  });
  t.load = Seconds([&] {
    ds.First();
    while (!ds.Eof()) {
      std::unique_ptr<TStream> s = ds.CreateBlobStream(blob, bmRead);
      ds.Next();
    }
  });
  if (checked != records) {
    std::fprintf(stderr, "dataset: %d of %d records read\n", checked, records);
    std::exit(1);
  }
  ds.Close();
  return t;
}

// ---- SQLite -------------------------------------------------------------------------

void Check(int rc, sqlite3* db, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
  std::exit(1);
}

Times RunSqlite(const std::string& dir, int records, std::size_t size) {
  sqlite3* db = nullptr;
  Check(sqlite3_open((dir + "/blobs.sqlite").c_str(), &db), db, "open");
  Check(sqlite3_exec(db,
                     "PRAGMA synchronous=OFF; CREATE TABLE t(id INTEGER PRIMARY KEY, data BLOB);",
                     nullptr, nullptr, nullptr),
        db, "create");
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO t(id, data) VALUES(?, zeroblob(?))", -1, &insert, nullptr),
        db, "prepare");
  std::vector<std::uint8_t> data(size);
  std::vector<std::uint8_t> back(size);
  std::vector<std::vector<std::uint8_t>> blobs(static_cast<std::size_t>(records), data);
  for (int i = 0; i < records; ++i) FillBlob(blobs[static_cast<std::size_t>(i)], i);
  const int n = static_cast<int>(size);

  Times t;
  t.write = Seconds([&] {
    for (int i = 0; i < records; ++i) {
      Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_int(insert, 2, n);
      Check(sqlite3_step(insert), db, "insert");
      sqlite3_reset(insert);
      sqlite3_blob* b = nullptr;
      Check(sqlite3_blob_open(db, "main", "t", "data", i, 1, &b), db, "blob open");
      Check(sqlite3_blob_write(b, blobs[static_cast<std::size_t>(i)].data(), n, 0), db, "blob write");
      sqlite3_blob_close(b);
      Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    }
  });
  t.read = Seconds([&] {
    sqlite3_blob* b = nullptr;
    Check(sqlite3_blob_open(db, "main", "t", "data", 0, 0, &b), db, "blob open");
    for (int i = 0; i < records; ++i) {
      if (i > 0) Check(sqlite3_blob_reopen(b, i), db, "blob reopen");
      Check(sqlite3_blob_read(b, back.data(), n, 0), db, "blob read");
      if (back != blobs[static_cast<std::size_t>(i)]) {
        std::fprintf(stderr, "sqlite: blob %d reads back differently\n", i);
        std::exit(1);
      }
    }
    sqlite3_blob_close(b);
  });
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return t;
}

// ---- the runs -----------------------------------------------------------------------

std::string FreshDir() {
  const std::string dir = sv_test::MakeTempDir("svblobbench");
  if (dir.empty()) std::exit(1);
  return dir;
}

Times Best(const std::function<Times(const std::string&)>& run) {
  Times best;
  for (int r = 0; r < kRuns; ++r) {
    const std::string dir = FreshDir();
    const Times t = run(dir);
    best.write = std::min(best.write, t.write);
    best.read = std::min(best.read, t.read);
    best.navigate = std::min(best.navigate, t.navigate);
    best.load = std::min(best.load, t.load);
    std::filesystem::remove_all(dir);
  }
  return best;
}

void Report(const char* label, int records, std::size_t size) {
  const Times ds = Best([&](const std::string& dir) { return RunDataset(dir, records, size); });
  const Times sq = Best([&](const std::string& dir) { return RunSqlite(dir, records, size); });
  const double mb = static_cast<double>(records) * static_cast<double>(size) / (1024.0 * 1024.0);
  std::printf("%-5s x %5d  write  dataset %8.2f ms  sqlite %8.2f ms  ratio %5.2f  (%.0f MB/s)\n", label,
              records, ds.write * 1e3, sq.write * 1e3, ds.write / sq.write, mb / ds.write);
  std::printf("%-5s x %5d  read   dataset %8.2f ms  sqlite %8.2f ms  ratio %5.2f  (%.0f MB/s)\n", label,
              records, ds.read * 1e3, sq.read * 1e3, ds.read / sq.read, mb / ds.read);
  std::printf("%-5s x %5d  read parts: navigation %.2f ms, blob loads %.2f ms, stream reads %.2f ms\n",
              label, records, ds.navigate * 1e3, std::max(0.0, ds.load - ds.navigate) * 1e3,
              std::max(0.0, ds.read - ds.load) * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  const int small = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int large = argc > 2 ? std::atoi(argv[2]) : 40;
  if (small <= 0 || large <= 0) {
    std::fprintf(stderr, "usage: blob_stream [records of 1 KB] [records of 1 MB]\n");
    return 2;
  }
  std::printf("blob_stream: dataset blob stream against SQLite blob I/O (best of %d)\n", kRuns);
  try {
    Report("1 KB", small, 1024);
    Report("1 MB", large, 1024 * 1024);
  } catch (const Exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "blob_stream failed: %s\n", e.Message().c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "blob_stream failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
