// The parts of the table designer that need no window: the list of index entries with
// the renames and removals the field grid sends to it, the loader that reads the
// design of an existing table into a table structure, and the replacement of an
// existing table's file set before a new design is created under its name.
#pragma once

#include <string>
#include <vector>

class TDataSet;
class TField;
class TTableStructure;

// One index of a design: its name (only a label for the first, primary index) and the
// names of its key fields in key order.
struct TIndexEntry {
  std::string Name;
  std::vector<std::string> Fields;
};

// A design holds at most this many index entries, each of at most this many fields.
inline constexpr int kMaxIndexEntries = 10;
inline constexpr int kMaxIndexEntryFields = 10;

// Replaces the field oldName (exact name) by newName in every entry's key, or removes it
// when newName is empty. A secondary entry (not the first) left without fields is
// removed; the primary entry stays even when emptied.
void RenameFieldInEntries(std::vector<TIndexEntry>& entries, const std::string& oldName,
                          const std::string& newName);

// True for the designer's field types that may be key fields (every type but the blob
// types Untyped blob, Graphic, Memo and Rich Memo); typeText is a display name in any
// case.
bool IsKeyFieldType(const std::string& typeText);

// The fields of an open table that a design can hold, in order; each field of another
// type is named in warnings, and "Error - no valid fields for new table" is added when
// none is left.
std::vector<TField*> DesignFields(TDataSet& table, std::vector<std::string>& warnings);

// Adds the index `name` to design with those of its ";"-separated keyFields that exist
// in table and have a type a design can hold (the others are named in warnings).
// Returns whether it was added; an index left without key fields is not added and is
// named in warnings.
bool AddDesignIndex(const TDataSet& table, const std::string& name, const std::string& keyFields,
                    TTableStructure& design, std::vector<std::string>& warnings);

// Loads the design of the table at fileName (a table of this system) into design: its
// fields with their defaults and limits (a limit of 0 counts as none), then its indexes,
// the primary one first. Texts about fields and indexes that could not be taken over
// are added to warnings. Raises the open error when the table cannot be opened.
void LoadTableDesign(const std::string& fileName, TTableStructure& design,
                     std::vector<std::string>& warnings);

// Removes the regular files named like the file set of the definition file
// definitionPath (its stem, any case, with a set's extension), for a set the engine
// cannot delete because its definition is missing or damaged. Anything else of those
// names (a folder) is left; failures are passed over.
void RemoveSetFilesByNames(const std::string& definitionPath);

// Removes by its names (RemoveSetFilesByNames) the set of the definition file at path
// when the engine cannot open it at all, and returns true; returns false, leaving it,
// when it opens or another user holds it.
bool RemoveUnopenableSet(const std::string& path);

// What became of an existing table's file set before it was replaced.
enum class TReplaceResult { Removed, InUse };

// Removes the whole file set of the table at path (definition, data, blob and index
// files) so that a new table of another design can take its name. A set the engine
// cannot delete because its definition is too damaged is removed file by file by its
// names. A table that is open elsewhere (or whose definition file cannot be written)
// is left as it is and InUse is returned.
TReplaceResult RemoveTableForReplace(const std::string& path);
