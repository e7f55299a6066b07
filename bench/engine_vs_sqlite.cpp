// The table engine against SQLite on the same work, in one run, on the same seeded data.
//
// Table: id I (index 0), name S30, city S20, amount F, born D; engine indexes (id),
// (name), (city, born); SQLite mirrors them with the primary key as the tie-break.
// SQLite runs with synchronous=OFF and journal_mode=OFF (neither side syncs), prepared
// statements, one thread. For each N the operations are timed on both sides and each
// side computes a checksum of what it read; the program fails when they differ. It
// prints, per operation and N, both times and the ratio engine/SQLite. Times are the
// process's CPU time (user and system) spent in the operation, which a busy machine
// disturbs far less than wall-clock time; neither side waits for the disk. The shortest
// operations are timed over repeated work, the same on both sides: the filtered count
// as the best of three counts, the 1 KB blob reads over ten passes.
//
// Usage: engine_vs_sqlite [N ...]   (default 10000 100000 1000000)
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "engine/common/SVcomm.h"
#include "engine/include/sandrovel.h"
#include "tests/support/TableDesign.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------
// Data

struct Row {
  // Insert copies exactly four bytes of this into the record image, so the width has to stay that
  // of the engine's 'I' field.
  std::int32_t id;
  std::string name;
  std::string city;
  double amount;
  // A whole day number from 0 to 30000 kept as a double, because both the engine's 'D' field and
  // SQLite's REAL column are written from eight-byte values.
  double born;
};

// Letters only, so that the engine's text order and SQLite's binary order agree.
std::string Letters(std::mt19937_64& rng, int from, int to) {
  // Both bounds are inclusive. The length is drawn before the letters from the caller's generator,
  // so changing the number or order of draws changes all data generated after it.
  std::uniform_int_distribution<int> length(from, to), letter(0, 25);
  std::string s(static_cast<std::size_t>(length(rng)), 'A');
  for (char& c : s) c = static_cast<char>('A' + letter(rng));
  return s;
}

// Builds the rows from a fixed seed, so the same n gives the same data on each run. The ids are
// unique with gaps of two: n = 4 gives 1, 4, 7 and 10. They are then shuffled so that insert order
// differs from key order.
std::vector<Row> MakeRows(int n) {
  std::mt19937_64 rng(20261212);
  std::vector<std::string> cities;
  // A city has 8 to 16 characters, which stays inside the 20 of the engine's field. With only 100
  // cities, 10000 rows share a city about 100 at a time, which gives the range counts something to
  // count.
  for (int i = 0; i < 100; ++i) cities.push_back("CITY" + Letters(rng, 4, 12));
  std::vector<Row> rows(static_cast<std::size_t>(n));
  std::vector<std::int32_t> ids(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) ids[static_cast<std::size_t>(i)] = i * 3 + 1;
  std::shuffle(ids.begin(), ids.end(), rng);
  std::uniform_int_distribution<int> city(0, 99), day(0, 30000);
  std::uniform_real_distribution<double> amount(0, 10000);
  for (int i = 0; i < n; ++i) {
    Row& r = rows[static_cast<std::size_t>(i)];
    r.id = ids[static_cast<std::size_t>(i)];
    r.name = Letters(rng, 6, 29);
    r.city = cities[static_cast<std::size_t>(city(rng))];
    // Rounds to two decimals: 1234.5678 becomes 123456.78, then 123457, then 1234.57. Both sides
    // are given this same double, so a comparison against it comes out alike.
    r.amount = std::round(amount(rng) * 100) / 100;
    r.born = day(rng);
  }
  return rows;
}

// Folds one value into a checksum that depends on order. Starting from 0, mixing 1 then 2
// multiplies 0x100000001B1 in the second step, while 2 then 1 multiplies 0x20000000367. The
// product wraps modulo 2^64, which is well defined for unsigned values.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) { return (h ^ v) * 0x100000001B3ULL; }

// Callers rely on this not returning and carry on only after success. std::exit does not unwind
// the stack, so destructors of local objects do not run.
[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "engine_vs_sqlite: %s\n", what.c_str());
  std::exit(1);
}

// ---------------------------------------------------------------------------------
// Engine side

using sv_test::Text;

// Does nothing unless the engine reports a failure; otherwise it ends the program with the
// engine's own text. That text is taken by its length field, so it needs no terminator.
void CheckEngine(const char* what) {
  if (!sv_last_call_failed()) return;
  sv_shortstr text{};
  sv_last_call_error(&text);
  Die(std::string("engine ") + what + ": " + std::string(text.text, text.len));
}

