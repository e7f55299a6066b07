// The program's help, behind one replaceable service.
//
// The help file of the application object names the help; its contents are an HTML
// page kept beside it under the same name with the extension ".html", which the
// installed service opens with the desktop's browser. A test installs a recording
// service and sees each request (file and context) without a browser.
#pragma once

#include <string>
#include <vector>

class THelpService {
 public:
  virtual ~THelpService() = default;
  // Shows the help of helpFile at context (0: its contents page).
  virtual void ShowHelp(const std::string& helpFile, int context) = 0;
};

// The service in use (the browser service unless one was installed).
THelpService& HelpService();
// Installs service (not owned; null restores the browser service); returns the old one.
THelpService* SetHelpService(THelpService* service);

// Help of the application's help file at context.
void HelpContext(int context);

// The page the browser service opens for a help file: its extension replaced by ".html",
// or, where no such page is but the help file is, the help file itself (the setup installs
// the page under the help file's name).
std::string HelpPageOf(const std::string& helpFile);

// Records every request; installed for its lifetime.
class RecordingHelpService : public THelpService {
 public:
  struct Request {
    std::string helpFile;
    int context;
  };
  RecordingHelpService() : previous_(SetHelpService(this)) {}
  ~RecordingHelpService() override { SetHelpService(previous_); }
  RecordingHelpService(const RecordingHelpService&) = delete;
  RecordingHelpService& operator=(const RecordingHelpService&) = delete;

  void ShowHelp(const std::string& helpFile, int context) override { requests.push_back({helpFile, context}); }
  std::vector<Request> requests;

 private:
  THelpService* previous_;
};
