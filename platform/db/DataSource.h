// The data source: the connection between one dataset and any number of data links
// (controls, master-detail links). It passes the dataset's notifications on to its
// links and offers them as events: the state changed, the data changed (a field, the
// record, the window), the controls should write their pending edits.
//
// A disabled data source reads as inactive to its links.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/db/DBTypes.h"

class TDataLink;
class TDataSet;
class TField;

class TDataSource : public TComponent {
 public:
  using TNotifyEvent = std::function<void(TObject* sender)>;
  using TDataChangeEvent = std::function<void(TObject* sender, TField* field)>;

  explicit TDataSource(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TDataSource() override;

  TDataSet* DataSet() const { return dataSet_; }
  // REQUIRES a dataset that does not follow this data source, directly or through
  // other links (EDatabaseError SCircularDataLink; nothing changes then).
  void SetDataSet(TDataSet* dataSet);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool AutoEdit = true;
  // The dataset's state as the links see it (inactive while disabled or unset).
  TDataSetState State() const { return state_; }
  // Puts the dataset into edit mode when AutoEdit allows and it is browsing.
  void Edit();
  // True when the data source belongs to dataSet's chain of masters.
  bool IsLinkedTo(TDataSet* dataSet) const;
  int LinkCount() const { return static_cast<int>(dataLinks_.size()); }

  TNotifyEvent OnStateChange;
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnUpdateData;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TDataSet;
  friend class TDataLink;

  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);
  void DataEvent(TDataEvent event, TField* field, int distance);
  void UpdateState();

  TDataSet* dataSet_ = nullptr;
  std::vector<TDataLink*> dataLinks_;
  bool enabled_ = true;
  TDataSetState state_ = dsInactive;
};
