// SQLite tables filled for the benchmarks that compare against SQLite: the reference rows
// go in through one prepared INSERT inside one transaction, the same way for every
// benchmark, so that only what each benchmark measures differs between them. Kept apart
// from BenchSupport because only the benchmarks built with SQLite link it.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>

namespace bench {

// Creates the SQLite file `path`, runs `createSql` (the CREATE TABLE) and posts `count`
// rows through `insertSql`, row i bound by `bind(i, insert)`. False when the file cannot
// be opened.
// REQUIRES: `insertSql` is one INSERT whose parameters `bind` fills.
bool FillSqliteTable(const std::string& path, const char* createSql, const char* insertSql, int count,
                     const std::function<void(int, sqlite3_stmt*)>& bind);

}  // namespace bench
