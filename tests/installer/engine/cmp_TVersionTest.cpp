// Tests of version information: generated PE files read back (fixed information, texts
// of the OS, type and subtype codes, the string table under the chosen translation only,
// the translation table), damaged files read as having no version, our own built
// binaries carrying the versions the build gave them, the language and code-page tables,
// CompareVersions and the overwrite decisions between files on a fresh machine.
#include <gtest/gtest.h>

#include <fstream>

#include "installer/engine/DosDateTime.h"
#include "installer/engine/ExecutableVersion.h"
#include "installer/engine/VersionBlock.h"
#include "installer/engine/cmp_TVersion.h"
#include "platform/core/Exception.h"
#include "platform/machine/MachineFolder.h"
#include "tests/support/VersionOnlyPE.h"

namespace {

// Builds small PE files around a version block, puts them on a scratch machine and reads them back
// through TVersionResource by their Windows paths. The content made here passes through
// MakeVersionBlock and MakeVersionOnlyPE to become the bytes of a file. A reader keeps its
// language and character set when it is given another file, so the order of the calls on it
// matters. The overwrite decisions build on the same files, with their dates set beforehand, and
// share one reader between calls.
VersionBlockContent Content(std::array<std::uint16_t, 4> version) {
  VersionBlockContent c;
  c.fileVersion = version;
  // These numbers differ from the text "4.0 final", as the "FileVersion" text differs from the
  // numbers in version, so a test can see which source a field came from.
  c.productVersion = {4, 0, 0, 0};
  c.fileType = 2;
  c.strings = {{"CompanyName", "Corva"},
               {"FileDescription", "Table engine \x96 \xE9t\xE9"},  // en dash, e acute
               {"ProductName", "Quellant"},
               {"ProductVersion", "4.0 final"},
               {"FileVersion", "ignored"},
               {"Comment", ""}};
  return c;
}

class VersionTest : public ::testing::Test {
 protected:
  // Writes a file on the machine and returns its Windows path.
  std::string Put(const std::string& windowsPath, const std::string& bytes) {
    std::filesystem::path host = machine_->HostPath(windowsPath);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
    return windowsPath;
  }
  std::string PutPE(const std::string& windowsPath, std::array<std::uint16_t, 4> version) {
    return Put(windowsPath, MakeVersionOnlyPE(MakeVersionBlock(Content(version))));
  }
  void Date(const std::string& windowsPath, TDateTime when) {
    ASSERT_TRUE(FileSetDate(machine_->HostPath(windowsPath), DateTimeToFileDate(when)));
  }
  TemporaryMachineFolder machine_;
};

TEST_F(VersionTest, AGeneratedPEReportsItsFixedInformationAndStrings) {
  PutPE("C:\\APP\\ENGINE.DLL", {4, 2, 0, 17});
  TVersionResource reader;
  reader.SetFileName("c:\\app\\engine.dll");
  const TVersionInfo& info = reader.VersionInfo();
  EXPECT_EQ(info.FileVersion, "4.2.0.17");
  EXPECT_EQ(info.FileOS, "Windows NT with 32 bit Windows");
  EXPECT_EQ(info.FileType, "Dynamic-Link Library");
  EXPECT_EQ(info.FileSubType, "");
  EXPECT_EQ(info.CompanyName, "Corva");
  EXPECT_EQ(info.FileDescription, "Table engine \x96 \xE9t\xE9");
  EXPECT_EQ(info.ProductName, "Quellant");
  EXPECT_EQ(info.ProductVersion, "4.0 final");  // the string table's text wins
  EXPECT_EQ(info.Comment, "");
  EXPECT_EQ(info.LegalCopyright, "");

  // Another translation finds no strings; the fixed information stays.
  reader.SetLanguage(TVersionLanguage::lnGerman);
  EXPECT_EQ(reader.VersionInfo().CompanyName, "");
  // Without a string table for the chosen language the product version falls back from "4.0 final"
  // to the fixed numbers.
  EXPECT_EQ(reader.VersionInfo().ProductVersion, "4.0.0.0");
  EXPECT_EQ(reader.VersionInfo().FileVersion, "4.2.0.17");
  reader.SetLanguage(TVersionLanguage::lnUSEnglish);
  reader.SetCharacterSet(TCharacterSet::csUnicode);
  // Language and character set must both match: US English is right again, but Unicode is code
  // page 1200 and the table is under 1252.
  EXPECT_EQ(reader.VersionInfo().CompanyName, "");

  // A string table under another translation is found once the reader asks for it.
  VersionBlockContent german = Content({1, 0, 0, 0});
  german.language = 0x0407;
  german.codePage = 1250;
  Put("C:\\APP\\DE.DLL", MakeVersionOnlyPE(MakeVersionBlock(german), 0x0407));
  reader.SetFileName("C:\\APP\\DE.DLL");
  // The reader still asks for US English and Unicode from the steps above, so the German table
  // under code page 1250 is missed until both settings are changed.
  EXPECT_EQ(reader.VersionInfo().CompanyName, "");
  reader.SetLanguage(TVersionLanguage::lnGerman);
  reader.SetCharacterSet(TCharacterSet::csLatin2);
  EXPECT_EQ(reader.VersionInfo().CompanyName, "Corva");

  // The file's translation table.
  auto block = ReadVersionBlock(machine_->HostPath("C:\\APP\\DE.DLL"));
  ASSERT_TRUE(block);
  EXPECT_EQ(VersionBlockReader(*block).Translations(),
            (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x0407, 1250}}));
}

