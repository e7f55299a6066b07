// Tests of the filter-expression parser: the tree each kind of text gives (precedence,
// associativity, keywords, literals, names), the exact messages of malformed texts, and
// texts built to exhaust the call stack.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "component/filter/ExprParser.h"
#include "platform/core/Errors.h"
#include "tests/platform/db/MemDataSet.h"

namespace {

// Covers the logical and comparison operators the parse tests expect; any other operator prints as
// "?", so it shows up as a tree mismatch instead of stopping the run.
const char* OpName(TCanOp op) {
  switch (op) {
    case canAND: return "AND";
    case canOR: return "OR";
    case canNOT: return "NOT";
    case canLT: return "<";
    case canLE: return "<=";
    case canEQ: return "=";
    case canGE: return ">=";
    case canGT: return ">";
    case canNE: return "<>";
    default: return "?";
  }
}

// The tree as a prefix form: fields bare, constants as the variant prints them,
// operators as "(op left right)".
void Print(std::ostream& out, const TExprNode* node) {
  // Recurses once per tree level, so it suits the short texts of the tables; the long-chain test
  // walks its tree with a loop instead.
  switch (node->kind) {
    case enField: out << node->data.AsString(); return;
    // The variant's own output puts quotes around strings and leaves Null, True and False bare. A
    // number therefore appears as '5', which shows that the parser keeps numeric literals as text,
    // and an inner quote is not doubled again.
    case enConst: out << node->data; return;
    case enOperator:
      out << "(" << OpName(node->op) << " ";
      Print(out, node->left);
      // NOT keeps its single operand on the left with a null right child, hence the check below:
      // "NOT c = 3" prints as (NOT (= c '3')).
      if (node->right != nullptr) {
        out << " ";
        Print(out, node->right);
      }
      out << ")";
  }
}

// One parser serves all cases of a test, so each parse also has to replace whatever the previous
// one left behind, whether a tree or a failure.
class ParseTest : public ::testing::Test {
 protected:
  std::string Tree(const std::string& text) {
    parser.ParseText(text);
    std::ostringstream out;
    Print(out, parser.Root());
    return out.str();
  }

  // Only EDatabaseError is turned into text; another exception type escapes and fails the test. A
  // text that parses gives "no error", which matches no expected message.
  std::string Error(const std::string& text) {
    try {
      parser.ParseText(text);
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(parser.Root(), nullptr) << "a failed parse leaves no tree";
      return e.Message();
    }
    return "no error";
  }

