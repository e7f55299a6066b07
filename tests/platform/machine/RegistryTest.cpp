// Tests of the registry store: every value type and awkward names survive a flush and a
// fresh reader; case-insensitive keys and names that keep their case; first-written value
// order; key enumeration and deletion; two stores (and two processes) on one folder
// merging their flushed changes; the temporary of a save killed before its rename removed
// by the next flush; damaged hive files reported with file and line and never
// overwritten.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <map>
#include <fstream>
#include <sstream>

#include "platform/machine/MachineFolder.h"
#include "platform/machine/Registry.h"

namespace {

// Drives the registry store through its public calls and checks the outcome against a fresh store
// on the same folder, a model kept by hand, or the raw bytes of the hive file. A store keeps its
// changes to itself until they are flushed; other stores on the folder see them at their next read
// and keep their own pending changes on top. The damage tests write hive files directly, past the
// store, and compare the bytes afterwards. The random tests start from fixed seeds, so their
// operations are the same in each run.
const char kKey[] = "Software\\Corva\\Quellant\\Settings";

// Folder() only names a path under the temporary machine's root and creates nothing, so a test
// that writes a hive file by hand must make the folder itself. Stores opened on it share nothing
// but the files there.
class RegistryTest : public ::testing::Test {
 protected:
  std::filesystem::path Folder() { return machine_.Root() / "registry"; }
  TemporaryMachineFolder machine_;
};

struct ValueCase {
  const char* label;
  std::string name;
  RegValue value;
};

TEST_F(RegistryTest, EveryTypeAndAwkwardNameSurvivesAFlushAndAFreshReader) {
  // Texts holding a NUL are built with an explicit length: without the 3, "a\0b" would become "a",
  // and the binary value, which begins with a NUL, would be empty. The text of 70000 characters is
  // longer than a 16-bit length can count.
  const std::vector<ValueCase> cases = {
      {"default value", "", RegValue::String("default")},
      {"backslash and slash in the name", "C:\\DATA\\A.DB/x", RegValue::String("1")},
      {"quotes, escapes, line breaks", "q\"\\n", RegValue::String("a\"b\\c\r\nd\te")},
      {"Windows-1252 letters", "\xC4nderung", RegValue::String("\xE9t\xE9 \x80")},
      {"empty string", "empty", RegValue::String("")},
      {"expandable", "Path", RegValue::ExpandString("%WINDIR%\\SYSTEM")},
      {"multi-string", "List", RegValue::MultiString({"a", "", "c d", "\"q\""})},
      {"empty multi-string", "NoList", RegValue::MultiString({})},
      {"multi-string of a long text and one with NUL", "LongList",
       RegValue::MultiString({std::string(70000, 'x'), std::string("a\0b", 3), ""})},
      {"dword", "Count", RegValue::DWord(0xFFFFFFFFu)},
      {"zero dword", "Zero", RegValue::DWord(0)},
      {"binary with every kind of byte", "Blob", RegValue::Binary(std::string("\x00\x01\xFF\x7F\"", 5))},
      {"empty binary", "NoBlob", RegValue::Binary("")},
  };
  for (RegRoot root : AllRegRoots()) {
    // Each root gets its own store, which ends with the loop's turn. The reads before the flush
    // check the values in memory, those of the reader below check what reached the disk.
    RegistryStore writer(Folder());
    for (const auto& c : cases) writer.WriteValue(root, kKey, c.name, c.value);
    for (const auto& c : cases) EXPECT_EQ(writer.ReadValue(root, kKey, c.name), c.value) << c.label << " before the flush";
    writer.Flush();
  }
  RegistryStore reader(Folder());
  for (RegRoot root : AllRegRoots()) {
    for (const auto& c : cases) {
      auto value = reader.ReadValue(root, kKey, c.name);
      // ASSERT leaves the test here, so the empty optional is not dereferenced on the next line.
      ASSERT_TRUE(value) << c.label << " in " << RegRootName(root);
      EXPECT_EQ(*value, c.value) << c.label << " in " << RegRootName(root);
    }
  }
}

TEST_F(RegistryTest, KeysAndNamesMatchInAnyCaseAndKeepTheirFirstCase) {
  RegistryStore reg(Folder());
  reg.WriteString(RegRoot::CurrentUser, "Software\\Corva", "RecentTable", "a");
  // A trailing backslash here and a leading one below name the same key as the plain path.
  reg.WriteString(RegRoot::CurrentUser, "SOFTWARE\\corva\\", "RECENTTABLE", "b");
  reg.WriteString(RegRoot::CurrentUser, "\\software\\CORVA", "\xE4pfel", "c");  // small a-umlaut
  EXPECT_EQ(reg.ReadString(RegRoot::CurrentUser, "software\\corva", "recenttable"), "b");
  EXPECT_EQ(reg.ReadString(RegRoot::CurrentUser, "Software\\Corva", "\xC4PFEL"), "c");
  // Three writes leave two names: RECENTTABLE changed the value of RecentTable but neither its
  // spelling nor its place.
  EXPECT_EQ(reg.ValueNames(RegRoot::CurrentUser, "Software\\Corva"),
            (std::vector<std::string>{"RecentTable", "\xE4pfel"}));
  EXPECT_EQ(reg.SubKeyNames(RegRoot::CurrentUser, "software"), std::vector<std::string>{"Corva"});
  // The roots are apart.
  EXPECT_FALSE(reg.KeyExists(RegRoot::LocalMachine, "Software\\Corva"));
}

TEST_F(RegistryTest, ValuesKeepTheOrderTheyWereFirstWrittenIn) {
  {
    // No Flush() is called in this block, so the checks after it hold only if a store saves its
    // changes when it is destroyed.
    RegistryStore reg(Folder());
    for (const char* name : {"z", "a", "m", "b"}) reg.WriteString(RegRoot::CurrentUser, kKey, name, name);
    reg.WriteString(RegRoot::CurrentUser, kKey, "A", "rewritten");  // keeps its place
    EXPECT_TRUE(reg.DeleteValue(RegRoot::CurrentUser, kKey, "m"));
    reg.WriteString(RegRoot::CurrentUser, kKey, "m", "again");  // goes last
    EXPECT_FALSE(reg.DeleteValue(RegRoot::CurrentUser, kKey, "missing"));
    EXPECT_FALSE(reg.DeleteValue(RegRoot::CurrentUser, "No\\Such\\Key", "z"));
  }
  RegistryStore reg(Folder());
  // From z, a, m, b the delete leaves z, a, b, and the m written anew goes to the end. The write
  // to "A" changed only the value of a.
  EXPECT_EQ(reg.ValueNames(RegRoot::CurrentUser, kKey), (std::vector<std::string>{"z", "a", "b", "m"}));
  EXPECT_EQ(reg.ReadString(RegRoot::CurrentUser, kKey, "a"), "rewritten");
  EXPECT_EQ(reg.ReadString(RegRoot::CurrentUser, kKey, "b"), "b");
}

TEST_F(RegistryTest, SubkeysEnumerateInNameOrderAndDeleteWithTheirSubtree) {
  RegistryStore reg(Folder());
  reg.CreateKey(RegRoot::LocalMachine, "Software\\Beta");
  // Writing a value creates the missing keys on its path: alpha, Deep and Deeper come into being
  // here.
  reg.WriteDWord(RegRoot::LocalMachine, "Software\\alpha\\Deep\\Deeper", "x", 1);
  reg.CreateKey(RegRoot::LocalMachine, "Software\\Gamma");
  // The order ignores case. By plain bytes 'B' (0x42) would come before 'a' (0x61) and put Beta
  // first.
  EXPECT_EQ(reg.SubKeyNames(RegRoot::LocalMachine, "Software"),
            (std::vector<std::string>{"alpha", "Beta", "Gamma"}));
  EXPECT_TRUE(reg.DeleteKey(RegRoot::LocalMachine, "SOFTWARE\\ALPHA"));
  EXPECT_FALSE(reg.KeyExists(RegRoot::LocalMachine, "Software\\alpha\\Deep"));
  EXPECT_FALSE(reg.DeleteKey(RegRoot::LocalMachine, "Software\\alpha"));
  EXPECT_FALSE(reg.DeleteKey(RegRoot::LocalMachine, ""));  // the root stays
  EXPECT_TRUE(reg.SubKeyNames(RegRoot::LocalMachine, "No\\Such").empty());
  EXPECT_TRUE(reg.ValueNames(RegRoot::LocalMachine, "No\\Such").empty());
  reg.Flush();
  RegistryStore again(Folder());
  EXPECT_EQ(again.SubKeyNames(RegRoot::LocalMachine, "Software"),
            (std::vector<std::string>{"Beta", "Gamma"}));
  EXPECT_TRUE(again.KeyExists(RegRoot::LocalMachine, "Software\\Beta"));  // empty keys are kept
}

TEST_F(RegistryTest, TwoStoresSeeEachOthersFlushedChangesAndMergeTheirOwn) {
  RegistryStore first(Folder());
  RegistryStore second(Folder());
  first.WriteString(RegRoot::CurrentUser, kKey, "FromFirst", "1");
  EXPECT_FALSE(second.ValueExists(RegRoot::CurrentUser, kKey, "FromFirst"));  // not flushed yet
  second.WriteString(RegRoot::CurrentUser, kKey, "FromSecond", "2");
  first.Flush();
  // The second store has a change of its own pending, yet it must notice the new hive and read it
  // before answering.
  EXPECT_EQ(second.ReadString(RegRoot::CurrentUser, kKey, "FromFirst"), "1");
  EXPECT_EQ(second.ReadString(RegRoot::CurrentUser, kKey, "FromSecond"), "2");  // kept on top
  second.DeleteValue(RegRoot::CurrentUser, kKey, "FromFirst");
  second.Flush();
  EXPECT_FALSE(first.ValueExists(RegRoot::CurrentUser, kKey, "FromFirst"));
  EXPECT_EQ(first.ReadString(RegRoot::CurrentUser, kKey, "FromSecond"), "2");
  // Taking in another store's changes does not count as a change of one's own, so nothing is left
  // to save here.
  EXPECT_FALSE(first.HasUnflushedChanges());
}

TEST_F(RegistryTest, TwoProcessesFlushingAtOnceLoseNothing) {
  const int kValues = 200;
  // The fork comes before this test opens a store, so parent and child each build their own and
  // meet only in the files.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child can report only by its exit code, since a failure recorded in its copy of the test
    // would be lost. It therefore catches everything and leaves by _exit, which runs no
    // destructors or exit handlers of the state copied from the parent.
    int code = 0;
    try {
      RegistryStore reg(Folder());
      for (int i = 0; i < kValues; ++i) {
        reg.WriteDWord(RegRoot::LocalMachine, kKey, "child" + std::to_string(i), i);
        // Flushes at 0, 10, ... 190, which makes 20, and one more after the loop for the last nine
        // values. So the two processes get many chances to save over each other.
        if (i % 10 == 0) reg.Flush();
      }
      reg.Flush();
    } catch (...) {
      code = 1;
    }
    ::_exit(code);
  }
  {
    RegistryStore reg(Folder());
    for (int i = 0; i < kValues; ++i) {
      reg.WriteDWord(RegRoot::LocalMachine, kKey, "parent" + std::to_string(i), i);
      if (i % 10 == 0) reg.Flush();
    }
    reg.Flush();
  }
  int status = 0;
  // The child must have ended before the hive is read, or its last flush could still be missing.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  RegistryStore reg(Folder());
  // 400 names are expected. A flush that saved its own view without merging the other process's
  // values would leave fewer.
  EXPECT_EQ(reg.ValueNames(RegRoot::LocalMachine, kKey).size(), 2u * kValues);
  for (int i = 0; i < kValues; ++i) {
    EXPECT_EQ(reg.ReadDWord(RegRoot::LocalMachine, kKey, "child" + std::to_string(i)), i);
    EXPECT_EQ(reg.ReadDWord(RegRoot::LocalMachine, kKey, "parent" + std::to_string(i)), i);
  }
  // Nothing but the hive and its lock file is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// A process killed inside a save (between writing its temporary file and renaming it over
// the hive) leaves "<hive>.tmp<pid>" behind. The next flush of that root removes it, and
// so does the next Flush() of a store that changed nothing in that root; a user's file
// that merely looks alike stays, and the hive reads back whole.
TEST_F(RegistryTest, TheTemporaryOfASaveKilledBeforeItsRenameGoesAtTheNextFlush) {
  struct Case {
    const char* what;
    bool changeTheKilledRoot;  // the next store writes into the root the save was killed in
  };
  for (const Case& c : {Case{"a flush of the same root", true}, Case{"a flush of another root", false}}) {
    SCOPED_TRACE(c.what);
    // Clears what the case before left, including its lookalike file, so the second case meets
    // only its own leftovers.
    std::filesystem::remove_all(Folder());
    {
      RegistryStore seed(Folder());
      seed.WriteString(RegRoot::LocalMachine, kKey, "Seed", "kept");
      seed.Flush();
    }
    const std::filesystem::path hive = Folder() / "HKEY_LOCAL_MACHINE.hive";
    std::filesystem::path left;
    // A child saves over and over; it is killed the moment its temporary is seen. The kill
    // may still come just after the rename: then another child is tried.
    for (int attempt = 0; attempt < 200 && left.empty(); ++attempt) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        RegistryStore reg(Folder());
        // The counter differs at each turn, so each flush has something to save. The loop has no
        // end: the child leaves it only by being killed and never gets back into the test
        // framework.
        for (std::uint32_t i = 0;; ++i) {
          reg.WriteDWord(RegRoot::LocalMachine, kKey, "Counter", i);
          reg.Flush(RegRoot::LocalMachine);
        }
      }
      // The name carries the process id of the saving child: for process 4321 it is
      // HKEY_LOCAL_MACHINE.hive.tmp4321.
      std::filesystem::path temp = hive;
      temp += ".tmp" + std::to_string(child);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      // Polls without a pause because the file exists only between its creation and the rename.
      // The deadline of two seconds keeps a child that never saves from hanging the test.
      while (!std::filesystem::exists(temp) && std::chrono::steady_clock::now() < deadline) {
      }
      ::kill(child, SIGKILL);
      int status = 0;
      ::waitpid(child, &status, 0);
      // Looked at only after waitpid: a child that has ended can no longer rename the file, so the
      // answer is final. If the rename came first, left stays empty and the loop goes on.
      if (std::filesystem::exists(temp)) left = temp;
    }
    ASSERT_FALSE(left.empty()) << "no save was ever caught before its rename";
    // It shares the hive's name and ".tmp" with a real leftover, but "-notes" is no process id.
    const std::filesystem::path lookalike = Folder() / "HKEY_LOCAL_MACHINE.hive.tmp-notes";
    std::ofstream(lookalike) << "mine";

