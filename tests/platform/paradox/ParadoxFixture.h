// Paradox tables for tests, written at test time with pxlib's own writer: a keyed table
// "PEOPLE.DB" (key Id smallint + Name alpha 20; Born date; Notes memo with its ".MB";
// Amount number) with three records, and a ".X03" secondary index file on Born.
#pragma once

#include <string>

// Writes the fixture into folder (created when missing); returns the ".DB" path.
std::string WritePeopleTable(const std::string& folder, bool withSecondaryIndex = true);

// The memo text of record n (1-based), longer than the part kept in the record.
std::string PeopleMemo(int n);
