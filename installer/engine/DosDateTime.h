// DOS date-time stamps, the file dates the archives and the version decisions work with:
// a 32-bit value, the date in the high word ((year - 1980) << 9 | month << 5 | day) and
// the time in the low word (hour << 11 | minute << 5 | seconds / 2), in local time.
//
// Usage:
//   std::optional<std::uint32_t> stamp = FileGetDate(hostPath);   // the file's date
//   TDateTime when = FileDateToDateTime(*stamp);
//   FileSetDate(hostPath, DateTimeToFileDate(when));
//
// A DOS stamp holds 1980-01-01 00:00:00 to 2107-12-31 23:59:58 in steps of two seconds:
// conversions to a stamp drop the odd second and milliseconds and clamp dates outside
// that range to its ends (a file dated 1970 is stored as 1980-01-01), so no file fails
// for its date alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/core/DateTime.h"

// The stamp of a date-time (truncated to two seconds, clamped to the DOS range).
std::uint32_t DateTimeToFileDate(TDateTime value);
// The date-time of a stamp; false when the stamp holds no valid date or time (month 0,
// day 31 in April, second 60, ...).
bool TryFileDateToDateTime(std::uint32_t stamp, TDateTime& value);
// As TryFileDateToDateTime; raises EConvertError for an invalid stamp.
TDateTime FileDateToDateTime(std::uint32_t stamp);

// The stamp of a host file's modification time (local time, clamped); nothing when the
// file cannot be examined.
std::optional<std::uint32_t> FileGetDate(const std::filesystem::path& hostFile);
// Sets a host file's modification time to the stamp; false when the stamp is invalid or
// the host refuses.
bool FileSetDate(const std::filesystem::path& hostFile, std::uint32_t stamp);