    RegistryStore next(Folder());
    if (c.changeTheKilledRoot) {
      next.WriteString(RegRoot::LocalMachine, kKey, "Next", "1");
      next.Flush(RegRoot::LocalMachine);
    } else {
      next.WriteString(RegRoot::CurrentUser, kKey, "Next", "1");
      next.Flush();
    }
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(lookalike));
    EXPECT_EQ(next.ReadString(RegRoot::LocalMachine, kKey, "Seed"), "kept");
  }
}

TEST_F(RegistryTest, TenThousandWritesAndOneFlushKeepEveryValueInOrder) {
  {
    RegistryStore reg(Folder());
    for (int i = 0; i < 10000; ++i) reg.WriteDWord(RegRoot::LocalMachine, kKey, "v" + std::to_string(i), i);
    reg.Flush();
  }
  RegistryStore reg(Folder());
  auto names = reg.ValueNames(RegRoot::LocalMachine, kKey);
  ASSERT_EQ(names.size(), 10000u);
  EXPECT_EQ(names.front(), "v0");
  EXPECT_EQ(names.back(), "v9999");
  // Asked for with a capital V, so the lookup ignoring case is also tried on a large key.
  EXPECT_EQ(reg.ReadDWord(RegRoot::LocalMachine, kKey, "V5000"), 5000u);
}

