// The data grid's link to its dataset: its window is the grid's visible rows, and it
// passes every notification of the dataset on to the grid.
#pragma once

#include "platform/db/DataLink.h"

class TDBGrid;

class TGridDataLink : public TDataLink {
 public:
  explicit TGridDataLink(TDBGrid& grid) : grid_(grid) {}

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int distance) override;
  void EditingChanged() override;
  void FocusControl(TField* field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;

 private:
  TDBGrid& grid_;
};