// Holds one engine connection and its open table from construction to destruction. Insert and
// CurrentId share a single record buffer, so a call to either overwrites what the other left
// there.
class EngineSide {
 public:
  // The order must match the Field calls in the constructor. These numbers select the fields of
  // the indexes, subscript offset_ and size_, and give the position of a field's flag byte at the
  // start of the record image.
  enum Field { kId, kName, kCity, kAmount, kBorn };

  explicit EngineSide(const std::string& folder) : path_(Text(folder + "/people.svi")) {
    blobPath_ = Text(folder + "/blobs.svi");
    h_ = DLL_Connect(1);
    sv_test::TableDesign design;
    design.Field("id", 'I').Field("name", 'S', 30).Field("city", 'S', 20).Field("amount", 'F');
    design.Field("born", 'D');
    // The order of these calls fixes the numbers later given to DLL_ChangeIndex: 0 is id, 1 is
    // name, 2 is city with born.
    design.Index("", {kId}).Index("byName", {kName}).Index("byCityBorn", {kCity, kBorn});
    DLL_SVIFileOps(h_, 0, &path_, &design.Fields, &design.Indexes);
    CheckEngine("create");
    Open();
    // Asks the opened table where each field lies instead of computing it, since Insert, CurrentId
    // and the filter callback all address raw bytes of the record. The bound 5 is the number of
    // Field enumerators and of Field calls.
    for (int f = 0; f < 5; ++f) {
      std::int32_t size = 0;
      char letter = 0;
      DLL_FieldInfo(h_, f, &offset_[f], &size, &letter);
      size_[f] = size;
    }
    // Sized once for a whole record, so the timed inserts and reads need no allocation of their
    // own for it.
    image_.assign(static_cast<std::size_t>(DLL_RecordSize(h_)), 0);
  }
  ~EngineSide() { DLL_Disconnect(h_); }

  void Open() {
    // A result of zero or less goes first to CheckEngine, which ends the program with the engine's
    // text if there is one. The second Die covers a refusal without a reported error.
    if (DLL_OpenTable(h_, &path_, 34) <= 0) CheckEngine("open"), Die("engine open failed");
  }
  void Close() { DLL_CloseTable(h_); }
  std::int32_t Handle() const { return h_; }

  void Insert(const Row& r) {
    // The buffer still holds the record last inserted or read. Clearing it removes that record's
    // flag bytes and the tail of a longer name or city before the new values go in.
    std::fill(image_.begin(), image_.end(), 0);
    Put(kId, &r.id, 4);
    // The extra byte takes in the terminator that c_str() guarantees, so the text ends inside the
    // field.
    Put(kName, r.name.c_str(), r.name.size() + 1);
    Put(kCity, r.city.c_str(), r.city.size() + 1);
    Put(kAmount, &r.amount, 8);
    Put(kBorn, &r.born, 8);
    // The finished image has to be handed over before the post, which takes no data of its own.
    DLL_MoveToDB(h_, image_.data());
    DLL_PostNewRecord(h_);
  }
  // Fetches the whole current record into the shared buffer and takes the id out of it. The
  // engine's timed lookups and scans therefore include moving a full record. memcpy is used
  // because the offset need not be aligned for an int.
  std::int32_t CurrentId() {
    DLL_MoveFromDB(h_, image_.data());
    std::int32_t id = 0;
    std::memcpy(&id, image_.data() + offset_[kId], 4);
    return id;
  }
  double Amount(const std::uint8_t* image) const {
    double v = 0;
    std::memcpy(&v, image + offset_[kAmount], 8);
    return v;
  }
  // Lets the filter callback find the amount in a raw record without access to this object.
  std::int32_t AmountOffset() const { return offset_[kAmount]; }
  const sv_shortstr& Path() const { return path_; }
  const sv_shortstr& BlobPath() const { return blobPath_; }

 private:
  // Sets the field's flag byte to 1, the same byte AmountAbove tests, then copies the value to its
  // offset. The copy is limited to the field's size: a value of 35 bytes for a field of 30 writes
  // 30 and leaves the neighbouring field alone.
  void Put(int field, const void* value, std::size_t length) {
    image_[static_cast<std::size_t>(field)] = 1;
    std::memcpy(image_.data() + offset_[field], value,
                std::min(length, static_cast<std::size_t>(size_[field])));
  }

