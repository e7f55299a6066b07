// The file side of a table restructure (see Restructure.h).
#include "app/designer/Restructure.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string Beside(const std::string& sourcePath, const char* name) {
  const fs::path source(sourcePath);
  return (source.has_parent_path() ? source.parent_path() / name : fs::path(name)).string();
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

}  // namespace

std::string NoTemporaryTableText(const std::string& tempPath, const std::string& failure) {
  // The engine's own texts name the file of the set they failed on.
  const std::string stem = fs::path(tempPath).replace_extension().string();
  const std::string what = failure.find(stem) == std::string::npos ? tempPath + ": " + failure : failure;
  std::string text = SRestructureNoTemp;
  text.insert(text.find("\r\n") + 2, what + "\r\n");
  return text;
}

std::string RestructureTempPath(const std::string& sourcePath) { return Beside(sourcePath, SRestructureTempName); }

std::string RestructureBackupPath(const std::string& sourcePath) {
  return Beside(sourcePath, SRestructureBackupName);
}

bool RemoveLeftoverSet(const std::string& path, const TTableFileOps& ops) {
  if (!Exists(path)) return true;
  return ops(tfDelete, path, "") >= 0;
}

bool ReplaceTableSet(const std::string& sourcePath, const std::string& tempPath, const TTableFileOps& ops) {
  const std::string backup = RestructureBackupPath(sourcePath);
  // A backup left by an earlier run that died is stale: the table itself is in place.
  if (!RemoveLeftoverSet(backup, ops) || ops(tfRename, sourcePath, backup) < 0) {
    ops(tfDelete, tempPath, "");
    return false;
  }
  if (ops(tfRename, tempPath, sourcePath) < 0) {
    ops(tfRename, backup, sourcePath);
    ops(tfDelete, tempPath, "");
    return false;
  }
  if (ops(tfDelete, backup, "") < 0) {
    // The new set goes back to the temporary name and the old one to its own.
    if (ops(tfRename, sourcePath, tempPath) >= 0) {
      ops(tfRename, backup, sourcePath);
      ops(tfDelete, tempPath, "");
    }
    return false;
  }
  return true;
}

std::string LostDataQuestion(int lost, int unconverted) {
  std::string text;
  if (lost > 0) {
    text += std::to_string(lost) + (lost == 1 ? " record" : " records") +
            " could not be copied to the restructured table.\r\n";
  }
  if (unconverted > 0) {
    text += std::to_string(unconverted) + (unconverted == 1 ? " value" : " values") +
            " could not be converted to the new field types and would be left empty.\r\n";
  }
  return text + "Replace the table anyway?";
}
