// The evaluation stack of the filter: operands and results of a post-order walk of an
// expression tree.
//
// Nodes are made when the stack first grows to them and reused after that, so once a
// filter has been evaluated for one record, evaluating it again for the next record
// allocates no stack nodes (and numeric values none at all).
#pragma once

#include <vector>

#include "platform/core/Variant.h"

struct TExprNode;
class TField;

enum TStackNodeDataType { snField, snConst, snResult };

struct TStackNode {
  TStackNodeDataType dataType = snResult;
  Variant value;
  // The tree node the item came from (field and constant items).
  TExprNode* source = nullptr;
};

class TStack {
 public:
  void Push(TStackNodeDataType type, const Variant& value, TExprNode* source = nullptr);
  // Takes the top item off. The reference stays valid until the next Push.
  // REQUIRES Count() > 0 (EDatabaseError "Error in filter expression evaluation").
  TStackNode& Pop();
  // REQUIRES Count() > 0.
  const TStackNode& Top() const { return nodes_[static_cast<std::size_t>(top_ - 1)]; }
  int Count() const { return top_; }
  // Empties the stack and keeps its nodes for reuse.
  void Reset() { top_ = 0; }
  // Empties the stack and frees its nodes.
  void Clear();

 private:
  std::vector<TStackNode> nodes_;
  int top_ = 0;
};
