// A writer killed inside the close that trims the blob file.
//
// The close moves the blocks at the end of the blob file into the holes below, points
// each moved block's neighbours (or its record) at the new place and cuts the file. A
// child process makes a table's close do that work and is killed with SIGKILL just
// before its k-th change of a file (a write or a cut, in any of the table's files), for
// every k the close makes, so every state the close can leave behind is met once, in
// order, with no timing involved. Then, in the parent, from the killed state:
//  - the table opens (or opens asking for a rebuild, which is then run), every record
//    committed before the close reads back exactly with its blobs, the close that follows
//    leaves files that pass the consistency check, and they read back the same again;
//  - a rebuild run straight on the killed state keeps every record, none counted bad.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/File.h"
#include "tests/engine/hardening/HardeningSupport.h"
#include "tests/support/ForwardingFile.h"
#include "tests/support/ForwardingFileSystem.h"
#include "tests/engine/support/TableChecker.h"

using namespace hardening;
using engine_support::CheckTable;
using table_test::TempDir;

namespace {

// A file system that counts the changes made to files once armed (writes, cuts, renames,
// copies, removals) and kills its own process with SIGKILL just before change number k.
class KillingFileSystem final : public sv_test::ForwardingFileSystem {
 public:
  // Counts changes from 0; change `k` is never made: the process dies first. A negative
  // `k` only counts.
  void Arm(long k) {
    seen_ = 0;
    killAt_ = k;
    armed_ = true;
  }
  long Seen() const { return seen_; }

  std::unique_ptr<IFile> Open(const std::string& path, FileOpenMode mode) override {
    return std::make_unique<File>(*this, PosixFileSystem().Open(path, mode));
  }
  void Remove(const std::string& p) override {
    Change();
    PosixFileSystem().Remove(p);
  }
  void RenameNoReplace(const std::string& a, const std::string& b) override {
    Change();
    PosixFileSystem().RenameNoReplace(a, b);
  }
  void CopyNoReplace(const std::string& a, const std::string& b) override {
    Change();
    PosixFileSystem().CopyNoReplace(a, b);
  }

 private:
  void Change() {
    if (!armed_) return;
    if (seen_++ == killAt_) ::kill(::getpid(), SIGKILL);
  }

  class File final : public sv_test::ForwardingFile {
   public:
    File(KillingFileSystem& fs, std::unique_ptr<IFile> real)
        : ForwardingFile(std::move(real)), fs_(fs) {}
    void WriteAt(std::int64_t o, const void* b, std::size_t n) override {
      fs_.Change();
      Real().WriteAt(o, b, n);
    }
    void Truncate(std::int64_t s) override {
      fs_.Change();
      Real().Truncate(s);
    }

   private:
    KillingFileSystem& fs_;
  };