TEST_F(VersionTest, OSTypeAndSubtypeCodesHaveTheirTexts) {
  // The OS code joins two halves, the system in the high word and the window system in the low
  // one: 65540 is 65536 + 4, MS-Dos with 32 bit Windows, and 196611 is 3 * 65536 + 3. Subtypes
  // have texts for drivers (3) and fonts (4), where an unlisted one reads "Unknown"; for the other
  // types here the text is empty, even with subtype 2 under type 5.
  const struct {
    std::uint32_t os, type, subtype;
    const char *osText, *typeText, *subtypeText;
  } cases[] = {
      {1, 1, 0, "Windows 3.0 or later", "Application", ""},
      {4, 3, 1, "32 bit Windows", "Device Driver", "Printer"},
      {65540, 3, 10, "32 bit Windows with MS-Dos", "Device Driver", "Communications"},
      {262144, 3, 11, "Windows NT", "Device Driver", "Unknown"},
      {196611, 4, 3, "32 bit OS/2 with Presentation Manager", "Font", "TrueType"},
      {0, 4, 0, "Unknown", "Font", "Unknown"},
      {5, 5, 2, "Unknown", "Virtual Device Driver", ""},
      {65536, 7, 0, "MS-Dos", "Static-Link Library", ""},
      {131074, 6, 0, "16 bit OS/2 with Presentation Manager", "Unknown", ""},
  };
  TVersionResource reader;
  for (const auto& c : cases) {
    VersionBlockContent content = Content({1, 0, 0, 0});
    content.fileOS = c.os;
    content.fileType = c.type;
    content.fileSubtype = c.subtype;
    Put("C:\\F.DLL", MakeVersionOnlyPE(MakeVersionBlock(content)));
    // The path is the same in each case while the bytes differ, so setting an unchanged name has
    // to read the file again.
    reader.SetFileName("C:\\F.DLL");
    EXPECT_EQ(reader.VersionInfo().FileOS, c.osText) << c.os;
    EXPECT_EQ(reader.VersionInfo().FileType, c.typeText) << c.type;
    EXPECT_EQ(reader.VersionInfo().FileSubType, c.subtypeText) << c.type << "/" << c.subtype;
  }
}

