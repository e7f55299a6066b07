// The filter's evaluation stack.
#include "component/filter/ExprStack.h"

#include <utility>

#include "component/filter/ExprParser.h"
#include "platform/db/DBConsts.h"

Variant TStackNode::Value() const {
  switch (dataType) {
    case snField: return value;
    case snConst: return *constant;
    case snResult: break;
  }
  return Variant(result);
}

TStackNode& TStack::Next(TStackNodeDataType type, TExprNode* source) {
  // Slots at top_ and above are left over from earlier pops or a Reset, so the vector grows only
  // when none remains. Growth may move the nodes, which invalidates references obtained before.
  if (top_ == static_cast<int>(nodes_.size())) nodes_.emplace_back();
  TStackNode& node = nodes_[static_cast<std::size_t>(top_++)];
  node.dataType = type;
  node.source = source;
  return node;
}

void TStack::PushField(Variant value, TExprNode* source) { Next(snField, source).value = std::move(value); }

void TStack::PushConst(TExprNode* source) { Next(snConst, source).constant = &source->data; }

void TStack::PushResult(bool result) { Next(snResult, nullptr).result = result; }

TStackNode& TStack::Pop() {
  if (top_ == 0) DatabaseError(SFilterEvalError);
  // The slot keeps its contents until a push reuses it, so a caller can pop the right operand,
  // then the left, and read both before pushing the result.
  return nodes_[static_cast<std::size_t>(--top_)];
}

void TStack::Clear() {
  nodes_.clear();
  nodes_.shrink_to_fit();
  top_ = 0;
}
