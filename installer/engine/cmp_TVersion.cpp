// Reading version resources into TVersionInfo, comparing versions and deciding whether a
// file replaces another.
#include "installer/engine/cmp_TVersion.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "installer/engine/DosDateTime.h"
#include "installer/engine/ExecutableVersion.h"
#include "installer/engine/VersionBlock.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/machine/MachineFolder.h"

namespace {

// Turns a file's version block into texts and weighs a source file against a target, giving a
// decision from 0 to 3. ReadVersionInfo fills info_ from the fixed part first and the string table
// second, and each setter runs it again. Decide chooses the evidence for a rule: version texts go
// through CompareVersions, file dates through OpenedFileDate and DateDecision. Versions are looked
// up through one shared reader that is pointed at one file after another, so a text has to be
// copied out before the next file is set.
const std::uint16_t kLanguageIds[] = {
    1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039,
    1040, 1041, 1042, 1043, 1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053, 1054,
    1055, 1056, 1057, 2052, 2055, 2057, 2058, 2060, 2064, 2067, 2068, 2070, 2074, 3084, 4108};

// Indexed by the position of the TCharacterSet enumerator, so both must keep the same order:
// csMultilingual is at 7 and gives 1252.
const std::uint16_t kCodePages[] = {0, 932, 949, 950, 1200, 1250, 1251, 1252, 1253, 1254, 1255, 1256};

// The combined values are sums of a system in the high word and a window layer in the low word:
// 65540 is 65536 (MS-Dos) plus 4 (32 bit Windows). Only the listed sums have a text.
std::string FileOSText(std::uint32_t os) {
  switch (os) {
    case 1: return "Windows 3.0 or later";
    case 2: return "16 bit OS/2 Presentation Manager";
    case 3: return "32 bit OS/2 Presentation Manager";
    case 4: return "32 bit Windows";
    case 65536: return "MS-Dos";
    case 65537: return "Windows 3.0 or later with MS-Dos";
    case 65540: return "32 bit Windows with MS-Dos";
    case 131072: return "16 bit OS/2";
    case 131074: return "16 bit OS/2 with Presentation Manager";
    case 196608: return "32 bit OS/2";
    case 196611: return "32 bit OS/2 with Presentation Manager";
    case 262144: return "Windows NT";
    case 262148: return "Windows NT with 32 bit Windows";
    default: return "Unknown";
  }
}

std::string FileTypeText(std::uint32_t type) {
  switch (type) {
    case 1: return "Application";
    case 2: return "Dynamic-Link Library";
    case 3: return "Device Driver";
    case 4: return "Font";
    case 5: return "Virtual Device Driver";
    case 7: return "Static-Link Library";
    default: return "Unknown";
  }
}

// Subtypes count from 1, hence the range check before the shift to a zero-based index: type 3 with
// subtype 4 gives "Display". Types other than 3 and 4 give an empty text, not "Unknown".
std::string FileSubTypeText(std::uint32_t type, std::uint32_t subtype) {
  static const char* const kDrivers[] = {"Printer", "Keyboard", "Language", "Display", "Mouse",
                                         "Network", "System", "Installable", "Sound", "Communications"};
  static const char* const kFonts[] = {"Raster", "Vector", "TrueType"};
  if (type == 3) return subtype >= 1 && subtype <= 10 ? kDrivers[subtype - 1] : "Unknown";
  if (type == 4) return subtype >= 1 && subtype <= 3 ? kFonts[subtype - 1] : "Unknown";
  return "";
}

std::string VersionText(std::uint32_t ms, std::uint32_t ls) {
  return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) +
         "." + std::to_string(ls & 0xFFFF);
}

std::string Hex4(std::uint16_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", v);
  return text;
}

// The error_code overload keeps a failed link read from throwing; the empty name it then returns
// leaves the version texts empty.
std::string RunningProgram() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

// The DOS date of a file opened for reading; nothing when it cannot be opened.
std::optional<std::uint32_t> OpenedFileDate(std::string_view fileName) {
  std::filesystem::path host = VersionHostPath(fileName);
  if (host.empty()) return std::nullopt;
  std::ifstream in(host, std::ios::binary);
  std::error_code ec;
  // Opening a directory as a stream can succeed on Linux, so directories are ruled out separately.
  if (!in || std::filesystem::is_directory(host, ec)) return std::nullopt;
  return FileGetDate(host);
}

