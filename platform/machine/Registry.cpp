// The file-backed registry store: key trees in memory, one text hive file per root,
// a journal of unflushed changes replayed over whatever another process flushed.
//
// Hive file layout (ASCII; bytes outside 0x20..0x7E, '"' and '\' are escaped as \xHH,
// \" and \\ inside quotes):
//   SVHIVE 1
//   key ""                                   the root's own values follow
//   value "" sz "default text"
//   key "Software\\Corva\\Quellant"
//   value "Count" dword 42
//   value "Paths" multi "a" "b"
//   value "Blob" hex "0102ff"
//   value "Path" expand "%WINDIR%\\x"
// Every key is written (empty ones too), parents before children, so the file rebuilds
// the same tree with the same value order.
#include "platform/machine/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unordered_map>

#include "platform/core/Cp1252.h"

namespace {

struct KeyNode {
  std::string name;
  std::vector<std::unique_ptr<KeyNode>> subkeys;  // sorted case-insensitively
  std::vector<std::pair<std::string, RegValue>> values;
  std::unordered_map<std::string, std::size_t> valueIndex;  // folded name -> position

  KeyNode* Find(std::string_view sub) {
    auto it = LowerBound(sub);
    if (it != subkeys.end() && AnsiCompareText((*it)->name, sub) == 0) return it->get();
    return nullptr;
  }
  KeyNode* FindOrAdd(std::string_view sub) {
    auto it = LowerBound(sub);
    if (it != subkeys.end() && AnsiCompareText((*it)->name, sub) == 0) return it->get();
    auto node = std::make_unique<KeyNode>();
    node->name = std::string(sub);
    return subkeys.insert(it, std::move(node))->get();
  }
  bool Remove(std::string_view sub) {
    auto it = LowerBound(sub);
    if (it == subkeys.end() || AnsiCompareText((*it)->name, sub) != 0) return false;
    subkeys.erase(it);
    return true;
  }
  const RegValue* Value(std::string_view valueName) const {
    auto it = valueIndex.find(AnsiUpperCase(valueName));
    return it == valueIndex.end() ? nullptr : &values[it->second].second;
  }
  void SetValue(std::string_view valueName, const RegValue& value) {
    std::string folded = AnsiUpperCase(valueName);
    auto it = valueIndex.find(folded);
    if (it != valueIndex.end()) {
      values[it->second].second = value;
      return;
    }
    valueIndex.emplace(std::move(folded), values.size());
    values.emplace_back(std::string(valueName), value);
  }
  bool DeleteValue(std::string_view valueName) {
    auto it = valueIndex.find(AnsiUpperCase(valueName));
    if (it == valueIndex.end()) return false;
    std::size_t at = it->second;
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
    valueIndex.erase(it);
    for (auto& entry : valueIndex)
      if (entry.second > at) --entry.second;
    return true;
  }

