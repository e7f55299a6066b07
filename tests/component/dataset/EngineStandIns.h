// The export table the dataset tests and the scan benchmark bind: the engine library's
// own, with stand-ins for the exports the library does not offer yet (see the .cpp).
#pragma once

#include "engine/include/sandrovel.h"

namespace dataset_test {

// Built once per process; valid for the process's life.
const sv_export_table* TestExportTable();
// True when the export of that ordinal is a stand-in.
bool IsStandIn(int ordinal);

}  // namespace dataset_test
