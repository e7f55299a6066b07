// Helpers of the merge tests: a fresh folder, a small in-memory people table with a memo,
// file reading, a shell double that writes what it is asked into a call log, and the
// common fixture of the Word engines' tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MemDataSet.h"
#include "RecordingServer.h"
#include "platform/db/BlobField.h"
#include "platform/db/FloatField.h"
#include "platform/db/IntegerField.h"
#include "platform/db/StringField.h"
#include "platform/core/StringList.h"
#include "platform/shell/ShellApi.h"
#include "tests/support/TempDir.h"

namespace merge_test {

// A fresh folder, removed with everything in it at the end of the test.
class TempDir : public sv_test::TempDir {
 public:
  TempDir() : sv_test::TempDir("merge") {}
  // Names of the entries in the folder, sorted.
  std::vector<std::string> Entries() const;
};

// A text passed by reference as the call log writes it: Q("a.doc") is &"a.doc".
inline std::string Q(const std::string& text) { return "&\"" + text + "\""; }

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// People: ID (integer), Name (string, shown as "First Name"), City (string), Amount
// (float) and Notes (memo), one row per entry of `rows`.
struct PeopleRow {
  int id;
  Variant name;
  Variant city;
  Variant amount;
};

class People {
 public:
  explicit People(const std::vector<PeopleRow>& rows);
  // `count` rows "Name <i>", "City <i>", i * 1.5.
  explicit People(int count);
  MemDataSet ds;
  TStringList fields;  // ID, Name, City, Amount, Notes

 private:
  void Build(const std::vector<PeopleRow>& rows);
};

// A shell that answers FindExecutable with `program` and `findResult` and writes each
// request into `log`.
class RecordingShell : public TShellService {
 public:
  RecordingShell(ole_test::CallLog& log, std::string tempPath);
  ~RecordingShell() override;
  RecordingShell(const RecordingShell&) = delete;
  RecordingShell& operator=(const RecordingShell&) = delete;

  std::string program;
  std::intptr_t findResult = 42;

  std::string GetTempPath() override { return tempPath_; }
  std::intptr_t FindExecutable(const std::string& file, const std::string& directory, std::string& found) override;
  std::intptr_t ShellExecute(std::int32_t parent, const std::string& verb, const std::string& file,
                             const std::string& parameters, const std::string& directory, int showCommand) override;

 private:
  ole_test::CallLog& log_;
  std::string tempPath_;
  TShellService* previous_;
};

// The fixture of a Word engine's tests: the scripted server `Server` installed, a message
// pump that logs into its call log, and a fresh folder with a letter document
// ("letter.doc"), a template ("letter.dot") and a text data source ("source.TXT").
template <typename Server>
class WordMergeTest : public ::testing::Test {
 protected:
  WordMergeTest() {
    WriteBytes(dir / "letter.doc", "doc");
    WriteBytes(dir / "letter.dot", "dot");
    WriteBytes(dir / "source.TXT", "ID,Name\r\n");
  }
  // Aims `engine` at the letter document and the data source.
  template <typename Engine>
  void AimAtLetter(Engine& engine) {
    engine.DocName = dir / "letter.doc";
    engine.SetSourceName(dir / "source.TXT");
  }

  ole_test::Installed<Server> word;
  ole_test::RecordMessagePump pump{word->Log()};
  TempDir dir;
};

}  // namespace merge_test
