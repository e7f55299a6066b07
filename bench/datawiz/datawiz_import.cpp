// datawiz_import: the conversion guide's text import and export against SQLite doing
// the same work in the same run.
//
// For each line count (default 100,000) it writes a CSV file of eight fields (integer,
// qualified string, Boolean, money, date, float, integer, qualified string) and times:
//   import 1 index    the guide's text import into an empty engine table with one index
//   import 3 indexes  the same into a table with three indexes
//   sqlite import     the same lines read and split alike, posted through one prepared
//                     INSERT inside one transaction into a table with as many indexes
//   export            the guide's export lines of the imported table, saved to a file
//   sqlite export     a SELECT of the same rows writing the same CSV
// Each import runs once into a fresh table (an import cannot be repeated on the same
// table); each export runs three times and keeps the best. The engine's times are shown
// as multiples of SQLite's, and the process's peak memory after each step.
//
// With --mb N it instead writes a CSV file of at least N megabytes (the same fields, a
// longer code text) and imports it into a table with one index, printing the progress
// texts as they move in steps of ten percent, the time and the peak memory.
//
// Usage: datawiz_import [line count ...] | datawiz_import --mb N
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/convert/DataImport.h"
#include "app/convert/ExportLines.h"
#include "app/convert/FieldMapping.h"
#include "bench/BenchSupport.h"
#include "component/Sandrovel.h"
#include "platform/core/SysUtils.h"
#include "platform/db/Field.h"

namespace {

const std::vector<bench::FieldDesign> kDesign = {{"Id", 'I', 0},    {"Name", 'S', 24}, {"Flag", 'B', 0},
                                                 {"Amount", 'C', 0}, {"Born", 'D', 0},  {"Ratio", 'F', 0},
                                                 {"Count", 'I', 0},  {"Code", 'S', 12}};
const char* const kCreateSql =
    "CREATE TABLE t (Id INTEGER, Name TEXT, Flag INTEGER, Amount REAL, Born TEXT, Ratio REAL, Count INTEGER,"
    " Code TEXT)";

class NoProgress : public TConvertProgress {
 public:
  void Begin(const std::string&) override {}
  void Step(const std::string&) override { ++steps; }
  void End() override {}
  int steps = 0;
};

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void WriteCsv(const std::string& path, int lines) {
  std::ofstream out(path, std::ios::binary);
  out << "Id,Name,Flag,Amount,Born,Ratio,Count,Code\r\n";
  for (int i = 0; i < lines; ++i) {
    out << i << ",\"Name " << (i * 7919) % 100000 << ", Jr.\"," << (i % 2 ? "True" : "False") << ",$"
        << (i % 1000) << "." << (i % 100 < 10 ? "0" : "") << i % 100 << "," << 1 + i % 12 << "/" << 1 + i % 28
        << "/" << 1900 + i % 200 << "," << i / 8.0 << "," << i % 97 << ",\"C" << i % 5000 << "\"\r\n";
  }
}

std::unique_ptr<TSandrovel> MakeTable(const std::string& path, int indexes) {
  std::vector<bench::IndexDesign> design = {{"", {0}}};
  if (indexes >= 3) {
    design.push_back({"ByName", {1}});
    design.push_back({"ByCount", {6, 0}});
  }
  if (!bench::CreateTable(path, kDesign, design, 0, [](int, bench::RecordImage&) {})) return nullptr;
  auto table = std::make_unique<TSandrovel>();
  table->SetTableName(path);
  table->Open();
  return table;
}

// The guide's import of the CSV file into a new table; seconds.
double EngineImport(const std::string& dir, const std::string& csv, int indexes, std::unique_ptr<TSandrovel>& table) {
  table = MakeTable(dir + "/import" + std::to_string(indexes) + ".svi", indexes);
  if (!table) return -1;
  TTextImportFormat format;
  format.FileName = csv;
  NoProgress progress;
  TImportResult result;
  const double seconds = bench::Seconds([&] {
    const std::vector<std::string> lines = LoadTextLines(csv);
    const TMappingModel model = FillTextMapping(ImportFieldLabels(LabelValues(lines, format)), *table);
    result = ImportFromText(lines, format, BuildMapList(model, false), *table, progress);
  });
  if (result.Errors != 0) std::fprintf(stderr, "import: %d errors\n", result.Errors);
  return seconds;
}

// The same lines split alike and posted into SQLite; seconds.
double SqliteImport(const std::string& path, const std::string& csv, int indexes) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return -1;
  sqlite3_exec(db, kCreateSql, nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE INDEX i0 ON t(Id)", nullptr, nullptr, nullptr);
  if (indexes >= 3) {
    sqlite3_exec(db, "CREATE INDEX i1 ON t(Name)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE INDEX i2 ON t(Count, Id)", nullptr, nullptr, nullptr);
  }
  const double seconds = bench::Seconds([&] {
    const std::vector<std::string> lines = LoadTextLines(csv);
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::vector<std::string> values = SplitLine(lines[i], csv, ',', '"');
      for (std::size_t k = 0; k < values.size() && k < 8; ++k) {
        sqlite3_bind_text(insert, static_cast<int>(k) + 1, values[k].c_str(), static_cast<int>(values[k].size()),
                          SQLITE_TRANSIENT);
      }
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  });
  sqlite3_close(db);
  return seconds;
}

double EngineExport(TSandrovel& table, const std::string& out) {
  return bench::BestOf3([&] {
    TExportFormat format;
    format.Qualifier = '"';
    std::vector<std::string> lines = WriteExportLines(table, format, -1);
    lines.insert(lines.begin(), BuildHeaderLine(table, format));
    SaveTextLines(out, lines);
  });
}

double SqliteExport(const std::string& path, const std::string& out) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return -1;
  const double seconds = bench::BestOf3([&] {
    std::string bytes = "\"Id\",\"Name\",\"Flag\",\"Amount\",\"Born\",\"Ratio\",\"Count\",\"Code\"\r\n";
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT Id, Name, Flag, Amount, Born, Ratio, Count, Code FROM t ORDER BY Id", -1,
                       &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
      for (int k = 0; k < 8; ++k) {
        if (k > 0) bytes += ',';
        const bool quoted = k == 1 || k == 7;
        if (quoted) bytes += '"';
        const unsigned char* text = sqlite3_column_text(select, k);
        if (text != nullptr) bytes.append(reinterpret_cast<const char*>(text), sqlite3_column_bytes(select, k));
        if (quoted) bytes += '"';
      }
      bytes += "\r\n";
    }
    sqlite3_finalize(select);
    std::ofstream(out, std::ios::binary) << bytes;
  });
  sqlite3_close(db);
  return seconds;
}

