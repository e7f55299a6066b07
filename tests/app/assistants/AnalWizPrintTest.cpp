// Printing the statistics: Print through the print dialog into a PDF file, and the
// printer text file's page breaks, both read back with pdftotext.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "AnalWizFixture.h"
#include "app/assistants/PrinterTextFile.h"
#include "tests/support/ShellCommand.h"

namespace dataset_test {
namespace {

std::string ReadPdfText(const std::string& pdf) {
  int status = 0;
  return sv_test::CommandOutput("pdftotext -layout '" + pdf + "' - 2>/dev/null", status);
}

TEST_F(AnalWizTest, PrintWritesTheLinesThroughThePrintDialogsPrinter) {
  Tick(2);
  Press(*form_, "NextBtn");
  Press(*form_, "NextBtn");
  // Cancelled: nothing is printed.
  dialogs_.AnswerForm([](TModalForm&) { return mrCancel; });
  Press(*form_, "BitBtn5");
  const std::string pdf = dir_ / "statistics.pdf";
  dialogs_.AnswerForm([&](TModalForm& form) {
    QPrinter& printer = dynamic_cast<TPrintDialog&>(form).Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    return mrOk;
  });
  Press(*form_, "BitBtn5");
  EXPECT_EQ(dialogs_.forms, (std::vector<std::string>{"PrintDialog1", "PrintDialog1"}));
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string text = ReadPdfText(pdf);
  EXPECT_NE(text.find("FieldName"), std::string::npos) << text;
  EXPECT_NE(text.find("Average value"), std::string::npos) << text;
  EXPECT_NE(text.find("4.00"), std::string::npos) << text;
  EXPECT_NE(text.find("2.08"), std::string::npos) << text;
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(AnalWizTest, ManyLinesContinueOnANewPage) {
  const std::string pdf = dir_ / "long.pdf";
  TPrintDialog dialog;
  dialog.Printer().setOutputFormat(QPrinter::PdfFormat);
  dialog.Printer().setOutputFileName(QString::fromStdString(pdf));
  {
    TPrinterTextFile file(dialog.Printer());
    file.Rewrite();
    for (int i = 1; i <= 150; ++i) file.WriteLn("line\t" + std::to_string(i));
  }  // closed by its destructor
  const std::string text = ReadPdfText(pdf);
  // The tab moves the number to a column of its own.
  EXPECT_TRUE(std::regex_search(text, std::regex("line +1\n"))) << text.substr(0, 200);
  EXPECT_TRUE(std::regex_search(text, std::regex("line +150\n")));
  EXPECT_NE(text.find('\f'), std::string::npos);  // more than one page
}

}  // namespace
}  // namespace dataset_test
