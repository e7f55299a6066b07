// Lexer, parser and printer of the text form of streamed components.
#include "platform/core/FormText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Cp1252.h"

namespace {

// Objects, collections and lists nest at most this deep; deeper input is refused
// rather than risking the stack.
constexpr int kMaxDepth = 64;

// Token kinds. Keywords come as Ident, and a character that is no blank and starts no other token
// comes as a one-character Symbol.
enum class Tok { End, Ident, Integer, Float, String, Symbol };

struct Token {
  Tok kind = Tok::End;
  int line = 1;
  std::string text;  // identifier, string bytes, or the symbol character
  std::int64_t integer = 0;
  double real = 0;
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Cuts the text into tokens and counts lines on the way. It holds only a view, so the text must
// outlive it.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  int Line() const { return line_; }

  // Skips blanks and line ends.
  void SkipBlanks() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
      } else if (c == '\r') {
        // A CR counts as a line end only when no LF follows, so CR LF adds one line, at the LF,
        // and a lone CR adds one as well.
        if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n') ++line_;
      } else if (c != ' ' && c != '\t' && c != '\f' && c != '\v' && c != '\0') {
        break;
      }
      ++pos_;
    }
  }

  Token Next() {
    SkipBlanks();
    Token t;
    t.line = line_;
    if (pos_ >= text_.size()) return t;
    char c = text_[pos_];
    if (IsLetter(c)) {
      std::size_t start = pos_;
      while (pos_ < text_.size() && (IsLetter(text_[pos_]) || IsDigit(text_[pos_]) || text_[pos_] == '.')) ++pos_;
      t.kind = Tok::Ident;
      t.text = std::string(text_.substr(start, pos_ - start));
      if (t.text.back() == '.') throw EFormError(t.line, "Identifier expected after '.'");
      return t;
    }
    // A sign belongs to the number only when a digit or $ follows directly. In 'a' + 'b' the +
    // stays a symbol, which the parser needs for joining strings.
    if (IsDigit(c) || c == '$' || ((c == '-' || c == '+') && pos_ + 1 < text_.size() &&
                                   (IsDigit(text_[pos_ + 1]) || text_[pos_ + 1] == '$'))) {
      return Number(t);
    }
    if (c == '\'' || c == '#') return StringToken(t);
    ++pos_;
    t.kind = Tok::Symbol;
    t.text = std::string(1, c);
    return t;
  }

  // The hexadecimal digits up to "}" (the "{" already read); blanks and line ends are
  // skipped; an odd digit count or another character is an error.
  std::string Binary(int line) {
    std::string bytes;
    // Holds the first digit of a pair, or -1 between pairs: 0A gives 0 and then 10, so the byte is
    // 0 * 16 + 10 = 10.
    int high = -1;
    while (true) {
      SkipBlanks();
      if (pos_ >= text_.size()) throw EFormError(line, "Unterminated binary value");
      char c = text_[pos_++];
      if (c == '}') break;
      int v = HexValue(c);
      if (v < 0) throw EFormError(line_, "Invalid binary value");
      if (high < 0) {
        high = v;
      } else {
        bytes.push_back(static_cast<char>(high * 16 + v));
        high = -1;
      }
    }
    if (high >= 0) throw EFormError(line, "Invalid binary value");
    return bytes;
  }

 private:
  Token Number(Token& t) {
    bool negative = false;
    if (text_[pos_] == '-' || text_[pos_] == '+') negative = text_[pos_++] == '-';
    if (text_[pos_] == '$') {
      ++pos_;
      // The number of digits matters below, not just the value: $FFFFFFFF is -1, while $0FFFFFFFF
      // with its nine digits is 4294967295.
      std::uint64_t v = 0;
      int digits = 0;
      while (pos_ < text_.size() && HexValue(text_[pos_]) >= 0) {
        // Sixteen digits fill the 64 bits, so refusing the seventeenth keeps v from wrapping.
        // Leading zeros count as digits too.
        if (++digits > 16) throw EFormError(t.line, "Integer value out of range");
        v = v * 16 + static_cast<std::uint64_t>(HexValue(text_[pos_++]));
      }
      if (digits == 0) throw EFormError(t.line, "Invalid hexadecimal value");
      // Up to eight digits are a 32-bit pattern, as the class library writes them.
      std::int64_t value = digits <= 8 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(v))
                                       : static_cast<std::int64_t>(v);
      t.kind = Tok::Integer;
      t.integer = negative ? -value : value;
      return t;
    }
    std::size_t start = pos_;
    bool isFloat = false;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    // A point counts only with a digit after it, so 1. is not taken as a float; the point left
    // over is refused below.
    if (pos_ + 1 < text_.size() && text_[pos_] == '.' && IsDigit(text_[pos_ + 1])) {
      isFloat = true;
      ++pos_;
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'E' || text_[pos_] == 'e')) {
      // The exponent is undone when no digit follows: in 1E+ the position goes back to the E,
      // which the letter check below then refuses.
      std::size_t save = pos_++;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (pos_ < text_.size() && IsDigit(text_[pos_])) {
        isFloat = true;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
      } else {
        pos_ = save;
      }
    }
    std::string digits(text_.substr(start, pos_ - start));
    if (pos_ < text_.size() && (IsLetter(text_[pos_]) || text_[pos_] == '.')) {
      throw EFormError(t.line, "Invalid number");
    }
    if (isFloat) {
      char* end = nullptr;
      // strtod needs a terminated string, which the copy in digits provides. Stopping short of its
      // end is an error, and so is a result that is not finite, such as that of 1E999.
      double v = std::strtod(digits.c_str(), &end);
      if (end != digits.c_str() + digits.size() || !std::isfinite(v)) {
        throw EFormError(t.line, "Invalid floating point value");
      }
      t.kind = Tok::Float;
      t.real = negative ? -v : v;
      return t;
    }
    std::uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // The negative range reaches one further: 9223372036854775808 is accepted only with a minus
    // sign in front.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (ec != std::errc() || ptr != digits.data() + digits.size() || v > limit) {
      throw EFormError(t.line, "Integer value out of range");
    }
    t.kind = Tok::Integer;
    // Negating as unsigned avoids signed overflow for 2^63, which has no positive signed form; 0 -
    // 5 wraps to 2^64 - 5, which converts to -5.
    t.integer = negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
    return t;
  }

  // Quoted parts and #nn characters written next to each other are one string.
  Token StringToken(Token& t) {
    t.kind = Tok::String;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\'') {
        ++pos_;
        while (true) {
          // A string cannot run over a line end, which also means that line_ needs no counting in
          // here.
          if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') {
            throw EFormError(t.line, "Unterminated string");
          }
          char d = text_[pos_++];
          if (d == '\'') {
            // A doubled quote stands for one quote and the string goes on: 'it''s' gives it's. A
            // single one closes the part, so '' alone is the empty string.
            if (pos_ < text_.size() && text_[pos_] == '\'') {
              t.text.push_back('\'');
              ++pos_;
              continue;
            }
            break;
          }
          t.text.push_back(d);
        }
      } else if (c == '#') {
        ++pos_;
        int code = 0;
        int digits = 0;
        if (pos_ < text_.size() && text_[pos_] == '$') {
          ++pos_;
          // Stopping once code passes 255 keeps it from overflowing on a long run of digits: #3000
          // stops at 300 and is refused below.
          while (pos_ < text_.size() && HexValue(text_[pos_]) >= 0 && code <= 255) {
            code = code * 16 + HexValue(text_[pos_++]);
            ++digits;
          }
        } else {
          while (pos_ < text_.size() && IsDigit(text_[pos_]) && code <= 255) {
            code = code * 10 + (text_[pos_++] - '0');
            ++digits;
          }
        }
        if (digits == 0 || code > 255) throw EFormError(t.line, "Invalid character code");
        t.text.push_back(static_cast<char>(code));
      } else {
        // Any other character ends the string, so 'a'#13'b' is one token, while a blank between
        // the parts splits them.
        break;
      }
    }
    return t;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// Recursive descent with one token of lookahead. Each method that reads a construct starts with