// A DOS date packs the year in its highest bits and the seconds in its lowest, so comparing the
// plain integers compares the times.
std::uint8_t DateDecision(std::uint32_t source, std::uint32_t target) {
  if (source < target) return 3;
  if (source > target) return 2;
  return 1;
}

// CompareVersions gets the source first, so its 1 (source newer) becomes 2, install, and its 2
// becomes 3, keep. Two empty versions count as the same and give 1.
std::uint8_t VersionDecision(std::string_view sourceVersion, std::string_view targetVersion) {
  switch (CompareVersions(sourceVersion, targetVersion)) {
    case 0: return 1;
    case 1: return 2;
    default: return 3;
  }
}

// Returns a copy, since the next SetFileName on the shared reader overwrites the text.
std::string TargetVersion(std::string_view target) {
  TVersionResource& shared = SharedVersionResource();
  shared.SetFileName(target);
  return shared.VersionInfo().FileVersion;
}

// The decision table shared by both forms; `sourceVersion` and `sourceDate` are asked
// only when the rule needs them.
template <class VersionOf, class DateOf>
std::uint8_t Decide(std::string_view target, TOverwriteType rule, VersionOf sourceVersion, DateOf sourceDate) {
  // Either date missing gives 0, so under a date rule a target that does not exist yields no
  // decision rather than an install.
  auto byDate = [&]() -> std::uint8_t {
    std::optional<std::uint32_t> source = sourceDate();
    if (!source) return 0;
    std::optional<std::uint32_t> existing = OpenedFileDate(target);
    if (!existing) return 0;
    return DateDecision(*source, *existing);
  };
  switch (rule) {
    case TOverwriteType::owAlways:
      return 2;
    case TOverwriteType::owNever: {
      // A blank target name, a refused path and a file that is not there all mean nothing would be
      // overwritten, so even this rule answers 2.
      std::string trimmed = Trim(target);
      if (trimmed.empty()) return 2;
      std::filesystem::path host = VersionHostPath(target);
      std::error_code ec;
      return !host.empty() && std::filesystem::exists(host, ec) ? 3 : 2;
    }
    case TOverwriteType::owVersion: {
      // The source is read into a local first: as two arguments of one call the order would be
      // open, and the shared reader could end on the source instead of the target.
      std::string source = sourceVersion();
      return VersionDecision(source, TargetVersion(target));
    }
    case TOverwriteType::owDate:
      return byDate();
    case TOverwriteType::owVersionDate: {
      std::string source = sourceVersion();
      std::uint8_t result = VersionDecision(source, TargetVersion(target));
      // Dates are consulted only on a tie, which includes two files without any version; a
      // difference in version settles it alone.
      return result == 1 ? byDate() : result;
    }
  }
  // Reached only by a rule value outside the enumeration.
  return 0;
}

}  // namespace

// The enumerator's position is the index, so kLanguageIds must keep the order of TVersionLanguage.
// A negative value turns into a huge index in the cast and is refused as well.
std::uint16_t LanguageIdentifier(TVersionLanguage language) {
  auto i = static_cast<std::size_t>(language);
  if (i >= std::size(kLanguageIds)) throw Exception("");
  return kLanguageIds[i];
}

std::uint16_t CodePage(TCharacterSet set) {
  auto i = static_cast<std::size_t>(set);
  if (i >= std::size(kCodePages)) throw Exception("");
  return kCodePages[i];
}

std::filesystem::path VersionHostPath(std::string_view fileName) {
  if (fileName.empty()) return {};
  if (fileName[0] == '/') return std::filesystem::path(std::string(fileName));
  // Only EMachinePath is turned into an empty path; other exceptions pass through to the caller.
  try {
    return Machine().HostPath(fileName);
  } catch (const EMachinePath&) {
    return {};
  }
}

TVersionResource::TVersionResource() : fileName_(RunningProgram()) { ReadVersionInfo(); }

void TVersionResource::SetFileName(std::string_view fileName) {
  fileName_ = std::string(fileName);
  ReadVersionInfo();
}

void TVersionResource::SetLanguage(TVersionLanguage language) {
  // Called before the member is assigned, so a refused value leaves the former language and texts
  // in place.
  LanguageIdentifier(language);  // refuses a value outside the enumeration
  language_ = language;
  ReadVersionInfo();
}

