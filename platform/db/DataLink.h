// The data link: what a data-aware control (or a master-detail link) sees of a dataset
// through a data source. It has a window of BufferCount records inside the dataset's
// buffer window: the dataset keeps as many buffers as its largest link asks for, and
// each link follows the dataset's active record, scrolling its own window only as far
// as needed to keep the active record inside it (the way a grid scrolls).
//
// Derived links override the notification hooks; the defaults pass everything on to
// RecordChanged(nullptr).
#pragma once

#include "platform/core/Object.h"
#include "platform/db/DBTypes.h"

class TDataSet;
class TDataSource;
class TField;

class TDataLink : public TObject {
 public:
  TDataLink() = default;
  ~TDataLink() override;
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;
  bool Active() const { return active_; }
  // True while the dataset is in edit or insert state (and the link is not read-only).
  bool Editing() const { return editing_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);

  int BufferCount() const { return bufferCount_; }
  // REQUIRES count >= 1 (smaller values count as 1).
  void SetBufferCount(int count);
  // Records in the link's window (at most BufferCount).
  int RecordCount() const;
  // The dataset's active record as a position in the link's window.
  int ActiveRecord() const;
  // Makes record index of the window the dataset's active record (for reading the
  // fields of each row); the caller restores the old value.
  void SetActiveRecord(int index);

  // Asks the data source to put the dataset into edit mode; true when editing.
  bool Edit();
  // Runs UpdateData (the control writes its pending edit into the field).
  void UpdateRecord();

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  // distance: how many records the link's window moved (positive: towards the end).
  virtual void DataSetScrolled(int distance);
  virtual void EditingChanged() {}
  virtual void FocusControl(TField*) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField*) {}
  virtual void UpdateData() {}

 private:
  friend class TDataSource;

  void DataEvent(TDataEvent event, TField* field, int distance);
  void SetActive(bool on);
  void UpdateEditing();
  void UpdateRange();

  TDataSource* dataSource_ = nullptr;
  int firstRecord_ = 0;
  int bufferCount_ = 1;
  bool active_ = false;
  bool editing_ = false;
  bool readOnly_ = false;
  bool updating_ = false;
};
