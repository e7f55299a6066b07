// Tests of DOS date-time stamps: the bit layout, the two-second truncation, clamping to
// 1980..2107, invalid stamps, and host file dates in local time (the time zone is pinned,
// with a summer-time date among the cases).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "installer/engine/DosDateTime.h"
#include "platform/core/Exception.h"

namespace {

class DosDateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // Central Europe, with summer time
    ::tzset();
  }
  void TearDown() override {
    if (savedTz_.empty())
      ::unsetenv("TZ");
    else
      ::setenv("TZ", savedTz_.c_str(), 1);
    ::tzset();
  }
  std::string savedTz_;
};

TDateTime At(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}

TEST_F(DosDateTimeTest, StampsTruncateToTwoSecondsAndClampToTheDosRange) {
  const struct {
    const char* label;
    TDateTime value;
    std::uint32_t stamp;
    TDateTime back;
  } cases[] = {
      {"first DOS second", At(1980, 1, 1, 0, 0, 0), 0x00210000, At(1980, 1, 1, 0, 0, 0)},
      {"odd second and milliseconds", At(2001, 2, 3, 4, 5, 7, 999), 0x2A4320A3, At(2001, 2, 3, 4, 5, 6)},
      {"even second", At(2001, 2, 3, 4, 5, 6), 0x2A4320A3, At(2001, 2, 3, 4, 5, 6)},
      {"last second of a day", At(1999, 12, 31, 23, 59, 59), 0x279FBF7D, At(1999, 12, 31, 23, 59, 58)},
      {"before 1980", At(1975, 6, 1, 12, 0, 0), 0x00210000, At(1980, 1, 1, 0, 0, 0)},
      {"day 0 of the calendar", 0.0, 0x00210000, At(1980, 1, 1, 0, 0, 0)},
      {"after 2107", At(2150, 1, 1, 0, 0, 0), 0xFF9FBF7D, At(2107, 12, 31, 23, 59, 58)},
      {"last DOS second", At(2107, 12, 31, 23, 59, 58), 0xFF9FBF7D, At(2107, 12, 31, 23, 59, 58)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeToFileDate(c.value), c.stamp) << c.label;
    EXPECT_DOUBLE_EQ(FileDateToDateTime(c.stamp), c.back) << c.label;
  }
}

TEST_F(DosDateTimeTest, InvalidStampsAreRefused) {
  const std::uint32_t stamps[] = {
      0x00000000,                        // month 0, day 0
      (0u << 9 | 2u << 5 | 30u) << 16,   // 30 February 1980
      (1u << 9 | 4u << 5 | 31u) << 16,   // 31 April 1981
      (0u << 9 | 13u << 5 | 1u) << 16,   // month 13
      0x00210000 | (24u << 11),          // hour 24
      0x00210000 | (60u << 5),           // minute 60
      0x00210000 | 30u,                  // second 60
  };
  for (std::uint32_t stamp : stamps) {
    TDateTime value = -1;
    EXPECT_FALSE(TryFileDateToDateTime(stamp, value)) << std::hex << stamp;
    EXPECT_THROW(FileDateToDateTime(stamp), EConvertError) << std::hex << stamp;
  }
}

TEST_F(DosDateTimeTest, HostFileDatesAreLocalTime) {
  std::filesystem::path file = std::filesystem::temp_directory_path() / ("sv-dosdate-" + std::to_string(::getpid()));
  std::ofstream(file) << "x";
  const TDateTime dates[] = {At(2003, 1, 15, 8, 30, 10), At(2003, 7, 15, 8, 30, 10),  // winter, summer
                             At(1980, 1, 1, 0, 0, 0), At(2037, 12, 31, 23, 59, 58)};
  for (TDateTime date : dates) {
    std::uint32_t stamp = DateTimeToFileDate(date);
    ASSERT_TRUE(FileSetDate(file, stamp));
    EXPECT_EQ(FileGetDate(file), stamp);
  }
  // The host sees the local time as the zone has it: 15 July 2003 08:30:10 CEST is 06:30:10 UTC.
  ASSERT_TRUE(FileSetDate(file, DateTimeToFileDate(At(2003, 7, 15, 8, 30, 10))));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1058250610);
  // A host file older than 1980 reads as the first DOS date.
  struct timespec epoch[2] = {{0, 0}, {0, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), epoch, 0), 0);
  EXPECT_EQ(FileGetDate(file), 0x00210000u);
  EXPECT_FALSE(FileSetDate(file, 0));
  std::filesystem::remove(file);
  EXPECT_FALSE(FileGetDate(file));
}

}  // namespace
