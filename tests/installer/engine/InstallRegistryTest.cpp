// Tests of registry components on a fresh machine: a definition read from its text form
// writes its entries under the computed keys with "%p" resolved, records every
// component (with or without entries) in the uninstall data, honours the before-write
// veto, reports keys it cannot create, and follows its specifier and install component
// when they go. Also the uninstall records of install files.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "installer/engine/cmp_TInstallInformation.h"
#include "installer/engine/cmp_TInstallRegistry.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/FormReader.h"
#include "platform/core/FormWriter.h"
#include "platform/machine/MachineFolder.h"

namespace {

// The install component as far as these units need it: a container with the product
// information that makes itself the current install.
class TTestInstall : public TInstallContainer {
 public:
  // The body runs after `information` is constructed, so the pointer registered here refers to a
  // finished object.
  explicit TTestInstall(TComponent* owner) : TInstallContainer(owner) { SetCurrentInstall(this, &information); }
  // Clears the current install only if it is still this one. When a second definition is read in
  // the same test, its install takes over, and the older one must not wipe that registration when
  // it goes.
  ~TTestInstall() override {
    if (CurrentInstall() == this) SetCurrentInstall(nullptr, nullptr);
  }
  std::string_view ClassName() const override { return "TTestInstall"; }
  TRegisteredType RegisteredType() const override { return TRegisteredType::FileContainer; }
  TInstallInformation information;
};

class TTestForm : public TComponent {
 public:
  explicit TTestForm(TComponent* owner = nullptr) : TComponent(owner) {}
  std::string_view ClassName() const override { return "TTestForm"; }
  // The form's handler for registry components: lets everything but "RootDir" through.
  void SkipRootDir(TCustomInstallRegistry*, TRegistryEntry* entry, bool& go) {
    // Recorded before the decision, so `asked` also lists the entries that are then vetoed, in the
    // order of the calls.
    asked.push_back(entry->Ident());
    go = entry->Ident() != "RootDir";
  }
  std::vector<std::string> asked;
};

// A specifier whose path is fixed by the test.
class TFixedSpecifier : public TPathSpecifier {
 public:
  explicit TFixedSpecifier(TComponent* owner) : TPathSpecifier(owner) {}
  std::string_view ClassName() const override { return "TFixedSpecifier"; }
  void GetPath(TComponent*, std::string& p) override { p = path; }
  // Throws only when the test sets `refuse`; this is how a specifier turns down the component that
  // wants to use it.
  void Check(TComponent* c) override {
    if (refuse) throw IEPathSpecifier("Cannot serve %s", {c->Name()});
  }
  std::string path = "C:\\Program Files\\Sandrovel\\";
  bool refuse = false;
};

// SetUp calls this before each test, so within one process the same classes are registered again
// and again; anything added here must stand that repetition.
void RegisterTestClasses() {
  RegisterInstallRegistryClasses();
  RegisterInstallInformationClass();
  RegisterPathSpecifierClasses();
  // Publishes the nested object by name, which lets definition lines such as
  // "Information.CompanyName" reach the member of this very install.
  TClassBuilder<TTestInstall>("TTestInstall", "TInstallContainer").Creatable().Object("Information", [](TTestInstall& i) {
    return &i.information;
  });
  // The handler name in a form text is turned into a closure bound to the form it was looked up
  // on. It holds that form by reference, so the form has to outlive every component that may still
  // call it.
  TClassBuilder<TTestForm>("TTestForm", "TComponent")
      .Creatable()
      .Handler<void(TCustomInstallRegistry*, TRegistryEntry*, bool&)>("SkipRootDir", [](TTestForm& f) {
        return [&f](TCustomInstallRegistry* r, TRegistryEntry* e, bool& go) { f.SkipRootDir(r, e, go); };
      });
  TClassBuilder<TFixedSpecifier>("TFixedSpecifier", "TPathSpecifier").Creatable();
}

// VersionReg names psFileContainer2 before that object appears, so the link can only be made once
// the later object exists. The Percent text mixes a doubled percent sign, an upper-case %P and a
// lone percent sign at the end. InstallRegistry has no entries on purpose, for the case of a
// component that is recorded without writing a key.
const char* kDefinition =
    "object MainForm: TTestForm\n"
    "  object Install1: TTestInstall\n"
    "    Information.CompanyName = 'Corva Software'\n"
    "    Information.ProductName = 'Sandrovel'\n"
    "    Information.Version = '4.2'\n"
    "  end\n"
    "  object VersionReg: TInstallRegistry\n"
    "    Container = Install1\n"
    "    Entries = <\n"
    "      item\n"
    "        Ident = 'RootDir'\n"
    "        PathSpecifier = psFileContainer2\n"
    "        Text = '%p'\n"
    "      end\n"
    "      item\n"
    "        Ident = 'Percent'\n"
    "        PathSpecifier = psFileContainer2\n"
    "        Text = '100%% at %P\\bin%'\n"
    "      end\n"
    "      item\n"
    "        EntryType = retInteger\n"
    "        Ident = 'Count'\n"
    "        Integer = 42\n"
    "      end\n"
    "      item\n"
    "        Boolean = True\n"
    "        EntryType = retBoolean\n"
    "        Ident = 'Shared'\n"
    "      end>\n"
    "    KeySpecifierType = ksVersion\n"
    "  end\n"
    "  object InstallRegistry: TInstallRegistry\n"
    "    Container = Install1\n"
    "    Key = '\\SOFTWARE\\Corva\\Quellant\\'\n"
    "    RootKey = hkCurrentUser\n"
    "  end\n"
    "  object psFileContainer2: TFixedSpecifier\n"
    "  end\n"
    "end\n";

class InstallRegistryTest : public ::testing::Test {
 protected:
  // Classes are registered first because the reader creates objects by class name. A failed ASSERT
  // here keeps the test body from running with a null component pointer.
  void SetUp() override {
    RegisterTestClasses();
    ReadComponentText(kDefinition, &form);
    versionReg = dynamic_cast<TCustomInstallRegistry*>(form.FindComponent("VersionReg"));
    plainReg = dynamic_cast<TCustomInstallRegistry*>(form.FindComponent("InstallRegistry"));
    ASSERT_NE(versionReg, nullptr);
    ASSERT_NE(plainReg, nullptr);
  }
  RegistryStore& Store() { return machine->Registry(); }
  std::string Lm(const std::string& key, const std::string& name) {
    return Store().ReadString(RegRoot::LocalMachine, key, name).value_or("<none>");
  }
  // Ends in the ProductName of kDefinition, so the two must change together. It has no leading
  // backslash; tests that need the full-key form put one in front.
  const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sandrovel";

