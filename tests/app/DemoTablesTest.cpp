// The shipped tables: exactly the file sets the product installs, and each opens with
// its records.
#include <filesystem>
#include <set>

#include "AppTestSupport.h"
#include "component/Sandrovel.h"
#include "platform/db/Field.h"
#include "tools/DemoTables.h"

namespace {

using DemoTablesTest = AppWindowTest;

// Reduces paths to bare file names, so a comparison does not depend on the directory the fixture
// uses. The result is a set, so the order of the list and repeated entries play no part in it.
std::set<std::string> Names(const std::vector<std::string>& files) {
  std::set<std::string> names;
  for (const std::string& file : files) names.insert(std::filesystem::path(file).filename().string());
  return names;
}

TEST_F(DemoTablesTest, FileSetsAreThoseTheProductShips) {
  const std::set<std::string> expected = {
      "order.svi",    "order.svd",    "order.ma1",    "order.ma2",    "fish.svi",     "fish.svd",
      "fish.ma1",     "fish.ma2",     "fish.blb",     "customer.svi", "customer.svd", "customer.ma1",
      "customer.ma2", "customer.mb1", "customer.mb2", "employee.svi", "employee.svd", "employee.ma1",
      "employee.ma2", "employee.mb1", "employee.mb2", "Expenses.SVI", "Expenses.SVD", "Expenses.MA1",
      "Expenses.MA2", "Expenses.MB1", "Expenses.MB2", "Expenses.MC1", "Expenses.MC2"};
  EXPECT_EQ(Names(MakeDemoTables(dir_.string())), expected);
  // The directory is read back as well as the returned list, so a file written but not reported
  // fails the test too. This has to happen before MakeScratchTable, whose files would otherwise
  // turn up in the listing.
  std::set<std::string> onDisk;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) onDisk.insert(entry.path().filename().string());
  EXPECT_EQ(onDisk, expected);
  EXPECT_EQ(Names(MakeScratchTable(dir_.string())),
            (std::set<std::string>{"__flds._SV", "__flds.SVD", "__flds.MA1", "__flds.MA2", "__flds.MB1",
                                   "__flds.MB2"}));
}

TEST_F(DemoTablesTest, EveryTableOpensWithItsRecords) {
  MakeDemoTables(dir_.string());
  MakeScratchTable(dir_.string());
  struct Case {
    const char* file;
    int records;
    int indexes;
  };
  // The scratch table is the one case with no records: it must still open, with 0 records and its
  // 2 indexes.
  for (const Case c : {Case{"order.svi", 1500, 1}, Case{"fish.svi", 200, 1}, Case{"customer.svi", 250, 2},
                       Case{"employee.svi", 120, 2}, Case{"Expenses.SVI", 800, 3}, Case{"__flds._SV", 0, 2}}) {
    SCOPED_TRACE(c.file);
    TSandrovel table;
    table.SetTableName(PathOf(c.file));
    table.Open();
    EXPECT_EQ(table.getTotalRecCount(), c.records);
    EXPECT_EQ(table.getIndexCount(), c.indexes);
  }
  // Each fish has a picture that reads back as stored.
  TSandrovel fish;
  fish.SetTableName(PathOf("fish.svi"));
  fish.Open();
  // One Next after Open moves from the first record to the second, which is compared with
  // FishPicture(1), so the argument counts records from zero.
  fish.Next();
  EXPECT_EQ(fish.FieldByName("Graphic")->AsString(), FishPicture(1));
}

}  // namespace
