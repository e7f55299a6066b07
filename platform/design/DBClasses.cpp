// The dataset's descriptor.
#include "platform/design/DBClasses.h"

#include <string>

#include "platform/core/SysUtils.h"
#include "platform/db/DataSet.h"

namespace {

TDataSet& AsDataSet(TComponent& c) { return dynamic_cast<TDataSet&>(c); }

}  // namespace

const TComponentClass& DataSetClass() {
  static const TComponentClass dataSet{
      "TDataSet",
      &ComponentClass(),
      {},
      {{"Active", BooleanType(),
        [](TComponent& c) { return std::string(AsDataSet(c).Active() ? "True" : "False"); },
        [](TComponent& c, std::string_view value) {
          if (!SameText(value, "True") && !SameText(value, "False")) {
            throw EConvertError("'" + std::string(value) + "' is not a valid boolean value");
          }
          AsDataSet(c).SetActive(SameText(value, "True"));
        }}}};
  return dataSet;
}
