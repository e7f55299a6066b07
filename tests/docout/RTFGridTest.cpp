// The RTF table document: the whole document for a small grid byte for byte, how the
// columns are spread over page-wide tables, page setup in both dialog units, the text
// escaping, and saving and launching (a save failure launches nothing).
#include <gtest/gtest.h>

#include <filesystem>

#include "MergeTestSupport.h"
#include "docout/cvRTFGrid.h"
#include "platform/core/Exception.h"
#include "platform/gui/ScriptedDialogService.h"

using namespace merge_test;
using Lines = std::vector<std::string>;

namespace {

// The people table shown in a grid: ID 40, Name 100, City 80 and the memo Notes 100
// pixels wide, 10-point font, "#" 8 pixels wide.
struct PeopleGrid {
  // The width list is matched to the fields by position, so the People table must not have more
  // than five fields. Amount, the fourth one, gets 60 pixels.
  explicit PeopleGrid(int count) : people(count) {
    people.ds.SetName("People");
    grid.DataSet = &people.ds;
    const int widths[] = {40, 100, 80, 60, 100};
    for (int i = 0; i < people.ds.FieldCount(); ++i) grid.Columns.push_back({people.ds.Fields()[i], widths[i]});
  }
  // Declared before the grid because the grid holds a pointer to people.ds. Members are destroyed
  // in reverse order, so the pointer stays valid for the grid's whole life. A copy of this struct
  // would still point at the original's data set.
  People people;
  TRTFGrid grid;
};

// Lines joined with CR LF, each line ended.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace

TEST(RTFDocumentTest, ASmallGridGivesTheWholeDocumentByteForByte) {
  TempDir dir;
  ole_test::CallLog log;
  RecordingShell shell(log, dir.Path() + "/");
  PeopleGrid g(2);
  TRTFFile rtf;
  rtf.Grid = &g.grid;
  rtf.AutoLaunch = true;
  // The braces must come out escaped in the \info title, while the file on disk and the launch
  // call keep the plain name. Title is left unset so that the page header has to fall back to the
  // data set's name.
  rtf.FileName = dir / "t{1}.rtf";
  rtf.WriteGrid();

  // Twips per pixel 15, cell padding Round(8 * 15 * 30 * 0.125) = 450; the memo column
  // is left out and the others fit the 12960 twips of the page.
  const std::string cells = "\\clbrdrl\\brdrs \\clbrdrb\\brdrs ";
  // A cell draws its own left and bottom edges. The top edge is added in the header row and the
  // right edge at the last cell, so an edge shared by two cells is not drawn twice.
  const std::string top = "\\clbrdrt\\brdrs ";
  const std::string right = "\\clbrdrr\\brdrs ";
  // The \cellx values are running right edges, not widths: ID ends at 40 * 15 + 450 = 1050, Name
  // at 1050 + 1500 + 450 = 3000, City at 3000 + 1200 + 450 = 4650 and Amount at 4650 + 900 + 450 =
  // 6000.
  std::vector<std::string> expected = {
      "{\\rtf1\\ansi \\deff0{\\fonttbl",
      "{\\f0\\froman Times New Roman;}{\\f1\\froman Times New Roman;}{\\f2\\fswiss Arial;}}",
      "{\\colortbl\\red0\\green0\\blue0;}",
      "{\\stylesheet{\\fs20 \\snext0 Normal;}}",
      "{\\info{\\title " + dir.Path() + "/t\\{1\\}.rtf}}",
      "\\paperw15840\\paperh12240",
      "\\margl1440\\margr1440\\margt1440\\margb1440",
      "\\landscape",
      "\\widowctrl\\hyphhotz200\\ftnbj\\ftnrestart \\pard \\sl0 ",
      "{\\plain }\\sectd \\headery720\\footery720\\endnhere",
      "{\\header \\pard \\qc\\sl0 ",
      "{\\plain \\b\\f2 People \\par}}",
      "{\\footer \\pard \\qc\\sl0 {\\plain \\f2 \\chpgn \\par}}",
      "",
      "\\trowd \\trql\\trgaph88 \\trkeep \\trhdr",
      top + cells + "\\cellx1050",
      top + cells + "\\cellx3000",
      top + cells + "\\cellx4650",
      top + cells + right + "\\cellx6000",
      "\\pard\\intbl",
      "{\\plain \\f1 \\b ID}\\cell \\pard \\intbl ",
      "{\\plain \\f1 \\b Name}\\cell \\pard \\intbl ",
      "{\\plain \\f1 \\b City}\\cell \\pard \\intbl ",
      "{\\plain \\f1 \\b Amount}\\cell \\pard \\intbl ",
      "\\row"};
  // Data rows repeat the header's right edges but have no \trhdr, no top border and no bold. Their
  // \trql and \trgaph88 also stand without a blank between them, which matters in a byte
  // comparison. The amounts 1.5 and 3 show that a whole number is written without decimals.
  for (int id = 1; id <= 2; ++id) {
    const std::vector<std::string> row = {
        "\\trowd \\trql\\trgaph88 \\trkeep",
        cells + "\\cellx1050",
        cells + "\\cellx3000",
        cells + "\\cellx4650",
        cells + right + "\\cellx6000",
        "\\pard\\intbl",
        "{\\plain \\f1 " + std::to_string(id) + "}\\cell \\pard \\intbl ",
        "{\\plain \\f1 Name " + std::to_string(id) + "}\\cell \\pard \\intbl ",
        "{\\plain \\f1 City " + std::to_string(id) + "}\\cell \\pard \\intbl ",
        std::string("{\\plain \\f1 ") + (id == 1 ? "1.5" : "3") + "}\\cell \\pard \\intbl ",
        "\\row"};
    expected.insert(expected.end(), row.begin(), row.end());
  }
  expected.insert(expected.end(), {"\\pard ", "", "}"});
  EXPECT_EQ(ReadBytes(rtf.FileName), CrLf(expected));
  // WriteGrid stores the fallback title in the object, so the caller can read it afterwards.
  EXPECT_EQ(rtf.Title, "People");
  EXPECT_EQ(log.Calls(), (Lines{"shell ShellExecute(0, \"open\", \"" + rtf.FileName + "\", \"\", \"\", 1)"}));
}

TEST(RTFDocumentTest, GroupsAreSeparatedByPageBreaksAndAnEmptyTableKeepsItsHeader) {
  TempDir dir;
  People people(0);
  TRTFGrid grid;
  grid.DataSet = &people.ds;
  // Each column takes 5000 + 450 twips: two fit the page, so five make three groups.
  for (int i = 0; i < 4; ++i) grid.Columns.push_back({people.ds.Fields()[i], 5000 / 15});
  // The ID field is used a second time because the fifth field is the memo, which would be left
  // out. The integer division gives 333 pixels, so a column takes 333 * 15 + 450 = 5445 twips: two
  // end at 10890, and a third would end at 16335, past the 12960 of the page.
  grid.Columns.push_back({people.ds.Fields()[0], 5000 / 15});
  TRTFFile rtf;
  rtf.Grid = &grid;
  rtf.Title = "Mine";
  rtf.FileName = dir / "groups.rtf";
  rtf.WriteGrid();
  const std::string text = ReadBytes(rtf.FileName);
  ASSERT_EQ(rtf.Tables.size(), 3u);
  std::size_t breaks = 0;
  // Each search resumes one character after the last match, so no match is counted twice. Three
  // tables need two breaks: one between neighbours and none after the last.
  for (std::size_t at = 0; (at = text.find("\r\n\\page \\par\r\n", at)) != std::string::npos; ++at) ++breaks;
  EXPECT_EQ(breaks, 2u);
  EXPECT_NE(text.find("{\\plain \\b\\f2 Mine \\par}}"), std::string::npos);
  // Three header rows, no data rows.
  std::size_t rows = 0;
  for (std::size_t at = 0; (at = text.find("\\trowd", at)) != std::string::npos; ++at) ++rows;
  EXPECT_EQ(rows, 3u);
  // A data row's first line ends right after \trkeep, while a header row continues with \trhdr.
  // Finding no \trkeep before a line end therefore proves that no data row was written.
  EXPECT_EQ(text.find("\\trkeep\r\n"), std::string::npos);
}

TEST(RTFDocumentTest, TwipsPerPixelFollowTheScreenAndTheGridFont) {
  // An inch has 1440 twips, so 96 pixels per inch give 15 twips per pixel and 120 give 12.
  EXPECT_EQ(TRTFFile(96).TwipsPerPixel, 15);
  EXPECT_EQ(TRTFFile(120).TwipsPerPixel, 12);
  const struct {
    int fontSize;
    std::int32_t twipsPerPixel;
    std::int32_t padding;  // Round(8 * twips * 30 * 0.125)
  } cases[] = {{10, 15, 450}, {8, 19, 570}, {12, 12, 360}, {0, 15, 450}, {-3, 15, 450}};
  // The expected values follow 15 * 10 / font size: 8 points give 18.75, rounded to 19, and 12
  // points give 12.5, which goes to the even 12. Sizes of zero or below keep 15. The grid has no
  // columns, yet WriteGrid still has to set both measures.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fontSize);
    TempDir dir;
    People people(1);
    TRTFGrid grid;
    grid.DataSet = &people.ds;
    grid.FontSize = c.fontSize;
    TRTFFile rtf;
    rtf.Grid = &grid;
    rtf.FileName = dir / "t.rtf";
    rtf.WriteGrid();
    EXPECT_EQ(rtf.TwipsPerPixel, c.twipsPerPixel);
    EXPECT_EQ(rtf.CellPadding, c.padding);
  }
}

