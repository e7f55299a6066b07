// Version blocks: the version-information structure of Windows executables (a tree of
// nodes, each a length, a value length, a type, a UTF-16 key and a value), written and
// read here.
//
// Usage:
//   VersionBlockContent c;
//   c.fileVersion = {4, 2, 0, 17};
//   c.strings = {{"CompanyName", "Corva"}, {"ProductName", "Quellant"}};
//   std::string block = MakeVersionBlock(c);        // the bytes a resource would hold
//
//   VersionBlockReader reader(block);               // never fails; bad data reads as absent
//   if (auto fixed = reader.FixedInfo()) ...    // the root "\" value
//   reader.QueryString("\\StringFileInfo\\040904E4\\CompanyName");
//   reader.Translations();                          // "\VarFileInfo\Translation"
//
// Texts are Windows-1252 here and UTF-16 in the block; a character Windows-1252 cannot
// hold reads as "?". This unit uses nothing but the standard library, so the build's
// version-section tool compiles it too.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The fixed part of the version information (52 bytes in the block).
struct FixedFileInfo {
  std::uint32_t signature = 0xFEEF04BD;
  std::uint32_t structVersion = 0x00010000;
  std::uint32_t fileVersionMS = 0, fileVersionLS = 0;
  std::uint32_t productVersionMS = 0, productVersionLS = 0;
  std::uint32_t fileFlagsMask = 0x3F, fileFlags = 0;
  std::uint32_t fileOS = 0, fileType = 0, fileSubtype = 0;
  std::uint32_t fileDateMS = 0, fileDateLS = 0;
};

struct VersionBlockContent {
  std::array<std::uint16_t, 4> fileVersion{};     // 4.2.0.17 is {4, 2, 0, 17}
  std::array<std::uint16_t, 4> productVersion{};
  std::uint32_t fileOS = 0x40004;                 // Windows NT with 32 bit Windows
  std::uint32_t fileType = 1;                     // 1 application, 2 library, ...
  std::uint32_t fileSubtype = 0;
  std::uint16_t language = 0x0409;                // the string table's language ...
  std::uint16_t codePage = 1252;                  // ... and code page
  std::vector<std::pair<std::string, std::string>> strings;  // name, text
  // The "\VarFileInfo\Translation" pairs; when empty, the string table's one pair.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
  bool withTranslationTable = true;
};

// The version block for `content`.
std::string MakeVersionBlock(const VersionBlockContent& content);

// Queries over a version block, in the manner of the system's version queries: paths
// are "\"-separated keys, compared case-insensitively (ASCII).
class VersionBlockReader {
 public:
  explicit VersionBlockReader(std::string block);
  ~VersionBlockReader();
  VersionBlockReader(VersionBlockReader&&) noexcept;
  VersionBlockReader& operator=(VersionBlockReader&&) noexcept;

  // The root's fixed information, when the block has a well-formed one.
  std::optional<FixedFileInfo> FixedInfo() const;
  // The text value at `path`, when there is a text node there.
  std::optional<std::string> QueryString(std::string_view path) const;
  // The (language, code page) pairs of "\VarFileInfo\Translation".
  std::vector<std::pair<std::uint16_t, std::uint16_t>> Translations() const;

 private:
  struct Node;
  static std::unique_ptr<Node> ReadNode(const std::string& b, std::size_t at, std::size_t limit,
                                        int depth);
  const Node* Find(std::string_view path) const;
  std::string block_;
  std::unique_ptr<Node> root_;
};