  sv_shortstr path_;
  sv_shortstr blobPath_;
  std::int32_t h_ = 0;
  // Read once in the constructor and kept when OpenFirst closes and reopens the table, so the
  // record layout must be the same after a reopen.
  std::int32_t offset_[5] = {};
  std::int32_t size_[5] = {};
  std::vector<std::uint8_t> image_;
};

// ---------------------------------------------------------------------------------
// SQLite side

class Db {
 public:
  // Both settings belong to the connection, not to the file, so they are made again for each Db,
  // including those OpenFirst opens within its timing.
  explicit Db(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Die("sqlite open " + path);
    Exec("PRAGMA synchronous=OFF");
    Exec("PRAGMA journal_mode=OFF");
  }
  // sqlite3_close refuses to close while a prepared statement remains. A Stmt must therefore be
  // destroyed before its Db, which declaring it after the Db in the same or an inner scope
  // ensures.
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  // Runs SQL whose rows, if any, are dropped, since no callback is given. The message pointer can
  // stay null on failure, hence the test before it is appended.
  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      Die(std::string("sqlite: ") + sql + ": " + (error ? error : ""));
    }
  }
  sqlite3* Get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Owns one prepared statement. The cycle is bind, Step, read columns, Reset; column values must be
// read before the next Step or Reset.
class Stmt {
 public:
  Stmt(const Db& db, const char* sql) {
    if (sqlite3_prepare_v2(db.Get(), sql, -1, &s_, nullptr) != SQLITE_OK) {
      Die(std::string("sqlite prepare: ") + sql + ": " + sqlite3_errmsg(db.Get()));
    }
  }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  sqlite3_stmt* operator*() const { return s_; }
  // True means a row is ready, false that the statement has finished. An INSERT or DELETE thus
  // returns false after doing its work, and a loop on Step ends by itself; any other code ends the
  // program.
  bool Step() {
    const int rc = sqlite3_step(s_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Die(std::string("sqlite step: ") + sqlite3_sql(s_));
    return rc == SQLITE_ROW;
  }
  // SQLite rejects a new binding on a statement that has been stepped and not reset. Clearing the
  // bindings also drops the pointers bound with SQLITE_STATIC, so the bound text only has to live
  // until this call.
  void Reset() { sqlite3_reset(s_), sqlite3_clear_bindings(s_); }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// With id as the last column, t_name and t_city_born can answer a query for id from the index
// alone, and rows with equal names come out in id order.
void CreateSchema(Db& db) {
  db.Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, city TEXT, amount REAL, born REAL)");
  db.Exec("CREATE INDEX t_name ON t(name, id)");
  db.Exec("CREATE INDEX t_city_born ON t(city, born, id)");
}

// Opens no transaction, which leaves that choice to the caller: between BEGIN and COMMIT the rows
// form one transaction, without them each row is its own. SQLITE_STATIC avoids copying the text
// and holds because rows outlives each Step.
void InsertRows(Db& db, const std::vector<Row>& rows) {
  Stmt insert(db, "INSERT INTO t VALUES(?, ?, ?, ?, ?)");
  for (const Row& r : rows) {
    sqlite3_bind_int(*insert, 1, r.id);
    sqlite3_bind_text(*insert, 2, r.name.c_str(), static_cast<int>(r.name.size()), SQLITE_STATIC);
    sqlite3_bind_text(*insert, 3, r.city.c_str(), static_cast<int>(r.city.size()), SQLITE_STATIC);
    sqlite3_bind_double(*insert, 4, r.amount);
    sqlite3_bind_double(*insert, 5, r.born);
    insert.Step();
    insert.Reset();
  }
}

// ---------------------------------------------------------------------------------
// The run

struct Result {
  std::string operation;
  int n;
  double engineMs, sqliteMs;
};

// Two seconds and 500000000 nanoseconds give 2500. Only the difference of two readings is
// meaningful, and the clock does not advance while the process sleeps or waits.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The CPU time `work` takes, in milliseconds.
double Time(const std::function<void()>& work) {
  // The work hands its results back through the variables it captures. Anything that should stay
  // out of a measurement, such as choosing an index, has to be done outside the lambda.
  const double start = CpuMs();
  work();
  return CpuMs() - start;
}

class Run {
 public:
  Run(int n, const std::string& folder) : n_(n), folder_(folder), rows_(MakeRows(n)) {}

