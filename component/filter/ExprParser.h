// The parser of filter expressions: turns a dataset's Filter text into a tree of
// field, constant and operator nodes.
//
// The grammar, from the lowest precedence: OR, AND, NOT, one comparison, primary.
//   expr   := expr2 { OR expr2 }
//   expr2  := expr3 { AND expr3 }
//   expr3  := NOT expr4 | expr4
//   expr4  := expr5 [ ( = | <> | >= | <= | > | < ) expr5 ]
//   expr5  := NULL | TRUE | FALSE | symbol | [bracketed name] | 'text' | number
//           | ( expr )
// Keywords are matched without regard to case. A symbol that is not a keyword names a
// field; numbers stay text until the filter converts them to the field's type. NOT
// binds to one comparison or primary, so "NOT NOT" is NOT applied to a field named NOT.
//
// The parser owns every node it made in one arena, so a failed parse frees cleanly and
// freeing a tree never recurses. The recursive descent recurses only at parentheses,
// and their nesting is limited (kMaxNesting), so no text can exhaust the call stack.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/core/Variant.h"

class TDataSet;
class TField;

// The filter's own messages (the others are the dataset layer's SExpr... texts).
inline constexpr const char* SFilterEvalError = "Error in filter expression evaluation";
inline constexpr const char* SFilterNullCompare =
    "Filter expression error. <> operators not valid for null comparisons";
// Appended directly to the field name.
inline constexpr const char* SFilterNotFilterType = "is not a valid filter type";
// Appended to the constant's text.
inline constexpr const char* SFilterBadBoolean = " is not a valid boolean data value.";
inline constexpr const char* SFilterBadValue = " is not a valid data value";

enum TExprToken { etEnd, etSymbol, etName, etLiteral, etLParen, etRParen, etEQ, etNE, etGE, etLE, etGT, etLT };

enum TCanOp { canNOTDEFINED, canAND, canOR, canNOT, canLT, canLE, canEQ, canGE, canGT, canNE };

enum TExprNodeKind { enField, enConst, enOperator };

// One node of an expression tree. A NOT node keeps its operand on the left.
struct TExprNode {
  TExprNodeKind kind = enOperator;
  TCanOp op = canNOTDEFINED;
  // Field node: the field name; constant node: the constant (converted to the field's
  // type by validation); operator node: unassigned.
  Variant data;
  // -1: no string comparison of its own; -2: whole text without case; n >= 0: the first
  // n characters.
  std::int32_t partialLength = -1;
  TExprNode* left = nullptr;
  TExprNode* right = nullptr;
  // Field nodes: the field, resolved once by validation.
  TField* field = nullptr;
};

class TExprParser {
 public:
  // Deepest nesting of parentheses accepted.
  static constexpr int kMaxNesting = 200;

  explicit TExprParser(TDataSet* dataSet) : dataSet_(dataSet) {}
  TExprParser(const TExprParser&) = delete;
  TExprParser& operator=(const TExprParser&) = delete;

  // Parses the dataset's Filter text into a new tree, freeing the previous one.
  // Raises EDatabaseError with the filter-expression messages of the dataset layer, or
  // "Error in filter expression evaluation" for parentheses nested too deeply; after a
  // failure there is no tree.
  void ParseExpression();
  // Parses text instead of the dataset's Filter (same contract).
  void ParseText(std::string_view text);
  // The root of the tree, or null when there is none.
  TExprNode* Root() const { return root_; }
  // Frees the tree.
  void Clear();

 private:
  void NextToken();
  void ReadQuoted();
  void ReadBracketName();
  TExprNode* ParseExpr();
  TExprNode* ParseExpr2();
  TExprNode* ParseExpr3();
  TExprNode* ParseExpr4();
  TExprNode* ParseExpr5();
  std::string TokenName() const;
  bool TokenSymbolIs(std::string_view text) const;
  TExprNode* NewNode(TExprNodeKind kind, TCanOp op, Variant data, TExprNode* left, TExprNode* right);

  TDataSet* dataSet_;
  std::deque<TExprNode> nodes_;
  TExprNode* root_ = nullptr;
  std::string text_;
  std::size_t pos_ = 0;
  std::size_t tokenStart_ = 0;
  TExprToken token_ = etEnd;
  std::string tokenText_;
  int nesting_ = 0;
};
