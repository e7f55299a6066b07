// Tests of the toolkit's exceptions and of Format: the class tree callers catch by, the
// fixed user-abort text, messages translated before they are formatted (placeholders
// moved by a translation), and Format's checking of placeholders against arguments.
#include <gtest/gtest.h>

#include "installer/engine/Format.h"
#include "installer/engine/exceptions_Dornwell.h"
#include "platform/core/FormatSettings.h"

namespace {

// Throws toolkit exceptions and reads back their texts, then runs Format through tables of format,
// arguments and expected result. The derived class inherits the constructors of IException, so a
// test can build one directly from a format and its arguments. The translator and the global
// format settings are shared by the tests, so a test that changes one puts it back before it ends.
class IETest : public IException {
 public:
  using IException::IException;
};

TEST(ToolkitExceptions, CallersCanCatchEachBranchOfTheTree) {
  EXPECT_THROW(throw EAIUserAbort(), EAI);
  EXPECT_THROW(throw EdcDiskFull("full"), EDnwlCompress);
  EXPECT_THROW(throw EdcAborted("stop"), EDornwellAbnormal);
  EXPECT_THROW(throw EAPIRoutines("x"), EDornwellAbnormal);
  EXPECT_THROW(throw IETest("x"), ECustomDornwellAbnormal);
  EXPECT_THROW(throw IETest("x"), Exception);
  // The user abort is no toolkit failure: the run tells them apart by class.
  try {
    // The failure handler stands first because handlers are tried in order: an abort class
    // descended from ECustomDornwellAbnormal would land there and not reach the EAI handler.
    throw EAIUserAbort();
  } catch (const ECustomDornwellAbnormal&) {
    ADD_FAILURE() << "the user abort is caught as a failure";
  } catch (const EAI& e) {
    EXPECT_EQ(e.Message(), "Installation aborted by the user");
  }
}

TEST(ToolkitExceptions, MessagesAreTranslatedBeforeTheyAreFormatted) {
  EXPECT_EQ(IETest("Cannot open the file %s", {"A.DB"}).Message(), "Cannot open the file A.DB");
  EXPECT_EQ(IETest("100% plain").Message(), "100% plain");  // no formatting without arguments
  // The translator receives the raw format, placeholders included. The index before the colon
  // counts from 0: with Setup and A.DB, %1:s takes A.DB.
  SetIExceptionTranslation([](std::string_view english) -> std::string {
    // The literal is split after \xF6 because a hex escape swallows the hex digits that follow,
    // and both f's would join it.
    if (english == "%s cannot open %s") return "%1:s kann %0:s nicht \xF6" "ffnen";
    if (english == "Installation aborted by the user") return "Abbruch";
    if (english == "Plain") return "Schlicht";
    return std::string(english);
  });
  EXPECT_EQ(IETest("%s cannot open %s", {"Setup", "A.DB"}).Message(), "A.DB kann Setup nicht \xF6" "ffnen");
  EXPECT_EQ(IETest("Plain").Message(), "Schlicht");
  EXPECT_EQ(EAIUserAbort().Message(), "Installation aborted by the user");  // never translated
  // A translation whose placeholders do not fit the arguments is reported, not run.
  SetIExceptionTranslation([](std::string_view) { return std::string("%d files"); });
  // Message() is not called here: the constructor does the formatting, so a bad translation raises
  // while the exception is being built.
  EXPECT_THROW(IETest("%s files", {"many"}), EConvertError);
  SetIExceptionTranslation(nullptr);
  EXPECT_EQ(IETest("Plain").Message(), "Plain");
}

TEST(Format, FillsPlaceholdersByType) {
  // An explicit index also moves the running position: in "%1:s %0:s %s" the last placeholder
  // takes argument 1 again. A star takes its number from the argument before the value, so 4, 7
  // prints 7 in width 4. The halves 2.5 and 2.25 go to the even digit, 2 and 2.2.
  const struct {
    const char* format;
    std::vector<FormatArg> args;
    const char* result;
  } cases[] = {
      {"%s and %s", {"a", std::string("b")}, "a and b"},
      {"%d|%5d|%-5d|%.4d|%d", {42, 42, 42, 42, -7}, "42|   42|42   |0042|-7"},
      {"%x %X %.4x", {255, 255, 10}, "FF FF 000A"},
      {"%u", {-1}, "4294967295"},
      {"%d", {static_cast<long long>(-9000000000LL)}, "-9000000000"},
      {"%.3s|%5s|%-5s|", {"abcdef", "ab", "ab"}, "abc|   ab|ab   |"},
      {"%f %.0f %.3f", {1.5, 2.5, -0.1234}, "1.50 2 -0.123"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%m", {-1234.5}, "-$1,234.50"},
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%.3e", {-0.000123}, "-1.23E-004"},
      {"%g %g %.3g", {0.1, 1e20, 1234.5}, "0.1 1E20 1.23E3"},
      {"%1:s %0:s %s", {"a", "b", "c"}, "b a b"},
      {"%*d|%-*s|%.*f", {4, 7, 3, "x", 1, 2.25}, "   7|x  |2.2"},
      {"100%% of %d", {3}, "100% of 3"},
      {"%p", {static_cast<const void*>(nullptr)}, "00000000"},
      {"no placeholders", {1, "unused"}, "no placeholders"},
      {"%S %D", {"up", 1}, "up 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.format, c.args), c.result) << c.format;
}

TEST(Format, UsesTheProcessSeparators) {
  GlobalFormatSettings().DecimalSeparator = ',';
  GlobalFormatSettings().ThousandSeparator = '.';
  EXPECT_EQ(Format("%n|%f|%e", {1234.5, 0.25, 1.0}), "1.234,50|0,25|1,00000000000000E+000");
  ResetGlobalFormatSettings();
}

TEST(Format, RaisesWhenArgumentsDoNotFit) {
  // Number types are not converted: the integer 5 does not pass for %f, nor 1.5 for %d. Other rows
  // run out of arguments or have a malformed placeholder, such as %10-d with its minus after the
  // width.
  const struct {
    const char* format;
    std::vector<FormatArg> args;
  } cases[] = {
      {"%d", {"text"}},        {"%s", {5}},       {"%f", {5}},        {"%d", {1.5}},
      {"%s %s", {"one"}},      {"%s", {}},        {"%", {1}},         {"%5", {1}},
      {"%.s", {"x"}},          {"%k", {1}},       {"%3:s", {"a"}},    {"%*d", {"w", 1}},
      {"%p", {1}},             {"%-", {1}},       {"%10-d", {1}},
  };
  for (const auto& c : cases) {
    try {
      Format(c.format, c.args);
      ADD_FAILURE() << c.format << ": nothing raised";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("Format '") + c.format + "' invalid or incompatible with argument");
    }
  }
}

}  // namespace
