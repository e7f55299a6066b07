// The lines of a text export of a table: one line per record, delimited or in fixed
// width columns, and the header line that names the fields.
//
// Delimited lines hold the fields in field order, blob fields left out, separated by the
// delimiter; string values are enclosed in the qualifier when one is chosen, a qualifier
// inside such a value written twice so the import reads it back as one. Money is written
// "$1234.50 " and every other value as its text; a null value is an empty text, except
// that null money is written as a zero amount.
//
// Fixed-width lines give each field a slot of its display width plus 6 positions; a
// float is written with display width - 4 decimals (null as zero), money as above. A
// qualified string takes one more position for its opening qualifier, which moves the
// slots after it one position on. A text longer than its slot runs on into the next
// slot, whose text is written afterwards; the line grows when text runs past its end.
//
// Date-time values are written in the chosen day-month-year order with four-digit years
// ("12/25/1999" for month-day-year); the process's short date format is set for the
// pass and restored after it, also when the pass fails.
#pragma once

#include <string>
#include <vector>

#include "app/convert/TextSplit.h"

class TDataSet;

// How the export writes its lines.
struct TExportFormat {
  bool Fixed = false;
  char Delimiter = ',';
  char Qualifier = kNoQualifier;
  // Three of the letters D, M, Y; empty leaves the short date format as it is.
  std::string DateOrder = "MDY";
};

// The short date format of an export in dateOrder: the letters joined by the date
// separator, the year with four digits ("M/D/YYYY").
std::string ExportDateFormat(const std::string& dateOrder);

// The lines of the first maxRows records of table (every record for -1), from its first
// record. The table is back on the record it stood on, and its data-aware controls are
// enabled again, when this returns or raises. REQUIRES an open table.
std::vector<std::string> WriteExportLines(TDataSet& table, const TExportFormat& format, int maxRows);

// The line naming every field, blob fields included, each name in the qualifier when one
// is chosen.
std::string BuildHeaderLine(TDataSet& table, const TExportFormat& format);
