// Tests of the field classes on a dataset with default fields of every kind: the class
// each field type gets, text conversions as a table of accepted and refused inputs,
// range checks (with values that must not reach an integer cast), Boolean display
// values, date and time buffer forms, variants, access errors, and the binding of
// persistent fields to the field definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestTable.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/TimeStamp.h"

namespace {

// Writes values into fields of many types and checks what comes back as text, number, date,
// variant or raw buffer, and which inputs are refused. The fixture opens a dataset with one column
// of each kind and leaves it in an append, so a test can set fields at once without posting
// anything. Format settings are process-wide and affect the texts, so they are reset around each
// test. The binding tests build their own datasets instead, because what they check happens before
// or during Open.
class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalFormatSettings();
    ds.AddColumn("S", ftString, 5);
    ds.AddColumn("I", ftInteger);
    ds.AddColumn("A", ftAutoInc);
    ds.AddColumn("B", ftBoolean);
    ds.AddColumn("F", ftFloat);
    ds.AddColumn("C", ftCurrency);
    ds.AddColumn("D", ftDate);
    ds.AddColumn("T", ftTime);
    ds.AddColumn("DT", ftDateTime);
    ds.AddColumn("M", ftMemo);
    ds.AddColumn("G", ftGraphic);
    // The columns must be in place before this, since opening creates the default fields from
    // them.
    ds.Open();
    // Fields can be written only in edit or insert mode, so without this the setters in the tests
    // would be refused.
    ds.Append();
  }
  void TearDown() override { ResetGlobalFormatSettings(); }

  TField* F(const char* name) { return ds.FieldByName(name); }

  MemDataSet ds;
};

TEST_F(FieldTest, DefaultFieldsGetTheClassOfTheirType) {
  // The classes below follow from the column types only if no persistent fields were added.
  ASSERT_TRUE(ds.DefaultFields());
  EXPECT_NE(dynamic_cast<TStringField*>(F("S")), nullptr);
  EXPECT_EQ(F("S")->Size(), 5);
  EXPECT_NE(dynamic_cast<TIntegerField*>(F("I")), nullptr);
  EXPECT_NE(dynamic_cast<TAutoIncField*>(F("A")), nullptr);
  EXPECT_NE(dynamic_cast<TBooleanField*>(F("B")), nullptr);
  EXPECT_NE(dynamic_cast<TCurrencyField*>(F("C")), nullptr);
  EXPECT_NE(dynamic_cast<TDateField*>(F("D")), nullptr);
  EXPECT_NE(dynamic_cast<TTimeField*>(F("T")), nullptr);
  EXPECT_NE(dynamic_cast<TMemoField*>(F("M")), nullptr);
  EXPECT_NE(dynamic_cast<TGraphicField*>(F("G")), nullptr);
  // FieldNo counts from 1 and Index from 0: DT is the ninth column and S the first.
  EXPECT_EQ(F("DT")->FieldNo(), 9);
  EXPECT_EQ(F("S")->Index(), 0);
  // The append begun in SetUp is dropped before the dataset is closed.
  ds.Cancel();
  ds.Close();
  EXPECT_EQ(ds.FieldCount(), 0);  // default fields go with the cursor
}

struct TextCase {
  const char* field;
  const char* input;
  const char* expected;  // nullptr: refused with `error`
  const char* error;
};

