// Data links: joining a data source, following the dataset's state and active record,
// and the link's own window of records.
#include "platform/db/DataLink.h"

#include <algorithm>

#include "platform/core/Application.h"
#include "platform/core/ScopeExit.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"

TDataLink::~TDataLink() {
  if (dataSource_ != nullptr) {
    // Only this class's part remains: detach without running derived hooks.
    TDataSource* source = dataSource_;
    source->dataLinks_.erase(std::remove(source->dataLinks_.begin(), source->dataLinks_.end(), this),
                             source->dataLinks_.end());
    dataSource_ = nullptr;
    try {
      if (source->DataSet() != nullptr) source->DataSet()->UpdateBufferCount();
    } catch (...) {
      Application().HandleException();
    }
  }
}

TDataSet* TDataLink::DataSet() const { return dataSource_ != nullptr ? dataSource_->DataSet() : nullptr; }

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == dataSource_) return;
  if (dataSource_ != nullptr) dataSource_->RemoveDataLink(this);
  if (source != nullptr) source->AddDataLink(this);
}

void TDataLink::SetReadOnly(bool on) {
  readOnly_ = on;
  UpdateEditing();
}

void TDataLink::SetBufferCount(int count) {
  count = std::max(count, 1);
  if (count == bufferCount_) return;
  bufferCount_ = count;
  if (TDataSet* ds = DataSet()) ds->UpdateBufferCount();
  if (active_) UpdateRange();
}

int TDataLink::RecordCount() const {
  if (!active_) return 0;
  const TDataSet* ds = DataSet();
  return std::clamp(ds->recordCount_ - firstRecord_, 0, bufferCount_);
}

int TDataLink::ActiveRecord() const {
  if (!active_) return 0;
  return DataSet()->activeRecord_ - firstRecord_;
}

void TDataLink::SetActiveRecord(int index) {
  if (active_) DataSet()->SetActiveRecord(firstRecord_ + index);
}

bool TDataLink::Edit() {
  if (!readOnly_ && dataSource_ != nullptr) dataSource_->Edit();
  return editing_;
}

void TDataLink::UpdateRecord() {
  updating_ = true;
  const TScopeExit done([this] { updating_ = false; });
  UpdateData();
}

void TDataLink::DataSetScrolled(int) { DataSetChanged(); }

void TDataLink::SetActive(bool on) {
  if (on == active_) return;
  active_ = on;
  firstRecord_ = 0;
  if (on) UpdateRange();
  ActiveChanged();
}

void TDataLink::UpdateEditing() {
  const TDataSetState state = dataSource_ != nullptr ? dataSource_->State() : dsInactive;
  const bool now = !readOnly_ && (state == dsEdit || state == dsInsert);
  if (now == editing_) return;
  editing_ = now;
  EditingChanged();
}

void TDataLink::UpdateRange() {
  const TDataSet* ds = DataSet();
  if (ds == nullptr) return;
  const int lowest = std::max(0, ds->activeRecord_ - bufferCount_ + 1);
  const int highest = std::max(lowest, ds->activeRecord_);
  firstRecord_ = std::clamp(firstRecord_, lowest, highest);
  // Show as many of the dataset's records as fit: no empty rows at the end while
  // records before the window could fill them.
  if (firstRecord_ + bufferCount_ > ds->recordCount_) {
    firstRecord_ = std::clamp(ds->recordCount_ - bufferCount_, lowest, highest);
  }
}

void TDataLink::DataEvent(TDataEvent event, TField* field, int distance) {
  switch (event) {
    case deUpdateState:
      SetActive(dataSource_->State() != dsInactive);
      UpdateEditing();
      break;
    case deFieldChange:
    case deRecordChange:
      if (!updating_) RecordChanged(field);
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      // The dataset moved its buffers by distance; the old top of the window is now
      // at firstRecord_ + distance, and the window follows the active record from there.
      const int oldTop = firstRecord_ + distance;
      firstRecord_ = oldTop;
      UpdateRange();
      if (event == deDataSetScroll) {
        DataSetScrolled(firstRecord_ - oldTop);
      } else if (event == deLayoutChange) {
        LayoutChanged();
      } else {
        DataSetChanged();
      }
      break;
    }
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: FocusControl(field); break;
    default: break;
  }
}