// Long runs of writes, many of them rewriting a name in another case, broken by reads
// and deletes, against a plain list of the values: the store must keep the first
// spelling and place of each name and the last value written under it.
TEST_F(RegistryTest, ManyRewritesInAnyCaseKeepFirstPlaceAndLastValue) {
  std::vector<std::pair<std::string, std::uint32_t>> model;  // first-written order
  // Holds indexes into model, so an erase makes those behind the erased place wrong.
  std::map<std::string, std::size_t> where;                   // capitals -> place in model
  auto capitals = [](std::string name) {
    // The cast is needed because toupper is undefined for negative values other than EOF, which a
    // signed char could give.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  };
  // The iterator returned points into model and is good only until model grows or loses an entry.
  auto find = [&](const std::string& name) {
    auto it = where.find(capitals(name));
    return it == where.end() ? model.end() : model.begin() + static_cast<std::ptrdiff_t>(it->second);
  };
  RegistryStore reg(Folder());
  std::uint32_t seed = 12345;
  // A linear congruential generator that wraps at 32 bits. The low 8 bits, which repeat soonest in
  // such a generator, are dropped, leaving 24.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
  for (std::uint32_t op = 0; op < 60000; ++op) {
    const std::uint32_t pick = next();
    // The remainder picks one of 9000 names, and two separate bits pick the case of two letters,
    // so name42 may also come as Name42, namE42 or NamE42.
    std::string name = "name" + std::to_string(pick % 9000);
    if (pick & 0x10000) name[0] = 'N';
    if (pick & 0x20000) name[3] = 'E';
    // Reads come at 1499, 2999 and so on, deletes at 699, 1399 and so on, and the rest are writes.
    // Where both fall together, as at 10499, the read is made.
    if (op % 1500 == 1499) {
      // A read settles everything written since the last one.
      auto at = find(name);
      EXPECT_EQ(reg.ReadDWord(RegRoot::CurrentUser, kKey, name),
                at == model.end() ? std::nullopt : std::optional<std::uint32_t>(at->second)) << op;
    } else if (op % 700 == 699) {
      auto at = find(name);
      EXPECT_EQ(reg.DeleteValue(RegRoot::CurrentUser, kKey, name), at != model.end()) << op;
      if (at != model.end()) {
        model.erase(at);
        where.clear();
        // The entries behind the erased one have moved down by one, so all places are counted
        // anew.
        for (std::size_t i = 0; i < model.size(); ++i) where[capitals(model[i].first)] = i;
      }
    } else {
      reg.WriteDWord(RegRoot::CurrentUser, kKey, name, op);
      // A known name takes only the new value. A new one gets the index that model.size() gives
      // before the entry is added, so the map must be set before emplace_back.
      auto at = find(name);
      if (at != model.end()) {
        at->second = op;
      } else {
        where[capitals(name)] = model.size();
        model.emplace_back(name, op);
      }
    }
  }
  std::vector<std::string> names;
  for (const auto& entry : model) names.push_back(entry.first);
  EXPECT_EQ(reg.ValueNames(RegRoot::CurrentUser, kKey), names);
  reg.Flush();
  RegistryStore fresh(Folder());
  ASSERT_EQ(fresh.ValueNames(RegRoot::CurrentUser, kKey), names);
  for (const auto& [name, value] : model) EXPECT_EQ(fresh.ReadDWord(RegRoot::CurrentUser, kKey, name), value) << name;
}

// line is the number, counted from 1, that the error message must name.
struct DamageCase {
  const char* label;
  std::string content;
  int line;
};

TEST_F(RegistryTest, DamagedHiveIsReportedWithFileAndLineAndNeverOverwritten) {
  const std::vector<DamageCase> cases = {
      {"empty file", "", 1},
      {"not a hive", "hello\n", 1},
      {"value before any key", "SVHIVE 1\nvalue \"a\" sz \"b\"\n", 2},
      {"unknown type", "SVHIVE 1\nkey \"\"\nvalue \"a\" float \"1\"\n", 3},
      {"unterminated text", "SVHIVE 1\nkey \"K\"\nvalue \"a\" sz \"b\n", 3},
      {"bad dword", "SVHIVE 1\nkey \"K\"\nvalue \"a\" dword 4294967296\n", 3},
      {"odd hex", "SVHIVE 1\nkey \"K\"\nvalue \"a\" hex \"abc\"\n", 3},
      {"unknown line", "SVHIVE 1\nkey \"K\"\nkey \"L\"\nfoo\n", 4},
      {"cut short", "SVHIVE 1\nkey \"K\"\nvalue \"a\" sz \"b\"", 3},
      {"value twice", "SVHIVE 1\nkey \"K\"\nvalue \"a\" sz \"b\"\nvalue \"A\" sz \"c\"\n", 4},
  };
  for (const auto& c : cases) {
    std::filesystem::create_directories(Folder());
    // From the second round on, the damaged file of the round before is still there, so the
    // constructor must not throw: damage is reported when the root is first used.
    RegistryStore reg(Folder());
    std::filesystem::path hive = reg.HiveFile(RegRoot::CurrentUser);
    { std::ofstream(hive, std::ios::binary) << c.content; }
    try {
      reg.ReadValue(RegRoot::CurrentUser, "K", "a");
      ADD_FAILURE() << c.label << ": no error";
    } catch (const ERegistryDamaged& e) {
      std::string message = e.Message();
      EXPECT_NE(message.find(hive.string()), std::string::npos) << c.label << ": " << message;
      EXPECT_NE(message.find("line " + std::to_string(c.line) + ":"), std::string::npos)
          << c.label << ": " << message;
    }
    // The write is refused at once, so the damaged root has no change waiting.
    EXPECT_THROW(reg.WriteString(RegRoot::CurrentUser, "K", "x", "y"), ERegistryDamaged) << c.label;
    // The other roots still work and flush.
    reg.WriteString(RegRoot::LocalMachine, "K", "x", "y");
    // This flush covers all roots and must get past the damaged one to save the other.
    EXPECT_NO_THROW(reg.Flush());
    std::ifstream in(hive, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), c.content) << c.label << ": the damaged file was changed";
  }
}

