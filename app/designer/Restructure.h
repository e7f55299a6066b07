// The file side of a table restructure, without a window: where the temporary and the
// backup file sets lie (beside the table, never in the current directory), the removal
// of a temporary set left by an earlier restructure, and the safe replacement of a
// table's file set by its restructured copy.
//
// Replacement renames the old set to the backup name, renames the new set into the
// table's name and only then deletes the backup; any step that fails undoes the steps
// before it, so at every moment the table's records exist under one of the names.
#pragma once

#include <functional>
#include <string>

#include "app/common/TableFiles.h"

// The table utilities on file sets, as TableFileOperation; tests inject failures.
using TTableFileOps = std::function<int(TTableFileOp, const std::string&, const std::string&)>;

inline constexpr const char* SRestructureTempName = "__@@tmp.svi";
inline constexpr const char* SRestructureBackupName = "__@@bak.svi";
inline constexpr const char* SRestructureNoTemp = "Unable to create temporary file for restructure.\r\nRestructure aborted";
inline constexpr const char* SRestructureAborted = "Unable to complete restructure.\r\nRestructure aborted";

// The message of a temporary table that could not be made: SRestructureNoTemp with the
// failure between its two lines; a failure text that does not name tempPath is shown
// after it ("<tempPath>: <failure>").
std::string NoTemporaryTableText(const std::string& tempPath, const std::string& failure);

// "<folder of sourcePath>/__@@tmp.svi" and "<folder>/__@@bak.svi".
std::string RestructureTempPath(const std::string& sourcePath);
std::string RestructureBackupPath(const std::string& sourcePath);

// Deletes the set of path when its definition file exists. False when it exists and
// could not be deleted.
bool RemoveLeftoverSet(const std::string& path, const TTableFileOps& ops);

// Puts the set tempPath in the place of the closed table sourcePath. True when done:
// the table's name now holds the new set and no backup is left. False when any step
// failed: the old set is back under its name and the new set is removed.
bool ReplaceTableSet(const std::string& sourcePath, const std::string& tempPath, const TTableFileOps& ops);

// How many source records the copy lost: the source's count less the new table's.
inline int LostRecords(int sourceCount, int newCount) { return sourceCount > newCount ? sourceCount - newCount : 0; }

// The question asked before the table is replaced when the copy lost something: lost
// whole records, unconverted values that are empty in the new table (either may be 0).
std::string LostDataQuestion(int lost, int unconverted);
