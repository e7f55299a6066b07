// The master data link: ties a detail dataset to the current record of a master
// dataset. FieldNames names master fields (";"-separated); while the link is active
// Fields holds them. The link reports through two events: OnMasterChange when the
// master moves to another record or one of the named fields changes, OnMasterDisable
// when the link stops (master closed, data source removed, field list emptied).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DataLink.h"

class TMasterDataLink : public TDataLink {
 public:
  using TNotifyEvent = std::function<void(TObject* sender)>;

  // detail: the dataset that follows the master; it is not owned.
  explicit TMasterDataLink(TDataSet* detail) : detail_(detail) {}
  ~TMasterDataLink() override;

  TDataSet* Detail() const { return detail_; }
  const std::string& FieldNames() const { return fieldNames_; }
  // A name that the master has no field for raises SFieldNotFound.
  void SetFieldNames(std::string_view names);
  const std::vector<TField*>& Fields() const { return fields_; }

  TNotifyEvent OnMasterChange;
  TNotifyEvent OnMasterDisable;

 protected:
  void ActiveChanged() override;
  // Lets the detail post or cancel its pending edit before the master moves.
  void CheckBrowseMode() override;
  void LayoutChanged() override { ActiveChanged(); }
  void RecordChanged(TField* field) override;

 private:
  TDataSet* detail_;
  std::string fieldNames_;
  std::vector<TField*> fields_;
};
