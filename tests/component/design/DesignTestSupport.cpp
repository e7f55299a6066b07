// The link tables of the design tests.
#include "DesignTestSupport.h"

#include <gtest/gtest.h>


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

}  // namespace design_test
