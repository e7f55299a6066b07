// The specifier base, the user's specifier, the path macro, the standard specifiers and
// the global lists.
#include "installer/engine/cmp_TPathSpecifier.h"

#include <algorithm>
#include <mutex>

#include "installer/engine/cmp_TFileContainer.h"
#include "installer/engine/cmp_TFileRelated.h"
#include "installer/engine/cmp_TInstallContainer.h"
#include "installer/engine/cmp_TInstallInformation.h"
#include "installer/engine/routines_API.h"
#include "installer/engine/routines_Registry.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/FormReader.h"
#include "platform/core/SysUtils.h"

// Turns symbolic locations such as the Desktop, the install source or a container's folder into
// paths at the moment they are asked for. Each specifier enters the global list in its constructor
// and leaves it in its destructor; the standard ones are in a second list too. Callers use Check
// to learn whether a specifier suits a component, and GetPath to obtain the path. Where the answer
// depends on the component or the install, GetPath calls Check first and relies on its result. The
// path macro puts such a path into a text, and EnsureStandardSpecifiers creates the standard set.
TPathSpecifierList* PathSpecifiers() {
  // Never freed: specifiers owned by forms that outlive main may still leave it.
  static auto* list = new TPathSpecifierList;
  return list;
}

// Never freed either, since the destructors of standard specifiers still call Remove on it.
TStandardPathSpecList* StandardPathSpecifiers() {
  static auto* list = new TStandardPathSpecList;
  return list;
}

void TPathSpecifierList::Add(TCustomPathSpecifier* item) {
  // Refusing null here means that code walking the list does not meet null items.
  if (item == nullptr) throw IEPathSpecifierList("Tried to add a nil object to the path specifier list");
  items_.push_back(item);
}

void TPathSpecifierList::Remove(TCustomPathSpecifier* item) {
  // Drops every occurrence of the item; an item that is not in the list changes nothing.
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
}

void TPathSpecifierList::ThrowNotFound() { throw IEPathSpecifier("Could not find the path specifier"); }

namespace {

template <class T>
void EnsureOne(TPathSpecifierList& all, TComponent* owner, bool checkExisting) {
  // The search covers the global list, so a specifier of this class on another owner is enough to
  // skip creation. A descendant of T counts too. Without checkExisting a new one is made
  // regardless.
  if (checkExisting) {
    for (int i = 0; i < all.Count(); ++i) {
      if (dynamic_cast<T*>(all.Items(i)) != nullptr) return;
    }
  }
  // The owner frees the specifier, which is why no pointer is kept here. The constructor has
  // already put it into both lists.
  auto* specifier = new T(owner);
  // The component takes its specifier name, for example "psWindow"; SetName can raise if the owner
  // already has a component of that name.
  specifier->SetName(specifier->SpecifierName());
}

}  // namespace

void TPathSpecifierList::EnsureStandardSpecifiers(TComponent* /*container*/, TComponent* owner, bool checkExisting) {
  // Without an owner nobody would free the new specifiers, so none are made.
  if (owner == nullptr) return;
  TPathSpecifierList& all = *PathSpecifiers();
  EnsureOne<TpsBDEDLL>(all, owner, checkExisting);
  EnsureOne<TpsCommonFiles>(all, owner, checkExisting);
  EnsureOne<TpsContainerArchiveFile>(all, owner, checkExisting);
  EnsureOne<TpsContainerDestDir>(all, owner, checkExisting);
  EnsureOne<TpsDesktopMenu>(all, owner, checkExisting);
  EnsureOne<TpsInstallSource>(all, owner, checkExisting);
  EnsureOne<TpsMainInstall>(all, owner, checkExisting);
  EnsureOne<TpsProgramFiles>(all, owner, checkExisting);
  EnsureOne<TpsProgramMenu>(all, owner, checkExisting);
  EnsureOne<TpsStartMenu>(all, owner, checkExisting);
  EnsureOne<TpsStartupMenu>(all, owner, checkExisting);
  EnsureOne<TpsSystem>(all, owner, checkExisting);
  EnsureOne<TpsMainArchiveFile>(all, owner, checkExisting);
  EnsureOne<TpsWindow>(all, owner, checkExisting);
}

