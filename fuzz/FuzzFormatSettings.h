// The format settings a fuzz input chooses with one byte, shared by the targets of the
// text conversions: the decimal and thousand separators, the short date format's order,
// the date and time separators, the currency string and the two-digit year window.
#pragma once

#include <cstdint>

#include "platform/core/FormatSettings.h"

namespace fuzz_settings {

// Resets the process's format settings and sets those that the bits of `b` choose.
inline void ChooseFormatSettings(std::uint8_t b) {
  ResetGlobalFormatSettings();
  FormatSettings& s = GlobalFormatSettings();
  if (b & 1) {
    s.DecimalSeparator = ',';
    s.ThousandSeparator = '.';
  }
  static const char* const kDates[] = {"m/d/yyyy", "dd/mm/yyyy", "yyyy/mm/dd", "d/m/yy"};
  s.ShortDateFormat = kDates[(b >> 1) % 4];
  s.DateSeparator = (b & 8) ? '.' : '/';
  s.TimeSeparator = (b & 16) ? '.' : ':';
  s.CurrencyString = (b & 32) ? "EUR" : "$";
  s.TwoDigitYearCenturyWindow = (b & 64) ? 50 : 0;
}

}  // namespace fuzz_settings