TEST_F(RegistryTest, AnyDamagedByteIsReadOrReportedNeverAFault) {
  std::filesystem::path hive;
  {
    RegistryStore reg(Folder());
    reg.WriteValue(RegRoot::Users, kKey, "s", RegValue::String("a\"b\x01"));
    reg.WriteValue(RegRoot::Users, kKey, "m", RegValue::MultiString({"x", "y"}));
    reg.WriteValue(RegRoot::Users, kKey, "d", RegValue::DWord(7));
    reg.WriteValue(RegRoot::Users, "Other", "b", RegValue::Binary("\x01\x02"));
    reg.Flush();
    hive = reg.HiveFile(RegRoot::Users);
  }
  std::ifstream in(hive, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string good = text.str();
  for (std::size_t at = 0; at < good.size(); ++at) {
    // Each byte is replaced in turn by six characters that matter to the format or break a word.
    // Some replacements give the same byte or another valid hive, so a read without an error
    // passes too; an exception of another type fails the test.
    for (char replacement : {'\0', '"', '\\', ' ', '\n', 'x'}) {
      std::string bad = good;
      bad[at] = replacement;
      { std::ofstream(hive, std::ios::binary | std::ios::trunc) << bad; }
      // A new store each time, so that the changed file is read and nothing is answered from
      // memory.
      RegistryStore reg(Folder());
      try {
        reg.ValueNames(RegRoot::Users, kKey);
      } catch (const ERegistryDamaged& e) {
        EXPECT_NE(e.Message().find(hive.string()), std::string::npos);
      }
    }
  }
}

// Everything under `key` of HKEY_CURRENT_USER as text: values in their order, subkeys in
// theirs.
std::string Dump(RegistryStore& reg, const std::string& key = "") {
  std::string out = "[" + key + "]\n";
  for (const std::string& name : reg.ValueNames(RegRoot::CurrentUser, key)) {
    // The name was just listed, so the value must exist. The type and all the fields are written
    // out, whichever the type uses, so the text "5" and the number 5 do not look alike.
    const RegValue v = *reg.ReadValue(RegRoot::CurrentUser, key, name);
    out += name + "=" + std::to_string(static_cast<int>(v.type)) + ":" + v.text + "|" + v.bytes + "|" +
           std::to_string(v.number);
    for (const std::string& text : v.strings) out += "|" + text;
    out += "\n";
  }
  // Subkeys follow depth first. The root's own children are named without a leading backslash,
  // deeper ones by their full path.
  for (const std::string& sub : reg.SubKeyNames(RegRoot::CurrentUser, key))
    out += Dump(reg, key.empty() ? sub : key + "\\" + sub);
  return out;
}

// One change to a store, drawn at random over a few keys and names in several cases.
struct Change {
  enum Kind { Write, DeleteValue, DeleteKey, CreateKey } kind;
  std::string key, name;
  RegValue value;
};

class RandomChanges {
 public:
  Change Next() {
    // Ignoring case the keys are A, A\B, A\B\C, D and D\E, so deleting A takes two others along.
    // The six names stand for four values, one of them the default value "". So few targets make
    // the stores collide often.
    static const char* const keys[] = {"A", "a\\B", "A\\b\\C", "D", "d\\E"};
    static const char* const names[] = {"x", "X", "y", "Y", "z", ""};
    const std::uint32_t kind = Draw(10);
    // Of the ten kinds drawn, 0 to 5 write, 6 and 7 delete a value, 8 deletes a key and 9 creates
    // one. Initialisers in braces are evaluated from left to right, so the key is drawn before the
    // name with any compiler and the sequence stays the same.
    Change c{kind < 6 ? Change::Write : kind < 8 ? Change::DeleteValue : kind < 9 ? Change::DeleteKey : Change::CreateKey,
             keys[Draw(5)], names[Draw(6)], {}};
    switch (Draw(4)) {
      case 0: c.value = RegValue::DWord(Draw(1000)); break;
      case 1: c.value = RegValue::String("s" + std::to_string(Draw(100))); break;
      case 2: c.value = RegValue::MultiString({"m", std::to_string(Draw(9))}); break;
      default: c.value = RegValue::Binary(std::string(1, static_cast<char>(Draw(256)))); break;
    }
    return c;
  }
  // Gives 0 to n - 1; n must not be 0. From the starting state 51 the first state is 1098794998,
  // shifted 4292167, so Draw(10) gives 7 and the first change is a DeleteValue.
  std::uint32_t Draw(std::uint32_t n) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % n;
  }

 private:
  std::uint32_t state_ = 51;
};

