// The filter expression: activation, validation of the parsed tree against the
// dataset's fields, and evaluation for the record under test.
#include "component/filter/SVFilt.h"

#include <unordered_map>
#include <utility>

#include "platform/core/Cp1252.h"
#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace {

[[noreturn]] void EvalError() { DatabaseError(SFilterEvalError); }

[[noreturn]] void InvalidVariantOperation() { throw EVariantError("Invalid variant operation"); }

bool IsOrdering(TCanOp op) { return op == canLT || op == canLE || op == canGE || op == canGT; }

// Fields whose values are texts: strings and every kind of blob.
bool HoldsText(const TField& field) { return field.DataType() == ftString || field.IsBlob(); }

// Runs a variant conversion of a constant that is not a text; a failure becomes the
// filter's data-value error.
template <typename Convert>
Variant ConvertVariant(const Variant& constant, Convert convert) {
  try {
    return convert();
  } catch (const EVariantError&) {
    DatabaseError(constant.AsString() + SFilterBadValue);
  }
}

Variant TextToBoolean(const std::string& text) {
  const std::string upper = AnsiUpperCase(text);
  if (upper.find('T') != std::string::npos) return Variant(true);
  if (upper.find('F') != std::string::npos) return Variant(false);
  DatabaseError(text + SFilterBadBoolean);
}

// The constant in the type of the field it is compared with; null stays null and the
// types without a conversion keep the constant as it is.
Variant ConvertConstant(const TField& field, const Variant& constant) {
  if (constant.IsClear()) return constant;
  const bool text = constant.Type() == varString;
  switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      if (text) return Variant(StrToInt(constant.AsString()));
      return ConvertVariant(constant, [&] { return Variant(constant.AsInteger()); });
    case ftBoolean:
      if (text) return TextToBoolean(constant.AsString());
      return ConvertVariant(constant, [&] { return Variant(constant.AsBoolean()); });
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      if (text) return Variant(StrToFloat(constant.AsString()));
      return ConvertVariant(constant, [&] { return Variant(constant.AsDouble()); });
    case ftDate:
    case ftTime:
    case ftDateTime:
      if (text) return Variant::FromDateTime(StrToDateTime(constant.AsString()));
      return ConvertVariant(constant, [&] { return Variant::FromDateTime(constant.AsDateTime()); });
    default: return constant;
  }
}

}  // namespace

TExprFilter::TExprFilter(TDataSet* dataSet) : dataSet_(dataSet), parser_(dataSet) {}

TExprFilter::~TExprFilter() { Clear(); }

void TExprFilter::SetActive(bool on) {
  if (on) {
    if (active_) SetActive(false);
    if (!dataSet_->Filter().empty()) {
      ParseExpr();
      active_ = true;
    }
  } else if (active_) {
    Clear();
    active_ = false;
  }
}

void TExprFilter::Clear() {
  stack_.Clear();
  postOrder_.clear();
  shortCut_.clear();
  parser_.Clear();
}

void TExprFilter::ParseExpr() {
  const TFilterOptions options = dataSet_->FilterOptions();
  caseInsensitive_ = options.Contains(foCaseInsensitive);
  partialCompare_ = !options.Contains(foNoPartialCompare);
  try {
    parser_.ParseExpression();
    stack_.Reset();
    CheckExprTree();
    RequireOneResult();
  } catch (...) {
    Clear();
    active_ = false;
    throw;
  }
}

bool TExprFilter::EvaluateFilterExpr() {
  if (!active_) return true;
  stack_.Reset();
  TraverseExprTree();
  RequireOneResult();
  return stack_.Pop().result;
}

void TExprFilter::RequireOneResult() {
  if (stack_.Count() != 1 || stack_.Top().dataType != snResult) EvalError();
}

int TExprFilter::StringCompare(std::string_view a, std::string_view b, int n) const {
  const bool partial = partialCompare_ && n >= 0;
  if (!partial) return caseInsensitive_ ? AnsiCompareText(a, b) : AnsiCompareStr(a, b);
  const auto count = static_cast<std::size_t>(n);
  if (caseInsensitive_) return AnsiStrLIComp(a, b, count);
  return AnsiCompareStr(a.substr(0, count), b.substr(0, count));
}

// ---- walks ------------------------------------------------------------------------

void TExprFilter::CheckExprTree() {
  postOrder_.clear();
  TExprNode* root = parser_.Root();
  if (root == nullptr) EvalError();
  // Each node is pushed twice: first to expand it (children on top, left above right
  // so that it comes out first), then to emit it after its children.
  std::vector<std::pair<TExprNode*, bool>> work{{root, false}};
  while (!work.empty()) {
    const auto [node, expanded] = work.back();
    work.pop_back();
    if (expanded) {
      postOrder_.push_back(node);
      continue;
    }
    work.emplace_back(node, true);
    if (node->right != nullptr) work.emplace_back(node->right, false);
    if (node->left != nullptr) work.emplace_back(node->left, false);
  }
  for (TExprNode* node : postOrder_) ValidateNode(node);
  PlanShortCuts();
}

// In post-order an AND or OR node follows its right subtree, which directly follows its
// left subtree. So when the left operand decides the outcome, the walk can skip from
// the left operand to the node. Validation has proved that the skipped operand
// evaluates without error, so skipping changes no result.
void TExprFilter::PlanShortCuts() {
  std::unordered_map<const TExprNode*, std::size_t> position;
  for (std::size_t i = 0; i < postOrder_.size(); ++i) position[postOrder_[i]] = i;
  shortCut_.assign(postOrder_.size(), 0);
  for (std::size_t i = 0; i < postOrder_.size(); ++i) {
    const TExprNode* node = postOrder_[i];
    if (node->kind == enOperator && (node->op == canAND || node->op == canOR)) {
      shortCut_[position.at(node->left)] = i;
    }
  }
}