// tok_ on its first token and leaves it on the first token after it. The tree holds copies of the
// text, so it does not depend on the lexer's view.
class Parser {
 public:
  explicit Parser(std::string_view text) : lexer_(text) { Advance(); }

  TFormObject Root() {
    TFormObject root = Object(0);
    if (tok_.kind != Tok::End) throw EFormError(tok_.line, "End of text expected");
    return root;
  }

 private:
  void Advance() { tok_ = lexer_.Next(); }
  bool IsSymbol(char c) const { return tok_.kind == Tok::Symbol && tok_.text[0] == c; }
  // Keywords are ordinary identifiers to the lexer, so a word such as end is special only where a
  // method asks for it; as a property value it is just a name.
  bool IsWord(std::string_view w) const { return tok_.kind == Tok::Ident && AnsiSameText(tok_.text, w); }
  void Expect(char c) {
    if (!IsSymbol(c)) throw EFormError(tok_.line, std::string("'") + c + "' expected");
    Advance();
  }
  std::string Ident(const char* what) {
    if (tok_.kind != Tok::Ident) throw EFormError(tok_.line, std::string(what) + " expected");
    std::string s = tok_.text;
    Advance();
    return s;
  }
  static void CheckDepth(int depth, int line) {
    // The root is at depth 0, and depth 64 is still accepted. A child object or a property value
    // adds one; a value inside a collection item adds two, one for the item and one for the
    // property.
    if (depth > kMaxDepth) throw EFormError(line, "Objects or values nested too deeply");
  }