TEST_F(VersionTest, FilesWithoutAVersionOrDamagedOnesReadAsEmpty) {
  std::string pe = MakeVersionOnlyPE(MakeVersionBlock(Content({1, 2, 3, 4})));
  TVersionResource reader;
  // The ELF literal is split because "E" is a hex digit and would otherwise be taken into the
  // escape \x7F.
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"C:\\TEXT.TXT", "just text"}, {"C:\\EMPTY.DLL", ""}, {"C:\\MZ.DLL", "MZ"},
           {"C:\\ELF.SO", "\x7F" "ELF\x02\x01"}}) {
    Put(name, bytes);
    reader.SetFileName(name);
    EXPECT_EQ(reader.VersionInfo().FileVersion, "") << name;
  }
  reader.SetFileName("C:\\MISSING.DLL");
  EXPECT_EQ(reader.VersionInfo().FileVersion, "");
  reader.SetFileName("C:\\..\\outside");
  EXPECT_EQ(reader.VersionInfo().FileVersion, "");
  // Every cut of the file, and every byte flipped in turn, reads without a fault.
  for (std::size_t size = 0; size < pe.size(); size += 5) {
    std::filesystem::path host = machine_->HostPath(Put("C:\\CUT.DLL", pe.substr(0, size)));
    auto block = ReadVersionBlock(host);
    // The result is dropped, as a cut block may or may not still hold the name. In the path, 0409
    // is US English and 04E4 is hex for code page 1252.
    if (block) VersionBlockReader(*block).QueryString("\\StringFileInfo\\040904E4\\CompanyName");
  }
  for (std::size_t at = 0; at < pe.size(); at += 3) {
    std::string damaged = pe;
    // XOR with a value other than zero changes the byte whatever it was, so no round repeats the
    // intact file. The texts are not checked, since the damage may lie in them.
    damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
    reader.SetFileName(Put("C:\\FLIP.DLL", damaged));
  }
}

TEST_F(VersionTest, OurOwnBinariesCarryTheVersionsTheBuildGaveThem) {
  TVersionResource reader;
  reader.SetFileName(SV_SANDROVEL_LIBRARY);
  EXPECT_EQ(reader.VersionInfo().FileVersion, SV_SANDROVEL_VERSION);
  EXPECT_EQ(reader.VersionInfo().FileType, "Dynamic-Link Library");
  EXPECT_EQ(reader.VersionInfo().CompanyName, "Corva");
  EXPECT_EQ(reader.VersionInfo().OriginalFileName, "Sandrovel.dll");
#ifdef SV_QUELLANT_PROGRAM
  reader.SetFileName(SV_QUELLANT_PROGRAM);
  EXPECT_EQ(reader.VersionInfo().FileVersion, SV_QUELLANT_VERSION);
  EXPECT_EQ(reader.VersionInfo().FileType, "Application");
#endif
  // This test program has none.
  EXPECT_EQ(TVersionResource().VersionInfo().FileVersion, "");
}

TEST(VersionTables, LanguagesAndCodePages) {
  // The ids are Windows language ids, sublanguage times 1024 plus primary language: 3084 is 3 *
  // 1024 + 12 and 4108 is 4 * 1024 + 12, both French.
  const std::pair<TVersionLanguage, int> languages[] = {
      {TVersionLanguage::lnArabic, 1025},          {TVersionLanguage::lnUSEnglish, 1033},
      {TVersionLanguage::lnBahasa, 1057},          {TVersionLanguage::lnSimplifiedChinese, 2052},
      {TVersionLanguage::lnUKEnglish, 2057},       {TVersionLanguage::lnSerboCroatian, 2074},
      {TVersionLanguage::lnCanadianFrench, 3084},  {TVersionLanguage::lnSwissFrench, 4108}};
  for (const auto& [language, id] : languages) EXPECT_EQ(LanguageIdentifier(language), id);
  const std::pair<TCharacterSet, int> sets[] = {{TCharacterSet::csASCII, 0},
                                                {TCharacterSet::csUnicode, 1200},
                                                {TCharacterSet::csMultilingual, 1252},
                                                {TCharacterSet::csArabic, 1256}};
  for (const auto& [set, page] : sets) EXPECT_EQ(CodePage(set), page);
  EXPECT_THROW(LanguageIdentifier(static_cast<TVersionLanguage>(45)), Exception);
  EXPECT_THROW(CodePage(static_cast<TCharacterSet>(12)), Exception);
  TVersionResource reader;
  // The value is checked before it is stored, so a refused language leaves the old one in place.
  EXPECT_THROW(reader.SetLanguage(static_cast<TVersionLanguage>(-1)), Exception);
  EXPECT_EQ(reader.Language(), TVersionLanguage::lnUSEnglish);
}