  // The steps share the same two tables, so their order matters. The lookups, scan and counts need
  // the full data; Delete then removes a tenth, and OpenFirst measures the first open after that.
  // Steps that depend on an index select it themselves instead of relying on the one left by the
  // step before.
  std::vector<Result> Go() {
    EngineSide engine(folder_);
    Db db(folder_ + "/people.db");
    CreateSchema(db);
    BulkInsert(engine, db);
    Lookups(engine, db);
    Scan(engine, db);
    RangeCounts(engine, db);
    MoveTo(engine, db);
    FilteredCount(engine, db);
    Delete(engine, db);
    OpenFirst(engine);
    Blobs(engine);
    return results_;
  }

 private:
  void Record(const std::string& operation, double engineMs, double sqliteMs,
              std::uint64_t engineSum, std::uint64_t sqliteSum) {
    // The comparison comes before the result is kept. As Print runs only after Go returns, one
    // mismatch means that no times are printed for this N.
    if (engineSum != sqliteSum) {
      Die(operation + " at N=" + std::to_string(n_) + ": checksums differ (engine " +
          std::to_string(engineSum) + ", SQLite " + std::to_string(sqliteSum) + ")");
    }
    results_.push_back({operation, n_, engineMs, sqliteMs});
  }

  // Inserts into the engine once and reports that time twice, against SQLite with one transaction
  // and against SQLite committing row by row. The checksums here are the record counts.
  void BulkInsert(EngineSide& engine, Db& db) {
    std::uint64_t engineSum = 0, sqliteSum = 0, autoSum = 0;
    const double e = Time([&] {
      for (const Row& r : rows_) engine.Insert(r);
      CheckEngine("insert");
      engineSum = static_cast<std::uint64_t>(DLL_TotalRecords(engine.Handle()));
    });
    const double s = Time([&] {
      db.Exec("BEGIN");
      InsertRows(db, rows_);
      db.Exec("COMMIT");
    });
    Stmt count(db, "SELECT count(*) FROM t");
    count.Step();
    sqliteSum = static_cast<std::uint64_t>(sqlite3_column_int64(*count, 0));
    // A second, empty database with the same indexes, so that the autocommit run starts from the
    // same state as the first one.
    Db autoDb(folder_ + "/autocommit.db");
    CreateSchema(autoDb);
    const double a = Time([&] { InsertRows(autoDb, rows_); });
    Stmt autoCount(autoDb, "SELECT count(*) FROM t");
    autoCount.Step();
    autoSum = static_cast<std::uint64_t>(sqlite3_column_int64(*autoCount, 0));
    Record("bulk insert (one transaction)", e, s, engineSum, sqliteSum);
    Record("bulk insert (autocommit)", e, a, engineSum, autoSum);
  }

  // 10^5 random key lookups on the primary key and on the name.
  void Lookups(EngineSide& engine, Db& db) {
    // The seed is fixed and rows are drawn with repetition: at N = 10000 a row is looked up ten
    // times on average. The probes point into rows_, which must not be resized while they are in
    // use.
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::size_t> pick(0, rows_.size() - 1);
    std::vector<const Row*> probes(100000);
    for (const Row*& p : probes) p = &rows_[pick(rng)];
    const std::int32_t h = engine.Handle();

    std::uint64_t engineSum = 0, sqliteSum = 0;
    DLL_ChangeIndex(h, 0);
    const double e = Time([&] {
      for (const Row* p : probes) {
        // The engine takes its search key as text even for an integer field, so id 301 is searched
        // as "301". That conversion is part of the measured time.
        const sv_shortstr key = Text(std::to_string(p->id));
        // Every probe comes from an inserted row. A missed key adds nothing to the sum, so it
        // shows up as a checksum difference.
        if (DLL_FindKeyRecord(h, &key, 0)) engineSum += static_cast<std::uint64_t>(engine.CurrentId());
      }
    });
    Stmt byId(db, "SELECT id FROM t WHERE id = ?");
    const double s = Time([&] {
      for (const Row* p : probes) {
        sqlite3_bind_int(*byId, 1, p->id);
        if (byId.Step()) sqliteSum += static_cast<std::uint64_t>(sqlite3_column_int(*byId, 0));
        byId.Reset();
      }
    });
    Record("10^5 key lookups, index 0", e, s, engineSum, sqliteSum);

    engineSum = sqliteSum = 0;
    DLL_ChangeIndex(h, 1);
    const double e2 = Time([&] {
      for (const Row* p : probes) {
        const sv_shortstr key = Text(p->name);
        if (DLL_FindKeyRecord(h, &key, 0)) engineSum += static_cast<std::uint64_t>(engine.CurrentId());
      }
    });
    // If a name occurs more than once, this picks the lowest id. The engine's search has to stop
    // on the same record for the sums to agree.
    Stmt byName(db, "SELECT id FROM t WHERE name = ? ORDER BY name, id LIMIT 1");
    const double s2 = Time([&] {
      for (const Row* p : probes) {
        sqlite3_bind_text(*byName, 1, p->name.c_str(), static_cast<int>(p->name.size()), SQLITE_STATIC);
        if (byName.Step()) sqliteSum += static_cast<std::uint64_t>(sqlite3_column_int(*byName, 0));
        byName.Reset();
      }
    });
    Record("10^5 key lookups, name", e2, s2, engineSum, sqliteSum);
  }

