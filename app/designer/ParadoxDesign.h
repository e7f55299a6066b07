// The loader of a Paradox table's design for the table designer: the fields whose types
// this system has (date and time become date-time) with their sizes and required flags,
// and the indexes with the key fields of those types, the primary index first. What
// cannot be taken over is named in the warnings.
#pragma once

#include <string>
#include <vector>

class TTableStructure;

// Loads the design of the Paradox table fileName into design. Returns whether an index
// was added; when none was, "This table does not contain any indexes" is among the
// warnings and the caller gives the design its one empty entry. Raises the open error
// (EDatabaseError) when the file cannot be read as a Paradox table.
bool LoadParadoxDesign(const std::string& fileName, TTableStructure& design, std::vector<std::string>& warnings);