TEST(RTFDocumentTest, ColumnsAreSpreadOverTablesThatFitThePage) {
  // Printable width 12960 twips at 15 twips per pixel and no padding: 864 pixels.
  const struct {
    const char* what;
    std::vector<int> widths;     // pixels; -1 is the memo column
    std::vector<std::vector<std::int32_t>> rights;  // per table
  } cases[] = {
      {"all fit", {100, 200, 300}, {{1500, 4500, 9000}}},
      {"exactly the page", {432, 432}, {{6480, 12960}}},
      {"overflow retries the column in a new table", {500, 500, 100}, {{7500}, {7500, 9000}}},
      {"a column wider than the page fills one alone", {1000, 100}, {{12960}, {1500}}},
      {"a wide column after others opens its own table", {100, 1000, 100}, {{1500}, {12960}, {1500}}},
      {"memo columns are left out", {100, -1, 100}, {{1500, 3000}}},
      {"a grid of memo columns only has no table", {-1, -1}, {}},
      {"no columns, no table", {}, {}},
  };
  People people(1);
  TField* memo = people.ds.FindField("Notes");
  TField* plain = people.ds.FindField("City");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TRTFGrid grid;
    // The memo's width is never tested, since the column is dropped, so -1 serves as its marker in
    // the case table and a plain 100 replaces it here.
    for (int w : c.widths) grid.Columns.push_back({w < 0 ? memo : plain, w < 0 ? 100 : w});
    TRTFFile rtf;
    rtf.Grid = &grid;
    // SplitColumns is called directly, without WriteGrid and without a data set, so the padding is
    // still zero. For 500, 500 and 100 pixels the first column ends at 7500, the second would end
    // at 15000 and opens a new table, and the third ends there at 7500 + 1500 = 9000. A single
    // column of 15000 twips is cut to 12960.
    rtf.SplitColumns();
    std::vector<std::vector<std::int32_t>> rights;
    for (const auto& table : rtf.Tables) {
      rights.push_back(table->CellRights);
      // Columns and CellRights are parallel lists: entry i of one belongs to entry i of the other.
      EXPECT_EQ(table->Columns.size(), table->CellRights.size());
    }
    EXPECT_EQ(rights, c.rights);
  }
}

