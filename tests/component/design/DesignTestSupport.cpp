// The link tables and one Qt application for the test program.
#include "DesignTestSupport.h"

#include <gtest/gtest.h>

#include "platform/gui/GuiApplication.h"

namespace design_test {

void LinkTest::SetUp() {
  DatasetTest::SetUp();
  using dataset_test::CreateTable;
  ASSERT_EQ(CreateTable(dir_ / "customer.svi", {{"CustNo", 'I'}, {"Region", 'S', 10}, {"Name", 'S', 20}},
                        {{"", {0}}}),
            "");
  ASSERT_EQ(CreateTable(dir_ / "orders.svi",
                        {{"OrderNo", 'I'}, {"CustNo", 'I'}, {"Region", 'S', 10}, {"Amount", 'F'}},
                        {{"", {0}}, {"ByCust", {1, 2}}, {"ByRegion", {2, 1}}, {"Cust", {1}}}),
            "");
  customer_ = std::make_unique<TSandrovel>();
  customer_->SetTableName(dir_ / "customer.svi");
  customer_->Open();
  orders_ = std::make_unique<TSandrovel>();
  orders_->SetTableName(dir_ / "orders.svi");
  orders_->Open();
  customerSource_.SetName("CustomerSource");
  customerSource_.SetDataSet(customer_.get());
}

void LinkTest::TearDown() {
  orders_.reset();
  customerSource_.SetDataSet(nullptr);
  customer_.reset();
  DatasetTest::TearDown();
}

namespace {

class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<TGuiApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[13] = "design_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<TGuiApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

}  // namespace design_test
