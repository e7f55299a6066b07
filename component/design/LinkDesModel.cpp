// The link designer's lists, commands and result.
#include "component/design/LinkDesModel.h"

#include <algorithm>

#include "component/Sandrovel.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"

namespace {

// Pairs the fields of a detail index with master fields and turns the pairs into one ";"-separated
// text. InitForm must run first, since choosing an index and pressing OK both work through the
// dataset pointer it stores. The joins drive the rest: each command that edits them then calls
// UpdateForm, which derives the two lists of free fields and repairs the selections. PressOk reads
// the joins against the dataset's own index and stores a result once every check has passed.
std::vector<std::string> NamesOf(const std::vector<TField*>& fields) {
  std::vector<std::string> names;
  for (const TField* f : fields) names.push_back(f->FieldName());
  return names;
}

// SInvalidLinkOrder must keep its "%s": without it find returns npos and replace throws
// std::out_of_range in place of the intended message.
std::string InvalidLinkOrder(const std::string& field) {
  std::string text = SInvalidLinkOrder;
  text.replace(text.find("%s"), 2, field);
  return text;
}

}  // namespace

std::vector<std::string> SplitFieldNames(const std::string& names) {
  std::vector<std::string> parts;
  std::string::size_type from = 0;
  // The bound is <= so that an empty last part is still visited and dropped: "A;B;" has size 4 and
  // gives A and B, then from = 4 yields an empty part and from = 5 ends the loop.
  while (from <= names.size()) {
    const auto end = std::min(names.find(';', from), names.size());
    std::string part = Trim(names.substr(from, end - from));
    if (!part.empty()) parts.push_back(std::move(part));
    from = end + 1;
  }
  return parts;
}

void TLinkDesModel::InitForm(const std::vector<TField*>& masterFields,
                             const std::vector<TField*>& detailFields, TSandrovel& dataset) {
  dataset_ = &dataset;
  result_.clear();
  okPressed_ = false;
  masterFields_.clear();
  TDataSource* source = dataset.MasterSource();
  // The list on offer comes from the master dataset itself; the masterFields argument supplies
  // just the initial joins.
  if (source != nullptr && source->DataSet() != nullptr) {
    masterFields_ = NamesOf(source->DataSet()->Fields().List());
  }
  offered_ = NamesOf(detailFields);

  dataset.UpdateIndexDefs();
  const TIndexDefs& defs = dataset.IndexDefs();
  indexItems_ = {SPrimaryIndexItem};
  // Item 0 stands for definition 0 under a fixed caption, so names are added from 1 on and item i
  // keeps matching defs[i], which ChooseIndex relies on.
  for (int i = 1; i < defs.Count(); ++i) indexItems_.push_back(defs[i].Name());
  indexSelected_ = 0;
  const std::string current = dataset.GetIndexName();
  for (int i = 0; i < defs.Count(); ++i) {
    if (defs[i].Name() == current) {
      indexSelected_ = i;
      break;
    }
  }

  joins_.clear();
  const std::vector<std::string> master = NamesOf(masterFields);
  // Pairs by position up to the shorter list: with offered fields A, B, C and one master field X,
  // A is joined to X while B and C stay on offer.
  for (std::size_t k = 0; k < master.size() && k < offered_.size(); ++k) {
    joins_.push_back({offered_[k], master[k]});
  }
  joinSelected_ = -1;
  UpdateForm();
}

std::vector<std::string> TLinkDesModel::JoinItems() const {
  std::vector<std::string> items;
  for (const TJoin& j : joins_) items.push_back(j.Detail + SJoinArrow + j.Master);
  return items;
}

// Names are compared without regard to case, so a join on "custno" also takes "CustNo" off the
// offered list.
bool TLinkDesModel::DetailJoined(const std::string& name) const {
  return std::any_of(joins_.begin(), joins_.end(), [&](const TJoin& j) { return SameText(j.Detail, name); });
}

bool TLinkDesModel::MasterJoined(const std::string& name) const {
  return std::any_of(joins_.begin(), joins_.end(), [&](const TJoin& j) { return SameText(j.Master, name); });
}