TEST(RTFDocumentTest, RoundTakesHalvesToTheEvenNeighbour) {
  // Ties are tested on both sides of zero, because rounding halves up or away from zero would pass
  // some of these cases and fail others: 2.5 must give 2, not 3. Values just beside a tie go to
  // the nearest whole number.
  const struct {
    double value;
    std::int32_t rounded;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {2.4999, 2}, {2.5001, 3}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
               {-2.6, -3}, {15.0, 15}, {1440.0 / 96, 15}};
  for (const auto& c : cases) EXPECT_EQ(Round(c.value), c.rounded) << c.value;
}

TEST(RTFDocumentTest, TextIsEscapedForRtf) {
  // A CR LF pair gives one \line, not two. The blank after \tab and \line ends the control word,
  // so that a following letter is not read as part of it. Bytes from 0x80 up become \' and two
  // lower-case hex digits. The control character case passes its length of 20, since a plain
  // literal would stop at the embedded null.
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"Plain text, 12.5% (ok) [x] ~!@#$^&*", "Plain text, 12.5% (ok) [x] ~!@#$^&*"},
      {"C:\\dir\\file", "C:\\\\dir\\\\file"},
      {"{braces}", "\\{braces\\}"},
      {"a\tb", "a\\tab b"},
      {"one\r\ntwo\nthree\rfour", "one\\line two\\line three\\line four"},
      {std::string("bell\x07 nul\0 esc\x1b del\x7f", 20), "bell nul esc del"},
      {"K\xF6ln \x80 5 \xFF", "K\\'f6ln \\'80 5 \\'ff"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RtfEscape(c.text), c.escaped) << c.text;

  // Cell texts and field names go through it.
  TempDir dir;
  // One row puts the special characters in a cell and a non-ASCII letter in another, and the title
  // below brings its own braces. This shows that WriteGrid escapes each of these texts, not just
  // that RtfEscape works alone.
  People people({{1, Variant("{A}\\B\tC"), Variant("M\xFCnster"), Variant(1.0)}});
  TRTFGrid grid;
  grid.DataSet = &people.ds;
  grid.Columns = {{people.ds.FindField("Name"), 100}, {people.ds.FindField("City"), 100}};
  TRTFFile rtf;
  rtf.Grid = &grid;
  rtf.Title = "Title {1}";
  rtf.FileName = dir / "t.rtf";
  rtf.WriteGrid();
  const std::string text = ReadBytes(rtf.FileName);
  EXPECT_NE(text.find("{\\plain \\f1 \\{A\\}\\\\B\\tab C}\\cell"), std::string::npos);
  EXPECT_NE(text.find("{\\plain \\f1 M\\'fcnster}\\cell"), std::string::npos);
  EXPECT_NE(text.find("{\\plain \\b\\f2 Title \\{1\\} \\par}}"), std::string::npos);
}

