// Tests of the filter expression on a table with one field of every class: which rows
// comparisons of each field type pass (constants converted to the field's type, nulls,
// string comparison under the filter options), the errors of validation and that they
// do not depend on the current record, the activation life cycle, and long chains.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterTable.h"
#include "platform/core/Errors.h"

namespace {

using Ids = std::vector<int>;

const TFilterOptions kBoth{foCaseInsensitive};
const TFilterOptions kPartialOnly{};
const TFilterOptions kCaseOnly{foCaseInsensitive, foNoPartialCompare};
const TFilterOptions kNeither{foNoPartialCompare};

struct PassCase {
  std::string text;
  TFilterOptions options;
  Ids ids;
};

void ExpectPassing(const std::vector<PassCase>& cases) {
  for (const PassCase& c : cases) {
    FilterTable t;
    try {
      t.Activate(c.text, c.options);
    } catch (const Exception& e) {
      ADD_FAILURE() << c.text << ": " << e.Message();
      continue;
    }
    EXPECT_EQ(t.Passing(), c.ids) << c.text;
  }
}

TEST(FilterEvalTest, ComparisonsOfEachFieldType) {
  ExpectPassing({
      {"Qty > 5", {}, {2, 3, 4}},
      {"Qty >= 6", {}, {2, 3, 4}},
      {"Qty = 10", {}, {3}},
      {"Qty <> 10", {}, {1, 2, 4, 5, 6, 7, 8}},
      {"ID <= 2", {}, {1, 2}},
      {"Price >= -2.5E+3", {}, {1, 2, 3, 4, 6, 7, 8}},
      {"Price > -2.5E+3", {}, {1, 3, 4, 6, 7, 8}},
      {"Price < -2.5", {}, {2, 5}},
      {"Total >= 10", {}, {1, 2}},
      {"Total = 5.25", {}, {4}},
      {"Active = True", {}, {1, 3, 7}},
      {"Active = false", {}, {2, 6, 8}},
      {"Active = 'off'", {}, {2, 6, 8}},
      {"Active = 'yes, true'", {}, {1, 3, 7}},
      {"Born = '1/2/2000'", {}, {1, 6}},
      {"Born > '1/1/2000'", {}, {1, 2, 6, 8}},
      {"Stamp >= '1/2/2000 10:30'", {}, {1, 2, 8}},
      {"Stamp = '1/2/2000'", {}, {6}},
      {"At < '8:00'", {}, {4, 5, 6, 8}},
      {"At = '10:30:00'", {}, {1}},
      {"Notes = 'alpha'", {}, {1, 7}},
      {"Notes = ''", {}, {}},  // an empty memo reads as null
      {"Data > 'a'", {}, {2}},
      {"Styled = 'r1'", {}, {1}},
      {"Picture <> 'p1'", {}, {2, 3, 4, 5, 6, 7, 8}},
      {"Name = 'O''Brien'", {}, {4}},
      {"[Last Name] = 'O''Brien'", {}, {1}},
      {"Name = 5", {}, {}},  // a number is a text for a string field
  });
}

TEST(FilterEvalTest, NullsAreEqualToNullAndSortBelowEveryValue) {
  ExpectPassing({
      {"Qty = NULL", {}, {5}},
      {"Qty <> null", {}, {1, 2, 3, 4, 6, 7, 8}},
      {"Total = NULL", {}, {5}},
      {"Active = NULL", {}, {4, 5}},
      {"Born = NULL", {}, {4, 5}},
      {"Notes = NULL", {}, {3, 4, 5, 8}},
      {"Name = NULL", kBoth, {5}},
      {"Name <> NULL", kBoth, {1, 2, 3, 4, 6, 7, 8}},
      {"Qty < 3", {}, {5, 7, 8}},
      {"NOT Qty >= 3", {}, {5, 7, 8}},
      {"Price <= 0", {}, {2, 4, 5, 6}},
      // A string comparison of its own is skipped for a null value: the plain
      // comparison puts null below every text.
      {"Name <> 'small'", kBoth, {1, 4, 5, 6, 7, 8}},
      {"Name < 'a*'", kBoth, {5}},
  });
}

TEST(FilterEvalTest, StringComparisonUnderTheOptions) {
  ExpectPassing({
      // A trailing * is a prefix when partial compare is allowed, dropped when only
      // case is ignored, and an ordinary character otherwise.
      {"Name = 'sm*'", kBoth, {1, 2, 3, 6, 7}},
      {"Name = 'sm*'", kPartialOnly, {3, 6, 7}},
      {"Name = 'sm*'", kCaseOnly, {6}},
      {"Name = 'sm*'", kNeither, {7}},
      {"Name = 'SMALL'", kBoth, {2, 3}},
      {"Name = 'SMALL'", kPartialOnly, {2}},
      {"Name = 'Sma'", kBoth, {}},  // without * the whole text counts
      {"Name = '*'", kPartialOnly, {1, 2, 3, 4, 6, 7, 8}},
      {"Name > 'SM*'", kBoth, {8}},
      {"Name > 'SM*'", kPartialOnly, {1, 3, 6, 7, 8}},
      {"Name <> 'sm*'", kPartialOnly, {1, 2, 4, 5, 8}},
      {"Name = '\xE9mile'", kBoth, {8}},  // accented capitals fold too
      {"Name = '\xE9MI*'", kBoth, {8}},
      {"Name = '\xE9mile'", kPartialOnly, {}},
      {"[Last Name] = 'o''b*'", kBoth, {1}},
      {"Notes = 'ALPHA'", kBoth, {}},  // memos are not string fields
  });
}

TEST(FilterEvalTest, LogicAndPrecedence) {
  ExpectPassing({
      {"Qty > 5 AND Name = 'sm*'", kBoth, {2, 3}},
      {"Qty = 3 OR Qty = 7 OR Qty = 0", {}, {1, 2, 7}},
      {"NOT Qty = 3 AND Active = True", {}, {3, 7}},
      {"NOT (Qty = 3 AND Active = True)", {}, {2, 3, 4, 5, 6, 7, 8}},
      {"Qty = 3 OR Qty = 7 AND Active = True", {}, {1}},
      {"(Qty = 3 OR Qty = 7) AND NOT Active = True", {}, {2}},
      {"(Qty > 5) = (Active = True)", {}, {3, 5, 6, 8}},
      {"(Qty > 5) <> (Active = True)", {}, {1, 2, 4, 7}},
      {"(Qty = 10)", {}, {3}},
  });
}

struct ErrorCase {
  std::string text;
  TFilterOptions options;
  std::string message;
};

// Activates text and returns "<class>: <message>" of what it raises.
std::string ActivationError(FilterTable& t, const ErrorCase& c) {
  try {
    t.Activate(c.text, c.options);
  } catch (const EDatabaseError& e) {
    return "database: " + e.Message();
  } catch (const EConvertError& e) {
    return "convert: " + e.Message();
  } catch (const EVariantError& e) {
    return "variant: " + e.Message();
  }
  return "no error";
}

const std::vector<ErrorCase>& ValidationErrors() {
  static const std::vector<ErrorCase> cases = {
      {"5 < Qty", {}, "database: Error in filter expression evaluation"},
      {"Qty", {}, "database: Error in filter expression evaluation"},
      {"'x'", {}, "database: Error in filter expression evaluation"},
      {"Qty = Price", {}, "database: Error in filter expression evaluation"},
      {"NOT Qty", {}, "database: Error in filter expression evaluation"},
      {"NOT 'x' = Name", {}, "database: Error in filter expression evaluation"},
      {"(Qty = 1) = 5", {}, "database: Error in filter expression evaluation"},
      {"Qty = (Price = 1)", {}, "database: Error in filter expression evaluation"},
      {"Qty = 1 AND Price", {}, "database: Error in filter expression evaluation"},
      {"Nope = 1", {}, "database: Field 'Nope' not found"},
      {"[LastName] = 1", {}, "database: Field 'LastName' not found"},
      {"Twice = 2", {}, "database: Twiceis not a valid filter type"},
      {"Active = 'Yes'", {}, "database: Yes is not a valid boolean data value."},
      {"Born = True", {}, "database: True is not a valid data value"},
      {"Qty = 'abc'", {}, "convert: 'abc' is not a valid integer value"},
      {"Qty = 1.5", {}, "convert: '1.5' is not a valid integer value"},
      {"Price = '1,5'", {}, "convert: '1,5' is not a valid floating point value"},
      {"Total = -", {}, "convert: '-' is not a valid floating point value"},
      {"Born = '31/31/2000'", {}, "convert: '31/31/2000' is not a valid date and time"},
      {"Total > NULL", {}, "database: Filter expression error. <> operators not valid for null comparisons"},
      {"Name <= NULL", kBoth, "database: Filter expression error. <> operators not valid for null comparisons"},
      {"Qty < NULL", {}, "database: Filter expression error. <> operators not valid for null comparisons"},
      {"Qty >= NULL", {}, "database: Filter expression error. <> operators not valid for null comparisons"},
      // AND and OR take comparison results only, and a text is never compared with a
      // Boolean: both would fail record by record.
      {"Qty AND 1", {}, "variant: Invalid variant operation"},
      {"Active OR True", {}, "variant: Invalid variant operation"},
      {"Active AND NULL", {}, "variant: Invalid variant operation"},
      {"Name = True", {}, "variant: Could not convert variant of type (String) into type (Boolean)"},
      {"Notes <> False", {}, "variant: Could not convert variant of type (String) into type (Boolean)"},
  };
  return cases;
}

TEST(FilterEvalTest, ValidationErrors) {
  for (const ErrorCase& c : ValidationErrors()) {
    FilterTable t;
    EXPECT_EQ(ActivationError(t, c), c.message) << c.text;
    EXPECT_FALSE(t.filter.Active()) << c.text;
    EXPECT_TRUE(t.filter.EvaluateFilterExpr()) << "an inactive filter passes every record: " << c.text;
  }
}

TEST(FilterEvalTest, ValidationDoesNotDependOnTheCurrentRecord) {
  // Row 5 is null in every field but ID, row 1 has every value; an empty table has
  // no current record at all.
  for (const ErrorCase& c : ValidationErrors()) {
    for (int row : {1, 5}) {
      FilterTable t;
      t.GoTo(row);
      EXPECT_EQ(ActivationError(t, c), c.message) << c.text << " on row " << row;
    }
  }
  FilterTable t;
  t.GoTo(5);
  EXPECT_NO_THROW(t.Activate("Active = True OR Qty > 5 AND Name = 'x*'", kBoth));
  EXPECT_EQ(t.Passing(), (Ids{1, 3, 7}));
}

TEST(FilterEvalTest, ActivationLifeCycle) {
  FilterTable t;
  t.Activate("");
  EXPECT_FALSE(t.filter.Active());
  EXPECT_EQ(t.Passing().size(), 8u);

  t.Activate("Name = 'sm*'", kNeither);
  EXPECT_TRUE(t.filter.Active());
  EXPECT_FALSE(t.filter.CaseInsensitive());
  // The options are fixed at parse time: changing them takes effect at the next
  // activation.
  t.ds.SetFilterOptions(kBoth);
  EXPECT_EQ(t.Passing(), (Ids{7}));
  t.filter.SetActive(true);
  EXPECT_EQ(t.Passing(), (Ids{1, 2, 3, 6, 7}));

  // A failed re-activation leaves the filter inactive, passing everything.
  t.ds.SetFilterText("Qty >");
  EXPECT_THROW(t.filter.SetActive(true), EDatabaseError);
  EXPECT_FALSE(t.filter.Active());
  EXPECT_EQ(t.filter.Parser().Root(), nullptr);
  EXPECT_EQ(t.Passing().size(), 8u);

  // So does a failed re-parse of an active filter.
  t.Activate("Qty = 10");
  t.ds.SetFilterText("Qty = 'ten'");
  EXPECT_THROW(t.filter.ParseExpr(), EConvertError);
  EXPECT_FALSE(t.filter.Active());
  EXPECT_EQ(t.Passing().size(), 8u);

  t.Activate("Qty = 10");
  t.filter.SetActive(false);
  EXPECT_FALSE(t.filter.Active());
  EXPECT_EQ(t.filter.Parser().Root(), nullptr);
  EXPECT_EQ(t.Passing().size(), 8u);
}

TEST(FilterEvalTest, ValidationStoresConvertedConstantsInTheTree) {
  FilterTable t;
  t.Activate("Qty > '5' AND Name = 'sm*' AND Name = 'x'", kBoth);
  const TExprNode* root = t.filter.Parser().Root();
  const TExprNode* qty = root->left->left;
  const TExprNode* prefix = root->left->right;
  const TExprNode* whole = root->right;
  EXPECT_EQ(qty->right->data.Type(), varInteger);
  EXPECT_NE(qty->left->field, nullptr);
  EXPECT_EQ(qty->partialLength, -1);
  EXPECT_EQ(prefix->right->data.AsString(), "sm");
  EXPECT_EQ(prefix->partialLength, 2);
  EXPECT_EQ(whole->partialLength, -2);
}

TEST(FilterEvalTest, LongChainsEvaluateWithoutRecursion) {
  // An AND chain of 10^5 comparisons under one OR: validation walks the tree once,
  // then it is evaluated on the current record (the browse state's record).
  std::string text = "Qty >= 3";
  for (int i = 1; i < 100000; ++i) text += " AND Qty >= 3";
  text += " OR Qty = NULL AND ID = 5";
  FilterTable t;
  t.Activate(text);
  const std::vector<std::pair<int, bool>> rows = {{1, true}, {5, true}, {8, false}};
  for (const auto& [row, passes] : rows) {
    t.GoTo(row);
    EXPECT_EQ(t.filter.EvaluateFilterExpr(), passes) << row;
  }
}

}  // namespace
