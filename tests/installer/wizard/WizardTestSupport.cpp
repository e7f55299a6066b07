// Fixtures of the wizard tests (see the header).
#include "WizardTestSupport.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "installer/engine/cmp_TCustomInstallFile.h"
#include "installer/engine/cmp_TDnwlCompress.h"
#include "platform/gui/AnsiText.h"

int TestPage::created = 0;
int TestPage::destroyed = 0;
int TestCopyForm::updates = 0;

// Becomes the current install component and remembers the one it displaced, which the destructor
// puts back. Nested doubles must therefore be destroyed in reverse order.
InstallComponentDouble::InstallComponentDouble() : previous_(SetCurrentInstallComponent(this)) {
  PathSpecifiers()->EnsureStandardSpecifiers(nullptr, &specifiers, true);
}
InstallComponentDouble::~InstallComponentDouble() { SetCurrentInstallComponent(previous_); }

TestPage::TestPage(QWidget* owner, TManagerType type, const std::string& caption, int order)
    : TBaseInstallForm(owner, type) {
  ++created;
  Order = order;
  setObjectName(QString::fromStdString(caption) + "Page");
  setWindowTitle(AnsiToQString(caption));
  auto* layout = new QVBoxLayout(this);
  auto* info = new QLabel(AnsiToQString("This is the " + caption + " page."), this);
  info->setObjectName("InfoLabel");
  layout->addWidget(info);
  NameEdit = new QLineEdit(this);
  NameEdit->setObjectName("NameEdit");
  layout->addWidget(NameEdit);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  auto add = [&](const char* name, const char* text, std::function<void()> action) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    buttons->addWidget(b);
    // The action is captured by copy, because the parameter is gone by the time the button is
    // clicked.
    QObject::connect(b, &QPushButton::clicked, this, [this, action] { RunHandler(action); });
  };
  buttons->addStretch();
  add("BackBtn", "< Back", [this] { Previous(); });
  add("NextBtn", "Next >", [this] {
    // Read at click time, so a test can set it after the page is made. If it throws, Next is not
    // reached.
    if (onNext) onNext();
    Next();
  });
  add("CancelBtn", "Cancel", [this] { Cancel(); });
  layout->addLayout(buttons);
}

TestPage::~TestPage() { ++destroyed; }

void TestPage::UpdateDisplay() {
  if (auto* back = findChild<QPushButton*>("BackBtn")) back->setEnabled(!IsFirst());
  if (auto* next = findChild<QPushButton*>("NextBtn")) next->setText(IsLast() ? "Finish" : "Next >");
}

TFormClass TestPageClass(const std::string& caption, int order, TManagerType type,
                         std::function<void(TestPage*)> setUp) {
  // Captures by value, since the registry calls the factory long after this function has returned.
  // The setup hook sees a fully built page before the wizard does.
  return {caption, [=](QWidget* owner) -> TBaseDornwellForm* {
            auto* page = new TestPage(owner, type, caption, order);
            if (setUp) setUp(page);
            return page;
          }};
}

TestDialog::TestDialog(TComponent* owner, TFormClass formClass)
    : TBaseInstallDlg(owner), formClass_(std::move(formClass)) {
  // Uses the member, because the parameter has been moved from.
  RegisterPageClass(formClass_, this);
}

void TestCopyForm::UpdateStatus(TFileStatusParameter*, TDownloadStatusParameter*) { ++updates; }

void ClearRegistries() {
  while (PageClassCount() > 0) UnregisterPageClass(PageClassEntry(0));
  while (!DuringCopyFormClasses().empty()) UnregisterDuringCopyFormClass(DuringCopyFormClasses().front().get());
  while (!ChangeDiskFormClasses().empty()) UnregisterChangeDiskFormClass(ChangeDiskFormClasses().front().get());
}

std::unique_ptr<TComponent> MakeInstallFile() { return std::make_unique<TInstallFile>(nullptr); }
TObject* AsObject(TComponent* component) { return component; }

bool SharedArchiveAborted() { return SharedCompress().Abort; }