 private:
  std::vector<std::unique_ptr<KeyNode>>::iterator LowerBound(std::string_view sub) {
    return std::lower_bound(subkeys.begin(), subkeys.end(), sub,
                            [](const std::unique_ptr<KeyNode>& node, std::string_view n) {
                              return AnsiCompareText(node->name, n) < 0;
                            });
  }
};

std::vector<std::string> SplitKeyPath(std::string_view key) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= key.size()) {
    std::size_t end = key.find('\\', start);
    if (end == std::string_view::npos) end = key.size();
    if (end > start) parts.emplace_back(key.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

KeyNode* Walk(KeyNode& root, const std::vector<std::string>& path) {
  KeyNode* node = &root;
  for (const std::string& part : path) {
    node = node->Find(part);
    if (!node) return nullptr;
  }
  return node;
}

KeyNode* WalkCreating(KeyNode& root, const std::vector<std::string>& path) {
  KeyNode* node = &root;
  for (const std::string& part : path) node = node->FindOrAdd(part);
  return node;
}

// ---------------------------------------------------------------------------------
// Text form

const char kHeader[] = "SVHIVE 1";

void AppendQuoted(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  out += '"';
}

std::string HexOf(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

void WriteKey(std::string& out, const KeyNode& node, const std::string& path) {
  out += "key ";
  AppendQuoted(out, path);
  out += '\n';
  for (const auto& [name, value] : node.values) {
    out += "value ";
    AppendQuoted(out, name);
    switch (value.type) {
      case RegType::String:
        out += " sz ";
        AppendQuoted(out, value.text);
        break;
      case RegType::ExpandString:
        out += " expand ";
        AppendQuoted(out, value.text);
        break;
      case RegType::Binary:
        out += " hex ";
        AppendQuoted(out, HexOf(value.bytes));
        break;
      case RegType::DWord:
        out += " dword " + std::to_string(value.number);
        break;
      case RegType::MultiString:
        out += " multi";
        for (const std::string& s : value.strings) {
          out += ' ';
          AppendQuoted(out, s);
        }
        break;
    }
    out += '\n';
  }
  for (const auto& sub : node.subkeys)
    WriteKey(out, *sub, path.empty() ? sub->name : path + "\\" + sub->name);
}

std::string Serialize(const KeyNode& root) {
  std::string out = kHeader;
  out += '\n';
  WriteKey(out, root, "");
  return out;
}

struct Token {
  std::string text;
  bool quoted = false;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a line into bare words and quoted texts; false with `error` on bad quoting.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    Token token;
    if (line[i] == '"') {
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          token.text += c;
          continue;
        }
        if (i >= line.size()) break;
        char e = line[i++];
        if (e == '\\' || e == '"') {
          token.text += e;
        } else if (e == 'x' && i + 1 < line.size() + 0 && HexDigit(line[i]) >= 0 &&
                   HexDigit(line[i + 1]) >= 0) {
          token.text += static_cast<char>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1]));
          i += 2;
        } else {
          error = "bad escape in a quoted text";
          return false;
        }
      }
      if (!closed) {
        error = "unterminated quoted text";
        return false;
      }
      if (i < line.size() && line[i] != ' ') {
        error = "text after a closing quote";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ') token.text += line[i++];
    }
    tokens.push_back(std::move(token));
  }
  return true;
}

bool ParseHex(std::string_view hex, std::string& bytes) {
  if (hex.size() % 2) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

bool ParseDWord(std::string_view text, std::uint32_t& number) {
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n > 0xFFFFFFFFull) return false;
  number = static_cast<std::uint32_t>(n);
  return true;
}

[[noreturn]] void Damaged(const std::filesystem::path& file, std::size_t line,
                          const std::string& what) {
  throw ERegistryDamaged("Damaged registry file " + file.string() + ", line " +
                         std::to_string(line) + ": " + what);
}

// Reads one value line's type and data (tokens after the name).
RegValue ParseValue(const std::vector<Token>& t, const std::filesystem::path& file,
                    std::size_t lineNo) {
  const std::string& type = t[2].text;
  auto needOneQuoted = [&] {
    if (t.size() != 4 || !t[3].quoted) Damaged(file, lineNo, "a " + type + " value needs one quoted text");
  };
  if (type == "sz") {
    needOneQuoted();
    return RegValue::String(t[3].text);
  }
  if (type == "expand") {
    needOneQuoted();
    return RegValue::ExpandString(t[3].text);
  }
  if (type == "hex") {
    needOneQuoted();
    std::string bytes;
    if (!ParseHex(t[3].text, bytes)) Damaged(file, lineNo, "bad hexadecimal data");
    return RegValue::Binary(std::move(bytes));
  }
  if (type == "dword") {
    std::uint32_t n = 0;
    if (t.size() != 4 || t[3].quoted || !ParseDWord(t[3].text, n))
      Damaged(file, lineNo, "bad dword value");
    return RegValue::DWord(n);
  }
  if (type == "multi") {
    std::vector<std::string> strings;
    for (std::size_t i = 3; i < t.size(); ++i) {
      if (!t[i].quoted) Damaged(file, lineNo, "a multi value holds quoted texts only");
      strings.push_back(t[i].text);
    }
    return RegValue::MultiString(std::move(strings));
  }
  Damaged(file, lineNo, "unknown value type '" + type + "'");
}

