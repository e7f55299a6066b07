// Every file operation of a table change, made to fail in turn.
//
// For each change (insert, edit and delete with three indexes and blobs, an open that
// compacts the data file, one that moves records in several groups, an open that
// compacts the index page files too, a close that
// trims the blob file, emptying, the file-set copy, re-create, rename and delete, the
// rebuild) a dry run counts the reads, writes, truncates, renames and removes it makes;
// then the change runs again on a fresh copy of the same table once per operation number
// k, with operation k failing (an I/O error, a disk that stays full, or a short write).
// After each run: the export that met the fault did not report success unless its change
// is whole on disk; the table, closed and reopened, holds every record committed before
// (and the change entirely or not at all), its files pass the consistency check, or it
// said that the table may be damaged and a rebuild brings every record back, or it
// refuses to open with an index, chain or position status (-4, -5, -6) and a rebuild
// brings every record back. The operations on a whole file set are all or nothing: one
// that fails leaves the folder's files and the table exactly as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/SVRecBase.h"
#include "engine/include/sandrovel.h"
#include "tests/engine/hardening/HardeningSupport.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/engine/support/TableChecker.h"

using namespace hardening;
using engine_support::CheckTable;
using sv_test::FaultyFileSystem;
using table_test::TempDir;

namespace {

using Op = FaultyFileSystem::Op;
using Fault = FaultyFileSystem::Fault;

// The committed rows of the template tables.
Rows BaseRows(int count) {
  Rows rows;
  for (std::int32_t id = 1; id <= count; ++id) rows[id] = MakeRow(id, 0);
  return rows;
}

// Makes a template table in `folder`: `count` rows inserted, then `deleted` of the
// highest ids deleted again (their records stay as empty records), closed and checked.
void MakeTemplate(const std::string& folder, int count, int deleted) {
  Contacts t(folder, true);
  ASSERT_GT(t.Open(), 0);
  for (std::int32_t id = 1; id <= count + deleted; ++id) ASSERT_EQ(t.Insert(MakeRow(id, 0)), "") << id;
  for (std::int32_t id = count + 1; id <= count + deleted; ++id) ASSERT_EQ(t.Delete(id), "") << id;
  ASSERT_EQ(t.Close(), "");
  ASSERT_TRUE(CheckTable(t.Path()));
}

// Makes a template table whose index page files have many free pages: `fillers` rows
// without blobs whose keys sort before every base row in all three indexes are inserted
// first, then the base rows, then the fillers are deleted again. The base rows' entries
// then sit in the last pages of each index and their records at the end of the data
// file, so the next open moves pages and records down.
void MakeSparseTemplate(const std::string& folder, int fillers) {
  Contacts t(folder, true);
  ASSERT_GT(t.Open(), 0);
  auto filler = [](std::int32_t id) {
    Row row;
    row.Id = id;
    row.Name = "N-" + std::to_string(-id);
    row.City = "A";
    return row;
  };
  for (std::int32_t id = -fillers; id < 0; ++id) ASSERT_EQ(t.Insert(filler(id)), "") << id;
  for (const auto& [id, row] : BaseRows(12)) ASSERT_EQ(t.Insert(row), "") << id;
  for (std::int32_t id = -fillers; id < 0; ++id) ASSERT_EQ(t.Delete(id), "") << id;
  ASSERT_EQ(t.Close(), "");
  ASSERT_TRUE(CheckTable(t.Path()));
}

void CopyFolder(const std::string& from, const std::string& to) {
  for (const auto& entry : std::filesystem::directory_iterator(from))
    std::filesystem::copy_file(entry.path(), std::filesystem::path(to) / entry.path().filename());
}

// The names of the files in `folder`.
std::set<std::string> FileNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// The members of a contacts set named `name` that exist in `folder`.
std::vector<std::string> SetMembers(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  for (const char* ext : {".svi", ".svd", ".blb", ".ma1", ".ma2", ".mb1", ".mb2", ".mc1", ".mc2"}) {
    if (std::filesystem::exists(folder + "/" + name + ext)) found.push_back(name + ext);
  }
  return found;
}

// One change under test. `Prepare` runs without faults on the open table (the rows it
// commits join `before`); `Act` is the change the fault is aimed at and returns its
// failure text ("" for success); the table is open before `Act` when `OnOpenTable`.
struct Change {
  const char* Name;
  int Deleted;        // empty records the template keeps (above 20: the next open compacts)
  bool OnOpenTable;
  std::function<void(Contacts&, Rows& before)> Prepare;
  std::function<std::string(Contacts&, const std::string& folder)> Act;
  std::function<void(Rows& after, std::vector<std::int32_t>& touched)> Effect;
  // A failure leaves the folder's files as they were and the table opening as before.
  bool AllOrNothing = false;
  // Where the table is once the change succeeded: under its own name (null), under
  // this name in the same folder, or nowhere ("").
  const char* NameAfter = nullptr;
  // Makes the template in the folder given (null: `Deleted` empty records).
  std::function<void(const std::string& folder)> Template = nullptr;
  // The most records one compaction group moves during the run (0: the engine's own).
  std::int32_t CompactionGroup = 0;
  // Every operation is made to fail in turn, not a spread of them.
  bool EveryPoint = false;
};

// Test names show the change by name, not as the bytes of the object.
void PrintTo(const Change& change, std::ostream* out) { *out << change.Name; }

constexpr int kRows = 12;

void AllTouched(const Rows& rows, Rows& after, std::vector<std::int32_t>& touched) {
  for (const auto& [id, row] : rows) touched.push_back(id);
  after.clear();
}

const std::vector<Change>& Changes() {
  static const std::vector<Change> changes{
      {"Insert", 5, true, nullptr,
       [](Contacts& t, const std::string&) { return t.Insert(MakeRow(100, 0)); },
       [](Rows& after, std::vector<std::int32_t>& touched) {
         after[100] = MakeRow(100, 0);
         touched = {100};
       }},
      {"Edit", 5, true, nullptr,
       [](Contacts& t, const std::string&) { return t.Edit(MakeRow(6, 1)); },
       [](Rows& after, std::vector<std::int32_t>& touched) {
         after[6] = MakeRow(6, 1);
         touched = {6};
       }},
      {"Delete", 5, true, nullptr, [](Contacts& t, const std::string&) { return t.Delete(5); },
       [](Rows& after, std::vector<std::int32_t>& touched) {
         after.erase(5);
         touched = {5};
       }},
      {"OpenWithCompaction", 25, false, nullptr,
       [](Contacts& t, const std::string&) {
         const std::int32_t status = t.Open();
         return status > 0 ? std::string() : "open status " + std::to_string(status);
       },
       nullptr},
      // 12 records move in groups of 5, 5 and 2; the index page files keep their pages.
      {"OpenWithCompactionInGroups", 0, false, nullptr,
       [](Contacts& t, const std::string&) {
         const std::int32_t status = t.Open();
         return status > 0 ? std::string() : "open status " + std::to_string(status);
       },
       nullptr, false, nullptr, [](const std::string& folder) { MakeSparseTemplate(folder, 30); }, 5,
       true},
      {"OpenWithIndexCompaction", 0, false, nullptr,
       [](Contacts& t, const std::string&) {
         const std::int32_t status = t.Open();
         return status > 0 ? std::string() : "open status " + std::to_string(status);
       },
       nullptr, false, nullptr,
       [](const std::string& folder) { MakeSparseTemplate(folder, 1200); }},
      {"CloseWithTrim", 5, true,
       [](Contacts& t, Rows& before) {
         // Blobs replaced and cleared, so the trim at close has blocks to account for.
         for (const std::int32_t id : {2, 3, 4}) {
           ASSERT_EQ(t.Edit(MakeRow(id, 2)), "");
           before[id] = MakeRow(id, 2);
         }
       },
       [](Contacts& t, const std::string&) { return t.Close(); }, nullptr},
      {"EmptyTable", 5, true, nullptr, [](Contacts& t, const std::string&) { return t.Empty(); },
       [](Rows& after, std::vector<std::int32_t>& touched) { AllTouched(BaseRows(kRows), after, touched); }},
      {"CopyFileSet", 5, false, nullptr,
       [](Contacts& t, const std::string& folder) {
         const sv_shortstr from = Text(t.Path()), to = Text(folder + "/copy.svi");
         return DLL_TableUtils(0, &from, &to, 2) == 1 ? std::string() : "copy failed";
       },
       nullptr, true},
      {"RecreateEmpty", 5, false, nullptr,
       [](Contacts& t, const std::string&) {
         const sv_shortstr from = Text(t.Path());
         return DLL_TableUtils(0, &from, &from, 3) == 1 ? std::string() : "re-create failed";
       },
       [](Rows& after, std::vector<std::int32_t>& touched) { AllTouched(BaseRows(kRows), after, touched); },
       true},
      {"RenameFileSet", 5, false, nullptr,
       [](Contacts& t, const std::string& folder) {
         const sv_shortstr from = Text(t.Path()), to = Text(folder + "/renamed.svi");
         return DLL_TableUtils(0, &from, &to, 0) == 1 ? std::string() : "rename failed";
       },
       nullptr, true, "renamed"},
      {"DeleteFileSet", 5, false, nullptr,
       [](Contacts& t, const std::string&) {
         const sv_shortstr from = Text(t.Path()), none = Text("");
         return DLL_TableUtils(0, &from, &none, 1) == 1 ? std::string() : "delete failed";
       },
       nullptr, true, ""},
      {"Rebuild", 5, false, nullptr,
       [](Contacts& t, const std::string&) {
         const std::int32_t status = Rebuild(t.Path());
         return status > 0 ? std::string() : "rebuild status " + std::to_string(status);
       },
       nullptr},
  };
  return changes;
}

struct FaultKind {
  const char* Name;
  Op Operation;
  Fault Kind;
  bool Sticky;
};

const FaultKind kFaultKinds[] = {
    {"read error", Op::Read, Fault::Eio, false},
    {"write error", Op::Write, Fault::Eio, false},
    {"disk full", Op::Write, Fault::NoSpace, true},
    {"short write", Op::Write, Fault::ShortWrite, false},
    {"truncate error", Op::Truncate, Fault::Eio, false},
    {"rename error", Op::Rename, Fault::Eio, false},
    {"remove error", Op::Remove, Fault::Eio, false},
};

// Faults of the engine this sweep has found and that are not mended yet, as
// "change/fault kind": the sweep names them and goes on with the others, so that
// everything else stays guarded. Each entry says what goes wrong.
const std::map<std::string, std::string>& OpenFaults() {
  static const std::map<std::string, std::string> faults{
  };
  return faults;
}

// Operation numbers to try out of n: all of them up to a limit, else an even spread that
// always includes the first and last few.
std::vector<int> Points(int n, bool every) {
  constexpr int kLimit = 40;
  std::vector<int> points;
  if (n <= kLimit || every) {
    for (int k = 0; k < n; ++k) points.push_back(k);
    return points;
  }
  for (int k = 0; k < 5; ++k) points.push_back(k);
  for (int i = 1; i < kLimit - 10; ++i) points.push_back(5 + (n - 10) * i / (kLimit - 10));
  for (int k = n - 5; k < n; ++k) points.push_back(k);
  return points;
}

class FaultSweep : public testing::TestWithParam<Change> {
 protected:
  void SetUp() override {
    TSVRecBase::SetCompactionGroupLimit(GetParam().CompactionGroup);
    if (GetParam().Template) {
      ASSERT_NO_FATAL_FAILURE(GetParam().Template(template_.Path()));
    } else {
      ASSERT_NO_FATAL_FAILURE(MakeTemplate(template_.Path(), kRows, GetParam().Deleted));
    }
  }
  void TearDown() override { TSVRecBase::SetCompactionGroupLimit(0); }