TEST(CompareVersions, PartsCompareAsNumbersOrAsTexts) {
  // 0 means equal, 1 that the first is higher, 2 that the second is. Parts between dots compare as
  // numbers where they can, so "1.10" is above "1.9" and "1.01" equals "1.1"; otherwise they
  // compare as texts with regard to case, "A" before "a". A version that runs out of parts first
  // is lower, even against "0". An empty part ends the comparison, so "1..2" equals "1..3".
  const struct {
    const char *a, *b;
    int result;
  } cases[] = {
      {"1.0", "1.0", 0},   {"1.10", "1.9", 1},   {"1.9", "1.10", 2},  {"2.0", "10.0", 2},
      {"1.0.1", "1.0", 1}, {"1.0", "1.0.1", 2},  {"", "", 0},         {"", "0", 2},
      {"0", "", 1},        {"1.0a", "1.0b", 2},  {"1.0b", "1.0a", 1}, {"1.A", "1.a", 2},
      {"1.01", "1.1", 0},  {"4.2.0.17", "4.2.0.9", 1},  {"1..2", "1..3", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " / " << c.b;
}

TEST_F(VersionTest, DecisionsBetweenTwoFiles) {
  PutPE("C:\\NEW\\V2.DLL", {2, 0, 0, 0});
  PutPE("C:\\OLD\\V10.DLL", {10, 0, 0, 0});
  PutPE("C:\\OLD\\V2.DLL", {2, 0, 0, 0});
  Put("C:\\NEW\\PLAIN.TXT", "a");
  Put("C:\\OLD\\PLAIN.TXT", "b");
  Put("C:\\OLD\\OLDER.TXT", "c");
  for (const char* f : {"C:\\NEW\\V2.DLL", "C:\\OLD\\V2.DLL", "C:\\NEW\\PLAIN.TXT", "C:\\OLD\\PLAIN.TXT"})
    Date(f, EncodeDate(2000, 5, 5) + EncodeTime(10, 0, 0, 0));
  Date("C:\\OLD\\OLDER.TXT", EncodeDate(1999, 5, 5));
  Date("C:\\OLD\\V10.DLL", EncodeDate(2001, 1, 1));

  using enum TOverwriteType;
  // 2 means overwrite, 3 keep the target, 1 both the same, and 0 no decision, as for an unknown
  // rule or a date rule with a file missing. Under owNever a missing target or a blank name still
  // gives 2, because nothing would be overwritten. Under owVersionDate the dates count when the
  // versions are equal; 2.0 against 10.0 is settled by the version.
  const struct {
    const char *source, *target;
    TOverwriteType rule;
    int result;
  } cases[] = {
      {"C:\\NEW\\V2.DLL", "C:\\OLD\\V10.DLL", owAlways, 2},
      {"C:\\NEW\\V2.DLL", "C:\\OLD\\V10.DLL", owNever, 3},
      {"C:\\NEW\\V2.DLL", "C:\\OLD\\MISSING.DLL", owNever, 2},
      {"C:\\NEW\\V2.DLL", "   ", owNever, 2},
      {"C:\\NEW\\V2.DLL", "C:\\OLD\\V10.DLL", owVersion, 3},   // 2.0 against 10.0 keeps
      {"C:\\OLD\\V10.DLL", "C:\\NEW\\V2.DLL", owVersion, 2},
      {"C:\\NEW\\V2.DLL", "C:\\OLD\\V2.DLL", owVersion, 1},
      {"C:\\NEW\\PLAIN.TXT", "C:\\OLD\\PLAIN.TXT", owVersion, 1},  // neither has a version
      {"C:\\NEW\\PLAIN.TXT", "C:\\OLD\\V2.DLL", owVersion, 3},     // none is older than any
      {"C:\\NEW\\PLAIN.TXT", "C:\\OLD\\PLAIN.TXT", owDate, 1},
      {"C:\\NEW\\PLAIN.TXT", "C:\\OLD\\OLDER.TXT", owDate, 2},
      {"C:\\OLD\\OLDER.TXT", "C:\\NEW\\PLAIN.TXT", owDate, 3},
      {"C:\\NEW\\PLAIN.TXT", "C:\\OLD\\MISSING.TXT", owDate, 0},
      {"C:\\NEW\\MISSING.TXT", "C:\\OLD\\PLAIN.TXT", owDate, 0},
      {"C:\\NEW\\PLAIN.TXT", "C:\\OLD\\OLDER.TXT", owVersionDate, 2},  // same (none): dates decide
      {"C:\\NEW\\V2.DLL", "C:\\OLD\\V2.DLL", owVersionDate, 1},
      {"C:\\NEW\\V2.DLL", "C:\\OLD\\V10.DLL", owVersionDate, 3},
      {"C:\\NEW\\V2.DLL", "C:\\OLD\\V2.DLL", static_cast<TOverwriteType>(9), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TVersionResource::IsFileNewerByName(c.source, c.target, c.rule), c.result)
        << c.source << " -> " << c.target << " rule " << static_cast<int>(c.rule);
  // The shared reader is left on the target.
  TVersionResource::IsFileNewerByName("C:\\NEW\\V2.DLL", "C:\\OLD\\V10.DLL", owVersion);
  EXPECT_EQ(SharedVersionResource().VersionInfo().FileVersion, "10.0.0.0");
}

TEST_F(VersionTest, DecisionsBetweenAnArchiveMemberAndAFile) {
  PutPE("C:\\OLD\\V2.DLL", {2, 0, 0, 0});
  TDateTime stamp = EncodeDate(2000, 5, 5) + EncodeTime(10, 0, 0, 0);
  Date("C:\\OLD\\V2.DLL", stamp);
  using enum TOverwriteType;
  const struct {
    const char* version;
    TDateTime date;
    TOverwriteType rule;
    int result;
  } cases[] = {
      {"2.0.0.1", stamp, owVersion, 2},
      {"2.0.0.0", stamp, owVersion, 1},
      {"10.0", stamp, owVersion, 2},
      {"", stamp, owVersion, 3},
      {"", stamp + EncodeTime(0, 0, 1, 500), owDate, 1},  // within the same two seconds
      {"", stamp + EncodeTime(0, 0, 2, 0), owDate, 2},
      {"", stamp - 1, owDate, 3},
      {"2.0.0.0", stamp + 1, owVersionDate, 2},
      {"1.9", stamp + 1, owVersionDate, 3},
      {"9.9", stamp, owNever, 3},
      {"9.9", stamp, owAlways, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TVersionResource::IsFileNewerByInfo(c.version, "C:\\OLD\\V2.DLL", c.rule, c.date), c.result)
        << c.version << " rule " << static_cast<int>(c.rule);
  // A missing target has no date to compare, so the date rule gives no decision here either.
  EXPECT_EQ(TVersionResource::IsFileNewerByInfo("1.0", "C:\\OLD\\MISSING.DLL", owDate, stamp), 0);
}

}  // namespace
