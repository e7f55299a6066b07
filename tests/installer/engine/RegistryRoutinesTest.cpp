// Tests of the installer's registry class and routines on a fresh machine: absolute and
// relative key names, values read back or defaulted, write failures raised with their
// texts, key trees deleted, RunOnce names made unique, and values seen by another
// process once flushed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "installer/engine/routines_Registry.h"
#include "platform/machine/MachineFolder.h"

namespace {

// GoogleTest builds a new fixture for each test, so each starts with its own machine folder and no
// key written by one test reaches the next.
class RegistryRoutinesTest : public ::testing::Test {
 protected:
  // The store lies below the classes under test, so tests can prepare and check values without
  // relying on the code they examine.
  RegistryStore& Store() { return machine->Registry(); }
  // Makes the hive of a root unreadable, as a damaged file on disk.
  void DamageHive(RegRoot root) {
    // The value is flushed first so that the root has a hive file with real content to be
    // overwritten.
    Store().WriteString(root, "Seed", "x", "y");
    Store().Flush(root);
    // The stream is a temporary and closes at the end of the statement, so the garbage is on disk
    // before the next call uses the hive.
    std::ofstream(Store().HiveFile(root), std::ios::binary | std::ios::trunc) << "garbage\n";
  }
  TemporaryMachineFolder machine;
};

TEST_F(RegistryRoutinesTest, KeyNamesAreAbsoluteWithABackslashElseRelative) {
  TdnwlRegistry r;
  SetRootKey(r, hkLocalMachine);
  EXPECT_EQ(r.RootKey(), HKEY_LOCAL_MACHINE);
  // The second argument says whether a missing key may be created. Without it the open fails, and
  // the same call with true then succeeds.
  EXPECT_FALSE(r.OpenKey("\\Software\\Corva", false));
  ASSERT_TRUE(r.OpenKey("\\Software\\Corva", true));
  EXPECT_EQ(r.CurrentPath(), "Software\\Corva");
  // Without a leading backslash the name continues from the key opened just before.
  ASSERT_TRUE(r.OpenKey("Quellant", true));
  EXPECT_EQ(r.CurrentPath(), "Software\\Corva\\Quellant");
  r.WriteString("Dir", "C:\\Q");
  r.WriteBool("On", true);
  EXPECT_EQ(*Store().ReadString(RegRoot::LocalMachine, "Software\\Corva\\Quellant", "Dir"), "C:\\Q");
  // A bool is stored as a number, so true reads back as 1.
  EXPECT_EQ(*Store().ReadDWord(RegRoot::LocalMachine, "Software\\Corva\\Quellant", "On"), 1u);
  // The leading backslash starts at the root again, although a deeper key is open.
  ASSERT_TRUE(r.OpenKey("\\Software", false));
  EXPECT_EQ(r.CurrentPath(), "Software");
  EXPECT_TRUE(r.KeyExists("Corva\\Quellant"));
  EXPECT_EQ(r.GetKeyNames(), std::vector<std::string>{"Corva"});
  // The class itself raises for a missing value; the fallback to a default belongs to the ReadReg
  // routines tested below.
  EXPECT_THROW(r.ReadInteger("Missing"), ERegistryException);
  r.CloseKey();
  // Closing the key leaves nothing to write into, and that raises instead of writing at the root.
  EXPECT_THROW(r.WriteString("x", "y"), ERegistryException);
  // Without an open key a relative name starts at the root.
  EXPECT_TRUE(r.OpenKey("Software\\Corva", false));
}

TEST_F(RegistryRoutinesTest, RoutinesWriteAndReadOrFallBack) {
  WriteRegString(hkCurrentUser, "\\Software\\A", "Name", "Text");
  WriteRegInteger(hkCurrentUser, "\\Software\\A", "Count", -5);
  EXPECT_EQ(ReadRegString(hkCurrentUser, "\\Software\\A", "Name", "def"), "Text");
  EXPECT_EQ(ReadRegInteger(hkCurrentUser, "\\Software\\A", "Count", 0), -5);
  struct Case {
    TRootKeys root;
    const char* key;
    const char* name;
  };
  // Each row spoils one part of a lookup that would otherwise succeed, and both readers must
  // answer with the caller's default.
  const std::vector<Case> missing = {
      {hkCurrentUser, "\\Software\\None", "Name"},  // no key
      {hkCurrentUser, "\\Software\\A", "Other"},    // no value
      {hkLocalMachine, "\\Software\\A", "Name"},    // another root
  };
  for (const Case& c : missing) {
    EXPECT_EQ(ReadRegString(c.root, c.key, c.name, "def"), "def") << c.key << " " << c.name;
    EXPECT_EQ(ReadRegInteger(c.root, c.key, c.name, 7), 7) << c.key << " " << c.name;
  }
  // A value of the other type is unreadable, so the default.
  EXPECT_EQ(ReadRegString(hkCurrentUser, "\\Software\\A", "Count", "def"), "def");
  EXPECT_EQ(ReadRegInteger(hkCurrentUser, "\\Software\\A", "Name", 7), 7);
  // Reading from a missing key must not create it on the way.
  EXPECT_FALSE(Store().KeyExists(RegRoot::CurrentUser, "Software\\None"));
}

TEST_F(RegistryRoutinesTest, WriteFailuresRaiseTheirTextsAndReadsDefault) {
  DamageHive(RegRoot::LocalMachine);
  try {
    WriteRegString(hkLocalMachine, "\\Software\\X", "Ident", "Value");
    ADD_FAILURE() << "written";
  } catch (const EIRCannotWriteValue& e) {
    // The string routine names key, ident and value in its text, while the integer routine below
    // gives only the key.
    EXPECT_EQ(e.Message(), "Cannot install into registry. Key: \\Software\\X Ident: Ident Value Value");
  }
  try {
    WriteRegInteger(hkLocalMachine, "\\Software\\X", "Ident", 1);
    ADD_FAILURE() << "written";
  } catch (const EIRCannotWriteValue& e) {
    EXPECT_EQ(e.Message(), "\\Software\\X");
  }
  // This value was written as "y" before the damage, so getting the default shows that nothing of
  // the old hive is read.
  EXPECT_EQ(ReadRegString(hkLocalMachine, "\\Seed", "x", "def"), "def");
  // AddRunOnce tells of the failure by its result and does not raise like the write routines.
  EXPECT_FALSE(AddRunOnce("Resume", "setup.exe", true));
  DeleteKeyTree(hkLocalMachine, "\\Seed");  // ignored, not raised
  // The other roots are unaffected.
  WriteRegString(hkCurrentUser, "\\Software\\X", "Ident", "Value");
}

TEST_F(RegistryRoutinesTest, DeletingKeyTrees) {
  // P has a nested branch and a second child, so its removal has to be recursive. Keep is the
  // neighbour that must survive.
  for (const char* key : {"Software\\P\\A\\Deep", "Software\\P\\B", "Software\\Keep"}) {
    Store().WriteString(RegRoot::LocalMachine, key, "v", "1");
  }
  DeleteKeyTree(hkLocalMachine, "\\Software\\P");
  EXPECT_FALSE(Store().KeyExists(RegRoot::LocalMachine, "Software\\P"));
  EXPECT_TRUE(Store().KeyExists(RegRoot::LocalMachine, "Software\\Keep"));
  DeleteKeyTree(hkLocalMachine, "\\Software\\Missing");
  // An empty name and a lone backslash both mean the root itself. They have to do nothing, or the
  // whole root would be wiped, and Keep shows that it was not.
  DeleteKeyTree(hkLocalMachine, "");
  DeleteKeyTree(hkLocalMachine, "\\");
  EXPECT_TRUE(Store().KeyExists(RegRoot::LocalMachine, "Software\\Keep"));

  TdnwlRegistry r;
  SetRootKey(r, hkLocalMachine);
  Store().WriteString(RegRoot::LocalMachine, "Software\\Q\\R\\S", "v", "1");
  EXPECT_TRUE(r.DeleteKey("\\Software\\Q"));
  // The second call finds no key and says so by returning false.
  EXPECT_FALSE(r.DeleteKey("\\Software\\Q"));
  EXPECT_FALSE(Store().KeyExists(RegRoot::LocalMachine, "Software\\Q"));
}

TEST_F(RegistryRoutinesTest, RootKeysMapBothWays) {
  const std::vector<std::pair<HKEY, TRootKeys>> roots = {
      {HKEY_CLASSES_ROOT, hkClassesRoot}, {HKEY_CURRENT_CONFIG, hkCurrentConfig}, {HKEY_CURRENT_USER, hkCurrentUser},
      {HKEY_DYN_DATA, hkDynData},         {HKEY_LOCAL_MACHINE, hkLocalMachine},   {HKEY_USERS, hkUsers}};
  for (const auto& [handle, root] : roots) {
    EXPECT_EQ(RootKeyToEnum(handle, hkUsers), root);
    EXPECT_EQ(RootKeyHandle(root), handle);
  }
  // The second argument is the answer for a handle that has no counterpart, so it comes back
  // unchanged.
  EXPECT_EQ(RootKeyToEnum(0x80000004u, hkDynData), hkDynData);  // performance data: not a TRootKeys
  TdnwlRegistry r;
  // The cast value raises nothing, and the registry stands on the current user's root afterwards.
  SetRootKey(r, static_cast<TRootKeys>(9));
  EXPECT_EQ(r.RootKey(), HKEY_CURRENT_USER);
}

// A child process that reads a value from the process's machine after this one flushed.
std::string ReadInChild(const std::string& key, const std::string& name) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The child opens its own store on the same folder. The one inherited through fork still holds
    // the parent's unflushed values in memory and would hide a missing flush.
    RegistryStore other(Machine().Registry().Folder());
    std::string v = other.ReadString(RegRoot::LocalMachine, key, name).value_or("<none>");
    (void)!write(fds[1], v.data(), v.size());
    // _exit skips destructors and exit handlers, so the child neither removes the machine folder
    // that the parent still uses nor runs the rest of the tests.
    _exit(0);
  }
  // While the parent holds a write end, the read loop below would never see the end of the data.
  close(fds[1]);
  std::string got;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return got;
}