  // One run of the change on a fresh copy, operation `k` of `kind` failing (k < 0: none).
  // Returns the number of operations of that kind the run made.
  int RunOnce(const FaultKind& kind, int k) {
    const Change& change = GetParam();
    TempDir dir;
    CopyFolder(template_.Path(), dir.Path());
    WorkingFolder work(dir.Path());
    Rows before = BaseRows(kRows);
    std::string error;
    {
      Contacts t(dir.Path(), false);
      if (change.OnOpenTable || change.Prepare) {
        EXPECT_GT(t.Open(), 0);
        if (change.Prepare) change.Prepare(t, before);
        if (!change.OnOpenTable) {
          EXPECT_EQ(t.Close(), "");
        }
      }
      namesBefore_ = FileNames(dir.Path());
      if (k >= 0) fs_.Arm(kind.Operation, k, kind.Kind, kind.Sticky);
      else fs_.Count();
      error = change.Act(t, dir.Path());
      actError_ = error;
      fs_.Disarm();
      if (t.IsOpen()) t.Close();
    }
    const int seen = fs_.Seen(kind.Operation);
    if (k >= 0 && !fs_.Fired()) return seen;

    Rows after = before;
    std::vector<std::int32_t> touched;
    if (change.Effect) change.Effect(after, touched);
    if (k < 0) {
      EXPECT_EQ(error, "") << "the change fails without a fault";
    }
    Verify(dir.Path(), before, after, touched, error.empty());
    return seen;
  }