  // Reads the header, then all properties, then all children, then end. An inline object is read
  // like a plain one, and the tree keeps no mark of it.
  TFormObject Object(int depth) {
    CheckDepth(depth, tok_.line);
    TFormObject obj;
    obj.line = tok_.line;
    if (IsWord("inherited")) {
      obj.inherited = true;
    } else if (!IsWord("object") && !IsWord("inline")) {
      throw EFormError(tok_.line, "'object' expected");
    }
    Advance();
    std::string first = Ident("Class name");
    // The first identifier is the name only if a colon follows; in "object TFont" it is the class,
    // and the name stays empty.
    if (IsSymbol(':')) {
      Advance();
      obj.name = first;
      obj.className = Ident("Class name");
    } else {
      obj.className = first;
    }
    // The lexer lets dots into identifiers for the sake of property names, so they must be refused
    // here.
    if (obj.name.find('.') != std::string::npos || obj.className.find('.') != std::string::npos) {
      throw EFormError(obj.line, "Invalid name");
    }
    if (IsSymbol('[')) {  // a creation index; it plays no part here
      Advance();
      if (tok_.kind != Tok::Integer) throw EFormError(tok_.line, "Integer expected");
      Advance();
      Expect(']');
    }
    // The words that open or close an object end the property list, so no property can bear one of
    // those names. A property written after a child is refused at the check for end.
    while (tok_.kind == Tok::Ident && !IsWord("end") && !IsWord("object") && !IsWord("inherited") &&
           !IsWord("inline")) {
      obj.properties.push_back(Property(depth));
    }
    while (IsWord("object") || IsWord("inherited") || IsWord("inline")) {
      obj.children.push_back(Object(depth + 1));
    }
    if (!IsWord("end")) throw EFormError(tok_.line, "'end' expected");
    Advance();
    return obj;
  }

  TFormProperty Property(int depth) {
    TFormProperty p;
    p.line = tok_.line;
    p.name = Ident("Property name");
    Expect('=');
    p.value = Value(depth + 1);
    return p;
  }

