// The filter expression of a dataset: parses the dataset's Filter text once, checks
// the tree against the dataset's fields, and evaluates it for each record the dataset
// tests while it is in its filter state.
//
// Validation walks the tree once: it resolves every field node to its field, converts
// each constant to the type of the field it is compared with (so a record test
// converts nothing), fixes how string comparisons treat case and a trailing "*" (from
// the dataset's FilterOptions at parse time), and refuses every tree that a record
// test could not evaluate. What it refuses does not depend on the record that happens
// to be current: AND and OR accept only comparison results, and a field whose values
// are text is never compared with a Boolean constant. The trial evaluation on the
// current values that follows only proves the walk.
//
// Operand pairs: a field on the left of a constant, or two results. Comparisons use the
// class library's variant comparison, under which a null value equals null and sorts
// below every value. A null constant allows only = and <>.
//
// Both walks are loops over the tree's nodes in post-order, so neither deep nesting
// nor long AND/OR chains use the call stack. Validation visits every node; evaluation
// skips the right operand of an AND or OR that its left operand decides.
#pragma once

#include <string_view>
#include <vector>

#include "component/filter/ExprParser.h"
#include "component/filter/ExprStack.h"

class TDataSet;

class TExprFilter {
 public:
  // REQUIRES dataSet to outlive the filter.
  explicit TExprFilter(TDataSet* dataSet);
  ~TExprFilter();
  TExprFilter(const TExprFilter&) = delete;
  TExprFilter& operator=(const TExprFilter&) = delete;

  // On: re-parses the dataset's Filter (deactivating first); an empty text leaves the
  // filter inactive. Off: frees the tree. A parse error is raised and leaves the filter
  // inactive.
  void SetActive(bool on);
  bool Active() const { return active_; }

  // Takes the option bits from the dataset's FilterOptions, parses and validates the
  // Filter text. Raises EDatabaseError (the messages of ExprParser.h and of the dataset
  // layer), EConvertError for a constant that does not convert to its field's type, or
  // EVariantError for AND/OR on operands that are not comparison results and for a
  // text field compared with a Boolean constant. A failure frees the tree and leaves
  // the filter inactive.
  void ParseExpr();

  // True while inactive; else whether the dataset's record under test passes.
  // REQUIRES the dataset's fields unchanged since the last activation (fields are
  // resolved once) and the dataset in the state whose record is to be tested.
  bool EvaluateFilterExpr();

  // Empties the stack and frees the tree.
  void Clear();

  // <0, 0 or >0. The option bits choose: neither: whole texts with case; case-
  // insensitive: whole texts without case; partial compare allowed (and n >= 0): the
  // first n characters with case; both: the first n characters without case.
  int StringCompare(std::string_view a, std::string_view b, int n) const;

  bool CaseInsensitive() const { return caseInsensitive_; }
  bool PartialCompare() const { return partialCompare_; }
  const TExprParser& Parser() const { return parser_; }

 private:
  void CheckExprTree();
  void PlanShortCuts();
  void TraverseExprTree();
  void ValidateNode(TExprNode* node);
  void EvaluateNode(TExprNode* node);
  void ResolveField(TStackNode& field, TStackNode& constant, TExprNode* op);
  bool Apply(const TExprNode& op, const TStackNode& left, const TStackNode& right) const;
  int Compare(const TExprNode& op, const TStackNode& left, const TStackNode& right) const;
  void RequireOneResult();

  TDataSet* dataSet_;
  TExprParser parser_;
  TStack stack_;
  std::vector<TExprNode*> postOrder_;
  // For the position of each AND or OR node's left operand: the node's position (0 for
  // every other position).
  std::vector<std::size_t> shortCut_;
  bool active_ = false;
  bool caseInsensitive_ = false;
  bool partialCompare_ = false;
};
