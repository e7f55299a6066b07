// Reading dates and times out of free text, as the import of text files meets them:
// "12/25/1999", "25.12.99", "12 Jan 2000", "Monday 12 1999", "1/2/2000 1:30 PM".
//
// A date is three runs of letters and digits read in a given order of day, month and
// year; anything else between them separates them. A day or month of one or two
// characters is a number, a longer one is looked up among the long day or month names
// (so "Jan" is January and "Monday" is day 2). A year below 100 falls in the current
// century. The time, when one follows, is up to three runs of digits (hour, minute,
// second); "PM" or "AM" anywhere in the text moves the hour.
//
// Positions count from 1, as the callers' texts are addressed.
#pragma once

#include <string_view>

#include "platform/core/DateTime.h"

// Reads a date from Text starting at StartPos in Order (three of the letters D, M, Y,
// such as "DMY"). Returns the position where reading stopped (the start of what follows
// the date, or length + 1) and sets Value, when three parts were read; returns -1 and
// leaves Value alone when the text holds fewer than three parts.
// Raises EConvertError "'<token>' is not a valid integer value" for a part that should be
// a number and is not, and "<Text> is not a valid date" when the parts make no date.
int ParseDateText(std::string_view text, std::string_view order, int startPos, TDateTime& value);

// Reads a time from Text starting at StartPos. Returns -1 and sets Value to midnight
// when nothing is left to read; else sets Value and returns the position where reading
// stopped. Raises EConvertError "<Text> is not a valid time" when the first part is no
// number or a part is out of range.
int ParseTimeText(std::string_view text, int startPos, TDateTime& value);
