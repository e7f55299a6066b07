// The dataset's descriptor.
#include "platform/design/DBClasses.h"

#include <string>

#include "platform/db/DataSet.h"

namespace {

// Describes TDataSet as a child of the root class, with Active read and written as text. A
// component that is not a TDataSet makes the reference cast throw std::bad_cast.
TDataSet& AsDataSet(TComponent& c) { return dynamic_cast<TDataSet&>(c); }

}  // namespace

const TComponentClass& DataSetClass() {
  static const TComponentClass dataSet{
      "TDataSet",
      &ComponentClass(),
      {},
      {{"Active", BooleanType(),
        [](TComponent& c) { return std::string(AsDataSet(c).Active() ? "True" : "False"); },
        [](TComponent& c, std::string_view value) { AsDataSet(c).SetActive(BooleanValue(value)); }}}};
  return dataSet;
}
