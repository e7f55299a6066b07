// A small designer host for the design-time packages, so a person can try the
// dataset component's property editors and its master-detail link designer.
//
//   svdesignhost <package> [--table <detail.svi> --master <master.svi>]
//                [--index <name>] [--link <master fields>] [--edit <property>] [--shot <out.png>]
//
// It loads the package (sndvlD44.so or sndvlD34.so), lists what the package registered
// (palette pages and components, property editors), then puts a master and a detail
// TSandrovel on a form, both made through the package, with a data source between
// them, and lists every property of the detail with the editor the registry chooses,
// its attributes, its value and its value list. --edit runs that property's editor:
// the file-open dialog of TableName, the link designer of MasterFields. Without tables
// two demo tables (customer and orders) are made in a temporary folder and removed at
// the end. --shot shows each form an editor opens, saves its picture and closes it
// with Cancel, so the tool runs without anyone at the screen (with
// QT_QPA_PLATFORM=offscreen when there is no display).
//
// The class library is linked into this program and into each package in the same way;
// the data source made here and the datasets made by the package share its layout.
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/design/DesignPackage.h"
#include "platform/design/DesignRegistry.h"
#include "platform/design/Designer.h"
#include "platform/gui/GuiApplication.h"
#include "platform/gui/ModalForm.h"
#include "platform/gui/OpenDialog.h"
#include "tests/support/TableDesign.h"
#include "tests/support/TempDir.h"

namespace {

struct Options {
  std::string package;
  std::string detailTable;
  std::string masterTable;
  std::string index = "ByCust";
  std::string link = "CustNo";
  std::string edit;
  std::string shot;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.package = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--table") {
      o.detailTable = value;
    } else if (arg == "--master") {
      o.masterTable = value;
    } else if (arg == "--index") {
      o.index = value;
    } else if (arg == "--link") {
      o.link = value;
    } else if (arg == "--edit") {
      o.edit = value;
    } else if (arg == "--shot") {
      o.shot = value;
    } else {
      return false;
    }
  }
  return o.detailTable.empty() == o.masterTable.empty();
}

// The demo pair: customer (CustNo, Region, Name) and orders (OrderNo, CustNo, Region,
// Amount) with the indexes "" (OrderNo), ByCust (CustNo, Region), ByRegion (Region).
std::string CreateDemoTables(const std::string& folder, Options& o) {
  o.masterTable = folder + "/customer.svi";
  o.detailTable = folder + "/orders.svi";
  sv_test::TableDesign customer;
  customer.Field("CustNo", 'I').Field("Region", 'S', 20).Field("Name", 'S', 20).Index("", {0});
  std::string failure = sv_test::CreateTable(o.masterTable, customer);
  if (failure.empty()) {
    sv_test::TableDesign orders;
    orders.Field("OrderNo", 'I').Field("CustNo", 'I').Field("Region", 'S', 20).Field("Amount", 'F');
    orders.Index("", {0}).Index("ByCust", {1, 2}).Index("ByRegion", {2});
    failure = sv_test::CreateTable(o.detailTable, orders);
  }
  return failure;
}

// A designer that reports on the terminal; with a picture path it shows each form,
// saves its picture and closes it with Cancel.
class HostDesigner : public TDesigner {
 public:
  explicit HostDesigner(std::string shot) : shot_(std::move(shot)) {}

  bool ExecuteOpenDialog(TOpenDialog& dialog) override {
    std::printf("Open dialog: title \"%s\", filter \"%s\", default extension \"%s\"\n", dialog.Title.c_str(),
                dialog.Filter.c_str(), dialog.DefaultExt.c_str());
    return shot_.empty() && TDesigner::ExecuteOpenDialog(dialog);
  }
  TModalResult ShowModal(TModalForm& form) override {
    auto* widget = dynamic_cast<QWidget*>(&form);
    if (shot_.empty() || widget == nullptr) return TDesigner::ShowModal(form);
    widget->show();
    QApplication::processEvents();
    const bool saved = widget->grab().save(QString::fromStdString(shot_));
    std::printf("%s: picture %s %s\n", form.FormName().c_str(), shot_.c_str(), saved ? "saved" : "NOT saved");
    widget->close();
    return mrCancel;
  }
  void ShowError(const std::string& message) override {
    std::printf("Error: %s\n", message.c_str());
    if (shot_.empty()) TDesigner::ShowError(message);
  }

 private:
  std::string shot_;
};

std::string AttributesText(TPropertyAttributes a) {
  std::string text;
  if (a.Contains(paDialog)) text += " dialog";
  if (a.Contains(paValueList)) text += " value-list";
  if (a.Contains(paReadOnly)) text += " read-only";
  return text.empty() ? " -" : text;
}

