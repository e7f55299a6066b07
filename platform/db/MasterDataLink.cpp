// The master data link's reactions to the master's notifications.
#include "platform/db/MasterDataLink.h"

#include <algorithm>

#include "platform/core/Application.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"

// Turns the master's notifications into events for the detail. ActiveChanged resolves the field
// names to field pointers, and RecordChanged uses that list to decide which changes matter. Events
// are raised only while a detail exists and is active.
TMasterDataLink::~TMasterDataLink() {
  // The detail is being freed with this link: it must not hear of the link's end.
  OnMasterChange = nullptr;
  OnMasterDisable = nullptr;
  try {
    SetDataSource(nullptr);
  } catch (...) {
    // An exception must not leave a destructor, so it is handed to the application's handler.
    Application().HandleException();
  }
}

void TMasterDataLink::SetFieldNames(std::string_view names) {
  if (fieldNames_ == names) return;
  fieldNames_ = std::string(names);
  ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
  fields_.clear();
  if (Active() && DataSet() != nullptr) {
    std::vector<TField*> found;
    // Filled through a local list, so an unknown name that raises leaves fields_ empty and no
    // event fired.
    DataSet()->GetFieldList(found, fieldNames_);
    fields_ = std::move(found);
  }
  if (detail_ == nullptr || !detail_->Active() || detail_->ComponentState().Contains(csDestroying)) return;
  if (Active() && !fields_.empty()) {
    if (OnMasterChange) OnMasterChange(this);
  } else if (OnMasterDisable) {
    OnMasterDisable(this);
  }
}

void TMasterDataLink::CheckBrowseMode() {
  if (detail_ != nullptr && detail_->Active()) detail_->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* field) {
  // Edits made while the master is in dsSetKey are key entry, not a move to another record, so
  // they are ignored.
  if (DataSource() == nullptr || DataSource()->State() == dsSetKey) return;
  if (detail_ == nullptr || !detail_->Active() || fields_.empty() || !OnMasterChange) return;
  // A null field stands for the record as a whole and always notifies; a given field does so only
  // if it is one of the linked ones.
  if (field == nullptr || std::find(fields_.begin(), fields_.end(), field) != fields_.end()) {
    OnMasterChange(this);
  }
}