TEST_F(FieldTest, TextConversionTable) {
  // The expected text is read back after conversion, so it may differ from the input: "t" returns
  // as "True" and "-2.5E+3" as "-2500". The integer rows take the lowest 32-bit value,
  // -2147483648, and refuse 2147483648, one above the highest.
  const TextCase cases[] = {
      {"S", "abc", "abc", nullptr},
      {"S", "abcdefgh", "abcde", nullptr},  // cut to the field size
      {"I", "42", "42", nullptr},
      {"I", "-2147483648", "-2147483648", nullptr},
      {"I", "abc", nullptr, "'abc' is not a valid integer value for field 'I'"},
      {"I", "2147483648", nullptr, "'2147483648' is not a valid integer value for field 'I'"},
      {"B", "t", "True", nullptr},
      {"B", "FALSE", "False", nullptr},
      {"B", "yes", nullptr, "'yes' is not a valid boolean value for field 'B'"},
      {"F", "1.5", "1.5", nullptr},
      {"F", "-2.5E+3", "-2500", nullptr},
      {"F", "1,5", nullptr, "'1,5' is not a valid floating point value for field 'F'"},
      {"C", "12.25", "12.25", nullptr},
      {"D", "12/25/1999", "12/25/1999", nullptr},
      {"T", "13:45:10", "13:45:10", nullptr},
      {"DT", "2/29/2000 6:30:00", "2/29/2000 6:30:00", nullptr},
      {"M", "a memo", "a memo", nullptr},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- " + c.input);
    TField* f = F(c.field);
    if (c.expected != nullptr) {
      f->SetAsString(c.input);
      EXPECT_EQ(f->AsString(), c.expected);
      EXPECT_FALSE(f->IsNull());
    } else {
      try {
        f->SetAsString(c.input);
        // ADD_FAILURE records the fault and goes on, so the remaining rows still run; FAIL would
        // leave the test here.
        ADD_FAILURE() << "accepted";
      } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), c.error);
      }
    }
  }
}

TEST_F(FieldTest, EmptyTextClearsTypedFields) {
  const std::pair<const char*, const char*> values[] = {
      {"I", "1"}, {"B", "True"}, {"F", "1"}, {"D", "1/2/2000"}, {"T", "1:00:00"}, {"DT", "1/2/2000 1:00:00"}};
  for (const auto& [name, text] : values) {
    SCOPED_TRACE(name);
    // A value is stored first, so the null seen after the empty text comes from clearing and not
    // from the fresh record.
    F(name)->SetAsString(text);
    EXPECT_FALSE(F(name)->IsNull());
    F(name)->SetAsString("");
    EXPECT_TRUE(F(name)->IsNull());
    EXPECT_TRUE(F(name)->Value().IsNull());
    EXPECT_EQ(F(name)->AsString(), "");
  }
  // There is no month 31. Bad date text raises EConvertError, whereas bad integer text in the
  // table above raises EDatabaseError.
  EXPECT_THROW(F("D")->SetAsString("31/31/2000"), EConvertError);
}

TEST_F(FieldTest, RangeChecks) {
  auto* i = static_cast<TIntegerField*>(F("I"));
  i->SetMinValue(1);
  i->SetMaxValue(10);
  i->SetAsInteger(10);
  try {
    i->SetAsInteger(11);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "11 is not a valid value for field 'I'. The allowed range is 1 to 10");
  }
  // The refused 11 leaves the earlier value in place; 10 itself was accepted because the upper
  // limit is inclusive.
  EXPECT_EQ(i->AsInteger(), 10);
  // Setting both limits to 0 turns the check off, which is why 2 can be stored next although it
  // lies outside 0 to 0.
  i->SetMinValue(0);
  i->SetMaxValue(0);
  i->SetAsFloat(2.5);  // half to even
  EXPECT_EQ(i->AsInteger(), 2);
  // None of these fits a 32-bit integer, and casting such a double is undefined in C++, so the
  // refusal has to come before the cast.
  for (double bad : {1e20, -1e20, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(i->SetAsFloat(bad), EDatabaseError);
  }
  auto* f = static_cast<TFloatField*>(F("F"));
  f->SetMinValue(-1);
  f->SetMaxValue(1);
  EXPECT_THROW(f->SetAsFloat(1.5), EDatabaseError);
  // NaN compares false with both limits, so a plain test for below or above would let it through.
  EXPECT_THROW(f->SetAsFloat(std::nan("")), EDatabaseError);
  f->SetAsFloat(-1);
  f->SetMinValue(0);
  f->SetMaxValue(0);
  // The value is valid for a float field once the limits are off, but reading it as an integer
  // must raise because it is far beyond 32 bits.
  f->SetAsFloat(1e300);
  EXPECT_THROW(f->AsInteger(), EDatabaseError);
}

