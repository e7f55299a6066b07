// A writer killed at a random moment.
//
// A child process opens a table that was closed with empty records in its chain and
// inserts, edits and deletes records at random (blobs included), telling its parent
// through a pipe which change it starts and which ones the engine reported done. The
// parent kills it with SIGKILL after a random delay, so the table is left with its chain
// and header as last written and possibly one change half made. Then, in the parent:
//  - an open that succeeds must never hand out a live record again: records inserted
//    now take other records, and every committed record still reads back whole;
//  - every record reads back with its blobs, the interrupted change entirely or not at
//    all (a record's fields and blobs are switched by one record write);
//  - after a rebuild every committed record is there, the same way, and the files pass
//    the consistency check.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/hardening/HardeningSupport.h"
#include "tests/engine/support/TableChecker.h"

using namespace hardening;
using engine_support::CheckTable;
using table_test::TempDir;

namespace {

constexpr int kKept = 15;     // ids 1 .. kKept stay from the template
constexpr int kDeleted = 15;  // ids above were deleted: their records are in the chain

// The template: kKept + kDeleted rows inserted, the last kDeleted deleted, closed.
void MakeTable(const std::string& folder) {
  Contacts t(folder, true);
  ASSERT_GT(t.Open(), 0);
  for (std::int32_t id = 1; id <= kKept + kDeleted; ++id) ASSERT_EQ(t.Insert(MakeRow(id, 0)), "");
  for (std::int32_t id = kKept + 1; id <= kKept + kDeleted; ++id) ASSERT_EQ(t.Delete(id), "");
  ASSERT_EQ(t.Close(), "");
}

void Say(int fd, const std::string& line) {
  const std::string text = line + "\n";
  if (::write(fd, text.data(), text.size()) < 0) ::_exit(3);
}

// The child: random changes until it is killed. Never returns.
[[noreturn]] void Writer(const std::string& folder, unsigned seed, int fd) {
  Contacts t(folder, false);
  if (t.Open() <= 0) {
    Say(fd, "F open");
    ::_exit(2);
  }
  std::mt19937 rng(seed);
  std::map<std::int32_t, int> versions;  // the ids the table holds and their versions
  for (std::int32_t id = 1; id <= kKept; ++id) versions[id] = 0;
  std::int32_t nextId = 1000;
  for (int step = 0; step < 100000; ++step) {
    const unsigned pick = rng() % 4;
    std::string error;
    if (pick < 2 || versions.size() < 3) {
      const std::int32_t id = nextId++;
      Say(fd, "B I " + std::to_string(id) + " 0");
      error = t.Insert(MakeRow(id, 0));
      versions[id] = 0;
    } else {
      auto it = versions.begin();
      std::advance(it, static_cast<long>(rng() % versions.size()));
      if (pick == 2) {
        const int version = it->second + 1;
        Say(fd, "B E " + std::to_string(it->first) + " " + std::to_string(version));
        error = t.Edit(MakeRow(it->first, version));
        it->second = version;
      } else {
        Say(fd, "B D " + std::to_string(it->first) + " 0");
        error = t.Delete(it->first);
        versions.erase(it);
      }
    }
    Say(fd, error.empty() ? "D" : "F " + error);
    if (!error.empty()) ::_exit(2);
  }
  ::_exit(0);
}

// What the child's log says: the rows committed and the change in progress (if any).
struct Outcome {
  Rows Committed;
  Rows IfDone;                       // Committed with the change in progress applied
  std::vector<std::int32_t> Touched;  // the id of the change in progress
  char Kind = 0;                      // and its kind: 'I', 'E' or 'D'
  std::string Failure;               // a change the engine refused
  int Done = 0;
};

Outcome Replay(const std::string& log) {
  Outcome o;
  for (std::int32_t id = 1; id <= kKept; ++id) o.Committed[id] = MakeRow(id, 0);
  std::istringstream in(log);
  std::string line;
  char kind = 0;
  std::int32_t id = 0;
  int version = 0;
  bool pending = false;
  auto apply = [&](Rows& rows) {
    if (kind == 'D') rows.erase(id);
    else rows[id] = MakeRow(id, version);
  };
  while (std::getline(in, line)) {
    if (in.eof()) break;  // a line cut by the kill
    if (line[0] == 'B') {
      std::istringstream words(line.substr(2));
      words >> kind >> id >> version;
      pending = true;
    } else if (line[0] == 'D' && pending) {
      apply(o.Committed);
      pending = false;
      ++o.Done;
    } else if (line[0] == 'F') {
      o.Failure = line;
    }
  }
  o.IfDone = o.Committed;
  if (pending) {
    apply(o.IfDone);
    o.Touched = {id};
    o.Kind = kind;
  }
  return o;
}

// Runs the child for `delay` microseconds, kills it and returns its log.
std::string RunAndKill(const std::string& folder, unsigned seed, useconds_t delay) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Writer(folder, seed, fds[1]);
  }
  ::close(fds[1]);
  ::usleep(delay);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::string log;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) log.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  return log;
}

TEST(CrashTest, AKilledWriterNeverLosesACommittedRecord) {
  std::mt19937 timing(20261212);
  for (unsigned round = 0; round < 16; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeTable(dir.Path()));
    WorkingFolder work(dir.Path());
    const auto delay = static_cast<useconds_t>(20000 + timing() % 300000);
    const Outcome o = Replay(RunAndKill(dir.Path(), round, delay));
    ASSERT_EQ(o.Failure, "");
    SCOPED_TRACE(std::to_string(o.Done) + " changes done" +
                 (o.Touched.empty() ? std::string() : ", killed while changing id " + std::to_string(o.Touched[0])));

    Rows committed = o.Committed, ifDone = o.IfDone;
    {
      Contacts t(dir.Path(), false);
      const std::int32_t status = t.Open();
      if (status > 0) {
        // New records must go to records nobody holds.
        for (std::int32_t id = 900000; id < 900000 + 12; ++id) {
          ASSERT_EQ(t.Insert(MakeRow(id, 0)), "") << id;
          committed[id] = ifDone[id] = MakeRow(id, 0);
        }
        std::string error;
        const Rows rows = t.ReadAll(error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(Explain(rows, committed, ifDone, o.Touched), "") << "before the rebuild";
        EXPECT_EQ(t.Close(), "");
      } else {
        EXPECT_TRUE(status == -4 || status == -5 || status == -6) << status << ": " << t.KeptError();
      }
    }
    ASSERT_GT(Rebuild(dir / "contacts.svi"), 0);
    Contacts t(dir.Path(), false);
    ASSERT_GT(t.Open(), 0);
    std::string error;
    const Rows rows = t.ReadAll(error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(t.Close(), "");
    EXPECT_EQ(Explain(rows, committed, ifDone, o.Touched), "") << "after the rebuild";
    EXPECT_TRUE(CheckTable(t.Path()));
    if (HasFailure()) return;
  }
}

}  // namespace