TEST(RTFPageSetupTest, ConfirmedPagesConvertToTwipsInTheDialogsUnit) {
  // Thousandths of an inch are multiplied by 1.44, so 8500 gives 12240. Hundredths of a millimetre
  // are multiplied by 144 / 254, so 21000 gives 11905.5, rounded to 11906. Margins that use up the
  // whole paper, such as 4250 + 4250 = 8500, are already refused. Landscape follows from the width
  // being greater than the height.
  const struct {
    const char* what;
    bool inches;
    std::int32_t width, height, left, right, top, bottom;
    bool accepted;
    std::int32_t twips[6];  // width, height, left, right, top, bottom
    bool landscape;
  } cases[] = {
      {"letter portrait in thousandths of an inch", true, 8500, 11000, 1000, 1000, 1000, 1000, true,
       {12240, 15840, 1440, 1440, 1440, 1440}, false},
      {"letter landscape in thousandths of an inch", true, 11000, 8500, 500, 750, 1000, 250, true,
       {15840, 12240, 720, 1080, 1440, 360}, true},
      {"A4 portrait in hundredths of a millimetre", false, 21000, 29700, 2500, 2500, 2000, 2000, true,
       {11906, 16838, 1417, 1417, 1134, 1134}, false},
      {"margins that leave no width", true, 8500, 11000, 4250, 4250, 1000, 1000, false, {}, false},
      {"margins that leave no height", false, 21000, 29700, 1000, 1000, 15000, 14700, false, {}, false},
      {"a negative margin", true, 8500, 11000, -10, 1000, 1000, 1000, false, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPageSetupDialog page;
    page.ThousandthsOfInch = c.inches;
    page.PaperWidth = c.width;
    page.PaperHeight = c.height;
    page.MarginLeft = c.left;
    page.MarginRight = c.right;
    page.MarginTop = c.top;
    page.MarginBottom = c.bottom;
    TRTFFile rtf;
    ASSERT_EQ(rtf.ApplyPageSetup(page), c.accepted);
    const std::int32_t got[6] = {rtf.PaperWidth, rtf.PaperHeight, rtf.MarginLeft, rtf.MarginRight, rtf.MarginTop,
                                 rtf.MarginBottom};
    // A refused page must leave all six measures and the orientation at their defaults, with no
    // partial update. The empty twips list of such a case is not compared.
    const std::int32_t unchanged[6] = {15840, 12240, 1440, 1440, 1440, 1440};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.accepted ? c.twips[i] : unchanged[i]) << i;
    EXPECT_EQ(rtf.Landscape, c.accepted ? c.landscape : true);
  }
}

