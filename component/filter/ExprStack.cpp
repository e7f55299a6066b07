// The filter's evaluation stack.
#include "component/filter/ExprStack.h"

#include "component/filter/ExprParser.h"
#include "platform/db/DBConsts.h"

void TStack::Push(TStackNodeDataType type, const Variant& value, TExprNode* source) {
  if (top_ == static_cast<int>(nodes_.size())) nodes_.emplace_back();
  TStackNode& node = nodes_[static_cast<std::size_t>(top_)];
  node.dataType = type;
  node.value = value;  // copy-assignment keeps the node's string capacity
  node.source = source;
  ++top_;
}

TStackNode& TStack::Pop() {
  if (top_ == 0) DatabaseError(SFilterEvalError);
  return nodes_[static_cast<std::size_t>(--top_)];
}

void TStack::Clear() {
  nodes_.clear();
  nodes_.shrink_to_fit();
  top_ = 0;
}
