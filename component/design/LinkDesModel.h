// The master-detail link designer's state and commands, apart from its window
// (TLinkDesForm in cvMDetPropEd.h shows it), so they work and are tested without one.
//
// The designer pairs fields of a detail dataset's index with fields of its master: the
// user picks a detail field and a master field and joins them, and on OK the joins
// become the detail's MasterFields text, the master field names in the order of the
// detail's current index (the order in which the link pairs them).
//
// What the lists of the window show:
//   IndexCB  "Primary Index", then the names of the detail's other index definitions;
//   DetLB    the detail fields on offer that are not joined yet;
//   MastLB   the master dataset's fields that are not joined yet, in field order;
//   JoinLB   one "detail -> master" line per join, in the order the joins were made.
// Each list has at most one selected item (-1: none).
#pragma once

#include <string>
#include <vector>

class TField;
class TSandrovel;

inline constexpr const char* SPrimaryIndexItem = "Primary Index";
inline constexpr const char* SInvalidLinkOrder = "Invalid link order field %s not included";
inline constexpr const char* SJoinArrow = " -> ";

class TLinkDesModel {
 public:
  struct TJoin {
    std::string Detail;
    std::string Master;
  };

  // Starts a session on `dataset` (the detail; it must stay alive): the result and the
  // OK flag cleared, the master dataset's fields (all of them; none without a master),
  // the offered detail fields, IndexCB showing the definition named as the dataset's
  // current index (else its first item), the joins (detailFields[k], masterFields[k])
  // for each k both lists have. Refreshes the dataset's index definitions.
  void InitForm(const std::vector<TField*>& masterFields, const std::vector<TField*>& detailFields,
                TSandrovel& dataset);

  const std::vector<std::string>& IndexItems() const { return indexItems_; }
  int IndexSelected() const { return indexSelected_; }
  const std::vector<std::string>& DetailItems() const { return detailItems_; }
  const std::vector<std::string>& MasterItems() const { return masterItems_; }
  const std::vector<TJoin>& Joins() const { return joins_; }
  // JoinLB's lines.
  std::vector<std::string> JoinItems() const;

  int DetailSelected() const { return detailSelected_; }
  int MasterSelected() const { return masterSelected_; }
  int JoinSelected() const { return joinSelected_; }
  // Select an item of DetLB, MastLB, JoinLB. REQUIRES -1 <= item < the list's count
  // (anything else selects nothing).
  void SelectDetail(int item);
  void SelectMaster(int item);
  void SelectJoin(int item);

  // Enabling of "&Add" (a detail and a master field selected), "&Delete" and "&Clear"
  // (a join selected).
  bool AddEnabled() const { return detailSelected_ >= 0 && masterSelected_ >= 0; }
  bool DeleteEnabled() const { return joinSelected_ >= 0; }
  bool ClearEnabled() const { return joinSelected_ >= 0; }

  // Joins the selected detail field to the selected master field. REQUIRES AddEnabled().
  void Add();
  // Removes the selected join. REQUIRES DeleteEnabled().
  void Delete();
  // Removes every join.
  void Clear();
  // The index of IndexCB's item becomes the one whose fields are offered; every join is
  // removed. The dataset's own current index does not change.
  void ChooseIndex(int item);

  // OK: builds the result against the dataset's current index. With n joins the first n
  // fields of that index must all be joined, else raises Exception "Invalid link order
  // field <name> not included" naming the first that is not (or, when there are more
  // joins than the index has fields, the first joined field outside it); the OK flag
  // then stays clear and the session goes on. On success the result is the master
  // fields joined to those index fields, in index order, ";"-separated.
  void PressOk();
  // Cancel: ends without a result (the OK flag cleared).
  void PressCancel();
  bool OkPressed() const { return okPressed_; }
  const std::string& Result() const { return result_; }

 private:
  // Refills DetLB and MastLB with what is not joined and selects the first item of each
  // list that has none selected.
  void UpdateForm();
  bool DetailJoined(const std::string& name) const;
  bool MasterJoined(const std::string& name) const;

  TSandrovel* dataset_ = nullptr;
  std::vector<std::string> masterFields_;
  std::vector<std::string> offered_;
  std::vector<TJoin> joins_;
  std::vector<std::string> indexItems_;
  int indexSelected_ = -1;
  std::vector<std::string> detailItems_;
  std::vector<std::string> masterItems_;
  int detailSelected_ = -1;
  int masterSelected_ = -1;
  int joinSelected_ = -1;
  bool okPressed_ = false;
  std::string result_;
};

// The names in a ";"-separated field list, empty parts left out ("A;B;" gives A, B).
std::vector<std::string> SplitFieldNames(const std::string& names);