  // Mix makes the checksum sensitive to sequence, so both sides must return the same ids in the
  // same order and not merely the same set.
  void Scan(EngineSide& engine, Db& db) {
    const std::int32_t h = engine.Handle();
    std::uint64_t engineSum = 0, sqliteSum = 0;
    DLL_ChangeIndex(h, 1);
    const double e = Time([&] {
      // Both conditions are tested before the first read, so an empty set never reaches CurrentId.
      for (DLL_First(h); !DLL_EOF(h) && !DLL_RangeEmpty(h); DLL_Next(h)) {
        engineSum = Mix(engineSum, static_cast<std::uint64_t>(engine.CurrentId()));
      }
    });
    Stmt scan(db, "SELECT id FROM t ORDER BY name, id");
    const double s = Time([&] {
      while (scan.Step()) sqliteSum = Mix(sqliteSum, static_cast<std::uint64_t>(sqlite3_column_int(*scan, 0)));
    });
    Record("ordered full scan, name", e, s, engineSum, sqliteSum);
  }

  // 10^3 counts of the records of one city, through the (city, born) index.
  void RangeCounts(EngineSide& engine, Db& db) {
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<std::size_t> pick(0, rows_.size() - 1);
    std::vector<std::string> cities(1000);
    // Taking cities from existing rows means that each count is at least 1, and frequent cities
    // are drawn more often.
    for (std::string& c : cities) c = rows_[pick(rng)].city;
    const std::int32_t h = engine.Handle();
    std::uint64_t engineSum = 0, sqliteSum = 0;
    DLL_ChangeIndex(h, 2);
    const double e = Time([&] {
      for (const std::string& c : cities) {
        const sv_shortstr key = Text(c);
        // The same key serves as lower and upper bound and gives only the city, the first field of
        // index 2, so records of that city are counted whatever their born value. Each call
        // replaces the range of the one before.
        DLL_ApplyRange(h, &key, 0, &key, 0);
        engineSum += static_cast<std::uint64_t>(DLL_RangeCount(h));
      }
      // One cancel after the loop is enough, and it is needed: the following steps work on the
      // whole table.
      DLL_CancelRange(h);
    });
    Stmt count(db, "SELECT count(*) FROM t WHERE city = ?");
    const double s = Time([&] {
      for (const std::string& c : cities) {
        sqlite3_bind_text(*count, 1, c.c_str(), static_cast<int>(c.size()), SQLITE_STATIC);
        count.Step();
        sqliteSum += static_cast<std::uint64_t>(sqlite3_column_int64(*count, 0));
        count.Reset();
      }
    });
    Record("10^3 range counts, (city, born)", e, s, engineSum, sqliteSum);
  }

  // Random positions in index 0's order against LIMIT/OFFSET.
  void MoveTo(EngineSide& engine, Db& db) {
    std::mt19937_64 rng(13);
    // OFFSET has to step over the rows it skips, so SQLite's cost grows with the position, about N
    // / 2 rows on average. The largest tables therefore get 100 positions instead of 1000.
    const int count = n_ >= 1000000 ? 100 : 1000;
    std::uniform_int_distribution<int> pick(1, n_);
    std::vector<int> positions(static_cast<std::size_t>(count));
    for (int& p : positions) p = pick(rng);
    const std::int32_t h = engine.Handle();
    std::uint64_t engineSum = 0, sqliteSum = 0;
    DLL_ChangeIndex(h, 0);
    const double e = Time([&] {
      for (const int p : positions) {
        DLL_MoveTo(h, p);
        engineSum += static_cast<std::uint64_t>(engine.CurrentId());
      }
    });
    Stmt at(db, "SELECT id FROM t ORDER BY id LIMIT 1 OFFSET ?");
    const double s = Time([&] {
      for (const int p : positions) {
        // Engine positions start at 1 and offsets at 0: position 1 becomes OFFSET 0, and position
        // N becomes N - 1, the last row.
        sqlite3_bind_int(*at, 1, p - 1);
        if (at.Step()) sqliteSum += static_cast<std::uint64_t>(sqlite3_column_int(*at, 0));
        at.Reset();
      }
    });
    Record("10^" + std::string(count == 100 ? "2" : "3") + " MoveTo positions", e, s, engineSum,
           sqliteSum);
  }