// Makes the change; true when it changed something (a value is always written).
bool Make(RegistryStore& reg, const Change& c) {
  switch (c.kind) {
    case Change::Write:
      reg.WriteValue(RegRoot::CurrentUser, c.key, c.name, c.value);
      return true;
    case Change::DeleteValue:
      return reg.DeleteValue(RegRoot::CurrentUser, c.key, c.name);
    case Change::DeleteKey:
      return reg.DeleteKey(RegRoot::CurrentUser, c.key);
    default: {
      // Asked before the call, since afterwards the key exists either way.
      const bool existed = reg.KeyExists(RegRoot::CurrentUser, c.key);
      reg.CreateKey(RegRoot::CurrentUser, c.key);
      return !existed;
    }
  }
}

TEST_F(RegistryTest, UnflushedChangesAreMadeAgainOverAnotherStoresFlushAsIfMadeAfterIt) {
  // One generator serves all the rounds, so each goes on from where the last stopped and gets
  // different changes.
  RandomChanges random;
  const std::filesystem::path expected = machine_.Root() / "expected";
  for (int round = 0; round < 40; ++round) {
    std::filesystem::remove_all(Folder());
    std::filesystem::remove_all(expected);
    std::filesystem::create_directories(expected);
    RegistryStore first(Folder());
    RegistryStore other(Folder());
    for (int i = 0; i < 10; ++i) Make(other, random.Next());
    other.Flush();
    Dump(first);  // the first store has read the hive
    std::vector<Change> made;  // the first store's changes that changed something
    for (int step = 0; step < 40; ++step) {
      const Change c = random.Next();
      // A delete that found nothing must not be replayed: made after the other store's last flush,
      // it could remove something that store wrote later, which the first store never deleted.
      if (Make(first, c)) made.push_back(c);
      if (random.Draw(5) == 0) {  // the other store flushes changes of its own
        Make(other, random.Next());
        other.Flush();
      }
      if (random.Draw(7) == 0) Dump(first);  // a read merges what the other flushed
    }
    // The same changes made after the other's last flush, in a store of their own.
    const std::filesystem::path hive = first.HiveFile(RegRoot::CurrentUser);
    // Copied before the first store flushes, so it holds the other store's work alone. The changes
    // in made are then replayed over it to give the state expected.
    if (std::filesystem::exists(hive)) std::filesystem::copy_file(hive, expected / hive.filename());
    RegistryStore after(expected);
    for (const Change& c : made) Make(after, c);
    first.Flush();
    after.Flush();
    RegistryStore flushed(Folder());
    RegistryStore reference(expected);
    // Both sides are read by new stores, so this compares the files. The next line checks that the
    // first store's own view agrees with them.
    ASSERT_EQ(Dump(flushed), Dump(reference)) << "round " << round;
    ASSERT_EQ(Dump(first), Dump(reference)) << "round " << round;
  }
}

