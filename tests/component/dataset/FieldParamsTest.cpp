// The table definition's field parameters (required, default, minimum, maximum) become
// properties of the dataset's fields at open, and new records receive the default
// values, each by the data field's own field number: with default fields, and with
// persistent fields in another order behind a calculated field.
#include <gtest/gtest.h>

#include <memory>

#include "DatasetTestSupport.h"
#include "platform/db/Field.h"
#include "platform/db/FloatField.h"
#include "platform/db/IntegerField.h"
#include "platform/db/StringField.h"

namespace dataset_test {
namespace {

class FieldParamsTest : public DatasetTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    path_ = dir_ / "params.svi";
    ASSERT_EQ(CreateTable(path_,
                          {{"Id", 'I', 0, false, "", "abc", "5"},
                           {"Name", 'S', 5, true, "abcdefgh"},
                           {"Flag", 'B', 0, false, "TRUE"},
                           {"Count", 'I', 0, false, "42", "1", "100"},
                           {"Ratio", 'F', 0, false, "", "-1.5", "2.5"},
                           {"Amount", 'C', 0, false, "$12.50", "0", "1000"},
                           {"Real", 'R', 0, false, "2.5"},
                           {"Auto", 'A'}},
                          {{"", {0}}}),
              "");
    // Made after the fixture bound the test export table.
    ds_ = std::make_unique<TSandrovel>();
    ds_->SetTableName(path_);
    if (GetParam()) MakePersistentFieldsReversed();
    ds_->Open();
  }

  // A calculated field first, then the table's fields from the last to the first.
  void MakePersistentFieldsReversed() {
    auto* calc = new TIntegerField(ds_.get());
    calc->SetFieldName("Calc");
    calc->SetCalculated(true);
    calc->SetDataSet(ds_.get());
    ds_->FieldDefs().Update();
    for (int i = ds_->FieldDefs().Count() - 1; i >= 0; --i) ds_->FieldDefs()[i].CreateField(ds_.get(), ds_.get());
  }

  TField* F(const char* name) { return ds_->FieldByName(name); }
  template <typename T>
  T* As(const char* name) {
    return dynamic_cast<T*>(F(name));
  }

  std::string path_;
  std::unique_ptr<TSandrovel> ds_;
};

TEST_P(FieldParamsTest, ParametersBecomeFieldPropertiesByFieldNumber) {
  EXPECT_TRUE(F("Name")->Required());
  for (const char* other : {"Id", "Flag", "Count", "Ratio", "Amount", "Real", "Auto", "Calc"}) {
    if (ds_->FindField(other) != nullptr) {
      EXPECT_FALSE(F(other)->Required()) << other;
    }
  }
  EXPECT_EQ(F("Name")->DefaultExpression(), "abcdefgh");
  EXPECT_EQ(F("Flag")->DefaultExpression(), "TRUE");
  EXPECT_EQ(F("Count")->DefaultExpression(), "42");
  EXPECT_EQ(F("Id")->DefaultExpression(), "");

  // A limit text that does not convert leaves that field without limits; the next
  // fields still get theirs.
  EXPECT_EQ(As<TIntegerField>("Id")->MinValue(), 0);
  EXPECT_EQ(As<TIntegerField>("Id")->MaxValue(), 0);
  EXPECT_EQ(As<TIntegerField>("Count")->MinValue(), 1);
  EXPECT_EQ(As<TIntegerField>("Count")->MaxValue(), 100);
  EXPECT_EQ(As<TFloatField>("Ratio")->MinValue(), -1.5);
  EXPECT_EQ(As<TFloatField>("Ratio")->MaxValue(), 2.5);
  EXPECT_EQ(As<TFloatField>("Amount")->MinValue(), 0);
  EXPECT_EQ(As<TFloatField>("Amount")->MaxValue(), 1000);

  EXPECT_TRUE(F("Auto")->ReadOnly());
  EXPECT_FALSE(F("Count")->ReadOnly());
  if (GetParam()) {
    EXPECT_EQ(F("Calc")->DefaultExpression(), "");
    EXPECT_EQ(As<TIntegerField>("Calc")->MinValue(), 0);
  }
}

TEST_P(FieldParamsTest, NewRecordsTakeTheDefaultsInTheirOwnFields) {
  ds_->Insert();
  EXPECT_TRUE(F("Id")->IsNull());
  EXPECT_EQ(F("Name")->AsString(), "abcde");  // cut to the declared length
  EXPECT_TRUE(F("Flag")->AsBoolean());
  EXPECT_EQ(F("Count")->AsInteger(), 42);
  EXPECT_TRUE(F("Ratio")->IsNull());
  EXPECT_EQ(F("Amount")->AsFloat(), 12.5);
  EXPECT_EQ(F("Real")->AsFloat(), 2.5);
  if (GetParam()) {
    EXPECT_TRUE(F("Calc")->IsNull());
  }
  F("Id")->SetAsInteger(1);
  ds_->Post();
  ds_->Close();
  ds_->Open();
  EXPECT_EQ(F("Name")->AsString(), "abcde");
  EXPECT_EQ(F("Count")->AsInteger(), 42);
}

TEST_P(FieldParamsTest, RequiredAndLimitsAreEnforcedAndBadDefaultsRefuseTheInsert) {
  ds_->Insert();
  F("Id")->SetAsInteger(1);
  EXPECT_THROW(F("Count")->SetAsInteger(101), EDatabaseError);
  F("Name")->Clear();
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { ds_->Post(); }), "Field 'Name' must have a value");
  ds_->Cancel();

  F("Count")->SetDefaultExpression("many");
  EXPECT_THROW(ds_->Insert(), EConvertError);
  EXPECT_EQ(ds_->State(), dsBrowse);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FieldParamsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "PersistentReversed" : "Default"; });

}  // namespace
}  // namespace dataset_test