  // Reaches the callback as an untyped pointer, so it must outlive the filtered scan. It is a
  // local of FilteredCount, which turns filtering off before it returns.
  struct FilterContext {
    std::int32_t amountOffset;
    double above;
  };
  // Static, so that it converts to the plain function pointer the engine takes. A record whose
  // amount has no value is rejected by its flag byte. The comparison is strict, as in the SQL:
  // 9000.00 is left out and 9000.01 is counted.
  static std::uint8_t AmountAbove(void* context, const std::uint8_t* record) {
    const auto* c = static_cast<const FilterContext*>(context);
    double v = 0;
    std::memcpy(&v, record + c->amountOffset, 8);
    return record[EngineSide::kAmount] == 1 && v > c->above ? 1 : 0;
  }

  // Records with an amount above 9000, through the engine's filter callback and WHERE.
  // Each side counts three times and its best time counts: one count takes a few tens of
  // milliseconds, which a busy machine disturbs by as much as the difference measured.
  void FilteredCount(EngineSide& engine, Db& db) {
    constexpr int kTries = 3;
    const std::int32_t h = engine.Handle();
    FilterContext context{engine.AmountOffset(), 9000.0};
    std::uint64_t engineSum = 0, sqliteSum = 0;
    DLL_ChangeIndex(h, 0);
    double e = 0, s = 0;
    for (int t = 0; t < kTries; ++t) {
      // Starts again at zero so that the checksum is the count of one pass, as SQLite's is, and
      // not the total of three.
      engineSum = 0;
      const double ms = Time([&] {
        DLL_SetFilterProc(h, nullptr, nullptr, &AmountAbove, &context);
        DLL_SetFilterStatus(h, 0, 1);
        DLL_SetFiltered(h, 1);
        CheckEngine("filter on");
        for (DLL_First(h); !DLL_EOF(h) && !DLL_RangeEmpty(h); DLL_Next(h)) ++engineSum;
        DLL_SetFiltered(h, 0);
      });
      // The first try sets the value, because the minimum with the initial 0 would stay 0. Times
      // of 40, 35 and 38 leave 40, 35 and 35.
      e = t == 0 ? ms : std::min(e, ms);
    }
    Stmt count(db, "SELECT count(*) FROM t WHERE amount > 9000.0");
    for (int t = 0; t < kTries; ++t) {
      const double ms = Time([&] {
        count.Step();
        sqliteSum = static_cast<std::uint64_t>(sqlite3_column_int64(*count, 0));
      });
      // The count leaves the statement standing on its single row. Without the reset the next Step
      // would run on to the end instead of counting again.
      count.Reset();
      s = t == 0 ? ms : std::min(s, ms);
    }
    Record("filtered count (callback / WHERE)", e, s, engineSum, sqliteSum);
  }

  // Every tenth record of the insert order, by key.
  void Delete(EngineSide& engine, Db& db) {
    const std::int32_t h = engine.Handle();
    DLL_ChangeIndex(h, 0);
    const double e = Time([&] {
      // Takes rows 0, 10, 20 and so on: 25 rows lose 3 and keep 22, the figure both sides must
      // report. The ids were shuffled, so the deleted keys are scattered over the index. rows_
      // itself keeps the deleted rows and no longer mirrors the table afterwards.
      for (std::size_t i = 0; i < rows_.size(); i += 10) {
        const sv_shortstr key = Text(std::to_string(rows_[i].id));
        if (DLL_FindKeyRecord(h, &key, 0)) DLL_DeleteRecord(h);
      }
      CheckEngine("delete");
    });
    Stmt erase(db, "DELETE FROM t WHERE id = ?");
    const double s = Time([&] {
      for (std::size_t i = 0; i < rows_.size(); i += 10) {
        sqlite3_bind_int(*erase, 1, rows_[i].id);
        erase.Step();
        erase.Reset();
      }
    });
    Stmt count(db, "SELECT count(*) FROM t");
    count.Step();
    Record("delete 10% by key", e, s, static_cast<std::uint64_t>(DLL_TotalRecords(h)),
           static_cast<std::uint64_t>(sqlite3_column_int64(*count, 0)));
  }