TEST(RTFPageSetupTest, TheLocaleChoosesTheUnitAndCancelChangesNothing) {
  ScriptedDialogService dialogs;
  for (const char* measure : {"1", "0", "2", "", "x"}) {
    SCOPED_TRACE(measure);
    // The previous source is kept and put back at the end of the pass, because the replacement
    // would otherwise stay in force for whatever runs next.
    const auto previous = SetLocaleMeasureSource([measure] { return std::string(measure); });
    bool inches = false;
    // The answer is registered before PageSetup runs and fills in the form in place of a user. It
    // also records the unit the form was given, which can't be read from the TRTFFile afterwards.
    dialogs.AnswerForm([&](TModalForm& form) {
      auto& page = dynamic_cast<TPageSetupDialog&>(form);
      inches = page.ThousandthsOfInch;
      page.PaperWidth = 8500;
      page.PaperHeight = 11000;
      page.MarginLeft = page.MarginRight = page.MarginTop = page.MarginBottom = 1000;
      return mrOk;
    });
    TRTFFile rtf;
    rtf.PageSetup();
    EXPECT_EQ(inches, std::string(measure) == "1");
    // The same 8500 is read in either unit: 12240 twips as thousandths of an inch, 4819 as
    // hundredths of a millimetre. Any measure other than "1" means metric.
    EXPECT_EQ(rtf.PaperWidth, inches ? 12240 : Round(8500 * 144 / 254.0));
    SetLocaleMeasureSource(previous);
  }
  EXPECT_TRUE(LocaleMeasure() == "0" || LocaleMeasure() == "1");

  // Cancelled: the defaults stay. Refused: a message, and the defaults stay.
  dialogs.AnswerForm([](TModalForm&) { return mrCancel; });
  dialogs.AnswerForm([](TModalForm& form) {
    auto& page = dynamic_cast<TPageSetupDialog&>(form);
    page.PaperWidth = 100;
    page.PaperHeight = 100;
    page.MarginLeft = 100;
    return mrOk;
  });
  // This answers the warning that follows the refused page. The answers are used in order: the
  // first pass below is cancelled, the second is confirmed with a left margin as wide as the
  // paper.
  dialogs.Answer(mrOk);
  for (int i = 0; i < 2; ++i) {
    TRTFFile rtf;
    rtf.PageSetup();
    EXPECT_EQ(rtf.PaperWidth, 15840);
    EXPECT_EQ(rtf.MarginLeft, 1440);
    EXPECT_TRUE(rtf.Landscape);
  }
  // One message for two passes: cancelling must stay silent, and the refusal must warn.
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].type, mtWarning);
  EXPECT_EQ(dialogs.unanswered, 0);
}

TEST(RTFSaveTest, TheDocumentIsOpenedOrPrintedAndAFailedSaveLaunchesNothing) {
  TempDir dir;
  ole_test::CallLog log;
  RecordingShell shell(log, dir.Path() + "/");
  PeopleGrid g(1);
  const struct {
    const char* what;
    std::string file;
    bool autoLaunch, toPrinter;
    Lines calls;
  } cases[] = {
      {"open", dir / "a.rtf", true, false, {"shell ShellExecute(0, \"open\", \"" + (dir / "a.rtf") + "\", \"\", \"\", 1)"}},
      {"print", dir / "b.rtf", true, true, {"shell ShellExecute(0, \"print\", \"" + (dir / "b.rtf") + "\", \"\", \"\", 0)"}},
      {"no launch", dir / "c.rtf", false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is shared by all cases, so it is emptied first; otherwise a case would also see the
    // calls of the one before.
    log.Clear();
    TRTFFile rtf;
    rtf.Grid = &g.grid;
    rtf.FileName = c.file;
    rtf.AutoLaunch = c.autoLaunch;
    rtf.LaunchToPrinter = c.toPrinter;
    rtf.WriteGrid();
    EXPECT_EQ(log.Calls(), c.calls);
    EXPECT_TRUE(std::filesystem::exists(c.file));
  }

  log.Clear();
  TRTFFile rtf;
  rtf.Grid = &g.grid;
  rtf.AutoLaunch = true;
  // The subfolder is never created, so the file can't be opened for writing. The exception must
  // name the file, and the empty log afterwards shows that launching comes after a successful
  // save.
  rtf.FileName = dir / "missing/t.rtf";
  try {
    rtf.WriteGrid();
    FAIL() << "saved into a missing folder";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Not able to create a table output file " + rtf.FileName +
                               ". Check the file is not already opened by a word processor");
  }
  EXPECT_TRUE(log.Calls().empty());

  // Without a grid or a data set nothing is written and nothing launched.
  TRTFGrid noData;
  // The casts give both list entries the same pointer type, which the loop needs to deduce the
  // list. One entry is no grid at all, the other a grid without a data set; WriteGrid must return
  // from both without throwing.
  for (const TRTFGrid* grid : {static_cast<const TRTFGrid*>(nullptr), static_cast<const TRTFGrid*>(&noData)}) {
    TRTFFile none;
    none.Grid = grid;
    none.AutoLaunch = true;
    none.FileName = dir / "none.rtf";
    none.WriteGrid();
    EXPECT_FALSE(std::filesystem::exists(none.FileName));
  }
  EXPECT_TRUE(log.Calls().empty());
}
