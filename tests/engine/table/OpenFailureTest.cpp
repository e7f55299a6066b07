// A table whose data or index files cannot be used fails to open with its status and
// keeps a text on the handle that names the file at fault and the check it failed, so
// that a caller can tell the user what is wrong and where.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/DLL_Comm.h"
#include "engine/include/sandrovel.h"
#include "tests/engine/table/TableTestSupport.h"

using namespace table_test;

namespace {

constexpr int kPage = 4096;  // a page of the index page file, a block of the second level

// Writes `value` as the word at `offset` of the file `path`.
void PutWord(const std::string& path, std::size_t offset, std::int32_t value) {
  std::vector<std::uint8_t> bytes = ReadBytes(path);
  Put32(bytes, offset, value);
  WriteBytes(path, bytes);
}

// A table of one integer field and one index holding three records, closed.
class OpenFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProcessLastError("");
    h_ = DLL_Connect(1);
    path_ = sv_test::Text(dir_ / "t.svi");
    OneIntTable design;
    DLL_SVIFileOps(h_, 0, &path_, &design.Fields, &design.Indexes);
    ASSERT_EQ(sv_test::CallError(), "");
    ASSERT_GT(DLL_OpenTable(h_, &path_, 34), 0);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(DLL_RecordSize(h_)));
    for (std::int32_t id = 1; id <= 3; ++id) {
      DLL_InitNewRecord(h_, image.data());
      image[0] = 1;
      Put32(image, 4, id);
      DLL_MoveToDB(h_, image.data());
      DLL_PostNewRecord(h_);
      ASSERT_EQ(sv_test::CallError(), "");
    }
    DLL_CloseTable(h_);
  }
  void TearDown() override { DLL_Disconnect(h_); }

  std::string KeptError() {
    sv_shortstr text{};
    DLL_InternalStatus(&text, h_, 1);
    return sv_test::Str(text);
  }
  TempDir dir_;
  std::int32_t h_ = 0;
  sv_shortstr path_{};
};

TEST_F(OpenFailureTest, DamagedFilesAreNamedWithTheCheckTheyFailed) {
  const struct {
    const char* name;
    std::function<void(const TempDir&)> damage;
    int status;
    const char* file;   // the file the kept text must name
    const char* check;  // and a part of its check
  } cases[] = {
      {"page file cut to two pages",
       [](const TempDir& d) {
         std::filesystem::resize_file(d / "t.ma1", 2 * kPage);
       },
       -4, "t.ma1", "holds 2 pages"},
      {"data page with an impossible entry count",
       [](const TempDir& d) { PutWord(d / "t.ma1", 2 * kPage, 999); }, -4, "t.ma1",
       "data page 2 holds 999 entries"},
      {"data page whose first entry is not the listed one",
       [](const TempDir& d) { PutWord(d / "t.ma1", 2 * kPage + 4, 77); }, -4, "t.ma2",
       "entry for data page 2 disagrees"},
      {"second level listing more pages than the page file has",
       [](const TempDir& d) { PutWord(d / "t.ma2", 0, 5); }, -4, "t.ma2",
       "lists 5 data pages"},
      {"second level with a negative count",
       [](const TempDir& d) { PutWord(d / "t.ma2", 0, -1); }, -4, "t.ma2", "damaged"},
      {"page file missing",
       [](const TempDir& d) { std::filesystem::remove(d / "t.ma1"); }, -4, "t.ma1",
       "cannot be opened"},
      {"data file missing",
       [](const TempDir& d) { std::filesystem::remove(d / "t.svd"); }, -3, "t.svd",
       "does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir copy;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      std::filesystem::copy_file(entry.path(), copy / entry.path().filename().string());
    }
    c.damage(dir_);
    for (const int mode : {64, 34}) {
      EXPECT_EQ(DLL_OpenTable(h_, &path_, mode), c.status) << "mode " << mode;
      const std::string kept = KeptError();
      EXPECT_NE(kept.find(dir_ / c.file), std::string::npos) << kept;
      EXPECT_NE(kept.find(c.check), std::string::npos) << kept;
      EXPECT_EQ(KeptError(), "") << "the text is delivered once";
    }
    for (const auto& entry : std::filesystem::directory_iterator(copy.Path())) {
      std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
}

TEST_F(OpenFailureTest, ASoundTableOpensAndKeepsNoText) {
  EXPECT_GT(DLL_OpenTable(h_, &path_, 34), 0);
  EXPECT_EQ(KeptError(), "");
  DLL_CloseTable(h_);
}

}  // namespace
