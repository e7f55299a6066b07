// Writing and reading version blocks. The reader checks every length against the bytes
// it has, so a damaged block gives absent values, never a read outside the buffer.
#include "installer/engine/VersionBlock.h"

#include <cstring>

namespace {

// Unicode of the Windows-1252 bytes 0x80..0x9F (0 where the code page has no character).
const std::uint16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
    0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Bytes 0x80..0x9F go through the table, so 0x80 becomes 0x20AC, while 0x81 has a 0 entry and
// stays 0x81. Outside that range the byte value already equals the code point.
std::uint16_t ToUnicode(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : c;
  return c;
}

char FromUnicode(std::uint16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == u) return static_cast<char>(0x80 + i);
  if (u >= 0x80 && u < 0xA0) return static_cast<char>(u);  // undefined bytes kept as they were
  return '?';
}

void PutWord(std::string& out, std::uint16_t w) {
  out += static_cast<char>(w & 0xFF);
  out += static_cast<char>(w >> 8);
}
void PutDWord(std::string& out, std::uint32_t d) {
  PutWord(out, static_cast<std::uint16_t>(d & 0xFFFF));
  PutWord(out, static_cast<std::uint16_t>(d >> 16));
}
// Overwrites two bytes already in out, so at + 1 must be below its size; Write first reserves the
// place with PutWord.
void SetWord(std::string& out, std::size_t at, std::uint16_t w) {
  out[at] = static_cast<char>(w & 0xFF);
  out[at + 1] = static_cast<char>(w >> 8);
}
void PutText(std::string& out, std::string_view text) {  // UTF-16 with its NUL
  for (unsigned char c : text) PutWord(out, ToUnicode(c));
  PutWord(out, 0);
}
// Pads by the size of the whole output, so the boundaries count from the start of the block.
// ReadNode rounds its positions in the same way, and the two must stay in step.
void Align(std::string& out) {
  while (out.size() % 4) out += '\0';
}

// A node of the tree that Write serialises. The text flag decides both the stored type word and
// the unit in which the value length is counted.
struct WriteNode {
  std::string key;
  bool text = false;
  std::string value;  // binary bytes, or the Windows-1252 text
  std::vector<WriteNode> children;
};

// Appends the node and then its children, each starting on a 4-byte boundary. For key
// "CompanyName" with text "Corva": 6 header bytes and 24 key bytes make 30, padding brings it to
// 32, and 12 value bytes give a length of 44.
void Write(std::string& out, const WriteNode& node) {
  Align(out);
  // Taken after the padding, so the padding before a node counts in its parent's length and not in
  // its own.
  std::size_t start = out.size();
  // Holds the place of the length, which is known only once the value and all children are
  // written.
  PutWord(out, 0);
  std::uint16_t valueLength = 0;
  // Text lengths count UTF-16 units with the NUL, so "Corva" stores 6 for 12 bytes. An empty text
  // stores 0 and writes no NUL either; the two places must agree. Binary lengths count bytes.
  if (node.text)
    valueLength = node.value.empty() ? 0 : static_cast<std::uint16_t>(node.value.size() + 1);
  else
    valueLength = static_cast<std::uint16_t>(node.value.size());
  PutWord(out, valueLength);
  PutWord(out, node.text ? 1 : 0);
  PutText(out, node.key);
  Align(out);
  if (node.text) {
    if (!node.value.empty()) PutText(out, node.value);
  } else {
    out += node.value;
  }
  for (const WriteNode& child : node.children) Write(out, child);
  SetWord(out, start, static_cast<std::uint16_t>(out.size() - start));
}

std::string Hex4(std::uint16_t v) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s(4, '0');
  // Fills from the right, four bits at a time: 1252 gives 4, then E, then 4, and the untouched
  // place keeps its 0, making "04E4".
  for (int i = 3; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kHex[v & 15];
  return s;
}

