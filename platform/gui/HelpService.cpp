// The help service: the browser service and the current-service switch.
#include "platform/gui/HelpService.h"

#include <QDesktopServices>
#include <QUrl>
#include <filesystem>

#include "platform/core/Application.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/DialogService.h"

namespace {

// Opens help as a local page. HelpContext asks HelpService() for the installed service, or this
// one when none is set; this one finds the page with HelpPageOf, ignores the context and reports a
// missing page in a dialog.
class BrowserHelpService : public THelpService {
 public:
  void ShowHelp(const std::string& helpFile, int) override {
    const std::string page = HelpPageOf(helpFile);
    std::error_code error;
    // With an error code, exists returns false instead of throwing, so a path that cannot be
    // checked counts as missing.
    if (page.empty() || !std::filesystem::exists(page, error)) {
      MessageDlg("Unable to find the help file " + page, mtError, {mbOK});
      return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(AnsiToQString(page)));
  }
};

THelpService*& Current() {
  static THelpService* current = nullptr;
  return current;
}

}  // namespace

THelpService& HelpService() {
  static BrowserHelpService browser;
  THelpService* current = Current();
  return current != nullptr ? *current : browser;
}

THelpService* SetHelpService(THelpService* service) {
  THelpService* old = Current();
  Current() = service;
  return old;
}

void HelpContext(int context) { HelpService().ShowHelp(Application().HelpFile, context); }

// "app.hlp" gives "app.html", unless only "app.hlp" exists; when neither does, the ".html" name is
// returned.
std::string HelpPageOf(const std::string& helpFile) {
  if (helpFile.empty()) return {};
  std::filesystem::path page(helpFile);
  page.replace_extension(".html");
  // An installed program has its page under the help file's own name.
  std::error_code error;
  if (!std::filesystem::exists(page, error) && std::filesystem::exists(helpFile, error)) return helpFile;
  return page.string();
}