TEST_F(FieldTest, BooleanDisplayValuesAndBufferForm) {
  auto* b = static_cast<TBooleanField*>(F("B"));
  // The text for true comes before the semicolon and the text for false after it. "n" then matches
  // "No" by its first letter, ignoring case.
  b->SetDisplayValues("Yes;No");
  b->SetAsString("n");
  EXPECT_FALSE(b->AsBoolean());
  EXPECT_EQ(b->AsString(), "No");
  b->SetAsBoolean(true);
  std::int16_t raw = 0;
  ASSERT_TRUE(b->GetData(&raw));
  EXPECT_EQ(raw, 1);  // one byte 1, then 0
  EXPECT_EQ(b->Value().Type(), varBoolean);
}

TEST_F(FieldTest, DateAndTimeBufferForms) {
  const TDateTime day = EncodeDate(2020, 5, 5);
  // Adding 0.75 means 18:00 on that day. The buffer holds only a 32-bit day number, the same one a
  // time stamp has in its Date part.
  F("D")->SetAsDateTime(day + 0.75);
  EXPECT_DOUBLE_EQ(F("D")->AsDateTime(), day);  // the time is dropped
  std::int32_t dayNumber = 0;
  F("D")->GetData(&dayNumber);
  EXPECT_EQ(dayNumber, DateTimeToTimeStamp(day).Date);

  // Here the day is dropped and the time kept, as milliseconds since midnight: 0.5 of 86,400,000
  // is 43,200,000.
  F("T")->SetAsDateTime(day + 0.5);
  EXPECT_DOUBLE_EQ(F("T")->AsDateTime(), 0.5);  // on day 0, 30 December 1899
  std::int32_t ms = 0;
  F("T")->GetData(&ms);
  EXPECT_EQ(ms, 43200000);

  const TDateTime stamp = day + EncodeTime(6, 30, 15, 250);
  F("DT")->SetAsDateTime(stamp);
  // The buffer holds a count of milliseconds, so the value makes a round trip with rounding. One
  // millisecond is about 1.16e-8 of a day, so this tolerance is still below a tenth of a
  // millisecond.
  EXPECT_NEAR(F("DT")->AsDateTime(), stamp, 1e-9);
  double count = 0;
  F("DT")->GetData(&count);
  EXPECT_DOUBLE_EQ(count, TimeStampToMSecs(DateTimeToTimeStamp(stamp)));
  EXPECT_EQ(F("DT")->Value().Type(), varDate);

  for (double bad : {std::nan(""), 1e9, -1e9}) {
    EXPECT_THROW(F("DT")->SetAsDateTime(bad), EConvertError);
  }
}

TEST_F(FieldTest, VariantsAndAssignment) {
  F("I")->SetValue(Variant("12"));
  EXPECT_EQ(F("I")->AsInteger(), 12);
  EXPECT_EQ(F("I")->Value().Type(), varInteger);
  F("S")->SetValue(Variant(3.5));
  EXPECT_EQ(F("S")->AsString(), "3.5");
  // Assign converts between field types, so the integer 12 arrives as a float, and a null source
  // makes the target null.
  F("F")->Assign(F("I"));
  EXPECT_DOUBLE_EQ(F("F")->AsFloat(), 12);
  F("I")->SetValue(Variant::Null());
  F("F")->Assign(F("I"));
  EXPECT_TRUE(F("F")->IsNull());
  // An array has no single value to store, so it is refused; the list read below shows the field
  // still null.
  EXPECT_THROW(F("I")->SetValue(VarArrayOf({1, 2})), EVariantError);
  // Several names separated by semicolons give an array with the values in the order of the names.
  EXPECT_EQ(ds.FieldValues("S;I"), VarArrayOf({"3.5", Variant::Null()}));
}

TEST_F(FieldTest, AccessErrorsNameFieldAndType) {
  try {
    // A Boolean field refuses integer access outright, although a variant holding a Boolean
    // converts to 0 or 1.
    F("B")->AsInteger();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Cannot access field 'B' as type Integer");
  }
  EXPECT_THROW(F("D")->AsBoolean(), EDatabaseError);
  try {
    ds.FieldByName("Nope");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'Nope' not found");
  }
  EXPECT_THROW(ds.Fields()[99], EDatabaseError);
}