// Prints every tenth percent the import reports.
class PrintedProgress : public TConvertProgress {
 public:
  void Begin(const std::string& text) override { std::printf("  %s\n", text.c_str()); }
  void Step(const std::string& text) override {
    if (++steps % 10 == 0) std::printf("  %s\n", text.c_str());
    std::fflush(stdout);
  }
  void End() override {}
  int steps = 0;
};

int BigImport(const std::string& dir, int megabytes) {
  const std::string csv = dir + "/big.csv";
  {
    std::ofstream out(csv, std::ios::binary);
    out << "Id,Name,Flag,Amount,Born,Ratio,Count,Code\r\n";
    const std::string pad(40, 'x');
    std::size_t written = 0;
    for (int i = 0; written < static_cast<std::size_t>(megabytes) * 1024 * 1024; ++i) {
      std::string line = std::to_string(i) + ",\"Name " + std::to_string(i % 100000) + "\"," +
                         (i % 2 ? "True" : "False") + ",$" + std::to_string(i % 1000) + ".25," +
                         std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) + "/" +
                         std::to_string(1900 + i % 200) + "," + std::to_string(i / 8.0) + "," +
                         std::to_string(i % 97) + ",\"" + pad.substr(0, 11) + "\"\r\n";
      written += line.size();
      out << line;
    }
  }
  std::printf("%s: %.1f MB\n", csv.c_str(), std::filesystem::file_size(csv) / 1048576.0);
  auto table = MakeTable(dir + "/big.svi", 1);
  if (!table) return 1;
  TTextImportFormat format;
  format.FileName = csv;
  PrintedProgress progress;
  TImportResult result;
  const double seconds = bench::Seconds([&] {
    const std::vector<std::string> lines = LoadTextLines(csv);
    const TMappingModel model = FillTextMapping(ImportFieldLabels(LabelValues(lines, format)), *table);
    result = ImportFromText(lines, format, BuildMapList(model, false), *table, progress);
  });
  std::printf("%s\n%.1f s, %d progress texts, peak %.1f MB\n", TextImportCompleteText(result).c_str(), seconds,
              progress.steps + 1, PeakKb() / 1024.0);
  table->Close();
  return result.Errors == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--mb") {
    const std::string dir = sv_test::MakeTempDir("datawiz_big");
    if (dir.empty()) return 1;
    const int status = BigImport(dir, std::atoi(argv[2]));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return status;
  }
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts.push_back(100000);
  const std::string dir = sv_test::MakeTempDir("datawiz_import");
  if (dir.empty()) return 1;
  std::printf("%-10s %-18s %10s %10s %8s %12s\n", "lines", "step", "engine s", "sqlite s", "ratio", "peak MB");
  for (int count : counts) {
    if (count < 1) continue;
    const std::string csv = dir + "/data" + std::to_string(count) + ".csv";
    WriteCsv(csv, count);
    for (int indexes : {1, 3}) {
      std::unique_ptr<TSandrovel> table;
      const double engine = EngineImport(dir, csv, indexes, table);
      const double sqlite = SqliteImport(dir + "/import" + std::to_string(indexes) + "_" + std::to_string(count) + ".db",
                                         csv, indexes);
      std::printf("%-10d %-18s %10.3f %10.3f %8.2f %12.1f\n", count,
                  indexes == 1 ? "import 1 index" : "import 3 indexes", engine, sqlite, engine / sqlite,
                  PeakKb() / 1024.0);
      if (indexes == 1 && table) {
        const double engineOut = EngineExport(*table, dir + "/out_engine.csv");
        const double sqliteOut =
            SqliteExport(dir + "/import1_" + std::to_string(count) + ".db", dir + "/out_sqlite.csv");
        std::printf("%-10d %-18s %10.3f %10.3f %8.2f %12.1f\n", count, "export", engineOut, sqliteOut,
                    engineOut / sqliteOut, PeakKb() / 1024.0);
      }
      if (table) table->Close();
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