  // Declared before the parser, which holds its address, and so destroyed after it. No columns are
  // added: names such as Qty become field nodes without being looked up.
  MemDataSet ds;
  TExprParser parser{&ds};
};

TEST_F(ParseTest, TreeShapes) {
  const struct {
    std::string text, tree;
  } cases[] = {
      {"Qty > 5", "(> Qty '5')"},
      {"Qty<=-5", "(<= Qty '-5')"},
      {"A<>1 AND B>=2 AND C<3", "(AND (AND (<> A '1') (>= B '2')) (< C '3'))"},
      {"A=1 OR B=2 OR C=3", "(OR (OR (= A '1') (= B '2')) (= C '3'))"},
      {"A = 1 OR B = 2 AND C = 3", "(OR (= A '1') (AND (= B '2') (= C '3')))"},
      {"(A = 1 OR B = 2) AND C = 3", "(AND (OR (= A '1') (= B '2')) (= C '3'))"},
      {"NOT A = 1 AND B = 2", "(AND (NOT (= A '1')) (= B '2'))"},
      {"NOT (A = 1 AND B = 2)", "(NOT (AND (= A '1') (= B '2')))"},
      {"NOT NOT = 1", "(NOT (= NOT '1'))"},  // the second NOT is a field
      {"a = 1 and b = 2 Or not c = 3", "(OR (AND (= a '1') (= b '2')) (NOT (= c '3')))"},
      {"a = null OR b = True AND c = fAlSe", "(OR (= a Null) (AND (= b True) (= c False)))"},
      {"Name = 'O''Brien'", "(= Name 'O'Brien')"},
      {"Name = ''''", "(= Name ''')"},
      {"Name = ''", "(= Name '')"},
      {"[Last Name] = 'x'", "(= Last Name 'x')"},
      {"[a'b(c] = 'x'", "(= a'b(c 'x')"},
      {"Price >= -2.5E+3", "(>= Price '-2.5E+3')"},
      {"Qty = -", "(= Qty '-')"},
      {"Qty = 1e-3e", "(= Qty '1e-3e')"},
      {"_a1 = 2", "(= _a1 '2')"},
      {"\xC9t_9 = 1", "(= \xC9t_9 '1')"},  // a high byte starts a symbol
      {"\tQty\r\n>\x01 5 ", "(> Qty '5')"},   // every code from 1 to 32 is a blank
      {"Qty", "Qty"},
      {"(((Qty)))", "Qty"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tree(c.text), c.tree) << c.text;
}

TEST_F(ParseTest, MalformedTextsGiveTheirMessages) {
  // Texts with an embedded zero pass their length explicitly, since construction from a plain
  // literal would stop at the zero: "A = 1\0" is 6 characters with it.
  const struct {
    std::string text, message;
  } cases[] = {
      {"A = 1 = 2", "Filter expression incorrectly terminated"},
      {"A = 'x' 'y'", "Filter expression incorrectly terminated"},
      {"A = 1)", "Filter expression incorrectly terminated"},
      {"\xC9\xE9 = 1", "Filter expression incorrectly terminated"},  // ... but does not continue one
      {"Name = 'abc", "Unterminated string constant"},
      {"Name = 'it''s", "Unterminated string constant"},
      {"[Last Name = 'x'", "Unterminated field name"},
      {"A = 1 ! 2", "Invalid filter expression character: '!'"},
      {"A = \"x\"", "Invalid filter expression character: '\"'"},
      {"A = 1.5 * 2", "Invalid filter expression character: '*'"},
      {std::string("A = 1\0", 6), "Invalid filter expression character: '#0'"},
      {std::string("A\0 = 1", 6), "Invalid filter expression character: '#0'"},
      {std::string("Name = 'a\0b'", 12), "Invalid filter expression character: '#0'"},
      {std::string("[a\0b] = 1", 9), "Invalid filter expression character: '#0'"},
      {"(A = 1", "')' expected but nothing found"},
      {"(A = 1 B", "')' expected but 'B' found"},
      {"(A = 1 'x y'", "')' expected but 'x y' found"},
      {"A = ", "Expression expected but nothing found"},
      {"A = )", "Expression expected but ')' found"},
      {"A = <", "Expression expected but '<' found"},
      {"A AND", "Expression expected but nothing found"},
      {"NOT", "Expression expected but nothing found"},
      {"", "Expression expected but nothing found"},
      {"()", "Expression expected but ')' found"},
  };
  for (const auto& c : cases) EXPECT_EQ(Error(c.text), c.message) << c.text;
}

TEST_F(ParseTest, QuotedLiteralKeepsItsFirst256Characters) {
  // 44 characters over the limit: they are dropped without an error, and parsing goes on after the
  // closing quote, as the AND part shows.
  const std::string long300(300, 'x');
  EXPECT_EQ(Tree("Name = '" + long300 + "' AND A = 1"),
            "(AND (= Name '" + std::string(256, 'x') + "') (= A '1'))");
  // Doubled quotes count as one character each.
  std::string quotes;
  // 600 quote characters stand for 300 after undoubling, so the limit of 256 applies to the
  // decoded text and not to the source.
  for (int i = 0; i < 300; ++i) quotes += "''";
  EXPECT_EQ(Tree("Name = '" + quotes + "'"), "(= Name '" + std::string(256, '\'') + "')");
}

TEST_F(ParseTest, NestingIsLimited) {
  auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '(') + "A = 1" +
           std::string(static_cast<std::size_t>(depth), ')');
  };
  // Checks both sides of the limit: exactly kMaxNesting parentheses parse, and one more is
  // refused.
  EXPECT_EQ(Tree(nested(TExprParser::kMaxNesting)), "(= A '1')");
  EXPECT_EQ(Error(nested(TExprParser::kMaxNesting + 1)), "Error in filter expression evaluation");
  // Neither this text nor the NOT chain below is ever completed, so getting the nesting message
  // rather than a missing-token one proves that the limit stops the descent before the end is
  // reached.
  EXPECT_EQ(Error(std::string(100000, '(')), "Error in filter expression evaluation");
  std::string nots;
  for (int i = 0; i < 100000; ++i) nots += "NOT (";
  EXPECT_EQ(Error(nots), "Error in filter expression evaluation");
}

TEST_F(ParseTest, LongChainsParseWithoutRecursion) {
  std::string text = "A = 0";
  for (int i = 1; i < 100000; ++i) text += " AND A = " + std::to_string(i);
  parser.ParseText(text);
  int depth = 0;
  // AND groups to the left, so 100000 comparisons hang from 99999 AND nodes, and the walk ends at
  // the first comparison, A = 0.
  for (const TExprNode* n = parser.Root(); n->kind == enOperator && n->op != canEQ; n = n->left) ++depth;
  EXPECT_EQ(depth, 99999);
  // Releasing the tree must cope with the same depth as building it.
  parser.Clear();
  EXPECT_EQ(parser.Root(), nullptr);
}

TEST_F(ParseTest, ParseExpressionReadsTheDataSetsFilter) {
  ds.SetFilterText("Qty > 5");
  parser.ParseExpression();
  ASSERT_NE(parser.Root(), nullptr);
  EXPECT_EQ(parser.Root()->op, canGT);
}

}  // namespace