TEST_F(FieldTest, TextEventsReplaceTheText) {
  F("S")->SetAsString("ab");
  // The handler can call AsString because that does not go through OnGetText; only DisplayText and
  // Text do, with the flag telling them apart.
  F("S")->OnGetText = [](TField* f, std::string& text, bool display) {
    text = (display ? "<" : "[") + f->AsString() + (display ? ">" : "]");
  };
  EXPECT_EQ(F("S")->DisplayText(), "<ab>");
  EXPECT_EQ(F("S")->Text(), "[ab]");
  // In the same way SetAsString does not fire OnSetText, so the handler can store the changed text
  // without calling itself again.
  F("S")->OnSetText = [](TField* f, const std::string& text) { f->SetAsString(text + "!"); };
  F("S")->SetText("x");
  EXPECT_EQ(F("S")->AsString(), "x!");
}

TEST(FieldBindingTest, PersistentFieldsMustMatchTheDefinitions) {
  {
    MemDataSet ds;
    ds.SetName("Orders");
    ds.AddColumn("Qty", ftInteger);
    AddField<TStringField>(ds, "Qty", 10);
    try {
      ds.Open();
      FAIL();
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), "Orders: Type mismatch for field 'Qty', expecting: String actual: Integer");
    }
    // An open that fails while binding fields must leave the dataset closed.
    EXPECT_FALSE(ds.Active());
  }
  {
    MemDataSet ds;
    ds.AddColumn("Qty", ftInteger);
    AddField<TIntegerField>(ds, "Missing");
    EXPECT_THROW(ds.Open(), EDatabaseError);
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 1);  // persistent fields stay
  }
  {
    MemDataSet ds;
    ds.AddColumn("Qty", ftInteger);
    TIntegerField* qty = AddField<TIntegerField>(ds, "Qty");
    // Field names are compared without regard to case, so "QTY" clashes with "Qty".
    EXPECT_THROW(AddField<TIntegerField>(ds, "QTY"), EDatabaseError);  // duplicate name
    ds.Open();
    EXPECT_EQ(qty->FieldNo(), 1);
    EXPECT_THROW(qty->SetDataSet(nullptr), EDatabaseError);  // not while open
    EXPECT_THROW(ds.FieldDefs().Add("Qty", ftInteger), EDatabaseError);
  }
}

TEST(FieldBindingTest, StoredActiveOpensWhenLoaded) {
  MemDataSet ds;
  ds.AddColumn("ID", ftInteger);
  ds.BeginLoading();
  // While loading, the request to open is only remembered; Loaded carries it out once the rest of
  // the setup is complete.
  ds.SetActive(true);
  EXPECT_FALSE(ds.Active());
  ds.Loaded();
  EXPECT_TRUE(ds.Active());
}

TEST(FieldBindingTest, FieldDefsCanBeReadWhileClosed) {
  MemDataSet ds;
  ds.AddColumn("ID", ftInteger);
  ds.AddColumn("Name", ftString, 30, true);
  // Update fills the definitions from the columns without opening the dataset.
  ds.FieldDefs().Update();
  ASSERT_EQ(ds.FieldDefs().Count(), 2);
  EXPECT_EQ(ds.FieldDefs()[1].Size(), 30);
  EXPECT_TRUE(ds.FieldDefs().Find("name").Required());
  EXPECT_EQ(ds.FieldDefs()[1].FieldNo(), 2);
  EXPECT_THROW(ds.FieldDefs().Find("x"), EDatabaseError);
}

}  // namespace

namespace {

TEST(FieldBindingTest, TypesWithoutAFieldClassAreReported) {
  MemDataSet ds;
  ds.AddColumn("Small", ftSmallint);
  try {
    ds.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'Small' is of an unknown type");
  }
  // The failed open must leave neither an open dataset nor half-created default fields.
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(ds.FieldCount(), 0);
}

}  // namespace