// The tree held by `text`, read from `file`; raises ERegistryDamaged.
void Parse(const std::string& text, const std::filesystem::path& file, KeyNode& root) {
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  KeyNode* current = nullptr;
  bool sawHeader = false;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) Damaged(file, lineNo + 1, "the file ends inside a line");
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!sawHeader) {
      if (line != kHeader) Damaged(file, lineNo, "not a registry hive file");
      sawHeader = true;
      continue;
    }
    std::vector<Token> tokens;
    std::string error;
    if (!Tokenize(line, tokens, error)) Damaged(file, lineNo, error);
    if (tokens.empty()) continue;
    if (tokens[0].quoted) Damaged(file, lineNo, "a line starts with 'key' or 'value'");
    if (tokens[0].text == "key") {
      if (tokens.size() != 2 || !tokens[1].quoted) Damaged(file, lineNo, "a key line holds one quoted path");
      current = WalkCreating(root, SplitKeyPath(tokens[1].text));
    } else if (tokens[0].text == "value") {
      if (!current) Damaged(file, lineNo, "a value before any key");
      if (tokens.size() < 3 || !tokens[1].quoted || tokens[2].quoted)
        Damaged(file, lineNo, "a value line holds a quoted name and a type");
      if (current->Value(tokens[1].text)) Damaged(file, lineNo, "the value is given twice");
      current->SetValue(tokens[1].text, ParseValue(tokens, file, lineNo));
    } else {
      Damaged(file, lineNo, "unknown line '" + tokens[0].text + "'");
    }
  }
  if (!sawHeader) Damaged(file, 1, "the file is empty");
}

struct FileStamp {
  bool exists = false;
  ino_t inode = 0;
  off_t size = 0;
  long long mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::filesystem::path& file) {
  struct stat st {};
  FileStamp stamp;
  if (::stat(file.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return stamp;
}

// Holds an exclusive lock on `file` for its lifetime.
class LockFile {
 public:
  explicit LockFile(const std::filesystem::path& file) {
    fd_ = ::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (fd_ < 0) throw ERegistryError("Cannot open the registry lock file " + file.string() + ": " + std::strerror(errno));
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd_);
      throw ERegistryError("Cannot lock the registry file " + file.string() + ": " + std::strerror(err));
    }
  }
  ~LockFile() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

 private:
  int fd_ = -1;
};

void WriteAll(int fd, const std::string& data, const std::filesystem::path& file) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ERegistryError("Cannot write the registry file " + file.string() + ": " + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
}

// Writes `data` to `file` through a temporary file renamed over it.
void SaveAtomically(const std::filesystem::path& file, const std::string& data) {
  std::filesystem::path temp = file;
  temp += ".tmp" + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) throw ERegistryError("Cannot create the registry file " + temp.string() + ": " + std::strerror(errno));
  try {
    WriteAll(fd, data, temp);
    if (::fsync(fd) != 0) throw ERegistryError("Cannot write the registry file " + temp.string() + ": " + std::strerror(errno));
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  ::close(fd);
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    throw ERegistryError("Cannot replace the registry file " + file.string() + ": " + std::strerror(err));
  }
}

// The temporary files a save of `file` leaves when its process is killed before the
// rename: "<hive file name>.tmp<process id>". Nothing else in the folder has that form.
std::vector<std::filesystem::path> SaveTemporaries(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> found;
  const std::string prefix = file.filename().string() + ".tmp";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      found.push_back(it->path());
    }
  }
  return found;
}

// Removes what killed saves of `file` left. REQUIRES the hive's lock: every save writes
// its temporary and renames it while holding that lock, so none is under way now.
void RemoveSaveTemporaries(const std::filesystem::path& file) {
  for (const std::filesystem::path& temp : SaveTemporaries(file)) ::unlink(temp.c_str());
}

