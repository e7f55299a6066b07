// The merge component: the settings of a merge as properties, the choice of the engine
// for the word processor, connecting and merging, writing the data source, and finding
// which data source (and which fields) an existing merge document uses.
//
// Idle, the component holds no engine. Connecting detects the word processor when none
// is chosen, creates its engine (TWord95Merge, TWord97Merge or TWordPerfectMerge), hands
// it the settings and connects it; while connected only the options, the record range
// and the events may change. Merge connects when needed, runs the merge and always
// disconnects. Every error is raised through RaiseMergeError.
//
// The component is streamed (RegisterMergeClass): every property is written, none has a
// stored default, and its events name methods of the form's root.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "docout/cvMrgEng.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/StringList.h"

class TMerge : public TComponent {
 public:
  // The events hold a handler and, when read from a form, the name of the root's method.
  using TNotifyEvent = TEvent<void(TObject* Sender)>;
  using TSourceUpdateMethod = TEvent<void(int PercentDone, bool& Continue)>;
  using TSelectRecordMethod = TEvent<void(TDataSet* DataSet, bool& Accept)>;

  explicit TMerge(TComponent* owner = nullptr);
  // Frees the engine, if one exists, without talking to the word processor.
  ~TMerge() override;
  std::string_view ClassName() const override { return "TMerge"; }

  // "1.00" whatever is assigned.
  const std::string& About() const { return about_; }
  void SetAbout(std::string_view) {}
  // The names of the dataset fields to merge, in order (owned; the setter copies).
  TStringList& Fields() { return fields_; }
  const TStringList& Fields() const { return fields_; }
  void SetFields(const TStringList& Value);
  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* Value);
  TWprDocType DocType() const { return docType_; }
  void SetDocType(TWprDocType Value);
  TWprSourceType SourceType() const { return sourceType_; }
  void SetSourceType(TWprSourceType Value);
  TWprType WordProcessor() const { return wordProcessor_; }
  void SetWordProcessor(TWprType Value);
  const std::string& SourceName() const { return sourceName_; }
  void SetSourceName(const std::string& Value);
  const std::string& DocName() const { return docName_; }
  void SetDocName(const std::string& Value);
  TWprMergeDest MergeDestination() const { return mergeDestination_; }
  void SetMergeDestination(TWprMergeDest Value);
  // May change while connected: the engine takes the new options at once.
  TWprMergeOptions MergeOptions() const { return mergeOptions_; }
  void SetMergeOptions(TWprMergeOptions Value);
  std::int32_t MergeStartRecord = 0;
  std::int32_t MergeEndRecord = 0;

  TSourceUpdateMethod OnSourceUpdating;
  TSelectRecordMethod OnSelectRecord;
  TNotifyEvent BeforeUpdateSource;
  TNotifyEvent AfterUpdateSource;

  bool GetConnected() const { return connected_; }
  // True: detects the word processor when none is chosen ("Unable to connect - no valid
  // word processor found"), creates and connects its engine; a failed connection stops
  // a server it started, frees the engine and raises. False: disconnects the engine
  // and frees it whatever happens.
  void SetConnected(bool Value);
  // Connects if needed, runs the merge and disconnects in every case: 1 on success, -1
  // when nothing was merged.
  int Merge();
  // Writes the data source: records written, 0 when nothing was written, -1 when
  // cancelled, -2 when the file could not be saved. Needs a chosen word processor
  // ("Unable to create merge data source - no valid word processor specified"). A
  // connected component writes through its engine and stays connected.
  int CreateDataSource();
  // Finds the data source of DocName, loads its field names and takes it as SourceName:
  // 1, or -1 when there is none.
  int FindSourceFields();
  // Loads the field names of the data source FileName (".TXT" for the Word engines,
  // ".DAT" for WordPerfect; "Unable to process the source file type: <name>" else).
  void LoadSourceFields(const std::string& FileName);
  // The data source file named inside the merge document DocName, or "" when none is
  // found (every problem gives "").
  std::string FindDocDataSource(const std::string& DocName, TWprType WordProcessor);

  // Frees the component (with its field list and engine).
  void Release() { delete this; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void CheckNotConnected() const;
  std::unique_ptr<TwprMerge> CreateEngine() const;
  void ReadDatFieldNames(const std::string& FileName);

  std::string about_ = "1.00";
  TStringList fields_;
  TDataSet* dataSet_ = nullptr;
  TWprDocType docType_ = dtOld;
  TWprSourceType sourceType_ = stNew;
  TWprType wordProcessor_ = wtUnknown;
  std::string sourceName_;
  std::string docName_;
  TWprMergeDest mergeDestination_ = umoPreview;
  TWprMergeOptions mergeOptions_{moKeepRunning};
  std::unique_ptr<TwprMerge> engine_;
  bool connected_ = false;
};

// Registers TMerge and its properties, in their streaming order, with the class registry
// (once per process; later calls do nothing).
void RegisterMergeClass();