void TExprFilter::TraverseExprTree() {
  const std::size_t n = postOrder_.size();
  for (std::size_t i = 0; i < n;) {
    EvaluateNode(postOrder_[i]);
    const std::size_t to = shortCut_[i];
    if (to != 0) {
      const bool left = stack_.Top().result;
      if (left == (postOrder_[to]->op == canOR)) {
        stack_.PushResult(left);  // stands in for the skipped right operand
        i = to;
        continue;
      }
    }
    ++i;
  }
}

// ---- nodes ------------------------------------------------------------------------

void TExprFilter::ValidateNode(TExprNode* node) {
  switch (node->kind) {
    case enField: stack_.PushField(node->data, node); return;
    case enConst: stack_.PushConst(node); return;
    case enOperator: break;
  }
  if (node->op == canNOT) {
    TStackNode& operand = stack_.Pop();
    if (operand.dataType != snResult) EvalError();
    stack_.PushResult(!operand.result);
    return;
  }
  TStackNode& right = stack_.Pop();
  TStackNode& left = stack_.Pop();
  if (left.dataType == snField) ResolveField(left, right, node);
  const bool fieldAndConst = left.dataType == snField && right.dataType == snConst;
  const bool twoResults = left.dataType == snResult && right.dataType == snResult;
  if (!fieldAndConst && !twoResults) EvalError();
  if (right.dataType == snConst && right.constant->IsNull() && IsOrdering(node->op)) {
    DatabaseError(SFilterNullCompare);
  }
  // The trial evaluation on the current record's values.
  if (fieldAndConst) left.value = left.source->field->Value();
  stack_.PushResult(Apply(*node, left, right));
}

// Resolves the field of a field operand, fixes the string comparison of the operator
// node and converts the constant operand (if that is what the other side is) to the
// field's type, in the tree and on the stack.
void TExprFilter::ResolveField(TStackNode& field, TStackNode& constant, TExprNode* op) {
  TField* f = dataSet_->FieldByName(field.value.AsString());
  if (f->FieldKind() != fkData) DatabaseError(f->FieldName() + SFilterNotFilterType);
  field.source->field = f;
  if (constant.dataType != snConst) return;
  Variant value = *constant.constant;
  if (f->DataType() == ftString && (caseInsensitive_ || partialCompare_) && !value.IsClear()) {
    const std::string text = value.Type() == varString ? value.AsString() : std::string();
    if (!text.empty() && text.back() == '*') {
      value = Variant(text.substr(0, text.size() - 1));
      op->partialLength = static_cast<std::int32_t>(text.size() - 1);
    } else if (caseInsensitive_) {
      op->partialLength = -2;
    }
  }
  value = ConvertConstant(*f, value);
  // A text compared with a Boolean converts the text record by record and fails for
  // most texts: refuse it here, with the error a record would give.
  if (HoldsText(*f) && value.Type() == varBoolean) {
    throw EVariantError(std::string("Could not convert variant of type (") + VarTypeName(varString) +
                        ") into type (" + VarTypeName(varBoolean) + ")");
  }
  constant.source->data = std::move(value);
}

void TExprFilter::EvaluateNode(TExprNode* node) {
  switch (node->kind) {
    case enField:
      if (node->field == nullptr) EvalError();
      stack_.PushField(node->field->Value(), node);
      return;
    case enConst: stack_.PushConst(node); return;
    case enOperator: break;
  }
  if (node->op == canNOT) {
    TStackNode& operand = stack_.Pop();
    stack_.PushResult(!operand.result);
    return;
  }
  TStackNode& right = stack_.Pop();
  TStackNode& left = stack_.Pop();
  stack_.PushResult(Apply(*node, left, right));
}

// Applies a binary operator to its two operands (a field's value and a constant, or two
// results).
bool TExprFilter::Apply(const TExprNode& op, const TStackNode& left, const TStackNode& right) const {
  switch (op.op) {
    case canAND:
    case canOR:
      if (left.dataType != snResult || right.dataType != snResult) InvalidVariantOperation();
      return op.op == canAND ? (left.result && right.result) : (left.result || right.result);
    case canLT: return Compare(op, left, right) < 0;
    case canLE: return Compare(op, left, right) <= 0;
    case canEQ: return Compare(op, left, right) == 0;
    case canGE: return Compare(op, left, right) >= 0;
    case canGT: return Compare(op, left, right) > 0;
    case canNE: return Compare(op, left, right) != 0;
    default: EvalError();
  }
}

// Compares two operands: results as Booleans, a string field's value with its constant
// by StringCompare when the node makes a string comparison of its own and neither side
// is null, every other pair by the variant comparison.
int TExprFilter::Compare(const TExprNode& op, const TStackNode& left, const TStackNode& right) const {
  if (left.dataType == snResult || right.dataType == snResult) return VarCompare(left.Value(), right.Value());
  const Variant& l = left.dataType == snConst ? *left.constant : left.value;
  const Variant& r = right.dataType == snConst ? *right.constant : right.value;
  if (op.partialLength != -1 && !l.IsClear() && !r.IsClear() && (op.partialLength >= 0 || caseInsensitive_)) {
    return StringCompare(l.AsString(), r.AsString(), op.partialLength);
  }
  return VarCompare(l, r);
}