  // Declared before the form so that it is destroyed after it: the components go while their
  // machine still exists.
  TemporaryMachineFolder machine;
  TTestForm form;
  TCustomInstallRegistry* versionReg = nullptr;
  TCustomInstallRegistry* plainReg = nullptr;
};

TEST_F(InstallRegistryTest, DefinitionLoadsWithEntriesLinkedAndTypesAsStored) {
  ASSERT_EQ(versionReg->Entries().Count(), 4);
  EXPECT_EQ(versionReg->Container(), form.FindComponent("Install1"));
  EXPECT_EQ(versionReg->Entries().Entry(0)->Owner(), versionReg);
  // Types come from the text while loading: the path specifier left "%p" and retText.
  EXPECT_EQ(versionReg->Entries().Entry(2)->EntryType(), retInteger);
  EXPECT_EQ(versionReg->Entries().Entry(3)->EntryType(), retBoolean);
  // A key computed from the product information leaves Key empty; only GetFullKey shows the
  // result.
  EXPECT_EQ(versionReg->Key(), "");
  EXPECT_EQ(versionReg->RootKey(), hkLocalMachine);
  EXPECT_EQ(plainReg->RootKey(), hkCurrentUser);
  // The definition's key ends in a backslash, and GetFullKey drops it.
  EXPECT_EQ(plainReg->GetFullKey(), "\\SOFTWARE\\Corva\\Quellant");

  // The text is taken before Install1 is renamed below, so it still carries the original name and
  // can be compared with what the second form writes.
  const std::string written = WriteComponentText(form);
  TTestForm again;
  form.FindComponent("Install1")->SetName("OldInstall");  // the copy makes its own install
  ReadComponentText(written, &again);
  EXPECT_EQ(WriteComponentText(again), written);
}

TEST_F(InstallRegistryTest, WritesEntriesUnderTheComputedKeyAndRecordsEveryComponent) {
  // The order of the two calls fixes the numbering of the records: VersionReg becomes RegistryKey1
  // and InstallRegistry RegistryKey2.
  versionReg->Process();
  plainReg->Process();
  const std::string key = "SOFTWARE\\Corva Software\\Sandrovel\\4.2";
  EXPECT_EQ(Lm(key, "RootDir"), "C:\\Program Files\\Sandrovel\\");
  // Traced from '100%% at %P\bin%': the doubled sign becomes one, %P becomes the path just as %p
  // would, and the lone sign at the end disappears. The path already ends in a backslash and the
  // text adds its own, hence two before "bin".
  EXPECT_EQ(Lm(key, "Percent"), "100% at C:\\Program Files\\Sandrovel\\\\bin");
  // Integer and Boolean entries are both stored as numbers, with True as 1.
  EXPECT_EQ(Store().ReadDWord(RegRoot::LocalMachine, key, "Count"), 42u);
  EXPECT_EQ(Store().ReadDWord(RegRoot::LocalMachine, key, "Shared"), 1u);
  // No entries: no key, but the uninstall record.
  EXPECT_FALSE(Store().KeyExists(RegRoot::CurrentUser, "SOFTWARE\\Corva\\Quellant"));

  const std::string keys = uninstall + "\\RegistryKeys";
  EXPECT_EQ(Lm(keys, "Entries"), "2");
  EXPECT_EQ(Lm(keys + "\\RegistryKey1", "Key"), "\\SOFTWARE\\Corva Software\\Sandrovel\\4.2");
  // The root is recorded as a number: 4 for hkLocalMachine here, 2 for the hkCurrentUser component
  // below. The records themselves sit under the local machine root in both cases.
  EXPECT_EQ(Store().ReadDWord(RegRoot::LocalMachine, keys + "\\RegistryKey1", "Root"), 4u);
  EXPECT_EQ(Lm(keys + "\\RegistryKey1\\Entries", "RootDir"), "C:\\Program Files\\Sandrovel\\");
  EXPECT_EQ(Lm(keys + "\\RegistryKey1\\Entries", "Count"), "");  // the value text, whatever the type
  EXPECT_EQ(Lm(keys + "\\RegistryKey2", "Key"), "\\SOFTWARE\\Corva\\Quellant");
  EXPECT_EQ(Store().ReadDWord(RegRoot::LocalMachine, keys + "\\RegistryKey2", "Root"), 2u);
  EXPECT_FALSE(Store().KeyExists(RegRoot::LocalMachine, keys + "\\RegistryKey2\\Entries"));
}

TEST_F(InstallRegistryTest, BeforeWriteVetoSkipsEntries) {
  std::vector<std::string> asked;
  versionReg->OnBeforeWriteEntry = [&](TCustomInstallRegistry* reg, TRegistryEntry* e, bool& go) {
    EXPECT_EQ(reg, versionReg);
    // `go` arrives as true, so a handler that leaves it alone lets the entry through.
    EXPECT_TRUE(go);
    asked.push_back(e->Ident());
    go = e->Ident() != "RootDir";
  };
  versionReg->Process();
  // All four entries are offered in definition order; a veto of the first does not stop the ones
  // after it.
  EXPECT_EQ(asked, (std::vector<std::string>{"RootDir", "Percent", "Count", "Shared"}));
  const std::string key = "SOFTWARE\\Corva Software\\Sandrovel\\4.2";
  EXPECT_FALSE(Store().ValueExists(RegRoot::LocalMachine, key, "RootDir"));
  EXPECT_TRUE(Store().ValueExists(RegRoot::LocalMachine, key, "Count"));
}

TEST_F(InstallRegistryTest, StreamedHandlerVetoes) {
  // A one-property form text is parsed just to obtain the property in its stored shape. It is then
  // applied with the form as the root on which the name SkipRootDir is looked up, the way a loaded
  // definition would assign it.
  SetStoredProperty(*versionReg, ParseFormText("object X: T\n  OnBeforeWriteEntry = SkipRootDir\nend\n").properties[0],
                    &form);
  // Writing has to find the name again from the assigned handler, otherwise the event would be
  // lost when the form is saved.
  EXPECT_NE(WriteComponentText(form).find("OnBeforeWriteEntry = SkipRootDir"), std::string::npos);
  versionReg->Process();
  EXPECT_EQ(form.asked, (std::vector<std::string>{"RootDir", "Percent", "Count", "Shared"}));
  EXPECT_FALSE(Store().ValueExists(RegRoot::LocalMachine, "SOFTWARE\\Corva Software\\Sandrovel\\4.2", "RootDir"));
  EXPECT_TRUE(Store().ValueExists(RegRoot::LocalMachine, "SOFTWARE\\Corva Software\\Sandrovel\\4.2", "Shared"));
}

TEST_F(InstallRegistryTest, ProcessingFollowsIncludeUninstallAndTheWriteNowEvent) {
  plainReg->SetUninstall(false);
  plainReg->Process();
  // With Uninstall off there is not even the product's uninstall key, since nothing else has been
  // processed yet.
  EXPECT_FALSE(Store().KeyExists(RegRoot::LocalMachine, uninstall));
  versionReg->SetInclude(false);
  versionReg->Process();
  // The check is made on the company key, one level above the product, so a partly created path
  // would be noticed too.
  EXPECT_FALSE(Store().KeyExists(RegRoot::LocalMachine, "SOFTWARE\\Corva Software"));
  versionReg->SetInclude(true);
  auto* install = dynamic_cast<TInstallContainer*>(form.FindComponent("Install1"));
  // The broadcast goes to the install's components, and VersionReg writes without a direct call to
  // Process. InstallRegistry still has Uninstall off, so the record count below is 1 and not 2.
  install->BroadcastEvent(install, TInstallEvent::WriteRegistryNow, nullptr);
  EXPECT_TRUE(Store().KeyExists(RegRoot::LocalMachine, "SOFTWARE\\Corva Software\\Sandrovel\\4.2"));
  EXPECT_EQ(Lm(uninstall + "\\RegistryKeys", "Entries"), "1");
}

TEST_F(InstallRegistryTest, KeysFromTheProductInformation) {
  struct Case {
    TKeySpecifier specifier;
    const char* key;
  };
  const std::vector<Case> cases = {{ksCompanyName, "\\SOFTWARE\\Corva Software"},
                                   {ksProductName, "\\SOFTWARE\\Corva Software\\Sandrovel"},
                                   {ksVersion, "\\SOFTWARE\\Corva Software\\Sandrovel\\4.2"}};
  for (const Case& c : cases) {
    // Choosing a computed key also resets the component: it was loaded with hkCurrentUser and its
    // own Key, and afterwards has the local machine root and an empty Key.
    plainReg->SetKeySpecifierType(c.specifier);
    EXPECT_EQ(plainReg->GetFullKey(), c.key);
    EXPECT_EQ(plainReg->RootKey(), hkLocalMachine);
    EXPECT_EQ(plainReg->Key(), "");
    // While the key is computed, an assigned Key is ignored; it is taken again only after the
    // return to ksAbsolute.
    plainReg->SetKey("\\Ignored");
    EXPECT_EQ(plainReg->Key(), "");
  }
  plainReg->SetKeySpecifierType(ksAbsolute);
  plainReg->SetKey("\\A\\B\\\\");
  // The key set is \A\B followed by two backslashes, and one of them remains.
  EXPECT_EQ(plainReg->GetFullKey(), "\\A\\B\\");  // one backslash only

  // The install component goes: its keys become absolute, new ones are refused.
  delete form.FindComponent("Install1");
  // VersionReg had ksVersion until now. InstallRegistry was set to ksAbsolute above, so only this
  // component shows the change.
  EXPECT_EQ(versionReg->KeySpecifierType(), ksAbsolute);
  try {
    plainReg->SetKeySpecifierType(ksVersion);
    ADD_FAILURE();
  } catch (const IEInstallRegistry& e) {
    EXPECT_STREQ(e.what(), "There is no TInstall component in your project");
  }
  // With neither owner nor key given, the component falls back to a default key.
  TInstallRegistry orphan(nullptr);
  EXPECT_EQ(orphan.GetFullKey(), "\\SOFTWARE\\MyStuff");
}

TEST_F(InstallRegistryTest, EntryValuesSetTheirTypeOutsideLoading) {
  TRegistryEntry* e = plainReg->Entries().Add();
  EXPECT_EQ(e->Owner(), plainReg);
  // Outside loading, the setter used last decides the type, so one entry passes through
  // retInteger, retBoolean and retText here.
  e->SetInteger(5);
  EXPECT_EQ(e->EntryType(), retInteger);
  e->SetBoolean(true);
  EXPECT_EQ(e->EntryType(), retBoolean);
  auto* specifier = dynamic_cast<TFixedSpecifier*>(form.FindComponent("psFileContainer2"));
  e->SetPathSpecifier(specifier);
  EXPECT_EQ(e->EntryType(), retText);
  // The entry had no text of its own; linking a specifier supplies "%p", which stands for the
  // whole path when written.
  EXPECT_EQ(e->Text(), "%p");
  specifier->refuse = true;
  // The specifier is asked even though it is already the entry's own, so a repeated assignment can
  // fail as well.
  EXPECT_THROW(e->SetPathSpecifier(specifier), IEPathSpecifier);
  // The specifier goes: entries forget it and keep their type and text.
  delete specifier;
  // Two entries of different components shared this specifier, and both must drop the pointer or
  // they would keep a dangling one.
  EXPECT_EQ(e->PathSpecifier(), nullptr);
  EXPECT_EQ(versionReg->Entries().Entry(0)->PathSpecifier(), nullptr);
  EXPECT_EQ(versionReg->Entries().Entry(0)->EntryType(), retText);
  EXPECT_EQ(versionReg->Entries().Entry(0)->ValueText(), "%p");
  // A collection without an owning component is refused at construction.
  EXPECT_THROW(TRegistryEntries(nullptr), IERegistryEntries);
}

TEST_F(InstallRegistryTest, KeyThatCannotBeCreatedIsReported) {
  // Seeding a value and flushing puts the hive on disk, so that there is a file to spoil. The
  // stream below is a temporary, closed at the end of its statement, so the bad content is in
  // place before Process runs.
  Store().WriteString(RegRoot::LocalMachine, "Seed", "x", "y");
  Store().Flush(RegRoot::LocalMachine);
  std::ofstream(Store().HiveFile(RegRoot::LocalMachine), std::ios::trunc) << "damaged\n";
  try {
    versionReg->Process();
    ADD_FAILURE();
  } catch (const IERegistryEntry& e) {
    // The message names the component and the full key with its leading backslash.
    EXPECT_STREQ(e.what(), "VersionReg cannot create the key \\SOFTWARE\\Corva Software\\Sandrovel\\4.2 in the registry");
  }
}

TEST_F(InstallRegistryTest, InstallFilesRecordThemselves) {
  const std::string key = "\\" + uninstall;
  WriteInstallFileUninstallInfo(key, "C:\\App\\Setup.exe", true);
  WriteInstallFileUninstallInfo(key, "C:\\App\\ctl.ocx", true);
  WriteInstallFileUninstallInfo(key, "C:\\App.d\\plain", true);
  // The last argument picks the ActiveX list. The digit after the semicolon is 1 for the .exe and
  // 0 for the others; the third path has a dot only in its folder name, which must not pass for a
  // file extension.
  EXPECT_EQ(Lm(uninstall + "\\ActiveX", "File1"), "C:\\App\\Setup.exe;1");
  EXPECT_EQ(Lm(uninstall + "\\ActiveX", "File2"), "C:\\App\\ctl.ocx;0");
  EXPECT_EQ(Lm(uninstall + "\\ActiveX", "File3"), "C:\\App.d\\plain;0");
  EXPECT_EQ(Lm(uninstall + "\\ActiveX", "Entries"), "3");

  WriteInstallFileUninstallInfo(key, "C:\\App\\a.txt", false);
  EXPECT_EQ(Lm(uninstall + "\\Files", "File1"), "C:\\App\\a.txt");
  // A counter that is not a number sends the next file to the next subkey.
  Store().WriteString(RegRoot::LocalMachine, uninstall + "\\Files", "Entries", "many");
  WriteInstallFileUninstallInfo(key, "C:\\App\\b.txt", false);
  // The new subkey starts its own numbering, so b.txt is File1 there with a count of 1, and the
  // entries under Files stay as they were.
  EXPECT_EQ(Lm(uninstall + "\\Files1", "File1"), "C:\\App\\b.txt");
  EXPECT_EQ(Lm(uninstall + "\\Files1", "Entries"), "1");
  // An ActiveX counter that is not a number is an error.
  Store().WriteString(RegRoot::LocalMachine, uninstall + "\\ActiveX", "Entries", "x");
  EXPECT_THROW(WriteInstallFileUninstallInfo(key, "C:\\App\\c.ocx", true), EConvertError);
}

TEST_F(InstallRegistryTest, FileRecordGivesUpAfterAHundredSubkeys) {
  Store().WriteString(RegRoot::LocalMachine, "Seed", "x", "y");
  Store().Flush(RegRoot::LocalMachine);
  std::ofstream(Store().HiveFile(RegRoot::LocalMachine), std::ios::trunc) << "damaged\n";
  try {
    WriteInstallFileUninstallInfo("\\" + uninstall, "C:\\App\\a.txt", false);
    ADD_FAILURE();
  } catch (const EIRCannotWriteValue& e) {
    // With the hive spoiled every attempt fails. Files and Files1 to Files99 make the hundred
    // tries, so the error names the last one, and File1 because no counter could be read.
    EXPECT_NE(std::string(e.what()).find("Files99 Ident: File1"), std::string::npos) << e.what();
  }
}

}  // namespace