std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ERegistryError("Cannot read the registry file " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// ---------------------------------------------------------------------------------
// Roots and values

namespace {
struct RootName {
  RegRoot root;
  const char* name;
  const char* shortName;
};
const RootName kRootNames[] = {
    {RegRoot::ClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {RegRoot::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {RegRoot::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {RegRoot::Users, "HKEY_USERS", "HKU"},
    {RegRoot::CurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC"},
    {RegRoot::DynData, "HKEY_DYN_DATA", "HKDD"},
};
}  // namespace

std::optional<RegRoot> RegRootFromName(std::string_view name) {
  for (const RootName& r : kRootNames)
    if (AnsiSameText(name, r.name) || AnsiSameText(name, r.shortName)) return r.root;
  return std::nullopt;
}

const char* RegRootName(RegRoot root) {
  for (const RootName& r : kRootNames)
    if (r.root == root) return r.name;
  return "";
}

const std::vector<RegRoot>& AllRegRoots() {
  // Never destroyed: the machine folder saves its registry from a static destructor at
  // exit, which may run after this list would otherwise have gone.
  static const std::vector<RegRoot>* const roots = [] {
    auto* all = new std::vector<RegRoot>;
    for (const RootName& r : kRootNames) all->push_back(r.root);
    return all;
  }();
  return *roots;
}

RegValue RegValue::String(std::string text) {
  RegValue v;
  v.type = RegType::String;
  v.text = std::move(text);
  return v;
}
RegValue RegValue::ExpandString(std::string text) {
  RegValue v;
  v.type = RegType::ExpandString;
  v.text = std::move(text);
  return v;
}
RegValue RegValue::Binary(std::string bytes) {
  RegValue v;
  v.type = RegType::Binary;
  v.bytes = std::move(bytes);
  return v;
}
RegValue RegValue::DWord(std::uint32_t number) {
  RegValue v;
  v.type = RegType::DWord;
  v.number = number;
  return v;
}
RegValue RegValue::MultiString(std::vector<std::string> strings) {
  RegValue v;
  v.type = RegType::MultiString;
  v.strings = std::move(strings);
  return v;
}

// ---------------------------------------------------------------------------------
// The store

struct RegistryStore::Change {
  enum Kind { CreateKey, DeleteKey, SetValue, DeleteValue } kind;
  std::vector<std::string> path;
  std::string name;
  RegValue value;
};

struct RegistryStore::Hive {
  KeyNode root;
  std::vector<Change> pending;
  FileStamp stamp;
  bool loaded = false;
};

namespace {
// Applies one change to a tree; the result tells whether it did anything.
bool ApplyChange(KeyNode& root, const std::vector<std::string>& path, int kind,
                 const std::string& name, const RegValue& value) {
  switch (kind) {
    case 0:
      WalkCreating(root, path);
      return true;
    case 1: {
      if (path.empty()) return false;
      std::vector<std::string> parentPath(path.begin(), path.end() - 1);
      KeyNode* parent = Walk(root, parentPath);
      return parent && parent->Remove(path.back());
    }
    case 2:
      WalkCreating(root, path)->SetValue(name, value);
      return true;
    default: {
      KeyNode* node = Walk(root, path);
      return node && node->DeleteValue(name);
    }
  }
}
}  // namespace

RegistryStore::RegistryStore(std::filesystem::path folder) : folder_(std::move(folder)) {
  for (std::size_t i = 0; i < AllRegRoots().size(); ++i) hives_.push_back(std::make_unique<Hive>());
}

RegistryStore::~RegistryStore() {
  try {
    Flush();
  } catch (const std::exception& e) {
    std::cerr << "The registry was not saved: " << e.what() << '\n';
  }
}

std::filesystem::path RegistryStore::HiveFile(RegRoot root) const {
  return folder_ / (std::string(RegRootName(root)) + ".hive");
}

RegistryStore::Hive& RegistryStore::Fresh(RegRoot root) {
  Hive& hive = *hives_[static_cast<std::size_t>(root)];
  std::filesystem::path file = HiveFile(root);
  FileStamp stamp = StampOf(file);
  if (hive.loaded && stamp == hive.stamp) return hive;
  KeyNode fresh;
  if (stamp.exists) Parse(ReadWhole(file), file, fresh);
  for (const Change& c : hive.pending) ApplyChange(fresh, c.path, c.kind, c.name, c.value);
  hive.root = std::move(fresh);
  hive.stamp = stamp;
  hive.loaded = true;
  return hive;
}

void RegistryStore::Record(RegRoot root, Change change) {
  Hive& hive = Fresh(root);
  if (ApplyChange(hive.root, change.path, change.kind, change.name, change.value))
    hive.pending.push_back(std::move(change));
}

bool RegistryStore::KeyExists(RegRoot root, std::string_view key) {
  std::lock_guard lock(mutex_);
  return Walk(Fresh(root).root, SplitKeyPath(key)) != nullptr;
}

void RegistryStore::CreateKey(RegRoot root, std::string_view key) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> path = SplitKeyPath(key);
  if (Walk(Fresh(root).root, path)) return;
  Record(root, Change{Change::CreateKey, std::move(path), {}, {}});
}

bool RegistryStore::DeleteKey(RegRoot root, std::string_view key) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> path = SplitKeyPath(key);
  if (path.empty() || !Walk(Fresh(root).root, path)) return false;
  Record(root, Change{Change::DeleteKey, std::move(path), {}, {}});
  return true;
}

std::vector<std::string> RegistryStore::SubKeyNames(RegRoot root, std::string_view key) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  if (KeyNode* node = Walk(Fresh(root).root, SplitKeyPath(key)))
    for (const auto& sub : node->subkeys) names.push_back(sub->name);
  return names;
}

std::vector<std::string> RegistryStore::ValueNames(RegRoot root, std::string_view key) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  if (KeyNode* node = Walk(Fresh(root).root, SplitKeyPath(key)))
    for (const auto& entry : node->values) names.push_back(entry.first);
  return names;
}

std::optional<RegValue> RegistryStore::ReadValue(RegRoot root, std::string_view key,
                                                 std::string_view name) {
  std::lock_guard lock(mutex_);
  KeyNode* node = Walk(Fresh(root).root, SplitKeyPath(key));
  if (!node) return std::nullopt;
  const RegValue* value = node->Value(name);
  if (!value) return std::nullopt;
  return *value;
}

bool RegistryStore::ValueExists(RegRoot root, std::string_view key, std::string_view name) {
  return ReadValue(root, key, name).has_value();
}

void RegistryStore::WriteValue(RegRoot root, std::string_view key, std::string_view name,
                               const RegValue& value) {
  std::lock_guard lock(mutex_);
  Record(root, Change{Change::SetValue, SplitKeyPath(key), std::string(name), value});
}

bool RegistryStore::DeleteValue(RegRoot root, std::string_view key, std::string_view name) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> path = SplitKeyPath(key);
  KeyNode* node = Walk(Fresh(root).root, path);
  if (!node || !node->Value(name)) return false;
  Record(root, Change{Change::DeleteValue, std::move(path), std::string(name), {}});
  return true;
}

