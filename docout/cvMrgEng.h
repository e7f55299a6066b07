// Mail merge engines: the base every word-processor engine derives from, the detection
// of the installed word processor, the comma-text merge data source and the one way
// merge errors are raised.
//
// An engine lives for one conversation with one word processor: the merge component
// creates it, hands it the dataset, the field list and the settings, connects it (which
// starts or attaches to the word processor and opens the merge document), writes the
// data source, runs the merge and disconnects. The word processors are automation
// servers reached by late-bound calls (platform/ole); the concrete engines are
// TWord95Merge, TWord97Merge and TWordPerfectMerge.
//
// The comma-text data source (".TXT") is one header line of the merged fields' display
// names and one line per record, each item quoted when it holds a blank, a control
// character, a comma or a double quote, lines ended by CR LF. It is written to a
// temporary file beside the target and renamed over it only when complete, so a cancel
// or a failure leaves the previous source as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Set.h"
#include "platform/core/StringList.h"
#include "platform/db/DataSet.h"
#include "platform/ole/OleVariant.h"

enum TWprType { wtUnknown, wtWord95, wtWord97, wtWordPerfect };
enum TWprDocType { dtOld, dtNew, dtTemplate };
enum TWprSourceType { stNew, stStatic, stRefreshed };
enum TWprMergeDest { umoPreview, umoPrint, umoDataOnly };
enum TWprMergeOption { moSuppressBlankLines, moRestrictRecords, moNoPageBreak, moKeepRunning };
using TWprMergeOptions = TSet<TWprMergeOption>;

// Progress of a data-source writer: -1 or -2 first (more than 50 records, or not), then
// 0, 10, 20 ... Setting `Continue` to false cancels the writing.
using TSourceUpdateEvent = std::function<void(int PercentDone, bool& Continue)>;
// Asked once per record before it is written; `Accept` starts true, false leaves the
// record out.
using TSelectRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;

// The text of the last merge error raised; Connect clears it.
const std::string& LastError();
// Stores `Msg` as the last merge error and raises Exception with it.
[[noreturn]] void RaiseMergeError(const std::string& Msg);

// The word processor behind a "Word.Basic" object, from the leading integer of its
// version text (AppInfo(2)): below 8 is wtWord95, 8 and above wtWord97; a text without
// a leading digit, or a failing call, is wtUnknown.
TWprType GetWordBasicVersion(const OleVariant& Server);
// The installed word processor: a "Word.Basic" server by its version, else a
// "WordPerfect.PerfectScript" server, else wtUnknown. Failures to create are swallowed;
// every object obtained is released before returning.
TWprType DetectWordProcessor();

// The comma-text line of `items`: joined by commas, an item holding a blank, a control
// character, a comma or a double quote enclosed in double quotes with inner quotes
// doubled; a line whose only item is empty is "\"\"".
std::string MergeCommaText(const std::vector<std::string>& items);

// Fills `Fields` with the comma-text items of the first line of the data source
// `FileName` (an empty file leaves it as it was). A missing file raises
// "The data Source <FileName> cannot be found"; a file that exists but cannot be read
// shows "The data Source <name> cannot be opened for examination. It may be in use by
// Word" in an information box and leaves `Fields` as it was.
void ReadTextFieldNames(const std::string& FileName, TStringList& Fields);

class TwprMerge : public TObject {
 public:
  TwprMerge() = default;
  // Releases the server object (the word processor is not told anything).
  ~TwprMerge() override;
  TwprMerge(const TwprMerge&) = delete;
  TwprMerge& operator=(const TwprMerge&) = delete;

  // Settings the merge component gives the engine directly.
  TDataSet* DataSet = nullptr;      // records to merge; not owned
  TStringList* Fields = nullptr;    // names of the fields to merge, in order; not owned
  OleVariant Server;                // the word processor's object; empty when none is held
  TWprSourceType SourceType = stNew;
  TWprMergeDest MergeDestination = umoPreview;
  TWprType WordType = wtUnknown;
  TWprMergeOptions Options;
  bool Connected = false;
  std::string SourceName;           // full path of the merge data source
  std::int32_t MergeFieldCount = 0; // columns written, or merge fields in the document
  std::int32_t RecordsWritten = 0;
  std::string DocName;              // full path of the merge document or template
  TWprDocType DocType = dtOld;
  std::string DocWindowName;        // the name the word processor shows the document under
  std::string ResultDocName;        // the document the merge produced
  bool AlreadyRunning = false;      // attached to a running word processor: never close it
  std::int32_t StartRecord = 0;     // 1-based record range with moRestrictRecords
  std::int32_t EndRecord = 0;
  TSourceUpdateEvent OnSourceUpdating;
  TSelectRecordEvent OnSelectRecord;

  // Starts or attaches to the word processor: 0 or more on success, negative on failure.
  virtual int StartServer();
  // Lets the word processor go (closing it unless it must keep running); returns 1.
  virtual int StopServer();
  // Opens the merge document in the word processor (nothing in data-only mode).
  virtual void OpenDocument();
  // Closes the merge and result documents unless the word processor keeps running.
  virtual void CloseDocument();
  // Writes the data source: records written, 0 when nothing was written (missing
  // settings, no column to write, cancelled at once), -1 when cancelled later, -2 when
  // the file could not be saved.
  virtual int WriteDataSource();
  // Runs the merge: 1 on success, -1 when nothing was merged.
  virtual int RunMerge();

  // True: starts the server (not in data-only mode) and opens the document; a failed
  // start raises through RaiseMergeError. False: closes the documents and stops the
  // server when one is held.
  void Connect(bool Value);
  // Stores the options; without moRestrictRecords the record range becomes 0.
  void SetOptions(TWprMergeOptions Value);
  void SetSourceName(std::string Value) { SourceName = std::move(Value); }
  void SetFields(TStringList* List) { Fields = List; }
  // Writes the data source unless it is to be kept (stStatic outside data-only mode);
  // returns and stores the writer's result, or 0 when nothing is written.
  int UpdateSource();

 protected:
  bool HasServer() const { return Server.IsObject(); }
  // The first progress call of every writer: false when it cancels.
  bool AnnounceWriting();

  // Keeps the dataset's controls disabled for one writing.
  class ControlsDisabled {
   public:
    explicit ControlsDisabled(TDataSet* ds) : ds_(ds) { ds_->DisableControls(); }
    ~ControlsDisabled() { ds_->EnableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

   private:
    TDataSet* ds_;
  };

  // Counts progress in tenths of the dataset's record count (the protocol every
  // data-source writer follows).
  class Progress {
   public:
    explicit Progress(int recordCount) : step_(recordCount * 0.1), increment_(step_) {}
    // After each record: reports the next tenth when `written` has passed the threshold.
    void After(int written, const TSourceUpdateEvent& handler, bool& Continue);

   private:
    double step_;
    double increment_;
    int percent_ = 0;
  };
};
