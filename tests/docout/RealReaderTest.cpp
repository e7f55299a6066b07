// Files the merge writes, read back by independent readers: Python's csv module must find
// exactly the cells of the comma-text data source, and the word processor library's text
// converter the names and values of the merge data file.
#include <gtest/gtest.h>

#include "MergeTestSupport.h"
#include "docout/WordPerfectMerge.h"
#include "docout/cvMrgEng.h"
#include "tests/support/ShellCommand.h"

using namespace merge_test;

namespace {

// The rows Python's csv module reads from `path` (Windows-1252 text).
std::vector<std::vector<std::string>> ReadWithPythonCsv(const std::string& path) {
  // Each cell is printed as hex, so blanks, commas and line breaks inside it can't be confused
  // with the separators of this output. An empty cell would print nothing, so it is written as
  // "-". Opening with newline='' leaves line ends inside quotes to the csv module.
  const std::string script =
      "import csv,sys\n"
      "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
      "    for row in csv.reader(f):\n"
      "        print(' '.join(c.encode('cp1252').hex() or '-' for c in row))\n";
  const std::string scriptPath = path + ".py";
  WriteBytes(scriptPath, script);
  int status = 0;
  const std::string out = sv_test::CommandOutput("python3 '" + scriptPath + "' '" + path + "'", status);
  // EXPECT is used because ASSERT needs a function that returns void. After a failure, the rows
  // that could be read are still returned.
  EXPECT_EQ(status, 0);
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    std::vector<std::string> row;
    const std::string line = out.substr(start, end - start);
    std::size_t at = 0;
    // After the last cell, at becomes line.size() + 1, which ends the loop.
    while (at <= line.size()) {
      std::size_t space = line.find(' ', at);
      if (space == std::string::npos) space = line.size();
      const std::string hex = line.substr(at, space - at);
      std::string cell;
      if (hex != "-") {
        // Two hex digits make one byte, so "f6" gives back the single Windows-1252 byte 0xF6.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) cell += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
      }
      row.push_back(cell);
      at = space + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(CommaTextRealReaderTest, PythonCsvReadsExactlyTheCellsWritten) {
  TempDir dir;
  // The rows cover what comma text must quote or keep: commas, quotes, a leading blank, a tab, a
  // line break and bytes above 0x7F. The literal "Stra\xDF" is split before the "e" because that
  // letter would be read as another hex digit.
  People people({{1, Variant("Ann"), Variant("Oslo, Norway"), Variant(2.5)},
                 {2, Variant("Say \"hi\""), Variant(" leading blank"), Variant::Null()},
                 {3, Variant("tab\there"), Variant("two\r\nlines"), Variant(-0.125)},
                 {4, Variant("J\xFCrgen"), Variant("K\xF6ln"), Variant(1e20)},
                 {5, Variant("Stra\xDF" "e"), Variant(""), Variant(0.0)},
                 {6, Variant::Null(), Variant("\x80 5, \"quoted\""), Variant(3.0)}});
  TwprMerge engine;
  engine.DataSet = &people.ds;
  engine.SetFields(&people.fields);
  engine.SetSourceName(dir / "source.txt");
  // UpdateSource returns the number of records, without the header row. The test stops here on a
  // wrong count, before Python is started.
  ASSERT_EQ(engine.UpdateSource(), 6);

  // A null and an empty text both come back as an empty cell, so the file does not tell them
  // apart. The amount 1e20 is written as 1E20.
  const std::vector<std::vector<std::string>> expected = {
      {"ID", "First Name", "City", "Amount"},
      {"1", "Ann", "Oslo, Norway", "2.5"},
      {"2", "Say \"hi\"", " leading blank", ""},
      {"3", "tab\there", "two\r\nlines", "-0.125"},
      {"4", "J\xFCrgen", "K\xF6ln", "1E20"},
      {"5", "Stra\xDF" "e", "", "0"},
      {"6", "", "\x80 5, \"quoted\"", "3"},
  };
  EXPECT_EQ(ReadWithPythonCsv(dir / "source.txt"), expected);
}

}  // namespace

namespace {

TEST(WPDatRealReaderTest, TheTextConverterListsNamesAndValues) {
  TempDir dir;
  People people({{1, Variant("J\xFCrgen M\xFCller"), Variant("K\xF6ln"), Variant(2.5)},
                 {2, Variant("Stra\xDF" "e"), Variant(""), Variant::Null()},
                 {3, Variant("\x80 and \xA9"), Variant("tab\there"), Variant(-1.0)}});
  TWordPerfectMerge engine;
  engine.DataSet = &people.ds;
  engine.SetFields(&people.fields);
  // The source is named with .txt, but the merge data goes to people.dat beside it, which is the
  // file the converter reads below.
  engine.SetSourceName(dir / "people.txt");
  ASSERT_EQ(engine.UpdateSource(), 3);

  int status = 0;
  const std::string text = sv_test::CommandOutput("wpd2text '" + (dir / "people.dat") + "'", status);
  ASSERT_EQ(status, 0) << text;
  std::vector<std::string> lines;
  // A line counts when its line feed is found, so text after the last one is dropped. Empty lines
  // are kept, because they stand for the empty city and the null amount of record 2.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  // One line for the names, then one per value (each value ends with a hard return).
  const std::vector<std::string> expected = {
      "ID;First Name;City;Amount",
      "1", "J\xC3\xBCrgen M\xC3\xBCller", "K\xC3\xB6ln", "2.5",
      "2", "Stra\xC3\x9F" "e", "", "",
      "3", "\xE2\x82\xAC and \xC2\xA9", "tab here", "-1",
  };
  // The converter may print more after the values, so just the first 13 lines are compared: one of
  // names and three records of four values. The size check must come first, since the range below
  // would otherwise run past the end.
  ASSERT_GE(lines.size(), expected.size()) << text;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected);
}

}  // namespace
