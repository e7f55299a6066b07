// DOS date-time stamps over the class library's date-times and the host's file times.
#include "installer/engine/DosDateTime.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <ctime>

#include "platform/core/Exception.h"

namespace {

// Converts between three forms of a moment: the packed stamp, the library's TDateTime and a host
// file's modification time. All routes pass through Parts, the plain calendar fields. Pack turns
// them into a stamp and clamps the year, while Unpack only splits bits, so its callers run Valid
// before using the result. Stamps hold no time zone; the two file functions translate to and from
// local time through the C library.
struct Parts {
  int year, month, day, hour, minute, second;
};

// 2024-03-15 13:45:31 gives date 44 << 9 | 3 << 5 | 15 = 0x586F and time 13 << 11 | 45 << 5 | 15 =
// 0x6DAF. For a year out of range the other fields are ignored, so callers may pass zeros there.
std::uint32_t Pack(const Parts& p) {
  if (p.year < 1980) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
  if (p.year > 2107) return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
  std::uint32_t date = static_cast<std::uint32_t>((p.year - 1980) << 9 | p.month << 5 | p.day);
  std::uint32_t time = static_cast<std::uint32_t>(p.hour << 11 | p.minute << 5 | p.second / 2);
  return date << 16 | time;
}

Parts Unpack(std::uint32_t stamp) {
  std::uint32_t date = stamp >> 16, time = stamp & 0xFFFF;
  return {static_cast<int>(date >> 9) + 1980, static_cast<int>((date >> 5) & 15), static_cast<int>(date & 31),
          static_cast<int>(time >> 11), static_cast<int>((time >> 5) & 63), static_cast<int>((time & 31) * 2)};
}

// The bit fields can hold more than a calendar allows, such as month 15, hour 31 or minute 63. The
// month is tested first, so DaysInMonth is asked only about months 1 to 12.
bool Valid(const Parts& p) {
  return p.month >= 1 && p.month <= 12 && p.day >= 1 && p.day <= DaysInMonth(p.year, p.month) &&
         p.hour < 24 && p.minute < 60 && p.second < 60;
}

}  // namespace

std::uint32_t DateTimeToFileDate(TDateTime value) {
  // NaN and both infinities become the earliest stamp too; they must be caught before DecodeDate
  // and the integer casts.
  if (!std::isfinite(value) || value < EncodeDate(1980, 1, 1)) return Pack({1979, 0, 0, 0, 0, 0});
  if (value >= EncodeDate(2108, 1, 1)) return Pack({2108, 0, 0, 0, 0, 0});
  // Whole seconds, truncated (a stamp never lies after the time it stands for).
  double days = std::floor(value);
  // The added 0.0001 s makes up for binary fractions: one second past noon may come out as
  // 43200.99999 and would otherwise lose a second.
  double seconds = std::floor((value - days) * 86400.0 + 1e-4);
  // That addition can lift the last instant of a day to 86400, which would pack as hour 24.
  if (seconds >= 86400) seconds = 86399;
  int year = 0, month = 0, day = 0;
  DecodeDate(days, year, month, day);
  int s = static_cast<int>(seconds);
  return Pack({year, month, day, s / 3600, s / 60 % 60, s % 60});
}

bool TryFileDateToDateTime(std::uint32_t stamp, TDateTime& value) {
  Parts p = Unpack(stamp);
  if (!Valid(p)) return false;
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(p.year, p.month, p.day, date) || !TryEncodeTime(p.hour, p.minute, p.second, 0, time))
    return false;
  value = date + time;
  return true;
}

TDateTime FileDateToDateTime(std::uint32_t stamp) {
  TDateTime value = 0;
  if (!TryFileDateToDateTime(stamp, value))
    throw EConvertError("Invalid file date " + std::to_string(stamp));
  return value;
}

std::optional<std::uint32_t> FileGetDate(const std::filesystem::path& hostFile) {
  struct stat st {};
  if (::stat(hostFile.c_str(), &st) != 0) return std::nullopt;
  std::tm local {};
  time_t seconds = st.st_mtim.tv_sec;
  if (!::localtime_r(&seconds, &local)) return std::nullopt;
  return Pack({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
}

bool FileSetDate(const std::filesystem::path& hostFile, std::uint32_t stamp) {
  Parts p = Unpack(stamp);
  if (!Valid(p)) return false;
  std::tm local {};
  local.tm_year = p.year - 1900;
  local.tm_mon = p.month - 1;
  local.tm_mday = p.day;
  local.tm_hour = p.hour;
  local.tm_min = p.minute;
  local.tm_sec = p.second;
  // A negative value lets mktime work out whether daylight saving applies at that local time; zero
  // would claim standard time and shift summer stamps by an hour.
  local.tm_isdst = -1;
  time_t seconds = std::mktime(&local);
  // Stamps begin in 1980, so -1, one second before 1970 in UTC, can only mean failure here.
  if (seconds == static_cast<time_t>(-1)) return false;
  // The pair is access time, then modification time; both are set to the stamp.
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  return ::utimensat(AT_FDCWD, hostFile.c_str(), times, 0) == 0;
}