void ListRegistrations(const TDesignRegistry& registry) {
  for (const std::string& page : registry.Pages()) {
    std::printf("Palette page \"%s\":", page.c_str());
    for (const TPaletteEntry& e : registry.Components()) {
      if (e.Page == page) std::printf(" %s", e.Class->ClassName.c_str());
    }
    std::printf("\n");
  }
  std::printf("Property editors:\n");
  for (const TEditorRegistration& r : registry.PropertyEditors()) {
    std::printf("  %s %s.%s: %s\n", r.PropertyType.Name.c_str(),
                r.ComponentClass != nullptr ? r.ComponentClass->ClassName.c_str() : "(any class)",
                r.PropertyName.empty() ? "(any name)" : r.PropertyName.c_str(), r.Editor.ClassName.c_str());
  }
}

// Sets a property through its editor, reporting a refusal.
void Set(const TDesignRegistry& registry, TDesigner& designer, TComponent& c, const TComponentClass& cls,
         const char* property, const std::string& value) {
  const TPropertyInfo* info = cls.FindProperty(property);
  if (info == nullptr) return;
  try {
    registry.CreateEditor(designer, c, cls, *info)->SetValue(value);
  } catch (const std::exception& e) {
    std::printf("%s.%s := \"%s\" refused: %s\n", c.Name().c_str(), property, value.c_str(), e.what());
  }
}

void ListProperties(const TDesignRegistry& registry, TDesigner& designer, TComponent& c,
                    const TComponentClass& cls) {
  std::printf("Properties of %s (%s):\n", c.Name().c_str(), cls.ClassName.c_str());
  for (const TPropertyInfo* p : cls.AllProperties()) {
    auto editor = registry.CreateEditor(designer, c, cls, *p);
    const TEditorRegistration* r = registry.FindEditor(cls, *p);
    std::printf("  %-13s %-22s%-22s = \"%s\"", p->Name.c_str(),
                r != nullptr ? r->Editor.ClassName.c_str() : "(default)", AttributesText(editor->GetAttributes()).c_str(),
                editor->GetValue().c_str());
    if (editor->GetAttributes().Contains(paValueList)) {
      std::printf("  values:");
      for (const std::string& v : editor->Values()) std::printf(" \"%s\"", v.c_str());
    }
    std::printf("\n");
  }
}

int Run(const Options& given) {
  Options o = given;
  TDesignRegistry registry;
  LoadDesignPackage(o.package, registry);
  std::printf("Package %s\n", o.package.c_str());
  ListRegistrations(registry);

  const TComponentClass* cls = registry.FindComponentClass("TSandrovel");
  if (cls == nullptr) {
    std::printf("The package registers no TSandrovel\n");
    return 1;
  }
  std::string folder;
  if (o.detailTable.empty()) {
    folder = sv_test::MakeTempDir("svdesignhost");
    if (folder.empty()) {
      std::printf("Cannot make a temporary folder\n");
      return 1;
    }
    const std::string failure = CreateDemoTables(folder, o);
    if (!failure.empty()) {
      std::printf("Cannot create the demo tables: %s\n", failure.c_str());
      std::filesystem::remove_all(folder);
      return 1;
    }
  }

  int status = 0;
  {
    HostDesigner designer(o.shot);
    TComponent form;
    TComponent* master = cls->Create(&form);
    master->SetName("Customer");
    auto* source = new TDataSource(&form);
    source->SetName("CustomerSource");
    TComponent* detail = cls->Create(&form);
    detail->SetName("Orders");
    Set(registry, designer, *master, *cls, "TableName", o.masterTable);
    Set(registry, designer, *master, *cls, "Active", "True");
    if (auto* dataSet = dynamic_cast<TDataSet*>(master)) source->SetDataSet(dataSet);
    Set(registry, designer, *detail, *cls, "TableName", o.detailTable);
    Set(registry, designer, *detail, *cls, "Active", "True");
    Set(registry, designer, *detail, *cls, "IndexName", o.index);
    Set(registry, designer, *detail, *cls, "MasterSource", "CustomerSource");
    Set(registry, designer, *detail, *cls, "MasterFields", o.link);
    ListProperties(registry, designer, *detail, *cls);

    if (!o.edit.empty()) {
      const TPropertyInfo* info = cls->FindProperty(o.edit);
      if (info == nullptr) {
        std::printf("TSandrovel has no property %s\n", o.edit.c_str());
        status = 1;
      } else {
        auto editor = registry.CreateEditor(designer, *detail, *cls, *info);
        try {
          editor->Edit();
          std::printf("%s = \"%s\"\n", o.edit.c_str(), editor->GetValue().c_str());
        } catch (const std::exception& e) {
          designer.ShowError(e.what());
          status = 1;
        }
      }
    }
  }
  if (!folder.empty()) std::filesystem::remove_all(folder);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: svdesignhost <package> [--table <detail.svi> --master <master.svi>] [--index <name>]\n"
                 "                    [--link <master fields>] [--edit <property>] [--shot <out.png>]\n");
    return 2;
  }
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
      std::getenv("QT_QPA_PLATFORM") == nullptr) {
    std::printf("No display: running offscreen\n");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  TGuiApplication app(argc, argv);
  InstallExceptionDialog();
  try {
    return Run(options);
  } catch (const std::exception& e) {
    std::printf("Error: %s\n", e.what());
    return 1;
  }
}