std::optional<std::string> RegistryStore::ReadString(RegRoot root, std::string_view key,
                                                     std::string_view name) {
  auto value = ReadValue(root, key, name);
  if (!value || (value->type != RegType::String && value->type != RegType::ExpandString))
    return std::nullopt;
  return value->text;
}

std::optional<std::uint32_t> RegistryStore::ReadDWord(RegRoot root, std::string_view key,
                                                      std::string_view name) {
  auto value = ReadValue(root, key, name);
  if (!value || value->type != RegType::DWord) return std::nullopt;
  return value->number;
}

void RegistryStore::WriteString(RegRoot root, std::string_view key, std::string_view name,
                                std::string text) {
  WriteValue(root, key, name, RegValue::String(std::move(text)));
}

void RegistryStore::WriteDWord(RegRoot root, std::string_view key, std::string_view name,
                               std::uint32_t number) {
  WriteValue(root, key, name, RegValue::DWord(number));
}

void RegistryStore::Flush(RegRoot root) {
  std::lock_guard lock(mutex_);
  Hive& hive = *hives_[static_cast<std::size_t>(root)];
  std::filesystem::path file = HiveFile(root);
  std::filesystem::path lockName = file;
  lockName += ".lock";
  if (hive.pending.empty()) {
    // Nothing to save; a temporary that a killed save left is still cleared away.
    if (SaveTemporaries(file).empty()) return;
    LockFile fileLock(lockName);
    RemoveSaveTemporaries(file);
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  LockFile fileLock(lockName);
  RemoveSaveTemporaries(file);
  Fresh(root);  // merge what others flushed since we last looked
  SaveAtomically(file, Serialize(hive.root));
  hive.stamp = StampOf(file);
  hive.pending.clear();
}

void RegistryStore::Flush() {
  std::lock_guard lock(mutex_);
  // One damaged or unwritable root must not keep the others from being saved.
  std::exception_ptr first;
  for (RegRoot root : AllRegRoots()) {
    try {
      Flush(root);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

bool RegistryStore::HasUnflushedChanges() const {
  std::lock_guard lock(mutex_);
  for (const auto& hive : hives_)
    if (!hive->pending.empty()) return true;
  return false;
}
