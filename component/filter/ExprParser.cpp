// Tokenizer and recursive-descent parser of filter expressions.
#include "component/filter/ExprParser.h"

#include <utility>

#include "platform/core/SysUtils.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSet.h"

namespace {

// Characters of a quoted literal that count; the rest is read and dropped.
constexpr std::size_t kMaxLiteral = 256;

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Bytes 129 to 254 may open a symbol, but ContinuesSymbol rejects them, so a name with such a byte
// further in has to be written in brackets.
bool StartsSymbol(unsigned char c) { return IsAsciiLetter(c) || c == '_' || (c >= 129 && c <= 254); }
bool ContinuesSymbol(unsigned char c) { return IsAsciiLetter(c) || IsDigit(c) || c == '_'; }
// Only gathers characters: "5e+3" and "1-2" each become one literal, and whether the text is a
// number is settled when the filter converts it.
bool ContinuesNumber(unsigned char c) {
  return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

// The character as the invalid-character message shows it: itself, or "#<code>" for a
// control character (an embedded zero byte would otherwise cut the message short).
std::string CharText(unsigned char c) {
  if (c < 32) return "#" + std::to_string(c);
  return std::string(1, static_cast<char>(c));
}

[[noreturn]] void InvalidChar(unsigned char c) { DatabaseErrorFmt(SExprInvalidChar, {CharText(c)}); }

}  // namespace

void TExprParser::Clear() {
  // root_ points into nodes_, so it must not outlive them.
  root_ = nullptr;
  nodes_.clear();
}

void TExprParser::ParseExpression() { ParseText(dataSet_->Filter()); }

void TExprParser::ParseText(std::string_view text) {
  Clear();
  text_ = std::string(text);
  pos_ = 0;
  // A parse that threw inside parentheses never reached its decrement, so the count has to restart
  // here.
  nesting_ = 0;
  try {
    NextToken();
    TExprNode* root = ParseExpr();
    // The descent stops at the first token it cannot use. In "A = 1 B" the symbol B is left over,
    // which is an error rather than ignored text.
    if (token_ != etEnd) DatabaseError(SExprTermination);
    root_ = root;
  } catch (...) {
    // Nodes made before the failure are still in the arena; dropping them leaves no half-built
    // tree.
    Clear();
    throw;
  }
}

// ---- tokens -----------------------------------------------------------------------

void TExprParser::NextToken() {
  const std::size_t n = text_.size();
  // Plain char may be signed, which would make bytes above 127 negative and defeat the range
  // tests.
  auto at = [this](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
  while (pos_ < n && at(pos_) >= 1 && at(pos_) <= 32) ++pos_;
  // A zero byte does not count as a blank above, so it starts a token and is reported by
  // InvalidChar as "#0".
  tokenStart_ = pos_;
  tokenText_.clear();
  if (pos_ >= n) {
    token_ = etEnd;
    return;
  }
  const unsigned char c = at(pos_);
  if (c == '\'') {
    ReadQuoted();
    return;
  }
  if (c == '[') {
    ReadBracketName();
    return;
  }
  ++pos_;
  switch (c) {
    case '(': token_ = etLParen; break;
    case ')': token_ = etRParen; break;
    case '=': token_ = etEQ; break;
    case '<':
      token_ = etLT;
      if (pos_ < n && at(pos_) == '=') {
        token_ = etLE;
        ++pos_;
      } else if (pos_ < n && at(pos_) == '>') {
        token_ = etNE;
        ++pos_;
      }
      break;
    case '>':
      token_ = etGT;
      if (pos_ < n && at(pos_) == '=') {
        token_ = etGE;
        ++pos_;
      }
      break;
    default:
      // There is no subtraction, so a minus opens a literal wherever a token may start: "A=-5"
      // gives A, = and "-5".
      if (c == '-' || IsDigit(c)) {
        while (pos_ < n && ContinuesNumber(at(pos_))) ++pos_;
        token_ = etLiteral;
      } else if (StartsSymbol(c)) {
        while (pos_ < n && ContinuesSymbol(at(pos_))) ++pos_;
        token_ = etSymbol;
      } else {
        InvalidChar(c);
      }
  }
  // Quoted and bracketed tokens returned earlier, with their delimiters already stripped from
  // tokenText_.
  tokenText_.assign(text_, tokenStart_, pos_ - tokenStart_);
}

void TExprParser::ReadQuoted() {
  const std::size_t n = text_.size();
  ++pos_;  // the opening quote
  for (;;) {
    if (pos_ >= n) DatabaseError(SExprStringError);
    const char c = text_[pos_++];
    if (c == '\0') InvalidChar(0);
    if (c == '\'') {
      // A quote ends the literal only if no second one follows: 'it''s' yields it's.
      if (pos_ < n && text_[pos_] == '\'') {
        ++pos_;  // two quotes stand for one
      } else {
        break;
      }
    }
    if (tokenText_.size() < kMaxLiteral) tokenText_ += c;
  }
  // Numbers get the same token kind, so '5' and 5 produce identical constant nodes.
  token_ = etLiteral;
}

void TExprParser::ReadBracketName() {
  // The first closing bracket ends the name, with no way to escape one; quotes and blanks inside
  // are ordinary characters.
  const std::size_t close = text_.find(']', pos_ + 1);
  if (close == std::string::npos) DatabaseError(SExprNameError);
  tokenText_.assign(text_, pos_ + 1, close - pos_ - 1);
  if (tokenText_.find('\0') != std::string::npos) InvalidChar(0);
  pos_ = close + 1;
  // Being etName and not etSymbol, the token never matches a keyword, so [NULL] or [Not] can name
  // a field.
  token_ = etName;
}

std::string TExprParser::TokenName() const {
  if (token_ == etEnd) return SExprNothing;
  return "'" + tokenText_ + "'";
}

bool TExprParser::TokenSymbolIs(std::string_view text) const {
  return token_ == etSymbol && SameText(tokenText_, text);
}

// ---- grammar ----------------------------------------------------------------------

TExprNode* TExprParser::NewNode(TExprNodeKind kind, TCanOp op, Variant data, TExprNode* left,
                                TExprNode* right) {
  // A deque keeps references to its elements valid when it grows at the end. The left, right and
  // root pointers depend on that; a vector would move the nodes.
  TExprNode& node = nodes_.emplace_back();
  node.kind = kind;
  node.op = op;
  node.data = std::move(data);
  node.left = left;
  node.right = right;
  return &node;
}

TExprNode* TExprParser::ParseExpr() {
  TExprNode* left = ParseExpr2();
  while (TokenSymbolIs("OR")) {
    NextToken();
    TExprNode* right = ParseExpr2();
    // Folding into left makes chains left-associative, "A OR B OR C" becoming (A OR B) OR C,
    // without a recursive call per operand.
    left = NewNode(enOperator, canOR, Variant(), left, right);
  }
  return left;
}

TExprNode* TExprParser::ParseExpr2() {
  TExprNode* left = ParseExpr3();
  while (TokenSymbolIs("AND")) {
    NextToken();
    TExprNode* right = ParseExpr3();
    left = NewNode(enOperator, canAND, Variant(), left, right);
  }
  return left;
}

TExprNode* TExprParser::ParseExpr3() {
  if (TokenSymbolIs("NOT")) {
    NextToken();
    // The operand includes a whole comparison, so "NOT A = 1" negates A = 1, not A.
    TExprNode* operand = ParseExpr4();
    return NewNode(enOperator, canNOT, Variant(), operand, nullptr);
  }
  return ParseExpr4();
}

TExprNode* TExprParser::ParseExpr4() {
  TExprNode* left = ParseExpr5();
  TCanOp op;
  switch (token_) {
    case etEQ: op = canEQ; break;
    case etNE: op = canNE; break;
    case etGE: op = canGE; break;
    case etLE: op = canLE; break;
    case etGT: op = canGT; break;
    case etLT: op = canLT; break;
    // Without a comparison operator the operand passes through unchanged, as a parenthesized
    // expression does in "(A = 1) AND (B = 2)".
    default: return left;
  }
  NextToken();
  TExprNode* right = ParseExpr5();
  return NewNode(enOperator, op, Variant(), left, right);
}

TExprNode* TExprParser::ParseExpr5() {
  TExprNode* node;
  switch (token_) {
    case etSymbol:
      if (TokenSymbolIs("NULL")) {
        node = NewNode(enConst, canNOTDEFINED, Variant::Null(), nullptr, nullptr);
      } else if (TokenSymbolIs("TRUE") || TokenSymbolIs("FALSE")) {
        node = NewNode(enConst, canNOTDEFINED, Variant(TokenSymbolIs("TRUE")), nullptr, nullptr);
      } else {
        node = NewNode(enField, canNOTDEFINED, Variant(tokenText_), nullptr, nullptr);
      }
      break;
    case etName: node = NewNode(enField, canNOTDEFINED, Variant(tokenText_), nullptr, nullptr); break;
    case etLiteral: node = NewNode(enConst, canNOTDEFINED, Variant(tokenText_), nullptr, nullptr); break;
    case etLParen:
      // Depth 200 is accepted and the 201st open parenthesis raises. The count drops again at each
      // close, so groups side by side do not add up.
      if (++nesting_ > kMaxNesting) DatabaseError(SFilterEvalError);
      NextToken();
      node = ParseExpr();
      if (token_ != etRParen) DatabaseErrorFmt(SExprNoRParen, {TokenName()});
      --nesting_;
      break;
    default: DatabaseErrorFmt(SExprExpected, {TokenName()});
  }
  // Steps past the operand's last token, a closing parenthesis included. The node must exist by
  // now, since NextToken overwrites tokenText_.
  NextToken();
  return node;
}
