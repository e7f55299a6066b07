// The link tables of the design tests.
#include "DesignTestSupport.h"

#include <gtest/gtest.h>


namespace design_test {

// Gives a test a customer and an orders table on disk, opens both and puts the customer dataset
// behind a data source. LinkOrders then makes orders follow it and returns the field lists the
// dataset reports.
void LinkTest::SetUp() {
  DatasetTest::SetUp();
  using dataset_test::CreateTable;
  ASSERT_EQ(CreateTable(dir_ / "customer.svi", {{"CustNo", 'I'}, {"Region", 'S', 10}, {"Name", 'S', 20}},
                        {{"", {0}}}),
            "");
  // The numbers are column positions from zero, so {2, 1} indexes Region first and CustNo second.
  ASSERT_EQ(CreateTable(dir_ / "orders.svi",
                        {{"OrderNo", 'I'}, {"CustNo", 'I'}, {"Region", 'S', 10}, {"Amount", 'F'}},
                        {{"", {0}}, {"ByCust", {1, 2}}, {"ByRegion", {2, 1}}, {"Cust", {1}}}),
            "");
  customer_ = dataset_test::OpenDataset(dir_ / "customer.svi");
  orders_ = dataset_test::OpenDataset(dir_ / "orders.svi");
  customerSource_.SetName("CustomerSource");
  customerSource_.SetDataSet(customer_.get());
}

void LinkTest::LinkOrders(const std::string& indexName, const std::string& masterFields,
                          std::vector<TField*>& master, std::vector<TField*>& detail) {
  orders_->SetIndexName(indexName);
  orders_->SetMasterSource(&customerSource_);
  orders_->SetMasterFields(masterFields);
  orders_->GetDetailLinkFields(master, detail);
}

void LinkTest::TearDown() {
  // The detail goes while the source it may follow still exists, and the source lets go of
  // customer_ before that is destroyed.
  orders_.reset();
  customerSource_.SetDataSet(nullptr);
  customer_.reset();
  DatasetTest::TearDown();
}

}  // namespace design_test
