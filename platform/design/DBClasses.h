// Descriptors of the class library's data-access classes that components derive from,
// so registrations made for a base class reach the components of every derived class.
#pragma once

#include "platform/design/ComponentClass.h"

// TDataSet: publishes Active ("True" opens the dataset, "False" closes it).
const TComponentClass& DataSetClass();