// The caller must make sure that at + 1 is inside b. The unsigned casts keep bytes from 0x80 up
// from being sign-extended into the high half: E4 04 must read as 0x04E4.
std::uint16_t Word(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t DWord(const std::string& b, std::size_t at) {
  return Word(b, at) | (static_cast<std::uint32_t>(Word(b, at + 2)) << 16);
}

// Folds only a to z, without the locale; accented letters must match exactly.
bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string MakeVersionBlock(const VersionBlockContent& c) {
  std::string fixed;
  // Packs the first two version parts with the earlier one in the high half, and ls does the same
  // for the last two: {4, 2, 0, 17} gives 0x00040002 and 0x00000011.
  auto ms = [](const std::array<std::uint16_t, 4>& v) { return (std::uint32_t(v[0]) << 16) | v[1]; };
  auto ls = [](const std::array<std::uint16_t, 4>& v) { return (std::uint32_t(v[2]) << 16) | v[3]; };
  // Thirteen values of 4 bytes make the 52 that FixedInfo asks for, and their order must match its
  // list of fields.
  for (std::uint32_t d : {0xFEEF04BDu, 0x00010000u, ms(c.fileVersion), ls(c.fileVersion),
                          ms(c.productVersion), ls(c.productVersion), 0x3Fu, 0u, c.fileOS,
                          c.fileType, c.fileSubtype, 0u, 0u})
    PutDWord(fixed, d);

  WriteNode root{"VS_VERSION_INFO", false, fixed, {}};
  // The key is language then code page in hex, so the defaults 0x0409 and 1252 give "040904E4".
  // Callers of QueryString need this key in their path.
  WriteNode table{Hex4(c.language) + Hex4(c.codePage), true, "", {}};
  for (const auto& [name, text] : c.strings) table.children.push_back({name, true, text, {}});
  // The table is copied here, so its strings must have been added before this line.
  root.children.push_back({"StringFileInfo", true, "", {table}});
  if (c.withTranslationTable) {
    std::string pairs;
    auto translations = c.translations;
    if (translations.empty()) translations.emplace_back(c.language, c.codePage);
    for (const auto& [language, codePage] : translations) {
      // Language first, then code page: 0x0409 and 1252 become the bytes 09 04 E4 04, which
      // Translations reads back in that order.
      PutWord(pairs, language);
      PutWord(pairs, codePage);
    }
    root.children.push_back({"VarFileInfo", true, "", {{"Translation", false, pairs, {}}}});
  }
  std::string out;
  Write(out, root);
  return out;
}

// ---------------------------------------------------------------------------------
// Reading

struct VersionBlockReader::Node {
  std::string key;
  bool text = false;
  // Offsets and not pointers, so the nodes stay valid when the reader and its block_ are moved.
  std::size_t valueAt = 0, valueSize = 0;  // in bytes, inside the block
  std::vector<std::unique_ptr<Node>> children;
};

// Reads the node at [at, limit); nothing when it is malformed.
std::unique_ptr<VersionBlockReader::Node> VersionBlockReader::ReadNode(const std::string& b,
                                                                      std::size_t at,
                                                                      std::size_t limit,
                                                                      int depth) {
  // The depth limit bounds the recursion on nested input, and the six header bytes must fit before
  // any of them is read.
  if (depth > 8 || at + 6 > limit) return nullptr;
  std::size_t length = Word(b, at);
  // A length below 6 could not cover its own header, and a length of 0 would keep the caller's
  // child loop at the same place. The upper check keeps a child inside its parent.
  if (length < 6 || at + length > limit) return nullptr;
  std::size_t end = at + length;
  std::size_t valueLength = Word(b, at + 2);
  auto node = std::make_unique<Node>();
  node->text = Word(b, at + 4) == 1;
  std::size_t p = at + 6;
  bool terminated = false;
  while (p + 2 <= end) {
    std::uint16_t u = Word(b, p);
    p += 2;
    if (u == 0) {
      terminated = true;
      break;
    }
    node->key += FromUnicode(u);
  }
  if (!terminated) return nullptr;
  // Rounds up to the next multiple of 4: a key ending at 30 puts the value at 32. A node that ends
  // right after its key can be passed by this, hence the clamp below.
  p = (p + 3) & ~std::size_t{3};
  std::size_t valueSize = node->text ? valueLength * 2 : valueLength;
  if (p > end) p = end;
  // If a writer stored 12 for the 12 bytes of "Corva", doubling gives 24, and the cut brings it
  // back to what the node holds.
  if (valueSize > end - p) valueSize = end - p;  // lenient with writers that count bytes
  node->valueAt = p;
  node->valueSize = valueSize;
  p = (p + valueSize + 3) & ~std::size_t{3};
  while (p + 6 <= end) {
    auto child = ReadNode(b, p, end, depth + 1);
    // A bad child ends the list but keeps the siblings read before it, so damage near the end does
    // not lose the earlier values.
    if (!child) break;
    std::size_t childLength = Word(b, p);
    node->children.push_back(std::move(child));
    p = (p + childLength + 3) & ~std::size_t{3};
  }
  return node;
}

// The parse runs once, here. A malformed root leaves root_ null, and the queries then answer with
// nothing or an empty list.
VersionBlockReader::VersionBlockReader(std::string block) : block_(std::move(block)) {
  root_ = ReadNode(block_, 0, block_.size(), 0);
}
// Defined here and not in the header because destroying or moving root_ needs the complete Node
// type.
VersionBlockReader::~VersionBlockReader() = default;
VersionBlockReader::VersionBlockReader(VersionBlockReader&&) noexcept = default;
VersionBlockReader& VersionBlockReader::operator=(VersionBlockReader&&) noexcept = default;

// Walks down from the root one key at a time. Empty parts are skipped, so a leading backslash is
// optional, and "" or "\" gives the root itself. Where siblings share a key the first one is
// taken, with no return to try the others.
const VersionBlockReader::Node* VersionBlockReader::Find(std::string_view path) const {
  const Node* node = root_.get();
  std::size_t start = 0;
  while (node && start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view key = path.substr(start, end - start);
    start = end + 1;
    if (key.empty()) continue;
    const Node* found = nullptr;
    for (const auto& child : node->children)
      if (SameKey(child->key, key)) {
        found = child.get();
        break;
      }
    node = found;
  }
  return node;
}

std::optional<FixedFileInfo> VersionBlockReader::FixedInfo() const {
  // The size check covers all thirteen reads below, since ReadNode has already cut valueSize to
  // the bytes present.
  if (!root_ || root_->text || root_->valueSize < 52) return std::nullopt;
  std::size_t at = root_->valueAt;
  if (DWord(block_, at) != 0xFEEF04BD) return std::nullopt;
  FixedFileInfo info;
  std::uint32_t* fields[] = {&info.signature,     &info.structVersion,  &info.fileVersionMS,
                             &info.fileVersionLS, &info.productVersionMS, &info.productVersionLS,
                             &info.fileFlagsMask, &info.fileFlags,      &info.fileOS,
                             &info.fileType,      &info.fileSubtype,    &info.fileDateMS,
                             &info.fileDateLS};
  for (std::uint32_t* field : fields) {
    *field = DWord(block_, at);
    at += 4;
  }
  return info;
}

std::optional<std::string> VersionBlockReader::QueryString(std::string_view path) const {
  const Node* node = Find(path);
  // The root holds the fixed information, so it is not offered as text. A text node without a
  // value, such as "\StringFileInfo", gives an empty string and not an absent one.
  if (!node || node == root_.get() || !node->text) return std::nullopt;
  std::string text;
  for (std::size_t p = node->valueAt; p + 2 <= node->valueAt + node->valueSize; p += 2) {
    std::uint16_t u = Word(block_, p);
    if (u == 0) break;
    text += FromUnicode(u);
  }
  return text;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> VersionBlockReader::Translations() const {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
  const Node* node = Find("\\VarFileInfo\\Translation");
  if (!node || node == root_.get()) return pairs;
  // Takes whole pairs only; one to three bytes left at the end are ignored.
  for (std::size_t p = node->valueAt; p + 4 <= node->valueAt + node->valueSize; p += 4)
    pairs.emplace_back(Word(block_, p), Word(block_, p + 2));
  return pairs;
}