TEST_F(RegistryRoutinesTest, RunOnceNamesAreUniqueAndFlushedForOtherProcesses) {
  EXPECT_TRUE(AddRunOnce("Resume", "a.exe", true));
  EXPECT_TRUE(AddRunOnce("Resume", "b.exe", true));
  EXPECT_TRUE(AddRunOnce("Resume", "c.exe", true));
  // A name that is taken gets the first free number, so three calls leave Resume, Resume1 and
  // Resume2 with none overwritten.
  EXPECT_EQ(Store().ValueNames(RegRoot::LocalMachine, kRunOnceKeyPath),
            (std::vector<std::string>{"Resume", "Resume1", "Resume2"}));
  EXPECT_EQ(ReadInChild(kRunOnceKeyPath, "Resume2"), "c.exe");
  // With false the name is used as it is, so "a.exe" under Resume is replaced by "d.exe". No flush
  // is called here, since AddRunOnce does that itself.
  EXPECT_TRUE(AddRunOnce("Resume", "d.exe", false));
  EXPECT_EQ(ReadInChild(kRunOnceKeyPath, "Resume"), "d.exe");

  // A plain write is seen by another process once the key is flushed.
  WriteRegString(hkLocalMachine, "\\Software\\Late", "V", "1");
  // The value is so far only in this process's memory, which is what makes the same check after
  // the flush meaningful.
  EXPECT_EQ(ReadInChild("Software\\Late", "V"), "<none>");
  TdnwlRegistry r;
  SetRootKey(r, hkLocalMachine);
  // No key is open at this point; choosing the root is enough for the flush to write its values
  // out.
  r.FlushKey();
  EXPECT_EQ(ReadInChild("Software\\Late", "V"), "1");
}

}  // namespace