  TFormValue Value(int depth) {
    CheckDepth(depth, tok_.line);
    TFormValue v;
    v.line = tok_.line;
    switch (tok_.kind) {
      case Tok::Integer:
        v.kind = TFormValue::vInteger;
        v.integer = tok_.integer;
        Advance();
        return v;
      case Tok::Float:
        v.kind = TFormValue::vFloat;
        v.real = tok_.real;
        Advance();
        return v;
      case Tok::String:
        v.kind = TFormValue::vString;
        v.text = tok_.text;
        Advance();
        while (IsSymbol('+')) {  // 'long text' + 'continued'
          Advance();
          if (tok_.kind != Tok::String) throw EFormError(tok_.line, "String expected after '+'");
          v.text += tok_.text;
          Advance();
        }
        return v;
      case Tok::Ident:
        v.kind = TFormValue::vIdent;
        v.text = tok_.text;
        Advance();
        return v;
      case Tok::End:
        throw EFormError(tok_.line, "Property value expected");
      case Tok::Symbol:
        break;
    }
    const char c = tok_.text[0];
    if (c == '{') {  // the lexer stands just after the brace
      v.kind = TFormValue::vBinary;
      // This must run before Advance: the digits after the brace are not yet read as a token, and
      // the lexer would refuse 0A as an invalid number.
      v.text = lexer_.Binary(v.line);
      Advance();
      return v;
    }
    Advance();
    if (c == '[') {
      v.kind = TFormValue::vSet;
      if (!IsSymbol(']')) {
        v.names.push_back(Ident("Set element"));
        while (IsSymbol(',')) {
          Advance();
          v.names.push_back(Ident("Set element"));
        }
      }
      Expect(']');
    } else if (c == '(') {
      v.kind = TFormValue::vList;
      while (!IsSymbol(')')) {
        // Elements have only blanks between them. A symbol cannot start one, so a list holds
        // numbers, strings and identifiers, but no nested list, set or collection.
        if (tok_.kind == Tok::Symbol || tok_.kind == Tok::End) throw EFormError(tok_.line, "List element expected");
        v.list.push_back(Value(depth + 1));
      }
      Advance();
    } else if (c == '<') {
      v.kind = TFormValue::vCollection;
      while (!IsSymbol('>')) {
        // Items hold properties only; an index in brackets after the word is checked to be an
        // integer and then dropped.
        if (!IsWord("item")) throw EFormError(tok_.line, "'item' expected");
        TFormValue::Item item;
        item.line = tok_.line;
        Advance();
        if (IsSymbol('[')) {
          Advance();
          if (tok_.kind != Tok::Integer) throw EFormError(tok_.line, "Integer expected");
          Advance();
          Expect(']');
        }
        while (tok_.kind == Tok::Ident && !IsWord("end")) item.properties.push_back(Property(depth + 1));
        if (!IsWord("end")) throw EFormError(tok_.line, "'end' expected");
        Advance();
        v.items.push_back(std::move(item));
      }
      Advance();
    } else {
      throw EFormError(v.line, "Invalid property value");
    }
    return v;
  }

  Lexer lexer_;
  Token tok_;
};

// ---- printing ----

std::string Indent(int level) { return std::string(static_cast<std::size_t>(level) * 2, ' '); }

// Switches between quoted runs and #nn codes as the bytes demand: a, CR, LF, b becomes
// 'a'#13#10'b'. The loop variable is unsigned so that bytes from 128 up do not print as negative
// numbers.
std::string QuoteString(const std::string& s) {
  if (s.empty()) return "''";
  std::string out;
  bool quoted = false;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      if (!quoted) out.push_back('\'');
      quoted = true;
      if (c == '\'') out.push_back('\'');
      out.push_back(static_cast<char>(c));
    } else {
      if (quoted) out.push_back('\'');
      quoted = false;
      out.push_back('#');
      out += std::to_string(c);
    }
  }
  if (quoted) out.push_back('\'');
  return out;
}

// A finite result must read back as a float and not as an integer, so a point is added where
// to_chars gives none: 3 becomes 3.0, and 1e+20 becomes 1E+20, then 1.0E+20 and at last 1.0E20.
std::string FloatText(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back
  std::string s(buf, ec == std::errc() ? end : buf);
  for (char& c : s) {
    if (c == 'e') c = 'E';
  }
  auto e = s.find('E');
  if (s.find('.') == std::string::npos) s.insert(e == std::string::npos ? s.size() : e, ".0");
  // "1.5E+20": the reader takes the sign, but the plus is noise.
  if (e = s.find("E+"); e != std::string::npos) s.erase(e + 1, 1);
  return s;
}

void PrintProperties(const std::vector<TFormProperty>& props, int level, std::string& out);

