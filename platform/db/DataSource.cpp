// Data sources: registration with the dataset and with the links, state tracking and
// passing the dataset's notifications on.
#include "platform/db/DataSource.h"

#include <algorithm>

#include "platform/core/Application.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataLink.h"
#include "platform/db/DataSet.h"

// Keeps state_ as the links' view of the dataset's state and relays the dataset's events, first to
// the links and then to the handlers. Attaching a dataset, enabling and deUpdateState all end in
// UpdateState, which notifies only when that view changes. Other events pass through DataEvent and
// are dropped while the view is inactive. Links point back at the data source, so destruction has
// to clear those pointers first.
TDataSource::~TDataSource() {
  Destroying();
  try {
    while (!dataLinks_.empty()) dataLinks_.back()->SetDataSource(nullptr);
    SetDataSet(nullptr);
  } catch (...) {
    // An exception must not leave a destructor, so it is reported here. The links still attached
    // are then unhooked by hand, without events, so that none keeps a pointer to the destroyed
    // object.
    Application().HandleException(this);
    for (TDataLink* link : dataLinks_) link->dataSource_ = nullptr;
    dataLinks_.clear();
    if (dataSet_ != nullptr) dataSet_->RemoveDataSource(this);
  }
}

// Climbs from dataset to its master source to that source's dataset. The step limit ends the walk
// on a ring that does not contain this source, and the answer is then false.
bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
  for (int guard = 0; dataSet != nullptr && guard < 10000; ++guard) {
    TDataSource* source = dataSet->GetDataSource();
    if (source == nullptr) return false;
    if (source == this) return true;
    dataSet = source->DataSet();
  }
  return false;
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet != nullptr && IsLinkedTo(dataSet)) DatabaseError(SCircularDataLink, this);
  if (dataSet_ != nullptr) {
    dataSet_->RemoveDataSource(this);
    RemoveFreeNotification(dataSet_);
  }
  dataSet_ = dataSet;
  if (dataSet_ != nullptr) {
    FreeNotification(dataSet_);
    dataSet_->AddDataSource(this);
  }
  UpdateState();
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The dataset detaches its data sources itself when it is freed; this only covers
  // a dataset freed while the data source is half set up.
  if (operation == opRemove && component == dataSet_) {
    // Cleared before UpdateState, which then computes dsInactive without asking the dying dataset
    // for its state.
    dataSet_ = nullptr;
    UpdateState();
  }
}

void TDataSource::SetEnabled(bool on) {
  enabled_ = on;
  UpdateState();
}

void TDataSource::Edit() {
  if (AutoEdit && dataSet_ != nullptr && state_ == dsBrowse) dataSet_->Edit();
}

void TDataSource::AddDataLink(TDataLink* link) {
  dataLinks_.push_back(link);
  link->dataSource_ = this;
  link->SetActive(state_ != dsInactive);
  link->UpdateEditing();
  if (dataSet_ != nullptr) dataSet_->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  dataLinks_.erase(std::remove(dataLinks_.begin(), dataLinks_.end(), link), dataLinks_.end());
  link->SetActive(false);
  link->dataSource_ = nullptr;
  if (dataSet_ != nullptr && !ComponentState().Contains(csDestroying)) dataSet_->UpdateBufferCount();
}

void TDataSource::UpdateState() {
  const TDataSetState now = (enabled_ && dataSet_ != nullptr) ? dataSet_->State() : dsInactive;
  if (now == state_) return;
  state_ = now;
  // A link's reaction may attach or detach links, so the loop runs over a copy and looks each link
  // up again before using its pointer. Links added meanwhile are not called in this pass.
  const std::vector<TDataLink*> links = dataLinks_;
  for (TDataLink* link : links) {
    if (std::find(dataLinks_.begin(), dataLinks_.end(), link) != dataLinks_.end()) {
      link->DataEvent(deUpdateState, nullptr, 0);
    }
  }
  if (OnStateChange) OnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent event, TField* field, int distance) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (state_ == dsInactive) return;
  const std::vector<TDataLink*> links = dataLinks_;
  for (TDataLink* link : links) {
    if (std::find(dataLinks_.begin(), dataLinks_.end(), link) != dataLinks_.end()) {
      link->DataEvent(event, field, distance);
    }
  }
  switch (event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      // A null field tells the handler that the change is not limited to one field.
      if (OnDataChange) OnDataChange(this, event == deFieldChange ? field : nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default: break;
  }
}
