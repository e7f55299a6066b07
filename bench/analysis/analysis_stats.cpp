// analysis_stats: the statistics assistant's one pass (count, minimum, maximum and sum of
// five numeric fields through the dataset, the average from them) against SQLite's
// count/min/max/sum/avg of the same five columns over the same rows.
//
// For each record count (default 100,000) it creates an engine table of a key and five
// numeric fields (integer, float, currency, integer, float) and an SQLite table of the
// same rows, then times, best of three:
//   assistant  ComputeStats over a TSandrovel opened read-only, averages from its sums
//   sqlite     one SELECT of the twenty aggregates
// and prints the assistant's time as a multiple of SQLite's. The two must agree on
// every count, minimum and maximum, and on sums and averages to a relative 1e-9.
//
// Usage: analysis_stats [record count ...]
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/assistants/AnalysisStats.h"
#include "bench/BenchSqlite.h"
#include "bench/BenchSupport.h"
#include "component/Sandrovel.h"

namespace {

constexpr int kStatFields = 5;
const char* const kNames[kStatFields] = {"Qty", "Ratio", "Amount", "Count", "Weight"};
const char kLetters[kStatFields] = {'I', 'F', 'C', 'I', 'F'};

// Field f's value in record i.
double Value(int i, int f) {
  switch (f) {
    case 0:
      return (i * 37) % 1000 - 300;
    case 1:
      return i / 7.0;
    case 2:
      return (i % 5000) * 0.25;
    case 3:
      return (i * 13) % 97;
    default:
      return std::sin(i) * 1000.0;
  }
}

struct Result {
  std::vector<TFieldStats> stats;
  std::vector<double> averages;
};

bool CreateEngineTable(const std::string& path, int count) {
  std::vector<bench::FieldDesign> design{{"Id", 'I', 0}};
  for (int f = 0; f < kStatFields; ++f) design.push_back({kNames[f], kLetters[f], 0});
  return bench::CreateTable(path, design, {{"", {0}}}, count, [](int i, bench::RecordImage& image) {
    image.PutInt(0, i);
    for (int f = 0; f < kStatFields; ++f) {
      if (kLetters[f] == 'I') {
        image.PutInt(f + 1, static_cast<std::int32_t>(Value(i, f)));
      } else {
        image.PutDouble(f + 1, Value(i, f));
      }
    }
  });
}

void BindRow(int i, sqlite3_stmt* insert) {
  sqlite3_bind_int(insert, 1, i);
  for (int f = 0; f < kStatFields; ++f) {
    if (kLetters[f] == 'I') {
      sqlite3_bind_int(insert, f + 2, static_cast<int>(Value(i, f)));
    } else {
      sqlite3_bind_double(insert, f + 2, Value(i, f));
    }
  }
}

bool CreateSqliteTable(const std::string& path, int count) {
  return bench::FillSqliteTable(
      path,
      "CREATE TABLE t(Id INTEGER PRIMARY KEY, Qty INTEGER, Ratio REAL, Amount REAL, "
      "Count INTEGER, Weight REAL);",
      "INSERT INTO t VALUES(?,?,?,?,?,?)", count, BindRow);
}

Result AssistantStats(const std::string& path) {
  Result result;
  TSandrovel ds;
  ds.SetTableName(path);
  ds.SetReadOnlyOpen(true);
  ds.Open();
  std::vector<TField*> fields;
  for (const char* name : kNames) fields.push_back(ds.FieldByName(name));
  result.stats = ComputeStats(ds, fields);
  for (const TFieldStats& s : result.stats) result.averages.push_back(s.Count > 0 ? s.Sum / s.Count : 0);
  return result;
}

Result SqliteStats(const std::string& path) {
  Result result;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return result;
  std::string sql = "SELECT ";
  for (int f = 0; f < kStatFields; ++f) {
    const std::string c = kNames[f];
    sql +=
        (f > 0 ? "," : "") + ("count(" + c + "),min(" + c + "),max(" + c + "),sum(" + c + "),avg(" + c + ")");
  }
  sql += " FROM t";
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
  if (sqlite3_step(select) == SQLITE_ROW) {
    for (int f = 0; f < kStatFields; ++f) {
      TFieldStats s;
      s.Count = sqlite3_column_int(select, f * 5);
      s.Min = sqlite3_column_double(select, f * 5 + 1);
      s.Max = sqlite3_column_double(select, f * 5 + 2);
      s.Sum = sqlite3_column_double(select, f * 5 + 3);
      result.stats.push_back(s);
      result.averages.push_back(sqlite3_column_double(select, f * 5 + 4));
    }
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return result;
}

bool Close(double a, double b) {
  return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

bool Agree(const Result& a, const Result& b) {
  if (a.stats.size() != kStatFields || b.stats.size() != kStatFields) return false;
  for (int f = 0; f < kStatFields; ++f) {
    const TFieldStats& x = a.stats[static_cast<std::size_t>(f)];
    const TFieldStats& y = b.stats[static_cast<std::size_t>(f)];
    if (x.Count != y.Count || x.Min != y.Min || x.Max != y.Max || !Close(x.Sum, y.Sum) ||
        !Close(a.averages[static_cast<std::size_t>(f)], b.averages[static_cast<std::size_t>(f)])) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int> counts = argc > 1 ? bench::RecordCounts(argc, argv) : std::vector<int>{100000};
  const std::string dir = sv_test::MakeTempDir("analysis-stats");
  if (dir.empty()) return 1;
  std::printf("%10s %14s %12s %14s\n", "records", "assistant ms", "sqlite ms", "assistant/sql");
  int status = 0;
  for (int count : counts) {
    const std::string table = dir + "/stats" + std::to_string(count) + ".svi";
    const std::string sqlitePath = dir + "/stats" + std::to_string(count) + ".db";
    if (!CreateEngineTable(table, count) || !CreateSqliteTable(sqlitePath, count)) {
      status = 1;
      break;
    }
    Result assistant, sqlite;
    const double a = bench::BestOf3([&] { assistant = AssistantStats(table); }) * 1e3;
    const double s = bench::BestOf3([&] { sqlite = SqliteStats(sqlitePath); }) * 1e3;
    const bool agree = Agree(assistant, sqlite) && assistant.stats[0].Count == count;
    std::printf("%10d %14.1f %12.1f %14.2f%s\n", count, a, s, a / s, agree ? "" : "  (results disagree)");
    if (!agree) status = 1;
  }
  std::filesystem::remove_all(dir);
  return status;
}