  // Open and read the first record in index 0's order: once right after the deletes
  // (the open then compacts the free records into the holes), then 10 times more;
  // the closes are not timed.
  void OpenFirst(EngineSide& engine) {
    // The constructor left the table open, so it is closed first to make the next Open a real one.
    engine.Close();
    std::uint64_t engineSum = 0, sqliteSum = 0;
    const auto engineOpen = [&] {
      const double ms = Time([&] {
        engine.Open();
        DLL_First(engine.Handle());
        engineSum += static_cast<std::uint64_t>(engine.CurrentId());
      });
      engine.Close();
      return ms;
    };
    const auto sqliteOpen = [&] {
      return Time([&] {
        Db again(folder_ + "/people.db");
        Stmt first(again, "SELECT id FROM t ORDER BY id LIMIT 1");
        if (first.Step()) sqliteSum += static_cast<std::uint64_t>(sqlite3_column_int(*first, 0));
      });
    };
    double e = engineOpen(), s = sqliteOpen();
    Record("open to first record, after deletes", e, s, engineSum, sqliteSum);
    // Only the times restart. The sums run on over both records, so if the lowest remaining id is
    // 4, the second comparison is between 11 x 4 = 44 on each side.
    e = s = 0;
    for (int i = 0; i < 10; ++i) e += engineOpen();
    for (int i = 0; i < 10; ++i) s += sqliteOpen();
    Record("open to first record (x10)", e, s, engineSum, sqliteSum);
    // Leaves the table open again, as this method found it.
    engine.Open();
  }

  // Blobs of 1 KB and 1 MB: written into a table of (id, data), then read back. A pass
  // over the thousand 1 KB blobs takes well under a millisecond, too short for one timing
  // to tell anything but the timer's and the machine's noise: both sides read them in 10
  // passes of the same work, timed together.
  void Blobs(EngineSide& engine) {
    (void)engine;
    BlobRound("1 KB blobs", 1024, 1000, 10);
    BlobRound("1 MB blobs", 1 << 20, 20, 1);
  }

  // Writes `count` blobs of `size` bytes on each side, then reads them all back `passes`
  // times in key order.
  void BlobRound(const std::string& name, std::size_t size, int count, int passes) {
    // A single buffer, seeded with its own size, supplies the content of each blob on both sides,
    // so the data is the same from run to run.
    std::vector<std::uint8_t> data(size);
    std::mt19937_64 rng(size);
    for (std::uint8_t& b : data) b = static_cast<std::uint8_t>(rng());
    // The size in the name keeps the files of the two rounds apart in the same folder.
    const std::string base = folder_ + "/blob" + std::to_string(size);

    const sv_shortstr path = Text(base + ".svi");
    const std::int32_t h = DLL_Connect(1);
    sv_test::TableDesign design;
    design.Field("id", 'I').Field("data", 'L').Index("", {0});
    DLL_SVIFileOps(h, 0, &path, &design.Fields, &design.Indexes);
    CheckEngine("blob table create");
    if (DLL_OpenTable(h, &path, 34) <= 0) CheckEngine("blob table open"), Die("blob table open");
    std::int32_t idOffset = 0, fieldSize = 0;
    char letter = 0;
    DLL_FieldInfo(h, 0, &idOffset, &fieldSize, &letter);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(DLL_RecordSize(h)));
    std::vector<std::uint8_t> back(size);
    std::uint64_t engineWrite = 0, engineRead = 0, sqliteWrite = 0, sqliteRead = 0;

