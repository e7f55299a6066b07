// Registration of the dataset component with the designer: TSandrovel on the palette
// page "Data Access" with its property editors, the TableName and IndexName editors
// (both packages) and the MasterFields editor (the version-4 package, which also has
// the master-detail link; cvMDetPropEd.h).
//
// The unit is built once per package; SNDVL_PACKAGE_VERSION (3 or 4) says which.
#pragma once

#include <string>

#include "platform/design/DesignRegistry.h"
#include "platform/design/PropertyEditor.h"

#ifndef SNDVL_PACKAGE_VERSION
#define SNDVL_PACKAGE_VERSION 4
#endif

inline constexpr const char* SDataAccessPage = "Data Access";
inline constexpr const char* STableNameFilter = "Sandrovel file (*.svi) |*.svi";
inline constexpr const char* STableNameExt = "svi";
inline constexpr const char* STableNameTitle = "Open Sandrovel";

// TSandrovel as the designer sees it: a dataset publishing TableName and IndexName
// (short strings) and ReadOnly, and in the version-4 package MasterSource (the name of
// a data source owned by the same form) and MasterFields (a string). Components are
// made in the designer's design mode.
const TComponentClass& SandrovelClass();

// TableName: Edit asks for a table's definition file with a file-open dialog (filter,
// default extension "svi", title "Open Sandrovel", path and file must exist); the file
// chosen becomes the value, a cancelled dialog leaves it.
class TTableNameProperty : public TStringProperty {
 public:
  using TStringProperty::TStringProperty;
  TPropertyAttributes GetAttributes() override { return {paDialog}; }
  void Edit() override;
};

// IndexName: picked from the table's index names (the open dataset's; none while it is
// closed), never typed.
class TIndexNameProperty : public TStringProperty {
 public:
  using TStringProperty::TStringProperty;
  TPropertyAttributes GetAttributes() override { return {paValueList, paReadOnly}; }
  void GetValues(const std::function<void(const std::string&)>& proc) override;
};

namespace SVReg {
// Puts TSandrovel on the palette and registers its property editors.
void Register(TDesignRegistry& registry);
}  // namespace SVReg