// The list receives the pointer while derived parts are still unbuilt, so Add must only store it
// and call nothing on it.
TCustomPathSpecifier::TCustomPathSpecifier(TComponent* owner) : TComponent(owner) { PathSpecifiers()->Add(this); }

TCustomPathSpecifier::~TCustomPathSpecifier() { PathSpecifiers()->Remove(this); }

// The base accepts any component, null included; descendants with conditions override this and
// raise IEPathSpecifier.
void TCustomPathSpecifier::Check(TComponent* /*component*/) {}

void TCustomPathSpecifier::GetPath(TComponent* component, std::string& path) {
  // Cleared first, so the caller's old text cannot survive when there is no handler or the handler
  // sets nothing.
  path.clear();
  if (OnGetPath) OnGetPath(component, path);
}

// Works in one pass with a flag for a pending percent sign. With the path C:\App, "%p\bin" becomes
// "C:\App\bin", and "%%p" becomes "%p" because the second sign ends the pair. The inserted path is
// not scanned again, so percent signs inside it stay as they are.
std::string TPathSpecifier::ExpandPathMacro(std::string_view text, std::string_view path) {
  std::string out;
  bool afterPercent = false;
  for (char c : text) {
    if (c == '%') {
      if (afterPercent) out.push_back('%');
      afterPercent = !afterPercent;
    } else if (afterPercent) {
      if (c == 'P' || c == 'p') {
        out += path;
      } else {
        // For an unknown letter only the percent sign is lost: "%x" gives "x". A single sign at
        // the end of the text is dropped, since nothing follows to settle it.
        out.push_back(c);
      }
      afterPercent = false;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

TStandardPathSpecifier::TStandardPathSpecifier(TComponent* owner) : TCustomPathSpecifier(owner) {
  // The base constructor has already entered the general list. Destruction runs the other way
  // round, leaving this list first.
  StandardPathSpecifiers()->Add(this);
}

TStandardPathSpecifier::~TStandardPathSpecifier() { StandardPathSpecifiers()->Remove(this); }

// ---- checks shared by several specifiers

namespace {

// Gives null when there is no current install and also when it is not a TInstallContainer, so
// callers have to test the result.
TInstallContainer* TheInstall() { return dynamic_cast<TInstallContainer*>(CurrentInstall()); }

// The component only supplies the name for the message; null is allowed and gives an empty name.
void CheckInstallExists(TComponent* component) {
  if (CurrentInstall() == nullptr) {
    throw IEPathSpecifier("There is no TInstall component so the path specifier could not be expanded for %s",
                          {component != nullptr ? component->Name() : std::string()});
  }
}

TInstallObject* CheckInstallObject(TComponent* component, const std::string& specifierName) {
  // The cast yields null for a null component as well, so that case ends in the same error.
  // Callers may use the returned object without testing it.
  auto* object = dynamic_cast<TInstallObject*>(component);
  if (object == nullptr) {
    throw IEPathSpecifier("%s must be a %s to use the %s path specifier",
                          {component != nullptr ? component->Name() : std::string(), "TInstallObject", specifierName});
  }
  return object;
}

// The text of a container: the Description of groups and file containers, else its name.
std::string ContainerText(TInstallContainer* container) {
  if (auto* fc = dynamic_cast<TFileContainer*>(container)) return fc->Description();
  return container->Name();
}

}  // namespace

// Supplies the constructor and the two text getters. Check and GetPath have to be written
// separately for each class that uses this macro directly.
#define SV_TEXTS(ClassName_, Name_, Description_, Short_)                          \
  ClassName_::ClassName_(TComponent* owner) : TStandardPathSpecifier(owner) { specifierName_ = Name_; } \
  std::string ClassName_::GetDescription() const { return Description_; }          \
  std::string ClassName_::GetShortName() const { return Short_; }

// Specifiers whose path is a standard folder and that serve every object.
#define SV_FOLDER_SPECIFIER(ClassName_, Name_, Description_, Short_, Folder_)      \
  SV_TEXTS(ClassName_, Name_, Description_, Short_)                                \
  void ClassName_::Check(TComponent*) {}                                           \
  void ClassName_::GetPath(TComponent*, std::string& path) { path = RemoveBackslash(Folder_()); }

// The last argument is the name of a function, called anew on every GetPath. Nothing is cached, so
// a changed registry value shows up in the next path.
SV_FOLDER_SPECIFIER(TpsCommonFiles, "psCommonFiles", "Path of the common files directory under the program files directory",
                    "Common files", GetCommonFilesDir)
SV_FOLDER_SPECIFIER(TpsDesktopMenu, "psDesktopMenu", "Path of the Desktop", "Desktop", GetDesktopDir)
SV_FOLDER_SPECIFIER(TpsProgramFiles, "psProgramFiles", "Path of the program files directory", "Program files",
                    GetProgramFilesDir)
SV_FOLDER_SPECIFIER(TpsProgramMenu, "psProgramMenu", "Path of the Programs folder under the Start Menu",
                    "Program menu", GetProgramsDir)
SV_FOLDER_SPECIFIER(TpsStartMenu, "psStartMenu", "Path of Start Menu", "Start menu", GetStartMenuDir)
SV_FOLDER_SPECIFIER(TpsStartupMenu, "psStartupMenu",
                    "Path of the Startup folder in the Programs folder under the Start Menu", "Startup menu",
                    GetStartupDir)
SV_FOLDER_SPECIFIER(TpsSystem, "psSystem", "Path of system directory", "System dir", GetSystemDir)
SV_FOLDER_SPECIFIER(TpsWindow, "psWindow", "Path of the Windows directory", "Windows dir", GetWindowsDir)
#undef SV_FOLDER_SPECIFIER

SV_TEXTS(TpsBDEDLL, "psBDEDLL", "Borland Database Engine DLL Path", "BDE DLL")
void TpsBDEDLL::Check(TComponent*) {}
void TpsBDEDLL::GetPath(TComponent*, std::string& path) {
  std::string dll = ReadRegString(hkLocalMachine, "\\Software\\Borland\\Database Engine", "DLLPath", "");
  // A missing value and an empty one are treated alike: both lead to the folder below the program
  // files directory.
  if (dll.empty()) dll = AddBackslash(GetProgramFilesDir()) + "Borland\\Common Files\\BDE";
  // The value may hold several folders separated by semicolons, and only the first is used:
  // "C:\BDE;D:\Other" gives "C:\BDE". Without a semicolon, find returns npos and the whole text is
  // kept.
  path = dll.substr(0, dll.find(';'));
}

SV_TEXTS(TpsContainerArchiveFile, "psContainerArchiveFile", "Path to the archive file of the container",
         "Container archive file")
void TpsContainerArchiveFile::Check(TComponent* component) {
  // The tests build on each other: first that the component is an install object, then that it has
  // a container, and last that the container is of a kind with an archive file.
  TInstallObject* object = CheckInstallObject(component, SpecifierName());
  if (object->Container() == nullptr) {
    throw IEPathSpecifier("Cannot use ddContainerArchiveFile for %s unless you assign a Container", {object->Name()});
  }
  if (dynamic_cast<TFileRelated*>(object->Container()) == nullptr) {
    throw IEPathSpecifier(
        "Cannot use the ddContainerArchiveFile path specifier for %s because the Container is not a TFileRelated "
        "descendant",
        {object->Name()});
  }
}
void TpsContainerArchiveFile::GetPath(TComponent* component, std::string& path) {
  // Must come first: it proves the static_cast below valid and the container non-null and of the
  // right class. Removing it would leave both casts unguarded.
  Check(component);
  auto* container = dynamic_cast<TFileRelated*>(static_cast<TInstallObject*>(component)->Container());
  path = RemoveBackslash(container->GetArchiveFileName());
}

SV_TEXTS(TpsInstallSource, "psInstallSource", "Path from which the user ran the install", "Install source")
void TpsInstallSource::Check(TComponent* component) { CheckInstallExists(component); }
void TpsInstallSource::GetPath(TComponent* component, std::string& path) {
  Check(component);
  const TInstallServices& services = InstallServices();
  // The service is optional; when it is not set, the source folder counts as empty.
  path = RemoveBackslash(services.sourceFolder ? services.sourceFolder() : std::string());
}

SV_TEXTS(TpsMainInstall, "psMainInstall", "Main installation directory", "Main install dir")
void TpsMainInstall::Check(TComponent* component) {
  CheckInstallExists(component);
  // GetPath answers with the install component's own destination folder, so that component cannot
  // be given its folder by this specifier.
  if (component == CurrentInstall()) {
    throw IEPathSpecifier("Cannot use the ddMainInstallDir path specifier for a TInstall component");
  }
}
void TpsMainInstall::GetPath(TComponent* component, std::string& path) {
  Check(component);
  TInstallContainer* install = TheInstall();
  // Check only proves that some install component exists. If it is not a TInstallContainer, the
  // path comes back empty and no error is raised.
  path = install != nullptr ? RemoveBackslash(install->GetFullDestDir()) : std::string();
}
#undef SV_TEXTS

TpsContainerDestDir::TpsContainerDestDir(TComponent* owner) : TStandardPathSpecifier(owner) {
  specifierName_ = "psContainerDestDir";
}

void TpsContainerDestDir::Check(TComponent* component) {
  TInstallObject* object = CheckInstallObject(component, SpecifierName());
  if (object->Container() == nullptr) {
    throw IEPathSpecifier("Cannot use ddContainerDestDir for %s unless you assign a Container", {object->Name()});
  }
}

void TpsContainerDestDir::GetPath(TComponent* component, std::string& path) {
  // Raises unless the component is an install object with a container, which the unchecked cast
  // and the call through Container() below depend on.
  Check(component);
  path = RemoveBackslash(static_cast<TInstallObject*>(component)->Container()->GetFullDestDir());
}

std::string TpsContainerDestDir::GetDescriptionFor(TComponent* component) {
  try {
    // Check serves as a question here: its IEPathSpecifier means there is no container to
    // describe, and the general description is returned. Other exceptions pass through.
    Check(component);
  } catch (const IEPathSpecifier&) {
    return GetDescription();
  }
  TInstallContainer* container = static_cast<TInstallObject*>(component)->Container();
  // Tested before the kinds below, because the install component is itself a container and would
  // otherwise get a group or directory text.
  if (container == CurrentInstall()) return "Main installation directory";
  // Groups come before file containers, so a container that is both is called a group. For one
  // described as "Help files" the text is "Path of the <Help files> group".
  if (dynamic_cast<TCustomInstallGroup*>(container) != nullptr) {
    return Format("Path of the <%s> group", {ContainerText(container)});
  }
  if (dynamic_cast<TFileContainer*>(container) != nullptr) {
    return Format("Path of the <%s> directory", {ContainerText(container)});
  }
  return Format("Path of the <%s> group", {container->Name()});
}

std::string TpsContainerDestDir::GetShortNameFor(TComponent* component) {
  try {
    Check(component);
  } catch (const IEPathSpecifier&) {
    return GetDescription();
  }
  TInstallContainer* container = static_cast<TInstallObject*>(component)->Container();
  if (container == CurrentInstall()) return "Main installation directory";
  // Shorter than the description, without the kind of container: "Help files" becomes "<Help
  // files>".
  return "<" + ContainerText(container) + ">";
}

TpsMainArchiveFile::TpsMainArchiveFile(TComponent* owner) : TStandardPathSpecifier(owner) {
  specifierName_ = "psMainArchiveFile";
}

std::string TpsMainArchiveFile::GetDescription() const {
  return "Archive containing most or all non-internet installation files";
}

void TpsMainArchiveFile::Check(TComponent* component) { CheckInstallExists(component); }

void TpsMainArchiveFile::GetPath(TComponent* component, std::string& path) {
  Check(component);
  const TInstallServices& services = InstallServices();
  const std::string source = services.sourceFolder ? services.sourceFolder() : std::string();
  if (services.selfExtractName) {
    // Two separate cases lead on to the archive on disk: no service is set, or the service returns
    // no name. A name that is present but blank is an error instead.
    if (std::optional<std::string> name = services.selfExtractName()) {
      if (Trim(*name).empty()) {
        throw IEInstall(
            "You forgot to pass in the name of the self-extracting executable. Usage example: \"-eSetup.exe\"");
      }
      // The executable itself is the archive. With the source D:\Setup and the name Setup.exe, the
      // path is D:\Setup\Setup.exe, and DiskFolder plays no part.
      path = AddBackslash(source) + *name;
      return;
    }
  }
  // A DiskFolder that is not blank takes precedence over the source folder: "D:\Disk1" gives
  // D:\Disk1\files.1.
  path = AddBackslash(Trim(DiskFolder).empty() ? source : DiskFolder) + "files.1";
}

void RegisterPathSpecifierClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterCoreClasses();
    // The two base classes are registered with just their name and parent, and unlike the classes
    // below they are not marked Creatable.
    RegisterClassInfo("TCustomPathSpecifier", "TComponent");
    RegisterClassInfo("TStandardPathSpecifier", "TCustomPathSpecifier");
    TClassBuilder<TPathSpecifier>("TPathSpecifier", "TCustomPathSpecifier")
        .Creatable()
        .String("Description", &TPathSpecifier::Description, &TPathSpecifier::SetDescription,
                std::string("My cool new path specifier"));
    // The standard specifiers publish no properties of their own here; their names and texts are
    // fixed in code. A new one needs an entry here and another in EnsureStandardSpecifiers.
    TClassBuilder<TpsBDEDLL>("TpsBDEDLL", "TStandardPathSpecifier").Creatable();
    TClassBuilder<TpsCommonFiles>("TpsCommonFiles", "TStandardPathSpecifier").Creatable();
    TClassBuilder<TpsContainerArchiveFile>("TpsContainerArchiveFile", "TStandardPathSpecifier").Creatable();
    TClassBuilder<TpsContainerDestDir>("TpsContainerDestDir", "TStandardPathSpecifier").Creatable();
    TClassBuilder<TpsDesktopMenu>("TpsDesktopMenu", "TStandardPathSpecifier").Creatable();
    TClassBuilder<TpsInstallSource>("TpsInstallSource", "TStandardPathSpecifier").Creatable();
    TClassBuilder<TpsMainInstall>("TpsMainInstall", "TStandardPathSpecifier").Creatable();
    TClassBuilder<TpsProgramFiles>("TpsProgramFiles", "TStandardPathSpecifier").Creatable();
    TClassBuilder<TpsProgramMenu>("TpsProgramMenu", "TStandardPathSpecifier").Creatable();
    TClassBuilder<TpsStartMenu>("TpsStartMenu", "TStandardPathSpecifier").Creatable();
    TClassBuilder<TpsStartupMenu>("TpsStartupMenu", "TStandardPathSpecifier").Creatable();
    TClassBuilder<TpsSystem>("TpsSystem", "TStandardPathSpecifier").Creatable();
    TClassBuilder<TpsMainArchiveFile>("TpsMainArchiveFile", "TStandardPathSpecifier").Creatable();
    TClassBuilder<TpsWindow>("TpsWindow", "TStandardPathSpecifier").Creatable();
  });
}
