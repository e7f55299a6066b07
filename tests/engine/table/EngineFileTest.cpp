// The file abstraction under every table file: exact positioned transfers with 64-bit
// offsets, names that are never replaced by a rename or a copy, and the lookup of a
// set's members without regard to case.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/io/File.h"
#include "tests/engine/table/TableTestSupport.h"

using namespace table_test;

namespace {

TEST(EngineFile, TransfersAreExactAndReachBeyondFourGigabytes) {
  TempDir dir;
  auto file = FileSystem().Open(dir / "f", FileOpenMode::CreateNew);
  const std::int64_t far = (std::int64_t{1} << 32) + 12;
  const char out[4] = {'a', 'b', 'c', 'd'};
  file->WriteAt(far, out, 4);
  EXPECT_EQ(file->Size(), far + 4);
  char in[4] = {};
  file->ReadAt(far, in, 4);
  EXPECT_EQ(std::string(in, 4), "abcd");

  // Fewer bytes than asked is a failure, never a silent short read.
  try {
    file->ReadAt(far + 2, in, 4);
    ADD_FAILURE() << "short read passed";
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find("only 2 of 4 bytes"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(file->ReadSomeAt(far + 2, in, 4), 2u);

  file->Truncate(8);
  EXPECT_EQ(file->Size(), 8);
  EXPECT_THROW(FileSystem().Open(dir / "f", FileOpenMode::CreateNew), EInOutError);
  EXPECT_THROW(FileSystem().Open(dir / "missing", FileOpenMode::ReadOnly), EInOutError);
}

TEST(EngineFile, RenameAndCopyNeverReplaceATarget) {
  TempDir dir;
  WriteBytes(dir / "a", {1});
  WriteBytes(dir / "b", {2});
  for (auto action : {&IFileSystem::RenameNoReplace, &IFileSystem::CopyNoReplace}) {
    try {
      (FileSystem().*action)(dir / "a", dir / "b");
      ADD_FAILURE() << "replaced";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorNumber(), EEXIST);
    }
    EXPECT_EQ(ReadBytes(dir / "a"), std::vector<std::uint8_t>{1});
    EXPECT_EQ(ReadBytes(dir / "b"), std::vector<std::uint8_t>{2});
  }
  FileSystem().CopyNoReplace(dir / "a", dir / "c");
  FileSystem().RenameNoReplace(dir / "a", dir / "d");
  EXPECT_FALSE(Exists(dir / "a"));
  EXPECT_EQ(ReadBytes(dir / "c"), std::vector<std::uint8_t>{1});
  EXPECT_EQ(ReadBytes(dir / "d"), std::vector<std::uint8_t>{1});
}

TEST(EngineFile, CaseInsensitiveLookupPrefersTheExactName) {
  TempDir dir;
  WriteBytes(dir / "t.SVD", {1});
  EXPECT_EQ(FileSystem().ResolveCaseInsensitive(dir / "t.svd"), dir / "t.SVD");
  WriteBytes(dir / "t.svd", {2});
  EXPECT_EQ(FileSystem().ResolveCaseInsensitive(dir / "t.svd"), dir / "t.svd");
  EXPECT_EQ(FileSystem().ResolveCaseInsensitive(dir / "u.svd"), dir / "u.svd");  // none
  std::filesystem::create_directory(dir / "x.svd");  // a folder is no member
  EXPECT_EQ(FileSystem().ResolveCaseInsensitive(dir / "X.SVD"), dir / "X.SVD");
}

TEST(EngineFile, LocksSeparateTwoOpensOfOneFileInOneProcess) {
  TempDir dir;
  WriteBytes(dir / "f", {0});
  auto a = FileSystem().Open(dir / "f", FileOpenMode::ReadWrite);
  auto b = FileSystem().Open(dir / "f", FileOpenMode::ReadWrite);
  EXPECT_TRUE(a->TryLock(100, 1, false));
  EXPECT_TRUE(b->TryLock(100, 1, false));
  EXPECT_FALSE(b->TryLock(100, 1, true));
  a->Unlock(100, 1);
  EXPECT_TRUE(b->TryLock(100, 1, true));
  EXPECT_FALSE(a->TryLock(100, 1, false));
  b.reset();  // closing releases
  EXPECT_TRUE(a->TryLock(100, 1, true));
}

}  // namespace
