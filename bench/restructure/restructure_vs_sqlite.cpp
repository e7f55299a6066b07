// restructure_vs_sqlite: restructuring a table (a field and an index added) against
// SQLite copying the same rows into a new table in one transaction, in the same run.
//
// For each record count (default 100,000) the same rows go into an engine table and an
// SQLite table first (untimed). Then it times:
//   restructure  the new design created beside the table, the records copied by the
//                conversion guide's copy run into the new table opened with deferred
//                writes, and the file sets replaced (backup, rename, delete) as the
//                designer's restructure does
//   sqlite       CREATE TABLE with the added column, CREATE INDEX, INSERT ... SELECT,
//                in one transaction
// and prints the engine's time as a multiple of SQLite's, after checking that both new
// tables hold every row and that the restructure converted every value.
//
// Usage: restructure_vs_sqlite [record count ...]
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/convert/DataImport.h"
#include "app/convert/FieldMapping.h"
#include "app/designer/Restructure.h"
#include "bench/BenchSupport.h"
#include "component/Sandrovel.h"

namespace {

const std::vector<bench::FieldDesign> kDesign = {
    {"Id", 'I', 0}, {"Name", 'S', 24}, {"Amount", 'F', 0}, {"Born", 'D', 0}, {"Count", 'I', 0}};

class NoProgress : public TConvertProgress {
 public:
  void Begin(const std::string&) override {}
  void Step(const std::string&) override {}
  void End() override {}
};

void Fill(int i, bench::RecordImage& r) {
  r.PutInt(0, i);
  r.PutText(1, "Name " + std::to_string((i * 7919) % 100000));
  r.PutDouble(2, i / 8.0);
  r.PutDouble(3, 693594.0 + i % 40000);  // a day count, as SQLite's rows hold it
  r.PutInt(4, i % 97);
}

// The engine's restructure of path; seconds, or -1 on failure. count: records expected.
double EngineRestructure(const std::string& path, int count) {
  std::vector<bench::FieldDesign> design = kDesign;
  design.push_back({"Extra", 'S', 10});
  const std::string temp = RestructureTempPath(path);
  int copied = -1;
  int errors = -1;
  bool replaced = false;
  const double seconds = bench::Seconds([&] {
    if (!bench::CreateTable(temp, design, {{"", {0}}, {"ByName", {1}}}, 0, [](int, bench::RecordImage&) {})) return;
    {
      TSandrovel source;
      source.SetTableName(path);
      source.Open();
      TSandrovel target;
      target.SetTableName(temp);
      target.SetDeferredWrites(true);
      target.Open();
      NoProgress progress;
      const TFieldMap map = BuildMapList(FillTableMapping(source, target), true);
      errors = ImportFromTable(map, source, target, true, progress).Errors;
      copied = target.RecordCount();
    }
    replaced = ReplaceTableSet(path, temp, TableFileOperation);
  });
  if (copied != count || errors != 0 || !replaced) {
    std::fprintf(stderr, "restructure: %d of %d records copied, %d errors, %s\n", copied, count, errors,
                 replaced ? "replaced" : "not replaced");
    return -1;
  }
  return seconds;
}

double SqliteRestructure(const std::string& path, int count) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return -1;
  sqlite3_exec(db, "CREATE TABLE t (Id INTEGER PRIMARY KEY, Name TEXT, Amount REAL, Born REAL, Count INTEGER)",
               nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
  for (int i = 0; i < count; ++i) {
    const std::string name = "Name " + std::to_string((i * 7919) % 100000);
    sqlite3_bind_int(insert, 1, i);
    sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 3, i / 8.0);
    sqlite3_bind_double(insert, 4, 693594.0 + i % 40000);
    sqlite3_bind_int(insert, 5, i % 97);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  const double seconds = bench::Seconds([&] {
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE t2 (Id INTEGER PRIMARY KEY, Name TEXT, Amount REAL, Born REAL, Count INTEGER,"
                 " Extra TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE INDEX ByName ON t2(Name)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO t2 SELECT Id, Name, Amount, Born, Count, NULL FROM t", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "DROP TABLE t", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ALTER TABLE t2 RENAME TO t", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  });
  sqlite3_stmt* counter = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM t", -1, &counter, nullptr);
  const int rows = sqlite3_step(counter) == SQLITE_ROW ? sqlite3_column_int(counter, 0) : -1;
  sqlite3_finalize(counter);
  sqlite3_close(db);
  if (rows != count) {
    std::fprintf(stderr, "sqlite: %d of %d rows copied\n", rows, count);
    return -1;
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts.push_back(100000);
  const std::string dir = sv_test::MakeTempDir("restructure");
  if (dir.empty()) return 1;
  int status = 0;
  std::printf("%-10s %12s %10s %8s\n", "records", "restructure", "sqlite", "ratio");
  for (int count : counts) {
    if (count < 1) continue;
    const std::string path = dir + "/table" + std::to_string(count) + ".svi";
    if (!bench::CreateTable(path, kDesign, {{"", {0}}}, count, Fill)) return 1;
    const double engine = EngineRestructure(path, count);
    const double sqlite = SqliteRestructure(dir + "/table" + std::to_string(count) + ".db", count);
    if (engine < 0 || sqlite < 0) {
      status = 1;
      continue;
    }
    std::printf("%-10d %12.3f %10.3f %8.2f\n", count, engine, sqlite, engine / sqlite);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return status;
}
