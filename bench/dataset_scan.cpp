// dataset_scan: the cost of a full scan of a table through the dataset, against the
// engine's exports called directly and against SQLite reading the same rows.
//
// For each record count (default 10^4, 10^5 and 10^6) it creates an engine table of
// eight fields (integer, string, Boolean, currency, date-time, float, integer, six-byte
// real) with one index, fills it through the exports, and times three scans that each
// visit every record and read every field into the same C++ values:
//   engine   First/Next/EOF and DLL_MoveFromDB, fields decoded from the record image
//   dataset  TSandrovel First/Next/Eof, every field read through its TField
//   sqlite   SELECT of the same rows from an SQLite file, every column read
// Each scan runs three times and the best time is shown, with the dataset's time as a
// multiple of the engine's.
//
// Usage: dataset_scan [record count ...]
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchSqlite.h"
#include "bench/BenchSupport.h"
#include "component/Sandrovel.h"
#include "engine/common/SVcomm.h"
#include "platform/db/Field.h"

namespace {

constexpr int kFields = 8;
const char* const kNames[kFields] = {"Id", "Name", "Flag", "Amount", "Stamp", "Ratio", "Count", "Real"};
const char kLetters[kFields] = {'I', 'S', 'B', 'C', 'D', 'F', 'I', 'R'};

// What one record holds, read back by every scan.
struct Row {
  std::int32_t id = 0;
  std::string name;
  bool flag = false;
  double amount = 0;
  double stamp = 0;
  double ratio = 0;
  std::int32_t count = 0;
  double real = 0;
};

// Sums every value so that no read can be optimised away, and checks that the scans agree.
struct Checksum {
  double sum = 0;
  std::size_t records = 0;
  void Add(const Row& r) {
    sum += r.id + static_cast<double>(r.name.size()) + (r.flag ? 1 : 0) + r.amount + r.stamp +
           r.ratio + r.count + r.real;
    ++records;
  }
};

Row MakeRow(int i) {
  Row r;
  r.id = i;
  r.name = "name" + std::to_string(i % 1000);
  r.flag = i % 2 == 0;
  r.amount = i * 0.25;
  r.stamp = 36000 + i % 20000 + 0.5;
  r.ratio = i / 7.0;
  r.count = i % 97;
  r.real = i * 0.5;
  return r;
}

struct Layout {
  std::int32_t offset[kFields];
  std::int32_t recordSize;
};

Layout ReadLayout(std::int32_t h) {
  Layout l{};
  for (int f = 0; f < kFields; ++f) {
    std::int32_t size = 0;
    char letter = 0;
    DLL_FieldInfo(h, f, &l.offset[f], &size, &letter);
  }
  l.recordSize = DLL_RecordSize(h);
  return l;
}

bool CreateEngineTable(const std::string& path, int count) {
  std::vector<bench::FieldDesign> design;
  for (int f = 0; f < kFields; ++f) {
    design.push_back({kNames[f], kLetters[f], kLetters[f] == 'S' ? 20 : 0});
  }
  return bench::CreateTable(path, design, {{"", {0}}}, count, [](int i, bench::RecordImage& image) {
    const Row r = MakeRow(i);
    image.PutInt(0, r.id);
    image.PutText(1, r.name);
    *image.At(2) = r.flag ? 1 : 0;
    image.PutDouble(3, r.amount);
    image.PutDouble(4, r.stamp);
    image.PutDouble(5, r.ratio);
    image.PutInt(6, r.count);
    DoubleToReal48(r.real, image.At(7));
  });
}

// Binds row i's values to the parameters of the SQLite INSERT.
void BindRow(int i, sqlite3_stmt* insert) {
  const Row r = MakeRow(i);
  sqlite3_bind_int(insert, 1, r.id);
  sqlite3_bind_text(insert, 2, r.name.c_str(), static_cast<int>(r.name.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(insert, 3, r.flag ? 1 : 0);
  sqlite3_bind_double(insert, 4, r.amount);
  sqlite3_bind_double(insert, 5, r.stamp);
  sqlite3_bind_double(insert, 6, r.ratio);
  sqlite3_bind_int(insert, 7, r.count);
  sqlite3_bind_double(insert, 8, r.real);
}

bool CreateSqliteTable(const std::string& path, int count) {
  return bench::FillSqliteTable(path,
                                "CREATE TABLE t(Id INTEGER PRIMARY KEY, Name TEXT, Flag INTEGER, Amount REAL, "
                                "Stamp REAL, Ratio REAL, Count INTEGER, Real REAL);",
                                "INSERT INTO t VALUES(?,?,?,?,?,?,?,?)", count, BindRow);
}

Checksum ScanEngine(const std::string& path) {
  Checksum sum;
  const sv_shortstr p = sv_test::Text(path);
  const std::int32_t h = DLL_Connect(1);
  if (DLL_OpenTable(h, &p, 0) <= 0) return sum;
  const Layout l = ReadLayout(h);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(l.recordSize));
  DLL_First(h);
  while (!DLL_RangeEmpty(h)) {
    DLL_MoveFromDB(h, image.data());
    Row r;
    std::memcpy(&r.id, &image[l.offset[0]], 4);
    r.name.assign(reinterpret_cast<const char*>(&image[l.offset[1]]));
    r.flag = image[l.offset[2]] != 0;
    std::memcpy(&r.amount, &image[l.offset[3]], 8);
    std::memcpy(&r.stamp, &image[l.offset[4]], 8);
    std::memcpy(&r.ratio, &image[l.offset[5]], 8);
    std::memcpy(&r.count, &image[l.offset[6]], 4);
    r.real = Real48ToDouble(&image[l.offset[7]]);
    sum.Add(r);
    DLL_Next(h);
    if (DLL_EOF(h)) break;
  }
  DLL_CloseTable(h);
  DLL_Disconnect(h);
  return sum;
}

Checksum ScanDataset(const std::string& path) {
  Checksum sum;
  TSandrovel ds;
  ds.SetTableName(path);
  ds.SetReadOnlyOpen(true);
  ds.Open();
  TField* f[kFields];
  for (int i = 0; i < kFields; ++i) f[i] = ds.FieldByName(kNames[i]);
  for (ds.First(); !ds.Eof(); ds.Next()) {
    Row r;
    r.id = f[0]->AsInteger();
    r.name = f[1]->AsString();
    r.flag = f[2]->AsBoolean();
    r.amount = f[3]->AsFloat();
    r.stamp = f[4]->AsDateTime();
    r.ratio = f[5]->AsFloat();
    r.count = f[6]->AsInteger();
    r.real = f[7]->AsFloat();
    sum.Add(r);
  }
  return sum;
}

Checksum ScanSqlite(const std::string& path) {
  Checksum sum;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return sum;
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT Id, Name, Flag, Amount, Stamp, Ratio, Count, Real FROM t ORDER BY Id", -1,
                     &select, nullptr);
  while (sqlite3_step(select) == SQLITE_ROW) {
    Row r;
    r.id = sqlite3_column_int(select, 0);
    r.name.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                  static_cast<std::size_t>(sqlite3_column_bytes(select, 1)));
    r.flag = sqlite3_column_int(select, 2) != 0;
    r.amount = sqlite3_column_double(select, 3);
    r.stamp = sqlite3_column_double(select, 4);
    r.ratio = sqlite3_column_double(select, 5);
    r.count = sqlite3_column_int(select, 6);
    r.real = sqlite3_column_double(select, 7);
    sum.Add(r);
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return sum;
}

// The best of three runs, in milliseconds.
double Best(const std::function<Checksum()>& scan, Checksum& result) {
  return bench::BestOf3([&] { result = scan(); }) * 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int> counts = bench::RecordCounts(argc, argv);
  const std::string dir = sv_test::MakeTempDir("dataset-scan");
  if (dir.empty()) return 1;
  std::printf("%10s %12s %12s %12s %10s\n", "records", "engine ms", "dataset ms", "sqlite ms",
              "ds/engine");
  int status = 0;
  for (int count : counts) {
    const std::string table = dir + "/scan" + std::to_string(count) + ".svi";
    const std::string sqlitePath = dir + "/scan" + std::to_string(count) + ".db";
    if (!CreateEngineTable(table, count) || !CreateSqliteTable(sqlitePath, count)) {
      status = 1;
      break;
    }
    Checksum engine, dataset, sqlite;
    const double e = Best([&] { return ScanEngine(table); }, engine);
    const double d = Best([&] { return ScanDataset(table); }, dataset);
    const double s = Best([&] { return ScanSqlite(sqlitePath); }, sqlite);
    const bool agree = engine.records == static_cast<std::size_t>(count) &&
                       dataset.records == engine.records && sqlite.records == engine.records &&
                       dataset.sum == engine.sum && sqlite.sum == engine.sum;
    std::printf("%10d %12.1f %12.1f %12.1f %10.2f%s\n", count, e, d, s, d / e,
                agree ? "" : "  (scans disagree)");
    if (!agree) status = 1;
  }
  std::filesystem::remove_all(dir);
  return status;
}