// The level is that of the property's own line, and nested lines go deeper. No line end follows
// the value here, as PrintProperties adds it.
void PrintValue(const TFormValue& v, int level, std::string& out) {
  switch (v.kind) {
    case TFormValue::vInteger:
      out += std::to_string(v.integer);
      break;
    case TFormValue::vFloat:
      out += FloatText(v.real);
      break;
    case TFormValue::vString:
      out += QuoteString(v.text);
      break;
    case TFormValue::vIdent:
      out += v.text;
      break;
    case TFormValue::vSet:
      out += "[";
      for (std::size_t i = 0; i < v.names.size(); ++i) out += (i ? ", " : "") + v.names[i];
      out += "]";
      break;
    case TFormValue::vList:
      out += "(";
      for (const TFormValue& e : v.list) {
        out += "\r\n" + Indent(level + 1);
        PrintValue(e, level + 1, out);
      }
      out += ")";
      break;
    case TFormValue::vCollection:
      out += "<";
      for (const TFormValue::Item& item : v.items) {
        out += "\r\n" + Indent(level + 1) + "item\r\n";
        PrintProperties(item.properties, level + 2, out);
        out += Indent(level + 1) + "end";
      }
      out += ">";
      break;
    case TFormValue::vBinary: {
      static const char kHex[] = "0123456789ABCDEF";
      out += "{";
      for (std::size_t i = 0; i < v.text.size(); ++i) {
        // Starts a new line every 32 bytes, which is 64 digits; Lexer::Binary skips these breaks
        // when reading.
        if (i % 32 == 0) out += "\r\n" + Indent(level + 1);
        auto b = static_cast<unsigned char>(v.text[i]);
        // The high half goes first, as the reader pairs the digits: byte 10 is written as 0A.
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
      }
      out += "}";
      break;
    }
  }
}

void PrintProperties(const std::vector<TFormProperty>& props, int level, std::string& out) {
  for (const TFormProperty& p : props) {
    out += Indent(level) + p.name + " = ";
    PrintValue(p.value, level, out);
    out += "\r\n";
  }
}

void PrintObject(const TFormObject& obj, int level, std::string& out) {
  out += Indent(level) + (obj.inherited ? "inherited " : "object ");
  if (!obj.name.empty()) out += obj.name + ": ";
  out += obj.className + "\r\n";
  // Properties come before children, the only order that Parser::Object accepts.
  PrintProperties(obj.properties, level + 1, out);
  for (const TFormObject& child : obj.children) PrintObject(child, level + 1, out);
  out += Indent(level) + "end\r\n";
}

bool SameProperties(const std::vector<TFormProperty>& a, const std::vector<TFormProperty>& b);

// Kinds must match, so the integer 1 and the float 1.0 differ. After that only the field that the
// kind uses is compared.
bool SameValue(const TFormValue& a, const TFormValue& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case TFormValue::vInteger:
      return a.integer == b.integer;
    case TFormValue::vFloat:
      return a.real == b.real;
    case TFormValue::vString:
    case TFormValue::vIdent:
    case TFormValue::vBinary:
      return a.text == b.text;
    case TFormValue::vSet:
      return a.names == b.names;
    case TFormValue::vList:
      if (a.list.size() != b.list.size()) return false;
      for (std::size_t i = 0; i < a.list.size(); ++i) {
        if (!SameValue(a.list[i], b.list[i])) return false;
      }
      return true;
    case TFormValue::vCollection:
      if (a.items.size() != b.items.size()) return false;
      for (std::size_t i = 0; i < a.items.size(); ++i) {
        if (!SameProperties(a.items[i].properties, b.items[i].properties)) return false;
      }
      return true;
  }
  return false;
}

// Order and exact spelling count: the same properties in another order, or a name in another case,
// make the lists differ.
bool SameProperties(const std::vector<TFormProperty>& a, const std::vector<TFormProperty>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || !SameValue(a[i].value, b[i].value)) return false;
  }
  return true;
}

}  // namespace

TFormObject ParseFormText(std::string_view text) { return Parser(text).Root(); }

std::string FormTextOf(const TFormObject& root) {
  std::string out;
  PrintObject(root, 0, out);
  return out;
}

bool SameForm(const TFormObject& a, const TFormObject& b) {
  if (a.inherited != b.inherited || a.name != b.name || a.className != b.className ||
      !SameProperties(a.properties, b.properties) || a.children.size() != b.children.size()) {
    return false;
  }
  // The counts are known to be equal here, so i is valid in both lists. Children are matched by
  // position, not looked up by name.
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    if (!SameForm(a.children[i], b.children[i])) return false;
  }
  return true;
}
