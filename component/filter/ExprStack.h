// The evaluation stack of the filter: operands and results of a post-order walk of an
// expression tree.
//
// Nodes are made when the stack first grows to them and reused after that. An item
// holds what its kind needs and no more: a field item the field's value, a constant item
// a reference to the constant in the tree, a result item a Boolean. So evaluating a
// filter again for the next record copies no constants and, for numeric fields,
// allocates nothing.
#pragma once

#include <vector>

#include "platform/core/Variant.h"

struct TExprNode;

enum TStackNodeDataType { snField, snConst, snResult };

struct TStackNode {
  TStackNodeDataType dataType = snResult;
  // Field items: the value (during validation: the field name until it is resolved).
  Variant value;
  // Constant items: the constant of the tree node.
  const Variant* constant = nullptr;
  // Result items.
  bool result = false;
  // The tree node of a field or constant item.
  TExprNode* source = nullptr;

  // The operand's value: the field's value, the constant, or the result as a Boolean.
  Variant Value() const;
};

class TStack {
 public:
  // A field item holding value.
  void PushField(Variant value, TExprNode* source);
  // A constant item referring to source's constant. REQUIRES source to outlive the item.
  void PushConst(TExprNode* source);
  void PushResult(bool result);
  // Takes the top item off. The reference stays valid until the next push.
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
  TStackNode& Next(TStackNodeDataType type, TExprNode* source);

  std::vector<TStackNode> nodes_;
  int top_ = 0;
};
