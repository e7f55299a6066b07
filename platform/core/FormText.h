// The text form of streamed components, as a tree: the parser that reads it and the
// writer that prints it. No class knowledge lives here (FormReader.h and FormWriter.h
// connect the tree to objects through the class registry), so the grammar can be read,
// printed and fuzzed on its own.
//
//   object Name: TClass            (or "inherited Name: TClass" for an object that
//     Prop = value                  the root's own constructor already made)
//     Sub.Prop = value
//     object Child: TOther ... end
//   end
//
// Values: integers (decimal, "-" sign, "$" hexadecimal), floats ("1.5", "2E-3"),
// strings ('it''s', #13#10 and quoted parts joined directly or with "+" across lines),
// identifiers (True, clWindowText, Install1), sets ("[a, b]"), lists ("( 'a' 'b' )"),
// collections ("< item Prop = v end item end >") and binary data ("{ 0A1B }").
// Every node keeps the line it started on (1-based), so errors can name it. Input is
// untrusted: nesting is bounded, numbers are range-checked and a malformed text raises
// EFormError with its line, never anything worse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Stream.h"

// A malformed form text, or one that does not fit the registered classes. The message
// begins with "Line N: ".
class EFormError : public EReadError {
 public:
  EFormError(int line, const std::string& message)
      : EReadError("Line " + std::to_string(line) + ": " + message), line_(line) {}
  int Line() const { return line_; }

 private:
  int line_;
};

struct TFormProperty;

struct TFormValue {
  enum Kind { vInteger, vFloat, vString, vIdent, vSet, vList, vCollection, vBinary };
  // One "item ... end" of a collection.
  struct Item {
    int line = 0;
    std::vector<TFormProperty> properties;
  };

  Kind kind = vInteger;
  int line = 0;
  std::int64_t integer = 0;
  double real = 0;
  std::string text;                // vString bytes, vIdent name, vBinary bytes
  std::vector<std::string> names;  // vSet members
  std::vector<TFormValue> list;    // vList elements
  std::vector<Item> items;         // vCollection items
};

struct TFormProperty {
  std::string name;  // may be dotted: "Font.Name"
  TFormValue value;
  int line = 0;
};

struct TFormObject {
  bool inherited = false;
  std::string name;
  std::string className;
  int line = 0;
  std::vector<TFormProperty> properties;
  std::vector<TFormObject> children;
};

// Reads one object (the root) and its children. Trailing text other than blanks is an
// error. Raises EFormError "Line N: ..." on any fault.
TFormObject ParseFormText(std::string_view text);

// The text of an object tree, two blanks of indent per level, lines ending in CR LF.
// Strings keep printable ASCII in quotes and write every other byte as #nn.
std::string FormTextOf(const TFormObject& root);

// True when both trees hold the same objects, names, classes and values (lines are not
// compared).
bool SameForm(const TFormObject& a, const TFormObject& b);