TEST_F(RegistryTest, AHiveDamagedAfterItWasReadIsReportedAndNeverSavedOver) {
  RegistryStore reg(Folder());
  reg.WriteString(RegRoot::CurrentUser, kKey, "a", "1");
  reg.Flush();
  // The store has now read this hive, so the damage below comes behind its back.
  EXPECT_EQ(reg.ReadString(RegRoot::CurrentUser, kKey, "a"), "1");
  const std::string damaged = "SVHIVE 1\nkey \"K\"\nnot a line\n";
  const std::filesystem::path hive = reg.HiveFile(RegRoot::CurrentUser);
  { std::ofstream(hive, std::ios::binary | std::ios::trunc) << damaged; }
  try {
    reg.WriteString(RegRoot::CurrentUser, kKey, "b", "2");  // may be taken, to be saved later
  } catch (const ERegistryDamaged&) {
  }
  // A change may be waiting for a hive that can no longer be read. The save has to fail, because
  // merging is impossible and writing would replace the file.
  EXPECT_THROW(reg.Flush(), ERegistryDamaged);
  // The value read before the damage must not be given again from memory.
  EXPECT_THROW(reg.ReadString(RegRoot::CurrentUser, kKey, "a"), ERegistryDamaged);
  std::ifstream in(hive, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), damaged);
}

TEST_F(RegistryTest, RootNamesInLongAndShortForm) {
  EXPECT_EQ(RegRootFromName("HKEY_LOCAL_MACHINE"), RegRoot::LocalMachine);
  // The short form is accepted, and in small letters.
  EXPECT_EQ(RegRootFromName("hkcu"), RegRoot::CurrentUser);
  EXPECT_EQ(RegRootFromName("HKEY_CLASSES_ROOT"), RegRoot::ClassesRoot);
  EXPECT_FALSE(RegRootFromName("HKEY_NOWHERE"));
  EXPECT_STREQ(RegRootName(RegRoot::Users), "HKEY_USERS");
}

}  // namespace