void TLinkDesModel::UpdateForm() {
  masterItems_.clear();
  for (const std::string& m : masterFields_) {
    if (!MasterJoined(m)) masterItems_.push_back(m);
  }
  detailItems_.clear();
  for (const std::string& d : offered_) {
    if (!DetailJoined(d)) detailItems_.push_back(d);
  }
  // Refilled lists lose their selection; the join list keeps a valid one.
  detailSelected_ = detailItems_.empty() ? -1 : 0;
  masterSelected_ = masterItems_.empty() ? -1 : 0;
  // After Add the old position still means the same join, because new joins go to the end. The -1
  // set by Delete and Clear moves the selection to the first join left, if there is one.
  if (joinSelected_ < 0 || joinSelected_ >= static_cast<int>(joins_.size())) {
    joinSelected_ = joins_.empty() ? -1 : 0;
  }
}

void TLinkDesModel::SelectDetail(int item) {
  detailSelected_ = item >= 0 && item < static_cast<int>(detailItems_.size()) ? item : -1;
}

void TLinkDesModel::SelectMaster(int item) {
  masterSelected_ = item >= 0 && item < static_cast<int>(masterItems_.size()) ? item : -1;
}

void TLinkDesModel::SelectJoin(int item) {
  joinSelected_ = item >= 0 && item < static_cast<int>(joins_.size()) ? item : -1;
}

void TLinkDesModel::Add() {
  if (!AddEnabled()) return;
  joins_.push_back({detailItems_[detailSelected_], masterItems_[masterSelected_]});
  UpdateForm();
}

void TLinkDesModel::Delete() {
  if (!DeleteEnabled()) return;
  joins_.erase(joins_.begin() + joinSelected_);
  joinSelected_ = -1;
  UpdateForm();
}

void TLinkDesModel::Clear() {
  joins_.clear();
  joinSelected_ = -1;
  UpdateForm();
}

void TLinkDesModel::ChooseIndex(int item) {
  if (item < 0 || item >= static_cast<int>(indexItems_.size())) return;
  indexSelected_ = item;
  const TIndexDefs& defs = dataset_->IndexDefs();
  // Item 0 is listed even when the dataset has no index definitions, hence the separate check
  // against defs.Count(); nothing is offered then.
  offered_ = item < defs.Count() ? SplitFieldNames(defs[item].Fields()) : std::vector<std::string>{};
  joins_.clear();
  joinSelected_ = -1;
  UpdateForm();
}

void TLinkDesModel::PressOk() {
  okPressed_ = false;
  const std::vector<std::string> indexFields = SplitFieldNames(dataset_->getIndexFields());
  const std::size_t n = joins_.size();
  std::string result;
  // Walks the index order, not the join order: with index fields A;B and joins B -> Y, A -> X the
  // result is "X;Y". Joins on A and C of an index A;B;C are refused at k = 1, naming B. With no
  // joins the result is empty and accepted.
  for (std::size_t k = 0; k < n && k < indexFields.size(); ++k) {
    const auto join = std::find_if(joins_.begin(), joins_.end(),
                                   [&](const TJoin& j) { return SameText(j.Detail, indexFields[k]); });
    if (join == joins_.end()) throw Exception(InvalidLinkOrder(indexFields[k]));
    if (k > 0) result += ';';
    result += join->Master;
  }
  if (n > indexFields.size()) {
    // More joins than the index pairs: name a joined field the index does not hold.
    for (const TJoin& j : joins_) {
      const bool inIndex = std::any_of(indexFields.begin(), indexFields.end(),
                                       [&](const std::string& f) { return SameText(f, j.Detail); });
      if (!inIndex) throw Exception(InvalidLinkOrder(j.Detail));
    }
  }
  // Assigned last, so a throw above leaves okPressed_ false and result_ as it was.
  result_ = result;
  okPressed_ = true;
}

void TLinkDesModel::PressCancel() {
  okPressed_ = false;
  result_.clear();
}