  long seen_ = 0;
  long killAt_ = -1;
  bool armed_ = false;
};

// What the table holds before the session whose close is cut short, and what that
// session commits before closing: edits (to version 1) first, then deletes. Enough
// records go for the close to move many blocks down.
struct Scenario {
  const char* What;
  std::int32_t Rows;  // ids 1 .. Rows inserted and closed
  std::vector<std::int32_t> Edits;
  std::vector<std::int32_t> Deletes;
};

std::vector<std::int32_t> Ids(std::int32_t from, std::int32_t to, std::int32_t step = 1) {
  std::vector<std::int32_t> ids;
  for (std::int32_t id = from; id <= to; id += step) ids.push_back(id);
  return ids;
}

Rows Committed(const Scenario& s) {
  Rows rows;
  for (std::int32_t id = 1; id <= s.Rows; ++id) rows[id] = MakeRow(id, 0);
  for (const std::int32_t id : s.Edits) rows[id] = MakeRow(id, 1);
  for (const std::int32_t id : s.Deletes) rows.erase(id);
  return rows;
}

void MakeTemplate(const std::string& folder, const Scenario& s) {
  Contacts t(folder, true);
  ASSERT_GT(t.Open(), 0);
  for (std::int32_t id = 1; id <= s.Rows; ++id) ASSERT_EQ(t.Insert(MakeRow(id, 0)), "") << id;
  ASSERT_EQ(t.Close(), "");
}

void CopyFolder(const std::string& from, const std::string& to) {
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    std::filesystem::copy_file(entry.path(), std::filesystem::path(to) / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// The session: open, commit the scenario's changes, then arm `fs` with `k` and close;
// `blobBytes` (when given) gets the blob file's size before the close. "" when every
// step succeeded (a close killed part-way never comes back).
std::string Session(const std::string& folder, const Scenario& s, KillingFileSystem& fs, long k,
                    std::uintmax_t* blobBytes = nullptr) {
  Contacts t(folder, false);
  if (const std::int32_t status = t.Open(); status <= 0) return "open " + std::to_string(status);
  for (const std::int32_t id : s.Edits) {
    if (std::string e = t.Edit(MakeRow(id, 1)); !e.empty()) return "edit: " + e;
  }
  for (const std::int32_t id : s.Deletes) {
    if (std::string e = t.Delete(id); !e.empty()) return "delete: " + e;
  }
  if (blobBytes != nullptr) *blobBytes = std::filesystem::file_size(folder + "/contacts.blb");
  fs.Arm(k);
  return t.Close();
}

// Runs the session in a child killed before change `k` of its close; true when the
// child died of it (or, for a `k` past the close's changes, finished cleanly).
bool RunKilled(const std::string& folder, const Scenario& s, long k, bool expectKill) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    KillingFileSystem fs;
    SetFileSystem(&fs);
    const std::string error = Session(folder, s, fs, k);
    ::_exit(error.empty() ? 0 : 2);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (expectKill) return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Opens the table in `folder` (rebuilding it first when the open asks for it) and reads
// every record; "" when they are exactly `expected`.
std::string ReopenAndCompare(const std::string& folder, const Rows& expected) {
  Contacts t(folder, false);
  std::int32_t status = t.Open();
  if (status == -4 || status == -5) {
    WorkingFolder work(folder);
    if (Rebuild(t.Path()) <= 0) return "the rebuild the open asked for failed";
    status = t.Open();
  }
  if (status <= 0) return "open " + std::to_string(status) + ": " + t.KeptError();
  std::string error;
  const Rows rows = t.ReadAll(error);
  const std::string closing = t.Close();
  if (!error.empty()) return "reading: " + error;
  if (!closing.empty()) return "closing: " + closing;
  return Explain(rows, expected, expected, {});
}

// Rebuilds the table in `folder` as it was left, then reads it; "" when it holds exactly
// `expected` and the rebuild counted every one of them good.
std::string RebuildAndCompare(const std::string& folder, const Rows& expected) {
  std::int32_t good = -1;
  {
    WorkingFolder work(folder);
    if (const std::int32_t status = Rebuild(folder + "/contacts.svi", &good); status <= 0)
      return "rebuild " + std::to_string(status);
  }
  if (good != static_cast<std::int32_t>(expected.size()))
    return "rebuild kept " + std::to_string(good) + " records";
  return ReopenAndCompare(folder, expected);
}

// Each scenario is a test of its own, so that they run side by side.
class TrimCrashTest : public ::testing::TestWithParam<Scenario> {};

INSTANTIATE_TEST_SUITE_P(
    Scenarios, TrimCrashTest,
    ::testing::Values(
        // Whole chains at the end of the file move down into the holes the deletes left.
        Scenario{"records at the front deleted", 40, {}, Ids(1, 22)},
        // Edits put new chains partly into holes and partly onto the end of the file, so
        // chains straddle the cut: first, middle and last blocks move on their own.
        Scenario{"edits then scattered deletes", 36, Ids(1, 36, 3), Ids(2, 36, 2)}),
    [](const ::testing::TestParamInfo<Scenario>& info) {
      std::string name;
      for (const char* c = info.param.What; *c != '\0'; ++c) {
        if (*c != ' ') name += (name.empty() || c[-1] == ' ') ? static_cast<char>(std::toupper(*c)) : *c;
      }
      return name;
    });

TEST_P(TrimCrashTest, AKillAnywhereInTheCloseTrimLosesNoCommittedRecord) {
  {
    const Scenario& s = GetParam();
    SCOPED_TRACE(s.What);
    TempDir templ;
    ASSERT_NO_FATAL_FAILURE(MakeTemplate(templ.Path(), s));
    const Rows expected = Committed(s);

    // A dry run counts the close's changes and shows that the close moves and cuts.
    long changes = 0;
    {
      TempDir dry;
      CopyFolder(templ.Path(), dry.Path());
      KillingFileSystem fs;
      SetFileSystem(&fs);
      std::uintmax_t before = 0;
      const std::string error = Session(dry.Path(), s, fs, -1, &before);
      SetFileSystem(nullptr);
      ASSERT_EQ(error, "");
      changes = fs.Seen();
      EXPECT_LT(std::filesystem::file_size(dry / "contacts.blb"), before) << "the close cut nothing";
      EXPECT_TRUE(CheckTable(dry / "contacts.svi"));
      EXPECT_EQ(ReopenAndCompare(dry.Path(), expected), "");
    }

    for (long k = 0; k <= changes; ++k) {
      SCOPED_TRACE("killed before change " + std::to_string(k) + " of " + std::to_string(changes));
      TempDir run, copy;
      CopyFolder(templ.Path(), run.Path());
      ASSERT_TRUE(RunKilled(run.Path(), s, k, k < changes));
      CopyFolder(run.Path(), copy.Path());

      EXPECT_EQ(ReopenAndCompare(run.Path(), expected), "") << "reopened";
      EXPECT_TRUE(CheckTable(run / "contacts.svi"));
      EXPECT_EQ(ReopenAndCompare(run.Path(), expected), "") << "after the close that followed";

      EXPECT_EQ(RebuildAndCompare(copy.Path(), expected), "") << "rebuilt as left";
      EXPECT_TRUE(CheckTable(copy / "contacts.svi"));
      if (HasFailure()) return;
    }
  }
}

}  // namespace
