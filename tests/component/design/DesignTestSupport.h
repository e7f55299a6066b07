// The tables the design-time tests work on: a customer master and an orders detail
// with several indexes, both open, the detail following the master through a data
// source; the dialog service scripted; a designer to host the editors.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DatasetTestSupport.h"
#include "component/Sandrovel.h"
#include "platform/db/DataSource.h"
#include "platform/design/Designer.h"
#include "platform/gui/ScriptedDialogService.h"

namespace design_test {

// customer: CustNo, Region, Name (primary index CustNo).
// orders: OrderNo, CustNo, Region, Amount; indexes "" (OrderNo), "ByCust" (CustNo,
// Region), "ByRegion" (Region, CustNo), "Cust" (CustNo).
class LinkTest : public dataset_test::DatasetTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Links orders to customer through the index `indexName` and `masterFields`, as the
  // MasterFields editor finds them, and gives the link fields it reports.
  void LinkOrders(const std::string& indexName, const std::string& masterFields,
                  std::vector<TField*>& master, std::vector<TField*>& detail);

  std::unique_ptr<TSandrovel> customer_;
  std::unique_ptr<TSandrovel> orders_;
  TDataSource customerSource_;
  ScriptedDialogService dialogs_;
  TDesigner designer_;
};

}  // namespace design_test
