// The SQLite reference tables of the benchmarks, filled in one transaction.
#include "bench/BenchSqlite.h"

namespace bench {

// Opens the file, creates the table, then runs one prepared INSERT per row between BEGIN and
// COMMIT.
bool FillSqliteTable(const std::string& path, const char* createSql, const char* insertSql, int count,
                     const std::function<void(int, sqlite3_stmt*)>& bind) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  sqlite3_exec(db, createSql, nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, insertSql, -1, &insert, nullptr);
  for (int i = 0; i < count; ++i) {
    bind(i, insert);
    sqlite3_step(insert);
    // The statement must be reset before new values can be bound; parameters the next bind leaves
    // alone keep the previous row's values.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return true;
}

}  // namespace bench
