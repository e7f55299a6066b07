// dataset_filter: what a filtered dataset costs, against SQLite's WHERE on the same rows.
//
// For each record count (default 10^4, 10^5 and 10^6) it creates an engine table of
// three fields (Id integer, Name string, Qty integer) with one index, fills it through
// the engine's exports, writes the same rows into an SQLite file, and times, for the
// filter Qty > 5 AND Name = 'sm*' (names beginning with "sm", case counting):
//   first row  dataset: open with Filtered set and read the first row's fields (the
//              engine judges every record when filtering starts);
//              sqlite: open the file, prepare the SELECT with its WHERE and step to
//              the first row
//   count      dataset: RecordCount of the open filtered dataset, and a walk with Next
//              to the end reading Id; sqlite: SELECT COUNT(*) with the same WHERE
// The first row is also timed with filtering on but no expression, which is the
// engine's own part of the cost. Each measure runs three times and the best time is
// shown, with the dataset's time as a multiple of SQLite's (the goal is at most 1.5).
// Both sides must find the same rows.
//
// Usage: dataset_filter [record count ...]
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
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

const char* const kFilter = "Qty > 5 AND Name = 'sm*'";
const char* const kWhere = "Qty > 5 AND Name GLOB 'sm*'";
// Names with "sm" in front in several letter cases, and others.
const char* const kNames[] = {"smith", "Smith", "SMALL", "small", "jones", "smart", "adams", "sm"};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];

struct Row {
  std::int32_t id;
  std::string name;
  std::int32_t qty;
};

Row MakeRow(int i) { return Row{i, std::string(kNames[i % kNameCount]) + std::to_string(i % 100), i % 13}; }

bool Passes(const Row& r) { return r.qty > 5 && r.name.compare(0, 2, "sm") == 0; }

bool CreateEngineTable(const std::string& path, int count) {
  return bench::CreateTable(path, {{"Id", 'I', 0}, {"Name", 'S', 20}, {"Qty", 'I', 0}}, {{"", {0}}},
                            count, [](int i, bench::RecordImage& image) {
                              const Row r = MakeRow(i);
                              image.PutInt(0, r.id);
                              image.PutText(1, r.name);
                              image.PutInt(2, r.qty);
                            });
}

// Binds row i's values to the parameters of the SQLite INSERT.
void BindRow(int i, sqlite3_stmt* insert) {
  const Row r = MakeRow(i);
  sqlite3_bind_int(insert, 1, r.id);
  sqlite3_bind_text(insert, 2, r.name.c_str(), static_cast<int>(r.name.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(insert, 3, r.qty);
}

bool CreateSqliteTable(const std::string& path, int count) {
  return bench::FillSqliteTable(path,
                                "CREATE TABLE t(Id INTEGER PRIMARY KEY, Name TEXT, Qty INTEGER);",
                                "INSERT INTO t VALUES(?,?,?)", count, BindRow);
}

// The best of three runs of `body`, in milliseconds.
double BestOf3(const std::function<void()>& body) { return bench::BestOf3(body) * 1e3; }

struct DatasetResult {
  int firstId = -1;
  int count = -1;
  int walked = 0;
};

// Opens the table filtered by `filter` and reads the first row.
void OpenFiltered(TSandrovel& ds, const std::string& path, DatasetResult& out,
                  const char* filter = kFilter) {
  ds.SetTableName(path);
  ds.SetFilterText(filter);
  ds.SetFiltered(true);
  ds.Open();
  out.firstId = ds.IsEmpty() ? -1 : ds.FieldByName("Id")->AsInteger();
  (void)ds.FieldByName("Name")->AsString();
}

int SqliteFirst(sqlite3* db) {
  const std::string sql = std::string("SELECT Id, Name, Qty FROM t WHERE ") + kWhere + " ORDER BY Id";
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
  int id = -1;
  if (sqlite3_step(select) == SQLITE_ROW) {
    id = sqlite3_column_int(select, 0);
    (void)sqlite3_column_text(select, 1);
  }
  sqlite3_finalize(select);
  return id;
}

int SqliteCount(sqlite3* db) {
  const std::string sql = std::string("SELECT COUNT(*) FROM t WHERE ") + kWhere;
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
  int count = -1;
  if (sqlite3_step(select) == SQLITE_ROW) count = sqlite3_column_int(select, 0);
  sqlite3_finalize(select);
  return count;
}

bool RunSize(const std::string& dir, int count) {
  const std::string svPath = dir + "/filter" + std::to_string(count) + ".svi";
  const std::string dbPath = dir + "/filter" + std::to_string(count) + ".db";
  if (!CreateEngineTable(svPath, count) || !CreateSqliteTable(dbPath, count)) return false;
  int expected = 0;
  int expectedFirst = -1;
  for (int i = 0; i < count; ++i) {
    if (!Passes(MakeRow(i))) continue;
    if (expectedFirst < 0) expectedFirst = i;
    ++expected;
  }

  DatasetResult ds;
  const double dsFirst = BestOf3([&] {
    TSandrovel d;
    OpenFiltered(d, svPath, ds);
  });
  // The engine's own share: filtering switched on with nothing to evaluate.
  DatasetResult bare;
  const double dsFirstBare = BestOf3([&] {
    TSandrovel d;
    OpenFiltered(d, svPath, bare, "");
  });
  TSandrovel d;
  OpenFiltered(d, svPath, ds);
  const double dsCount = BestOf3([&] { ds.count = d.RecordCount(); });
  const double dsWalk = BestOf3([&] {
    ds.walked = 0;
    for (d.First(); !d.Eof(); d.Next()) {
      (void)d.FieldByName("Id")->AsInteger();
      ++ds.walked;
    }
  });
  d.Close();

  int sqFirstId = -1;
  int sqCount = -1;
  const double sqFirst = BestOf3([&] {
    sqlite3* first = nullptr;
    if (sqlite3_open(dbPath.c_str(), &first) == SQLITE_OK) sqFirstId = SqliteFirst(first);
    sqlite3_close(first);
  });
  sqlite3* db = nullptr;
  if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return false;
  const double sqCountTime = BestOf3([&] { sqCount = SqliteCount(db); });
  sqlite3_close(db);

  std::printf("%9d records, %d pass\n", count, expected);
  std::printf("  first row   dataset %10.3f ms   sqlite %10.3f ms   x%.2f\n", dsFirst, sqFirst,
              dsFirst / sqFirst);
  std::printf("  first row   without an expression (the engine's scan alone) %10.3f ms\n", dsFirstBare);
  std::printf("  count       dataset %10.3f ms   sqlite %10.3f ms   x%.2f\n", dsCount, sqCountTime,
              dsCount / sqCountTime);
  std::printf("  walk        dataset %10.3f ms   (every passing row with Next)\n", dsWalk);
  const bool agree = ds.firstId == expectedFirst && sqFirstId == expectedFirst && ds.count == expected &&
                     ds.walked == expected && sqCount == expected;
  if (!agree) {
    std::printf("  DISAGREE: first %d/%d/%d, count %d/%d/%d/%d (dataset/walk/sqlite/expected)\n",
                ds.firstId, sqFirstId, expectedFirst, ds.count, ds.walked, sqCount, expected);
  }
  return agree;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int> counts = bench::RecordCounts(argc, argv);
  const std::string dir = sv_test::MakeTempDir("dataset-filter");
  if (dir.empty()) return 1;
  bool ok = true;
  for (int count : counts) {
    if (count <= 0) continue;
    ok = RunSize(dir, count) && ok;
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return ok ? 0 : 1;
}
