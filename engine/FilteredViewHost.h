// What the filtered view (FilteredView.h) needs from the table it shows.
//
// The view walks the table's current index through the table's cursor and reads records
// like the cursor does, so its host is the cursor's host (TableCursorHost.h) with the
// few things more that filtering, locate and bookmarks ask: the table checks, the data
// file's record count, and the field and index definitions that locate compares by. The
// table object implements it; tests implement it with a record array in memory.
#pragma once

#include <cstdint>

#include "engine/TableCursorHost.h"

struct TSVFieldDef;

class TFilteredViewHost : public TTableCursorHost {
 public:
  // A table-object failure unless a table is open ("Table is not open").
  virtual void RequireOpen() = 0;
  // A table-object failure unless a table with its index set is open.
  virtual void RequireTable() = 0;

  // Records in the data file, empty ones included, and whether any of them is empty.
  virtual std::int32_t RecordCount() = 0;
  virtual bool HasFreeRecords() = 0;

  // The descriptor of field `field` (REQUIRES: 0 <= field < FieldCount()).
  virtual const TSVFieldDef& FieldDef(int field) = 0;
  // The number of indexes, and the key fields of index `index` in key order (REQUIRES:
  // 0 <= index < IndexCount(), 0 <= k < IndexKeyFieldCount(index)).
  virtual int IndexCount() = 0;
  virtual int IndexKeyFieldCount(int index) = 0;
  virtual int IndexKeyField(int index, int k) = 0;
};
