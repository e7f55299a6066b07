// The component's registration and its TableName and IndexName editors.
#include "component/design/SVReg.h"

#include "component/Sandrovel.h"
#include "platform/core/StringList.h"
#include "platform/design/DBClasses.h"
#include "platform/design/Designer.h"
#include "platform/db/DataSource.h"
#include "platform/gui/OpenDialog.h"
#if SNDVL_PACKAGE_VERSION >= 4
#include "component/design/cvMDetPropEd.h"
#endif

namespace {

// Describes TSandrovel to the designer and supplies the editors for its TableName and IndexName.
// Each property is a pair of functions that read and write it as text; they receive a plain
// TComponent and cast it by reference, so a component of another class raises std::bad_cast.
// SandrovelClass joins these properties with the function that creates the component. Register
// hands that class object to the registry and then attaches each editor by property type, class
// and property name.
TSandrovel& AsSandrovel(TComponent& c) { return dynamic_cast<TSandrovel&>(c); }

std::vector<TPropertyInfo> SandrovelProperties() {
  std::vector<TPropertyInfo> properties = {
      {"TableName", ShortStringType(), [](TComponent& c) { return AsSandrovel(c).TableName(); },
       [](TComponent& c, std::string_view v) { AsSandrovel(c).SetTableName(v); }},
      {"IndexName", ShortStringType(), [](TComponent& c) { return AsSandrovel(c).GetIndexName(); },
       [](TComponent& c, std::string_view v) { AsSandrovel(c).SetIndexName(v); }},
      {"ReadOnly", BooleanType(),
       [](TComponent& c) { return std::string(AsSandrovel(c).ReadOnly() ? "True" : "False"); },
       [](TComponent& c, std::string_view v) { AsSandrovel(c).SetReadOnly(BooleanValue(v)); }},
  };
#if SNDVL_PACKAGE_VERSION >= 4
  // The data source is named; the designer finds it among the form's components.
  properties.push_back(
      {"MasterSource", TTypeInfo{tkClass, "TDataSource"},
       [](TComponent& c) {
         // A missing source reads as empty text, and the setter below takes empty text as no
         // source, so the value survives being read and written back.
         TDataSource* source = AsSandrovel(c).MasterSource();
         return source != nullptr ? source->Name() : std::string();
       },
       [](TComponent& c, std::string_view v) {
         TDataSource* source = nullptr;
         if (!v.empty()) {
           TComponent* found = c.Owner() != nullptr ? c.Owner()->FindComponent(v) : nullptr;
           // An unknown name, a component without an owner and a found component of another class
           // all end as null here, because dynamic_cast of a null pointer gives null. The throw
           // comes before SetMasterSource, so a refused name leaves the current link in place.
           source = dynamic_cast<TDataSource*>(found);
           if (source == nullptr) throw EComponentError("Invalid property value");
         }
         AsSandrovel(c).SetMasterSource(source);
       }});
  properties.push_back({"MasterFields", StringType(),
                        [](TComponent& c) { return AsSandrovel(c).MasterFields(); },
                        [](TComponent& c, std::string_view v) { AsSandrovel(c).SetMasterFields(v); }});
#endif
  return properties;
}

}  // namespace

const TComponentClass& SandrovelClass() {
  // Built once, on the first call, and kept until the program's statics are destroyed, so the
  // address given to the registry stays valid and is the same on each call.
  static const TComponentClass sandrovel{"TSandrovel", &DataSetClass(),
                                         [](TComponent* owner) -> TComponent* {
                                           auto* ds = new TSandrovel(owner);
                                           // Design mode is switched on before the component is
                                           // returned, so the caller cannot set a property on it
                                           // outside that mode.
                                           ds->SetDesigning(true);
                                           return ds;
                                         },
                                         SandrovelProperties()};
  return sandrovel;
}

void TTableNameProperty::Edit() {
  TOpenDialog dialog;
  dialog.Filter = STableNameFilter;
  dialog.DefaultExt = STableNameExt;
  dialog.Title = STableNameTitle;
  dialog.Options = {ofPathMustExist, ofFileMustExist};
  if (Designer().ExecuteOpenDialog(dialog)) SetValue(dialog.FileName);
}

void TIndexNameProperty::GetValues(const std::function<void(const std::string&)>& proc) {
  TStringList names;
  AsSandrovel(GetComponent()).ListIndexNames(names);
  for (int i = 0; i < names.Count(); ++i) proc(names[i]);
}

namespace SVReg {

void Register(TDesignRegistry& registry) {
  registry.RegisterComponents(SDataAccessPage, {&SandrovelClass()});
  // The type and name repeat the entry in SandrovelProperties; a change to one of them has to be
  // made in both places.
  registry.RegisterPropertyEditor(ShortStringType(), &SandrovelClass(), "TableName",
                                  EditorClassOf<TTableNameProperty>("TTableNameProperty"));
  registry.RegisterPropertyEditor(ShortStringType(), &SandrovelClass(), "IndexName",
                                  EditorClassOf<TIndexNameProperty>("TIndexNameProperty"));
#if SNDVL_PACKAGE_VERSION >= 4
  // MasterFields is published as StringType, unlike the two short strings above. Property and
  // editor stand under the same version condition, so a version-3 package has neither.
  registry.RegisterPropertyEditor(StringType(), &SandrovelClass(), "MasterFields",
                                  EditorClassOf<TMasterFieldsProperty>("TMasterFieldsProperty"));
#endif
}

}  // namespace SVReg
