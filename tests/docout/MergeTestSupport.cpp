// The merge tests' folder, table, file and shell helpers.
#include "MergeTestSupport.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace merge_test {

// Only the folder itself is listed, without descending into subfolders. The names are sorted
// because the directory iterator gives no fixed order and the tests compare whole lists.
std::vector<std::string> TempDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Binary mode keeps CR LF pairs as they are on disk. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Existing content is replaced. This uses a standard stream, so a file system double installed by
// a test does not affect it.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

People::People(const std::vector<PeopleRow>& rows) { Build(rows); }

// IDs start at 1, so a count of 2 gives the amounts 1.5 and 3, and a count of 0 gives a table
// without rows.
People::People(int count) {
  std::vector<PeopleRow> rows;
  for (int i = 1; i <= count; ++i) {
    rows.push_back({i, Variant("Name " + std::to_string(i)), Variant("City " + std::to_string(i)), Variant(i * 1.5)});
  }
  Build(rows);
}

void People::Build(const std::vector<PeopleRow>& rows) {
  ds.AddColumn("ID", ftInteger);
  ds.AddColumn("Name", ftString, 40);
  ds.AddColumn("City", ftString, 40);
  ds.AddColumn("Amount", ftFloat);
  ds.AddColumn("Notes", ftMemo);
  AddField<TIntegerField>(ds, "ID");
  // The label differs from the field name on purpose for the tests: the list below asks for
  // "Name", while a written header shows "First Name".
  AddField<TStringField>(ds, "Name", 40)->SetDisplayLabel("First Name");
  AddField<TStringField>(ds, "City", 40);
  AddField<TFloatField>(ds, "Amount");
  AddField<TMemoField>(ds, "Notes");
  ds.Open();
  // Four values are given for five columns, so Notes receives none.
  for (const PeopleRow& r : rows) ds.AppendRecord({Variant(r.id), r.name, r.city, r.amount});
  // Appending moves the current record, so the table is put back on its first row.
  ds.First();
  fields.SetCommaText("ID,Name,City,Amount,Notes");
}

RecordingShell::RecordingShell(ole_test::CallLog& log, std::string tempPath)
    : log_(log), tempPath_(std::move(tempPath)), previous_(SetShell(this)) {}

// The previous shell is put back, so nested instances have to be destroyed in reverse order of
// their creation.
RecordingShell::~RecordingShell() { SetShell(previous_); }

std::intptr_t RecordingShell::FindExecutable(const std::string& file, const std::string& directory,
                                             std::string& found) {
  log_.Add("shell FindExecutable(\"" + file + "\", \"" + directory + "\")");
  found = program;
  return findResult;
}

std::intptr_t RecordingShell::ShellExecute(std::int32_t parent, const std::string& verb, const std::string& file,
                                           const std::string& parameters, const std::string& directory,
                                           int showCommand) {
  log_.Add("shell ShellExecute(" + std::to_string(parent) + ", \"" + verb + "\", \"" + file + "\", \"" + parameters +
           "\", \"" + directory + "\", " + std::to_string(showCommand) + ")");
  return 42;
}

}  // namespace merge_test
