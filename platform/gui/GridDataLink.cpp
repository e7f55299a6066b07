// The data grid's link: every notification goes to the grid.
#include "platform/gui/GridDataLink.h"

#include "platform/gui/DBGrid.h"

// Forwards each dataset notification to the grid in one call. LinkDataChanged gets true for a
// change of the dataset as a whole and false for a scroll or a single record; distance and field
// are dropped.
void TGridDataLink::ActiveChanged() { grid_.LinkActiveChanged(); }
void TGridDataLink::DataSetChanged() { grid_.LinkDataChanged(true); }
void TGridDataLink::DataSetScrolled(int) { grid_.LinkDataChanged(false); }
void TGridDataLink::EditingChanged() { grid_.LinkEditingChanged(); }
void TGridDataLink::LayoutChanged() { grid_.LinkLayoutChanged(); }
void TGridDataLink::RecordChanged(TField*) { grid_.LinkDataChanged(false); }
void TGridDataLink::FocusControl(TField* field) { grid_.LinkFocusField(field); }
void TGridDataLink::UpdateData() { grid_.LinkUpdateData(); }
