// Scripted automation servers for tests: objects that write every call they receive as
// one line of a shared log and answer from a small script.
//
// Log lines:
//   Path.Name(arg, &arg, missing)   a method call (by-reference arguments marked "&",
//                                   omitted ones "missing")
//   Path.Name                       a property read without arguments
//   Path.Name := value              a property write
//   create Word.Basic / attach Word.Application [: failed | : not running]
//   release Path                    the last reference to an application object went
//   (messages)                      the application processed its messages (see
//                                   RecordMessagePump)
// A property read that returns an object (walking a dotted path) is marked as
// navigation: Calls() leaves those lines out, Lines() keeps everything. The path of an
// object reached that way is its parent's path and the member name
// ("Word.ActiveDocument.MailMerge").
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ole/Automation.h"

namespace ole_test {

class CallLog {
 public:
  void Add(std::string text, bool navigation = false) { entries_.push_back({std::move(text), navigation}); }
  // Every line.
  std::vector<std::string> Lines() const;
  // Every line but the property reads that walk to an object.
  std::vector<std::string> Calls() const;
  void Clear() { entries_.clear(); }
  std::size_t Size() const { return entries_.size(); }
  // Marks line `index` as a walk to an object.
  void MarkNavigation(std::size_t index) { entries_.at(index).navigation = true; }

 private:
  struct Entry {
    std::string text;
    bool navigation;
  };
  std::vector<Entry> entries_;
};

// What the objects of one server share: the log and the members that are to fail.
struct ServerScript {
  CallLog log;
  // Member names (any case) whose calls raise EOleException "<Name> failed".
  std::set<std::string> failing;
  bool Fails(std::string_view name) const;
};

class RecordingObject : public TDispatch, public std::enable_shared_from_this<RecordingObject> {
 public:
  using Handler = std::function<OleVariant(OleArgs& args)>;
  using PutHandler = std::function<void(const OleVariant& value)>;

  RecordingObject(std::shared_ptr<ServerScript> script, std::string path, bool logRelease = false)
      : script_(std::move(script)), path_(std::move(path)), logRelease_(logRelease) {}
  ~RecordingObject() override;

  // Answers method calls and property reads of `name` (any case).
  RecordingObject& On(const std::string& name, Handler handler);
  // Answers property writes of `name`.
  RecordingObject& OnPut(const std::string& name, PutHandler handler);
  // A new object below this one, sharing its log ("<path>.<name>").
  std::shared_ptr<RecordingObject> Child(const std::string& name) const;

  const std::string& Path() const { return path_; }
  OleVariant Invoke(std::string_view name, TInvokeKind kind, OleArgs& args) override;

 private:
  std::shared_ptr<ServerScript> script_;
  std::string path_;
  bool logRelease_;
  std::map<std::string, Handler> handlers_;   // by upper-cased name
  std::map<std::string, PutHandler> puts_;    // by upper-cased name
};

// Routes ProcessMessages into `log` as "(messages)" while it lives.
class RecordMessagePump {
 public:
  explicit RecordMessagePump(CallLog& log);
  ~RecordMessagePump();
  RecordMessagePump(const RecordMessagePump&) = delete;
  RecordMessagePump& operator=(const RecordMessagePump&) = delete;

 private:
  std::function<void()> previous_;
};

// A server installed under a program identifier for the life of the object. Another
// server installed under the same identifier meanwhile replaces it, and when either goes
// the identifier has no server.
template <typename Server>
class Installed {
 public:
  template <typename... A>
  explicit Installed(A&&... a) : server_(std::make_shared<Server>(std::forward<A>(a)...)) {
    RegisterOleServer(server_->ProgId(), server_);
  }
  ~Installed() { UnregisterOleServer(server_->ProgId()); }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;
  Server* operator->() const { return server_.get(); }
  Server& operator*() const { return *server_; }

 private:
  std::shared_ptr<Server> server_;
};

// The part every prefab server shares: its log, the start and attach behaviour.
class ScriptedServer : public TOleServerClass {
 public:
  ScriptedServer(std::string progId, std::string rootPath)
      : script(std::make_shared<ServerScript>()), progId_(std::move(progId)), rootPath_(std::move(rootPath)) {}

  const std::string& ProgId() const { return progId_; }
  CallLog& Log() { return script->log; }
  // Fails every call of member `name`.
  void Fail(const std::string& name) { script->failing.insert(name); }

  // A new instance is refused (the server is installed but does not start).
  bool startFails = false;
  // An instance runs before anyone asks: attaching finds one.
  bool running = false;
  // True while an application object handed out has not been released.
  bool Alive() const { return !app_.expired(); }

  TDispatchRef CreateInstance() override;
  TDispatchRef ActiveObject() override;

  std::shared_ptr<ServerScript> script;

 protected:
  // Builds the application object with its members.
  virtual std::shared_ptr<RecordingObject> MakeApplication() = 0;
  std::shared_ptr<RecordingObject> NewRoot() { return std::make_shared<RecordingObject>(script, rootPath_, true); }

 private:
  std::shared_ptr<RecordingObject> Application();
  std::string progId_;
  std::string rootPath_;
  std::weak_ptr<RecordingObject> app_;
};

// "Word.Basic": the macro commands of the older word processor on one object.
class WordBasicServer : public ScriptedServer {
 public:
  WordBasicServer() : ScriptedServer("Word.Basic", "WordBasic") {}
  std::string version = "7.0";          // AppInfo(2)
  std::vector<std::string> windows;     // open document windows
  std::string activeWindow;
  int mainDocumentType = 0;
  std::string dataSource;               // MailMergeDataSource(0)
  int mailMergeState = 0;               // MailMergeState(2)
  int mergeFieldCount = 0;              // CountMergeFields()
  bool visible = false;
  int newDocuments = 0;

 protected:
  std::shared_ptr<RecordingObject> MakeApplication() override;
};

// "Word.Application": the document object model of the newer word processor.
class Word97Server : public ScriptedServer {
 public:
  struct Document {
    std::string name;  // as the word processor shows it
    std::string path;  // the file it came from ("" for a new document)
    int mainDocumentType = 0;
    std::string dataSource;
    int suppressBlankLines = 0;  // as the document answers it
    int fieldCount = 0;
  };
  Word97Server() : ScriptedServer("Word.Application", "Word") {}
  bool visible = false;
  std::vector<Document> documents;
  int active = -1;                 // position in documents, -1 for none
  // Settings a merge made, as last written.
  int destination = -1;
  int firstRecord = 0, lastRecord = 0;
  // What an opened document answers (applied to each document Open or Add makes).
  Document opened;
  // The documents keep their own data source whatever OpenDataSource names.
  bool keepsDataSource = false;
  int newDocuments = 0;

 protected:
  std::shared_ptr<RecordingObject> MakeApplication() override;

 private:
  Document& Active();
};

// "WordPerfect.PerfectScript": the macro commands of the other word processor.
class PerfectScriptServer : public ScriptedServer {
 public:
  PerfectScriptServer() : ScriptedServer("WordPerfect.PerfectScript", "PerfectScript") {}
  std::vector<std::string> documents;  // names of the open documents
  int current = -1;                    // the current document
  int newDocuments = 0;

 protected:
  std::shared_ptr<RecordingObject> MakeApplication() override;
};

// The file name of `path` without its folder ('/' or '\' separate).
std::string FileNameOf(const std::string& path);

}  // namespace ole_test
