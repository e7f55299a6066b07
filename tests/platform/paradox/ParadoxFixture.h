// Paradox tables for tests, written at test time with pxlib's own writer: a keyed table
// "PEOPLE.DB" (key Id smallint + Name alpha 20; Born date; Notes memo with its ".MB";
// Amount number) with three records, and a ".X03" secondary index file on Born; and a
// table "NUMBERS.DB" with a field of every numeric type and the records a test gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Writes the fixture into folder (created when missing); returns the ".DB" path.
std::string WritePeopleTable(const std::string& folder, bool withSecondaryIndex = true);

// The memo text of record n (1-based), longer than the part kept in the record.
std::string PeopleMemo(int n);

// One record of "NUMBERS.DB": a value for each field, or none for a blank field, which
// is written as zero bytes (as Paradox writes a blank).
struct ParadoxNumbers {
  std::optional<std::int16_t> Small;  // short "Small"
  std::optional<std::int32_t> Long;   // long integer "Long"
  std::optional<std::int32_t> Auto;   // autoincrement "Auto"
  std::optional<double> Money;        // currency "Money"
  std::optional<double> Number;       // number "Number"
  std::optional<std::int32_t> Day;    // date "Day": days, 1 = 1 January 0001
  std::optional<std::int32_t> Clock;  // time "Clock": milliseconds after midnight
  std::optional<double> Stamp;        // timestamp "Stamp": milliseconds, 86400000 = 1 January 0001
  std::optional<bool> Flag;           // logical "Flag"
  std::optional<std::string> Bcd;     // BCD "Bcd" with two decimals, as decimal text
};

// Writes "NUMBERS.DB" (fields in the order above, no key) with `rows` into folder
// (created when missing); returns its path.
std::string WriteNumbersTable(const std::string& folder, const std::vector<ParadoxNumbers>& rows);