    const double ew = Time([&] {
      for (std::int32_t id = 1; id <= count; ++id) {
        DLL_InitNewRecord(h, image.data());
        // Marks field 0 as having a value, as EngineSide::Put does for the people table.
        image[0] = 1;
        std::memcpy(image.data() + idOffset, &id, 4);
        DLL_MoveToDB(h, image.data());
        // The first call returns the blob number that the write below needs. The record is not
        // posted yet, so -1 stands where the read loop passes a bookmark. The blob is written
        // before DLL_PostNewRecord completes the record.
        const std::int32_t blob = DLL_AccessBlob(h, 0, 1, -1, 0, 0, image.data());
        engineWrite += static_cast<std::uint64_t>(
            DLL_AccessBlob(h, 2, 1, 0, static_cast<std::int32_t>(size), blob, data.data()));
        DLL_PostNewRecord(h);
      }
      CheckEngine("blob insert");
    });
    const double er = Time([&] {
      for (int pass = 0; pass < passes; ++pass) {
        for (DLL_First(h); !DLL_EOF(h) && !DLL_RangeEmpty(h); DLL_Next(h)) {
          DLL_MoveFromDB(h, image.data());
          const std::int32_t record = DLL_GetCurrentBookMarkData(h);
          const std::int32_t blob = DLL_AccessBlob(h, 0, 1, record, 0, 0, image.data());
          const std::int32_t got =
              DLL_AccessBlob(h, 1, 1, 0, static_cast<std::int32_t>(size), blob, back.data());
          // Mixes the length read with the middle byte, back[512] for a 1 KB blob, so both a short
          // read and wrong content change the checksum.
          engineRead = Mix(engineRead, static_cast<std::uint64_t>(got) + back[size / 2]);
        }
      }
      CheckEngine("blob read");
    });
    DLL_CloseTable(h);
    DLL_Disconnect(h);

    Db db(base + ".db");
    db.Exec("CREATE TABLE b(id INTEGER PRIMARY KEY, data BLOB)");
    const double sw = Time([&] {
      Stmt insert(db, "INSERT INTO b VALUES(?, ?)");
      for (int id = 1; id <= count; ++id) {
        sqlite3_bind_int(*insert, 1, id);
        sqlite3_bind_blob(*insert, 2, data.data(), static_cast<int>(size), SQLITE_STATIC);
        insert.Step();
        insert.Reset();
        // Adds up the bytes handed over, 1000 x 1024 = 1024000 for the small blobs. The engine's
        // own return values must sum to the same figure.
        sqliteWrite += size;
      }
    });
    const double sr = Time([&] {
      for (int pass = 0; pass < passes; ++pass) {
        Stmt read(db, "SELECT data FROM b ORDER BY id");
        while (read.Step()) {
          const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(*read, 0));
          const int got = sqlite3_column_bytes(*read, 0);
          // SQLite's pointer is valid only until the next Step. Copying the bytes out also gives
          // this side the same work as the engine, which fills the caller's buffer.
          std::memcpy(back.data(), bytes, static_cast<std::size_t>(got));
          sqliteRead = Mix(sqliteRead, static_cast<std::uint64_t>(got) + back[size / 2]);
        }
      }
    });
    char reads[48];
    if (passes > 1) {
      std::snprintf(reads, sizeof reads, " read (x%d, %d passes)", count, passes);
    } else {
      std::snprintf(reads, sizeof reads, " read (x%d)", count);
    }
    Record(name + " write (x" + std::to_string(count) + ")", ew, sw, engineWrite, sqliteWrite);
    Record(name + reads, er, sr, engineRead, sqliteRead);
  }

  int n_;
  std::string folder_;
  // In insert order and unchanged after construction, which the pointers held by Lookups depend
  // on.
  std::vector<Row> rows_;
  std::vector<Result> results_;
};

void Print(const std::vector<Result>& results) {
  std::printf("%-36s %9s %12s %12s %8s\n", "operation", "N", "engine ms", "SQLite ms", "ratio");
  for (const Result& r : results) {
    // A ratio above 1 means the engine took longer: 150 ms against 100 ms prints 1.50. A SQLite
    // time of zero prints 0.00 instead of dividing by it.
    std::printf("%-36s %9d %12.1f %12.1f %8.2f\n", r.operation.c_str(), r.n, r.engineMs, r.sqliteMs,
                r.sqliteMs > 0 ? r.engineMs / r.sqliteMs : 0.0);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int> sizes = bench::RecordCounts(argc, argv);
  const std::string pattern = sv_test::MakeTempDir("svbench");
  if (pattern.empty()) Die("no temporary folder");
  for (const int n : sizes) {
    // Checked when a size has its turn, so sizes listed before it have already been run and
    // printed.
    if (n < 10) Die("N must be at least 10");
    const std::string folder = pattern + "/n" + std::to_string(n);
    fs::create_directories(folder);
    // Go closes both main tables as it returns, and the temporary Run ends with this statement, so
    // the files are no longer open when the folder is removed below.
    const std::vector<Result> results = Run(n, folder).Go();
    Print(results);
    std::printf("\n");
    // Removing each folder before the next size keeps the data of only one N on disk at a time.
    fs::remove_all(folder);
  }
  fs::remove_all(pattern);
  return 0;
}
