// The recording objects and the prefab word-processor servers.
#include "RecordingServer.h"

#include <algorithm>

#include "platform/core/Cp1252.h"
#include "platform/shell/MessagePump.h"

namespace ole_test {

// Implements the call log, the objects that record and answer calls, and three word-processor
// servers that keep a small document model. CreateInstance and ActiveObject get a root object from
// the server's MakeApplication; calls on it reach RecordingObject::Invoke, which finds the
// handler, logs the line, raises a scripted failure or runs the handler. Handlers capture the
// server by plain pointer and work on its public fields, so a server must outlive the objects it
// hands out. Objects below the root are built anew on each read, which is why lasting state sits
// in the server.
std::vector<std::string> CallLog::Lines() const {
  std::vector<std::string> lines;
  for (const Entry& e : entries_) lines.push_back(e.text);
  return lines;
}

std::vector<std::string> CallLog::Calls() const {
  std::vector<std::string> lines;
  for (const Entry& e : entries_) {
    if (!e.navigation) lines.push_back(e.text);
  }
  return lines;
}

// Scans the whole set because it is ordered with case, so a lookup by key would miss a name
// spelled differently.
bool ServerScript::Fails(std::string_view name) const {
  return std::any_of(failing.begin(), failing.end(), [&](const std::string& f) { return AnsiSameText(f, name); });
}

RecordingObject::~RecordingObject() {
  // Only roots made by NewRoot set logRelease_, so child objects go silently. The script is
  // shared, so the log still exists here even if the server is gone.
  if (logRelease_) script_->log.Add("release " + path_);
}

RecordingObject& RecordingObject::On(const std::string& name, Handler handler) {
  handlers_[AnsiUpperCase(name)] = std::move(handler);
  return *this;
}

RecordingObject& RecordingObject::OnPut(const std::string& name, PutHandler handler) {
  puts_[AnsiUpperCase(name)] = std::move(handler);
  return *this;
}

// The parent keeps no reference to the new object, and it starts without handlers; the caller adds
// them and hands it on.
std::shared_ptr<RecordingObject> RecordingObject::Child(const std::string& name) const {
  return std::make_shared<RecordingObject>(script_, path_ + "." + name);
}

// Method calls and property reads share one handler table, while writes have their own. An unknown
// name throws before anything is logged; a scripted failure throws after its line is logged but
// before the handler can change any state.
OleVariant RecordingObject::Invoke(std::string_view name, TInvokeKind kind, OleArgs& args) {
  const std::string key = AnsiUpperCase(name);
  std::string line = path_ + "." + std::string(name);
  if (kind == ikPropertyPut) {
    auto it = puts_.find(key);
    if (it == puts_.end() || args.size() != 1) throw EOleError("Unknown name: " + std::string(name));
    script_->log.Add(line + " := " + OleArgText(args[0]));
    if (script_->Fails(name)) throw EOleException(std::string(name) + " failed");
    it->second(args[0].Value());
    return OleVariant();
  }
  auto it = handlers_.find(key);
  if (it == handlers_.end()) throw EOleError("Unknown name: " + std::string(name));
  // A method always gets brackets, as in "Echo.Child.Ping()"; a property read gets them only when
  // it has arguments, so a plain one stays "Echo.Name".
  if (kind == ikMethod || !args.empty()) {
    line += "(";
    for (std::size_t i = 0; i < args.size(); ++i) line += (i > 0 ? ", " : "") + OleArgText(args[i]);
    line += ")";
  }
  // Remembers this call's position, since the handler may add lines of its own and the last line
  // would then be the wrong one to mark.
  const std::size_t at = script_->log.Size();
  script_->log.Add(line);
  if (script_->Fails(name)) throw EOleException(std::string(name) + " failed");
  OleVariant result = it->second(args);
  // Only property reads count as navigation; a method that returns an object stays in Calls().
  if (kind == ikPropertyGet && result.IsObject()) script_->log.MarkNavigation(at);
  return result;
}

// Keeps the pump it replaces and puts it back on destruction, so nested recorders must end in
// reverse order. The log is captured by reference and must outlive this object.
RecordMessagePump::RecordMessagePump(CallLog& log)
    : previous_(SetMessagePump([&log] { log.Add("(messages)"); })) {}

RecordMessagePump::~RecordMessagePump() { SetMessagePump(previous_); }

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::shared_ptr<RecordingObject> ScriptedServer::Application() {
  std::shared_ptr<RecordingObject> app = MakeApplication();
  // Held weakly, so the caller's last reference really ends the object and Alive() can tell.
  app_ = app;
  running = true;
  return app;
}

TDispatchRef ScriptedServer::CreateInstance() {
  if (startFails) {
    Log().Add("create " + progId_ + ": failed");
    throw EOleSysError("Server execution failed", static_cast<std::int32_t>(0x80080005u));
  }
  Log().Add("create " + progId_);
  return Application();
}

TDispatchRef ScriptedServer::ActiveObject() {
  if (!running) {
    Log().Add("attach " + progId_ + ": not running");
    // A null result means that no instance is running; GetActiveOleObject reports it as "Operation
    // unavailable".
    return nullptr;
  }
  Log().Add("attach " + progId_);
  // Hands out the existing application while someone still holds it. Otherwise, as when a test set
  // running itself, a new one is built.
  if (auto app = app_.lock()) return app;
  return Application();
}

namespace {

OleVariant None(OleArgs&) { return OleVariant(); }

// An omitted trailing argument reads as empty text, and as 0 in Number below, so handlers need no
// count checks.
std::string Text(const OleArgs& args, std::size_t i) { return i < args.size() ? args[i].Value().AsString() : ""; }

std::int32_t Number(const OleArgs& args, std::size_t i) { return i < args.size() ? args[i].Value().AsInteger() : 0; }

}  // namespace

// ---- Word.Basic ----

std::shared_ptr<RecordingObject> WordBasicServer::MakeApplication() {
  auto app = NewRoot();
  // The handlers below capture this helper by value, as the local one ends with this function.
  auto open = [this](const std::string& name) {
    windows.push_back(name);
    activeWindow = name;
  };
  auto close = [this](const std::string& name) {
    // FileClose passes activeWindow itself as name, so the removal has to finish before
    // activeWindow is assigned. The window opened last among those left then becomes active.
    windows.erase(std::remove(windows.begin(), windows.end(), name), windows.end());
    activeWindow = windows.empty() ? "" : windows.back();
  };
  app->On("AppInfo", [this](OleArgs&) { return OleVariant(version); })
      .On("FileNewDefault", [this, open](OleArgs&) {
        open("Document" + std::to_string(++newDocuments));
        return OleVariant();
      })
      .On("FileNew", [this, open](OleArgs&) {
        open("Document" + std::to_string(++newDocuments));
        return OleVariant();
      })
      .On("FileOpen", [open](OleArgs& a) {
        open(FileNameOf(Text(a, 0)));
        return OleVariant();
      })
      .On("WindowName", [this](OleArgs&) { return OleVariant(activeWindow); })
      .On("MailMergeOpenDataSource", [this](OleArgs& a) {
        dataSource = Text(a, 0);
        return OleVariant();
      })
      .On("MailMergeState", [this](OleArgs&) { return OleVariant(mailMergeState); })
      .On("MailMergeDataSource", [this](OleArgs&) { return OleVariant(dataSource); })
      .On("CountMergeFields", [this](OleArgs&) { return OleVariant(mergeFieldCount); })
      .On("MailMergeMainDocumentType", [this](OleArgs& a) {
        // One command both reads and writes: without arguments it answers the type, with one it
        // sets it.
        if (a.empty()) return OleVariant(mainDocumentType);
        mainDocumentType = Number(a, 0);
        return OleVariant();
      })
      .On("MailMerge", None)
      .On("MailMergeToDoc", [open](OleArgs&) {
        open("Form Letters1");
        return OleVariant();
      })
      .On("MailMergeToPrinter", None)
      .On("AppShow", [this](OleArgs&) {
        visible = true;
        return OleVariant();
      })
      .On("AppClose", [this](OleArgs&) {
        running = false;
        return OleVariant();
      })
      .On("Activate", [this](OleArgs& a) {
        const std::string name = Text(a, 0);
        for (const std::string& w : windows) {
          // Accepts a full path as well as a window name, so "C:\DOCS\A.DOC" selects the window
          // "A.DOC". Without a match the active window stays as it was.
          if (w == name || w == FileNameOf(name)) activeWindow = w;
        }
        return OleVariant();
      })
      .On("FileClose", [this, close](OleArgs&) {
        close(activeWindow);
        return OleVariant();
      });
  return app;
}

// ---- Word.Application ----

Word97Server::Document& Word97Server::Active() {
  // Covers both -1 (no document) and a position past the end, so the handlers that go through here
  // raise an automation error instead of indexing outside the list.
  if (active < 0 || active >= static_cast<int>(documents.size())) {
    throw EOleException("This command is not available because no document is open.");
  }
  return documents[static_cast<std::size_t>(active)];
}

std::shared_ptr<RecordingObject> Word97Server::MakeApplication() {
  auto app = NewRoot();
  auto add = [this](Document d) {
    documents.push_back(std::move(d));
    active = static_cast<int>(documents.size()) - 1;
  };
  app->On("Visible", [this](OleArgs&) { return OleVariant(visible); })
      .OnPut("Visible", [this](const OleVariant& v) { visible = v.AsBoolean(); })
      .On("Quit", [this](OleArgs&) {
        running = false;
        return OleVariant();
      })
      .On("Activate", None);
  // The handlers live inside app, so they hold it weakly to avoid a cycle; the same pattern
  // repeats for each nested object below.
  std::weak_ptr<RecordingObject> weakApp = app;
  app->On("Documents", [this, weakApp, add](OleArgs&) {
    auto docs = weakApp.lock()->Child("Documents");
    docs->On("Add", [this, add](OleArgs& a) {
          // Starts from the preset in opened, so a test can decide the field count or merge type
          // of documents before they exist; only name and path are replaced.
          Document d = opened;
          d.name = "Document" + std::to_string(++newDocuments);
          d.path.clear();
          (void)a;
          add(d);
          return OleVariant();
        })
        .On("Open", [this, add](OleArgs& a) {
          Document d = opened;
          d.path = Text(a, 0);
          d.name = FileNameOf(d.path);
          add(d);
          return OleVariant();
        });
    std::weak_ptr<RecordingObject> weakDocs = docs;
    docs->On("Item", [this, weakDocs](OleArgs& a) {
      const std::string key = Text(a, 0);
      int found = -1;
      for (std::size_t i = 0; i < documents.size(); ++i) {
        // Matches the shown name or the full path; if several documents match, the last one wins.
        if (documents[i].name == key || documents[i].path == key) found = static_cast<int>(i);
      }
      if (found < 0) throw EOleException("The requested member of the collection does not exist.");
      auto item = weakDocs.lock()->Child("Item");
      item->On("Activate", [this, found](OleArgs&) {
        // found is a position taken when Item was read, so it holds only while no earlier document
        // is removed.
        active = found;
        return OleVariant();
      });
      return OleVariant(TDispatchRef(item));
    });
    return OleVariant(TDispatchRef(docs));
  });
  app->On("ActiveDocument", [this, weakApp](OleArgs&) {
    // Called only for its exception: with no document open, reading ActiveDocument fails here. The
    // handlers below ask again on each call, so they follow whichever document is active then.
    Active();
    auto doc = weakApp.lock()->Child("ActiveDocument");
    doc->On("Name", [this](OleArgs&) { return OleVariant(Active().name); })
        .On("Close", [this](OleArgs&) {
          documents.erase(documents.begin() + active);
          // The last remaining document becomes active, or -1 when none is left: closing the first
          // of three leaves 1.
          active = static_cast<int>(documents.size()) - 1;
          return OleVariant();
        });
    std::weak_ptr<RecordingObject> weakDoc = doc;
    doc->On("MailMerge", [this, weakDoc](OleArgs&) {
      auto mm = weakDoc.lock()->Child("MailMerge");
      mm->On("OpenDataSource", [this](OleArgs& a) {
            if (!keepsDataSource) Active().dataSource = Text(a, 0);
            return OleVariant();
          })
          .On("SuppressBlankLines", [this](OleArgs&) { return OleVariant(Active().suppressBlankLines); })
          .OnPut("SuppressBlankLines", [this](const OleVariant& v) { Active().suppressBlankLines = v.AsInteger(); })
          .On("MainDocumentType", [this](OleArgs&) { return OleVariant(Active().mainDocumentType); })
          .OnPut("MainDocumentType", [this](const OleVariant& v) { Active().mainDocumentType = v.AsInteger(); })
          .OnPut("Destination", [this](const OleVariant& v) { destination = v.AsInteger(); })
          .On("Execute", [this](OleArgs&) {
            Document result;
            // Shares its counter with Documents.Add, so a merge after "Document1" makes "Form
            // Letters2". The number is used up even when no document is added.
            result.name = "Form Letters" + std::to_string(++newDocuments);
            // Only destination 0 yields a result document, which becomes active; other values, the
            // initial -1 included, leave the list alone.
            if (destination == 0) {
              documents.push_back(result);
              active = static_cast<int>(documents.size()) - 1;
            }
            return OleVariant();
          });
      std::weak_ptr<RecordingObject> weakMm = mm;
      mm->On("DataSource", [this, weakMm](OleArgs&) {
        // Name belongs to the active document, but the record limits are kept once on the server,
        // so they can still be read after a merge has made its result active.
        auto ds = weakMm.lock()->Child("DataSource");
        ds->On("Name", [this](OleArgs&) { return OleVariant(Active().dataSource); })
            .OnPut("FirstRecord", [this](const OleVariant& v) { firstRecord = v.AsInteger(); })
            .OnPut("LastRecord", [this](const OleVariant& v) { lastRecord = v.AsInteger(); });
        return OleVariant(TDispatchRef(ds));
      });
      mm->On("Fields", [this, weakMm](OleArgs&) {
        auto fields = weakMm.lock()->Child("Fields");
        fields->On("Count", [this](OleArgs&) { return OleVariant(Active().fieldCount); });
        return OleVariant(TDispatchRef(fields));
      });
      return OleVariant(TDispatchRef(mm));
    });
    return OleVariant(TDispatchRef(doc));
  });
  return app;
}

// ---- WordPerfect.PerfectScript ----

std::shared_ptr<RecordingObject> PerfectScriptServer::MakeApplication() {
  auto app = NewRoot();
  auto open = [this](const std::string& name) {
    documents.push_back(name);
    current = static_cast<int>(documents.size()) - 1;
  };
  app->On("AppMinimize", None)
      .On("AppRestore", None)
      .On("ExitWordPerfect", [this](OleArgs&) {
        // This command alone clears running; Quit is accepted without effect, so attaching still
        // works after it.
        running = false;
        return OleVariant();
      })
      .On("Quit", None)
      .On("FileNew", [this, open](OleArgs&) {
        open("Document" + std::to_string(++newDocuments));
        return OleVariant();
      })
      .On("FileOpen", [open](OleArgs& a) {
        // Keeps the path as given, unlike the Word.Basic server, so envName answers the whole
        // path.
        open(Text(a, 0));
        return OleVariant();
      })
      .On("TemplateSelect", [this, open](OleArgs&) {
        open("Document" + std::to_string(++newDocuments));
        return OleVariant();
      })
      .On("envNumberOpenDocuments", [this](OleArgs&) { return OleVariant(static_cast<std::int32_t>(documents.size())); })
      .On("envName", [this](OleArgs&) {
        return OleVariant(current >= 0 ? documents[static_cast<std::size_t>(current)] : std::string());
      })
      .On("DocNext", [this](OleArgs&) {
        // Wraps from the last document to the first: with three open, 2 goes to 0. The check for
        // an empty list prevents a remainder by zero.
        if (!documents.empty()) current = (current + 1) % static_cast<int>(documents.size());
        return OleVariant();
      })
      .On("CloseNoSave", [this](OleArgs&) {
        if (current >= 0) documents.erase(documents.begin() + current);
        // The first document becomes current after a close, whichever one was closed; -1 marks an
        // empty list.
        current = documents.empty() ? -1 : 0;
        return OleVariant();
      })
      .On("MergeFormDlg", None)
      .On("MergeSelect", None)
      .On("MergeBlankField", None)
      .On("MergePageBreak", None)
      .On("MergeRun", [open](OleArgs&) {
        open("Merge Result");
        return OleVariant();
      });
  return app;
}

}  // namespace ole_test
