// Version information of executables and libraries, version comparison and the
// installer's overwrite decision.
//
// Usage:
//   TVersionResource reader;                        // reads the running program itself
//   reader.SetFileName("C:\\APP\\X.DLL");           // reads that file's resource
//   reader.VersionInfo().FileVersion;               // "4.2.0.17"
//   CompareVersions("1.10", "1.9");                 // 1: the first is newer
//   TVersionResource::IsFileNewerByName(src, dst, TOverwriteType::owVersion);   // 0..3
//
// File names: a name that begins with "/" is a host path (our own built binaries, the
// running program); any other is a Windows path on the machine (Machine().HostPath).
// Windows (PE) files give their version resource; our own Linux (ELF) binaries give the
// same block from their version section (ExecutableVersion.h).
//
// Decision results: 0 no comparison was possible, 1 the two are the same, 2 install the
// new file, 3 keep the existing one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/DateTime.h"

// The language part of a version resource's string-table key (the translator's own
// languages are TDnwlLanguage and its TLanguage objects, cmp_TTranslator.h).
enum class TVersionLanguage {
  lnArabic, lnBulgarian, lnCatalan, lnTraditionalChinese, lnCzech, lnDanish, lnGerman,
  lnGreek, lnUSEnglish, lnCastilianSpanish, lnFinnish, lnFrench, lnHebrew, lnHungarian,
  lnIcelandic, lnItalian, lnJapanese, lnKorean, lnDutch, lnNorwegianBokmal, lnPolish,
  lnBrazilianPortuguese, lnRhaetoRomanic, lnRomanian, lnRussian, lnCroatoSerbian, lnSlovak,
  lnAlbanian, lnSwedish, lnThai, lnTurkish, lnUrdu, lnBahasa, lnSimplifiedChinese,
  lnSwissGerman, lnUKEnglish, lnMexicanSpanish, lnBelgianFrench, lnSwissItalian,
  lnBelgianDutch, lnNorwegianNynorsk, lnPortuguese, lnSerboCroatian, lnCanadianFrench,
  lnSwissFrench,
};

enum class TCharacterSet {
  csASCII, csJapan, csKorea, csTaiwan, csUnicode, csLatin2, csCyrillic, csMultilingual,
  csGreek, csTurkish, csHebrew, csArabic,
};

enum class TOverwriteType { owAlways = 0, owNever = 1, owVersion = 2, owDate = 3, owVersionDate = 4 };

// The Windows language identifier (1033 for lnUSEnglish); raises Exception with an empty
// message for a value outside the enumeration.
std::uint16_t LanguageIdentifier(TVersionLanguage language);
// The code page (1252 for csMultilingual); raises likewise.
std::uint16_t CodePage(TCharacterSet set);

// The texts of a version resource; all empty when the file has none.
struct TVersionInfo {
  std::string Comment, CompanyName, FileDescription, FileVersion, InternalName,
      LegalCopyright, LegalTradeMarks, OriginalFileName, PrivateBuild, ProductName,
      ProductVersion, SpecialBuild, FileOS, FileType, FileSubType;
};

class TVersionResource {
 public:
  // Reads the running program's own resource with lnUSEnglish and csMultilingual.
  TVersionResource();

  const std::string& FileName() const { return fileName_; }
  TVersionLanguage Language() const { return language_; }
  TCharacterSet CharacterSet() const { return characterSet_; }
  const TVersionInfo& VersionInfo() const { return info_; }

  // Each setter reads the resource again.
  void SetFileName(std::string_view fileName);
  void SetLanguage(TVersionLanguage language);
  void SetCharacterSet(TCharacterSet set);

  // Clears the texts and reads them from the file (a file without a resource, or one
  // that cannot be read, leaves them empty).
  void ReadVersionInfo();

  // The decision between two files (see the top of this file); the shared reader is left
  // on Target.
  static std::uint8_t IsFileNewerByName(std::string_view source, std::string_view target,
                                        TOverwriteType rule);
  // The decision between a file known by its version text and date and a file on disk.
  static std::uint8_t IsFileNewerByInfo(std::string_view version, std::string_view target,
                                        TOverwriteType rule, TDateTime fileDate);

 private:
  std::string fileName_;
  TVersionLanguage language_ = TVersionLanguage::lnUSEnglish;
  TCharacterSet characterSet_ = TCharacterSet::csMultilingual;
  TVersionInfo info_;
};

// The one reader the program shares (the archive component records versions with it).
TVersionResource& SharedVersionResource();

// 0 when A and B are equal, 1 when A is newer, 2 when B is newer: "."-separated parts
// compare as numbers when both are numbers, else as texts by character codes; a version
// with more parts is newer ("1.0.1" > "1.0"), an empty one is older than any other.
std::uint8_t CompareVersions(std::string_view a, std::string_view b);

// The host path of a file name as TVersionResource takes it (see the top of this file);
// an empty path when a Windows path is refused.
std::filesystem::path VersionHostPath(std::string_view fileName);