  // The table in `folder` holds what it must, reopened, or after a rebuild when it does
  // not open; its files pass the check.
  void Verify(const std::string& folder, const Rows& before, const Rows& after,
              const std::vector<std::int32_t>& touched, bool reportedSuccess) {
    const Change& change = GetParam();
    if (change.AllOrNothing) {
      VerifyWholeOrNone(folder, before, after, reportedSuccess);
      return;
    }
    Contacts t(folder, false);
    // A failure that says the table may be damaged asks its caller for a rebuild.
    if (actError_.find("suggest rebuild") != std::string::npos) {
      EXPECT_GT(Rebuild(t.Path()), 0) << "rebuild after \"" << actError_ << "\"";
    }
    std::int32_t status = t.Open();
    if (status == -4 || status == -5 || status == -6) {
      EXPECT_GT(Rebuild(t.Path()), 0) << "rebuild of a table that opened with " << status;
      status = t.Open();
    }
    ASSERT_GT(status, 0) << "after \"" << actError_ << "\", reopen: " << t.KeptError() << "\n" << CheckTable(t.Path()).message();
    std::string readError;
    const Rows rows = t.ReadAll(readError);
    EXPECT_EQ(readError, "");
    EXPECT_EQ(t.Close(), "");
    EXPECT_EQ(Explain(rows, before, after, touched), "");
    if (reportedSuccess) {
      EXPECT_EQ(Explain(rows, after, after, {}), "") << "the change reported success";
    }
    EXPECT_TRUE(CheckTable(t.Path()));
  }

