// Lint of the setup program's install definition (SndvlInstallMain.dfm as built into
// the program): its objects, folders and their 101 files, identifiers, flags, registry
// keys, dialog managers and page orders are checked on the parsed form tree, so a slip
// in the definition text shows here rather than as a wrong install on a user's machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "installer/wizard/product/SndvlInstallDefinition.h"
#include "platform/core/FormText.h"

namespace {

// Names are compared exactly, and a dotted name such as "Information.Version" is one flat name,
// not a path into a nested object. The result points into o.properties, so it is good only as long
// as that object lives and its list is unchanged. Null means the definition does not write the
// property, which several tests expect on purpose.
const TFormProperty* Find(const TFormObject& o, const std::string& name) {
  for (const TFormProperty& p : o.properties) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// The value as text: a string, an identifier or a set joined by ", "; "<none>" when
// the property is not written.
std::string Value(const TFormObject& o, const std::string& name) {
  const TFormProperty* p = Find(o, name);
  if (p == nullptr) return "<none>";
  // Strings and identifiers come back the same way, so a comparison through Value does not tell a
  // quoted name from a bare one. A test that cares about the kind has to look at value.kind
  // itself, as the theme bitmap check does.
  switch (p->value.kind) {
    case TFormValue::vString:
    case TFormValue::vIdent:
      return p->value.text;
    case TFormValue::vInteger:
      return std::to_string(p->value.integer);
    case TFormValue::vSet: {
      std::string joined;
      // Members keep the order in which they are written: itFull, itDefault and itCompact give
      // "[itFull, itDefault, itCompact]", while the same members in another order give a different
      // text. An empty set gives "[]".
      for (const std::string& n : p->value.names) joined += (joined.empty() ? "" : ", ") + n;
      return "[" + joined + "]";
    }
    // Kinds without a text form, binary data for one, end up here, so comparing such a property
    // with an expected value fails instead of passing by accident.
    default:
      return "<other>";
  }
}

// The parsed form is shared by the whole suite. Tests get at it through const references and
// pointers, so none of them can change what the next one sees, and they can run in any order.
class SndvlDefinitionTest : public ::testing::Test {
 protected:
  // Parsing happens once, before the first test of the suite. Pointers from OfClass, Named and
  // Find lead into this one tree and stay good until TearDownTestSuite deletes it.
  static void SetUpTestSuite() { form_ = new TFormObject(ParseFormText(SndvlInstallDefinitionText())); }
  static void TearDownTestSuite() {
    delete form_;
    form_ = nullptr;
  }
  static const TFormObject& Form() { return *form_; }
  // Looks at the form's direct children and needs the exact class name, so "TInstall" does not
  // also bring in TInstallFile or TInstallDirectory. The result keeps the order of the definition
  // and is empty when nothing matches.
  static std::vector<const TFormObject*> OfClass(const std::string& cls) {
    std::vector<const TFormObject*> found;
    for (const TFormObject& c : form_->children) {
      if (c.className == cls) found.push_back(&c);
    }
    return found;
  }
  // Returns the first child with that name, or null. That the first is also the only one is
  // checked by EveryReferenceNamesAnObjectOfTheRightKind, which rejects a name used twice.
  static const TFormObject* Named(const std::string& name) {
    for (const TFormObject& c : form_->children) {
      if (c.name == name) return &c;
    }
    return nullptr;
  }
  static TFormObject* form_;
};
TFormObject* SndvlDefinitionTest::form_ = nullptr;

// Compared with the text Value builds for a set, so the brackets, the order of the members and the
// ", " between them must all match that format.
const char* const kAllTypes = "[itFull, itDefault, itCompact]";

TEST_F(SndvlDefinitionTest, TheMainFormHoldsTheInstallComponentWithTheProductsSettings) {
  EXPECT_EQ(Form().name, "MainForm");
  EXPECT_EQ(Form().className, "TMainForm");
  EXPECT_EQ(Value(Form(), "OnCreate"), "FormCreate");
  EXPECT_EQ(Value(Form(), "OnDestroy"), "FormDestroy");
  const auto installs = OfClass("TInstall");
  // This must end the test on failure, because the next line takes the first element.
  ASSERT_EQ(installs.size(), 1u);
  const TFormObject& install = *installs[0];
  EXPECT_EQ(install.name, "Install1");
  const std::map<std::string, std::string> expected = {
      {"DestDir", "\\Sandrovel"},
      {"DestDirType", "psProgramFiles"},
      {"Information.CompanyName", "Corva Software"},
      {"Information.ProductName", "Sandrovel"},
      {"Information.Version", "4.2"},
      {"Reboot", "False"},
      {"UseLoadingProgram", "True"},
      {"HideMainForm", "False"},
      {"BuildInfo.AddUninstallOnCreate", "False"},
      {"BuildInfo.OCXName", "dnsetup"},
      {"BuildInfo.SignCode", "False"},
      {"OnBeforeNotifyGoodInstall", "Install1BeforeNotifyGoodInstall"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(Value(install, name), value) << name;
  const TFormProperty* theme = Find(install, "DialogThemeBitmap");
  ASSERT_NE(theme, nullptr);
  // For binary data, value.text holds the raw bytes. They must begin directly with "BM", the
  // signature of a Windows bitmap file, with no other header in front.
  ASSERT_EQ(theme->value.kind, TFormValue::vBinary);
  EXPECT_EQ(theme->value.text.substr(0, 2), "BM");
}

TEST_F(SndvlDefinitionTest, EveryReferenceNamesAnObjectOfTheRightKind) {
  // Install1 is a TInstall, not a TInstallDirectory, so it has to be put in by hand; it is the
  // root container that the top folders name as their Container.
  std::set<std::string> containers = {"Install1"};
  for (const TFormObject* d : OfClass("TInstallDirectory")) containers.insert(d->name);
  std::set<std::string> names;
  for (const TFormObject& c : Form().children) {
    // insert reports false in .second when the name is already in the set, which is how a
    // duplicate is found. Lookups through Named depend on names being unique.
    EXPECT_TRUE(names.insert(c.name).second) << "name used twice: " << c.name;
  }
  for (const TFormObject& c : Form().children) {
    for (const char* prop : {"Container", "FileContainer"}) {
      // The property is optional here: an object without it is passed over, while one that writes
      // it must name the install component or a folder.
      if (Find(c, prop) != nullptr) {
        EXPECT_TRUE(containers.count(Value(c, prop))) << c.name << "." << prop;
      }
    }
    for (const char* prop : {"DestDirType", "ArchiveFileType"}) {
      if (Find(c, prop) == nullptr) continue;
      // The value is the name of another object on the form, so "psSystem" must lead to a child
      // called psSystem. The ASSERT below it stops the test before a null pointer is used.
      const TFormObject* specifier = Named(Value(c, prop));
      ASSERT_NE(specifier, nullptr) << c.name << "." << prop;
      // rfind with position 0 can match only at the very start, so this is a "begins with" test:
      // "TpsSystem" gives 0, "TInstallFile" gives npos.
      EXPECT_EQ(specifier->className.rfind("Tps", 0), 0u) << c.name << "." << prop;
    }
    if (Find(c, "DialogManager") != nullptr) {
      const TFormObject* manager = Named(Value(c, "DialogManager"));
      ASSERT_NE(manager, nullptr) << c.name;
      EXPECT_EQ(manager->className, "TDialogManager");
    }
  }
}

TEST_F(SndvlDefinitionTest, EachStandardSpecifierOnceAndOneContainerSpecifierPerFolder) {
  for (const char* kind : {"BDEDLL", "CommonFiles", "ContainerArchiveFile", "ContainerDestDir", "DesktopMenu",
                           "InstallSource", "MainInstall", "ProgramFiles", "ProgramMenu", "StartMenu", "StartupMenu",
                           "System", "MainArchiveFile", "Window"}) {
    // Class and object names are built from one stem: "System" stands for the class TpsSystem and
    // the object psSystem.
    const auto found = OfClass(std::string("Tps") + kind);
    ASSERT_EQ(found.size(), 1u) << kind;
    EXPECT_EQ(found[0]->name, std::string("ps") + kind);
  }
  // They stand before the first container, which would otherwise make its own set
  // and clash with them by name.
  const auto first = std::find_if(Form().children.begin(), Form().children.end(),
                                  [](const TFormObject& o) { return o.className.rfind("Tps", 0) != 0; });
  // The index of the first child that is not a specifier equals the number of specifiers in front
  // of it, and the list above has 14 kinds. TpsFileContainer also begins with "Tps", so one moved
  // into this leading run would raise the number and fail the check.
  EXPECT_EQ(first - Form().children.begin(), 14);
  std::set<std::string> served;
  for (const TFormObject* specifier : OfClass("TpsFileContainer")) {
    EXPECT_TRUE(served.insert(Value(*specifier, "FileContainer")).second) << specifier->name;
  }
  std::set<std::string> containers = {"Install1"};
  for (const TFormObject* d : OfClass("TInstallDirectory")) containers.insert(d->name);
  // Equality works both ways: a folder without a specifier fails, and so does a specifier for
  // something that is no container. With the 12 folders of Directories() and Install1 that makes
  // 13 specifiers.
  EXPECT_EQ(served, containers);
  ASSERT_NE(Named("psFileContainer2"), nullptr);
  // This one is pinned by name because the VersionReg registry entry uses psFileContainer2 as its
  // PathSpecifier; pointing it at another folder would change the path that entry refers to.
  EXPECT_EQ(Value(*Named("psFileContainer2"), "FileContainer"), "Directory");
}

// One expected folder. With include true, the definition must leave Include unwritten; with false,
// it must write False. The order of files does not matter, since they are compared as a multiset,
// but a repeated name does.
struct DirectoryCase {
  const char* name;
  const char* container;
  const char* description;
  const char* destDir;
  const char* destDirType;  // "<none>": the folder is used as it stands
  bool include;
  std::vector<std::string> files;
};

// Builds the file names of one table: first the given extensions, then "m", letter and digit for
// each letter with 1 and 2. "Expenses" with "abc", {"SVI", "SVD"} and upper gives Expenses.SVI,
// .SVD, .MA1, .MA2, .MB1, .MB2, .MC1 and .MC2, 8 names. The upper flag changes only the generated
// extensions; the table name and the given extensions are used as written.
std::vector<std::string> TableFiles(const std::string& table, const std::string& letters, std::vector<std::string> exts,
                                    bool upper) {
  std::vector<std::string> files;
  for (const std::string& e : exts) files.push_back(table + "." + e);
  for (char l : letters) {
    for (char n : {'1', '2'}) {
      std::string ext = std::string("m") + l + n;
      if (upper) std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
      files.push_back(table + "." + ext);
    }
  }
  return files;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The table that FoldersAndTheFilesInEach compares with the definition. A folder or file added to
// the definition needs its row or name here, and the totals in that test must follow. Names are
// compared with their case. New rows belong after Demos, which that test finds by its position.
std::vector<DirectoryCase> Directories() {
  // The same 8 names are expected in two folders, Directory2 and Demos. Their sources must still
  // differ, which EveryFileHasASourceOfItsOwn checks.
  const auto expenses = TableFiles("Expenses", "abc", {"SVI", "SVD"}, true);
  // Base and Full folders of one IDE version share a destination, \Delphi3 or \Delphi4, though
  // they are separate containers. The six folders tied to an IDE start excluded; the others leave
  // Include unwritten.
  return {
      {"idMiscellaneous", "Install1", "Uninstall", "\\Uninstall", "psContainerDestDir", true, {"uninstall.exe"}},
      {"Directory", "Install1", "Sandrovel", "<none>", "psContainerDestDir", true, {"Readme.txt", "Licence.txt"}},
      {"Directory1", "Directory", "Quellant", "\\Quellant", "psContainerDestDir", true,
       Join({{"Quellant.exe", "Quellant.hlp", "Quellant.cnt", "Template.lst"},
             TableFiles("__flds", "ab", {"SVD", "_SV"}, true)})},
      {"Directory2", "Directory1", "Tables", "\\Tables", "psContainerDestDir", true, expenses},
      {"System", "Directory", "System", "<none>", "psSystem", true, {"Sandrovel.dll"}},
      {"Demos", "Directory", "Demos", "\\Demos", "psContainerDestDir", true,
       Join({TableFiles("order", "a", {"svi", "svd"}, false), TableFiles("fish", "a", {"svi", "svd"}, false),
             {"fish.blb"}, TableFiles("customer", "ab", {"svi", "svd"}, false),
             TableFiles("employee", "ab", {"svi", "svd"}, false), expenses,
             {"Fishfact.dpr", "Ffactwin.pas", "Ffactwin.dfm", "lookup.dpr", "lkup_dm.pas", "lkup_dm.dfm", "main.pas",
              "main.dfm"}})},
      {"D3Base", "Directory", "Delphi3", "\\Delphi3", "psContainerDestDir", false,
       {"Sandrovel.dcu", "SVcomm.dcu", "SVFilt.dcu", "SVImport.dcu", "wwSndvlD3.dpk", "sndvlD34.dpk", "svbCondDef.inc",
        "SVReg.dcr", "IPTemplate.pas"}},
      {"D4Base", "Directory", "Delphi4", "\\Delphi4", "psContainerDestDir", false,
       {"SVReg.dcr", "sndvlD44.dpk", "wwSndvlD4.dpk", "svbCondDef.inc", "IPTemplate.pas", "cvMDetPropEd.dcu",
        "cvMDetPropEd.dfm", "cvMDetPropEd.pas", "SVImport.dcu", "SVcomm.dcu", "SVFilt.dcu", "Sandrovel.dcu"}},
      {"D3Full", "Directory", "D3Full", "\\Delphi3", "psContainerDestDir", false,
       {"SVReg.dcu", "sndvlD34.dpl", "sndvlD34.dcp", "sndvlD34.dcu", "SVReg.pas", "SVcomm.pas", "SVFilt.pas",
        "SVImport.pas", "Sandrovel.pas"}},
      {"D4Full", "Directory", "D4Full", "\\Delphi4", "psContainerDestDir", false,
       {"SVReg.dcu", "sndvlD44.bpl", "sndvlD44.dcu", "SVReg.pas", "SVcomm.pas", "SVFilt.pas", "SVImport.pas",
        "Sandrovel.pas"}},
      // The help folders are absolute (set at start to the IDE's folder + "\Help"): a
      // container-relative type would glue that absolute path onto the product folder.
      {"D3Help", "Directory", "D3Help", "\\Help", "<none>", false, {"Sndvl.hlp", "sndvl.cnt"}},
      {"D4Help", "Directory", "D4Help", "\\Help", "<none>", false, {"Sndvl.hlp", "sndvl.cnt"}},
  };
}

TEST_F(SndvlDefinitionTest, FoldersAndTheFilesInEach) {
  const auto cases = Directories();
  // Catches a folder in the definition that has no row in the table; the loop below would not
  // notice it, as it goes through the rows only.
  EXPECT_EQ(OfClass("TInstallDirectory").size(), cases.size());
  std::map<std::string, std::multiset<std::string>> filesIn;
  // Files point to their folder rather than being nested in it, so they are first grouped by their
  // Container value. A multiset keeps a file that is entered twice in one folder visible.
  for (const TFormObject* f : OfClass("TInstallFile")) filesIn[Value(*f, "Container")].insert(Value(*f, "FileName"));
  size_t total = 0;
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TFormObject* dir = Named(c.name);
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(dir->className, "TInstallDirectory");
    EXPECT_EQ(Value(*dir, "Container"), c.container);
    EXPECT_EQ(Value(*dir, "Description"), c.description);
    EXPECT_EQ(Value(*dir, "DestDir"), c.destDir);
    EXPECT_EQ(Value(*dir, "DestDirType"), c.destDirType);
    EXPECT_EQ(Value(*dir, "Include"), c.include ? "<none>" : "False");
    EXPECT_EQ(Value(*dir, "Tag"), "1");
    EXPECT_EQ(Value(*dir, "ArchiveFileType"), "psContainerArchiveFile");
    EXPECT_EQ(Value(*dir, "InstallTypes"), kAllTypes);
    // Indexing the map with a folder that has no files creates an empty entry, so such a folder
    // fails as a plain difference between lists.
    EXPECT_EQ(filesIn[c.name], std::multiset<std::string>(c.files.begin(), c.files.end()));
    total += c.files.size();
  }
  // Row 5 is Demos: order 4, fish 4, fish.blb 1, customer 6, employee 6, Expenses 8 and 8 source
  // files make 37.
  EXPECT_EQ(Directories()[5].files.size(), 37u);
  EXPECT_EQ(total, 101u);
  // Together with the line above, this finds stray files: if each folder matches its row and the
  // rows add up to 101, a file in a container outside the table would make this count 102.
  EXPECT_EQ(OfClass("TInstallFile").size(), 101u);
}

TEST_F(SndvlDefinitionTest, EveryFileHasItsOwnIdentifierAndTheCommonSettings) {
  std::set<std::int64_t> ids;
  for (const TFormObject* f : OfClass("TInstallFile")) {
    SCOPED_TRACE(f->name);
    const TFormProperty* id = Find(*f, "UniqueID");
    ASSERT_NE(id, nullptr);
    EXPECT_GE(id->value.integer, 0);
    // Identifiers need not be consecutive: 0 to 110 offers 111 values for 101 files, so gaps are
    // allowed but repeats are not.
    EXPECT_LE(id->value.integer, 110);
    EXPECT_TRUE(ids.insert(id->value.integer).second) << "identifier used twice: " << id->value.integer;
    EXPECT_EQ(Value(*f, "DestName"), Value(*f, "FileName"));
    EXPECT_EQ(Value(*f, "DestDirType"), "psContainerDestDir");
    EXPECT_EQ(Value(*f, "ArchiveFileType"), "psContainerArchiveFile");
    EXPECT_EQ(Value(*f, "InstallTypes"), kAllTypes);
    // Another "begins with" test. The closing backslash is part of the prefix, so a sibling folder
    // whose name merely starts with SndvlDist does not pass.
    EXPECT_EQ(Value(*f, "IncludeFromDir").rfind("C:\\SndvlDist\\", 0), 0u) << Value(*f, "IncludeFromDir");
  }
}

// A file's archive member is named by its source folder and file name; two files with
// the same source (the two IDE versions' help files, say) would fetch one member for both.
TEST_F(SndvlDefinitionTest, EveryFileHasASourceOfItsOwn) {
  // Maps each source path, in upper case, to the name of the first file that uses it.
  std::map<std::string, std::string> owner;
  for (const TFormObject* f : OfClass("TInstallFile")) {
    std::string source = Value(*f, "IncludeFromDir") + "\\" + Value(*f, "FileName");
    // Windows file names ignore case, so two spellings of one path must count as the same source.
    // The parameter is an unsigned char because toupper is undefined for negative values other
    // than EOF, which a plain char above 127 may be.
    std::transform(source.begin(), source.end(), source.begin(), [](unsigned char c) { return std::toupper(c); });
    // emplace leaves an existing entry alone, so on a clash at->second is still the earlier file
    // and the message can name both.
    const auto [at, fresh] = owner.emplace(source, f->name);
    EXPECT_TRUE(fresh) << f->name << " and " << at->second << " both come from " << source;
  }
}

TEST_F(SndvlDefinitionTest, HelpFilesAreRegisteredAndTheSystemLibraryIsShared) {
  std::multiset<std::string> help;
  for (const TFormObject* f : OfClass("TInstallFile")) {
    // The container is put in front because both help folders hold files of the same names;
    // without it the two versions could not be told apart in the list below.
    if (Value(*f, "RegisterAsHelp") == "True") help.insert(Value(*f, "Container") + "\\" + Value(*f, "FileName"));
    // The library is recognised by its file name alone. For the other files the two checks below
    // demand that the properties are not written at all.
    const bool library = Value(*f, "FileName") == "Sandrovel.dll";
    // Values streamed into a file bypass the defaults by file type, so the library's
    // sharing rules must stand in the text itself.
    EXPECT_EQ(Value(*f, "OverwriteMode"), library ? "owVersionDate" : "<none>") << f->name;
    EXPECT_EQ(Value(*f, "UpdateDLLCounter"), library ? "True" : "<none>") << f->name;
  }
  // The comparison is exact, so a help file that loses its RegisterAsHelp flag fails, and so does
  // any further file that gains one.
  EXPECT_EQ(help, (std::multiset<std::string>{"Directory1\\Quellant.hlp", "Directory1\\Quellant.cnt",
                                               "D3Help\\Sndvl.hlp", "D3Help\\sndvl.cnt", "D4Help\\Sndvl.hlp",
                                               "D4Help\\sndvl.cnt"}));
}

struct RegistryCase {
  const char* name;
  const char* keySpecifier;
  const char* key;
  const char* rootKey;
  // Ident, Text and PathSpecifier of the one entry; none when the key has no entries.
  std::optional<std::vector<std::string>> entry;
};

TEST_F(SndvlDefinitionTest, RegistryKeysOfTheProductAndTheApplication) {
  const std::vector<RegistryCase> cases = {
      {"CompanyNameReg", "ksCompanyName", "<none>", "<none>", std::nullopt},
      {"ProductNameReg", "ksProductName", "<none>", "<none>", std::nullopt},
      {"VersionReg", "ksVersion", "<none>", "<none>", std::vector<std::string>{"RootDir", "%p", "psFileContainer2"}},
      // The application keeps its settings only while its key exists, so this key gets
      // an empty default value: a key with no entries would not be created at all.
      {"InstallRegistry", "ksAbsolute", "\\SOFTWARE\\Corva\\Quellant", "hkCurrentUser",
       std::vector<std::string>{"", "", "<none>"}},
      {"InstallRegistry1", "ksAbsolute", "\\SOFTWARE\\Corva\\Quellant\\TbPrefs", "hkCurrentUser", std::nullopt},
      {"InstallRegistry2", "ksAbsolute", "\\SOFTWARE\\Corva\\Quellant\\Settings", "hkCurrentUser", std::nullopt},
  };
  EXPECT_EQ(OfClass("TInstallRegistry").size(), cases.size());
  for (const RegistryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TFormObject* reg = Named(c.name);
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->className, "TInstallRegistry");
    EXPECT_EQ(Value(*reg, "Container"), "Install1");
    EXPECT_EQ(Value(*reg, "InstallTypes"), kAllTypes);
    EXPECT_EQ(Value(*reg, "KeySpecifierType"), c.keySpecifier);
    EXPECT_EQ(Value(*reg, "Key"), c.key);
    EXPECT_EQ(Value(*reg, "RootKey"), c.rootKey);
    const TFormProperty* entries = Find(*reg, "Entries");
    // A row without an entry requires that the Entries property is not written at all; an empty
    // collection in the text would fail too.
    if (!c.entry) {
      EXPECT_EQ(entries, nullptr);
      continue;
    }
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->value.items.size(), 1u);
    // An item of a collection is not a form object, but Value takes one. Copying the item's
    // properties into a temporary object lets the same lookup serve both.
    TFormObject item;
    item.properties = entries->value.items[0].properties;
    EXPECT_EQ(Value(item, "EntryType"), "retText");
    // The positions in entry are fixed: 0 is Ident, 1 is Text, 2 is PathSpecifier. For VersionReg
    // these are "RootDir", "%p" and "psFileContainer2".
    EXPECT_EQ(Value(item, "Ident"), (*c.entry)[0]);
    EXPECT_EQ(Value(item, "Text"), (*c.entry)[1]);
    EXPECT_EQ(Value(item, "PathSpecifier"), (*c.entry)[2]);
  }
}

TEST_F(SndvlDefinitionTest, SixManagersAndTheDialogComponentsWithTheirOrders) {
  const std::vector<std::pair<std::string, std::string>> managers = {
      {"DialogManager", "dmBeforeInstall"}, {"DialogManager1", "dmAfterGoodInstall"},
      {"DialogManager2", "dmAfterBadInstall"}, {"DialogManager3", "dmDuringCopyFiles"},
      {"DialogManager4", "dmChangeDisk"}, {"DialogManager5", "dmReboot"}};
  // The count rules out a seventh manager, which the loop over the expected names would not see.
  EXPECT_EQ(OfClass("TDialogManager").size(), managers.size());
  for (const auto& [name, type] : managers) {
    const TFormObject* m = Named(name);
    ASSERT_NE(m, nullptr) << name;
    EXPECT_EQ(Value(*m, "ManagerType"), type) << name;
    EXPECT_EQ(Value(*m, "Container"), "Install1") << name;
  }
  struct Dialog {
    const char* name;
    const char* cls;
    const char* manager;
    const char* order;
  };
  // Order is compared as text, so the integer 10 in the definition matches "10". Under
  // DialogManager the licence has 10 and the destination 35, in line with the page sequence that
  // ProductPagesTest walks through.
  for (const Dialog& d : std::vector<Dialog>{{"LicenseDlg", "TLicenseDlg", "DialogManager", "10"},
                                             {"SelectDestinationDlg", "TSelectDestinationDlg", "DialogManager", "35"},
                                             {"BadInstallationDlg", "TBadInstallationDlg", "DialogManager2", "10"},
                                             {"CopyFileDlg", "TCopyFileDlg", "DialogManager3", "<none>"},
                                             {"ChangeDiskDlg", "TChangeDiskDlg", "DialogManager4", "<none>"},
                                             {"RebootDlg", "TRebootDlg", "DialogManager5", "10"},
                                             {"InstallStatusDlg", "TInstallStatusDlg", "<none>", "<none>"}}) {
    SCOPED_TRACE(d.name);
    const TFormObject* o = Named(d.name);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->className, d.cls);
    EXPECT_EQ(Value(*o, "Container"), "Install1");
    EXPECT_EQ(Value(*o, "DialogManager"), d.manager);
    EXPECT_EQ(Value(*o, "Order"), d.order);
    EXPECT_EQ(Value(*o, "OverrideMainTranslator"), "False");
  }
  EXPECT_EQ(Value(*Named("CopyFileDlg"), "RelativeLeftOffset"), "0");
}

TEST_F(SndvlDefinitionTest, TheLicencePageShowsTheInstalledLicenceText) {
  std::istringstream in{std::string(SndvlLicenceText())};
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // getline cuts at the line feed and leaves the carriage return of a CRLF ending in place, so
    // it is removed here. "A\r\n\r\nB\r\n" becomes "A", "" and "B": blank lines are kept, and the
    // final line end adds no extra line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  const TFormProperty* agreement = Find(*Named("LicenseDlg"), "LicenseAgreement.Strings");
  ASSERT_NE(agreement, nullptr);
  std::vector<std::string> shown;
  for (const TFormValue& v : agreement->value.list) shown.push_back(v.text);
  // Compares number, order and content of the lines, so a change to the licence text must be made
  // in the definition's LicenseAgreement as well.
  EXPECT_EQ(shown, lines);
}

TEST_F(SndvlDefinitionTest, EveryLanguageUsesTheSameFontWithoutOverride) {
  const TFormObject* translator = Named("MainTranslator");
  ASSERT_NE(translator, nullptr);
  EXPECT_EQ(translator->className, "TTranslator");
  int languages = 0;
  for (const TFormProperty& p : translator->properties) {
    const auto dot = p.name.find('.');
    // Cuts off the part up to the first dot, leaving for instance "Font.Name". For a name without
    // a dot, find gives npos and npos + 1 wraps to 0, so the whole name is kept and fails in the
    // last branch.
    const std::string rest = p.name.substr(dot + 1);
    if (rest == "Font.Name") {
      ++languages;
      EXPECT_EQ(p.value.text, "MS Sans Serif") << p.name;
    } else if (rest == "Font.Height") {
      EXPECT_EQ(p.value.integer, -11) << p.name;
    } else {
      // Whatever is neither Font.Name nor Font.Height must be FontOverride, so the translator
      // object may write no other kind of property; a new one needs a branch of its own here.
      EXPECT_EQ(rest, "FontOverride") << p.name;
      EXPECT_EQ(p.value.text, "False") << p.name;
    }
  }
  // Languages are counted by their Font.Name lines. The count also keeps the loop from passing on
  // a translator that writes no properties.
  EXPECT_EQ(languages, 20);
}

}  // namespace