void TVersionResource::SetCharacterSet(TCharacterSet set) {
  CodePage(set);
  characterSet_ = set;
  ReadVersionInfo();
}

void TVersionResource::ReadVersionInfo() {
  info_ = TVersionInfo{};
  std::filesystem::path host = VersionHostPath(fileName_);
  if (host.empty()) return;
  std::optional<std::string> block = ReadVersionBlock(host);
  if (!block) return;
  VersionBlockReader reader(std::move(*block));
  std::optional<FixedFileInfo> fixed = reader.FixedInfo();
  // Without the fixed part the string table is not read either, so every text stays empty.
  if (!fixed) return;
  info_.FileVersion = VersionText(fixed->fileVersionMS, fixed->fileVersionLS);
  info_.ProductVersion = VersionText(fixed->productVersionMS, fixed->productVersionLS);
  info_.FileOS = FileOSText(fixed->fileOS);
  info_.FileType = FileTypeText(fixed->fileType);
  info_.FileSubType = FileSubTypeText(fixed->fileType, fixed->fileSubtype);

  // With the default settings the key begins "\StringFileInfo\040904E4\", 1033 being 0409 and 1252
  // being 04E4 in hexadecimal. A resource written for another language or code page keeps its
  // fixed texts but finds no strings under this key.
  std::string key = "\\StringFileInfo\\" + Hex4(LanguageIdentifier(language_)) +
                    Hex4(CodePage(characterSet_)) + "\\";
  const std::pair<const char*, std::string*> strings[] = {
      {"Comment", &info_.Comment},
      {"CompanyName", &info_.CompanyName},
      {"FileDescription", &info_.FileDescription},
      {"InternalName", &info_.InternalName},
      {"LegalCopyright", &info_.LegalCopyright},
      {"LegalTradeMarks", &info_.LegalTradeMarks},
      {"OriginalFileName", &info_.OriginalFileName},
      {"PrivateBuild", &info_.PrivateBuild},
      {"ProductName", &info_.ProductName},
      {"ProductVersion", &info_.ProductVersion},
      {"SpecialBuild", &info_.SpecialBuild},
  };
  // A string that is absent leaves its field alone. ProductVersion therefore keeps the number from
  // the fixed part unless the table has its own text, while FileVersion comes from the fixed part
  // only.
  for (const auto& [name, field] : strings)
    if (auto text = reader.QueryString(key + name)) *field = *text;
}

std::uint8_t TVersionResource::IsFileNewerByName(std::string_view source, std::string_view target,
                                                 TOverwriteType rule) {
  return Decide(
      target, rule,
      [&] {
        TVersionResource& shared = SharedVersionResource();
        shared.SetFileName(source);
        return shared.VersionInfo().FileVersion;
      },
      [&] { return OpenedFileDate(source); });
}

std::uint8_t TVersionResource::IsFileNewerByInfo(std::string_view version, std::string_view target,
                                                 TOverwriteType rule, TDateTime fileDate) {
  // Only the target is read from disk here; the given version text is compared as it stands.
  return Decide(
      target, rule, [&] { return std::string(version); },
      [&]() -> std::optional<std::uint32_t> { return DateTimeToFileDate(fileDate); });
}

TVersionResource& SharedVersionResource() {
  static TVersionResource shared;
  return shared;
}

// Walks both texts part by part until one differs or runs out. "1.10" against "1.9" gives 1,
// because 10 and 9 compare as numbers; "1.0" against "1.0.0" gives 2, because the first runs out
// at the third part.
std::uint8_t CompareVersions(std::string_view a, std::string_view b) {
  for (int n = 1;; ++n) {
    std::string ta = GetToken(a, n, '.');
    std::string tb = GetToken(b, n, '.');
    if (ta.empty() || tb.empty()) {
      if (ta.empty() && tb.empty()) return 0;
      return ta.empty() ? 2 : 1;
    }
    std::int32_t na = 0, nb = 0;
    if (TryStrToInt(ta, na) && TryStrToInt(tb, nb)) {
      if (na != nb) return na > nb ? 1 : 2;
    } else {
      int c = AnsiCompareStr(ta, tb);
      if (c != 0) return c > 0 ? 1 : 2;
    }
  }
}