  // A change to the whole file set: after a failure the folder holds the same files and
  // the table opens as before, with the same records; after success the table opens
  // under its new name (if it still exists) with the change made, and no member of the
  // set is left under its old name.
  void VerifyWholeOrNone(const std::string& folder, const Rows& before, const Rows& after,
                         bool reportedSuccess) {
    const Change& change = GetParam();
    std::string name = "contacts";
    if (!reportedSuccess) {
      EXPECT_EQ(FileNames(folder), namesBefore_) << "after \"" << actError_ << "\"";
    } else if (change.NameAfter != nullptr) {
      EXPECT_EQ(SetMembers(folder, name), std::vector<std::string>{}) << "left under the old name";
      name = change.NameAfter;
      if (name.empty()) return;
    }
    Contacts t(folder, false, name);
    ASSERT_GT(t.Open(), 0) << "after \"" << actError_ << "\", reopen: " << t.KeptError() << "\n"
                           << CheckTable(t.Path()).message();
    std::string readError;
    const Rows rows = t.ReadAll(readError);
    EXPECT_EQ(readError, "");
    EXPECT_EQ(t.Close(), "");
    EXPECT_EQ(Explain(rows, reportedSuccess ? after : before, after, {}), "");
    EXPECT_TRUE(CheckTable(t.Path()));
  }

  TempDir template_;
  std::set<std::string> namesBefore_;
  std::string actError_;
  FaultyFileSystem fs_;
  sv_test::ScopedFileSystem installed_{fs_};
};

TEST_P(FaultSweep, EveryFailingOperationLeavesTheCommittedRecords) {
  const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
  for (const FaultKind& kind : kFaultKinds) {
    SCOPED_TRACE(kind.Name);
    const auto open = OpenFaults().find(std::string(GetParam().Name) + "/" + kind.Name);
    // SV_SWEEP_OPEN_FAULTS=1 sweeps them too, to see whether they are still there.
    if (open != OpenFaults().end() && std::getenv("SV_SWEEP_OPEN_FAULTS") == nullptr) {
      std::cout << "not swept, open engine fault: " << open->first << ": " << open->second << "\n";
      continue;
    }
    const int failures = result.total_part_count();
    const int n = RunOnce(kind, -1);
    for (const int k : Points(n, GetParam().EveryPoint)) {
      if (result.total_part_count() != failures) break;  // the first failing point tells the story
      SCOPED_TRACE("operation " + std::to_string(k) + " of " + std::to_string(n));
      RunOnce(kind, k);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, FaultSweep, testing::ValuesIn(Changes()),
                         [](const testing::TestParamInfo<Change>& info) { return std::string(info.param.Name); });

}  // namespace
