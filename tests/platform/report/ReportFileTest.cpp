// The report file: pages saved and loaded again are the same pages; a file that is not
// a report file, is damaged, or claims more than it holds is refused with a message and
// leaves the printer's pages as they were.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Stream.h"
#include "platform/report/QRPrinter.h"
#include "platform/report/QRReportFile.h"
#include "tests/support/TempDir.h"

namespace {

// Checks the report format by sending one three-page sample through save and load, or by patching
// its encoded bytes. SamplePages builds the sample afresh at each call, so a second call also
// serves as the expected value. The refusal cases copy the good bytes, change them at fixed
// offsets and call Reseal where the wanted message comes from a check behind the checksum, which
// would otherwise answer first. Those offsets hold only while the title is ten bytes long and the
// first page has one line.
TQRPageList SamplePages() {
  TQRPageList pages;
  for (int n = 1; n <= 3; ++n) {
    TQRPage& page = pages.AddPage();
    page.Width = 29700;
    page.Height = 21000;
    page.PaperSize = A4;
    page.Orientation = poLandscape;
    page.Lines.push_back({1000, 1000 + n, 28700, 1000 + n, 26});
    TQRTextItem title;
    title.X = 1000, title.Y = 500, title.Width = 27700, title.Height = 600;
    title.Alignment = taCenter;
    title.WordWrap = true;
    title.Font.Bold = true;
    title.Font.Size = 12;
    // The lone byte 0xE9 is not valid UTF-8, so the text has to come back byte for byte. The space
    // after it ends the hex escape.
    title.Text = "Caf\xE9 list page " + std::to_string(n);
    page.Texts.push_back(title);
    TQRTextItem amount;
    amount.X = 2000, amount.Y = 1500, amount.Width = 3000, amount.Height = 400;
    amount.Alignment = taRightJustify;
    amount.Font.Italic = true;
    amount.Font.Underline = true;
    amount.Text = "1,234.5";
    amount.IsNumber = true;
    // The number grows with the page while the text stays the same: page 2 holds 2469 beside
    // "1,234.5". The pages can match after loading only if both are stored.
    amount.Number = 1234.5 * n;
    page.Texts.push_back(amount);
  }
  return pages;
}

// Puts a correct checksum back after a change, so the bounds checks behind it are met.
void Reseal(std::vector<std::uint8_t>& bytes) {
  // The checksum is the last four bytes, lowest byte first, taken over all that precedes them. The
  // vector needs at least four bytes, because the unsigned size() - 4 would wrap.
  const uLong crc = crc32(0L, bytes.data(), static_cast<uInt>(bytes.size() - 4));
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// Writes the lowest byte first: 5000 is 0x1388 and lands as 88 13 00 00. The caller must leave
// four bytes from `at`, as the indexing is unchecked.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

class ReportFileTest : public ::testing::Test {
 protected:
  void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, so the file is closed when this statement ends and complete
    // before a test loads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
  }
  sv_test::TempDir folder{"svreport"};
  // Initialised from `folder`, which must therefore stay declared above it.
  const std::string dir = folder.Path();
};

TEST_F(ReportFileTest, SavedPagesLoadIdentically) {
  TQRPrinter printer;
  printer.Pages() = SamplePages();
  printer.Title = "people.svi";
  const std::string path = dir + "/people.QRP";
  printer.Save(path);

  TQRPrinter loaded;
  loaded.Load(path);
  EXPECT_EQ(loaded.Title, "people.svi");
  EXPECT_EQ(loaded.Pages(), printer.Pages());
}

TEST_F(ReportFileTest, EmptyReportRoundTrips) {
  TQRPageList pages, loaded;
  // Starts non-empty so that the check below proves decoding replaced it with the empty title.
  std::string title = "x";
  const std::vector<std::uint8_t> bytes = EncodeReportFile(pages, "");
  DecodeReportFile(bytes.data(), bytes.size(), loaded, title);
  EXPECT_EQ(loaded.PageCount(), 0);
  EXPECT_EQ(title, "");
}

TEST_F(ReportFileTest, DamagedFilesAreRefusedWithTheirReason) {
  const std::vector<std::uint8_t> good = EncodeReportFile(SamplePages(), "people.svi");
  // Offsets: signature 8, version 2, title length 2 + 10 bytes, page count at 22, first
  // page's width at 26, paper at 34, line count at 36, first line at 40, text count at 60.
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* message;
  };
  // The signature and version cases need no Reseal because their messages come before the
  // checksum's. A case that reseals must do so last, after its change.
  const std::vector<Case> cases = {
      {"empty", [](auto& b) { b.clear(); }, "This is not a report file"},
      {"other signature", [](auto& b) { b[1] = 'X'; }, "This is not a report file"},
      {"signature only", [](auto& b) { b.resize(8); }, "The report file is damaged (it ends too early)"},
      {"newer version", [](auto& b) { b[8] = 2; }, "The report file has version 2, which this program cannot read"},
      {"flipped byte", [](auto& b) { b[70] ^= 0x40; }, "The report file is damaged (bad checksum)"},
      {"cut short", [](auto& b) { b.resize(b.size() - 9); }, "The report file is damaged (bad checksum)"},
      {"cut short and resealed", [](auto& b) { b.resize(b.size() - 9), Reseal(b); }, "The report file is damaged"},
      {"huge page count", [](auto& b) { PutU32(b, 22, 0xFFFFFFF0u), Reseal(b); },
       "The report file is damaged (bad page count)"},
      {"more pages than bytes", [](auto& b) { PutU32(b, 22, 5000), Reseal(b); },
       "The report file is damaged (bad page count)"},
      {"negative width", [](auto& b) { PutU32(b, 26, 0xFFFFFFFFu), Reseal(b); },
       "The report file is damaged (page width out of range)"},
      {"unknown paper", [](auto& b) { b[34] = 200, Reseal(b); }, "The report file is damaged (bad paper size)"},
      {"huge line count", [](auto& b) { PutU32(b, 36, 1u << 30), Reseal(b); },
       "The report file is damaged (bad line count)"},
      {"line far off the page", [](auto& b) { PutU32(b, 40, 0x7FFFFFFF), Reseal(b); },
       "The report file is damaged (line out of range)"},
      {"huge text count", [](auto& b) { PutU32(b, 60, 99999), Reseal(b); },
       "The report file is damaged (bad text count)"},
      {"trailing bytes", [](auto& b) { b.insert(b.end() - 4, {1, 2, 3}), Reseal(b); },
       "The report file is damaged (bytes after the last page)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so one case's damage does not carry into the next.
    std::vector<std::uint8_t> bytes = good;
    c.damage(bytes);
    const std::string path = dir + "/bad.QRP";
    Write(path, bytes);
    TQRPrinter printer;
    printer.Pages() = SamplePages();
    printer.Title = "kept";
    try {
      printer.Load(path);
      // Does not end the test, so the kept pages and the remaining cases are still checked.
      ADD_FAILURE() << "loaded";
    } catch (const EQRError& e) {
      // Only the start of the message has to match, which lets the resealed short file name
      // whichever missing part is met first.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
    EXPECT_EQ(printer.Pages(), SamplePages());
    EXPECT_EQ(printer.Title, "kept");
  }
}

TEST_F(ReportFileTest, MissingFileRaisesTheOpenError) {
  TQRPrinter printer;
  EXPECT_THROW(printer.Load(dir + "/none.QRP"), EFOpenError);
}

TEST_F(ReportFileTest, TextsBeyondTheFormatsBoundsAreNotSaved) {
  TQRPageList pages = SamplePages();
  // Page numbers start at 1. The list itself is not const, so writing through the cast is well
  // defined.
  TQRPage& page = const_cast<TQRPage&>(pages.Page(1));
  // One byte past the limit, the smallest length that must be refused.
  page.Texts[0].Text.assign(kMaxReportText + 1, 'x');
  EXPECT_THROW(EncodeReportFile(pages, ""), EQRError);
}

}  // namespace
